// The main form without a database: language texts, menus, window lists, compact state,
// the text services, the version reader, the About box and the comments window.
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "platform/win/TextFile.h"
#include "shell/IFileInfo.h"
#include "shell/Main.h"
#include "shell/ToolWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/about.h"
#include "shell/comments.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test its own settings folder and builds the form only on create(), so that a test can
// write settings and register windows first.
class MainForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitorini::setWorkbenchPath(dir.file(QStringLiteral("MONITOR.INI")));
        // Drops messages left by earlier tests; later checks compare the exact list or its size.
        TakeUnattendedMessages();
    }
    void TearDown() override
    {
        // The form goes first, while the settings path and the window registry it was made with
        // still stand.
        main.reset();
        monitorini::setWorkbenchPath(QString());
        SetMessageDialogLanguage(QString());
        // The registered factories hold references to locals of the test body, which has already
        // returned. One left behind would write to dead variables in a later test.
        for (const QString &name : windowregistry::registeredWindows())
            windowregistry::unregisterWindow(name);
    }
    // The settings must be on disk before the constructor runs, because it reads them. With an
    // empty ini no file is written and the form starts on its defaults. The fixture keeps
    // ownership, and a second call would destroy the first form.
    TfmMain &create(const QString &ini = {})
    {
        if (!ini.isEmpty())
            dir.write(QStringLiteral("MONITOR.INI"), ini.toUtf8());
        main = std::make_unique<TfmMain>();
        return *main;
    }
    TestFolder dir;
    std::unique_ptr<TfmMain> main;
};

QString languageIni(const QString &language)
{
    return QStringLiteral("[PL/SQL]\r\nCURR_LANGUAGE=%1\r\n").arg(language);
}

} // namespace

// ---- Language ------------------------------------------------------------------------

struct LanguageCase {
    const char *language;
    bool slovenian;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from MainForm.
class Language : public MainForm, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Language, OnlyExactlySloGivesTheSlovenianTexts)
{
    // The value is compared with its case: "slo" gets the same texts as "ANG".
    TfmMain &m = create(languageIni(QString::fromLatin1(GetParam().language)));
    const bool slo = GetParam().slovenian;
    // nizDone has a text only in Slovenian, so the other languages expect an empty string here.
    EXPECT_EQ(m.nizDone, slo ? QStringLiteral("Narejeno.") : QString());
    EXPECT_EQ(m.nizExit, slo ? QStringLiteral("&Izhod") : QStringLiteral("E&xit"));
    EXPECT_EQ(m.menuAction(QStringLiteral("mmRefreshTables"))->isVisible(), !slo);
    EXPECT_EQ(m.menuAction(QStringLiteral("mmConnectSetup"))->text(),
              slo ? QStringLiteral("&Prijava/Odjava") : QStringLiteral("&Connect/Setup"));
    EXPECT_EQ(m.toolButton(QStringLiteral("tbExit"))->toolTip(),
              slo ? QStringLiteral("Izhod iz programa") : QStringLiteral("Exit"));
}

INSTANTIATE_TEST_SUITE_P(Languages, Language,
                         ::testing::Values(LanguageCase{"SLO", true}, LanguageCase{"slo", false},
                                           LanguageCase{"ANG", false}));

// ---- Menus and windows ---------------------------------------------------------------

