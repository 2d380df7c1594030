// The settings dialog on the stand-in: MONITOR.INI written in the dialog's order with the
// lines of others kept, the password store, a refused date format, the toolbar's automatic
// save, the macro file edited and saved, and the tool parameter "OracleVersion".
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/IniFile.h"
#include "platform/win/TextFile.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/setup.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The keys of section "PL/SQL" in the order a save writes them.
const QStringList kPlSqlOrder{
    "CURR_DIR",         "CURR_PART_DIR",    "CURR_MDQ_DIR",      "CURR_MDQ_LAST",    "CURR_PART_FILE",
    "CURR_CHECK_DIR",   "CURR_PROJECT",     "CURR_TYPE",         "CURR_SCRIPT",      "CURR_SCRIPT_DIR",
    "CURR_REFRESH_DIR", "VER_OWNER",        "VER_LAST",          "VER_FILE",         "VER_TYPE",
    "CURR_MACRO_FILE",  "CURR_EDITPL_FONT", "CURR_FORCE_OCI",    "CURR_DATE_FORMAT", "CURR_USERIPL",
    "CURR_USER",        "CURR_SERVER",      "CURR_MIN_TOP",      "CURR_MIN_LEFT",    "CURR_LANGUAGE",
    "CURR_COMMENT_DIR", "CURR_LARGERB",     "CURR_SHOWLOGTYPE",  "CURR_DESCRIPTOR",  "CURR_STRU_SELECTED",
    "CURR_LOADER",      "CURR_OWNER",       "CURR_CUBECOMPANY",  "CURR_EDIT_WIDTH",  "CURR_EDIT_HEIGHT",
    "CURR_PASSWORD",    "CURR_PASSWORDUTIL", "CURR_MINIMIZED",   "CURR_CHARSET",     "CURR_UNICODE"};

// Runs the dialog against a real main window, an ini file in a test folder and two database
// sessions. The main window's session does the work as TAVN; the second one, logged on as FAKTUR,
// shows what has really been committed. The tests call the dialog's handlers directly, so it need
// not be visible for most of them.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // Drains messages left from before. The tests compare the whole message list, so a stale
        // entry would fail them.
        TakeUnattendedMessages();
        ini = folder.file(QStringLiteral("MONITOR.INI"));
        monitorini::setWorkbenchPath(ini);
        registerSetupWindow();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->connPassword = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        other.reset(new TOracleSession);
        oratest::logOn(*other, QStringLiteral("FAKTUR"));
    }
    // Runs after a skipped SetUp too, when the pointers are still null; delete and reset both
    // accept that.
    void TearDown() override
    {
        ClearMessageDialogScript();
        // The pointer is already null if the dialog has closed and deleted itself. The dialog goes
        // before the main window it was built on.
        delete setup.data();
        main.reset();
        other.reset();
        monitorini::setWorkbenchPath(QString());
        windowregistry::unregisterWindow(QStringLiteral("TFmSetup"));
    }
    // Builds the dialog without showing it. A dialog from an earlier call is not deleted here, so
    // a test that opens several in a loop deletes each one itself before the next round.
    TFmSetup *open()
    {
        setup = new TFmSetup(main.get());
        return setup;
    }
    static void settle()
    {
        QApplication::processEvents();
        // processEvents does not deliver deferred deletions posted outside a running event loop,
        // so they are sent explicitly. Without this a dialog closed with deleteLater would still
        // exist when a test checks that it is gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The keys of a section of the written file, in file order.
    QStringList keysOf(const QString &section) const
    {
        QStringList keys;
        bool inside = false;
        for (const QString &line : win::splitLines(win::readTextFile(ini).text)) {
            // Each header line switches collecting on or off, so keys of other sections, and lines
            // before the first header, are left out. The header must match exactly, including
            // case.
            if (line.startsWith(u'['))
                inside = line == u'[' + section + u']';
            else if (inside && line.contains(u'='))
                keys.append(line.section(u'=', 0, 0));
        }
        return keys;
    }
    QString value(const QString &section, const QString &key) const
    {
        // A new reader for each call, so a value read before a save is not carried over to a check
        // after it.
        return win::IniFile(ini).readString(section, key);
    }
    // Reads through the second session, which does not see uncommitted changes of the main one. A
    // new value returned here has therefore been committed.
    QString parameterSeenElsewhere() const
    {
        return oratest::firstValue(*other, QStringLiteral("select sysvred from tavr_util.tavrelosys "
                                                          "where syssprem = 'OracleVersion'"),
                                   QStringLiteral("(none)"));
    }

    TestFolder folder;
    QString ini;
    std::unique_ptr<TfmMain> main;
    std::unique_ptr<TOracleSession> other;
    // Guarded because the dialog can delete itself after a save; the pointer then turns null
    // instead of dangling, which the tests also use to check the closing.
    QPointer<TFmSetup> setup;
};

