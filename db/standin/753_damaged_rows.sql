-- Damaged rows, for tests of structure validation and table repair: the administrator records
-- rows of a table as lying in a corrupt block (oracompat.damage_rows). A read that reaches
-- such a row then fails as Oracle's does on a corrupt block (ORA-01578), while reads by key of
-- other rows, and reads through an index that an INDEX hint names, still work; ANALYZE TABLE
-- ... VALIDATE STRUCTURE of the table fails (ORA-01498). DBMS_REPAIR counts the rows' blocks,
-- marks them corrupt, and lets reads pass the marked ones.
-- Rows are recorded by their place (ctid); a table dropped or rewritten forgets them.
CREATE TABLE IF NOT EXISTS oracompat.damaged_rows (
    rel    oid NOT NULL,
    row_id tid NOT NULL,
    -- marked corrupt by DBMS_REPAIR.FIX_CORRUPT_BLOCKS
    marked boolean NOT NULL DEFAULT false,
    PRIMARY KEY (rel, row_id)
);
GRANT SELECT ON oracompat.damaged_rows TO PUBLIC;

-- The tables whose reads pass the blocks marked corrupt (DBMS_REPAIR.SKIP_CORRUPT_BLOCKS).
CREATE TABLE IF NOT EXISTS oracompat.skipped_corrupt_blocks (
    rel oid PRIMARY KEY
);
GRANT SELECT ON oracompat.skipped_corrupt_blocks TO PUBLIC;

-- A read of a table's first rows (ROWNUM) begins at the table's first block: no scan of a
-- large table starts where an earlier one stopped.
ALTER ROLE ALL SET synchronize_seqscans = off;

-- Numeric comparisons raise no error and reveal nothing of the values they compare: marked
-- as such, they may be tried before the check of a guarded table's rows, so that a read by key
-- (NUMBER columns) still uses the table's index and never meets another row.
ALTER FUNCTION numeric_eq(numeric, numeric) LEAKPROOF;
ALTER FUNCTION numeric_ne(numeric, numeric) LEAKPROOF;
ALTER FUNCTION numeric_lt(numeric, numeric) LEAKPROOF;
ALTER FUNCTION numeric_le(numeric, numeric) LEAKPROOF;
ALTER FUNCTION numeric_gt(numeric, numeric) LEAKPROOF;
ALTER FUNCTION numeric_ge(numeric, numeric) LEAKPROOF;

-- Whether the statement carries an INDEX hint naming the relation (bare or with its owner):
-- Oracle then reads the rows' keys from the index and reaches no table block.
CREATE OR REPLACE FUNCTION oracompat.reads_through_index(p_statement text, p_rel oid) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    r oracompat.ora_relations;
    quote_re constant text := '([\\^$.|?*+()\[\]{}#])';
BEGIN
    SELECT * INTO r FROM oracompat.ora_relations x WHERE x.rel = p_rel;
    RETURN p_statement ~* ('/\*\+[^*]*\mINDEX\s*\(\s*("?' || regexp_replace(r.owner, quote_re, '\\\1', 'g')
                           || '"?\s*\.\s*)?"?' || regexp_replace(r.name, quote_re, '\\\1', 'g') || '"?\s*[\s,)]');
END
$$;

