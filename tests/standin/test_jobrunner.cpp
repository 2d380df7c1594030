// The job runner of the stand-in server: due DBMS_JOB and scheduler jobs run in sessions of
// their users, record their runs as Oracle does, are capped by JOB_QUEUE_PROCESSES, are
// stopped by STOP_JOB, and reach databases cloned after the runner started.
#include "PgClient.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using standin_test::PgClient;
using standin_test::Result;

namespace {

// Asks a query until it gives the expected value or the time is up; the last value.
std::string waitFor(const PgClient &client, const std::string &sql, const std::string &expected, int millis = kConditionWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    std::string value;
    do {
        value = client.value(sql);
        if (value == expected)
            break;
        QThread::msleep(50);
    } while (clock.elapsed() < millis);
    return value;
}

class JobRunner : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(standin::available());
        PgClient admin = PgClient::admin();
        ASSERT_TRUE(admin.run("create table if not exists tavn.runs (what text, who text, at timestamptz default "
                              "clock_timestamp())")
                        .ok);
        ASSERT_TRUE(admin.run("grant all on tavn.runs to public").ok);
    }

    void SetUp() override
    {
        ASSERT_TRUE(tavn.connected()) << tavn.connectError();
        ASSERT_TRUE(admin.run("truncate tavn.runs").ok);
        setJobQueueProcesses("10");
    }

    void setJobQueueProcesses(const std::string &value)
    {
        ASSERT_TRUE(admin.run("call oracompat.alter_system_set('job_queue_processes', $1)", {value}).ok);
    }

    std::string submit(const std::string &what, const std::string &interval = "null")
    {
        return tavn.value("call dbms_job.submit(null, $1, localtimestamp(0), $2)", {what, interval});
    }

    PgClient admin = PgClient::admin();
    PgClient tavn = PgClient::logon("TAVN", "TAVN");
};

TEST_F(JobRunner, SubmittedJobRunsAsItsUserAndMovesOnByItsInterval)
{
    const std::string once = submit("insert into tavn.runs (what, who) values ('once', user);");
    EXPECT_EQ(waitFor(tavn, "select who from tavn.runs where what = 'once'", "TAVN"), "TAVN");
    // Without an interval the job leaves the queue after its run.
    EXPECT_EQ(waitFor(tavn, "select count(*) from dba_jobs where job = " + once, "0"), "0");

    const std::string daily = submit("insert into tavn.runs (what, who) values ('daily', user);", "sysdate+1");
    EXPECT_EQ(waitFor(tavn, "select last_date is not null from dba_jobs where job = " + daily, "t"), "t");
    const Result row = tavn.run("select failures, this_date, next_date > localtimestamp(0) + interval '23 hours', "
                                "broken from dba_jobs where job = $1::integer",
                                {daily});
    ASSERT_TRUE(row.ok) << row.error;
    EXPECT_EQ(row.at(0, 0), "0");
    EXPECT_EQ(row.at(0, 1), "<null>");
    EXPECT_EQ(row.at(0, 2), "t");
    EXPECT_EQ(row.at(0, 3), "N");
    EXPECT_EQ(tavn.value("select count(*) from tavn.runs where what = 'daily'"), "1");
}

// COMMIT in a job's block, its own or that of a routine it calls, ends the job's work as the
// job's end does.
TEST_F(JobRunner, CommitsInTheJobKeepItsWork)
{
    const std::string job = submit("insert into tavn.runs (what, who) values ('first', user); commit; "
                                   "insert into tavn.runs (what, who) values ('second', user); commit;",
                                   "sysdate+1");
    EXPECT_EQ(waitFor(tavn, "select count(*) from tavn.runs where what in ('first', 'second')", "2"), "2");
    EXPECT_EQ(waitFor(tavn, "select failures || broken from dba_jobs where job = " + job, "0N"), "0N");
}

TEST_F(JobRunner, RunningJobShowsInTheRunningViewWithItsSession)
{
    const std::string job = submit("dbms_lock.sleep(2);");
    EXPECT_EQ(waitFor(tavn, "select count(*) from dba_jobs_running where job = " + job + " and sid in (select pid "
                            "from pg_stat_activity)",
                      "1"),
              "1");
    EXPECT_EQ(tavn.value("select this_date is not null from dba_jobs where job = " + job), "t");
    EXPECT_EQ(waitFor(tavn, "select count(*) from dba_jobs where job = " + job, "0"), "0");
}

