// The comparison of schema structure texts: block look-up, the table rules (sections, SYS_
// and PK_ lines, changed columns), bodies that differ, the limit of 500 differences and the
// difference file's lines.
#include "BatchProgram.h"
#include "ToolWindowTestSupport.h"
#include "common/MonitorIni.h"
#include "devtools/cmpstru.h"
#include "devtools/cmpstruWork.h"
#include "shell/Main.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStringList>
#include <QToolButton>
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

// The window as a person meets it: its File menu shows each page as the buttons do and its
// Exit closes it, in either language; the compare page has its print button; the buttons stay
// at the top of the window whether a page shows or not.
TEST(StructureCompareWindow, MenuShowsThePagesAndTheButtonsStayAtTheTop)
{
    const struct {
        const char *language;
        QStringList captions;
    } cases[] = {
        {"ANG", {"&File", "Show Original", "Show Current", "Create ", "&Compare", "&Exit"}},
        {"SLO", {"Datoteka", "Prikaži primerjalno shemo", "Prikaži trenutno shemo", "Kreiraj shemo", "Primerjaj", "&Izhod"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        TestFolder folder;
        monitorini::setWorkbenchPath(folder.file(QStringLiteral("MONITOR.INI")));
        TfmMain main;
        main.currLanguage = QString::fromLatin1(c.language);
        QPointer<TfmCmpStru> w = new TfmCmpStru(&main);
        w->resize(900, 600);
        toolwindowtest::showActive(w);
        const auto *bar = w->findChild<QMenuBar *>();
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->actions().size(), 1);
        QStringList captions{bar->actions().first()->text()};
        for (const QAction *a : w->mmFIle->actions())
            if (!a->isSeparator())
                captions << a->text();
        EXPECT_EQ(captions, c.captions);

        const int buttonsTop = w->spCreate->mapTo(w.data(), QPoint()).y();
        EXPECT_LT(buttonsTop, w->height() / 10);
        const struct {
            QAction *item;
            QWidget *page;
            QString kind;
        } pages[] = {{w->mmOpenSource, w->tabSource, w->nizSrc},
                     {w->mmOpenDestinationFile, w->tabDest, w->nizDest},
                     {w->mmCreate, w->TabCreateSource, w->nizCrSrc},
                     {w->mmCompare, w->TabCompare, w->nizCmp}};
        for (const auto &p : pages) {
            p.item->trigger();
            EXPECT_TRUE(w->pcCmp->isVisible());
            EXPECT_EQ(w->pcCmp->currentWidget(), p.page);
            EXPECT_EQ(w->laKind->text(), p.kind);
            QTRY_COMPARE_WITH_TIMEOUT(w->spCreate->mapTo(w.data(), QPoint()).y(), buttonsTop, kConditionWaitMs);
        }
        EXPECT_TRUE(w->sbPrint->isVisible());
        toolwindowtest::snapshot(w, c.language == QLatin1String("SLO") ? "compare_slovenian" : "compare");
        w->pcCmp->hide();
        QApplication::processEvents();
        EXPECT_EQ(w->spCreate->mapTo(w.data(), QPoint()).y(), buttonsTop);
        toolwindowtest::snapshot(w, "compare_no_page");
        w->mmExit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kConditionWaitMs);
        monitorini::setWorkbenchPath(QString());
    }
}

} // namespace
