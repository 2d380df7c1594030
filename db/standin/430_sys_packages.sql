-- The server packages owned by SYS, as SYS.package.member: each member of DBMS_JOB,
-- DBMS_SCHEDULER and DBMS_REPAIR is also the routine sys.package$member, which calls the
-- routine of the package's own schema with the same arguments.
DO $$
DECLARE
    p record;
    args text;
    call_args text;
    wrapper text;
BEGIN
    FOR p IN SELECT r.oid, n.nspname, r.proname, r.prokind, r.proargnames, r.proargmodes, r.pronargs,
                    coalesce(cardinality(r.proallargtypes), r.pronargs) AS nall
               FROM pg_proc r
               JOIN pg_namespace n ON n.oid = r.pronamespace
              WHERE n.nspname IN ('dbms_job', 'dbms_scheduler', 'dbms_repair')
              ORDER BY r.oid LOOP
        wrapper := format('sys.%I', p.nspname || '$' || p.proname);
        args := pg_get_function_arguments(p.oid);
        SELECT string_agg(quote_ident(p.proargnames[i]), ', ' ORDER BY i) INTO call_args
          FROM generate_series(1, p.nall) AS i;
        IF p.prokind = 'p' THEN
            EXECUTE format('CREATE OR REPLACE PROCEDURE %s(%s) LANGUAGE plpgsql AS %L', wrapper, args,
                           format('BEGIN CALL %I.%I(%s); END', p.nspname, p.proname, coalesce(call_args, '')));
            EXECUTE format('GRANT EXECUTE ON PROCEDURE %s(%s) TO PUBLIC', wrapper,
                           pg_get_function_identity_arguments(p.oid));
        ELSE
            EXECUTE format('CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql AS %L', wrapper, args,
                           pg_get_function_result(p.oid),
                           format('SELECT %I.%I(%s)', p.nspname, p.proname, coalesce(call_args, '')));
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s(%s) TO PUBLIC', wrapper,
                           pg_get_function_identity_arguments(p.oid));
        END IF;
    END LOOP;
END
$$;
