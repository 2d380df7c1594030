// The program itself run on command files against the stand-in server, without a display and
// without a person: what it leaves in the database and in files, its exit status and what it
// tells on standard error.
#include "ProgramFolderTest.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleSession.h"
#include "shell/Main.h"
#include "shell/batch.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using batchprogram::RunResult;

// The program in a folder of its own (its settings and instance.txt lie beside it) and a work
// folder as its current folder.
class BatchRun : public ProgramFolderTest {
protected:
    // Brings the database, the settings and the files to a known start before each test. The tests
    // compare plain row counts in shared tables, so rows or tables left by another test would
    // change their results.
    void SetUp() override
    {
        // With instance.txt present, the command file runs once for each server listed in it.
        // Tests that want one pass need it gone; runOnServers writes its own.
        QFile::remove(programFolder->file(QStringLiteral("instance.txt")));
        // The program itself writes to MONITOR.INI during a run (the last script version, for
        // one), so the file is written afresh here. A test that needs a stored password or another
        // loader calls writeSettings again before its run.
        writeSettings(QString());
        // The LASTVERSIONCHECK test reads tavr_sql.err from below this folder. An older copy would
        // satisfy that check even if the run had written nothing.
        QDir(QDir::homePath() + QStringLiteral("/tavrelo")).removeRecursively();
        // scriptRows counts by state alone, whatever the script name or owner, so the table must
        // start empty for counts such as "3" to mean this test's rows.
        oratest::admin("delete from tavr_util.tavr_exs");
        oratest::admin("drop table if exists tavn.bt_imported");
        oratest::admin("drop table if exists tavn.bt_upgraded");
        // The upgrade's table turns up in the schema of the user who is logged on: TAVN in the
        // end-to-end test, FAKTUR after the third-line CONNECT. It is therefore dropped in both.
        oratest::admin("drop table if exists faktur.bt_upgraded");
        oratest::admin("drop table if exists tavn.bt_failing");
        oratest::admin("drop table if exists tavn.bt_tolerated");
        oratest::admin("create table tavn.bt_imported (id numeric)");
        // The administrator created the table and would stay its owner; the imports log on as TAVN
        // and need to insert into it. The quotes keep the role name in upper case, since
        // PostgreSQL folds an unquoted name to lower case.
        oratest::admin("alter table tavn.bt_imported owner to \"TAVN\"");
        // The command files name the work folder as the script folder, so SCRIPT BT_UPGRADE
        // "%DIR%" finds BT_UPGRADE.sql here.
        for (const char *name : {"BT_UPGRADE.sql", "BT_FAILING.sql", "BT_TOLERATED.sql"})
            QFile::copy(fixturePath(QStringLiteral("shell/batch/") + QString::fromUtf8(name)),
                        work.file(QString::fromUtf8(name)));
        QDir(work.path()).mkdir(QStringLiteral("UPG"));
        // A copy is needed because the VERSION line of the upgrade renames the file from .VER to
        // .COP; the fixture itself must stay as it is for the next run.
        QFile::copy(fixturePath(QStringLiteral("shell/batch/BT_UPGRADE.VER")), work.file(QStringLiteral("UPG/BT_UPGRADE.VER")));
        // One successful load adds exactly one row, so the row count of bt_imported tells how many
        // IMPORT lines worked.
        work.write(QStringLiteral("LOAD.SQL"), "insert into tavn.bt_imported values (1);\n");
        // The table does not exist, so a loader that starts properly still fails on this file.
        // That is a different failure from a loader that cannot be started.
        work.write(QStringLiteral("BAD.SQL"), "insert into tavn.bt_no_such_table values (1);\n");
        QDir(work.path()).mkdir(QStringLiteral("lower"));
        // The mixed-case name shows whether IMPORT keeps the case of its file. Other arguments are
        // turned to upper case, and on a case-sensitive file system LOWER/LOAD.SQL would not be
        // found.
        work.write(QStringLiteral("lower/Load.sql"), "insert into tavn.bt_imported values (1);\n");
    }

    // MONITOR.INI beside the program: the loader of IMPORT and extra lines.
    void writeSettings(const QString &extra, QString loader = QString())
    {
        // Without an explicit path the loader from the build tree named by TAVR_BINARY_DIR is
        // used. Tests pass a path of their own to get a loader that cannot start, such as
        // /no/such/loader, or a small shell script.
        if (loader.isEmpty())
            loader = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/app/tavr_sql/tavr_loader");
        // UTF-8 behind its mark, as the program writes settings that hold a stored password
        const QString text = QStringLiteral("[PL/SQL]\r\nCURR_LOADER=") + loader + QStringLiteral("\r\n") + extra;
        programFolder->write(QStringLiteral("MONITOR.INI"), "\xEF\xBB\xBF" + text.toUtf8());
    }

    // A command file in the work folder; %DIR% stands for the work folder.
    QString commandFile(const QString &name, QString text)
    {
        // The path goes in with its own case, but the program prints script folders in upper case;
        // expected messages therefore use work.path().toUpper().
        text.replace(QStringLiteral("%DIR%"), work.path());
        // The expected messages spell this alias out as TAVRELO, so the two have to agree.
        text.replace(QStringLiteral("%ALIAS%"), standin::demoAlias());
        return work.write(name, text.toUtf8());
    }

    // Starts the program with the work folder as its current folder, which is why FILE=LOAD.SQL or
    // a loader's args.txt can be given without a path. A test may pass a changed environment, as
    // the runs without a display do.
    RunResult run(const QStringList &args,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        return programFolder->run(work.path(), args, environment);
    }

