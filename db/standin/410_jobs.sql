-- DBMS_JOB and DBMS_SCHEDULER. Jobs are recorded with Oracle's columns and states and
-- shown by the job views. The job runner of the stand-in (tools/jobrunner, started with
-- the server) runs them: woken by a notification that the job routines send, delivered
-- when the caller commits, it claims the due jobs of a database with claim_due_jobs(),
-- runs each in a session of its own as its user and records the end with job_finished().

-- Users change only their own jobs, as on Oracle; reading is open to all.
GRANT SELECT, INSERT, UPDATE, DELETE ON oracompat.jobs TO PUBLIC;
GRANT USAGE ON SEQUENCE oracompat.job_seq TO PUBLIC;
ALTER TABLE oracompat.jobs ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS jobs_read ON oracompat.jobs;
CREATE POLICY jobs_read ON oracompat.jobs FOR SELECT USING (true);
DROP POLICY IF EXISTS jobs_own ON oracompat.jobs;
CREATE POLICY jobs_own ON oracompat.jobs FOR ALL USING (log_user = current_user) WITH CHECK (log_user = current_user);

GRANT SELECT, INSERT, UPDATE, DELETE ON oracompat.scheduler_jobs TO PUBLIC;
ALTER TABLE oracompat.scheduler_jobs ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS scheduler_jobs_read ON oracompat.scheduler_jobs;
CREATE POLICY scheduler_jobs_read ON oracompat.scheduler_jobs FOR SELECT USING (true);
DROP POLICY IF EXISTS scheduler_jobs_own ON oracompat.scheduler_jobs;
CREATE POLICY scheduler_jobs_own ON oracompat.scheduler_jobs FOR ALL
    USING (owner = current_user OR oracompat.has_sys_priv(current_user, 'CREATE ANY JOB'))
    WITH CHECK (owner = current_user OR oracompat.has_sys_priv(current_user, 'CREATE ANY JOB'));

-- The value of an Oracle date expression as DBMS_JOB's intervals write them
-- ('TRUNC(SYSDATE+1)', 'sysdate+1/(24*12)'); NULL for the interval 'null'. It runs with
-- the caller's rights.
CREATE OR REPLACE FUNCTION oracompat.job_date(p_expression text) RETURNS timestamp(0)
LANGUAGE plpgsql SET search_path = oracle, pg_catalog AS $$
DECLARE
    expr text := btrim(coalesce(p_expression, ''));
    result timestamp(0);
BEGIN
    IF expr = '' OR lower(expr) = 'null' THEN
        RETURN NULL;
    END IF;
    -- numbers divide as Oracle's do, not as integers
    expr := regexp_replace(expr, '\m(\d+(\.\d+)?)\M', '\1::numeric', 'g');
    expr := regexp_replace(expr, '\msysdate\M', 'date_trunc(''second'', localtimestamp)::oracle.date', 'gi');
    EXECUTE 'SELECT (' || expr || ')::timestamp(0)' INTO result;
    RETURN result;
EXCEPTION WHEN OTHERS THEN
    RAISE EXCEPTION 'ORA-23420: interval must evaluate to a time in the future' USING ERRCODE = '22023';
END
$$;

-- Wakes the job runner when the caller's transaction commits.
CREATE OR REPLACE FUNCTION oracompat.wake_job_runner() RETURNS void
LANGUAGE sql AS $$ SELECT pg_notify('oracompat_jobs', '') $$;

-- DBMS_LOCK.SLEEP, with which jobs wait.
CREATE SCHEMA IF NOT EXISTS dbms_lock;
GRANT USAGE ON SCHEMA dbms_lock TO PUBLIC;
CREATE OR REPLACE PROCEDURE dbms_lock.sleep(seconds numeric)
LANGUAGE sql AS $$ SELECT pg_sleep(seconds) $$;
GRANT EXECUTE ON PROCEDURE dbms_lock.sleep(numeric) TO PUBLIC;

-- DBMS_JOB -----------------------------------------------------------------------------
-- Job numbers are NUMBER, as Oracle declares them; integer arguments convert to it. SUBMIT
-- returns the number into a variable of any numeric type (a cast argument could not take it).
CREATE SCHEMA IF NOT EXISTS dbms_job;
GRANT USAGE ON SCHEMA dbms_job TO PUBLIC;