TEST_F(MainForm, SessionMenusStartDisabledAndUnbuiltWindowsStayDisabled)
{
    TfmMain &m = create();
    // These items need a session, and none exists after plain construction.
    for (const char *name : {"mmWorkSheet", "mmVersion", "mmEditPL", "mmExecScript", "mmStructures", "mmErrors",
                             "mmUtilities"})
        EXPECT_FALSE(m.menuAction(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(m.menuAction(QStringLiteral("mmConnectSetup"))->isEnabled());
    EXPECT_TRUE(m.menuAction(QStringLiteral("mmAbout"))->isEnabled());
    // Items whose window is not built are in the menu, disabled.
    EXPECT_TRUE(m.menuAction(QStringLiteral("mmPipes"))->isVisible());
    EXPECT_FALSE(m.menuAction(QStringLiteral("mmPipes"))->isEnabled());
    EXPECT_FALSE(m.toolButton(QStringLiteral("tbMasterDetail"))->isEnabled());
    EXPECT_TRUE(m.toolButton(QStringLiteral("tbConnect"))->isEnabled());
    EXPECT_TRUE(m.menuAction(QStringLiteral("mmUserComments"))->isEnabled());
}

TEST_F(MainForm, RegisteredWindowOpensFromItsMenuItem)
{
    int created = 0;
    // Registered before the form exists, so that the menu item has a window to open. Qt::Window
    // keeps the widget a window of its own although it has a parent, and the parent frees it if it
    // is never closed.
    windowregistry::registerWindow(QStringLiteral("TfmPipes"), [&created](TfmMain *owner) {
        ++created;
        auto *w = new QWidget(owner, Qt::Window);
        w->setObjectName(QStringLiteral("fmPipes"));
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    TfmMain &m = create();
    m.enableConnectedMenus(false);
    QAction *pipes = m.menuAction(QStringLiteral("mmPipes"));
    ASSERT_TRUE(pipes->isEnabled());
    // Each trigger makes a new window, unlike mmLock, which returns to the one already open.
    pipes->trigger();
    pipes->trigger();
    EXPECT_EQ(created, 2);
}

TEST_F(MainForm, WindowListOffersTheOpenWindowsOfAKindAndNew)
{
    TfmMain &m = create();
    int created = 0;
    auto createOne = [&created] { ++created; };
    // None open: the button creates one at once.
    EXPECT_TRUE(m.offerOpenWindows(QStringLiteral("fmErrors"), 10, createOne));
    QWidget one;
    // The name carries a number after "fmErrors" and must still count as that kind, while
    // "fmScript" must not.
    one.setObjectName(QStringLiteral("fmErrors1"));
    one.show();
    QWidget other;
    other.setObjectName(QStringLiteral("fmScript"));
    other.show();
    EXPECT_FALSE(m.offerOpenWindows(QStringLiteral("fmErrors"), 10, createOne));
    ASSERT_EQ(m.listedWindows().size(), 1);
    EXPECT_EQ(m.listedWindows()[0], &one);
    const QList<QAction *> items = m.windowListMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), QStringLiteral("New"));
    items[1]->trigger();
    // The count also covers the first offer: createOne has run exactly once up to here.
    EXPECT_EQ(created, 1);
    m.windowListMenu()->hide();
    // "Select Window" lists every window but the main one, without "New".
    m.tbOknaClick();
    // one and other, whatever their kind.
    EXPECT_EQ(m.listedWindows().size(), 2);
    for (QAction *a : m.windowListMenu()->actions())
        EXPECT_NE(a->text(), QStringLiteral("New"));
    m.windowListMenu()->hide();
}

TEST_F(MainForm, LockOpensTheFormOfTheReleaseOnlyOnce)
{
    int made19 = 0, madeOld = 0;
    // Returns a factory that counts its calls through a reference, so the counters must outlive
    // the registration's use. The name is a string literal, so keeping only the pointer is enough.
    auto factory = [](int &count, const char *name) {
        return [&count, name](TfmMain *owner) {
            ++count;
            auto *w = new QWidget(owner, Qt::Window);
            w->setObjectName(QString::fromLatin1(name));
            return w;
        };
    };
    windowregistry::registerWindow(QStringLiteral("TfmLockOra19"), factory(made19, "fmLockOra19"));
    windowregistry::registerWindow(QStringLiteral("TfmLock"), factory(madeOld, "fmLock"));
    TfmMain &m = create();
    // Set by hand in place of a logon; it decides which of the two registered forms the menu item
    // opens.
    m.ORACLEVersion = QStringLiteral("19");
    m.menuAction(QStringLiteral("mmLock"))->trigger();
    // The form from the first trigger is still there, so the factory must not run again.
    m.menuAction(QStringLiteral("mmLock"))->trigger();
    EXPECT_EQ(made19, 1);
    EXPECT_EQ(madeOld, 0);
    // The form for 19 stays open, yet the other one is created: an open lock form is reused only
    // for its own release.
    m.ORACLEVersion = QStringLiteral("12");
    m.menuAction(QStringLiteral("mmLock"))->trigger();
    m.menuAction(QStringLiteral("mmLock"))->trigger();
    EXPECT_EQ(madeOld, 1);
}

TEST_F(MainForm, CompactStateTogglesThePicture)
{
    TfmMain &m = create(QStringLiteral("[PL/SQL]\r\nCURR_MIN_TOP=5\r\nCURR_MIN_LEFT=7\r\n"));
    m.show();
    // Taken after show(), so that it can be compared with the height after the two clicks.
    const int full = m.height();
    EXPECT_FALSE(m.compact());
    m.toolButton(QStringLiteral("tbMin"))->click();
    EXPECT_TRUE(m.compact());
    EXPECT_LT(m.height(), full);
    m.toolButton(QStringLiteral("tbMin"))->click();
    EXPECT_FALSE(m.compact());
    EXPECT_EQ(m.height(), full);
    m.hide();
}

TEST_F(MainForm, RefusesToCloseWhileAToolWindowWorks)
{
    TfmMain &m = create();
    m.show();
    auto *tool = new TToolWindow(&m);
    tool->show();
    {
        // Marks the tool window as working for as long as the object lives; the end of the block
        // clears the mark.
        TToolWork work(*tool);
        // The refusal must come before anything is hidden, hence the checks that both windows are
        // still visible.
        EXPECT_FALSE(m.close());
        EXPECT_TRUE(m.isVisible());
        EXPECT_TRUE(tool->isVisible());
    }
    EXPECT_TRUE(m.close());
    EXPECT_FALSE(m.isVisible());
}

// A tool window opened from the menu is an ordinary window the main form can cover: not kept
// above the main form, of the normal kind, still the main form's child. A modal one (the
// settings dialog, a logon) stays above the main form while it runs.
TEST_F(MainForm, ToolWindowsAreOrdinaryWindowsTheMainFormCanCover)
{
    // Becomes null when the window is deleted, so the check after the trigger also shows that it
    // is still alive.
    QPointer<TToolWindow> tool;
    windowregistry::registerWindow(QStringLiteral("TfmPipes"), [&tool](TfmMain *owner) {
        tool = new TToolWindow(owner);
        tool->setAttribute(Qt::WA_DeleteOnClose);
        return tool.data();
    });
    TfmMain &m = create();
    // A native window without showing the form, which would log on.
    m.winId();
    m.enableConnectedMenus(false);
    m.menuAction(QStringLiteral("mmPipes"))->trigger();
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->isVisible());
    // The form already has a native window that Qt could have tied this one to, so a null here is
    // a real result.
    EXPECT_EQ(tool->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(tool->windowType(), Qt::Window);
    // Still a child, so the form's destructor frees it if it is left open.
    EXPECT_EQ(tool->parentWidget(), &m);
    tool->close();

    QWindow *parentDuringRun = nullptr;
    auto *modal = new TToolWindow(&m);
    modal->setAttribute(Qt::WA_DeleteOnClose);
    // The timer fires only inside the event loop of exec(), when the dialog is up and its parent
    // is set. The value is saved in an outer variable because WA_DeleteOnClose may have freed the
    // dialog once exec() returns.
    QTimer::singleShot(0, modal, [&] {
        parentDuringRun = modal->windowHandle()->transientParent();
        modal->reject();
    });
    modal->exec();
    EXPECT_EQ(parentDuringRun, m.windowHandle());
}

TEST_F(MainForm, StartsCompactWhenTheSettingSaysSo)
{
    TfmMain &m = create(QStringLiteral("[PL/SQL]\r\nCURR_MINIMIZED=D\r\n"));
    // Compact straight after construction, without show() or a click.
    EXPECT_TRUE(m.compact());
}

TEST_F(MainForm, CommentsFolderDefaultsToTheProgramFolder)
{
    TfmMain &m = create();
    // File names are appended directly to this folder, so it has to end with a slash.
    EXPECT_TRUE(m.currCommentsFile.endsWith(u'/'));
    EXPECT_EQ(m.currLargeRB, QStringLiteral("0"));
    // Still true because the form was built but never shown.
    EXPECT_TRUE(m.firstActivation());
}

// ---- Text services -------------------------------------------------------------------

TEST(MainServices, FileDirName)
{
    QString name, folder;
    // The folder keeps its final separator, so folder plus name gives the full path back.
    TfmMain::FileDirName(QStringLiteral("C:\\SQL\\A.SQL"), name, folder);
    EXPECT_EQ(folder, QStringLiteral("C:\\SQL\\"));
    EXPECT_EQ(name, QStringLiteral("A.SQL"));
    TfmMain::FileDirName(QStringLiteral("A.SQL"), name, folder);
    EXPECT_EQ(name, QStringLiteral("A.SQL"));
    // folder still holds "C:\SQL\" from the call above: a bare file name has to clear it, not
    // leave it alone.
    EXPECT_EQ(folder, QString());
    // A long name is taken whole: a cut one would name another file.
    const QString longName = QString(120, u'x') + QStringLiteral(".SQL");
    TfmMain::FileDirName(QStringLiteral("C:\\SQL\\") + longName, name, folder);
    EXPECT_EQ(name, longName);
    EXPECT_EQ(folder, QStringLiteral("C:\\SQL\\"));
    // A path of this machine splits at its last slash.
    TfmMain::FileDirName(QStringLiteral("/home/u/sql/B.SQL"), name, folder);
    EXPECT_EQ(folder, QStringLiteral("/home/u/sql/"));
    EXPECT_EQ(name, QStringLiteral("B.SQL"));
}

TEST_F(MainForm, PretvoriDescriptor)
{
    TfmMain &m = create();
    // "#" with a number is a character code, so "#9" becomes a tab. Text without "#" is returned
    // as it stands, and "#" without a number throws.
    m.currDescriptor = QStringLiteral("#9");
    EXPECT_EQ(m.pretvoriDescriptor(), QStringLiteral("\t"));
    m.currDescriptor = QStringLiteral(";");
    EXPECT_EQ(m.pretvoriDescriptor(), QStringLiteral(";"));
    m.currDescriptor = QStringLiteral("#x");
    EXPECT_THROW(m.pretvoriDescriptor(), std::invalid_argument);
}

struct SemicolonCase {
    const char *in;
    const char *out;
};

class FinalSemicolon : public ::testing::TestWithParam<SemicolonCase> {};

TEST_P(FinalSemicolon, IsRemovedFromPlainStatementsOnly)
{
    EXPECT_EQ(TfmMain::f_venPodpicje(QString::fromLatin1(GetParam().in)), QString::fromLatin1(GetParam().out));
}

// Only the semicolon goes; the line break after it stays. A block keeps its last one, because
// PL/SQL needs it after "end". A semicolon followed by a long run of blanks is left alone too, and
// text without one comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, FinalSemicolon,
    ::testing::Values(SemicolonCase{"select * from dual;\r\n", "select * from dual\r\n"},
                      SemicolonCase{"begin\n  null;\nend;\n", "begin\n  null;\nend;\n"},
                      SemicolonCase{"select 1 from dual;                    ", "select 1 from dual;                    "},
                      SemicolonCase{"select 1 from dual", "select 1 from dual"},
                      SemicolonCase{"", ""}));

struct LiveCase {
    const char *in;
    const char *out;
};

class LiveQuery : public MainForm, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveQuery, CarriesTheRowId)
{
    TfmMain &m = create();
    EXPECT_EQ(m.postaviLiveQuery(nullptr, QString::fromLatin1(GetParam().in)), QString::fromLatin1(GetParam().out));
}

