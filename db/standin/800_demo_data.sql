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

INSERT INTO tavr_util.tavr_inst_users (userindex, username)
SELECT 1, 'I1JANEZ' WHERE NOT EXISTS (SELECT 1 FROM tavr_util.tavr_inst_users WHERE username = 'I1JANEZ');

INSERT INTO tavr_util.sistemski_parametri (param_partner, param_ime, param_tip, param_nabor, param_vnos_vrednosti,
                                           datumipl, user_ipl)
VALUES
    ('SETUP', 'NACIN_OBRACUNA', 'C', 'AB,C', '1', timestamp '2011-01-01 00:00:00', 'TVQ'),
    ('SETUP', 'ST_DNI_ZAMUDE', 'N', NULL, '1', timestamp '2011-01-01 00:00:00', 'TVQ'),
    ('SETUP', 'DATUM_ZACETKA', 'D', NULL, '12', timestamp '2011-01-01 00:00:00', 'TVQ')
ON CONFLICT DO NOTHING;
