// Projects: the alias rules as a table of cases; the projects window on the stand-in with
// member files on disk: files found through aliases ignoring case, members inserted from
// files, compile-all, the search with its waits, and the script built from a project and
// loaded through the script loader.
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/editpl.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/TextFile.h"
#include "shell/Main.h"
#include "shell/ScriptLoader.h"
#include "shell/WindowRegistry.h"
#include "shell/createScript.h"
#include "shell/project.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// ---- Aliases -----------------------------------------------------------------------------------

const QList<QPair<QString, QString>> kAliasRows{{QStringLiteral("#DRIVE"), QStringLiteral("c:\\Base")},
                                                {QStringLiteral("#src"), QStringLiteral("#DRIVE\\Src")},
                                                {QStringLiteral("#ABS"), QStringLiteral("d:\\other")}};

// The folder as a member row holds it, and the path it must resolve to.
struct FolderCase {
    const char *folder;
    const char *resolved;
};

class Aliases : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Aliases, ResolveFoldersThroughTheDirectoryProject)
{
    TProjectWork work(nullptr);
    work.setAliases(kAliasRows);
    EXPECT_EQ(work.pretvoriDirektorij(QString::fromUtf8(GetParam().folder)).toStdString(), GetParam().resolved);
}

// "#src" is found whatever its case and becomes "#DRIVE\Src"; then "#DRIVE" is replaced by its own
// folder, and the result in upper case is C:\BASE\SRC. An unknown alias stays as it is. "#DRIVE"
// alone stays too, since it is replaced only inside the folder of another alias.
INSTANTIATE_TEST_SUITE_P(Folders, Aliases,
                         ::testing::Values(FolderCase{"#src", "C:\\BASE\\SRC"}, FolderCase{"#ABS", "D:\\OTHER"},
                                           FolderCase{"#NONE", "#NONE"}, FolderCase{"c:\\plain", "C:\\PLAIN"},
                                           FolderCase{"#DRIVE", "#DRIVE"}));

// A member's file is its folder and its name with one separator between them, also when the
// folder (an alias's or one written out) already ends in one.
TEST(MemberFiles, OneSeparatorBetweenTheFolderAndTheName)
{
    TProjectWork work(nullptr);
    // Two folders end in a separator, one in each style, and one does not. A backslash is added
    // only to the last kind, so "#HOME" keeps its forward slashes throughout.
    work.setAliases({{QStringLiteral("#SQL"), QStringLiteral("c:\\sql\\")},
                     {QStringLiteral("#HOME"), QStringLiteral("/home/user/sql/")},
                     {QStringLiteral("#PLAIN"), QStringLiteral("c:\\plain")}});
    const struct {
        const char *folder;
        const char *file;
    } cases[] = {
        {"#SQL", "C:\\SQL\\GUIA_T1.SQL"},     {"#HOME", "/HOME/USER/SQL/GUIA_T1.SQL"},
        {"#PLAIN", "C:\\PLAIN\\GUIA_T1.SQL"}, {"c:\\direct\\", "C:\\DIRECT\\GUIA_T1.SQL"},
        {"c:\\direct", "C:\\DIRECT\\GUIA_T1.SQL"},
    };
    // The folder is printed with a failure, since all cases share this one line.
    for (const auto &c : cases)
        EXPECT_EQ(work.activeFileOf(QString::fromUtf8(c.folder), QStringLiteral("GUIA_T1")), QString::fromUtf8(c.file))
            << c.folder;
}

