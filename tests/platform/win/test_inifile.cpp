#include "platform/win/FileError.h"
#include "platform/win/IniFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace win;

namespace {

const QByteArray kMonitor =
    "; settings of the workbench\r\n"
    "[PL/SQL]\r\n"
    "  Curr_User = tavn \r\n"
    "CURR_USER=second\r\n"
    "quoted=\"a b\"\r\n"
    "odd line without equals\r\n"
    "\r\n"
    "[monitor]\r\n"
    "Interval=15\r\n"
    "Broken=12x\r\n"
    "\r\n";

} // namespace

TEST(IniFile, ReadsIgnoringCaseFirstMatchRawValues)
{
    TestFolder dir;
    IniFile ini(dir.write("MONITOR.INI", kMonitor));
    EXPECT_EQ(ini.readString("pl/sql", "curr_user"), QStringLiteral("tavn"));
    EXPECT_EQ(ini.readString("PL/SQL", "QUOTED"), QStringLiteral("\"a b\""));
    EXPECT_EQ(ini.readString("PL/SQL", "missing", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini.readString("nosection", "curr_user", "d"), QStringLiteral("d"));
    EXPECT_EQ(ini.readInteger("MONITOR", "interval", 5), 15);
}

TEST(IniFile, IntegersFallBackToTheDefaultAndSaySo)
{
    TestFolder dir;
    IniFile ini(dir.write("MONITOR.INI", kMonitor));
    bool valid = true;
    EXPECT_EQ(ini.readInteger("MONITOR", "Broken", 7, &valid), 7);
    EXPECT_FALSE(valid);
    EXPECT_EQ(ini.readInteger("MONITOR", "Absent", 7, &valid), 7);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(ini.readBool("MONITOR", "Interval", false));
    EXPECT_FALSE(ini.readBool("MONITOR", "Absent", false));
}

TEST(IniFile, WritingKeepsEveryOtherLine)
{
    TestFolder dir;
    const QString path = dir.write("MONITOR.INI", kMonitor);
    IniFile ini(path);
    ini.writeString("pl/sql", "CURR_USER", "faktur");
    ini.writeString("PL/SQL", "New_Key", "v 1");
    ini.writeInteger("Added", "n", 42);
    const QByteArray expected =
        "; settings of the workbench\r\n"
        "[PL/SQL]\r\n"
        "Curr_User=faktur\r\n"
        "CURR_USER=second\r\n"
        "quoted=\"a b\"\r\n"
        "odd line without equals\r\n"
        "New_Key=v 1\r\n"
        "\r\n"
        "[monitor]\r\n"
        "Interval=15\r\n"
        "Broken=12x\r\n"
        "\r\n"
        "[Added]\r\n"
        "n=42\r\n";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("MONITOR.INI")});
}

TEST(IniFile, WritingCreatesFileAndFolder)
{
    TestFolder dir;
    const QString path = dir.file("new/MONITOR.INI");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("A", "b", "none"), QStringLiteral("none"));
    ini.writeBool("A", "b", true);
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\nb=1\r\n"));
}

TEST(IniFile, IsWindows1250UnlessMarkedUtf8)
{
    TestFolder dir;
    const QString cp = dir.write("cp.ini", "[S]\r\nime=\x8A\x61\x9A\x65k\r\n");
    IniFile ini(cp);
    EXPECT_EQ(ini.readString("S", "ime"), QStringLiteral("Šašek"));
    ini.writeString("S", "drugo", QStringLiteral("žaba"));
    EXPECT_EQ(readBytes(cp), QByteArray("[S]\r\nime=\x8A\x61\x9A\x65k\r\ndrugo=\x9E\x61\x62\x61\r\n"));

    // "čšž" in Windows-1250 is valid UTF-8 as well; the file is still read as Windows-1250.
    EXPECT_EQ(IniFile(dir.write("ambiguous.ini", "[S]\r\nk=\xE8\x9A\x9E\r\n")).readString("S", "k"),
              QStringLiteral("čšž"));

    const QString created = dir.file("new.ini");
    IniFile(created).writeString("S", "ime", QStringLiteral("Šašek"));
    EXPECT_EQ(readBytes(created), QByteArray("[S]\r\nime=\x8A\x61\x9A\x65k\r\n"));

    const QString marked = dir.write("utf.ini", "\xEF\xBB\xBF[S]\r\nime=\xC5\xA0\x61\xC5\xA1\x65k\r\n");
    IniFile utf(marked);
    EXPECT_EQ(utf.readString("s", "IME"), QStringLiteral("Šašek"));
    utf.writeString("S", "k", QStringLiteral("č"));
    EXPECT_EQ(readBytes(marked), QByteArray("\xEF\xBB\xBF[S]\r\nime=\xC5\xA0\x61\xC5\xA1\x65k\r\nk=\xC4\x8D\r\n"));
}

