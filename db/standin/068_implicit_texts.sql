-- Oracle turns a number, a date or an interval into text where text is wanted: as an operand
-- of || and as the text a character function works on. A number is written as TO_CHAR writes
-- it, a date after NLS_DATE_FORMAT, an interval of days and seconds as +DDDDDDDDD HH:MI:SS.FFFFFF
-- and one of years and months as +YYYYYYYYY-MM (the forms of a difference of timestamps and of
-- years and months).
CREATE OR REPLACE FUNCTION oracompat.interval_text(i interval) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    months integer := extract(year FROM i)::integer * 12 + extract(month FROM i)::integer;
    total numeric;
    seconds numeric;
BEGIN
    IF i IS NULL THEN
        RETURN NULL;
    END IF;
    IF months <> 0 THEN
        IF extract(day FROM i) <> 0 OR i::time <> '00:00' THEN
            RAISE EXCEPTION 'ORA-03001: unimplemented feature' USING ERRCODE = '0A000';
        END IF;
        RETURN CASE WHEN months < 0 THEN '-' ELSE '+' END || pg_catalog.lpad((abs(months) / 12)::text, 9, '0') || '-'
               || pg_catalog.lpad((abs(months) % 12)::text, 2, '0');
    END IF;
    total := extract(epoch FROM i);
    seconds := abs(total);
    RETURN CASE WHEN total < 0 THEN '-' ELSE '+' END
           || pg_catalog.lpad(pg_catalog.floor(seconds / 86400)::text, 9, '0') || ' '
           || pg_catalog.lpad(pg_catalog.floor(pg_catalog.mod(seconds, 86400) / 3600)::text, 2, '0') || ':'
           || pg_catalog.lpad(pg_catalog.floor(pg_catalog.mod(seconds, 3600) / 60)::text, 2, '0') || ':'
           || pg_catalog.to_char(pg_catalog.mod(seconds, 60), 'FM00.000000');
END
$$;
CREATE OR REPLACE FUNCTION oracompat.to_char(i interval) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracompat.interval_text(i) $$;
CREATE OR REPLACE FUNCTION oracompat.text_of(i interval) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracompat.interval_text(i) $$;
CREATE OR REPLACE FUNCTION oracompat.text_of(d oracle.date) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT oracompat.to_char(d::timestamp) $$;
CREATE OR REPLACE FUNCTION oracompat.text_of(d date) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT oracompat.to_char(d::timestamp) $$;
-- (a timestamp would otherwise be taken for a date)
CREATE OR REPLACE FUNCTION oracompat.text_of(t timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT t::text $$;
GRANT EXECUTE ON FUNCTION oracompat.interval_text(interval), oracompat.to_char(interval), oracompat.text_of(interval),
    oracompat.text_of(oracle.date), oracompat.text_of(date), oracompat.text_of(timestamp) TO PUBLIC;

-- The character functions on a number, a date, an interval or a timestamp: the value as text
-- (a timestamp in the server's form YYYY-MM-DD HH24:MI:SS.FF, as || writes it), then the
-- function on text that the name finds for the other arguments.
DO $$
DECLARE
    f record;
    conversion record;
    params text;
    args text;
BEGIN
    FOR f IN
        SELECT DISTINCT ON (p.proname, r.rest) p.proname AS name, n.nspname AS schema, p.prorettype::regtype AS result,
               r.rest, p.pronargs AS nargs
          FROM pg_proc p
          JOIN pg_namespace n ON n.oid = p.pronamespace
         CROSS JOIN LATERAL (SELECT ARRAY(SELECT format_type(t, NULL)
                                            FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY u(t, i)
                                           WHERE i > 1 ORDER BY i) AS rest) r
         WHERE p.proname IN ('upper', 'lower', 'initcap', 'length', 'ascii', 'replace', 'translate', 'instr', 'substr',
                             'lpad', 'rpad', 'regexp_replace', 'regexp_substr', 'regexp_instr',
                             'regexp_count', 'regexp_like')
           AND n.nspname IN ('oracompat', 'oracle', 'pg_catalog')
           AND p.prokind = 'f' AND p.proargtypes[0] = 'text'::regtype
           AND r.rest <@ ARRAY['text', 'integer', 'double precision']
         ORDER BY p.proname, r.rest, array_position(ARRAY['oracompat', 'oracle', 'pg_catalog']::name[], n.nspname)
    LOOP
        FOR conversion IN VALUES ('numeric', 'oracompat.number_text($1)'), ('oracle.date', 'oracompat.to_char($1::timestamp)'),
                                 ('interval', 'oracompat.interval_text($1)'), ('timestamp', 'oracompat.text_of($1)') LOOP
            params := array_to_string(conversion.column1 || f.rest, ', ');
            args := array_to_string(conversion.column2 || ARRAY(SELECT '$' || i FROM generate_series(2, f.nargs) i), ', ');
            EXECUTE format('CREATE OR REPLACE FUNCTION oracompat.%I(%s) RETURNS %s LANGUAGE sql STABLE PARALLEL SAFE AS %L',
                           f.name, params, f.result, format('SELECT %I.%I(%s)', f.schema, f.name, args));
            EXECUTE format('GRANT EXECUTE ON FUNCTION oracompat.%I(%s) TO PUBLIC', f.name, params);
        END LOOP;
    END LOOP;
END
$$;