TEST(AliasNames, ReplaceAFolderThatAPairHoldsWhateverItsCaseAndSeparators)
{
    TProjectWork work(nullptr);
    work.setAliases(kAliasRows);
    // Three rows give 2, because "#DRIVE" is the base of the others and is not counted.
    EXPECT_EQ(work.dirStevec(), 2);
    // The reverse of pretvoriDirektorij: the aliases are resolved to full paths, and the one whose
    // path equals the folder gives its name in upper case.
    EXPECT_EQ(work.aliasOf(QStringLiteral("c:\\base\\src")), QStringLiteral("#SRC"));
    // Forward slashes and a closing separator make no difference to the match.
    EXPECT_EQ(work.aliasOf(QStringLiteral("C:/Base/Src/")), QStringLiteral("#SRC"));
    // This is the folder of "#DRIVE", which is never offered as an alias, so the folder itself
    // comes back in upper case.
    EXPECT_EQ(work.aliasOf(QStringLiteral("c:\\base")), QStringLiteral("C:\\BASE"));
    // aliasNameOf gives an empty string where aliasOf would give the folder back.
    EXPECT_EQ(work.aliasNameOf(QStringLiteral("c:\\else")), QString());
    // The index, counted from 0, of the last separator: in C:\A\B.SQL the backslashes stand at 2
    // and 4. Without a separator it is -1.
    EXPECT_EQ(TfmProject::desnaPozicija(QStringLiteral("C:\\A\\B.SQL")), 4);
    EXPECT_EQ(TfmProject::desnaPozicija(QStringLiteral("B.SQL")), -1);
    // Positions from -99 to 99 take part. Compile-all and the script leave out members at 100 or
    // -100, which the tests below use to park a member.
    EXPECT_TRUE(TProjectWork::takesPart(99));
    EXPECT_TRUE(TProjectWork::takesPart(-99));
    EXPECT_FALSE(TProjectWork::takesPart(100));
    EXPECT_FALSE(TProjectWork::takesPart(-100));
}

// ---- The window on the stand-in ----------------------------------------------------------------

