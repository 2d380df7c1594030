// An "@MU_" command file run by the program, without a display, once for each of the stand-in's
// two installations (IZAS1/FZAS1 and IZAS2/FZAS2): each logged on as its own users, scripts
// already loaded skipped, rows left to run run, ZDR granted to the installation's role, "X" or
// "E" recorded for each, and the program's exit status.
#include "ProgramFolderTest.h"
#include "common/Installations.h"
#include "shell/BatchInstallations.h"
#include "shell/Main.h"
#include "shell/MainSettings.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <gtest/gtest.h>

namespace {

using batchprogram::RunResult;
using oratest::admin;

struct UserCase {
    const char *connUser;
    const char *user, *password;
};

TEST(InstallationLogon, TavnAndFakturAndTheirInstallationUsersTakeTheInstallationsPasswords)
{
    TInstallation i;
    i.userTavn = QStringLiteral("IZAS2");
    i.passTavn = QStringLiteral("PT");
    i.userFaktur = QStringLiteral("FZAS2");
    i.passFaktur = QStringLiteral("PF");
    const UserCase cases[] = {{"TAVN", "IZAS2", "PT"},   {"FAKTUR", "FZAS2", "PF"}, {"IZAS2", "IZAS2", "PT"},
                              {"fzas2", "FZAS2", "PF"},  {"TAVR_UTIL", "TAVR_UTIL", "OWN"},
                              {"IZAS1", "IZAS1", "OWN"}};
    for (const UserCase &c : cases) {
        MainSettings s;
        s.connUser = QString::fromLatin1(c.connUser);
        s.connPassword = QStringLiteral("OWN");
        useInstallationUser(s, i);
        EXPECT_EQ(s.connUser, QString::fromLatin1(c.user)) << c.connUser;
        EXPECT_EQ(s.connPassword, QString::fromLatin1(c.password)) << c.connUser;
    }
}

TEST(InstallationGrant, ZdrBecomesTheRoleOfTheOwnersInstallation)
{
    EXPECT_EQ(installationGrantee(QStringLiteral("IZAS1"), QStringLiteral("ZDR")), QStringLiteral("GZAS1"));
    EXPECT_EQ(installationGrantee(QStringLiteral("IZAS12"), QStringLiteral("ZDR")), QStringLiteral("GZAS12"));
    EXPECT_EQ(installationGrantee(QStringLiteral("IABCDEFGHIJKLM"), QStringLiteral("ZDR")),
              QStringLiteral("GABCDEFGHIJ"));
    EXPECT_EQ(installationGrantee(QStringLiteral("IZAS1"), QStringLiteral("FZAS1")), QStringLiteral("FZAS1"));
}

struct LogonCase {
    const char *user;
    bool multiInstallation;
    int index;
    const char *tavnUser;
};

TEST(InstallationOfTheLogonUser, IsFoundByItsUsersAndKeptWithoutOne)
{
    if (!standin::available())
        GTEST_SKIP() << "no stand-in server";
    auto main = std::make_unique<TfmMain>();
    oratest::logOn(*main->osOracle);
    const LogonCase cases[] = {{"I1JANEZ", true, 1, "IZAS1"}, {"FZAS2", true, 2, "IZAS2"},
                               {"TAVN", true, 2, "IZAS2"},    {"IZAS1", false, 2, "IZAS2"},
                               {"IZAS1", true, 1, "IZAS1"}};
    main->currUserIndex = -1;
    main->currUserAsTavn.clear();
    // Each case starts from the installation the one before it left.
    for (const LogonCase &c : cases) {
        main->currMoreInstall = c.multiInstallation;
        main->connUser = QString::fromLatin1(c.user);
        najdiglavnegaUserja(*main);
        EXPECT_EQ(main->currUserIndex, c.index) << c.user;
        EXPECT_EQ(main->currUserAsTavn, QString::fromLatin1(c.tavnUser)) << c.user;
    }
    EXPECT_EQ(main->currUserAsFaktur, QStringLiteral("FZAS1"));
    EXPECT_EQ(main->currPassAsTavn, QStringLiteral("IZAS1"));
    EXPECT_EQ(main->currInstanceAs, QStringLiteral("TAVRELO"));
}

// The program in a folder of its own; a work folder, its current folder, holding vecInstalacij,
// the command file and the scripts.
class PerInstallationRun : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        loader(QStringLiteral("exit 0"));
        work.write(QStringLiteral("vecInstalacij"), "TAVRELO=TRUE\r\n");
        admin("update tavr_util.tavr_instalations set lastscriptstatus = null, lastscriptdate = null");
        admin("delete from tavr_util.tavr_exs where script_name like 'MU\\_%'");
        for (const char *owner : {"izas1", "izas2"}) {
            const QString o = QString::fromLatin1(owner);
            admin(QStringLiteral("drop table if exists %1.mu_log, %1.mu_only").arg(o));
            admin(QStringLiteral("create table %1.mu_log (who varchar(30)); alter table %1.mu_log owner to \"%2\"")
                      .arg(o, o.toUpper()));
        }
        script(QStringLiteral("MU_WHO"), {QStringLiteral("insert into TAVN.mu_log (who) values (user)")});
    }

    // The loader of IMPORT: a shell script whose body gets the loader's arguments.
    void loader(const QString &body)
    {
        const QString path = work.write(QStringLiteral("loader.sh"), ("#!/bin/sh\n" + body + u'\n').toUtf8());
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        programFolder->write(QStringLiteral("MONITOR.INI"), (QStringLiteral("[PL/SQL]\r\nCURR_LOADER=") + path +
                                                              QStringLiteral("\r\n"))
                                                                 .toUtf8());
    }

    // A script file of statements in the work folder.
    void script(const QString &name, const QStringList &statements)
    {
        QString text;
        for (const QString &s : statements)
            text += s + QStringLiteral("\r\n/\r\n");
        work.write(name + QStringLiteral(".sql"), text.toUtf8());
    }

    // A row of a script already in the table for an owner.
    static void storedRow(const QString &script, int counter, const QString &stat, const QString &statement,
                          const QString &owner)
    {
        admin(QStringLiteral("insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, script_cont, "
                             "script_owner, script_date) values ('%1', %2, '%3', '%4', '%5', now())")
                  .arg(script)
                  .arg(counter)
                  .arg(stat, QString(statement).replace(u'\'', QStringLiteral("''")), owner));
    }

    // Runs an "@MU_" command file that logs on as TAVN, followed by the lines (%DIR% is the work
    // folder).
    RunResult run(QString lines)
    {
        lines.replace(QStringLiteral("%DIR%"), work.path());
        work.write(QStringLiteral("MU_upgrade.txt"),
                   (QStringLiteral("CONNECT TAVN TAVN %1\r\n").arg(standin::demoAlias()) + lines).toUtf8());
        // The command file is named as it lies in the current folder: "@MU_..." asks for the run.
        return programFolder->run(work.path(), {QStringLiteral("@MU_upgrade.txt")});
    }

    // "1X,2E": each installation's index and status.
    static QString statuses()
    {
        return admin("select string_agg(userindex || coalesce(lastscriptstatus, '-'), ',' order by userindex) "
                     "from tavr_util.tavr_instalations");
    }

    static QString logOf(const char *owner)
    {
        return admin(QStringLiteral("select coalesce(string_agg(who, ',' order by who), '') from %1.mu_log")
                         .arg(QString::fromLatin1(owner)));
    }

    TestFolder work;
};

