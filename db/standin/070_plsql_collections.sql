-- A PL/SQL collection as a block holds it: a jsonb object with each element under its key (an
-- integer's decimal text, or the text of a VARCHAR2 key). A nested table or varray also holds
-- its size, deleted elements counted, under the key "" (no key of Oracle's is empty), and is
-- NULL until a constructor gives it a value; an index-by table that is NULL is empty. kind:
-- 'i' index-by integer, 's' index-by VARCHAR2, 'n' nested table, 'v' varray; lim: a varray's
-- limit. Keys of an integer kind run in numeric order, VARCHAR2 keys in the binary order of
-- their text. COLLECTION_IS_NULL, SUBSCRIPT_OUTSIDE_LIMIT and SUBSCRIPT_BEYOND_COUNT are raised
-- with the SQLSTATEs CO531, CO532 and CO533, by which a block's handlers name them.

DROP FUNCTION IF EXISTS oracompat.index_next(anyarray, numeric), oracompat.index_prior(anyarray, numeric),
    oracompat.index_exists(anyarray, numeric);

-- Oracle's error of a collection by its code: what the functions below raise, so written that
-- they stay simple expressions the server puts in place of their calls.
CREATE OR REPLACE FUNCTION oracompat.coll_fail(code integer) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
BEGIN
    CASE code
    WHEN 1403 THEN
        RAISE EXCEPTION 'ORA-01403: no data found' USING ERRCODE = 'P0002';
    WHEN 6502 THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error: NULL index table key value' USING ERRCODE = '22004';
    WHEN 6531 THEN
        RAISE EXCEPTION 'ORA-06531: Reference to uninitialized collection' USING ERRCODE = 'CO531';
    WHEN 6532 THEN
        RAISE EXCEPTION 'ORA-06532: Subscript outside of limit' USING ERRCODE = 'CO532';
    ELSE
        RAISE EXCEPTION 'ORA-06533: Subscript beyond count' USING ERRCODE = 'CO533';
    END CASE;
END
$$;
-- The same error of a call about a collection or key that is not a constant. The functions
-- below name it so: a statement the server plans once for every value of its variables then
-- holds no call with constant arguments alone, which the planner would run while it plans.
CREATE OR REPLACE FUNCTION oracompat.coll_fail(code integer, about anyelement) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN oracompat.coll_fail(code);
END
$$;

-- The key an index names: an integer kind rounds it, as PL/SQL makes a number a PLS_INTEGER.
CREATE OR REPLACE FUNCTION oracompat.coll_key(k numeric) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN k IS NULL THEN oracompat.coll_fail(6502, k)::text ELSE round(k)::text END $$;
CREATE OR REPLACE FUNCTION oracompat.coll_key(k text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN coalesce(k, '') = '' THEN oracompat.coll_fail(6502, k)::text ELSE k END $$;

-- The collection itself, for a method that needs it to be initialised.
CREATE OR REPLACE FUNCTION oracompat.coll_ready(a jsonb, kind text) RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN a IS NULL AND kind IN ('n', 'v') THEN oracompat.coll_fail(6531, a) ELSE coalesce(a, '{}') END
$$;

-- A nested table's or varray's size, deleted elements counted.
CREATE OR REPLACE FUNCTION oracompat.coll_size(a jsonb) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce((a ->> '')::bigint, 0) $$;

-- The collection after a check that key k is one an element may have: within a nested
-- table's or varray's size.
CREATE OR REPLACE FUNCTION oracompat.coll_slot_checked(a jsonb, k text, kind text, lim integer) RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN kind NOT IN ('n', 'v') THEN coalesce(a, '{}')
                WHEN a IS NULL THEN oracompat.coll_fail(6531, a)
                WHEN k::bigint < 1 OR k::bigint > lim THEN oracompat.coll_fail(6532, a)
                WHEN k::bigint > oracompat.coll_size(a) THEN oracompat.coll_fail(6533, a)
                ELSE a END
$$;

-- The element under key k; NO_DATA_FOUND when there is none.
CREATE OR REPLACE FUNCTION oracompat.coll_get(a jsonb, k text, kind text, lim integer) RETURNS jsonb
LANGUAGE sql STABLE AS $$ SELECT coalesce(oracompat.coll_slot_checked(a, k, kind, lim) -> k, oracompat.coll_fail(1403, a)) $$;

-- A scalar element as text, for a cast to its type.
CREATE OR REPLACE FUNCTION oracompat.coll_text(a jsonb, k text, kind text, lim integer) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.coll_get(a, k, kind, lim) #>> '{}' $$;

-- A record element, or an empty object where there is none yet (for a field to be set).
CREATE OR REPLACE FUNCTION oracompat.coll_slot(a jsonb, k text, kind text, lim integer) RETURNS jsonb
LANGUAGE sql STABLE AS $$ SELECT coalesce(oracompat.coll_slot_checked(a, k, kind, lim) -> k, '{}') $$;

-- The collection with v under key k.
CREATE OR REPLACE FUNCTION oracompat.coll_put(a jsonb, k text, v jsonb, kind text, lim integer) RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT oracompat.coll_slot_checked(a, k, kind, lim) || jsonb_build_object(k, coalesce(v, 'null'))
$$;

-- The keys in order.
CREATE OR REPLACE FUNCTION oracompat.coll_keys(a jsonb, kind text) RETURNS SETOF text
LANGUAGE sql STABLE AS $$
    SELECT k FROM jsonb_object_keys(oracompat.coll_ready(a, kind)) k
     WHERE k <> '' ORDER BY CASE WHEN kind <> 's' THEN k::bigint END, k COLLATE "C"
$$;

CREATE OR REPLACE FUNCTION oracompat.coll_count(a jsonb, kind text) RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT count(*)::integer FROM jsonb_object_keys(oracompat.coll_ready(a, kind)) k WHERE k <> '' $$;

CREATE OR REPLACE FUNCTION oracompat.coll_first(a jsonb, kind text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT k FROM oracompat.coll_keys(a, kind) k LIMIT 1 $$;

CREATE OR REPLACE FUNCTION oracompat.coll_last(a jsonb, kind text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT k FROM jsonb_object_keys(oracompat.coll_ready(a, kind)) k
     WHERE k <> '' ORDER BY CASE WHEN kind <> 's' THEN k::bigint END DESC, k COLLATE "C" DESC LIMIT 1
$$;

-- NEXT, PRIOR and EXISTS of an integer index (NULL: no element) and of a VARCHAR2 key.
-- (the element after or before i is looked for first: the one of a dense collection)
CREATE OR REPLACE FUNCTION oracompat.coll_next(a jsonb, i numeric, kind text) RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN i = trunc(i) AND a ? (trunc(i) + 1)::bigint::text THEN (trunc(i) + 1)::integer
                ELSE (SELECT min(k::bigint)::integer FROM jsonb_object_keys(oracompat.coll_ready(a, kind)) k
                       WHERE k <> '' AND k::bigint > i) END
$$;
CREATE OR REPLACE FUNCTION oracompat.coll_prior(a jsonb, i numeric, kind text) RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN i = trunc(i) AND a ? (trunc(i) - 1)::bigint::text THEN (trunc(i) - 1)::integer
                ELSE (SELECT max(k::bigint)::integer FROM jsonb_object_keys(oracompat.coll_ready(a, kind)) k
                       WHERE k <> '' AND k::bigint < i) END
$$;
CREATE OR REPLACE FUNCTION oracompat.coll_next(a jsonb, s text, kind text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT min(k COLLATE "C") FROM jsonb_object_keys(coalesce(a, '{}')) k WHERE k <> '' AND k COLLATE "C" > s
$$;
CREATE OR REPLACE FUNCTION oracompat.coll_prior(a jsonb, s text, kind text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT max(k COLLATE "C") FROM jsonb_object_keys(coalesce(a, '{}')) k WHERE k <> '' AND k COLLATE "C" < s
$$;
CREATE OR REPLACE FUNCTION oracompat.coll_exists(a jsonb, i numeric, kind text) RETURNS boolean
LANGUAGE sql STABLE AS $$ SELECT coalesce(a ? round(i)::text, false) $$;
CREATE OR REPLACE FUNCTION oracompat.coll_exists(a jsonb, s text, kind text) RETURNS boolean
LANGUAGE sql STABLE AS $$ SELECT coalesce(s <> '' AND a ? s, false) $$;

-- DELETE: every element (a nested table's size with them).
CREATE OR REPLACE FUNCTION oracompat.coll_delete(a jsonb, kind text) RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN oracompat.coll_ready(a, kind) IS NOT NULL AND kind IN ('n', 'v') THEN jsonb_build_object('', 0) ELSE '{}' END
$$;

-- DELETE(m) and DELETE(m, n): the elements with keys from m to n; a nested table keeps its size.
CREATE OR REPLACE FUNCTION oracompat.coll_delete(a jsonb, kind text, m numeric, n numeric DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF kind = 'v' THEN
        RAISE EXCEPTION 'PLS-00306: wrong number or types of arguments in call to ''DELETE''' USING ERRCODE = 'P0001';
    END IF;
    RETURN oracompat.coll_ready(a, kind) - coalesce((SELECT array_agg(k) FROM jsonb_object_keys(a) k
                                                     WHERE k <> '' AND k::bigint BETWEEN m AND coalesce(n, m)), '{}');
END
$$;
CREATE OR REPLACE FUNCTION oracompat.coll_delete(a jsonb, kind text, m text, n text DEFAULT NULL) RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT coalesce(a, '{}') - coalesce((SELECT array_agg(k) FROM jsonb_object_keys(a) k
                                          WHERE k <> '' AND k COLLATE "C" BETWEEN m AND coalesce(n, m)), '{}')
$$;

-- A nested table or varray from a constructor's elements.
CREATE OR REPLACE FUNCTION oracompat.coll_of(elements jsonb[], lim integer) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF cardinality(elements) > lim THEN
        RAISE EXCEPTION 'ORA-06532: Subscript outside of limit' USING ERRCODE = 'CO532';
    END IF;
    RETURN jsonb_build_object('', cardinality(elements))
           || coalesce((SELECT jsonb_object_agg(i::text, coalesce(elements[i], 'null'))
                          FROM generate_subscripts(elements, 1) i), '{}');
END
$$;

-- EXTEND(n [, i]): n NULL elements, or n copies of element i, after the last.
CREATE OR REPLACE FUNCTION oracompat.coll_extend(a jsonb, kind text, lim integer, n numeric DEFAULT 1, i numeric DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
    size bigint;
    v jsonb := 'null';
BEGIN
    a := oracompat.coll_ready(a, kind);
    size := oracompat.coll_size(a);
    IF kind NOT IN ('n', 'v') THEN
        RAISE EXCEPTION 'PLS-00306: wrong number or types of arguments in call to ''EXTEND''' USING ERRCODE = 'P0001';
    END IF;
    IF size + n > lim THEN
        RAISE EXCEPTION 'ORA-06532: Subscript outside of limit' USING ERRCODE = 'CO532';
    END IF;
    IF i IS NOT NULL THEN
        v := oracompat.coll_get(a, oracompat.coll_key(i), kind, lim);
    END IF;
    RETURN a || jsonb_build_object('', size + n)
             || coalesce((SELECT jsonb_object_agg((size + j)::text, v) FROM generate_series(1, n::bigint) j), '{}');
END
$$;

-- TRIM(n): the last n elements gone, deleted ones counted.
CREATE OR REPLACE FUNCTION oracompat.coll_trim(a jsonb, kind text, n numeric DEFAULT 1) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
    size bigint;
BEGIN
    a := oracompat.coll_ready(a, kind);
    size := oracompat.coll_size(a);
    IF kind NOT IN ('n', 'v') THEN
        RAISE EXCEPTION 'PLS-00306: wrong number or types of arguments in call to ''TRIM''' USING ERRCODE = 'P0001';
    END IF;
    IF n > size THEN
        RAISE EXCEPTION 'ORA-06533: Subscript beyond count' USING ERRCODE = 'CO533';
    END IF;
    RETURN a - coalesce((SELECT array_agg(j::text) FROM generate_series(size - n::bigint + 1, size) j), '{}')
             || jsonb_build_object('', size - n::bigint);
END
$$;

GRANT EXECUTE ON FUNCTION oracompat.coll_fail(integer), oracompat.coll_fail(integer, anyelement), oracompat.coll_key(numeric), oracompat.coll_key(text), oracompat.coll_ready(jsonb, text),
    oracompat.coll_size(jsonb), oracompat.coll_slot_checked(jsonb, text, text, integer),
    oracompat.coll_get(jsonb, text, text, integer), oracompat.coll_text(jsonb, text, text, integer),
    oracompat.coll_slot(jsonb, text, text, integer), oracompat.coll_put(jsonb, text, jsonb, text, integer),
    oracompat.coll_keys(jsonb, text), oracompat.coll_count(jsonb, text), oracompat.coll_first(jsonb, text),
    oracompat.coll_last(jsonb, text), oracompat.coll_next(jsonb, numeric, text), oracompat.coll_prior(jsonb, numeric, text),
    oracompat.coll_next(jsonb, text, text), oracompat.coll_prior(jsonb, text, text),
    oracompat.coll_exists(jsonb, numeric, text), oracompat.coll_exists(jsonb, text, text),
    oracompat.coll_delete(jsonb, text), oracompat.coll_delete(jsonb, text, numeric, numeric),
    oracompat.coll_delete(jsonb, text, text, text), oracompat.coll_of(jsonb[], integer),
    oracompat.coll_extend(jsonb, text, integer, numeric, numeric), oracompat.coll_trim(jsonb, text, numeric) TO PUBLIC;

-- The collection with v after its last element: one row of a FETCH ... BULK COLLECT.
CREATE OR REPLACE FUNCTION oracompat.coll_append(a jsonb, v jsonb) RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT a || jsonb_build_object(n::text, coalesce(v, 'null'), '', n) FROM (SELECT oracompat.coll_size(a) + 1 AS n) s
$$;
GRANT EXECUTE ON FUNCTION oracompat.coll_append(jsonb, jsonb) TO PUBLIC;

-- FORALL: the indices of a collection in order (INDICES OF), and the rows each statement of
-- the loop changed by index (SQL%BULK_ROWCOUNT), with their total (SQL%ROWCOUNT).
CREATE OR REPLACE FUNCTION oracompat.coll_indices(a jsonb, kind text) RETURNS integer[]
LANGUAGE sql STABLE AS $$ SELECT coalesce(array_agg(k::integer), '{}') FROM oracompat.coll_keys(a, kind) k $$;
CREATE OR REPLACE FUNCTION oracompat.bulk_count(counts jsonb, i integer, n integer) RETURNS jsonb
LANGUAGE sql STABLE AS $$ SELECT coalesce(counts, '{}') || jsonb_build_object(i::text, n) $$;
CREATE OR REPLACE FUNCTION oracompat.bulk_total(counts jsonb) RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT coalesce(sum(value::integer), 0)::integer FROM jsonb_each_text(counts) $$;
CREATE OR REPLACE FUNCTION oracompat.bulk_rowcount(counts jsonb, i numeric) RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT (counts ->> round(i)::text)::integer $$;
GRANT EXECUTE ON FUNCTION oracompat.coll_indices(jsonb, text), oracompat.bulk_count(jsonb, integer, integer),
    oracompat.bulk_total(jsonb), oracompat.bulk_rowcount(jsonb, numeric) TO PUBLIC;

-- Nested tables compared by = and <>: equal when they hold the same elements as many times,
-- in any order; NULL when one is NULL or holds a NULL element.
CREATE OR REPLACE FUNCTION oracompat.coll_equal(a jsonb, b jsonb) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN a IS NULL OR b IS NULL
                  OR EXISTS (SELECT 1 FROM jsonb_each(a - '') e WHERE jsonb_typeof(e.value) = 'null')
                  OR EXISTS (SELECT 1 FROM jsonb_each(b - '') e WHERE jsonb_typeof(e.value) = 'null') THEN NULL
                ELSE (SELECT coalesce(array_agg(e.value::text ORDER BY e.value::text), '{}') FROM jsonb_each(a - '') e)
                   = (SELECT coalesce(array_agg(e.value::text ORDER BY e.value::text), '{}') FROM jsonb_each(b - '') e) END
$$;
GRANT EXECUTE ON FUNCTION oracompat.coll_equal(jsonb, jsonb) TO PUBLIC;

-- FORALL ... INDICES OF ... BETWEEN lo AND hi: the indices from lo to hi in order.
CREATE OR REPLACE FUNCTION oracompat.coll_indices(a jsonb, kind text, lo numeric, hi numeric) RETURNS integer[]
LANGUAGE sql STABLE AS $$
    SELECT coalesce(array_agg(k::integer), '{}') FROM oracompat.coll_keys(a, kind) k WHERE k::numeric BETWEEN lo AND hi
$$;
GRANT EXECUTE ON FUNCTION oracompat.coll_indices(jsonb, text, numeric, numeric) TO PUBLIC;

-- FORALL ... VALUES OF: the values of a collection's elements in the order of their keys.
CREATE OR REPLACE FUNCTION oracompat.coll_values(a jsonb, kind text) RETURNS integer[]
LANGUAGE sql STABLE AS $$
    SELECT coalesce(array_agg((a ->> k)::integer ORDER BY n), '{}')
      FROM oracompat.coll_keys(a, kind) WITH ORDINALITY AS e(k, n)
$$;
GRANT EXECUTE ON FUNCTION oracompat.coll_values(jsonb, text) TO PUBLIC;

-- FORALL ... SAVE EXCEPTIONS: the statements that failed as SQL%BULK_EXCEPTIONS keeps them, in
-- the order they failed: the iteration (ERROR_INDEX) and Oracle's code as a positive number
-- (ERROR_CODE) of each; the FORALL then fails with ORA-24381.
CREATE OR REPLACE FUNCTION oracompat.bulk_error(errors jsonb, iteration integer, code integer) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(errors, '[]') || jsonb_build_array(jsonb_build_object(
        'index', iteration, 'code', CASE WHEN code = 100 THEN 1403 ELSE abs(code) END))
$$;
CREATE OR REPLACE FUNCTION oracompat.bulk_errors_raise(errors jsonb) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF jsonb_array_length(coalesce(errors, '[]')) > 0 THEN
        RAISE EXCEPTION 'ORA-24381: error(s) in array DML' USING ERRCODE = 'BU381';
    END IF;
    RETURN errors;
END
$$;
CREATE OR REPLACE FUNCTION oracompat.bulk_error_count(errors jsonb) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT jsonb_array_length(coalesce(errors, '[]')) $$;
CREATE OR REPLACE FUNCTION oracompat.bulk_error_field(errors jsonb, i numeric, field text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT (errors -> (round(i)::integer - 1) ->> field)::integer $$;
GRANT EXECUTE ON FUNCTION oracompat.bulk_error(jsonb, integer, integer), oracompat.bulk_errors_raise(jsonb),
    oracompat.bulk_error_count(jsonb), oracompat.bulk_error_field(jsonb, numeric, text) TO PUBLIC;

-- The columns of the rows of a query as a composite type lists them ("name type, ..."), or NULL
-- when the server cannot describe the query: a collection of a cursor's rows takes them as the
-- type of its elements. The query is described, not run.
CREATE OR REPLACE FUNCTION oracompat.query_fields(query text) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fields text;
BEGIN
    EXECUTE 'CREATE TEMPORARY VIEW "tavr$query_fields" AS ' || query;
    SELECT string_agg(quote_ident(attname) || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum) INTO fields
      FROM pg_attribute WHERE attrelid = 'pg_temp."tavr$query_fields"'::regclass AND attnum > 0 AND NOT attisdropped;
    DROP VIEW pg_temp."tavr$query_fields";
    RETURN fields;
EXCEPTION WHEN OTHERS THEN
    RETURN NULL;
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.query_fields(text) TO PUBLIC;
