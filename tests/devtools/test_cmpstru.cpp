// The comparison of schema structure texts: block look-up, the table rules (sections, SYS_
// and PK_ lines, changed columns), bodies that differ, the limit of 500 differences and the
// difference file's lines.
#include "BatchProgram.h"
#include "devtools/cmpstruWork.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A structure text from lines, each ended by CR LF.
QString text(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

const QStringList kTable{QStringLiteral("###TABLE#ARTIKLI#"),
                         QStringLiteral("ID NUMBER(10) NOT NULL"),
                         QStringLiteral("NAZIV VARCHAR2(40)"),
                         QStringLiteral("#CON"),
                         QStringLiteral("PK_ARTIKLI P ID"),
                         QStringLiteral("SYS_C0012 C NAZIV"),
                         QStringLiteral("#IND"),
                         QStringLiteral("PK_ARTIKLI ID UNIQUE")};
const QStringList kEnd{QStringLiteral("###END##")};

struct CompareCase {
    const char *what;
    QStringList source;
    QStringList dest;
    QList<TStruDifference> expected;
};

TEST(StructureCompare, FindsTheDifferencesOfTheReferenceBlocks)
{
    const QStringList body{QStringLiteral("###PACKAGE BODY#PCK#"), QStringLiteral("package body pck is"),
                           QStringLiteral("end;")};
    const QList<CompareCase> cases{
        {"identical texts", kTable + kEnd, kTable + kEnd, {}},
        {"a table missing in the current text", kTable + kEnd, kEnd,
         {{QStringLiteral("TABLE"), QStringLiteral("ARTIKLI"), QStringLiteral("DOES NOT EXISTS")}}},
        {"a changed column",
         kTable + kEnd,
         QStringList{QStringLiteral("###TABLE#ARTIKLI#"), QStringLiteral("ID NUMBER(10) NOT NULL"),
                     QStringLiteral("NAZIV VARCHAR2(60)"), QStringLiteral("#CON"), QStringLiteral("PK_ARTIKLI P ID"),
                     QStringLiteral("#IND"), QStringLiteral("PK_ARTIKLI ID")} +
             kEnd,
         {{QStringLiteral("TABLE"), QStringLiteral("ARTIKLI"),
           QStringLiteral("NAZIV VARCHAR2(40)  -->  NAZIV VARCHAR2(60)")}}},
        {"a missing column, constraint and index",
         kTable + kEnd,
         QStringList{QStringLiteral("###TABLE#ARTIKLI#"), QStringLiteral("ID NUMBER(10) NOT NULL"),
                     QStringLiteral("#CON"), QStringLiteral("#IND")} +
             kEnd,
         {{QStringLiteral("TABLE"), QStringLiteral("ARTIKLI"),
           QStringLiteral("NAZIV  DOES NOT EXISTS\r\nCNS:PK_ARTIKLI  DOES NOT EXISTS\r\nIDX:PK_ARTIKLI  DOES NOT EXISTS")}}},
        {"current lines in another order", kTable + kEnd,
         QStringList{QStringLiteral("###TABLE#ARTIKLI#"), QStringLiteral("NAZIV VARCHAR2(40)"),
                     QStringLiteral("ID NUMBER(10) NOT NULL"), QStringLiteral("#CON"), QStringLiteral("#IND"),
                     QStringLiteral("PK_ARTIKLI ID"), QStringLiteral("PK_ARTIKLI P ID")} +
             kEnd,
         {}},
        {"a body that differs", body + kEnd,
         QStringList{QStringLiteral("###PACKAGE BODY#PCK#"), QStringLiteral("package body pck is"),
                     QStringLiteral("  null;"), QStringLiteral("end;")} +
             kEnd,
         {{QStringLiteral("PACKAGE BODY"), QStringLiteral("PCK"), QStringLiteral("NOT EQUAL 27  36")}}},
        {"an index that differs",
         QStringList{QStringLiteral("###INDEX#I_NAZIV#"), QStringLiteral("NAZIV")} + kEnd,
         QStringList{QStringLiteral("###INDEX#I_NAZIV#"), QStringLiteral("NAZIV,ID")} + kEnd,
         {{QStringLiteral("INDEX"), QStringLiteral("I_NAZIV"), QStringLiteral("NAZIV\r\n  -->  NAZIV,ID\r\n")}}},
        {"what only the current text holds is not reported", kEnd, kTable + kEnd, {}},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.what);
        TStructureCompare cmp;
        const TStruComparison r = cmp.compare(text(c.source), text(c.dest));
        EXPECT_EQ(r.end, TStruComparison::Compared);
        ASSERT_EQ(r.differences.size(), c.expected.size());
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(r.differences[i].tip, c.expected[i].tip);
            EXPECT_EQ(r.differences[i].ime, c.expected[i].ime);
            EXPECT_EQ(r.differences[i].napaka, c.expected[i].napaka);
        }
    }
}

