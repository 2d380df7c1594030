-- DBMS_LOB for CLOBs and BLOBs, which SQL and PL/SQL hold as text and as bytea. A temporary
-- LOB is an empty value (not NULL, as on Oracle); APPEND, WRITEAPPEND, CREATETEMPORARY,
-- FREETEMPORARY and the conversions change the LOB they are given through an INOUT
-- parameter, which a CALL from PL/SQL writes back to its variable. Each routine has a CLOB
-- and a BLOB form over one body in oracompat; the bodies use only the server's own
-- functions and operators, so that an empty text stays an empty LOB whatever the caller's
-- search path.
CREATE SCHEMA IF NOT EXISTS dbms_lob;
GRANT USAGE ON SCHEMA dbms_lob TO PUBLIC;

-- The package's constants: the durations of a temporary LOB, the largest size of a LOB,
-- the character set and language context the conversions start from and the warnings they
-- give, and the modes a LOB is opened in.
CREATE OR REPLACE FUNCTION dbms_lob.session() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 10';
CREATE OR REPLACE FUNCTION dbms_lob.call() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 12';
CREATE OR REPLACE FUNCTION dbms_lob.lobmaxsize() RETURNS numeric LANGUAGE sql IMMUTABLE AS 'SELECT 18446744073709551615';
CREATE OR REPLACE FUNCTION dbms_lob.default_csid() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 0';
CREATE OR REPLACE FUNCTION dbms_lob.default_lang_ctx() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 0';
CREATE OR REPLACE FUNCTION dbms_lob.no_warning() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 0';
CREATE OR REPLACE FUNCTION dbms_lob.warn_inconvertible_char() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION dbms_lob.lob_readonly() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 0';
CREATE OR REPLACE FUNCTION dbms_lob.lob_readwrite() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';

-- A LOB that is NULL where DBMS_LOB needs one: Oracle's invalid locator.
CREATE OR REPLACE FUNCTION oracompat.require_lob(p_lob anyelement) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF p_lob IS NULL THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error: invalid LOB locator specified: ORA-22275'
            USING ERRCODE = '22004';
    END IF;
END
$$;

-- An argument of a DBMS_LOB routine that is NULL or outside low..high: ORA-21560 with the
-- argument's place.
CREATE OR REPLACE FUNCTION oracompat.require_lob_argument(p_value numeric, p_low numeric, p_high numeric, p_place integer)
RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF p_value IS NULL OR p_value < p_low OR p_value > p_high THEN
        RAISE EXCEPTION 'ORA-21560: argument % is null, invalid, or out of range', p_place USING ERRCODE = '22023';
    END IF;
END
$$;

-- src_lob added at the end of dest_lob.
CREATE OR REPLACE FUNCTION oracompat.lob_appended(dest_lob anyelement, src_lob anyelement) RETURNS anyelement
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_lob(dest_lob);
    PERFORM oracompat.require_lob(src_lob);
    RETURN dest_lob || src_lob;
END
$$;

-- The first amount characters or bytes of buffer added at the end of the LOB; an amount
-- outside 1..32767 is ORA-21560, one longer than the buffer ORA-06502.
CREATE OR REPLACE FUNCTION oracompat.lob_write_appended(lob_loc anyelement, amount numeric, buffer anyelement)
RETURNS anyelement
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
BEGIN
    PERFORM oracompat.require_lob(lob_loc);
    PERFORM oracompat.require_lob_argument(amount, 1, 32767, 2);
    IF buffer IS NULL OR amount > length(buffer) THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error' USING ERRCODE = '22023';
    END IF;
    RETURN lob_loc || substr(buffer, 1, amount::integer);
END
$$;

-- amount characters or bytes from offset; NULL when an argument is NULL or out of range,
-- or when offset lies past the end.
CREATE OR REPLACE FUNCTION oracompat.lob_substr(lob_loc anyelement, amount numeric, "offset" numeric) RETURNS anyelement
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
    SELECT CASE WHEN amount BETWEEN 1 AND 32767 AND "offset" BETWEEN 1 AND length(lob_loc)
                THEN substr(lob_loc, "offset"::integer, amount::integer) END
$$;