struct Member {
    const char *name;
    const char *type;
    // Sets the order within the project; 100 and beyond, on either side of zero, keeps the member
    // out of compile-all and the script.
    int position;
    // An alias or a written-out path, stored as the row has it and resolved only when the file is
    // needed.
    const char *folder;
};

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves only this method. A derived fixture has to ask IsSkipped() before it
        // goes on.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        // The windows open their editor by this name. The factory keeps a pointer to the fixture,
        // so TearDown has to unregister it before the fixture is gone.
        windowregistry::registerWindow(QStringLiteral("TfmEditPL"), [this](TfmMain *m) -> QWidget * {
            auto *editor = new TfmEditPL(m);
            // A closed editor is then destroyed, which empties its QPointer in the list;
            // openEditors() relies on that.
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editors.append(editor);
            return editor;
        });
        // The base path upper-cased as the window reads it; the folders under it in mixed case.
        execute(QStringLiteral("delete from tavr_util.tavr_pl"));
        // Alias rows belong to the project DIRECTORY with type ALL and position -1000, the same
        // values that the window gives to a new alias.
        addRow(QStringLiteral("DIRECTORY"), QStringLiteral("ALL"), -1000, QStringLiteral("#DRIVE"), folder.path().toUpper());
        addRow(QStringLiteral("DIRECTORY"), QStringLiteral("ALL"), -1000, QStringLiteral("#SRC"),
               QStringLiteral("#DRIVE/Src"));
        // Ends the transaction, so that tests can later check that the window itself left none
        // open.
        main->osOracle->commit();
        // The folder on disk is "Src" while the resolved path ends in "/SRC", so on a
        // case-sensitive file system the file is found only if the search ignores case.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Src")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Other")));
    }
    // GoogleTest calls this after a skip too. The main window and the project are then still null,
    // which delete and reset accept.
    void TearDown() override
    {
        ClearMessageDialogScript();
        // Editors and project were built with a pointer to the main window, so they go first.
        // Those already closed are null in their QPointer and are not deleted twice.
        for (const QPointer<QWidget> &e : editors)
            delete e.data();
        delete project.data();
        windowregistry::unregisterWindow(QStringLiteral("TfmEditPL"));
        main.reset();
    }
    // Runs one statement in the session of the main window without a commit; the caller commits
    // where it matters.
    void execute(const QString &sql)
    {
        TOracleQuery q(main->osOracle);
        q.setSql(sql);
        q.execute();
    }
    // Adds one row without a commit, so that several rows can be committed together.
    void addRow(const QString &projectName, const QString &type, int position, const QString &name, const QString &dir)
    {
        TOracleQuery q(main->osOracle);
        q.setSql(QStringLiteral("insert into tavr_util.tavr_pl (project, type, position, name, file_dir, description) "
                                "values (:p, :t, :pos, :n, :d, 'desc')"));
        // Each variable is declared with its type before it gets a value.
        q.declareVariable(QStringLiteral("p"), otString);
        q.declareVariable(QStringLiteral("t"), otString);
        q.declareVariable(QStringLiteral("pos"), otInteger);
        q.declareVariable(QStringLiteral("n"), otString);
        q.declareVariable(QStringLiteral("d"), otString);
        q.setVariable(QStringLiteral("p"), projectName);
        q.setVariable(QStringLiteral("t"), type);
        q.setVariable(QStringLiteral("pos"), position);
        q.setVariable(QStringLiteral("n"), name);
        q.setVariable(QStringLiteral("d"), dir);
        q.execute();
    }
    // Members of the project "PR" with their files under Src (the folder "#SRC").
    void members(const QList<Member> &list, const QHash<QString, QString> &files)
    {
        // Only the rows are made from this list. A member without an entry in files has no file on
        // disk, which is how a test gets a missing one.
        for (const Member &m : list)
            addRow(QStringLiteral("PR"), QString::fromUtf8(m.type), m.position, QString::fromUtf8(m.name),
                   QString::fromUtf8(m.folder));
        main->osOracle->commit();
        // The keys are file names with their extension, written under Src, and may differ in case
        // from the member's name.
        for (auto it = files.begin(); it != files.end(); ++it)
            win::writeTextFile(folder.file(QStringLiteral("Src/") + it.key()), it.value(), win::TextEncoding::Utf8);
    }
    TfmProject *open(const QString &type = QStringLiteral("ALL"))
    {
        // Project and type are set on the main window first, since the new window starts from
        // them.
        main->CurrentActiveProject = QStringLiteral("PR");
        main->CurrentActiveType = type;
        project = new TfmProject(main.get());
        toolwindowtest::showActive(project);
        return project;
    }
    // Counts the editors not yet destroyed. A closed one still counts until its deferred deletion
    // has run, so call settle() first.
    int openEditors() const
    {
        int n = 0;
        for (const QPointer<QWidget> &e : editors)
            n += e ? 1 : 0;
        return n;
    }
    // Once the search waits for the editor it opened, runs the action (from the event loop of
    // the wait); the timer stops there.
    void whenWaiting(const std::function<void()> &action)
    {
        // The timer belongs to the window and dies with it. It must be started before the search,
        // because spSearchClick() does not return while it waits.
        auto *poll = new QTimer(project);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, action] {
            if (!project || !project->waitingForEditor())
                return;
            // Stopped before the action, which may process events itself; otherwise the timer
            // could fire again and run the action twice.
            poll->stop();
            action();
        });
        poll->start(20);
    }
    void closeEditors()
    {
        for (const QPointer<QWidget> &e : editors)
            if (e)
                e->close();
    }
    // Processing events alone may leave deferred deletions waiting, so they are sent explicitly.
    // After this, windows closed with delete-on-close are really gone.
    static void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TfmMain> main;
    TestFolder folder;
    // A window may delete itself on closing, and this then becomes null instead of dangling.
    QPointer<TfmProject> project;
    QList<QPointer<QWidget>> editors;
};

