// The tavr_rfs binary on command files against the stand-in server, without a display and
// without a person: what it leaves in the database, its exit status and what it tells on
// standard error.
#include "../shell/BatchProgram.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/win/CodePage.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/file.h>

namespace {

using batchprogram::RunResult;

// gtest builds a new fixture object for each test, so work is a fresh folder every time, while
// program is static and shared by the whole suite. The folder serves as the working directory of
// the runs, as the home of the command files and as both folders named in MONITOR.INI.
class RfsProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new batchprogram::Program(QStringLiteral("tavr_rfs"));
        ASSERT_TRUE(program->copied());
    }
    static void TearDownTestSuite()
    {
        // The pointer is cleared after the delete, so nothing is left pointing at the freed object
        // once the suite is over.
        delete program;
        program = nullptr;
    }
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once and gtest then leaves out the test body too, so
        // without a server no statement below is sent.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // The probe table is made anew, so a test starts with no rows from the one before.
        // Statements in the command files insert into it, and the rows found afterwards show which
        // lines really ran.
        oratest::admin("drop table if exists tavn.rfs_probe");
        oratest::admin("create table tavn.rfs_probe (v varchar(30))");
        // The admin session creates the table, so it is handed to TAVN explicitly. The quotes keep
        // the role name in upper case. The grant that follows is needed because the placeholder
        // test also inserts as FAKTUR.
        oratest::admin("alter table tavn.rfs_probe owner to \"TAVN\"");
        oratest::admin("grant all on tavn.rfs_probe to public");
        // Some tests read every row of the run table without a condition, so rows of earlier runs
        // must be gone.
        oratest::admin("delete from tavr_util.tavr_rfs");
        settings(QByteArray());
    }
    // MONITOR.INI of the Windows folder: the folders of the run and extra lines.
    void settings(const QByteArray &extra)
    {
        // The test process and the started program have to arrive at the same Windows folder,
        // since this file is how the program learns its folders.
        const QString path = win::joinPath(win::windowsFolder(), QStringLiteral("MONITOR.INI"));
        QDir().mkpath(win::windowsFolder());
        QFile f(path);
        // Truncating matters: whatever the file gained since the last call is dropped. The
        // password test calls settings() a second time for just this reason, to get back to a
        // state with no stored password.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[RFS]\r\nCURR_SAVE_DIR=" + work.path().toUtf8() + "/\r\nCURR_DIR_LOG=" + work.path().toUtf8() +
                "/\r\n" + extra);
    }
    QString commandFile(const QString &name, const QString &text)
    {
        QString t = text;
        t.replace(QStringLiteral("%ALIAS%"), standin::demoAlias());
        return work.write(name, t.toUtf8());
    }
    // Runs the program with neither a display nor a chosen platform: it must choose offscreen itself.
    RunResult run(const QStringList &args)
    {
        // Starts from the full environment of the test process and takes out just the display
        // variables, so everything else the program and its libraries need still reaches it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return program->run(work.path(), args, env, 120000);
    }
    // Gives the probe rows as one sorted, comma-separated string, so the order of insertion is not
    // checked. string_agg over no rows gives null, which coalesce turns into an empty string; that
    // compares equal to the QString() expected where nothing may have run.
    QString probe() { return oratest::admin("select coalesce(string_agg(v, ',' order by v), '') from tavn.rfs_probe"); }

    static batchprogram::Program *program;
    TestFolder work;
};

batchprogram::Program *RfsProgram::program = nullptr;