    // instance.txt beside the program with the servers, and a run of a command file that logs on,
    // sets the owner and imports one row on each of them.
    RunResult runOnServers(const QByteArray &servers)
    {
        // The servers listed here take the place of the alias in the CONNECT line: one pass of the
        // list is made per server, and the summary lines bear the listed names. A pass that
        // reaches IMPORT adds one row, so two good servers leave 2 rows, and one bad and one good
        // server leave 1.
        programFolder->write(QStringLiteral("instance.txt"), servers);
        const QString file =
            commandFile(QStringLiteral("two.txt"),
                        QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nOWNER TAVN\r\n"
                                       "IMPORT \"USERID=TAVN/TAVN@%ALIAS% FILE=LOAD.SQL\"\r\n"));
        // The leading @ marks the argument as a command file; without it the arguments are read as
        // user, password and alias.
        return run({u'@' + file});
    }

    // Counts the stored script rows in one state, as text, so callers compare with "3" and not 3.
    // X marks rows that ran. E marks rows that ended in an error, including a tolerated one, so an
    // E row alone does not mean that the run failed.
    QString scriptRows(const char *state)
    {
        return oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_stat='%1'")
                              .arg(QString::fromUtf8(state)));
    }

    // Holds the command files, scripts and load files of one test and is the current folder of its
    // runs.
    TestFolder work;
};

// Runs a whole upgrade list and then checks the effect of its steps in the database and the work
// folder, not just the exit status, because a step that was skipped silently would also leave
// status 0.
TEST_F(BatchRun, UpgradeFileRunsEndToEndAndClosesWithStatusZero)
{
    QString text = QString::fromUtf8(readBytes(fixturePath(QStringLiteral("shell/batch/upgrade.txt"))));
    // The fixture spells the alias as TAVRELO; replace() changes text in place and returns it, and
    // commandFile then fills in the %DIR% marks.
    const QString file = commandFile(QStringLiteral("upgrade.txt"), text.replace(QStringLiteral("TAVRELO"), standin::demoAlias()));
    // User, password and alias follow the command file on the command line here, whereas most
    // other tests log on through a CONNECT line in the file.
    const RunResult r = run({u'@' + file, QStringLiteral("TAVN"), QStringLiteral("TAVN"), standin::demoAlias()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // SCRIPT loaded and ran every row; VERSION renamed the file; GRANT gave FAKTUR the rights;
    // IMPORT loaded its file; the restricted session and the large segment are off again.
    EXPECT_EQ(scriptRows("X"), "3");
    // Three X rows and no E row together mean that the script went through without even a
    // tolerated error.
    EXPECT_EQ(scriptRows("E"), "0");
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_upgraded"), "1");
    EXPECT_TRUE(QFileInfo::exists(work.file(QStringLiteral("UPG/BT_UPGRADE.COP"))));
    EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("UPG/BT_UPGRADE.VER"))));
    // has_table_privilege returns a boolean, which arrives here as the text "t".
    EXPECT_EQ(oratest::admin("select has_table_privilege('FAKTUR', 'tavn.bt_upgraded', 'SELECT')"), "t");
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), "1");
    EXPECT_EQ(oratest::admin("select value from oracompat.settings where name='RESTRICTED'"), "N");
    EXPECT_EQ(oratest::admin("select status from oracompat.rollback_segments where name='LARGERB'"), "OFFLINE");
}

// The script has three rows: 1 run, 1 failed and 1 left. The second row stops the script, so the
// third stays in neither state X nor E, and the message names row 2 with its database error.
TEST_F(BatchRun, FailingScriptRowEndsWithNonZeroStatusNamingTheRow)
{
    const QString file = commandFile(QStringLiteral("fail.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "SCRIPT BT_FAILING \"%DIR%\"\r\n"
                                                                                "OWNER TAVN\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(" line 2: SCRIPT BT_FAILING ") + work.path().toUpper() +
                               QStringLiteral(": failed: rows 1 run, 0 tolerated, 1 failed, 1 left; row 2: ORA-")))
        << r.err.toStdString();
    EXPECT_EQ(scriptRows("X"), "1");
    EXPECT_EQ(scriptRows("E"), "1");
}

