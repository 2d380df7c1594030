// Section RFS of MONITOR.INI and the working folders of the table-refresh program, on real files.
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/win/CodePage.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/RfsSettings.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Checks that the folders, logon and switches of the table-refresh program survive the way from
// MONITOR.INI into a TRfsContext and back, byte for byte where nothing was changed. The fixture
// points monitorini at a file inside its own TestFolder, and a test writes that file, loads a
// context from it, changes the context and reads the file again. Message dialogs are answered from
// a script queued before the call, and their texts are collected afterwards with
// TakeUnattendedMessages. Script, messages and path are shared by the whole process, so TearDown
// clears them for the next test.
class RfsSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file(QStringLiteral("MONITOR.INI"));
        monitorini::setRefreshToolPath(path);
    }
    void TearDown() override
    {
        monitorini::setRefreshToolPath(QString());
        ClearMessageDialogScript();
        TakeUnattendedMessages();
    }
    TestFolder dir;
    QString path;
};

TEST_F(RfsSettings, ReadsBackslashFoldersAndWritesTheTenKeysLeavingOtherSections)
{
    // The bytes \xe8 and \xb9 are not valid UTF-8 here, so a save that decoded and re-encoded the
    // file carelessly would show up in the comparisons below. The large rollback name comes from
    // section PL/SQL, the rest from RFS.
    const QByteArray before = "[PL/SQL]\r\nCURR_USER=SQLUSER\r\nCURR_LARGERB=bigrb\r\n"
                              "[MONITOR]\r\nCURR_SHRANI=N\r\n; opomba \xe8\r\n"
                              "[RFS]\r\nCURR_USER=TAVN\r\nCURR_SERVER=tavrelo\r\n"
                              "CURR_SAVE_DIR=c:\\podatki\\rfs\r\nCURR_DIR_LOG=c:\\podatki\\log\\\r\n"
                              "CURR_REPL_SAVE_DIR=c:\\repl\\\r\nCURR_REPL_DIR_LOG=c:\\repl\\log\\\r\n"
                              "CURR_OWNER=TAVN\r\nCURR_REPLIKACIJA=X\r\nCURR_SAMO_PREVERJANJE=N\r\nEXTRA=\xb9\r\n";
    dir.write(QStringLiteral("MONITOR.INI"), before);
    TRfsContext ctx;
    rfssettings::LoadSettings(ctx);
    EXPECT_EQ(ctx.logonUser, QStringLiteral("TAVN"));
    EXPECT_EQ(ctx.logonDatabase, QStringLiteral("TAVRELO"));
    EXPECT_EQ(ctx.largeRbName, QStringLiteral("BIGRB"));
    EXPECT_TRUE(ctx.replication); // any value but "N"
    EXPECT_FALSE(ctx.checkOnly);
    // With replication on, the data and log folders are the replication ones.
    EXPECT_EQ(ctx.dataFolder, QStringLiteral("c:\\repl\\"));
    EXPECT_EQ(ctx.logFolder, QStringLiteral("c:\\repl\\log\\"));
    EXPECT_EQ(ctx.tableOwner, QStringLiteral("TAVN"));

    // Only two values change, yet more lines differ after the save: the server is written back in
    // upper case, the replication value X becomes D, and CURR_DIR_LOG takes the replication log
    // folder that loading had put into logFolder.
    ctx.dataFolder = QStringLiteral("c:\\nova\\");
    ctx.checkOnly = true;
    rfssettings::SaveSettings(ctx);
    const QByteArray after = readBytes(path);
    const QByteArray rfs = after.mid(after.indexOf("[RFS]"));
    // The unknown key EXTRA keeps its place and its byte, while CURR_PASSWORD, absent from the
    // input, is added at the end of the section.
    EXPECT_EQ(rfs, QByteArray("[RFS]\r\nCURR_USER=TAVN\r\nCURR_SERVER=TAVRELO\r\nCURR_SAVE_DIR=c:\\nova\\\r\n"
                              "CURR_DIR_LOG=c:\\repl\\log\\\r\nCURR_REPL_SAVE_DIR=c:\\repl\\\r\n"
                              "CURR_REPL_DIR_LOG=c:\\repl\\log\\\r\nCURR_OWNER=TAVN\r\nCURR_REPLIKACIJA=D\r\n"
                              "CURR_SAMO_PREVERJANJE=D\r\nEXTRA=\xb9\r\nCURR_PASSWORD=xxxxx\r\n"));
    EXPECT_EQ(after.left(after.indexOf("[RFS]")), before.left(before.indexOf("[RFS]")));
}

TEST_F(RfsSettings, DefaultsAndTheStoredPasswordWithEcm1)
{
    // No MONITOR.INI has been written yet, so the first load yields the built-in defaults.
    TRfsContext ctx;
    rfssettings::LoadSettings(ctx);
    EXPECT_EQ(ctx.dataFolder, QStringLiteral("d:\\tavrelo\\rfs\\"));
    EXPECT_EQ(ctx.logFolder, QStringLiteral("d:\\tavrelo\\"));
    EXPECT_EQ(ctx.replLogFolder, QStringLiteral("d:\\tavrelo\\repl\\log\\"));
    EXPECT_EQ(ctx.largeRbName, QStringLiteral("LARGERB"));
    EXPECT_EQ(ctx.logonPassword, QString());

    dir.write(QStringLiteral("MONITOR.INI"), "[MONITOR]\r\nCURR_SHRANI=ECM1\r\n[RFS]\r\nCURR_USER=TAVN\r\nCURR_SERVER=baza1\r\n");
    // Kept under BAZA1 although the file says baza1: loading turns the server name to upper case,
    // and the password is looked up by that form.
    rfs::TKript::shraniGeslo("BAZA1", "TAVN", QByteArray(), "KEPT1");
    rfssettings::LoadSettings(ctx);
    EXPECT_EQ(ctx.logonPassword, QStringLiteral("KEPT1"));
}