TEST(StructureCompare, EmptyTextsAreToldBeforeAnyBlock)
{
    TStructureCompare cmp;
    EXPECT_EQ(cmp.compare(text(kTable + kEnd), QStringLiteral("ab")).end, TStruComparison::EmptyDest);
    EXPECT_EQ(cmp.compare(QStringLiteral("ab"), QStringLiteral("ab")).end, TStruComparison::EmptyDest);
    EXPECT_EQ(cmp.compare(QString(), text(kTable + kEnd)).end, TStruComparison::EmptySource);
}

// n tables of the reference that the current text lacks.
QString missingTables(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("###TABLE#T%1#").arg(i) << QStringLiteral("ID NUMBER");
    return text(lines + kEnd);
}

TEST(StructureCompare, FiveHundredDifferencesAreKeptAndTheNextEndsTheComparison)
{
    TStructureCompare cmp;
    TStruComparison r = cmp.compare(missingTables(500), text(kEnd));
    EXPECT_EQ(r.end, TStruComparison::Compared);
    EXPECT_EQ(r.differences.size(), 500);
    r = cmp.compare(missingTables(501), text(kEnd));
    EXPECT_EQ(r.end, TStruComparison::TooMany);
    EXPECT_EQ(r.differences.size(), 500);
    EXPECT_EQ(r.differences.last().ime, QStringLiteral("T499"));
}

TEST(StructureCompare, AReferenceWithoutCrLfSwitchesToCrForGood)
{
    TStructureCompare cmp;
    const QString source = QStringLiteral("###TABLE#A#\rID NUMBER\rNAZIV CHAR(2)\r###END##\r");
    const QString dest = QStringLiteral("###TABLE#A#\rID NUMBER\rNAZIV CHAR(3)\r###END##\r");
    const TStruComparison r = cmp.compare(source, dest);
    ASSERT_EQ(r.differences.size(), 1);
    EXPECT_EQ(r.differences[0].napaka, QStringLiteral("NAZIV CHAR(2)  -->  NAZIV CHAR(3)"));
    EXPECT_EQ(cmp.lineBreak(), QStringLiteral("\r"));
}

TEST(StructureCompare, DifferenceFileAndGridLines)
{
    const QList<TStruDifference> d{{QStringLiteral("TABLE"), QStringLiteral("A"), QStringLiteral("X\r\nY")},
                                   {QStringLiteral("VIEW"), QStringLiteral("B"), QStringLiteral("NOT EQUAL 1  2")}};
    EXPECT_EQ(TStructureCompare::differenceLines({QStringLiteral("HEAD")}, d),
              (QStringList{QStringLiteral("HEAD"), QStringLiteral("TABLE A  "), QStringLiteral("      X"),
                           QStringLiteral("      Y"), QStringLiteral("VIEW B  "), QStringLiteral("      NOT EQUAL 1  2")}));
    EXPECT_EQ(TStructureCompare::firstLine(d[0].napaka), QStringLiteral("X ....."));
    EXPECT_EQ(TStructureCompare::firstLine(d[1].napaka), QStringLiteral("NOT EQUAL 1  2"));
    EXPECT_EQ(TStructureCompare::headerType(QStringLiteral("###PACKAGE BODY#PCK# more")), QStringLiteral("PACKAGE BODY"));
    EXPECT_EQ(TStructureCompare::headerName(QStringLiteral("###PACKAGE BODY#PCK# more")), QStringLiteral("PCK"));
}

