// The tavr_rfs binary on command files with the GRUPE and PALETE items: the prepare reads the
// settings files of the data folder, the refresh runs without a person and its exit status
// tells whether a row lacked its parent.
#include "../shell/BatchProgram.h"
#include "platform/win/WinPath.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture, and with it a new work folder, for each test, while the program copy
// is made once for the suite. SetUp points MONITOR.INI at the current folder, so the file has to
// be written again each time.
class RfsGroupsProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new batchprogram::Program(QStringLiteral("tavr_rfs"));
        ASSERT_TRUE(program->copied());
    }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // QFile::open does not create missing folders, so the Windows folder must exist before the
        // ini file is opened.
        QDir().mkpath(win::windowsFolder());
        QFile ini(win::joinPath(win::windowsFolder(), QStringLiteral("MONITOR.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[RFS]\r\nCURR_SAVE_DIR=" + work.path().toUtf8() + "/\r\nCURR_DIR_LOG=" + work.path().toUtf8() + "/\r\n");
        // Two blocks, P1 and P2. They come back as the 2 in the palete line of napGrupe.txt and as
        // the codes read from ka116pal.
        work.write(QStringLiteral("xp_palet.str"), "###\r\nP1 STORITVE\r\n###\r\nP2\r\n");
    }
    batchprogram::RunResult run(const QByteArray &groups)
    {
        work.write(QStringLiteral("xg_grupe.str"), groups);
        return runLines(QStringLiteral("grupe.txt"), "PREPARE GRUPE,PALETE\r\nREFRESH GRUPE,PALETE\r\n");
    }
    // Runs the lines after a logon as TAVN from a command file of the given name.
    batchprogram::RunResult runLines(const QString &name, const char *lines)
    {
        const QString file = work.write(name, QStringLiteral("CONNECT TAVN TAVN %1\r\n").arg(standin::demoAlias()).toUtf8() + lines);
        return program->run(work.path(), {u'@' + file}, QProcessEnvironment::systemEnvironment(), 120000);
    }

    static batchprogram::Program *program;
    TestFolder work;
};

batchprogram::Program *RfsGroupsProgram::program = nullptr;

} // namespace

TEST_F(RfsGroupsProgram, PrepareAndRefreshExitZero)
{
    const batchprogram::RunResult r = run("###\r\nK12 STORITVE\r\n*\r\nPOLJA\r\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // CONNECT, PREPARE and REFRESH report one done line each, which makes three.
    EXPECT_EQ(r.out.count(QStringLiteral(": done")), 3) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work.file(QStringLiteral("xgk61grp.dbf"))));
    EXPECT_TRUE(readBytes(work.file(QStringLiteral("napGrupe.txt"))).contains("palete  \t\t2\t0\t0\t0"));
    EXPECT_TRUE(readBytes(work.file(QStringLiteral("TAVR_SYS.LOG"))).contains(" REFRESH GRUPE : "));
}

TEST_F(RfsGroupsProgram, AMissingParentFailsWithoutWaiting)
{
    // A1's department is not active: a missing parent.
    const batchprogram::RunResult r = run("###\r\nK1\r\nA1\r\nPOLJA\r\n");
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // The line names the first reason: the department of A1 is missing.
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 3: REFRESH GRUPE,PALETE: failed: REFRESH GRUPE did not succeed: Ni oddelka ODD3")))
        << r.err.toStdString();
}

TEST_F(RfsGroupsProgram, EachInstallationIsRefreshedInItsOwnSchema)
{
    batchprogram::RunResult r = runLines(QStringLiteral("pal.txt"), "PREPARE PALETE\r\n");
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Both schemas get their organisation, rate and article rows before the refresh, because a row
    // whose parent is absent ends the run with status 1, as the test above shows.
    for (const char *schema : {"izas1", "izas2"})
        oratest::admin(QStringLiteral("insert into %1.kr031org values (1, 'ODD1', 'a', '1'), (2, 'ODD2', 'b', '1'); "
                                      "insert into %1.pr170dk0 values (1, 'DDV22', 'a'), (2, 'DDV9', 'b'); "
                                      "insert into %1.ka010res values (1, 'ART1', 'a')")
                           .arg(QString::fromLatin1(schema)));
    // The list is written after the prepare has ended, so the refresh is the first run to find it.
    work.write(QStringLiteral("vecInstalacij"), (standin::demoAlias() + QStringLiteral("=TRUE\r\n")).toUtf8());
    r = runLines(QStringLiteral("MU_pal.txt"), "REFRESH PALETE\r\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // One string per schema holds both tables' codes, so a single comparison covers them. The
    // codes sort as text, which puts S12 before S5.
    for (const char *schema : {"izas1", "izas2"})
        EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(code_116, ',' order by code_116) || '|' || (select "
                                                "string_agg(code_011, ',' order by code_011) from %1.ka011nhc) from %1.ka116pal")
                                     .arg(QString::fromLatin1(schema))),
                  QStringLiteral("P1,P2|S12,S5"))
            << schema;
    // The logon was made as TAVN, so a refresh that added pallets to the logon schema instead of
    // izas1 and izas2 would change this count.
    EXPECT_EQ(oratest::admin("select count(*) from tavn.ka116pal"), QStringLiteral("3"));
}
