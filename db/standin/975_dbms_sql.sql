-- DBMS_SQL as PL/SQL blocks call it, on top of orafce's: the language flags NATIVE, V6 and
-- V7, and PARSE with a flag, which runs a data definition statement at once, as Oracle
-- does. GRANT and REVOKE of object rights run as Oracle's (execute_object_privilege); other
-- definitions run as they are written. The setting tavr.definition tells the driver that
-- the transaction ran one, which it then commits as Oracle's data definition is. Any other
-- statement is parsed for EXECUTE.
CREATE OR REPLACE FUNCTION dbms_sql.native() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE OR REPLACE FUNCTION dbms_sql.v6() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 0';
CREATE OR REPLACE FUNCTION dbms_sql.v7() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';

CREATE OR REPLACE PROCEDURE dbms_sql.parse(c integer, statement text, language_flag integer)
LANGUAGE plpgsql AS $$
DECLARE
    first_word constant text := upper(substring(statement FROM '^\s*([A-Za-z]+)'));
BEGIN
    IF language_flag IS NULL OR language_flag NOT IN (0, 1, 2) THEN
        RAISE EXCEPTION 'ORA-29250: Invalid index specified in call to dbms_sql.parse' USING ERRCODE = 'P0001';
    END IF;
    IF first_word IN ('GRANT', 'REVOKE') THEN
        CALL oracompat.execute_object_privilege(statement);
        PERFORM set_config('tavr.definition', 'on', true);
    ELSIF first_word IN ('CREATE', 'ALTER', 'DROP', 'TRUNCATE', 'COMMENT', 'RENAME') THEN
        EXECUTE statement;
        PERFORM set_config('tavr.definition', 'on', true);
    ELSE
        CALL dbms_sql.parse(c, statement::oracle.varchar2);
    END IF;
END
$$;

GRANT EXECUTE ON FUNCTION dbms_sql.native(), dbms_sql.v6(), dbms_sql.v7() TO PUBLIC;
GRANT EXECUTE ON PROCEDURE dbms_sql.parse(integer, text, integer) TO PUBLIC;