TEST_F(SetupTest, SaveWritesTheKeysInTheDialogsOrderAndKeepsTheLinesOfOthers)
{
    // The file exists before the save, with a comment and a foreign section, so that the check on
    // its first bytes proves the save adds its own sections after them.
    folder.write(QStringLiteral("MONITOR.INI"), "; kept by hand\r\n[OTHER]\r\nX=1\r\n");
    open();
    setup->edComment->setText(QStringLiteral("C:\\KOMENTARJI"));
    setup->cbSavePassword->setChecked(false);
    // Not a number on purpose: the field is expected in the file exactly as typed.
    setup->edTop->setText(QStringLiteral("12x"));
    setup->edLanguage->setText(QStringLiteral("SLO"));
    setup->edPrProject->setText(QStringLiteral("PR"));
    setup->btSaveToDiskClick();
    // The deletion of the closed dialog is still pending when the click handler returns, so it has
    // to be delivered before the pointer is checked.
    settle();
    EXPECT_TRUE(setup.isNull()) << "the dialog closes after saving";

    const QByteArray bytes = readBytes(ini);
    EXPECT_TRUE(bytes.startsWith("; kept by hand\r\n[OTHER]\r\nX=1\r\n"));
    // Applying records the last version (VER_LAST) on its own before the save writes the rest.
    EXPECT_EQ(keysOf(QStringLiteral("PL/SQL")), QStringList{QStringLiteral("VER_LAST")} + kPlSqlOrder.filter(QRegularExpression(QStringLiteral("^(?!VER_LAST$)"))));
    EXPECT_EQ(keysOf(QStringLiteral("MONITOR")), QStringList{QStringLiteral("CURR_SHRANI")});
    EXPECT_EQ(keysOf(QStringLiteral("ALIAS")), QStringList{QStringLiteral("CURR_TAVRELO_DIR")});
    // Typed without a trailing backslash above; the save adds it.
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_COMMENT_DIR")), QStringLiteral("C:\\KOMENTARJI\\"));
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_MIN_TOP")), QStringLiteral("12x"));
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LANGUAGE")), QStringLiteral("SLO"));
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_PROJECT")), QStringLiteral("PR"));
    // A fixed filler stands under this key whether the password store is off, as here, or on, as
    // in the next test.
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_PASSWORD")), QStringLiteral("xxxxx"));
    EXPECT_EQ(value(QStringLiteral("MONITOR"), QStringLiteral("CURR_SHRANI")), QStringLiteral("N"));
    EXPECT_FALSE(bytes.contains("[BAZA_")) << "no password is stored";
    // Saving also applies the values to the running main window, not just to the file.
    EXPECT_EQ(main->currLanguage, QStringLiteral("SLO"));
}

