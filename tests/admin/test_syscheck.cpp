// The system check against the stand-in server and in the test's home folder: the backup
// history found and copied, the report's sections and line formats, what marks a file with "!",
// the row counts, the window run as the batch word runs it, and SISTEM in a command file.
#include "admin/sysCheck.h"
#include "admin/sysCheckWork.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/BatchProgram.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using oratest::admin;

TEST(SysCheckRules, ThousandsDrivesAndShName)
{
    // The pairs sit on both sides of the grouping edge: 999 has no dot, 1000 becomes 1.000.
    const std::pair<qint64, const char *> numbers[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {100000, "100.000"}};
    for (const auto &[n, text] : numbers)
        EXPECT_EQ(TSystemCheck::thousands(n), QString::fromLatin1(text)) << n;
    // Each drive letter appears once with two spaces before it, so two files on C and one on D
    // give "  C  D". The second argument adds its own drive unless the files have already named
    // it.
    EXPECT_EQ(TSystemCheck::driveList({"C:\\A\\X.DBF", "C:\\B\\Y.DBF", "D:\\Z.DBF"}, QString()), "  C  D");
    EXPECT_EQ(TSystemCheck::driveList({"C:\\A\\X.DBF"}, "E:\\ORACLE"), "  C  E");
    EXPECT_EQ(TSystemCheck::driveList({"D:\\A.DBF"}, "D:\\ORACLE"), "  D");
    EXPECT_EQ(TSystemCheck::driveList({}, QString()), "");
    // Only the file name changes, SI to SH, and the folder stays. A long name is cut: of the 24
    // digits after SI, the first 20 remain.
    EXPECT_EQ(sysCheckShName("A:\\SI123"), "A:\\SH123");
    EXPECT_EQ(sysCheckShName("C:\\IZPIS\\SI123456789012345678901234"), "C:\\IZPIS\\SH12345678901234567890");
}

TEST(SysCheckRules, CountsLargestFirstEqualCountsInTheirOrder)
{
    // TAVN.A and TAVN.D both hold 3 and must keep their input order, which calls for a stable
    // sort. The count of -1 sorts as a plain number, behind the empty table's 0.
    const QList<TSystemCheck::TableCount> sorted = TSystemCheck::byCountDescending(
        {{"TAVN.A", 3}, {"TAVN.B", 5}, {"TAVN.C", -1}, {"TAVN.D", 3}, {"TAVN.E", 0}});
    QStringList names;
    for (const auto &c : sorted)
        names << c.name;
    EXPECT_EQ(names, (QStringList{"TAVN.B", "TAVN.A", "TAVN.D", "TAVN.E", "TAVN.C"}));
}

class SysCheckWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function, so neither the log-on nor the drop below is tried
        // without a server.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // Takes the variable out of the whole test process, so the results do not depend on what
        // the machine has set.
        qunsetenv("ORACLE_HOME");
        oratest::logOn(session);
        // Removes tables left by a run that was cut short. Parent and child go in one statement,
        // so the foreign key between them does not block the drop.
        admin("drop table if exists tavn.st_child, tavn.st_parent, tavn.st_a, tavn.st_b, tavn.st_c, tavn.st_refused");
    }
    void TearDown() override
    {
        admin("drop table if exists tavn.st_child, tavn.st_parent, tavn.st_a, tavn.st_b, tavn.st_c, tavn.st_refused");
    }

    // Runs on the test's own session and does not commit, so inserted rows stay in its open
    // transaction until the test commits.
    void run(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }

    // A history file with the text, its last write the given number of days ago.
    QString history(const QString &dir, const QByteArray &text, int daysAgo)
    {
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/SHRANI.HST");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // The bytes must reach the file before its time is set. Left in the buffer, they would be
        // written on closing and move the last write back to now.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo), QFileDevice::FileModificationTime);
        return path;
    }

    // The report with every drive holding plenty of room, except as given.
    TSysReportResult report(TSystemCheck &work, qint64 freeOnC = 5000)
    {
        // The pairs are free and total megabytes. They replace the machine's real drives, so the
        // disk findings depend only on these numbers.
        work.setDriveSpace([freeOnC](QChar letter) -> TDriveSpace {
            if (letter == u'C')
                return {freeOnC, 1000000};
            if (letter == u'D')
                return {20000, 40000};
            return {1, 10}; // E: nearly full, but no data file lies there
        });
        // The name goes in without an extension; the report adds .txt, or !.txt when it found a
        // problem.
        return work.report(folder.file(QStringLiteral("SI123")), QStringLiteral("HEADER\nLINE"));
    }

    // Compares decoded text, so a test that cares about the encoding has to read the raw bytes
    // itself.
    static QStringList lines(const QString &path) { return win::splitLines(win::readTextFile(path).text); }

    TOracleSession session;
    TestFolder folder;
};

