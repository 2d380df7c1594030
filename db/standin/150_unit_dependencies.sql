-- What the PL/SQL units use, and which views are INVALID. A unit that compiled without errors
-- records the relations (ref_kind 'r') and routines ('f') its routines name, by PostgreSQL
-- schema and name; altering, dropping or replacing one of them makes the unit INVALID. A view
-- that something it uses changed under is INVALID until it is compiled again (PostgreSQL's
-- own dependencies tell what a view uses).
CREATE TABLE IF NOT EXISTS oracompat.unit_uses (
    owner      text NOT NULL,
    name       text NOT NULL,
    type       text NOT NULL,
    ref_kind   "char" NOT NULL CHECK (ref_kind IN ('r', 'f')),
    ref_schema text NOT NULL,
    ref_name   text NOT NULL,
    PRIMARY KEY (owner, name, type, ref_kind, ref_schema, ref_name),
    FOREIGN KEY (owner, name, type) REFERENCES oracompat.plsql_units ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS unit_uses_ref ON oracompat.unit_uses (ref_schema, ref_name);

CREATE TABLE IF NOT EXISTS oracompat.invalid_views (
    view oid PRIMARY KEY
);
GRANT SELECT ON oracompat.invalid_views TO PUBLIC;

-- The last definition of each routine that a stand-in of an INVALID unit replaced, so that a
-- caller who does not own the unit can have it compiled again (from what its owner compiled).
CREATE TABLE IF NOT EXISTS oracompat.stubbed_routines (
    routine    oid PRIMARY KEY,
    definition text NOT NULL
);
