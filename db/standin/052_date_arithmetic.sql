-- Oracle's DATE arithmetic. DATE - DATE is the NUMBER of days between the two, exact to
-- the second (to Oracle's 38 digits: the quotient keeps 44 decimals, so that a difference
-- times 86400 or 24 * 60 gives the whole seconds or minutes back). DATE + n and DATE - n
-- move the date by n days, fractions included, and give a DATE rounded to the second.
-- These operators come before orafce's in the search path of every session.
CREATE OR REPLACE FUNCTION oracompat.date_days_between(a oracle.date, b oracle.date) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.trunc(extract(epoch FROM a::timestamp OPERATOR(pg_catalog.-) b::timestamp), 44)
          OPERATOR(pg_catalog./) 86400 $$;
DROP OPERATOR IF EXISTS oracompat.- (oracle.date, oracle.date);
CREATE OPERATOR oracompat.- (LEFTARG = oracle.date, RIGHTARG = oracle.date, FUNCTION = oracompat.date_days_between);

CREATE OR REPLACE FUNCTION oracompat.date_plus_days(d oracle.date, n numeric) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (d::timestamp OPERATOR(pg_catalog.+)
           (pg_catalog.round(pg_catalog.round(n OPERATOR(pg_catalog.*) 86400, 9))::float8 OPERATOR(pg_catalog.*) interval '1 second'))::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.date_minus_days(d oracle.date, n numeric) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT oracompat.date_plus_days(d, OPERATOR(pg_catalog.-) n) $$;

