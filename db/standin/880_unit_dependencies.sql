-- Compile checks and dependencies of the PL/SQL units, as Oracle keeps them.
-- After a unit's routines are created, check_unit runs plpgsql_check over them: the driver
-- turns what it finds (missing tables, columns, routines) into Oracle's errors at the unit's
-- lines and records them with unit_check_failed. A unit without errors records what it uses.
-- When something a unit or view uses is altered, dropped or replaced, the unit or view turns
-- INVALID, and so do theirs in turn. The routines of an INVALID unit are stand-ins that ask
-- the driver (SQLSTATE TV063, the unit in the detail) to compile the unit again and run the
-- statement once more; when that compile fails, their message is the caller's error.

-- The routines of a unit: a procedure or function by its name, a package body's members as
-- package$member, a trigger's function tavr_trg_name, each with the routines declared inside
-- it (name$$inner).
CREATE OR REPLACE FUNCTION oracompat.unit_routines(p_owner text, p_name text, p_type text)
RETURNS SETOF oid
LANGUAGE sql STABLE AS $$
    SELECT p.oid FROM pg_proc p
     WHERE p.pronamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = lower(p_owner))
       AND CASE upper(p_type)
               WHEN 'PACKAGE BODY' THEN left(p.proname, length(p_name) + 1) = lower(p_name) || '$'
               WHEN 'TRIGGER' THEN p.proname = 'tavr_trg_' || lower(p_name)
                                   OR left(p.proname, length(p_name) + 11) = 'tavr_trg_' || lower(p_name) || '$' || '$'
               WHEN 'PACKAGE' THEN false
               ELSE p.proname = lower(p_name) OR left(p.proname, length(p_name) + 2) = lower(p_name) || '$' || '$' END
       AND obj_description(p.oid, 'pg_proc') IS DISTINCT FROM 'package constant'
$$;

-- Whether the context of a stand-in's error shows a stored unit that called it (and not an
-- anonymous block or a statement of the session).
CREATE OR REPLACE FUNCTION oracompat.called_from_unit(p_context text)
RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce((SELECT l !~ '^PL/pgSQL function pg_temp'
                       FROM regexp_split_to_table(p_context, E'\n') WITH ORDINALITY AS x(l, n)
                      WHERE l ~ '^PL/pgSQL function '
                      ORDER BY n OFFSET 1 LIMIT 1), false)
$$;

