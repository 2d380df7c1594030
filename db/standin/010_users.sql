-- The Oracle users of the business system. An Oracle user is an upper-case role that
-- logs on with its password and owns the schema of the same name in lower case; its
-- search path puts its own schema first, then the compatibility objects.
CREATE OR REPLACE PROCEDURE oracompat.create_oracle_user(p_user text, p_password text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_user) THEN
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', p_user, p_password);
    END IF;
    EXECUTE format('CREATE SCHEMA IF NOT EXISTS %I AUTHORIZATION %I', lower(p_user), p_user);
    EXECUTE format('ALTER ROLE %I SET search_path = %I, oracompat, oracle, pg_catalog, public',
                   p_user, lower(p_user));
END
$$;

CALL oracompat.create_oracle_user('TAVN', 'TAVN');
CALL oracompat.create_oracle_user('FAKTUR', 'FAKTUR');
CALL oracompat.create_oracle_user('TAVR_UTIL', 'TAVR_UTIL');

-- SYS owns the data dictionary and logs on AS SYSDBA, which the stand-in grants to superusers.
CALL oracompat.create_oracle_user('SYS', 'SYS');
ALTER ROLE "SYS" SUPERUSER;
