-- Statements that a PL/SQL block runs with EXECUTE IMMEDIATE or OPEN ... FOR. A text built
-- at run time gets Oracle's meaning from the dynamic SQL library of the server (the dialect
-- adapter, kept per text in the session). Without INTO, USING or RETURNING, grants and revokes
-- of object rights, roles and system privileges and CREATE and DROP ROLE mean what they mean
-- in Oracle (names folded to upper case, the rights checked as Oracle checks them). A
-- definition tells the driver (through the setting tavr.definition) that the transaction ran
-- one, which it then commits, as Oracle's definitions commit.

-- The statement a text runs as (sql), and whether it is a definition; Oracle's error for a
-- text Oracle refuses. p_returning: the text's RETURNING clause returns its values as a row
-- (its INTO goes). inputs and outputs: its bind places that take a value and those of the
-- RETURNING clause's INTO (null when the text runs as it is written). A PL/SQL block gives
-- in sql the body of a procedure whose parameters are its binds (binds, each name once in the
-- order of its first place) and in prelude the statements that create what it declares; binds
-- is null for other texts. A cluster without the library runs texts as they are written.
\if :{?dynamic_sql_library}
CREATE OR REPLACE FUNCTION oracompat.translate_dynamic(p_text text, p_returning boolean, OUT sql text,
                                                       OUT definition boolean, OUT inputs integer,
                                                       OUT outputs integer, OUT binds text[], OUT prelude text[])
LANGUAGE c STRICT VOLATILE AS :'dynamic_sql_library', 'tavr_translate_dynamic';
\else
CREATE OR REPLACE FUNCTION oracompat.translate_dynamic(p_text text, p_returning boolean, OUT sql text,
                                                       OUT definition boolean, OUT inputs integer,
                                                       OUT outputs integer, OUT binds text[], OUT prelude text[])
LANGUAGE sql STRICT VOLATILE AS 'SELECT p_text, false, NULL::integer, NULL::integer, NULL::text[], NULL::text[]';
\endif