TEST_F(SysCheckWork, TheNewerOfTwoHistoriesIsCopiedAndAFailedBackupMarksTheShFile)
{
    TSystemCheck work(&session);
    // The two histories lie under different roots and at different depths, so the search has to go
    // down through subfolders and compare the last write across both roots: 1 day old wins over
    // 10.
    history(folder.file("c/backup/old"), "STARA\r\n", 10);
    const QString newer = history(folder.file("d/deep/er/new"), "NOVA SHRANITEV\r\nvse OK\r\n", 1);
    work.setBackupRoots({folder.file("c"), folder.file("d")});
    // The lower-case sh123 is deliberate: the file has to come out as SH123.txt.
    TBackupStepResult r = work.backupStep(folder.file("sh123"), QStringLiteral("HEADER"));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.status, newer);
    EXPECT_EQ(r.file, folder.file("SH123.txt"));
    EXPECT_EQ(lines(r.file), (QStringList{"HEADER", "NOVA SHRANITEV", "vse OK"}));

    // Overwrites the newer history in place, so the same path is found again and only its text,
    // which now reports a failure, changes the outcome.
    history(folder.file("d/deep/er/new"), "Shranjevanje NEUSPEŠNO\r\n", 0);
    r = work.backupStep(folder.file("SH123"), QStringLiteral("HEADER"));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, newer + QStringLiteral("  NAPAKE pri shranjevanjih !"));
    EXPECT_EQ(r.file, folder.file("SH123!.txt"));
}

TEST_F(SysCheckWork, NoHistoryGivesNiNaselAndTheMarkedName)
{
    TSystemCheck work(&session);
    // Neither folder has been created, so roots that do not exist must count as an empty search
    // and not stop the step.
    work.setBackupRoots({folder.file("c"), folder.file("d")});
    const TBackupStepResult r = work.backupStep(folder.file("SH123"), QStringLiteral("HEADER"));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, "NI NASEL");
    EXPECT_EQ(r.file, folder.file("SH123!.txt"));
    // The file is written even when there is nothing to copy, with a line that says so after the
    // header.
    EXPECT_EQ(lines(r.file), (QStringList{"HEADER", "SHRANI.HST datoteke ni na C in D disku!"}));
}

