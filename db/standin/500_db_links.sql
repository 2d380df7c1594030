-- Database links. A link is a schema of this database that holds the objects of the
-- remote database; name@link reaches the object name in it, and the dictionary views over
-- a link (all_tables@link) are views of that schema that show its objects as owned by the
-- link's remote user.

-- The dictionary views a link offers, each as all_ and dba_.
CREATE OR REPLACE FUNCTION oracompat.link_dictionary_views() RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY['tables', 'tab_columns', 'col_comments', 'objects', 'constraints', 'cons_columns', 'indexes',
                 'ind_columns', 'triggers', 'source', 'errors', 'arguments', 'views', 'mviews', 'sequences', 'users']
$$;

-- The schema that holds the objects of a link the current user may use: its own link
-- first, then a public one. A link name matches with or without its domain.
CREATE OR REPLACE FUNCTION oracompat.db_link_schema(p_link text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT l.schema_name
      FROM oracompat.db_links l
     WHERE l.owner IN (current_user, 'PUBLIC')
       AND (l.db_link = upper(p_link) OR split_part(l.db_link, '.', 1) = upper(p_link))
     ORDER BY (l.owner = 'PUBLIC'), (l.db_link = upper(p_link)) DESC
     LIMIT 1
$$;

-- CREATE [PUBLIC] DATABASE LINK name CONNECT TO username IDENTIFIED BY password USING 'host'.
-- A private link belongs to the session's user; the administrator may name another owner.
CREATE OR REPLACE PROCEDURE oracompat.create_db_link(p_link text, p_username text, p_password text, p_host text,
                                                     p_public boolean DEFAULT false, p_owner text DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_owner text := CASE WHEN p_public THEN 'PUBLIC' ELSE coalesce(p_owner, session_user::text) END;
    link text := upper(btrim(p_link));
    schema text;
    v text;
    authorization_role text;
BEGIN
    IF p_owner IS NOT NULL AND p_owner <> session_user::text
       AND NOT (SELECT rolsuper FROM pg_roles WHERE rolname = session_user) THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
    IF link IS NULL OR link = '' THEN
        RAISE EXCEPTION 'ORA-02082: a loopback database link must have a connection qualifier' USING ERRCODE = '22023';
    END IF;
    IF EXISTS (SELECT 1 FROM oracompat.db_links l WHERE l.owner = v_owner AND l.db_link = link) THEN
        RAISE EXCEPTION 'ORA-02011: duplicate database link name' USING ERRCODE = '42710';
    END IF;
    schema := left('dblink_' || CASE WHEN p_public THEN '' ELSE lower(v_owner) || '_' END
                   || lower(regexp_replace(link, '[^A-Za-z0-9_]', '_', 'g')), 63);
    authorization_role := CASE WHEN p_public OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_owner)
                               THEN current_user::text ELSE v_owner END;
    EXECUTE format('CREATE SCHEMA %I AUTHORIZATION %I', schema, authorization_role);
    IF p_public THEN
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', schema);
    END IF;
    INSERT INTO oracompat.db_links (owner, db_link, username, host, schema_name)
    VALUES (v_owner, link, upper(p_username), p_host, schema);
    FOREACH v IN ARRAY oracompat.link_dictionary_views() LOOP
        EXECUTE format('CREATE FUNCTION %I.%I() RETURNS SETOF oracompat.%I LANGUAGE sql STABLE
                        SET oracompat.link_schema = %L AS %L',
                       schema, 'dba_' || v || '$link', 'dba_' || v, schema,
                       format('SELECT * FROM oracompat.%I', 'dba_' || v));
        EXECUTE format('CREATE VIEW %I.%I AS SELECT * FROM %I.%I()', schema, 'dba_' || v, schema, 'dba_' || v || '$link');
        EXECUTE format('CREATE VIEW %I.%I AS SELECT * FROM %I.%I()', schema, 'all_' || v, schema, 'dba_' || v || '$link');
        EXECUTE format('ALTER FUNCTION %I.%I() OWNER TO %I', schema, 'dba_' || v || '$link', authorization_role);
        EXECUTE format('ALTER VIEW %I.%I OWNER TO %I', schema, 'dba_' || v, authorization_role);
        EXECUTE format('ALTER VIEW %I.%I OWNER TO %I', schema, 'all_' || v, authorization_role);
        IF p_public THEN
            EXECUTE format('GRANT SELECT ON %I.%I, %I.%I TO PUBLIC', schema, 'dba_' || v, schema, 'all_' || v);
        END IF;
    END LOOP;
END
$$;

-- DROP [PUBLIC] DATABASE LINK name: the link and the objects it held.
CREATE OR REPLACE PROCEDURE oracompat.drop_db_link(p_link text, p_public boolean DEFAULT false, p_owner text DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_owner text := CASE WHEN p_public THEN 'PUBLIC' ELSE coalesce(p_owner, session_user::text) END;
    l oracompat.db_links;
BEGIN
    IF p_owner IS NOT NULL AND p_owner <> session_user::text
       AND NOT (SELECT rolsuper FROM pg_roles WHERE rolname = session_user) THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
    SELECT * INTO l FROM oracompat.db_links x WHERE x.owner = v_owner AND x.db_link = upper(btrim(p_link));
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-02024: database link not found' USING ERRCODE = '42704';
    END IF;
    EXECUTE format('DROP SCHEMA IF EXISTS %I CASCADE', l.schema_name);
    DELETE FROM oracompat.db_links x WHERE x.owner = l.owner AND x.db_link = l.db_link;
END
$$;
