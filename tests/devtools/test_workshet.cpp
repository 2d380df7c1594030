// The SQL worksheet: the rules of a statement's preparation and of the error display as a
// table of cases, and the window run offscreen on the stand-in: queries read page by page,
// describes, edits through Commit and Rollback, statements with their rows, compile errors
// and DBMS_OUTPUT, break and closing mid-run, an own session, the explain plan and the
// statistics.
#include "WorkSheetTestSupport.h"
#include "devtools/DevtoolsWindows.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/ora/OracleQuery.h"
#include "shell/WindowRegistry.h"
#include "shell/connect.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <functional>

using worksheettest::WorkSheetTest;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One text as typed and the text expected after cleaning. Both are read as UTF-8, and an empty
// expectation means that nothing is left to run.
struct CleanCase {
    const char *text;
    const char *cleaned;
};

class Cleaning : public ::testing::TestWithParam<CleanCase> {};

// Cleaning cuts leading lines that are blank or hold a comment up to their CR LF, and leaves the
// rest as typed: "--a\r\n  --b\r\n\r\nupdate t set a=1;\r\n" loses three lines but keeps its own
// semicolon and last line end. A leading tab, a bare line feed, a block comment and a comment
// behind the statement all stay.
TEST_P(Cleaning, RemovesBlanksEmptyLinesAndCommentLinesAtTheStart)
{
    EXPECT_EQ(TWorkSheetWork::cleanStatement(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().cleaned));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Cleaning,
    ::testing::Values(CleanCase{"  \r\n-- comment\r\nselect 1 from dual", "select 1 from dual"},
                      CleanCase{"--a\r\n  --b\r\n\r\nupdate t set a=1;\r\n", "update t set a=1;\r\n"},
                      CleanCase{"\tselect 1", "\tselect 1"}, CleanCase{"/* c */ select 1", "/* c */ select 1"},
                      CleanCase{"\nselect 1", "\nselect 1"}, CleanCase{"-- only a comment", ""},
                      CleanCase{"   \r\n  ", ""}, CleanCase{"select 1 -- tail\r\n", "select 1 -- tail\r\n"}));

struct ClassCase {
    const char *cleaned;
    TSheetStatement::Kind kind;
    // The letter names the one lXxx flag that must be true. An empty text asks for all four to be
    // false, as for a begin block or a describe.
    const char *flag; // S, I, U, D or empty
    const char *owner;
    const char *table;
};

class Classification : public ::testing::TestWithParam<ClassCase> {};

// All four flags are compared for every case, so a statement that sets its own flag and a second
// one as well fails here too.
TEST_P(Classification, DecidesGridOrStatementAndTheDescribedTable)
{
    const ClassCase &c = GetParam();
    const TSheetStatement st = TWorkSheetWork::classify(QString::fromUtf8(c.cleaned));
    EXPECT_EQ(st.kind, c.kind);
    const QString flag = QString::fromUtf8(c.flag);
    EXPECT_EQ(st.lSelect, flag == u"S");
    EXPECT_EQ(st.lInsert, flag == u"I");
    EXPECT_EQ(st.lUpdate, flag == u"U");
    EXPECT_EQ(st.lDelete, flag == u"D");
    EXPECT_EQ(st.owner, QString::fromUtf8(c.owner));
    EXPECT_EQ(st.table, QString::fromUtf8(c.table));
}

// The first word decides, whatever its case. A query that starts with "with" or a parenthesis
// counts as a statement, so its result does not go to the grid. For a describe, the name is put in
// upper case and split at the dot, and text on the next line is dropped: "desc scott.emp" gives
// SCOTT and EMP. A "desc " with no name gives Nothing, the same as an empty text.
INSTANTIATE_TEST_SUITE_P(
    Statements, Classification,
    ::testing::Values(ClassCase{"select * from emp", TSheetStatement::Query, "S", "", ""},
                      ClassCase{"SeLeCt 1 from dual", TSheetStatement::Query, "S", "", ""},
                      ClassCase{"with a as (select 1 x from dual) select * from a", TSheetStatement::Statement, "", "", ""},
                      ClassCase{"(select 1 from dual)", TSheetStatement::Statement, "", "", ""},
                      ClassCase{"insert into t values (1)", TSheetStatement::Statement, "I", "", ""},
                      ClassCase{"update t set a=1", TSheetStatement::Statement, "U", "", ""},
                      ClassCase{"delete t", TSheetStatement::Statement, "D", "", ""},
                      ClassCase{"begin null; end;", TSheetStatement::Statement, "", "", ""},
                      ClassCase{"desc scott.emp", TSheetStatement::Describe, "", "SCOTT", "EMP"},
                      ClassCase{"DESC   emp\r\nnext line", TSheetStatement::Describe, "", "", "EMP"},
                      ClassCase{"desc emp;", TSheetStatement::Describe, "", "", "EMP;"},
                      ClassCase{"describe emp", TSheetStatement::Describe, "", "", "IBE EMP"},
                      ClassCase{"desc o'x", TSheetStatement::Describe, "", "", "O'X"},
                      ClassCase{"desc ", TSheetStatement::Nothing, "", "", ""},
                      ClassCase{"", TSheetStatement::Nothing, "", "", ""}));

TEST(WorkSheetRules, DescribeQueryTakesOwnerAndTableAsBinds)
{
    const TSheetStatement st = TWorkSheetWork::classify(QStringLiteral("desc scott.emp"));
    EXPECT_TRUE(st.text.contains(QStringLiteral("owner=:lastnik and table_name=:tabela order by column_id")));
    const TSheetStatement own = TWorkSheetWork::classify(QStringLiteral("desc emp"));
    // Without an owner the query uses the session's user in place of the owner bind. The table
    // name must not stand in the text: it goes in as a bind, which is why a name with a quote such
    // as o'x cannot break the query.
    EXPECT_TRUE(own.text.contains(QStringLiteral("owner=user and table_name=:tabela")));
    EXPECT_FALSE(own.text.contains(QStringLiteral("EMP")));
}

