-- DBMS_REPAIR: the administration tables and the check and fix calls. The corrupt blocks are
-- those holding rows the administrator recorded as damaged (oracompat.damaged_rows, see
-- 753_damaged_rows.sql); the check and fix calls need the repair table in the caller's schema.
CREATE SCHEMA IF NOT EXISTS dbms_repair;
GRANT USAGE ON SCHEMA dbms_repair TO PUBLIC;

-- Oracle's package constants.
CREATE OR REPLACE FUNCTION dbms_repair.repair_table() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION dbms_repair.orphan_table() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';
CREATE OR REPLACE FUNCTION dbms_repair.create_action() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION dbms_repair.purge_action() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';
CREATE OR REPLACE FUNCTION dbms_repair.drop_action() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 3';
CREATE OR REPLACE FUNCTION dbms_repair.table_object() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION dbms_repair.index_object() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';
CREATE OR REPLACE FUNCTION dbms_repair.cluster_object() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 3';
CREATE OR REPLACE FUNCTION dbms_repair.skip_flag() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION dbms_repair.noskip_flag() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';

-- Creates, empties or drops a repair table or an orphan-key table in the caller's schema.
CREATE OR REPLACE PROCEDURE dbms_repair.admin_tables(table_name text, table_type integer, action integer,
                                                      tablespace text DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    name text := lower(admin_tables.table_name);
    exists_already boolean := to_regclass(format('%I.%I', current_schema(), name)) IS NOT NULL;
BEGIN
    IF action = 1 THEN
        IF exists_already THEN
            RAISE EXCEPTION 'ORA-24129: table name % already exists', upper(name) USING ERRCODE = '42P07';
        END IF;
        IF table_type = 1 THEN
            EXECUTE format('CREATE TABLE %I.%I (object_id numeric NOT NULL, tablespace_id numeric NOT NULL,
                relative_file_id numeric NOT NULL, block_id numeric NOT NULL, corrupt_type numeric NOT NULL,
                schema_name varchar(30) NOT NULL, object_name varchar(30) NOT NULL, baseobject_name varchar(30),
                partition_name varchar(30), corrupt_description varchar(2000), repair_description varchar(200),
                marked_corrupt varchar(10) NOT NULL, check_timestamp timestamp(0) NOT NULL,
                fix_timestamp timestamp(0), reformat_timestamp timestamp(0))', current_schema(), name);
        ELSIF table_type = 2 THEN
            EXECUTE format('CREATE TABLE %I.%I (schema_name varchar(30) NOT NULL, index_name varchar(30) NOT NULL,
                ipart_name varchar(30), index_id numeric NOT NULL, table_name varchar(30) NOT NULL,
                part_name varchar(30), table_id numeric NOT NULL, keyrowid text NOT NULL, key text NOT NULL,
                dump_timestamp timestamp(0) NOT NULL)', current_schema(), name);
        ELSE
            RAISE EXCEPTION 'ORA-24124: invalid TABLE_TYPE parameter specified' USING ERRCODE = '22023';
        END IF;
    ELSIF action IN (2, 3) THEN
        IF NOT exists_already THEN
            RAISE EXCEPTION 'ORA-24128: table name % does not exist', upper(name) USING ERRCODE = '42P01';
        END IF;
        EXECUTE format(CASE WHEN action = 2 THEN 'DELETE FROM %I.%I' ELSE 'DROP TABLE %I.%I' END, current_schema(), name);
    ELSE
        RAISE EXCEPTION 'ORA-24125: invalid ACTION parameter specified' USING ERRCODE = '22023';
    END IF;
END
$$;

-- The object to check or fix; fails as Oracle does when it does not exist.
CREATE OR REPLACE FUNCTION oracompat.repair_object(p_schema text, p_object text) RETURNS oid
LANGUAGE plpgsql AS $$
DECLARE
    found_rel oid;
BEGIN
    SELECT r.rel INTO found_rel FROM oracompat.ora_relations r WHERE r.owner = upper(p_schema) AND r.name = upper(p_object);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-24122: invalid object specified: %.%', upper(p_schema), upper(p_object)
            USING ERRCODE = '42P01';
    END IF;
    RETURN found_rel;
END
$$;

-- Fails as Oracle does when the caller's schema has no table of that name for the check's results.
CREATE OR REPLACE FUNCTION oracompat.require_repair_table(p_table text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF to_regclass(format('%I.%I', current_schema(), lower(p_table))) IS NULL THEN
        RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = 'P0001';
    END IF;
END
$$;

-- The number of corrupt blocks of the object.
CREATE OR REPLACE PROCEDURE dbms_repair.check_object(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 1, repair_table_name text DEFAULT 'REPAIR_TABLE',
    flags integer DEFAULT NULL, relative_fno integer DEFAULT NULL, block_start integer DEFAULT NULL,
    block_end integer DEFAULT NULL, INOUT corrupt_count integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    checked oid := oracompat.repair_object(schema_name, object_name);
BEGIN
    PERFORM oracompat.require_repair_table(repair_table_name);
    corrupt_count := oracompat.damaged_blocks(checked);
END
$$;

-- Marks the corrupt blocks of the object; the number of blocks newly marked.
CREATE OR REPLACE PROCEDURE dbms_repair.fix_corrupt_blocks(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 1, repair_table_name text DEFAULT 'REPAIR_TABLE',
    flags integer DEFAULT NULL, INOUT fix_count integer DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    fixed oid := oracompat.repair_object(schema_name, object_name);
BEGIN
    PERFORM oracompat.require_repair_table(repair_table_name);
    fix_count := oracompat.damaged_blocks(fixed) - oracompat.damaged_blocks(fixed, true);
    UPDATE oracompat.damaged_rows d SET marked = true WHERE d.rel = fixed;
END
$$;

-- The number of keys of the index that point into blocks marked corrupt.
CREATE OR REPLACE PROCEDURE dbms_repair.dump_orphan_keys(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 2, repair_table_name text DEFAULT 'REPAIR_TABLE',
    orphan_table_name text DEFAULT 'ORPHAN_KEY_TABLE', flags integer DEFAULT NULL, INOUT key_count integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    index_rel oid := oracompat.repair_object(schema_name, object_name);
BEGIN
    PERFORM oracompat.require_repair_table(orphan_table_name);
    SELECT count(*) INTO key_count
      FROM oracompat.damaged_rows d JOIN pg_index i ON i.indrelid = d.rel
     WHERE i.indexrelid = index_rel AND d.marked;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_repair.rebuild_freelists(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 1)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.repair_object(schema_name, object_name);
END
$$;

-- With SKIP_FLAG reads of the table pass the blocks marked corrupt; with NOSKIP_FLAG they fail on them again.
CREATE OR REPLACE PROCEDURE dbms_repair.skip_corrupt_blocks(schema_name text, object_name text,
    object_type integer DEFAULT 1, flags integer DEFAULT 1)
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    skipped oid := oracompat.repair_object(schema_name, object_name);
BEGIN
    IF flags = 1 THEN
        INSERT INTO oracompat.skipped_corrupt_blocks (rel) VALUES (skipped) ON CONFLICT DO NOTHING;
    ELSE
        DELETE FROM oracompat.skipped_corrupt_blocks s WHERE s.rel = skipped;
    END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_repair TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_repair TO PUBLIC;
