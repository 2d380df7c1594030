-- The state of packages for the session: each variable's value is the session's setting
-- tavr_pkg.schema$package$name; tavr_pkg.schema$package holds the compile of the package
-- that the values belong to (empty: none yet), tavr_pkg.schema$package$$names the settings
-- of its variables, and tavr_pkg.started the packages the session has started.

-- A package's state forgotten (every package's when p_package is NULL): its next use starts
-- it afresh.
CREATE OR REPLACE PROCEDURE oracompat.clear_package_state(p_schema text, p_package text)
LANGUAGE plpgsql AS $$
DECLARE
    package text;
BEGIN
    FOREACH package IN ARRAY string_to_array(coalesce(current_setting('tavr_pkg.started', true), ''), ',') LOOP
        IF p_package IS NULL OR package = p_schema || '$' || p_package THEN
            PERFORM set_config('tavr_pkg.' || package, '', false);
        END IF;
    END LOOP;
END
$$;

-- At a package's first use in the session, or in its first use after it was compiled again:
-- the initial values and the initialisation part of the compile p_stamp; for state of an
-- earlier compile, Oracle's error (the session clears that state when it reads it).
CREATE OR REPLACE PROCEDURE oracompat.start_package_state(p_schema text, p_package text, p_stamp text)
LANGUAGE plpgsql AS $proc$
DECLARE
    package text := p_schema || '$' || p_package;
    started text := coalesce(current_setting('tavr_pkg.started', true), '');
    init text;
BEGIN
    IF coalesce(current_setting('tavr_pkg.' || package, true), '') <> '' THEN
        RAISE EXCEPTION USING MESSAGE = format(E'ORA-04068: existing state of packages has been discarded\n'
            'ORA-04061: existing state of package body "%s.%s" has been invalidated', upper(p_schema), upper(p_package));
    END IF;
    PERFORM set_config('tavr_pkg.' || package, p_stamp, false);
    IF NOT package = ANY (string_to_array(started, ',')) THEN
        PERFORM set_config('tavr_pkg.started', concat_ws(',', nullif(started, ''), package), false);
    END IF;
    -- the settings of its variables: those with a procedure that sets them
    PERFORM set_config('tavr_pkg.' || package || '$$names', coalesce(string_agg(
                'tavr_pkg.' || package || '$' || substr(p.proname, length(p_package) + 2, length(p.proname) - length(p_package) - 6),
                ','), ''), false)
       FROM pg_proc p
      WHERE p.pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = p_schema)
        AND p.prokind = 'p' AND left(p.proname, length(p_package) + 1) = p_package || '$' AND right(p.proname, 5) = '$$set';
    FOREACH init IN ARRAY ARRAY['$$spec_init', '$$body_init'] LOOP
        IF to_regprocedure(format('%I.%I()', p_schema, p_package || init)) IS NOT NULL THEN
            EXECUTE format('CALL %I.%I()', p_schema, p_package || init);
        END IF;
    END LOOP;
END
$proc$;

-- Every setting of the session's package state with its value, as a JSON object: what a
-- rollback gives back (Oracle's package state is not part of a transaction), with the
-- values of the session's application contexts and its client identifier.
CREATE OR REPLACE FUNCTION oracompat.package_state() RETURNS text
LANGUAGE sql STABLE AS $proc$
    SELECT CASE WHEN coalesce(current_setting('tavr_pkg.started', true), '') = ''
                     AND coalesce(current_setting('tavr_ctx.values', true), '') = ''
                     AND coalesce(current_setting('tavr_ctx.client_identifier', true), '') = '' THEN '{}'
                ELSE json_object_agg(s.name, coalesce(current_setting(s.name, true), ''))::text END
      FROM (SELECT 'tavr_pkg.started' AS name
            UNION SELECT 'tavr_ctx.values'
            UNION SELECT 'tavr_ctx.client_identifier'
            UNION SELECT 'tavr_pkg.' || p FROM unnest(string_to_array(current_setting('tavr_pkg.started', true), ',')) p
            UNION SELECT 'tavr_pkg.' || p || '$$names'
                    FROM unnest(string_to_array(current_setting('tavr_pkg.started', true), ',')) p
            UNION SELECT v FROM unnest(string_to_array(current_setting('tavr_pkg.started', true), ',')) p,
                   unnest(string_to_array(current_setting('tavr_pkg.' || p || '$$names', true), ',')) v) s
$proc$;

CREATE OR REPLACE PROCEDURE oracompat.restore_package_state(p_state text)
LANGUAGE sql AS $$ SELECT set_config(key, value, false) FROM json_each_text(p_state::json) $$;
GRANT EXECUTE ON PROCEDURE oracompat.clear_package_state(text, text), oracompat.start_package_state(text, text, text),
    oracompat.restore_package_state(text) TO PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.package_state() TO PUBLIC;

-- DBMS_SESSION.RESET_PACKAGE: the state of every package of the session forgotten.
CREATE SCHEMA IF NOT EXISTS dbms_session;
CREATE OR REPLACE PROCEDURE dbms_session.reset_package()
LANGUAGE sql AS $$ CALL oracompat.clear_package_state(NULL, NULL) $$;
GRANT USAGE ON SCHEMA dbms_session TO PUBLIC;
GRANT EXECUTE ON PROCEDURE dbms_session.reset_package() TO PUBLIC;
