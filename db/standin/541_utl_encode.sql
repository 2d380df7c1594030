-- UTL_ENCODE's base 64 coding of RAW values (the server's bytea), as Oracle writes it: lines
-- of 64 characters, each full line ended by CR LF. An empty result is NULL, as an empty RAW
-- is on Oracle.
CREATE SCHEMA IF NOT EXISTS utl_encode;
GRANT USAGE ON SCHEMA utl_encode TO PUBLIC;

CREATE OR REPLACE FUNCTION utl_encode.base64_encode(r bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
    SELECT NULLIF(convert_to(regexp_replace(translate(encode(r, 'base64'), E'\n', ''), '.{64}', E'\\&\r\n', 'g'), 'UTF8'),
                  ''::bytea)
$$;

-- The bytes of base 64 text. As the MIME standard has it, what is no character of the
-- alphabet (line ends, padding) is passed over; a last lone character, which holds no whole
-- byte, gives none.
CREATE OR REPLACE FUNCTION utl_encode.base64_decode(r bytea) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
DECLARE
    -- the text of r with every byte that is no printable ASCII character (written \ooo by
    -- the escape format) left out
    digits text := regexp_replace(regexp_replace(encode(r, 'escape'), '\\(\\|[0-7]{3})', '', 'g'), '[^A-Za-z0-9+/]', '', 'g');
    whole integer := length(digits) - CASE length(digits) % 4 WHEN 1 THEN 1 ELSE 0 END;
BEGIN
    RETURN NULLIF(decode(rpad(left(digits, whole), (whole + 3) / 4 * 4, '='), 'base64'), ''::bytea);
END
$$;

GRANT EXECUTE ON FUNCTION utl_encode.base64_encode(bytea), utl_encode.base64_decode(bytea) TO PUBLIC;