TEST_F(SetupTest, SaveWithThePasswordStoreOnStoresThePassword)
{
    open();
    setup->cbSavePassword->setChecked(true);
    setup->edPassword->setText(QStringLiteral("Skrivno1"));
    setup->btSaveToDiskClick();
    // The same key holds N when the store is off.
    EXPECT_EQ(value(QStringLiteral("MONITOR"), QStringLiteral("CURR_SHRANI")), QStringLiteral("ECM1"));
    // Read back through the store's own reader, which finds the password by server alias and user
    // name.
    EXPECT_EQ(TKript::vzemiGeslo(standin::demoAlias(), QStringLiteral("TAVN")), QStringLiteral("SKRIVNO1"))
        << "the store keeps passwords in upper case";
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_PASSWORD")), QStringLiteral("xxxxx"));
}

TEST_F(SetupTest, ADateFormatTheSessionRefusesKeepsTheOldOneAndTheRestIsSaved)
{
    main->currentDateFormat = QStringLiteral("DD.MM.YYYY");
    open();
    // Logged off after the dialog is open, so that the save is what meets the closed session. The
    // format typed below is a valid one; it is refused because there is no session to take it.
    main->osOracle->logOff();
    setup->edDateFormat->setText(QStringLiteral("YYYY-MM-DD"));
    // A second changed field, to show that the refusal does not stop the rest of the save.
    setup->edScriptFile->setText(QStringLiteral("NOVA.SQL"));
    setup->btSaveToDiskClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Wrong DATE FORMAT")});
    EXPECT_EQ(main->currentDateFormat, QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_DATE_FORMAT")), QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SCRIPT")), QStringLiteral("NOVA.SQL"));
}

TEST_F(SetupTest, SavingADateFormatOracleDoesNotKnowKeepsTheOldOneOnTheSession)
{
    struct Case {
        const char *format;
        bool taken; // Oracle takes it as a date format
    };
    // The second format differs from the valid one by a trailing X, so accepting a good beginning
    // is not enough. The refused formats come first, then two that are taken.
    for (const Case &c : {Case{"QQ.ZZ", false}, Case{"DD.MM.YYYY X", false}, Case{"DD-MON-RR HH24:MI", true},
                          Case{"DD.MM.YYYY", true}}) {
        SCOPED_TRACE(c.format);
        const QString format = QString::fromUtf8(c.format);
        main->currentDateFormat = QStringLiteral("DD.MM.YYYY");
        open();
        setup->edDateFormat->setText(format);
        setup->edScriptFile->setText(QStringLiteral("NOVA.SQL"));
        setup->btSaveToDiskClick();
        const QString kept = c.taken ? format : QStringLiteral("DD.MM.YYYY");
        // The list is compared in both directions: a refused format gives exactly one message, an
        // accepted one gives none.
        EXPECT_EQ(TakeUnattendedMessages(), c.taken ? QStringList() : QStringList{QStringLiteral("Wrong DATE FORMAT")});
        EXPECT_EQ(main->currentDateFormat, kept);
        EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_DATE_FORMAT")), kept);
        EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SCRIPT")), QStringLiteral("NOVA.SQL"));
        // Asks the session itself, since the main window's field could be right while the session
        // uses another format.
        EXPECT_EQ(main->osOracle->dateFormat(), kept);
        // Trying out a format must not leave a transaction open on the main session.
        EXPECT_FALSE(main->osOracle->inTransaction());
        // Deletes the dialog at once rather than waiting for a pending deletion; the next round
        // opens a new one.
        delete setup.data();
        // The assignment at the top of the loop changes just the main window's field, so the
        // session is put back here. Otherwise a case would start with the format the previous one
        // had set.
        main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY"));
    }
}

TEST_F(SetupTest, TheCommentsFolderIsSavedEndingInOneSeparator)
{
    struct Case {
        const char *typed, *saved;
    };
    // A path ending in a backslash or a slash is kept as typed; otherwise a backslash is added,
    // even to a path written with slashes. So /tmp/comments/ stays as it is, while /tmp/comments
    // becomes /tmp/comments\.
    for (const Case &c : {Case{"C:\\SQL", "C:\\SQL\\"}, Case{"C:\\SQL\\", "C:\\SQL\\"},
                          Case{"/tmp/comments/", "/tmp/comments/"}, Case{"/tmp/comments", "/tmp/comments\\"}}) {
        SCOPED_TRACE(c.typed);
        open();
        setup->edComment->setText(QString::fromUtf8(c.typed));
        setup->btSaveToDiskClick();
        EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("CURR_COMMENT_DIR")), QString::fromUtf8(c.saved));
        delete setup.data();
    }
}