// RUN waits for the runner however long it takes to answer: a runner held up by a lock on
// the job queue still runs the job before RUN returns, and runs it once.
TEST_F(JobRunner, RunWaitsForARunnerThatIsHeldUp)
{
    setJobQueueProcesses("0");
    const std::string job = submit("insert into tavn.runs (what, who) values ('held up', user);", "sysdate+1");
    PgClient holder = PgClient::admin();
    ASSERT_TRUE(holder.run("begin").ok);
    ASSERT_TRUE(holder.run("lock table oracompat.jobs in share mode").ok);

    PgClient caller = PgClient::logon("TAVN", "TAVN");
    const std::string callerPid = caller.value("select pg_backend_pid()");
    Result ran;
    std::string runsWhenReturned;
    std::thread running([&] {
        ran = caller.run("call dbms_job.run($1::integer)", {job});
        runsWhenReturned = caller.value("select count(*) from tavn.runs where what = 'held up'");
    });
    // The runner waits for the lock, and the caller has waited longer than a few seconds.
    EXPECT_EQ(waitFor(admin, "select count(*) from pg_stat_activity where application_name = 'tavrelo job runner' "
                             "and wait_event_type = 'Lock'",
                      "1"),
              "1");
    EXPECT_EQ(waitFor(admin, "select count(*) from pg_stat_activity where pid = " + callerPid
                                 + " and clock_timestamp() - query_start > interval '4 seconds'",
                      "1"),
              "1");
    ASSERT_TRUE(holder.run("commit").ok);
    running.join();

    ASSERT_TRUE(ran.ok) << ran.error;
    EXPECT_EQ(runsWhenReturned, "1");
    setJobQueueProcesses("10");
    EXPECT_EQ(tavn.value("select this_date is null and last_date is not null from dba_jobs where job = " + job), "t");
    EXPECT_EQ(tavn.value("select count(*) from tavn.runs where what = 'held up'"), "1");
}

TEST_F(JobRunner, FailingJobCountsFailuresAndTheSixteenthBreaksIt)
{
    const std::string job = submit("raise_application_error(-20001, 'no');", "sysdate+1");
    EXPECT_EQ(waitFor(tavn, "select failures from dba_jobs where job = " + job, "1"), "1");
    EXPECT_EQ(tavn.value("select broken || (next_date > localtimestamp(0)) || (this_date is null) from dba_jobs "
                         "where job = " + job),
              "Ntruetrue");
    // The fifteenth failure lies behind it; the next run is the sixteenth.
    ASSERT_TRUE(admin.run("update oracompat.jobs set failures = 15, next_date = localtimestamp(0) where job = " + job).ok);
    ASSERT_TRUE(admin.run("notify oracompat_jobs").ok);
    EXPECT_EQ(waitFor(tavn, "select failures || broken from dba_jobs where job = " + job, "16Y"), "16Y");
}

TEST_F(JobRunner, NoJobRunsWithoutJobQueueProcessesButRunRunsAndWaits)
{
    setJobQueueProcesses("0");
    const std::string job = submit("insert into tavn.runs (what, who) values ('held', user);", "sysdate+1");
    QThread::msleep(1500);
    EXPECT_EQ(tavn.value("select count(*) from tavn.runs"), "0");
    EXPECT_EQ(tavn.value("select count(*) from dba_jobs_running"), "0");

    // RUN runs it at once and returns when the run has ended.
    ASSERT_TRUE(tavn.run("call dbms_job.run($1::integer)", {job}).ok);
    EXPECT_EQ(tavn.value("select count(*) from tavn.runs where what = 'held'"), "1");
    EXPECT_EQ(tavn.value("select this_date is null and last_date is not null from dba_jobs where job = " + job), "t");
    // The server keeps few pipes for all databases: the request and its answer leave none.
    EXPECT_EQ(tavn.value("select count(*) from v$db_pipes"), "0");

    // A job submitted in the caller's open transaction runs once it commits.
    ASSERT_TRUE(tavn.run("begin").ok);
    const std::string later = submit("insert into tavn.runs (what, who) values ('later', user);");
    ASSERT_TRUE(tavn.run("call dbms_job.run($1::integer)", {later}).ok);
    setJobQueueProcesses("10");
    ASSERT_TRUE(tavn.run("commit").ok);
    EXPECT_EQ(waitFor(tavn, "select count(*) from tavn.runs where what = 'later'", "1"), "1");

    // A due job whose row a session holds (changed, not committed) waits for it, and the
    // other jobs go on meanwhile.
    setJobQueueProcesses("0");
    const std::string held = submit("insert into tavn.runs (what, who) values ('held2', user);");
    PgClient holder = PgClient::logon("TAVN", "TAVN");
    ASSERT_TRUE(holder.run("begin").ok);
    ASSERT_TRUE(holder.run("call dbms_job.what($1::integer, 'insert into tavn.runs (what, who) values "
                           "(''held3'', user);')",
                           {held})
                    .ok);
    setJobQueueProcesses("10");
    submit("insert into tavn.runs (what, who) values ('free', user);");
    EXPECT_EQ(waitFor(tavn, "select count(*) from tavn.runs where what = 'free'", "1"), "1");
    EXPECT_EQ(tavn.value("select count(*) from tavn.runs where what like 'held_'"), "0");
    ASSERT_TRUE(holder.run("commit").ok);
    EXPECT_EQ(waitFor(tavn, "select count(*) from tavn.runs where what = 'held3'", "1"), "1");
}

