// The logon of the table-refresh program and the records of its runs, against the stand-in
// server: the run table, the log files, the last runs, the large rollback segment and the
// triggers switched off around a refresh.
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/RunRecords.h"
#include "refresh_tool/connectOn.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the program's units inside the test process, with a context and a settings folder of its
// own for each test. Statements through ctx.osOracle use the logged-on session, while
// oratest::admin uses another one and so sees what has been committed.
class RfsDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // Points the settings at the test's folder, so that saving from the logon form does not
        // reach a real MONITOR.INI.
        monitorini::setRefreshToolPath(dir.file(QStringLiteral("MONITOR.INI")));
        // Empties the list of messages, so that a test counts just its own.
        TakeUnattendedMessages();
        oratest::admin("delete from tavr_util.tavr_rfs");
        ctx.logonDatabase = standin::demoAlias();
        ctx.logFolder = dir.path() + u'/';
    }
    void TearDown() override
    {
        // The settings path and the message script are global to the process and would carry over
        // into other tests. gtest calls TearDown after a skipped SetUp too.
        monitorini::setRefreshToolPath(QString());
        ClearMessageDialogScript();
        SetMessageDialogUnattended(false);
    }
    // Logs on through the logon form as a person does: fields filled, "Prijava" pressed.
    bool logOnByForm(const QString &user, const QString &password, bool save = false)
    {
        // The form is neither shown nor run with exec(), so its activation and the button's
        // handler are called directly, in the order a person would cause them. The form ends with
        // this function; the session stays in ctx.
        TfmConnectOn form(ctx);
        form.FormActivate();
        form.edUser->setText(user);
        form.edPassword->setText(password);
        form.cbDatabases->setEditText(standin::demoAlias());
        form.cbShraniNastavitev->setChecked(save);
        form.btConnectClick();
        // Both are asked for, because a session without an accepted form, or the reverse, is not a
        // completed logon.
        return ctx.osOracle.isConnected() && form.result() == QDialog::Accepted;
    }
    QString value(const QString &sql) { return oratest::firstValue(ctx.osOracle, sql); }

    TestFolder dir;
    TRfsContext ctx;
};