// The position counts from 1 within the line. The marker is the line of blanks and stars to print
// below it.
struct MarkerCase {
    const char *line;
    int position;
    const char *marker;
};

class Marker : public ::testing::TestWithParam<MarkerCase> {};

// The marker has position - 1 blanks, then stars for the word that begins there. In "select a,b
// from t" position 8 is the a, so 7 blanks and one star, as the comma ends the word.
TEST_P(Marker, StandsUnderTheWordAtThePosition)
{
    EXPECT_EQ(TWorkSheetWork::errorMarker(QString::fromUtf8(GetParam().line), GetParam().position),
              QString::fromUtf8(GetParam().marker));
}

// Comma, plus sign, parenthesis and blank all end a word. Position 5 in "ab" lies behind the end
// of the line, so 4 blanks come out and no star. The word of 26 letters shows that the number of
// stars is capped below the word's length.
INSTANTIATE_TEST_SUITE_P(
    Lines, Marker,
    ::testing::Values(MarkerCase{"select a,b from t", 8, "       *"}, MarkerCase{"  from nothere x", 8, "       *******"},
                      MarkerCase{"x := f(a)", 6, "     *"}, MarkerCase{"ab", 5, "    "},
                      MarkerCase{"select abcdefghijklmnopqrstuvwxyz from t", 8, "       *******************"},
                      MarkerCase{"a+b", 1, "*"}));

TEST(WorkSheetRules, ErrorLinesEchoTheEditorWithTheMarkerAndSplitTheMessage)
{
    const QStringList editor{QStringLiteral("select id"), QStringLiteral("select a,b from t"), QStringLiteral("end")};
    EXPECT_EQ(TWorkSheetWork::errorLines(editor, 2, 8, QStringLiteral("ORA-1\nmore")),
              (QStringList{QStringLiteral("select id"), QStringLiteral("select a,b from t"), QStringLiteral("       *"),
                           QStringLiteral("end"), QString(), QStringLiteral("ORA-1"), QString(), QStringLiteral("more")}));
    EXPECT_EQ(TWorkSheetWork::errorLines(editor, 0, 0, QStringLiteral("A\n")), (QStringList{QStringLiteral("A"), QString()}));
    EXPECT_EQ(TWorkSheetWork::errorLines(editor, 0, 0, QStringLiteral("B")), (QStringList{QString(), QStringLiteral("B")}));
}