// A failed drop keeps its E row but does not count as a failure of the run, so status 0 and one E
// row must appear together.
TEST_F(BatchRun, ToleratedFailedDropLeavesTheRunSuccessful)
{
    const QString file = commandFile(QStringLiteral("tolerated.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                     "SCRIPT BT_TOLERATED \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(scriptRows("E"), "1");
    EXPECT_EQ(scriptRows("X"), "1");
    // A count of 0 rather than an error shows that the table exists: the script went on past the
    // failed drop and created it.
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_tolerated"), "0");
}

// In the place of the password, "6" is a code that makes the program look up the password stored
// for this alias and user. No command file is given, so the logon alone decides the status.
TEST_F(BatchRun, PasswordCodeTakesTheStoredPassword)
{
    // The stored password lies in a section named after the alias, under the user's name, in the
    // form TKript::kriptiraj makes. It must be written before the run, because the program reads
    // it at its logon.
    writeSettings(QStringLiteral("[BAZA_%1]\r\nTAVN=%2\r\n")
                      .arg(standin::demoAlias(),
                           TKript::kriptiraj(standin::demoAlias(), QStringLiteral("TAVN"), QStringLiteral("TAVN"))));
    const RunResult r = run({QStringLiteral("TAVN"), QStringLiteral("6"), standin::demoAlias()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// The counterpart of the test before: the same arguments, but SetUp's settings hold no stored
// password. It shows that the logon there succeeded through the stored value and not through the
// code itself.
TEST_F(BatchRun, PasswordCodeWithoutStoredPasswordTakesTheBuiltInOneAndTheLogonFails)
{
    const RunResult r = run({QStringLiteral("TAVN"), QStringLiteral("6"), standin::demoAlias()});
    EXPECT_EQ(r.status, 1);
    // ORA-01017 is Oracle's error for a wrong user name or password, so the server was reached and
    // refused the logon.
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-01017"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Tavr_sql: TAVRELO: not logged on: no line runs\n")))
        << r.err.toStdString();
}

// Both passes must reach their IMPORT line: two rows are expected, and each summary counts 3
// lines, with the CONNECT line among them.
TEST_F(BatchRun, EveryServerOfInstanceTxtRunsTheList)
{
    const RunResult r = runOnServers("TAVRELO\nTAVRELO2\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), "2");
    // One summary line per server.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tavr_sql: TAVRELO: succeeded: 3 lines done, 0 failed\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tavr_sql: TAVRELO2: succeeded: 3 lines done, 0 failed\n")))
        << r.out.toStdString();
}

TEST_F(BatchRun, AServerWhosePassFailedFailsTheRunThoughTheLastSucceeds)
{
    // The failing server stands first, so a status taken from the last pass alone would be 0. The
    // second pass must still run and leave its one row.
    const RunResult r = runOnServers("NO_SUCH_ALIAS\nTAVRELO\n");
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("NO_SUCH_ALIAS"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tavr_sql: TAVRELO: succeeded: 3 lines done, 0 failed\n")))
        << r.out.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), "1");
}

// None of the scripts has run: the upgrade did not happen, so the run fails after writing the file.
TEST_F(BatchRun, LastVersionCheckWritesItsFileEndsTheListAndFails)
{
    const QString file = commandFile(QStringLiteral("last.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "LASTVERSIONCHECK NEVER_RAN,OTHER\r\n"
                                                                                "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 2: LASTVERSIONCHECK NEVER_RAN,OTHER: failed: none of them has run")))
        << r.err.toStdString();
    // The file holds the names as they stood in the command, closed by a carriage return and line
    // feed.
    EXPECT_EQ(readBytes(QDir::homePath() + QStringLiteral("/tavrelo/c/prenos/tavr_sql.err")), "NEVER_RAN,OTHER\r\n");
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs"), "0");
}

TEST_F(BatchRun, LastVersionCheckOfAScriptThatRanGoesOn)
{
    const QString file = commandFile(QStringLiteral("ran.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                               "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"
                                                                               "LASTVERSIONCHECK NEVER_RAN,BT_UPGRADE\r\n"
                                                                               "OWNER FAKTUR\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("line 4: OWNER FAKTUR: done"))) << r.out.toStdString();
}

TEST_F(BatchRun, ConnectFromTheThirdLineLogsOnAnew)
{
    const QString file = commandFile(QStringLiteral("connect.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                   "CONNECT TAVN 8\r\n"
                                                                                   "CONNECT FAKTUR FAKTUR\r\n"
                                                                                   "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The second line is not run again (its code would log on with a wrong password).
    EXPECT_EQ(oratest::admin("select min(script_owner) from tavr_util.tavr_exs"), "FAKTUR");
    // The script ran in the new session, so its table lies in FAKTUR's schema and not in TAVN's.
    EXPECT_EQ(oratest::admin("select count(*) from faktur.bt_upgraded"), "1");
}

TEST_F(BatchRun, ConnectToTheAuditDatabaseWithoutItsLinkEndsTheProgram)
{
    const QString file = commandFile(QStringLiteral("audit.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                 "OWNER TAVN\r\n"
                                                                                 "CONNECT TAVN TAVN TAVRAUDT\r\n"
                                                                                 "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(
        "line 3: CONNECT TAVN **** TAVRAUDT: failed: the audit database link is not set up; the program ends")))
        << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs"), "0");
}

// Another user's session without the restricted-session right: the unattended answer is Yes,
// the restricted session is lifted and the list ends before the upgrade, so the run fails.
TEST_F(BatchRun, RestrictedSessionWithStopEndsTheListWhenOthersAreLoggedOn)
{
    // The session has to stay open while the program runs, because it is the one the program must
    // find. It lives until the end of the test, which covers the run.
    TOracleSession other;
    oratest::logOn(other, QStringLiteral("FAKTUR"));
    const QString file = commandFile(QStringLiteral("restricted.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "RESTRICTEDLOGIN ENABLE STOP\r\n"
                                                    "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("There are non restricted sessions!"))) << r.err.toStdString();
    // The question lists the remaining sessions one to a line; the line break before the name
    // shows that FAKTUR begins such an entry and is not just mentioned somewhere in the text.
    EXPECT_TRUE(r.err.contains(QStringLiteral("\r\nFAKTUR "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 2: RESTRICTEDLOGIN ENABLE STOP: failed: sessions without the "
                                              "restricted-session right remain")))
        << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select value from oracompat.settings where name='RESTRICTED'"), "N");
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs"), "0");
}

// Nobody else is logged on: the run's own session and the job runner of the server are no
// other users, and the list goes on in the restricted session.
TEST_F(BatchRun, RestrictedSessionWithStopGoesOnWhenNobodyElseIsLoggedOn)
{
    const QString file = commandFile(QStringLiteral("alone.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "RESTRICTEDLOGIN ENABLE STOP\r\n"
                                                    "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"
                                                    "RESTRICTEDLOGIN DISABLE\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("line 2: RESTRICTEDLOGIN ENABLE STOP: done: no other sessions")))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(scriptRows("X"), "3");
    EXPECT_EQ(oratest::admin("select value from oracompat.settings where name='RESTRICTED'"), "N");
}

// Handlers of window words that other parts of the workbench bring, as the dispatcher reaches
// them: the program itself, in this process.
struct LaterActions {
    // Gives the dispatcher two callbacks: one runs a command line and returns its outcome, the
    // other tells whether the window it opened is still working. Both capture this object, so it
    // must outlive their registration; TearDown unregisters the words while the object still
    // exists.
    BatchAction action()
    {
        return {[this](TfmMain &, const TCommandLine &l) {
                    // The word and its three arguments become one string, with empty places kept:
                    // SHOWLOG long arrives as "SHOWLOG|LONG||".
                    calls << QStringList{l.ukaz, l.p1, l.p2, l.p3}.join(u'|');
                    return outcome;
                },
                [this] {
                    ++asked;
                    return working;
                }};
    }
    // The lines handled so far, in order. Both words share one LaterActions, so the list also
    // shows the order between them.
    QStringList calls;
    // What the next handled line will report; set before start() to make the actions fail.
    BatchOutcome outcome = BatchOutcome::done();
    // While true, the program is told that the windows are busy and must stay open.
    bool working = false;
    // How often the program has asked whether the windows still work; tests wait on it to know
    // that the program has reached the point of closing.
    int asked = 0;
};

// Runs the main window inside the test program, because handlers made by a test can be registered
// only in the same process. The exit status is therefore read from batchExitStatus(), and the end
// of the program shows as the window being deleted.
class BatchActionsInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, handlers and arguments are state of the whole process and must stand before
        // the window is created; TearDown takes them back so that the next test starts without
        // them.
        monitorini::setWorkbenchPath(folder.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\n"));
        registerBatchAction(QStringLiteral("CHECK_TABLES"), actions.action());
        registerBatchAction(QStringLiteral("SHOWLOG"), actions.action());
        // The quoted "t%" and the lower-case long show what a handler receives: quotes gone and
        // letters in upper case. The % in "t%" has no digit after it, so arg() leaves it alone and
        // fills in %1.
        const QString file = folder.write(QStringLiteral("later.txt"),
                                          QStringLiteral("CONNECT TAVN TAVN %1\r\nCHECK_TABLES TAVN \"t%\" CASCADE\r\n"
                                                         "SHOWLOG long\r\n")
                                              .arg(standin::demoAlias())
                                              .toUtf8());
        // Takes the place of a real command line. A test with another command file sets the
        // arguments again before start().
        setProgramArguments({u'@' + file});
    }
    void TearDown() override
    {
        // After a normal end the window has deleted itself and the pointer is null. A test that
        // stopped at a failed assertion leaves it open, and it must go before its handlers are
        // unregistered.
        if (main)
            delete main.data();
        unregisterBatchAction(QStringLiteral("CHECK_TABLES"));
        unregisterBatchAction(QStringLiteral("SHOWLOG"));
        setProgramArguments({});
        monitorini::setWorkbenchPath(QString());
    }
    void start()
    {
        main = new TfmMain;
        // Closing the window deletes it, and QPointer then turns null by itself. The tests use
        // main.isNull() as the sign that the program has ended, so without this attribute their
        // waits would run out.
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
    }
    TestFolder folder;
    LaterActions actions;
    QPointer<TfmMain> main;
};

// The window must stay open while a handler reports work and close by itself soon after the work
// ends; no test code closes it.
TEST_F(BatchActionsInProcess, ClosingWaitsForTheWindowsTheRunStarted)
{
    actions.working = true;
    start();
    // Being asked twice and still being open shows that a busy answer holds the program back.
    // qWaitFor processes events while it waits, so the window can go on with its run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.asked >= 2; }, 120000));
    EXPECT_EQ(actions.calls, (QStringList{"CHECK_TABLES|TAVN|T%|CASCADE", "SHOWLOG|LONG||"}));
    ASSERT_FALSE(main.isNull());
    actions.working = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isNull(); }, 60000));
    EXPECT_EQ(batchExitStatus(), 0);
}

// A failed action neither stops the list (the second word is still called) nor cuts the waiting
// short: the program stays until its windows are idle and then ends with status 1.
TEST_F(BatchActionsInProcess, FailedActionFailsTheRunAndTheProgramEndsOnceItsWindowsAreIdle)
{
    actions.outcome = BatchOutcome::failed(QStringLiteral("table T1 differs"));
    actions.working = true;
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.asked >= 2; }, 120000));
    EXPECT_EQ(actions.calls.size(), 2);
    ASSERT_FALSE(main.isNull());
    actions.working = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isNull(); }, 60000));
    EXPECT_EQ(batchExitStatus(), 1);
}

