// The PL/SQL editor's tools: table structures with column insertion, text templates in the
// tool schema, a second file, pop-up macros and the closing-word finder, driven offscreen on
// the stand-in.
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/editpl.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/TextFile.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the editor's tool pages by clicking its buttons or calling its handlers, then checks the
// text, the widgets and the database. The fixture logs the main window's session on as TAVN before
// it builds the editor, and takes the editor down before the main window it was given. Statements
// sent with run() share that session and its transaction, while seenElsewhere() looks from a
// session of its own and so tells committed work from pending work. Tests about macros and the
// references window build another editor after changing the setup, because the fixture's editor
// already exists by then.
class EditPLToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves both pointers null and the test body unrun, but TearDown still runs;
        // resetting null pointers does nothing.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        editor = std::make_unique<TfmEditPL>(main.get());
        toolwindowtest::showActive(editor.get());
    }
    void TearDown() override
    {
        ClearMessageDialogScript();
        // The editor was constructed with a pointer to the main window, so it has to go first.
        editor.reset();
        main.reset();
        // The registered factory holds references to local variables of the test that registered
        // it, so it must not outlive that test or be found by a later one.
        windowregistry::unregisterWindow(QStringLiteral("TfmRef"));
    }
    // Runs in the main window's own session and does not commit. Oracle commits by itself around a
    // create table, but an insert stays open until someone commits.
    void run(const QString &sql)
    {
        TOracleQuery q(main->osOracle);
        q.setSql(sql);
        q.execute();
    }
    // A template as another session reads it: "code|description|text", empty when none.
    static QString seenElsewhere(const QString &code)
    {
        // A separate logon sees only committed rows, so an empty result can also mean that the
        // template is saved but still pending.
        TOracleSession other;
        oratest::logOn(other, QStringLiteral("FAKTUR"));
        return oratest::firstValue(other,
                                   QStringLiteral("select tpl_sifra||'|'||tpl_desc||'|'||tpl_cont from "
                                                  "tavr_util.tavr_pl_tpl where tpl_sifra = '%1'")
                                       .arg(code));
    }
    // The mode button, btNew or btUpdate, is pressed before the fields are filled, so whatever
    // that click puts in them is overwritten. Success is not checked here; callers look at the
    // messages and the table.
    void saveTemplate(QPushButton *mode, const QString &code, const QString &desc, const QString &text)
    {
        QTest::mouseClick(mode, Qt::LeftButton);
        editor->edTemplate->setText(code);
        editor->edDesc->setText(desc);
        editor->meTemplate->setPlainText(text);
        QTest::mouseClick(editor->btSaveTemplate, Qt::LeftButton);
    }

    std::unique_ptr<TfmMain> main;
    std::unique_ptr<TfmEditPL> editor;
};

TEST_F(EditPLToolsTest, TemplatesAreAddedChangedAndSeenFromAnotherSession)
{
    QTest::mouseClick(editor->spDataBase, Qt::LeftButton);
    QTest::mouseClick(editor->spUtilTemplate, Qt::LeftButton);
    saveTemplate(editor->btNew, QStringLiteral("cur_loop"), QStringLiteral("a cursor loop"),
                 QStringLiteral("for r in :? loop\nend loop;"));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    // The code was typed in small letters and is stored in capitals, while the ":?" placeholder is
    // kept as typed and not filled in on saving.
    EXPECT_EQ(seenElsewhere(QStringLiteral("CUR_LOOP")), QStringLiteral("CUR_LOOP|a cursor loop|for r in :? loop\nend loop;"));
    EXPECT_FALSE(editor->btSaveTemplate->isEnabled());
    EXPECT_TRUE(editor->btUpdate->isEnabled());

    // The same code again breaks the unique key, which Oracle reports as ORA-00001. The refusal
    // must leave the form open with Save enabled, hence the Cancel before the search below.
    saveTemplate(editor->btNew, QStringLiteral("CUR_LOOP"), QStringLiteral("again"), QStringLiteral("x"));
    const QStringList refused = TakeUnattendedMessages();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(QStringLiteral("ORA-00001"))) << refused[0].toStdString();
    EXPECT_TRUE(editor->btSaveTemplate->isEnabled()) << "the form stays for a new code";
    QTest::mouseClick(editor->btCancel, Qt::LeftButton);

    // Part of the code is enough: CUR finds CUR_LOOP. The row found also fills the description
    // field, and the grid stays visible until the update is saved.
    editor->edTemplate->setText(QStringLiteral("CUR"));
    QTest::mouseClick(editor->btFindTpl, Qt::LeftButton);
    ASSERT_EQ(editor->dbgTemplate->rowCount(), 1);
    EXPECT_TRUE(editor->dbgTemplate->isVisible());
    EXPECT_EQ(editor->edDesc->text(), QStringLiteral("a cursor loop"));
    saveTemplate(editor->btUpdate, QStringLiteral("CUR_LOOP"), QStringLiteral("changed"), QStringLiteral("null;"));
    EXPECT_EQ(seenElsewhere(QStringLiteral("CUR_LOOP")), QStringLiteral("CUR_LOOP|changed|null;"));
    EXPECT_FALSE(editor->dbgTemplate->isVisible());
}

