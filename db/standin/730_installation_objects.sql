-- What the multi-installation manager and the installation records work on: the register of
-- installations at the business system's users (TAVR_UTIL.TAVR_INST), the role IGRUPA that
-- every installation's users are given, and the objects of an installation's TAVN schema that
-- the manager reads there (its user table ISEC_USERS, the log parameters PCKLOGPARAM, the
-- script history TAVR_EXS its export brought, and a few tables, views and a procedure).

SET ROLE "TAVR_UTIL";

-- The installations of the business system at its users, free text per installation.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_inst (
    inst_desc     varchar(50) NOT NULL,
    inst_instance varchar(4) NOT NULL,
    inst_version  varchar(50),
    inst_os       varchar(2000),
    inst_files    varchar(2000),
    inst_save     varchar(2000),
    inst_last     timestamp(0),
    inst_current  varchar(30),
    inst_hints    varchar(2000),
    inst_init     oracompat.long,
    CONSTRAINT pk_tavr_inst PRIMARY KEY (inst_desc)
);
GRANT SELECT, INSERT, UPDATE, DELETE ON tavr_util.tavr_inst TO PUBLIC;

INSERT INTO tavr_util.tavr_inst (inst_desc, inst_instance, inst_version, inst_os, inst_files, inst_last, inst_current)
VALUES ('BOLNISNICA CELJE', 'BCE', '19.3.0', NULL, 'init.ora v c:\orant\database', timestamp '2024-05-06 00:00:00', '7.12'),
       ('ZDRAVSTVENI DOM KRANJ', 'ZDK', '12.2.0', 'OS : Windows 2016', NULL, NULL, '7.10')
ON CONFLICT DO NOTHING;

RESET ROLE;

-- The role every user of an installation gets beside the installation's own group.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'IGRUPA') THEN
        CREATE ROLE "IGRUPA" NOLOGIN;
    END IF;
END
$$;

-- create_installation_objects(owner): the objects of an installation's TAVN schema that are
-- read in that schema rather than in TAVN's: its own copy of ISEC_USERS (with TAVN's users),
-- PCKLOGPARAM.INITPARAM, the table TAVR_EXS of script history that an export brought (with
-- rows), two tables, a view on them and a procedure.
CREATE OR REPLACE PROCEDURE oracompat.create_installation_objects(p_owner text)
LANGUAGE plpgsql AS $$
DECLARE
    s text := lower(p_owner);
BEGIN
    IF p_owner = 'TAVN' THEN
        RETURN;
    END IF;
    EXECUTE format('CREATE TABLE IF NOT EXISTS %I.isec_users (LIKE tavn.isec_users INCLUDING ALL)', s);
    EXECUTE format('INSERT INTO %I.isec_users SELECT * FROM tavn.isec_users ON CONFLICT DO NOTHING', s);
    EXECUTE format($f$
        CREATE OR REPLACE PROCEDURE %I."pcklogparam$initparam"(p_user text) LANGUAGE plpgsql AS $b$
        BEGIN
            PERFORM set_config('tavn.pcklogparam_user', coalesce(p_user, ''), false);
        END
        $b$ $f$, s);
    EXECUTE format('CREATE TABLE IF NOT EXISTS %I.tavr_exs (LIKE tavr_util.tavr_exs)', s);
    EXECUTE format($f$
        INSERT INTO %I.tavr_exs (script_name, script_counter, script_stat, script_cont, script_err, script_owner,
                                 script_date)
        SELECT v.n, v.c, v.st, v.cont, v.err, NULL, timestamp '2024-03-01 10:00:00'
          FROM (VALUES ('UPG0701', 1, 'X', 'create table ka_upg (id number)', NULL),
                       ('UPG0701', 2, 'E', 'drop table ka_x', 'ORA-00942: table or view does not exist'),
                       ('UPG0702', 1, 'X', 'update pr107par set val1_107 = 1', NULL)) AS v(n, c, st, cont, err)
         WHERE NOT EXISTS (SELECT 1 FROM %I.tavr_exs)
        $f$, s, s);
    EXECUTE format('CREATE TABLE IF NOT EXISTS %I.ka101pac (sifra101 numeric(10) PRIMARY KEY, ime__101 varchar(40))', s);
    EXECUTE format('CREATE TABLE IF NOT EXISTS %I.ka102obr (sifra102 numeric(10) PRIMARY KEY, '
                   'sifra101 numeric(10), datum102 timestamp(0))', s);
    EXECUTE format('CREATE OR REPLACE VIEW %I.ka_pac_obr AS SELECT p.sifra101, p.ime__101, o.datum102 '
                   'FROM %I.ka101pac p JOIN %I.ka102obr o ON o.sifra101 = p.sifra101', s, s, s);
    EXECUTE format($f$
        CREATE OR REPLACE PROCEDURE %I.ka_brisi_obravnave(p_sifra101 numeric) LANGUAGE sql AS $b$
            DELETE FROM %I.ka102obr WHERE sifra101 = p_sifra101
        $b$ $f$, s, s);
    EXECUTE format('ALTER TABLE %I.isec_users OWNER TO %I', s, p_owner);
    EXECUTE format('ALTER TABLE %I.tavr_exs OWNER TO %I', s, p_owner);
    EXECUTE format('ALTER TABLE %I.ka101pac OWNER TO %I', s, p_owner);
    EXECUTE format('ALTER TABLE %I.ka102obr OWNER TO %I', s, p_owner);
    EXECUTE format('ALTER VIEW %I.ka_pac_obr OWNER TO %I', s, p_owner);
    EXECUTE format('ALTER PROCEDURE %I."pcklogparam$initparam"(text) OWNER TO %I', s, p_owner);
    EXECUTE format('ALTER PROCEDURE %I.ka_brisi_obravnave(numeric) OWNER TO %I', s, p_owner);
END
$$;