TEST_F(ProjectTest, AMembersFileIsFoundThroughItsAliasUnderTheDriveIgnoringCase)
{
    // The member, the alias and the file are each spelled in a different case from what they have
    // to match.
    members({{"Pck_One", "PACKAGE", 1, "#src"}}, {{QStringLiteral("PCK_ONE.sql"), QStringLiteral("-- one\n")}});
    open();
    EXPECT_EQ(project->windowTitle(), QStringLiteral("PROJECT  (TAVN@") + standin::demoAlias() + u')');
    // Of the two alias rows only "#SRC" counts, not the base "#DRIVE".
    EXPECT_EQ(project->work.dirStevec(), 1);
    EXPECT_EQ(project->pretvoriDirektorij(QStringLiteral("#SRC")), folder.path().toUpper() + QStringLiteral("/SRC"));
    ASSERT_EQ(project->quTAVR_PL->recordCount(), 1);
    project->dbgProjectClick();
    // The path is the one put together from the row, with the folder in upper case and the name as
    // stored, not the spelling found on disk. The added separator is a backslash even after
    // forward slashes.
    EXPECT_EQ(project->activeFile, folder.path().toUpper() + QStringLiteral("/SRC\\Pck_One.SQL"));
    EXPECT_EQ(project->meFile->toPlainText(), QStringLiteral("-- one\n"));

    // The project "DIRECTORY" lists every type and has no "Find path".
    project->cbProject->setCurrentText(QStringLiteral("directory"));
    // The handler is called directly after the text is set. It turns "directory" into upper case
    // and sets the type to ALL, so both alias rows are listed.
    project->cbProjectChange();
    EXPECT_EQ(main->CurrentActiveProject, QStringLiteral("DIRECTORY"));
    EXPECT_EQ(main->CurrentActiveType, QStringLiteral("ALL"));
    EXPECT_FALSE(project->miFindPath->isEnabled());
    EXPECT_EQ(project->quTAVR_PL->recordCount(), 2);
    // Saves a picture of the window in the build folder; TAVR_BINARY_DIR must be set and its tests
    // folder must exist for this to succeed.
    const QString png = QDir(qEnvironmentVariable("TAVR_BINARY_DIR")).filePath(QStringLiteral("tests/project.png"));
    EXPECT_TRUE(project->grab().save(png));
}

TEST_F(ProjectTest, MembersInsertedFromFilesTakeTheAliasOfTheirFolder)
{
    // The type chosen here becomes the type of the inserted members.
    open(QStringLiteral("PROCEDURE"));
    const QString inSrc = folder.file(QStringLiteral("Src/p_first.sql"));
    const QString elsewhere = folder.file(QStringLiteral("Other/P_Second.SQL"));
    win::writeTextFile(inSrc, QStringLiteral("x"), win::TextEncoding::Utf8);
    win::writeTextFile(elsewhere, QStringLiteral("y"), win::TextEncoding::Utf8);
    project->cbProject->setCurrentText(QStringLiteral("PR"));
    project->insertMembers({inSrc, elsewhere});

    // A second session sees only committed rows, so finding them here shows that the insert was
    // committed.
    TOracleSession other;
    oratest::logOn(other, QStringLiteral("FAKTUR"));
    // Joins the rows into one string ordered by name. The expected order has P_Second before
    // p_first because capital letters sort first.
    const QString rows = oratest::firstValue(
        other, QStringLiteral("select listagg(project||'|'||type||'|'||position||'|'||name||'|'||file_dir||'|'||"
                              "description, ';') within group (order by name) from tavr_util.tavr_pl "
                              "where project = 'PR'"));
    // The file under Src gets "#SRC", while Other has no alias and keeps its full folder in upper
    // case. The name is the file name without its extension and with its case kept; both members
    // get position 1.
    EXPECT_EQ(rows, QStringLiteral("PR|PROCEDURE|1|P_Second|") + folder.path().toUpper() +
                        QStringLiteral("/OTHER|desc;PR|PROCEDURE|1|p_first|#SRC|desc"));
    EXPECT_EQ(project->quTAVR_PL->recordCount(), 2);
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(ProjectTest, TheHiddenMenuItemOpensTheRegisteredWindow)
{
    registerProjectWindow();
    QWidget *w = main->openWindow(QStringLiteral("TfmProject"));
    // Kept in the fixture so that TearDown deletes the window.
    project = qobject_cast<TfmProject *>(w);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->testAttribute(Qt::WA_DeleteOnClose));
    // Takes the registration away again, so that it does not last into the next test.
    windowregistry::unregisterWindow(QStringLiteral("TfmProject"));
}

TEST_F(ProjectTest, InsertingWithoutProjectOrTypeAsksForThem)
{
    // Type and project are both empty, and a single message has to name the two of them.
    open(QString());
    project->cbProject->setCurrentText(QString());
    project->tbInsertClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("DEFINE ACTIVE PROJECT  ACTIVE TYPE ")});
}

