-- The tool schema TAVR_UTIL: the tables both programs share, as the tool's installation
-- script creates them, owned by TAVR_UTIL and open to every user of the database.
SET ROLE "TAVR_UTIL";

-- Script statements, one row per statement of a loaded script file.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_exs (
    script_name    varchar(30) NOT NULL,
    script_counter numeric(10) NOT NULL,
    script_stat    varchar(1),
    script_cont    oracompat.long,
    script_err     varchar(2000),
    script_owner   varchar(30),
    script_date    timestamp(0)
);
CREATE INDEX IF NOT EXISTS tavr_ex1 ON tavr_util.tavr_exs (script_name, script_counter);

-- Installations of the business system hosted by this database, and their users.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_instalations (
    userindex        numeric(10) NOT NULL,
    username         varchar(40),
    fullname         varchar(40),
    instance         varchar(20),
    user_tavn        varchar(20),
    pass_tavn        varchar(20),
    user_faktur      varchar(20),
    lastscriptdate   timestamp(0),
    pass_faktur      varchar(20),
    lastscriptstatus varchar(1),
    lastscripterrors numeric(10),
    CONSTRAINT pk_tavr_instalations PRIMARY KEY (userindex)
);

CREATE TABLE IF NOT EXISTS tavr_util.tavr_inst_users (
    userindex numeric(10) NOT NULL,
    username  varchar(30) NOT NULL
);
CREATE INDEX IF NOT EXISTS tavr_inst_users1 ON tavr_util.tavr_inst_users (userindex);

-- Parameters of the business system per partner; partner SETUP holds the definitions.
CREATE TABLE IF NOT EXISTS tavr_util.sistemski_parametri (
    param_partner        varchar(20) NOT NULL,
    param_ime            varchar(50) NOT NULL,
    param_tip            varchar(1),
    param_nabor          varchar(2000),
    param_vnos_vrednosti varchar(10),
    param_vred1          varchar(250),
    param_vred2          varchar(250),
    param_vred3          varchar(250),
    param_memo           varchar(4000),
    datumipl             timestamp(0),
    user_ipl             varchar(30),
    CONSTRAINT pk_sistemski_parametri PRIMARY KEY (param_partner, param_ime)
);

-- Runs of the table-refresh program, one row per refresh: when (an Oracle DATE, kept to the
-- second), by whom, of which kind, "D" when it had errors ("N" when none), and how many
-- seconds it took.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_rfs (
    datumrfs  timestamp(0),
    user_rfs  varchar(30),
    vrstarfs  varchar(30),
    napakerfs varchar(1),
    izvajarfs numeric(10)
);

-- The worksheet's statement history: per database user, slot 0 holds the number of the last
-- slot written, slots 1 to 100 the statements.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_hist (
    hist_zpst numeric(3),
    hist_ukaz text,
    hist_user varchar(30)
);

-- The plan table the worksheet explains into (the columns of Oracle's PLAN_TABLE).
CREATE TABLE IF NOT EXISTS tavr_util.tavr_plan_table (
    statement_id varchar(30), plan_id numeric, timestamp oracle.date, remarks varchar(4000),
    operation varchar(30), options varchar(255), object_node varchar(128), object_owner varchar(30),
    object_name varchar(30), object_alias varchar(65), object_instance numeric, object_type varchar(30),
    optimizer varchar(255), search_columns numeric, id numeric, parent_id numeric, depth numeric,
    position numeric, cost numeric, cardinality numeric, bytes numeric, other_tag varchar(255),
    partition_start varchar(255), partition_stop varchar(255), partition_id numeric, other text,
    distribution varchar(30), cpu_cost numeric, io_cost numeric, temp_space numeric,
    access_predicates varchar(4000), filter_predicates varchar(4000), projection varchar(4000),
    time numeric, qblock_name varchar(30)
);

-- The PL/SQL editor's text templates: code (upper case), description and text.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_pl_tpl (
    tpl_sifra varchar(30) NOT NULL,
    tpl_desc  varchar(100),
    tpl_cont  varchar(2000),
    CONSTRAINT pk_tavr_pl_tpl PRIMARY KEY (tpl_sifra)
);

GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON tavr_util.tavr_hist, tavr_util.tavr_plan_table TO PUBLIC;

GRANT SELECT, INSERT, UPDATE, DELETE ON tavr_util.tavr_exs, tavr_util.tavr_instalations, tavr_util.tavr_inst_users,
    tavr_util.sistemski_parametri, tavr_util.tavr_rfs, tavr_util.tavr_pl_tpl TO PUBLIC;
GRANT USAGE ON SCHEMA tavr_util TO PUBLIC;

RESET ROLE;

-- TAVR_UTIL.activateLARGERB(segment, 'ONLINE' | 'OFFLINE'): brings a rollback segment on
-- line or off line. It runs with the rights of TAVR_UTIL, which may change the recorded
-- state of the segments.
GRANT UPDATE (status) ON oracompat.rollback_segments TO "TAVR_UTIL";

CREATE OR REPLACE PROCEDURE tavr_util.activatelargerb(p_segment text, p_mode text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    IF upper(p_mode) NOT IN ('ONLINE', 'OFFLINE') THEN
        RAISE EXCEPTION 'ORA-02000: missing ONLINE or OFFLINE keyword' USING ERRCODE = '42601';
    END IF;
    CALL oracompat.set_rollback_segment_status(p_segment, p_mode);
END
$$;
ALTER PROCEDURE tavr_util.activatelargerb(text, text) OWNER TO "TAVR_UTIL";
GRANT EXECUTE ON PROCEDURE tavr_util.activatelargerb(text, text) TO PUBLIC;