// The insert opens a transaction that the template must not commit on the user's behalf. The other
// session therefore sees nothing until the explicit commit, and the user gets the nizTplPending
// message in the meantime.
TEST_F(EditPLToolsTest, ATemplateSavedDuringOpenWorkStaysInThatTransactionAndSaysSo)
{
    run(QStringLiteral("create table t_ed_open (id number(5))"));
    // Must follow the create table, whose implicit commit would otherwise end the transaction this
    // line opens.
    run(QStringLiteral("insert into t_ed_open values (1)"));
    saveTemplate(editor->btNew, QStringLiteral("PENDING"), QStringLiteral("p"), QStringLiteral("p"));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{editor->nizTplPending});
    EXPECT_EQ(seenElsewhere(QStringLiteral("PENDING")), QString());
    main->osOracle->commit();
    EXPECT_EQ(seenElsewhere(QStringLiteral("PENDING")), QStringLiteral("PENDING|p|p"));
}

TEST_F(EditPLToolsTest, ATemplateIsCopiedAtTheCaretWithTheClipboardFilledIn)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("emp"));
    editor->mePLSQL->setPlainText(QStringLiteral("begin\nend;"));
    editor->mePLSQL->setCaret(1, 0);
    editor->meTemplate->setPlainText(QStringLiteral("x := :?;"));
    QTest::mouseClick(editor->btCopy, Qt::LeftButton);
    // The caret stood at the start of the second line, since rows and columns count from 0. The
    // template goes in with a line break before and after it, which gives the empty line after
    // begin, and ":?" becomes the clipboard text emp.
    EXPECT_EQ(editor->mePLSQL->toPlainText(), QStringLiteral("begin\n\nx := emp;\nend;"));
}