TEST_F(ProjectTest, RowsFollowTheRulesOfTheirProjectAndEachChangeIsCommitted)
{
    members({{"m1", "PROCEDURE", 1, ""}}, {});
    // The folder is written out in full with a lower-case "src", so it equals the alias's folder
    // only when case is ignored.
    execute(QStringLiteral("update tavr_util.tavr_pl set file_dir = '") + folder.path() + QStringLiteral("/src' where name = 'm1'"));
    main->osOracle->commit();
    open(QStringLiteral("PROCEDURE"));
    TOracleSession other;
    oratest::logOn(other, QStringLiteral("FAKTUR"));
    // Reads through the second session, so a change shows up only once it is committed. A
    // condition that matches no row gives "(none)".
    auto seen = [&other](const QString &where) {
        return oratest::firstValue(other, QStringLiteral("select project||'|'||type||'|'||position||'|'||name||'|'||file_dir "
                                                         "from tavr_util.tavr_pl where ") + where, QStringLiteral("(none)"));
    };

    // "Find path" puts the alias of the member's folder in its place.
    project->miFindPathClick();
    EXPECT_EQ(seen(QStringLiteral("name = 'm1'")), QStringLiteral("PR|PROCEDURE|1|m1|#SRC"));

    // A new alias row of "DIRECTORY": its position, an upper-case folder and the "#" of its name.
    project->cbProject->setCurrentText(QStringLiteral("DIRECTORY"));
    project->cbProjectChange();
    project->quTAVR_PL->append();
    project->quTAVR_PL->setFieldValue(QStringLiteral("NAME"), QStringLiteral("LIB"));
    project->quTAVR_PL->setFieldValue(QStringLiteral("FILE_DIR"), QStringLiteral("#drive/lib"));
    // Posting fills in what was not entered: project, type ALL and position -1000. It also puts
    // "#" before LIB and turns the folder into upper case.
    project->quTAVR_PL->post();
    EXPECT_EQ(seen(QStringLiteral("name = '#LIB'")), QStringLiteral("DIRECTORY|ALL|-1000|#LIB|#DRIVE/LIB"));

    // Deleting the current row is committed at once.
    for (int row = 0; project->quTAVR_PL->fieldText(QStringLiteral("NAME")) != u"#SRC"; ++row)
        ASSERT_TRUE(project->quTAVR_PL->setCurrentRow(row));
    // Deletes whatever row is current, which is why the loop above first moves to "#SRC" and ends
    // the test if there is no such row.
    project->tbDeleteClick();
    EXPECT_EQ(seen(QStringLiteral("name = '#SRC'")), QStringLiteral("(none)"));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(ProjectTest, TheCurrentMemberOpensInTheEditorOrCompilesThere)
{
    // The procedures are named differently from their members, so a check by object name shows
    // that the text of the file was used.
    members({{"p_one", "PROCEDURE", 1, "#SRC"}, {"p_two", "PROCEDURE", 2, "#SRC"}},
            {{QStringLiteral("p_one.sql"), QStringLiteral("create or replace procedure p_pe_one is begin null; end;")},
             {QStringLiteral("p_two.sql"), QStringLiteral("create or replace procedure p_pe_two is begin null; end;")}});
    open(QStringLiteral("PROCEDURE"));
    // The name filter narrows the list as it is typed.
    project->edName->setText(QStringLiteral("two"));
    // Called directly, so that the check below does not depend on when the typed text would be
    // handled.
    project->reopen();
    ASSERT_EQ(project->quTAVR_PL->recordCount(), 1);
    EXPECT_EQ(project->quTAVR_PL->fieldText(QStringLiteral("NAME")), QStringLiteral("p_two"));

    project->tbEditClick();
    ASSERT_EQ(openEditors(), 1);
    auto *editor = qobject_cast<TfmEditPL *>(editors.last().data());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->mePLSQL->toPlainText(), QStringLiteral("create or replace procedure p_pe_two is begin null; end;"));
    // Opening for editing must not compile; the compile button below uses the same kind of editor.
    EXPECT_FALSE(editor->AutoCompile);
    editor->close();
    // Destroys the closed editor now, so that it does not spoil the count after the compile.
    settle();

    // "Compile Current Script": a clean compile closes its editor.
    project->tbCompileClick();
    // The editor closes by itself after a compile without errors, but is destroyed only when the
    // events are processed.
    settle();
    EXPECT_EQ(openEditors(), 0);
    // Asks the database itself whether the procedure exists; Oracle stores a name written without
    // quotes in upper case.
    EXPECT_EQ(oratest::firstValue(*main->osOracle,
                                  QStringLiteral("select status from user_objects where object_name = 'P_PE_TWO'")),
              QStringLiteral("VALID"));
}

