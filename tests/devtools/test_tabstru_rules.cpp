// The rules of the structure browsers that need no server: the constraints page's rows, the
// data statement, the filter's case and title clicks, the saved selections in the settings
// file, and the first line of a unit opened for compiling.
#include "devtools/plStru.h"
#include "devtools/tabDataWork.h"
#include "devtools/tabStruWork.h"
#include "platform/ora/OracleError.h"
#include "platform/win/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The rows are built from plain structs, with no database session. The read rows come one per
// constraint column and ordered by name; a primary key's columns are joined into one row, while
// the other types keep one row per column read.
TEST(TableStructureRules, PrimaryKeyRowsMergeAndOtherTypesShowTheirValue)
{
    // The seven read rows give five: the three Z_PK rows fold into one, and the two Z_UK rows stay
    // apart.
    const QList<TStruConstraintRead> read{
        {"Z_CK", "C", "", "cena >= 0", "ENABLED", ""},
        {"Z_FK", "R", "P_PK", "", "DISABLED", "ART"},
        {"Z_PK", "P", "", "", "ENABLED", "A"},
        {"Z_PK", "P", "", "", "ENABLED", "B"},
        {"Z_PK", "P", "", "", "ENABLED", "C"},
        {"Z_UK", "U", "", "", "ENABLED", "X"},
        {"Z_UK", "U", "", "", "ENABLED", "Y"},
    };
    const QList<TStruConstraint> rows = TTableStructure::constraintRows(read);
    // A fatal check, because the lines below index rows up to 4 and would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].value, QStringLiteral("cena >= 0"));
    EXPECT_EQ(rows[0].type, QStringLiteral("Cons."));
    // A foreign key's value joins the referenced constraint and the column with two blanks on each
    // side of the dash; a check constraint shows its condition alone.
    EXPECT_EQ(rows[1].value, QStringLiteral("P_PK  -  ART"));
    EXPECT_EQ(rows[1].type, QStringLiteral("Ref."));
    EXPECT_EQ(rows[1].status, QStringLiteral("DISABLED"));
    EXPECT_EQ(rows[2].value, QStringLiteral("A,B,C"));
    EXPECT_EQ(rows[2].type, QStringLiteral("PK"));
    // A unique key over two columns stays two rows.
    EXPECT_EQ(rows[3].name, QStringLiteral("Z_UK"));
    EXPECT_EQ(rows[4].name, QStringLiteral("Z_UK"));
    EXPECT_EQ(rows[4].type, QStringLiteral("U"));
}

TEST(TableStructureRules, DdlStatementsQuoteTheirNamesAndRefuseOthers)
{
    // Names go between double quotes exactly as given, so they must already have the case the
    // dictionary holds. The verb is placed in the statement unquoted.
    EXPECT_EQ(TTableStructure::constraintStatement("ZALOGA", "ZAL_ARTIKEL", "disable", "ZAL_ARTIKEL_UK"),
              QStringLiteral("alter table \"ZALOGA\".\"ZAL_ARTIKEL\" disable constraint \"ZAL_ARTIKEL_UK\""));
    EXPECT_EQ(TTableStructure::constraintStatement("ZALOGA", "T", "drop", "C"),
              QStringLiteral("alter table \"ZALOGA\".\"T\" drop constraint \"C\""));
    EXPECT_EQ(TTableStructure::dropIndexStatement("ZALOGA", "I1"), QStringLiteral("drop index \"ZALOGA\".\"I1\""));
    EXPECT_EQ(TTableStructure::triggerStatement("ZALOGA", "TR", true), QStringLiteral("alter trigger \"ZALOGA\".\"TR\" enable"));
    // A double quote inside a name would end the quoted identifier early, so the name is refused
    // with an exception before any statement text is returned.
    EXPECT_THROW(TTableStructure::triggerStatement("ZA\"LOGA", "TR", false), EOracleError);
    // A null argument is enough here, since setting and reading the link only checks and formats
    // text.
    TTableStructure stru(nullptr);
    EXPECT_THROW(stru.setLink(QStringLiteral("X Y")), EOracleError);
    // An accepted link is upper-cased and handed back with its "@", ready to be appended to an
    // object name. A link with a blank in it throws.
    stru.setLink(QStringLiteral("remote.world"));
    EXPECT_EQ(stru.linkPart(), QStringLiteral("@REMOTE.WORLD"));
}

