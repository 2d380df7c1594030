// The master-detail form: the variable scan, the column list and the .mdq file as tables of
// cases, and the window on the stand-in: master variables and Refresh, refused variables, a
// detail on a two-column key following its master, a column picked and dropped, a set saved
// and loaded, and an edited detail row written on Commit.
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/mastDeta.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleSession.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One query text with what the scan must find in it: the accepted names, the first name refused,
// and whether there were too many.
struct ScanCase {
    const char *text;
    QStringList names;
    const char *wrong;
    bool tooMany;
};

class VariableScan : public ::testing::TestWithParam<ScanCase> {};

// Runs once for each row of the table below, so a new rule needs only a new row.
TEST_P(VariableScan, FindsTheMasterVariables)
{
    const ScanCase &c = GetParam();
    const TVariableScan scan = TMasterDetailWork::scanVariables(QString::fromUtf8(c.text));
    EXPECT_EQ(scan.names, c.names);
    EXPECT_EQ(scan.wrongName, QString::fromUtf8(c.wrong));
    EXPECT_EQ(scan.tooMany, c.tooMany);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VariableScan,
    ::testing::Values(ScanCase{"where a like :sname and b >= :IYEAR and c = :sName ", {"SNAME", "IYEAR"}, "", false},
                      ScanCase{"where a = :XVAL", {}, "XVAL", false},
                      ScanCase{"select to_char(d,'HH24:MI') from t where x=:s_1)", {"S_1"}, "", false},
                      ScanCase{"begin x := 1; end;", {}, "", false},
                      ScanCase{"where a=:ia||:ib+:sc", {"IA", "IB", "SC"}, "", false},
                      ScanCase{"where a=:ia and b=:ib and c=:ic and d=:id", {"IA", "IB", "IC"}, "", true}));

