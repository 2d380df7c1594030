-- Groups, groups 023 and pallets of TAVN for the prepares of tavr_rfs: groups of types H, L, T
-- and others with the codes K1 and K12 (and 12, the end of K12), an activity A0 beside A01, an
-- inactive department, subordinate health-care codes with a cycle (H3 -> H4 -> H3), services
-- shared by two groups, services S12 and S123, pallets with and without services. The rows keep
-- the stamps given here: the triggers are off while they are written.
CALL oracompat.create_reference_tables('TAVN');
CALL oracompat.create_group_tables('TAVN');

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['ka061grp', 'ka060ak0', 'po061spg', 'ka055hc0', 'po065hc0', 'po055shc', 'ka062nhc',
                             'ka055lab', 'ka062nhh'] LOOP
        EXECUTE format('ALTER TABLE tavn.%I DISABLE TRIGGER USER', t);
    END LOOP;
END
$$;

INSERT INTO tavn.kr031org (sifra031, code_031, desc_031, stat_031) VALUES
    (1, 'ODD1', 'Interna klinika', '1'),
    (2, 'ODD2', 'Kirurgija', '1'),
    (3, 'ODD3', 'Ukinjen oddelek', '0')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka010res (sifra010, code_010, desc_010) VALUES (1, 'ART1', 'Material')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.pr170dk0 (sifra170, code_170, desc_170) VALUES (1, 'DDV22', 'Splošna stopnja'), (2, 'DDV9', 'Nižja stopnja')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka011nhc (sifra011, type_011, code_011, opis_011, kol__011, sifra170, coef_011, datod011, datdo011,
                           sifra010, stat_011, info_011, datumipl, user_ipl) VALUES
    (1, 'S', 'S12', 'Pregled - čšž', 1, 1, '1.5', timestamp '2020-01-01 00:00:00', NULL, 1, '1', NULL,
     timestamp '2020-01-01 00:00:00', 'TVQ'),
    (2, 'S', 'S123', 'Kontrolni pregled', 2, 1, NULL, NULL, NULL, NULL, '1', NULL, timestamp '2020-01-01 00:00:00', 'TVQ'),
    (3, 'S', 'S5', 'Laboratorij', 1, 2, NULL, timestamp '2019-05-06 00:00:00', timestamp '2030-12-31 00:00:00', NULL,
     '1', 'Opomba', timestamp '2020-01-01 00:00:00', 'TVQ'),
    (4, 'M', 'S7', 'Material za poseg', 3, 2, NULL, timestamp '2019-05-06 00:00:00', NULL, 1, '1', NULL, timestamp '2020-01-01 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;

INSERT INTO tavn.ka061grp (sifra061, code_061, desc_061, level231, empty061, type_061, stat_061, sifra038, datumipl,
                           user_ipl) VALUES
    (1, 'K1', 'Kardiologija - čšž', '1', 'N', 'H', '1', 7, timestamp '2021-02-03 04:05:06', 'TVQ'),
    (2, 'K12', 'Kardiologija otroci', '1', 'N', 'L', '1', NULL, timestamp '2021-02-03 00:00:00', 'TVQ'),
    (3, '12', 'Konec kode K12', '2', 'N', 'X', '1', NULL, timestamp '2021-02-03 00:00:00', 'TVQ'),
    (4, 'T5', 'Terapija', '1', 'N', 'T', '1', NULL, timestamp '2021-02-03 00:00:00', 'TVQ'),
    (5, 'K2', 'Ni v nastavitvah', '1', 'N', 'H', '1', NULL, timestamp '2021-02-03 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka060ak0 (sifra060, code_060, sifra031, tip__060, opis_060, traj_060, stat_060, tr_tp060, tez__060,
                           info_060, datumipl, user_ipl) VALUES
    (1, 'A0', 1, 'A', 'Osnovna aktivnost', 10, '1', 1, NULL, NULL, timestamp '2021-01-01 00:00:00', 'TVQ'),
    (2, 'A01', 1, 'A', 'Pregled srca - čšž', 20, '1', 2, 3, 'Opis', timestamp '2021-01-01 08:00:00', 'TVQ'),
    (3, 'A07', 2, 'A', 'EKG', 15, '1', NULL, NULL, NULL, timestamp '2021-01-01 00:00:00', 'TVQ'),
    (4, 'A1', 3, 'B', 'Na ukinjenem oddelku', 5, '1', NULL, NULL, NULL, timestamp '2021-01-01 00:00:00', 'TVQ'),
    (5, 'A9', NULL, 'B', 'Brez oddelka', 5, '1', NULL, NULL, NULL, timestamp '2021-01-01 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po061grp (idpo_061, sifra061, sifra060, datumipl, user_ipl) VALUES
    (1, 1, 1, timestamp '2021-01-02 00:00:00', 'TVQ'), (2, 1, 2, timestamp '2021-01-02 00:00:00', 'TVQ'),
    (3, 1, 4, timestamp '2021-01-02 00:00:00', 'TVQ'), (4, 2, 2, timestamp '2021-01-02 00:00:00', 'TVQ'),
    (5, 2, 3, timestamp '2021-01-02 00:00:00', 'TVQ'), (6, 2, 1, timestamp '2021-01-02 00:00:00', 'TVQ'),
    (7, 3, 5, timestamp '2021-01-02 00:00:00', 'TVQ'), (8, 4, 3, timestamp '2021-01-02 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po061spg (idpo_061, sifra061, sifra031, ordr_061, perf_061, labg_061, datumipl, user_ipl) VALUES
    (1, 1, 1, '1', 'D', NULL, timestamp '2021-01-03 00:00:00', 'TVQ'),
    (2, 1, 2, '2', 'N', 'L1', timestamp '2021-01-03 00:00:00', 'TVQ'),
    (3, 2, 1, '1', 'D', NULL, timestamp '2021-01-03 00:00:00', 'TVQ'),
    (4, 3, 3, '1', 'D', NULL, timestamp '2021-01-03 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka055hc0 (sifra055, code_055, desc_055, stat_055, konc_055, type_055, cotxl055, datumipl, user_ipl) VALUES
    (101, 'H1', 'Srčni izvid', '1', 'D', 'L', 3, timestamp '2021-04-05 06:07:08', 'TVQ'),
    (102, 'H2', 'Brez laboratorija', '1', 'N', 'L', NULL, timestamp '2021-04-05 00:00:00', 'TVQ'),
    (103, 'H3', 'Podrejen H1', '1', 'N', 'L', NULL, timestamp '2021-04-05 00:00:00', 'TVQ'),
    (104, 'H4', 'Podrejen H3', '1', 'N', 'L', NULL, timestamp '2021-04-05 00:00:00', 'TVQ'),
    (105, 'H5', 'Terapevtski', '1', 'N', 'T', NULL, timestamp '2021-04-05 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka055lab (sifra055, izvid055, ref__055, refmi055, refma055, vred_055, stdec055, resul055, sifra, pike,
                           rsifra, datumipl, user_ipl) VALUES
    (101, 'D', '3.5 - 5.5', 3.5, 5.5, 'g/L', 2, 'N', 12, 0.25, 'R1', timestamp '2021-04-06 00:00:00', 'TVQ'),
    (103, 'N', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, timestamp '2021-04-06 10:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka062nhh (sifra062, sifra055, sifra011, kol1_062, stat_062, datumipl, user_ipl) VALUES
    (1, 101, 1, 1.5, '1', timestamp '2021-04-07 00:00:00', 'TVQ'),
    (2, 101, 2, 1, '1', timestamp '2021-04-07 00:00:00', 'TVQ'),
    (3, 103, 3, 2, '1', timestamp '2021-04-07 00:00:00', 'TVQ'),
    (4, 102, 4, 1, '1', timestamp '2021-04-07 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po065hc0 (idpo_065, sifra061, sifra055, ordin065, card_065, datumipl, user_ipl) VALUES
    (1, 1, 101, '1', '1', timestamp '2021-04-08 00:00:00', 'TVQ'),
    (2, 1, 102, '2', '1', timestamp '2021-04-08 00:00:00', 'TVQ'),
    (3, 2, 103, '1', '1', timestamp '2021-04-08 00:00:00', 'TVQ'),
    (4, 4, 105, '1', '1', timestamp '2021-04-08 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po055shc (idpo_055, sifna055, sifra055, ordin055, card_055, datumipl, user_ipl) VALUES
    (1, 101, 103, '1', '1', timestamp '2021-04-09 00:00:00', 'TVQ'),
    (2, 103, 104, '1', '1', timestamp '2021-04-09 00:00:00', 'TVQ'),
    (3, 104, 103, '1', '1', timestamp '2021-04-09 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.ka062nhc (sifra062, sifra060, sifra011, kol1_062, stat_062, type_231, datumipl, user_ipl) VALUES
    (1, 2, 1, 1, '0', 'A', timestamp '2021-04-10 00:00:00', 'TVQ'),
    (2, 2, 2, 2, '1', 'A', timestamp '2021-04-10 00:00:00', 'TVQ'),
    (3, 3, 1, 1, '1', 'A', timestamp '2021-04-10 00:00:00', 'TVQ'),
    (4, 1, 3, 1, '1', 'A', timestamp '2021-04-10 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;

INSERT INTO tavn.ka023grp (sifra023, code_023, desc_023, type_023, stat_023, user_cre, datumcre, datumipl, user_ipl) VALUES
    (1, 'G1', 'Skupina ena - čšž', 'A', '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-05 10:11:12', 'TVQ'),
    (2, 'G12', 'Skupina dvanajst', 'A', '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-05 00:00:00', 'TVQ'),
    (3, 'G2', 'Ni na seznamu', 'A', '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-05 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po011hc0 (idpo_011, sifra023, sifra055, ordin011, card_011, inf__011, stat_011, user_cre, datumcre,
                           datumipl, user_ipl) VALUES
    (1, 1, 101, 1, 1, 'Prvi', '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-06 00:00:00', 'TVQ'),
    (2, 1, 102, 2, 1, NULL, '0', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-06 00:00:00', 'TVQ'),
    (3, 2, 103, 1, 1, NULL, '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-06 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po023grp (idpo_023, sifra023, sifra011, stat_023, user_cre, datumcre, datumipl, user_ipl) VALUES
    (1, 1, 1, '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-07 00:00:00', 'TVQ'),
    (2, 2, 2, '1', 'TVQ', timestamp '2020-02-02 00:00:00', timestamp '2021-05-07 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;

INSERT INTO tavn.ka116pal (sifra116, code_116, desc_116, serv_116, stat_116, sifra031, datumipl, user_ipl) VALUES
    (1, 'P1', 'Paleta s storitvami', 'D', '1', 1, timestamp '2021-06-01 00:00:00', 'TVQ'),
    (2, 'P2', 'Paleta brez storitev', 'N', '1', 2, timestamp '2021-06-01 00:00:00', 'TVQ'),
    (3, 'P3', 'Paleta - čšž', 'D', '1', 1, timestamp '2021-06-01 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
INSERT INTO tavn.po116nhc (idpo_116, sifra116, sifra011) VALUES (1, 1, 1), (2, 1, 3), (3, 3, 3), (4, 3, 4)
ON CONFLICT DO NOTHING;

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['ka061grp', 'ka060ak0', 'po061spg', 'ka055hc0', 'po065hc0', 'po055shc', 'ka062nhc',
                             'ka055lab', 'ka062nhh'] LOOP
        EXECUTE format('ALTER TABLE tavn.%I ENABLE TRIGGER USER', t);
    END LOOP;
END
$$;