TEST_F(PerInstallationRun, EveryInstallationRunsAsItsUsersAndGetsX)
{
    // MU_DONE is loaded for IZAS1 already; MU_LEFT has a row of IZAS1 left to run.
    script(QStringLiteral("MU_DONE"), {QStringLiteral("insert into TAVN.mu_log (who) values ('DONE')")});
    storedRow(QStringLiteral("MU_DONE"), 1, QStringLiteral("X"), QStringLiteral("insert into mu_log (who) values ('DONE')"),
              QStringLiteral("IZAS1"));
    script(QStringLiteral("MU_LEFT"), {QStringLiteral("insert into TAVN.mu_log (who) values ('FIRST')"),
                                       QStringLiteral("insert into TAVN.mu_log (who) values ('LEFT')")});
    storedRow(QStringLiteral("MU_LEFT"), 1, QStringLiteral("X"), QStringLiteral("insert into mu_log (who) values ('FIRST')"),
              QStringLiteral("IZAS1"));
    storedRow(QStringLiteral("MU_LEFT"), 2, QStringLiteral("N"), QStringLiteral("insert into mu_log (who) values ('LEFT')"),
              QStringLiteral("IZAS1"));
    admin("delete from izas1.mu_log");

    const RunResult r = run(QStringLiteral("SCRIPT MU_WHO \"%DIR%\"\r\n"
                                           "SCRIPT MU_DONE \"%DIR%\"\r\n"
                                           "SCRIPT MU_LEFT \"%DIR%\"\r\n"
                                           "GRANT TAVN ZDR\r\n"
                                           "COMPARE %DIR%/a.sfg %DIR%/b.sfg %DIR%/c.txt\r\n"
                                           "ERRORS TAVN\r\n"));
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(statuses(), QStringLiteral("1X,2X")) << r.err.toStdString();
    EXPECT_EQ(admin("select count(*) from tavr_util.tavr_instalations where lastscriptdate > now() - interval '10 "
                    "minutes'"),
              QStringLiteral("2"));
    // Each installation's user ran its lines and its scripts wrote to its own schema.
    EXPECT_EQ(logOf("izas1"), QStringLiteral("IZAS1,LEFT"));
    EXPECT_EQ(logOf("izas2"), QStringLiteral("DONE,FIRST,IZAS2,LEFT"));
    EXPECT_EQ(admin("select string_agg(distinct script_owner, ',') from tavr_util.tavr_exs where script_name = "
                    "'MU_WHO'"),
              QStringLiteral("IZAS1,IZAS2"));
    EXPECT_EQ(admin("select has_table_privilege('GZAS1', 'izas1.mu_log', 'SELECT')::text || "
                    "has_table_privilege('GZAS2', 'izas2.mu_log', 'SELECT')::text || "
                    "has_table_privilege('GZAS1', 'izas2.mu_log', 'SELECT')::text"),
              QStringLiteral("truetruefalse"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("COMPARE: not run per installation"))) << r.err.toStdString();
    // The status of an installation that succeeded is no failure.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tavr_sql: TAVRELO installation 1 (IZAS1): status X\n")))
        << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("status X"))) << r.err.toStdString();
}