TEST_F(JobRunner, SchedulerJobRunsUntilStopJobEndsItsSession)
{
    const std::string state = "select state from all_scheduler_jobs where job_name = 'SLEEPER'";
    ASSERT_TRUE(tavn.run("call dbms_scheduler.create_job(job_name=>'TAVN.SLEEPER', job_type=>'PLSQL_BLOCK', "
                         "job_action=>'BEGIN LOOP dbms_lock.sleep(0.2); END LOOP; END;', start_date=>now(), "
                         "enabled=>true, auto_drop=>false)")
                    .ok);
    EXPECT_EQ(waitFor(tavn, "select count(*) from dba_scheduler_running_jobs where job_name = 'SLEEPER' and "
                            "session_id in (select pid from pg_stat_activity)",
                      "1"),
              "1");
    const std::string pid = tavn.value("select session_id from dba_scheduler_running_jobs where job_name = 'SLEEPER'");

    // Another user may not stop it.
    PgClient faktur = PgClient::logon("FAKTUR", "FAKTUR");
    EXPECT_EQ(faktur.run("call dbms_scheduler.stop_job(job_name=>'TAVN.SLEEPER', force=>TRUE)").error,
              "ORA-27475: unknown job \"TAVN\".\"SLEEPER\"");
    EXPECT_EQ(faktur.run("select oracompat.signal_job_session('TAVN', 'SLEEPER', true)").error,
              "ORA-01031: insufficient privileges");
    EXPECT_EQ(tavn.value(state), "RUNNING");

    ASSERT_TRUE(tavn.run("call dbms_scheduler.stop_job(job_name=>'TAVN.SLEEPER', force=>TRUE)").ok);
    EXPECT_EQ(waitFor(tavn, "select count(*) from pg_stat_activity where pid = " + pid, "0"), "0");
    EXPECT_EQ(tavn.value(state), "STOPPED");
    EXPECT_EQ(tavn.value("select count(*) from dba_scheduler_running_jobs"), "0");

    // Run again in the background, then stopped politely: the statement is cancelled.
    ASSERT_TRUE(tavn.run("call dbms_scheduler.run_job(job_name=>'TAVN.SLEEPER', use_current_session=>false)").ok);
    EXPECT_EQ(waitFor(tavn, "select count(*) from dba_scheduler_running_jobs where session_id > 0", "1"), "1");
    ASSERT_TRUE(tavn.run("call dbms_scheduler.stop_job(job_name=>'TAVN.SLEEPER')").ok);
    EXPECT_EQ(tavn.value(state), "STOPPED");
    EXPECT_EQ(waitFor(tavn, "select count(*) from oracompat.scheduler_jobs where session_pid is not null", "0"), "0");
    ASSERT_TRUE(tavn.run("call dbms_scheduler.drop_job('TAVN.SLEEPER')").ok);
}

TEST_F(JobRunner, FinishedSchedulerJobSucceedsAndAFailingOneFails)
{
    ASSERT_TRUE(tavn.run("call dbms_scheduler.create_job(job_name=>'TAVN.GOOD', job_type=>'PLSQL_BLOCK', "
                         "job_action=>'BEGIN INSERT INTO tavn.runs (what, who) VALUES (''good'', USER); END;', "
                         "enabled=>true, auto_drop=>false)")
                    .ok);
    ASSERT_TRUE(tavn.run("call dbms_scheduler.create_job(job_name=>'TAVN.BAD', job_type=>'PLSQL_BLOCK', "
                         "job_action=>'BEGIN raise_application_error(-20001, ''no''); END;', enabled=>true, "
                         "auto_drop=>false)")
                    .ok);
    EXPECT_EQ(waitFor(tavn, "select state from all_scheduler_jobs where job_name = 'GOOD'", "SUCCEEDED"), "SUCCEEDED");
    EXPECT_EQ(waitFor(tavn, "select state || failure_count from all_scheduler_jobs where job_name = 'BAD'", "FAILED1"),
              "FAILED1");
    EXPECT_EQ(tavn.value("select who from tavn.runs where what = 'good'"), "TAVN");
    ASSERT_TRUE(tavn.run("call dbms_scheduler.drop_job('TAVN.GOOD,TAVN.BAD')").ok);
}

} // namespace