TEST_F(SysCheckWork, TheReportHoldsEverySectionInItsFormat)
{
    TSystemCheck work(&session);
    const TSysReportResult r = report(work);
    ASSERT_FALSE(r.problem);
    EXPECT_EQ(r.file, folder.file("SI123.txt"));
    const QStringList out = lines(r.file);
    const QString bar(74, u'_');
    // Matches whole lines, so the trailing spaces of the headings are part of the format. A
    // missing heading gives -1, and the comparison of the lines that follow then fails.
    const auto at = [&](const QString &line) { return out.indexOf(line); };
    EXPECT_EQ(out.mid(0, 2), (QStringList{"HEADER", "LINE"}));
    ASSERT_GE(at("ORACLE - SPLOŠNO   "), 0);
    EXPECT_EQ(out.mid(at("ORACLE - SPLOŠNO   "), 6),
              (QStringList{"ORACLE - SPLOŠNO   ", bar, "ORACLE UPORABLJA DISKE:   C  D", "ARHIVIRANJE : FALSE",
                           "POT ZA ARHIVIRANJE : ", "ARHIVIRANJE ZASEDE : 0 Mb"}));
    // The section lists E although no data file lies there, so it shows every drive that answers,
    // while the ORACLE line above names only C and D.
    EXPECT_EQ(out.mid(at("ZASEDENOST (DISKI) "), 6),
              (QStringList{"ZASEDENOST (DISKI) ", bar, "DISK C :    VELIKOST: 1.000.000 Mb    PROSTO: 5.000 Mb",
                           "DISK D :    VELIKOST: 40.000 Mb    PROSTO: 20.000 Mb",
                           "DISK E :    VELIKOST: 10 Mb    PROSTO: 1 Mb", QString()}));
    const qsizetype ts = at("ZASEDENOST (TABLESPACE) ) ");
    // Stops here if the heading is missing, because the lines below index from it: ts is the
    // heading, ts + 1 the bar and ts + 2 the first tablespace.
    ASSERT_GE(ts, 0);
    EXPECT_TRUE(out[ts + 2].startsWith("TAVN_")) << out[ts + 2].toStdString();
    EXPECT_TRUE(out[ts + 2].contains(" velikost(M)\t")) << out[ts + 2].toStdString();
    EXPECT_TRUE(out[ts + 2].endsWith(" prosto(M)")) << out[ts + 2].toStdString();
    // With nothing disabled the section still appears, as its heading and bar followed by blank
    // lines.
    EXPECT_EQ(out.mid(at("IZKLOPLJENI KOSTRAINTI "), 5),
              (QStringList{"IZKLOPLJENI KOSTRAINTI ", bar, QString(), QString(), QString()}));
    EXPECT_GE(at("IZVEDENE SKRIPTE "), 0);
    EXPECT_GE(at("ŠTEVILO ZAPISOV V TABELAH"), 0);
    EXPECT_TRUE(out.contains("TAVN.PR107PAR     \t\t\t8")) << out.join(u'\n').toStdString();
    // Written in Windows-1250, as the product's other result files are.
    QFile raw(r.file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // In Windows-1250 the letter Š is the single byte 8A, in UTF-8 the pair C5 A0. Looking for
    // both in the raw bytes catches a report saved in the wrong encoding, which a comparison of
    // decoded text could miss.
    EXPECT_TRUE(bytes.contains("\r\n\x8ATEVILO ZAPISOV V TABELAH\r\n"));
    EXPECT_FALSE(bytes.contains("\xC5\xA0"));
}

TEST_F(SysCheckWork, ADisabledForeignKeyMarksTheReport)
{
    // The parent comes first because the child's constraint refers to it. The key is then
    // disabled, not dropped, so that the report has something to list.
    run("create table st_parent (id number(5) primary key)");
    run("create table st_child (id number(5), p number(5) constraint st_child_fk references st_parent(id))");
    run("alter table st_child disable constraint st_child_fk");
    TSystemCheck work(&session);
    const TSysReportResult r = report(work);
    EXPECT_TRUE(r.problem);
    EXPECT_EQ(r.file, folder.file("SI123!.txt"));
    const QStringList out = lines(r.file);
    const qsizetype section = out.indexOf("IZKLOPLJENI KOSTRAINTI ");
    ASSERT_GE(section, 0);
    EXPECT_TRUE(out[section + 2].startsWith("ST_CHILD    \tST_CHILD_FK    \t")) << out[section + 2].toStdString();
}

TEST_F(SysCheckWork, ADataFileDriveWith49MbFreeMarksTheReport)
{
    TSystemCheck work(&session);
    QStringList shown;
    // Keeps only the final call of the disk step, as calls made while it is still running would
    // add entries to the list.
    work.setProgress([&](TSysCheckStep step, const QString &status, bool good, bool running) {
        if (step == TSysCheckStep::Disks && !running)
            shown << status + (good ? "/good" : "/bad");
    });
    // 49 and 50 lie on the two sides of the limit: 49 Mb free marks the report, 50 does not.
    TSysReportResult r = report(work, 49);
    EXPECT_TRUE(r.problem);
    EXPECT_EQ(r.file, folder.file("SI123!.txt"));
    // Only C is named, although E has just 1 Mb free, because the check looks at drives that hold
    // data files.
    EXPECT_EQ(shown, QStringList{"ZASEDENI DISKI   C/bad"});
    r = report(work, 50);
    EXPECT_FALSE(r.problem); // E is nearly full but holds no data file
}

TEST_F(SysCheckWork, RowCountsLargestFirstTiesByNameAndAnUncountableTableShowsNok)
{
    run("create table st_a (id number(5))");
    run("create table st_b (id number(5))");
    run("create table st_c (id number(5))");
    run("create table st_refused (id number(5))");
    // The fourth letter of the name picks the number of rows: st_c gets 4, st_a and st_b get 3
    // each. That gives one clear leader and one tie.
    for (const char *table : {"st_a", "st_b", "st_c"})
        for (int i = 1; i <= (table[3] == 'c' ? 4 : 3); ++i)
            run(QStringLiteral("insert into %1 values (%2)").arg(QString::fromLatin1(table)).arg(i));
    // The table needs a row, since the policy's function is called for rows and an empty table
    // would simply count as 0. The force below matters as well, because row level security
    // otherwise passes over a table's owner.
    run("insert into st_refused values (1)");
    // The admin statements run on another connection. Without the commit they could not see the
    // new tables, and the alter table would wait for this session's locks.
    session.commit();
    // Reading the table's row raises an error for everyone.
    admin("create or replace function public.st_refuse() returns boolean language plpgsql as $$ begin "
          "call oracompat.raise_application_error(-20001, 'not readable'); return false; end $$; "
          "alter table tavn.st_refused enable row level security; alter table tavn.st_refused force row level "
          "security; create policy st_refuse on tavn.st_refused using (public.st_refuse())");
    TSystemCheck work(&session);
    const TSysReportResult r = report(work);
    // Only full drives and disabled foreign keys mark the report.
    EXPECT_FALSE(r.problem);
    EXPECT_EQ(r.file, folder.file("SI123.txt"));
    const QStringList out = lines(r.file);
    // The space after the name keeps ST_A from matching a longer name that begins the same way.
    // The -1 is cast because both returns of the lambda must have the same type.
    const auto at = [&](const char *table) {
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i].startsWith(QStringLiteral("TAVN.%1 ").arg(QString::fromLatin1(table))))
                return i;
        return qsizetype(-1);
    };
    ASSERT_GE(at("ST_C"), 0) << out.join(u'\n').toStdString();
    // Larger line numbers stand further down: ST_C with 4 rows comes first, then ST_A before ST_B,
    // which tie at 3 and follow by name.
    EXPECT_LT(at("ST_C"), at("ST_A"));
    EXPECT_LT(at("ST_A"), at("ST_B"));
    EXPECT_EQ(out[at("ST_A")], "TAVN.ST_A     \t\t\t3");
    // The failed count takes the place of the number and does not stop the rest of the report.
    EXPECT_EQ(out[at("ST_REFUSED")], "TAVN.ST_REFUSED     \t\t\tNOK");
}

