#pragma once
// An unattended upgrade run by the program itself: a copy of tavr_sql, a work folder with the
// script file and a command file that logs on to the stand-in and runs it, the program
// started, killed or run to its end, and the script's rows and target table read back.
#include "ProgramFolderTest.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <gtest/gtest.h>

class UpgradeRun : public ProgramFolderTest {
protected:
    void SetUp() override { programFolder->write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\n"); }

    // The script file <name>.sql (unless empty) and a command file that logs on and runs it.
    QString upgrade(const QString &name, const QString &script)
    {
        if (!script.isEmpty())
            work.write(name + QStringLiteral(".sql"), script.toUtf8());
        return u'@'
               + work.write(name + QStringLiteral(".txt"), QStringLiteral("CONNECT TAVN TAVN %1\r\nSCRIPT %2 \"%3\"\r\n")
                                                               .arg(standin::demoAlias(), name, work.path())
                                                               .toUtf8());
    }

    void start(QProcess &p, const QString &commandFile)
    {
        ASSERT_TRUE(programFolder->start(p, work.path(), {commandFile}));
    }

    batchprogram::RunResult run(const QString &commandFile) { return programFolder->run(work.path(), {commandFile}); }

    static void killNow(QProcess &p)
    {
        p.kill(); // SIGKILL
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    }

    // How many rows of the script are in the state.
    static QString rows(const QString &script, const QString &state)
    {
        return oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = '%1' and "
                                             "script_stat = '%2'")
                                  .arg(script, state));
    }

    // Inserts of the numbers from to to into the table, one statement each.
    static QString inserts(const QString &table, int from, int to)
    {
        QString s;
        for (int i = from; i <= to; ++i)
            s += QStringLiteral("insert into %1 values (%2)\r\n/\r\n").arg(table).arg(i);
        return s;
    }

    // Every insert of the script is in the table of TAVN exactly once.
    static void eachInsertOnce(const QString &table, int inserts)
    {
        const QString from = QStringLiteral(" from tavn.") + table;
        EXPECT_EQ(oratest::admin(QStringLiteral("select count(*)") + from), QString::number(inserts));
        EXPECT_EQ(oratest::admin(QStringLiteral("select count(distinct id)") + from), QString::number(inserts));
        EXPECT_EQ(oratest::admin(QStringLiteral("select max(id)") + from), QString::number(inserts));
    }

    TestFolder work;
};

