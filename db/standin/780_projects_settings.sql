-- The tool schema's project table and its parameter table, owned by TAVR_UTIL and open to
-- every user of the database.
SET ROLE "TAVR_UTIL";

-- Projects: one row per member file; the project "DIRECTORY" holds the folder aliases
-- (POSITION -1000), "#DRIVE" the base path other aliases may start with.
CREATE TABLE IF NOT EXISTS tavr_util.tavr_pl (
    project      varchar(30) NOT NULL,
    type         varchar(30),
    position     numeric(10),
    name         varchar(100),
    file_dir     varchar(255),
    description  varchar(100),
    comment_long varchar(2000)
);
CREATE INDEX IF NOT EXISTS tavr_pl1 ON tavr_util.tavr_pl (project, position, name);

-- Parameters of the tool: name, value and description.
CREATE TABLE IF NOT EXISTS tavr_util.tavrelosys (
    syssprem varchar(50) NOT NULL,
    sysvred  varchar(250),
    sysopis  varchar(250),
    CONSTRAINT pk_tavrelosys PRIMARY KEY (syssprem)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON tavr_util.tavr_pl, tavr_util.tavrelosys TO PUBLIC;

-- The demo aliases: the base path and one folder under it.
INSERT INTO tavr_util.tavr_pl (project, type, position, name, file_dir, description)
SELECT 'DIRECTORY', 'ALL', -1000, d.name, d.file_dir, 'desc'
  FROM (VALUES ('#DRIVE', 'C:\TAVRELO'), ('#PLSQL', '#DRIVE\PLSQL')) AS d (name, file_dir)
 WHERE NOT EXISTS (SELECT 1 FROM tavr_util.tavr_pl WHERE project = 'DIRECTORY');

RESET ROLE;