// tavr_sql registers a handler for every word of the table; this program registers none for
// IZVEDISQL, as a build without the statement runner would.
TEST_F(BatchActionsInProcess, AWordWithoutItsWindowIsNotAvailableAndFailsTheRun)
{
    // Replaces the command file from SetUp; only the arguments set last before start() count.
    const QString file = folder.write(QStringLiteral("unhandled.txt"),
                                      QStringLiteral("CONNECT TAVN TAVN %1\r\nIZVEDISQL C:\\S.TXT\r\n")
                                          .arg(standin::demoAlias())
                                          .toUtf8());
    setProgramArguments({u'@' + file});
    ::testing::internal::CaptureStderr();
    // Standard error is already being captured at this point, so nothing the window prints from
    // its creation on is lost.
    start();
    // The result is kept and asserted later. An ASSERT here would leave the test before
    // GetCapturedStderr() and the capture would stay switched on.
    const bool ended = QTest::qWaitFor([&] { return main.isNull(); }, 60000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_NE(err.find("line 2: IZVEDISQL C:\\S.TXT: failed: not available"), std::string::npos) << err;
    EXPECT_EQ(batchExitStatus(), 1);
}

struct FailingCase {
    const char *name;
    const char *line;    // after the logon and the script BT_UPGRADE
    const char *told;    // on standard error
    // When null, the check for unwanted text is left out.
    const char *notTold = nullptr; // nowhere in what the run printed
};

class FailingAction : public BatchRun, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingAction, FailsTheRunWithNonZeroStatus)
{
    // Names a version of BT_PROC that the database does not have, for the VERSION case whose
    // versions must disagree.
    work.write(QStringLiteral("WRONG.VER"), "PROCEDURE#BT_PROC#V09.99##\r\n");
    // A path that cannot be started makes an IMPORT line fail before anything is loaded; the cases
    // with other words are not touched by it.
    writeSettings(QString(), QStringLiteral("/no/such/loader"));
    const QString file = commandFile(QStringLiteral("failing.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nSCRIPT BT_UPGRADE \"%DIR%\"\r\n") +
                                         QString::fromUtf8(GetParam().line) + QStringLiteral("\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().told))) << r.err.toStdString();
    // Both streams are searched, since a password printed on standard output would be disclosed
    // just as well as one in an error message.
    if (GetParam().notTold) {
        EXPECT_FALSE((r.out + r.err).contains(QString::fromUtf8(GetParam().notTold))) << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, FailingAction,
    ::testing::Values(FailingCase{"VersionsDisagree", "VERSION WRONG TAVN PROCEDURE",
                                  "line 3: VERSION WRONG TAVN PROCEDURE: failed: the versions do not agree"},
                      FailingCase{"UnknownGrantee", "GRANT TAVN BT_NOBODY",
                                  "line 3: GRANT TAVN BT_NOBODY: failed: grants failed on"},
                      FailingCase{"LoaderThatCannotStart", "IMPORT X", "Ne morem štartati procesa."},
                      FailingCase{"LoaderWithItsPasswordThatCannotStart", "IMPORT \"USERID=TAVN/SECRET@X FILE=Y\"",
                                  "Ne morem štartati procesa.", "SECRET"},
                      FailingCase{"LastVersionCheckAfterAFailedLine",
                                  "GRANT TAVN BT_NOBODY\r\nLASTVERSIONCHECK NEVER_RAN",
                                  "line 4: LASTVERSIONCHECK NEVER_RAN: failed: none of them has run"},
                      FailingCase{"ErrorsOfAMissingOwner", "ERRORS BT_NOBODY",
                                  "line 3: ERRORS BT_NOBODY: failed: ORA-01918: user 'BT_NOBODY' does not exist"},
                      FailingCase{"CheckTablesOfAMissingOwner", "CHECK_TABLES BT_NOBODY",
                                  "line 3: CHECK_TABLES BT_NOBODY: failed: ORA-01918: user 'BT_NOBODY' does not exist"},
                      FailingCase{"VersionFileThatCannotBeRead", "VERSION NO_SUCH_FILE TAVN",
                                  "line 3: VERSION NO_SUCH_FILE TAVN: failed: Cannot read file ", "do not agree"}),
    [](const ::testing::TestParamInfo<FailingCase> &c) { return std::string(c.param.name); });

// A list of load files with the exit status and the number of imported rows it must give.
struct ImportCase {
    const char *files; // the files of the IMPORT lines, in order
    int status;
    // As text, because the query result is compared as text.
    const char *rows;
};

class ImportRun : public BatchRun, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportRun, EveryLoaderMustSucceed)
{
    QString text = QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nOWNER TAVN\r\n");
    // Makes one IMPORT line per name. "BAD.SQL,LOAD.SQL" gives two lines, and the expected status
    // 1 with one row means that the failure is remembered while the second load still runs. The
    // reverse order shows that an earlier success does not hide a later failure.
    for (const QString &name : QString::fromUtf8(GetParam().files).split(u','))
        text += QStringLiteral("IMPORT \"USERID=TAVN/TAVN@%ALIAS% FILE=") + name + QStringLiteral("\"\r\n");
    const RunResult r = run({u'@' + commandFile(QStringLiteral("import.txt"), text)});
    EXPECT_EQ(r.status, GetParam().status) << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), QString::fromUtf8(GetParam().rows));
    if (GetParam().status != 0) {
        // This message belongs to a loader that started and returned a failure; one that cannot
        // start is reported with "Ne morem štartati procesa." instead.
        EXPECT_TRUE(r.err.contains(QStringLiteral("NAPAČEN LOAD UKAZ: "))) << r.err.toStdString();
    }
    // The loader's password reaches neither the printed lines nor the message.
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("TAVN/TAVN@"))) << (r.out + r.err).toStdString();
    // The masked form must really appear; otherwise the check above would also pass if the line
    // had not been printed at all.
    EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("USERID=TAVN/****@"))) << (r.out + r.err).toStdString();
}