// The window run as SISTEM runs it.
class SysCheckWindow : public SysCheckWork {
protected:
    void SetUp() override
    {
        SysCheckWork::SetUp();
        // A skip in the base class returns only from the base's SetUp, so it has to be asked for
        // here before the main form is built and logged on.
        if (IsSkipped())
            return;
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        oratest::logOn(*main->osOracle);
    }
    void TearDown() override
    {
        // The window was built on the main form's pointer, so it has to go first.
        window.reset();
        main.reset();
        SysCheckWork::TearDown();
    }
    std::unique_ptr<TfmMain> main;
    std::unique_ptr<TfmSysCheck> window;
};

TEST_F(SysCheckWindow, StartWritesBothFilesAndTheLabelsShowTheResults)
{
    window = std::make_unique<TfmSysCheck>(main.get());
    window->work().setBackupRoots({folder.file("c")});
    // Every drive gets 100 Mb free, above the limit of 50, so the disks cannot mark the report.
    window->work().setDriveSpace([](QChar) { return TDriveSpace{100, 1000}; });
    window->edShrani->setText(folder.file("SI123"));
    window->edShraniSHR->setText(folder.file("SH123"));
    window->show();
    // Returns only when the run is over, so the files, names and labels can be checked straight
    // after it.
    window->runAndWait();
    EXPECT_TRUE(window->lastError.isEmpty()) << window->lastError.toStdString();
    // The root has no history, so the backup copy gets the "!" while the report keeps its plain
    // name. Each file is marked by its own findings, and a missing backup is not an error of the
    // run.
    EXPECT_EQ(window->shFile, folder.file("SH123!.txt"));
    EXPECT_EQ(window->siFile, folder.file("SI123.txt"));
    EXPECT_TRUE(window->btStart->isEnabled());
    EXPECT_EQ(window->laStatus[0]->text(), "NI NASEL");
    EXPECT_EQ(window->laStatus[1]->text(), "ARHIVIRANJE NI VKLOPLJENO");
    EXPECT_EQ(window->laStatus[2]->text(), "OK");
    EXPECT_EQ(window->laStatus[3]->text(), "OK");
    EXPECT_EQ(window->laStatus[4]->text(), "OK");
    EXPECT_EQ(window->laKoncano->text(), "KONČANO");
    // The header of the main form begins both files.
    EXPECT_EQ(lines(window->siFile).first(), QString(48, u'*'));
}

