-- DBMS_UTILITY.FORMAT_CALL_STACK and FORMAT_ERROR_BACKTRACE in Oracle's form: each frame
-- a PL/SQL unit named as Oracle names it (procedure, function, package body or trigger
-- OWNER.NAME, or anonymous block), never the server's routine. Lines are those of the
-- routine the unit runs as; the backtrace lists the units around the handler that asks for it.

-- The Oracle unit of a frame of the server's context (its routine as the context names it,
-- qualified or not, and its argument types): its kind and name, as Oracle's stack shows it;
-- NULL for a frame of the stand-in's own routines.
CREATE OR REPLACE FUNCTION oracompat.call_stack_unit(p_routine text, p_arguments text) RETURNS text
LANGUAGE plpgsql STABLE AS $unit$
DECLARE
    v_schema text;
    v_name text;
    v_kind "char";
BEGIN
    SELECT n.nspname, p.proname, p.prokind INTO v_schema, v_name, v_kind
      FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
     WHERE p.oid = to_regprocedure(p_routine || '(' || p_arguments || ')');
    IF NOT FOUND OR v_schema IN ('oracompat', 'dbms_utility', 'pg_catalog', 'oracle', 'plvstr', 'dbms_output') THEN
        RETURN NULL;
    END IF;
    IF v_schema LIKE 'pg\_temp%' OR v_name LIKE 'tavr\_blk\_%' THEN
        RETURN 'anonymous block';
    END IF;
    v_name := split_part(v_name, '$$', 1); -- a routine declared inside a unit is that unit
    IF v_name LIKE 'tavr\_trg\_%' THEN
        RETURN format('trigger %s.%s', upper(v_schema), upper(substr(v_name, 10)));
    ELSIF strpos(v_name, '$') > 0 THEN
        RETURN format('package body %s.%s', upper(v_schema), upper(split_part(v_name, '$', 1)));
    END IF;
    RETURN format('%s %s.%s', CASE WHEN v_kind = 'p' THEN 'procedure' ELSE 'function' END, upper(v_schema),
                  upper(v_name));
END
$unit$;

-- The frames of a server context (PG_CONTEXT), innermost first:
-- the routine's handle, line and Oracle unit.
CREATE OR REPLACE FUNCTION oracompat.call_stack_frames(p_context text)
RETURNS TABLE (handle text, line integer, unit text)
LANGUAGE sql STABLE AS $$
    SELECT '0x' || to_hex(coalesce(to_regprocedure(f.m[1] || '(' || f.m[2] || ')')::oid, 0)::bigint), f.m[3]::integer,
           oracompat.call_stack_unit(f.m[1], f.m[2])
      FROM regexp_split_to_table(p_context, E'\n') WITH ORDINALITY AS c(text, n)
     CROSS JOIN LATERAL (SELECT regexp_match(c.text, '^PL/pgSQL function (.+?)\((.*)\) line (\d+) at ') AS m) f
     WHERE f.m IS NOT NULL AND oracompat.call_stack_unit(f.m[1], f.m[2]) IS NOT NULL
     ORDER BY c.n
$$;

-- The text of a call stack of a server context, in Oracle's form.
CREATE OR REPLACE FUNCTION oracompat.format_call_stack(p_context text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT E'----- PL/SQL Call Stack -----\n  object      line  object\n  handle    number  name\n'
           || coalesce(string_agg(rpad(f.handle, 12) || lpad(f.line::text, 6) || '  ' || f.unit || E'\n', ''), '')
      FROM oracompat.call_stack_frames(p_context) f
$$;

-- The backtrace of a server context in Oracle's form: one ORA-06512 line a frame, innermost first.
CREATE OR REPLACE FUNCTION oracompat.format_error_backtrace(p_context text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(CASE WHEN f.unit = 'anonymous block' THEN format(E'ORA-06512: at line %s\n', f.line)
                           ELSE format(E'ORA-06512: at "%s", line %s\n', substring(f.unit FROM '\S+$'), f.line) END, '')
      FROM oracompat.call_stack_frames(p_context) f
$$;

CALL oracompat.drop_orafce_routine('dbms_utility.format_call_stack()');
CALL oracompat.drop_orafce_routine('dbms_utility.format_call_stack(text)');
-- The server's context of the caller of the routine that calls this one.
CREATE OR REPLACE FUNCTION oracompat.call_context() RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    v_context text;
BEGIN
    GET DIAGNOSTICS v_context = PG_CONTEXT;
    RETURN v_context;
END
$$;

CREATE OR REPLACE FUNCTION dbms_utility.format_call_stack() RETURNS text
LANGUAGE sql VOLATILE AS $$ SELECT oracompat.format_call_stack(oracompat.call_context()) $$;
-- The backtrace of the units around the exception handler that asks for it.
CREATE OR REPLACE FUNCTION dbms_utility.format_error_backtrace() RETURNS text
LANGUAGE sql VOLATILE AS $$ SELECT oracompat.format_error_backtrace(oracompat.call_context()) $$;
-- The stand-in is one server, never a cluster.
CREATE OR REPLACE FUNCTION dbms_utility.is_cluster_database() RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT false $$;
GRANT EXECUTE ON FUNCTION dbms_utility.is_cluster_database() TO PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.call_stack_unit(text, text), oracompat.call_stack_frames(text), oracompat.call_context(),
    oracompat.format_call_stack(text), oracompat.format_error_backtrace(text), dbms_utility.format_call_stack(),
    dbms_utility.format_error_backtrace() TO PUBLIC;
