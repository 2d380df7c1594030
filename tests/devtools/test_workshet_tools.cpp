// The worksheet's writing tools: the call block, the select statement and the string
// converter as tables of cases, and the window on the stand-in: the objects tree and its
// block run with its DBMS_OUTPUT, the select builder's statement run, the text export of the
// grid, and the macro keys typed as a person types them.
#include "WorkSheetTestSupport.h"
#include "platform/ora/OracleQuery.h"

#include <QComboBox>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QTableWidget>
#include <QTreeWidget>

using worksheettest::WorkSheetTest;

namespace {

// The line break handed to callBlock; the tests split the block at the same string to compare it
// line by line.
const QString kCr = QStringLiteral("\r");

// ---- Call block ------------------------------------------------------------------------------

TEST(CallBlock, ProcedureWithInAndOutArguments)
{
    // An argument is given as name, type, direction and value.
    const QList<TCallArgument> grid{{QStringLiteral("A"), QStringLiteral("number"), QStringLiteral("IN"), QStringLiteral("5")},
                                    {QStringLiteral("B"), QStringLiteral("varchar2"), QStringLiteral("OUT"), QString()}};
    // The IN value is written into the call as it is. The OUT argument needs a variable to receive
    // its value, so B is declared in the block and passed by name as "B=> B".
    EXPECT_EQ(TWorkSheetTools::callBlock(QStringLiteral("tavn.P"), grid, true, kCr).split(kCr),
              (QStringList{QStringLiteral("-- tavn.P"), QStringLiteral("DECLARE "), QStringLiteral("  B VARCHAR2(200):='' ;"),
                           QStringLiteral("begin "), QStringLiteral("  tavn.P("), QStringLiteral("        A=> 5,"),
                           QStringLiteral("        B=> B);"), QStringLiteral("end;")}));
}

TEST(CallBlock, FunctionWithoutArgumentsPrintsItsValue)
{
    // An entry without a name stands for the function's return value. It makes the call an
    // argument of dbms_output.put_line, with to_char around it for a number, and it is not listed
    // between the parentheses.
    const QList<TCallArgument> grid{{QString(), QStringLiteral("number"), QStringLiteral("OUT"), QString()}};
    EXPECT_EQ(TWorkSheetTools::callBlock(QStringLiteral("tavn.F"), grid, true, kCr).split(kCr),
              (QStringList{QStringLiteral("-- tavn.F"), QStringLiteral("begin "),
                           QStringLiteral("  dbms_output.put_line( to_char(tavn.F()  ));"), QStringLiteral("end;")}));
}

TEST(CallBlock, ProcedureWithoutGridAndArgumentKinds)
{
    // With no arguments at all the call keeps its empty parentheses and the block has no DECLARE
    // part.
    EXPECT_EQ(TWorkSheetTools::callBlock(QStringLiteral("tavn.Q"), {}, false, kCr).split(kCr),
              (QStringList{QStringLiteral("-- tavn.Q"), QStringLiteral("begin "), QStringLiteral("  tavn.Q();"),
                           QStringLiteral("end;")}));
    // A character function is printed as it is; empty number, date, char and IN/OUT arguments.
    const QList<TCallArgument> grid{
        {QString(), QStringLiteral("varchar2"), QStringLiteral("OUT"), QString()},
        {QStringLiteral("N"), QStringLiteral("number"), QStringLiteral("IN"), QString()},
        {QStringLiteral("D"), QStringLiteral("date"), QStringLiteral("IN"), QStringLiteral("01.02.2020")},
        {QStringLiteral("C"), QStringLiteral("char"), QStringLiteral("IN"), QStringLiteral("x")},
        {QStringLiteral("K"), QStringLiteral("number"), QStringLiteral("IN/OUT"), QStringLiteral("7")}};
    // The empty number N becomes NULL, the date D is wrapped in to_date with its mask, and the
    // char C is quoted. K is IN/OUT, so it must be a variable: it is declared with its start value
    // 7 and passed as "K=> K". The nameless varchar2 is the return value and needs no to_char.
    EXPECT_EQ(TWorkSheetTools::callBlock(QStringLiteral("tavn.G"), grid, true, kCr).split(kCr),
              (QStringList{QStringLiteral("-- tavn.G"), QStringLiteral("DECLARE "), QStringLiteral("  K number :=7;"),
                           QStringLiteral("begin "), QStringLiteral("  dbms_output.put_line( tavn.G("),
                           QStringLiteral("        N=> NULL,"),
                           QStringLiteral("        D=> to_date('01.02.2020','DD.MM.YYYY'),"),
                           QStringLiteral("        C=> 'x',"), QStringLiteral("        K=> K)  );"),
                           QStringLiteral("end;")}));
}

// ---- Select statement ------------------------------------------------------------------------

struct SelectCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores
    // only, as GoogleTest requires.
    const char *name;
    QList<TSelectColumn> columns;
    // Asks for a statement that carries the row id and gives the table the alias xxx.
    bool live;
    // The expected statement, one entry per line, including the blanks at the ends.
    QStringList lines;
};

