/*
 * Covers the path of a macro text from a list of lines to the editor. Lines set in currMacros are
 * parsed into a key table and a popup table; the popup table then fills menus, and the key table
 * answers TMacroKeys when a key is held. The remaining tests check the text steps around that
 * path: filling a template from the clipboard, dropping line feeds and reading the macro file.
 * Parsing has to follow the assignment of currMacros, since the tables are filled from it.
 */
#include "shell/Macros.h"

#include "support/TestFiles.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

MacroTables tablesOf(const QStringList &lines)
{
    MacroTables tables;
    tables.currMacros = lines;
    tables.parse();
    return tables;
}

// prepareInsertTemplate ends its result with a NUL that counts in the QString's length, so an
// expected text without it would compare unequal.
const QChar kEnd(u'\0');

} // namespace

TEST(Macros, ParsesKeyAndPopupMacros)
{
    const MacroTables t = tablesOf({"#S", "select * from", "/Count", "select count(*) from :?"});
    EXPECT_EQ(t.mcKeys, QStringLiteral("S"));
    EXPECT_EQ(t.mcMacro, QStringList{"select * from"});
    EXPECT_EQ(t.mcMacroHeader, QStringList{"Count"});
    EXPECT_EQ(t.stMacro, QStringList{"select count(*) from :?"});

    // "lost line" stands before any header and lands in no table. Of "#Wrest..." only W is kept,
    // body lines are joined with CR LF, and a blank line inside a body survives. A bare "#" still
    // opens a key entry, hence two keys, and "/Empty" gets an empty text so that both popup lists
    // stay the same length.
    const MacroTables more = tablesOf({"lost line", "#Wrest of line is ignored", "where", "  and", "#", "x",
                                       "/" + QString(60, u'c'), "a", "", "b", "/Empty"});
    EXPECT_EQ(more.mcKeys.size(), 2);
    EXPECT_EQ(more.mcKeys.at(0), u'W');
    EXPECT_EQ(more.mcMacro, (QStringList{"where\r\n  and", "x"}));
    EXPECT_EQ(more.mcMacroHeader, (QStringList{QString(60, u'c'), "Empty"}));
    EXPECT_EQ(more.stMacro, (QStringList{"a\r\n\r\nb", ""}));
    bool found = false;
    EXPECT_EQ(more.keyMacro(u'W', &found), QStringLiteral("where\r\n  and"));
    EXPECT_TRUE(found);
    // found is still true from the lookup of W, so this also proves that a miss writes false.
    more.keyMacro(u'Q', &found);
    EXPECT_FALSE(found);
}

TEST(Macros, PopupCaptionsAreTakenWhole)
{
    // Captions that differ only after their 50th character stay two captions.
    const QString common = QStringLiteral("Insert the header of a monthly report for the customer ");
    // The common part has 55 characters, so the captions differ only in their 56th.
    const MacroTables t = tablesOf({"/" + common + "A", "text a", "/" + common + "B", "text b"});
    EXPECT_EQ(t.mcMacroHeader, (QStringList{common + "A", common + "B"}));
    EXPECT_EQ(t.stMacro, (QStringList{"text a", "text b"}));
}

TEST(Macros, TablesGrowBeyondFiftyAndTwentyFive)
{
    QStringList lines;
    // The keys run from '0' (48) to 'k' (107). They include both cases of some letters: 'k' must
    // give "key 59", not the "key 27" of 'K'.
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("#%1").arg(QChar(u'0' + i)) << QStringLiteral("key %1").arg(i);
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("/Pop %1").arg(i) << QStringLiteral("text %1").arg(i);
    const MacroTables t = tablesOf(lines);
    EXPECT_EQ(t.mcUkaz(), 60);
    EXPECT_EQ(t.nrMacros(), 30);
    EXPECT_EQ(t.keyMacro(QChar(u'0' + 59)), QStringLiteral("key 59"));
    EXPECT_EQ(t.stMacro.at(29), QStringLiteral("text 29"));
}

TEST(Macros, ParsedOnceForEveryEditor)
{
    MacroTables tables;
    tables.currMacros = QStringList{"/One", "1", "/Two", "2"};
    QWidget first;
    QWidget second;
    QMenu firstMenu;
    QMenu secondMenu;
    QStringList clicked;
    auto onClick = [&clicked](QAction *item) { clicked << item->objectName(); };
    // parse() is not called here: the first call has to do it, and the second must reuse its
    // result.
    preberiMacroTipke(tables, &first, &firstMenu, onClick);
    tables.currMacros = QStringList{"/Changed", "x"};  // a later save does not reach the tables
    preberiMacroTipke(tables, &second, &secondMenu, onClick);
    for (QMenu *menu : {&firstMenu, &secondMenu}) {
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions().at(0)->objectName(), QStringLiteral("Macro1"));
        EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Two"));
    }
    // The action belongs to the widget passed in, not to the menu that shows it.
    EXPECT_EQ(secondMenu.actions().at(0)->parent(), &second);
    secondMenu.actions().at(1)->trigger();
    EXPECT_EQ(clicked, QStringList{"Macro2"});
}

