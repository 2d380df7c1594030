#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <functional>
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

// Every kind of text file reads back to the text it was written with, save after save, also
// when a save removes the only bytes that were not valid UTF-8.
TEST(TextFile, EveryKindReadsBackAsWritten)
{
    struct Kind {
        const char *name;
        std::function<TextFileContent(const QString &)> read;
        std::function<void(const QString &, const QString &, TextEncoding)> write;
    };
    const Kind kinds[] = {
        {"common text", readTextFile, rewriteTextFile},
        {"ANSI file", readAnsiFile, writeAnsiFile},
        {"tavr_rfs file", [](const QString &path) { return TextFileContent{readCp1250File(path), TextEncoding::Cp1250}; },
         [](const QString &path, const QString &text, TextEncoding) { writeTextFile(path, text, TextEncoding::Cp1250); }},
    };
    const QByteArray inputs[] = {
        "\xC8\x8A.SQL\r\n\xE8.SQL\r\n",     // Windows-1250 "ČŠ", then "č"
        "\xE8\x9A\x9E\r\nStara \xE8\x61\x9A\x61\r\n", // "čšž" is valid UTF-8 too
        "\xC5\xA0\x61\xC5\xA1\x65k\r\n\xC4\x8D\r\n", // UTF-8
        "\xC5\xA0\x8A\r\nx\r\n",                // mixed
        "\x81\x83\x88\x90\x98\r\n\xFF\r\n",      // the code points Windows-1250 leaves undefined
        "\xEF\xBB\xBFone mark\r\n\xC4\x8D\r\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFthree marks\r\nx\r\n",
        "\xEF\xBB\xBF\xE8 a mark before Windows-1250\r\n\x9A\r\n",
    };
    for (const Kind &kind : kinds) {
        for (const QByteArray &bytes : inputs) {
            TestFolder dir;
            const QString path = dir.write("file.txt", bytes);
            TextFileContent content = kind.read(path);
            for (int save = 0; save < 3; ++save) {
                QStringList lines = splitLines(content.text);
                if (lines.size() > 1)
                    lines.removeLast();
                const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
                kind.write(path, text, content.encoding);
                content = kind.read(path);
                EXPECT_EQ(content.text, text) << kind.name << ' ' << bytes.toHex().toStdString() << " save " << save;
            }
        }
    }
}

TEST(TextFile, AnsiFilesAreWindows1250UnlessMarked)
{
    TestFolder dir;
    const QString path = dir.file("a.sfg");
    writeAnsiFile(path, QStringLiteral("čšž\r\n"));
    EXPECT_EQ(readBytes(path), QByteArray("\xE8\x9A\x9E\r\n"));
    EXPECT_EQ(readAnsiFile(path).text, QStringLiteral("čšž\r\n"));
    writeAnsiFile(path, QStringLiteral("\u0416\r\n"));
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF\xD0\x96\r\n"));
    const TextFileContent marked = readAnsiFile(path);
    EXPECT_EQ(marked.text, QStringLiteral("\u0416\r\n"));
    EXPECT_EQ(marked.encoding, TextEncoding::Utf8Bom);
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