// Makes a column of the builder's grid from plain literals. An empty filter, the default, adds no
// condition.
TSelectColumn column(const char *name, const char *type, bool show, const char *filter = "")
{
    TSelectColumn c;
    c.name = QString::fromUtf8(name);
    c.dataType = QString::fromUtf8(type);
    c.show = show;
    c.filter = QString::fromUtf8(filter);
    return c;
}

class SelectStatement : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectStatement, BuildsTheLines)
{
    const SelectCase &c = GetParam();
    EXPECT_EQ(TWorkSheetTools::selectStatement(QStringLiteral("TAVN"), QStringLiteral("T"), c.columns, c.live), c.lines);
}

// Oracle does not accept rowid beside a bare "*", hence "xxx.*" in the live cases. In
// ColumnsAndFilters the padded "ID  " is trimmed and shown names are lower-cased. A filter that
// starts with an operator is appended as it is, one with "%" becomes a like, a date is compared
// through to_char, and other text is quoted after "=". BORN, CODE and FLAG are not shown, yet
// their filters still count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectStatement,
    ::testing::Values(
        SelectCase{"NoColumnLive", {column("ID", "NUMBER", false)}, true,
                   {QStringLiteral("select "), QStringLiteral("xxx.*,rowid"), QStringLiteral(" from TAVN.T xxx")}},
        SelectCase{"NoColumnPlain", {column("ID", "NUMBER", false)}, false,
                   {QStringLiteral("select "), QStringLiteral("*"), QStringLiteral(" from TAVN.T")}},
        SelectCase{"ColumnsAndFilters",
                   {column("ID  ", "NUMBER", true, ">5"), column("NAME", "VARCHAR2", true, "%AB%"),
                    column("BORN", "DATE", false, "01.02.2020"), column("CODE", "CHAR", false, "X"),
                    column("FLAG", "VARCHAR2", false, "<>'N'")},
                   false,
                   {QStringLiteral("select "), QStringLiteral("id,name"), QStringLiteral(" from TAVN.T"),
                    QStringLiteral("where ID>5 and NAME like '%AB%' and to_char(BORN,'DD.MM.YYYY')='01.02.2020' and "
                                   "CODE='X' and FLAG<>'N'")}},
        SelectCase{"LiveColumns", {column("ID", "NUMBER", true), column("NAME", "VARCHAR2", true)}, true,
                   {QStringLiteral("select "), QStringLiteral("xxx.id,xxx.name,rowid"), QStringLiteral(" from TAVN.T xxx")}}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(SelectStatement, LongColumnListsWrapAt90CharactersPast25Lines)
{
    // 300 names of 17 characters, each with a comma, make about 5400 characters, or some 60 lines
    // at 90 a line, well past the 25 lines of the test's name.
    QList<TSelectColumn> columns;
    for (int i = 0; i < 300; ++i)
        columns.append(column(QStringLiteral("COLUMN_NUMBER_%1").arg(i, 3, 10, QChar(u'0')).toUtf8().constData(),
                              "NUMBER", true));
    const QStringList lines = TWorkSheetTools::selectStatement(QStringLiteral("TAVN"), QStringLiteral("T"), columns, false);
    // Drops the "select " line in front and the from line at the end; without filters there is no
    // where line after it.
    const QStringList columnLines = lines.mid(1, lines.size() - 2);
    EXPECT_GT(columnLines.size(), 25);
    QStringList names;
    for (const QString &line : columnLines) {
        EXPECT_LE(line.size(), 91) << line.toStdString(); // the name and its comma
        // A line may end in a comma, so empty parts are skipped. A name cut in two by a line break
        // would raise the count above 300 and a lost one would lower it.
        names += line.split(u',', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(names.size(), 300);
    EXPECT_EQ(names.back(), QStringLiteral("column_number_299"));
}

// ---- Converter -------------------------------------------------------------------------------

TEST(Converter, RefusesTextWithoutTheLineBreakAndSplitsPieces)
{
    // The list starts with an entry so that a refusal can be seen to leave the caller's list
    // alone.
    QStringList lines{QStringLiteral("kept")};
    EXPECT_FALSE(TWorkSheetTools::convertProgramString(QStringLiteral("'select * from dual'"), lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    // On success the list is replaced, not added to: "kept" is gone. Quotes and the blanks after
    // the last piece are dropped, and "#$D#$A" splits the lines.
    ASSERT_TRUE(TWorkSheetTools::convertProgramString(QStringLiteral("'select *'#$D#$A'from dual'  "), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("select *"), QStringLiteral("from dual")}));
    // A lone "#$A" breaks a line too, and two pairs in a row give an empty line. The final "c" has
    // no quotes and counts as text, not as a further hex digit of "#$A".
    ASSERT_TRUE(TWorkSheetTools::convertProgramString(QStringLiteral("'a'#$A'b'#$D#$A#$D#$Ac"), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
}

// ---- The window on the stand-in --------------------------------------------------------------

class WorkSheetTools : public WorkSheetTest {
protected:
    // Sets up one procedure, one function and a table of three rows for the window tests.
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        // The base may have skipped the test, and the statements below need its session.
        if (IsSkipped())
            return;
        // Made through the worksheet's session. The procedure both prints a line and fills an OUT
        // argument, so running its block shows the declared variable and the output at work.
        exec(QStringLiteral("create or replace procedure wsx_p(a number, b out varchar2) is begin b := 'got ' || a; "
                            "dbms_output.put_line('P ' || a); end;"));
        exec(QStringLiteral("create or replace function wsx_f return number is begin return 42; end;"));
        oratest::adminOnce("create table tavn.wsx_t (id numeric, name varchar(20), born date)");
        // The admin connection created the table, so it is handed to TAVN, whose tables the select
        // builder lists.
        oratest::adminOnce("alter table tavn.wsx_t owner to \"TAVN\"");
        // The rows are written afresh for each test. Of the three, just row 7 passes all the
        // filters set in the select builder test.
        oratest::admin(QStringLiteral("delete from tavn.wsx_t"));
        oratest::admin(QStringLiteral("insert into tavn.wsx_t values (1, 'ABC', date '2020-02-01'), "
                                      "(7, 'XABY', date '2021-03-04'), (9, 'QQ', date '2020-02-01')"));
    }
    // Runs one statement on the session that the worksheets of this main window use.
    void exec(const QString &sql)
    {
        TOracleQuery q(main->osOracle);
        q.setSql(sql);
        q.execute();
    }
    // Looks at the direct children only and compares the whole text of the first column. It
    // returns nullptr when none matches, so callers check before using the node.
    static QTreeWidgetItem *child(QTreeWidgetItem *top, const QString &text)
    {
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == text)
                return top->child(i);
        return nullptr;
    }
    // Object name of the response page in front, which tells a grid result from a text or an
    // error.
    static QString page(TfmWorkSheet *ws) { return ws->pcResp->currentWidget()->objectName(); }
};

TEST_F(WorkSheetTools, CallBuilderTreeGridAndBlockRunPrintsOutput)
{
    // The owner is set in lower case on purpose: the user field shows it in upper case, while the
    // tree nodes keep it as given in front of the object's name.
    main->currOwner = QStringLiteral("tavn");
    TfmWorkSheet *ws = open();
    ws->showCallBuilder();
    EXPECT_EQ(ws->edUser->text(), QStringLiteral("TAVN"));
    QTreeWidgetItem *proc = child(ws->tnProc, QStringLiteral("tavn.WSX_P"));
    ASSERT_NE(proc, nullptr);
    ASSERT_NE(child(ws->tnFunc, QStringLiteral("tavn.WSX_F")), nullptr);
    QTreeWidgetItem *package = child(ws->tnPck, QStringLiteral("tavn.PCKLOGPARAM"));
    ASSERT_NE(package, nullptr);
    // A package's members hang below its node under their bare names.
    EXPECT_NE(child(package, QStringLiteral("GETUSER")), nullptr);

    ws->tvSQL->setCurrentItem(proc);
    // Setting the current item sends no click, so the click handler is called directly to fill the
    // argument grid.
    ws->tvSQLClick(proc);
    ASSERT_FALSE(ws->sgParams->isHidden());
    ASSERT_EQ(ws->sgParams->rowCount(), 2);
    // The grid has a row per argument and the columns name, type, direction and value. Row 1 is B;
    // its value is left empty below because it is an OUT argument.
    EXPECT_EQ(ws->sgParams->item(1, 1)->text(), QStringLiteral("varchar2"));
    EXPECT_EQ(ws->sgParams->item(1, 2)->text(), QStringLiteral("OUT"));
    // The name comes from the database and is locked; the value in column 3 is what gets filled
    // in.
    EXPECT_FALSE(ws->sgParams->item(0, 0)->flags() & Qt::ItemIsEditable);
    ws->sgParams->item(0, 3)->setText(QStringLiteral("5"));
    toolwindowtest::snapshot(ws, "worksheet_call_builder");
    ws->btInsertClick();
    EXPECT_EQ(ws->meWork->lines(),
              (QStringList{QStringLiteral("-- tavn.WSX_P"), QStringLiteral("DECLARE "), QStringLiteral("  B VARCHAR2(200):='' ;"),
                           QStringLiteral("begin "), QStringLiteral("  tavn.WSX_P("), QStringLiteral("        A=> 5,"),
                           QStringLiteral("        B=> B);"), QStringLiteral("end;")}));
    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->waitForRun());
    // The text comes from the procedure's own dbms_output line, so it proves that the block ran
    // and that its output was fetched. The error page is printed if it did not.
    EXPECT_TRUE(ws->meRespSQL->toPlainText().contains(QStringLiteral("P 5"))) << ws->meRespError->toPlainText().toStdString();
    toolwindowtest::snapshot(ws, "worksheet_output");

    QTreeWidgetItem *function = child(ws->tnFunc, QStringLiteral("tavn.WSX_F"));
    ws->tvSQL->setCurrentItem(function);
    ws->tvSQLClick(function);
    // The function takes no arguments; its single row is the return value, which makes the block
    // print the result.
    ASSERT_EQ(ws->sgParams->rowCount(), 1);
    ws->btInsertClick();
    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->waitForRun());
    // Compares whole lines, so a 42 inside some other line would not pass.
    EXPECT_TRUE(ws->meRespSQL->toPlainText().split(u'\n').contains(QStringLiteral("42")))
        << ws->meRespSQL->toPlainText().toStdString() << ws->meRespError->toPlainText().toStdString();

    // A package member takes its package's text; a top node has no arguments.
    QTreeWidgetItem *member = child(package, QStringLiteral("GETUSER"));
    ws->tvSQL->setCurrentItem(member);
    ws->tvSQLClick(member);
    ws->btInsertClick();
    // The node's text is now the full name; before the click it was the bare "GETUSER" by which it
    // was looked up.
    EXPECT_EQ(member->text(0), QStringLiteral("tavn.PCKLOGPARAM.GETUSER"));
    EXPECT_TRUE(ws->meWork->lines().first() == QStringLiteral("-- tavn.PCKLOGPARAM.GETUSER"));
    ws->tvSQLClick(ws->tnProc);
    EXPECT_TRUE(ws->sgParams->isHidden());
}

TEST_F(WorkSheetTools, SelectBuilderStatementRunsWithFilters)
{
    TfmWorkSheet *ws = open();
    ws->showSelectBuilder();
    ws->edUserTabela->setText(QStringLiteral("TAVN"));
    ws->edFilterTabela->setText(QStringLiteral("WSX"));
    // The handler for entering the box is called directly; it fills the list from the owner and
    // the name filter.
    ws->cbTabelaEnter();
    ASSERT_EQ(ws->cbTabela->count(), 1);
    EXPECT_EQ(ws->cbTabela->itemText(0), QStringLiteral("WSX_T"));
    ws->cbTabela->setCurrentIndex(0);
    // Choosing the table fills the column grid with a row for each of ID, NAME and BORN.
    ws->cbTabelaChange(QStringLiteral("WSX_T"));
    ASSERT_EQ(ws->sgColumns->rowCount(), 3);
    EXPECT_FALSE(ws->sgColumns->isHidden());

    // No column marked, live: the whole row with its row id.
    ws->btStavekClick();
    EXPECT_EQ(ws->meWork->lines(),
              (QStringList{QStringLiteral("select "), QStringLiteral("xxx.*,rowid"), QStringLiteral(" from TAVN.WSX_T xxx")}));

    ws->cbLive->setChecked(false);
    // A click on column 0 switches the row's mark. NAME is clicked three times, on, off and on
    // again, so it ends marked like ID; BORN stays unmarked.
    ws->sgColumnsClick(0, 0);
    ws->sgColumnsClick(1, 0);
    ws->sgColumnsClick(1, 0);
    ws->sgColumnsClick(1, 0);
    // Column 8 holds the filter. BORN gets one without being marked, so it appears in the where
    // line but not in the select list.
    ws->sgColumns->item(0, 8)->setText(QStringLiteral(">5"));
    ws->sgColumns->item(1, 8)->setText(QStringLiteral("%AB%"));
    ws->sgColumns->item(2, 8)->setText(QStringLiteral("04.03.2021"));
    toolwindowtest::snapshot(ws, "worksheet_select_builder");
    ws->btStavekClick();
    EXPECT_EQ(ws->meWork->lines(),
              (QStringList{QStringLiteral("select "), QStringLiteral("id,name"), QStringLiteral(" from TAVN.WSX_T"),
                           QStringLiteral("where ID>5 and NAME like '%AB%' and "
                                          "to_char(BORN,'DD.MM.YYYY')='04.03.2021'")}));
    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->waitForRun());
    // A failed run would bring another page to the front, so this is checked before the data is
    // read.
    ASSERT_EQ(page(ws), QStringLiteral("TabRespGrid")) << ws->meRespError->toPlainText().toStdString();
    // Row 1 fails ID>5 and row 9 fails the like on NAME, which leaves row 7, "XABY".
    ASSERT_EQ(ws->quDynWork->recordCount(), 1);
    EXPECT_EQ(ws->quDynWork->fieldText(QStringLiteral("NAME")), QStringLiteral("XABY"));
}

TEST_F(WorkSheetTools, ConverterInTheEditorAndTextExportOfTheGrid)
{
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("select 1 from dual"));
    ws->convertDelphiString();
    // Plain SQL has no coded line break, so the converter refuses it, leaves the editor as it was
    // and shows a message.
    EXPECT_EQ(ws->meWork->lines(), QStringList{QStringLiteral("select 1 from dual")});
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("String is not DELPHI Query like string")));
    ws->meWork->setPlainText(QStringLiteral("'select id, name'#$D#$A'from wsx_t order by id'"));
    ws->convertDelphiString();
    EXPECT_EQ(ws->meWork->lines(), (QStringList{QStringLiteral("select id, name"), QStringLiteral("from wsx_t order by id")}));

    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->waitForRun());
    // The export adds to this page, so it is emptied to compare its full content.
    ws->meRespSQL->clear();
    ws->spConvertToAscii->click();
    EXPECT_EQ(page(ws), QStringLiteral("TabRespSQL"));
    // The separator is asked from the main window, so the expected rows follow whatever is set
    // there.
    const QString sep = main->pretvoriDescriptor();
    // The export writes a ">>>" line, the field names, 80 dashes and then a line per row, with the
    // separator between the fields.
    EXPECT_EQ(ws->meRespSQL->toPlainText().split(u'\n'),
              (QStringList{QStringLiteral(">>>"), QStringLiteral("ID   NAME   "), QString(80, u'-'),
                           QStringLiteral("1") + sep + QStringLiteral("ABC"), QStringLiteral("7") + sep + QStringLiteral("XABY"),
                           QStringLiteral("9") + sep + QStringLiteral("QQ")}));
    // The export walks the grid's own query, which therefore stands at its end afterwards.
    EXPECT_TRUE(ws->quDynWork->eof());

    // Make Query Live adds the row id, so the grid can be edited.
    ws->meWork->setPlainText(QStringLiteral("select * from wsx_t"));
    ws->btLive->click();
    EXPECT_TRUE(ws->meWork->toPlainText().contains(QStringLiteral("rowid"), Qt::CaseInsensitive))
        << ws->meWork->toPlainText().toStdString();
    QTest::keyClick(ws->meWork, Qt::Key_F9);
    ASSERT_TRUE(ws->waitForRun());
    // The run on its own would give a read-only grid; the row id in the statement is what lets the
    // query find the row to change.
    EXPECT_TRUE(ws->quDynWork->canModify()) << ws->meRespError->toPlainText().toStdString();
}