// A table without an alias gets "xxx": its columns are prefixed and rowid is added at the end of
// the list. A table with an alias gets alias.rowid at the front, and that alias is read from the
// FROM clause, so "emp ee" gives ee.rowid even beside e.ename. A query that already selects rowid,
// or a statement other than a select, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, LiveQuery,
    ::testing::Values(
        LiveCase{"select ename, sal from emp where deptno=10", "select xxx.ename, xxx.sal,rowid from emp xxx where deptno=10"},
        LiveCase{"select e.ename from emp e\n", "select e.rowid,e.ename from emp e\n"},
        LiveCase{"select e.ename from emp ee", "select ee.rowid,e.ename from emp ee"},
        LiveCase{"select rowid, e.ename from emp e", "select rowid, e.ename from emp e"},
        LiveCase{"select rowid, ename from emp", "select rowid, ename from emp"},
        LiveCase{"update emp set sal=1", "update emp set sal=1"},
        // Key words count only as whole words in statement text: not inside names, quoted
        // names, literals or comments.
        LiveCase{"select valid_from, valid_to from emp", "select xxx.valid_from, xxx.valid_to,rowid from emp xxx"},
        LiveCase{"select e.valid_from from emp e\n", "select e.rowid,e.valid_from from emp e\n"},
        LiveCase{"select e.\"FROM\" from emp e\n", "select e.rowid,e.\"FROM\" from emp e\n"},
        LiveCase{"select ename from emp where job = 'FROM ROWID'",
                 "select xxx.ename,rowid from emp xxx where job = 'FROM ROWID'"},
        LiveCase{"select e.ename -- the rowid\n from emp e\n", "select e.rowid,e.ename -- the rowid\n from emp e\n"},
        LiveCase{"select e.ename from emp e where e.note = 'group by'\n",
                 "select e.rowid,e.ename from emp e where e.note = 'group by'\n"},
        LiveCase{"select ename from emp where note = 'emp' /* emp */",
                 "select xxx.ename,rowid from emp xxx where note = 'emp' /* emp */"},
        LiveCase{"SELECT Ename FROM Emp WHERE Emp.x = 1", "SELECT xxx.Ename,rowid FROM Emp xxx WHERE xxx.x = 1"},
        // The table's name is replaced only as a whole name.
        LiveCase{"select ename from emp where emp.deptno in (select deptno from emp_dept)",
                 "select xxx.ename,rowid from emp xxx where xxx.deptno in (select deptno from emp_dept)"}));

