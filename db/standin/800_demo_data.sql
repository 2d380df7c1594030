-- A little demo data: the business system's parameters and users, the system privileges
-- of the schema users, two installations with their users, and the system-parameter
-- definitions of partner SETUP.

INSERT INTO oracompat.sys_privs (grantee, privilege, admin_option) VALUES
    ('TAVN', 'CREATE SESSION', 'NO'),
    ('TAVN', 'UNLIMITED TABLESPACE', 'NO'),
    ('TAVN', 'SELECT ANY TABLE', 'NO'),
    ('TAVN', 'EXECUTE ANY PROCEDURE', 'NO'),
    ('TAVN', 'CREATE ANY JOB', 'NO'),
    ('TAVN', 'RESTRICTED SESSION', 'NO'),
    ('TAVN', 'ALTER SYSTEM', 'NO'),
    ('FAKTUR', 'CREATE SESSION', 'NO'),
    ('FAKTUR', 'UNLIMITED TABLESPACE', 'NO'),
    ('TAVR_UTIL', 'CREATE SESSION', 'NO'),
    ('TAVR_UTIL', 'SELECT ANY TABLE', 'NO'),
    ('TAVR_UTIL', 'UNLIMITED TABLESPACE', 'NO')
ON CONFLICT DO NOTHING;

