-- The size of a PL/SQL text variable: VARCHAR2(n) counts the bytes of the database's character
-- set (AL32UTF8, the server's UTF8), VARCHAR2(n CHAR) and NVARCHAR2(n) characters. A value that
-- does not fit is refused with ORA-06502, as PL/SQL refuses it, also when its extra characters
-- are blanks; a value that fits is given back as it is.
CREATE OR REPLACE FUNCTION oracompat.fit_text(v text, size integer, bytes boolean) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF (CASE WHEN bytes THEN octet_length(v) ELSE char_length(v) END) > size THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error: character string buffer too small' USING ERRCODE = '22001';
    END IF;
    RETURN v;
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.fit_text(text, integer, boolean) TO PUBLIC;