TEST_F(ProjectTest, CompileAllListsTheFailuresAndOpensEditorsForThem)
{
    // One member for each outcome: "ok" compiles, "bad" is created with errors because it calls a
    // procedure that does not exist, "rejected" fails as a statement, and the last two stand at
    // 100 and -100 and so are left out.
    members({{"ok", "PROCEDURE", 1, "#SRC"},
             {"bad", "PROCEDURE", 2, "#SRC"},
             {"rejected", "PROCEDURE", 3, "#SRC"},
             {"far", "PROCEDURE", 100, "#SRC"},
             {"below", "PROCEDURE", -100, "#SRC"}},
            {{QStringLiteral("ok.sql"), QStringLiteral("create or replace procedure p_pr_ok is begin null; end;")},
             {QStringLiteral("bad.sql"), QStringLiteral("create or replace procedure p_pr_bad is begin p_pr_none; end;")},
             {QStringLiteral("rejected.sql"), QStringLiteral("select * from t_pr_no_such_table")},
             {QStringLiteral("far.sql"), QStringLiteral("create or replace procedure p_pr_far is begin null; end;")},
             {QStringLiteral("below.sql"), QStringLiteral("create or replace procedure p_pr_below is begin null; end;")}});
    open(QStringLiteral("PROCEDURE"));
    project->tbCompileAllClick();
    const QString src = folder.path().toUpper() + QStringLiteral("/SRC\\");
    // Other messages may come first, so only the last one is compared: the list of failures.
    QStringList told = TakeUnattendedMessages();
    ASSERT_FALSE(told.isEmpty());
    // Each failed file stands with its full path, closed by a carriage return, in the order of the
    // positions.
    EXPECT_EQ(told.last(), src + QStringLiteral("bad.SQL\r") + src + QStringLiteral("rejected.SQL\r"));
    EXPECT_EQ(openEditors(), 2) << "an editor per failed member, left open with its errors";
    // Oracle keeps a procedure that has compile errors and marks it INVALID, so P_PR_BAD is there.
    // The procedures of "far" and "below" must be absent.
    EXPECT_EQ(oratest::firstValue(*main->osOracle,
                                  QStringLiteral("select listagg(object_name||':'||status, ',') within group (order by "
                                                 "object_name) from user_objects where object_name like 'P_PR_%'")),
              QStringLiteral("P_PR_BAD:INVALID,P_PR_OK:VALID"));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(ProjectTest, AMissingFileEndsCompileAllWithTheFailuresSoFar)
{
    // "gone" has a row but no file, and stands between a member that fails and one that would
    // compile.
    members({{"bad", "PROCEDURE", 1, "#SRC"}, {"gone", "PROCEDURE", 2, "#SRC"}, {"after", "PROCEDURE", 3, "#SRC"}},
            {{QStringLiteral("bad.sql"), QStringLiteral("create or replace procedure p_pm_bad is begin p_pm_x; end;")},
             {QStringLiteral("after.sql"), QStringLiteral("create or replace procedure p_pm_after is begin null; end;")}});
    open(QStringLiteral("PROCEDURE"));
    project->tbCompileAllClick();
    const QStringList told = TakeUnattendedMessages();
    ASSERT_FALSE(told.isEmpty());
    // The failure of "bad" is still told although the run broke off at the next member.
    EXPECT_TRUE(told.last().startsWith(folder.path().toUpper() + QStringLiteral("/SRC\\bad.SQL\r"))) << told.last().toStdString();
    EXPECT_TRUE(told.last().size() > folder.path().size() + 12) << "the file error follows";
    // "after" would compile without errors, so a count of 0 shows that the run really ended at the
    // missing file.
    EXPECT_EQ(oratest::firstValue(*main->osOracle,
                                  QStringLiteral("select count(*) from user_objects where object_name = 'P_PM_AFTER'")),
              QStringLiteral("0"));

    // With no type chosen, compile-all asks for one.
    project->cbType->setCurrentText(QString());
    project->tbCompileAllClick();
    EXPECT_EQ(TakeUnattendedMessages().last(), QStringLiteral("Choose Type"));
}

TEST_F(ProjectTest, TheSearchAsksForEachMatchAndWaitsForTheEditorOfAYes)
{
    members({{"m1", "PACKAGE", 1, "#SRC"},
             {"m2", "PACKAGE", 2, "#SRC"},
             {"m3", "PACKAGE", 3, "#SRC"},
             {"m4", "PACKAGE", 4, "#SRC"},
             {"m5", "PACKAGE", 5, "#SRC"}},
            {{QStringLiteral("m1.sql"), QStringLiteral("a needle here")},
             {QStringLiteral("m2.sql"), QStringLiteral("nothing")},
             {QStringLiteral("m3.sql"), QStringLiteral("NEEDLE")},
             {QStringLiteral("m4.sql"), QStringLiteral("needles")},
             {QStringLiteral("m5.sql"), QStringLiteral("needle too")}});
    open();
    // The files hold the word in both cases, and all of them have to match.
    project->edSearch->setText(QStringLiteral("NEEDLE"));
    // The answers are used up in order: yes for m1, no for m3, cancel for m4. m2 has no match and
    // does not ask, and m5 is never reached because cancel ends the search.
    ScriptMessageDialogAnswers({mrYes, mrNo, mrCancel});
    bool waitedForIt = false;
    // The search stays inside spSearchClick() until the editor is closed, so the closing has to
    // come from the event loop of that wait.
    whenWaiting([&] {
        waitedForIt = openEditors() == 1;
        closeEditors();
    });
    project->spSearchClick();
    EXPECT_TRUE(waitedForIt);
    // Cancelling at a question leaves this true; closing the window during the wait, in the next
    // test, makes it false.
    EXPECT_TRUE(project->nadaljuj);
    EXPECT_EQ(TakeUnattendedMessages(),
              QStringList({QStringLiteral("EDIT : m1"), QStringLiteral("EDIT : m3"), QStringLiteral("EDIT : m4")}));
    settle();
    EXPECT_EQ(openEditors(), 0);

    // An empty search text finds nothing.
    project->edSearch->clear();
    // No answers are scripted here, and no question may come up.
    project->spSearchClick();
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
}

TEST_F(ProjectTest, ClosingTheWindowDuringTheWaitEndsTheSearchAndAnotherWindowDoesNotDisturbIt)
{
    members({{"m1", "PACKAGE", 1, "#SRC"}, {"m2", "PACKAGE", 2, "#SRC"}},
            {{QStringLiteral("m1.sql"), QStringLiteral("needle")}, {QStringLiteral("m2.sql"), QStringLiteral("needle")}});
    open();
    project->edSearch->setText(QStringLiteral("NEEDLE"));
    // A second yes is ready, so a search that wrongly went on would ask about m2 and show in the
    // messages. TearDown clears the answer left over.
    ScriptMessageDialogAnswers({mrYes, mrYes});
    bool stillWaiting = false;
    whenWaiting([&] {
        // Opens and closes another project window while the first one waits; the wait belongs to
        // its own window and must outlast this.
        auto *second = new TfmProject(main.get());
        second->show();
        second->close();
        settle();
        stillWaiting = project->waitingForEditor();
        // Closing the waiting window ends its wait, and with it the search, although the editor is
        // still open.
        project->close();
    });
    project->spSearchClick();
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("EDIT : m1")});
    // Checked before settle(), because the window is destroyed only when the events are processed.
    EXPECT_FALSE(project->nadaljuj);
    settle();
    EXPECT_TRUE(project.isNull()) << "the window closed once the search had ended";
    // The editor was opened for the user and does not depend on the project window, so it outlives
    // it.
    EXPECT_EQ(openEditors(), 1) << "the editor stays open";
}

