-- An argument given to a parameter of a stored routine of another scalar type is converted as
-- Oracle converts it: the driver passes it through the conversion of its parameter's type, which
-- takes a text, a number or a date. To a VARCHAR2 parameter a number is written as TO_CHAR
-- writes it and a date by NLS_DATE_FORMAT; to a NUMBER parameter a text is read as a number
-- (in SQL ORA-01722 when it is none, in PL/SQL ORA-06502); to a DATE parameter a text is read
-- by NLS_DATE_FORMAT.
CREATE OR REPLACE FUNCTION oracompat.text_number(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT n $$;
GRANT EXECUTE ON FUNCTION oracompat.text_number(numeric) TO PUBLIC;

-- To a NUMBER parameter in PL/SQL: a text that is no number fails as an assignment does.
CREATE OR REPLACE FUNCTION oracompat.argument_number(t text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN oracompat.text_number(t); END $$;
CREATE OR REPLACE FUNCTION oracompat.argument_number(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT n $$;

CREATE OR REPLACE FUNCTION oracompat.argument_text(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT t $$;
CREATE OR REPLACE FUNCTION oracompat.argument_text(n numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.number_text(n) $$;
CREATE OR REPLACE FUNCTION oracompat.argument_text(d oracle.date) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.to_char(d::timestamp) $$;

CREATE OR REPLACE FUNCTION oracompat.argument_date(t text) RETURNS oracle.date
LANGUAGE sql STABLE AS $$ SELECT oracle.to_date(t) $$;
CREATE OR REPLACE FUNCTION oracompat.argument_date(d oracle.date) RETURNS oracle.date
LANGUAGE sql IMMUTABLE AS $$ SELECT d $$;

GRANT EXECUTE ON FUNCTION oracompat.argument_number(text), oracompat.argument_number(numeric),
    oracompat.argument_text(text), oracompat.argument_text(numeric), oracompat.argument_text(oracle.date),
    oracompat.argument_date(text), oracompat.argument_date(oracle.date) TO PUBLIC;

-- The routines named p_routine of schema p_schema (empty: of the first schema of the search
-- path that has one), as a JSON array of their schema, kind ('f' function, 'p' procedure),
-- parameters' modes (one letter each, as pg_proc writes them), lower-case names, types (one
-- letter each: t text, n number, i integer, d date, - another) and count of defaults.
CREATE OR REPLACE FUNCTION oracompat.routine_overloads(p_schema text, p_routine text) RETURNS text
LANGUAGE sql STABLE AS $$
    WITH found AS (
        SELECT p.*, n.nspname, array_position(current_schemas(true), n.nspname) AS place
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE p.proname = p_routine
           AND (n.nspname = p_schema OR (coalesce(p_schema, '') = '' AND n.nspname = ANY (current_schemas(true))))
    ), routine AS (
        SELECT * FROM found WHERE coalesce(place, 0) = (SELECT min(coalesce(place, 0)) FROM found)
    )
    SELECT coalesce(json_agg(json_build_object(
               'schema', r.nspname,
               'kind', r.prokind,
               'modes', coalesce(array_to_string(r.proargmodes, ''), repeat('i', r.pronargs)),
               'names', coalesce(array_to_string(r.proargnames, ','), ''),
               'types', (SELECT coalesce(string_agg(CASE
                                 WHEN t IN ('text'::regtype, 'varchar'::regtype, 'bpchar'::regtype) THEN 't'
                                 WHEN t = 'numeric'::regtype THEN 'n'
                                 WHEN t IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype) THEN 'i'
                                 WHEN t = 'oracle.date'::regtype THEN 'd'
                                 ELSE '-' END, '' ORDER BY a.n), '')
                           FROM unnest(coalesce(r.proallargtypes, r.proargtypes::oid[])) WITH ORDINALITY AS a(t, n)),
               'defaults', r.pronargdefaults))::text, '[]')
      FROM routine r
$$;
GRANT EXECUTE ON FUNCTION oracompat.routine_overloads(text, text) TO PUBLIC;

-- The default value of a parameter without one after parameters with one (the server needs a
-- default there, Oracle does not): a call that leaves the argument out is Oracle's wrong call.
-- The OUT variant marks an OUT parameter, which the server holds as IN OUT.
CREATE OR REPLACE FUNCTION oracompat.missing_argument(p_type anyelement, p_routine text) RETURNS anyelement
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'PLS-00306: wrong number or types of arguments in call to ''%''', p_routine USING ERRCODE = 'P0001';
END $$;
CREATE OR REPLACE FUNCTION oracompat.missing_out_argument(p_type anyelement, p_routine text) RETURNS anyelement
LANGUAGE sql VOLATILE AS $$ SELECT oracompat.missing_argument(p_type, p_routine) $$;
GRANT EXECUTE ON FUNCTION oracompat.missing_argument(anyelement, text),
    oracompat.missing_out_argument(anyelement, text) TO PUBLIC;