TEST_F(RfsProgram, TagListSelectsTaggedLines)
{
    // Two lines have one-letter tags, one has a twelve-letter tag, one is commented out with '#',
    // and the last is an untagged command in small letters. Each would insert its own value, so
    // the probe names the lines that ran. CONNECT has no tag and is needed in every case.
    const QString file = commandFile(QStringLiteral("tags.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "/A_SQL \"insert into tavn.rfs_probe values ('A')\"\r\n"
                                                    "/B_SQL \"insert into tavn.rfs_probe values ('B')\"\r\n"
                                                    "/ABCDEFGHIJKL_SQL \"insert into tavn.rfs_probe values ('XXX')\"\r\n"
                                                    "#SQL \"insert into tavn.rfs_probe values ('COMMENT')\"\r\n"
                                                    "\r\n"
                                                    "sql \"insert into tavn.rfs_probe values ('PLAIN')\"\r\n"));
    // The untagged line runs whatever the list says, and the '#' line does not run even with ALL.
    // The list A,B leaves out the line tagged ABCDEFGHIJKL although that tag begins with those
    // letters. The list XXX does run that line, whose row value is also XXX.
    const struct {
        const char *tags;
        const char *rows;
    } cases[] = {
        {"ALL", "A,B,PLAIN,XXX"}, {"A,B", "A,B,PLAIN"}, {"B", "B,PLAIN"}, {"", "PLAIN"}, {"XXX", "PLAIN,XXX"},
    };
    for (const auto &c : cases) {
        // The table outlives a run, so without this the rows of one case would be counted in the
        // next.
        oratest::admin("delete from tavn.rfs_probe");
        // The tag list is the fourth argument. The two database arguments before it must be filled
        // to reach that position, and NULL stands for having none. For the empty list an empty
        // argument is really passed.
        const RunResult r = run({u'@' + file, QStringLiteral("NULL"), QStringLiteral("NULL"), QString::fromUtf8(c.tags)});
        EXPECT_EQ(r.status, 0) << c.tags << r.err.toStdString();
        EXPECT_EQ(probe(), QString::fromUtf8(c.rows)) << c.tags;
    }
}

TEST_F(RfsProgram, PlaceholdersNameTheDatabasesOfTheArguments)
{
    // The rows hold the server's own user value, so they show which logon was in force when each
    // SQL line ran. XXXXXS takes the first database argument; XXXXXOTHER belongs to the second,
    // which is NULL here.
    const QString file = commandFile(QStringLiteral("place.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "CONNECT FAKTUR FAKTUR XXXXXS\r\n"
                                                    "SQL \"insert into tavn.rfs_probe values (user)\"\r\n"
                                                    "CONNECT TAVN TAVN XXXXXOTHER\r\n"
                                                    "SQL \"insert into tavn.rfs_probe values (user || '2')\"\r\n"));
    RunResult r = run({u'@' + file, standin::demoAlias(), QStringLiteral("NULL")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("FAKTUR,TAVN2"));

    // A placeholder database that does not exist: the logon fails and its lines are skipped.
    oratest::admin("delete from tavn.rfs_probe");
    r = run({u'@' + file, QStringLiteral("NO_SUCH_DB"), QStringLiteral("NULL")});
    EXPECT_EQ(r.status, 1);
    // Lines are counted from 1 in the command file. The report repeats the command as written,
    // with the placeholder, but puts **** for the password; the database that was really tried
    // appears in the reason.
    EXPECT_TRUE(r.err.contains(QStringLiteral("tavr_rfs: line 2: CONNECT FAKTUR **** XXXXXS: failed: no logon as FAKTUR@NO_SUCH_DB")))
        << r.err.toStdString();
    // A skipped line is reported separately from a failed one, with the missing logon as its
    // reason.
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 3: SQL \"insert into tavn.rfs_probe values (user)\": skipped: no logon")))
        << r.err.toStdString();
    // The failed database stays the one in use, so the empty placeholder leads there too.
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 4: CONNECT TAVN **** XXXXXOTHER: failed: no logon as TAVN@NO_SUCH_DB")))
        << r.err.toStdString();
    EXPECT_EQ(probe(), QString());
}

