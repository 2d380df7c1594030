-- PCKOSNUTIL of an installation's main user: GETPOT gives the server folder of the business
-- system that UTL_FILE reads and writes (the stand-in's UTL_FILE folder).
CREATE OR REPLACE PROCEDURE oracompat.create_osnutil_objects(p_owner text)
LANGUAGE plpgsql AS $$
DECLARE
    s text := lower(p_owner);
BEGIN
    EXECUTE format($f$
        CREATE OR REPLACE FUNCTION %I."pckosnutil$getpot"() RETURNS text
        LANGUAGE sql STABLE AS $b$ SELECT oracompat.setting('UTL_FILE_DIR') $b$ $f$, s);
    EXECUTE format('ALTER FUNCTION %I."pckosnutil$getpot"() OWNER TO %I', s, p_owner);
    EXECUTE format('GRANT EXECUTE ON FUNCTION %I."pckosnutil$getpot"() TO PUBLIC', s);
END
$$;
