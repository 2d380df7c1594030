// Unattended runs of one script that meet: two programs started together on one command
// file, two reruns started together after a kill, and a script of data definitions killed
// again and again at random moments, each time run again.
#include "UpgradeRun.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QRandomGenerator>
#include <QTest>

using oratest::admin;

namespace {

using batchprogram::RunResult;

class BatchTogether : public UpgradeRun {
protected:
    void SetUp() override
    {
        UpgradeRun::SetUp();
        admin(QStringLiteral("delete from tavr_util.tavr_exs where script_name like 'BT\\_%'"));
        admin(QStringLiteral("drop table if exists tavn.bt_target, tavn.bt_gate"));
        admin(QStringLiteral("do $$ declare t text; begin for t in select tablename from pg_tables where schemaname = "
                             "'tavn' and tablename like 'bt\\_ddl\\_%' loop execute 'drop table tavn.' || t; end loop; "
                             "end $$"));
        admin(QStringLiteral("create table tavn.bt_target (id numeric); alter table tavn.bt_target owner to \"TAVN\"; "
                             "create table tavn.bt_gate (id numeric); alter table tavn.bt_gate owner to \"TAVN\"; "
                             "insert into tavn.bt_gate values (1)"));
    }

    static RunResult finished(QProcess &p)
    {
        RunResult r;
        if (p.state() != QProcess::NotRunning) {
            EXPECT_TRUE(p.waitForFinished(600000));
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    static int count(const QString &script, const QString &state) { return rows(script, state).toInt(); }

    // The script: inserts into the target table with the gate row half way.
    static QString gatedInserts()
    {
        return inserts(QStringLiteral("bt_target"), 1, kInserts / 2) + gate()
               + inserts(QStringLiteral("bt_target"), kInserts / 2 + 1, kInserts);
    }

    // A row that waits for the gate row while the test holds it.
    static QString gate() { return QStringLiteral("update bt_gate set id = id + 1\r\n/\r\n"); }

    // Whether a program's session waits for the gate row.
    static bool atGate()
    {
        return admin(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' and "
                                    "query ilike '%bt_gate%'"))
               != u"0";
    }

    // The program that ends first of two lost: its line failed, naming the script and the
    // session that held it. The other runs the script to its end once the gate opens.
    void oneWinsOneWaitsAndFails(QProcess &a, QProcess &b, TOracleSession &holder, const QString &script)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; },
                                    120000));
        QProcess &loser = a.state() == QProcess::NotRunning ? a : b;
        QProcess &winner = &loser == &a ? b : a;
        const RunResult lost = finished(loser);
        EXPECT_NE(lost.status, 0) << lost.out.toStdString() << lost.err.toStdString();
        EXPECT_TRUE(lost.err.contains(QStringLiteral("Script ") + script + QStringLiteral(" is being loaded or run by "
                                                                                            "another session (SID ")))
            << lost.err.toStdString();
        // The winner held the script all along: it goes on to the gate.
        EXPECT_TRUE(QTest::qWaitFor(atGate, 120000)) << "the winner does not reach the gate";
        holder.rollback();
        const RunResult won = finished(winner);
        EXPECT_EQ(won.status, 0) << won.err.toStdString();
    }

    static constexpr int kInserts = 600;
};

// Holds the gate row until rolled back.
void holdGate(TOracleSession &holder)
{
    oratest::logOn(holder);
    TOracleQuery hold(&holder);
    hold.setSql(QStringLiteral("update bt_gate set id = 0"));
    hold.execute();
}

TEST_F(BatchTogether, TwoRunsStartedTogetherRunEveryStatementOnce)
{
    const QString file = upgrade(QStringLiteral("BT_TWO"), gatedInserts());
    TOracleSession holder;
    holdGate(holder);
    QProcess a, b;
    start(a, file);
    start(b, file);
    oneWinsOneWaitsAndFails(a, b, holder, QStringLiteral("BT_TWO"));
    EXPECT_EQ(count(QStringLiteral("BT_TWO"), QStringLiteral("X")), kInserts + 1);
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'BT_TWO'")),
              QString::number(kInserts + 1));
    eachInsertOnce(QStringLiteral("bt_target"), kInserts);
}

TEST_F(BatchTogether, TwoRerunsAfterAKillRunEveryStatementLeftOnce)
{
    const QString file = upgrade(QStringLiteral("BT_KILL"), gatedInserts());
    TOracleSession holder;
    holdGate(holder);
    QProcess first;
    start(first, file);
    ASSERT_TRUE(QTest::qWaitFor([] { return count(QStringLiteral("BT_KILL"), QStringLiteral("X")) >= kInserts / 4; }, 300000));
    killNow(first);

    QProcess a, b;
    start(a, file);
    start(b, file);
    oneWinsOneWaitsAndFails(a, b, holder, QStringLiteral("BT_KILL"));
    EXPECT_EQ(count(QStringLiteral("BT_KILL"), QStringLiteral("X")), kInserts + 1);
    eachInsertOnce(QStringLiteral("bt_target"), kInserts);
}

TEST_F(BatchTogether, ADataDefinitionScriptKilledAgainAndAgainEndsWithEveryRowRunOnce)
{
    constexpr int kTables = 300;
    QString script;
    for (int i = 1; i <= kTables; ++i)
        script += QStringLiteral("create table bt_ddl_%1 (id number)\r\n/\r\n").arg(i);
    const QString file = upgrade(QStringLiteral("BT_DDL"), script);
    for (int kill = 0; kill < 4; ++kill) {
        const int target = count(QStringLiteral("BT_DDL"), QStringLiteral("X")) + 5
                           + int(QRandomGenerator::global()->bounded(20));
        QProcess p;
        start(p, file);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("BT_DDL"), QStringLiteral("X")) >= target; }, 300000));
        killNow(p);
        EXPECT_EQ(count(QStringLiteral("BT_DDL"), QStringLiteral("E")), 0);
    }
    const RunResult last = run(file);
    EXPECT_EQ(last.status, 0) << last.err.toStdString();
    EXPECT_FALSE(last.err.contains(QStringLiteral("ORA-00955"))) << last.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("BT_DDL"), QStringLiteral("X")), kTables);
    EXPECT_EQ(admin(QStringLiteral("select count(*) from pg_tables where schemaname = 'tavn' and tablename like "
                                   "'bt\\_ddl\\_%'")),
              QString::number(kTables));
}

} // namespace
