// The statement runner: the statement boundaries and steps as a table of cases, the window
// on the stand-in (run-all, the selection rule, a DELETE with Commit, the error block), and
// IZVEDISQL in a command file run by the program, writing its QU result file.
#include "BatchProgram.h"
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/partSQL.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/TextEditor.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kThree = QStringLiteral("select 1 from dual\n/\n\n  insert into wsx_r values (2)\n/\nbegin null; end;\n");

struct RangeCase {
    int caret;
    const char *statement;
    int next;     // -1: none
    int previous; // -1: none
};

class Boundaries : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Boundaries, StatementAroundTheCaretAndTheSteps)
{
    const RangeCase &c = GetParam();
    const TPartRange r = TSQLPartWork::statementAt(kThree, c.caret);
    EXPECT_EQ(kThree.mid(r.start, r.length), QString::fromUtf8(c.statement));
    EXPECT_EQ(TSQLPartWork::nextStatementCaret(kThree, c.caret), c.next);
    EXPECT_EQ(TSQLPartWork::previousStatementCaret(kThree, c.caret), c.previous);
}

// Positions: the first "/" at 19, the second at 53; the statements start at 21 and 55.
INSTANTIATE_TEST_SUITE_P(Carets, Boundaries,
                         ::testing::Values(RangeCase{0, "select 1 from dual\n", 21, -1},
                                           RangeCase{19, "select 1 from dual\n", 21, -1},
                                           RangeCase{20, "\n  insert into wsx_r values (2)\n", 55, 18},
                                           RangeCase{53, "\n  insert into wsx_r values (2)\n", 55, 18},
                                           RangeCase{55, "begin null; end;\n", -1, 52},
                                           RangeCase{72, "begin null; end;\n", -1, 52}));

TEST(Boundaries, SeparatorsAndTheTextSent)
{
    EXPECT_TRUE(TSQLPartWork::isSeparatorAt(QStringLiteral("/x"), 0));
    EXPECT_TRUE(TSQLPartWork::isSeparatorAt(QStringLiteral("a\n/* c */"), 2));
    EXPECT_FALSE(TSQLPartWork::isSeparatorAt(QStringLiteral("a /b"), 2));
    EXPECT_EQ(TSQLPartWork::statementToSend(QStringLiteral(" \r\n\t select 1;\n")), QStringLiteral("select 1;\n"));
    EXPECT_TRUE(TSQLPartWork::isQuery(QStringLiteral("SeLeCt 1")));
    EXPECT_FALSE(TSQLPartWork::isQuery(QStringLiteral("with x as (select 1) select * from x")));
}

// ---- The window on the stand-in ----------------------------------------------------------

class SQLPart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        oratest::adminOnce("create table tavn.wsx_r (id numeric)");
        oratest::adminOnce("alter table tavn.wsx_r owner to \"TAVN\"");
        oratest::admin(QStringLiteral("delete from tavn.wsx_r"));
        oratest::admin(QStringLiteral("insert into tavn.wsx_r values (1)"));
        form = new TfmSQLPart(main.get());
        toolwindowtest::showActive(form);
    }
    void TearDown() override
    {
        delete form.data();
        main.reset();
        ClearMessageDialogScript();
    }
    QString page() const { return form->pcPart->currentWidget()->objectName(); }
    std::unique_ptr<TfmMain> main;
    QPointer<TfmSQLPart> form;
};

TEST_F(SQLPart, RunAllOfThreeFromTheTopEndsWithEnd)
{
    EXPECT_TRUE(form->editMode());
    form->mePart->setPlainText(kThree + QStringLiteral("/\nselect count(*) n from wsx_r\n/\n  \n"));
    form->mePart->setCaretPosition(0);
    form->spAllClick();
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("END")));
    EXPECT_FALSE(form->editMode());
    ASSERT_EQ(page(), QStringLiteral("tabResult")) << form->MeResult->toPlainText().toStdString();
    EXPECT_EQ(form->quDyn->fieldText(QStringLiteral("N")), QStringLiteral("2"));
    toolwindowtest::snapshot(form, "sqlpart_run_all");
    EXPECT_TRUE(form->btCommit->isEnabled());
    form->btRollbackClick();
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.wsx_r")), QStringLiteral("1"));
}