TEST_F(EditPLToolsTest, TheStructurePageInsertsTheChosenColumns)
{
    run(QStringLiteral("create table t_ed_cols (id number(5), name varchar2(30), born date)"));
    QTest::mouseClick(editor->spDataBase, Qt::LeftButton);
    EXPECT_TRUE(editor->paPLUtil->isVisible());
    // Opening the page widens the window by 480 from its usual 620, and closing it at the end of
    // the test has to give exactly that back.
    EXPECT_EQ(editor->width(), 620 + 480);
    ASSERT_GE(editor->lcbUsers->findText(QStringLiteral("TAVN")), 0);
    editor->lcbUsers->setCurrentIndex(editor->lcbUsers->findText(QStringLiteral("TAVN")));
    // Setting an index in code neither moves the focus nor closes a drop-down list, so the two
    // handlers are called directly. The order matters: leaving the user box provides the tables,
    // and closing the table box provides the columns.
    editor->lcbUsersExit();
    ASSERT_GE(editor->lcbTables->findText(QStringLiteral("T_ED_COLS")), 0);
    editor->lcbTables->setCurrentIndex(editor->lcbTables->findText(QStringLiteral("T_ED_COLS")));
    editor->lcbTablesCloseUp();
    ASSERT_EQ(editor->sgColumns->rowCount(), 3);
    EXPECT_EQ(editor->sgColumns->item(1, 0)->text(), QStringLiteral("NAME"));
    EXPECT_EQ(editor->sgColumns->item(1, 1)->text(), QStringLiteral("VARCHAR2"));
    EXPECT_EQ(editor->sgColumns->item(1, 2)->text(), QStringLiteral("30"));

    // The clipboard text serves as a prefix for each inserted column, here the alias with its dot.
    QGuiApplication::clipboard()->setText(QStringLiteral("c."));
    editor->mePLSQL->setPlainText(QStringLiteral("select  from t_ed_cols c"));
    // Column 7 lies between the two spaces after select, so one space remains on either side of
    // the inserted list.
    editor->mePLSQL->setCaret(0, 7);
    editor->sgColumns->item(0, 0)->setSelected(true);
    editor->sgColumns->item(2, 0)->setSelected(true);
    editor->spInsertClick();
    // Several selected rows are joined with a comma and a space, with no comma after the last one.
    // The unselected NAME in row 1 is left out.
    EXPECT_EQ(editor->mePLSQL->toPlainText(), QStringLiteral("select c.ID, c.BORN from t_ed_cols c"));
    editor->sgColumnsDblClick(1);
    // A double click inserts one column with a trailing comma at the caret, which the previous
    // insertion left right behind c.BORN. That is why the two names touch.
    EXPECT_EQ(editor->mePLSQL->toPlainText(), QStringLiteral("select c.ID, c.BORNc.NAME, from t_ed_cols c"));

    // Saving does not create folders, so the tests folder must already exist under TAVR_BINARY_DIR
    // or the next check fails.
    const QString png = QDir(qEnvironmentVariable("TAVR_BINARY_DIR")).filePath(QStringLiteral("tests/editpl_tools.png"));
    EXPECT_TRUE(editor->grab().save(png));
    QTest::mouseClick(editor->spUtilBack, Qt::LeftButton);
    EXPECT_FALSE(editor->paPLUtil->isVisible());
    EXPECT_EQ(editor->width(), 620);
}

TEST_F(EditPLToolsTest, TheReferencesWindowOpensForTheChosenTableOnceRegistered)
{
    // The fixture built this editor before the window was registered, so its button is disabled;
    // the second editor, built afterwards, has it enabled.
    EXPECT_FALSE(editor->btRef->isEnabled());
    QString owner, table;
    windowregistry::registerWindow(QStringLiteral("TfmRef"), [&](TfmMain *) -> QWidget * {
        auto *d = new QDialog;
        // The owner and table arrive as properties after the factory has returned the dialog, so
        // they are read only once the event loop runs. Accepting the dialog then closes it and
        // lets the click return.
        QTimer::singleShot(0, d, [d, &owner, &table] {
            owner = d->property("cUpor").toString();
            table = d->property("cTabela").toString();
            d->accept();
        });
        return d;
    });
    TfmEditPL second(main.get());
    EXPECT_TRUE(second.btRef->isEnabled());
    toolwindowtest::showActive(&second);
    QTest::mouseClick(second.spDataBase, Qt::LeftButton);
    // Once the list is empty, the added TAVN becomes the current item by itself. The table T_X
    // need not exist, as only the two names are passed on.
    second.lcbUsers->clear();
    second.lcbUsers->addItem(QStringLiteral("TAVN"));
    second.lcbTables->addItem(QStringLiteral("T_X"));
    second.lcbTables->setCurrentText(QStringLiteral("T_X"));
    QTest::mouseClick(second.btRef, Qt::LeftButton);
    EXPECT_EQ(owner, QStringLiteral("TAVN"));
    EXPECT_EQ(table, QStringLiteral("T_X"));
}

TEST_F(EditPLToolsTest, ASecondFileIsLoadedBesideTheEditor)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("other.sql"));
    win::writeTextFile(name, QStringLiteral("other text"), win::TextEncoding::Utf8);
    ASSERT_TRUE(editor->loadCompareFile(name));
    EXPECT_EQ(editor->meCompare->toPlainText(), QStringLiteral("other text"));
    // An empty name, as from a cancelled file choice, reports failure and also clears the text
    // loaded before.
    EXPECT_FALSE(editor->loadCompareFile(QString()));
    EXPECT_TRUE(editor->meCompare->toPlainText().isEmpty());
}