TEST_F(SysCheckWindow, StartRefusesMissingNamesAndNamesOfOneFile)
{
    window = std::make_unique<TfmSysCheck>(main.get());
    window->work().setBackupRoots({folder.file("c")});
    // Remembers the working folder, where a file built from an empty name would land.
    const QDir here = QDir::current();
    // A name of blanks counts as missing, and names that differ only in case count as the same
    // file.
    const struct {
        QString si, sh;
    } cases[] = {
        {QString(), QString()},
        {folder.file("SI123"), QString()},
        {QString(), folder.file("SH123")},
        {QStringLiteral("  "), folder.file("SH123")},
        {folder.file("SAME"), folder.file("SAME")},
        {folder.file("same"), folder.file("SAME")},
        // The report without "!" would take the name of the marked backup copy.
        {folder.file("X!"), folder.file("X")},
    };
    for (const auto &c : cases) {
        window->edShrani->setText(c.si);
        window->edShraniSHR->setText(c.sh);
        window->runAndWait();
        EXPECT_FALSE(window->lastError.isEmpty()) << c.si.toStdString() << "|" << c.sh.toStdString();
        // One window serves all the cases, so a refusal must leave both result names empty each
        // time.
        EXPECT_TRUE(window->shFile.isEmpty() && window->siFile.isEmpty());
        EXPECT_EQ(TakeUnattendedMessages(),
                  QStringList{QStringLiteral("Both files need a name, and the two names must differ!")});
        EXPECT_TRUE(window->laKoncano->text().isEmpty());
    }
    // The refusal has to come before any writing: neither the test's folder nor the working folder
    // may hold a file afterwards.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << QDir(folder.path()).entryList().join(u' ').toStdString();
    for (const char *name : {"!.txt", ".txt", "!!.txt"})
        EXPECT_FALSE(here.exists(QString::fromLatin1(name))) << name;

    // Two names of their own: both files are written, the SH file in Windows-1250 too.
    history(folder.file("c/b"), "Shranjevanje NEUSPEŠNO\r\n", 0);
    window->work().setDriveSpace([](QChar) { return TDriveSpace{100, 1000}; });
    window->edShrani->setText(folder.file("SI123"));
    window->edShraniSHR->setText(folder.file("SH123"));
    // The same window now runs to the end, so the earlier refusals must not leave it blocked.
    window->runAndWait();
    EXPECT_TRUE(window->lastError.isEmpty()) << window->lastError.toStdString();
    EXPECT_EQ(window->shFile, folder.file("SH123!.txt"));
    EXPECT_EQ(window->siFile, folder.file("SI123.txt"));
    QFile sh(window->shFile);
    ASSERT_TRUE(sh.open(QIODevice::ReadOnly));
    // The history was written with the UTF-8 bytes of Š and the copy holds the single byte 8A, so
    // the text is converted and not copied byte by byte. The copy also ends without the source's
    // last line break.
    EXPECT_TRUE(sh.readAll().endsWith("Shranjevanje NEUSPE\x8ANO"));
}

