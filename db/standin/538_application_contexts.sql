-- Application contexts: CREATE CONTEXT names the package (or routine) that alone may set the
-- context's attributes with DBMS_SESSION.SET_CONTEXT; SYS_CONTEXT reads them. The values
-- belong to the session: they are its setting tavr_ctx.values, a JSON object of namespaces
-- holding objects of attributes (upper case) and values, which the driver keeps across a
-- rollback as Oracle does.
CREATE TABLE IF NOT EXISTS oracompat.application_contexts (
    namespace text PRIMARY KEY,
    schema    text NOT NULL,
    package   text NOT NULL
);
GRANT SELECT ON oracompat.application_contexts TO PUBLIC;

INSERT INTO oracompat.sys_privs (grantee, privilege, admin_option)
VALUES ('DBA', 'CREATE ANY CONTEXT', 'YES'), ('DBA', 'DROP ANY CONTEXT', 'YES')
ON CONFLICT DO NOTHING;

-- CREATE [OR REPLACE] CONTEXT namespace USING [schema.]package: the schema is the session
-- user's when not given.
CREATE OR REPLACE PROCEDURE oracompat.create_context(p_namespace text, p_schema text, p_package text, p_replace boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('CREATE ANY CONTEXT');
    IF NOT p_replace AND EXISTS (SELECT 1 FROM oracompat.application_contexts c WHERE c.namespace = p_namespace) THEN
        RAISE EXCEPTION 'ORA-00955: name is already used by an existing object' USING ERRCODE = '42P07';
    END IF;
    INSERT INTO oracompat.application_contexts (namespace, schema, package)
    VALUES (p_namespace, coalesce(p_schema, session_user::text), p_package)
    ON CONFLICT (namespace) DO UPDATE SET schema = EXCLUDED.schema, package = EXCLUDED.package;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.drop_context(p_namespace text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('DROP ANY CONTEXT');
    DELETE FROM oracompat.application_contexts c WHERE c.namespace = p_namespace;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-04043: object % does not exist', p_namespace USING ERRCODE = '42704';
    END IF;
END
$$;

-- The session's values of every context.
CREATE OR REPLACE FUNCTION oracompat.context_values() RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT coalesce(NULLIF(current_setting('tavr_ctx.values', true), '')::jsonb, '{}'::jsonb)
$$;

-- The value of an attribute of a context the session has set; NULL when it has none.
CREATE OR REPLACE FUNCTION oracompat.context_value(p_namespace text, p_attribute text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT oracompat.context_values() -> upper(p_namespace) ->> upper(p_attribute)
$$;

-- ORA-01031 unless the routine that called DBMS_SESSION (the first frame of the call stack
-- p_context outside it) is of the package the context names.
CREATE OR REPLACE FUNCTION oracompat.require_context_package(p_namespace text, p_context text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_caller text;
BEGIN
    SELECT substring(f.unit FROM '\S+$') INTO v_caller
      FROM oracompat.call_stack_frames(p_context) WITH ORDINALITY AS f(handle, line, unit, n)
     WHERE f.unit NOT LIKE '% DBMS\_SESSION.%'
     ORDER BY f.n
     LIMIT 1;
    IF v_caller IS NULL OR NOT EXISTS (SELECT 1 FROM oracompat.application_contexts c
                                        WHERE c.namespace = upper(p_namespace)
                                          AND c.schema || '.' || c.package = v_caller) THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_session.set_context(namespace text, attribute text, value text, username text DEFAULT NULL,
                                                     client_id text DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    v_context text;
    v_values jsonb := oracompat.context_values();
BEGIN
    GET DIAGNOSTICS v_context = PG_CONTEXT;
    PERFORM oracompat.require_context_package(namespace, v_context);
    v_values := jsonb_set(v_values, ARRAY[upper(namespace)],
                          coalesce(v_values -> upper(namespace), '{}'::jsonb) || jsonb_build_object(upper(attribute), value));
    PERFORM set_config('tavr_ctx.values', v_values::text, false);
END
$$;

-- One attribute of the context forgotten, or all of them when attribute is NULL.
CREATE OR REPLACE PROCEDURE dbms_session.clear_context(namespace text, client_id text DEFAULT NULL,
                                                       attribute text DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    v_context text;
    v_values jsonb := oracompat.context_values();
BEGIN
    GET DIAGNOSTICS v_context = PG_CONTEXT;
    PERFORM oracompat.require_context_package(namespace, v_context);
    IF attribute IS NULL THEN
        v_values := v_values - upper(namespace);
    ELSIF v_values ? upper(namespace) THEN
        v_values := jsonb_set(v_values, ARRAY[upper(namespace)], (v_values -> upper(namespace)) - upper(attribute));
    END IF;
    PERFORM set_config('tavr_ctx.values', v_values::text, false);
END
$$;

-- Every attribute of the context forgotten.
CREATE OR REPLACE PROCEDURE dbms_session.clear_all_context(namespace text)
LANGUAGE plpgsql AS $$
DECLARE
    v_context text;
BEGIN
    GET DIAGNOSTICS v_context = PG_CONTEXT;
    PERFORM oracompat.require_context_package(namespace, v_context);
    PERFORM set_config('tavr_ctx.values', (oracompat.context_values() - upper(namespace))::text, false);
END
$$;

-- The session's client identifier, which SYS_CONTEXT('USERENV', 'CLIENT_IDENTIFIER') gives.
CREATE OR REPLACE PROCEDURE dbms_session.set_identifier(client_id text)
LANGUAGE sql AS $$ SELECT set_config('tavr_ctx.client_identifier', coalesce(client_id, ''), false) $$;
CREATE OR REPLACE PROCEDURE dbms_session.clear_identifier()
LANGUAGE sql AS $$ SELECT set_config('tavr_ctx.client_identifier', '', false) $$;

GRANT EXECUTE ON FUNCTION oracompat.context_values(), oracompat.context_value(text, text),
    oracompat.require_context_package(text, text) TO PUBLIC;
GRANT EXECUTE ON PROCEDURE oracompat.create_context(text, text, text, boolean), oracompat.drop_context(text),
    dbms_session.set_context(text, text, text, text, text), dbms_session.clear_context(text, text, text),
    dbms_session.clear_all_context(text), dbms_session.set_identifier(text), dbms_session.clear_identifier() TO PUBLIC;
