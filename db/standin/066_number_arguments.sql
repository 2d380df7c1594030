-- A bind passed to a NUMBER parameter of a routine is converted as Oracle converts it: the
-- driver passes it through text_number, which takes a text or a number.
CREATE OR REPLACE FUNCTION oracompat.text_number(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT n $$;
GRANT EXECUTE ON FUNCTION oracompat.text_number(numeric) TO PUBLIC;

-- The places (1-based, comma-separated) of the parameters of type NUMBER that the routine
-- p_routine of schema p_schema (empty: of the search path) takes in; empty unless exactly one
-- routine has that name.
CREATE OR REPLACE FUNCTION oracompat.number_parameters(p_schema text, p_routine text) RETURNS text
LANGUAGE sql STABLE AS $$
    WITH routine AS (
        SELECT p.* FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE p.proname = p_routine
           AND (n.nspname = p_schema OR (coalesce(p_schema, '') = '' AND n.nspname = ANY (current_schemas(false))))
    )
    SELECT string_agg(a.n::text, ',' ORDER BY a.n)
      FROM routine r
     CROSS JOIN LATERAL unnest(coalesce(r.proallargtypes, r.proargtypes::oid[]), r.proargmodes) WITH ORDINALITY
                        AS a(type, mode, n)
     WHERE (SELECT count(*) FROM routine) = 1 AND a.type = 'numeric'::regtype AND coalesce(a.mode, 'i') = 'i'
$$;
GRANT EXECUTE ON FUNCTION oracompat.number_parameters(text, text) TO PUBLIC;
