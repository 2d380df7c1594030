-- What the structure browsers read: the business system's view search by text
-- (TAVN.PCKTAVRMEMO.INSTRALLVIEWS) and a small stock schema ZALOGA with keys three levels
-- deep, keys to and from the orders schema NAROCILA, check and unique constraints, a
-- trigger, views, a materialized view and a package.

-- The position of the text in the upper-cased text of the view of an owner (owner as a LIKE
-- pattern, as the view search passes it); 0 when the view does not mention it.
CREATE OR REPLACE FUNCTION tavn.pcktavrmemo$instrallviews(p_owner text, p_view text, p_text text) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT coalesce(max(strpos(upper(v.text), upper(p_text))), 0)::numeric
      FROM oracompat.dba_views v
     WHERE v.owner LIKE p_owner AND v.view_name = p_view
$$;

ALTER FUNCTION tavn.pcktavrmemo$instrallviews(text, text, text) OWNER TO "TAVN";

CALL oracompat.create_oracle_user('ZALOGA', 'ZALOGA');
CALL oracompat.create_oracle_user('NAROCILA', 'NAROCILA');
GRANT USAGE ON SCHEMA tavn TO "ZALOGA";
GRANT EXECUTE ON FUNCTION tavn.pcktavrmemo$instrallviews(text, text, text) TO "ZALOGA";

CREATE TABLE IF NOT EXISTS narocila.nar_enota (
    enota varchar(3) PRIMARY KEY,
    opis varchar(40)
);
ALTER TABLE narocila.nar_enota OWNER TO "NAROCILA";

CREATE TABLE IF NOT EXISTS zaloga.zal_skupina (
    skupina_id numeric(5) CONSTRAINT zal_skupina_pk PRIMARY KEY,
    naziv varchar(40) NOT NULL
);
COMMENT ON COLUMN zaloga.zal_skupina.naziv IS 'Naziv skupine';

CREATE TABLE IF NOT EXISTS zaloga.zal_artikel (
    artikel_id numeric(10) CONSTRAINT zal_artikel_pk PRIMARY KEY,
    sifra varchar(20) NOT NULL CONSTRAINT zal_artikel_uk UNIQUE,
    naziv varchar(60),
    cena numeric(12, 2) DEFAULT 0 CONSTRAINT zal_artikel_cena_ck CHECK (cena >= 0),
    skupina_id numeric(5) CONSTRAINT zal_artikel_skupina_fk REFERENCES zaloga.zal_skupina,
    enota varchar(3) CONSTRAINT zal_artikel_enota_fk REFERENCES narocila.nar_enota,
    opis text
);
COMMENT ON COLUMN zaloga.zal_artikel.sifra IS 'Sifra artikla';
COMMENT ON COLUMN zaloga.zal_artikel.cena IS 'Cena brez DDV';

CREATE TABLE IF NOT EXISTS zaloga.zal_dobavitelj (
    drzava varchar(2),
    dob_id numeric(6),
    naziv varchar(60),
    CONSTRAINT zal_dobavitelj_pk PRIMARY KEY (drzava, dob_id),
    CONSTRAINT zal_dobavitelj_naziv_uk UNIQUE (naziv, drzava)
);

CREATE TABLE IF NOT EXISTS zaloga.zal_zaloga (
    skladisce varchar(4),
    artikel_id numeric(10) CONSTRAINT zal_zaloga_artikel_fk REFERENCES zaloga.zal_artikel ON DELETE CASCADE,
    lot varchar(10),
    drzava varchar(2),
    dob_id numeric(6),
    kolicina numeric(12, 3),
    CONSTRAINT zal_zaloga_pk PRIMARY KEY (skladisce, artikel_id, lot),
    CONSTRAINT zal_zaloga_dob_fk FOREIGN KEY (drzava, dob_id) REFERENCES zaloga.zal_dobavitelj
);
CREATE INDEX IF NOT EXISTS zal_zaloga_dob_i ON zaloga.zal_zaloga (drzava, dob_id);