// Every failed IMPORT fails the run; the loader's file keeps the case it was written in.
INSTANTIATE_TEST_SUITE_P(Loader, ImportRun,
                         ::testing::Values(ImportCase{"LOAD.SQL", 0, "1"}, ImportCase{"BAD.SQL", 1, "0"},
                                           ImportCase{"BAD.SQL,LOAD.SQL", 1, "1"},
                                           ImportCase{"LOAD.SQL,BAD.SQL", 1, "1"},
                                           ImportCase{"lower/Load.sql", 0, "1"}));

// A loader of the work folder whose body gets the loader's arguments; its path.
QString writeLoader(TestFolder &work, const QByteArray &body)
{
    // The body runs in the program's current folder, so files it writes by bare name end up in the
    // work folder, where the test reads them. The first line makes the system start it with
    // /bin/sh.
    const QString path = work.write(QStringLiteral("loader.sh"), "#!/bin/sh\n" + body + '\n');
    // Without the execute right the program could not start the script, and the test would see a
    // start failure instead.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// The password of USERID= reaches the loader on its standard input, never on its command line,
// which every user of the machine sees in ps.
TEST_F(BatchRun, LoaderGetsThePasswordOnItsInputOnly)
{
    // "$*" records the arguments joined by spaces. IFS= and -r make read take the line unchanged,
    // without trimming blanks or treating backslashes specially.
    writeSettings(QString(), writeLoader(work, "printf '%s\\n' \"$*\" > args.txt\n"
                                               "IFS= read -r pw; printf '%s\\n' \"$pw\" > input.txt"));
    // Mixed case in the user, password and file shows that all three reach the loader as written.
    const QString file = commandFile(QStringLiteral("secret.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "IMPORT \"USERID=tavn/Secret7@%ALIAS% FILE=Data.sql\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The slash goes together with the password: tavn/Secret7@TAVRELO becomes tavn@TAVRELO, and
    // the rest of the argument stays the same.
    EXPECT_EQ(readBytes(work.file(QStringLiteral("args.txt"))), "USERID=tavn@TAVRELO FILE=Data.sql\n");
    EXPECT_EQ(readBytes(work.file(QStringLiteral("input.txt"))), "Secret7\n");
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("Secret7"))) << (r.out + r.err).toStdString();
}

// The loader's process, read from /proc: gone, or a zombie that nobody waits for any more.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The /proc entry disappears with its process, so a file that cannot be opened means that the
    // process is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The line reads "812 (sleep) S ...". The name in brackets may itself hold blanks or brackets,
    // so the search goes for the last closing one.
    const qsizetype afterName = text.lastIndexOf(')');
    // The state letter stands two places after the bracket: in "812 (sleep) Z" the bracket is at
    // 10 and the Z at 12. Text without a bracket, as when the process vanished between opening and
    // reading, counts as ended.
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}

