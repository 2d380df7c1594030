-- Oracle's data dictionary over PostgreSQL's catalogue and the compat records: the DBA_
-- views show every object of the Oracle users of this database, the ALL_ views the
-- objects the current user may use, the USER_ views the user's own objects. Names and
-- values are upper case, types carry Oracle's names and lengths.

-- Relations of the Oracle users' schemas. A name made without quotes (lower case here) reads
-- in upper case; a name made in quotes with lower-case letters ("Mixed") reads as made.
CREATE OR REPLACE VIEW oracompat.ora_relations AS
SELECT c.oid AS rel, u.username AS owner,
       CASE WHEN c.relname = lower(c.relname) THEN upper(c.relname) ELSE c.relname END AS name,
       c.relkind, c.reltuples, c.relpages
  FROM pg_class c
  JOIN oracompat.ora_users u ON u.nsp = c.relnamespace
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'i', 'I', 'f') AND NOT c.relispartition
   AND c.oid NOT IN (SELECT s.objid FROM oracompat.synonym_objects s WHERE s.classid = 'pg_class'::regclass)
UNION ALL
-- the views of the data dictionary, which SYS owns
SELECT c.oid, 'SYS', upper(c.relname), c.relkind, c.reltuples, c.relpages
  FROM pg_class c
 WHERE c.relnamespace = 'oracompat'::regnamespace AND c.relkind = 'v' AND c.relname ~ '^(all|dba|user)_';

-- The relations the current user owns or holds a privilege on, for the ALL_ views.
CREATE OR REPLACE VIEW oracompat.ora_visible_relations AS
SELECT r.owner, r.name
  FROM oracompat.ora_relations r
 WHERE r.owner = current_user
    OR has_table_privilege(r.rel, 'SELECT,INSERT,UPDATE,DELETE,REFERENCES,TRIGGER');

-- Routines of the Oracle users' schemas: a routine owner.package$member is a member of a
-- package; trigger functions belong to their triggers, routines declared inside a routine
-- (routine$$name) to it, those of a synonym to the synonym and the constructor of a type
-- (of its name, returning it) to the type, and are not objects of their own. A function with
-- OUT parameters (name$$out, out_values) is the function of its name: its value is its last
-- OUT parameter, "tavr$result".
-- The users are gathered once: joined row by row to the thousands of routines of the
-- catalogue they made a query over all objects take a fifth of a second.
CREATE OR REPLACE VIEW oracompat.ora_routines AS
WITH u AS MATERIALIZED (SELECT username, nsp FROM oracompat.ora_users)
SELECT p.oid AS proc, u.username AS owner,
       CASE WHEN strpos(b.name, '$') > 0 THEN upper(split_part(b.name, '$', 1)) END AS package_name,
       upper(CASE WHEN strpos(b.name, '$') > 0 THEN substr(b.name, strpos(b.name, '$') + 1)
                  ELSE b.name END) AS object_name,
       CASE WHEN p.prokind = 'p' OR p.prorettype = 'void'::regtype THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind,
       p.prokind, p.prorettype, b.name <> p.proname AS out_values
  FROM pg_proc p
  JOIN u ON u.nsp = p.pronamespace
 CROSS JOIN LATERAL (SELECT CASE WHEN p.proname ~ '^[^$]+(\$[^$]+)?\$\$out$' AND p.prokind = 'f'
                                 THEN left(p.proname, -5) ELSE p.proname END AS name) b
 WHERE p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype)
   AND p.prokind IN ('f', 'p')
   AND strpos(b.name, '$$') = 0
   AND p.oid NOT IN (SELECT s.objid FROM oracompat.synonym_objects s WHERE s.classid = 'pg_proc'::regclass)
   AND NOT EXISTS (SELECT 1 FROM pg_type t
                    WHERE t.oid = p.prorettype AND t.typname = p.proname AND t.typnamespace = p.pronamespace);

-- Triggers of the Oracle users' tables.
CREATE OR REPLACE VIEW oracompat.ora_triggers AS
SELECT t.oid AS trg, r.owner, upper(t.tgname) AS trigger_name, r.owner AS table_owner, r.name AS table_name,
       t.tgtype, t.tgenabled, t.tgfoid, r.rel
  FROM pg_trigger t
  JOIN oracompat.ora_relations r ON r.rel = t.tgrelid
 WHERE NOT t.tgisinternal AND t.tgname NOT LIKE 'tavr$%';

-- Tables ------------------------------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_tables AS
SELECT r.owner, r.name AS table_name, 'USERS'::text AS tablespace_name,
       NULL::text AS cluster_name, NULL::text AS iot_name, 'VALID'::text AS status,
       10 AS pct_free, 40 AS pct_used, 1 AS ini_trans, 255 AS max_trans,
       65536 AS initial_extent, 1048576 AS next_extent, 1 AS min_extents, 2147483645 AS max_extents,
       NULL::integer AS pct_increase, 1 AS freelists, 1 AS freelist_groups, 'YES'::text AS logging,
       'N'::text AS backed_up,
       CASE WHEN s.last_analyze IS NOT NULL OR s.last_autoanalyze IS NOT NULL
            THEN greatest(r.reltuples, 0)::bigint END AS num_rows,
       CASE WHEN s.last_analyze IS NOT NULL OR s.last_autoanalyze IS NOT NULL THEN r.relpages END AS blocks,
       0 AS empty_blocks, 0 AS avg_space, 0 AS chain_cnt, NULL::integer AS avg_row_len,
       '1'::text AS degree, '1'::text AS instances, 'N'::text AS cache, 'ENABLED'::text AS table_lock,
       greatest(s.last_analyze, s.last_autoanalyze)::timestamp(0) AS last_analyzed,
       CASE WHEN r.relkind = 'p' THEN 'YES' ELSE 'NO' END AS partitioned,
       NULL::text AS iot_type, 'N'::text AS temporary, 'N'::text AS secondary, 'NO'::text AS nested,
       'DEFAULT'::text AS buffer_pool, 'DISABLED'::text AS row_movement, 'NO'::text AS global_stats,
       'NO'::text AS user_stats, 'DISABLED'::text AS skip_corrupt, 'YES'::text AS monitoring,
       'DISABLED'::text AS dependencies, 'DISABLED'::text AS compression, 'NO'::text AS dropped
  FROM oracompat.ora_relations r
  LEFT JOIN pg_stat_all_tables s ON s.relid = r.rel
 WHERE r.relkind IN ('r', 'p');

