-- ROWIDs in Oracle's extended form: 18 characters of Oracle's base-64 digits, the object
-- (the table's oid, 6 digits), the file (always 1, 3 digits), the block (6 digits) and the
-- row within the block (3 digits). The driver selects ROWID as rowid_text of the row and
-- finds a row by ROWID through rowid_tid, so a ROWID read is usable back in WHERE ROWID = :r.

-- value as width digits of Oracle's base 64, the most significant first.
CREATE OR REPLACE FUNCTION oracompat.rowid_digits(p_value bigint, p_width integer) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    digits constant text := 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    result text := '';
BEGIN
    FOR i IN REVERSE p_width - 1 .. 0 LOOP
        result := result || substr(digits, ((p_value >> (6 * i)) & 63)::integer + 1, 1);
    END LOOP;
    RETURN result;
END
$$;

-- The value of Oracle's base-64 digits.
CREATE OR REPLACE FUNCTION oracompat.rowid_value(p_digits text) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    digits constant text := 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    result bigint := 0;
BEGIN
    FOR i IN 1 .. length(p_digits) LOOP
        result := result * 64 + strpos(digits, substr(p_digits, i, 1)) - 1;
    END LOOP;
    RETURN result;
END
$$;

-- The ROWID of the row at p_row of the table p_table.
CREATE OR REPLACE FUNCTION oracompat.rowid_text(p_table oid, p_row tid) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT oracompat.rowid_digits(p_table::bigint, 6) || 'AAB'
           || oracompat.rowid_digits((p_row::text::point)[0]::bigint, 6)
           || oracompat.rowid_digits((p_row::text::point)[1]::bigint, 3)
$$;

-- The ROWID itself; ORA-01410 for a text that is no ROWID.
CREATE OR REPLACE FUNCTION oracompat.rowid_checked(p_rowid text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    IF p_rowid !~ '^[A-Za-z0-9+/]{18}$' THEN
        RAISE EXCEPTION 'ORA-01410: invalid ROWID' USING ERRCODE = '22023';
    END IF;
    RETURN p_rowid;
END
$$;

-- The place of the row of a ROWID.
CREATE OR REPLACE FUNCTION oracompat.rowid_tid(p_rowid text) RETURNS tid
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT format('(%s,%s)', oracompat.rowid_value(substr(r, 10, 6)), oracompat.rowid_value(substr(r, 16, 3)))::tid
      FROM oracompat.rowid_checked(p_rowid) r
$$;

-- The table of a ROWID.
CREATE OR REPLACE FUNCTION oracompat.rowid_object(p_rowid text) RETURNS oid
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT oracompat.rowid_value(substr(oracompat.rowid_checked(p_rowid), 1, 6))::oid
$$;
GRANT EXECUTE ON FUNCTION oracompat.rowid_digits(bigint, integer), oracompat.rowid_value(text),
    oracompat.rowid_text(oid, tid), oracompat.rowid_checked(text), oracompat.rowid_tid(text),
    oracompat.rowid_object(text) TO PUBLIC;