TEST(WorkSheetRules, ElapsedTimeShowsHoursAndMinutesOnlyWhenNeeded)
{
    // The time comes in milliseconds and the second argument asks for them to be shown. They are
    // padded to two digits at least, so 7 shows as 07 but 123 stays whole. 65'123 is 1 minute, 5
    // seconds and 123. Once there are hours the minutes show even at zero, as in 01:00:02.
    EXPECT_EQ(TWorkSheetWork::elapsedText(5'000, false), QStringLiteral("05"));
    EXPECT_EQ(TWorkSheetWork::elapsedText(5'007, true), QStringLiteral("05:07"));
    EXPECT_EQ(TWorkSheetWork::elapsedText(65'123, true), QStringLiteral("01:05:123"));
    EXPECT_EQ(TWorkSheetWork::elapsedText(3'600'000 + 2'000, false), QStringLiteral("01:00:02"));
}

// ---- Runs on the stand-in -------------------------------------------------------------------

class WorkSheetRun : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // here. Without this the statements below would run although the test is already skipped.
        if (IsSkipped())
            return;
        oratest::adminOnce("create table tavn.ws_rows (id numeric, name varchar(30))");
        // A thousand rows make ten pages of 100, enough for the paging tests to tell a partly read
        // result from a complete one. The tests here only read this table.
        oratest::adminOnce("insert into tavn.ws_rows select g, 'row ' || g from generate_series(1, 1000) g");
        oratest::adminOnce("create table tavn.ws_edit (id numeric, name varchar(30))");
        // The worksheet works as TAVN, so that user must own the tables to change them. The quotes
        // keep the name in upper case, which PostgreSQL would otherwise fold to lower case.
        oratest::adminOnce("alter table tavn.ws_rows owner to \"TAVN\"");
        oratest::adminOnce("alter table tavn.ws_edit owner to \"TAVN\"");
        // Some tests commit changes to ws_edit, such as the names zwei and kept. Its rows are
        // therefore put back before every test, and the expected ids, names and count of 3 hold in
        // any order of tests.
        oratest::admin(QStringLiteral("delete from tavn.ws_edit"));
        oratest::admin(QStringLiteral("insert into tavn.ws_edit values (1, 'one'), (2, 'two'), (3, 'three')"));
    }
    // Names the response page in front. The tests compare object names rather than indexes, so
    // moving the pages around does not upset them.
    static QString page(TfmWorkSheet *ws) { return ws->pcResp->currentWidget()->objectName(); }
    // Reads the first value of a query in a new TAVN session. That session sees committed data
    // only, so a change still open in the worksheet's transaction reads as the old value here.
    // This is how the tests tell a posted edit from a committed one.
    static QString other(const QString &sql)
    {
        TOracleSession s;
        oratest::logOn(s, QStringLiteral("TAVN"));
        return oratest::firstValue(s, sql);
    }
};

TEST_F(WorkSheetRun, QueryFillsTheGridOnlyWithThePagesRead)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("  \n-- the rows\nselect id, name from ws_rows order by id"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespGrid"));
    // One page of 100 rows is read, not the 1000 of the table. The last row of the page, index 99,
    // is row 100.
    EXPECT_EQ(ws->quDynWork->recordCount(), 100);
    EXPECT_FALSE(ws->quDynWork->allRowsFetched());
    EXPECT_EQ(ws->quDynWork->text(99, 1), QStringLiteral("row 100"));
    EXPECT_FALSE(ws->spExe->isChecked());
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
    EXPECT_TRUE(ws->laTime->text().count(u':') >= 1);
    // Reaching the bottom asks for more rows, and the two checks below bound the result: more than
    // the first page, but not yet the whole table.
    ws->dbgSelect->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(ws->quDynWork->recordCount(), 100);
    EXPECT_LT(ws->quDynWork->recordCount(), 1000);
}

// Ctrl+End in the grid reads every row and shows the last ones: a column sized by the values of
// the first rows widens to show the longer values of the rows shown, none of them cut.
TEST_F(WorkSheetRun, CtrlEndWidensAColumnToTheLongestValueShown)
{
    TfmWorkSheet *ws = open();
    ws->resize(900, 700);
    // Cubes make the last values much longer than those of the first page: 100 gives 1000000 with
    // 7 digits, 1000 gives 1000000000 with 10. A width taken from the first page is too small for
    // the end of the table.
    run(ws, QStringLiteral("select id * id * id n, name from ws_rows order by id"));
    TThemedDBGrid *grid = ws->dbgSelect;
    const QFontMetrics metrics = grid->fontMetrics();
    // Qt's item views leave the focus frame margin plus one pixel on either side of the text, so a
    // cell needs twice that on top of the width of its text.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const auto fits = [&](int row) {
        return grid->columnWidth(0) >= metrics.horizontalAdvance(ws->quDynWork->text(row, 0)) + margins;
    };
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(ws->quDynWork->allRowsFetched(), kConditionWaitMs);
    const int last = ws->quDynWork->recordCount() - 1;
    ASSERT_EQ(ws->quDynWork->text(last, 0), QString::number(qlonglong(last + 1) * (last + 1) * (last + 1)));
    // Row 0 at the top would mean that the grid has not scrolled yet. The loop below starts from
    // the first visible row, so checking earlier would look at the wrong rows.
    QTRY_VERIFY_WITH_TIMEOUT(grid->rowAt(0) > 0, kConditionWaitMs);
    for (int row = grid->rowAt(0); row <= last; ++row)
        EXPECT_TRUE(fits(row)) << ws->quDynWork->text(row, 0).toStdString() << " in " << grid->columnWidth(0);
    toolwindowtest::snapshot(ws, "worksheet_ctrl_end");
}

TEST_F(WorkSheetRun, DescribeListsTheColumnsOfTheNamedTable)
{
    TfmWorkSheet *ws = open();
    struct Case {
        QString text;
        int rows;
    };
    // A name that matches no table is not an error: the describe runs and fills the grid with no
    // rows. The semicolon belongs to the name, so "ws_rows;" finds nothing. The quoted names would
    // fail as SQL errors if they were put into the text of the query.
    const QList<Case> cases{{QStringLiteral("desc ws_rows"), 2},
                            {QStringLiteral("DESC tavn.ws_rows"), 2},
                            {QStringLiteral("desc ws_rows;"), 0},
                            {QStringLiteral("desc o'x"), 0},
                            {QStringLiteral("desc faktur.o'x"), 0}};
    for (const Case &c : cases) {
        run(ws, c.text);
        // The text of the error page goes into the failure message, since that page tells why the
        // grid did not come up.
        EXPECT_EQ(page(ws), QStringLiteral("TabRespGrid")) << c.text.toStdString() << ws->meRespError->toPlainText().toStdString();
        EXPECT_EQ(ws->quDynWork->recordCount(), c.rows) << c.text.toStdString();
    }
    run(ws, QStringLiteral("desc ws_rows"));
    EXPECT_EQ(ws->quDynWork->text(0, 0), QStringLiteral("ID"));
    EXPECT_EQ(ws->quDynWork->text(1, 0), QStringLiteral("NAME"));
    // The length shown for NAME is the 30 of varchar(30) in the table made by SetUp.
    EXPECT_EQ(ws->quDynWork->text(1, 2), QStringLiteral("30"));
}

TEST_F(WorkSheetRun, RowidEditLandsOnlyThroughCommitAndRollbackDiscardsIt)
{
    TfmWorkSheet *ws = open();
    // The rowid in the select list identifies the row to write back, which is what makes the
    // result editable.
    run(ws, QStringLiteral("select rowid, id, name from ws_edit order by id"));
    ASSERT_EQ(page(ws), QStringLiteral("TabRespGrid")) << ws->meRespError->toPlainText().toStdString();
    ASSERT_TRUE(ws->quDynWork->cachedUpdates());
    ASSERT_TRUE(ws->quDynWork->setCurrentRow(1));
    ws->quDynWork->edit();
    // Starting the edit is enough to enable Commit, even before a value has changed or been
    // posted.
    EXPECT_TRUE(ws->btCommit->isEnabled());
    ws->quDynWork->setFieldValue(QStringLiteral("NAME"), QStringLiteral("zwei"));
    ws->quDynWork->post();
    // Posting keeps the change in the cached updates, so another session still reads the old
    // value. It reads the new one only after the click on Commit.
    EXPECT_EQ(other(QStringLiteral("select name from ws_edit where id=2")), QStringLiteral("two"));
    QTest::mouseClick(ws->btCommit, Qt::LeftButton);
    EXPECT_EQ(other(QStringLiteral("select name from ws_edit where id=2")), QStringLiteral("zwei"));
    EXPECT_FALSE(ws->btCommit->isEnabled());

    ASSERT_TRUE(ws->quDynWork->setCurrentRow(2));
    ws->quDynWork->edit();
    ws->quDynWork->setFieldValue(QStringLiteral("NAME"), QStringLiteral("drei"));
    ws->quDynWork->post();
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
    EXPECT_FALSE(ws->btRollback->isEnabled());
    EXPECT_EQ(other(QStringLiteral("select name from ws_edit where id=3")), QStringLiteral("three"));
    // Rollback has to empty the cached updates as well as end the transaction. An edit left in the
    // cache could still be written by a later Commit.
    EXPECT_FALSE(ws->quDynWork->updatesPending());
}

TEST_F(WorkSheetRun, ClobCellShowsAsMemoOpensTheViewerAndItsEditIsCommitted)
{
    oratest::adminOnce("create table tavn.ws_memo (id numeric, body text)");
    oratest::adminOnce("alter table tavn.ws_memo owner to \"TAVN\"");
    oratest::admin(QStringLiteral("delete from tavn.ws_memo"));
    oratest::admin(QStringLiteral("insert into tavn.ws_memo values (1, 'first memo'), (2, null)"));
    QStringList viewed;
    // The viewer is a static hook shared by all worksheets. Here it just notes the field it was
    // asked to show, so that no viewer window opens.
    TfmWorkSheet::blobViewer() = [&](TfmWorkSheet *, const QString &field) { viewed << field; };
    struct ViewerReset {
        // The hook holds a reference to the local list, so it must be cleared before that list is
        // gone. The reset object is declared after the list and thus destroyed first, also when an
        // ASSERT leaves the test early.
        ~ViewerReset() { TfmWorkSheet::blobViewer() = nullptr; }
    } reset;

    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select rowid, id, body from ws_memo order by id"));
    ASSERT_EQ(page(ws), QStringLiteral("TabRespGrid")) << ws->meRespError->toPlainText().toStdString();
    TOracleDataSet *ds = ws->quDynWork;
    const int body = ds->fieldIndex(QStringLiteral("BODY"));
    ASSERT_EQ(ds->fieldKind(body), ora::FieldKind::Memo);
    // The grid shows a mark for a memo with content and nothing for a null, while text() gives the
    // content itself.
    EXPECT_EQ(ds->data(ds->index(0, body), Qt::DisplayRole).toString(), QStringLiteral("(MEMO)"));
    EXPECT_EQ(ds->data(ds->index(1, body), Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(ds->text(0, body), QStringLiteral("first memo"));

    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    if (!dir.isEmpty())
        ws->grab().save(dir + QStringLiteral("/worksheet_memo.png"));

    // A click on the memo's title shows its text in the memo below the grid.
    QHeaderView *titles = ws->dbgSelect->horizontalHeader();
    // Five pixels into the section hits the title itself, clear of the handle at its edge that
    // resizes the column.
    const QPoint title(titles->sectionViewportPosition(body) + 5, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);
    ASSERT_TRUE(ws->dbmMemo->isVisible());
    EXPECT_EQ(ws->dbmMemo->toPlainText(), QStringLiteral("first memo"));
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);

    // A double click on the memo cell opens the viewer; one on a number cell does not.
    QTableView *grid = ws->dbgSelect;
    auto doubleClick = [&](int row, int col) {
        const QRect cell = grid->visualRect(ds->index(row, col));
        // As the window system sends it: a click, then the double click and its release.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    };
    doubleClick(0, ds->fieldIndex(QStringLiteral("ID")));
    EXPECT_TRUE(viewed.isEmpty());
    doubleClick(0, body);
    EXPECT_EQ(viewed, QStringList{QStringLiteral("BODY")});
    // The double click may have left an in-place editor with the focus. Escape closes it, and the
    // cancel below drops any edit it began on row 0, so that the next edit starts from a clean
    // state on the other row.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != grid)
        QTest::keyClick(editor, Qt::Key_Escape);
    ds->cancel();

    // The cell edited as the grid's editor writes it, then committed.
    QString text;
    // The piece has 10 characters, so 600 of them make the 6000. In UTF-8 that is 7800 bytes
    // because of the three Slovenian letters, more than the 4000 bytes of a usual VARCHAR2, so the
    // text has to travel as a real CLOB.
    while (text.size() < 6000)
        text += QStringLiteral("Zapis čšž ");
    ASSERT_TRUE(ds->setData(ds->index(1, body), text, Qt::EditRole));
    ds->post();
    EXPECT_EQ(ds->data(ds->index(1, body), Qt::DisplayRole).toString(), QStringLiteral("(MEMO)"));
    ASSERT_TRUE(ws->btCommit->isEnabled());
    QTest::mouseClick(ws->btCommit, Qt::LeftButton);
    EXPECT_EQ(other(QStringLiteral("select body from ws_memo where id = 2")), text);
    // The neighbouring row must keep its text, which shows that the update found its row by the
    // rowid.
    EXPECT_EQ(other(QStringLiteral("select body from ws_memo where id = 1")), QStringLiteral("first memo"));
}

TEST_F(WorkSheetRun, StatementsShowTheirRowsProcessed)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("update ws_edit set name = name"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespSQL"));
    // The update sets the names to themselves, yet all 3 rows count as processed and a transaction
    // is open, hence the enabled Commit.
    EXPECT_TRUE(ws->meRespSQL->toPlainText().contains(QStringLiteral("3 rows processed")));
    EXPECT_TRUE(ws->btCommit->isEnabled());
    run(ws, QStringLiteral("delete from ws_edit where id = 1"));
    EXPECT_TRUE(ws->meRespSQL->toPlainText().contains(QStringLiteral("1 rows processed")));
    // One rollback undoes both the update and the delete, as they ran in the same transaction. The
    // other session then counts 3 rows again.
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
    EXPECT_EQ(other(QStringLiteral("select count(*) from ws_edit")), QStringLiteral("3"));
    run(ws, QStringLiteral("with a as (select 1 x from dual) select * from a"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespSQL"));
    // This query runs as a plain statement, with no insert, update or delete flag, so the output
    // gives no count of rows.
    EXPECT_FALSE(ws->meRespSQL->toPlainText().contains(QStringLiteral("rows processed")));
}

TEST_F(WorkSheetRun, FailedCreateListsTheErrorsOfTheChangedUnit)
{
    TfmWorkSheet *ws = open();
    // Creating the procedure does not fail as a statement; it leaves an invalid unit. The
    // assignment to an undeclared name gives the PLS-00201 that the error page has to fetch
    // separately.
    run(ws, QStringLiteral("create or replace procedure ws_bad is\nbegin\n  ws_undeclared := 1;\nend;"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespError"));
    const QStringList lines = ws->meRespError->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 2) << ws->meRespError->toPlainText().toStdString();
    EXPECT_TRUE(lines[0].contains(u'/')) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("PLS-00201"))) << lines[1].toStdString();
    // Its errors would count for the statements that follow within the same second.
    run(ws, QStringLiteral("drop procedure ws_bad"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespSQL")) << ws->meRespError->toPlainText().toStdString();
}

TEST_F(WorkSheetRun, DbmsOutputLinesFollowTheRun)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("begin\n  dbms_output.put_line('hello');\n  dbms_output.put_line('world');\nend;"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespSQL")) << ws->meRespError->toPlainText().toStdString();
    const QString out = ws->meRespSQL->toPlainText();
    // The lines come in the order they were written, one below the other, once the block has
    // ended.
    EXPECT_TRUE(out.contains(QStringLiteral("hello\nworld"))) << out.toStdString();
}

TEST_F(WorkSheetRun, ErrorIsMarkedUnderTheFailingWord)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select id\n  from ws_nothere x"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespError"));
    const QStringList lines = ws->meRespError->toPlainText().split(u'\n');
    // Two editor lines, the marker and the empty line come before the message, so the page has at
    // least 5 lines.
    ASSERT_GE(lines.size(), 5) << ws->meRespError->toPlainText().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("select id"));
    EXPECT_EQ(lines[1], QStringLiteral("  from ws_nothere x"));
    // In "  from ws_nothere x" the table name begins at position 8 and has 10 letters: 7 blanks,
    // then 10 stars.
    EXPECT_EQ(lines[2], QStringLiteral("       **********"));
    EXPECT_TRUE(ws->meRespError->toPlainText().contains(QStringLiteral("ORA-00942")));
}

TEST_F(WorkSheetRun, BreakStopsTheStatementAndLeavesTheFormIdle)
{
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("begin\n  for i in 1..2000000000 loop\n    null;\n  end loop;\nend;"));
    // Starts the run with the key and does not wait for it, as the test has to act while the loop
    // is still going.
    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->running());
    // The same button starts and breaks a run, and its hint tells which of the two a click would
    // do.
    EXPECT_EQ(ws->spExe->toolTip(), ws->nizSpExeHintBreak);
    EXPECT_EQ(toolwindowtest::overrideShape(), Qt::WaitCursor);
    // Gives the block time to be at work in the database, so that the break meets a running
    // statement and not one still being sent.
    QTest::qWait(300);
    QTest::keyClick(ws->meWork, Qt::Key_F9); // does nothing while it runs
    EXPECT_TRUE(ws->running());
    QTest::mouseClick(ws->spExe, Qt::LeftButton);
    ASSERT_TRUE(ws->waitForRun());
    // ORA-01013 is Oracle's report that the user cancelled the operation. The form then has to be
    // idle again: button up, first hint back and no wait cursor.
    EXPECT_TRUE(ws->meRespError->toPlainText().contains(QStringLiteral("ORA-01013"))) << ws->meRespError->toPlainText().toStdString();
    EXPECT_FALSE(ws->spExe->isChecked());
    EXPECT_EQ(ws->spExe->toolTip(), ws->nizSpExeHint);
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
    // The broken session must take the next statement as if nothing had happened.
    run(ws, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespGrid"));
}

TEST_F(WorkSheetRun, ClosingMidRunBreaksAndLeavesTheSessionUsable)
{
    // Gives the answer in advance in case closing asks a question, since nobody is there to press
    // a button.
    ScriptMessageDialogAnswers({mrNo});
    QPointer<TfmWorkSheet> ws = open();
    ws->meWork->setPlainText(QStringLiteral("begin\n  for i in 1..2000000000 loop\n    null;\n  end loop;\nend;"));
    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->running());
    QTest::qWait(200);
    ws->close();
    // The closed window is deleted through a posted event, which processEvents alone does not
    // deliver for an object deleted later at the same loop level. Without this call the pointer
    // below would still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(ws.isNull());
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
    // The worksheet ran on the main session. That this session answers shows that the break was
    // carried through before the window went away.
    EXPECT_EQ(oratest::firstValue(*main->osOracle, QStringLiteral("select count(*) from ws_edit")), QStringLiteral("3"));
}

TEST_F(WorkSheetRun, OwnSessionRunsAsItsUserAndItsWorkCountsAsOpen)
{
    oratest::adminOnce("create table faktur.ws_fak (id numeric)");
    oratest::adminOnce("alter table faktur.ws_fak owner to \"FAKTUR\"");
    TfmWorkSheet *ws = open();
    // Logs the worksheet's second session on directly, without the dialog. useOwnSession then
    // makes the worksheet run on it.
    oratest::logOn(*ws->tmpDataBase, QStringLiteral("FAKTUR"));
    ws->useOwnSession();
    run(ws, QStringLiteral("select user from dual"));
    EXPECT_EQ(ws->quDynWork->text(0, 0), QStringLiteral("FAKTUR"));
    EXPECT_FALSE(main->SessionInTransaction());
    run(ws, QStringLiteral("insert into ws_fak values (1)"));
    EXPECT_TRUE(main->SessionInTransaction());
    // The main session itself has no transaction here. SessionInTransaction still says yes because
    // it also counts the open work of a worksheet's own session, so the main window knows of it.
    EXPECT_FALSE(main->osOracle->inTransaction());
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
    EXPECT_FALSE(main->SessionInTransaction());
}

TEST_F(WorkSheetRun, ExplainShowsThePlanTreeAndIsRefusedInATransaction)
{
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("select id from ws_rows\nwhere id = 5"));
    QTest::mouseClick(ws->spExplain, Qt::LeftButton);
    EXPECT_EQ(page(ws), QStringLiteral("tabExplain"));
    const QStringList plan = ws->meExplain->toPlainText().split(u'\n');
    ASSERT_GE(plan.size(), 1);
    // The figure of the cost is left out of the check, as it may change with the database; the
    // indent and the name of the top step are fixed.
    EXPECT_TRUE(plan[0].startsWith(QStringLiteral("      SELECT STATEMENT  Cost="))) << plan[0].toStdString();
    EXPECT_TRUE(ws->meExplain->toPlainText().contains(QStringLiteral("WS_ROWS")));
}

TEST_F(WorkSheetRun, ExplainOfAStatementEndingInASemicolonNamesTheFailingStatement)
{
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("select id from ws_rows;"));
    // Empties the list of messages noted so far, so that the next call returns just those of the
    // click.
    TakeUnattendedMessages();
    QTest::mouseClick(ws->spExplain, Qt::LeftButton);
    const QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ERROR ON: EXPLAIN PLAN"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("ORA-00911"))) << shown[0].toStdString();
}

TEST_F(WorkSheetRun, ExplainIsRefusedInATransaction)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("update ws_edit set name = name"));
    ws->meWork->setPlainText(QStringLiteral("select id from ws_rows"));
    // A text that no plan would give. If it is still there after the click, the refusal came
    // before the page was touched.
    ws->meExplain->setPlainText(QStringLiteral("before"));
    TakeUnattendedMessages();
    QTest::mouseClick(ws->spExplain, Qt::LeftButton);
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!")});
    EXPECT_EQ(ws->meExplain->toPlainText(), QStringLiteral("before"));
    // Ends the transaction, whose locks on the rows of ws_edit would otherwise last as long as the
    // session keeps it open.
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
}

