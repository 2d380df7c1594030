-- DBMS_OUTPUT, DBMS_PIPE and UTL_FILE with Oracle's signatures, over orafce's packages of
-- the same names. Where orafce's signature differs from Oracle's (create and remove
-- returning a status, timeouts below a second, unpacking into an OUT argument, reading a
-- line into an OUT argument) its function is replaced or an Oracle-shaped one is added.

-- orafce's C entry points that the Oracle-shaped routines below call.
CREATE OR REPLACE FUNCTION oracompat.orafce_create_pipe(text, integer, boolean) RETURNS void
    AS '$libdir/orafce', 'dbms_pipe_create_pipe' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_remove_pipe(text) RETURNS void
    AS '$libdir/orafce', 'dbms_pipe_remove_pipe' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_receive_message(text, integer) RETURNS integer
    AS '$libdir/orafce', 'dbms_pipe_receive_message' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_send_message(text, integer, integer) RETURNS integer
    AS '$libdir/orafce', 'dbms_pipe_send_message' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_purge(text) RETURNS void
    AS '$libdir/orafce', 'dbms_pipe_purge' LANGUAGE C VOLATILE STRICT;
REVOKE ALL ON FUNCTION oracompat.orafce_create_pipe(text, integer, boolean), oracompat.orafce_remove_pipe(text),
    oracompat.orafce_receive_message(text, integer), oracompat.orafce_send_message(text, integer, integer),
    oracompat.orafce_purge(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.orafce_create_pipe(text, integer, boolean), oracompat.orafce_remove_pipe(text),
    oracompat.orafce_receive_message(text, integer), oracompat.orafce_send_message(text, integer, integer),
    oracompat.orafce_purge(text) TO PUBLIC;

-- Takes an orafce routine out of the extension and drops it, so that the Oracle-shaped
-- routine can take its name. A routine that is no longer orafce's is left alone.
CREATE OR REPLACE PROCEDURE oracompat.drop_orafce_routine(p_signature text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_depend d JOIN pg_extension e ON e.oid = d.refobjid
                    WHERE d.classid = 'pg_proc'::regclass AND d.objid = to_regprocedure(p_signature)
                      AND d.refclassid = 'pg_extension'::regclass AND d.deptype = 'e' AND e.extname = 'orafce') THEN
        RETURN;
    END IF;
    EXECUTE format('ALTER EXTENSION orafce DROP FUNCTION %s', p_signature);
    EXECUTE format('DROP FUNCTION %s', p_signature);
END
$$;

-- DBMS_OUTPUT --------------------------------------------------------------------------
-- Oracle converts a number to text for PUT and PUT_LINE, and a date by NLS_DATE_FORMAT.
CREATE OR REPLACE FUNCTION dbms_output.put_line(a numeric) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_output.put_line(a::text) $$;
CREATE OR REPLACE FUNCTION dbms_output.put(a numeric) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_output.put(a::text) $$;
CREATE OR REPLACE FUNCTION dbms_output.put_line(a oracle.date) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_output.put_line(oracompat.argument_text(a)) $$;
CREATE OR REPLACE FUNCTION dbms_output.put(a oracle.date) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_output.put(oracompat.argument_text(a)) $$;

-- DBMS_PIPE ----------------------------------------------------------------------------
-- orafce's area of pipe and alert messages hands out its last bytes past its own end, over
-- what the server's shared memory holds next; the server's start (scripts/standin) puts a
-- block nothing uses there. True when that block follows the area. Without the dynamic SQL
-- library there is no such block.
\if :{?dynamic_sql_library}
CREATE OR REPLACE FUNCTION oracompat.reserve_pipe_guard() RETURNS void
LANGUAGE c STRICT VOLATILE AS :'dynamic_sql_library', 'tavr_reserve_pipe_guard';
CREATE OR REPLACE FUNCTION oracompat.guard_pipe_memory() RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM dbms_pipe.unique_session_name(); -- orafce's area exists from here on
    PERFORM oracompat.reserve_pipe_guard();
    RETURN EXISTS (SELECT 1 FROM pg_shmem_allocations area JOIN pg_shmem_allocations guard
                       ON guard.off = area.off + area.allocated_size
                    WHERE area.name = 'dbms_pipe' AND guard.name = 'tavr pipe memory guard');
END
$$;
REVOKE ALL ON FUNCTION oracompat.reserve_pipe_guard(), oracompat.guard_pipe_memory() FROM PUBLIC;
\endif

CALL oracompat.drop_orafce_routine('dbms_pipe.create_pipe(text)');
CALL oracompat.drop_orafce_routine('dbms_pipe.create_pipe(text, integer)');
CALL oracompat.drop_orafce_routine('dbms_pipe.create_pipe(text, integer, boolean)');
CALL oracompat.drop_orafce_routine('dbms_pipe.remove_pipe(text)');
CALL oracompat.drop_orafce_routine('dbms_pipe.receive_message(text)');
CALL oracompat.drop_orafce_routine('dbms_pipe.receive_message(text, integer)');
CALL oracompat.drop_orafce_routine('dbms_pipe.send_message(text)');
CALL oracompat.drop_orafce_routine('dbms_pipe.send_message(text, integer)');
CALL oracompat.drop_orafce_routine('dbms_pipe.send_message(text, integer, integer)');
CALL oracompat.drop_orafce_routine('dbms_pipe.purge(text)');

-- Creates a pipe; 0 also when the pipe exists already and the caller may use it. The
-- pipe is created first and looked at only when it exists: another session's receive or
-- send makes and drops a public pipe of the name at any moment in between.
-- orafce holds at most 30 pipes of all databases, and its creation of one more waits for
-- ever holding the lock of every pipe. A new pipe is refused for want of room instead while
-- 28 exist: two are left for the pipes a send or receive makes for a moment.
CREATE OR REPLACE FUNCTION dbms_pipe.create_pipe(pipename text, maxpipesize integer DEFAULT 8192,
                                                 private boolean DEFAULT true) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    p record;
    pipe text := oracompat.pipe_key(pipename);
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbms_pipe.db_pipes d WHERE d.name::text = pipe)
       AND (SELECT count(*) FROM dbms_pipe.db_pipes) >= 28 THEN
        RAISE EXCEPTION 'out of memory' USING ERRCODE = 'out_of_memory',
            DETAIL = format('Failed while allocation block %s bytes in shared memory.', octet_length(pipe) + 1);
    END IF;
    BEGIN
        PERFORM oracompat.orafce_create_pipe(pipe, maxpipesize, private);
        RETURN 0;
    EXCEPTION WHEN duplicate_object THEN
        NULL;
    END;
    SELECT * INTO p FROM oracompat.database_pipes d WHERE d.name = pipename;
    IF FOUND AND p.private AND p.owner IS DISTINCT FROM current_user::varchar THEN
        RAISE EXCEPTION 'ORA-23322: Privilege error accessing pipe' USING ERRCODE = '42501';
    END IF;
    RETURN 0;