TEST_F(RfsDatabase, LogonWithRightWrongAndStoredPasswords)
{
    // The refused logon opens one message box; the scripted answer closes it.
    ScriptMessageDialogAnswers({mrOk});
    EXPECT_FALSE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("WRONG")));
    const QStringList messages = TakeUnattendedMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("NEDOVOLJEN DOSTOP"))) << messages.first().toStdString();
    // ORA-01017 is Oracle's error for a wrong user name or password, so the refusal must come from
    // the server and not from the form.
    EXPECT_TRUE(messages.first().contains(QStringLiteral("ORA-01017"))) << messages.first().toStdString();

    // A right one, kept with "Shrani nastavitev": the settings and the stored password.
    ctx.dataFolder = QStringLiteral("c:\\rfs\\");
    ASSERT_TRUE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("TAVN"), true));
    EXPECT_EQ(ctx.logonUser, QStringLiteral("TAVN"));
    EXPECT_TRUE(ctx.runRecords);
    // The password comes back by alias and user, the pair it was stored under.
    EXPECT_EQ(rfs::TKript::vzemiGeslo(standin::demoAlias().toLatin1(), "TAVN"), QByteArray("TAVN"));
    const QByteArray ini = readBytes(dir.file(QStringLiteral("MONITOR.INI")));
    EXPECT_TRUE(ini.contains("CURR_SAVE_DIR=c:\\rfs\\\r\n")) << ini.constData();
    // The plain setting holds a row of x in place of the password; the real one has to be fetched
    // through TKript.
    EXPECT_TRUE(ini.contains("CURR_PASSWORD=xxxxx\r\n"));

    // The stored password logs on automatically with ECM1, and the form presses its button itself.
    ctx.osOracle.logOff();
    QFile f(dir.file(QStringLiteral("MONITOR.INI")));
    // Appending leaves the saved section as it is and adds a second one behind it.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[MONITOR]\r\nCURR_SHRANI=ECM1\r\n");
    f.close();
    // A new context knows nothing of the first logon. Apart from the user, what it needs has to
    // come from the settings file, the password included.
    TRfsContext fresh;
    fresh.logonUser = QStringLiteral("TAVN");
    rfssettings::LoadSettings(fresh);
    EXPECT_EQ(fresh.logonPassword, QStringLiteral("TAVN"));
    fresh.autoLogon = true;
    TfmConnectOn form(fresh);
    // A way out if the form does not press its own button: it is rejected after the waiting time,
    // and the checks below fail instead of exec() blocking for good. With the form as context the
    // timer cannot fire after the form is gone.
    QTimer::singleShot(kConditionWaitMs, &form, &QDialog::reject);
    form.exec();
    EXPECT_TRUE(fresh.osOracle.isConnected());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(RfsDatabase, RunRowsAndLogLinesInWindows1250)
{
    ASSERT_TRUE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("TAVN")));
    runrecords::MarkRunStart(ctx);
    // Moves the start back by seven seconds, so that the stored duration has a known lower bound
    // without waiting. The check allows 7 to 60, which leaves room for a slow machine.
    ctx.runStart = ctx.runStart.addSecs(-7);
    ctx.meDyn = {QStringLiteral("Osveževanje KR031: 3 novih"), QStringLiteral("čšž ČŠŽ")};
    ASSERT_TRUE(runrecords::AppendRunLog(ctx));
    // The second call has other lines; both sets must be in the file afterwards, which shows that
    // the log is appended to.
    ctx.meDyn = {QStringLiteral("drugič")};
    ASSERT_TRUE(runrecords::AppendRunLog(ctx));
    runrecords::LogRefreshRun(ctx, QStringLiteral("KR031"), QStringLiteral("N"));
    // In Windows-1250 each of these letters is one byte, for example 9E for ž and E8 for č. The
    // literal is split after \x9e because a hex escape takes all hex digits that follow, and the
    // "e" of "evanje" is one.
    EXPECT_EQ(readBytes(dir.file(QStringLiteral("TAVR_SYS.LOG"))),
              QByteArray("Osve\x9e" "evanje KR031: 3 novih\r\n\xe8\x9a\x9e \xc8\x8a\x8e\r\ndrugi\xe8\r\n"));
    // Another session sees the committed row: kept to the minute, the user, the kind, the mark, the seconds.
    EXPECT_EQ(oratest::admin("select user_rfs || ' ' || vrstarfs || ' ' || napakerfs || ' ' || "
                             "(izvajarfs between 7 and 60) || ' ' || (extract(second from datumrfs) = 0) from tavr_util.tavr_rfs"),
              QStringLiteral("TAVN KR031 N true true"));

    // With several installations the log file is named after the installation's main user.
    ctx.multiInstallation = true;
    ctx.current.userTavn = QStringLiteral("IZAS1");
    ASSERT_TRUE(runrecords::AppendRunLog(ctx));
    // Same folder, other name: the new file has just the lines of the last call, as the earlier
    // ones went to TAVR_SYS.LOG.
    EXPECT_EQ(readBytes(dir.file(QStringLiteral("RFS_IZAS1.LOG"))), QByteArray("drugi\xe8\r\n"));

    // A log folder that cannot be written is told.
    dir.write(QStringLiteral("blocked"), "x");
    // An ordinary file is used as if it were a folder. Opening something below it fails for every
    // user, which taking away permissions would not ensure for an administrator.
    ctx.logFolder = dir.file(QStringLiteral("blocked")) + u'/';
    ScriptMessageDialogAnswers({mrOk});
    EXPECT_FALSE(runrecords::AppendRunLog(ctx));
    // value(0) gives an empty string when there was no message, so the check fails without reading
    // past the list.
    EXPECT_TRUE(TakeUnattendedMessages().value(0).startsWith(QStringLiteral("Napaka pri pisanju v: ")));
}

