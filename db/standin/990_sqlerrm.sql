-- SQLCODE and SQLERRM of PL/SQL: a block's exception handler passes the SQLSTATE and the
-- message of the error it caught, and gets Oracle's code and text for it. An error the
-- system raises as Oracle's own ("ORA-20001: ...", "PLS-...") keeps its text and code;
-- an exception the block declares is Oracle's user-defined exception.

-- Oracle's standard text of a code, as SQLERRM(code) gives it.
CREATE OR REPLACE FUNCTION oracompat.sqlerrm(code integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
SELECT CASE code
    WHEN 0 THEN 'ORA-0000: normal, successful completion'
    WHEN 1 THEN 'User-Defined Exception'
    WHEN 100 THEN 'ORA-01403: no data found'
    ELSE format('ORA-%s: %s', lpad(abs(code)::text, 5, '0'), CASE abs(code)
        WHEN 1 THEN 'unique constraint (.) violated'
        WHEN 54 THEN 'resource busy and acquire with NOWAIT specified or timeout expired'
        WHEN 942 THEN 'table or view does not exist'
        WHEN 1400 THEN 'cannot insert NULL into ()'
        WHEN 1403 THEN 'no data found'
        WHEN 1422 THEN 'exact fetch returns more than requested number of rows'
        WHEN 1426 THEN 'numeric overflow'
        WHEN 1427 THEN 'single-row subquery returns more than one row'
        WHEN 1438 THEN 'value larger than specified precision allowed for this column'
        WHEN 1476 THEN 'divisor is equal to zero'
        WHEN 1722 THEN 'invalid number'
        WHEN 1861 THEN 'literal does not match format string'
        WHEN 2291 THEN 'integrity constraint (.) violated - parent key not found'
        WHEN 2292 THEN 'integrity constraint (.) violated - child record found'
        WHEN 6502 THEN 'PL/SQL: numeric or value error'
        WHEN 24381 THEN 'error(s) in array DML'
        WHEN 12899 THEN 'value too large for column  (actual: , maximum: )'
        ELSE '' END)
    END
$$;

-- Oracle's code and text of the error a handler caught.
CREATE OR REPLACE FUNCTION oracompat.oracle_error(state text, message text, OUT oracle_code integer, OUT oracle_text text)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    own text[] := regexp_match(message, '^(?:ORA|PLS)-(\d+)');
    names text[];
    owner text := upper(current_schema());
BEGIN
    IF own IS NOT NULL THEN
        oracle_code := -own[1]::integer;
        oracle_text := message;
        RETURN;
    END IF;
    IF state LIKE 'UE%' THEN
        oracle_code := 1;
        oracle_text := 'User-Defined Exception';
        RETURN;
    END IF;
    oracle_code := CASE
        WHEN state = '23505' THEN -1
        WHEN state = '23503' AND message LIKE 'update or delete%' THEN -2292
        WHEN state = '23503' THEN -2291
        WHEN state = '23502' THEN -1400
        WHEN state = 'P0002' THEN 100
        WHEN state = 'P0003' THEN -1422
        WHEN state = '21000' THEN -1427
        WHEN state = '22012' THEN -1476
        WHEN state = '22P02' THEN -1722
        WHEN state = '22001' THEN -12899
        WHEN state = '22003' AND message ~ '^(smallint|integer|bigint) out of range' THEN -1426
        WHEN state = '22003' THEN -1438
        WHEN state IN ('22007', '22008') THEN -1861
        WHEN state = '55P03' THEN -54
        WHEN state = '42P01' THEN -942
        WHEN state LIKE '22%' THEN -6502
        ELSE -600 END;
    names := regexp_match(message, '"([^"]*)"(?:.*"([^"]*)")?');
    oracle_text := CASE
        WHEN oracle_code IN (-1, -2291, -2292) THEN
            format('ORA-%s: %s constraint (%s.%s) violated%s', lpad((-oracle_code)::text, 5, '0'),
                   CASE oracle_code WHEN -1 THEN 'unique' ELSE 'integrity' END, owner,
                   upper(regexp_replace(message, '.*constraint "([^"]*)".*', '\1')),
                   CASE oracle_code WHEN -2291 THEN ' - parent key not found' WHEN -2292 THEN ' - child record found' ELSE '' END)
        WHEN oracle_code = -1400 THEN
            format('ORA-01400: cannot insert NULL into ("%s"."%s"."%s")', owner, upper(names[2]), upper(names[1]))
        WHEN oracle_code = -12899 THEN
            format('ORA-12899: value too large for column (maximum: %s)', substring(message FROM '\((\d+)\)'))
        WHEN oracle_code = -6502 THEN 'ORA-06502: PL/SQL: numeric or value error: ' || message
        WHEN oracle_code = -600 THEN format('ORA-00600: internal error code, arguments: [%s], [%s]', state, message)
        ELSE oracompat.sqlerrm(oracle_code) END;
END
$$;

CREATE OR REPLACE FUNCTION oracompat.sqlcode(state text, message text) RETURNS integer
LANGUAGE sql STABLE AS 'SELECT (oracompat.oracle_error(state, message)).oracle_code';

CREATE OR REPLACE FUNCTION oracompat.sqlerrm(state text, message text) RETURNS text
LANGUAGE sql STABLE AS 'SELECT (oracompat.oracle_error(state, message)).oracle_text';

GRANT EXECUTE ON FUNCTION oracompat.sqlerrm(integer), oracompat.oracle_error(text, text),
    oracompat.sqlcode(text, text), oracompat.sqlerrm(text, text) TO PUBLIC;