TEST(IniFile, BecomesMarkedUtf8RatherThanLosingCharacters)
{
    TestFolder dir;
    const QString cp = dir.write("cp.ini", "[S]\r\nime=\x8A\x61\x9A\x65k\r\n");
    IniFile ini(cp);
    ini.writeString("S", "geslo", QStringLiteral("\u0154\u01A2"));
    EXPECT_EQ(readBytes(cp),
              QByteArray("\xEF\xBB\xBF[S]\r\nime=\xC5\xA0\x61\xC5\xA1\x65k\r\ngeslo=\xC5\x94\xC6\xA2\r\n"));
    EXPECT_EQ(ini.readString("S", "ime"), QStringLiteral("Šašek"));
    EXPECT_EQ(ini.readString("S", "geslo"), QStringLiteral("\u0154\u01A2"));
}

// A file read and written again reads back to the same text, whatever it holds, also after
// a rewrite that removes the line that alone was not valid UTF-8.
TEST(IniFile, ReadsBackWhatItWroteAfterEveryRewrite)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Windows-1250 letters, the last non-UTF-8 line removed",
         "[EDITPL]\r\nHFILE1=\xC8\x8A.SQL/c:\\/2024.01.02 10:00:00\r\nHFILE2=\xE8.SQL/c:\\/2024.01.01 10:00:00\r\n"},
        {"Windows-1250 letters that are valid UTF-8", "[EDITPL]\r\nHFILE1=\xE8\x9A\x9E\r\nHFILE2=x\r\n"},
        {"UTF-8 bytes without a mark", "[EDITPL]\r\nHFILE1=\xC5\xA0\r\nHFILE2=\xC4\x8D\r\n"},
        {"mixed", "[EDITPL]\r\nHFILE1=\xC5\xA0\x8A\r\nHFILE2=\xE8\r\n"},
        {"undefined code points", "[EDITPL]\r\nHFILE1=\x81\x83\x88\x90\x98\r\nHFILE2=\xFF\r\n"},
        {"one byte-order mark", "\xEF\xBB\xBF[EDITPL]\r\nHFILE1=\xC4\x8D\r\nHFILE2=\xC5\xA0\r\n"},
        {"three byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[EDITPL]\r\nHFILE1=a\r\nHFILE2=b\r\n"},
        {"a byte-order mark before Windows-1250", "\xEF\xBB\xBF[EDITPL]\r\nHFILE1=\xE8\r\nHFILE2=\x9A\r\n"},
    };
    for (const Case &c : cases) {
        TestFolder dir;
        const QString path = dir.write("PL_SQL.INI", c.bytes);
        IniFile ini(path);
        const QString first = ini.readString("EDITPL", "HFILE1");
        const QStringList sections = ini.sections();
        for (int save = 0; save < 3; ++save) {
            ini.eraseKey("EDITPL", "HFILE2");
            ini.writeString("EDITPL", "HFILE3", QStringLiteral("x"));
            EXPECT_EQ(ini.readString("EDITPL", "HFILE1"), first) << c.name << " save " << save;
            EXPECT_EQ(ini.sections(), sections) << c.name << " save " << save;
        }
    }
}

TEST(IniFile, ADuplicatedSectionIsReadAndWrittenInItsFirstCopy)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"twice", "[EDITPL]\r\nHFILE1=new\r\n[OTHER]\r\nk=v\r\n[editpl]\r\nHFILE1=old\r\nHFILE2=older\r\n"},
        {"a header without ]", "[EDITPL\r\nHFILE1=new\r\n[EDITPL]\r\nHFILE1=old\r\nHFILE2=older\r\n"},
    };
    for (const Case &c : cases) {
        TestFolder dir;
        IniFile ini(dir.write("PL_SQL.INI", c.bytes));
        EXPECT_EQ(ini.readString("EDITPL", "HFILE1"), QStringLiteral("new")) << c.name;
        ini.writeString("EDITPL", "HFILE1", QStringLiteral("newer"));
        EXPECT_EQ(ini.readString("EDITPL", "HFILE1"), QStringLiteral("newer")) << c.name;
        // The whole section erased and written again, as the history does it.
        ini.writeAll([&] {
            ini.eraseSection("EDITPL");
            ini.writeString("EDITPL", "HFILE1", QStringLiteral("only"));
        });
        EXPECT_EQ(ini.readString("EDITPL", "HFILE1"), QStringLiteral("only")) << c.name;
        EXPECT_EQ(ini.readString("EDITPL", "HFILE2", QStringLiteral("none")), QStringLiteral("none")) << c.name;
        EXPECT_EQ(ini.sections().count(QStringLiteral("EDITPL")), 1) << c.name;
    }
}