TEST_F(WorkSheetRun, StatisticsFailOnceAndSwitchThemselvesOff)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select 1 from dual"));
    EXPECT_TRUE(ws->mmStatisticsView->isEnabled());
    EXPECT_EQ(ws->laBlocks->text(), QStringLiteral("0"));
    ws->mmStatistics->trigger();
    EXPECT_EQ(page(ws), QStringLiteral("tabSesStat"));
    // The action is a switch: the first trigger brings the statistics to the front, the second
    // returns to the result that was shown before.
    ws->mmStatistics->trigger();
    EXPECT_EQ(page(ws), QStringLiteral("TabRespGrid"));

    // Takes away the right to read the view, so that the statistics fail while the statements
    // themselves still run.
    oratest::admin(QStringLiteral("revoke select on oracompat.\"v$sess_io\" from public"));
    TakeUnattendedMessages();
    run(ws, QStringLiteral("select 1 from dual"));
    run(ws, QStringLiteral("select 2 from dual"));
    // The right is taken from everyone in the database, so it is given back before the checks and
    // later tests find it in place.
    oratest::admin(QStringLiteral("grant select on oracompat.\"v$sess_io\" to public"));
    // Two runs give one message: the first failure switches the statistics off and the second run
    // no longer tries them. The disabled actions below show the same state.
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Error on statistic!")});
    EXPECT_FALSE(ws->mmStatisticsView->isEnabled());
    EXPECT_FALSE(ws->mmStatistics->isEnabled());
    EXPECT_FALSE(ws->mmStatistics->isChecked());
}

