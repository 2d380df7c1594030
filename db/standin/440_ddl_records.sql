-- The Oracle data definition that PostgreSQL has no statement for, as procedures that keep
-- the records the dictionary shows: constraints disabled and enabled again, system
-- privileges granted and revoked, ALTER SYSTEM SET and the restricted session.

-- Raises ORA-01031 unless the session's user holds the system privilege (a superuser
-- holds them all).
CREATE OR REPLACE FUNCTION oracompat.require_sys_priv(p_privilege text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = session_user)
       AND NOT oracompat.has_sys_priv(session_user::text, p_privilege) THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
END
$$;

-- The relation owner.name (only a table when p_tables_only); ORA-00942 when there is none.
-- A name as the dictionary spells it (a quoted mixed-case name) is found before its upper case.
CREATE OR REPLACE FUNCTION oracompat.existing_relation(p_owner text, p_name text, p_tables_only boolean DEFAULT false)
RETURNS oracompat.ora_relations
LANGUAGE plpgsql STABLE AS $$
DECLARE
    r oracompat.ora_relations;
BEGIN
    SELECT * INTO r FROM oracompat.ora_relations x
     WHERE x.owner = p_owner AND x.name IN (p_name, upper(p_name)) AND (NOT p_tables_only OR x.relkind IN ('r', 'p'))
     ORDER BY x.name = p_name DESC
     LIMIT 1;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = '42P01';
    END IF;
    RETURN r;
END
$$;

-- The table owner.table for ALTER TABLE by the session's user: a table owned by the user or
-- by a role it belongs to, any other only with ALTER ANY TABLE (else ORA-01031).
CREATE OR REPLACE FUNCTION oracompat.table_to_alter(p_owner text, p_table text) RETURNS oracompat.ora_relations
LANGUAGE plpgsql STABLE AS $$
DECLARE
    r oracompat.ora_relations;
BEGIN
    r := oracompat.existing_relation(upper(p_owner), p_table, true);
    IF NOT pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = r.rel), 'USAGE') THEN
        PERFORM oracompat.require_sys_priv('ALTER ANY TABLE');
    END IF;
    RETURN r;
END
$$;

-- ALTER TABLE owner.table DISABLE CONSTRAINT name: the constraint is dropped and its
-- definition kept (without NOT VALID: enabling it again validates it unless asked not to),
-- so the dictionary shows it DISABLED and rows that break it get in.
CREATE OR REPLACE PROCEDURE oracompat.disable_constraint(p_owner text, p_table text, p_constraint text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r record;
    c record;
    k record;
BEGIN
    r := oracompat.table_to_alter(p_owner, p_table);
    SELECT * INTO c FROM pg_constraint x WHERE x.conrelid = r.rel AND upper(x.conname) = upper(p_constraint);
    IF NOT FOUND THEN
        IF EXISTS (SELECT 1 FROM oracompat.disabled_constraints d
                    WHERE d.table_oid = r.rel AND d.constraint_name = upper(p_constraint)) THEN
            RETURN; -- disabled already
        END IF;
        RAISE EXCEPTION 'ORA-02431: cannot disable constraint (%) - no such constraint', upper(p_constraint)
            USING ERRCODE = '42704';
    END IF;
    IF c.contype IN ('p', 'u') AND EXISTS (SELECT 1 FROM pg_constraint f
                                            WHERE f.contype = 'f' AND f.confrelid = r.rel AND f.conindid = c.conindid) THEN
        RAISE EXCEPTION 'ORA-02297: cannot disable constraint (%.%) - dependencies exist', r.owner, upper(c.conname)
            USING ERRCODE = '2BP01';
    END IF;
    SELECT * INTO k FROM oracompat.ora_constraints x WHERE x.owner = r.owner AND x.table_name = r.name
       AND x.constraint_name = upper(c.conname);
    INSERT INTO oracompat.disabled_constraints (owner, constraint_name, constraint_type, table_name, table_oid,
                                                pg_name, definition, columns, search_condition, r_owner,
                                                r_constraint_name, delete_rule)
    VALUES (r.owner, upper(c.conname), k.constraint_type, r.name, r.rel, c.conname,
            regexp_replace(pg_get_constraintdef(c.oid), ' NOT VALID$', ''),
            k.columns, k.search_condition, k.r_owner, k.r_constraint_name, k.delete_rule);
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', r.rel::regclass, c.conname);
END
$$;

-- ALTER TABLE owner.table ENABLE [VALIDATE | NOVALIDATE] CONSTRAINT name: the kept
-- definition is validated against the rows again; a row that breaks it fails the statement
-- as on Oracle. With NOVALIDATE (p_validate false) a check or foreign key leaves the rows
-- there are unchecked (NOT VALIDATED); a key's unique index takes no duplicate, so a
-- primary or unique key is validated all the same. ENABLE VALIDATE of an enabled constraint
-- that is not validated validates it.
DROP PROCEDURE IF EXISTS oracompat.enable_constraint(text, text, text);
CREATE OR REPLACE PROCEDURE oracompat.enable_constraint(p_owner text, p_table text, p_constraint text,
                                                        p_validate boolean DEFAULT true)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r record;
    d oracompat.disabled_constraints;
    c record;
    full_name text;
BEGIN
    r := oracompat.table_to_alter(p_owner, p_table);
    SELECT * INTO d FROM oracompat.disabled_constraints x
     WHERE x.table_oid = r.rel AND x.constraint_name = upper(p_constraint);
    full_name := r.owner || '.' || upper(p_constraint);
    BEGIN
        IF FOUND THEN
            EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s%s', r.rel::regclass, d.pg_name, d.definition,
                           CASE WHEN NOT p_validate AND d.constraint_type IN ('C', 'R') THEN ' NOT VALID' ELSE '' END);
            DELETE FROM oracompat.disabled_constraints x
             WHERE x.table_oid = d.table_oid AND x.constraint_name = d.constraint_name;
            RETURN;
        END IF;
        SELECT x.conname, x.convalidated INTO c FROM pg_constraint x
         WHERE x.conrelid = r.rel AND upper(x.conname) = upper(p_constraint);
        IF NOT FOUND THEN
            RAISE EXCEPTION 'ORA-02430: cannot enable constraint (%) - no such constraint', upper(p_constraint)
                USING ERRCODE = '42704';
        END IF;
        IF p_validate AND NOT c.convalidated THEN
            EXECUTE format('ALTER TABLE %s VALIDATE CONSTRAINT %I', r.rel::regclass, c.conname);
        END IF;
    EXCEPTION
        WHEN foreign_key_violation THEN
            RAISE EXCEPTION 'ORA-02298: cannot validate (%) - parent keys not found', full_name USING ERRCODE = '23503';
        WHEN unique_violation THEN
            RAISE EXCEPTION 'ORA-02299: cannot validate (%) - duplicate keys found', full_name USING ERRCODE = '23505';
        WHEN check_violation THEN
            RAISE EXCEPTION 'ORA-02293: cannot validate (%) - check constraint violated', full_name USING ERRCODE = '23514';
    END;
