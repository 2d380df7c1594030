-- Server routines the script window relies on, as the tool schema's installation creates
-- them, and a routine that lets the tests provoke a snapshot error.
SET ROLE "TAVR_UTIL";

-- TAVR_UTIL.getMemoFiltExs(row, filter): 'T' when the statement text of the script row
-- holds the filter text, ignoring case; 'F' otherwise (also for a row that is gone).
-- The row comes as a ROWID.
CREATE OR REPLACE FUNCTION tavr_util.getmemofiltexs(p_rowid tid, p_filter text) RETURNS varchar
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_filter IS NULL THEN 'F'
                WHEN EXISTS (SELECT 1 FROM tavr_util.tavr_exs e
                              WHERE e.ctid = p_rowid
                                AND strpos(upper(e.script_cont::text), upper(p_filter)) > 0) THEN 'T'
                ELSE 'F' END
$$;
CREATE OR REPLACE FUNCTION tavr_util.getmemofiltexs(p_rowid text, p_filter text) RETURNS varchar
LANGUAGE sql STABLE AS $$ SELECT tavr_util.getmemofiltexs(oracompat.rowid_tid(p_rowid), p_filter) $$;
GRANT EXECUTE ON FUNCTION tavr_util.getmemofiltexs(tid, text), tavr_util.getmemofiltexs(text, text) TO PUBLIC;

-- TAVR_UTIL.failing_probe(n, error): fails with the error text (an "ORA-nnnnn: ..." message,
-- such as ORA-01555 or ORA-04068) on its first n calls after the sequence was restarted,
-- then returns 1. A sequence keeps its count when the failed statement is undone, so the
-- calls are counted across attempts.
CREATE SEQUENCE IF NOT EXISTS tavr_util.failing_probe_calls;
CREATE OR REPLACE FUNCTION tavr_util.failing_probe(p_failures numeric, p_error text) RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF nextval('tavr_util.failing_probe_calls') <= p_failures THEN
        RAISE EXCEPTION '%', p_error USING ERRCODE = 'P0001';
    END IF;
    RETURN 1;
END
$$;
GRANT USAGE, SELECT, UPDATE ON SEQUENCE tavr_util.failing_probe_calls TO PUBLIC;
GRANT EXECUTE ON FUNCTION tavr_util.failing_probe(numeric, text) TO PUBLIC;

RESET ROLE;
