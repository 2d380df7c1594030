-- Oracle's dynamic performance views, the two SYS tables of compiled objects the programs
-- read, and the session functions UID and USERENV.

-- The sessions of this database. The statistics collector hides other users' sessions
-- from an ordinary user, so the list is read with the rights of the stand-in's owner.
CREATE OR REPLACE FUNCTION oracompat.sessions()
RETURNS TABLE (pid integer, usesysid oid, usename text, application_name text, client text,
               backend_start timestamptz, state text, state_change timestamptz, backend_type text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
    SELECT a.pid, a.usesysid, a.usename::text, a.application_name,
           coalesce(a.client_hostname, host(a.client_addr), 'localhost'),
           a.backend_start, a.state, a.state_change, a.backend_type
      FROM pg_stat_activity a
     WHERE a.datname = current_database()
$$;

-- The job runner's own connection is the job queue's coordinator, a background process of
-- Oracle's: no user name, type BACKGROUND.
CREATE OR REPLACE VIEW oracompat.v$session AS
SELECT lpad(to_hex(s.pid), 16, '0') AS saddr, s.pid AS sid, 1 AS "serial#", s.pid AS audsid,
       lpad(to_hex(s.pid), 16, '0') AS paddr, s.usesysid::bigint AS "user#",
       CASE WHEN coalesce(s.application_name, '') <> 'tavrelo job runner' THEN upper(s.usename) END AS username,
       0 AS command, NULL::bigint AS ownerid, NULL::text AS taddr, NULL::text AS lockwait,
       CASE WHEN s.pid = pg_backend_pid() OR s.state = 'active' THEN 'ACTIVE' ELSE 'INACTIVE' END AS status,
       'DEDICATED'::text AS server, s.usesysid::bigint AS "schema#", upper(s.usename) AS schemaname,
       lower(s.usename) AS osuser, s.pid::text AS process, s.client AS machine, s.client AS terminal,
       coalesce(nullif(s.application_name, ''), 'postgres') AS program,
       CASE WHEN s.backend_type = 'client backend' AND coalesce(s.application_name, '') <> 'tavrelo job runner' THEN 'USER'
            ELSE 'BACKGROUND' END AS type,
       coalesce(nullif(s.application_name, ''), 'postgres') AS module, NULL::text AS action,
       NULL::text AS client_info, s.backend_start::timestamp(0) AS logon_time,
       CASE WHEN s.pid = pg_backend_pid() THEN 0
            ELSE floor(extract(epoch FROM clock_timestamp() - coalesce(s.state_change, s.backend_start)))::integer
       END AS last_call_et
  FROM oracompat.sessions() s
 WHERE s.usename IS NOT NULL;

CREATE OR REPLACE VIEW oracompat.gv$session AS
SELECT 1 AS inst_id, v.* FROM oracompat.v$session v;

-- The I/O of the asking session, from the server's statistics of its work: blocks read
-- (CONSISTENT_GETS) and of them those not found in the server's buffers (PHYSICAL_READS),
-- rows written (BLOCK_GETS and BLOCK_CHANGES, each written row's block is got and changed);
-- CONSISTENT_CHANGES stay 0, as the server reads old row versions without undo. The server
-- keeps a session's figures only until it adds them to its totals, which it does when the
-- session waits outside a transaction, at most once a second: each reading adds what came
-- since the last one to the session's sums (settings of the session). A row of the marker
-- table, read at each reading, tells whether the figures were added to the totals since:
-- then all the session has are new.
CREATE TABLE IF NOT EXISTS oracompat.sess_io_marker (n integer);
INSERT INTO oracompat.sess_io_marker SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM oracompat.sess_io_marker);
GRANT SELECT ON oracompat.sess_io_marker TO PUBLIC;

CREATE OR REPLACE FUNCTION oracompat.session_io(OUT block_gets bigint, OUT consistent_gets bigint,
                                                OUT physical_reads bigint, OUT block_changes bigint)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    marker bigint;
    kept bigint[] := coalesce(nullif(current_setting('tavr.sess_io', true), '')::bigint[], '{0,0,0,0,0,0,0}');
    now_ bigint[];
    added_to_totals boolean;
BEGIN
    PERFORM n FROM oracompat.sess_io_marker;
    marker := pg_stat_get_xact_blocks_fetched('oracompat.sess_io_marker'::regclass);
    SELECT ARRAY[coalesce(sum(pg_stat_get_xact_blocks_fetched(c.oid)), 0),
                 coalesce(sum(pg_stat_get_xact_blocks_fetched(c.oid) - pg_stat_get_xact_blocks_hit(c.oid)), 0),
                 coalesce(sum(pg_stat_get_xact_tuples_inserted(c.oid) + pg_stat_get_xact_tuples_updated(c.oid)
                              + pg_stat_get_xact_tuples_deleted(c.oid)), 0)]::bigint[]
      INTO now_
      FROM pg_class c;
    -- kept: the sums (reads, physical reads, rows written), the figures last seen, the marker
    added_to_totals := marker <> kept[7] + 1;
    FOR i IN 1 .. 3 LOOP
        kept[i] := kept[i] + now_[i] - CASE WHEN added_to_totals THEN 0 ELSE kept[i + 3] END;
        kept[i + 3] := now_[i];
    END LOOP;
    kept[7] := marker;
    PERFORM set_config('tavr.sess_io', kept::text, false);
    block_gets := kept[3];
    consistent_gets := kept[1];
    physical_reads := kept[2];
    block_changes := kept[3];
END
$$;

CREATE OR REPLACE VIEW oracompat.v$sess_io AS
SELECT s.sid, coalesce(io.block_gets, 0) AS block_gets, coalesce(io.consistent_gets, 0) AS consistent_gets,
       coalesce(io.physical_reads, 0) AS physical_reads, coalesce(io.block_changes, 0) AS block_changes,
       0::bigint AS consistent_changes
  FROM oracompat.v$session s
  LEFT JOIN LATERAL (SELECT * FROM oracompat.session_io() WHERE s.sid = pg_backend_pid()) io ON true;

CREATE OR REPLACE VIEW oracompat.v$parameter AS
SELECT p.num, p.name, p.type, p.value, p.value AS display_value, p.isdefault,
       'FALSE'::text AS isses_modifiable, 'IMMEDIATE'::text AS issys_modifiable,
       'FALSE'::text AS ismodified, 'FALSE'::text AS isadjusted, p.description
  FROM oracompat.parameters p
UNION ALL
SELECT 0, 'compatible', 2, oracompat.setting('RELEASE'), oracompat.setting('RELEASE'), 'FALSE',
       'FALSE', 'FALSE', 'FALSE', 'FALSE', 'Database will be completely compatible with this software version';

-- The banner lines of the release chosen for this database.
CREATE OR REPLACE VIEW oracompat.v$version AS
WITH r AS (SELECT oracompat.setting('RELEASE') AS rel, oracompat.release_major() AS major)
SELECT b.banner
  FROM r CROSS JOIN LATERAL (VALUES
    (1, CASE WHEN r.major >= 12 THEN format('Oracle Database %sc Enterprise Edition Release %s - Production', r.major, r.rel)
             WHEN r.major >= 10 THEN format('Oracle Database %sg Enterprise Edition Release %s - Production', r.major, r.rel)
             ELSE format('Oracle%si Enterprise Edition Release %s - Production', r.major, r.rel) END),
    (2, format('PL/SQL Release %s - Production', r.rel)),
    (3, format('CORE	%s	Production', r.rel)),
    (4, format('TNS for Linux: Version %s - Production', r.rel)),
    (5, format('NLSRTL Version %s - Production', r.rel))) AS b(n, banner)
 ORDER BY b.n;

-- Rollback segments on line (recorded values).
CREATE OR REPLACE VIEW oracompat.v$rollname AS
SELECT usn, name FROM oracompat.rollback_segments WHERE status = 'ONLINE';

CREATE OR REPLACE VIEW oracompat.v$rollstat AS
SELECT usn, 0 AS latch, 2 AS extents, rssize, 0::bigint AS writes, 0 AS xacts, 0::bigint AS gets, 0::bigint AS waits,
       optsize, rssize AS hwmsize, 0 AS shrinks, 0 AS wraps, 0 AS extends, 0::bigint AS aveshrink,
       0::bigint AS aveactive, status, NULL::integer AS curext, NULL::integer AS curblk
  FROM oracompat.rollback_segments WHERE status = 'ONLINE';

-- orafce keeps one set of pipes for the whole server; Oracle one per database. A pipe's
-- name is kept with the number of its database in front, and only the pipes of the
-- current database are seen.
CREATE OR REPLACE FUNCTION oracompat.pipe_prefix() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oid::text || '$' FROM pg_database WHERE datname = current_database() $$;

CREATE OR REPLACE FUNCTION oracompat.pipe_key(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.pipe_prefix() || p_name $$;

-- The pipes of this database under their Oracle names.
CREATE OR REPLACE VIEW oracompat.database_pipes AS
SELECT substr(p.name, length(oracompat.pipe_prefix()) + 1)::varchar AS name, p.items, p.size, p."limit", p.private,
       p.owner
  FROM dbms_pipe.db_pipes p
 WHERE p.name::text LIKE oracompat.pipe_prefix() || '%';
GRANT SELECT ON dbms_pipe.db_pipes, oracompat.database_pipes TO PUBLIC;

-- The pipes of the database. A private pipe belongs to the user who created it; a pipe
-- whose owner is no user of this database keeps an owner number no user has.
CREATE OR REPLACE VIEW oracompat.v$db_pipes AS
SELECT CASE WHEN p.private THEN coalesce((SELECT u.user_id::bigint FROM oracompat.ora_users u WHERE u.username = p.owner),
                                         2000000000 + abs(hashtext(p.owner::text) % 100000000)) END AS ownerid,
       p.name::text AS name, CASE WHEN p.private THEN 'PRIVATE' ELSE 'PUBLIC' END AS type,
       coalesce(p.size, 0) AS pipe_size
  FROM oracompat.database_pipes p;

DO $$
DECLARE
    v text;
BEGIN
    FOREACH v IN ARRAY ARRAY['v$session', 'gv$session', 'v$sess_io', 'v$parameter', 'v$version', 'v$rollname',
                             'v$rollstat', 'v$db_pipes'] LOOP
        EXECUTE format('GRANT SELECT ON oracompat.%I TO PUBLIC', v);
    END LOOP;
END
$$;

-- UID and USERENV of the session.
CREATE OR REPLACE FUNCTION oracompat.uid() RETURNS bigint
LANGUAGE sql STABLE AS $$ SELECT oid::bigint FROM pg_roles WHERE rolname = current_user $$;

-- SYS_CONTEXT of the session: the parameters of namespace USERENV (an unknown one is
-- ORA-02003), for other namespaces the attributes the session set in that application
-- context; at most p_length characters (256 unless given).
CREATE OR REPLACE FUNCTION oracompat.sys_context(p_namespace text, p_parameter text, p_length numeric DEFAULT 256)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    s record;
    v text;
BEGIN
    IF upper(p_namespace) <> 'USERENV' THEN
        RETURN substr(oracompat.context_value(p_namespace, p_parameter), 1,
                      greatest(least(coalesce(p_length, 256), 4000), 1)::integer);
    END IF;
    SELECT * INTO s FROM oracompat.v$session WHERE sid = pg_backend_pid();
    SELECT p.value INTO v
      FROM (VALUES ('SESSION_USER', session_user::text),
                   ('SESSION_USERID', (SELECT oid::text FROM pg_roles WHERE rolname = session_user)),
                   ('CURRENT_USER', current_user::text),
                   ('CURRENT_USERID', (SELECT oid::text FROM pg_roles WHERE rolname = current_user)),
                   ('CURRENT_SCHEMA', upper(current_schema())),
                   ('CURRENT_SCHEMAID', (SELECT nspowner::text FROM pg_namespace WHERE nspname = current_schema())),
                   ('DB_NAME', upper(current_database())),
                   ('DB_UNIQUE_NAME', upper(current_database())),
                   ('SERVICE_NAME', upper(current_database())),
                   ('INSTANCE_NAME', lower(current_database())),
                   ('DB_DOMAIN', NULL),
                   ('HOST', s.machine),
                   ('SERVER_HOST', 'localhost'),
                   ('IP_ADDRESS', host(inet_client_addr())),
                   ('OS_USER', s.osuser),
                   ('TERMINAL', s.terminal),
                   ('SID', pg_backend_pid()::text),
                   ('SESSIONID', pg_backend_pid()::text),
                   ('INSTANCE', '1'),
                   ('MODULE', s.module),
                   ('ACTION', s.action),
                   ('CLIENT_INFO', s.client_info),
                   ('CLIENT_IDENTIFIER', nullif(current_setting('tavr_ctx.client_identifier', true), '')),
                   ('ISDBA', CASE WHEN (SELECT rolsuper FROM pg_roles WHERE rolname = session_user)
                                  THEN 'TRUE' ELSE 'FALSE' END),
                   ('AUTHENTICATION_METHOD', 'PASSWORD'),
                   ('LANG', 'US'),
                   ('LANGUAGE', 'AMERICAN_AMERICA.AL32UTF8'),
                   ('NLS_TERRITORY', 'AMERICA'),
                   ('NLS_CALENDAR', 'GREGORIAN'),
                   ('NLS_CURRENCY', '$'),
                   ('NLS_SORT', 'BINARY'),
                   ('NLS_DATE_LANGUAGE', 'AMERICAN'),
                   ('NLS_DATE_FORMAT', coalesce(nullif(current_setting('orafce.nls_date_format', true), ''),
                                                'DD.MM.YYYY'))) AS p(name, value)
     WHERE p.name = upper(p_parameter);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-02003: invalid USERENV parameter' USING ERRCODE = '22023';
    END IF;
    RETURN substr(v, 1, greatest(least(coalesce(p_length, 256), 4000), 1)::integer);
END
$$;

-- USERENV(parameter): the parameters SYS_CONTEXT gives and the schema's number.
CREATE OR REPLACE FUNCTION oracompat.userenv(p_parameter text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE upper(p_parameter)
               WHEN 'SCHEMAID' THEN (SELECT nspowner::text FROM pg_namespace WHERE nspname = current_schema())
               ELSE oracompat.sys_context('USERENV', p_parameter)
           END
$$;

-- SYS.OBJ$ and SYS.ERROR$ as far as the programs read them: the objects with their
-- owner, type number and times, and the compile errors of the PL/SQL units.
CREATE SCHEMA IF NOT EXISTS sys;
GRANT USAGE ON SCHEMA sys TO PUBLIC;

CREATE OR REPLACE VIEW sys.obj$ AS
SELECT o.object_id AS "obj#", NULL::bigint AS "dataobj#", u.user_id::bigint AS "owner#", o.object_name AS name,
       1 AS "namespace", NULL::text AS subname,
       CASE o.object_type WHEN 'INDEX' THEN 1 WHEN 'TABLE' THEN 2 WHEN 'VIEW' THEN 4 WHEN 'SEQUENCE' THEN 6
                          WHEN 'PROCEDURE' THEN 7 WHEN 'FUNCTION' THEN 8 WHEN 'PACKAGE' THEN 9
                          WHEN 'PACKAGE BODY' THEN 11 WHEN 'TRIGGER' THEN 12 WHEN 'TYPE' THEN 13
                          WHEN 'TYPE BODY' THEN 14 WHEN 'MATERIALIZED VIEW' THEN 42 ELSE 0 END AS "type#",
       o.created AS ctime, o.last_ddl_time AS mtime, o.last_ddl_time AS stime,
       CASE WHEN o.status = 'VALID' THEN 1 ELSE 5 END AS status, 0 AS flags
  FROM oracompat.dba_objects o
  JOIN oracompat.ora_users u ON u.username = o.owner;

CREATE OR REPLACE VIEW sys.error$ AS
SELECT u.object_id AS "obj#", e.sequence AS "sequence#", e.line, e.position AS "position#",
       length(e.text) AS textlength, e.text, CASE WHEN e.attribute = 'WARNING' THEN 1 ELSE 0 END AS property,
       e.message_number AS "error#"
  FROM oracompat.plsql_errors e
  JOIN oracompat.plsql_units u ON u.owner = e.owner AND u.name = e.name AND u.type = e.type;

GRANT SELECT ON sys.obj$, sys.error$ TO PUBLIC;