TEST_F(MainForm, LiveQueryRefusesGroupBy)
{
    TfmMain &m = create();
    // A grouped row stands for many table rows and has no rowid of its own. The second text parts
    // GROUP and BY with a line break and blanks, so the two words must be found across any such
    // gap.
    for (const QString &sql : {QStringLiteral("select deptno, count(*) from emp group by deptno"),
                               QStringLiteral("select deptno, count(*) from emp\r\nGROUP\r\n  BY deptno")}) {
        EXPECT_EQ(m.postaviLiveQuery(nullptr, sql), sql);
        // Taking the messages also empties the list, so each round sees just its own.
        EXPECT_EQ(TakeUnattendedMessages(),
                  QStringList{QStringLiteral("SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE")});
    }
}

TEST_F(MainForm, SporociloAnswersYesOrNo)
{
    // The answers are used up in order, one for each question.
    ScriptMessageDialogAnswers({mrYes, mrNo});
    EXPECT_TRUE(TfmMain::sporocilo(QStringLiteral("Go on?")));
    EXPECT_FALSE(TfmMain::sporocilo(QStringLiteral("Go on?")));
    // A leftover answer would otherwise reply to a dialog of a later test.
    ClearMessageDialogScript();
}

TEST_F(MainForm, MultiInstallationProbeComparesWholeNames)
{
    TfmMain &m = create();
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The list file is looked up in the current folder, and a missing one means no.
    EXPECT_FALSE(m.aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("TAVRELO")));
    // Each line holds a name and a flag. "TAVRELO" must pass over "TAVRELO2 TRUE" and take the
    // second line, whose case differs, so it gets false. "HOS" is only the start of a listed name
    // and matches nothing.
    dir.write(QStringLiteral("vecInstalacij"), "TAVRELO2 TRUE\r\ntavrelo false\r\nHOST TRUE\r\n");
    EXPECT_FALSE(m.aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("TAVRELO")));
    EXPECT_TRUE(m.aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("tavrelo2")));
    EXPECT_TRUE(m.aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("HOST")));
    EXPECT_FALSE(m.aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("HOS")));
    EXPECT_TRUE(m.aliJeVecInstacijNaTrenutniInstanci(QString()));
    // The current folder belongs to the whole process and would otherwise point to this test's
    // folder after it is gone.
    QDir::setCurrent(before);
}