TEST_F(WorkSheetRun, TrailingSemicolonIsSentAsTyped)
{
    TfmWorkSheet *ws = open();
    // Cleaning leaves the semicolon in place and it reaches the database, which answers with
    // ORA-00911 for an invalid character.
    run(ws, QStringLiteral("select 1 from dual;"));
    EXPECT_EQ(page(ws), QStringLiteral("TabRespError"));
    EXPECT_TRUE(ws->meRespError->toPlainText().contains(QStringLiteral("ORA-00911")));
}

TEST_F(WorkSheetRun, SessionIdentifierIsReadFromTheSession)
{
    TfmWorkSheet *ws = open();
    EXPECT_GT(ws->ORACLESid, 0);
}

} // namespace

namespace {

TEST_F(WorkSheetRun, MenuOpensNumberedWorksheetsThroughTheRegistry)
{
    registerDevtoolsWindows();
    main->enableConnectedMenus(true);
    ASSERT_TRUE(windowregistry::isRegistered(QStringLiteral("TfmWorkSheet")));
    main->menuAction(QStringLiteral("mmNormal"))->trigger();
    main->menuAction(QStringLiteral("mmNormal"))->trigger();
    QList<TfmWorkSheet *> opened = main->findChildren<TfmWorkSheet *>();
    ASSERT_EQ(opened.size(), 2);
    // These windows came from the menu and not from open(), so they are added to the fixture's
    // list by hand.
    for (TfmWorkSheet *ws : opened)
        sheets << ws;
    // The number in the object name is the one WorkStevec returns, so the second window is found
    // as WorkSheet_2.
    auto *second = main->findChild<TfmWorkSheet *>(QStringLiteral("WorkSheet_2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->WorkStevec(), 2);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("WorkSheet  (TAVN@") + standin::demoAlias() + u')');
    EXPECT_TRUE(second->isVisible());
    // The registry outlives this test, so the entry is taken out again.
    windowregistry::unregisterWindow(QStringLiteral("TfmWorkSheet"));
}

TEST_F(WorkSheetRun, CtrlEnterRunsWithoutTouchingTheText)
{
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("select id from ws_edit order by id"));
    ws->meWork->setFocus();
    // The editor itself has a use for this key, so the worksheet must take it first. The text
    // stays as it was and the focus stays in the editor, ready for further typing.
    QTest::keyClick(ws->meWork, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(ws->waitForRun());
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("select id from ws_edit order by id"));
    EXPECT_EQ(ws->quDynWork->recordCount(), 3);
    EXPECT_EQ(QApplication::focusWidget(), ws->meWork);
}

TEST_F(WorkSheetRun, EchoRepeatsTheStatementOnTheOutputPage)
{
    TfmWorkSheet *ws = open();
    ws->mmEchoON->trigger();
    run(ws, QStringLiteral("update ws_edit\nset name = name"));
    // Echo puts a > before every line of the statement and an empty line between the statement and
    // its result.
    EXPECT_TRUE(ws->meRespSQL->toPlainText().contains(QStringLiteral(">update ws_edit\n>set name = name\n\n3 rows processed")))
        << ws->meRespSQL->toPlainText().toStdString();
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
}

TEST_F(WorkSheetRun, FilesOpenAndSaveTheEditor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Query.SQL"));
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("select 'č' from dual\nwhere 1 = 1"));
    ASSERT_TRUE(ws->saveFile(path));
    // The title shows the file name without its folder and in lower case: Query.SQL becomes
    // query.sql.
    EXPECT_TRUE(ws->windowTitle().endsWith(QStringLiteral("  FILE:query.sql")));
    ws->meWork->clear();
    ASSERT_TRUE(ws->loadFile(path));
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("select 'č' from dual\nwhere 1 = 1"));
    TakeUnattendedMessages();
    // A file that cannot be opened gives false and exactly one message.
    EXPECT_FALSE(ws->loadFile(dir.filePath(QStringLiteral("missing.sql"))));
    EXPECT_EQ(TakeUnattendedMessages().size(), 1);
}

// CURR_UNICODE on: the worksheet saves its files as UTF-16 text without a byte-order mark and
// opens them again; off: as plain text. Either file opens with its Slovenian letters whole.
TEST_F(WorkSheetRun, FilesFollowTheUnicodeSetting)
{
    const QString text = QStringLiteral("select 'čšž ČŠŽ' from dual\nwhere 1 = 1");
    QByteArray utf16LittleEndian;
    // Builds the expected bytes by hand, low byte first and with no mark in front: č is U+010D and
    // becomes 0D 01. The line break stays a single line feed in both encodings.
    for (const QChar ch : text)
        utf16LittleEndian.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    const struct {
        bool unicode;
        QByteArray bytes;
    } cases[] = {
        {true, utf16LittleEndian},
        {false, text.toUtf8()},
    };
    QTemporaryDir dir;
    TfmWorkSheet *ws = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unicode ? "unicode" : "plain");
        main->currUnicode = c.unicode;
        const QString path = dir.filePath(c.unicode ? QStringLiteral("U.SQL") : QStringLiteral("P.SQL"));
        ws->meWork->setPlainText(text);
        ASSERT_TRUE(ws->saveFile(path));
        EXPECT_EQ(readBytes(path), c.bytes);
        ws->meWork->clear();
        // The setting is turned round before the file is opened. The text must still come back
        // whole, so loading has to tell the encoding from the bytes of the file and not from the
        // setting.
        main->currUnicode = !c.unicode;
        ASSERT_TRUE(ws->loadFile(path));
        EXPECT_EQ(ws->meWork->toPlainText(), text);
    }
}