-- Replaces the routines of an INVALID unit by stand-ins of the same signature.
CREATE OR REPLACE PROCEDURE oracompat.stub_unit(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r record;
    v_unit text := format('"%s.%s"', p_owner, p_name);
    v_detail text := concat_ws(E'\t', p_owner, p_name, upper(p_type));
    v_body text;
BEGIN
    IF upper(p_type) = 'TRIGGER' THEN
        v_body := format('BEGIN RAISE EXCEPTION USING ERRCODE = %L, DETAIL = %L, MESSAGE = %L; END', 'TV063', v_detail,
                         format('ORA-04098: trigger ''%s.%s'' is invalid and failed re-validation', p_owner, p_name));
    ELSE
        v_body := format('DECLARE c text; BEGIN GET DIAGNOSTICS c = PG_CONTEXT; '
                         'RAISE EXCEPTION USING ERRCODE = %L, DETAIL = %L, MESSAGE = CASE WHEN oracompat.called_from_unit(c) '
                         'THEN %L ELSE %L END; END', 'TV063', v_detail,
                         'ORA-06508: PL/SQL: could not find program unit being called: ' || v_unit,
                         format('ORA-04063: %s %s has errors', lower(p_type), v_unit));
    END IF;
    FOR r IN SELECT p.oid, p.prokind, n.nspname, p.proname, p.prosrc FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
              WHERE p.oid IN (SELECT oracompat.unit_routines(p_owner, p_name, p_type)) LOOP
        IF position('TV063' IN r.prosrc) = 0 THEN
            INSERT INTO oracompat.stubbed_routines VALUES (r.oid, pg_get_functiondef(r.oid))
            ON CONFLICT (routine) DO UPDATE SET definition = excluded.definition;
        END IF;
        EXECUTE format('CREATE OR REPLACE %s %I.%I(%s)%s LANGUAGE plpgsql AS %L',
                       CASE WHEN r.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, r.nspname, r.proname,
                       pg_get_function_arguments(r.oid),
                       CASE WHEN r.prokind = 'p' THEN '' ELSE ' RETURNS ' || pg_get_function_result(r.oid) END, v_body);
    END LOOP;
END
$$;

-- The views that use the relations (p_kind 'r') or routines ('f') named in schema p_schema.
CREATE OR REPLACE FUNCTION oracompat.views_using(p_schema text, p_names text[], p_kind "char")
RETURNS TABLE (view oid, schema text, name text)
LANGUAGE sql STABLE AS $$
    SELECT DISTINCT v.oid, vn.nspname::text, v.relname::text
      FROM pg_depend d
      JOIN pg_rewrite rw ON rw.oid = d.objid
      JOIN pg_class v ON v.oid = rw.ev_class AND v.relkind = 'v'
      JOIN pg_namespace vn ON vn.oid = v.relnamespace
     WHERE d.classid = 'pg_rewrite'::regclass
       AND CASE p_kind
               WHEN 'r' THEN d.refclassid = 'pg_class'::regclass AND d.refobjid IN (
                   SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                    WHERE n.nspname = p_schema AND c.relname = ANY (p_names))
               ELSE d.refclassid = 'pg_proc'::regclass AND d.refobjid IN (
                   SELECT p.oid FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                    WHERE n.nspname = p_schema AND p.proname = ANY (p_names)) END
       AND d.refobjid <> v.oid
$$;

-- Makes INVALID the VALID units and views that use the relations or routines named, and
-- what uses those in turn.
CREATE OR REPLACE PROCEDURE oracompat.invalidate_users(p_schema text, p_names text[], p_kind "char")
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    u record;
BEGIN
    FOR u IN SELECT DISTINCT x.owner, x.name, x.type FROM oracompat.unit_uses x
               JOIN oracompat.plsql_units pu USING (owner, name, type)
              WHERE x.ref_kind = p_kind AND x.ref_schema = p_schema AND x.ref_name = ANY (p_names)
                AND pu.status = 'VALID' LOOP
        CALL oracompat.invalidate_unit(u.owner, u.name, u.type);
    END LOOP;
    FOR u IN SELECT * FROM oracompat.views_using(p_schema, p_names, p_kind) v
              WHERE NOT EXISTS (SELECT 1 FROM oracompat.invalid_views i WHERE i.view = v.view) LOOP
        INSERT INTO oracompat.invalid_views VALUES (u.view);
        CALL oracompat.invalidate_users(u.schema, ARRAY[u.name], 'r');
    END LOOP;
END
$$;

-- The units and views that use a unit turn INVALID (a package's callers use its header: a
-- new body leaves them as they are, a new header makes them and its body INVALID).
CREATE OR REPLACE PROCEDURE oracompat.invalidate_unit_users(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_type text := upper(p_type);
    v_members text[];
BEGIN
    IF v_type = 'PACKAGE' THEN
        CALL oracompat.invalidate_unit(p_owner, p_name, 'PACKAGE BODY');
        v_members := ARRAY(SELECT p.proname::text FROM pg_proc p
                            WHERE p.oid IN (SELECT oracompat.unit_routines(p_owner, p_name, 'PACKAGE BODY')));
        CALL oracompat.invalidate_users(lower(p_owner), v_members, 'f');
    ELSIF v_type IN ('PROCEDURE', 'FUNCTION') THEN
        CALL oracompat.invalidate_users(lower(p_owner), ARRAY[lower(p_name)], 'f');
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.invalidate_unit(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    UPDATE oracompat.plsql_units u SET status = 'INVALID'
     WHERE u.owner = p_owner AND u.name = p_name AND u.type = upper(p_type) AND u.status = 'VALID';
    IF FOUND THEN
        CALL oracompat.stub_unit(p_owner, p_name, p_type);
        CALL oracompat.invalidate_unit_users(p_owner, p_name, p_type);
    END IF;
END
$$;

-- A unit that compiled without errors: the INVALID views that use it are VALID again when
-- nothing else they use is INVALID.
CREATE OR REPLACE PROCEDURE oracompat.revalidate_views(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_routines text[];
BEGIN
    IF NOT EXISTS (SELECT 1 FROM oracompat.invalid_views) THEN
        RETURN;
    END IF;
    v_routines := ARRAY(SELECT p.proname::text FROM pg_proc p
                         WHERE p.oid IN (SELECT oracompat.unit_routines(p_owner, p_name, p_type)));
    DELETE FROM oracompat.invalid_views i
     WHERE i.view IN (SELECT v.view FROM oracompat.views_using(lower(p_owner), v_routines, 'f') v)
       AND NOT EXISTS (SELECT 1 FROM oracompat.view_invalid_units(i.view));
END
$$;

-- The INVALID units whose routines a view uses.
CREATE OR REPLACE FUNCTION oracompat.view_invalid_units(p_view oid)
RETURNS TABLE (owner text, name text, type text)
LANGUAGE sql STABLE AS $$
    SELECT DISTINCT u.owner, u.name, u.type
      FROM pg_rewrite rw
      JOIN pg_depend d ON d.classid = 'pg_rewrite'::regclass AND d.objid = rw.oid AND d.refclassid = 'pg_proc'::regclass
      JOIN pg_proc p ON p.oid = d.refobjid
      JOIN pg_namespace n ON n.oid = p.pronamespace
      JOIN oracompat.plsql_units u ON u.owner = upper(n.nspname) AND u.status = 'INVALID'
       AND CASE WHEN u.type = 'PACKAGE BODY' THEN left(p.proname, length(u.name) + 1) = lower(u.name) || '$'
                ELSE u.type IN ('PROCEDURE', 'FUNCTION') AND p.proname = lower(u.name) END
     WHERE rw.ev_class = p_view
$$;

-- What plpgsql_check finds in a unit's routines, checked with the owner's search path: the
-- errors that name a missing table, column, routine or schema, with the routine's source, the
-- line in it of the statement that failed, the text of the SQL or expression that failed (a
-- cursor's query is the declaration's, wherever the cursor is opened) and plpgsql_check's name
-- of the statement ("statement block": the value of one of the block's declarations). When it
-- finds none, what the unit uses is recorded, and the INVALID procedures and functions it
-- calls are rows of SQLSTATE TV063 with the unit in the message (owner, name and type
-- separated by tabs): they compile first (a package's callers use its header, whose body may
-- stay INVALID).
CREATE OR REPLACE FUNCTION oracompat.check_unit(p_owner text, p_name text, p_type text)
RETURNS TABLE (source text, lineno integer, sqlstate text, message text, query text, statement text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_type text := upper(p_type);
    v_rel oid := 0;
    r record;
    found_any boolean := false;
BEGIN
    PERFORM set_config('search_path', format('%I, oracompat, oracle, pg_catalog, public', lower(p_owner)), true);
    IF v_type = 'TRIGGER' THEN
        SELECT coalesce(to_regclass(format('%I.%I', lower(u.table_owner), lower(u.table_name)))::oid, 0) INTO v_rel
          FROM oracompat.plsql_units u WHERE u.owner = p_owner AND u.name = p_name AND u.type = v_type;
    END IF;
    -- the routines as they are now are the unit's own
    DELETE FROM oracompat.stubbed_routines
     WHERE routine IN (SELECT oracompat.unit_routines(p_owner, p_name, v_type));
    -- A routine the checker cannot take is left to show its errors when it runs.
    FOR r IN SELECT p.oid, p.prosrc FROM pg_proc p WHERE p.oid IN (SELECT oracompat.unit_routines(p_owner, p_name, v_type)) LOOP
        BEGIN
            RETURN QUERY
                SELECT r.prosrc, c.lineno, c.sqlstate, c.message, c.query, c.statement
                  FROM public.plpgsql_check_function_tb(r.oid, v_rel, fatal_errors => false, other_warnings => false,
                                                        extra_warnings => false) c
                 WHERE c.level = 'error' AND c.sqlstate IN ('42P01', '42703', '42883', '3F000')
                   AND c.statement IS DISTINCT FROM 'EXECUTE'; -- dynamic SQL is Oracle's to check when it runs
            found_any := found_any OR FOUND;
        EXCEPTION WHEN OTHERS THEN
            NULL;
        END;
    END LOOP;
    DELETE FROM oracompat.unit_uses x WHERE x.owner = p_owner AND x.name = p_name AND x.type = v_type;
    IF NOT found_any THEN
        FOR r IN SELECT p.oid FROM pg_proc p WHERE p.oid IN (SELECT oracompat.unit_routines(p_owner, p_name, v_type)) LOOP
            BEGIN
                INSERT INTO oracompat.unit_uses (owner, name, type, ref_kind, ref_schema, ref_name)
                SELECT DISTINCT p_owner, p_name, v_type, CASE WHEN d.type = 'RELATION' THEN 'r' ELSE 'f' END, d.schema, d.name
                  FROM public.plpgsql_show_dependency_tb(r.oid, v_rel) d
                 WHERE d.type IN ('RELATION', 'FUNCTION', 'PROCEDURE') AND d.schema IS NOT NULL
                ON CONFLICT DO NOTHING;
            EXCEPTION WHEN OTHERS THEN
                NULL;
            END;
        END LOOP;
        -- a trigger uses its table
        INSERT INTO oracompat.unit_uses (owner, name, type, ref_kind, ref_schema, ref_name)
        SELECT p_owner, p_name, v_type, 'r', n.nspname, c.relname
          FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE c.oid = v_rel
        ON CONFLICT DO NOTHING;
        CALL oracompat.revalidate_views(p_owner, p_name, v_type);
        RETURN QUERY
            SELECT NULL::text, NULL::integer, 'TV063'::text, concat_ws(E'\t', pu.owner, pu.name, pu.type), NULL::text, NULL::text
              FROM oracompat.unit_uses x
              JOIN oracompat.plsql_units pu ON pu.owner = upper(x.ref_schema) AND lower(pu.name) = x.ref_name
                                           AND pu.type IN ('PROCEDURE', 'FUNCTION') AND pu.status = 'INVALID'
             WHERE x.owner = p_owner AND x.name = p_name AND x.type = v_type AND x.ref_kind = 'f'
               AND (pu.owner, pu.name) <> (p_owner, p_name);
    END IF;
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.check_unit(text, text, text) TO PUBLIC;

-- A unit compiled by a user who does not own it (called, or ALTER ... COMPILE): its routines
-- as its owner last compiled them are checked again; without errors it is VALID, else its
-- stand-ins stay. The user must be allowed to run it. What check_unit finds is returned; a
-- VALID unit stays as it is, one that never compiled is ORA-24344.
CREATE OR REPLACE FUNCTION oracompat.revalidate_unit(p_owner text, p_name text, p_type text)
RETURNS TABLE (source text, lineno integer, sqlstate text, message text, query text, statement text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r record;
    v_errors boolean := false;
BEGIN
    IF EXISTS (SELECT 1 FROM oracompat.unit_routines(p_owner, p_name, p_type) x(routine)
                WHERE NOT has_function_privilege(session_user, x.routine, 'EXECUTE')) THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM oracompat.stubbed_routines s
                    WHERE s.routine IN (SELECT oracompat.unit_routines(p_owner, p_name, p_type))) THEN
        IF EXISTS (SELECT 1 FROM oracompat.plsql_units u WHERE u.owner = p_owner AND u.name = p_name
                      AND u.type = upper(p_type) AND u.status = 'INVALID') THEN
            RAISE EXCEPTION 'ORA-24344: success with compilation error';
        END IF;
        RETURN;
    END IF;
    FOR r IN SELECT s.definition FROM oracompat.stubbed_routines s
              WHERE s.routine IN (SELECT oracompat.unit_routines(p_owner, p_name, p_type)) LOOP
        EXECUTE r.definition;
    END LOOP;
    FOR source, lineno, sqlstate, message, query, statement IN SELECT * FROM oracompat.check_unit(p_owner, p_name, p_type) LOOP
        v_errors := v_errors OR sqlstate <> 'TV063';
        RETURN NEXT;
    END LOOP;
    IF v_errors THEN
        CALL oracompat.stub_unit(p_owner, p_name, p_type);
    ELSE
        UPDATE oracompat.plsql_units u SET status = 'VALID'
         WHERE u.owner = p_owner AND u.name = p_name AND u.type = upper(p_type);
    END IF;
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.revalidate_unit(text, text, text) TO PUBLIC;

-- A unit that plpgsql_check found errors in: INVALID with them (p_errors as for
-- record_plsql_unit, lines and positions in the statement, whose unit began at p_start_line,
-- p_start_column), its routines stand-ins.
CREATE OR REPLACE PROCEDURE oracompat.unit_check_failed(p_owner text, p_name text, p_type text, p_errors jsonb,
                                                        p_start_line integer, p_start_column integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    u oracompat.plsql_units;
    v_errors jsonb;
BEGIN
    SELECT * INTO u FROM oracompat.plsql_units x WHERE x.owner = p_owner AND x.name = p_name AND x.type = upper(p_type);
    -- a place before the unit's start is its first line and position
    SELECT jsonb_agg(e.v || jsonb_build_object(
                   'line', greatest((e.v ->> 'line')::integer - p_start_line + 1, 1),
                   'position', greatest(CASE WHEN (e.v ->> 'line')::integer = p_start_line
                                             THEN (e.v ->> 'position')::integer - p_start_column + 1
                                             ELSE (e.v ->> 'position')::integer END, 1))
                   ORDER BY (e.v ->> 'line')::integer, (e.v ->> 'position')::integer, e.n)
      INTO v_errors FROM jsonb_array_elements(p_errors) WITH ORDINALITY AS e(v, n);
    CALL oracompat.record_plsql_unit(p_owner, p_name, upper(p_type), u.source, v_errors, u.table_owner, u.table_name);
    CALL oracompat.stub_unit(p_owner, p_name, p_type);
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.unit_check_failed(text, text, text, jsonb, integer, integer) TO PUBLIC;

-- ALTER VIEW [owner.]name COMPILE: a pending view is made from its statement; the INVALID
-- units the view uses are compiled first (the driver is asked to, one at a time); when they
-- all are VALID, so is the view, else it stays INVALID and the caller learns of it as
-- Oracle's ORA-24344. It runs as the caller, so that a pending view's own text runs only as
-- its owner.
CREATE OR REPLACE PROCEDURE oracompat.compile_view(p_owner text, p_name text)
LANGUAGE plpgsql AS $$
DECLARE
    v_view oid;
    u record;
BEGIN
    SELECT r.rel INTO v_view FROM oracompat.ora_relations r
     WHERE r.owner = coalesce(p_owner, session_user::text) AND r.name = p_name AND r.relkind = 'v';
    IF v_view IS NULL THEN
        RAISE EXCEPTION 'ORA-04043: object % does not exist', p_name USING ERRCODE = '42704';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM oracompat.invalid_views i WHERE i.view = v_view) THEN
        RETURN;
    END IF;
    IF oracompat.is_view_placeholder(v_view::regclass) THEN
        IF NOT oracompat.build_pending_view((SELECT n.nspname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                                              WHERE c.oid = v_view),
                                             (SELECT c.relname::text FROM pg_class c WHERE c.oid = v_view)) THEN
            RAISE EXCEPTION 'ORA-24344: success with compilation error';
        END IF;
        RETURN;
    END IF;
    SELECT * INTO u FROM oracompat.view_invalid_units(v_view) LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION USING ERRCODE = 'TV063', DETAIL = concat_ws(E'\t', u.owner, u.name, u.type),
                              MESSAGE = 'ORA-24344: success with compilation error';
    END IF;
    CALL oracompat.view_compiled(v_view);
END
$$;

-- A view whose units are all VALID is VALID.
CREATE OR REPLACE PROCEDURE oracompat.view_compiled(p_view oid)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    IF NOT oracompat.is_view_placeholder(p_view::regclass) AND NOT EXISTS (SELECT 1 FROM oracompat.view_invalid_units(p_view)) THEN
        DELETE FROM oracompat.invalid_views i WHERE i.view = p_view;
    END IF;
END
$$;

-- DDL on tables and views: dropping one (or a column), renaming or changing the type of a
-- column, or replacing a view, makes what uses it INVALID. A dropped view's mark goes with
-- it, and a dropped table's triggers.
CREATE OR REPLACE FUNCTION oracompat.relation_dropped() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    o record;
BEGIN
    FOR o IN SELECT * FROM pg_event_trigger_dropped_objects() x
              WHERE NOT x.is_temporary AND x.object_type IN ('table', 'view', 'table column', 'materialized view',
                                                             'foreign table', 'sequence') LOOP
        DELETE FROM oracompat.invalid_views i WHERE i.view = o.objid AND o.object_type = 'view';
        IF o.object_type = 'table' THEN
            DELETE FROM oracompat.plsql_units u
             WHERE u.type = 'TRIGGER' AND lower(u.table_owner) = o.address_names[1]
               AND lower(u.table_name) = o.address_names[2];
        END IF;
        IF EXISTS (SELECT 1 FROM oracompat.unit_uses x WHERE x.ref_schema = o.address_names[1]
                      AND x.ref_name = o.address_names[2]) OR o.object_type = 'table column' THEN
            CALL oracompat.invalidate_users(o.address_names[1], ARRAY[o.address_names[2]], 'r');
        END IF;
    END LOOP;
END
$$;

CREATE OR REPLACE FUNCTION oracompat.relation_altered() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    o record;
BEGIN
    FOR o IN SELECT c.objid, n.nspname::text AS schema, k.relname::text AS name, c.command_tag, k.relkind
               FROM pg_event_trigger_ddl_commands() c
               JOIN pg_class k ON k.oid = c.objid
               JOIN pg_namespace n ON n.oid = k.relnamespace
              WHERE c.classid = 'pg_class'::regclass AND NOT c.in_extension AND n.nspname NOT LIKE 'pg\_temp%' LOOP
        IF o.command_tag = 'CREATE VIEW' THEN
            DELETE FROM oracompat.invalid_views i WHERE i.view = o.objid;
            CALL oracompat.invalidate_users(o.schema, ARRAY[o.name], 'r');
        ELSIF o.command_tag = 'ALTER TABLE' AND current_query() ~* '\mRENAME\M|\mALTER\s+(COLUMN\s+)?\S+\s+(SET\s+DATA\s+)?TYPE\M' THEN
            CALL oracompat.invalidate_users(o.schema, ARRAY[o.name], 'r');
        END IF;
    END LOOP;
END
$$;

DROP EVENT TRIGGER IF EXISTS tavr_relation_dropped;
CREATE EVENT TRIGGER tavr_relation_dropped ON sql_drop
    WHEN TAG IN ('DROP TABLE', 'DROP VIEW', 'ALTER TABLE', 'DROP MATERIALIZED VIEW', 'DROP SEQUENCE', 'DROP FOREIGN TABLE')
    EXECUTE FUNCTION oracompat.relation_dropped();
DROP EVENT TRIGGER IF EXISTS tavr_relation_altered;
CREATE EVENT TRIGGER tavr_relation_altered ON ddl_command_end
    WHEN TAG IN ('CREATE VIEW', 'ALTER TABLE')
    EXECUTE FUNCTION oracompat.relation_altered();