// ---- Version reader, About box, comments ---------------------------------------------

TEST(FileInfo, FileWithoutVersionInformation)
{
    // A plain text file with no version data: each getter then returns the same fixed text instead
    // of an empty one.
    const TIFileInfo info(QStringLiteral("/etc/hostname"));
    EXPECT_EQ(info.aiCompanyName(), QStringLiteral("No file info."));
    EXPECT_EQ(info.aiFileVersion(), QStringLiteral("No file info."));
    EXPECT_EQ(info.aiVersion(), QStringLiteral("No file info."));
    EXPECT_EQ(info.aiRelease(), QStringLiteral("No file info."));
}

TEST(FileInfo, VersionParts)
{
    // This constructor takes the values directly, so no file with version data is needed.
    const TIFileInfo info(QStringLiteral("x"), {{QStringLiteral("FileVersion"), QStringLiteral("6.1.1.7")},
                                               {QStringLiteral("ProductVersion"), QStringLiteral("6.1")}});
    // The second part is padded to two digits, so 6.1 reads "6.01"; release and build are the
    // third and fourth parts, 1 and 7, unpadded.
    EXPECT_EQ(info.aiVersion(), QStringLiteral("6.01"));
    EXPECT_EQ(info.aiRelease(), QStringLiteral("1"));
    EXPECT_EQ(info.aiBuild(), QStringLiteral("7"));
}