TEST_F(PerInstallationRun, AScriptFailingForTheSecondInstallationGivesItEOnly)
{
    script(QStringLiteral("MU_ONLY"), {QStringLiteral("insert into TAVN.mu_only (id) values (1)")});
    admin("create table izas1.mu_only (id numeric); alter table izas1.mu_only owner to \"IZAS1\"");
    const RunResult r = run(QStringLiteral("SCRIPT MU_ONLY \"%DIR%\"\r\nSCRIPT MU_WHO \"%DIR%\"\r\n"));
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(statuses(), QStringLiteral("1X,2E")) << r.err.toStdString();
    EXPECT_EQ(admin("select count(*) from izas1.mu_only"), QStringLiteral("1"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Tavr_sql: TAVRELO installation 2 (IZAS2): status E\n")))
        << r.err.toStdString();
}

TEST_F(PerInstallationRun, AnActionThrowingForTheFirstInstallationStillRunsTheSecond)
{
    // The loader dies by a signal for the first installation's user, which the runner raises.
    loader(QStringLiteral("[ \"$1\" = IZAS1 ] && kill -9 $$\nexit 0"));
    const RunResult r = run(QStringLiteral("IMPORT TAVN \r\nSCRIPT MU_WHO \"%DIR%\"\r\n"));
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(statuses(), QStringLiteral("1E,2X")) << r.err.toStdString();
    EXPECT_EQ(logOf("izas1"), QString());
    EXPECT_EQ(logOf("izas2"), QStringLiteral("IZAS2"));
}

TEST_F(PerInstallationRun, AFailedVersionCheckKeepsXButFailsTheRun)
{
    work.write(QStringLiteral("WRONG.VER"), "PROCEDURE#MU_PROC#V09.99##\r\n");
    const RunResult r = run(QStringLiteral("VERSION WRONG TAVN PROCEDURE\r\nSCRIPT MU_WHO \"%DIR%\"\r\n"));
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("VERSION"))) << r.err.toStdString();
    EXPECT_EQ(statuses(), QStringLiteral("1X,2X")) << r.err.toStdString();
    EXPECT_EQ(logOf("izas2"), QStringLiteral("IZAS2"));
}

