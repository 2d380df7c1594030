-- Damaged rows, for tests of structure validation: the administrator records rows of a table
-- as lying in a corrupt block (oracompat.damage_rows), and ANALYZE TABLE ... VALIDATE
-- STRUCTURE of that table then fails as Oracle's does on a block that fails its check.
-- Rows are recorded by their place (ctid); a table dropped or rewritten forgets them.
CREATE TABLE IF NOT EXISTS oracompat.damaged_rows (
    rel    oid NOT NULL,
    row_id tid NOT NULL,
    PRIMARY KEY (rel, row_id)
);
GRANT SELECT ON oracompat.damaged_rows TO PUBLIC;

-- Records the rows of owner.table that meet the condition (SQL of the table's columns) as
-- damaged; the number of rows recorded.
CREATE OR REPLACE FUNCTION oracompat.damage_rows(p_owner text, p_table text, p_condition text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    r oracompat.ora_relations := oracompat.existing_relation(upper(p_owner), p_table, true);
    n integer;
BEGIN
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
