-- DBMS_REPAIR: the administration tables and the check and fix calls. PostgreSQL keeps no
-- blocks that Oracle would mark corrupt, so the checks find nothing and the fixes fix
-- nothing; the calls still check that the object exists.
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

-- Fails as Oracle does when the object to check does not exist.
CREATE OR REPLACE FUNCTION oracompat.repair_object_exists(p_schema text, p_object text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM oracompat.ora_relations r WHERE r.owner = upper(p_schema) AND r.name = upper(p_object)) THEN
        RAISE EXCEPTION 'ORA-24122: invalid object specified: %.%', upper(p_schema), upper(p_object)
            USING ERRCODE = '42P01';
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_repair.check_object(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 1, repair_table_name text DEFAULT 'REPAIR_TABLE',
    flags integer DEFAULT NULL, relative_fno integer DEFAULT NULL, block_start integer DEFAULT NULL,
    block_end integer DEFAULT NULL, INOUT corrupt_count integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.repair_object_exists(schema_name, object_name);
    corrupt_count := 0;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_repair.fix_corrupt_blocks(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 1, repair_table_name text DEFAULT 'REPAIR_TABLE',
    flags integer DEFAULT NULL, INOUT fix_count integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.repair_object_exists(schema_name, object_name);
    fix_count := 0;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_repair.dump_orphan_keys(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 2, repair_table_name text DEFAULT 'REPAIR_TABLE',
    orphan_table_name text DEFAULT 'ORPHAN_KEY_TABLE', flags integer DEFAULT NULL, INOUT key_count integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.repair_object_exists(schema_name, object_name);
    key_count := 0;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_repair.rebuild_freelists(schema_name text, object_name text,
    partition_name text DEFAULT NULL, object_type integer DEFAULT 1)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.repair_object_exists(schema_name, object_name);
END
$$;

CREATE OR REPLACE PROCEDURE dbms_repair.skip_corrupt_blocks(schema_name text, object_name text,
    object_type integer DEFAULT 1, flags integer DEFAULT 1)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.repair_object_exists(schema_name, object_name);
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_repair TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_repair TO PUBLIC;