-- The CALL of the procedure of the session that runs a PL/SQL block (p_body, p_binds and
-- p_prelude as translate_dynamic gives them) with its binds bound in order to values of the
-- types p_types and the modes p_modes (one letter a value: i IN, o OUT, b IN OUT): the IN and
-- IN OUT values are its $1.., the OUT and IN OUT ones its row. An IN value is a constant of
-- the block (Oracle's ORA-06536 where the block assigns it), of its type; one of type unknown
-- (a literal or an expression whose type the translation does not tell) is text.
CREATE OR REPLACE FUNCTION oracompat.dynamic_block(p_body text, p_binds text[], p_prelude text[], p_types regtype[],
                                                   p_modes text) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    binds constant integer := coalesce(array_length(p_binds, 1), 0);
    proc constant text := 'tavr_dyn_' || md5(p_body || E'\x1f' || p_modes || E'\x1f' || coalesce(p_types::text, '')
                                             || E'\x1f' || array_to_string(p_prelude, E'\x1f'));
    params text[] := '{}';
    constants text := '';
    arguments text[] := '{}';
    given integer := 0;
    bind text;
    type_name text;
    piece text;
BEGIN
    IF binds > length(p_modes) THEN
        RAISE EXCEPTION 'ORA-01008: not all variables bound' USING ERRCODE = '07002';
    ELSIF binds < length(p_modes) THEN
        RAISE EXCEPTION 'ORA-01006: bind variable does not exist' USING ERRCODE = '07001';
    END IF;
    FOR i IN 1 .. binds LOOP
        bind := quote_ident('b$' || lower(p_binds[i]));
        -- a whole number is Oracle's NUMBER; a literal string is text
        type_name := CASE WHEN p_types[i] IN ('integer'::regtype, 'bigint'::regtype, 'smallint'::regtype) THEN 'numeric'
                          WHEN p_types[i] = 'unknown'::regtype THEN 'text'
                          ELSE format_type(p_types[i], NULL) END;
        IF substr(p_modes, i, 1) = 'i' THEN
            params := params || format('%I %s', 'i$' || i, type_name);
            constants := constants || format('%s CONSTANT %s := %I; ', bind, type_name, 'i$' || i);
            given := given + 1;
            arguments := arguments || format('$%s::%s', given, type_name);
        ELSIF substr(p_modes, i, 1) = 'o' THEN
            params := params || format('OUT %s %s', bind, type_name);
            arguments := arguments || format('NULL::%s', type_name);
        ELSE
            params := params || format('INOUT %s %s', bind, type_name);
            given := given + 1;
            arguments := arguments || ('$' || given);
        END IF;
    END LOOP;
    IF NOT EXISTS (SELECT 1 FROM pg_proc WHERE proname = proc AND pronamespace = pg_my_temp_schema()) THEN
        FOREACH piece IN ARRAY p_prelude LOOP
            EXECUTE piece;
        END LOOP;
        BEGIN
            EXECUTE format('CREATE PROCEDURE pg_temp.%I(%s) LANGUAGE plpgsql AS %L', proc, array_to_string(params, ', '),
                           'DECLARE tavr$tx oracompat.transaction_end; ' || constants || E'\nBEGIN\n' || p_body || E'\nEND');
        EXCEPTION WHEN others THEN
            IF SQLERRM LIKE '%is declared CONSTANT' THEN
                RAISE EXCEPTION 'ORA-06536: IN bind variable bound to an OUT position' USING ERRCODE = '07006';
            END IF;
            RAISE;
        END;
    END IF;
    RETURN format('CALL pg_temp.%I(%s)', proc, array_to_string(arguments, ', '));
END
$$;

-- The statement that the text of EXECUTE IMMEDIATE or OPEN ... FOR runs as; a definition
-- sets tavr.definition. A PL/SQL block runs without binds.
CREATE OR REPLACE FUNCTION oracompat.dynamic_sql(p_text text, p_returning boolean DEFAULT false) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    translated record;
BEGIN
    IF p_text IS NULL OR p_text = '' THEN
        RAISE EXCEPTION 'ORA-06535: statement string in EXECUTE IMMEDIATE is NULL or 0 length' USING ERRCODE = '22004';
    END IF;
    translated := oracompat.translate_dynamic(p_text, p_returning);
    IF translated.binds IS NOT NULL THEN
        RETURN oracompat.dynamic_block(translated.sql, translated.binds, translated.prelude, '{}', '');
    END IF;
    IF translated.definition THEN
        PERFORM set_config('tavr.definition', 'on', true);
    END IF;
    RETURN translated.sql;
END
$$;

-- The statement of EXECUTE IMMEDIATE ... USING for a text whose binds take values of the types
-- p_types in the modes p_modes (one letter a value: i IN, o OUT, b IN OUT): its $1.. are the
-- IN and IN OUT values in order, its row the OUT and IN OUT ones. A PL/SQL block binds each
-- name once, in the order of its first place; SQL binds each place, the OUT values to those
-- of its RETURNING clause's INTO.
CREATE OR REPLACE FUNCTION oracompat.dynamic_call(p_text text, p_types regtype[], p_modes text) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    translated record;
BEGIN
    IF p_text IS NULL OR p_text = '' THEN
        RAISE EXCEPTION 'ORA-06535: statement string in EXECUTE IMMEDIATE is NULL or 0 length' USING ERRCODE = '22004';
    END IF;
    translated := oracompat.translate_dynamic(p_text, p_modes ~ '[ob]');
    IF translated.binds IS NOT NULL THEN
        RETURN oracompat.dynamic_block(translated.sql, translated.binds, translated.prelude, p_types, p_modes);
    ELSIF translated.inputs IS NULL AND p_modes ~ '[ob]' THEN
        translated := oracompat.translate_dynamic(p_text, false); -- SQL without RETURNING ... INTO
    END IF;
    IF translated.inputs + translated.outputs > length(p_modes) THEN
        RAISE EXCEPTION 'ORA-01008: not all variables bound' USING ERRCODE = '07002';
    ELSIF translated.inputs + translated.outputs < length(p_modes) THEN
        RAISE EXCEPTION 'ORA-01006: bind variable does not exist' USING ERRCODE = '07001';
    ELSIF substr(p_modes, 1, translated.inputs) ~ '[ob]' THEN
        RAISE EXCEPTION 'ORA-06537: OUT bind variable bound to an IN position' USING ERRCODE = '07006';
    ELSIF substr(p_modes, translated.inputs + 1) ~ 'i' THEN
        RAISE EXCEPTION 'ORA-06536: IN bind variable bound to an OUT position' USING ERRCODE = '07006';
    END IF;
    IF translated.definition THEN
        PERFORM set_config('tavr.definition', 'on', true);
    END IF;
    RETURN translated.sql;
END
$$;

-- CREATE ROLE name: needs the system privilege CREATE ROLE.
CREATE OR REPLACE PROCEDURE oracompat.create_role(p_role text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('CREATE ROLE');
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_role) THEN
        RAISE EXCEPTION 'ORA-01921: role name ''%'' conflicts with another user or role name', p_role
            USING ERRCODE = '42710';
    END IF;
    EXECUTE format('CREATE ROLE %I NOLOGIN', p_role);
END
$$;

-- DROP ROLE name: needs the system privilege DROP ANY ROLE (DBA's CREATE ROLE here).
CREATE OR REPLACE PROCEDURE oracompat.drop_role(p_role text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.require_sys_priv('CREATE ROLE');
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_role) THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', p_role USING ERRCODE = '42704';
    END IF;
    EXECUTE format('DROP ROLE %I', p_role);
END
$$;

-- GRANT role[, ...] TO user [WITH ADMIN OPTION] and REVOKE role[, ...] FROM user; a phrase of
-- more than one word is a system privilege.
CREATE OR REPLACE PROCEDURE oracompat.execute_role_grant(p_statement text)
LANGUAGE plpgsql AS $$
DECLARE
    m text[];
    item text;
    v_grantee text;
    v_admin boolean;
BEGIN
    m := regexp_match(p_statement, '^\s*(GRANT|REVOKE)\s+(.+?)\s+(TO|FROM)\s+("(?:[^"]|"")+"|[A-Za-z][A-Za-z0-9_$#]*)'
                                   || '\s*(WITH\s+ADMIN\s+OPTION)?\s*;?\s*$', 'i');
    IF m IS NULL OR (upper(m[1]) = 'GRANT') <> (upper(m[3]) = 'TO') THEN
        RAISE EXCEPTION 'ORA-00900: invalid SQL statement' USING ERRCODE = '42601';
    END IF;
    v_grantee := oracompat.oracle_name(m[4]);
    v_admin := m[5] IS NOT NULL;
    FOREACH item IN ARRAY regexp_split_to_array(btrim(m[2]), '\s*,\s*') LOOP
        IF item ~ '\s' THEN
            IF upper(m[1]) = 'GRANT' THEN
                CALL oracompat.grant_sys_priv(v_grantee, upper(regexp_replace(item, '\s+', ' ', 'g')), v_admin);
            ELSE
                CALL oracompat.revoke_sys_priv(v_grantee, upper(regexp_replace(item, '\s+', ' ', 'g')));
            END IF;
        ELSIF upper(m[1]) = 'GRANT' THEN
            CALL oracompat.grant_role(oracompat.oracle_name(item), v_grantee, v_admin);
        ELSE
            CALL oracompat.revoke_role(oracompat.oracle_name(item), v_grantee);
        END IF;
    END LOOP;
END
$$;

-- The statement run, and in p_rows the rows it processed (SQL%ROWCOUNT after it).
CREATE OR REPLACE PROCEDURE oracompat.execute_immediate(p_statement text, INOUT p_rows integer)
LANGUAGE plpgsql AS $$
DECLARE
    words text[] := regexp_match(p_statement, '^\s*([A-Za-z]+)\s+("(?:[^"]|"")+"|[A-Za-z][A-Za-z0-9_$#]*)?\s*'
                                              || '("(?:[^"]|"")+"|[A-Za-z][A-Za-z0-9_$#]*)?\s*;?\s*$');
    first_word constant text := upper(substring(p_statement FROM '^\s*([A-Za-z]+)'));
BEGIN
    p_rows := 0;
    IF first_word IN ('GRANT', 'REVOKE', 'CREATE', 'ALTER', 'DROP', 'TRUNCATE', 'COMMENT', 'RENAME') THEN
        PERFORM set_config('tavr.definition', 'on', true);
    END IF;
    IF first_word IN ('GRANT', 'REVOKE') THEN
        IF p_statement ~* '\sON\s' THEN
            CALL oracompat.execute_object_privilege(p_statement);
        ELSE
            CALL oracompat.execute_role_grant(p_statement);
        END IF;
    ELSIF words IS NOT NULL AND upper(words[1]) IN ('CREATE', 'DROP') AND upper(words[2]) = 'ROLE' AND words[3] IS NOT NULL THEN
        IF upper(words[1]) = 'CREATE' THEN
            CALL oracompat.create_role(oracompat.oracle_name(words[3]));
        ELSE
            CALL oracompat.drop_role(oracompat.oracle_name(words[3]));
        END IF;
    ELSE
        EXECUTE p_statement;
        GET DIAGNOSTICS p_rows = ROW_COUNT;
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.execute_immediate(p_statement text)
LANGUAGE plpgsql AS $$
DECLARE
    v_rows integer;
BEGIN
    CALL oracompat.execute_immediate(p_statement, v_rows);
END
$$;

-- True when DML with RETURNING INTO returned one row at the most (p_rows); more is Oracle's
-- error, which TOO_MANY_ROWS catches.
CREATE OR REPLACE FUNCTION oracompat.returning_one_row(p_rows bigint) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    IF p_rows > 1 THEN
        RAISE EXCEPTION 'ORA-01422: exact fetch returns more than requested number of rows' USING ERRCODE = 'P0003';
    END IF;
    RETURN true;
END
$$;

-- EXECUTE IMMEDIATE of a text alone, built at run time; in p_rows the rows it processed.
CREATE OR REPLACE PROCEDURE oracompat.execute_dynamic(p_text text, INOUT p_rows integer)
LANGUAGE plpgsql AS $$
BEGIN
    CALL oracompat.execute_immediate(oracompat.dynamic_sql(p_text), p_rows);
END
$$;

CREATE OR REPLACE PROCEDURE oracompat.execute_dynamic(p_text text)
LANGUAGE plpgsql AS $$
BEGIN
    CALL oracompat.execute_immediate(oracompat.dynamic_sql(p_text));
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.execute_immediate(text, integer), oracompat.execute_immediate(text),
    oracompat.execute_dynamic(text, integer), oracompat.execute_dynamic(text) TO PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.translate_dynamic(text, boolean), oracompat.dynamic_sql(text, boolean),
    oracompat.returning_one_row(bigint), oracompat.dynamic_call(text, regtype[], text),
    oracompat.dynamic_block(text, text[], text[], regtype[], text) TO PUBLIC;