// The indented block of README.md that follows the first line holding marker, without its
// indent.
QString readmeBlockAfter(const QString &marker)
{
    const QStringList lines = QString::fromUtf8(readBytes(qEnvironmentVariable("TAVR_SOURCE_DIR") +
                                                          QStringLiteral("/README.md")))
                                  .split(u'\n');
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].contains(marker))
        ++i;
    while (i < lines.size() && !lines[i].startsWith(QStringLiteral("    ")))
        ++i;
    QStringList block;
    for (; i < lines.size() && lines[i].startsWith(QStringLiteral("    ")); ++i)
        block << lines[i].mid(4);
    return block.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The example of the README, as written there, on the demo database: its script in C:\SQL, its
// command file in the current folder beside vecInstalacij.
TEST_F(PerInstallationRun, TheReadmeExampleRunsOnTheDemoDatabase)
{
    const QString script = readmeBlockAfter(QStringLiteral("`C:\\SQL\\MU_DEMO.sql`"));
    const QString lines = readmeBlockAfter(QStringLiteral("`MU_upgrade.txt`"));
    ASSERT_TRUE(script.contains(QStringLiteral("MU_DEMO"))) << script.toStdString();
    ASSERT_TRUE(lines.startsWith(QStringLiteral("CONNECT TAVN"))) << lines.toStdString();
    for (const char *owner : {"izas1", "izas2"})
        admin(QStringLiteral("drop table if exists %1.mu_demo").arg(QString::fromLatin1(owner)));
    const QString sqlFolder = QDir::homePath() + QStringLiteral("/tavrelo/c/SQL");
    QDir().mkpath(sqlFolder);
    QFile scriptFile(sqlFolder + QStringLiteral("/MU_DEMO.sql"));
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    work.write(QStringLiteral("MU_upgrade.txt"), lines.toUtf8());

    const RunResult r = programFolder->run(work.path(), {QStringLiteral("@MU_upgrade.txt")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(statuses(), QStringLiteral("1X,2X")) << r.err.toStdString();
    EXPECT_EQ(admin("select string_agg(who, ',') from izas1.mu_demo"), QStringLiteral("IZAS1"));
    EXPECT_EQ(admin("select string_agg(who, ',') from izas2.mu_demo"), QStringLiteral("IZAS2"));
    EXPECT_EQ(admin("select has_table_privilege('GZAS1', 'izas1.mu_demo', 'SELECT')::text || "
                    "has_table_privilege('GZAS2', 'izas2.mu_demo', 'SELECT')::text"),
              QStringLiteral("truetrue"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tavr_sql: TAVRELO installation 2 (IZAS2): status X\n")))
        << r.out.toStdString();
}

} // namespace
