-- Object privileges as Oracle has them: GRANT and REVOKE of table and EXECUTE rights run
-- through DBMS_SQL or through the business system's DODELIPRAVICE, the privilege views
-- that show them, and the role ZDR the rights are usually given to.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ZDR') THEN
        CREATE ROLE "ZDR" NOLOGIN;
    END IF;
END
$$;

-- The grantee of an ACL entry as Oracle names it.
CREATE OR REPLACE FUNCTION oracompat.acl_grantee(p_oid oid) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_oid = 0 THEN 'PUBLIC' ELSE pg_get_userbyid(p_oid)::text END
$$;

-- Object privileges: those on relations, and EXECUTE on stand-alone routines and on
-- packages (a package counts as granted when one of its members is). PostgreSQL's own
-- defaults (the owner's rights, EXECUTE for PUBLIC on routines) are not grants.
CREATE OR REPLACE VIEW oracompat.dba_tab_privs AS
SELECT oracompat.acl_grantee(a.grantee) AS grantee, r.owner, r.name AS table_name,
       oracompat.acl_grantee(a.grantor) AS grantor, a.privilege_type AS privilege,
       CASE WHEN a.is_grantable THEN 'YES' ELSE 'NO' END AS grantable, 'NO'::text AS hierarchy
  FROM oracompat.ora_relations r
  JOIN pg_class c ON c.oid = r.rel
 CROSS JOIN LATERAL aclexplode(c.relacl) a
 WHERE a.grantee <> c.relowner
   AND a.privilege_type IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'REFERENCES')
UNION
SELECT oracompat.acl_grantee(a.grantee), p.owner, coalesce(p.package_name, p.object_name),
       oracompat.acl_grantee(a.grantor), 'EXECUTE', CASE WHEN a.is_grantable THEN 'YES' ELSE 'NO' END, 'NO'
  FROM oracompat.ora_routines p
  JOIN pg_proc f ON f.oid = p.proc
 CROSS JOIN LATERAL aclexplode(f.proacl) a
 WHERE a.grantee <> f.proowner
   AND (a.grantee, a.privilege_type) NOT IN (SELECT d.grantee, d.privilege_type
                                               FROM aclexplode(acldefault('f', f.proowner)) d);

CREATE OR REPLACE VIEW oracompat.all_tab_privs AS
SELECT grantor, grantee, owner AS table_schema, table_name, privilege, grantable, hierarchy
  FROM oracompat.dba_tab_privs
 WHERE grantee IN (current_user::text, 'PUBLIC') OR owner = current_user OR grantor = current_user;

CREATE OR REPLACE VIEW oracompat.user_tab_privs AS
SELECT grantee, owner, table_name, grantor, privilege, grantable, hierarchy
  FROM oracompat.dba_tab_privs
 WHERE current_user::text IN (grantee, owner, grantor);

CREATE OR REPLACE VIEW oracompat.user_tab_privs_made AS
SELECT grantee, table_name, grantor, privilege, grantable, hierarchy
  FROM oracompat.dba_tab_privs
 WHERE owner = current_user;

GRANT SELECT ON oracompat.dba_tab_privs, oracompat.all_tab_privs, oracompat.user_tab_privs,
                oracompat.user_tab_privs_made TO PUBLIC;