TEST_F(RfsProgram, PasswordCodesTakeTheStoredPassword)
{
    const QString file = commandFile(QStringLiteral("codes.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                 "CONNECT TAVN 7 %ALIAS%\r\n"
                                                                                 "SQL \"insert into tavn.rfs_probe values ('C')\"\r\n"));
    // Stored: the code takes the stored (right) password.
    rfs::TKript::shraniGeslo(standin::demoAlias().toLatin1(), "TAVN", QByteArray(), "TAVN");
    RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("C"));

    // Not stored: the code's built-in password, which is not TAVN's here.
    settings(QByteArray());
    // Removes the C of the first run, which would otherwise look like a successful insert in the
    // last check.
    oratest::admin("delete from tavn.rfs_probe");
    r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    // Two things are expected on standard error: the text of the logon message itself and the line
    // report with the password masked.
    EXPECT_TRUE(r.err.contains(QStringLiteral("NEDOVOLJEN DOSTOP"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 2: CONNECT TAVN **** ") + standin::demoAlias() + QStringLiteral(": failed")))
        << r.err.toStdString();
    EXPECT_EQ(probe(), QString());
}

TEST_F(RfsProgram, FailingSqlMissingFileAndUnbuiltItemFail)
{
    // The bad statement stands before a good one, to show that a failing SQL line does not end the
    // list: AFTER is still inserted, and the failure is kept for the exit status.
    const QString file = commandFile(QStringLiteral("fail.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "SQL \"insert into tavn.no_such values (1)\"\r\n"
                                                                                "SQL \"insert into tavn.rfs_probe values ('AFTER')\"\r\n"));
    RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    // The failure shows up twice on standard error: as the program's message with the statement,
    // and as the line report with the ORA-00942 that Oracle uses for a table that does not exist.
    EXPECT_TRUE(r.err.contains(QStringLiteral("NAPAKA pri izvajanju: insert into tavn.no_such values (1)"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("tavr_rfs: line 2: SQL \"insert into tavn.no_such values (1)\": failed: ORA-00942")))
        << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("AFTER"));

    // No file of this name is written to the work folder, so the run must fail before there is any
    // line to report.
    r = run({QStringLiteral("@") + work.file(QStringLiteral("missing.txt"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Command file not found"))) << r.err.toStdString();

    const QString unbuilt = commandFile(QStringLiteral("unbuilt.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                     "REFRESH kr031\r\n"));
    r = run({u'@' + unbuilt});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 2: REFRESH kr031: failed: REFRESH kr031 did not succeed")))
        << r.err.toStdString();

    // A logon that fails at the start: nothing runs, the status tells.
    const QString wrong = commandFile(QStringLiteral("wrong.txt"), QStringLiteral("CONNECT TAVN WRONG %ALIAS%\r\n"
                                                                                 "SQL \"insert into tavn.rfs_probe values ('NO')\"\r\n"));
    r = run({u'@' + wrong});
    EXPECT_EQ(r.status, 1);
    // The probe was not cleared in this test, so AFTER is still there from the first run. Had the
    // line after the failed logon run, the result would be AFTER,NO.
    EXPECT_EQ(probe(), QStringLiteral("AFTER"));
}

TEST_F(RfsProgram, LargeSegmentOnDuringTheListAndOffAfterIt)
{
    // v$rollname lists the segments that are online, so the count is 1 while LARGERB is on and 0
    // while it is off. The row therefore records the state at the moment the line runs: ON1 or
    // ON0.
    const char *online = "SQL \"insert into tavn.rfs_probe select 'ON' || count(*) from v$rollname where name='LARGERB'\"\r\n";
    QString text = QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\nLARGERB ON\r\n") + QString::fromLatin1(online);
    RunResult r = run({u'@' + commandFile(QStringLiteral("rb.txt"), text)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("ON1"));
    // The list has no OFF line, so the program itself must have switched the segment off before it
    // ended.
    EXPECT_EQ(oratest::admin("select status from oracompat.rollback_segments where name='LARGERB'"), QStringLiteral("OFFLINE"));

    // ON then OFF: OFFLINE at the OFF line, and not switched again after the list.
    oratest::admin("delete from tavn.rfs_probe");
    // The quotes are part of the searched text, so just the literal 'ON' is changed and the rest
    // of the statement stays. The list now has five lines: CONNECT, LARGERB ON, SQL, LARGERB OFF,
    // SQL.
    text += QStringLiteral("LARGERB OFF\r\n") + QString::fromLatin1(online).replace(QStringLiteral("'ON'"), QStringLiteral("'OFF'"));
    r = run({u'@' + commandFile(QStringLiteral("rb2.txt"), text)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("OFF0,ON1"));
    // One ": done" for each of the five lines.
    EXPECT_EQ(r.out.count(QStringLiteral(": done")), 5) << r.out.toStdString();
}

TEST_F(RfsProgram, MultiInstallationFileRunsOncePerInstallation)
{
    work.write(QStringLiteral("vecInstalacij"), (standin::demoAlias() + QStringLiteral("=TRUE\r\n")).toUtf8());
    // The statement stores the server's user value under the kind MU. The checks select on that
    // kind, so other rows in the run table do not disturb them.
    const QString file = commandFile(QStringLiteral("MU_run.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "SQL \"insert into tavr_util.tavr_rfs (user_rfs, vrstarfs) values (user, 'MU')\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The file says CONNECT TAVN, but the rows carry IZAS1 and IZAS2: in each pass the
    // installation's user takes the place of the one written in the file.
    EXPECT_EQ(oratest::admin("select string_agg(user_rfs, ',' order by user_rfs) from tavr_util.tavr_rfs where vrstarfs='MU'"),
              QStringLiteral("IZAS1,IZAS2"));

    // Without the mark in vecInstalacij the same file runs once, as the user it names.
    oratest::admin("delete from tavr_util.tavr_rfs");
    QFile::remove(work.file(QStringLiteral("vecInstalacij")));
    const RunResult once = run({u'@' + file});
    EXPECT_EQ(once.status, 0) << once.err.toStdString();
    EXPECT_EQ(oratest::admin("select string_agg(user_rfs, ',') from tavr_util.tavr_rfs where vrstarfs='MU'"), QStringLiteral("TAVN"));
}

TEST_F(RfsProgram, PrepareLinesWriteTheDbfFiles)
{
    // The general table's structure file and its DBF file, as the structure editor leaves them.
    work.write(QStringLiteral("KA000HED.str"), readBytes(fixturePath(QStringLiteral("rfs/KA000HED.str"))));
    xbase::DbfTable::create(work.file(QStringLiteral("KA000HED.dbf")),
                            {{"POPRAVI", 'C', 1, 0}, {"SIFRA000", 'C', 10, 0}, {"DOL__000", 'C', 3, 0},
                             {"DESC_000", 'C', 60, 0}, {"DATUMIPL", 'C', 19, 0}, {"USER_IPL", 'C', 10, 0}});
    // PREPARE takes a comma-separated list of names, or one table with a condition in quotes
    // attached to it. The KA000HED line comes last because PREPARE SKS writes that table as well,
    // and the rows read below must be those of the condition.
    const QString file = commandFile(QStringLiteral("prepare.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "PREPARE SKS,OBR\r\n"
                                                    "PREPARE KA000HED\"where sifra000 like 'Z%' order by sifra000 desc\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();

    // Opened shared and for reading back what the finished run has written.
    xbase::DbfTable heads(work.file(QStringLiteral("KA000HED.dbf")), xbase::OpenMode::Shared);
    QStringList rows;
    for (heads.first(); !heads.eof(); heads.next())
        rows.append(heads.text(QStringLiteral("POPRAVI")) + heads.text(QStringLiteral("SIFRA000")) + u'|' +
                    heads.text(QStringLiteral("DESC_000")) + u'|' + heads.text(QStringLiteral("DATUMIPL")));
    // The order is descending, as the condition asks. The three rows cover a missing date, a date
    // alone and a date with time; the last is 19 characters long and fills DATUMIPL exactly. The
    // letters with carons show that the text survives the code page of the file.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("*Z99|Ukinjen šifrant|"), QStringLiteral("*Z02|Žarišča|04.03.2021"),
                                 QStringLiteral("*Z01|Zdravila - šifrant čašč|04.03.2021 10:20:30")}));
    EXPECT_EQ(xbase::DbfTable(work.file(QStringLiteral("KG000SS0.dbf")), xbase::OpenMode::Shared).recordCount(), 5);
    EXPECT_EQ(xbase::DbfTable(work.file(QStringLiteral("KA901RAT.dbf")), xbase::OpenMode::Shared).recordCount(), 3);

    // A general table without its structure file fails, and the run says so.
    const QString missing = commandFile(QStringLiteral("missing_str.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                         "PREPARE KX999\r\n"));
    // The work folder has no KX999.str, so the line fails although the logon before it worked.
    const RunResult m = run({u'@' + missing});
    EXPECT_EQ(m.status, 1);
    EXPECT_TRUE(m.err.contains(QStringLiteral("line 2: PREPARE KX999: failed"))) << m.err.toStdString();
}

TEST_F(RfsProgram, RefreshLinesBringPreparedFilesIn)
{
    // The list makes its own difference to repair: SKS is written to DBF files, one row is deleted
    // from the database, and the refresh brings it back from the files. SetUp does not restore
    // kg000ss0, so it is the refresh that returns the table to its former content.
    const QString file = commandFile(QStringLiteral("refresh.txt"),
                                     QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                    "PREPARE SKS\r\n"
                                                    "SQL \"delete from tavn.kg000ss0 where sifra000='Z01' and kljuc000='A'\"\r\n"
                                                    "REFRESH SKS\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The server writes a truth value as text when it is joined to a string, hence "true" for a
    // row that has received a positive id.
    EXPECT_EQ(oratest::admin("select opis_000 || '|' || (id___000 > 0) from tavn.kg000ss0 where sifra000='Z01' and kljuc000='A'"),
              QStringLiteral("Aspirin|true"));
    // The result file is compared byte for byte in Windows-1250. Besides the heading it has a
    // single NOVO line, for the deleted row; the rows that were already in the table are not
    // listed.
    EXPECT_EQ(readBytes(work.file(QStringLiteral("rezultati/SKS.rez"))), win::toCp1250(QStringLiteral("Skupni Šifranti\r\nNOVO: Z01  A\r\n")));
    // Kind and mark are joined: SKS with N, the mark of a run without errors.
    EXPECT_EQ(oratest::admin("select string_agg(vrstarfs || napakerfs, ',') from tavr_util.tavr_rfs"), QStringLiteral("SKSN"));

    // Print forms without their DBF files: the run is recorded as failed and the status tells.
    const QString failing = commandFile(QStringLiteral("failing.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                     "REFRESH OBR\r\n"));
    // The earlier list prepared SKS and not OBR, so the files of the print forms are not in the
    // folder.
    const RunResult f = run({u'@' + failing});
    EXPECT_EQ(f.status, 1);
    EXPECT_TRUE(f.err.contains(QStringLiteral("line 2: REFRESH OBR: failed"))) << f.err.toStdString();
    // The failed run has its own row with the mark D, and the row of the good run is still there.
    EXPECT_EQ(oratest::admin("select string_agg(vrstarfs || napakerfs, ',' order by vrstarfs) from tavr_util.tavr_rfs"),
              QStringLiteral("OBRD,SKSN"));
}

TEST_F(RfsProgram, AMisspeltWordFailsItsLine)
{
    // The unknown word costs its own line and the exit status, but the list goes on, as after a
    // failing SQL statement.
    const QString file = commandFile(QStringLiteral("typo.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "REFRES SKS\r\n"
                                                                                "SQL \"insert into tavn.rfs_probe values ('AFTER')\"\r\n"));
    const RunResult r = run({u'@' + file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("tavr_rfs: line 2: REFRES SKS: failed: unknown command REFRES"))) << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("AFTER"));
}

TEST_F(RfsProgram, APlaceholderOnTheFirstConnectLineIsReplaced)
{
    // Here no database is in use yet when the placeholder is met, so the argument is the one
    // source for the first logon.
    const QString file = commandFile(QStringLiteral("first.txt"), QStringLiteral("CONNECT TAVN TAVN XXXXXS\r\n"
                                                                                "SQL \"insert into tavn.rfs_probe values (user)\"\r\n"));
    const RunResult r = run({u'@' + file, standin::demoAlias(), QStringLiteral("NULL")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(probe(), QStringLiteral("TAVN"));
}

TEST_F(RfsProgram, ARefusedRefreshWritesItsRefusalIntoTheResultFile)
{
    const QString prepare = commandFile(QStringLiteral("prep.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                  "PREPARE SKS\r\n"
                                                                                  "REFRESH SKS\r\n"));
    RunResult r = run({u'@' + prepare});
    // The rest of the test needs the files of this run, so a failure here ends the test.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(work.file(QStringLiteral("rezultati/SKS.rez"))));
    // A DBF file cut short: the next run is refused, and says so there and on standard error.
    QFile dbf(work.file(QStringLiteral("KA000HED.dbf")));
    // A DBF header has 32 bytes before its field descriptors of 32 bytes each, so 40 bytes end
    // inside the first descriptor and the table cannot be opened.
    ASSERT_TRUE(dbf.resize(40));
    const QString refresh = commandFile(QStringLiteral("ref.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                 "REFRESH SKS\r\n"));
    r = run({u'@' + refresh});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 2: REFRESH SKS: failed: REFRESH SKS did not succeed: NE MOREM ODPRETI tabele: KA000HED")))
        << r.err.toStdString();
    // The whole file is compared, so the refusal must have replaced the result of the first run
    // and not been added to it.
    EXPECT_EQ(readBytes(work.file(QStringLiteral("rezultati/SKS.rez"))),
              win::toCp1250(QStringLiteral("Skupni Šifranti\r\nNE MOREM ODPRETI tabele: KA000HED\r\n")));
}

// Two prepares of one table: while one run prepares the file another fails cleanly and leaves
// the first one's work alone; started together, the file that stays is whole.
TEST_F(RfsProgram, OneRunAtATimePreparesATable)
{
    const QString file = commandFile(QStringLiteral("prep2.txt"), QStringLiteral("CONNECT TAVN TAVN %ALIAS%\r\n"
                                                                                "PREPARE SKS\r\n"));
    // An undisturbed run comes first; its record counts are the measure for all that follows.
    ASSERT_EQ(run({u'@' + file}).status, 0);
    // The table object lives for this one expression, so the test keeps no file open that a later
    // run has to replace.
    const auto rows = [this](const char *table) {
        return xbase::DbfTable(work.file(QString::fromLatin1(table)), xbase::OpenMode::Shared).recordCount();
    };
    const qint64 heads = rows("KA000HED.dbf");
    const qint64 values = rows("KG000SS0.dbf");
    ASSERT_GT(heads, 0);
    {
        // Another run holds the table's lock.
        QFile lock(work.file(QStringLiteral("~KA000HED.lck")));
        // ReadWrite creates the lock file if it is not there. The lock belongs to this open file
        // and ends when lock is destroyed at the closing brace; the block must end before the two
        // processes start, or both would be refused.
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        // LOCK_NB makes the call fail at once instead of waiting if something still holds the
        // lock.
        ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
        const QByteArray temporary = "the other run's temporary file";
        // Stands for the half-written file of the other run. The refused run must leave it byte
        // for byte as it is, and the finished table too.
        work.write(QStringLiteral("~KA000HED.dbf"), temporary);
        const RunResult r = run({u'@' + file});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot prepare KA000HED: another run is preparing it"))) << r.err.toStdString();
        EXPECT_EQ(readBytes(work.file(QStringLiteral("~KA000HED.dbf"))), temporary);
        EXPECT_EQ(rows("KA000HED.dbf"), heads);
    }
    QProcess first;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    // Both are started before either is waited for, so that their work can overlap.
    ASSERT_TRUE(program->start(first, work.path(), {u'@' + file}, env));
    ASSERT_TRUE(program->start(second, work.path(), {u'@' + file}, env));
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    // Timing decides the outcome: if the runs overlap, one may be refused; if one ends before the
    // other reaches the table, both succeed. So at least one success is required, and a failure is
    // accepted just for the reason of the lock.
    int succeeded = 0;
    for (QProcess *p : {&first, &second}) {
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        if (p->exitCode() == 0)
            ++succeeded;
        else
            EXPECT_TRUE(err.contains(QStringLiteral("another run is preparing it"))) << err.toStdString();
    }
    EXPECT_GE(succeeded, 1);
    // Whichever run wrote last, the tables must have as many records as after the undisturbed run.
    EXPECT_EQ(rows("KA000HED.dbf"), heads);
    EXPECT_EQ(rows("KG000SS0.dbf"), values);
}

} // namespace
