-- The methods NEXT, PRIOR and EXISTS of a PL/SQL collection, which a block holds as an array.
CREATE OR REPLACE FUNCTION oracompat.index_next(a anyarray, i integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN i < array_lower(a, 1) THEN array_lower(a, 1) WHEN i < array_upper(a, 1) THEN i + 1 END
$$;
CREATE OR REPLACE FUNCTION oracompat.index_prior(a anyarray, i integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN i > array_upper(a, 1) THEN array_upper(a, 1) WHEN i > array_lower(a, 1) THEN i - 1 END
$$;
CREATE OR REPLACE FUNCTION oracompat.index_exists(a anyarray, i integer) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(i BETWEEN array_lower(a, 1) AND array_upper(a, 1), false) $$;
GRANT EXECUTE ON FUNCTION oracompat.index_next(anyarray, integer), oracompat.index_prior(anyarray, integer),
    oracompat.index_exists(anyarray, integer) TO PUBLIC;