TEST_F(WorkSheetTools, MacroKeyShortPressTypesItsCharacterHeldTypesTheMacroOnce)
{
    main->macros = MacroTables();
    // A line "#s" opens the macro for the key s and "/Count" opens one for the menu. The lines
    // after such a heading are its text, up to the next heading.
    main->macros.currMacros = QStringList{QStringLiteral("#s"), QStringLiteral("select * from "), QStringLiteral("/Count"),
                                          QStringLiteral("select count(*)"), QStringLiteral("from x")};
    // Turns the raw lines into the key and menu macros; it is called before the worksheet opens.
    main->macros.parse();
    TfmWorkSheet *ws = open();
    ws->meWork->clear();
    ws->meWork->setFocus();
    // A press and release without repeats types the letter itself, even though s has a macro; x
    // has none.
    QTest::keyClick(ws->meWork, Qt::Key_S, Qt::NoModifier);
    QTest::keyClick(ws->meWork, Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("sx"));

    ws->meWork->clear();
    // Builds the event by hand because the auto-repeat flag has to be set, as a held key does.
    auto send = [ws](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"), repeat);
        QApplication::sendEvent(ws->meWork, &e);
    };
    send(QEvent::KeyPress, false);
    // A held key arrives as pairs of release and press, both marked as repeats. Six pairs 100 ms
    // apart make a hold of about 600 ms. The macro must come once, not six times, and without a
    // stray "s".
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(100);
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("select * from "));

    // The pop-up menu's macro is inserted framed by line breaks.
    ASSERT_EQ(ws->pmWorkMacros->actions().size(), 1);
    // Only "/Count" reaches the menu, without its slash; the key macro "#s" does not.
    EXPECT_EQ(ws->pmWorkMacros->actions().first()->text(), QStringLiteral("Count"));
    ws->meWork->clear();
    ws->pmWorkMacros->actions().first()->trigger();
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("\nselect count(*)\nfrom x\n"));

    // Ctrl+T writes the rollback segment line; Ctrl+D clears.
    main->currLargeRBName = QStringLiteral("RBBIG");
    QTest::keyClick(ws->meWork, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT RBBIG"));
    QTest::keyClick(ws->meWork, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(ws->meWork->toPlainText(), QString());
}

// Ctrl+D and Ctrl+T as a person types them: the letter's release acts, whether Ctrl comes up
// before or after it, and the editor never deletes a character for the press.
TEST_F(WorkSheetTools, EditorShortcutsActOnTheLettersReleaseWhicheverKeyComesUpFirst)
{
    main->currLargeRBName = QStringLiteral("RBBIG");
    TfmWorkSheet *ws = open();
    // Each letter is tried with both orders of release, which gives four cases.
    struct Case {
        Qt::Key letter;
        bool controlUpFirst;
        const char *text; // the editor's text after the shortcut
    };
    for (const Case &c : {Case{Qt::Key_D, true, ""}, Case{Qt::Key_D, false, ""},
                          Case{Qt::Key_T, true, "SET TRANSACTION USE ROLLBACK SEGMENT RBBIG"},
                          Case{Qt::Key_T, false, "SET TRANSACTION USE ROLLBACK SEGMENT RBBIG"}}) {
        SCOPED_TRACE(testing::Message() << c.letter << " control up first " << c.controlUpFirst);
        ws->meWork->setPlainText(QStringLiteral("select 1 from dual"));
        // With the caret before the first character, a deletion to the right caused by the press
        // would show in the check after it.
        ws->meWork->setCaretPosition(0);
        QTest::keyPress(ws->meWork, Qt::Key_Control);
        QTest::keyPress(ws->meWork, c.letter, Qt::ControlModifier);
        EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("select 1 from dual"));
        if (c.controlUpFirst) {
            // Ctrl is up already, so the letter's release carries no modifier. The shortcut has to
            // follow from what was pressed, not from the state at the release.
            QTest::keyRelease(ws->meWork, Qt::Key_Control);
            QTest::keyRelease(ws->meWork, c.letter);
        } else {
            QTest::keyRelease(ws->meWork, c.letter, Qt::ControlModifier);
            QTest::keyRelease(ws->meWork, Qt::Key_Control);
        }
        // Ctrl+T replaces the old statement completely, and does not add its line at the caret.
        EXPECT_EQ(ws->meWork->toPlainText(), QString::fromUtf8(c.text));
    }
}