CREATE TABLE IF NOT EXISTS zaloga.zal_gibanje (
    gibanje_id numeric(12) CONSTRAINT zal_gibanje_pk PRIMARY KEY,
    skladisce varchar(4),
    artikel_id numeric(10) CONSTRAINT zal_gibanje_artikel_fk REFERENCES zaloga.zal_artikel,
    lot varchar(10),
    nadomestni_id numeric(10) CONSTRAINT zal_gibanje_nadomestni_fk REFERENCES zaloga.zal_artikel,
    kolicina numeric(12, 3),
    CONSTRAINT zal_gibanje_zaloga_fk FOREIGN KEY (skladisce, artikel_id, lot) REFERENCES zaloga.zal_zaloga
);
CREATE INDEX IF NOT EXISTS zal_gibanje_artikel_i ON zaloga.zal_gibanje (artikel_id);

CREATE TABLE IF NOT EXISTS narocila.nar_postavka (
    narocilo numeric(10),
    vrstica numeric(4),
    artikel_id numeric(10) CONSTRAINT nar_postavka_artikel_fk REFERENCES zaloga.zal_artikel,
    CONSTRAINT nar_postavka_pk PRIMARY KEY (narocilo, vrstica)
);
ALTER TABLE narocila.nar_postavka OWNER TO "NAROCILA";

CREATE OR REPLACE FUNCTION zaloga.zal_artikel_naziv() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW.naziv := upper(NEW.naziv);
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS zal_artikel_biu ON zaloga.zal_artikel;
CREATE TRIGGER zal_artikel_biu BEFORE INSERT OR UPDATE ON zaloga.zal_artikel
    FOR EACH ROW EXECUTE FUNCTION zaloga.zal_artikel_naziv();
CALL oracompat.record_unit_source('ZALOGA', 'ZAL_ARTIKEL_BIU', 'TRIGGER', $src$trigger zal_artikel_biu
before insert or update on zal_artikel
for each row
begin
  :new.naziv := upper(:new.naziv);
end;$src$);

CREATE OR REPLACE VIEW zaloga.zal_v_artikel AS
    SELECT a.artikel_id, a.sifra, a.naziv, s.naziv AS skupina
      FROM zaloga.zal_artikel a LEFT JOIN zaloga.zal_skupina s ON s.skupina_id = a.skupina_id;
CREATE OR REPLACE VIEW zaloga.zal_v_skupina AS SELECT skupina_id, naziv FROM zaloga.zal_skupina;
DROP MATERIALIZED VIEW IF EXISTS zaloga.zal_mv_zaloga;
CREATE MATERIALIZED VIEW zaloga.zal_mv_zaloga AS
    SELECT artikel_id, sum(kolicina) AS kolicina FROM zaloga.zal_zaloga GROUP BY artikel_id;

-- The package PCK_ZALOGA: its member CENA.
CREATE OR REPLACE FUNCTION zaloga."pck_zaloga$cena"(p_artikel numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT cena FROM zaloga.zal_artikel WHERE artikel_id = p_artikel
$$;

INSERT INTO zaloga.zal_skupina VALUES (1, 'Material'), (2, 'Storitve') ON CONFLICT DO NOTHING;
INSERT INTO narocila.nar_enota VALUES ('KOS', 'Kos'), ('KG', 'Kilogram') ON CONFLICT DO NOTHING;
INSERT INTO zaloga.zal_artikel (artikel_id, sifra, naziv, cena, skupina_id, enota, opis)
VALUES (1, 'A1', 'vijak', 0.10, 1, 'KOS', 'Vijak M6'), (2, 'A2', 'matica', 0.05, 1, 'KOS', NULL),
       (3, 'A3', 'montaza', 25, 2, NULL, 'Ura dela')
ON CONFLICT DO NOTHING;

DO $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.relname FROM pg_class c
              WHERE c.relnamespace = 'zaloga'::regnamespace AND c.relkind IN ('r', 'v') LOOP
        EXECUTE format('ALTER TABLE zaloga.%I OWNER TO "ZALOGA"', t.relname);
    END LOOP;
END
$$;
ALTER MATERIALIZED VIEW zaloga.zal_mv_zaloga OWNER TO "ZALOGA";
ALTER FUNCTION zaloga.zal_artikel_naziv() OWNER TO "ZALOGA";
ALTER FUNCTION zaloga."pck_zaloga$cena"(numeric) OWNER TO "ZALOGA";

-- The stock schema reads the orders it is referenced by.
GRANT USAGE ON SCHEMA narocila TO "ZALOGA";
GRANT SELECT, REFERENCES ON narocila.nar_enota, narocila.nar_postavka TO "ZALOGA";
