// The PL/SQL editor's list of recent files in PL_SQL.INI: the least recently used replaced,
// a reopened file moved to the top, Linux folders read back whole, deletions written; and the
// list in the editor, loaded by a double click.
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/editpl.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/IniFile.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Exercises TEditPLHistory against a real INI file in a temporary folder that each test gets for
// itself. Most tests write through one history object and read back through a second one, so what
// they compare has passed through the file and not just through memory. Time stamps are passed in
// by the test, which makes the order of entries predictable without waiting. The last test instead
// drives a TfmEditPL window, where the stamps come from the running clock and the file lies in
// win::windowsFolder().
const QString kSection = QStringLiteral("EDITPL");

class EditPLHistoryTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a path in a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString ini() const { return dir.filePath(QStringLiteral("PL_SQL.INI")); }
    // The minute alone tells stamps apart, so it must stay within 0 to 59; beyond that QTime is
    // invalid.
    static QDateTime at(int minute) { return QDateTime(QDate(2026, 3, 1), QTime(10, minute, 0)); }
    QStringList keys() const { return win::IniFile(ini()).keys(kSection); }
    // Entries are numbered from 1 in the file, while entries() counts from 0: value(1) belongs to
    // entries()[0].
    QString value(int n) const { return win::IniFile(ini()).readString(kSection, QStringLiteral("HFILE%1").arg(n)); }

    QTemporaryDir dir;
};

// Shows that the stamp decides which entry goes, not the order of entering.
TEST_F(EditPLHistoryTest, ATwentySixthFileReplacesTheLeastRecentlyUsed)
{
    TEditPLHistory h(ini());
    // f7 gets 10:00 and the others minute i + 1, from 10:01 for f0 to 10:25 for f24. The oldest
    // stamp thus sits in the middle of the sequence, and dropping the first file entered would
    // wrongly remove f0.
    for (int i = 0; i < 25; ++i)
        h.enter(QStringLiteral("f%1.sql").arg(i), QStringLiteral("/home/u/sql"), at(i == 7 ? 0 : i + 1));
    h.enter(QStringLiteral("new.sql"), QStringLiteral("/home/u/sql"), at(40));
    EXPECT_EQ(keys().size(), 25);
    // The value is name, folder and stamp joined by "/". The double slash is the separator
    // followed by the root of the Linux folder.
    EXPECT_EQ(value(1), QStringLiteral("new.sql//home/u/sql/2026.03.01 10:40:00"));
    TEditPLHistory back(ini());
    back.read();
    ASSERT_EQ(back.entries().size(), 25);
    for (const Tdatoteke &e : back.entries())
        EXPECT_NE(e.ime, QStringLiteral("f7.sql")) << "the least recently used is gone";
    // With f7 gone, f0 at 10:01 has the oldest stamp left and closes the list.
    EXPECT_EQ(back.entries().last().ime, QStringLiteral("f0.sql"));
}

// Name and folder together identify an entry. Four calls leave three entries: a.sql in /x is
// entered at 10:01 and again at 10:04, which only renews its stamp, while a.sql in /y stays
// separate at 10:03 and b.sql comes last at 10:02.
TEST_F(EditPLHistoryTest, AReopenedFileMovesToTheTopWithoutANewEntry)
{
    TEditPLHistory h(ini());
    h.enter(QStringLiteral("a.sql"), QStringLiteral("/x"), at(1));
    h.enter(QStringLiteral("b.sql"), QStringLiteral("/x"), at(2));
    h.enter(QStringLiteral("a.sql"), QStringLiteral("/y"), at(3));
    h.enter(QStringLiteral("a.sql"), QStringLiteral("/x"), at(4));
    TEditPLHistory back(ini());
    back.read();
    ASSERT_EQ(back.entries().size(), 3);
    EXPECT_EQ(back.entries()[0].ime + back.entries()[0].dir, QStringLiteral("a.sql/x"));
    EXPECT_EQ(back.entries()[1].dir, QStringLiteral("/y"));
    EXPECT_EQ(back.entries()[2].ime, QStringLiteral("b.sql"));
}

