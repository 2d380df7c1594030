// An unattended upgrade run by the program itself on a command file against the stand-in
// server, without a display: killed while it runs its rows or while it loads them, then run
// again from the same command file; a foreign key that cannot be switched on; a script file
// that is not there.
#include "UpgradeRun.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/IniFile.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using oratest::admin;

namespace {

using batchprogram::RunResult;

class BatchResume : public UpgradeRun {
protected:
    void SetUp() override
    {
        UpgradeRun::SetUp();
        admin(QStringLiteral("delete from tavr_util.tavr_exs where script_name like 'BR\\_%'"));
        admin(QStringLiteral("drop table if exists tavn.br_target, tavn.br_gate, tavn.br_child, tavn.br_parent"));
        admin(QStringLiteral("create table tavn.br_target (id numeric); alter table tavn.br_target owner to \"TAVN\"; "
                             "create table tavn.br_gate (id numeric); alter table tavn.br_gate owner to \"TAVN\"; "
                             "insert into tavn.br_gate values (1)"));
    }

    // Every insert of the script is in the target table exactly once.
    static void eachInsertOnce(int inserts) { UpgradeRun::eachInsertOnce(QStringLiteral("br_target"), inserts); }
    static QString inserts(int from, int to) { return UpgradeRun::inserts(QStringLiteral("br_target"), from, to); }

    static constexpr int kInserts = 2000;
};

TEST_F(BatchResume, KilledWhileRunningTheRerunRunsEveryRowLeftOnce)
{
    // Half way through the run a row waits for the gate row, which this test holds.
    const QString script = inserts(1, kInserts / 2) + QStringLiteral("update br_gate set id = id + 1\r\n/\r\n")
                           + inserts(kInserts / 2 + 1, kInserts);
    const int scriptRows = kInserts + 1;
    const QString file = upgrade(QStringLiteral("BR_RUN"), script);
    TOracleSession gate;
    oratest::logOn(gate);
    TOracleQuery hold(&gate);
    hold.setSql(QStringLiteral("update br_gate set id = 2"));
    hold.execute();

    QProcess p;
    start(p, file);
    const QString waiting = QStringLiteral("select pid from pg_stat_activity where wait_event_type = 'Lock' and "
                                           "query ilike '%br_gate%' and pid <> pg_backend_pid()");
    QString runner;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(runner = admin(waiting)).isEmpty(); }, 300000));
    killNow(p);
    // Let go of the gate: what the killed program had sent before it died ends on the server.
    gate.rollback();
    const auto ended = [&] { return admin(QStringLiteral("select count(*) from pg_stat_activity where pid = ") + runner) == u"0"; };
    ASSERT_TRUE(QTest::qWaitFor(ended, kConditionWaitMs));
    const int done = rows(QStringLiteral("BR_RUN"), QStringLiteral("X")).toInt();
    ASSERT_LT(done, scriptRows) << "the run ended before the kill";
    EXPECT_EQ(rows(QStringLiteral("BR_RUN"), QStringLiteral("N")).toInt(), scriptRows - done);

    const RunResult r = run(file);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("BR_RUN"), QStringLiteral("X")).toInt(), scriptRows);
    eachInsertOnce(kInserts);
    EXPECT_EQ(admin(QStringLiteral("select id from tavn.br_gate")), QStringLiteral("2")) << "the gate row ran once";
}

TEST_F(BatchResume, KilledWhileLoadingLeavesNoRowsAndTheRerunLoadsTheWholeScript)
{
    // Half way through the script a condition waits for the gate row, which this test holds.
    const QString script = inserts(1, kInserts / 2 - 1)
                           + QStringLiteral("#IF0 select id from br_gate for update#ENDIF\r\n")
                           + inserts(kInserts / 2, kInserts);
    const QString file = upgrade(QStringLiteral("BR_LOAD"), script);
    TOracleSession gate;
    oratest::logOn(gate);
    TOracleQuery hold(&gate);
    hold.setSql(QStringLiteral("update br_gate set id = 2"));
    hold.execute();

    QProcess p;
    start(p, file);
    const QString waiting = QStringLiteral("select pid from pg_stat_activity where wait_event_type = 'Lock' and "
                                           "query ilike '%br_gate%' and pid <> pg_backend_pid()");
    QString loader;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(loader = admin(waiting)).isEmpty(); }, 300000));
    killNow(p);
    // Let go of the gate: the killed program's server session ends without a commit.
    gate.rollback();
    const auto ended = [&] { return admin(QStringLiteral("select count(*) from pg_stat_activity where pid = ") + loader) == u"0"; };
    ASSERT_TRUE(QTest::qWaitFor(ended, kConditionWaitMs));
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'BR_LOAD'")), "0");

    const RunResult r = run(file);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(rows(QStringLiteral("BR_LOAD"), QStringLiteral("X")).toInt(), kInserts);
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'BR_LOAD'")),
              QString::number(kInserts));
    eachInsertOnce(kInserts);
}

TEST_F(BatchResume, AnEnableThatAnOrphanRowBreaksFailsTheRun)
{
    const QString file = upgrade(QStringLiteral("BR_FK"),
                                 QStringLiteral("create table br_parent (id number(10) primary key)\r\n/\r\n"
                                                "create table br_child (id number(10), parent_id number(10) "
                                                "constraint br_child_fk references br_parent(id))\r\n/\r\n"
                                                "#DISABLE# br_parent\r\n/\r\n"
                                                "insert into br_child values (1, 99)\r\n/\r\n"
                                                "#ENABLE# br_parent\r\n/\r\n"
                                                "insert into br_target values (1)\r\n/\r\n"));
    const RunResult r = run(file);
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-02298"))) << r.err.toStdString();
    EXPECT_EQ(admin(QStringLiteral("select script_stat || ' ' || script_err from tavr_util.tavr_exs "
                                   "where script_name = 'BR_FK' and script_counter = 5"))
                  .left(11),
              QStringLiteral("E ORA-02298"));
    TOracleSession tavn;
    oratest::logOn(tavn);
    EXPECT_EQ(oratest::firstValue(tavn, QStringLiteral("select status from all_constraints where owner = 'TAVN' and "
                                                       "constraint_name = 'BR_CHILD_FK'")),
              QStringLiteral("DISABLED"));
    EXPECT_EQ(rows(QStringLiteral("BR_FK"), QStringLiteral("N")), "1");
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavn.br_target")), "0");
}

TEST_F(BatchResume, AScriptFileThatIsNotThereFailsAndStoresAndRecordsNothing)
{
    const RunResult r = run(upgrade(QStringLiteral("BR_MISSING"), QString()));
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("BR_MISSING"))) << r.err.toStdString();
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'BR_MISSING'")), "0");
    EXPECT_TRUE(win::IniFile(programFolder->file(QStringLiteral("MONITOR.INI")))
                    .readString(QStringLiteral("PL/SQL"), QStringLiteral("VER_LAST"))
                    .isEmpty());
}

} // namespace
