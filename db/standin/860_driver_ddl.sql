-- What the driver's rules for Oracle data definition call: triggers enabled and dropped by
-- name, users, roles and object grants, rollback segments, EXPLAIN PLAN and ANALYZE, and
-- the PL/SQL units the driver translates (their routines, drops and compile errors).

-- ALTER TRIGGER [owner.]name ENABLE | DISABLE
CREATE OR REPLACE PROCEDURE oracompat.alter_trigger(p_owner text, p_name text, p_enable boolean)
LANGUAGE plpgsql AS $$
DECLARE
    t record;
BEGIN
    SELECT tr.trg, tr.rel, x.tgname INTO t FROM oracompat.ora_triggers tr JOIN pg_trigger x ON x.oid = tr.trg
     WHERE tr.owner = coalesce(p_owner, session_user::text) AND tr.trigger_name = upper(p_name);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-04080: trigger ''%'' does not exist', upper(p_name) USING ERRCODE = '42704';
    END IF;
    EXECUTE format('ALTER TABLE %s %s TRIGGER %I', t.rel::regclass, CASE WHEN p_enable THEN 'ENABLE' ELSE 'DISABLE' END,
                   t.tgname);
END
$$;

-- ALTER TABLE t ENABLE | DISABLE ALL TRIGGERS
CREATE OR REPLACE PROCEDURE oracompat.alter_table_triggers(p_owner text, p_table text, p_enable boolean)
LANGUAGE plpgsql AS $$
DECLARE
    r record;
BEGIN
    r := oracompat.existing_relation(coalesce(p_owner, session_user::text), p_table, true);
    EXECUTE format('ALTER TABLE %s %s TRIGGER USER', r.rel::regclass, CASE WHEN p_enable THEN 'ENABLE' ELSE 'DISABLE' END);
END
$$;

-- CREATE / ALTER / DROP USER: a role that logs on, with its schema.
CREATE OR REPLACE PROCEDURE oracompat.create_user(p_user text, p_password text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('CREATE USER');
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_user) THEN
        RAISE EXCEPTION 'ORA-01920: user name ''%'' conflicts with another user or role name', p_user
            USING ERRCODE = '42710';
    END IF;
    CALL oracompat.create_oracle_user(p_user, p_password);
END
$$;

