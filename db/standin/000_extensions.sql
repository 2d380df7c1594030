-- Oracle's functions and packages as orafce provides them, and the schema of our own
-- compatibility objects.
CREATE EXTENSION IF NOT EXISTS orafce;

CREATE SCHEMA IF NOT EXISTS oracompat;
GRANT USAGE ON SCHEMA oracompat TO PUBLIC;

CREATE OR REPLACE VIEW oracompat.dual AS SELECT 'X'::varchar(1) AS dummy;
GRANT SELECT ON oracompat.dual TO PUBLIC;

-- Compile checks of the PL/pgSQL routines that PL/SQL units become.
CREATE EXTENSION IF NOT EXISTS plpgsql_check;
