-- SQL object and collection types (CREATE TYPE). A collection type (TABLE OF, VARRAY) is a
-- domain over jsonb in its owner's schema, holding its elements as a PL/SQL collection does
-- (070_plsql_collections.sql); its constructor is a function of the type's name, and the
-- function "tavr$$rows" of oracompat, overloaded by type, gives its elements as rows for
-- TABLE(collection) whoever owns the type and whoever asks: COLUMN_VALUE for scalar elements,
-- the attributes for objects. An
-- object type is a composite type with a constructor function of its attributes. The registry
-- below keeps what the dictionary shows and what the translation of PL/SQL needs to know;
-- the unit registry keeps the type's source (USER_OBJECTS, USER_SOURCE).

CREATE TABLE IF NOT EXISTS oracompat.sql_types (
    owner       text NOT NULL,
    type_name   text NOT NULL,
    kind        text NOT NULL CHECK (kind IN ('n', 'v', 'o')), -- nested table, varray, object
    upper_bound integer,                                         -- a varray's limit
    elem_type   text,    -- an element's type as Oracle writes it
    elem_pg     text,    -- and as PostgreSQL names it (an object's type quoted with its schema)
    elem_record boolean NOT NULL DEFAULT false, -- an element is an object
    attrs       jsonb NOT NULL DEFAULT '[]',    -- an object's attributes: [{name, type, pg}]
    PRIMARY KEY (owner, type_name)
);
GRANT SELECT ON oracompat.sql_types TO PUBLIC;

-- The registry's writer and eraser, for the type's owner.
CREATE OR REPLACE PROCEDURE oracompat.record_sql_type(p_owner text, p_name text, p_kind text, p_limit integer,
    p_elem_type text, p_elem_pg text, p_elem_record boolean, p_attrs jsonb)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $fn$
BEGIN
    IF session_user::text <> p_owner THEN
        PERFORM oracompat.require_sys_priv('CREATE ANY TYPE');
    END IF;
    INSERT INTO oracompat.sql_types AS t (owner, type_name, kind, upper_bound, elem_type, elem_pg, elem_record, attrs)
    VALUES (p_owner, p_name, p_kind, p_limit, p_elem_type, p_elem_pg, p_elem_record, p_attrs)
    ON CONFLICT (owner, type_name) DO UPDATE
        SET kind = excluded.kind, upper_bound = excluded.upper_bound, elem_type = excluded.elem_type,
            elem_pg = excluded.elem_pg, elem_record = excluded.elem_record, attrs = excluded.attrs;
END
$fn$;

CREATE OR REPLACE PROCEDURE oracompat.forget_sql_type(p_owner text, p_name text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $fn$
BEGIN
    IF session_user::text <> p_owner THEN
        PERFORM oracompat.require_sys_priv('DROP ANY TYPE');
    END IF;
    DELETE FROM oracompat.sql_types t WHERE t.owner = p_owner AND t.type_name = p_name;
END
$fn$;

-- The elements of a collection in the order of their keys; none for a NULL collection.
CREATE OR REPLACE FUNCTION oracompat.coll_elements(a jsonb) RETURNS SETOF jsonb
LANGUAGE sql STABLE AS $fn$
    SELECT a -> k FROM oracompat.coll_keys(coalesce(a, '{}'), 'n') k
$fn$;
GRANT EXECUTE ON FUNCTION oracompat.coll_elements(jsonb) TO PUBLIC;

-- TABLE() of a collection that is no SQL collection type.
CREATE OR REPLACE FUNCTION oracompat."tavr$$rows"(a jsonb) RETURNS SETOF jsonb
LANGUAGE plpgsql STABLE AS $fn$
BEGIN
    RAISE EXCEPTION 'ORA-22905: cannot access rows from a non-nested table item' USING ERRCODE = 'P0001';
END
$fn$;
GRANT EXECUTE ON FUNCTION oracompat."tavr$$rows"(jsonb) TO PUBLIC;

-- The rows of the collection type p_name of p_owner for TABLE(), as the registry describes the
-- type. The function goes with the type (DROP DOMAIN ... CASCADE).
CREATE OR REPLACE PROCEDURE oracompat.make_sql_type_rows(p_owner text, p_name text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $fn$
DECLARE
    t oracompat.sql_types;
    v_type regtype := to_regtype(format('%I.%I', lower(p_owner), lower(p_name)));
    v_elem regtype;
BEGIN
    SELECT * INTO t FROM oracompat.sql_types x WHERE x.owner = p_owner AND x.type_name = p_name AND x.kind <> 'o';
    IF NOT FOUND OR v_type IS NULL THEN
        RAISE EXCEPTION 'ORA-04043: object % does not exist', p_name USING ERRCODE = '42704';
    END IF;
    -- the element's type as its owner names it, then written with its schema
    PERFORM set_config('search_path', format('%I, oracompat, oracle, pg_catalog', lower(p_owner)), true);
    v_elem := to_regtype(t.elem_pg);
    PERFORM set_config('search_path', 'pg_catalog', true);
    CALL oracompat.make_rows_function(v_type, v_elem, t.elem_record);
END
$fn$;

-- The function that gives TABLE() the rows of the collection type p_type (a domain over jsonb):
-- the elements of type p_elem, as rows of its fields when p_record, else as COLUMN_VALUE.
CREATE OR REPLACE PROCEDURE oracompat.make_rows_function(p_type regtype, p_elem regtype, p_record boolean)
LANGUAGE plpgsql SET search_path = pg_catalog AS $fn$
BEGIN
    IF p_record THEN
        EXECUTE format('CREATE OR REPLACE FUNCTION oracompat."tavr$$rows"(c %s) RETURNS SETOF %s LANGUAGE sql STABLE AS %L',
                       p_type, p_elem,
                       format('SELECT (jsonb_populate_record(NULL::%s, e)).* FROM oracompat.coll_elements(c) e', p_elem));
    ELSE
        EXECUTE format('CREATE OR REPLACE FUNCTION oracompat."tavr$$rows"(c %s) RETURNS TABLE(column_value %s) '
                       'LANGUAGE sql STABLE AS %L', p_type, p_elem,
                       format('SELECT CAST(e #>> ''{}'' AS %s) FROM oracompat.coll_elements(c) e', p_elem));
    END IF;
END
$fn$;
REVOKE ALL ON PROCEDURE oracompat.make_rows_function(regtype, regtype, boolean) FROM PUBLIC;

-- The rows of what a pipelined function of a package gives: p_type is the domain over jsonb that
-- the function returns, which the caller has made for it; p_elem the composite type of the
-- elements (a record type of the package as the function's own type, a table's row, a SQL
-- object type) when p_record, else their scalar type.
CREATE OR REPLACE PROCEDURE oracompat.make_piped_rows(p_type regtype, p_elem regtype, p_record boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $fn$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_type t
                    WHERE t.oid = p_type AND t.typtype = 'd' AND t.typbasetype = 'jsonb'::regtype
                      AND (t.typowner = (SELECT r.oid FROM pg_roles r WHERE r.rolname = session_user)
                           OR (SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = session_user))) THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
    CALL oracompat.make_rows_function(p_type, p_elem, p_record);
END
$fn$;
GRANT EXECUTE ON PROCEDURE oracompat.make_piped_rows(regtype, regtype, boolean) TO PUBLIC;

-- The type p_name of schema p_schema with what uses it: the routines that name it are dropped
-- (their units turn INVALID and compile again when called); a table, or another type whose
-- elements are of it, keeps it: ORA-02303, unless p_force.
CREATE OR REPLACE PROCEDURE oracompat.remove_sql_type(p_owner text, p_name text, p_force boolean)
LANGUAGE plpgsql AS $fn$
DECLARE
    v_schema text := lower(p_owner);
    v_type regtype := to_regtype(format('%I.%I', v_schema, lower(p_name)));
    v_kind text;
    v_uses oid[] := ARRAY[v_type::oid, (SELECT typarray FROM pg_type WHERE oid = v_type)];
    v_routines oid[];
    v_units text[];
    r record;
BEGIN
    SELECT t.kind INTO v_kind FROM oracompat.sql_types t WHERE t.owner = p_owner AND t.type_name = p_name;
    IF NOT p_force AND (EXISTS (SELECT 1 FROM oracompat.sql_types t
                                 WHERE t.elem_record AND to_regtype(t.elem_pg) = v_type)
                        OR EXISTS (SELECT 1 FROM pg_depend d
                                    WHERE d.refclassid = 'pg_type'::regclass AND d.refobjid = ANY (v_uses)
                                      AND d.classid = 'pg_class'::regclass
                                      AND d.objid <> (SELECT typrelid FROM pg_type WHERE oid = v_type))) THEN
        RAISE EXCEPTION 'ORA-02303: cannot drop or replace a type with type or table dependents' USING ERRCODE = '2BP01';
    END IF;
    FOR r IN SELECT p.oid::regprocedure AS proc FROM pg_proc p
              WHERE p.pronamespace = v_schema::regnamespace AND p.proname = lower(p_name) LOOP
        EXECUTE format('DROP FUNCTION %s', r.proc);
    END LOOP;
    IF v_type IS NULL THEN
        RETURN;
    END IF;
    -- the units whose routines name the type
    v_routines := ARRAY(SELECT d.objid FROM pg_depend d
                         WHERE d.classid = 'pg_proc'::regclass AND d.refobjid = ANY (v_uses));
    v_units := ARRAY(SELECT concat_ws(E'\t', u.owner, u.name, u.type) FROM oracompat.plsql_units u
                      WHERE u.type <> 'TYPE'
                        AND lower(u.owner) IN (SELECT n.nspname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                                                WHERE p.oid = ANY (v_routines))
                        AND EXISTS (SELECT 1 FROM oracompat.unit_routines(u.owner, u.name, u.type) x
                                     WHERE x = ANY (v_routines)));
    EXECUTE format('DROP %s %s CASCADE', CASE WHEN v_kind = 'o' THEN 'TYPE' ELSE 'DOMAIN' END, v_type);
    FOR r IN SELECT string_to_array(x, E'\t') AS u FROM unnest(v_units) x LOOP
        CALL oracompat.invalidate_unit(r.u[1], r.u[2], r.u[3]);
    END LOOP;
END
$fn$;

-- CREATE [OR REPLACE] TYPE: p_kind 'n' (TABLE OF), 'v' (VARRAY(p_limit) OF) of elements of
-- p_elem_type (Oracle's words; p_elem_pg PostgreSQL's), or 'o' (OBJECT) with p_attrs
-- ([{name, type, pg}]). A replaced type that is the same stays as it is.
CREATE OR REPLACE PROCEDURE oracompat.create_sql_type(p_owner text, p_name text, p_source text, p_replace boolean,
    p_kind text, p_limit integer, p_elem_type text, p_elem_pg text, p_attrs jsonb)
LANGUAGE plpgsql AS $fn$
DECLARE
    v_owner text := coalesce(p_owner, session_user::text);
    v_schema text := lower(v_owner);
    v_type text := format('%I.%I', v_schema, lower(p_name));
    v_elem regtype;
    v_elem_name text; -- as the registry keeps it
    v_record boolean := false;
    v_old oracompat.sql_types;
    v_columns text;
    v_params text;
    v_values text;
BEGIN
    IF p_kind IN ('n', 'v') THEN
        v_elem := to_regtype(p_elem_pg);
        IF v_elem IS NULL THEN
            RAISE EXCEPTION 'PLS-00201: identifier ''%'' must be declared', upper(p_elem_type) USING ERRCODE = '42704';
        END IF;
        v_record := (SELECT typtype = 'c' FROM pg_type WHERE oid = v_elem);
        v_elem_name := CASE WHEN v_record THEN (SELECT format('"%s"."%s"', replace(n.nspname, '"', '""'),
                                                              replace(t.typname, '"', '""'))
                                                   FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                                                  WHERE t.oid = v_elem)
                            ELSE v_elem::text END;
    ELSE
        SELECT string_agg(format('%I %s', a ->> 'name', to_regtype(a ->> 'pg')), ', ' ORDER BY n),
               string_agg(format('%I %s', 'p_' || (a ->> 'name'), to_regtype(a ->> 'pg')), ', ' ORDER BY n),
               string_agg(format('$%s', n), ', ' ORDER BY n)
          INTO v_columns, v_params, v_values
          FROM jsonb_array_elements(p_attrs) WITH ORDINALITY AS x(a, n);
        IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_attrs) a WHERE to_regtype(a ->> 'pg') IS NULL) THEN
            RAISE EXCEPTION 'PLS-00201: identifier ''%'' must be declared',
                (SELECT upper(a ->> 'type') FROM jsonb_array_elements(p_attrs) a WHERE to_regtype(a ->> 'pg') IS NULL LIMIT 1)
                USING ERRCODE = '42704';
        END IF;
    END IF;
    SELECT * INTO v_old FROM oracompat.sql_types t WHERE t.owner = v_owner AND t.type_name = p_name;
    IF FOUND THEN
        IF NOT p_replace THEN
            RAISE EXCEPTION 'ORA-00955: name is already used by an existing object' USING ERRCODE = '42710';
        END IF;
        IF v_old.kind = p_kind AND v_old.upper_bound IS NOT DISTINCT FROM p_limit
           AND v_old.elem_pg IS NOT DISTINCT FROM v_elem_name AND v_old.attrs = coalesce(p_attrs, '[]') THEN
            CALL oracompat.record_plsql_unit(v_owner, p_name, 'TYPE', p_source);
            RETURN;
        END IF;
        CALL oracompat.remove_sql_type(v_owner, p_name, false);
    END IF;
    IF p_kind = 'o' THEN
        EXECUTE format('CREATE TYPE %s AS (%s)', v_type, v_columns);
        EXECUTE format('CREATE FUNCTION %s(%s) RETURNS %s LANGUAGE sql IMMUTABLE AS %L',
                       v_type, v_params, v_type, format('SELECT ROW(%s)::%s', v_values, v_type));
    ELSE
        EXECUTE format('CREATE DOMAIN %s AS jsonb', v_type);
        EXECUTE format('CREATE FUNCTION %s() RETURNS %s LANGUAGE sql STABLE AS %L',
                       v_type, v_type, format('SELECT oracompat.coll_of(ARRAY[]::jsonb[], %s)::%s',
                                              coalesce(p_limit::text, 'NULL'), v_type));
        -- one element has a constructor of its own: a string literal would otherwise be read as
        -- the array of the elements
        EXECUTE format('CREATE FUNCTION %s(e %s) RETURNS %s LANGUAGE sql STABLE AS %L',
                       v_type, v_elem, v_type, format('SELECT oracompat.coll_of(ARRAY[to_jsonb(e)], %s)::%s',
                                                      coalesce(p_limit::text, 'NULL'), v_type));
        EXECUTE format('CREATE FUNCTION %s(VARIADIC e %s[]) RETURNS %s LANGUAGE sql STABLE AS %L',
                       v_type, v_elem, v_type,
                       format('SELECT oracompat.coll_of(ARRAY(SELECT to_jsonb(e[i]) FROM generate_subscripts(e, 1) i ORDER BY i), %s)::%s',
                              coalesce(p_limit::text, 'NULL'), v_type));
    END IF;
    CALL oracompat.record_sql_type(v_owner, p_name, p_kind, p_limit, p_elem_type, v_elem_name, v_record,
                                   coalesce(p_attrs, '[]'));
    IF p_kind <> 'o' THEN
        CALL oracompat.make_sql_type_rows(v_owner, p_name);
    END IF;
    CALL oracompat.record_plsql_unit(v_owner, p_name, 'TYPE', p_source);
END
$fn$;

-- DROP TYPE [owner.]name [FORCE]
CREATE OR REPLACE PROCEDURE oracompat.drop_sql_type(p_owner text, p_name text, p_force boolean)
LANGUAGE plpgsql AS $fn$
DECLARE
    v_owner text := coalesce(p_owner, session_user::text);
BEGIN
    IF NOT EXISTS (SELECT 1 FROM oracompat.sql_types t WHERE t.owner = v_owner AND t.type_name = p_name) THEN
        RAISE EXCEPTION 'ORA-04043: object % does not exist', p_name USING ERRCODE = '42704';
    END IF;
    CALL oracompat.remove_sql_type(v_owner, p_name, p_force);
    CALL oracompat.forget_sql_type(v_owner, p_name);
    CALL oracompat.drop_plsql_unit(v_owner, p_name, 'TYPE');
END
$fn$;

-- Oracle's predefined collections of SYS.
GRANT USAGE ON SCHEMA sys TO PUBLIC;
DO $fn$
DECLARE
    t text[];
BEGIN
    FOREACH t SLICE 1 IN ARRAY ARRAY[['ODCIVARCHAR2LIST', 'VARCHAR2(4000)', 'text'],
                                     ['ODCINUMBERLIST', 'NUMBER', 'numeric'],
                                     ['ODCIDATELIST', 'DATE', 'oracle.date']] LOOP
        IF NOT EXISTS (SELECT 1 FROM oracompat.sql_types s WHERE s.owner = 'SYS' AND s.type_name = t[1]) THEN
            CALL oracompat.create_sql_type('SYS', t[1], format('TYPE %s AS VARRAY(32767) OF %s', t[1], t[2]), false,
                                           'v', 32767, t[2], t[3], '[]');
        END IF;
    END LOOP;
END
$fn$;

-- The dictionary's views of the types.
CREATE OR REPLACE VIEW oracompat.dba_types AS
SELECT t.owner, t.type_name, NULL::bytea AS type_oid,
       CASE WHEN t.kind = 'o' THEN 'OBJECT' ELSE 'COLLECTION' END AS typecode,
       jsonb_array_length(t.attrs) AS attributes, 0 AS methods,
       CASE WHEN t.owner = 'SYS' THEN 'YES' ELSE 'NO' END AS predefined,
       'NO'::text AS incomplete, 'YES'::text AS final, 'YES'::text AS instantiable, 'YES'::text AS persistable,
       NULL::text AS supertype_owner, NULL::text AS supertype_name,
       jsonb_array_length(t.attrs) AS local_attributes, 0 AS local_methods, NULL::bytea AS typeid
  FROM oracompat.sql_types t;

CREATE OR REPLACE VIEW oracompat.dba_coll_types AS
SELECT t.owner, t.type_name, CASE t.kind WHEN 'n' THEN 'TABLE' ELSE 'VARYING ARRAY' END AS coll_type,
       t.upper_bound, NULL::text AS elem_type_mod,
       CASE WHEN t.elem_record THEN t.owner END AS elem_type_owner,
       upper(regexp_replace(t.elem_type, '\s*\(.*$', '')) AS elem_type_name,
       substring(t.elem_type from '^\s*\w*CHAR\w*\s*\(\s*(\d+)')::integer AS length,
       substring(t.elem_type from '^\s*NUMBER\s*\(\s*(\d+)')::integer AS precision,
       substring(t.elem_type from '^\s*NUMBER\s*\(\s*\d+\s*,\s*(\d+)')::integer AS scale,
       CASE WHEN t.elem_type ~* '^\s*\w*CHAR' THEN 'CHAR_CS' END AS character_set_name,
       'VALUE'::text AS elem_storage, 'YES'::text AS nulls_stored,
       CASE WHEN t.elem_type ~* '^\s*\w*CHAR' THEN 'B' END AS char_used
  FROM oracompat.sql_types t
 WHERE t.kind <> 'o';

CREATE OR REPLACE VIEW oracompat.dba_type_attrs AS
SELECT t.owner, t.type_name, upper(a.a ->> 'name') AS attr_name, NULL::text AS attr_type_mod,
       NULL::text AS attr_type_owner, upper(regexp_replace(a.a ->> 'type', '\s*\(.*$', '')) AS attr_type_name,
       substring(a.a ->> 'type' from '^\s*\w*CHAR\w*\s*\(\s*(\d+)')::integer AS length,
       substring(a.a ->> 'type' from '^\s*NUMBER\s*\(\s*(\d+)')::integer AS precision,
       substring(a.a ->> 'type' from '^\s*NUMBER\s*\(\s*\d+\s*,\s*(\d+)')::integer AS scale,
       CASE WHEN a.a ->> 'type' ~* '^\s*\w*CHAR' THEN 'CHAR_CS' END AS character_set_name,
       a.n::integer AS attr_no, 'NO'::text AS inherited,
       CASE WHEN a.a ->> 'type' ~* '^\s*\w*CHAR' THEN 'B' END AS char_used
  FROM oracompat.sql_types t
 CROSS JOIN LATERAL jsonb_array_elements(t.attrs) WITH ORDINALITY AS a(a, n);

CREATE OR REPLACE VIEW oracompat.all_types AS SELECT * FROM oracompat.dba_types;
CREATE OR REPLACE VIEW oracompat.all_coll_types AS SELECT * FROM oracompat.dba_coll_types;
CREATE OR REPLACE VIEW oracompat.all_type_attrs AS SELECT * FROM oracompat.dba_type_attrs;
CREATE OR REPLACE VIEW oracompat.user_types AS
SELECT type_name, type_oid, typecode, attributes, methods, predefined, incomplete, final, instantiable, persistable,
       supertype_owner, supertype_name, local_attributes, local_methods, typeid
  FROM oracompat.dba_types WHERE owner = session_user::text;
CREATE OR REPLACE VIEW oracompat.user_coll_types AS
SELECT type_name, coll_type, upper_bound, elem_type_mod, elem_type_owner, elem_type_name, length, precision, scale,
       character_set_name, elem_storage, nulls_stored, char_used
  FROM oracompat.dba_coll_types WHERE owner = session_user::text;
CREATE OR REPLACE VIEW oracompat.user_type_attrs AS
SELECT type_name, attr_name, attr_type_mod, attr_type_owner, attr_type_name, length, precision, scale,
       character_set_name, attr_no, inherited, char_used
  FROM oracompat.dba_type_attrs WHERE owner = session_user::text;
GRANT SELECT ON oracompat.dba_types, oracompat.dba_coll_types, oracompat.dba_type_attrs, oracompat.all_types,
    oracompat.all_coll_types, oracompat.all_type_attrs, oracompat.user_types, oracompat.user_coll_types,
    oracompat.user_type_attrs TO PUBLIC;
