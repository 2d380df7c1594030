// The program itself run on command files against the stand-in server, without a display and
// without a person: what it leaves in the database and in files, its exit status and what it
// tells on standard error.
#include "common/MonitorIni.h"
#include "common/iKript.h"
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

struct RunResult {
    int status = -1;
    QString err;
};

// The program in a folder of its own (its settings and instance.txt lie beside it) and a work
// folder as its current folder.
class BatchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        programFolder = new TestFolder;
        const QString built = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/app/tavr_sql/tavr_sql");
        ASSERT_TRUE(QFile::copy(built, programFolder->file(QStringLiteral("tavr_sql")))) << built.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete programFolder;
        programFolder = nullptr;
    }
    void SetUp() override
    {
        QFile::remove(programFolder->file(QStringLiteral("instance.txt")));
        writeSettings(QString());
        QDir(QDir::homePath() + QStringLiteral("/tavrelo")).removeRecursively();
        oratest::admin("delete from tavr_util.tavr_exs");
        oratest::admin("drop table if exists tavn.bt_imported");
        oratest::admin("drop table if exists tavn.bt_upgraded");
        oratest::admin("drop table if exists faktur.bt_upgraded");
        oratest::admin("drop table if exists tavn.bt_failing");
        oratest::admin("drop table if exists tavn.bt_tolerated");
        oratest::admin("create table tavn.bt_imported (id numeric)");
        oratest::admin("alter table tavn.bt_imported owner to \"TAVN\"");
        for (const char *name : {"BT_UPGRADE.sql", "BT_FAILING.sql", "BT_TOLERATED.sql"})
            QFile::copy(fixturePath(QStringLiteral("shell/batch/") + QString::fromUtf8(name)),
                        work.file(QString::fromUtf8(name)));
        QDir(work.path()).mkdir(QStringLiteral("UPG"));
        QFile::copy(fixturePath(QStringLiteral("shell/batch/BT_UPGRADE.VER")), work.file(QStringLiteral("UPG/BT_UPGRADE.VER")));
        work.write(QStringLiteral("LOAD.SQL"), "insert into tavn.bt_imported values (1);\n");
        work.write(QStringLiteral("BAD.SQL"), "insert into tavn.bt_no_such_table values (1);\n");
    }

    // MONITOR.INI beside the program: the loader of IMPORT and extra lines.
    void writeSettings(const QString &extra, QString loader = QString())
    {
        if (loader.isEmpty())
            loader = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/app/tavr_sql/tavr_loader");
        const QString text = QStringLiteral("[PL/SQL]\r\nCURR_LOADER=") + loader + QStringLiteral("\r\n") + extra;
        QFile f(programFolder->file(QStringLiteral("MONITOR.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // A command file in the work folder; %DIR% stands for the work folder.
    QString commandFile(const QString &name, QString text)
    {
        text.replace(QStringLiteral("%DIR%"), work.path());
        text.replace(QStringLiteral("%ALIAS%"), standin::demoAlias());
        return work.write(name, text.toUtf8());
    }

    RunResult run(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(work.path());
        p.start(programFolder->file(QStringLiteral("tavr_sql")), args);
        RunResult r;
        if (!p.waitForStarted(30000)) {
            r.err = QStringLiteral("did not start");
            return r;
        }
        // A safety net only: a run waiting for a person would never end.
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished(10000);
            r.err = QStringLiteral("still running; stderr: ") + QString::fromUtf8(p.readAllStandardError());
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString scriptRows(const char *state)
    {
        return oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_stat='%1'")
                              .arg(QString::fromUtf8(state)));
    }

    static TestFolder *programFolder;
    TestFolder work;
};

TestFolder *BatchRun::programFolder = nullptr;

TEST_F(BatchRun, UpgradeFileRunsEndToEndAndClosesWithStatusZero)
{
    QString text = QString::fromUtf8(readBytes(fixturePath(QStringLiteral("shell/batch/upgrade.txt"))));
    const QString file = commandFile(QStringLiteral("upgrade.txt"), text.replace(QStringLiteral("TAVRELO"), standin::demoAlias()));
    const RunResult r = run({u'@' + file, QStringLiteral("TAVN"), QStringLiteral("TAVN"), standin::demoAlias()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // SCRIPT loaded and ran every row; VERSION renamed the file; GRANT gave FAKTUR the rights;
    // IMPORT loaded its file; the restricted session and the large segment are off again.
    EXPECT_EQ(scriptRows("X"), "3");
    EXPECT_EQ(scriptRows("E"), "0");
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_upgraded"), "1");
    EXPECT_TRUE(QFileInfo::exists(work.file(QStringLiteral("UPG/BT_UPGRADE.COP"))));
    EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("UPG/BT_UPGRADE.VER"))));
    EXPECT_EQ(oratest::admin("select has_table_privilege('FAKTUR', 'tavn.bt_upgraded', 'SELECT')"), "t");
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), "1");
    EXPECT_EQ(oratest::admin("select value from oracompat.settings where name='RESTRICTED'"), "N");
    EXPECT_EQ(oratest::admin("select status from oracompat.rollback_segments where name='LARGERB'"), "OFFLINE");
}

