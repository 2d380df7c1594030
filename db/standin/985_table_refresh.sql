-- What the table refresh relies on: the business system's pipe routines sendtoPipe and
-- readPipe, reachable unqualified by every user as public synonyms make them, the tool's
-- error table, and the demo database link TAVRDEMO whose remote schema holds a table to read.

-- Sends one text as one message on a pipe of this database. A leading "#" marks a message
-- that must not be lost (an error or the end of a run); it is not part of the text sent.
CREATE OR REPLACE PROCEDURE public.sendtopipe(pipename varchar, message varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF left(message, 1) = '#' THEN
        message := substr(message, 2);
    END IF;
    PERFORM dbms_pipe.reset_buffer();
    PERFORM dbms_pipe.pack_message(coalesce(message, '')::text);
    PERFORM dbms_pipe.send_message(pipename);
END
$$;

-- Reads one message of a pipe, waiting at most wait seconds: its text, or empty when no
-- message arrived or the message held no text.
CREATE OR REPLACE PROCEDURE public.readpipe(pipename varchar, wait numeric, INOUT message varchar)
LANGUAGE plpgsql AS $$
BEGIN
    message := NULL;
    IF dbms_pipe.receive_message(pipename, wait) = 0 AND dbms_pipe.next_item_type() <> 0 THEN
        message := dbms_pipe.unpack_message_text();
    END IF;
END
$$;
GRANT EXECUTE ON PROCEDURE public.sendtopipe(varchar, varchar), public.readpipe(varchar, numeric, varchar) TO PUBLIC;

-- Rows a refresh block that runs without the pipe records its failures and summary in.
SET ROLE "TAVR_UTIL";
CREATE TABLE IF NOT EXISTS tavr_util.tavr_err (
    error_type varchar(30),
    error_cont varchar(2000)
);
GRANT SELECT, INSERT, DELETE ON tavr_util.tavr_err TO PUBLIC;
RESET ROLE;

-- The demo link TAVRDEMO (public): the remote user TAVN with the partner table RF_PARTNER.
CALL oracompat.create_db_link('TAVRDEMO', 'TAVN', 'TAVN', 'tavrdemo', true);
CREATE TABLE dblink_tavrdemo.rf_partner (
    id     numeric(10) PRIMARY KEY,
    name   varchar(40),
    city   varchar(30),
    joined timestamp(0)
);
INSERT INTO dblink_tavrdemo.rf_partner
SELECT i, 'Partner ' || i, CASE i % 3 WHEN 0 THEN 'Ljubljana' WHEN 1 THEN 'Maribor' ELSE 'Celje' END,
       timestamp '2020-01-01' + i * interval '1 day'
  FROM generate_series(1, 50) i;
ALTER TABLE dblink_tavrdemo.rf_partner OWNER TO "TAVN";
GRANT SELECT ON dblink_tavrdemo.rf_partner TO PUBLIC;