TEST_F(SQLPart, SecondRunDoesNothingAndClosingWaitsForTheRun)
{
    form->mePart->setPlainText(QStringLiteral("insert into wsx_r values (5)\n/\ninsert into wsx_r values (6)\n"));
    form->mePart->setCaretPosition(0);
    ScriptMessageDialogAnswers({mrOk, mrYes});
    QTimer::singleShot(0, form, [this] {
        form->spExeClick();
        form->close();
    });
    form->spAllClick();
    EXPECT_TRUE(form) << "closed in the middle of the run";
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull() || !form->isVisible(); }, kConditionWaitMs));
    // Both statements ran once, and closing committed them.
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.wsx_r")), QStringLiteral("3"));
}

TEST_F(SQLPart, SelectionOfMoreThan17CharactersRunsAsItStands)
{
    const QString text = QStringLiteral("select 5 from dual\n/\nselect 1 from dual union select 7 from dual order by 1");
    form->mePart->setPlainText(text);
    const int second = int(text.indexOf(QStringLiteral("select 1")));
    form->mePart->setSelection(second, 18);
    form->spExeClick();
    ASSERT_EQ(page(), QStringLiteral("tabResult")) << form->MeResult->toPlainText().toStdString();
    form->quDyn->last();
    EXPECT_EQ(form->quDyn->recordCount(), 1);
    form->mePart->setSelection(second, 17);
    form->spExeClick();
    ASSERT_EQ(page(), QStringLiteral("tabResult")) << form->MeResult->toPlainText().toStdString();
    form->quDyn->last();
    EXPECT_EQ(form->quDyn->recordCount(), 2);
    EXPECT_EQ(form->mePart->selectedText(), text.mid(second));
}

TEST_F(SQLPart, DeleteShowsDoneAndCommitKeepsIt)
{
    form->mePart->setPlainText(QStringLiteral("delete from wsx_r where id = 1"));
    EXPECT_FALSE(form->btCommit->isEnabled());
    form->spExeClick();
    EXPECT_EQ(page(), QStringLiteral("tabMemo"));
    EXPECT_EQ(form->MeResult->toPlainText(), QStringLiteral("Done"));
    ASSERT_TRUE(form->btCommit->isEnabled());
    EXPECT_TRUE(form->btRollback->isEnabled());
    form->btCommit->click();
    EXPECT_FALSE(form->btCommit->isEnabled());
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.wsx_r")), QStringLiteral("0"));

    form->mePart->setPlainText(QStringLiteral("begin dbms_output.put_line('out one'); end;"));
    form->spExeClick();
    EXPECT_EQ(form->MeResult->toPlainText(), QStringLiteral("out one"));
}

TEST_F(SQLPart, ErrorBlockShowsTheMessageAndTheStatement)
{
    form->mePart->setPlainText(QStringLiteral("\n  select * from wsx_missing\n where 1 = 1"));
    form->spExeClick();
    EXPECT_EQ(page(), QStringLiteral("tabMemo"));
    const QStringList lines = form->MeResult->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("ERROR:"));
    EXPECT_EQ(lines[1], QString(53, u'-'));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ORA-00942"))) << lines[2].toStdString();
    toolwindowtest::snapshot(form, "sqlpart_error");
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{QString(), QStringLiteral("STATEMENT:"), QString(53, u'-'),
                           QStringLiteral("select * from wsx_missing"), QStringLiteral(" where 1 = 1")}));
    // A final ";" is sent as it stands: a SQL statement then fails.
    form->mePart->setPlainText(QStringLiteral("select 1 from dual;"));
    form->spExeClick();
    EXPECT_TRUE(form->MeResult->toPlainText().contains(QStringLiteral("ORA-00911"))) << form->MeResult->toPlainText().toStdString();
}

TEST_F(SQLPart, KeysRunAndStepOutsideEditModeAndTheLastFileComesBack)
{
    form->mePart->setPlainText(QStringLiteral("select 1 a from dual\n/\nselect 2 a from dual\n"));
    form->mePart->setCaretPosition(0);
    form->mePart->setFocus();
    // In edit mode the keys edit the text.
    QTest::keyClick(form->mePart, Qt::Key_Down);
    EXPECT_EQ(form->mePart->caretPosition(), 21);
    form->spEditClick(false);
    form->mePart->setCaretPosition(30);
    QTest::keyClick(form->mePart, Qt::Key_Up);
    EXPECT_EQ(form->mePart->selectedText(), QStringLiteral("select 1 a from dual\n"));
    QTest::keyClick(form->mePart, Qt::Key_Down);
    EXPECT_EQ(form->mePart->selectedText(), QStringLiteral("select 2 a from dual\n"));
    QTest::keyClick(form->mePart, Qt::Key_F9);
    ASSERT_EQ(page(), QStringLiteral("tabResult"));
    EXPECT_EQ(form->quDyn->fieldText(QStringLiteral("A")), QStringLiteral("2"));
    QTest::keyClick(form->mePart, Qt::Key_Up);
    QTest::keyClick(form->mePart, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form->quDyn->fieldText(QStringLiteral("A")), QStringLiteral("1"));

    QTemporaryDir dir;
    ASSERT_TRUE(form->saveFile(dir.filePath(QStringLiteral("part.sql"))));
    EXPECT_EQ(main->CurrentPartFile, QStringLiteral("part.sql"));
    EXPECT_EQ(main->CurrentPartInitDir, dir.path() + u'/');
    auto *again = new TfmSQLPart(main.get());
    EXPECT_EQ(again->mePart->toPlainText(), form->mePart->toPlainText());
    EXPECT_TRUE(again->editMode());
    again->newFile();
    EXPECT_TRUE(again->mePart->toPlainText().isEmpty());
    EXPECT_TRUE(main->CurrentPartFile.isEmpty());
    delete again;
}