-- Columns of tables and views ----------------------------------------------------------
-- A column default or a check's condition as Oracle keeps it: SYSDATE, literals without
-- PostgreSQL's casts.
CREATE OR REPLACE FUNCTION oracompat.ora_default(p_expr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
SELECT regexp_replace(
         regexp_replace(
           regexp_replace(
             regexp_replace(p_expr,
               '\(date_trunc\(''second''::text, \((statement|clock)_timestamp\(\)\)::timestamp without time zone\)\)::(oracle\.)?date',
               'SYSDATE', 'g'),
             '''(-?[0-9]+(\.[0-9]+)?)''::(numeric|integer|bigint|smallint)', '\1', 'g'),
           '(^|[^[:alnum:]_.''"])([0-9]+(\.[0-9]+)?)::(numeric|integer|bigint|smallint)', '\1\2', 'g'),
         '(''([^'']|'''')*'')::(character varying|text|bpchar|(oracle\.)?date|numeric)(\([0-9, ]+\))?', '\1', 'g')
$$;

CREATE OR REPLACE VIEW oracompat.dba_tab_columns AS
SELECT r.owner, r.name AS table_name, upper(a.attname) AS column_name,
       t.data_type, NULL::text AS data_type_mod, NULL::text AS data_type_owner,
       t.data_length, t.data_precision, t.data_scale,
       CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END AS nullable,
       row_number() OVER (PARTITION BY a.attrelid ORDER BY a.attnum)::integer AS column_id,
       length(oracompat.ora_default(pg_get_expr(d.adbin, d.adrelid))) AS default_length,
       oracompat.ora_default(pg_get_expr(d.adbin, d.adrelid)) AS data_default,
       NULL::bigint AS num_distinct, NULL::numeric AS density, NULL::bigint AS num_nulls,
       NULL::timestamp(0) AS last_analyzed,
       CASE WHEN t.data_type IN ('VARCHAR2', 'CHAR', 'CLOB', 'LONG') THEN 'CHAR_CS' END AS character_set_name,
       t.char_length AS char_col_decl_length, NULL::integer AS avg_col_len,
       coalesce(t.char_length, 0) AS char_length,
       CASE WHEN t.char_length IS NOT NULL THEN 'B' END AS char_used,
       CASE WHEN a.attidentity <> '' THEN 'YES' ELSE 'NO' END AS identity_column
  FROM oracompat.ora_relations r
  JOIN pg_attribute a ON a.attrelid = r.rel AND a.attnum > 0 AND NOT a.attisdropped
  LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
  CROSS JOIN LATERAL oracompat.ora_type(a.atttypid, a.atttypmod) t
 WHERE r.relkind IN ('r', 'p', 'v', 'm', 'f');

CREATE OR REPLACE VIEW oracompat.dba_col_comments AS
SELECT r.owner, r.name AS table_name, upper(a.attname) AS column_name,
       col_description(a.attrelid, a.attnum) AS comments
  FROM oracompat.ora_relations r
  JOIN pg_attribute a ON a.attrelid = r.rel AND a.attnum > 0 AND NOT a.attisdropped
 WHERE r.relkind IN ('r', 'p', 'v', 'm', 'f');

-- Objects ------------------------------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_objects AS
WITH objs AS (
    -- relations
    SELECT r.owner, r.name AS object_name, r.rel::bigint AS object_id,
           CASE r.relkind WHEN 'r' THEN 'TABLE' WHEN 'p' THEN 'TABLE' WHEN 'v' THEN 'VIEW'
                          WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE'
                          WHEN 'i' THEN 'INDEX' WHEN 'I' THEN 'INDEX' WHEN 'f' THEN 'TABLE' END AS object_type,
           oracompat.ddl_created('pg_class', r.rel) AS created,
           oracompat.ddl_changed('pg_class', r.rel) AS last_ddl_time,
           CASE WHEN r.relkind = 'v' AND EXISTS (SELECT 1 FROM oracompat.invalid_views i WHERE i.view = r.rel)
                THEN 'INVALID' ELSE 'VALID' END AS status
      FROM oracompat.ora_relations r
    UNION ALL
    -- PL/SQL units of the registry
    SELECT u.owner, u.name, u.object_id, u.type, u.created, u.last_ddl_time, u.status
      FROM oracompat.plsql_units u
    UNION ALL
    -- triggers that the registry does not know
    SELECT t.owner, t.trigger_name, t.trg::bigint, 'TRIGGER',
           oracompat.ddl_created('pg_trigger', t.trg), oracompat.ddl_changed('pg_trigger', t.trg), 'VALID'
      FROM oracompat.ora_triggers t
     WHERE NOT EXISTS (SELECT 1 FROM oracompat.plsql_units u
                        WHERE u.owner = t.owner AND u.name = t.trigger_name AND u.type = 'TRIGGER')
    UNION ALL
    -- stand-alone routines that the registry does not know
    SELECT p.owner, p.object_name, min(p.proc)::bigint, p.kind,
           min(oracompat.ddl_created('pg_proc', p.proc)), max(oracompat.ddl_changed('pg_proc', p.proc)), 'VALID'
      FROM oracompat.ora_routines p
     WHERE p.package_name IS NULL
       AND NOT EXISTS (SELECT 1 FROM oracompat.plsql_units u
                        WHERE u.owner = p.owner AND u.name = p.object_name AND u.type = p.kind)
     GROUP BY p.owner, p.object_name, p.kind
    UNION ALL
    -- packages made of owner.package$member routines that the registry does not know
    SELECT p.owner, p.package_name, min(p.proc)::bigint + k.offs, k.type,
           min(oracompat.ddl_created('pg_proc', p.proc)), max(oracompat.ddl_changed('pg_proc', p.proc)), 'VALID'
      FROM oracompat.ora_routines p
     CROSS JOIN (VALUES ('PACKAGE', 0), ('PACKAGE BODY', 1)) AS k(type, offs)
     WHERE p.package_name IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM oracompat.plsql_units u
                        WHERE u.owner = p.owner AND u.name = p.package_name AND u.type = k.type)
     GROUP BY p.owner, p.package_name, k.type, k.offs
    UNION ALL
    SELECT s.owner, s.synonym_name, s.object_id, 'SYNONYM', s.created, s.created, 'VALID'
      FROM oracompat.synonyms s
    UNION ALL
    SELECT d.owner, d.dimension_name, d.object_id, 'DIMENSION', d.created, d.last_ddl_time, 'VALID'
      FROM oracompat.dimensions d
)
SELECT owner, object_name, NULL::text AS subobject_name, object_id,
       CASE WHEN object_type IN ('TABLE', 'INDEX', 'MATERIALIZED VIEW') THEN object_id END AS data_object_id,
       object_type, created, last_ddl_time,
       to_char(last_ddl_time, 'YYYY-MM-DD:HH24:MI:SS') AS "timestamp",
       status, 'N'::text AS temporary, 'N'::text AS generated, 'N'::text AS secondary
  FROM objs;

-- Constraints --------------------------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.ora_constraints AS
SELECT r.owner, upper(c.conname) AS constraint_name,
       CASE c.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'R' WHEN 'c' THEN 'C' END AS constraint_type,
       r.name AS table_name,
       CASE WHEN c.contype = 'c'
            THEN oracompat.ora_default(regexp_replace(pg_get_constraintdef(c.oid, true), '^CHECK \((.*)\)( NOT VALID)?$', '\1'))
       END
           AS search_condition,
       rr.owner AS r_owner,
       (SELECT upper(pk.conname) FROM pg_constraint pk
         WHERE pk.conrelid = c.confrelid AND pk.contype IN ('p', 'u') AND pk.conindid = c.conindid LIMIT 1)
           AS r_constraint_name,
       CASE WHEN c.contype = 'f' THEN CASE c.confdeltype WHEN 'c' THEN 'CASCADE' WHEN 'n' THEN 'SET NULL'
                                                          ELSE 'NO ACTION' END END AS delete_rule,
       'ENABLED'::text AS status,
       CASE WHEN c.condeferrable THEN 'DEFERRABLE' ELSE 'NOT DEFERRABLE' END AS "deferrable",
       CASE WHEN c.condeferred THEN 'DEFERRED' ELSE 'IMMEDIATE' END AS deferred,
       CASE WHEN c.convalidated THEN 'VALIDATED' ELSE 'NOT VALIDATED' END AS validated,
       oracompat.ddl_changed('pg_constraint', c.oid) AS last_change,
       CASE WHEN c.contype IN ('p', 'u') THEN r.owner END AS index_owner,
       CASE WHEN c.contype IN ('p', 'u') THEN (SELECT upper(relname) FROM pg_class WHERE oid = c.conindid) END
           AS index_name,
       ARRAY(SELECT upper(a.attname) FROM unnest(c.conkey) WITH ORDINALITY AS k(attnum, pos)
               JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum ORDER BY k.pos) AS columns
  FROM pg_constraint c
  JOIN oracompat.ora_relations r ON r.rel = c.conrelid
  LEFT JOIN oracompat.ora_relations rr ON rr.rel = c.confrelid
 WHERE c.contype IN ('p', 'u', 'f', 'c')
UNION ALL
SELECT r.owner, d.constraint_name, d.constraint_type, r.name, d.search_condition, d.r_owner,
       d.r_constraint_name, d.delete_rule, 'DISABLED', 'NOT DEFERRABLE', 'IMMEDIATE', 'NOT VALIDATED',
       d.disabled_at, NULL, NULL, d.columns
  FROM oracompat.disabled_constraints d
  JOIN oracompat.ora_relations r ON r.rel = d.table_oid;

CREATE OR REPLACE VIEW oracompat.dba_constraints AS
SELECT owner, constraint_name, constraint_type, table_name, search_condition, r_owner, r_constraint_name,
       delete_rule, status, "deferrable", deferred, validated,
       CASE WHEN constraint_name ~ '^SYS_C[0-9]+$' THEN 'GENERATED NAME' ELSE 'USER NAME' END AS generated,
       NULL::text AS bad, NULL::text AS rely, last_change, index_owner, index_name,
       NULL::text AS invalid, NULL::text AS view_related
  FROM oracompat.ora_constraints;

CREATE OR REPLACE VIEW oracompat.dba_cons_columns AS
SELECT c.owner, c.constraint_name, c.table_name, k.column_name,
       CASE WHEN c.constraint_type = 'C' THEN NULL ELSE k.pos::integer END AS position
  FROM oracompat.ora_constraints c
 CROSS JOIN LATERAL unnest(c.columns) WITH ORDINALITY AS k(column_name, pos);

-- Indexes ------------------------------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_indexes AS
SELECT ri.owner, ri.name AS index_name,
       CASE WHEN 0 = ANY (i.indkey::smallint[]) THEN 'FUNCTION-BASED ' ELSE '' END ||
       CASE WHEN obj_description(i.indexrelid, 'pg_class') = 'oracompat:bitmap' THEN 'BITMAP'
            WHEN am.amname = 'btree' THEN 'NORMAL' ELSE upper(am.amname) END AS index_type,
       rt.owner AS table_owner, rt.name AS table_name, 'TABLE'::text AS table_type,
       CASE WHEN i.indisunique THEN 'UNIQUE' ELSE 'NONUNIQUE' END AS uniqueness,
       'DISABLED'::text AS compression, 'USERS'::text AS tablespace_name, 2 AS ini_trans, 255 AS max_trans,
       65536 AS initial_extent, 1048576 AS next_extent, 1 AS min_extents, 2147483645 AS max_extents,
       10 AS pct_free, 'YES'::text AS logging, NULL::integer AS blevel, NULL::integer AS leaf_blocks,
       NULL::bigint AS distinct_keys, NULL::bigint AS clustering_factor,
       CASE WHEN i.indisvalid THEN 'VALID' ELSE 'UNUSABLE' END AS status,
       NULL::bigint AS num_rows, NULL::timestamp(0) AS last_analyzed, '1'::text AS degree, '1'::text AS instances,
       CASE WHEN ci.relkind = 'I' THEN 'YES' ELSE 'NO' END AS partitioned, 'N'::text AS temporary,
       'N'::text AS generated,
       'N'::text AS secondary, 'DEFAULT'::text AS buffer_pool, 'NO'::text AS user_stats, 'NO'::text AS duration,
       'NO'::text AS global_stats, 'NO'::text AS dropped, 'VISIBLE'::text AS visibility
  FROM pg_index i
  JOIN oracompat.ora_relations ri ON ri.rel = i.indexrelid
  JOIN oracompat.ora_relations rt ON rt.rel = i.indrelid
  JOIN pg_class ci ON ci.oid = i.indexrelid
  JOIN pg_am am ON am.oid = ci.relam;

CREATE OR REPLACE VIEW oracompat.dba_ind_columns AS
SELECT ri.owner AS index_owner, ri.name AS index_name, rt.owner AS table_owner, rt.name AS table_name,
       upper(CASE WHEN k.attnum > 0 THEN a.attname::text ELSE pg_get_indexdef(i.indexrelid, k.pos::integer, true) END)
           AS column_name,
       k.pos::integer AS column_position,
       coalesce(t.data_length, 22) AS column_length, coalesce(t.char_length, 0) AS char_length,
       CASE WHEN i.indoption[k.pos - 1] & 1 = 1 THEN 'DESC' ELSE 'ASC' END AS descend
  FROM pg_index i
  JOIN oracompat.ora_relations ri ON ri.rel = i.indexrelid
  JOIN oracompat.ora_relations rt ON rt.rel = i.indrelid
 CROSS JOIN LATERAL unnest(i.indkey::smallint[]) WITH ORDINALITY AS k(attnum, pos)
  LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
  LEFT JOIN LATERAL oracompat.ora_type(a.atttypid, a.atttypmod) t ON k.attnum > 0
 WHERE k.pos <= i.indnkeyatts;

-- An expression of an index as Oracle's dictionary writes it: the table's columns quoted in
-- upper case, other words in upper case, no casts, schema prefixes or blanks around operators.
CREATE OR REPLACE FUNCTION oracompat.index_expression(p_index oid, p_position integer) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v text := pg_get_indexdef(p_index, p_position, true);
    col name;
BEGIN
    v := regexp_replace(v, '::[a-z_ ]+(\([0-9, ]*\))?', '', 'g');
    v := regexp_replace(v, '\m(oracle|oracompat|pg_catalog)\.', '', 'g');
    v := regexp_replace(v, '\mtext_of\(((?:[^()]|\([^()]*\))*)\)', '\1', 'g'); -- an operand of || as text
    v := replace(v, ' * 1.0 / ', ' / '); -- the division of numbers as Oracle divides them
    v := regexp_replace(v, ' ?([-+*/|=<>]+) ?', '\1', 'g');
    IF v ~ '^\(' AND v ~ '\)$' AND v !~ '\).*\(' THEN
        v := substr(v, 2, length(v) - 2);
    END IF;
    FOR col IN SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid
                WHERE i.indexrelid = p_index AND a.attnum > 0 AND NOT a.attisdropped LOOP
        v := regexp_replace(v, '(^|[^"\w$#])' || col || '(?![\w$#"(])', '\1"' || upper(col) || '"', 'g');
    END LOOP;
    RETURN upper(v);
END
$$;

CREATE OR REPLACE VIEW oracompat.dba_ind_expressions AS
SELECT ri.owner AS index_owner, ri.name AS index_name, rt.owner AS table_owner, rt.name AS table_name,
       oracompat.index_expression(i.indexrelid, k.pos::integer) AS column_expression, k.pos::integer AS column_position
  FROM pg_index i
  JOIN oracompat.ora_relations ri ON ri.rel = i.indexrelid
  JOIN oracompat.ora_relations rt ON rt.rel = i.indrelid
 CROSS JOIN LATERAL unnest(i.indkey::smallint[]) WITH ORDINALITY AS k(attnum, pos)
 WHERE k.attnum = 0 AND k.pos <= i.indnkeyatts;

-- The PL/SQL text of units the stand-in made on the server itself (its demo packages and
-- triggers): the dictionary shows it as the source of those units, as it shows the source of
-- the units of the registry.
CREATE TABLE IF NOT EXISTS oracompat.server_unit_sources (
    owner  text NOT NULL,
    name   text NOT NULL,
    type   text NOT NULL CHECK (type IN ('PACKAGE', 'PACKAGE BODY', 'PROCEDURE', 'FUNCTION', 'TRIGGER')),
    source text NOT NULL,
    PRIMARY KEY (owner, name, type)
);
GRANT SELECT ON oracompat.server_unit_sources TO PUBLIC;

CREATE OR REPLACE PROCEDURE oracompat.record_unit_source(p_owner text, p_name text, p_type text, p_source text)
LANGUAGE sql AS $$
    INSERT INTO oracompat.server_unit_sources (owner, name, type, source)
    VALUES (upper(p_owner), upper(p_name), p_type, p_source)
    ON CONFLICT (owner, name, type) DO UPDATE SET source = EXCLUDED.source
$$;

-- Triggers -----------------------------------------------------------------------------
-- The body of a PL/SQL trigger is its text from DECLARE or BEGIN on.
CREATE OR REPLACE FUNCTION oracompat.trigger_body(p_source text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT substr(p_source, regexp_instr(p_source, '\m(declare|begin)\M', 1, 1, 0, 'i'))
$$;

-- The header of a PL/SQL trigger: its text before DECLARE or BEGIN.
CREATE OR REPLACE FUNCTION oracompat.trigger_header(p_source text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT left(p_source, greatest(regexp_instr(p_source, '\m(declare|begin)\M', 1, 1, 0, 'i') - 1, 0))
$$;

CREATE OR REPLACE VIEW oracompat.dba_triggers AS
SELECT t.owner, t.trigger_name,
       CASE WHEN t.tgtype & 64 <> 0 THEN 'INSTEAD OF'
            ELSE CASE WHEN t.tgtype & 2 <> 0 THEN 'BEFORE' ELSE 'AFTER' END
                 || CASE WHEN t.tgtype & 1 <> 0 THEN ' EACH ROW' ELSE ' STATEMENT' END END AS trigger_type,
       array_to_string(ARRAY[CASE WHEN t.tgtype & 4 <> 0 THEN 'INSERT' END,
                             CASE WHEN t.tgtype & 16 <> 0 THEN 'UPDATE' END,
                             CASE WHEN t.tgtype & 8 <> 0 THEN 'DELETE' END], ' OR ') AS triggering_event,
       t.table_owner, 'TABLE'::text AS base_object_type, t.table_name, NULL::text AS column_name,
       'REFERENCING NEW AS NEW OLD AS OLD'::text AS referencing_names,
       upper(substring(pg_get_triggerdef(t.trg, true) from 'WHEN \((.*)\) EXECUTE')) AS when_clause,
       CASE WHEN t.tgenabled = 'D' THEN 'DISABLED' ELSE 'ENABLED' END AS status,
       coalesce(nullif(regexp_replace(oracompat.trigger_header(coalesce(u.source, k.source)), '^\s*trigger\s+', '', 'i'), ''),
                t.trigger_name || E'\n' || CASE WHEN t.tgtype & 2 <> 0 THEN 'BEFORE ' ELSE 'AFTER ' END
                || array_to_string(ARRAY[CASE WHEN t.tgtype & 4 <> 0 THEN 'INSERT' END,
                                         CASE WHEN t.tgtype & 16 <> 0 THEN 'UPDATE' END,
                                         CASE WHEN t.tgtype & 8 <> 0 THEN 'DELETE' END], ' OR ')
                || ' ON ' || t.table_name || E'\n' || CASE WHEN t.tgtype & 1 <> 0 THEN E'FOR EACH ROW\n' ELSE '' END)
           AS description,
       'PL/SQL'::text AS action_type,
       coalesce(oracompat.trigger_body(coalesce(u.source, k.source)), (SELECT prosrc FROM pg_proc WHERE oid = t.tgfoid))
           AS trigger_body
  FROM oracompat.ora_triggers t
  LEFT JOIN oracompat.plsql_units u ON u.owner = t.owner AND u.name = t.trigger_name AND u.type = 'TRIGGER'
  LEFT JOIN oracompat.server_unit_sources k ON k.owner = t.owner AND k.name = t.trigger_name AND k.type = 'TRIGGER'
UNION ALL
-- triggers whose PL/SQL did not compile: known to the registry only
SELECT u.owner, u.name,
       upper(coalesce(substring(h.header from '(?i)\m(before|after|instead of)\M'), 'BEFORE'))
           || CASE WHEN h.header ~* '\mfor\s+each\s+row\M' THEN ' EACH ROW' ELSE ' STATEMENT' END,
       array_to_string(ARRAY[CASE WHEN h.header ~* '\minsert\M' THEN 'INSERT' END,
                             CASE WHEN h.header ~* '\mupdate\M' THEN 'UPDATE' END,
                             CASE WHEN h.header ~* '\mdelete\M' THEN 'DELETE' END], ' OR '),
       u.table_owner, 'TABLE', u.table_name, NULL, 'REFERENCING NEW AS NEW OLD AS OLD', NULL, 'ENABLED',
       regexp_replace(h.header, '^\s*trigger\s+', '', 'i'), 'PL/SQL', oracompat.trigger_body(u.source)
  FROM oracompat.plsql_units u
 CROSS JOIN LATERAL (SELECT oracompat.trigger_header(u.source) AS header) h
 WHERE u.type = 'TRIGGER'
   AND NOT EXISTS (SELECT 1 FROM oracompat.ora_triggers t WHERE t.owner = u.owner AND t.trigger_name = u.name);

-- Source and errors of PL/SQL units ----------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_source AS
SELECT u.owner, u.name, u.type, l.line::integer AS line,
       l.text || CASE WHEN l.line < l.lines THEN E'\n' ELSE '' END AS text
  FROM (SELECT owner, name, type, source FROM oracompat.plsql_units
        UNION ALL
        SELECT k.owner, k.name, k.type, k.source FROM oracompat.server_unit_sources k
         WHERE NOT EXISTS (SELECT 1 FROM oracompat.plsql_units x
                            WHERE x.owner = k.owner AND x.name = k.name AND x.type = k.type)
           AND CASE WHEN k.type = 'TRIGGER'
                    THEN EXISTS (SELECT 1 FROM oracompat.ora_triggers t
                                  WHERE t.owner = k.owner AND t.trigger_name = k.name)
                    ELSE EXISTS (SELECT 1 FROM pg_proc p
                                  WHERE p.pronamespace = to_regnamespace(lower(k.owner))
                                    AND (p.proname = lower(k.name)
                                         OR (p.proname > lower(k.name) || '$' AND p.proname < lower(k.name) || '%')))
               END) u
 CROSS JOIN LATERAL (SELECT s.text, s.line, count(*) OVER () AS lines
                       FROM regexp_split_to_table(u.source, E'\n') WITH ORDINALITY AS s(text, line)) l;

CREATE OR REPLACE VIEW oracompat.dba_errors AS
SELECT owner, name, type, sequence, line, position, text, attribute, message_number
  FROM oracompat.plsql_errors;

-- Arguments of stored routines, with the position-0 row of a function's result -------
CREATE OR REPLACE VIEW oracompat.dba_arguments AS
WITH procs AS (
    SELECT r.*, p.proargnames, p.proargmodes, p.pronargs, p.pronargdefaults, p.proallargtypes, p.proargtypes,
           dense_rank() OVER (PARTITION BY r.owner, r.package_name, r.object_name ORDER BY r.proc) AS overload_no,
           count(*) OVER (PARTITION BY r.owner, r.package_name, r.object_name) AS overloads
      FROM oracompat.ora_routines r
      JOIN pg_proc p ON p.oid = r.proc
), args AS (
    SELECT pr.*, a.pos::integer AS pos, a.typ,
           CASE WHEN pr.proargmodes IS NULL THEN 'i' ELSE pr.proargmodes[a.pos] END AS mode,
           pr.proargnames[a.pos] AS argname
      FROM procs pr
     CROSS JOIN LATERAL unnest(coalesce(pr.proallargtypes, pr.proargtypes::oid[])) WITH ORDINALITY AS a(typ, pos)
), listed AS (
    -- the arguments, numbered from 1 in the order declared; OUT arguments of a function
    -- are not arguments in Oracle's sense when the function returns a record, but those of a
    -- function with OUT parameters are, all but its value
    SELECT a.*, row_number() OVER (PARTITION BY a.proc ORDER BY a.pos) AS position,
           count(*) FILTER (WHERE a.mode IN ('i', 'b')) OVER (PARTITION BY a.proc ORDER BY a.pos) AS in_no
      FROM args a
     WHERE a.mode IN ('i', 'b') OR a.kind = 'PROCEDURE' OR (a.out_values AND a.argname <> 'tavr$result')
)
SELECT l.owner, l.object_name, l.package_name, l.proc::bigint AS object_id,
       CASE WHEN l.overloads > 1 THEN l.overload_no::text END AS overload,
       1 AS subprogram_id, upper(nullif(l.argname, '')) AS argument_name, l.position::integer AS position,
       l.position::integer + CASE WHEN l.kind = 'FUNCTION' THEN 1 ELSE 0 END AS sequence, 0 AS data_level,
       t.data_type,
       CASE WHEN l.missing IS NULL AND l.mode IN ('i', 'b') AND l.in_no > l.pronargs - l.pronargdefaults
            THEN 'Y' ELSE 'N' END AS defaulted,
       NULL::text AS default_value, NULL::integer AS default_length,
       CASE WHEN l.mode = 'o' OR l.missing = 'missing_out_argument' THEN 'OUT' WHEN l.mode = 'b' THEN 'IN/OUT'
            ELSE 'IN' END AS in_out,
       t.data_length, t.data_precision, t.data_scale, 10 AS radix,
       CASE WHEN t.data_type IN ('VARCHAR2', 'CHAR', 'CLOB') THEN 'CHAR_CS' END AS character_set_name,
       NULL::text AS type_owner, NULL::text AS type_name, NULL::text AS type_subname,
       CASE WHEN l.typ IN ('int4'::regtype, 'int2'::regtype, 'int8'::regtype) THEN 'BINARY_INTEGER'
            WHEN t.data_type = 'PL/SQL BOOLEAN' THEN 'BOOLEAN' ELSE t.data_type END AS pls_type,
       0 AS char_length, NULL::text AS char_used
  FROM (SELECT l.*,
               -- the default value the server needs after defaulted parameters, which is none in Oracle
               -- (named without its schema where the reader's search path has that)
               substring(CASE WHEN l.mode IN ('i', 'b') AND l.in_no > l.pronargs - l.pronargdefaults
                              THEN pg_get_function_arg_default(l.proc, l.pos) END
                         FROM '^(?:oracompat\.)?(missing(?:_out)?_argument)\(') AS missing
          FROM listed l) l
 CROSS JOIN LATERAL oracompat.ora_type(l.typ, -1, true) t
UNION ALL
-- the result of a function
SELECT pr.owner, pr.object_name, pr.package_name, pr.proc::bigint,
       CASE WHEN pr.overloads > 1 THEN pr.overload_no::text END, 1, NULL, 0, 1, 0,
       t.data_type, 'N', NULL, NULL, 'OUT', t.data_length, t.data_precision, t.data_scale, 10,
       CASE WHEN t.data_type IN ('VARCHAR2', 'CHAR', 'CLOB') THEN 'CHAR_CS' END, NULL, NULL, NULL,
       CASE WHEN r.typ IN ('int4'::regtype, 'int2'::regtype, 'int8'::regtype) THEN 'BINARY_INTEGER'
            WHEN t.data_type = 'PL/SQL BOOLEAN' THEN 'BOOLEAN' ELSE t.data_type END, 0, NULL
  FROM procs pr
 CROSS JOIN LATERAL (SELECT CASE WHEN pr.out_values THEN pr.proallargtypes[cardinality(pr.proallargtypes)]
                                 ELSE pr.prorettype END AS typ) r
 CROSS JOIN LATERAL oracompat.ora_type(r.typ, -1, true) t
 WHERE pr.kind = 'FUNCTION' AND (pr.prorettype <> 'record'::regtype OR pr.out_values)
UNION ALL
-- a procedure without arguments has one row with no name
SELECT pr.owner, pr.object_name, pr.package_name, pr.proc::bigint,
       CASE WHEN pr.overloads > 1 THEN pr.overload_no::text END, 1, NULL, 1, 0, 0,
       NULL, 'N', NULL, NULL, 'IN', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL
  FROM procs pr
 WHERE pr.kind = 'PROCEDURE' AND coalesce(cardinality(pr.proallargtypes), pr.pronargs) = 0;

-- Views, materialized views and sequences ----------------------------------------------
-- A view that waits to compile shows the query it was made with.
CREATE OR REPLACE VIEW oracompat.dba_views AS
SELECT r.owner, r.name AS view_name, length(q.text) AS text_length,
       q.text, NULL::integer AS type_text_length, NULL::text AS type_text,
       NULL::integer AS oid_text_length, NULL::text AS oid_text, NULL::text AS view_type_owner,
       NULL::text AS view_type, NULL::text AS superview_name
  FROM oracompat.ora_relations r
  JOIN pg_class c ON c.oid = r.rel
  JOIN pg_namespace n ON n.oid = c.relnamespace
  LEFT JOIN oracompat.pending_views p ON p.schema_name = n.nspname AND p.view_name = c.relname
 CROSS JOIN LATERAL (SELECT coalesce(p.query, pg_get_viewdef(r.rel, true)) AS text) q
 WHERE r.relkind = 'v';

CREATE OR REPLACE VIEW oracompat.dba_mviews AS
SELECT r.owner, r.name AS mview_name, r.name AS container_name, pg_get_viewdef(r.rel, true) AS query,
       length(pg_get_viewdef(r.rel, true)) AS query_len, 'N'::text AS updatable,
       NULL::text AS update_log, NULL::text AS master_rollback_seg, NULL::text AS master_link,
       coalesce(o.rewrite_enabled, 'N') AS rewrite_enabled, 'NONE'::text AS rewrite_capability,
       coalesce(o.refresh_mode, 'DEMAND') AS refresh_mode, coalesce(o.refresh_method, 'COMPLETE') AS refresh_method,
       'IMMEDIATE'::text AS build_mode, 'NEVER'::text AS fast_refreshable,
       'COMPLETE'::text AS last_refresh_type, oracompat.ddl_changed('pg_class', r.rel) AS last_refresh_date,
       'UNKNOWN'::text AS staleness, 'VALID'::text AS compile_state
  FROM oracompat.ora_relations r
  JOIN pg_class c ON c.oid = r.rel
  JOIN pg_namespace n ON n.oid = c.relnamespace
  LEFT JOIN oracompat.mview_options o ON o.schema_name = n.nspname AND o.mview_name = c.relname
 WHERE r.relkind = 'm';

CREATE OR REPLACE VIEW oracompat.dba_sequences AS
SELECT r.owner AS sequence_owner, r.name AS sequence_name, s.seqmin AS min_value, s.seqmax AS max_value,
       s.seqincrement AS increment_by, CASE WHEN s.seqcycle THEN 'Y' ELSE 'N' END AS cycle_flag,
       'N'::text AS order_flag, CASE WHEN s.seqcache > 1 THEN s.seqcache ELSE 0 END AS cache_size,
       coalesce(ps.last_value + s.seqincrement, s.seqstart) AS last_number
  FROM oracompat.ora_relations r
  JOIN pg_sequence s ON s.seqrelid = r.rel
  JOIN pg_namespace n ON n.nspname = lower(r.owner)
  LEFT JOIN pg_sequences ps ON ps.schemaname = n.nspname AND upper(ps.sequencename) = r.name
 WHERE r.relkind = 'S';

-- Partitioned tables and indexes: a partition is a table of the server attached to its
-- table, an index partition the index of a partition attached to its index.
CREATE OR REPLACE VIEW oracompat.dba_part_tables AS
SELECT r.owner, r.name AS table_name,
       CASE pt.partstrat WHEN 'r' THEN 'RANGE' WHEN 'l' THEN 'LIST' ELSE 'HASH' END AS partitioning_type,
       'NONE'::text AS subpartitioning_type,
       (SELECT count(*) FROM pg_inherits i WHERE i.inhparent = r.rel)::integer AS partition_count,
       0 AS def_subpartition_count, pt.partnatts::integer AS partitioning_key_count, 0 AS subpartitioning_key_count,
       'VALID'::text AS status, 'USERS'::text AS def_tablespace_name, 10 AS def_pct_free, 1 AS def_ini_trans,
       255 AS def_max_trans, 'NONE'::text AS def_logging, 'NONE'::text AS def_compression,
       'DEFAULT'::text AS def_buffer_pool
  FROM oracompat.ora_relations r
  JOIN pg_partitioned_table pt ON pt.partrelid = r.rel
 WHERE r.relkind = 'p';

CREATE OR REPLACE VIEW oracompat.dba_tab_partitions AS
SELECT r.owner AS table_owner, r.name AS table_name, 'NO'::text AS composite, p.partition_name,
       0 AS subpartition_count, p.high_value, length(p.high_value) AS high_value_length, p.partition_position,
       'USERS'::text AS tablespace_name, 10 AS pct_free, 1 AS ini_trans, 255 AS max_trans, 'YES'::text AS logging,
       'DISABLED'::text AS compression,
       CASE WHEN s.last_analyze IS NOT NULL OR s.last_autoanalyze IS NOT NULL
            THEN greatest(c.reltuples, 0)::bigint END AS num_rows,
       CASE WHEN s.last_analyze IS NOT NULL OR s.last_autoanalyze IS NOT NULL THEN c.relpages END AS blocks,
       greatest(s.last_analyze, s.last_autoanalyze)::timestamp(0) AS last_analyzed
  FROM oracompat.ora_relations r
  JOIN pg_inherits i ON i.inhparent = r.rel
  JOIN pg_class c ON c.oid = i.inhrelid
  JOIN oracompat.partitions p ON p.partition_rel = i.inhrelid
  LEFT JOIN pg_stat_all_tables s ON s.relid = i.inhrelid
 WHERE r.relkind = 'p';

CREATE OR REPLACE VIEW oracompat.dba_part_key_columns AS
SELECT r.owner, r.name, 'TABLE'::text AS object_type, upper(a.attname) AS column_name, k.pos::integer AS column_position
  FROM oracompat.ora_relations r
  JOIN pg_partitioned_table pt ON pt.partrelid = r.rel
 CROSS JOIN LATERAL unnest(pt.partattrs::int2[]) WITH ORDINALITY AS k(attnum, pos)
  JOIN pg_attribute a ON a.attrelid = r.rel AND a.attnum = k.attnum
UNION ALL
SELECT r.owner, r.name, 'INDEX', upper(a.attname), k.pos::integer
  FROM oracompat.ora_relations r
  JOIN pg_index x ON x.indexrelid = r.rel AND r.relkind = 'I'
  JOIN pg_partitioned_table pt ON pt.partrelid = x.indrelid
 CROSS JOIN LATERAL unnest(pt.partattrs::int2[]) WITH ORDINALITY AS k(attnum, pos)
  JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum;

CREATE OR REPLACE VIEW oracompat.dba_part_indexes AS
SELECT ri.owner, ri.name AS index_name, rt.name AS table_name, t.partitioning_type, 'NONE'::text AS subpartitioning_type,
       t.partition_count, 0 AS def_subpartition_count, t.partitioning_key_count, 0 AS subpartitioning_key_count,
       'LOCAL'::text AS locality,
       CASE WHEN x.indkey[0] = pt.partattrs[0] THEN 'PREFIXED' ELSE 'NON_PREFIXED' END AS alignment,
       'USERS'::text AS def_tablespace_name
  FROM pg_index x
  JOIN oracompat.ora_relations ri ON ri.rel = x.indexrelid AND ri.relkind = 'I'
  JOIN oracompat.ora_relations rt ON rt.rel = x.indrelid
  JOIN pg_partitioned_table pt ON pt.partrelid = x.indrelid
  JOIN oracompat.dba_part_tables t ON t.owner = rt.owner AND t.table_name = rt.name;

CREATE OR REPLACE VIEW oracompat.dba_ind_partitions AS
SELECT ri.owner AS index_owner, ri.name AS index_name, 'NO'::text AS composite, p.partition_name,
       0 AS subpartition_count, p.high_value, length(p.high_value) AS high_value_length, p.partition_position,
       'USABLE'::text AS status, 'USERS'::text AS tablespace_name, 10 AS pct_free, 2 AS ini_trans, 255 AS max_trans,
       'YES'::text AS logging, 'DISABLED'::text AS compression
  FROM oracompat.ora_relations ri
  JOIN pg_inherits ii ON ii.inhparent = ri.rel
  JOIN pg_index x ON x.indexrelid = ii.inhrelid
  JOIN oracompat.partitions p ON p.partition_rel = x.indrelid
 WHERE ri.relkind = 'I';

-- Synonyms: a public synonym's owner is PUBLIC.
CREATE OR REPLACE VIEW oracompat.dba_synonyms AS
SELECT s.owner, s.synonym_name, s.table_owner, s.table_name, NULL::text AS db_link
  FROM oracompat.synonyms s;

CREATE OR REPLACE VIEW oracompat.dba_dimensions AS
SELECT d.owner, d.dimension_name, 'N'::text AS invalid, 'VALID'::text AS compile_state, 1 AS revision
  FROM oracompat.dimensions d;

-- Users, roles and privileges ----------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_users AS
SELECT username, user_id::bigint AS user_id, NULL::text AS password,
       CASE WHEN r.rolcanlogin THEN 'OPEN' ELSE 'LOCKED' END AS account_status,
       NULL::timestamp(0) AS lock_date, r.rolvaliduntil::timestamp(0) AS expiry_date,
       'USERS'::text AS default_tablespace, 'TEMP'::text AS temporary_tablespace,
       oracompat.created_time() AS created, 'DEFAULT'::text AS profile,
       'DEFAULT_CONSUMER_GROUP'::text AS initial_rsrc_consumer_group, NULL::text AS external_name
  FROM oracompat.ora_users u
  JOIN pg_roles r ON r.oid = u.user_id;

CREATE OR REPLACE VIEW oracompat.all_users AS
SELECT username, user_id, created FROM oracompat.dba_users;

CREATE OR REPLACE VIEW oracompat.user_users AS
SELECT username, user_id, account_status, lock_date, expiry_date, default_tablespace, temporary_tablespace,
       created, initial_rsrc_consumer_group, external_name
  FROM oracompat.dba_users WHERE username = current_user;

-- Roles are shared by the databases of the cluster: a grant counts here when its grantee
-- is a user of this database or a role of upper-case name.
CREATE OR REPLACE VIEW oracompat.dba_role_privs AS
SELECT g.rolname::text AS grantee, r.rolname::text AS granted_role,
       CASE WHEN m.admin_option THEN 'YES' ELSE 'NO' END AS admin_option, 'YES'::text AS default_role
  FROM pg_auth_members m
  JOIN pg_roles r ON r.oid = m.roleid
  JOIN pg_roles g ON g.oid = m.member
 WHERE r.rolname = upper(r.rolname) AND r.rolname NOT LIKE 'pg\_%'
   AND (EXISTS (SELECT 1 FROM oracompat.ora_users u WHERE u.user_id = g.oid)
        OR (NOT g.rolcanlogin AND g.rolname = upper(g.rolname)));

CREATE OR REPLACE VIEW oracompat.user_role_privs AS
SELECT grantee AS username, granted_role, admin_option, default_role, 'NO'::text AS os_granted
  FROM oracompat.dba_role_privs WHERE grantee = current_user;

CREATE OR REPLACE VIEW oracompat.dba_sys_privs AS
SELECT grantee, privilege, admin_option FROM oracompat.sys_privs;

CREATE OR REPLACE VIEW oracompat.user_sys_privs AS
SELECT grantee AS username, privilege, admin_option FROM oracompat.sys_privs WHERE grantee = current_user;

-- Database links -----------------------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_db_links AS
SELECT owner, db_link, username, host, created FROM oracompat.db_links;
CREATE OR REPLACE VIEW oracompat.all_db_links AS
SELECT owner, db_link, username, host, created FROM oracompat.db_links
 WHERE owner IN (current_user, 'PUBLIC');
CREATE OR REPLACE VIEW oracompat.user_db_links AS
SELECT db_link, username, NULL::text AS password, host, created FROM oracompat.db_links
 WHERE owner = current_user;

-- The job queue ------------------------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_jobs AS
SELECT job, log_user, priv_user, schema_user, last_date, to_char(last_date, 'HH24:MI:SS') AS last_sec,
       this_date, to_char(this_date, 'HH24:MI:SS') AS this_sec, next_date, to_char(next_date, 'HH24:MI:SS') AS next_sec,
       total_time, broken, interval, failures, what,
       'NLS_LANGUAGE=''AMERICAN'' NLS_TERRITORY=''AMERICA'' NLS_DATE_FORMAT=''DD.MM.YYYY''' AS nls_env,
       '0102000200000000'::text AS misc_env, instance
  FROM oracompat.jobs;
CREATE OR REPLACE VIEW oracompat.all_jobs AS SELECT * FROM oracompat.dba_jobs;
CREATE OR REPLACE VIEW oracompat.user_jobs AS SELECT * FROM oracompat.dba_jobs WHERE log_user = current_user;

CREATE OR REPLACE VIEW oracompat.dba_jobs_running AS
SELECT this_sid AS sid, job, failures, last_date, to_char(last_date, 'HH24:MI:SS') AS last_sec,
       this_date, to_char(this_date, 'HH24:MI:SS') AS this_sec, instance
  FROM oracompat.jobs
 WHERE this_date IS NOT NULL AND (this_sid = 0 OR this_sid IN (SELECT pid FROM pg_stat_activity));

CREATE OR REPLACE VIEW oracompat.dba_scheduler_jobs AS
SELECT owner, job_name, NULL::text AS job_subname, 'REGULAR'::text AS job_style, job_creator,
       NULL::text AS client_id, NULL::text AS global_uid, NULL::text AS program_owner, NULL::text AS program_name,
       job_type, job_action, number_of_arguments, NULL::text AS schedule_owner, NULL::text AS schedule_name,
       CASE WHEN repeat_interval IS NOT NULL THEN 'CALENDAR' WHEN start_date IS NULL THEN 'IMMEDIATE'
            ELSE 'ONCE' END AS schedule_type,
       start_date, repeat_interval, NULL::text AS event_queue_owner, NULL::text AS event_queue_name,
       NULL::text AS event_queue_agent, NULL::text AS event_condition, NULL::text AS event_rule,
       NULL::text AS file_watcher_owner, NULL::text AS file_watcher_name, end_date, job_class,
       upper(enabled::text) AS enabled, upper(auto_drop::text) AS auto_drop, upper(restartable::text) AS restartable,
       state, job_priority, run_count, max_runs, failure_count, max_failures, retry_count,
       last_start_date, last_run_duration, next_run_date, NULL::interval AS schedule_limit,
       NULL::interval AS max_run_duration, logging_level, upper(stop_on_window_close::text) AS stop_on_window_close,
       'TRUE'::text AS instance_stickiness, NULL::text AS raise_events, 'FALSE'::text AS system, 1 AS job_weight,
       'NLS_LANGUAGE=''AMERICAN'' NLS_TERRITORY=''AMERICA'''::text AS nls_env, NULL::text AS source,
       NULL::text AS destination, comments
  FROM oracompat.scheduler_jobs;
CREATE OR REPLACE VIEW oracompat.all_scheduler_jobs AS SELECT * FROM oracompat.dba_scheduler_jobs;

CREATE OR REPLACE VIEW oracompat.dba_scheduler_running_jobs AS
SELECT owner, job_name, NULL::text AS job_subname, session_pid AS session_id, NULL::integer AS slave_process_id,
       NULL::integer AS running_instance, NULL::text AS resource_consumer_group,
       localtimestamp - last_start_date AS elapsed_time
  FROM oracompat.scheduler_jobs
 WHERE state = 'RUNNING' AND (coalesce(session_pid, 0) = 0 OR session_pid IN (SELECT pid FROM pg_stat_activity));

-- Storage (recorded figures) -----------------------------------------------------------
CREATE OR REPLACE VIEW oracompat.dba_data_files AS
SELECT file_name, file_id, tablespace_name, bytes, bytes / 8192 AS blocks, 'AVAILABLE'::text AS status,
       file_id AS relative_fno, 'NO'::text AS autoextensible, 0::bigint AS maxbytes, 0::bigint AS maxblocks,
       0 AS increment_by, bytes - 65536 AS user_bytes, bytes / 8192 - 8 AS user_blocks,
       'ONLINE'::text AS online_status
  FROM oracompat.data_files;

CREATE OR REPLACE VIEW oracompat.dba_free_space AS
SELECT tablespace_name, file_id, 2 AS block_id, free_bytes AS bytes, free_bytes / 8192 AS blocks,
       file_id AS relative_fno
  FROM oracompat.data_files;

CREATE OR REPLACE VIEW oracompat.dba_tablespaces AS
SELECT tablespace_name, 8192 AS block_size, 65536 AS initial_extent, NULL::bigint AS next_extent,
       1 AS min_extents, 2147483645 AS max_extents, NULL::integer AS pct_increase, 65536 AS min_extlen,
       'ONLINE'::text AS status, 'PERMANENT'::text AS contents, 'LOGGING'::text AS logging,
       'NO'::text AS force_logging, 'LOCAL'::text AS extent_management, 'SYSTEM'::text AS allocation_type,
       'NO'::text AS plugged_in, 'AUTO'::text AS segment_space_management, 'DISABLED'::text AS def_tab_compression,
       'NOT APPLY'::text AS retention, 'NO'::text AS bigfile
  FROM oracompat.data_files
 GROUP BY tablespace_name;
CREATE OR REPLACE VIEW oracompat.user_tablespaces AS SELECT * FROM oracompat.dba_tablespaces;

-- The ALL_ and USER_ views of the relation-based and code views: ALL_ keeps the rows the
-- user may use, USER_ the user's own rows without the owner columns Oracle leaves out.
DO $$
DECLARE
    -- suffix, owner column, owner/name columns that decide visibility (none: all rows),
    -- columns USER_ leaves out
    spec text[][] := ARRAY[
        ['tables',         'owner',          'owner',          'table_name',    'owner'],
        ['tab_columns',    'owner',          'owner',          'table_name',    'owner'],
        ['col_comments',   'owner',          'owner',          'table_name',    'owner'],
        ['objects',        'owner',          '',               '',              'owner'],
        ['constraints',    'owner',          'owner',          'table_name',    ''],
        ['cons_columns',   'owner',          'owner',          'table_name',    ''],
        ['indexes',        'owner',          'table_owner',    'table_name',    'owner'],
        ['ind_columns',    'index_owner',    'table_owner',    'table_name',    'index_owner,table_owner'],
        ['ind_expressions', 'index_owner',   'table_owner',    'table_name',    'index_owner,table_owner'],
        ['triggers',       'owner',          'table_owner',    'table_name',    'owner'],
        ['source',         'owner',          '',               '',              'owner'],
        ['errors',         'owner',          '',               '',              'owner'],
        ['arguments',      'owner',          '',               '',              'owner'],
        ['views',          'owner',          'owner',          'view_name',     'owner'],
        ['mviews',         'owner',          'owner',          'mview_name',    ''],
        ['sequences',      'sequence_owner', 'sequence_owner', 'sequence_name', 'sequence_owner'],
        ['synonyms',       'owner',          '',               '',              'owner'],
        ['dimensions',     'owner',          '',               '',              ''],
        ['part_tables',    'owner',          'owner',          'table_name',    'owner'],
        ['tab_partitions', 'table_owner',    'table_owner',    'table_name',    'table_owner'],
        ['part_key_columns', 'owner',        'owner',          'name',          'owner'],
        ['part_indexes',   'owner',          'owner',          'table_name',    'owner'],
        ['ind_partitions', 'index_owner',    '',               '',              'index_owner'],
        ['scheduler_jobs', 'owner',          '',               '',              'owner']];
    s text[];
    cols text;
    filter text;
BEGIN
    FOREACH s SLICE 1 IN ARRAY spec LOOP
        IF s[1] = 'objects' THEN
            filter := $f$ WHERE object_type NOT IN ('TABLE', 'VIEW', 'SEQUENCE', 'INDEX', 'MATERIALIZED VIEW')
                          OR (owner, object_name) IN (SELECT v.owner, v.name FROM oracompat.ora_visible_relations v)$f$;
        ELSIF s[3] = '' THEN
            filter := '';
        ELSE
            filter := format(' WHERE (%I, %I) IN (SELECT v.owner, v.name FROM oracompat.ora_visible_relations v)',
                             s[3], s[4]);
        END IF;
        IF s[1] <> 'scheduler_jobs' THEN
            EXECUTE format('CREATE OR REPLACE VIEW oracompat.%I AS SELECT * FROM oracompat.%I%s',
                           'all_' || s[1], 'dba_' || s[1], filter);
        END IF;
        SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
          FROM pg_attribute a
         WHERE a.attrelid = format('oracompat.%I', 'dba_' || s[1])::regclass AND a.attnum > 0
           AND NOT a.attname = ANY (string_to_array(s[5], ','));
        EXECUTE format('CREATE OR REPLACE VIEW oracompat.%I AS SELECT %s FROM oracompat.%I WHERE %I = current_user',
                       'user_' || s[1], cols, 'dba_' || s[1], s[2]);
    END LOOP;
END
$$;

-- Oracle's short names for the user's own objects.
CREATE OR REPLACE VIEW oracompat.tabs AS SELECT * FROM oracompat.user_tables;
CREATE OR REPLACE VIEW oracompat.cols AS SELECT * FROM oracompat.user_tab_columns;

DO $$
DECLARE
    v record;
BEGIN
    FOR v IN SELECT c.relname FROM pg_class c
              WHERE c.relnamespace = 'oracompat'::regnamespace AND c.relkind = 'v'
                AND (c.relname ~ '^(all|dba|user|ora)_' OR c.relname IN ('tabs', 'cols')) LOOP
        EXECUTE format('GRANT SELECT ON oracompat.%I TO PUBLIC', v.relname);
    END LOOP;
END
$$;
