-- COMMIT and ROLLBACK inside PL/SQL. An anonymous block, a stored routine, a trigger and a
-- dynamic block all run inside the statement that the program sent, where the server allows
-- no transaction control. Each COMMIT or ROLLBACK therefore marks how the transaction ends
-- (the setting tavr.transaction_end), and the program ends the transaction so once the
-- statement is done. That gives Oracle's result when every row changed before an ending goes
-- the way of the last ending; rows changed after a last COMMIT are committed with it. Where
-- it would not, the work is refused with ORA-03001 rather than kept or lost against the
-- code's word:
-- - a COMMIT after rows that a ROLLBACK undid, or a ROLLBACK after rows that a COMMIT kept;
-- - rows changed after a last ROLLBACK, which Oracle keeps in the transaction;
-- - an ending undone by an error that the PL/SQL handled (Oracle's ending stands): each
--   ending raises the notice "tavr$end <ending>:<1 when rows were changed before it, or 0>",
--   which outlives the failed part, and the program counts them against the endings marked.
-- After an error that ends the statement the program rolls the whole transaction back when
-- it saw an ending (Oracle's ROLLBACK undid the work before the statement too), and says so
-- when a COMMIT's rows are lost with it.

-- The rows inserted, updated and deleted in tables since the server last counted them, those
-- a failed part of the transaction undid included. The server counts a backend's changes
-- until it reports them when it waits outside a transaction, so only the difference of two
-- counts in one transaction tells what the transaction changed.
CREATE OR REPLACE FUNCTION oracompat.transaction_changes() RETURNS bigint
LANGUAGE sql VOLATILE AS $$
    SELECT coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0)::bigint FROM pg_stat_xact_user_tables
$$;

-- The mark of an ending, COMMIT (1) or ROLLBACK (2), after the mark p_previous (NULL: none):
-- '<ending>:<count of changes at it>:<whether the transaction had changed anything before
-- it>' (before the first ending: whether it has written at all, as the server's counts hold
-- changes of earlier transactions until it reports them); NULL when nothing changed since
-- the last ending, which then stands. One transaction of the server ends one way: a COMMIT
-- after changes a ROLLBACK undid, or a ROLLBACK after changes a COMMIT kept, is refused
-- rather than lose or keep work against the code's word.
CREATE OR REPLACE FUNCTION oracompat.transaction_mark(p_previous text, p_end integer) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    previous text[] := string_to_array(nullif(p_previous, ''), ':');
    changes bigint := oracompat.transaction_changes();
    changed boolean := true;
BEGIN
    IF previous IS NULL THEN
        changed := pg_current_xact_id_if_assigned() IS NOT NULL;
    ELSIF changes = previous[2]::bigint THEN
        RETURN NULL;
    ELSIF previous[1]::integer <> p_end AND previous[3]::boolean THEN
        RAISE EXCEPTION 'ORA-03001: unimplemented feature' USING ERRCODE = '0A000';
    END IF;
    RETURN format('%s:%s:%s', p_end, changes, changed);
END
$$;

-- COMMIT (1) or ROLLBACK (2) inside PL/SQL. In the session of an autonomous routine it ends
-- that routine's transaction. In a trigger it is Oracle's ORA-04092, and in a routine that a
-- query or DML statement calls ORA-14552. The setting holds the mark (as transaction_mark)
-- and how many endings the transaction has marked.
CREATE OR REPLACE FUNCTION oracompat.end_transaction(p_end integer) RETURNS boolean
LANGUAGE plpgsql VOLATILE STRICT AS $$
DECLARE
    previous constant text := nullif(current_setting('tavr.transaction_end', true), '');
    mark text;
BEGIN
    IF current_setting('tavr.autonomous_session', true) = 'on' THEN
        RETURN oracompat.autonomous_mark(p_end);
    END IF;
    IF pg_trigger_depth() > 0 THEN
        RAISE EXCEPTION 'ORA-04092: cannot % in a trigger', CASE p_end WHEN 1 THEN 'COMMIT' ELSE 'ROLLBACK' END
            USING ERRCODE = '2D000';
    END IF;
    IF current_query() !~* '^\s*(call|do)\s' THEN
        RAISE EXCEPTION 'ORA-14552: cannot perform a DDL, commit or rollback inside a query or DML'
            USING ERRCODE = '2D000';
    END IF;
    mark := oracompat.transaction_mark(previous, p_end);
    IF mark IS NULL THEN
        RETURN true;
    END IF;
    PERFORM set_config('tavr.transaction_end',
                       mark || ':' || (coalesce(split_part(previous, ':', 4)::integer, 0) + 1), true);
    RAISE NOTICE USING MESSAGE = format('tavr$end %s:%s', p_end, split_part(mark, ':', 3)::boolean::integer);
    RETURN true;
END
$$;

-- The type of the transaction marker of PL/SQL: assigning COMMIT's or ROLLBACK's value to
-- it marks the ending.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                    WHERE n.nspname = 'oracompat' AND t.typname = 'transaction_end') THEN
        CREATE DOMAIN oracompat.transaction_end AS integer CHECK (oracompat.end_transaction(VALUE));
    END IF;
END
$$;
GRANT USAGE ON DOMAIN oracompat.transaction_end TO PUBLIC;

-- After a statement that marked an ending: '<ending>:<endings marked>' (1 COMMIT, 2 ROLLBACK),
-- or ORA-03001 when rows were changed after a last ROLLBACK.
CREATE OR REPLACE FUNCTION oracompat.transaction_end_check() RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    mark text[] := string_to_array(current_setting('tavr.transaction_end'), ':');
BEGIN
    IF mark[1] = '2' AND oracompat.transaction_changes() > mark[2]::bigint THEN
        RAISE EXCEPTION 'ORA-03001: unimplemented feature' USING ERRCODE = '0A000';
    END IF;
    RETURN mark[1] || ':' || mark[4];
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.transaction_changes(), oracompat.transaction_mark(text, integer),
    oracompat.end_transaction(integer),
    oracompat.transaction_end_check() TO PUBLIC;
