-- Autonomous transactions. A routine with PRAGMA AUTONOMOUS_TRANSACTION runs in a second
-- session of the same database as the same user, reached through dblink, and its work
-- commits or rolls back there, apart from the caller's transaction: it does not see the
-- caller's uncommitted changes and outlives the caller's rollback. Each session keeps one
-- such connection. COMMIT and ROLLBACK in the routine mark how its transaction ends; one
-- that ends with changes made after its last COMMIT or ROLLBACK is rolled back with
-- ORA-06519. A wait of the second session for the caller's locks is Oracle's deadlock,
-- ORA-00060.
CREATE EXTENSION IF NOT EXISTS dblink SCHEMA oracompat;
-- dblink's own functions are the stand-in's alone.
DO $$
DECLARE
    f regprocedure;
BEGIN
    FOR f IN SELECT d.objid::regprocedure FROM pg_depend d JOIN pg_extension e ON e.oid = d.refobjid
              WHERE e.extname = 'dblink' AND d.classid = 'pg_proc'::regclass AND d.deptype = 'e' LOOP
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
END
$$;

-- COMMIT (1) or ROLLBACK (2) of the routine: its transaction's mark (as transaction_mark).
-- The routine's work is one transaction of the second session, so one ending decides for all
-- of it.
CREATE OR REPLACE FUNCTION oracompat.autonomous_mark(p_end integer) RETURNS boolean
LANGUAGE plpgsql VOLATILE STRICT AS $$
DECLARE
    mark constant text := oracompat.transaction_mark(current_setting('tavr.autonomous_end', true), p_end);
BEGIN
    RETURN mark IS NULL OR set_config('tavr.autonomous_end', mark, true) IS NOT NULL;
END
$$;

-- The type of the routine's transaction marker: assigning COMMIT's or ROLLBACK's value to
-- it records the mark.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                    WHERE n.nspname = 'oracompat' AND t.typname = 'autonomous_transaction') THEN
        CREATE DOMAIN oracompat.autonomous_transaction AS integer CHECK (oracompat.autonomous_mark(VALUE));
    END IF;
END
$$;
GRANT USAGE ON DOMAIN oracompat.autonomous_transaction TO PUBLIC;

-- How the routine's transaction ends: 'COMMIT', 'ROLLBACK', or 'OPEN' when it changed rows
-- after its last COMMIT or ROLLBACK.
CREATE OR REPLACE FUNCTION oracompat.autonomous_outcome() RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    mark text := nullif(current_setting('tavr.autonomous_end', true), '');
BEGIN
    IF (mark IS NULL AND pg_current_xact_id_if_assigned() IS NOT NULL)
       OR oracompat.transaction_changes() > split_part(mark, ':', 2)::bigint THEN
        RETURN 'OPEN';
    END IF;
    RETURN CASE split_part(mark, ':', 1) WHEN '2' THEN 'ROLLBACK' ELSE 'COMMIT' END;
END
$$;

-- The session's connection for autonomous transactions, opened at first use; the server
-- process of its other end in tavr.autonomous_pid.
CREATE OR REPLACE FUNCTION oracompat.autonomous_connection() RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    name constant text := 'tavr_autonomous';
    pid integer;
BEGIN
    IF NOT name = ANY (coalesce(oracompat.dblink_get_connections(), '{}')) THEN
        PERFORM oracompat.dblink_connect(name, format('host=%s port=%s dbname=%s user=%s',
                                                      split_part(current_setting('unix_socket_directories'), ',', 1),
                                                      current_setting('port'), current_database(), current_user));
    ELSIF coalesce(current_setting('tavr.autonomous_pid', true), '') <> '' THEN
        RETURN name;
    END IF;
    -- (a rollback of the caller forgets the setting, never the connection)
    SELECT r.p INTO pid FROM oracompat.dblink(name, 'SELECT pg_backend_pid()') AS r(p integer);
    PERFORM set_config('tavr.autonomous_pid', pid::text, false);
    RETURN name;
END
$$;

-- Ends the autonomous transaction on the connection with ROLLBACK.
CREATE OR REPLACE FUNCTION oracompat.autonomous_abandon(p_conn text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.dblink_exec(p_conn, 'ROLLBACK', false);
END
$$;

-- Runs the call (a statement that calls the routine's own translation) as the session's
-- user, with the session's search path, in the autonomous transaction and gives its columns
-- (the routine's result or its OUT parameters) as text. (Its names are qualified: it keeps
-- the caller's search path to hand it on.)
CREATE OR REPLACE FUNCTION oracompat.autonomous_call(p_call text, p_columns integer) RETURNS text[]
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    path constant text := pg_catalog.current_setting('search_path');
    conn constant text := oracompat.autonomous_connection();
    pid constant integer := current_setting('tavr.autonomous_pid')::integer;
    columns text := 'c1 text';
    result text[];
    outcome text;
BEGIN
    PERFORM oracompat.dblink_exec(conn, pg_catalog.format('SET SESSION AUTHORIZATION %I', session_user));
    PERFORM * FROM oracompat.dblink(conn, pg_catalog.format('SELECT pg_catalog.set_config(''search_path'', %L, false), '
                                                        'pg_catalog.set_config(''tavr.autonomous_session'', ''on'', false)', path))
        AS r(v text, a text);
    PERFORM oracompat.dblink_exec(conn, 'BEGIN');
    BEGIN
        PERFORM oracompat.dblink_send_query(conn, p_call);
        WHILE oracompat.dblink_is_busy(conn) = 1 LOOP
            IF pg_backend_pid() = ANY (pg_blocking_pids(pid)) THEN
                PERFORM oracompat.dblink_cancel_query(conn);
                RAISE EXCEPTION 'ORA-00060: deadlock detected while waiting for resource' USING ERRCODE = '40P01';
            END IF;
            PERFORM pg_sleep(0.001);
        END LOOP;
        FOR i IN 2 .. greatest(p_columns, 1) LOOP
            columns := columns || format(', c%s text', i);
        END LOOP;
        EXECUTE format('SELECT ARRAY[%s] FROM oracompat.dblink_get_result(%L) AS r(%s)',
                       (SELECT string_agg('c' || i, ', ') FROM generate_series(1, greatest(p_columns, 1)) i), conn, columns)
           INTO result;
        PERFORM * FROM oracompat.dblink_get_result(conn) AS r(c text); -- the end of the results
        SELECT r.o INTO outcome FROM oracompat.dblink(conn, 'SELECT oracompat.autonomous_outcome()') AS r(o text);
    EXCEPTION WHEN OTHERS THEN
        WHILE oracompat.dblink_is_busy(conn) = 1 LOOP
            PERFORM pg_sleep(0.001);
        END LOOP;
        FOR i IN 1 .. 2 LOOP -- the result of the failed statement, then the end of the results
            PERFORM * FROM oracompat.dblink_get_result(conn, false) AS r(c text);
        END LOOP;
        PERFORM oracompat.autonomous_abandon(conn);
        RAISE;
    END;
    IF outcome = 'OPEN' THEN
        PERFORM oracompat.autonomous_abandon(conn);
        RAISE EXCEPTION 'ORA-06519: active autonomous transaction detected and rolled back' USING ERRCODE = '2D000';
    END IF;
    PERFORM oracompat.dblink_exec(conn, outcome);
    RETURN result[1:p_columns];
END
$$;
REVOKE ALL ON FUNCTION oracompat.autonomous_connection(), oracompat.autonomous_abandon(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.autonomous_call(text, integer),
    oracompat.autonomous_mark(integer), oracompat.autonomous_outcome() TO PUBLIC;