-- The statement a read belongs to, from the context stack of the reading check (its own
-- frame first): the SQL statement a routine runs, the query of a routine's FOR loop (from
-- the routine's source, up to LOOP; for a loop that fetches a cursor in batches, from the
-- cursor's OPEN before it), else the statement the client sent.
CREATE OR REPLACE FUNCTION oracompat.reading_statement(p_stack text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    caller text := substring(p_stack from position(E'\n' in p_stack) + 1);
    routine regprocedure;
    loop_line integer;
    source text;
BEGIN
    IF caller LIKE 'SQL statement "%' THEN
        RETURN substring(caller from '^SQL statement "(.*?)"(\n|$)');
    END IF;
    IF caller ~ '^PL/pgSQL function \S+\(.*?\) line \d+ at FOR over (SELECT rows|EXECUTE statement)' THEN
        routine := to_regprocedure(substring(caller from '^PL/pgSQL function (\S+\(.*?\)) line'));
        loop_line := substring(caller from '^PL/pgSQL function \S+\(.*?\) line (\d+)')::integer;
        SELECT p.prosrc INTO source FROM pg_proc p WHERE p.oid = routine;
        IF source IS NOT NULL AND caller ~ '^[^\n]* at FOR over EXECUTE statement' THEN
            source := array_to_string((string_to_array(source, E'\n'))[:loop_line], E'\n');
            RETURN coalesce(substring(source from '(?i)^.*\mOPEN\s+\S+\s+FOR\s+(.*)$'), current_query());
        ELSIF source IS NOT NULL THEN
            source := array_to_string((string_to_array(source, E'\n'))[loop_line:], E'\n');
            RETURN coalesce(substring(source from '(?i)^(.*?\mLOOP\M)'), source);
        END IF;
    END IF;
    RETURN current_query();
END
$$;

-- Whether a recorded row may be read: a row marked corrupt of a table that skips corrupt
-- blocks is passed over, a read through a hinted index sees it, any other read fails.
CREATE OR REPLACE FUNCTION oracompat.damaged_row_readable(p_rel oid, p_row tid) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    d oracompat.damaged_rows;
    stack text;
BEGIN
    SELECT * INTO d FROM oracompat.damaged_rows x WHERE x.rel = p_rel AND x.row_id = p_row;
    IF NOT FOUND THEN
        RETURN true;
    END IF;
    IF d.marked AND EXISTS (SELECT 1 FROM oracompat.skipped_corrupt_blocks s WHERE s.rel = p_rel) THEN
        RETURN false;
    END IF;
    GET DIAGNOSTICS stack = PG_CONTEXT;
    IF oracompat.reads_through_index(oracompat.reading_statement(stack), p_rel) THEN
        RETURN true;
    END IF;
    RAISE EXCEPTION 'ORA-01578: ORACLE data block corrupted (file # 4, block # %)', (p_row::text::point)[0]::bigint
        USING ERRCODE = 'XX001';
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.damaged_row_readable(oid, tid) TO PUBLIC;

-- Makes every read of the relation, also by its owner, check its rows against the record:
-- rows not recorded pass at the cost of one comparison.
CREATE OR REPLACE FUNCTION oracompat.guard_damaged_rows(p_rel oid) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t text := p_rel::regclass::text;
BEGIN
    IF EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = p_rel AND p.polname = 'damaged_rows_read') THEN
        RETURN;
    END IF;
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE %s FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY damaged_rows_read ON %s FOR SELECT USING (ctid <> ALL (ARRAY(SELECT d.row_id '
                   'FROM oracompat.damaged_rows d WHERE d.rel = %s)) OR oracompat.damaged_row_readable(%s, ctid))',
                   t, p_rel, p_rel);
    EXECUTE format('CREATE POLICY damaged_rows_insert ON %s FOR INSERT WITH CHECK (true)', t);
    EXECUTE format('CREATE POLICY damaged_rows_update ON %s FOR UPDATE USING (true)', t);
    EXECUTE format('CREATE POLICY damaged_rows_delete ON %s FOR DELETE USING (true)', t);
END
$$;

-- Records the rows of owner.table that meet the condition (SQL of the table's columns) as
-- damaged; the number of rows recorded.
CREATE OR REPLACE FUNCTION oracompat.damage_rows(p_owner text, p_table text, p_condition text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    r oracompat.ora_relations := oracompat.existing_relation(upper(p_owner), p_table, true);
    n integer;
BEGIN
    PERFORM oracompat.guard_damaged_rows(r.rel);
    EXECUTE format('INSERT INTO oracompat.damaged_rows (rel, row_id) SELECT %s, ctid FROM %s WHERE %s '
                   'ON CONFLICT DO NOTHING', r.rel, r.rel::regclass, p_condition);
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END
$$;
REVOKE ALL ON FUNCTION oracompat.damage_rows(text, text, text) FROM PUBLIC;

-- Fails with ORA-01498 when the relation has rows recorded as damaged.
CREATE OR REPLACE FUNCTION oracompat.check_damaged_rows(p_rel oid) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM oracompat.damaged_rows d WHERE d.rel = p_rel) THEN
        RAISE EXCEPTION 'ORA-01498: block check failure - see trace file' USING ERRCODE = 'XX001';
    END IF;
END
$$;

-- The blocks of the relation that hold damaged rows (only those marked corrupt when asked).
CREATE OR REPLACE FUNCTION oracompat.damaged_blocks(p_rel oid, p_marked_only boolean DEFAULT false) RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT count(DISTINCT (d.row_id::text::point)[0])::integer
      FROM oracompat.damaged_rows d WHERE d.rel = p_rel AND (d.marked OR NOT p_marked_only);
$$;