// ---- Script creation ---------------------------------------------------------------------------

class CreateScriptTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The skip in the base method returns only from there. Going on without this check would
        // use a main window that was never made.
        if (IsSkipped())
            return;
        // The positions do not follow the order of the types, so the two ways of building the
        // script give different results. "proc" already ends in a slash line, and "big" at
        // position 100 must not appear.
        members({{"trg", "TRIGGER", 1, "#SRC"},
                 {"proc", "PROCEDURE", 2, "#SRC"},
                 {"pck", "PACKAGE", 3, "#SRC"},
                 {"fun", "FUNCTION", 4, "#SRC"},
                 {"big", "PACKAGE", 100, "#SRC"}},
                {{QStringLiteral("trg.sql"), QStringLiteral("select 'trg' from dual")},
                 {QStringLiteral("proc.sql"), QStringLiteral("select 'proc' from dual\n/")},
                 {QStringLiteral("pck.sql"), QStringLiteral("select 'pck' from dual")},
                 {QStringLiteral("fun.sql"), QStringLiteral("select 'fun' from dual")},
                 {QStringLiteral("big.sql"), QStringLiteral("select 'big' from dual")}});
    }
};

TEST_F(CreateScriptTest, TypeAllGivesEveryMemberOnceEachWithItsSlashLine)
{
    open();
    // The members come in the order of their positions, each followed by a slash line. "proc"
    // brings one of its own, so two stand in a row after it.
    const QStringList lines = buildProjectScript(project->memberSource());
    EXPECT_EQ(lines, QStringList({QStringLiteral("select 'trg' from dual"), QStringLiteral("/"), QStringLiteral("select 'proc' from dual"),
                                  QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("select 'pck' from dual"),
                                  QStringLiteral("/"), QStringLiteral("select 'fun' from dual"), QStringLiteral("/")}));
}