TEST_F(BatchRun, FailingScriptRowEndsWithNonZeroStatusNamingTheRow)
{
    const QString file = commandFile(QStringLiteral("fail.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "SCRIPT BT_FAILING \"%DIR%\"\r\n"
                                                                                "OWNER TAVN\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("SCRIPT BT_FAILING: row 2 in error"))) << r.err.toStdString();
    EXPECT_EQ(scriptRows("X"), "1");
    EXPECT_EQ(scriptRows("E"), "1");
}

TEST_F(BatchRun, ToleratedFailedDropLeavesTheRunSuccessful)
{
    const QString file = commandFile(QStringLiteral("tolerated.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                     "SCRIPT BT_TOLERATED \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(scriptRows("E"), "1");
    EXPECT_EQ(scriptRows("X"), "1");
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_tolerated"), "0");
}

TEST_F(BatchRun, PasswordCodeTakesTheStoredPassword)
{
    writeSettings(QStringLiteral("[BAZA_%1]\r\nTAVN=%2\r\n")
                      .arg(standin::demoAlias(),
                           TKript::kriptiraj(standin::demoAlias(), QStringLiteral("TAVN"), QStringLiteral("TAVN"))));
    const RunResult r = run({QStringLiteral("TAVN"), QStringLiteral("6"), standin::demoAlias()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

TEST_F(BatchRun, PasswordCodeWithoutStoredPasswordTakesTheBuiltInOneAndTheLogonFails)
{
    const RunResult r = run({QStringLiteral("TAVN"), QStringLiteral("6"), standin::demoAlias()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-01017"))) << r.err.toStdString();
}

TEST_F(BatchRun, EveryServerOfInstanceTxtRunsTheList)
{
    QFile f(programFolder->file(QStringLiteral("instance.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVRELO\nTAVRELO2\n");
    f.close();
    const QString file =
        commandFile(QStringLiteral("two.txt"),
                    QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nOWNER TAVN\r\n"
                                   "IMPORT \"USERID=TAVN/TAVN@%ALIAS% FILE=LOAD.SQL\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), "2");
}

TEST_F(BatchRun, LastVersionCheckWritesItsFileAndEndsTheList)
{
    const QString file = commandFile(QStringLiteral("last.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "LASTVERSIONCHECK NEVER_RAN,OTHER\r\n"
                                                                                "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(readBytes(QDir::homePath() + QStringLiteral("/tavrelo/c/prenos/tavr_sql.err")), "NEVER_RAN,OTHER\r\n");
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs"), "0");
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
    EXPECT_TRUE(r.err.contains(QStringLiteral("CONNECT TAVRAUDT"))) << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs"), "0");
}

TEST_F(BatchRun, RestrictedSessionWithStopEndsTheListWhenOthersAreLoggedOn)
{
    const QString file = commandFile(QStringLiteral("restricted.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "RESTRICTEDLOGIN ENABLE STOP\r\n"
                                                    "SCRIPT BT_UPGRADE \"%DIR%\"\r\n"));
    const RunResult r = run({u'@' + file});
    // The program's own session has no restricted-session right through the role ZDR: the
    // unattended answer is Yes, the restricted session is lifted and the list stops.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("There are non restricted sessions!"))) << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select value from oracompat.settings where name='RESTRICTED'"), "N");
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_exs"), "0");
}

// The actions of windows that other parts of the workbench bring, as the dispatcher reaches
// them: the program itself, in this process.
class LaterActions : public IBatchActions {
public:
    Result run(TfmMain &, const TCommandLine &l) override
    {
        calls << QStringList{l.ukaz, l.p1, l.p2, l.p3}.join(u'|');
        return result;
    }
    bool windowsWorking() const override
    {
        ++asked;
        return working;
    }
    QStringList calls;
    Result result = Done;
    bool working = false;
    mutable int asked = 0;
};

class BatchActionsInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitorini::setWorkbenchPath(folder.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\n"));
        setBatchActions(&actions);
        const QString file = folder.write(QStringLiteral("later.txt"),
                                          QStringLiteral("CONNECT TAVN TAVN %1\r\nCHECK_TABLES TAVN \"t%\" CASCADE\r\n"
                                                         "SHOWLOG long\r\n")
                                              .arg(standin::demoAlias())
                                              .toUtf8());
        setProgramArguments({u'@' + file});
    }
    void TearDown() override
    {
        if (main)
            delete main.data();
        setBatchActions(nullptr);
        setProgramArguments({});
        monitorini::setWorkbenchPath(QString());
    }
    void start()
    {
        main = new TfmMain;
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
    }
    TestFolder folder;
    LaterActions actions;
    QPointer<TfmMain> main;
};

TEST_F(BatchActionsInProcess, ClosingWaitsForTheWindowsTheRunStarted)
{
    actions.working = true;
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.asked >= 2; }, 120000));
    EXPECT_EQ(actions.calls, (QStringList{"CHECK_TABLES|TAVN|T%|CASCADE", "SHOWLOG|LONG||"}));
    ASSERT_FALSE(main.isNull());
    actions.working = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isNull(); }, 60000));
    EXPECT_EQ(batchExitStatus(), 0);
}

TEST_F(BatchActionsInProcess, FailedActionFailsTheRunAndTheProgramEnds)
{
    actions.result = IBatchActions::Failed;
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isNull(); }, 120000));
    EXPECT_EQ(actions.calls.size(), 2);
    EXPECT_EQ(actions.asked, 0);
    EXPECT_EQ(batchExitStatus(), 1);
}

struct FailingCase {
    const char *name;
    const char *line;    // after the logon and the script BT_UPGRADE
    const char *told;    // on standard error
};

class FailingAction : public BatchRun, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingAction, FailsTheRunWithNonZeroStatus)
{
    work.write(QStringLiteral("WRONG.VER"), "PROCEDURE#BT_PROC#V09.99##\r\n");
    writeSettings(QString(), QStringLiteral("/no/such/loader"));
    const QString file = commandFile(QStringLiteral("failing.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nSCRIPT BT_UPGRADE \"%DIR%\"\r\n") +
                                         QString::fromUtf8(GetParam().line) + QStringLiteral("\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().told))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Actions, FailingAction,
    ::testing::Values(FailingCase{"VersionsDisagree", "VERSION WRONG TAVN PROCEDURE",
                                  "VERSION WRONG: the versions do not agree"},
                      FailingCase{"UnknownGrantee", "GRANT TAVN BT_NOBODY", "GRANT TAVN BT_NOBODY: failed on"},
                      FailingCase{"LoaderThatCannotStart", "IMPORT X", "Ne morem štartati procesa."}),
    [](const ::testing::TestParamInfo<FailingCase> &c) { return std::string(c.param.name); });

struct ImportCase {
    const char *files; // the files of the IMPORT lines, in order
    int status;
    const char *rows;
};

class ImportRun : public BatchRun, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportRun, TheLastLoaderOfThePassDecides)
{
    QString text = QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nOWNER TAVN\r\n");
    for (const QString &name : QString::fromUtf8(GetParam().files).split(u','))
        text += QStringLiteral("IMPORT \"USERID=TAVN/TAVN@%ALIAS% FILE=") + name + QStringLiteral("\"\r\n");
    const RunResult r = run({u'@' + commandFile(QStringLiteral("import.txt"), text)});
    EXPECT_EQ(r.status, GetParam().status) << r.err.toStdString();
    EXPECT_EQ(oratest::admin("select count(*) from tavn.bt_imported"), QString::fromUtf8(GetParam().rows));
    if (GetParam().status != 0) {
        EXPECT_TRUE(r.err.contains(QStringLiteral("NAPAČEN LOAD UKAZ: "))) << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, ImportRun,
                         ::testing::Values(ImportCase{"LOAD.SQL", 0, "1"}, ImportCase{"BAD.SQL", 1, "0"},
                                           ImportCase{"BAD.SQL,LOAD.SQL", 0, "1"},
                                           ImportCase{"LOAD.SQL,BAD.SQL", 1, "1"}));

TEST_F(BatchRun, MissingCommandFileIsAnError)
{
    const RunResult r = run({QStringLiteral("@") + work.file(QStringLiteral("none.txt")), QStringLiteral("TAVN"),
                             QStringLiteral("TAVN"), standin::demoAlias()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Command file not found"))) << r.err.toStdString();
}

TEST_F(BatchRun, ActionWithoutItsWindowIsNotAvailableAndFailsTheRun)
{
    const QString file = commandFile(QStringLiteral("later.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                 "OWNER TAVN\r\n"
                                                                                 "SISTEM C:\\IZPIS\\S.TXT\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("SISTEM C:\\IZPIS\\S.TXT: not available"))) << r.err.toStdString();
}

} // namespace
