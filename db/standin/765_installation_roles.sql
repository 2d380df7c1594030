-- The roles of the installations that take the place of ZDR: "G" followed by the installation's
-- TAVN user without its first letter (GZAS1 for IZAS1, GZAS2 for IZAS2). Created only when
-- absent, so that other files may create them as well.
DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['GZAS1', 'GZAS2'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', r);
        END IF;
    END LOOP;
END
$$;