TEST(Macros, TemplateTakesTheClipboard)
{
    MacroTables t;
    struct Case {
        const char *clip;
        const char *templ;
        const char *expected;
    };
    // After a space the clipboard goes in as it is; at the start, after "_" or right after another
    // placeholder its first letter is raised. An empty or too long clipboard (15 characters here)
    // leaves a bare "?". Inserted text is not searched again, otherwise a clipboard holding ":?"
    // would be replaced without end.
    const Case cases[] = {
        {"emp", "select * from :? where x_:?", "select * from emp where x_Emp"},
        {"emp", ":? first", "Emp first"},
        {"emp", ":?:?", "EmpEmp"},
        {"", "from :?", "from ?"},
        {"fifteen chars!!", "from :? _:?", "from ? _?"},
        {":?", "a :? b :?", "a :? b :?"},
        {"x:?", ":? :?", "X:? x:?"},
        {"emp", "no template", "no template"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(prepareInsertTemplate(t, false, QString::fromUtf8(c.templ), QString::fromUtf8(c.clip)),
                  QString::fromUtf8(c.expected) + kEnd)
            << c.templ;
    }
    // With true the text is put between two carriage returns, inside the closing NUL.
    EXPECT_EQ(prepareInsertTemplate(t, true, QStringLiteral("x"), QStringLiteral("emp")), QStringLiteral("\rx\r") + kEnd);

    QGuiApplication::clipboard()->setText(QStringLiteral("dept"));
    EXPECT_EQ(getClipboard(), QStringLiteral("dept"));
    // Without a fourth argument the text comes from the system clipboard.
    EXPECT_EQ(prepareInsertTemplate(t, false, QStringLiteral("from :?")), QStringLiteral("from dept") + kEnd);
    QGuiApplication::clipboard()->setText(QStringLiteral("longer than ten"));
    EXPECT_EQ(getClipboard(), QString());
}

TEST(Macros, LineBreakFilter)
{
    EXPECT_EQ(brezNL(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\rb\r"));
    // Both line feeds after the first CR go, while the one between b and c has no CR before it and
    // stays.
    EXPECT_EQ(brezNL(QStringLiteral("a\r\n\nb\nc\r")), QStringLiteral("a\rb\nc\r"));
    EXPECT_EQ(brezNL(QString()), QString());
}

TEST(Macros, ReadsTheMacroFile)
{
    TestFolder dir;
    dir.write(QStringLiteral("Tavr_Sql.mcr"), "#S\r\nselect \x9A\r\n/Count\r\nx\r\n");  // Windows-1250
    const QString old = QDir::currentPath();
    // The macro file is looked up by bare name in the current folder, with a match that ignores
    // case. That folder is shared by the whole process, so it is put back below.
    QDir::setCurrent(dir.path());
    const QStringList lines = readMacroFile(QStringLiteral("TAVR_SQL.MCR"));
    EXPECT_TRUE(readMacroFile(QStringLiteral("NONE.MCR")).isEmpty());
    QDir::setCurrent(old);
    EXPECT_EQ(lines, (QStringList{"#S", "select š", "/Count", "x"}));
}

// A run of key events on TMacroKeys: "pK@t" a press of K at t ms, "r" a release, "a"/"c" a
// release with exactly Alt/Ctrl held; the texts inserted joined with "|", swallowed presses
// marked "~".
struct KeyRun {
    // Printed on failure; the tests themselves are numbered, because gtest allows no spaces in
    // their names.
    const char *what;
    std::vector<std::string> events;
    const char *inserted;
};

class MacroKeyTiming : public ::testing::TestWithParam<KeyRun> {};

TEST_P(MacroKeyTiming, TypesTheCharacterOnAShortPressAndTheMacroWhenHeld)
{
    MacroTables t;
    t.currMacros = {QStringLiteral("#S"), QStringLiteral("select "), QStringLiteral("#F"), QStringLiteral("from ")};
    t.parse();
    TMacroKeys keys(t);
    QStringList out;
    for (const std::string &e : GetParam().events) {
        if (e[0] == 'p') {
            const QChar key = QChar::fromLatin1(e[1]);
            // In "pS@300" the key is at index 1 and the time starts at index 3.
            const TMacroKeys::Press p = keys.keyPress(key, std::stoll(e.substr(3)));
            // The text is noted before the swallow mark, so a press that does both reads "select
            // |~".
            if (!p.insert.isEmpty())
                out << p.insert;
            if (p.swallow)
                out << QStringLiteral("~");
        } else {
            const QString r = keys.keyRelease(e[0] != 'r');
            if (!r.isEmpty())
                out << r;
        }
    }
    EXPECT_EQ(out.join(u'|').toStdString(), GetParam().inserted) << GetParam().what;
}

// In the held run the press at 100 ms is too early, the one at 300 ms types the macro, and the
// release then adds nothing. With a last repeat at 200 ms the release types S instead. Pressing F
// while S is pending first types the S.
INSTANTIATE_TEST_SUITE_P(
    Runs, MacroKeyTiming,
    ::testing::Values(KeyRun{"a short press", {"pS@0", "r"}, "~|S"},
                      KeyRun{"held past a quarter second", {"pS@0", "pS@100", "pS@300", "pS@330", "r"},
                             "~|~|select |~|~"},
                      KeyRun{"a repeat too soon", {"pS@0", "pS@200", "r"}, "~|~|S"},
                      KeyRun{"an ordinary key", {"px@0", "r"}, ""},
                      KeyRun{"an ordinary key while one is pending", {"pS@0", "px@10", "r"}, "~|S"},
                      KeyRun{"another macro key while one is pending", {"pS@0", "pF@10", "pF@20", "r"},
                             "~|S|~|from |~"},
                      KeyRun{"a release under Ctrl keeps it pending", {"pS@0", "c", "r"}, "~|S"},
                      KeyRun{"a release under Alt", {"pS@0", "a", "pS@400", "r"}, "~|select |~"}),
    [](const auto &param) { return std::to_string(param.index); });
