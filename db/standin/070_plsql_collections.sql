-- The methods NEXT, PRIOR and EXISTS of a PL/SQL collection, which a block holds as an array;
-- its index may be a NUMBER variable too, as in PL/SQL.
CREATE OR REPLACE FUNCTION oracompat.index_next(a anyarray, i numeric) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN i < array_lower(a, 1) THEN array_lower(a, 1) WHEN i < array_upper(a, 1) THEN floor(i)::integer + 1 END
$$;
CREATE OR REPLACE FUNCTION oracompat.index_prior(a anyarray, i numeric) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN i > array_upper(a, 1) THEN array_upper(a, 1) WHEN i > array_lower(a, 1) THEN ceil(i)::integer - 1 END
$$;
CREATE OR REPLACE FUNCTION oracompat.index_exists(a anyarray, i numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(i BETWEEN array_lower(a, 1) AND array_upper(a, 1), false) $$;
GRANT EXECUTE ON FUNCTION oracompat.index_next(anyarray, numeric), oracompat.index_prior(anyarray, numeric),
    oracompat.index_exists(anyarray, numeric) TO PUBLIC;
