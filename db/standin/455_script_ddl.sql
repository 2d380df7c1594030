-- Data definition of users' scripts in Oracle's forms that PostgreSQL words otherwise.

-- COMMENT ON TABLE [owner.]name IS text: the comment of a table, a view or a materialized
-- view, as Oracle keeps the comment of each.
CREATE OR REPLACE PROCEDURE oracompat.comment_on_table(p_owner text, p_name text, p_comment text)
LANGUAGE plpgsql AS $$
DECLARE
    r oracompat.ora_relations := oracompat.existing_relation(coalesce(p_owner, session_user::text), p_name);
BEGIN
    EXECUTE format('COMMENT ON %s %s IS %L',
                   CASE r.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'TABLE' END,
                   r.rel::regclass, p_comment);
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.comment_on_table(text, text, text) TO PUBLIC;