TEST_F(WorkSheetRun, ClosingWithCommitEnabledAsksAndCommits)
{
    QPointer<TfmWorkSheet> ws = open();
    run(ws, QStringLiteral("update ws_edit set name = 'kept' where id = 1"));
    ASSERT_TRUE(ws->btCommit->isEnabled());
    // The answer must be in place before close(), which asks its question at once.
    ScriptMessageDialogAnswers({mrYes});
    TakeUnattendedMessages();
    ws->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ws.isNull());
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Commit current transaction")});
    // The other session sees the new name, so the answer yes really committed and did not just
    // close the window.
    EXPECT_EQ(other(QStringLiteral("select name from ws_edit where id=1")), QStringLiteral("kept"));
}

// Cancelling the worksheet's own logon while it works on the main session keeps that session
// for every window and tells the user.
// Answers the logon dialog once it shows, as a person would.
void whenLogonDialogShows(QObject *context, const std::function<void()> &answer)
{
    // The dialog blocks its caller until it is answered, so the answer has to come from a timer
    // running in the dialog's own event loop, and this must be set up before the dialog opens. The
    // timer belongs to the context and goes away with it if the dialog never shows.
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (fmConnect.isNull() || !fmConnect->isVisible())
            return;
        // Stopped before the answer, since the answer may run events and a further tick would then
        // give it twice.
        poll->stop();
        answer();
    });
    poll->start();
}

