#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace win;

TEST(TextFile, ReadsUtf8AndWindows1250)
{
    TestFolder dir;
    const TextFileContent utf8 = readTextFile(dir.write("u.txt", "\xC5\xBE" "aba\r\n"));
    EXPECT_EQ(utf8.text, QStringLiteral("žaba\r\n"));
    EXPECT_EQ(utf8.encoding, TextEncoding::Utf8);

    const TextFileContent cp = readTextFile(dir.write("c.txt", "\x9E" "aba"));
    EXPECT_EQ(cp.text, QStringLiteral("žaba"));
    EXPECT_EQ(cp.encoding, TextEncoding::Cp1250);

    EXPECT_EQ(readCp1250File(dir.write("c2.txt", "\xC4\x8D")), QStringLiteral("ÄŤ"));
}

TEST(TextFile, MissingOrBinaryFilesGiveAClearError)
{
    TestFolder dir;
    const QString missing = dir.file("nothing.txt");
    try {
        readTextFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.what();
    }
    const QString binary = dir.write("b.bin", QByteArray("ab\0cd", 5));
    try {
        readTextFile(binary);
        FAIL() << "no error for a binary file";
    } catch (const FileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File %1 is not a text file").arg(binary));
    }
    EXPECT_THROW(readTextFile(dir.path()), FileError);
}

TEST(TextFile, WriteCreatesTheFolderAndReplacesAtomically)
{
    TestFolder dir;
    const QString path = dir.file("a/b/out.txt");
    writeTextFile(path, QStringLiteral("čas\r\n"), TextEncoding::Cp1250);
    EXPECT_EQ(readBytes(path), QByteArray("\xE8\x61s\r\n"));
    writeTextFile(path, QStringLiteral("čas"), TextEncoding::Utf8);
    EXPECT_EQ(readBytes(path), QByteArray("\xC4\x8D\x61s"));
    EXPECT_EQ(QDir(dir.file("a/b")).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}

TEST(TextFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    TestFolder dir;
    const QString blocker = dir.write("plain", "x");
    EXPECT_THROW(writeTextFile(blocker + "/under/file.txt", QStringLiteral("y"), TextEncoding::Utf8), FileError);
    EXPECT_EQ(readBytes(blocker), QByteArray("x"));
}

TEST(TextFile, SplitLinesHandlesEveryLineEnd)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb\rc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\r\n\r\nx"), {QString(), QString(), QStringLiteral("x")}},
        {QStringLiteral("a\n\n"), {QStringLiteral("a"), QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
}