-- The place of the nth match of pattern at or after offset (matches may overlap), 0 when
-- there is none; NULL when an argument is NULL or below 1.
CREATE OR REPLACE FUNCTION oracompat.lob_instr(lob_loc anyelement, pattern anyelement, "offset" numeric, nth numeric)
RETURNS integer
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
DECLARE
    found integer;
    at integer := least("offset", length(lob_loc) + 1);
BEGIN
    IF lob_loc IS NULL OR pattern IS NULL OR length(pattern) = 0 OR "offset" IS NULL OR nth IS NULL OR "offset" < 1 OR nth < 1 THEN
        RETURN NULL;
    END IF;
    FOR i IN 1 .. nth LOOP
        found := position(pattern IN substr(lob_loc, at));
        IF found = 0 THEN
            RETURN 0;
        END IF;
        at := at + found;
    END LOOP;
    RETURN at - 1;
END
$$;

-- data written over the LOB from offset on; a LOB that ends before offset is first filled
-- up with filler (a space or a zero byte).
CREATE OR REPLACE FUNCTION oracompat.lob_written(p_lob anyelement, p_data anyelement, p_offset numeric, p_filler anyelement)
RETURNS anyelement
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
    SELECT substr(padded, 1, p_offset::integer - 1) || p_data || substr(padded, p_offset::integer + length(p_data))
      FROM (SELECT p_lob || coalesce(string_agg(p_filler, NULL), substr(p_filler, 1, 0)) AS padded
              FROM generate_series(length(p_lob) + 1, p_offset::integer - 1)) AS filled
$$;

-- A text as the bytes of UTF-8, which every character has.
CREATE OR REPLACE FUNCTION oracompat.lob_recoded(p_text text, OUT converted bytea, OUT inconvertible boolean)
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.convert_to(p_text, 'UTF8'), false $$;

-- Bytes read as UTF-8 text: a byte that begins no valid character becomes the replacement
-- character U+FFFD, and inconvertible says that one did.
CREATE OR REPLACE FUNCTION oracompat.lob_recoded(p_bytes bytea, OUT converted text, OUT inconvertible boolean)
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
DECLARE
    at integer := 0;
    lead integer;
    size integer;
BEGIN
    inconvertible := false;
    BEGIN
        converted := convert_from(p_bytes, 'UTF8');
        RETURN;
    EXCEPTION WHEN character_not_in_repertoire OR untranslatable_character THEN
        converted := '';
    END;
    WHILE at < length(p_bytes) LOOP
        lead := get_byte(p_bytes, at);
        size := CASE WHEN lead < 128 THEN 1 WHEN lead >= 240 THEN 4 WHEN lead >= 224 THEN 3 ELSE 2 END;
        BEGIN
            converted := converted || convert_from(substr(p_bytes, at + 1, size), 'UTF8');
            at := at + size;
        EXCEPTION WHEN character_not_in_repertoire OR untranslatable_character THEN
            converted := converted || U&'\FFFD';
            inconvertible := true;
            at := at + 1;
        END;
    END LOOP;
END
$$;

-- CONVERTTOBLOB and CONVERTTOCLOB: amount characters or bytes of src_lob from src_offset on
-- (all that are left when fewer), recoded in the database character set AL32UTF8 and
-- written over dest_lob from dest_offset on, filler filling a gap; the offsets come back
-- past what was read and written, and warning is WARN_INCONVERTIBLE_CHAR when a byte began
-- no character. A NULL argument is ORA-06502, an amount or offset outside 1..LOBMAXSIZE
-- ORA-21560; the character set is named by 0 or by AL32UTF8's number 873, another one is
-- refused.
CREATE OR REPLACE PROCEDURE oracompat.lob_convert(filler anyelement, INOUT dest_lob anyelement, src_lob anycompatible,
                                                  amount numeric, INOUT dest_offset numeric, INOUT src_offset numeric,
                                                  csid numeric, lang_context numeric, OUT warning numeric)
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
    taken src_lob%TYPE;
    converted dest_lob%TYPE;
    inconvertible boolean;