TEST_F(WorkSheetRun, CancelledLogonKeepsTheMainSession)
{
    TfmWorkSheet *ws = open();
    whenLogonDialogShows(ws, [] { fmConnect->reject(); });
    TakeUnattendedMessages();
    ws->mmConnectClick();
    EXPECT_EQ(TakeUnattendedMessages(),
              QStringList{QStringLiteral("No logon: the worksheet keeps working on the main session.")});
    EXPECT_TRUE(main->osOracle->isConnected());
    // The worksheet still points at the main session and its buttons stay enabled, so the query
    // below can run as TAVN without another logon.
    EXPECT_EQ(ws->currDataBase, main->osOracle);
    EXPECT_TRUE(ws->paSQLLeft->isEnabled());
    run(ws, QStringLiteral("select user from dual"));
    EXPECT_EQ(ws->quDynWork->text(0, 0), QStringLiteral("TAVN")) << ws->meRespError->toPlainText().toStdString();
}

TEST_F(WorkSheetRun, LogonDialogGivesTheWorksheetItsOwnSession)
{
    TfmWorkSheet *ws = open();
    whenLogonDialogShows(ws, [] {
        fmConnect->edUser->setText(QStringLiteral("FAKTUR"));
        fmConnect->edPassword->setText(QStringLiteral("FAKTUR"));
        // The database is typed into the box rather than picked, so the test does not depend on
        // what its list holds.
        fmConnect->cbDatabases->setEditText(standin::demoAlias());
        fmConnect->btConnect->click();
    });
    ws->mmConnectClick();
    // If the logon failed, the messages shown meanwhile give the reason in the test's output.
    ASSERT_TRUE(ws->tmpDataBase->isConnected()) << TakeUnattendedMessages().join(u'\n').toStdString();
    EXPECT_EQ(ws->currDataBase, ws->tmpDataBase);
    EXPECT_EQ(ws->windowTitle(), QStringLiteral("WorkSheet  (FAKTUR@") + standin::demoAlias() + u')');
    run(ws, QStringLiteral("select user from dual"));
    EXPECT_EQ(ws->quDynWork->text(0, 0), QStringLiteral("FAKTUR")) << ws->meRespError->toPlainText().toStdString();
    // Disconnecting ends the worksheet's own session and leaves the main one connected. The
    // worksheet does not fall back to the main session: its left panel is disabled and the title
    // loses user and database.
    ws->mmDisconnectClick();
    EXPECT_FALSE(ws->tmpDataBase->isConnected());
    EXPECT_TRUE(main->osOracle->isConnected());
    EXPECT_FALSE(ws->paSQLLeft->isEnabled());
    EXPECT_EQ(ws->windowTitle(), QStringLiteral("WorkSheet"));
}

} // namespace