TEST(TableDataRules, DataStatementFromTheMarks)
{
    // Without marked columns the statement takes XX.* and adds ROWID. The lower-case owner and
    // table come out upper-cased.
    EXPECT_EQ(TTableData::dataStatement({}, "zaloga", "zal_artikel", {}),
              QStringLiteral("SELECT XX.*,ROWID FROM ZALOGA.ZAL_ARTIKEL XX"));
    EXPECT_EQ(TTableData::dataStatement({"SIFRA", "NAZIV"}, "ZALOGA", "ZAL_ARTIKEL", {}),
              QStringLiteral("SELECT XX.SIFRA ,XX.NAZIV ,ROWID FROM ZALOGA.ZAL_ARTIKEL XX"));
    // The line break comes after the seventh column, so G is followed by CR LF and H opens the
    // next line with its comma. Eight names are the fewest that show it.
    const QString eight = TTableData::dataStatement({"A", "B", "C", "D", "E", "F", "G", "H"}, "O", "T", {});
    EXPECT_EQ(eight, QStringLiteral("SELECT XX.A ,XX.B ,XX.C ,XX.D ,XX.E ,XX.F ,XX.G \r\n,XX.H ,ROWID FROM O.T XX"));
    // Over a link the statement has another shape: no XX alias, no ROWID, and the columns joined
    // by bare commas.
    EXPECT_EQ(TTableData::dataStatement({}, "O", "T", "lnk"), QStringLiteral("SELECT * FROM O.T@LNK"));
    EXPECT_EQ(TTableData::dataStatement({"A", "B"}, "O", "T", "LNK.WORLD"), QStringLiteral("SELECT A,B FROM O.T@LNK.WORLD"));
    // These names are written without quotes, so a blank or a semicolon in one would change the
    // statement itself; both a column and a table like that throw.
    EXPECT_THROW(TTableData::dataStatement({"A; drop"}, "O", "T", {}), EOracleError);
    EXPECT_THROW(TTableData::dataStatement({}, "O", "T x", {}), EOracleError);
}

TEST(TableDataRules, FilterIsUpperCasedOutsideLiterals)
{
    EXPECT_EQ(TTableData::upperOutsideLiterals("where name = 'abc'"), QStringLiteral("WHERE NAME = 'abc'"));
    // The doubled quote stands for a quote inside the literal. After it y must stay lower-case,
    // and OR and B behind the closing quote must still be upper-cased.
    EXPECT_EQ(TTableData::upperOutsideLiterals("where a='x''y' or b = 'q'"), QStringLiteral("WHERE A='x''y' OR B = 'q'"));
    EXPECT_TRUE(TTableData::largeObjectType("CLOB"));
    EXPECT_TRUE(TTableData::largeObjectType("BLOB"));
    EXPECT_FALSE(TTableData::largeObjectType("NUMBER"));
    EXPECT_FALSE(TTableData::largeObjectType(""));
}

TEST(TableDataRules, ABareWhereFiltersNothing)
{
    // The keyword counts as bare with blanks on either side and in either case. QString() equals
    // an empty string in Qt, so these checks do not tell null from empty.
    EXPECT_EQ(TTableData::appliedFilter("WHERE "), QString());
    EXPECT_EQ(TTableData::appliedFilter(" where"), QString());
    EXPECT_EQ(TTableData::appliedFilter("WHERE A = 1"), QStringLiteral("WHERE A = 1"));
    EXPECT_EQ(TTableData::appliedFilter("ORDER BY A"), QStringLiteral("ORDER BY A"));
    EXPECT_EQ(TTableData::appliedFilter(""), QString());
}

struct TitleCase {
    const char *filter;
    const char *column;
    const char *expected; // nullptr: the cell memo opens
};

TEST(TableDataRules, TitleClickAddsTheColumnWithItsJoiner)
{
    // A complete condition gets AND before the new column, but one already ending in AND, or a
    // WHERE with nothing behind it, gets only the column and "=". A column already named in the
    // filter, or an empty filter, gives no new text.
    const TitleCase cases[] = {
        {"WHERE NAME = 1", "B", "WHERE NAME = 1  AND B="},
        {"ORDER BY A,B", "C", "ORDER BY A,B C"},
        {"ORDER BY NAZIV, CENA", "SIFRA", "ORDER BY NAZIV, CENA ,SIFRA"},
        {"WHERE A = 1 AND", "B", "WHERE A = 1 AND  B="},
        {"WHERE ", "B", "WHERE  B="},
        {"WHERE NAME = 1", "NAME", nullptr},
        {"", "B", nullptr},
    };
    for (const TitleCase &c : cases) {
        const std::optional<QString> got = TTableData::titleClickFilter(c.filter, c.column);
        if (!c.expected)
            EXPECT_FALSE(got.has_value()) << c.filter;
        else
            EXPECT_EQ(got.value_or(QStringLiteral("<memo>")), QString::fromLatin1(c.expected)) << c.filter;
    }
}