END
$$;

-- GRANT and REVOKE of system privileges (DBA_SYS_PRIVS).
CREATE OR REPLACE PROCEDURE oracompat.grant_sys_priv(p_grantee text, p_privilege text, p_admin_option boolean DEFAULT false)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_priv text := upper(regexp_replace(btrim(p_privilege), '\s+', ' ', 'g'));
BEGIN
    IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = session_user)
       AND NOT EXISTS (SELECT 1 FROM oracompat.sys_privs s WHERE s.grantee = session_user::text
                          AND s.privilege = v_priv AND s.admin_option = 'YES') THEN
        PERFORM oracompat.require_sys_priv('GRANT ANY PRIVILEGE');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_grantee) THEN
        RAISE EXCEPTION 'ORA-01917: user or role ''%'' does not exist', p_grantee USING ERRCODE = '42704';
    END IF;
    INSERT INTO oracompat.sys_privs (grantee, privilege, admin_option)
    VALUES (p_grantee, v_priv, CASE WHEN p_admin_option THEN 'YES' ELSE 'NO' END)
    ON CONFLICT (grantee, privilege) DO UPDATE
        SET admin_option = CASE WHEN p_admin_option THEN 'YES' ELSE oracompat.sys_privs.admin_option END;
    IF v_priv = 'RESTRICTED SESSION' THEN
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), p_grantee);
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.revoke_sys_priv(p_grantee text, p_privilege text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_priv text := upper(regexp_replace(btrim(p_privilege), '\s+', ' ', 'g'));
BEGIN
    IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = session_user)
       AND NOT EXISTS (SELECT 1 FROM oracompat.sys_privs s WHERE s.grantee = session_user::text
                          AND s.privilege = v_priv AND s.admin_option = 'YES') THEN
        PERFORM oracompat.require_sys_priv('GRANT ANY PRIVILEGE');
    END IF;
    DELETE FROM oracompat.sys_privs s WHERE s.grantee = p_grantee AND s.privilege = v_priv;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-01952: system privileges not granted to ''%''', p_grantee USING ERRCODE = '42704';
    END IF;
    IF v_priv = 'RESTRICTED SESSION' AND oracompat.setting('RESTRICTED') = 'Y' THEN
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), p_grantee);
    END IF;
END
$$;

-- ALTER SYSTEM SET name = value: the recorded parameter of V$PARAMETER.
CREATE OR REPLACE PROCEDURE oracompat.alter_system_set(p_name text, p_value text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('ALTER SYSTEM');
    UPDATE oracompat.parameters SET value = btrim(p_value, ''''), isdefault = 'FALSE' WHERE name = lower(btrim(p_name));
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-02065: illegal option for ALTER SYSTEM' USING ERRCODE = '42601';
    END IF;