BEGIN
    PERFORM oracompat.require_lob(dest_lob);
    PERFORM oracompat.require_lob(src_lob);
    IF amount IS NULL OR dest_offset IS NULL OR src_offset IS NULL OR csid IS NULL OR lang_context IS NULL THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error' USING ERRCODE = '22004';
    END IF;
    PERFORM oracompat.require_lob_argument(amount, 1, dbms_lob.lobmaxsize(), 3);
    PERFORM oracompat.require_lob_argument(dest_offset, 1, dbms_lob.lobmaxsize(), 4);
    PERFORM oracompat.require_lob_argument(src_offset, 1, dbms_lob.lobmaxsize(), 5);
    IF csid NOT IN (0, 873) THEN
        RAISE EXCEPTION 'ORA-21560: argument 6 is null, invalid, or out of range' USING ERRCODE = '22023';
    END IF;
    taken := substr(src_lob, least(src_offset, length(src_lob) + 1)::integer, least(amount, length(src_lob))::integer);
    SELECT r.converted, r.inconvertible INTO converted, inconvertible FROM oracompat.lob_recoded(taken) AS r;
    dest_lob := oracompat.lob_written(dest_lob, converted, dest_offset, filler);
    dest_offset := dest_offset + length(converted);
    src_offset := src_offset + length(taken);
    warning := CASE WHEN inconvertible THEN dbms_lob.warn_inconvertible_char() ELSE dbms_lob.no_warning() END;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_lob.createtemporary(INOUT lob_loc text, cache boolean, dur numeric DEFAULT 10)
LANGUAGE sql AS $$ SELECT ''::text $$;
CREATE OR REPLACE PROCEDURE dbms_lob.createtemporary(INOUT lob_loc bytea, cache boolean, dur numeric DEFAULT 10)
LANGUAGE sql AS $$ SELECT ''::bytea $$;

CREATE OR REPLACE PROCEDURE dbms_lob.freetemporary(INOUT lob_loc text)
LANGUAGE sql AS $$ SELECT NULL::text $$;
CREATE OR REPLACE PROCEDURE dbms_lob.freetemporary(INOUT lob_loc bytea)
LANGUAGE sql AS $$ SELECT NULL::bytea $$;

CREATE OR REPLACE PROCEDURE dbms_lob.append(INOUT dest_lob text, src_lob text)
LANGUAGE sql AS $$ SELECT oracompat.lob_appended(dest_lob, src_lob) $$;
CREATE OR REPLACE PROCEDURE dbms_lob.append(INOUT dest_lob bytea, src_lob bytea)
LANGUAGE sql AS $$ SELECT oracompat.lob_appended(dest_lob, src_lob) $$;

CREATE OR REPLACE PROCEDURE dbms_lob.writeappend(INOUT lob_loc text, amount numeric, buffer text)
LANGUAGE sql AS $$ SELECT oracompat.lob_write_appended(lob_loc, amount, buffer) $$;
CREATE OR REPLACE PROCEDURE dbms_lob.writeappend(INOUT lob_loc bytea, amount numeric, buffer bytea)
LANGUAGE sql AS $$ SELECT oracompat.lob_write_appended(lob_loc, amount, buffer) $$;

-- Opening and closing a LOB checks its locator and the mode; the LOB holds no state of
-- being open.
CREATE OR REPLACE PROCEDURE dbms_lob.open(lob_loc text, open_mode numeric)
LANGUAGE sql AS $$ SELECT oracompat.require_lob(lob_loc), oracompat.require_lob_argument(open_mode, 0, 1, 2) $$;
CREATE OR REPLACE PROCEDURE dbms_lob.open(lob_loc bytea, open_mode numeric)
LANGUAGE sql AS $$ SELECT oracompat.require_lob(lob_loc), oracompat.require_lob_argument(open_mode, 0, 1, 2) $$;
CREATE OR REPLACE PROCEDURE dbms_lob.close(lob_loc text)
LANGUAGE sql AS $$ SELECT oracompat.require_lob(lob_loc) $$;
CREATE OR REPLACE PROCEDURE dbms_lob.close(lob_loc bytea)
LANGUAGE sql AS $$ SELECT oracompat.require_lob(lob_loc) $$;

