-- Oracle data definition forms of upgrade scripts that PostgreSQL words otherwise: tables
-- dropped with their referencing foreign keys, constraints named by the server, identity
-- columns that take their next value for an inserted NULL, keys that adopt an existing
-- index, read-only views; and the pseudo-column UID.

-- UID: the number of the session's user, as USER_ID in the user views.
CREATE OR REPLACE FUNCTION oracompat.uid() RETURNS bigint
LANGUAGE sql STABLE AS $$ SELECT oid::bigint FROM pg_roles WHERE rolname = session_user $$;

-- Names of constraints created without one: SYS_C followed by seven digits, as Oracle
-- names them.
CREATE SEQUENCE IF NOT EXISTS oracompat.constraint_numbers START WITH 10001;
GRANT USAGE ON SEQUENCE oracompat.constraint_numbers TO PUBLIC;

CREATE OR REPLACE FUNCTION oracompat.next_constraint_name() RETURNS text
LANGUAGE sql AS $$ SELECT 'sys_c' || lpad(nextval('oracompat.constraint_numbers')::text, 7, '0') $$;

-- The owner's table for a statement by the session's user: owned by the user or a role it
-- belongs to, any other only with the system privilege given.
CREATE OR REPLACE FUNCTION oracompat.own_table(p_owner text, p_table text, p_privilege text)
RETURNS oracompat.ora_relations
LANGUAGE plpgsql STABLE AS $$
DECLARE
    r oracompat.ora_relations;
BEGIN
    r := oracompat.existing_relation(upper(coalesce(p_owner, session_user::text)), p_table, true);
    IF NOT pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = r.rel), 'USAGE') THEN
        PERFORM oracompat.require_sys_priv(p_privilege);
    END IF;
    RETURN r;
END
$$;

-- DROP TABLE owner.table [CASCADE CONSTRAINTS]: the foreign keys of other tables that
-- reference it, enabled or disabled, go with CASCADE CONSTRAINTS; without it they keep the
-- table (ORA-02449). The views that use it turn INVALID.
CREATE OR REPLACE PROCEDURE oracompat.drop_table(p_owner text, p_table text, p_cascade_constraints boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r oracompat.ora_relations;
    f record;
BEGIN
    r := oracompat.own_table(p_owner, p_table, 'DROP ANY TABLE');
    FOR f IN SELECT c.conrelid, c.conname FROM pg_constraint c
              WHERE c.contype = 'f' AND c.confrelid = r.rel AND c.conrelid <> r.rel LOOP
        IF NOT p_cascade_constraints THEN
            RAISE EXCEPTION 'ORA-02449: unique/primary keys in table referenced by foreign keys' USING ERRCODE = '2BP01';
        END IF;
        EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', f.conrelid::regclass, f.conname);
    END LOOP;
    IF EXISTS (SELECT 1 FROM oracompat.disabled_constraints d
                JOIN oracompat.ora_constraints k ON k.owner = d.r_owner AND k.constraint_name = d.r_constraint_name
               WHERE d.constraint_type = 'R' AND k.table_name = r.name AND k.owner = r.owner AND d.table_oid <> r.rel) THEN
        IF NOT p_cascade_constraints THEN
            RAISE EXCEPTION 'ORA-02449: unique/primary keys in table referenced by foreign keys' USING ERRCODE = '2BP01';
        END IF;
        DELETE FROM oracompat.disabled_constraints d
         USING oracompat.ora_constraints k
         WHERE k.owner = d.r_owner AND k.constraint_name = d.r_constraint_name AND d.constraint_type = 'R'
           AND k.table_name = r.name AND k.owner = r.owner AND d.table_oid <> r.rel;
    END IF;
    DELETE FROM oracompat.disabled_constraints d WHERE d.table_oid = r.rel;
    CALL oracompat.detach_views(r.rel::regclass);
    EXECUTE format('DROP TABLE %s', r.rel::regclass);
    CALL oracompat.attach_views();
END
$$;

-- ALTER TABLE owner.table DROP CONSTRAINT name [CASCADE]: a disabled constraint is only a
-- record and goes with it.
CREATE OR REPLACE PROCEDURE oracompat.drop_constraint(p_owner text, p_table text, p_constraint text, p_cascade boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r oracompat.ora_relations;
    c record;
BEGIN
    r := oracompat.own_table(p_owner, p_table, 'ALTER ANY TABLE');
    DELETE FROM oracompat.disabled_constraints d WHERE d.table_oid = r.rel AND d.constraint_name = p_constraint;
    IF FOUND THEN
        RETURN;
    END IF;
    SELECT * INTO c FROM pg_constraint x WHERE x.conrelid = r.rel AND upper(x.conname) = upper(p_constraint)
     ORDER BY x.conname = p_constraint DESC LIMIT 1;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-02443: Cannot drop constraint  - nonexistent constraint' USING ERRCODE = '42704';
    END IF;
    IF c.contype IN ('p', 'u') AND NOT p_cascade
       AND EXISTS (SELECT 1 FROM pg_constraint f WHERE f.contype = 'f' AND f.confrelid = r.rel AND f.conindid = c.conindid) THEN
        RAISE EXCEPTION 'ORA-02273: this unique/primary key is referenced by some foreign keys' USING ERRCODE = '2BP01';
    END IF;
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I%s', r.rel::regclass, c.conname,
                   CASE WHEN p_cascade THEN ' CASCADE' ELSE '' END);
END
$$;

-- An identity column GENERATED BY DEFAULT ON NULL: an inserted NULL takes the next value.
-- The trigger that does it is the stand-in's own and no object of the dictionary.
CREATE OR REPLACE FUNCTION oracompat.identity_on_null() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    IF to_jsonb(NEW) -> TG_ARGV[0] = 'null'::jsonb THEN
        NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0],
                   nextval(pg_get_serial_sequence(format('%I.%I', TG_TABLE_SCHEMA, TG_TABLE_NAME), TG_ARGV[0]))));
    END IF;
    RETURN NEW;