TEST_F(EditPLToolsTest, APopUpMacroIsInsertedAtTheCaret)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("dept"));
    // A line starting with "/" names the menu entry, and the lines after it are the text. The
    // macros are set before the editor is built, because its menu is checked straight after
    // construction.
    main->macros.currMacros = {QStringLiteral("/Count"), QStringLiteral("select count(*)"),
                               QStringLiteral("from :?;")};
    TfmEditPL withMacros(main.get());
    ASSERT_EQ(withMacros.pmMacros->actions().size(), 1);
    EXPECT_EQ(withMacros.pmMacros->actions()[0]->text(), QStringLiteral("Count"));
    withMacros.mePLSQL->setPlainText(QStringLiteral("ab"));
    withMacros.mePLSQL->setCaret(0, 1);
    withMacros.pmMacros->actions()[0]->trigger();
    // The caret was between a and b. Like a template, the macro is set off by a line break on both
    // sides, and its own lines keep theirs.
    EXPECT_EQ(withMacros.mePLSQL->toPlainText(), QStringLiteral("a\nselect count(*)\nfrom dept;\nb"));
}

TEST_F(EditPLToolsTest, TheClosingWordFinderSelectsTheOuterEnd)
{
    editor->mePLSQL->setPlainText(QStringLiteral("BEGIN\n  BEGIN\n    x;\n  END;\nEND;"));
    editor->mePLSQL->setSelection(0, 5);
    QTest::mouseClick(editor->spFindEQ, Qt::LeftButton);
    // The inner END starts at 23 and the outer one at 28. Starting from the outer BEGIN, the
    // finder has to count the nested block and pass over its END.
    EXPECT_EQ(editor->mePLSQL->selectionStart(), 28);
    EXPECT_EQ(editor->mePLSQL->selectedText(), QStringLiteral("END"));
}

} // namespace

namespace {

// The key is Shift+S whatever the text, so callers pass "S". The repeat flag marks events made by
// holding the key down. The event can live on the stack because sendEvent delivers it before
// returning.
void sendKey(QWidget *w, QEvent::Type type, const QString &text, bool repeat = false)
{
    QKeyEvent e(type, Qt::Key_S, Qt::ShiftModifier, text, repeat);
    QApplication::sendEvent(w, &e);
}

TEST_F(EditPLToolsTest, AMacroKeyTypesItsCharacterWhenShortAndItsMacroWhenHeld)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("emp"));
    // The "#S" line ties the text below it to the character S.
    main->macros.currMacros = {QStringLiteral("#S"), QStringLiteral("select * from :?")};
    TfmEditPL withKeys(main.get());
    toolwindowtest::showActive(&withKeys);
    sendKey(withKeys.mePLSQL, QEvent::KeyPress, QStringLiteral("S"));
    EXPECT_EQ(withKeys.mePLSQL->toPlainText(), QString()) << "held back until released";
    sendKey(withKeys.mePLSQL, QEvent::KeyRelease, QStringLiteral("S"));
    EXPECT_EQ(withKeys.mePLSQL->toPlainText(), QStringLiteral("S"));

    sendKey(withKeys.mePLSQL, QEvent::KeyPress, QStringLiteral("S"));
    // Holds the key for 300 ms, long enough here to count as held and not as a short press.
    QTest::qWait(300);
    // Some platforms report a held key as pairs of release and press with the repeat flag set.
    // Such a release must not end the hold, and the repeated presses must not insert the macro
    // again.
    sendKey(withKeys.mePLSQL, QEvent::KeyRelease, QStringLiteral("S"), true);
    sendKey(withKeys.mePLSQL, QEvent::KeyPress, QStringLiteral("S"), true);
    sendKey(withKeys.mePLSQL, QEvent::KeyRelease, QStringLiteral("S"), true);
    sendKey(withKeys.mePLSQL, QEvent::KeyPress, QStringLiteral("S"), true);
    sendKey(withKeys.mePLSQL, QEvent::KeyRelease, QStringLiteral("S"));
    // The first S comes from the short press. The hold adds the macro exactly once, without
    // another S and without the line breaks that a pop-up macro gets.
    EXPECT_EQ(withKeys.mePLSQL->toPlainText(), QStringLiteral("Sselect * from emp"));
}

} // namespace