TEST(SavedSelections, RoundTripSkipsEmptyTextsAndLeavesStaleKeys)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("MONITOR.INI"));
    // T2 has neither columns nor filter and still takes number 2, which is why T3 is found under
    // S_TAB3 below. Only an empty table and owner make a selection skipped.
    savedselections::save(ini, {{"T1", "O1", "A,B", "WHERE A=1"}, {"T2", "O2", "", ""}, {"T3", "O3", "C", ""}});
    // The first entry is skipped without using up a number, so T9 is written as number 1 and the
    // count becomes 1.
    savedselections::save(ini, {{"", "", "X", "Y"}, {"T9", "O9", "Z", "ORDER BY Z"}});
    win::IniFile file(ini);
    EXPECT_EQ(file.readString("SELECTED", "S_STEVILO"), QStringLiteral("1"));
    EXPECT_EQ(file.readString("SELECTED", "S_TAB3"), QStringLiteral("T3.O3")) << "keys above the count stay";
    // The count bounds the load: S_TAB2 and S_TAB3 from the first save are above 1 and are not
    // read.
    const QList<TSavedSelection> read = savedselections::load(ini);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].table, QStringLiteral("T9"));
    EXPECT_EQ(read[0].owner, QStringLiteral("O9"));
    EXPECT_EQ(read[0].columns, QStringLiteral("Z"));
    EXPECT_EQ(read[0].filter, QStringLiteral("ORDER BY Z"));
    EXPECT_EQ(TSavedSelection::fromText("NODOT").table, QStringLiteral("NODOT"));
    // The text is split at its first dot, so whatever follows, further dots included, belongs to
    // the owner.
    EXPECT_EQ(TSavedSelection::fromText("T.O.X").owner, QStringLiteral("O.X"));
}

