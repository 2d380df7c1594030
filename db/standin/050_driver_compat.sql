-- Objects the Oracle access layer itself relies on.

-- Roles that may log on AS SYSDBA; the role must also be a superuser.
CREATE TABLE IF NOT EXISTS oracompat.sysdba_roles (
    role_name name PRIMARY KEY
);
GRANT SELECT ON oracompat.sysdba_roles TO PUBLIC;
INSERT INTO oracompat.sysdba_roles (role_name) VALUES ('postgres'), ('SYS') ON CONFLICT DO NOTHING;

-- raise_application_error(-20nnn, text) raises "ORA-20nnn: text", which the driver passes on
-- as the Oracle error it is.
CREATE OR REPLACE PROCEDURE oracompat.raise_application_error(code integer, message text, keep_errors boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = format('ORA-%s: %s', lpad(abs(code)::text, 5, '0'), message), ERRCODE = 'P0001';
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.raise_application_error(integer, text, boolean) TO PUBLIC;

-- An operand of || as text: a CHAR(n) value keeps its trailing blanks, which PostgreSQL's
-- cast of it to text drops. (Numbers, dates and intervals have forms of their own, below.)
CREATE OR REPLACE FUNCTION oracompat.text_of(a anynonarray) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT a::text $$;
CREATE OR REPLACE FUNCTION oracompat.text_of(a bpchar) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.textin(pg_catalog.bpcharout(a)) $$;
CREATE OR REPLACE FUNCTION oracompat.text_of(a text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a $$;
GRANT EXECUTE ON FUNCTION oracompat.text_of(anynonarray), oracompat.text_of(bpchar), oracompat.text_of(text) TO PUBLIC;

-- Oracle's || takes NULL as an empty string, and an empty result is NULL.
CREATE OR REPLACE FUNCTION oracompat.concat_text(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.textcat(coalesce(a, ''), coalesce(b, '')), '') $$;
CREATE OR REPLACE FUNCTION oracompat.concat_any_left(a text, b anynonarray) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT nullif(pg_catalog.textcat(coalesce(a, ''), coalesce(oracompat.text_of(b), '')), '') $$;
CREATE OR REPLACE FUNCTION oracompat.concat_any_right(a anynonarray, b text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT nullif(pg_catalog.textcat(coalesce(oracompat.text_of(a), ''), coalesce(b, '')), '') $$;
DROP OPERATOR IF EXISTS oracompat.|| (text, text);
CREATE OPERATOR oracompat.|| (LEFTARG = text, RIGHTARG = text, FUNCTION = oracompat.concat_text);
DROP OPERATOR IF EXISTS oracompat.|| (text, anynonarray);
CREATE OPERATOR oracompat.|| (LEFTARG = text, RIGHTARG = anynonarray, FUNCTION = oracompat.concat_any_left);
DROP OPERATOR IF EXISTS oracompat.|| (anynonarray, text);
CREATE OPERATOR oracompat.|| (LEFTARG = anynonarray, RIGHTARG = text, FUNCTION = oracompat.concat_any_right);

-- An empty LOB, written afterwards through a locator.
CREATE OR REPLACE FUNCTION oracompat.empty_clob() RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT ''::text $$;
CREATE OR REPLACE FUNCTION oracompat.empty_blob() RETURNS bytea LANGUAGE sql IMMUTABLE AS $$ SELECT ''::bytea $$;