TEST_F(CreateScriptTest, AnEmptyTypeGivesTheFourTypesInOrderThenEveryMemberOnceMore)
{
    open();
    // An empty type makes one pass per type, in the order package, function, procedure, trigger,
    // and then a pass over all members by position.
    project->cbType->setCurrentText(QString());
    const QStringList lines = buildProjectScript(project->memberSource());
    // Cuts each statement down to the name inside its quotes, so "select 'pck' from dual" becomes
    // "pck" and the order can be read in one line.
    EXPECT_EQ(lines.join(u' ').remove(QStringLiteral("select '")).remove(QStringLiteral("' from dual")),
              QStringLiteral("pck / fun / proc / / trg / trg / proc / / pck / fun /"));
}

TEST_F(CreateScriptTest, TheWrittenScriptLoadsThroughTheScriptLoader)
{
    open();
    TfmCreateScript window(project->memberSource(), QStringLiteral("ANG"));
    window.btGenerateClick();
    // Without a script name only this message appears; the name and the folder are filled in for
    // the second try.
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("DEFINE SCRIPT NAME!")});
    window.edName->setText(QStringLiteral("PRSCRIPT"));
    window.dlScript->setText(folder.path());
    window.btGenerateClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("SCRIPT IS PREPARED")});
    // The file takes the script's name with .SQL added, in the chosen folder.
    const QString file = folder.file(QStringLiteral("PRSCRIPT.SQL"));
    ASSERT_TRUE(QFileInfo::exists(file));
    // Reads the written file back the way a script is normally loaded, which shows that the slash
    // lines part the statements as the loader expects.
    ScriptLoader loader(*main->osOracle, *main);
    ASSERT_TRUE(loader.load(win::splitLines(win::readTextFile(file).text), QStringLiteral("PRSCRIPT")))
        << loader.errorText().toStdString();
    // The four are trg, proc, pck and fun; "big" never came into the script.
    EXPECT_EQ(loader.stored(), 4) << "the empty statement after proc's own slash is dropped";
    // The loader's own count is checked against the rows stored under the script's name.
    EXPECT_EQ(oratest::firstValue(*main->osOracle,
                                  QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'PRSCRIPT'")),
              QStringLiteral("4"));
}

} // namespace