namespace {

TEST_F(WorkSheetRun, SlovenianTextsWhenTheInterfaceLanguageIsSlo)
{
    // The language has to be set before open(), as the worksheet is checked right after opening.
    // The main window's texts must be renewed too, since the worksheet takes some of them over,
    // such as those for Exit and Commit.
    main->currLanguage = QStringLiteral("SLO");
    main->setLanguageTexts();
    TfmWorkSheet *ws = open();
    EXPECT_EQ(ws->sCaption, QStringLiteral("SQL Poizvedbe"));
    EXPECT_EQ(ws->spExe->toolTip(), QStringLiteral("izvedi"));
    EXPECT_EQ(ws->findChild<QAction *>(QStringLiteral("mmConnect"))->text(), QStringLiteral("&Prijava"));
    EXPECT_EQ(ws->findChild<QAction *>(QStringLiteral("mmStatistics"))->text(), QStringLiteral("Vklop okna za stat."));
    EXPECT_EQ(ws->findChild<QAction *>(QStringLiteral("mmHistory"))->text(), QStringLiteral("Zgodovina"));
    EXPECT_EQ(ws->findChild<QAction *>(QStringLiteral("Exit1"))->text(), main->nizExit);
    EXPECT_EQ(ws->btCommit->text(), main->nizCommit);
    EXPECT_EQ(ws->nizErrStat, QStringLiteral("Napaka na statistikah!"));
    EXPECT_EQ(ws->findChild<QAction *>(QStringLiteral("mmHelp"))->text(), QStringLiteral("Pomoč"));
    EXPECT_EQ(ws->findChild<QToolButton *>(QStringLiteral("spClear"))->text(), QStringLiteral("Brisanje ekrana"));
    QStringList left;
    for (const QToolButton *b : ws->paSQLLeft->findChildren<QToolButton *>())
        left << b->text();
    // The list is compared in the order in which the buttons are found as children, so both a
    // wrong text and a changed order fail here.
    EXPECT_EQ(left, (QStringList{QStringLiteral("Izvedi"), QStringLiteral("Razloži potek poizvedbe"),
                                 QStringLiteral("Prejšnji ukaz"), QStringLiteral("Naslednji ukaz"),
                                 QStringLiteral("Shrani poizvedbo"), QStringLiteral("Brisanje"), QStringLiteral("Live")}));
    toolwindowtest::snapshot(ws, "worksheet_slovenian");
    run(ws, QStringLiteral("update ws_edit set name = name"));
    EXPECT_TRUE(ws->meRespSQL->toPlainText().startsWith(QStringLiteral("Narejeno."))) << ws->meRespSQL->toPlainText().toStdString();
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
}

} // namespace

namespace {

TEST_F(WorkSheetRun, TitleClickShowsTheColumnInTheMemoAndASecondHidesIt)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select id, name from ws_edit order by id"));
    const QRect title = ws->dbgSelect->horizontalHeader()->geometry();
    // Section 1 is the name column. The offset of 5 pixels keeps the click off the edge, where it
    // would resize the column.
    const int x = ws->dbgSelect->horizontalHeader()->sectionViewportPosition(1) + 5;
    QTest::mouseClick(ws->dbgSelect->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, title.height() / 2));
    ASSERT_TRUE(ws->dbmMemo->isVisible());
    // The memo shows the column's value in the current row, which after a run is the first one,
    // hence "one".
    EXPECT_EQ(ws->dbmMemo->toPlainText(), QStringLiteral("one"));
    QTest::mouseClick(ws->dbgSelect->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, title.height() / 2));
    EXPECT_FALSE(ws->dbmMemo->isVisible());
}

TEST_F(WorkSheetRun, QueryByExampleShowsItsNavigatorButtons)
{
    TfmWorkSheet *ws = open();
    // Asks whether the button would show within the worksheet, so the answer does not depend on
    // the state of the window itself.
    EXPECT_FALSE(ws->oNavigator->button(nbEnterQBE)->isVisibleTo(ws));
    EXPECT_EQ(ws->oNavigator->width(), 104);
    ws->mmQueryByExample->trigger();
    EXPECT_TRUE(ws->oNavigator->button(nbEnterQBE)->isVisibleTo(ws));
    EXPECT_TRUE(ws->oNavigator->button(nbExecuteQBE)->isVisibleTo(ws));
    // The two extra buttons take 52 pixels, 26 each, and the navigator has to grow from 104 to 156
    // to make room for them.
    EXPECT_EQ(ws->oNavigator->width(), 156);
    run(ws, QStringLiteral("select id, name from ws_edit order by id"));
    ws->oNavigator->btnClick(nbEnterQBE);
    // Between the two buttons the field takes a search value and not an edit of a row. Executing
    // then keeps the one row whose name is two, with id 2.
    ws->quDynWork->setFieldValue(QStringLiteral("NAME"), QStringLiteral("two"));
    ws->oNavigator->btnClick(nbExecuteQBE);
    ASSERT_EQ(ws->quDynWork->recordCount(), 1);
    EXPECT_EQ(ws->quDynWork->text(0, 0), QStringLiteral("2"));
}

} // namespace
