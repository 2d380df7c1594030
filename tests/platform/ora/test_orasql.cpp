// orasql, the developers' command-line tool, run as a process against the stand-in server.
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun orasql(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tools/orasql/orasql"),
            QStringList{QStringLiteral("-d"), standin::demoAlias(), QStringLiteral("-u"), QStringLiteral("TAVN/TAVN")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(Orasql, RowsOutBindsAndErrors)
{
    ToolRun r = orasql({QStringLiteral("-b"), QStringLiteral("x=21"), QStringLiteral("select :x * 2 d, 'a  ' s from dual")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("D\tS\n42\ta\n:X = 21\n"));

    r = orasql({QStringLiteral("-b"), QStringLiteral("a=x"), QStringLiteral("begin :r := :a || 'y'; end;")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(":R = xy\n"))) << r.out.toStdString();

    r = orasql({QStringLiteral("select *\n from no_such_table")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("ORA-00942: table or view does not exist\nat line 2, position 7\n"));

    r = orasql({QStringLiteral("--translate"), QStringLiteral("select a from t minus select '' from dual")});
    EXPECT_EQ(r.out, QStringLiteral("select a from t EXCEPT select NULL from dual\n"));

    // a text the adapter refuses: Oracle's error, and the tool carries on
    r = orasql({QStringLiteral("--translate"), QStringLiteral("select * from t where j is json")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("ORA-03001: unimplemented feature\nat line 1, position 25\n"));
}

TEST(Orasql, ScriptFile)
{
    TestFolder dir;
    const QString script = dir.path() + QStringLiteral("/s.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("create table t_script (a number);\ninsert into t_script values (1);\n"
            "begin\n  insert into t_script values (2);\nend;\n/\nselect count(*) n from t_script;\n"
            "drop table t_script;\n");
    f.close();
    const ToolRun r = orasql({QStringLiteral("-f"), script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("N\n2\n"))) << r.out.toStdString();
}

TEST(Orasql, BadCommandLine)
{
    QProcess p;
    p.start(qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tools/orasql/orasql"), {QStringLiteral("-x")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().startsWith("usage: orasql"));
}

} // namespace