END
$$;

-- ALTER SYSTEM ENABLE | DISABLE RESTRICTED SESSION. While the database is restricted, only
-- users holding RESTRICTED SESSION (directly or through a role) may log on; sessions
-- already logged on stay.
CREATE OR REPLACE PROCEDURE oracompat.set_restricted_session(p_enable boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    u record;
BEGIN
    PERFORM oracompat.require_sys_priv('ALTER SYSTEM');
    IF p_enable THEN
        FOR u IN SELECT r.rolname FROM pg_roles r
                  WHERE r.rolcanlogin AND oracompat.has_sys_priv(r.rolname::text, 'RESTRICTED SESSION') LOOP
            EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), u.rolname);
        END LOOP;
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    ELSE
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO PUBLIC', current_database());
    END IF;
    UPDATE oracompat.settings SET value = CASE WHEN p_enable THEN 'Y' ELSE 'N' END WHERE name = 'RESTRICTED';
END
$$;

-- The registry's writers, for CREATE [OR REPLACE] of a PL/SQL unit and its DROP. p_source
-- is the unit as Oracle keeps it (from the word PROCEDURE, FUNCTION, PACKAGE or TRIGGER
-- on); p_errors the compile errors as a JSON array of objects with line, position, text
-- and optionally message_number and attribute. A unit with errors is INVALID. Replacing a
-- unit keeps its creation time.
CREATE OR REPLACE PROCEDURE oracompat.record_plsql_unit(p_owner text, p_name text, p_type text, p_source text,
    p_errors jsonb DEFAULT '[]', p_table_owner text DEFAULT NULL, p_table_name text DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_type text := upper(p_type);
    v_old_source text;
BEGIN
    IF session_user::text <> p_owner THEN
        PERFORM oracompat.require_sys_priv(CASE WHEN v_type = 'TRIGGER' THEN 'CREATE ANY TRIGGER'
                                                ELSE 'CREATE ANY PROCEDURE' END);
    END IF;
    SELECT u.source INTO v_old_source FROM oracompat.plsql_units u
     WHERE u.owner = p_owner AND u.name = p_name AND u.type = v_type;
    INSERT INTO oracompat.plsql_units AS u (owner, name, type, source, status, table_owner, table_name)
    VALUES (p_owner, p_name, v_type, p_source,
            CASE WHEN jsonb_array_length(coalesce(p_errors, '[]')) > 0 THEN 'INVALID' ELSE 'VALID' END,
            p_table_owner, p_table_name)
    ON CONFLICT (owner, name, type) DO UPDATE
        SET source = excluded.source, status = excluded.status, last_ddl_time = date_trunc('second', localtimestamp),
            table_owner = excluded.table_owner, table_name = excluded.table_name;
    DELETE FROM oracompat.plsql_errors e WHERE e.owner = p_owner AND e.name = p_name AND e.type = v_type;
    INSERT INTO oracompat.plsql_errors (owner, name, type, sequence, line, position, text, attribute, message_number)
    SELECT p_owner, p_name, v_type, x.n::integer, (x.e ->> 'line')::integer, (x.e ->> 'position')::integer,
           x.e ->> 'text', coalesce(x.e ->> 'attribute', 'ERROR'), coalesce((x.e ->> 'message_number')::integer, 0)
      FROM jsonb_array_elements(coalesce(p_errors, '[]')) WITH ORDINALITY AS x(e, n);
    -- what uses a changed unit is INVALID
    IF v_old_source IS DISTINCT FROM p_source THEN
        CALL oracompat.invalidate_unit_users(p_owner, p_name, v_type);
    END IF;
END
$$;

-- DROP of a unit; dropping a package drops its body too.
CREATE OR REPLACE PROCEDURE oracompat.drop_plsql_unit(p_owner text, p_name text, p_type text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    IF session_user::text <> p_owner THEN
        PERFORM oracompat.require_sys_priv(CASE WHEN upper(p_type) = 'TRIGGER' THEN 'DROP ANY TRIGGER'
                                                ELSE 'DROP ANY PROCEDURE' END);
    END IF;
    CALL oracompat.invalidate_unit_users(p_owner, p_name, p_type);
    DELETE FROM oracompat.plsql_units u
     WHERE u.owner = p_owner AND u.name = p_name
       AND (u.type = upper(p_type) OR (upper(p_type) = 'PACKAGE' AND u.type = 'PACKAGE BODY'));
END
$$;