// The count S_STEVILO names is bounded by the keys that exist: a huge count ends at once,
// and a number without keys makes no empty selection.
TEST(SavedSelections, AsManyAsTheCountSaysButOnlyThoseWithKeys)
{
    struct Case {
        const char *section;
        QStringList tables;
    };
    // Number 3 has only a filter and still gives a selection, with an empty table, while number 2
    // has no key and gives none. Results follow the key numbers, not the file: T2 comes before T9.
    // A count that is no number or is negative loads nothing. Keys match in any case, and the
    // first of two equal ones wins.
    const Case cases[] = {
        {"S_STEVILO=2000000000\r\nS_TAB1=T1.O1\r\nS_TAB2=T2.O2\r\n", {"T1", "T2"}},
        {"S_STEVILO=1\r\nS_TAB1=T1.O1\r\nS_TAB2=T2.O2\r\n", {"T1"}},
        {"S_STEVILO=9\r\nS_TAB1=T1.O1\r\nS_FILT3=WHERE X=1\r\n", {"T1", ""}},
        {"S_STEVILO=2000000000\r\nS_TAB1999999999=T9.O9\r\nS_TAB2=T2.O2\r\n", {"T2", "T9"}},
        {"S_STEVILO=x\r\nS_TAB1=T1.O1\r\n", {}},
        {"S_STEVILO=-3\r\nS_TAB1=T1.O1\r\n", {}},
        {"s_stevilo=1\r\ns_tab1=FIRST.O\r\nS_TAB1=SECOND.O\r\n", {"FIRST"}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("MONITOR.INI"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[SELECTED]\r\n") + c.section);
        // Closing flushes the bytes to disk; the load opens the file by its path and could
        // otherwise find it empty.
        f.close();
        QStringList tables;
        for (const TSavedSelection &s : savedselections::load(ini))
            tables << s.table;
        EXPECT_EQ(tables, c.tables) << c.section;
    }
}

// Saved selections loaded, saved and loaded again are the same, those with an empty text left
// out.
TEST(SavedSelections, SelectionsReadBackAsSaved)
{
    struct Case {
        QByteArray bytes;
        // How many selections the first load gives, those with an empty text included.
        qsizetype selections;
    };
    // The literal is split after \xF2 because a hex escape takes in every hex digit that follows
    // and would swallow A000.
    const Case cases[] = {
        // Windows-1250 letters in every value
        {"[SELECTED]\r\nS_STEVILO=1\r\nS_TAB1=\xC8\x8A.TAVN\r\nS_COL1=\xE8\x9A\x9E\r\nS_FILT1=WHERE X='\xE8'\r\n", 1},
        // an owner of more than 30 characters whose cut ends in a blank; bare CR line ends, a
        // byte that is not UTF-8, "]" in a value, a count above the keys
        {"[PL[PL/SQL]\r\nCVN\r\n[SEE\rDL]CTE\x11S_SO\xFF=0H\n[SELECTED]\r\nS_STEVILO=3\r\n"
         "S_TAB1=KA000H.TAVK SI]FRA00_TAB1=KA000H.TAV SI]FR\xF2" "A000 > 1\r\nS_TAB3=KA\r\r\r0\r\r\r",
         2},
        // UTF-8 whose owner's 30th character is the first half of a surrogate pair
        {"\xEF\xBB\xBF[SELECTED]\r\nS_STEVILO=1\r\nS_TAB1=T.OOOOOOOOOOOOOOOOOOOOOOOOOOOOO\xF0\x9F\x98\x80\r\n", 1},
        // blanks around the dot, an empty owner, an empty text
        {"[SELECTED]\r\nS_STEVILO=4\r\nS_TAB1=T .\r\nS_TAB2=T . X\r\nS_TAB3=.\r\nS_COL4=A\r\n", 4},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("MONITOR.INI"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QList<TSavedSelection> loaded = savedselections::load(ini);
        EXPECT_EQ(loaded.size(), c.selections) << c.bytes.toHex().toStdString();
        // Saving goes into the file just loaded, so the second load also meets whatever the save
        // left in it.
        savedselections::save(ini, loaded);
        // The expected list is the first load without its empty texts. In the last case S_COL4 has
        // no S_TAB4, so that selection is loaded once and is gone after the save.
        QList<TSavedSelection> kept;
        for (const TSavedSelection &s : loaded)
            if (!s.text().isEmpty())
                kept << s;
        const QList<TSavedSelection> again = savedselections::load(ini);
        ASSERT_EQ(again.size(), kept.size()) << c.bytes.toHex().toStdString();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // Table and owner are compared as their joined text, the form the file holds.
            EXPECT_EQ(again[i].text(), kept[i].text()) << c.bytes.toHex().toStdString();
            EXPECT_EQ(again[i].columns, kept[i].columns) << c.bytes.toHex().toStdString();
            EXPECT_EQ(again[i].filter, kept[i].filter) << c.bytes.toHex().toStdString();
        }
    }
}

struct FirstLineCase {
    const char *line;
    const char *expected;
};

TEST(PlSqlStructureRules, FirstLineBecomesCreateOrReplaceOfTheOwnersObject)
{
    // The owner goes before the object's name, which for a package body is the third word. Blanks
    // inside the line are kept, as after FUNCTION. A line that already starts with create is only
    // upper-cased and gets no owner.
    const FirstLineCase cases[] = {
        {"package body pck_x is", "CREATE OR REPLACE  PACKAGE BODY TAVN.PCK_X IS"},
        {"FUNCTION  F1 RETURN NUMBER", "CREATE OR REPLACE  FUNCTION  TAVN.F1 RETURN NUMBER"},
        {"procedure p1(a number) is", "CREATE OR REPLACE  PROCEDURE TAVN.P1(A NUMBER) IS"},
        {"create or replace trigger t1", "CREATE OR REPLACE TRIGGER T1"},
    };
    for (const FirstLineCase &c : cases) {
        const QStringList out = TPlSqlStructure::editCompileLines({c.line, "  x := 1;"}, "TAVN");
        EXPECT_EQ(out[0], QString::fromLatin1(c.expected)) << c.line;
        // Only the first line is changed; the lines after it keep their case and their indent.
        EXPECT_EQ(out[1], QStringLiteral("  x := 1;"));
    }
    EXPECT_EQ(TPlSqlStructure::filterValue(""), QStringLiteral("ALL"));
    EXPECT_EQ(TPlSqlStructure::filterValue("%"), QStringLiteral("ALL"));
    // A real pattern is upper-cased and closed with a percent sign, whereas an empty one or a lone
    // percent sign becomes ALL.
    EXPECT_EQ(TPlSqlStructure::filterValue("%cena"), QStringLiteral("%CENA%"));
}

} // namespace