TEST_F(RfsDatabase, LastRunOfTakesTheLatestErrorFreeRun)
{
    // The newest KR031 row is marked D and must be passed over, which leaves 2 May 11:20 as the
    // latest with N. SKS has a D row alone.
    oratest::admin("insert into tavr_util.tavr_rfs values "
                   "(timestamp '2024-05-01 10:15:00', 'TAVN', 'KR031', 'N', 5),"
                   "(timestamp '2024-05-02 11:20:00', 'TAVN', 'KR031', 'N', 5),"
                   "(timestamp '2024-05-03 12:00:00', 'TAVN', 'KR031', 'D', 5),"
                   "(timestamp '2024-05-04 12:00:00', 'TAVN', 'SKS', 'D', 5)");
    ASSERT_TRUE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("TAVN")));
    runrecords::LoadLastRuns(ctx);
    EXPECT_EQ(runrecords::LastRunOf(ctx, QStringLiteral("KR031")), QStringLiteral("02.05.2024 11:20"));
    // A kind without an error-free run gets this early date instead of an empty text.
    EXPECT_EQ(runrecords::LastRunOf(ctx, QStringLiteral("SKS")), QStringLiteral("1.1.1900"));
    // The kind is compared without regard to letter case (structure files name tables either way).
    EXPECT_EQ(runrecords::LastRunOf(ctx, QStringLiteral("kr031")), QStringLiteral("02.05.2024 11:20"));
    // A second load appends; lookups keep the first load's dates.
    oratest::admin("insert into tavr_util.tavr_rfs values (timestamp '2024-06-01 08:00:00', 'TAVN', 'KR031', 'N', 1)");
    runrecords::LoadLastRuns(ctx);
    // Each load adds one entry, for KR031; SKS has no run marked N and adds none. The June run is
    // in the second entry, but the lookup stops at the first.
    EXPECT_EQ(ctx.lastRuns.size(), 2);
    EXPECT_EQ(runrecords::LastRunOf(ctx, QStringLiteral("KR031")), QStringLiteral("02.05.2024 11:20"));
    // Without the run table at logon nothing is read or written.
    TRfsContext other;
    // This context has no logon either, so a load that did not look at runRecords first would have
    // no session to read from.
    other.runRecords = false;
    runrecords::LoadLastRuns(other);
    EXPECT_TRUE(other.lastRuns.isEmpty());
}

// The triggers of a table owned by TAVN: BTPR107PAR of the business objects and two of the test's.
class RfsTriggers : public RfsDatabase {
protected:
    void SetUp() override
    {
        RfsDatabase::SetUp();
        // The skip in the base class returns just from the base SetUp, so this one has to ask
        // before it goes to the server.
        if (IsSkipped())
            return;
        // Dropping the table takes its triggers along but not their functions, which is why the
        // functions are created with "or replace".
        oratest::admin("drop table if exists tavn.rfs_trg");
        oratest::admin("create table tavn.rfs_trg (id numeric, a numeric, b numeric)");
        oratest::admin("alter table tavn.rfs_trg owner to \"TAVN\"");
        oratest::admin("create or replace function tavn.rfs_trg_a() returns trigger language plpgsql as "
                       "$$ begin new.a := 1; return new; end $$");
        oratest::admin("create or replace function tavn.rfs_trg_b() returns trigger language plpgsql as "
                       "$$ begin new.b := 1; return new; end $$");
        oratest::admin("create trigger rfs_trg_a before insert on tavn.rfs_trg for each row execute function tavn.rfs_trg_a()");
        oratest::admin("create trigger rfs_trg_b before insert on tavn.rfs_trg for each row execute function tavn.rfs_trg_b()");
        // One trigger is off from the start and the other on, so the tests can tell restoring the
        // former state from switching everything on.
        oratest::admin("alter table tavn.rfs_trg disable trigger rfs_trg_b");
    }
    QString status()
    {
        // Read through the admin session, so a change of state shows here once the logged-on
        // session has committed it.
        return oratest::admin("select string_agg(trigger_name || '=' || status, ',' order by trigger_name) "
                              "from oracompat.dba_triggers where table_owner='TAVN' and table_name='RFS_TRG'");
    }
};