// One raw INI value and the three parts expected from it; an empty string stands for a part that
// is missing.
struct ValueCase {
    const char *value;
    const char *ime;
    const char *dir;
    const char *datumUra;
};

class HistoryValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HistoryValues, ReadBackWhole)
{
    const Tdatoteke e = TEditPLHistory::parse(QString::fromUtf8(GetParam().value));
    EXPECT_EQ(e.ime.toStdString(), GetParam().ime);
    EXPECT_EQ(e.dir.toStdString(), GetParam().dir);
    EXPECT_EQ(e.datumUra.toStdString(), GetParam().datumUra);
}

// The name ends at the first "/" and the stamp starts after the last one, so slashes inside a
// folder survive. With a single "/", as in the last case, the rest is the folder and the stamp
// stays empty.
INSTANTIATE_TEST_SUITE_P(
    Values, HistoryValues,
    ::testing::Values(ValueCase{"a.sql//home/u/my sql/deep/2026.03.01 10:40:00", "a.sql", "/home/u/my sql/deep",
                                "2026.03.01 10:40:00"},
                      ValueCase{"B.SQL/C:\\SQL\\/2025.01.02 03:04:05", "B.SQL", "C:\\SQL\\", "2025.01.02 03:04:05"},
                      ValueCase{"x.sql", "x.sql", "", ""}, ValueCase{"x.sql//", "x.sql", "", ""},
                      ValueCase{"x.sql/C:\\SQL\\", "x.sql", "C:\\SQL\\", ""}));

// What a save writes reads back the same, save after save, whatever the file held: a value
// without "/", and Windows-1250 names whose last non-UTF-8 entry a save removes.
TEST_F(EditPLHistoryTest, EntriesStayTheSameAcrossSaves)
{
    struct Case {
        const char *name;
        QByteArray file;
        QString firstIme;
    };
    // The bytes C8 8A and E8 are ČŠ and č in Windows-1250 and do not form valid UTF-8 here, so
    // reading them right depends on the encoding being recognised.
    const Case cases[] = {
        {"a value without a folder and stamp", "[EDITPL]\r\nHFILE1=X.SQL\r\nHFILE2=Y.SQL\r\n", QStringLiteral("X.SQL")},
        {"Windows-1250 names",
         "[EDITPL]\r\nHFILE1=\xC8\x8A.SQL/c:\\/2026.03.01 10:02:00\r\nHFILE2=\xE8.SQL/c:\\/2026.03.01 10:01:00\r\n",
         QStringLiteral("ČŠ.SQL")},
    };
    for (const Case &c : cases) {
        // Written as raw bytes to control the encoding exactly. Truncate matters because both
        // cases use the same path.
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        TEditPLHistory h(ini());
        h.read();
        ASSERT_EQ(h.entries().size(), 2) << c.name;
        // A copy, since the removal below changes the list it comes from.
        const Tdatoteke first = h.entries()[0];
        EXPECT_EQ(first.ime, c.firstIme) << c.name;
        h.remove(1);
        for (int save = 0; save < 3; ++save) {
            TEditPLHistory back(ini());
            back.read();
            ASSERT_EQ(back.entries().size(), 1) << c.name;
            EXPECT_EQ(back.entries()[0].ime, first.ime) << c.name << " save " << save;
            EXPECT_EQ(back.entries()[0].dir, first.dir) << c.name << " save " << save;
            EXPECT_EQ(back.entries()[0].datumUra, first.datumUra) << c.name << " save " << save;
            // Entering and then removing Z.SQL forces two more saves per round while leaving the
            // list as it was.
            back.enter(QStringLiteral("Z.SQL"), QStringLiteral("/z"), at(0));
            // Z.SQL can land on either side of the other entry, whose stamp is empty in the first
            // case and 10:02 in the second, so its position is looked up.
            back.remove(back.entries()[0].ime == u"Z.SQL" ? 0 : 1);
        }
    }
}