TEST_F(SetupTest, OpensOnTheParameters)
{
    open();
    toolwindowtest::showActive(setup);
    // Checked after the dialog is shown, so a page change made while showing would be noticed too.
    EXPECT_EQ(setup->pcSetup->currentWidget(), setup->TabParam);
    toolwindowtest::snapshot(setup, "setup_parameters");
}

// The edits of one tool sit in a group titled in the interface language, each edit inside its
// group: the PL/SQL blocks, the queries, the partial SQL, the version test, the project and the
// scripts.
TEST_F(SetupTest, TheParametersOfEachToolAreGroupedUnderATitle)
{
    const struct {
        const char *language;
        QStringList titles;
    } cases[] = {
        {"ANG", {"PL/SQL blocks", "Queries", "Partial SQL", "Version test", "Project", "Scripts"}},
        {"SLO", {"Ažuriranje PL/SQL blokov", "Poizvedbe", "Delni SQL", "Test verzije", "Projekt", "Skripte"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the dialog is built, because the titles are expected in this language as soon
        // as it opens.
        main->currLanguage = QString::fromLatin1(c.language);
        open();
        toolwindowtest::showActive(setup);
        QStringList titles;
        // findChildren returns the boxes in the order of the child lists, so the expected titles
        // also fix the order in which the groups stand under the page.
        for (const QGroupBox *box : setup->TabParam->findChildren<QGroupBox *>())
            titles << box->title();
        EXPECT_EQ(titles, c.titles);
        const QList<QPair<QWidget *, const char *>> members{
            {setup->edPLDir, "gbPLSQL"},        {setup->edPLFont, "gbPLSQL"},    {setup->edMDQFile, "gbQueries"},
            {setup->edPartDir, "gbPartSQL"},    {setup->edLastVer, "gbVersion"}, {setup->edPrType, "gbProject"},
            {setup->edScriptDir, "gbScripts"}, {setup->edScriptFile, "gbScripts"}};
        // The direct parent is compared, so an edit nested in a further widget inside its group
        // would fail.
        for (const auto &[edit, box] : members)
            EXPECT_EQ(edit->parentWidget()->objectName(), QLatin1String(box)) << edit->objectName().toStdString();
        // Each language gets its own picture name, so the second round does not overwrite the
        // first.
        toolwindowtest::snapshot(setup, c.language == QLatin1String("SLO") ? "setup_groups_slovenian" : "setup_groups");
        delete setup.data();
    }
}

TEST_F(SetupTest, TheToolbarsSetupSavesAfterHalfASecondAndCloses)
{
    // Set on the main window and not in a dialog field: the automatic save has to take its values
    // from there.
    main->currVerFile = QStringLiteral("C:\\AUTO.VER");
    // Starts as true so that the test also fails if the timer below does not fire during the
    // click.
    bool writtenEarly = true;
    // Fires while the click is still waiting, which works because the wait keeps processing
    // events. At 300 ms the file must not exist yet.
    QTimer::singleShot(300, [&] { writtenEarly = QFileInfo::exists(ini); });
    QElapsedTimer clock;
    clock.start();
    main->toolButton(QStringLiteral("ToolButton4"))->click();
    // The click returns after the wait and the save, so the elapsed time covers the whole half
    // second.
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_FALSE(writtenEarly);
    EXPECT_EQ(value(QStringLiteral("PL/SQL"), QStringLiteral("VER_FILE")), QStringLiteral("C:\\AUTO.VER"));
    settle();
    EXPECT_TRUE(main->findChildren<TFmSetup *>().isEmpty());
}

// A table cell that was never filled has no item; it reads as an empty string here, the same as a
// cell with empty text.
QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

TEST_F(SetupTest, TheMacroFileMakesARoundTripThroughTheGrids)
{
    // A line starting with # opens a shortcut and one starting with / opens a pop-up entry; the
    // lines up to the next such line are its text. This file gives shortcut S with two lines and
    // pop-up Count with one.
    const QString file = folder.write(QStringLiteral("makro.mcr"),
                                      "#S\r\nselect *\r\nfrom emp\r\n/Count\r\nselect count(*) from :?\r\n");
    main->currMacroFile = file;
    open();
    // Called directly because the dialog is not shown yet; this fills the grids from the macro
    // file.
    setup->FormActivate();
    ASSERT_EQ(setup->sgMacro->rowCount(), 1);
    EXPECT_EQ(cell(setup->sgMacro, 0, 0), QStringLiteral("S"));
    EXPECT_EQ(cell(setup->sgMacro, 0, 1), QStringLiteral("select *\r\nfrom emp"));
    ASSERT_EQ(setup->sgMC->rowCount(), 1);
    EXPECT_EQ(cell(setup->sgMC, 0, 0), QStringLiteral("Count"));
    // The pop-up texts are kept in a list beside the grid, where entry n belongs to row n.
    EXPECT_EQ(setup->lPopMemo(), QStringList{QStringLiteral("select count(*) from :?")});

    // Selects the pop-up grid first, since the new, delete and save buttons serve both grids.
    setup->showPopups();
    setup->spNewClick();
    setup->sgMC->item(1, 0)->setText(QStringLiteral("Second"));
    // Typed for the new row, which is the current one after spNewClick.
    setup->meMacro->setPlainText(QStringLiteral("line a\nline b"));
    // Leaving the row stores the edited text under it and loads the text of row 0. The editor
    // separates lines with \n, while the stored text and the file use \r\n.
    setup->sgMC->setCurrentCell(0, 0);
    EXPECT_EQ(setup->meMacro->toPlainText(), QStringLiteral("select count(*) from :?"));
    setup->spSaveClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("ShortCuts/Macros successfuly saved")});
    // Shortcuts are written before pop-ups, and entries that were not touched come out byte for
    // byte as they were read.
    EXPECT_EQ(readBytes(file), QByteArray("#S\r\nselect *\r\nfrom emp\r\n/Count\r\nselect count(*) from :?\r\n"
                                          "/Second\r\nline a\r\nline b\r\n"));

    // Deleting the only shortcut leaves one empty row, saved as a "#" line with no key.
    setup->showShortcuts();
    setup->spDeleteClick();
    EXPECT_EQ(setup->sgMacro->rowCount(), 1);
    setup->spSaveClick();
    // Takes the success message away, so that the failed save below is compared with its own
    // message alone.
    TakeUnattendedMessages();
    EXPECT_TRUE(readBytes(file).startsWith("#\r\n\r\n/Count\r\n"));

    // A file that cannot be written loses nothing in the grids.
    setup->edShortFile->setText(folder.path());
    setup->showPopups();
    setup->spSaveClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Error on Writing to file ") + folder.path() +
                                                    QStringLiteral(" !")});
    EXPECT_EQ(setup->sgMC->rowCount(), 2);
    EXPECT_EQ(setup->lPopMemo().value(1), QStringLiteral("line a\r\nline b"));
    // The main window takes over a new macro file name only when the save succeeds.
    EXPECT_EQ(main->currMacroFile, file);

    // A pop-up row moved up takes its text along.
    setup->sgMCRowMoved(1, 0);
    EXPECT_EQ(cell(setup->sgMC, 0, 0), QStringLiteral("Second"));
    EXPECT_EQ(cell(setup->sgMC, 1, 0), QStringLiteral("Count"));
    EXPECT_EQ(setup->lPopMemo(),
              QStringList({QStringLiteral("line a\r\nline b"), QStringLiteral("select count(*) from :?")}));
    // The editor follows the move: it shows the text of the row now on top, with its line ends
    // back to \n.
    EXPECT_EQ(setup->meMacro->toPlainText(), QStringLiteral("line a\nline b"));
    const QString png = QDir(qEnvironmentVariable("TAVR_BINARY_DIR")).filePath(QStringLiteral("tests/setup_macros.png"));
    setup->show();
    // save does not create folders, so the tests folder must already exist under the build
    // directory or this check fails.
    EXPECT_TRUE(setup->grab().save(png));
}