-- The whole numbers of days: orafce has an operator for each integer type, so each has one here.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint'] LOOP
        EXECUTE format($f$
            CREATE OR REPLACE FUNCTION oracompat.date_plus_days(d oracle.date, n %1$s) RETURNS oracle.date
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
            $b$ SELECT (d::timestamp OPERATOR(pg_catalog.+) (n::float8 OPERATOR(pg_catalog.*) interval '1 day'))::oracle.date $b$;
            CREATE OR REPLACE FUNCTION oracompat.date_minus_days(d oracle.date, n %1$s) RETURNS oracle.date
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
            $b$ SELECT (d::timestamp OPERATOR(pg_catalog.-) (n::float8 OPERATOR(pg_catalog.*) interval '1 day'))::oracle.date $b$;
            $f$, t);
    END LOOP;
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric'] LOOP
        EXECUTE format('DROP OPERATOR IF EXISTS oracompat.+ (oracle.date, %1$s);
                        CREATE OPERATOR oracompat.+ (LEFTARG = oracle.date, RIGHTARG = %1$s, FUNCTION = oracompat.date_plus_days);
                        DROP OPERATOR IF EXISTS oracompat.- (oracle.date, %1$s);
                        CREATE OPERATOR oracompat.- (LEFTARG = oracle.date, RIGHTARG = %1$s, FUNCTION = oracompat.date_minus_days);', t);
    END LOOP;
END
$$;

-- A TIMESTAMP WITH TIME ZONE (SYSTIMESTAMP, CURRENT_TIMESTAMP) moved by n days is a DATE as
-- well: its date and time of day as the session reads them, moved as a DATE moves.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric'] LOOP
        EXECUTE format($f$
            CREATE OR REPLACE FUNCTION oracompat.date_plus_days(d timestamptz, n %1$s) RETURNS oracle.date
            LANGUAGE sql STABLE PARALLEL SAFE AS
            $b$ SELECT oracompat.date_plus_days(d::timestamp::oracle.date, n) $b$;
            CREATE OR REPLACE FUNCTION oracompat.date_minus_days(d timestamptz, n %1$s) RETURNS oracle.date
            LANGUAGE sql STABLE PARALLEL SAFE AS
            $b$ SELECT oracompat.date_minus_days(d::timestamp::oracle.date, n) $b$;
            DROP OPERATOR IF EXISTS oracompat.+ (timestamptz, %1$s);
            CREATE OPERATOR oracompat.+ (LEFTARG = timestamptz, RIGHTARG = %1$s, FUNCTION = oracompat.date_plus_days);
            DROP OPERATOR IF EXISTS oracompat.- (timestamptz, %1$s);
            CREATE OPERATOR oracompat.- (LEFTARG = timestamptz, RIGHTARG = %1$s, FUNCTION = oracompat.date_minus_days);
            $f$, t);
    END LOOP;
END
$$;

-- Oracle's date functions give a DATE, of a TIMESTAMP too; orafce's give a timestamp, and a
-- timestamp less a DATE would be an interval. These take the place of orafce's for the
-- arguments of the same types.
CREATE OR REPLACE FUNCTION oracompat.trunc(d timestamp) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracle.trunc(d, 'DDD')::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(d timestamp, fmt text) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracle.trunc(d, fmt)::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.round(d timestamp) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracle.round(d, 'DDD')::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.round(d timestamp, fmt text) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracle.round(d, fmt)::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.add_months(d timestamp, n integer) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (oracle.add_months(d::pg_catalog.date, n) OPERATOR(pg_catalog.+) d::time)::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.last_day(d timestamp) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (oracle.last_day(d::pg_catalog.date) OPERATOR(pg_catalog.+) d::time)::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.next_day(d timestamp, day text) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (oracle.next_day(d::pg_catalog.date, day) OPERATOR(pg_catalog.+) d::time)::oracle.date $$;
CREATE OR REPLACE FUNCTION oracompat.next_day(d timestamp, day integer) RETURNS oracle.date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (oracle.next_day(d::pg_catalog.date, day) OPERATOR(pg_catalog.+) d::time)::oracle.date $$;

-- MONTHS_BETWEEN: whole months when both dates fall on the same day of their months or both
-- on the last days; else the days and the time of day between them count in 31-day months.
CREATE OR REPLACE FUNCTION oracompat.months_between(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (extract(year FROM a) - extract(year FROM b)) * 12 + extract(month FROM a) - extract(month FROM b)
          + CASE WHEN extract(day FROM a) = extract(day FROM b)
                      OR (a::pg_catalog.date = oracle.last_day(a::pg_catalog.date)
                          AND b::pg_catalog.date = oracle.last_day(b::pg_catalog.date))
                 THEN 0
                 ELSE pg_catalog.trunc((extract(day FROM a) - extract(day FROM b)) * 86400
                                       + extract(epoch FROM a::time) - extract(epoch FROM b::time), 44) / 2678400
            END $$;

-- TO_CHAR of a date: RR and RRRR of the format write the year as YY and YYYY do, as
-- Oracle's; text in double quotes stays as it is. Without a format it follows
-- NLS_DATE_FORMAT. (The server's own functions are named: a caller's search path finds
-- orafce's Oracle forms first.)
CREATE OR REPLACE FUNCTION oracompat.to_char(d timestamp, fmt text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    parts text[];
BEGIN
    IF fmt OPERATOR(pg_catalog.!~*) 'rr' THEN
        RETURN pg_catalog.to_char(d, fmt);
    END IF;
    parts := pg_catalog.string_to_array(fmt, '"');
    FOR i IN 1 .. pg_catalog.array_length(parts, 1) BY 2 LOOP
        parts[i] := pg_catalog.regexp_replace(parts[i], 'rr', 'YY', 'gi');
    END LOOP;
    RETURN pg_catalog.to_char(d, pg_catalog.array_to_string(parts, '"'));
END
$$;
CREATE OR REPLACE FUNCTION oracompat.to_char(d timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
SELECT CASE WHEN coalesce(current_setting('orafce.nls_date_format', true), '') = '' THEN oracle.to_char(d)
            ELSE oracompat.to_char(d, current_setting('orafce.nls_date_format', true)) END
$$;
-- With NLS parameters: day and month names stay American, as ALTER SESSION SET NLS_LANGUAGE
-- leaves them.
CREATE OR REPLACE FUNCTION oracompat.to_char(d timestamp, fmt text, nls text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT oracompat.to_char(d, fmt) $$;
GRANT EXECUTE ON FUNCTION oracompat.to_char(timestamp, text), oracompat.to_char(timestamp),
    oracompat.to_char(timestamp, text, text) TO PUBLIC;

-- Oracle's FF in a format of TO_TIMESTAMP: the fraction of the second, which the server's
-- format reads as US.
CREATE OR REPLACE FUNCTION oracompat.timestamp_format(fmt text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.regexp_replace(fmt, 'FF[1-9]?', 'US', 'gi') $$;

-- TO_TIMESTAMP is a TIMESTAMP (without a time zone), TO_TIMESTAMP_TZ one with the zone its
-- TZH:TZM give.
CREATE OR REPLACE FUNCTION oracompat.to_timestamp(t text, fmt text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT pg_catalog.to_timestamp(t, oracompat.timestamp_format(fmt))::timestamp $$;
CREATE OR REPLACE FUNCTION oracompat.to_timestamp_tz(t text, fmt text) RETURNS timestamptz
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT pg_catalog.to_timestamp(t, oracompat.timestamp_format(fmt)) $$;

-- FROM_TZ: the TIMESTAMP in the zone given as [+|-]HH:MI or as a region's name.
CREATE OR REPLACE FUNCTION oracompat.from_tz(t timestamp, zone text) RETURNS timestamptz
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN zone ~ '^\s*[+-]?\d{1,2}:\d{2}\s*$'
                THEN (t OPERATOR(pg_catalog.-) pg_catalog.btrim(zone)::interval) AT TIME ZONE 'UTC'
                ELSE t AT TIME ZONE zone END
$$;
GRANT EXECUTE ON FUNCTION oracompat.timestamp_format(text), oracompat.to_timestamp(text, text),
    oracompat.to_timestamp_tz(text, text), oracompat.from_tz(timestamp, text) TO PUBLIC;

-- SYS_EXTRACT_UTC: the time in UTC of a TIMESTAMP WITH TIME ZONE, as a TIMESTAMP.
CREATE OR REPLACE FUNCTION oracompat.sys_extract_utc(t timestamptz) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT t AT TIME ZONE 'UTC' $$;
GRANT EXECUTE ON FUNCTION oracompat.sys_extract_utc(timestamptz) TO PUBLIC;