// A finished run selects the editor's text, so the next statement typed replaces it.
TEST_F(WorkSheetTools, AFinishedRunSelectsTheTextSoTheNextStatementReplacesIt)
{
    TfmWorkSheet *ws = open();
    // A query, a block without a result set and a statement that fails: the text is selected after
    // each of them, errors included.
    for (const QString &statement : {QStringLiteral("select 1 from dual"), QStringLiteral("begin null; end;"),
                                     QStringLiteral("select * from no_such_table")}) {
        SCOPED_TRACE(statement.toStdString());
        ws->meWork->setPlainText(statement);
        QTest::keyClick(ws->meWork, Qt::Key_F9);
        ASSERT_TRUE(ws->waitForRun());
        EXPECT_EQ(ws->meWork->selectedText(), statement);
        // Typing over the selection removes the old statement, so one letter is all that is left.
        QTest::keyClicks(ws->meWork, QStringLiteral("x"));
        EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("x"));
    }
}

// A table picked from the select builder's drop-down stays picked: the box is filled again
// when the user enters it, not when its own list closes.
TEST_F(WorkSheetTools, ATablePickedFromTheDropDownStaysPicked)
{
    oratest::adminOnce("create table tavn.wsy_a (id numeric, name varchar(5))");
    oratest::adminOnce("alter table tavn.wsy_a owner to \"TAVN\"");
    // The two tables differ in their number of columns, so the column grid shows which of them was
    // taken.
    oratest::adminOnce("create table tavn.wsy_b (code varchar(5))");
    oratest::adminOnce("alter table tavn.wsy_b owner to \"TAVN\"");
    TfmWorkSheet *ws = open();
    ws->showSelectBuilder();
    ws->edUserTabela->setText(QStringLiteral("TAVN"));
    ws->edFilterTabela->setText(QStringLiteral("WSY"));
    // Goes through the drop-down as a user does, so the box is entered, its list filled and closed
    // again, unlike the direct handler calls in the test above.
    ASSERT_TRUE(toolwindowtest::pickFromDropDown(ws->cbTabela, QStringLiteral("WSY_B")));
    // The filter "WSY" lets both new tables through and keeps WSX_T out.
    EXPECT_EQ(ws->cbTabela->count(), 2);
    EXPECT_EQ(ws->cbTabela->currentText(), QStringLiteral("WSY_B"));
    // WSY_B has one column and WSY_A two, so a single row means that the grid belongs to the
    // picked table.
    EXPECT_EQ(ws->sgColumns->rowCount(), 1);
    toolwindowtest::snapshot(ws, "worksheet_select_builder_picked");
}

TEST_F(WorkSheetTools, HelpShowsBothTexts)
{
    TfmWorkSheet *ws = open();
    // The flag chooses between two texts shown on the same page; a word found in each tells them
    // apart.
    ws->showHelp(true);
    EXPECT_EQ(page(ws), QStringLiteral("TabHelp"));
    EXPECT_TRUE(ws->meHelp->toPlainText().contains(QStringLiteral("INDEX_FFS")));
    ws->showHelp(false);
    EXPECT_TRUE(ws->meHelp->toPlainText().contains(QStringLiteral("CONNECT BY"), Qt::CaseInsensitive));
}

} // namespace