TEST(StructureSource, TheServerWritesTheBlocksOfAnOwnersTables)
{
    if (!standin::available())
        GTEST_SKIP() << "no stand-in server";
    TOracleSession session;
    oratest::logOn(session);
    oratest::admin("drop table if exists tavn.cs_artikli");
    oratest::admin("create table tavn.cs_artikli (id numeric(10) not null, naziv varchar(40), "
                   "constraint pk_cs_artikli primary key (id))");
    oratest::admin("alter table tavn.cs_artikli owner to \"TAVN\"");
    TStructureSource source(&session);
    const QStringList lines = source.create(QStringLiteral("TAVN"), QStringLiteral("CS_%"), QStringLiteral("TABLE"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("###TABLE#CS_ARTIKLI#"), QStringLiteral("ID NUMBER(10,0) NOT NULL"),
                                  QStringLiteral("NAZIV VARCHAR2(40)"), QStringLiteral("#CON"),
                                  QStringLiteral("PK_CS_ARTIKLI P ID"), QStringLiteral("#IND"),
                                  QStringLiteral("PK_CS_ARTIKLI ID UNIQUE"), QStringLiteral("###END##")}));
    // The lines are handed out once.
    EXPECT_EQ(source.nextLine(), QStringLiteral("NULL"));
}

// COMPARE in a command file: the current structure of TAVN's tables is written to the second
// file and the differences from the reference to the difference file.
TEST(StructureCompareBatch, WritesTheCurrentStructureAndTheDifferences)
{
    if (!standin::available())
        GTEST_SKIP() << "no stand-in server";
    batchprogram::Program program;
    ASSERT_TRUE(program.copied());
    const QString folder = QDir::homePath() + QStringLiteral("/tavrelo/c/CMP");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    TestFolder work;
    QFile ref(folder + QStringLiteral("/REF.SFG"));
    ASSERT_TRUE(ref.open(QIODevice::WriteOnly));
    ref.write("###TABLE#CS_NOWHERE#\r\nID NUMBER\r\n###END##\r\n");
    ref.close();
    const QString file = work.write(
        QStringLiteral("cmp.txt"),
        QStringLiteral("CONNECT TAVN TAVN %1\r\nOWNER TAVN\r\nCOMPARE C:\\CMP\\REF.SFG C:\\CMP\\CUR.SFG C:\\CMP\\R.TXT\r\n")
            .arg(standin::demoAlias())
            .toUtf8());
    const batchprogram::RunResult r = program.run(work.path(), {u'@' + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QString current = QString::fromUtf8(readBytes(folder + QStringLiteral("/CUR.SFG")));
    EXPECT_TRUE(current.startsWith(QStringLiteral("###TABLE#"))) << current.left(200).toStdString();
    EXPECT_TRUE(current.endsWith(QStringLiteral("###END##\r\n")));
    const QStringList diffs = QDir(folder).entryList({QStringLiteral("DF*")});
    ASSERT_EQ(diffs.size(), 1) << QDir(folder).entryList().join(u' ').toStdString();
    const QString text = QString::fromUtf8(readBytes(folder + u'/' + diffs.first()));
    EXPECT_TRUE(text.contains(QStringLiteral("TABLE CS_NOWHERE  \r\n      DOES NOT EXISTS\r\n"))) << text.toStdString();
}

} // namespace