TEST(IniFile, EraseKeyAndSection)
{
    TestFolder dir;
    const QString path = dir.write("x.ini", "[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n");
    IniFile ini(path);
    ini.eraseKey("a", "K");
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\nj=2\r\n[B]\r\nk=3\r\n"));
    ini.eraseSection("A");
    EXPECT_EQ(readBytes(path), QByteArray("[B]\r\nk=3\r\n"));
    ini.eraseKey("none", "k");
    ini.eraseSection("none");
    EXPECT_EQ(readBytes(path), QByteArray("[B]\r\nk=3\r\n"));
}

TEST(IniFile, WriteAllChangesTheFileOnceAtItsEnd)
{
    TestFolder dir;
    const QString path = dir.write("x.ini", kMonitor);
    IniFile ini(path);
    ini.writeAll([&] {
        ini.writeString("PL/SQL", "CURR_USER", "FAKTUR");
        ini.writeString("PL/SQL", "NEW_KEY", "1");
        ini.eraseKey("monitor", "Broken");
        ini.writeString("Other", "k", "v");
        // Reads inside see the changes; the file does not yet.
        EXPECT_EQ(ini.readString("pl/sql", "new_key"), QStringLiteral("1"));
        EXPECT_EQ(readBytes(path), kMonitor);
    });
    EXPECT_EQ(readBytes(path), QByteArray("; settings of the workbench\r\n"
                                          "[PL/SQL]\r\n"
                                          "Curr_User=FAKTUR\r\n"
                                          "CURR_USER=second\r\n"
                                          "quoted=\"a b\"\r\n"
                                          "odd line without equals\r\n"
                                          "NEW_KEY=1\r\n"
                                          "\r\n"
                                          "[monitor]\r\n"
                                          "Interval=15\r\n"
                                          "\r\n"
                                          "[Other]\r\n"
                                          "k=v\r\n"));
}

TEST(IniFile, WriteAllThatThrowsChangesNothing)
{
    TestFolder dir;
    const QString path = dir.write("x.ini", kMonitor);
    IniFile ini(path);
    EXPECT_THROW(ini.writeAll([&] {
        ini.writeString("PL/SQL", "CURR_USER", "FAKTUR");
        throw FileError(QStringLiteral("stopped"));
    }),
                 FileError);
    EXPECT_EQ(readBytes(path), kMonitor);
    // Later writes go to the file at once again.
    ini.writeString("monitor", "Interval", "20");
    EXPECT_EQ(IniFile(path).readString("monitor", "interval"), QStringLiteral("20"));
}

TEST(IniFile, ListsSectionsAndKeys)
{
    TestFolder dir;
    IniFile ini(dir.write("MONITOR.INI", kMonitor));
    EXPECT_EQ(ini.sections(), (QStringList{"PL/SQL", "monitor"}));
    EXPECT_EQ(ini.keys("pl/sql"), (QStringList{"Curr_User", "quoted"}));
    EXPECT_EQ(ini.sectionValues("MONITOR"), (QStringList{"Interval=15", "Broken=12x"}));
    EXPECT_TRUE(ini.sectionExists("Monitor"));
    EXPECT_FALSE(ini.sectionExists("none"));
    EXPECT_TRUE(ini.valueExists("monitor", "BROKEN"));
    EXPECT_FALSE(ini.valueExists("monitor", "curr_user"));
    EXPECT_TRUE(IniFile(dir.file("absent.ini")).sections().isEmpty());
}

TEST(IniFile, AFileThatIsNotTextIsAnError)
{
    TestFolder dir;
    const QString path = dir.write("bin.ini", QByteArray("[A]\0\1\2", 6));
    IniFile ini(path);
    EXPECT_THROW(ini.readString("A", "b"), FileError);
    EXPECT_THROW(ini.writeString("A", "b", "c"), FileError);
    EXPECT_EQ(readBytes(path), QByteArray("[A]\0\1\2", 6));
}