// A run killed while its loader works leaves nothing loading on: the loader ends with it.
TEST_F(BatchRun, LoaderEndsWhenTheProgramIsKilled)
{
    // exec replaces the shell by sleep under the same process number, so the number written by $$
    // is that of the process to watch. The 600 seconds outlast the two waits of 60 seconds after
    // the kill, so the loader cannot pass the test by ending on its own.
    writeSettings(QString(), writeLoader(work, "echo $$ > loader.pid\nexec sleep 600"));
    const QString file = commandFile(QStringLiteral("kill.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "IMPORT \"FILE=Data.sql\"\r\n"));
    QProcess program;
    // Started without waiting for its end, unlike run(), because the test has to act while the
    // loader works.
    ASSERT_TRUE(programFolder->start(program, work.path(), {u'@' + file}));
    const QString pidFile = work.file(QStringLiteral("loader.pid"));
    // The file exists before its content is complete; the line end shows that the whole number has
    // been written.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(pidFile);
            return f.open(QIODevice::ReadOnly) && f.readAll().endsWith('\n');
        },
        120000))
        << program.readAllStandardError().toStdString();
    const qint64 loader = readBytes(pidFile).trimmed().toLongLong();
    // The loader must be alive before the kill, or its absence afterwards would prove nothing.
    ASSERT_FALSE(processEnded(loader));
    // On Unix this sends SIGKILL, which the program cannot handle, so the end of the loader cannot
    // depend on clean-up code in the program.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(60000));
    // The loader may end a little after the program, so this waits instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processEnded(loader); }, 60000));
}

struct LargeRBCase {
    const char *name;
    const char *lines; // after the logon and LARGERB ON
};

class LargeRBPutBack : public BatchRun, public ::testing::WithParamInterface<LargeRBCase> {};

// A run that brought the large rollback segment online and then lost its session, or ended
// early, brings it offline again.
TEST_P(LargeRBPutBack, EndsWithTheSegmentOffline)
{
    // Needed by the case whose IMPORT line must fail because its loader cannot start.
    writeSettings(QString(), QStringLiteral("/no/such/loader"));
    const QString file = commandFile(QStringLiteral("largerb.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nLARGERB ON LARGERB\r\n") +
                                         QString::fromUtf8(GetParam().lines));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // The segment must have been online during the run; otherwise OFFLINE at the end would say
    // nothing about putting it back.
    EXPECT_TRUE(r.out.contains(QStringLiteral("line 2: LARGERB ON LARGERB: done: LARGERB ONLINE"))) << r.out.toStdString();
    EXPECT_EQ(oratest::admin("select status from oracompat.rollback_segments where name='LARGERB'"), "OFFLINE");
    EXPECT_FALSE(r.err.contains(QStringLiteral("could not be brought OFFLINE"))) << r.err.toStdString();
}

// In the first case a CONNECT with a wrong password takes away the session that switched the
// segment on, so putting it back cannot rely on that session. In the second the session is intact
// but the run ends at its IMPORT line.
INSTANTIATE_TEST_SUITE_P(
    Runs, LargeRBPutBack,
    ::testing::Values(LargeRBCase{"AfterAFailedConnect", "CONNECT TAVN WRONG\r\nOWNER TAVN\r\n"},
                      LargeRBCase{"AfterAnActionThatEndsTheRun", "IMPORT X\r\nOWNER TAVN\r\n"}),
    [](const ::testing::TestParamInfo<LargeRBCase> &c) { return std::string(c.param.name); });

// COMPARE finds its reference file missing before it spends time on the current structure.
TEST_F(BatchRun, CompareWithoutItsReferenceFailsBeforeWritingTheCurrentStructure)
{
    // The three names are the reference, the file for the current structure and the file for the
    // differences. The reference none.sfg does not exist.
    const QString file = commandFile(QStringLiteral("compare.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "COMPARE %DIR%/none.sfg %DIR%/current.sfg %DIR%/diff.txt\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(": failed: Cannot read file "))) << r.err.toStdString();
    // Compared without regard to case, because the command file gives the name in lower case and
    // the message may show it in upper case.
    EXPECT_TRUE(r.err.contains(QStringLiteral("NONE.SFG"), Qt::CaseInsensitive)) << r.err.toStdString();
    // An empty list means that current.sfg was not written either, so the failure came before that
    // work.
    EXPECT_EQ(QDir(work.path()).entryList({QStringLiteral("*.sfg"), QStringLiteral("*.SFG")}), QStringList());
}