TEST(MasterDetailRules, ColumnListKeyConditionAndQuery)
{
    // A star stands for all columns, so the first one picked replaces it. Later picks go to the
    // end of the list, a second pick removes the column, and removing the last brings the star
    // back.
    QString list = TMasterDetailWork::toggleColumn(QStringLiteral("*"), QStringLiteral("ID"));
    EXPECT_EQ(list, QStringLiteral("ID"));
    list = TMasterDetailWork::toggleColumn(list, QStringLiteral("NAME"));
    EXPECT_EQ(list, QStringLiteral("ID,NAME"));
    EXPECT_EQ(TMasterDetailWork::toggleColumn(list, QStringLiteral("ID")), QStringLiteral("NAME"));
    EXPECT_EQ(TMasterDetailWork::toggleColumn(QStringLiteral("ID"), QStringLiteral("ID")), QStringLiteral("*"));
    EXPECT_EQ(TMasterDetailWork::keyCondition({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("WHERE A=:A and B=:B"));
    EXPECT_EQ(TMasterDetailWork::buildQuery(QStringLiteral("TAVN"), QStringLiteral("T"), QStringLiteral("WHERE A=:A")),
              (QStringList{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM TAVN.T"), QStringLiteral("WHERE A=:A")}));
    // Everything from the WHERE on is returned, in its own letter case and with the closing line
    // break.
    EXPECT_EQ(TMasterDetailWork::keyConditionOf(QStringLiteral("select *\nfrom t where A=:A\n")), QStringLiteral("where A=:A\n"));
}

TEST(MasterDetailRules, MdqFileRoundTripAndShortOrLongFiles)
{
    // The third level is empty on purpose: the file has a section for each of the three levels,
    // used or not.
    const QList<TLevelDefinition> levels{
        {QStringLiteral("TAVN"), QString(), QStringLiteral("H"), QStringLiteral("SELECT\r\n*\r\nFROM TAVN.H\r\n")},
        {QStringLiteral("TAVN"), QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("SELECT * FROM TAVN.L\r\n")},
        {}};
    const QString text = TMasterDetailWork::mdqText(levels);
    // A section is owner, master and table on a line each, the query lines, and a # line. The top
    // level has no master, so its second line is blank. The unused level becomes four blank lines
    // and #, and reading it back gives an empty level again.
    EXPECT_EQ(text, QStringLiteral("TAVN\r\n\r\nH\r\nSELECT\r\n*\r\nFROM TAVN.H\r\n#\r\nTAVN\r\nH\r\nL\r\nSELECT * FROM TAVN.L\r\n#\r\n"
                                   "\r\n\r\n\r\n\r\n#\r\n"));
    EXPECT_EQ(TMasterDetailWork::parseMdq(text), levels);
    // A file cut short loads what it holds; one with extra lines ignores them.
    const QList<TLevelDefinition> cut = TMasterDetailWork::parseMdq(QStringLiteral("TAVN\r\n\r\nH\r\nSELECT 1"));
    ASSERT_EQ(cut.size(), 3);
    EXPECT_EQ(cut[0].query, QStringLiteral("SELECT 1\r\n"));
    EXPECT_TRUE(cut[1].isEmpty());
    // A fourth section is ignored, as the form has only three levels.
    EXPECT_EQ(TMasterDetailWork::parseMdq(text + QStringLiteral("extra\r\nlines\r\n#\r\n")), levels);
    EXPECT_TRUE(TMasterDetailWork::parseMdq(QString())[0].isEmpty());
}

// ---- The window on the stand-in ----------------------------------------------------------

class MasterDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        // The master has a key of two columns, and the line table repeats them. Linking on only
        // one of them would bring in lines of another head.
        oratest::adminOnce("create table tavn.wsx_head (iyear numeric, sname varchar(20), title varchar(30), "
                           "constraint pk_wsx_head primary key (iyear, sname))");
        oratest::adminOnce("create table tavn.wsx_line (iyear numeric, sname varchar(20), lno numeric, amount numeric, "
                           "constraint pk_wsx_line primary key (iyear, sname, lno))");
        oratest::adminOnce("alter table tavn.wsx_head owner to \"TAVN\"");
        oratest::adminOnce("alter table tavn.wsx_line owner to \"TAVN\"");
        oratest::admin(QStringLiteral("delete from tavn.wsx_line"));
        oratest::admin(QStringLiteral("delete from tavn.wsx_head"));
        oratest::admin(QStringLiteral("insert into tavn.wsx_head values (2020, 'ANA', 'a'), (2020, 'BOR', 'b'), (2021, 'ANA', 'c')"));
        // The heads have two, one and three lines with amounts that do not repeat, so a list of
        // amounts tells which head it belongs to.
        oratest::admin(QStringLiteral("insert into tavn.wsx_line values (2020, 'ANA', 1, 10), (2020, 'ANA', 2, 20), "
                                      "(2020, 'BOR', 1, 30), (2021, 'ANA', 1, 40), (2021, 'ANA', 2, 50), (2021, 'ANA', 3, 60)"));
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        // Built after the logon, since it works through the main form's session.
        form = new TfmMasterDetail(main.get());
        toolwindowtest::showActive(form);
    }
    void TearDown() override
    {
        // The form depends on the main form and so goes first. The pointer also follows the form
        // that one test puts in place of the first.
        delete form.data();
        main.reset();
        ClearMessageDialogScript();
    }
    // Builds a level's query from a table as a person does, then runs it.
    void buildLevel(int level, const QString &table)
    {
        // Callers run the query themselves with btMastExecuteClick, after checking or changing the
        // text built here.
        form->openLevel(level);
        if (level == 1)
            form->cbTabelaEnter();
        const int at = form->cbTabela->findText(table);
        ASSERT_GE(at, 0) << table.toStdString();
        form->cbTabela->setCurrentIndex(at);
        // Setting the index in code does not emit activated, the signal of a user's pick, so the
        // choice is passed on by hand.
        form->chooseTable(table);
        form->BtKoloneClick();
    }
    std::unique_ptr<TfmMain> main;
    QPointer<TfmMasterDetail> form;
};

// A table picked from the drop-down with the mouse stays picked: the box is filled again when
// the user enters it, not when its own list closes.
TEST_F(MasterDetail, ATablePickedFromTheDropDownStaysPicked)
{
    form->openLevel(1);
    // Goes through the opened list rather than setting the index, because refilling the box at the
    // wrong moment would lose the choice only on that path.
    ASSERT_TRUE(toolwindowtest::pickFromDropDown(form->cbTabela, QStringLiteral("WSX_LINE")));
    EXPECT_EQ(form->cbTabela->currentText(), QStringLiteral("WSX_LINE"));
    toolwindowtest::snapshot(form, "masterdetail_table_picked");
}

TEST_F(MasterDetail, MasterVariablesShowEditsAndRefreshRunsWithTypedValues)
{
    form->openLevel(1);
    // Two variables and a quoted text with a colon; the hidden third label below shows that 'x:y'
    // was not taken for a variable.
    form->meMastQuery->setPlainText(
        QStringLiteral("select * from wsx_head\nwhere sname like :SNAME and iyear >= :IYEAR and title <> 'x:y'\norder by iyear, sname"));
    ASSERT_TRUE(form->btMastExecuteClick()) << TakeUnattendedMessages().join(u'\n').toStdString();
    EXPECT_FALSE(form->paBott->isHidden());
    // The label is the name without its type letter. A string starts as % and an integer as 0, so
    // LIKE and >= first let all three heads through.
    EXPECT_EQ(form->laGet[0]->text(), QStringLiteral("NAME:"));
    EXPECT_EQ(form->edGet[0]->text(), QStringLiteral("%"));
    EXPECT_EQ(form->laGet[1]->text(), QStringLiteral("YEAR:"));
    EXPECT_EQ(form->edGet[1]->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->laGet[2]->isHidden());
    // Moving to the last row before counting keeps the count from depending on how many rows have
    // been fetched.
    form->quD[0]->last();
    EXPECT_EQ(form->quD[0]->recordCount(), 3);
    // AN% drops BOR and 2021 drops the ANA of 2020, which leaves the single head titled c.
    form->edGet[0]->setText(QStringLiteral("AN%"));
    form->edGet[1]->setText(QStringLiteral("2021"));
    form->btRefreshClick();
    form->quD[0]->last();
    ASSERT_EQ(form->quD[0]->recordCount(), 1);
    EXPECT_EQ(form->quD[0]->fieldText(QStringLiteral("TITLE")), QStringLiteral("c"));
}

TEST_F(MasterDetail, WrongOrTooManyVariablesAreRefusedAndLiteralsAreNoVariables)
{
    form->openLevel(1);
    form->meMastQuery->setPlainText(QStringLiteral("select * from wsx_head where sname = :XVAL"));
    EXPECT_FALSE(form->btMastExecuteClick());
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("VARIABLE MUST BEGIN WITH I(integer),S(string)!")));
    // A refused query must leave its level closed, and no half-opened master may remain for a
    // detail to attach to.
    EXPECT_FALSE(form->levelOpen(1));
    form->meMastQuery->setPlainText(QStringLiteral("select * from wsx_head where iyear in (:I1, :I2, :I3, :I4)"));
    EXPECT_FALSE(form->btMastExecuteClick());
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(form->nizTooManyVar));
    EXPECT_FALSE(form->levelOpen(1));
    // The colon in the time format is inside quotes. The query runs, and with no variables to ask
    // for the value panel stays hidden.
    form->meMastQuery->setPlainText(QStringLiteral("select to_char(sysdate, 'HH24:MI') t from dual"));
    ASSERT_TRUE(form->btMastExecuteClick()) << TakeUnattendedMessages().join(u'\n').toStdString();
    EXPECT_TRUE(form->paBott->isHidden());
    EXPECT_EQ(form->pcGlavni->currentWidget(), form->tabGrid);
}