TEST_F(EditPLHistoryTest, ALongFolderIsNotCut)
{
    // The folder is 158 characters long, 8 for the prefix and 150 for the filler.
    const QString folder = QStringLiteral("/home/u/") + QString(150, u'd');
    TEditPLHistory h(ini());
    h.enter(QStringLiteral("a.sql"), folder, at(1));
    TEditPLHistory back(ini());
    back.read();
    ASSERT_EQ(back.entries().size(), 1);
    EXPECT_EQ(back.entries()[0].dir, folder);
}

TEST_F(EditPLHistoryTest, DeletingAnEntryRewritesTheFile)
{
    TEditPLHistory h(ini());
    h.enter(QStringLiteral("a.sql"), QStringLiteral("/x"), at(1));
    h.enter(QStringLiteral("b.sql"), QStringLiteral("/x"), at(2));
    h.enter(QStringLiteral("c.sql"), QStringLiteral("/x"), at(3));
    // The list is c, b, a at this point, so index 1 is b.sql. The file must then be renumbered
    // without a gap: a.sql moves from HFILE3 to HFILE2 and the third key disappears.
    h.remove(1);
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("HFILE1"), QStringLiteral("HFILE2")}));
    EXPECT_TRUE(value(1).startsWith(QStringLiteral("c.sql/")));
    EXPECT_TRUE(value(2).startsWith(QStringLiteral("a.sql/")));
    // The line shown to the user has the name in capitals without its extension, followed by the
    // folder.
    EXPECT_EQ(TEditPLHistory::listLine(h.entries()[0]), QStringLiteral("C         /x"));
}

// The editor's Load with the history of the per-user Windows folder.
TEST_F(EditPLHistoryTest, TheEditorListsRecentFilesAndLoadsOneByADoubleClick)
{
    // This file lies outside the temporary folder and would carry entries over from earlier runs,
    // which would upset the counts below.
    QFile::remove(win::joinPath(win::windowsFolder(), QStringLiteral("PL_SQL.INI")));
    // Empties the collected messages so that the check at the end sees only those of this test.
    TakeUnattendedMessages();
    TfmMain main;
    const QString a = dir.filePath(QStringLiteral("first.sql"));
    const QString b = dir.filePath(QStringLiteral("second.sql"));
    win::writeTextFile(a, QStringLiteral("first text"), win::TextEncoding::Utf8);
    win::writeTextFile(b, QStringLiteral("second text"), win::TextEncoding::Utf8);
    {
        auto editor = std::make_unique<TfmEditPL>(&main);
        toolwindowtest::showActive(editor.get());
        ASSERT_TRUE(editor->openChosenFile(a));
        // Stamps hold whole seconds, so 1100 ms ensures that the second file gets a later one.
        QTest::qWait(1100); // a stamp of its own for each file
        ASSERT_TRUE(editor->openChosenFile(b));
        editor->spLoadClick();
        ASSERT_TRUE(editor->lbHistFile->isVisible());
        ASSERT_EQ(editor->lbHistFile->count(), 2);
        EXPECT_EQ(editor->lbHistFile->item(0)->text(), QStringLiteral("SECOND         ") + QDir(dir.path()).absolutePath());
        QTest::qWait(1100);
        // Row 1 is first.sql, the older of the two. Loading it renews its stamp, which the wait
        // before this makes the newest, and so puts it on top.
        editor->lbHistFileDblClick(1);
        EXPECT_FALSE(editor->lbHistFile->isVisible());
        EXPECT_EQ(editor->mePLSQL->toPlainText(), QStringLiteral("first text"));
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("first.sql"));
        EXPECT_EQ(editor->history().entries()[0].ime, QStringLiteral("first.sql"));

        editor->spLoadClick();
        // Row 0 is now first.sql, so the deletion must leave SECOND.
        editor->lbHistFile->setCurrentRow(0);
        editor->miHistFileDeleteClick();
        EXPECT_EQ(editor->lbHistFile->count(), 1) << "the shortened list again";
        EXPECT_EQ(editor->lbHistFile->item(0)->text().left(6), QStringLiteral("SECOND"));
        EXPECT_EQ(win::IniFile(win::joinPath(win::windowsFolder(), QStringLiteral("PL_SQL.INI"))).keys(kSection).size(), 1);
    }
    // Checked after the block so that messages raised while the editor is being destroyed count
    // too.
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
}

} // namespace