END
$$;

CREATE OR REPLACE FUNCTION dbms_pipe.remove_pipe(pipename text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    p record;
BEGIN
    SELECT * INTO p FROM oracompat.database_pipes d WHERE d.name = pipename;
    IF FOUND AND p.private AND p.owner IS DISTINCT FROM current_user::varchar THEN
        RAISE EXCEPTION 'ORA-23322: Privilege error accessing pipe' USING ERRCODE = '42501';
    END IF;
    PERFORM oracompat.orafce_remove_pipe(oracompat.pipe_key(pipename));
    RETURN 0;
END
$$;

-- orafce's receive and send make a pipe that does not exist, and fail when its name finds
-- no room in the small shared area of all pipes. Such a pipe holds no message and takes none
-- yet: this receives (send false) or sends the packed message, waiting for room as for a
-- message or for room for one, within the timeout (NULL: without end), and answers 1 when it
-- runs out.
CREATE OR REPLACE FUNCTION oracompat.pipe_message(pipe text, timeout integer, send boolean,
                                                  maxpipesize integer DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    deadline timestamptz := clock_timestamp() + coalesce(timeout, 86400000) * interval '1 second';
    remaining integer;
BEGIN
    LOOP
        remaining := CASE WHEN timeout IS NOT NULL
                          THEN greatest(ceil(extract(epoch FROM deadline - clock_timestamp())), 0)::integer END;
        BEGIN
            IF send THEN
                RETURN oracompat.orafce_send_message(pipe, remaining, maxpipesize);
            END IF;
            RETURN oracompat.orafce_receive_message(pipe, remaining);
        EXCEPTION WHEN out_of_memory THEN
            IF clock_timestamp() >= deadline THEN
                RETURN 1;
            END IF;
        END;
        PERFORM pg_sleep(least(0.1, greatest(extract(epoch FROM deadline - clock_timestamp()), 0)));
    END LOOP;
END
$$;

-- Waits at most timeout seconds, fractions included, for a message: 0 when one was
-- received, 1 when the time ran out.
CREATE OR REPLACE FUNCTION dbms_pipe.receive_message(pipename text, timeout numeric DEFAULT 86400000)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    deadline timestamptz;
    rc integer;
    pipe text := oracompat.pipe_key(receive_message.pipename);
BEGIN
    IF timeout IS NULL OR timeout >= 86400000 THEN
        RETURN oracompat.pipe_message(pipe, NULL, false);
    ELSIF timeout = trunc(timeout) OR timeout >= 10 THEN
        RETURN oracompat.pipe_message(pipe, greatest(ceil(timeout), 0)::integer, false);
    END IF;
    deadline := clock_timestamp() + greatest(timeout, 0) * interval '1 second';
    LOOP
        rc := oracompat.pipe_message(pipe, 0, false);
        IF rc <> 1 OR clock_timestamp() >= deadline THEN
            RETURN rc;
        END IF;
        PERFORM pg_sleep(least(0.01, greatest(extract(epoch FROM deadline - clock_timestamp()), 0)));
    END LOOP;
END
$$;

-- Sends the packed message: 0 when sent, 1 when the time ran out.
CREATE OR REPLACE FUNCTION dbms_pipe.send_message(pipename text, timeout integer DEFAULT NULL,
                                                  maxpipesize integer DEFAULT NULL) RETURNS integer
LANGUAGE sql AS $$ SELECT oracompat.pipe_message(oracompat.pipe_key(pipename), timeout, true, maxpipesize) $$;

-- A pipe whose name finds no room does not exist, and there is nothing to purge.
CREATE OR REPLACE FUNCTION dbms_pipe.purge(pipename text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.orafce_purge(oracompat.pipe_key(pipename));
EXCEPTION WHEN out_of_memory THEN
    NULL;
END
$$;

-- UNPACK_MESSAGE into an OUT argument.
CREATE OR REPLACE PROCEDURE dbms_pipe.unpack_message(OUT item text)
LANGUAGE plpgsql AS $$
BEGIN
    item := CASE dbms_pipe.next_item_type()
                WHEN 9 THEN dbms_pipe.unpack_message_number()::text
                WHEN 12 THEN to_char(dbms_pipe.unpack_message_date(), 'DD.MM.YYYY')
                WHEN 13 THEN to_char(dbms_pipe.unpack_message_timestamp(), 'DD.MM.YYYY HH24:MI:SS')
                WHEN 0 THEN NULL
                ELSE dbms_pipe.unpack_message_text() END;
END
$$;

-- The same into a VARCHAR2 variable of a block: the OUT argument of type text does not take
-- a varchar variable, and an OUT argument's type makes no overload of its own.
CREATE OR REPLACE PROCEDURE dbms_pipe.unpack_message(INOUT item varchar)
LANGUAGE plpgsql AS $$
DECLARE
    value text;
BEGIN
    CALL dbms_pipe.unpack_message(value);
    item := value;
END
$$;

GRANT USAGE ON SCHEMA dbms_pipe, dbms_output TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_pipe TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_pipe TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_output TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_output TO PUBLIC;

-- UTL_FILE -----------------------------------------------------------------------------
-- The folder the stand-in lets UTL_FILE read and write, by path and by directory name.
INSERT INTO utl_file.utl_file_dir (dir, dirname)
SELECT oracompat.setting('UTL_FILE_DIR'), 'TAVR_DIR'
 WHERE NOT EXISTS (SELECT 1 FROM utl_file.utl_file_dir WHERE dirname = 'TAVR_DIR');

-- GET_LINE is Oracle's procedure with an OUT argument; orafce's function of the same
-- input signature gives way to it. At the end of the file it raises NO_DATA_FOUND.
CREATE OR REPLACE FUNCTION oracompat.orafce_get_line(utl_file.file_type) RETURNS text
    AS '$libdir/orafce', 'utl_file_get_line' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_get_line(utl_file.file_type, integer) RETURNS text
    AS '$libdir/orafce', 'utl_file_get_line' LANGUAGE C VOLATILE;
CALL oracompat.drop_orafce_routine('utl_file.get_line(utl_file.file_type)');
CALL oracompat.drop_orafce_routine('utl_file.get_line(utl_file.file_type, integer)');

-- A file opened for reading is read by the stand-in itself, not by orafce, which takes every
-- file as UTF-8 and fails on any other byte: as the programs' own text files are read, a line
-- that is valid UTF-8 reads as UTF-8, any other as Windows-1250, and a NUL byte shows as a
-- blank. Lines end at LF, CR or CR LF; a longer line than the line size goes on at the next
-- read. Such a handle is negative; the file's position, line size and path are a setting of
-- the session. The reading runs with the rights of the stand-in's administrator, who may read
-- the server's files, and only in the folders UTL_FILE may read.
CREATE OR REPLACE FUNCTION oracompat.orafce_fopen(text, text, text, integer) RETURNS utl_file.file_type
    AS '$libdir/orafce', 'utl_file_fopen' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_fclose(utl_file.file_type) RETURNS utl_file.file_type
    AS '$libdir/orafce', 'utl_file_fclose' LANGUAGE C VOLATILE;
CREATE OR REPLACE FUNCTION oracompat.orafce_is_open(utl_file.file_type) RETURNS boolean
    AS '$libdir/orafce', 'utl_file_is_open' LANGUAGE C VOLATILE;
CALL oracompat.drop_orafce_routine('utl_file.fopen(text, text, text, integer)');
CALL oracompat.drop_orafce_routine('utl_file.fclose(utl_file.file_type)');
CALL oracompat.drop_orafce_routine('utl_file.is_open(utl_file.file_type)');

-- The folder of the path when UTL_FILE may read it, else NULL.
CREATE OR REPLACE FUNCTION oracompat.utl_file_readable_folder(location text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT rtrim(d.dir, '/') FROM utl_file.utl_file_dir d
     WHERE rtrim(d.dir, '/') = rtrim(location, '/') OR d.dirname = location
     LIMIT 1
$$;

CREATE OR REPLACE FUNCTION oracompat.utl_file_open_read(location text, filename text, max_linesize integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
DECLARE
    folder text := oracompat.utl_file_readable_folder(location);
    handle integer := coalesce(nullif(current_setting('oracompat.utl_file_reads', true), ''), '0')::integer + 1;
BEGIN
    IF max_linesize IS NULL OR max_linesize < 1 OR max_linesize > 32767 THEN
        RAISE EXCEPTION 'UTL_FILE_INVALID_MAXLINESIZE' USING DETAIL = 'maxlinesize is out of range';
    END IF;
    IF folder IS NULL OR coalesce(filename, '') = '' OR filename ~ '[/\\]'
       OR pg_read_binary_file(folder || '/' || filename, 0, 0, true) IS NULL THEN
        RAISE EXCEPTION 'UTL_FILE_INVALID_PATH' USING DETAIL = 'No such file or directory';
    END IF;
    PERFORM set_config('oracompat.utl_file_reads', handle::text, false);
    PERFORM set_config('oracompat.utl_file_' || handle, '0|' || max_linesize || '|' || folder || '/' || filename, false);
    RETURN -handle;
END
$$;

-- Bytes of Windows-1250 as text; the five bytes the code page leaves undefined become the
-- control characters of the same value.
CREATE OR REPLACE FUNCTION oracompat.from_cp1250(bytes bytea) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    out text := '';
    b integer;
BEGIN
    RETURN convert_from(bytes, 'WIN1250');
EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    FOR i IN 0 .. length(bytes) - 1 LOOP
        b := get_byte(bytes, i);
        out := out || CASE WHEN b IN (129, 131, 136, 144, 152) THEN chr(b)
                           ELSE convert_from(substring(bytes FROM i + 1 FOR 1), 'WIN1250') END;
    END LOOP;
    RETURN out;
END
$$;

CREATE OR REPLACE FUNCTION oracompat.utl_file_read_line(file integer, len integer) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
DECLARE
    setting constant text := 'oracompat.utl_file_' || -file;
    state constant text := coalesce(current_setting(setting, true), '');
    parts constant text[] := regexp_match(state, '^(\d+)\|(\d+)\|(.*)$');
    pos bigint;
    linesize integer;
    path text;
    chunk bytea;
    line bytea;
    n integer := 0;
    skip integer := 0;
    c integer;
BEGIN
    IF parts IS NULL OR oracompat.utl_file_readable_folder(regexp_replace(parts[3], '/[^/]*$', '')) IS NULL THEN
        RAISE EXCEPTION 'UTL_FILE_INVALID_FILEHANDLE' USING DETAIL = 'Used file handle isn''t valid.';
    END IF;
    pos := parts[1]::bigint;
    linesize := parts[2]::integer;
    path := parts[3];
    IF len IS NOT NULL THEN
        IF len < 1 OR len > 32767 THEN
            RAISE EXCEPTION 'UTL_FILE_INVALID_MAXLINESIZE' USING DETAIL = 'maxlinesize is out of range';
        END IF;
        linesize := least(linesize, len);
    END IF;
    chunk := pg_read_binary_file(path, pos, linesize + 2, true);
    IF chunk IS NULL OR length(chunk) = 0 THEN
        RAISE no_data_found;
    END IF;
    WHILE n < length(chunk) AND n < linesize LOOP
        c := get_byte(chunk, n);
        EXIT WHEN c = 10 OR c = 13;
        n := n + 1;
    END LOOP;
    IF n < length(chunk) THEN
        c := get_byte(chunk, n);
        IF c = 10 THEN
            skip := 1;
        ELSIF c = 13 THEN
            skip := CASE WHEN n + 1 < length(chunk) AND get_byte(chunk, n + 1) = 10 THEN 2 ELSE 1 END;
        END IF;
    END IF;
    PERFORM set_config(setting, (pos + n + skip) || '|' || parts[2] || '|' || path, false);
    line := substring(chunk FROM 1 FOR n);
    LOOP
        c := position('\x00'::bytea IN line);
        EXIT WHEN c = 0;
        line := set_byte(line, c - 1, 32);
    END LOOP;
    BEGIN
        RETURN convert_from(line, 'UTF8');
    EXCEPTION WHEN character_not_in_repertoire OR untranslatable_character THEN
        RETURN oracompat.from_cp1250(line);
    END;
END
$$;

CREATE OR REPLACE FUNCTION utl_file.fopen(location text, filename text, open_mode text, max_linesize integer)
RETURNS utl_file.file_type
LANGUAGE plpgsql AS $$
BEGIN
    IF upper(open_mode) = 'R' THEN
        RETURN oracompat.utl_file_open_read(location, filename, max_linesize);
    END IF;
    RETURN oracompat.orafce_fopen(location, filename, open_mode, max_linesize);
END
$$;

CREATE OR REPLACE FUNCTION utl_file.fclose(file utl_file.file_type) RETURNS utl_file.file_type
LANGUAGE plpgsql AS $$
BEGIN
    IF file < 0 THEN
        PERFORM set_config('oracompat.utl_file_' || -file, '', false);
        RETURN NULL;
    END IF;
    RETURN oracompat.orafce_fclose(file);
END
$$;

CREATE OR REPLACE FUNCTION utl_file.is_open(file utl_file.file_type) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    IF file < 0 THEN
        RETURN coalesce(current_setting('oracompat.utl_file_' || -file, true), '') <> '';
    END IF;
    RETURN oracompat.orafce_is_open(file);
END
$$;

GRANT EXECUTE ON FUNCTION oracompat.utl_file_open_read(text, text, integer), oracompat.utl_file_read_line(integer, integer),
    oracompat.utl_file_readable_folder(text), oracompat.from_cp1250(bytea) TO PUBLIC;

CREATE OR REPLACE PROCEDURE utl_file.get_line(file utl_file.file_type, OUT buffer text, len integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
    IF file < 0 THEN
        buffer := oracompat.utl_file_read_line(file, len);
    ELSIF len IS NULL THEN
        buffer := oracompat.orafce_get_line(file);
    ELSE
        buffer := oracompat.orafce_get_line(file, len);
    END IF;
END
$$;

GRANT USAGE ON SCHEMA utl_file TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA utl_file TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA utl_file TO PUBLIC;