// ---- IZVEDISQL run by the program ----------------------------------------------------------

class IzvediSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        ASSERT_TRUE(program.copied());
        folder = QDir::homePath() + QStringLiteral("/tavrelo/c/QU");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        oratest::adminOnce("create table tavn.wsx_q (id numeric)");
        oratest::adminOnce("alter table tavn.wsx_q owner to \"TAVN\"");
        oratest::admin(QStringLiteral("delete from tavn.wsx_q"));
    }
    batchprogram::RunResult run(const QString &statementFile)
    {
        const QString file = work.write(QStringLiteral("cmd.txt"),
                                        QStringLiteral("CONNECT TAVN TAVN %1\r\nIZVEDISQL %2\r\n")
                                            .arg(standin::demoAlias(), statementFile)
                                            .toUtf8());
        return program.run(work.path(), {u'@' + file});
    }
    void writeStatements(const QString &text)
    {
        QFile f(folder + QStringLiteral("/STMT.SQL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    QString resultText() const
    {
        const QStringList files = QDir(folder).entryList({QStringLiteral("QU*.txt")});
        if (files.size() != 1)
            return QStringLiteral("result files: ") + QDir(folder).entryList().join(u' ');
        return QString::fromUtf8(readBytes(folder + u'/' + files.first()));
    }
    batchprogram::Program program;
    TestFolder work;
    QString folder;
};

TEST_F(IzvediSql, ResultFileHoldsHeaderEchoesErrorBlockAndOutputs)
{
    writeStatements(QStringLiteral("insert into wsx_q values (1)\r\n/\r\nselect * from wsx_nothing\r\n/\r\n"
                                   "begin dbms_output.put_line('third ran'); end;\r\n/\r\n"));
    const batchprogram::RunResult r = run(QStringLiteral("C:\\QU\\STMT.SQL"));
    EXPECT_NE(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 of 3 statements failed"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("rolled back"))) << r.err.toStdString();
    const QString text = resultText();
    EXPECT_TRUE(text.startsWith(QString(48, u'*'))) << text.toStdString();
    EXPECT_EQ(text.count(QString(80, u'#')), 3) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("insert into wsx_q values (1)")));
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR:\n") + QString(53, u'-') + QStringLiteral("\nORA-00942")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("STATEMENT:\n") + QString(53, u'-') + QStringLiteral("\nselect * from wsx_nothing")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nthird ran\n")));
    EXPECT_TRUE(text.indexOf(QStringLiteral("Done")) < text.indexOf(QStringLiteral("ERROR:")));
    // The failed run's open work was rolled back.
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.wsx_q")), QStringLiteral("0"));
}

TEST_F(IzvediSql, AllStatementsRunCommitsAndEndsWithExitZero)
{
    writeStatements(QStringLiteral("insert into wsx_q values (1)\r\n/\r\ninsert into wsx_q values (2)\r\n/\r\n"
                                   "select id from wsx_q order by id\r\n/\r\n"));
    const batchprogram::RunResult r = run(QStringLiteral("C:\\QU\\STMT.SQL"));
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("3 statements run"))) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.wsx_q")), QStringLiteral("2"));
    const QString text = resultText();
    EXPECT_TRUE(text.contains(QStringLiteral("ID   \n") + QString(80, u'-') + QStringLiteral("\n1\n2\n"))) << text.toStdString();
}

TEST_F(IzvediSql, MissingStatementFileFailsTheRun)
{
    const batchprogram::RunResult r = run(QStringLiteral("C:\\QU\\NONE.SQL"));
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the statement file cannot be read"))) << r.err.toStdString();
}

} // namespace