TEST_F(SysCheckWindow, AReportThatCannotBeWrittenIsAnError)
{
    window = std::make_unique<TfmSysCheck>(main.get());
    window->work().setBackupRoots({folder.file("c")});
    // A plain file takes the place of the folder, so the report cannot be created there whatever
    // rights the test runs with.
    folder.write("blocked", "a file where a folder should be");
    window->edShrani->setText(folder.file("blocked/SI123"));
    window->edShraniSHR->setText(folder.file("SH123"));
    window->runAndWait();
    EXPECT_FALSE(window->lastError.isEmpty());
    EXPECT_TRUE(window->siFile.isEmpty());
    EXPECT_FALSE(TakeUnattendedMessages().isEmpty());
}

// SISTEM in a command file, run by the program without a display.
class SistemBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        ASSERT_TRUE(program.copied());
        program.write("MONITOR.INI", "[PL/SQL]\r\n");
        // Empties the folder that stands for drive C. Files from an earlier run would spoil the
        // counts, and the plain file named IZPIS that one test creates would block the other.
        QDir(win::driveFolder(u'C')).removeRecursively();
    }
    batchprogram::RunResult run(const QString &line)
    {
        // Each run logs on by itself, so the command file starts with CONNECT and the tested line
        // follows. Both placeholders are filled by one arg call, so a percent sign in the first
        // text is not replaced again.
        const QString file = work.write(
            "sistem.txt", QStringLiteral("CONNECT TAVN TAVN %1\r\n%2\r\n").arg(standin::demoAlias(), line).toUtf8());
        // The @ before the path hands the program a command file.
        return program.run(work.path(), {u'@' + file});
    }
    batchprogram::Program program;
    TestFolder work;
};

TEST_F(SistemBatch, WritesBothFilesAndEndsZero)
{
    const batchprogram::RunResult r = run("SISTEM C:\\IZPIS\\SISTEM.TXT");
    // The backup copy is marked, yet the status is 0: findings in the results do not fail a batch
    // run.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QDir out(win::driveFolder(u'C') + "/IZPIS");
    EXPECT_EQ(out.entryList({"SH123!.txt"}, QDir::Files).size(), 1) << out.entryList().join(u' ').toStdString();
    // The pattern allows the report with or without "!", since the program is a separate process
    // where the test cannot set the drive space.
    EXPECT_EQ(out.entryList({"SI123*.txt"}, QDir::Files).size(), 1) << out.entryList().join(u' ').toStdString();
}

TEST_F(SistemBatch, AFolderThatCannotBeWrittenFailsTheRun)
{
    QDir().mkpath(win::driveFolder(u'C'));
    // An empty file named IZPIS stands where the output folder should be, so the run cannot write
    // its results.
    QFile f(win::driveFolder(u'C') + "/IZPIS");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const batchprogram::RunResult r = run("SISTEM C:\\IZPIS\\SISTEM.TXT");
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    // The error output has to name the command, so that the failing line of a command file can be
    // found.
    EXPECT_TRUE(r.err.contains("SISTEM")) << r.err.toStdString();
}

} // namespace
