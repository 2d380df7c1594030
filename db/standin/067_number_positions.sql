-- Oracle's text functions take their lengths, positions and counts as NUMBER and use the
-- integer part; the server's take integers, which a NUMBER does not become by itself. These
-- take the NUMBER a PL/SQL variable or a column holds and pass its integer part on. They take
-- double precision, which a NUMBER becomes by itself and which the server prefers for a bind or
-- literal of no known type, so that those find one function, not two.
CREATE OR REPLACE FUNCTION oracompat.lpad(t text, n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.lpad(t, trunc(n)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.lpad(t text, n double precision, pad text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.lpad(t, trunc(n)::integer, pad) $$;
CREATE OR REPLACE FUNCTION oracompat.rpad(t text, n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.rpad(t, trunc(n)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.rpad(t text, n double precision, pad text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.rpad(t, trunc(n)::integer, pad) $$;
CREATE OR REPLACE FUNCTION oracompat.chr(n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.chr(trunc(n)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.instr(t text, s text, pos double precision) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracle.instr(t, s, trunc(pos)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.instr(t text, s text, pos double precision, occurrence double precision) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracle.instr(t, s, trunc(pos)::integer, trunc(occurrence)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.add_months(d timestamp, n double precision) RETURNS oracle.date
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.add_months(d, trunc(n)::integer) $$;

CREATE OR REPLACE FUNCTION oracompat.regexp_replace(t text, p text, r text, pos double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.regexp_replace(t, p, r, trunc(pos)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_replace(t text, p text, r text, pos double precision, occurrence double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.regexp_replace(t, p, r, trunc(pos)::integer, trunc(occurrence)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_replace(t text, p text, r text, pos double precision, occurrence double precision, flags text)
RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT oracompat.regexp_replace(t, p, r, trunc(pos)::integer, trunc(occurrence)::integer, flags) $$;

CREATE OR REPLACE FUNCTION oracompat.regexp_substr(t text, p text, pos double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.regexp_substr(t, p, trunc(pos)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_substr(t text, p text, pos double precision, occurrence double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.regexp_substr(t, p, trunc(pos)::integer, trunc(occurrence)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_substr(t text, p text, pos double precision, occurrence double precision, flags text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.regexp_substr(t, p, trunc(pos)::integer, trunc(occurrence)::integer, flags) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_substr(t text, p text, pos double precision, occurrence double precision, flags text, grp double precision)
RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT oracompat.regexp_substr(t, p, trunc(pos)::integer, trunc(occurrence)::integer, flags, trunc(grp)::integer) $$;

CREATE OR REPLACE FUNCTION oracompat.regexp_instr(t text, p text, pos double precision) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracle.regexp_instr(t, p, trunc(pos)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_instr(t text, p text, pos double precision, occurrence double precision) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracle.regexp_instr(t, p, trunc(pos)::integer, trunc(occurrence)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_instr(t text, p text, pos double precision, occurrence double precision, after double precision)
RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT oracle.regexp_instr(t, p, trunc(pos)::integer, trunc(occurrence)::integer, trunc(after)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_instr(t text, p text, pos double precision, occurrence double precision, after double precision, flags text)
RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT oracle.regexp_instr(t, p, trunc(pos)::integer, trunc(occurrence)::integer, trunc(after)::integer, flags) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_instr(t text, p text, pos double precision, occurrence double precision, after double precision, flags text,
                                                  grp double precision)
RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT oracle.regexp_instr(t, p, trunc(pos)::integer, trunc(occurrence)::integer, trunc(after)::integer, flags,
                              trunc(grp)::integer) $$;

CREATE OR REPLACE FUNCTION oracompat.regexp_count(t text, p text, pos double precision) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracle.regexp_count(t, p, trunc(pos)::integer) $$;
CREATE OR REPLACE FUNCTION oracompat.regexp_count(t text, p text, pos double precision, flags text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracle.regexp_count(t, p, trunc(pos)::integer, flags) $$;

-- BITAND of NUMBERs: their integer parts; one beyond what a double holds exactly fails rather
-- than lose its low bits.
CREATE OR REPLACE FUNCTION oracompat.bitand(a double precision, b double precision) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF abs(a) >= 2 ^ 53 OR abs(b) >= 2 ^ 53 THEN
        RAISE EXCEPTION 'ORA-01426: numeric overflow' USING ERRCODE = '22003';
    END IF;
    RETURN (trunc(a)::bigint & trunc(b)::bigint)::numeric;
END
$$;

DO $$
DECLARE f regprocedure;
BEGIN
    FOR f IN SELECT p.oid FROM pg_proc p
              WHERE p.pronamespace = 'oracompat'::regnamespace
                AND p.proname IN ('lpad', 'rpad', 'chr', 'instr', 'add_months', 'regexp_replace', 'regexp_substr',
                                  'regexp_instr', 'regexp_count', 'bitand')
                AND 'double precision'::regtype = ANY (p.proargtypes::oid[])
    LOOP
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO PUBLIC', f);
    END LOOP;
END $$;