END
$$;

-- ALTER TABLE ... MODIFY column GENERATED ALWAYS | BY DEFAULT [ON NULL] AS IDENTITY
-- [(START WITH n INCREMENT BY n)] of an identity column, also used after CREATE TABLE for
-- the ON NULL columns; ORA-30673 for a column that is none.
CREATE OR REPLACE PROCEDURE oracompat.modify_identity(p_owner text, p_table text, p_column text, p_generated text,
                                                      p_on_null boolean, p_start numeric DEFAULT NULL,
                                                      p_increment numeric DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r oracompat.ora_relations;
    a record;
    trigger_name text;
BEGIN
    r := oracompat.own_table(p_owner, p_table, 'ALTER ANY TABLE');
    SELECT attname, attidentity INTO a FROM pg_attribute
     WHERE attrelid = r.rel AND attnum > 0 AND NOT attisdropped AND upper(attname) = upper(p_column)
     ORDER BY attname = p_column DESC LIMIT 1;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-00904: "%": invalid identifier', upper(p_column) USING ERRCODE = '42703';
    END IF;
    IF a.attidentity = '' THEN
        RAISE EXCEPTION 'ORA-30673: column to be modified is not an identity column' USING ERRCODE = '55000';
    END IF;
    EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET GENERATED %s%s%s', r.rel::regclass, a.attname, p_generated,
                   CASE WHEN p_increment IS NOT NULL THEN ' SET INCREMENT BY ' || p_increment END,
                   CASE WHEN p_start IS NOT NULL THEN ' RESTART WITH ' || p_start END);
    trigger_name := 'tavr$on_null$' || a.attname;
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %s', trigger_name, r.rel::regclass);
    IF p_on_null THEN
        EXECUTE format('CREATE TRIGGER %I BEFORE INSERT ON %s FOR EACH ROW EXECUTE FUNCTION oracompat.identity_on_null(%L)',
                       trigger_name, r.rel::regclass, a.attname);
    END IF;
END
$$;

-- 'Y' when owner.index is a unique index of owner.table on exactly the columns given
-- (upper-case names separated by commas, in order): a key added under its name adopts it.
CREATE OR REPLACE FUNCTION oracompat.adoptable_key_index(p_owner text, p_table text, p_index text, p_columns text)
RETURNS text
LANGUAGE sql STABLE AS $$
SELECT 'Y'
  FROM oracompat.ora_relations t
  JOIN pg_index x ON x.indrelid = t.rel
  JOIN oracompat.ora_relations i ON i.rel = x.indexrelid
 WHERE t.owner = upper(coalesce(nullif(p_owner, ''), session_user::text)) AND t.name IN (p_table, upper(p_table))
   AND i.name IN (p_index, upper(p_index)) AND x.indisunique AND x.indpred IS NULL AND x.indexprs IS NULL
   AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid)
   AND (SELECT string_agg(upper(a.attname), ',' ORDER BY k.pos)
          FROM unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, pos)
          JOIN pg_attribute a ON a.attrelid = t.rel AND a.attnum = k.attnum) = p_columns
 LIMIT 1
$$;

-- A view made WITH READ ONLY refuses every change of its rows (made again, it keeps one
-- trigger).
CREATE OR REPLACE FUNCTION oracompat.read_only_view() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'ORA-42399: cannot perform a DML operation on a read-only view' USING ERRCODE = '42809';
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.make_view_read_only(p_owner text, p_view text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r oracompat.ora_relations;
BEGIN
    r := oracompat.existing_relation(upper(coalesce(p_owner, session_user::text)), p_view);
    EXECUTE format('DROP TRIGGER IF EXISTS "tavr$read_only" ON %s', r.rel::regclass);
    EXECUTE format('CREATE TRIGGER "tavr$read_only" INSTEAD OF INSERT OR UPDATE OR DELETE ON %s '
                   'FOR EACH ROW EXECUTE FUNCTION oracompat.read_only_view()', r.rel::regclass);
END
$$;
