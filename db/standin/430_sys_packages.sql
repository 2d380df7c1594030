-- The server packages owned by SYS, as SYS.package.member: each member of DBMS_JOB,
-- DBMS_SCHEDULER and DBMS_REPAIR is also the routine sys.package$member, which calls the
-- routine of the package's own schema with the same arguments.
DO $$
DECLARE
    p record;
    args text;
    call_args text;
    wrapper text;
BEGIN
    FOR p IN SELECT r.oid, n.nspname, r.proname, r.prokind, r.proargnames, r.proargmodes, r.pronargs,
                    coalesce(cardinality(r.proallargtypes), r.pronargs) AS nall
               FROM pg_proc r
               JOIN pg_namespace n ON n.oid = r.pronamespace
              WHERE n.nspname IN ('dbms_job', 'dbms_scheduler', 'dbms_repair')
              ORDER BY r.oid LOOP
        wrapper := format('sys.%I', p.nspname || '$' || p.proname);
        args := pg_get_function_arguments(p.oid);
        SELECT string_agg(quote_ident(p.proargnames[i]), ', ' ORDER BY i) INTO call_args
          FROM generate_series(1, p.nall) AS i;
        IF p.prokind = 'p' THEN
            EXECUTE format('CREATE OR REPLACE PROCEDURE %s(%s) LANGUAGE plpgsql AS %L', wrapper, args,
                           format('BEGIN CALL %I.%I(%s); END', p.nspname, p.proname, coalesce(call_args, '')));
            EXECUTE format('GRANT EXECUTE ON PROCEDURE %s(%s) TO PUBLIC', wrapper,
                           pg_get_function_identity_arguments(p.oid));
        ELSE
            EXECUTE format('CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql AS %L', wrapper, args,
                           pg_get_function_result(p.oid),
                           format('SELECT %I.%I(%s)', p.nspname, p.proname, coalesce(call_args, '')));
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s(%s) TO PUBLIC', wrapper,
                           pg_get_function_identity_arguments(p.oid));
        END IF;
    END LOOP;
END
$$;