TEST_F(SetupTest, TheDescriptorNeedsANumberAfterItsHash)
{
    // The value the field falls back to when the typed text is refused.
    main->currDescriptor = QStringLiteral(";");
    open();
    setup->edDesc->setText(QStringLiteral("#9"));
    setup->edDescExit();
    EXPECT_EQ(setup->edDesc->text(), QStringLiteral("#9"));
    setup->edDesc->setText(QStringLiteral("#x"));
    setup->edDescExit();
    // Back to the main window's descriptor and not to #9, although #9 was accepted a moment
    // before: leaving the field does not change the fallback.
    EXPECT_EQ(setup->edDesc->text(), QStringLiteral(";"));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("After # there must be a valid number")});
}

TEST_F(SetupTest, OracleVersionIsInsertedThenUpdatedAndSeenFromAnotherSession)
{
    open();
    // The table has no such row yet, so this call inserts it. The apostrophe shows that a quote in
    // the value reaches the table intact.
    setup->saveSystemParameter(QStringLiteral("OracleVersion"), QStringLiteral("8'i"), QString());
    EXPECT_EQ(parameterSeenElsewhere(), QStringLiteral("8'i"));
    // Loads the stored value into its edit and switches to the system page.
    setup->mmSpecialClick();
    EXPECT_EQ(setup->edSysVersion->text(), QStringLiteral("8'i"));
    EXPECT_EQ(setup->pcSetup->currentWidget(), setup->tabTavrSys);
    const QString png = QDir(qEnvironmentVariable("TAVR_BINARY_DIR")).filePath(QStringLiteral("tests/setup_params.png"));
    // Back to the parameters page, so that this is the page in the picture.
    setup->pcSetup->setCurrentWidget(setup->TabParam);
    setup->show();
    EXPECT_TRUE(setup->grab().save(png));

    setup->edSysVersion->setText(QStringLiteral("9.2 'R2'"));
    setup->sysSysSaveClick();
    EXPECT_EQ(parameterSeenElsewhere(), QStringLiteral("9.2 'R2'"));
    // Still a single row after two saves, so the second one updated the row instead of adding
    // another.
    EXPECT_EQ(oratest::firstValue(*other, QStringLiteral("select count(*) from tavr_util.tavrelosys")),
              QStringLiteral("1"));
    // With no other work open the parameter is committed at once, without a message.
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());

    // With other work open on the main session the parameter joins that transaction.
    TOracleQuery work(main->osOracle);
    work.setSql(QStringLiteral("insert into tavr_util.tavr_pl (project) values ('OPEN')"));
    // Left uncommitted, so the main session is now inside a transaction.
    work.execute();
    // A second dialog beside the first one; the fixture's pointer does not cover it, so the test
    // deletes it itself.
    auto *again = new TFmSetup(main.get());
    again->saveSystemParameter(QStringLiteral("OracleVersion"), QStringLiteral("10"), QString());
    EXPECT_EQ(TakeUnattendedMessages(),
              QStringList{QStringLiteral("The parameter is kept only when the open transaction is committed.")});
    // The second session still reads the old value: 10 waits in the open transaction, and
    // committing it would have committed the other insert too.
    EXPECT_EQ(parameterSeenElsewhere(), QStringLiteral("9.2 'R2'"));
    // Undoes the insert and the parameter together; the check after it shows that 10 was not saved
    // separately.
    main->osOracle->rollback();
    EXPECT_EQ(parameterSeenElsewhere(), QStringLiteral("9.2 'R2'"));
    delete again;
}

} // namespace
