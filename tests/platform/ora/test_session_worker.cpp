// Work on a session of its own in a worker thread: the session logs on like another, one run at
// a time, the report comes back on the caller's thread, and stopping breaks a long statement
// and drops its report.
#include "platform/ora/SessionWorker.h"
#include "support/OraTestSession.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Reports {
    QStringList results;
    QList<int> errors;
    QList<bool> onCallersThread;

    TSessionWorker::Report receiver()
    {
        return [this](const QString &result, const std::optional<EOracleError> &error) {
            results << result;
            errors << (error ? error->errorCode() : 0);
            onCallersThread << (QThread::currentThread() == qApp->thread());
        };
    }
};

TSessionWorker::Work scalar(const QString &sql)
{
    return [sql](TOracleSession &session) { return oratest::firstValue(session, sql); };
}

class SessionWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oratest::logOn(model, QStringLiteral("IZAS1"));
        worker.session().setLogonLike(model);
    }

    bool ends() { return QTest::qWaitFor([&] { return !worker.busy(); }, kConditionWaitMs); }

    TOracleSession model;
    TSessionWorker worker;
    Reports reports;
};

TEST_F(SessionWorkerTest, RunsOneAtATimeOnItsOwnSessionAndReportsOnTheCallersThread)
{
    const QString who = QStringLiteral("select user || ' ' || userenv('SESSIONID') from dual");
    ASSERT_TRUE(worker.start(scalar(who), reports.receiver()));
    EXPECT_FALSE(worker.start(scalar(who), reports.receiver()));
    ASSERT_TRUE(ends());
    ASSERT_EQ(reports.results.size(), 1);
    EXPECT_TRUE(reports.results[0].startsWith(QStringLiteral("IZAS1 "))) << reports.results[0].toStdString();
    EXPECT_NE(reports.results[0], oratest::firstValue(model, who));
    EXPECT_EQ(reports.onCallersThread, QList<bool>{true});

    // The session stays logged on for the next run; an error comes back as the report's error.
    ASSERT_TRUE(worker.start(scalar(QStringLiteral("select * from ni_take_tabele")), reports.receiver()));
    ASSERT_TRUE(ends());
    ASSERT_TRUE(worker.start(scalar(who), reports.receiver()));
    ASSERT_TRUE(ends());
    EXPECT_EQ(reports.errors, (QList<int>{0, 942, 0}));
    EXPECT_EQ(reports.results[2], reports.results[0]);
}

TEST_F(SessionWorkerTest, StopBreaksTheStatementAndDropsItsReport)
{
    ASSERT_TRUE(worker.start(scalar(QStringLiteral("select pg_sleep(30) from dual")), reports.receiver()));
    // A break that comes before the statement reached the server is lost, as on Oracle.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return oratest::admin(QStringLiteral("select count(*) from pg_stat_activity where state = 'active' "
                                             "and datname = current_database() and query like '%pg_sleep(30)%' and pid <> pg_backend_pid()"))
               == QStringLiteral("1");
    }, kConditionWaitMs));
    QElapsedTimer clock;
    clock.start();
    worker.stop();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(worker.busy());
    ASSERT_TRUE(worker.start(scalar(QStringLiteral("select 'naslednji' from dual")), reports.receiver()));
    ASSERT_TRUE(ends());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.results, QStringList{QStringLiteral("naslednji")});
}

} // namespace