-- ROUND and TRUNC of a number to a number of places given as a NUMBER (a variable or a
-- parameter of PL/SQL), which PostgreSQL takes only as an integer.
CREATE OR REPLACE FUNCTION oracompat.round(p_value numeric, p_places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(p_value, trunc(p_places)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(p_value numeric, p_places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(p_value, trunc(p_places)::integer) $$;
GRANT EXECUTE ON FUNCTION oracompat.round(numeric, numeric), oracompat.trunc(numeric, numeric) TO PUBLIC;

-- A value of a query item as CREATE TABLE ... AS SELECT keeps it: text as VARCHAR2, any
-- other type as it is.
CREATE OR REPLACE FUNCTION oracompat.as_varchar2(p_value text) RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$ SELECT p_value $$;
CREATE OR REPLACE FUNCTION oracompat.as_varchar2(p_value anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT p_value $$;
GRANT EXECUTE ON FUNCTION oracompat.as_varchar2(text), oracompat.as_varchar2(anyelement) TO PUBLIC;

-- UTL_RAW: RAW values are the server's byte strings, text is UTF-8.
CREATE SCHEMA IF NOT EXISTS utl_raw;
GRANT USAGE ON SCHEMA utl_raw TO PUBLIC;

CREATE OR REPLACE FUNCTION utl_raw.cast_to_raw(c text) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$ SELECT convert_to(c, 'UTF8') $$;

CREATE OR REPLACE FUNCTION utl_raw.cast_to_varchar2(r bytea) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT convert_from(r, 'UTF8') $$;

CREATE OR REPLACE FUNCTION utl_raw.length(r bytea) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.length(r)::numeric $$;

-- Bytes from pos (counted from the end when negative) on, len of them or all that follow;
-- a place outside the value or a length below 1 is a value error.
CREATE OR REPLACE FUNCTION utl_raw.substr(r bytea, pos numeric, len numeric DEFAULT NULL) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    n integer := pg_catalog.length(r);
    first integer := CASE WHEN pos < 0 THEN n + trunc(pos)::integer + 1 ELSE trunc(pos)::integer END;
BEGIN
    IF r IS NULL THEN
        RETURN NULL;
    END IF;
    IF first < 1 OR first > n OR len < 1 OR first + trunc(len) - 1 > n THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error' USING ERRCODE = '22023';
    END IF;
    RETURN pg_catalog.substr(r, first, coalesce(trunc(len)::integer, n - first + 1));
END
$$;

-- Up to twelve values one after another; NULLs add nothing.
CREATE OR REPLACE FUNCTION utl_raw.concat(r1 bytea DEFAULT NULL, r2 bytea DEFAULT NULL, r3 bytea DEFAULT NULL,
                                          r4 bytea DEFAULT NULL, r5 bytea DEFAULT NULL, r6 bytea DEFAULT NULL,
                                          r7 bytea DEFAULT NULL, r8 bytea DEFAULT NULL, r9 bytea DEFAULT NULL,
                                          r10 bytea DEFAULT NULL, r11 bytea DEFAULT NULL, r12 bytea DEFAULT NULL)
RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$
    SELECT string_agg(v, ''::bytea ORDER BY k)
      FROM unnest(ARRAY[r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12]) WITH ORDINALITY AS x(v, k)
$$;

-- A bitwise operation of two values byte by byte over the shorter one's length; the rest
-- of the longer one follows unchanged.
CREATE OR REPLACE FUNCTION utl_raw.bitwise(r1 bytea, r2 bytea, op text) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    shorter integer := least(pg_catalog.length(r1), pg_catalog.length(r2));
    result bytea := CASE WHEN pg_catalog.length(r1) >= pg_catalog.length(r2) THEN r1 ELSE r2 END;
    a integer;
    b integer;
BEGIN
    IF r1 IS NULL OR r2 IS NULL THEN
        RETURN NULL;
    END IF;
    FOR i IN 0 .. shorter - 1 LOOP
        a := get_byte(r1, i);
        b := get_byte(r2, i);
        result := set_byte(result, i, CASE op WHEN 'AND' THEN a & b WHEN 'OR' THEN a | b ELSE a # b END);
    END LOOP;
    RETURN result;
END
$$;

CREATE OR REPLACE FUNCTION utl_raw.bit_and(r1 bytea, r2 bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$ SELECT utl_raw.bitwise(r1, r2, 'AND') $$;
CREATE OR REPLACE FUNCTION utl_raw.bit_or(r1 bytea, r2 bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$ SELECT utl_raw.bitwise(r1, r2, 'OR') $$;
CREATE OR REPLACE FUNCTION utl_raw.bit_xor(r1 bytea, r2 bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$ SELECT utl_raw.bitwise(r1, r2, 'XOR') $$;

CREATE OR REPLACE FUNCTION utl_raw.bit_complement(r bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$ SELECT utl_raw.bitwise(r, decode(repeat('ff', pg_catalog.length(r)), 'hex'), 'XOR') $$;

-- 0 when the values are equal, else the place of the first byte that differs; the shorter
-- value is taken as padded with the byte pad (0 unless given).
CREATE OR REPLACE FUNCTION utl_raw.compare(r1 bytea, r2 bytea, pad bytea DEFAULT NULL) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    filler integer := CASE WHEN pg_catalog.length(pad) > 0 THEN get_byte(pad, 0) ELSE 0 END;
    n1 integer := coalesce(pg_catalog.length(r1), 0);
    n2 integer := coalesce(pg_catalog.length(r2), 0);
    a integer;
    b integer;
BEGIN
    FOR i IN 0 .. greatest(n1, n2) - 1 LOOP
        a := CASE WHEN i < n1 THEN get_byte(r1, i) ELSE filler END;
        b := CASE WHEN i < n2 THEN get_byte(r2, i) ELSE filler END;
        IF a <> b THEN
            RETURN i + 1;
        END IF;
    END LOOP;
    RETURN 0;
END
$$;

-- A BINARY_INTEGER as four bytes and back, most significant first unless endianess is 2
-- (least significant first) or 3 (the machine's order, which is that).
CREATE OR REPLACE FUNCTION utl_raw.reversed4(r bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$
    SELECT pg_catalog.substr(r, 4, 1) || pg_catalog.substr(r, 3, 1) || pg_catalog.substr(r, 2, 1)
           || pg_catalog.substr(r, 1, 1)
$$;

CREATE OR REPLACE FUNCTION utl_raw.cast_from_binary_integer(n numeric, endianess numeric DEFAULT 1) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN endianess IN (2, 3) THEN utl_raw.reversed4(int4send(trunc(n)::integer))
                ELSE int4send(trunc(n)::integer) END
$$;

CREATE OR REPLACE FUNCTION utl_raw.cast_to_binary_integer(r bytea, endianess numeric DEFAULT 1) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT (('x' || encode(CASE WHEN endianess IN (2, 3) THEN utl_raw.reversed4(r) ELSE r END, 'hex'))::bit(32)
            ::integer)::numeric
$$;

-- The bytes in the reverse order; no bytes are a value error.
CREATE OR REPLACE FUNCTION utl_raw.reverse(r bytea) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF r IS NULL OR pg_catalog.length(r) = 0 THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error' USING ERRCODE = '22023';
    END IF;
    RETURN (SELECT pg_catalog.string_agg(pg_catalog.substr(r, i, 1), ''::bytea ORDER BY i DESC)
              FROM pg_catalog.generate_series(1, pg_catalog.length(r)) i);
END
$$;

-- SYS_GUID: sixteen bytes of a new random identifier.
CREATE OR REPLACE FUNCTION oracompat.sys_guid() RETURNS bytea
LANGUAGE sql VOLATILE AS $$ SELECT pg_catalog.uuid_send(pg_catalog.gen_random_uuid()) $$;
GRANT EXECUTE ON FUNCTION oracompat.sys_guid() TO PUBLIC;

-- The package's constants of byte order.
CREATE OR REPLACE FUNCTION utl_raw.big_endian() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION utl_raw.little_endian() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';
CREATE OR REPLACE FUNCTION utl_raw.machine_endian() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 3';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA utl_raw TO PUBLIC;

-- DBMS_STATS: gathering a table's or a schema's statistics analyzes its tables; the
-- dictionary's NUM_ROWS, BLOCKS and LAST_ANALYZED show the outcome. Only the owner may
-- gather them, as Oracle's ANALYZE ANY is not given to users.
CREATE SCHEMA IF NOT EXISTS dbms_stats;
GRANT USAGE ON SCHEMA dbms_stats TO PUBLIC;

CREATE OR REPLACE FUNCTION dbms_stats.auto_sample_size() RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT 0::numeric $$;

CREATE OR REPLACE PROCEDURE dbms_stats.gather_table_stats(
    ownname text, tabname text, partname text DEFAULT NULL, estimate_percent numeric DEFAULT NULL,
    block_sample boolean DEFAULT false, method_opt text DEFAULT NULL, degree numeric DEFAULT NULL,
    granularity text DEFAULT 'AUTO', cascade boolean DEFAULT NULL, stattab text DEFAULT NULL,
    statid text DEFAULT NULL, statown text DEFAULT NULL, no_invalidate boolean DEFAULT NULL,
    stattype text DEFAULT 'DATA', force boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    v_owner text := upper(coalesce(ownname, current_user::text));
    v_rel oid;
BEGIN
    SELECT r.rel INTO v_rel FROM oracompat.ora_relations r
     WHERE r.owner = v_owner AND r.name = upper(tabname) AND r.relkind IN ('r', 'p')
       AND (pg_has_role(current_user, (SELECT relowner FROM pg_class WHERE oid = r.rel), 'USAGE'));
    IF v_rel IS NULL THEN
        RAISE EXCEPTION 'ORA-20000: Unable to analyze TABLE "%"."%", insufficient privileges or does not exist',
            v_owner, upper(tabname) USING ERRCODE = 'P0001';
    END IF;
    EXECUTE format('ANALYZE %s', v_rel::regclass);
END
$$;

CREATE OR REPLACE PROCEDURE dbms_stats.gather_schema_stats(
    ownname text, estimate_percent numeric DEFAULT NULL, block_sample boolean DEFAULT false,
    method_opt text DEFAULT NULL, degree numeric DEFAULT NULL, granularity text DEFAULT 'AUTO',
    cascade boolean DEFAULT NULL, stattab text DEFAULT NULL, statid text DEFAULT NULL,
    options text DEFAULT 'GATHER', statown text DEFAULT NULL, gather_sys boolean DEFAULT false,
    no_invalidate boolean DEFAULT NULL, gather_temp boolean DEFAULT false, gather_fixed boolean DEFAULT false,
    stattype text DEFAULT 'DATA', force boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    v_owner text := upper(ownname);
    r record;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM oracompat.ora_users u WHERE u.username = v_owner)
       OR NOT pg_has_role(current_user, (SELECT nspowner FROM pg_namespace n
                                           JOIN oracompat.ora_users u ON u.nsp = n.oid
                                          WHERE u.username = v_owner), 'USAGE') THEN
        RAISE EXCEPTION 'ORA-20000: Insufficient privileges to analyze an object in Schema' USING ERRCODE = 'P0001';
    END IF;
    FOR r IN SELECT x.rel FROM oracompat.ora_relations x WHERE x.owner = v_owner AND x.relkind IN ('r', 'p') LOOP
        EXECUTE format('ANALYZE %s', r.rel::regclass);
    END LOOP;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_stats TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_stats TO PUBLIC;

-- DBMS_FLASHBACK: the system change number is the server's place in its write-ahead log,
-- which grows with every change.
CREATE SCHEMA IF NOT EXISTS dbms_flashback;
GRANT USAGE ON SCHEMA dbms_flashback TO PUBLIC;
CREATE OR REPLACE FUNCTION dbms_flashback.get_system_change_number() RETURNS numeric
LANGUAGE sql VOLATILE AS $$ SELECT pg_catalog.pg_current_wal_lsn() OPERATOR(pg_catalog.-) '0/0'::pg_lsn $$;
GRANT EXECUTE ON FUNCTION dbms_flashback.get_system_change_number() TO PUBLIC;
