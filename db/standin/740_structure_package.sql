-- TAVR_UTIL.PCKSTRUKTURE: the structure text of a schema's objects, which the structure
-- comparison writes to ".sfg" files. GETALLSTRUCTURE prepares the lines in a table of the
-- session; GETFROMTABLE hands them out one by one, "NULL" when none is left.
-- Blocks, in the order of type and name: "###TYPE#NAME#" and its lines; a TABLE has its
-- columns, then "#CON" and its constraints, then "#IND" and its indexes; an INDEX its
-- columns; a SEQUENCE its increment and bounds; a program unit its source. "###END##" ends
-- the text.
CREATE OR REPLACE PROCEDURE tavr_util."pckstrukture$getallstructure"(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql AS $body$
DECLARE
    v_owner text := upper(p_owner);
    v_name text := coalesce(nullif(p_name, ''), '%');
    v_type text := nullif(trim(coalesce(p_type, '')), '');
    o record;
BEGIN
    CREATE TEMP TABLE IF NOT EXISTS pckstrukture_lines (n bigserial PRIMARY KEY, line text);
    DELETE FROM pg_temp.pckstrukture_lines;
    FOR o IN
        SELECT 'TABLE'::text AS type, table_name AS name FROM oracompat.all_tables
         WHERE owner = v_owner AND table_name LIKE v_name AND (v_type IS NULL OR v_type = 'TABLE')
        UNION ALL
        SELECT 'INDEX', index_name FROM oracompat.all_indexes
         WHERE owner = v_owner AND index_name LIKE v_name AND v_type = 'INDEX'
        UNION ALL
        SELECT 'SEQUENCE', sequence_name FROM oracompat.all_sequences
         WHERE sequence_owner = v_owner AND sequence_name LIKE v_name AND (v_type IS NULL OR v_type = 'SEQUENCE')
        UNION ALL
        SELECT DISTINCT type, name FROM oracompat.all_source
         WHERE owner = v_owner AND name LIKE v_name AND (v_type IS NULL OR v_type = type)
         ORDER BY 1, 2
    LOOP
        INSERT INTO pg_temp.pckstrukture_lines (line) VALUES ('###' || o.type || '#' || o.name || '#');
        IF o.type = 'TABLE' THEN
            INSERT INTO pg_temp.pckstrukture_lines (line)
            SELECT column_name || ' ' || data_type
                   || CASE WHEN data_type = 'NUMBER' AND data_precision IS NOT NULL
                           THEN '(' || data_precision || ',' || coalesce(data_scale, 0) || ')'
                           WHEN data_type IN ('VARCHAR2', 'CHAR', 'NVARCHAR2', 'RAW')
                           THEN '(' || data_length || ')' ELSE '' END
                   || CASE WHEN nullable = 'N' THEN ' NOT NULL' ELSE '' END
              FROM oracompat.all_tab_columns WHERE owner = v_owner AND table_name = o.name ORDER BY column_id;
            INSERT INTO pg_temp.pckstrukture_lines (line) VALUES ('#CON');
            INSERT INTO pg_temp.pckstrukture_lines (line)
            SELECT c.constraint_name || ' ' || c.constraint_type || ' '
                   || coalesce((SELECT string_agg(cc.column_name, ',' ORDER BY cc.position)
                                  FROM oracompat.all_cons_columns cc
                                 WHERE cc.owner = c.owner AND cc.constraint_name = c.constraint_name), '')
              FROM oracompat.all_constraints c
             WHERE c.owner = v_owner AND c.table_name = o.name ORDER BY c.constraint_name;
            INSERT INTO pg_temp.pckstrukture_lines (line) VALUES ('#IND');
            INSERT INTO pg_temp.pckstrukture_lines (line)
            SELECT i.index_name || ' '
                   || coalesce((SELECT string_agg(ic.column_name, ',' ORDER BY ic.column_position)
                                  FROM oracompat.all_ind_columns ic
                                 WHERE ic.index_owner = i.owner AND ic.index_name = i.index_name), '')
                   || CASE WHEN i.uniqueness = 'UNIQUE' THEN ' UNIQUE' ELSE '' END
              FROM oracompat.all_indexes i
             WHERE i.table_owner = v_owner AND i.table_name = o.name ORDER BY i.index_name;
        ELSIF o.type = 'INDEX' THEN
            INSERT INTO pg_temp.pckstrukture_lines (line)
            SELECT column_name FROM oracompat.all_ind_columns
             WHERE index_owner = v_owner AND index_name = o.name ORDER BY column_position;
        ELSIF o.type = 'SEQUENCE' THEN
            INSERT INTO pg_temp.pckstrukture_lines (line)
            SELECT 'INCREMENT BY ' || increment_by || ' MINVALUE ' || min_value || ' MAXVALUE ' || max_value
              FROM oracompat.all_sequences WHERE sequence_owner = v_owner AND sequence_name = o.name;
        ELSE
            INSERT INTO pg_temp.pckstrukture_lines (line)
            SELECT rtrim(text, E'\n') FROM oracompat.all_source
             WHERE owner = v_owner AND name = o.name AND type = o.type ORDER BY line;
        END IF;
    END LOOP;
    INSERT INTO pg_temp.pckstrukture_lines (line) VALUES ('###END##');
END
$body$;

CREATE OR REPLACE FUNCTION tavr_util."pckstrukture$getfromtable"() RETURNS text
LANGUAGE plpgsql AS $body$
DECLARE
    v_line text;
BEGIN
    IF to_regclass('pg_temp.pckstrukture_lines') IS NULL THEN
        RETURN 'NULL';
    END IF;
    DELETE FROM pg_temp.pckstrukture_lines
     WHERE n = (SELECT min(n) FROM pg_temp.pckstrukture_lines)
    RETURNING line INTO v_line;
    RETURN coalesce(v_line, 'NULL');
END
$body$;

ALTER PROCEDURE tavr_util."pckstrukture$getallstructure"(text, text, text) OWNER TO "TAVR_UTIL";
ALTER FUNCTION tavr_util."pckstrukture$getfromtable"() OWNER TO "TAVR_UTIL";
GRANT EXECUTE ON PROCEDURE tavr_util."pckstrukture$getallstructure"(text, text, text) TO PUBLIC;
GRANT EXECUTE ON FUNCTION tavr_util."pckstrukture$getfromtable"() TO PUBLIC;