CREATE OR REPLACE FUNCTION oracompat.user_exists(p_user text) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_user) THEN
        RAISE EXCEPTION 'ORA-01918: user ''%'' does not exist', p_user USING ERRCODE = '42704';
    END IF;
    RETURN true;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.alter_user(p_user text, p_password text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.user_exists(p_user);
    IF session_user::text <> p_user THEN
        PERFORM oracompat.require_sys_priv('ALTER USER');
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', p_user, p_password);
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.drop_user(p_user text, p_cascade boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('DROP USER');
    PERFORM oracompat.user_exists(p_user);
    IF NOT p_cascade AND EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                                  WHERE n.nspname = lower(p_user)) THEN
        RAISE EXCEPTION 'ORA-01922: CASCADE must be specified to drop ''%''', p_user USING ERRCODE = '2BP01';
    END IF;
    EXECUTE format('DROP SCHEMA IF EXISTS %I CASCADE', lower(p_user));
    DELETE FROM oracompat.sys_privs WHERE grantee = p_user;
    DELETE FROM oracompat.plsql_units WHERE owner = p_user;
    DELETE FROM oracompat.sql_types WHERE owner = p_user;
    EXECUTE format('DROP OWNED BY %I CASCADE', p_user);
    EXECUTE format('DROP ROLE %I', p_user);
END
$$;

-- GRANT role TO user [WITH ADMIN OPTION], REVOKE role FROM user
CREATE OR REPLACE PROCEDURE oracompat.grant_role(p_role text, p_grantee text, p_admin boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_role) THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', p_role USING ERRCODE = '42704';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_grantee) AND p_grantee <> 'PUBLIC' THEN
        RAISE EXCEPTION 'ORA-01917: user or role ''%'' does not exist', p_grantee USING ERRCODE = '42704';
    END IF;
    EXECUTE format('GRANT %I TO %s%s', p_role, CASE WHEN p_grantee = 'PUBLIC' THEN 'PUBLIC' ELSE quote_ident(p_grantee) END,
                   CASE WHEN p_admin THEN ' WITH ADMIN OPTION' ELSE '' END);
    -- DBA brings CREATE ROLE and GRANT ANY ROLE, also to statements that a block runs as they are.
    IF p_role = 'DBA' AND p_grantee <> 'PUBLIC' THEN
        EXECUTE format('ALTER ROLE %I CREATEROLE', p_grantee);
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.revoke_role(p_role text, p_grantee text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid JOIN pg_roles g ON g.oid = m.member
                    WHERE r.rolname = p_role AND g.rolname = p_grantee) THEN
        RAISE EXCEPTION 'ORA-01951: ROLE ''%'' not granted to ''%''', p_role, p_grantee USING ERRCODE = '42704';
    END IF;
    EXECUTE format('REVOKE %I FROM %I', p_role, p_grantee);
    IF p_role = 'DBA' THEN
        EXECUTE format('ALTER ROLE %I NOCREATEROLE', p_grantee);
    END IF;
END
$$;

-- GRANT privileges ON [owner.]object TO grantee: tables, views, sequences, routines and
-- packages (every member routine).
CREATE OR REPLACE PROCEDURE oracompat.grant_object(p_privileges text, p_owner text, p_object text, p_grantee text,
                                                   p_option boolean DEFAULT false, p_revoke boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    v_owner text := coalesce(p_owner, session_user::text);
    v_grantee text := CASE WHEN upper(p_grantee) = 'PUBLIC' THEN 'PUBLIC' ELSE quote_ident(p_grantee) END;
    v_privs text := upper(p_privileges);
    r record;
    done boolean := false;
BEGIN
    IF v_privs = 'ALL' THEN
        v_privs := 'ALL PRIVILEGES';
    END IF;
    SELECT * INTO r FROM oracompat.ora_relations x WHERE x.owner = v_owner AND x.name = upper(p_object);
    IF FOUND THEN
        EXECUTE format(CASE WHEN p_revoke THEN 'REVOKE %s ON %s %s FROM %s' ELSE 'GRANT %s ON %s %s TO %s%s' END,
                       replace(v_privs, 'EXECUTE', 'SELECT'), CASE WHEN r.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
                       r.rel::regclass, v_grantee, CASE WHEN p_option THEN ' WITH GRANT OPTION' ELSE '' END);
        RETURN;
    END IF;
    FOR r IN SELECT p.oid::regprocedure AS proc, p.prokind FROM pg_proc p
              WHERE p.pronamespace = lower(v_owner)::regnamespace
                AND (p.proname = lower(p_object) OR p.proname LIKE lower(p_object) || '$%') LOOP
        EXECUTE format(CASE WHEN p_revoke THEN 'REVOKE EXECUTE ON ROUTINE %s FROM %s' ELSE 'GRANT EXECUTE ON ROUTINE %s TO %s%s' END,
                       r.proc, v_grantee, CASE WHEN p_option THEN ' WITH GRANT OPTION' ELSE '' END);
        done := true;
    END LOOP;
    IF NOT done THEN
        RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = '42P01';
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.revoke_object(p_privileges text, p_owner text, p_object text, p_grantee text,
                                                    p_cascade boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
    CALL oracompat.grant_object(p_privileges, p_owner, p_object, p_grantee, false, true);
END
$$;

-- ALTER ROLLBACK SEGMENT name ONLINE | OFFLINE, SET TRANSACTION USE ROLLBACK SEGMENT name
CREATE OR REPLACE PROCEDURE oracompat.alter_rollback_segment(p_segment text, p_mode text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('ALTER ROLLBACK SEGMENT');
    IF upper(p_mode) NOT IN ('ONLINE', 'OFFLINE') THEN
        RAISE EXCEPTION 'ORA-02000: missing ONLINE keyword' USING ERRCODE = '42601';
    END IF;
    CALL oracompat.set_rollback_segment_status(p_segment, p_mode);
END
$$;

CREATE OR REPLACE FUNCTION oracompat.use_rollback_segment(p_segment text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_status text;
BEGIN
    SELECT status INTO v_status FROM oracompat.rollback_segments WHERE name = upper(p_segment);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-01534: rollback segment ''%'' doesn''t exist', upper(p_segment) USING ERRCODE = '42704';
    ELSIF v_status <> 'ONLINE' THEN
        RAISE EXCEPTION 'ORA-01598: rollback segment ''%'' is not online', upper(p_segment) USING ERRCODE = '55000';
    END IF;
END
$$;

-- The plan table of EXPLAIN PLAN when no other is named.
CREATE TABLE IF NOT EXISTS oracompat.plan_table (
    statement_id varchar(30), plan_id numeric, timestamp oracle.date, remarks varchar(4000),
    operation varchar(30), options varchar(255), object_node varchar(128), object_owner varchar(30),
    object_name varchar(30), object_alias varchar(65), object_instance numeric, object_type varchar(30),
    optimizer varchar(255), search_columns numeric, id numeric, parent_id numeric, depth numeric,
    position numeric, cost numeric, cardinality numeric, bytes numeric, other_tag varchar(255),
    partition_start varchar(255), partition_stop varchar(255), partition_id numeric, other text,
    distribution varchar(30), cpu_cost numeric, io_cost numeric, temp_space numeric,
    access_predicates varchar(4000), filter_predicates varchar(4000), projection varchar(4000),
    time numeric, qblock_name varchar(30)
);
GRANT ALL ON oracompat.plan_table TO PUBLIC;

-- EXPLAIN PLAN [SET STATEMENT_ID = id] INTO [owner.]table FOR statement: the server's plan in
-- Oracle's rows (the statement comes translated).
CREATE OR REPLACE PROCEDURE oracompat.explain_plan(p_statement_id text, p_owner text, p_table text, p_sql text)
LANGUAGE plpgsql AS $$
DECLARE
    v_plan jsonb;
    v_table text;
    v_next integer := 0;
    v_sql text;
BEGIN
    IF p_owner IS NULL AND upper(p_table) = 'PLAN_TABLE'
       AND NOT EXISTS (SELECT 1 FROM oracompat.ora_relations x WHERE x.owner = session_user::text AND x.name = 'PLAN_TABLE') THEN
        v_table := 'oracompat.plan_table';
    ELSE
        SELECT rel::regclass::text INTO v_table FROM oracompat.ora_relations x
         WHERE x.owner = coalesce(upper(p_owner), session_user::text) AND x.name = upper(p_table);
        IF v_table IS NULL THEN
            RAISE EXCEPTION 'ORA-02402: PLAN_TABLE not found' USING ERRCODE = '42P01';
        END IF;
    END IF;
    EXECUTE 'EXPLAIN (FORMAT JSON) ' || p_sql INTO v_plan;
    v_sql := format('INSERT INTO %s (statement_id, timestamp, operation, options, object_owner, object_name, id, parent_id, '
                    'depth, position, cost, cardinality, bytes) VALUES ($1, date_trunc(''second'', localtimestamp)::oracle.date, '
                    '$2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)', v_table);
    -- the root: the statement itself
    EXECUTE v_sql USING p_statement_id, upper(split_part(ltrim(p_sql), ' ', 1)) || ' STATEMENT', NULL::text, NULL::text,
        NULL::text, 0, NULL::integer, 0, ceil((v_plan -> 0 -> 'Plan' ->> 'Total Cost')::numeric),
        ceil((v_plan -> 0 -> 'Plan' ->> 'Total Cost')::numeric), (v_plan -> 0 -> 'Plan' ->> 'Plan Rows')::numeric,
        (v_plan -> 0 -> 'Plan' ->> 'Plan Rows')::numeric * (v_plan -> 0 -> 'Plan' ->> 'Plan Width')::numeric;
    -- steps numbered depth first, as Oracle numbers them
    PERFORM oracompat.explain_plan_steps(v_sql, p_statement_id, v_plan -> 0 -> 'Plan', 0, 1, v_next);
END
$$;

CREATE OR REPLACE FUNCTION oracompat.explain_plan_steps(p_sql text, p_statement_id text, p_node jsonb, p_parent integer,
                                                        p_depth integer, INOUT p_last integer, p_position integer DEFAULT 1)
LANGUAGE plpgsql AS $$
DECLARE
    v_id integer := p_last + 1;
    v_type text := p_node ->> 'Node Type';
    v_op text;
    v_options text;
    c record;
BEGIN
    v_op := CASE WHEN v_type LIKE '%Scan' AND v_type LIKE 'Seq%' THEN 'TABLE ACCESS'
                 WHEN v_type LIKE 'Index%' THEN 'INDEX'
                 WHEN v_type LIKE '%Join' OR v_type = 'Nested Loop' THEN upper(replace(v_type, ' Join', ' JOIN'))
                 WHEN v_type = 'Aggregate' THEN 'SORT'
                 WHEN v_type = 'Sort' THEN 'SORT'
                 ELSE upper(v_type) END;
    v_options := CASE WHEN v_type = 'Seq Scan' THEN 'FULL'
                      WHEN v_type LIKE 'Index%' THEN 'RANGE SCAN'
                      WHEN v_type = 'Aggregate' THEN 'AGGREGATE'
                      WHEN v_type = 'Sort' THEN 'ORDER BY' END;
    EXECUTE p_sql USING p_statement_id, v_op, v_options, upper(p_node ->> 'Schema'),
        upper(coalesce(p_node ->> 'Relation Name', p_node ->> 'Index Name')), v_id, p_parent, p_depth, p_position,
        ceil((p_node ->> 'Total Cost')::numeric), (p_node ->> 'Plan Rows')::numeric,
        (p_node ->> 'Plan Rows')::numeric * (p_node ->> 'Plan Width')::numeric;
    p_last := v_id;
    FOR c IN SELECT e.node, e.n FROM jsonb_array_elements(coalesce(p_node -> 'Plans', '[]')) WITH ORDINALITY AS e(node, n) LOOP
        SELECT x.p_last INTO p_last FROM oracompat.explain_plan_steps(p_sql, p_statement_id, c.node, v_id, p_depth + 1, p_last,
                                                                       c.n::integer) x;
    END LOOP;
END
$$;

-- ANALYZE TABLE t VALIDATE STRUCTURE fails only on rows recorded as damaged; statistics are
-- the server's.
CREATE OR REPLACE PROCEDURE oracompat.analyze_validate(p_owner text, p_table text, p_kind text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.check_damaged_rows((oracompat.existing_relation(coalesce(p_owner, session_user::text), p_table)).rel);
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.analyze_statistics(p_owner text, p_table text, p_kind text, p_delete boolean)
LANGUAGE plpgsql AS $$
DECLARE
    r record;
BEGIN
    r := oracompat.existing_relation(coalesce(p_owner, session_user::text), p_table);
    IF NOT p_delete AND r.relkind IN ('r', 'p', 'm') THEN
        EXECUTE format('ANALYZE %s', r.rel::regclass);
    END IF;
END
$$;

-- The domains of the rows of a package's pipelined members (package$member$$rows), with the
-- functions that give TABLE() their rows.
CREATE OR REPLACE PROCEDURE oracompat.drop_piped_domains(p_owner text, p_name text)
LANGUAGE plpgsql AS $fn$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT t.oid::regtype AS domain FROM pg_type t
              WHERE t.typnamespace = (SELECT oid FROM pg_namespace WHERE nspname = lower(p_owner)) AND t.typtype = 'd'
                AND left(t.typname, length(p_name) + 1) = lower(p_name) || '$' AND right(t.typname, 6) = '$$rows' LOOP
        EXECUTE format('DROP DOMAIN %s CASCADE', r.domain);
    END LOOP;
END
$fn$;

-- The routines of a unit before it is created again: a procedure or function by its name
-- (with the routines declared inside it, name$$inner), a package body's members by theirs.
-- A routine others depend on stays.
CREATE OR REPLACE PROCEDURE oracompat.drop_unit_routines(p_owner text, p_name text, p_package boolean)
LANGUAGE plpgsql AS $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT p.oid::regprocedure AS proc, p.prokind FROM pg_proc p
              WHERE p.pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = lower(p_owner))
                AND CASE WHEN p_package THEN p.proname LIKE lower(p_name) || '$%'
                         ELSE p.proname = lower(p_name) OR p.proname LIKE lower(p_name) || '$' || '$%' END
                -- the constants declared in the package header stay with it
                AND obj_description(p.oid, 'pg_proc') IS DISTINCT FROM 'package constant' LOOP
        BEGIN
            EXECUTE format('DROP %s %s', CASE WHEN r.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, r.proc);
        EXCEPTION WHEN dependent_objects_still_exist THEN
            NULL;
        END;
    END LOOP;
    IF p_package THEN
        CALL oracompat.drop_piped_domains(p_owner, p_name);
    END IF;
END
$$;

-- A unit whose translation did not compile: kept INVALID with its error at the line and
-- position of its source (which begins at p_start_line, p_start_column of the statement).
CREATE OR REPLACE PROCEDURE oracompat.plsql_unit_failed(p_owner text, p_name text, p_type text, p_source text,
    p_line integer, p_column integer, p_message text, p_start_line integer, p_start_column integer,
    p_table_owner text DEFAULT NULL, p_table_name text DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    v_line integer := greatest(coalesce(p_line, 0) - p_start_line + 1, 1);
    v_column integer := coalesce(p_column, 0);
    v_text text := p_message;
    m text[];
BEGIN
    IF coalesce(p_line, 0) = p_start_line THEN
        v_column := v_column - p_start_column + 1;
    END IF;
    v_column := greatest(v_column, 1);
    m := regexp_match(p_message, '^syntax error at or near "(.*)"$');
    IF m IS NOT NULL THEN
        v_text := format('PLS-00103: Encountered the symbol "%s"', upper(m[1]));
    ELSIF p_message ~ '^syntax error at end of input' THEN
        v_text := 'PLS-00103: Encountered the symbol "end-of-file"';
    ELSE
        m := regexp_match(p_message, '^"(.*)" is not a known variable$');
        IF m IS NOT NULL THEN
            v_text := format('PLS-00201: identifier ''%s'' must be declared', upper(m[1]));
        ELSIF p_message !~ '^(PLS-|PL/SQL: )' THEN
            v_text := 'PLS-00103: ' || p_message;
        END IF;
    END IF;
    CALL oracompat.record_plsql_unit(p_owner, upper(p_name), p_type, p_source,
        jsonb_build_array(jsonb_build_object('line', v_line, 'position', v_column, 'text', v_text, 'message_number',
                                             coalesce(substring(v_text from '^PLS-0*(\d+)')::integer, 0))),
        p_table_owner, p_table_name);
    -- An invalid unit's routines (those that exist) are stand-ins that fail when called.
    CALL oracompat.stub_unit(p_owner, upper(p_name), p_type);
END
$$;

-- ALTER ... COMPILE of a unit the registry does not keep: it must exist.
CREATE OR REPLACE PROCEDURE oracompat.require_unit(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM oracompat.dba_objects o
                    WHERE o.owner = coalesce(p_owner, session_user::text) AND o.object_name = upper(p_name)
                      AND o.object_type = upper(p_type)) THEN
        RAISE EXCEPTION 'ORA-04043: object % does not exist', upper(p_name) USING ERRCODE = '42704';
    END IF;
END
$$;

-- DROP PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER [owner.]name
CREATE OR REPLACE PROCEDURE oracompat.drop_unit(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql AS $$
DECLARE
    v_owner text := coalesce(p_owner, session_user::text);
    v_type text := upper(p_type);
    t record;
    r record;
    found_any boolean := false;
BEGIN
    IF v_type = 'TRIGGER' THEN
        SELECT tr.rel, x.tgname, x.tgfoid INTO t FROM oracompat.ora_triggers tr JOIN pg_trigger x ON x.oid = tr.trg
         WHERE tr.owner = v_owner AND tr.trigger_name = upper(p_name);
        IF FOUND THEN
            EXECUTE format('DROP TRIGGER %I ON %s', t.tgname, t.rel::regclass);
            IF (SELECT proname FROM pg_proc WHERE oid = t.tgfoid) LIKE 'tavr_trg_%' THEN
                EXECUTE format('DROP FUNCTION IF EXISTS %s', t.tgfoid::regprocedure);
            END IF;
            found_any := true;
        END IF;
    ELSE
        FOR r IN SELECT p.oid::regprocedure AS proc, p.prokind FROM pg_proc p
                  WHERE p.pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = lower(v_owner))
                    AND CASE WHEN v_type LIKE 'PACKAGE%' THEN p.proname LIKE lower(p_name) || '$%'
                             ELSE p.proname = lower(p_name) OR p.proname LIKE lower(p_name) || '$' || '$%' END LOOP
            EXECUTE format('DROP %s %s', CASE WHEN r.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, r.proc);
            found_any := true;
        END LOOP;
        IF v_type LIKE 'PACKAGE%' THEN
            CALL oracompat.drop_piped_domains(v_owner, p_name);
        END IF;
    END IF;
    IF EXISTS (SELECT 1 FROM oracompat.plsql_units u WHERE u.owner = v_owner AND u.name = upper(p_name)
                  AND (u.type = v_type OR (v_type = 'PACKAGE' AND u.type = 'PACKAGE BODY'))) THEN
        CALL oracompat.drop_plsql_unit(v_owner, upper(p_name), v_type);
        found_any := true;
    END IF;
    IF NOT found_any THEN
        IF v_type = 'TRIGGER' THEN
            RAISE EXCEPTION 'ORA-04080: trigger ''%'' does not exist', upper(p_name) USING ERRCODE = '42704';
        END IF;
        RAISE EXCEPTION 'ORA-04043: object % does not exist', upper(p_name) USING ERRCODE = '42704';
    END IF;
END
$$;