CREATE OR REPLACE FUNCTION dbms_lob.getlength(lob_loc text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.length(lob_loc) $$;
CREATE OR REPLACE FUNCTION dbms_lob.getlength(lob_loc bytea) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.length(lob_loc) $$;

CREATE OR REPLACE FUNCTION dbms_lob.substr(lob_loc text, amount numeric DEFAULT 32767, "offset" numeric DEFAULT 1)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.lob_substr(lob_loc, amount, "offset") $$;
CREATE OR REPLACE FUNCTION dbms_lob.substr(lob_loc bytea, amount numeric DEFAULT 32767, "offset" numeric DEFAULT 1)
RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.lob_substr(lob_loc, amount, "offset") $$;

CREATE OR REPLACE FUNCTION dbms_lob.instr(lob_loc text, pattern text, "offset" numeric DEFAULT 1, nth numeric DEFAULT 1)
RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.lob_instr(lob_loc, pattern, "offset", nth) $$;
CREATE OR REPLACE FUNCTION dbms_lob.instr(lob_loc bytea, pattern bytea, "offset" numeric DEFAULT 1, nth numeric DEFAULT 1)
RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.lob_instr(lob_loc, pattern, "offset", nth) $$;

-- The gap before dest_offset of a BLOB is filled with zero bytes, that of a CLOB with spaces.
CREATE OR REPLACE PROCEDURE dbms_lob.converttoblob(INOUT dest_lob bytea, src_clob text, amount numeric,
                                                   INOUT dest_offset numeric, INOUT src_offset numeric, blob_csid numeric,
                                                   INOUT lang_context numeric, OUT warning numeric)
LANGUAGE plpgsql AS $$
BEGIN
    CALL oracompat.lob_convert('\x00'::bytea, dest_lob, src_clob, amount, dest_offset, src_offset, blob_csid, lang_context, warning);
END
$$;
CREATE OR REPLACE PROCEDURE dbms_lob.converttoclob(INOUT dest_lob text, src_blob bytea, amount numeric,
                                                   INOUT dest_offset numeric, INOUT src_offset numeric, blob_csid numeric,
                                                   INOUT lang_context numeric, OUT warning numeric)
LANGUAGE plpgsql AS $$
BEGIN
    CALL oracompat.lob_convert(' '::text, dest_lob, src_blob, amount, dest_offset, src_offset, blob_csid, lang_context, warning);
END
$$;

GRANT EXECUTE ON FUNCTION dbms_lob.session(), dbms_lob.call(), dbms_lob.lobmaxsize(), dbms_lob.default_csid(),
    dbms_lob.default_lang_ctx(), dbms_lob.no_warning(), dbms_lob.warn_inconvertible_char(), dbms_lob.lob_readonly(),
    dbms_lob.lob_readwrite(), oracompat.require_lob(anyelement), oracompat.require_lob_argument(numeric, numeric, numeric, integer),
    oracompat.lob_appended(anyelement, anyelement), oracompat.lob_write_appended(anyelement, numeric, anyelement),
    oracompat.lob_substr(anyelement, numeric, numeric), oracompat.lob_instr(anyelement, anyelement, numeric, numeric),
    oracompat.lob_written(anyelement, anyelement, numeric, anyelement),
    oracompat.lob_recoded(text), oracompat.lob_recoded(bytea),
    dbms_lob.getlength(text), dbms_lob.getlength(bytea), dbms_lob.substr(text, numeric, numeric),
    dbms_lob.substr(bytea, numeric, numeric), dbms_lob.instr(text, text, numeric, numeric),
    dbms_lob.instr(bytea, bytea, numeric, numeric) TO PUBLIC;
GRANT EXECUTE ON PROCEDURE dbms_lob.createtemporary(text, boolean, numeric), dbms_lob.createtemporary(bytea, boolean, numeric),
    dbms_lob.freetemporary(text), dbms_lob.freetemporary(bytea), dbms_lob.append(text, text), dbms_lob.append(bytea, bytea),
    dbms_lob.writeappend(text, numeric, text), dbms_lob.writeappend(bytea, numeric, bytea), dbms_lob.open(text, numeric),
    dbms_lob.open(bytea, numeric), dbms_lob.close(text), dbms_lob.close(bytea),
    oracompat.lob_convert(anyelement, anyelement, anycompatible, numeric, numeric, numeric, numeric, numeric),
    dbms_lob.converttoblob(bytea, text, numeric, numeric, numeric, numeric, numeric),
    dbms_lob.converttoclob(text, bytea, numeric, numeric, numeric, numeric, numeric) TO PUBLIC;
