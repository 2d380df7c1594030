#include "platform/win/FileError.h"
#include "platform/win/WinPath.h"

#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace win;

TEST(WinPath, DriveLettersStandForFoldersUnderHome)
{
    const QString home = QDir::homePath();
    struct Case {
        QString windows;
        QString local;
    };
    const Case cases[] = {
        {QStringLiteral("C:\\SQL\\X.SQL"), home + QStringLiteral("/tavrelo/c/SQL/X.SQL")},
        {QStringLiteral("c:\\prenos\\"), home + QStringLiteral("/tavrelo/c/prenos/")},
        {QStringLiteral("D:"), home + QStringLiteral("/tavrelo/d")},
        {QStringLiteral("E:/a/b"), home + QStringLiteral("/tavrelo/e/a/b")},
        {QStringLiteral("/usr/share"), QStringLiteral("/usr/share")},
        {QStringLiteral("rel\\dir\\f.txt"), QStringLiteral("rel/dir/f.txt")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(localPath(c.windows), c.local) << c.windows.toStdString();
}

TEST(WinPath, ComponentsThatDoNotExistMatchIgnoringCase)
{
    TestFolder dir;
    dir.write("Skripte/Upgrade/run.Sql", "x");
    EXPECT_EQ(localPath(dir.path() + "\\SKRIPTE\\UPGRADE\\RUN.SQL"), dir.file("Skripte/Upgrade/run.Sql"));
    // The first component that matches nothing ends the matching; the rest stays as written.
    EXPECT_EQ(localPath(dir.path() + "/SKRIPTE/NEW/RUN.SQL"), dir.file("Skripte/NEW/RUN.SQL"));
    // An upper-cased Linux path of an existing file is found too.
    EXPECT_EQ(localPath(dir.path() + "/skripte/upgrade/RUN.SQL"), dir.file("Skripte/Upgrade/run.Sql"));
}

TEST(WinPath, ExactNamesWinOverOtherCases)
{
    TestFolder dir;
    dir.write("a/X.TXT", "1");
    dir.write("a/x.txt", "2");
    EXPECT_EQ(localPath(dir.file("a/x.txt")), dir.file("a/x.txt"));
    EXPECT_EQ(localPath(dir.file("a/X.TXT")), dir.file("a/X.TXT"));
}

TEST(WinPath, EnsureParentFolderCreatesOrSaysWhy)
{
    TestFolder dir;
    ensureParentFolder(dir.file("n/m/f.txt"));
    EXPECT_TRUE(QDir(dir.file("n/m")).exists());
    const QString file = dir.write("plain", "x");
    EXPECT_THROW(ensureParentFolder(file + "/sub/f.txt"), FileError);
}

TEST(WinPath, JoinPathPutsOneSlash)
{
    EXPECT_EQ(joinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(joinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(joinPath(QString(), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(windowsFolder(), QDir::homePath() + QStringLiteral("/.config/tavrelo"));
}