TEST_F(RfsTriggers, DisabledTriggerStaysDisabledOthersEnabledAfterAnException)
{
    ASSERT_TRUE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("TAVN")));
    // SetTableTriggers switches triggers just for a replication run; the end of this test shows
    // the other case.
    ctx.replicationRun = true;
    QString during;
    // The function passed in takes the place of the refresh. It notes the state and then throws;
    // the exception has to reach the caller, and the triggers must be restored on the way.
    EXPECT_THROW(runrecords::SetTableTriggers(ctx, QStringLiteral("TAVN"), QStringLiteral("RFS_TRG"),
                                              [&] {
                                                  during = status();
                                                  throw std::runtime_error("refresh failed");
                                              }),
                 std::runtime_error);
    EXPECT_EQ(during, QStringLiteral("RFS_TRG_A=DISABLED,RFS_TRG_B=DISABLED"));
    // RFS_TRG_A is on again, while RFS_TRG_B stays off because it was off before the call.
    EXPECT_EQ(status(), QStringLiteral("RFS_TRG_A=ENABLED,RFS_TRG_B=DISABLED"));

    // Without replication nothing is switched.
    ctx.replicationRun = false;
    runrecords::SetTableTriggers(ctx, QStringLiteral("TAVN"), QStringLiteral("RFS_TRG"), [&] { during = status(); });
    EXPECT_EQ(during, QStringLiteral("RFS_TRG_A=ENABLED,RFS_TRG_B=DISABLED"));
}

TEST_F(RfsTriggers, ParameterTriggersAreOffDuringTheRefreshAndOnAfterItFails)
{
    ASSERT_TRUE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("TAVN")));
    const char *btpr = "select status from oracompat.dba_triggers where table_owner='TAVN' and trigger_name='BTPR107PAR'";
    QString during;
    // Same pattern as for the table triggers, but for the parameter triggers: the state is noted
    // inside, then the exception passes through and the trigger must be on again.
    EXPECT_THROW(runrecords::WithParamTriggersOff(ctx,
                                                 [&] {
                                                     during = oratest::admin(btpr);
                                                     throw std::runtime_error("refresh failed");
                                                 }),
                 std::runtime_error);
    EXPECT_EQ(during, QStringLiteral("DISABLED"));
    EXPECT_EQ(oratest::admin(btpr), QStringLiteral("ENABLED"));
    // The trigger is real: a row written stamps its writer.
    TOracleQuery q(&ctx.osOracle);
    // The value is set to itself, so the row keeps its content, yet the update still fires the
    // trigger. The commit is needed for the admin session to see the stamp.
    q.setSql(QStringLiteral("update tavn.pr107par set val1_107 = val1_107 where sifra107 = 1"));
    q.execute();
    ctx.osOracle.commit();
    EXPECT_EQ(oratest::admin("select user_ipl from tavn.pr107par where sifra107 = 1"), QStringLiteral("TAVN"));
}

TEST_F(RfsDatabase, LargeRollbackSegmentOnAndOff)
{
    ASSERT_TRUE(logOnByForm(QStringLiteral("TAVN"), QStringLiteral("TAVN")));
    ctx.largeRbName = QStringLiteral("LARGERB");
    ctx.hasArguments = false;
    ScriptMessageDialogAnswers({mrOk, mrOk});
    // The flag reads the other way round than one may expect: false brings the segment online,
    // true takes it offline. Each call reports by a message box, hence the two scripted answers.
    EXPECT_TRUE(runrecords::SetLargeRollbackSegment(ctx, false));
    EXPECT_EQ(oratest::admin("select status from oracompat.rollback_segments where name='LARGERB'"), QStringLiteral("ONLINE"));
    EXPECT_TRUE(runrecords::SetLargeRollbackSegment(ctx, true));
    EXPECT_EQ(oratest::admin("select status from oracompat.rollback_segments where name='LARGERB'"), QStringLiteral("OFFLINE"));
    EXPECT_EQ(TakeUnattendedMessages(), (QStringList{QStringLiteral("LARGE RB is ONLINE"), QStringLiteral("LARGE RB is OFFLINE")}));
    ctx.largeRbName = QStringLiteral("NO_SUCH_RB");
    ScriptMessageDialogAnswers({mrOk});
    // A name the server does not know gives false and an error message, not an exception.
    EXPECT_FALSE(runrecords::SetLargeRollbackSegment(ctx, false));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("ERROR ON PUTING LARGE RB ONLINE")});
}

} // namespace