TEST_F(BatchRun, MissingCommandFileIsAnError)
{
    // User, password and alias are valid, so the missing file is the one reason left for the run
    // to fail.
    const RunResult r = run({QStringLiteral("@") + work.file(QStringLiteral("none.txt")), QStringLiteral("TAVN"),
                             QStringLiteral("TAVN"), standin::demoAlias()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Command file not found"))) << r.err.toStdString();
}

// A SCRIPT line that finds neither rows of TAVN nor a file, with the message it must give.
struct MissingScriptCase {
    const char *name;
    const char *line;        // the SCRIPT line after the logon
    const char *storedOwner; // the owner of rows of BT_MISSING stored before the run, or nullptr
    const char *told;        // on standard error
};

class MissingScriptFile : public BatchRun, public ::testing::WithParamInterface<MissingScriptCase> {};

// A script without rows of the logged-on user and without its file fails its line at once: no
// file dialog, nothing stored, no last-script-version record, and the rest of the list runs.
TEST_P(MissingScriptFile, FailsTheLineAndRecordsNothing)
{
    const MissingScriptCase c = GetParam();
    // Stores a row that has not run and belongs to someone else. It must not be taken for a row of
    // TAVN.
    if (c.storedOwner)
        oratest::admin(QStringLiteral("insert into tavr_util.tavr_exs (script_name, script_counter, script_owner, "
                                      "script_stat, script_cont) values ('BT_MISSING', 1, '%1', 'N', "
                                      "'select 1 from dual')")
                           .arg(QString::fromUtf8(c.storedOwner)));
    const QString file = commandFile(QStringLiteral("missing.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nSCRIPT BT_UPGRADE \"%DIR%\"\r\n") +
                                         QString::fromUtf8(c.line) + QStringLiteral("\r\nOWNER FAKTUR\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    QString told = QString::fromUtf8(c.told);
    // The cases are fixed texts and cannot know the work folder, so the path is put in here, in
    // upper case as the program prints it.
    told.replace(QStringLiteral("%DIR%"), work.path().toUpper());
    EXPECT_TRUE(r.err.contains(told)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist; nothing is stored"))) << r.err.toStdString();
    // Limited to TAVN as the owner, because the row that the test itself may have stored for
    // FAKTUR is still there.
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs where script_name='BT_MISSING' and "
                             "script_owner='TAVN'"),
              "0");
    // The last script version is still the script before.
    const QByteArray settings = readBytes(programFolder->file(QStringLiteral("MONITOR.INI")));
    EXPECT_TRUE(settings.contains("BT_UPGRADE#")) << settings.toStdString();
    EXPECT_FALSE(settings.contains("BT_MISSING")) << settings.toStdString();
    // The next line still ran.
    EXPECT_TRUE(r.out.contains(QStringLiteral(" line 4: OWNER FAKTUR: done"))) << r.out.toStdString();
}

// The expected file name is the folder, a backslash, the script name and .sql. Without a folder
// the backslash is left at the front: "\BT_MISSING.sql". The comparison stops at the opening
// bracket, so what follows it is not checked.
INSTANTIATE_TEST_SUITE_P(
    Scripts, MissingScriptFile,
    ::testing::Values(MissingScriptCase{"NoRowsNoFile", "SCRIPT BT_MISSING \"%DIR%\"", nullptr,
                                        " line 3: SCRIPT BT_MISSING %DIR%: failed: the script has no rows and its file "
                                        "%DIR%\\BT_MISSING.sql ("},
                      MissingScriptCase{"RowsOfAnotherOwnerOnly", "SCRIPT BT_MISSING \"%DIR%\"", "FAKTUR",
                                        " line 3: SCRIPT BT_MISSING %DIR%: failed: the script has no rows and its file "
                                        "%DIR%\\BT_MISSING.sql ("},
                      MissingScriptCase{"NoFolder", "SCRIPT BT_MISSING", nullptr,
                                        " line 3: SCRIPT BT_MISSING: failed: the script has no rows and its file "
                                        "\\BT_MISSING.sql ("}),
    [](const ::testing::TestParamInfo<MissingScriptCase> &c) { return std::string(c.param.name); });

// The row stored beforehand already has state X, and it is reported as 1 run. With rows of the
// logged-on user present, the missing BT_MISSING.sql is no failure, unlike in the cases above.
TEST_F(BatchRun, ScriptWithRowsOfTheUserNeedsNoFile)
{
    oratest::admin("insert into tavr_util.tavr_exs (script_name, script_counter, script_owner, script_stat, "
                   "script_cont, script_err) values ('BT_MISSING', 1, 'TAVN', 'X', 'select 1 from dual', null)");
    const QString file = commandFile(QStringLiteral("ran.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                               "SCRIPT BT_MISSING \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(": done: rows 1 run, 0 tolerated, 0 failed, 0 left\n")))
        << r.out.toStdString();
}

// Rows of another owner keep the script window from loading the file: nothing ran for the
// logged-on user, and the line must not say it succeeded.
TEST_F(BatchRun, ScriptWithRowsOfAnotherOwnerOnlyDoesNotSucceedForTheUser)
{
    // BT_UPGRADE.sql does lie in the work folder, so a missing file is not the reason for the
    // failure. With no failed row to count either, the line must fail because no row belongs to
    // TAVN.
    oratest::admin("insert into tavr_util.tavr_exs (script_name, script_counter, script_owner, script_stat, "
                   "script_cont, script_err) values ('BT_UPGRADE', 1, 'FAKTUR', 'X', 'select 1 from dual', null)");
    const QString file = commandFile(QStringLiteral("other.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                 "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(": failed: rows 0 run, 0 tolerated, 0 failed, 0 left; no row of the "
                                              "script belongs to TAVN\n")))
        << r.err.toStdString();
}

// Two lines, one of them misspelt, placed first or last so that a good line stands on either side
// of the failure.
struct UnknownWordCase {
    const char *name;
    const char *lines;  // after the logon
    const char *failed; // the one failed line of the word on standard error
};

class UnknownWord : public BatchRun, public ::testing::WithParamInterface<UnknownWordCase> {};

// A word that matches no action is a step that did not happen: its line fails with its line
// number and the run fails; empty lines, start-up words and the first CONNECT line are no such
// word, and the other lines still run.
TEST_P(UnknownWord, FailsItsLineWithItsLineNumber)
{
    const UnknownWordCase c = GetParam();
    const QString file = commandFile(QStringLiteral("unknown.txt"),
                                     QStringLiteral("LANGUAGE ANG\r\nCONNECT TAVN TAVN %ALIAS%\r\n\r\n"
                                                    "SAVELOGINDATA\r\n") +
                                         QString::fromUtf8(c.lines));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // Exactly one complaint shows that the four lines before the case are not taken for unknown
    // words.
    EXPECT_EQ(r.err.count(QStringLiteral("no such command word")), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Tavr_sql: TAVRELO ") + QString::fromUtf8(c.failed) +
                               QStringLiteral(": failed: no such command word\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(": OWNER TAVN: done"))) << r.out.toStdString();
    // The misspelt SCRPT must not be treated as SCRIPT, so no row of BT_UPGRADE may be stored.
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs where script_name='BT_UPGRADE'"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Words, UnknownWord,
    ::testing::Values(UnknownWordCase{"MisspeltScript", "SCRPT BT_UPGRADE\r\nOWNER TAVN\r\n",
                                      "line 5: SCRPT BT_UPGRADE"},
                      UnknownWordCase{"MisspeltRefresh", "OWNER TAVN\r\nREFRES NIGHT.TXT\r\n",
                                      "line 6: REFRES NIGHT.TXT"}),
    [](const ::testing::TestParamInfo<UnknownWordCase> &c) { return std::string(c.param.name); });

// The lines of a run without a display, and the status it must pass on.
struct NoDisplayCase {
    const char *name;
    const char *lines; // after the logon
    int status;
};

class WithoutDisplay : public BatchRun, public ::testing::WithParamInterface<NoDisplayCase> {};

// Started as cron or ssh start it, with no display and no platform given, the program runs the
// file unattended and ends with its status.
TEST_P(WithoutDisplay, RunsUnattendedAndEndsWithItsStatus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: if the test environment sets it, Qt would take its
    // platform from there and the run would not show how the program copes by itself.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromUtf8(name));
    const QString file = commandFile(QStringLiteral("nodisplay.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n") +
                                         QString::fromUtf8(GetParam().lines));
    const RunResult r = run({u'@' + file}, environment);
    EXPECT_EQ(r.status, GetParam().status) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(" line 2: SCRIPT BT_UPGRADE "))) << r.out.toStdString();
    // Three rows in both cases: the failing list runs the same script first and fails on the
    // IZVEDISQL line after it.
    EXPECT_EQ(scriptRows("X"), "3");
}

INSTANTIATE_TEST_SUITE_P(Runs, WithoutDisplay,
                         ::testing::Values(NoDisplayCase{"Succeeding", "SCRIPT BT_UPGRADE \"%DIR%\"\r\n", 0},
                                           NoDisplayCase{"Failing", "SCRIPT BT_UPGRADE \"%DIR%\"\r\nIZVEDISQL\r\n", 1}),
                         [](const ::testing::TestParamInfo<NoDisplayCase> &c) { return std::string(c.param.name); });

// What a run prints: one line per action line with its outcome (passwords shown as "****") on
// standard output, failed lines on standard error, and the summary of the pass.
TEST_F(BatchRun, PrintsOneLinePerActionAndASummary)
{
    const QString file = commandFile(QStringLiteral("printed.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "OWNER TAVN\r\n"
                                                    "CONNECT TAVN TAVN\r\n"
                                                    "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"
                                                    "IMPORT \"USERID=TAVN/TAVN@%ALIAS% FILE=LOAD.SQL\"\r\n"
                                                    "IZVEDISQL C:\\S.TXT\r\n"
                                                    "SCRIPT BT_FAILING \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QString dir = work.path().toUpper();
    const QStringList out{
        "Tavr_sql: TAVRELO line 1: CONNECT TAVN **** TAVRELO: done: logged on as TAVN@TAVRELO",
        "Tavr_sql: TAVRELO line 2: OWNER TAVN: done: owner TAVN",
        "Tavr_sql: TAVRELO line 3: CONNECT TAVN ****: done: logged on as TAVN@TAVRELO",
        "Tavr_sql: TAVRELO line 4: SCRIPT BT_UPGRADE " + dir + ": done: rows 3 run, 0 tolerated, 0 failed, 0 left",
        "Tavr_sql: TAVRELO line 5: IMPORT \"USERID=TAVN/****@TAVRELO FILE=LOAD.SQL\": done: the loader returned 0"};
    // The whole of standard output is compared, so an extra line there fails the test as much as a
    // missing one. The summary is not among these lines, because it belongs to a failed run.
    EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts), out) << r.out.toStdString();
    // Other text may stand on standard error as well, so only the lines with the program's own
    // prefix are kept.
    const QStringList err = r.err.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("Tavr_sql: TAVRELO"));
    // Asserted, not just expected, because the checks below index the three entries.
    ASSERT_EQ(err.size(), 3) << r.err.toStdString();
    EXPECT_TRUE(err[0].startsWith("Tavr_sql: TAVRELO line 6: IZVEDISQL C:\\S.TXT: failed: the statement file cannot be read"))
        << err[0].toStdString();
    EXPECT_TRUE(err[1].startsWith("Tavr_sql: TAVRELO line 7: SCRIPT BT_FAILING " + dir +
                                  ": failed: rows 1 run, 0 tolerated, 1 failed, 1 left; row 2: ORA-"))
        << err[1].toStdString();
    // The summary goes to standard error when the pass failed; a successful pass prints it on
    // standard output. The 5 done and 2 failed add up to the seven lines of the file.
    EXPECT_EQ(err[2], "Tavr_sql: TAVRELO: did not succeed: 5 lines done, 2 failed");
}

} // namespace
