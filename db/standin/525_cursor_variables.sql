-- Cursors and cursor variables of PL/SQL: cursor%ISOPEN is whether the session holds the
-- cursor's portal (the name a cursor variable holds once opened).
CREATE OR REPLACE FUNCTION oracompat.cursor_isopen(p_portal text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT p_portal IS NOT NULL AND EXISTS (SELECT 1 FROM pg_catalog.pg_cursors WHERE name = p_portal)
$$;
GRANT EXECUTE ON FUNCTION oracompat.cursor_isopen(text) TO PUBLIC;
