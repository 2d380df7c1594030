-- A NUMBER made text reads as Oracle writes it: no trailing zeros of a scale (2.5, not 2.50),
-- no zero before the decimal point (.5, -.5), at most 40 characters: a longer fraction is
-- rounded to fit, and a number whose whole part does not fit (or a fraction that would round
-- to nothing) is written in scientific notation of 40 characters
-- (1.0000000000000000000000000000000000E+50). So reads every conversion without a format: TO_CHAR(n), ||, CAST(n AS VARCHAR2(n)), a number stored in a text column
-- or given to a text variable or parameter.

-- The decimals of a scientific mantissa ("d." and its decimals, then "E+nn") in 40 characters.
CREATE OR REPLACE FUNCTION oracompat.scientific_decimals(sign_width integer, exponent integer) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT 40 - sign_width - 2 - 2 - greatest(2, length(abs(exponent)::text))
$$;

-- The rounded or scientific text of a number whose plain text is too long.
CREATE OR REPLACE FUNCTION oracompat.long_number_text(n numeric) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    width constant integer := 40;
    sign constant text := CASE WHEN n < 0 THEN '-' ELSE '' END;
    a constant numeric := abs(n);
    plain text;
    whole integer;
    exponent integer;
    mantissa numeric;
BEGIN
    IF a >= 1 THEN
        whole := length(sign) + length(pg_catalog.textin(pg_catalog.numeric_out(trunc(a))));
        plain := pg_catalog.textin(pg_catalog.numeric_out(trim_scale(round(n, greatest(width - whole - 1, 0)))));
        IF length(plain) <= width THEN -- (rounding may carry into one more digit)
            RETURN plain;
        END IF;
    ELSE
        plain := pg_catalog.textin(pg_catalog.numeric_out(trim_scale(round(n, width - 1 - length(sign)))));
        IF plain <> '0' THEN
            RETURN replace(plain, '0.', '.');
        END IF;
    END IF;
    -- scientific: the mantissa's digits fill the 40 characters beside its sign and exponent
    exponent := floor(log(a));
    mantissa := round(a * ('1e' || -exponent)::numeric, oracompat.scientific_decimals(length(sign), exponent));
    IF mantissa >= 10 THEN
        exponent := exponent + 1;
        mantissa := round(a * ('1e' || -exponent)::numeric, oracompat.scientific_decimals(length(sign), exponent));
    END IF;
    RETURN sign || pg_catalog.textin(pg_catalog.numeric_out(mantissa)) || 'E'
           || CASE WHEN exponent < 0 THEN '-' ELSE '+' END || lpad(abs(exponent)::text, 2, '0');
END
$$;

-- A number's text. The usual number (under 1E30, at most 8 decimals) is written here, inline
-- in the statement that converts it (so the function is not STRICT).
CREATE OR REPLACE FUNCTION oracompat.number_text(n numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN NOT (abs(n) < 1e30 AND min_scale(n) <= 8) THEN oracompat.long_number_text(n)
            WHEN n > -1 AND n < 1 AND n <> 0
                THEN replace(pg_catalog.textin(pg_catalog.numeric_out(trim_scale(n))), '0.', '.')
            ELSE pg_catalog.textin(pg_catalog.numeric_out(trim_scale(n))) END
$$;
GRANT EXECUTE ON FUNCTION oracompat.scientific_decimals(integer, integer), oracompat.long_number_text(numeric), oracompat.number_text(numeric) TO PUBLIC;

-- TO_CHAR(n) without a format.
CREATE OR REPLACE FUNCTION oracompat.to_char(n numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT oracompat.number_text(n) $$;
GRANT EXECUTE ON FUNCTION oracompat.to_char(numeric) TO PUBLIC;

-- TO_CHAR of a character value: the value itself.
CREATE OR REPLACE FUNCTION oracompat.to_char(t text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT t $$;
GRANT EXECUTE ON FUNCTION oracompat.to_char(text) TO PUBLIC;

DROP CAST IF EXISTS (numeric AS text);
CREATE CAST (numeric AS text) WITH FUNCTION oracompat.number_text(numeric) AS ASSIGNMENT;
DROP CAST IF EXISTS (numeric AS varchar);
CREATE CAST (numeric AS varchar) WITH FUNCTION oracompat.number_text(numeric) AS ASSIGNMENT;
DROP CAST IF EXISTS (numeric AS bpchar);
CREATE CAST (numeric AS bpchar) WITH FUNCTION oracompat.number_text(numeric) AS ASSIGNMENT;

CREATE OR REPLACE FUNCTION oracompat.concat_chars(a bpchar, b bpchar) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.concat_text(oracompat.text_of(a), oracompat.text_of(b)) $$;
CREATE OR REPLACE FUNCTION oracompat.concat_char_left(a text, b bpchar) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.concat_text(a, oracompat.text_of(b)) $$;
CREATE OR REPLACE FUNCTION oracompat.concat_char_right(a bpchar, b text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT oracompat.concat_text(oracompat.text_of(a), b) $$;
DROP OPERATOR IF EXISTS oracompat.|| (bpchar, bpchar);
CREATE OPERATOR oracompat.|| (LEFTARG = bpchar, RIGHTARG = bpchar, FUNCTION = oracompat.concat_chars);
DROP OPERATOR IF EXISTS oracompat.|| (text, bpchar);
CREATE OPERATOR oracompat.|| (LEFTARG = text, RIGHTARG = bpchar, FUNCTION = oracompat.concat_char_left);
DROP OPERATOR IF EXISTS oracompat.|| (bpchar, text);
CREATE OPERATOR oracompat.|| (LEFTARG = bpchar, RIGHTARG = text, FUNCTION = oracompat.concat_char_right);
