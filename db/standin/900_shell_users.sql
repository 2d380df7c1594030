-- Users for the logon's rights check: JANEZ is in TAVN.ISEC_USERS without the
-- administrator flag, ADMIN with it, and MIHA is not in the user table at all. Each logs
-- on with its name as password and may read the dictionary.
CALL oracompat.create_oracle_user('JANEZ', 'JANEZ');
CALL oracompat.create_oracle_user('ADMIN', 'ADMIN');
CALL oracompat.create_oracle_user('MIHA', 'MIHA');

INSERT INTO oracompat.sys_privs (grantee, privilege, admin_option) VALUES
    ('JANEZ', 'CREATE SESSION', 'NO'),
    ('ADMIN', 'CREATE SESSION', 'NO'),
    ('MIHA', 'CREATE SESSION', 'NO')
ON CONFLICT DO NOTHING;