INSERT INTO tavn.pr107par (sifra107, sifra007, app__007, class007, attr_007, depen107, val1_107, stat_107, datumipl, user_ipl)
VALUES
    (1, 1, 'TAV', 'ORG', 'aiOrganizationName', '0000', 'VOLDAR d.o.o.', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (2, 2, 'TAV', 'ORG', 'aiOrganizationAddress', '0000', 'Tržaška cesta 1, Ljubljana', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (3, 3, 'TAV', 'ORG', 'aiOrganizationBPI', '0000', '123', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (4, 4, 'TAV', 'SYS', 'LockEnabled', '0000', 'TRUE', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (5, 5, 'TAV', 'SYS', 'AlarmEnabled', '0000', 'FALSE', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (6, 6, 'TAV', 'SYS', 'Auditing', '0000', 'FALSE', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (7, 7, 'TAV', 'SYS', 'LogDirPath', '0000', '/tmp', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (8, 8, 'TAV', 'SYS', 'aiLockingMode', '0000', 'LockingModeNone', '1', timestamp '2020-01-01 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;

INSERT INTO tavn.isec_users (user__id, username, userpswd, userdef1, userdef2, useraccc, userenab, useradmi) VALUES
    (1, 'TAVN', NULL, 'TVQ', 'Skrbnik sistema', 0, 'T', 'T'),
    (2, 'ADMIN', NULL, 'ADM', 'Administrator', 0, 'T', 'T'),
    (3, 'JANEZ', NULL, 'JNZ', 'Janez Novak', 0, 'T', 'F')
ON CONFLICT DO NOTHING;

INSERT INTO tavr_util.tavr_instalations (userindex, username, fullname, instance, user_tavn, pass_tavn,
                                          user_faktur, pass_faktur, lastscriptstatus)
VALUES (1, 'IZAS1', 'Prva instalacija', 'TAVRELO', 'IZAS1', 'IZAS1', 'FZAS1', 'FZAS1', NULL),
       (2, 'IZAS2', 'Druga instalacija', 'TAVRELO', 'IZAS2', 'IZAS2', 'FZAS2', 'FZAS2', NULL)
ON CONFLICT DO NOTHING;

-- The users of the two installations, the business objects in their main users' schemas.
CALL oracompat.create_oracle_user('IZAS1', 'IZAS1');
CALL oracompat.create_oracle_user('FZAS1', 'FZAS1');
CALL oracompat.create_oracle_user('IZAS2', 'IZAS2');
CALL oracompat.create_oracle_user('FZAS2', 'FZAS2');
CALL oracompat.create_business_objects('TAVN');
CALL oracompat.create_business_objects('IZAS1');
CALL oracompat.create_business_objects('IZAS2');
CALL oracompat.create_refresh_demo_rows('TAVN');

-- The installations' schema users may use the workbench: a run per installation logs on as
-- them. Added after the installations' copies of the user table were made.
INSERT INTO tavn.isec_users (user__id, username, userpswd, userdef1, userdef2, useraccc, userenab, useradmi) VALUES
    (4, 'IZAS1', NULL, 'IZ1', 'Prva instalacija - TAVN', 0, 'T', 'T'),
    (5, 'FZAS1', NULL, 'FZ1', 'Prva instalacija - FAKTUR', 0, 'T', 'T'),
    (6, 'IZAS2', NULL, 'IZ2', 'Druga instalacija - TAVN', 0, 'T', 'T'),
    (7, 'FZAS2', NULL, 'FZ2', 'Druga instalacija - FAKTUR', 0, 'T', 'T')
ON CONFLICT DO NOTHING;

INSERT INTO tavr_util.tavr_inst_users (userindex, username)
SELECT 1, 'I1JANEZ' WHERE NOT EXISTS (SELECT 1 FROM tavr_util.tavr_inst_users WHERE username = 'I1JANEZ');

INSERT INTO tavr_util.sistemski_parametri (param_partner, param_ime, param_tip, param_nabor, param_vnos_vrednosti,
                                           datumipl, user_ipl)
VALUES
    ('SETUP', 'NACIN_OBRACUNA', 'C', 'AB,C', '1', timestamp '2011-01-01 00:00:00', 'TVQ'),
    ('SETUP', 'ST_DNI_ZAMUDE', 'N', NULL, '1', timestamp '2011-01-01 00:00:00', 'TVQ'),
    ('SETUP', 'DATUM_ZACETKA', 'D', NULL, '12', timestamp '2011-01-01 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;

-- Reference data of TAVN for the prepares of tavr_rfs: rows in every state their filters select
-- on (active and not, code lists of type S and not, default values and not, analyses with and
-- without a code and a health-care code).
INSERT INTO tavn.ka000hed (sifra000, dol__000, desc_000, prod1000, type_000, stat_000, datumipl, user_ipl) VALUES
    ('Z01', 3, 'Zdravila - šifrant čašč', 'TAV', 'S', '1', timestamp '2021-03-04 10:20:30', 'TVQ'),
    ('Z02', 3, 'Žarišča', 'TAV', 'S', '1', timestamp '2021-03-04 00:00:00', 'TVQ'),
    ('P10', 2, 'Poštne številke', NULL, 'S', '1', NULL, 'TVQ'),
    ('G34', 2, 'Grupe', NULL, 'S', '1', NULL, 'TVQ'),
    ('X01', 2, 'Sistemski šifrant', NULL, 'X', '1', NULL, 'TVQ'),
    ('Z99', 2, 'Ukinjen šifrant', NULL, 'S', '0', NULL, 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.kg000ss0 (sifra000, kljuc000, opis_000, opis1000, stat_000) VALUES
    ('Z01', 'A', 'Aspirin', 'Acetilsalicilna kislina, 500 mg', '1'),
    ('Z01', 'B', 'Brufen', NULL, '1'),
    ('Z01', 'C', 'Stara čaša', NULL, '0'),
    ('Z02', '1', 'Žarišče ena', NULL, '1'),
    ('P10', '1000', 'Ljubljana', NULL, '1'),
    ('G34', '01', 'Grupa ena', NULL, '1'),
    ('X01', '1', 'Sistemska vrednost', NULL, '1'),
    ('Z99', '1', 'Ukinjena vrednost', NULL, '1')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka900rep (sifra900, desc_900, left_900, top_900, relx_900, rely_900, stat_900) VALUES
    (40, 'Račun - šifra', 10, 20, 1.5, 2.25, '1'),
    (41, 'Dobavnica', 10, 20, 1, 1, '1'),
    (42, 'Ukinjen obrazec', 0, 0, 0, 0, '0')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka901rat (sifra900, sifra901, type_901, axisx901, axisy901, leng_901, pict_901, desc_901, stat_901) VALUES
    (40, 4001, 'T', 1, 2, 30, '@!', 'Naziv plačnika', '1'),
    (40, 4002, 'N', 1, 3, 10, '999.99', 'Znesek', '1'),
    (40, 4003, 'N', 1, 4, 10, NULL, 'Ukinjena vrstica', '0'),
    (41, 4101, 'T', 1, 1, 20, NULL, 'Prejemnik', '1'),
    (42, 4201, 'T', 1, 1, 20, NULL, 'Vrstica ukinjenega', '1')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka902rpr (sifra900, sifra902, desc_902, init_902, left_902, top__902, stat_902) VALUES
    (40, 4001, 'Glava računa', 'Šifra', 1, 1, '1'),
    (41, 4101, 'Glava dobavnice', NULL, 1, 1, '1'),
    (41, 4102, 'Ukinjena glava', NULL, 1, 1, '0')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka007par (sifra007, attr_007, app__007, class007, desc_007, depen007, stat_007, datumipl, user_ipl) VALUES
    (1, 'aiOrganizationName', 'TAV', 'ORG', 'Naziv organizacije', '0000', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (2, 'aiOrganizationAddress', 'TAV', 'ORG', 'Naslov - ulica in številka', '0000', '1', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (9, 'OldParameter', 'TAV', 'SYS', 'Ukinjen parameter', '0000', '0', NULL, 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.pr207ext (sifra207, sifra107, val1_207, stat_207) VALUES
    (1, 1, 'Razširitev naziva - čšž', '1'),
    (2, 2, 'Ukinjena razširitev', '0')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka055hc0 (sifra055, code_055, desc_055) VALUES
    (1, 'HC1', 'Zdravstvena šifra ena'),
    (2, 'HC2', 'Zdravstvena šifra dva')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.pr908cxr (sifra908, sifrd908, sifra055, sifrax03, desc_908, type_908, date_908, stat_908, code_908,
                           datumipl, user_ipl) VALUES
    (1, NULL, 1, 1, 'Krvna slika - analiza', 'LAB', timestamp '2022-05-06 07:08:09', '1', 'POR', timestamp '2022-05-06 00:00:00', 'TVQ'),
    (2, 1, 2, 2, 'Anamneza', 'AND', NULL, '1', 'AND', NULL, 'TVQ'),
    (3, NULL, 1, NULL, 'Brez kode', 'LAB', NULL, '1', NULL, NULL, 'TVQ'),
    (4, NULL, 7, NULL, 'Neznana zdravstvena šifra', 'LAB', NULL, '1', 'BOD', NULL, 'TVQ'),
    (5, NULL, 1, NULL, 'Ukinjena analiza', 'LAB', NULL, '0', 'POR', NULL, 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.i_xml_x03 (sifrax03, type_x03, xml__003, stat_x03) VALUES
    (1, 'XML', '<analiza naziv="Krvna slika">' || repeat('<vrstica opis="čšž ČŠŽ"/>', 60) || '</analiza>', '1'),
    (2, 'XML', '<analiza naziv="Anamneza"/>', '1')
ON CONFLICT DO NOTHING;
