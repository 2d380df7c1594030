-- create_reference_tables(owner): the reference tables that tavr_rfs carries into DBF files and
-- back, in the schema of one installation's main user: the common code lists (KA000HED,
-- KG000SS0), the print forms (KA900REP, KA901RAT, KA902RPR), the parameters (KA007PAR and the
-- value extensions PR207EXT; the values are PR107PAR), the analyses of medical data (PR908CXR
-- with their XML texts I_XML_X03) and the health-care codes KA055HC0. Called by
-- create_business_objects.
CREATE OR REPLACE PROCEDURE oracompat.create_reference_tables(p_owner text)
LANGUAGE plpgsql AS $$
DECLARE
    s text := lower(p_owner);
    tables text[] := ARRAY[
        'ka000hed (sifra000 varchar(10) NOT NULL, dol__000 numeric(3), desc_000 varchar(60),
                   prod1000 varchar(10), prod2000 varchar(10), prod3000 varchar(10), prod4000 varchar(10),
                   type_000 varchar(1), stat_000 varchar(1) DEFAULT ''1'', datumipl timestamp(0),
                   user_ipl varchar(10), PRIMARY KEY (sifra000))',
        'kg000ss0 (sifra000 varchar(10) NOT NULL, kljuc000 varchar(10) NOT NULL, opis_000 varchar(60),
                   opis1000 varchar(300), stat_000 varchar(1) DEFAULT ''1'', datumipl timestamp(0),
                   user_ipl varchar(10), PRIMARY KEY (sifra000, kljuc000))',
        'ka900rep (sifra900 numeric(5) NOT NULL, desc_900 varchar(60), left_900 numeric(5), top_900 numeric(5),
                   relx_900 numeric(7,2), rely_900 numeric(7,2), stat_900 varchar(1) DEFAULT ''1'',
                   PRIMARY KEY (sifra900))',
        'ka901rat (sifra900 numeric(5) NOT NULL, sifra901 numeric(6) NOT NULL, type_901 varchar(1),
                   axisx901 numeric(5), axisy901 numeric(5), leng_901 numeric(5), pict_901 varchar(30),
                   font_901 varchar(30), cond_901 varchar(100), ordin901 numeric(5), deflt901 varchar(60),
                   info901 varchar(60), desc_901 varchar(60), stat_901 varchar(1) DEFAULT ''1'',
                   PRIMARY KEY (sifra901))',
        'ka902rpr (sifra900 numeric(5) NOT NULL, sifra902 numeric(6) NOT NULL, desc_902 varchar(60),
                   init_902 varchar(60), left_902 numeric(5), top__902 numeric(5), relx_902 numeric(7,2),
                   rely_902 numeric(7,2), stat_902 varchar(1) DEFAULT ''1'', PRIMARY KEY (sifra902))',
        'ka007par (sifra007 numeric(6) NOT NULL, attr_007 varchar(50), app__007 varchar(10), class007 varchar(30),
                   desc_007 varchar(60), depen007 varchar(4), pcode007 varchar(10), descl007 varchar(250),
                   stat_007 varchar(1) DEFAULT ''1'', datumipl timestamp(0), user_ipl varchar(10),
                   PRIMARY KEY (sifra007))',
        'pr207ext (sifra207 numeric(10) NOT NULL, sifra107 numeric(10) NOT NULL, val1_207 varchar(250),
                   stat_207 varchar(1) DEFAULT ''1'', datumipl timestamp(0), user_ipl varchar(10),
                   PRIMARY KEY (sifra207))',
        'ka055hc0 (sifra055 numeric(10) NOT NULL, code_055 varchar(10), desc_055 varchar(60),
                   stat_055 varchar(1) DEFAULT ''1'', PRIMARY KEY (sifra055))',
        'pr908cxr (sifra908 numeric(10) NOT NULL, sifrd908 numeric(10), sifra055 numeric(10), sifrax03 numeric(10),
                   desc_908 varchar(60), type_908 varchar(10), filtr908 varchar(250), date_908 timestamp(0),
                   stat_908 varchar(1) DEFAULT ''1'', code_908 varchar(10), datumipl timestamp(0),
                   user_ipl varchar(10), PRIMARY KEY (sifra908))',
        'i_xml_x03 (sifrax03 numeric(10) NOT NULL, type_x03 varchar(10), xml__003 text,
                    stat_x03 varchar(1) DEFAULT ''1'', datumipl timestamp(0), user_ipl varchar(10),
                    PRIMARY KEY (sifrax03))'];
    t text;
BEGIN
    FOREACH t IN ARRAY tables LOOP
        EXECUTE format('CREATE TABLE IF NOT EXISTS %I.', s) || t;
        EXECUTE format('ALTER TABLE %I.%I OWNER TO %I', s, split_part(t, ' ', 1), p_owner);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I.%I TO PUBLIC', s, split_part(t, ' ', 1));
    END LOOP;
END
$$;