TEST_F(RfsSettings, CheckFolderCreatesNestedLevelsAfterYes)
{
    const QString folder = QStringLiteral("e:\\rfs\\a\\b\\c\\");
    const QString local = win::driveFolder(u'e') + QStringLiteral("/rfs/a/b/c");
    // Drive e: is mapped to a local folder outside this test's own paths, so leftovers of an
    // earlier run are removed first; otherwise the folder would exist and no question would come.
    QDir(win::driveFolder(u'e')).removeRecursively();

    ScriptMessageDialogAnswers({mrNo});
    EXPECT_FALSE(rfssettings::CheckFolder(folder));
    EXPECT_FALSE(QFileInfo(local).exists());

    ScriptMessageDialogAnswers({mrYes});
    EXPECT_TRUE(rfssettings::CheckFolder(folder));
    EXPECT_TRUE(QFileInfo(local).isDir());
    // Both questions are still waiting here, the one answered No and the one answered Yes. Taking
    // them also empties the list, which the later check for silence relies on.
    const QStringList asked = TakeUnattendedMessages();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("Direktorij e:\\rfs\\a\\b\\c\\ ne obstaja!       Generiraj ?"));
    // An existing folder asks nothing.
    EXPECT_TRUE(rfssettings::CheckFolder(folder));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    QDir(win::driveFolder(u'e')).removeRecursively();
}

TEST_F(RfsSettings, CheckFolderTellsALevelThatCannotBeCreated)
{
    // A plain file stands where a folder level is needed, so creating "sub" below it must fail.
    // The first answer is for the question whether to create, the second for the failure message.
    dir.write(QStringLiteral("file"), "x");
    const QString folder = dir.file(QStringLiteral("file")) + QStringLiteral("/sub/");
    ScriptMessageDialogAnswers({mrYes, mrOk});
    EXPECT_FALSE(rfssettings::CheckFolder(folder));
    const QStringList told = TakeUnattendedMessages();
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("Direktorija ") + dir.file(QStringLiteral("file")) + u'/')) << told[1].toStdString();
    EXPECT_TRUE(told[1].endsWith(QStringLiteral(" NE MOREM KREIRATI!")));
}

// A suite name of its own, because GoogleTest does not allow TEST and TEST_F in one suite; these
// cases need neither the settings file nor dialogs.
TEST(RfsSettingsPath, ChosenFilesAreShownAsTheSettingsWriteTheirFolders)
{
    TRfsContext windows;
    windows.dataFolder = QStringLiteral("d:\\tavrelo\\rfs\\");
    TRfsContext slashes;
    slashes.dataFolder = QStringLiteral("/srv/rfs/");
    const QString d = win::driveFolder(u'd');
    // The style of dataFolder decides the result. With backslashes, a path under a mapped drive is
    // shown with its letter: d: stays lower case as in the setting, while e:, which the setting
    // does not mention, comes out as E:. A path under no mapped drive stays as chosen. An empty
    // "shown" means that the chosen path is expected unchanged.
    const struct {
        const TRfsContext *ctx;
        QString chosen;
        const char *shown;
    } cases[] = {
        {&windows, d + QStringLiteral("/tavrelo/rfs/KA061GRP.str"), "d:\\tavrelo\\rfs\\KA061GRP.str"},
        {&windows, d + QStringLiteral("/tavrelo/rfs/sub/X.str"), "d:\\tavrelo\\rfs\\sub\\X.str"},
        {&windows, win::driveFolder(u'e') + QStringLiteral("/prenos/X.str"), "E:\\prenos\\X.str"},
        {&windows, QStringLiteral("/srv/drugje/X.str"), "/srv/drugje/X.str"},
        {&slashes, QStringLiteral("/srv/rfs/X.str"), "/srv/rfs/X.str"},
        {&slashes, d + QStringLiteral("/X.str"), ""},
    };
    for (const auto &c : cases) {
        const QString expected = *c.shown ? QString::fromLatin1(c.shown) : c.chosen; // a Linux setting keeps the path
        EXPECT_EQ(rfssettings::SettingsPath(*c.ctx, c.chosen), expected) << c.chosen.toStdString();
    }
    // The folder comes back with its closing backslash, so it can be compared directly with
    // dataFolder. The second file lies one level above the data folder and still gets the
    // lower-case d:.
    EXPECT_EQ(rfssettings::SettingsFolderOf(windows, d + QStringLiteral("/tavrelo/rfs/X.str")), windows.dataFolder);
    EXPECT_EQ(rfssettings::SettingsFolderOf(windows, d + QStringLiteral("/tavrelo/X.str")), QStringLiteral("d:\\tavrelo\\"));
}

} // namespace