TEST_F(MasterDetail, DetailOnATwoColumnKeyFollowsItsMasterAndColumnsArePicked)
{
    buildLevel(1, QStringLiteral("WSX_HEAD"));
    EXPECT_EQ(form->meMastQuery->toPlainText(), QStringLiteral("SELECT\n*\nFROM TAVN.WSX_HEAD"));
    ASSERT_EQ(form->sgMastCol->rowCount(), 3);
    toolwindowtest::snapshot(form, "masterdetail_definition");
    // Row 1 is SNAME and row 0 is IYEAR. The clicks take the list from * to SNAME, then
    // SNAME,IYEAR, back to SNAME and at last to *, so the order is that of picking, not of the
    // table.
    form->sgMastColClick(1);
    EXPECT_EQ(form->meMastQuery->toPlainText(), QStringLiteral("SELECT\nSNAME\nFROM TAVN.WSX_HEAD"));
    form->sgMastColClick(0);
    EXPECT_EQ(form->meMastQuery->toPlainText(), QStringLiteral("SELECT\nSNAME,IYEAR\nFROM TAVN.WSX_HEAD"));
    form->sgMastColClick(0);
    form->sgMastColClick(1);
    EXPECT_EQ(form->meMastQuery->toPlainText(), QStringLiteral("SELECT\n*\nFROM TAVN.WSX_HEAD"));
    // The steps with next() further down expect the heads as 2020 ANA, 2020 BOR and 2021 ANA,
    // which only an ORDER BY guarantees.
    form->meMastQuery->setPlainText(form->meMastQuery->toPlainText() + QStringLiteral("\nORDER BY IYEAR, SNAME"));
    ASSERT_TRUE(form->btMastExecuteClick());

    buildLevel(2, QStringLiteral("WSX_LINE"));
    EXPECT_FALSE(form->cbMaster->isHidden());
    EXPECT_EQ(form->cbMaster->currentText(), QStringLiteral("WSX_HEAD"));
    // The condition comes from the two key columns of the master, not from the detail's own key,
    // which also has LNO.
    EXPECT_EQ(form->meMastQuery->toPlainText(),
              QStringLiteral("SELECT\n*\nFROM TAVN.WSX_LINE\nWHERE IYEAR=:IYEAR and SNAME=:SNAME"));
    ASSERT_TRUE(form->btMastExecuteClick()) << TakeUnattendedMessages().join(u'\n').toStdString();
    // Levels count from 1 but the arrays from 0, so index 1 is the detail and index 2 the unused
    // third level.
    EXPECT_FALSE(form->dbgD[1]->isHidden());
    EXPECT_TRUE(form->dbgD[2]->isHidden());
    TOracleDataSet *detail = form->quD[1];
    EXPECT_EQ(detail->master(), form->quD[0]);
    EXPECT_EQ(detail->masterFields(), QStringLiteral("IYEAR;SNAME"));
    // Reads the detail rows as they stand at the moment of the call. The detail query has no ORDER
    // BY, so the amounts are sorted before they are compared.
    auto amounts = [detail] {
        QStringList list;
        for (int row = 0; row < detail->recordCount(); ++row)
            list << detail->text(row, detail->fieldIndex(QStringLiteral("AMOUNT")));
        list.sort();
        return list;
    };
    EXPECT_EQ(amounts(), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    toolwindowtest::snapshot(form, "masterdetail_grids");
    // Only the master is moved. The detail must fetch its lines again by itself, here the one line
    // of BOR.
    form->quD[0]->next();
    EXPECT_EQ(amounts(), QStringList{QStringLiteral("30")});
    form->quD[0]->next();
    EXPECT_EQ(amounts(), (QStringList{QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60")}));
    // Closing the detail level forgets it; the master stays.
    form->openLevel(2);
    // Closing applies to the level chosen just before. Its definition is emptied and its link to
    // the master removed, while level 1 stays open.
    form->tbCloseQueryClick();
    EXPECT_FALSE(form->levelOpen(2));
    EXPECT_TRUE(form->levelOpen(1));
    EXPECT_TRUE(form->dbgD[1]->isHidden());
    EXPECT_TRUE(form->definitions()[1].isEmpty());
    EXPECT_EQ(form->quD[1]->master(), nullptr);
}

TEST_F(MasterDetail, SavedSetLoadsBothLevelsLinkedAndAnEditedDetailRowLandsOnCommit)
{
    buildLevel(1, QStringLiteral("WSX_HEAD"));
    // The variable starts as 0, which matches no head. That is enough to open the level, and a
    // year is typed later, after the set has been loaded.
    form->meMastQuery->setPlainText(form->meMastQuery->toPlainText() + QStringLiteral("\nWHERE IYEAR = :IYEAR"));
    ASSERT_TRUE(form->btMastExecuteClick());
    buildLevel(2, QStringLiteral("WSX_LINE"));
    // ROWID makes the rows editable, and beside it the star has to be qualified, hence the alias
    // X. ORDER BY LNO fixes which line is row 1 in the edit below.
    form->meMastQuery->setPlainText(
        QStringLiteral("SELECT ROWID, X.*\nFROM TAVN.WSX_LINE X\nWHERE IYEAR=:IYEAR and SNAME=:SNAME\nORDER BY LNO"));
    ASSERT_TRUE(form->btMastExecuteClick()) << TakeUnattendedMessages().join(u'\n').toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("set.mdq"));
    ASSERT_TRUE(form->saveToFile(file));
    // Saving also notes the file name and its folder, with a closing slash, in the main form. A
    // new form finds the set again through these two.
    EXPECT_EQ(main->CurrentMDQLast, QStringLiteral("set.mdq"));
    EXPECT_EQ(main->CurrentMDQInitDir, dir.path() + u'/');
    // Clearing closes the levels but leaves the remembered file alone, as the new form below still
    // loads it.
    form->tbClearClick();
    EXPECT_FALSE(form->levelOpen(1));
    EXPECT_EQ(form->pcGlavni->currentWidget(), form->TabNull);

    // A new form loads the last set by itself.
    delete form.data();
    // Built on the same main form, which still holds the name and folder of the saved set.
    form = new TfmMasterDetail(main.get());
    toolwindowtest::showActive(form);
    ASSERT_TRUE(form->levelOpen(1)) << TakeUnattendedMessages().join(u'\n').toStdString();
    ASSERT_TRUE(form->levelOpen(2));
    EXPECT_FALSE(form->levelOpen(3));
    // Loading opens both levels and then returns to the first, whose variable is asked for again
    // in the value panel.
    EXPECT_EQ(form->currentLevel(), 1);
    EXPECT_FALSE(form->paBott->isHidden());
    EXPECT_EQ(form->laGet[0]->text(), QStringLiteral("YEAR:"));
    EXPECT_EQ(form->definitions()[1].master, QStringLiteral("WSX_HEAD"));
    EXPECT_EQ(form->quD[1]->master(), form->quD[0]);
    // One head is left, ANA of 2021, so the detail must show exactly its three lines.
    form->edGet[0]->setText(QStringLiteral("2021"));
    form->btRefreshClick();
    TOracleDataSet *detail = form->quD[1];
    ASSERT_EQ(detail->recordCount(), 3);
    EXPECT_TRUE(detail->cachedUpdates());

    EXPECT_FALSE(form->spCommit->isEnabled());
    detail->setCurrentRow(1);
    detail->edit();
    detail->setFieldValue(QStringLiteral("AMOUNT"), QStringLiteral("55"));
    detail->post();
    // Posting only puts the change into the cache: Commit becomes available while the table still
    // has 50.
    EXPECT_TRUE(form->spCommit->isEnabled());
    EXPECT_EQ(oratest::admin(QStringLiteral("select amount from tavn.wsx_line where iyear = 2021 and lno = 2")),
              QStringLiteral("50"));
    // Writes the cached row to the table, after which nothing is pending and the button is
    // disabled again.
    form->spCommitClick();
    EXPECT_FALSE(form->spCommit->isEnabled());
    EXPECT_EQ(oratest::admin(QStringLiteral("select amount from tavn.wsx_line where iyear = 2021 and lno = 2")),
              QStringLiteral("55"));
}

} // namespace