CREATE OR REPLACE FUNCTION oracompat.no_such_job(p_job numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'ORA-23421: job number % is not a job in the job queue', p_job USING ERRCODE = 'P0002';
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.submit(INOUT job anycompatible, what text,
    next_date timestamp DEFAULT date_trunc('second', localtimestamp), "interval" text DEFAULT 'null',
    no_parse boolean DEFAULT false, instance integer DEFAULT 0, force boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
    IF what IS NULL OR btrim(what) = '' THEN
        RAISE EXCEPTION 'ORA-23420: job what must not be null' USING ERRCODE = '22023';
    END IF;
    PERFORM oracompat.job_date("interval");
    INSERT INTO oracompat.jobs (log_user, priv_user, schema_user, next_date, interval, what, instance)
    VALUES (current_user, current_user, upper(current_schema()), coalesce(next_date, date_trunc('second', localtimestamp)),
            coalesce("interval", 'null'), what, coalesce(instance, 0))
    RETURNING jobs.job INTO submit.job;
    PERFORM oracompat.wake_job_runner();
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.isubmit(job numeric, what text, next_date timestamp,
    "interval" text DEFAULT 'null', no_parse boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO oracompat.jobs (job, log_user, priv_user, schema_user, next_date, interval, what)
    VALUES (job, current_user, current_user, upper(current_schema()), coalesce(next_date, date_trunc('second', localtimestamp)),
            coalesce("interval", 'null'), what);
    PERFORM oracompat.wake_job_runner();
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.remove(job numeric)
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM oracompat.jobs j WHERE j.job = remove.job;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.broken(job numeric, broken boolean, next_date timestamp DEFAULT date_trunc('second', localtimestamp))
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE oracompat.jobs j
       SET broken = CASE WHEN broken.broken THEN 'Y' ELSE 'N' END,
           next_date = CASE WHEN broken.broken THEN timestamp '4000-01-01 00:00:00'
                            ELSE coalesce(broken.next_date, date_trunc('second', localtimestamp)) END
     WHERE j.job = broken.job;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
    PERFORM oracompat.wake_job_runner();
END
$$;

-- Whether the job runner serves this database now (its own session is connected to it);
-- the server's view of its sessions is taken afresh, not the one of the transaction's start.
CREATE OR REPLACE FUNCTION oracompat.job_runner_serves() RETURNS boolean
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
    SELECT pg_stat_clear_snapshot();
    SELECT EXISTS (SELECT 1 FROM pg_stat_activity a
                    WHERE a.datname = current_database() AND a.application_name = 'tavrelo job runner')
$$;
GRANT EXECUTE ON FUNCTION oracompat.job_runner_serves() TO PUBLIC;

-- The runner's answer to a run request on the pipe p_reply: 'STARTED', 'NOT STARTED', 'RAN',
-- 'FAILED', or NULL once the runner no longer serves this database. However busy the
-- server, a runner that is there answers, so the wait has no time limit of its own.
CREATE OR REPLACE FUNCTION oracompat.job_runner_answer(p_reply text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    answer text;
BEGIN
    LOOP
        IF dbms_pipe.receive_message(p_reply, 1) = 0 THEN
            CALL dbms_pipe.unpack_message(answer);
            RETURN answer;
        END IF;
        IF NOT oracompat.job_runner_serves() THEN
            RETURN NULL;
        END IF;
    END LOOP;
END
$$;

-- Sends the message packed to the pipe of a job run. The server's pipes share a small area:
-- when it is full, the message waits for room up to a minute, and a message that cannot be
-- sent is an error, never a run request or answer lost (which would leave its waiter waiting).
CREATE OR REPLACE FUNCTION oracompat.send_run_message(p_pipe text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF dbms_pipe.send_message(p_pipe, 60) <> 0 THEN
        RAISE EXCEPTION 'ORA-12011: execution of 1 jobs failed' USING ERRCODE = 'P0001';
    END IF;
END
$$;

-- Runs the job now, whatever its state, and waits for the end of the run: the job runner
-- takes the request from the pipe ORACOMPAT$JOBRUN and answers on the caller's pipe when
-- the run starts and when it ends. A job the runner cannot see (not committed yet) or no
-- runner at all: the job runs as soon as the caller commits.
CREATE OR REPLACE PROCEDURE dbms_job.run(job numeric, force boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    reply text := 'ORACOMPAT$JOBRUN' || pg_backend_pid();
    answer text;
BEGIN
    PERFORM 1 FROM oracompat.jobs x WHERE x.job = run.job AND x.log_user = current_user;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
    IF oracompat.job_runner_serves() THEN
        PERFORM dbms_pipe.purge(reply);
        PERFORM dbms_pipe.pack_message(run.job::text || '#' || reply);
        PERFORM oracompat.send_run_message('ORACOMPAT$JOBRUN');
        answer := oracompat.job_runner_answer(reply);
        IF answer = 'STARTED' THEN
            answer := oracompat.job_runner_answer(reply);
            PERFORM dbms_pipe.remove_pipe(reply);
            IF answer IS DISTINCT FROM 'RAN' THEN
                RAISE EXCEPTION 'ORA-12011: execution of 1 jobs failed' USING ERRCODE = 'P0001';
            END IF;
            RETURN;
        END IF;
        PERFORM dbms_pipe.remove_pipe(reply);
    END IF;
    UPDATE oracompat.jobs x SET next_date = date_trunc('second', localtimestamp), broken = 'N', failures = 0
     WHERE x.job = run.job AND x.log_user = current_user;
    PERFORM oracompat.wake_job_runner();
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.next_date(job numeric, next_date timestamp)
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE oracompat.jobs j SET next_date = next_date.next_date WHERE j.job = next_date.job;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
    PERFORM oracompat.wake_job_runner();
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job."interval"(job numeric, "interval" text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.job_date("interval");
    UPDATE oracompat.jobs j SET interval = coalesce("interval"."interval", 'null')
     WHERE j.job = "interval".job;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.what(job numeric, what text)
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE oracompat.jobs j SET what = what.what WHERE j.job = what.job;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_job.change(job numeric, what text, next_date timestamp, "interval" text,
    instance integer DEFAULT NULL, force boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM oracompat.job_date("interval");
    UPDATE oracompat.jobs j
       SET what = coalesce(change.what, j.what), next_date = coalesce(change.next_date, j.next_date),
           interval = coalesce(change."interval", j.interval), instance = coalesce(change.instance, j.instance)
     WHERE j.job = change.job;
    IF NOT FOUND THEN
        PERFORM oracompat.no_such_job(job);
    END IF;
    PERFORM oracompat.wake_job_runner();
END
$$;

GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_job TO PUBLIC;

-- DBMS_SCHEDULER ----------------------------------------------------------------------
CREATE SCHEMA IF NOT EXISTS dbms_scheduler;
GRANT USAGE ON SCHEMA dbms_scheduler TO PUBLIC;

-- Owner and name of a job named name or owner.name (upper case unless quoted).
CREATE OR REPLACE FUNCTION oracompat.split_name(p_name text, OUT owner text, OUT name text)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    parts text[];
BEGIN
    parts := regexp_split_to_array(btrim(p_name), '\.(?=([^"]*"[^"]*")*[^"]*$)');
    IF cardinality(parts) = 2 THEN
        owner := parts[1];
        name := parts[2];
    ELSE
        owner := current_user;
        name := parts[1];
    END IF;
    owner := CASE WHEN owner LIKE '"%"' THEN btrim(owner, '"') ELSE upper(owner) END;
    name := CASE WHEN name LIKE '"%"' THEN btrim(name, '"') ELSE upper(name) END;
END
$$;

CREATE OR REPLACE FUNCTION oracompat.scheduler_job(p_name text) RETURNS oracompat.scheduler_jobs
LANGUAGE plpgsql AS $$
DECLARE
    n record;
    j oracompat.scheduler_jobs;
BEGIN
    n := oracompat.split_name(p_name);
    SELECT * INTO j FROM oracompat.scheduler_jobs s WHERE s.owner = n.owner AND s.job_name = n.name FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-27475: unknown job "%"."%"', n.owner, n.name USING ERRCODE = 'P0002';
    END IF;
    RETURN j;
END
$$;

-- The states a job takes when it is started: it runs at once when its start has come
-- (a start given as SYSDATE, rounded to the second, counts as come).
CREATE OR REPLACE PROCEDURE oracompat.start_scheduler_job(p_owner text, p_name text)
LANGUAGE sql AS $$
    UPDATE oracompat.scheduler_jobs
       SET state = CASE WHEN due THEN 'RUNNING' ELSE 'SCHEDULED' END,
           last_start_date = CASE WHEN due THEN clock_timestamp() ELSE last_start_date END,
           run_count = run_count + CASE WHEN due THEN 1 ELSE 0 END,
           next_run_date = CASE WHEN due THEN NULL ELSE start_date END,
           session_pid = NULL
      FROM (SELECT start_date IS NULL OR start_date <= clock_timestamp() + interval '1 second' AS due
              FROM oracompat.scheduler_jobs WHERE owner = p_owner AND job_name = p_name) d
     WHERE owner = p_owner AND job_name = p_name;
    SELECT oracompat.wake_job_runner();
$$;

CREATE OR REPLACE PROCEDURE dbms_scheduler.create_job(job_name text, job_type text, job_action text,
    number_of_arguments integer DEFAULT 0, start_date timestamptz DEFAULT NULL, repeat_interval text DEFAULT NULL,
    end_date timestamptz DEFAULT NULL, job_class text DEFAULT 'DEFAULT_JOB_CLASS', enabled boolean DEFAULT false,
    auto_drop boolean DEFAULT true, comments text DEFAULT NULL, credential_name text DEFAULT NULL,
    destination_name text DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    n record;
BEGIN
    n := oracompat.split_name(job_name);
    IF EXISTS (SELECT 1 FROM oracompat.scheduler_jobs s WHERE s.owner = n.owner AND s.job_name = n.name) THEN
        RAISE EXCEPTION 'ORA-27477: "%"."%" already exists', n.owner, n.name USING ERRCODE = '42710';
    END IF;
    INSERT INTO oracompat.scheduler_jobs (owner, job_name, job_creator, job_type, job_action, number_of_arguments,
                                          start_date, repeat_interval, end_date, job_class, enabled, auto_drop,
                                          comments, next_run_date)
    VALUES (n.owner, n.name, current_user, upper(create_job.job_type), create_job.job_action,
            coalesce(create_job.number_of_arguments, 0), create_job.start_date, create_job.repeat_interval,
            create_job.end_date, upper(coalesce(create_job.job_class, 'DEFAULT_JOB_CLASS')),
            coalesce(create_job.enabled, false), coalesce(create_job.auto_drop, true), create_job.comments,
            create_job.start_date);
    IF create_job.enabled THEN
        CALL oracompat.start_scheduler_job(n.owner, n.name);
    END IF;
END
$$;

-- ENABLE and DISABLE take a list of jobs separated by commas.
CREATE OR REPLACE PROCEDURE dbms_scheduler.enable(name text, commit_semantics text DEFAULT 'STOP_ON_FIRST_ERROR')
LANGUAGE plpgsql AS $$
DECLARE
    item text;
    j oracompat.scheduler_jobs;
BEGIN
    FOREACH item IN ARRAY string_to_array(name, ',') LOOP
        j := oracompat.scheduler_job(item);
        IF NOT j.enabled THEN
            UPDATE oracompat.scheduler_jobs s SET enabled = true WHERE s.owner = j.owner AND s.job_name = j.job_name;
            IF j.state = 'DISABLED' THEN
                CALL oracompat.start_scheduler_job(j.owner, j.job_name);
            END IF;
        END IF;
    END LOOP;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_scheduler.disable(name text, force boolean DEFAULT false,
                                                   commit_semantics text DEFAULT 'STOP_ON_FIRST_ERROR')
LANGUAGE plpgsql AS $$
DECLARE
    item text;
    j oracompat.scheduler_jobs;
BEGIN
    FOREACH item IN ARRAY string_to_array(name, ',') LOOP
        j := oracompat.scheduler_job(item);
        IF j.state = 'RUNNING' AND NOT coalesce(force, false) THEN
            RAISE EXCEPTION 'ORA-27478: job "%"."%" is running', j.owner, j.job_name USING ERRCODE = '55000';
        END IF;
        UPDATE oracompat.scheduler_jobs s
           SET enabled = false, state = CASE WHEN s.state = 'RUNNING' THEN 'RUNNING' ELSE 'DISABLED' END
         WHERE s.owner = j.owner AND s.job_name = j.job_name;
    END LOOP;
END
$$;

-- In the caller's session the run is recorded as done; in the background the job runner
-- starts it as soon as the caller commits.
CREATE OR REPLACE PROCEDURE dbms_scheduler.run_job(job_name text, use_current_session boolean DEFAULT true)
LANGUAGE plpgsql AS $$
DECLARE
    j oracompat.scheduler_jobs;
BEGIN
    j := oracompat.scheduler_job(job_name);
    IF j.state = 'RUNNING' THEN
        RAISE EXCEPTION 'ORA-27478: job "%"."%" is running', j.owner, j.job_name USING ERRCODE = '55000';
    END IF;
    IF coalesce(use_current_session, true) THEN
        UPDATE oracompat.scheduler_jobs s
           SET run_count = s.run_count + 1, last_start_date = clock_timestamp(), last_run_duration = interval '0',
               state = CASE WHEN s.repeat_interval IS NULL AND s.state <> 'DISABLED' THEN 'SUCCEEDED' ELSE s.state END
         WHERE s.owner = j.owner AND s.job_name = j.job_name;
    ELSE
        UPDATE oracompat.scheduler_jobs s
           SET state = 'RUNNING', run_count = s.run_count + 1, last_start_date = clock_timestamp(), session_pid = NULL
         WHERE s.owner = j.owner AND s.job_name = j.job_name;
        PERFORM oracompat.wake_job_runner();
    END IF;
END
$$;

-- Interrupts the session that runs a job: its statement is cancelled, or with force the
-- session ends. Only the job's owner or a holder of CREATE ANY JOB may.
CREATE OR REPLACE FUNCTION oracompat.signal_job_session(p_owner text, p_name text, p_force boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
DECLARE
    pid integer;
BEGIN
    IF p_owner <> session_user AND NOT oracompat.has_sys_priv(session_user, 'CREATE ANY JOB') THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
    SELECT s.session_pid INTO pid FROM oracompat.scheduler_jobs s WHERE s.owner = p_owner AND s.job_name = p_name;
    IF pid > 0 THEN
        IF p_force THEN
            PERFORM pg_terminate_backend(pid);
        ELSE
            PERFORM pg_cancel_backend(pid);
        END IF;
    END IF;
END
$$;
REVOKE ALL ON FUNCTION oracompat.signal_job_session(text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.signal_job_session(text, text, boolean) TO PUBLIC;

CREATE OR REPLACE PROCEDURE dbms_scheduler.stop_job(job_name text, force boolean DEFAULT false,
                                                    commit_semantics text DEFAULT 'STOP_ON_FIRST_ERROR')
LANGUAGE plpgsql AS $$
DECLARE
    item text;
    j oracompat.scheduler_jobs;
BEGIN
    FOREACH item IN ARRAY string_to_array(job_name, ',') LOOP
        j := oracompat.scheduler_job(item);
        IF j.state <> 'RUNNING' THEN
            RAISE EXCEPTION 'ORA-27366: job "%"."%" is not running', j.owner, j.job_name USING ERRCODE = '55000';
        END IF;
        UPDATE oracompat.scheduler_jobs s
           SET state = CASE WHEN s.enabled AND s.repeat_interval IS NOT NULL THEN 'SCHEDULED' ELSE 'STOPPED' END,
               last_run_duration = clock_timestamp() - s.last_start_date
         WHERE s.owner = j.owner AND s.job_name = j.job_name;
        PERFORM oracompat.signal_job_session(j.owner, j.job_name, coalesce(force, false));
    END LOOP;
    -- the runner cancels again a run whose session was between statements just now
    PERFORM oracompat.wake_job_runner();
END
$$;

CREATE OR REPLACE PROCEDURE dbms_scheduler.drop_job(job_name text, force boolean DEFAULT false,
    defer boolean DEFAULT false, commit_semantics text DEFAULT 'STOP_ON_FIRST_ERROR')
LANGUAGE plpgsql AS $$
DECLARE
    item text;
    j oracompat.scheduler_jobs;
BEGIN
    FOREACH item IN ARRAY string_to_array(job_name, ',') LOOP
        j := oracompat.scheduler_job(item);
        IF j.state = 'RUNNING' AND NOT coalesce(force, false) AND NOT coalesce(defer, false) THEN
            RAISE EXCEPTION 'ORA-27478: job "%"."%" is running', j.owner, j.job_name USING ERRCODE = '55000';
        END IF;
        DELETE FROM oracompat.scheduler_jobs s WHERE s.owner = j.owner AND s.job_name = j.job_name;
    END LOOP;
END
$$;

-- Logging levels, as Oracle's package constants.
CREATE OR REPLACE FUNCTION dbms_scheduler.logging_off() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 32';
CREATE OR REPLACE FUNCTION dbms_scheduler.logging_runs() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 64';
CREATE OR REPLACE FUNCTION dbms_scheduler.logging_failed_runs() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 128';
CREATE OR REPLACE FUNCTION dbms_scheduler.logging_full() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 256';

-- SET_ATTRIBUTE for text, numbers, Boolean values and moments.
CREATE OR REPLACE PROCEDURE oracompat.set_job_attribute(p_name text, p_attribute text, p_value text)
LANGUAGE plpgsql AS $$
DECLARE
    j oracompat.scheduler_jobs;
    col text := lower(p_attribute);
    coltype text;
BEGIN
    j := oracompat.scheduler_job(p_name);
    IF col = 'logging_level' THEN
        p_value := CASE p_value WHEN '32' THEN 'OFF' WHEN '64' THEN 'RUNS' WHEN '128' THEN 'FAILED RUNS'
                                WHEN '256' THEN 'FULL' ELSE upper(p_value) END;
    END IF;
    SELECT format_type(a.atttypid, a.atttypmod) INTO coltype
      FROM pg_attribute a
     WHERE a.attrelid = 'oracompat.scheduler_jobs'::regclass AND a.attname = col AND a.attnum > 0
       AND col NOT IN ('owner', 'job_name', 'job_creator', 'state', 'run_count', 'failure_count', 'retry_count',
                       'last_start_date', 'last_run_duration', 'session_pid');
    IF coltype IS NULL THEN
        RAISE EXCEPTION 'ORA-27469: % is not a valid job attribute', upper(p_attribute) USING ERRCODE = '22023';
    END IF;
    EXECUTE format('UPDATE oracompat.scheduler_jobs SET %I = $1::%s WHERE owner = $2 AND job_name = $3', col, coltype)
      USING p_value, j.owner, j.job_name;
END
$$;

CREATE OR REPLACE PROCEDURE dbms_scheduler.set_attribute(name text, attribute text, value text)
LANGUAGE sql AS $$ CALL oracompat.set_job_attribute(name, attribute, value) $$;
CREATE OR REPLACE PROCEDURE dbms_scheduler.set_attribute(name text, attribute text, value numeric)
LANGUAGE sql AS $$ CALL oracompat.set_job_attribute(name, attribute, value::text) $$;
CREATE OR REPLACE PROCEDURE dbms_scheduler.set_attribute(name text, attribute text, value boolean)
LANGUAGE sql AS $$ CALL oracompat.set_job_attribute(name, attribute, value::text) $$;
CREATE OR REPLACE PROCEDURE dbms_scheduler.set_attribute(name text, attribute text, value timestamptz)
LANGUAGE sql AS $$ CALL oracompat.set_job_attribute(name, attribute, value::text) $$;
CREATE OR REPLACE PROCEDURE dbms_scheduler.set_attribute_null(name text, attribute text)
LANGUAGE sql AS $$ CALL oracompat.set_job_attribute(name, attribute, NULL) $$;

-- The job runner's side ------------------------------------------------------------------
-- The jobs due now, as many as JOB_QUEUE_PROCESSES leaves room for beside the runs going
-- on, marked as starting (this_date, respectively a session number of 0). Each comes with
-- the user it runs as and the PL/SQL block that runs it.
CREATE OR REPLACE FUNCTION oracompat.claim_due_jobs()
RETURNS TABLE (job integer, owner text, job_name text, run_as text, block text)
LANGUAGE plpgsql AS $$
DECLARE
    slots integer;
    d record;
BEGIN
    SELECT CASE WHEN p.value ~ '^\s*\d+\s*$' THEN p.value::integer ELSE 0 END INTO slots
      FROM oracompat.parameters p WHERE p.name = 'job_queue_processes';
    slots := coalesce(slots, 0)
             - (SELECT count(*) FROM oracompat.jobs j WHERE j.this_date IS NOT NULL)
             - (SELECT count(*) FROM oracompat.scheduler_jobs s WHERE s.state = 'RUNNING' AND s.session_pid IS NOT NULL);
    IF slots <= 0 THEN
        RETURN;
    END IF;
    FOR d IN
        SELECT * FROM (
            SELECT j.job, NULL::text AS owner, NULL::text AS job_name, j.log_user AS run_as,
                   'BEGIN ' || j.what || ' END;' AS block, j.next_date::timestamptz AS due
              FROM oracompat.jobs j
             WHERE j.broken = 'N' AND j.this_date IS NULL AND j.next_date <= date_trunc('second', localtimestamp)
            UNION ALL
            SELECT NULL, s.owner, s.job_name, s.owner,
                   CASE WHEN s.job_type = 'STORED_PROCEDURE' THEN 'BEGIN ' || s.job_action || '; END;'
                        ELSE 'BEGIN ' || s.job_action || ' END;' END,
                   s.last_start_date
              FROM oracompat.scheduler_jobs s
             WHERE s.state = 'RUNNING' AND s.session_pid IS NULL) due
         ORDER BY due.due NULLS FIRST
         LIMIT slots
    LOOP
        -- a job whose row a session holds (changed and not committed yet) waits for it
        IF d.job IS NOT NULL THEN
            UPDATE oracompat.jobs j SET this_date = date_trunc('second', localtimestamp), this_sid = 0
             WHERE j.job = (SELECT x.job FROM oracompat.jobs x WHERE x.job = d.job FOR UPDATE SKIP LOCKED);
        ELSE
            UPDATE oracompat.scheduler_jobs s SET session_pid = 0
             WHERE (s.owner, s.job_name) = (SELECT x.owner, x.job_name FROM oracompat.scheduler_jobs x
                                             WHERE x.owner = d.owner AND x.job_name = d.job_name
                                               FOR UPDATE SKIP LOCKED);
        END IF;
        CONTINUE WHEN NOT FOUND;
        job := d.job;
        owner := d.owner;
        job_name := d.job_name;
        run_as := d.run_as;
        block := d.block;
        RETURN NEXT;
    END LOOP;
END
$$;

-- A run that DBMS_JOB.RUN asks for: the job and the pipe of the waiting session, or none.
CREATE OR REPLACE FUNCTION oracompat.take_run_request(OUT job integer, OUT reply text)
LANGUAGE plpgsql AS $$
DECLARE
    message text;
BEGIN
    -- orafce keeps few pipes for the whole server: looking into a pipe that is not there
    -- would make one, and an empty one is given back.
    IF NOT EXISTS (SELECT 1 FROM oracompat.database_pipes p WHERE p.name = 'ORACOMPAT$JOBRUN' AND p.items > 0) THEN
        RETURN;
    END IF;
    IF dbms_pipe.receive_message('ORACOMPAT$JOBRUN', 0) = 0 THEN
        CALL dbms_pipe.unpack_message(message);
        job := nullif(split_part(message, '#', 1), '')::integer;
        reply := split_part(message, '#', 2);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM oracompat.database_pipes p WHERE p.name = 'ORACOMPAT$JOBRUN' AND p.items > 0) THEN
        PERFORM dbms_pipe.remove_pipe('ORACOMPAT$JOBRUN');
    END IF;
END
$$;

-- Claims the job of such a request, whatever its state and the room of the job queue,
-- unless it runs already or a session holds its row, and tells the waiting session whether its run starts.
CREATE OR REPLACE FUNCTION oracompat.claim_requested_job(p_job integer, p_reply text)
RETURNS TABLE (job integer, owner text, job_name text, run_as text, block text)
LANGUAGE plpgsql AS $$
DECLARE
    j oracompat.jobs;
BEGIN
    UPDATE oracompat.jobs x SET this_date = date_trunc('second', localtimestamp), this_sid = 0, broken = 'N', failures = 0
     WHERE x.job = (SELECT y.job FROM oracompat.jobs y WHERE y.job = p_job AND y.this_date IS NULL
                       FOR UPDATE SKIP LOCKED)
    RETURNING * INTO j;
    PERFORM dbms_pipe.pack_message(CASE WHEN j.job IS NULL THEN 'NOT STARTED' ELSE 'STARTED' END);
    PERFORM oracompat.send_run_message(p_reply);
    IF j.job IS NOT NULL THEN
        RETURN QUERY SELECT j.job, NULL::text, NULL::text, j.log_user, 'BEGIN ' || j.what || ' END;';
    END IF;
END
$$;

-- Tells the session that waits for a run how it ended.
CREATE OR REPLACE FUNCTION oracompat.answer_run_request(p_reply text, p_ok boolean) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbms_pipe.pack_message(CASE WHEN p_ok THEN 'RAN' ELSE 'FAILED' END);
    PERFORM oracompat.send_run_message(p_reply);
END
$$;

-- The session that runs a claimed job.
CREATE OR REPLACE PROCEDURE oracompat.job_started(p_job integer, p_owner text, p_name text, p_pid integer)
LANGUAGE plpgsql AS $$
BEGIN
    IF p_job IS NOT NULL THEN
        UPDATE oracompat.jobs j SET this_sid = p_pid WHERE j.job = p_job;
    ELSE
        UPDATE oracompat.scheduler_jobs s SET session_pid = p_pid
         WHERE s.owner = p_owner AND s.job_name = p_name AND s.state = 'RUNNING' AND s.session_pid = 0;
    END IF;
END
$$;

-- The end of the run of session p_pid (0: the run never had its session). A DBMS_JOB job records its last date and total time and moves on by its
-- interval (none removes it); a failure retries after a pause that doubles, and the 16th
-- marks the job broken. A scheduler job that is still RUNNING (not stopped meanwhile)
-- becomes SUCCEEDED, FAILED or, when it repeats, SCHEDULED.
CREATE OR REPLACE PROCEDURE oracompat.job_finished(p_job integer, p_owner text, p_name text, p_pid integer,
                                                  p_ok boolean, p_started timestamptz)
LANGUAGE plpgsql AS $$
DECLARE
    j oracompat.jobs;
    next timestamp(0);
    seconds numeric := round(extract(epoch FROM clock_timestamp() - p_started));
BEGIN
    -- the run's slot is free for the next due job
    PERFORM oracompat.wake_job_runner();
    IF p_job IS NULL THEN
        UPDATE oracompat.scheduler_jobs s
           SET state = CASE WHEN s.enabled AND s.repeat_interval IS NOT NULL THEN 'SCHEDULED'
                            WHEN p_ok THEN 'SUCCEEDED' ELSE 'FAILED' END,
               failure_count = s.failure_count + CASE WHEN p_ok THEN 0 ELSE 1 END,
               last_run_duration = clock_timestamp() - p_started, session_pid = NULL
         WHERE s.owner = p_owner AND s.job_name = p_name AND s.state = 'RUNNING' AND s.session_pid = p_pid;
        UPDATE oracompat.scheduler_jobs s SET session_pid = NULL
         WHERE s.owner = p_owner AND s.job_name = p_name AND s.state <> 'RUNNING' AND s.session_pid = p_pid;
        DELETE FROM oracompat.scheduler_jobs s
         WHERE s.owner = p_owner AND s.job_name = p_name AND s.auto_drop AND s.state = 'SUCCEEDED';
        RETURN;
    END IF;
    SELECT * INTO j FROM oracompat.jobs x WHERE x.job = p_job AND x.this_sid = p_pid FOR UPDATE;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    IF j.broken = 'Y' THEN
        next := j.next_date;
    ELSIF p_ok THEN
        EXECUTE format('SET LOCAL ROLE %I', j.log_user);
        next := oracompat.job_date(j.interval);
        RESET ROLE;
        IF next IS NULL THEN
            DELETE FROM oracompat.jobs x WHERE x.job = p_job;
            RETURN;
        END IF;
    ELSE
        next := date_trunc('second', localtimestamp) + least(interval '1 minute' * 2 ^ coalesce(j.failures, 0), interval '1 day');
    END IF;
    UPDATE oracompat.jobs x
       SET this_date = NULL, this_sid = NULL, next_date = next,
           last_date = CASE WHEN p_ok THEN date_trunc('second', p_started) ELSE x.last_date END,
           total_time = x.total_time + seconds,
           failures = CASE WHEN p_ok THEN 0 ELSE coalesce(x.failures, 0) + 1 END,
           broken = CASE WHEN NOT p_ok AND coalesce(x.failures, 0) + 1 >= 16 THEN 'Y' ELSE x.broken END
     WHERE x.job = p_job;
    UPDATE oracompat.jobs x SET next_date = timestamp '4000-01-01 00:00:00' WHERE x.job = p_job AND x.broken = 'Y';
END
$$;

-- A polite stop cancels the statement of the job's session; a cancel that comes while the
-- session is between the statements of its run (before its block has begun) finds nothing
-- to cancel. The runner calls this at every turn: the block of a stopped job, or its
-- creation, is cancelled again until the run ends.
CREATE OR REPLACE FUNCTION oracompat.cancel_stopped_runs() RETURNS void
LANGUAGE sql AS $$
    SELECT pg_cancel_backend(a.pid)
      FROM oracompat.scheduler_jobs s JOIN pg_stat_activity a ON a.pid = s.session_pid
     WHERE s.state <> 'RUNNING' AND s.session_pid > 0 AND a.state = 'active'
       AND a.query ~ '^(CALL|CREATE PROCEDURE) pg_temp\.tavr_job\('
$$;

-- Runs that no session carries any more (the runner ended with them) are over.
CREATE OR REPLACE PROCEDURE oracompat.forget_lost_runs()
LANGUAGE sql AS $$
    UPDATE oracompat.jobs SET this_date = NULL, this_sid = NULL
     WHERE this_date IS NOT NULL AND coalesce(this_sid, 0) NOT IN (SELECT pid FROM pg_stat_activity);
    UPDATE oracompat.scheduler_jobs SET state = CASE WHEN session_pid > 0 THEN 'FAILED' ELSE state END,
           session_pid = NULL
     WHERE state = 'RUNNING' AND session_pid IS NOT NULL AND session_pid NOT IN (SELECT pid FROM pg_stat_activity);
$$;
-- The pipes that dropped databases left in the server's memory are given back.
CREATE OR REPLACE FUNCTION oracompat.remove_pipes_of_dropped_databases() RETURNS void
LANGUAGE sql AS $$
    SELECT oracompat.orafce_remove_pipe(p.name)
      FROM dbms_pipe.db_pipes p
     WHERE split_part(p.name, '$', 1) ~ '^\d+$'
       AND split_part(p.name, '$', 1)::oid NOT IN (SELECT oid FROM pg_database)
$$;

REVOKE ALL ON FUNCTION oracompat.remove_pipes_of_dropped_databases() FROM PUBLIC;
REVOKE ALL ON FUNCTION oracompat.claim_due_jobs(), oracompat.cancel_stopped_runs(), oracompat.take_run_request(), oracompat.claim_requested_job(integer, text),
    oracompat.answer_run_request(text, boolean) FROM PUBLIC;
REVOKE ALL ON PROCEDURE oracompat.job_started(integer, text, text, integer),
    oracompat.job_finished(integer, text, text, integer, boolean, timestamptz), oracompat.forget_lost_runs() FROM PUBLIC;

GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_scheduler TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_scheduler TO PUBLIC;