-- An Oracle name of a statement: "QUOTED" as written, else upper-cased.
CREATE OR REPLACE FUNCTION oracompat.oracle_name(p_name text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_name LIKE '"%"' THEN replace(substr(p_name, 2, length(p_name) - 2), '""', '"')
                ELSE upper(p_name) END
$$;

-- GRANT privileges ON [owner.]object TO grantee, REVOKE privileges ON [owner.]object FROM
-- grantee, run as the current user (the owner inside a definer's procedure), with Oracle's
-- errors: EXECUTE on tables and sequences and table rights on routines are refused, the
-- object and the grantee must exist, only the owner grants, and a revoke of a right that
-- was not given fails.
CREATE OR REPLACE PROCEDURE oracompat.execute_object_privilege(p_statement text)
LANGUAGE plpgsql AS $$
DECLARE
    ident constant text := '("(?:[^"]|"")+"|[A-Za-z][A-Za-z0-9_$#]*)';
    m text[];
    v_action text;
    v_privs text[];
    v_owner text;
    v_name text;
    v_grantee text;
    v_grantee_oid oid;
    v_rel record;
    v_rel_oid oid;
    v_routines oid[];
    v_owner_oid oid;
    v_pg_privs text[] := '{}';
    p text;
    v_target text;
    v_who text;
BEGIN
    m := regexp_match(p_statement, '^\s*(GRANT|REVOKE)\s+(.+?)\s+ON\s+(?:' || ident || '\s*\.\s*)?' || ident
                                   || '\s+(TO|FROM)\s+' || ident || '\s*;?\s*$', 'i');
    IF m IS NULL OR (upper(m[1]) = 'GRANT') <> (upper(m[5]) = 'TO') THEN
        RAISE EXCEPTION 'ORA-00900: invalid SQL statement' USING ERRCODE = '42601';
    END IF;
    v_action := upper(m[1]);
    v_owner := coalesce(oracompat.oracle_name(m[3]), current_user::text);
    v_name := oracompat.oracle_name(m[4]);
    v_grantee := oracompat.oracle_name(m[6]);
    v_privs := ARRAY(SELECT upper(btrim(x)) FROM regexp_split_to_table(m[2], ',') x);
    IF v_privs = ARRAY['ALL PRIVILEGES'] THEN
        v_privs := ARRAY['ALL'];
    END IF;

    IF v_grantee = 'PUBLIC' THEN
        v_grantee_oid := 0;
        v_who := 'PUBLIC';
    ELSE
        SELECT oid INTO v_grantee_oid FROM pg_roles WHERE rolname = v_grantee;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'ORA-01917: user or role ''%'' does not exist', v_grantee USING ERRCODE = '42704';
        END IF;
        v_who := quote_ident(v_grantee);
    END IF;

    SELECT r.rel, r.relkind, c.relowner INTO v_rel
      FROM oracompat.ora_relations r JOIN pg_class c ON c.oid = r.rel
     WHERE r.owner = v_owner AND r.name = v_name AND r.relkind IN ('r', 'p', 'v', 'm', 'f', 'S');
    IF FOUND THEN
        FOREACH p IN ARRAY v_privs LOOP
            IF p = 'EXECUTE' AND v_rel.relkind = 'S' THEN
                RAISE EXCEPTION 'ORA-02205: only SELECT and ALTER privileges are valid for sequences'
                      USING ERRCODE = '42501';
            ELSIF p = 'EXECUTE' THEN
                RAISE EXCEPTION 'ORA-02224: EXECUTE privilege not allowed for tables' USING ERRCODE = '42501';
            ELSIF p = 'ALL' OR (v_rel.relkind = 'S' AND p = 'SELECT')
                  OR (v_rel.relkind <> 'S' AND p IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'REFERENCES')) THEN
                v_pg_privs := v_pg_privs || p;
            ELSIF v_rel.relkind = 'S' AND p = 'ALTER' THEN
                v_pg_privs := v_pg_privs || 'UPDATE'::text;
            ELSE
                RAISE EXCEPTION 'ORA-00990: missing or invalid privilege' USING ERRCODE = '42601';
            END IF;
        END LOOP;
        v_owner_oid := v_rel.relowner;
        v_rel_oid := v_rel.rel;
        v_target := CASE WHEN v_rel.relkind = 'S' THEN 'SEQUENCE ' ELSE 'TABLE ' END || v_rel.rel::regclass::text;
    ELSE
        v_routines := ARRAY(SELECT r.proc FROM oracompat.ora_routines r
                           WHERE r.owner = v_owner
                             AND (r.package_name = v_name OR (r.package_name IS NULL AND r.object_name = v_name)));
        IF cardinality(v_routines) = 0 THEN
            IF EXISTS (SELECT 1 FROM oracompat.plsql_units u WHERE u.owner = v_owner AND u.name = v_name) THEN
                RAISE EXCEPTION 'ORA-04042: procedure, function, package, or package body does not exist'
                      USING ERRCODE = '42883';
            END IF;
            RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = '42P01';
        END IF;
        FOREACH p IN ARRAY v_privs LOOP
            IF p NOT IN ('EXECUTE', 'ALL') THEN
                RAISE EXCEPTION 'ORA-02225: only EXECUTE and DEBUG privileges are valid for procedures'
                      USING ERRCODE = '42501';
            END IF;
        END LOOP;
        v_pg_privs := ARRAY['EXECUTE'];
        -- the Oracle owner's role when it owns one of them (a package may hold a routine of
        -- the administrator's that the owner may grant on)
        SELECT f.proowner INTO v_owner_oid FROM pg_proc f WHERE f.oid = ANY (v_routines)
         ORDER BY f.proowner = to_regrole(quote_ident(v_owner)) DESC LIMIT 1;
    END IF;

    IF NOT pg_has_role(current_user, v_owner_oid, 'USAGE') THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;

    IF v_action = 'REVOKE' AND NOT EXISTS (
            SELECT 1
              FROM (SELECT c.relacl AS acl FROM pg_class c WHERE c.oid = v_rel_oid
                    UNION ALL
                    SELECT f.proacl FROM pg_proc f WHERE f.oid = ANY (v_routines)) o
             CROSS JOIN LATERAL aclexplode(o.acl) a
             WHERE a.grantee = v_grantee_oid
               AND (v_pg_privs = ARRAY['ALL'] OR a.privilege_type = ANY (v_pg_privs))) THEN
        RAISE EXCEPTION 'ORA-01927: cannot REVOKE privileges you did not grant' USING ERRCODE = '42501';
    END IF;

    IF v_routines IS NULL THEN
        EXECUTE format('%s %s ON %s %s %s', v_action, array_to_string(v_pg_privs, ', '), v_target,
                       CASE WHEN v_action = 'GRANT' THEN 'TO' ELSE 'FROM' END, v_who);
    ELSE
        FOR i IN 1 .. cardinality(v_routines) LOOP
            EXECUTE format('%s EXECUTE ON ROUTINE %s %s %s', v_action, v_routines[i]::regprocedure::text,
                           CASE WHEN v_action = 'GRANT' THEN 'TO' ELSE 'FROM' END, v_who);
        END LOOP;
    END IF;
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.execute_object_privilege(text) TO PUBLIC;

-- The business system's procedure that runs a grant statement with its owner's rights, so
-- that another user may hand out rights on the owner's objects.
DO $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['tavn', 'faktur'] LOOP
        EXECUTE format($f$
            CREATE OR REPLACE PROCEDURE %I.dodelipravice(p_stavek varchar)
            LANGUAGE plpgsql SECURITY DEFINER SET search_path = %I, oracompat, oracle, pg_catalog, public AS $p$
            BEGIN
                CALL oracompat.execute_object_privilege(p_stavek);
            END
            $p$
            $f$, s, s);
        EXECUTE format('ALTER PROCEDURE %I.dodelipravice(varchar) OWNER TO %I', s, upper(s));
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', s);
    END LOOP;
END
$$;