TEST(FileInfo, TheProgramCarriesTheProjectVersion)
{
    // Reads the running test program itself, so that program has to be built with the version data
    // as well.
    const TIFileInfo info(QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.aiFileVersion(), QStringLiteral(TAVR_VERSION) + QStringLiteral(".0"));
    EXPECT_FALSE(info.aiFileDateString().isEmpty());
}

TEST_F(MainForm, AboutBoxShowsTheVersionAndItsPages)
{
    create();
    auto *about = new TfmAbout(main.get());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About PL-SQL Editor"));
    ASSERT_EQ(about->pcPages->count(), 3);
    EXPECT_EQ(about->pcPages->tabText(1), QStringLiteral("Instalation Hints"));
    EXPECT_EQ(about->tvInstalation->topLevelItem(0)->text(0), QStringLiteral("Tables"));
    // A fixed count: a parameter added to the page has to be added here too.
    EXPECT_EQ(about->tvParameters->topLevelItemCount(), 16);
    delete about;
}

TEST_F(MainForm, CommentsAreLoadedAndSaved)
{
    TfmMain &m = create();
    // Nothing in this test makes the "kom" folder, so saving has to create it along with the file.
    m.currCommentsFile = dir.path() + QStringLiteral("/kom/");
    {
        // A missing file opens empty; saving creates it in the comments folder.
        auto *w = new TfmComments(&m);
        EXPECT_TRUE(w->meComments->toPlainText().isEmpty());
        // The second line starts with a letter outside Latin-1, so a save or load in the wrong
        // encoding would show.
        w->meComments->setPlainText(QStringLiteral("prva vrstica\nčetrta"));
        EXPECT_TRUE(w->spSaveCommentsClick());
        delete w;
    }
    // A new window has only the file to read from, so finding the text proves that it reached the
    // disk.
    auto *again = new TfmComments(&m);
    EXPECT_EQ(again->meComments->toPlainText(), QStringLiteral("prva vrstica\nčetrta"));
    EXPECT_EQ(again->windowTitle(), QStringLiteral("User Comments"));
    delete again;
}

TEST_F(MainForm, UnreadableCommentsFileIsNeverOverwritten)
{
    TfmMain &m = create();
    m.currCommentsFile = dir.path() + u'/';
    // The length is given because the constructor would otherwise stop at the NUL and leave an
    // ordinary text "abc".
    const QByteArray binary("abc\0def", 7);
    const QString path = dir.write(QStringLiteral("sqlComm.txt"), binary);
    auto *w = new TfmComments(&m);
    // The user is told once, when the window opens; the list is empty again afterwards.
    EXPECT_EQ(TakeUnattendedMessages().size(), 1);
    EXPECT_TRUE(w->meComments->toPlainText().isEmpty());
    // The window shows an empty text because loading failed. Saving it would replace the user's
    // file with nothing, so the save has to refuse and return false.
    EXPECT_FALSE(w->spSaveCommentsClick());
    delete w;
    // Compares the raw bytes, including those after the NUL, to show that the file was not
    // touched.
    EXPECT_EQ(readBytes(path), binary);
}
