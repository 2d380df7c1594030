// The prepares of the table-refresh program against the stand-in server: structure files, DBF
// files made from Oracle tables, the common code lists and general tables, read back with the
// xBase library.
#include "common/IDialogs.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfBrowser.h"
#include "refresh_tool/PreparePages.h"
#include "refresh_tool/main.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/StructureFile.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using xbase::DbfTable;
using xbase::FieldDef;
using xbase::OpenMode;

// Every record of the table: its fields as text joined by "|", "D:" in front when deleted.
QStringList records(const QString &path, const QStringList &fields)
{
    // The table is local, so the file is closed on return and the calling test can prepare or open
    // it again.
    DbfTable t(path, OpenMode::Shared);
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const QString &f : fields)
            values.append(t.text(f));
        // Deleted records are kept in the list, with the mark directly before the first field: a
        // deleted Z02 whose POPRAVI is a star reads "D:*|Z02|...".
        rows.append((t.isDeleted() ? QStringLiteral("D:") : QString()) + values.join(u'|'));
    }
    return rows;
}

// Each test gets its own folder, context and logon. Messages are collected instead of shown, so a
// failing prepare returns to the test, which then compares the collected texts.
class RfsPrepare : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        SetMessageDialogUnattended(true);
        // Called for its effect: messages left by an earlier test would otherwise turn up in the
        // lists that this test compares.
        TakeUnattendedMessages();
        oratest::logOn(ctx.osOracle);
        ctx.logonUser = QStringLiteral("TAVN");
        ctx.dataFolder = dir.path() + u'/';
        ctx.batch = true;
    }
    // gtest calls TearDown after a skipped SetUp too, so the unattended mode is switched off even
    // where it was never switched on.
    void TearDown() override { SetMessageDialogUnattended(false); }
    QString file(const QString &name) const { return dir.file(name); }
    QString structure(const QString &name, const QByteArray &text) const { return dir.write(name, text); }
    int parse(const QByteArray &text, TRfsStructure &s)
    {
        // The parser takes lines, not a file, and counts them from 1. It returns the number of
        // columns, or -1 when a column is missing in Oracle; a bad width is thrown as an exception
        // instead.
        return ParseStructureFile(ctx, QString::fromLatin1(text).split(QStringLiteral("\r\n")), s);
    }

    TestFolder dir;
    TRfsContext ctx;
};

TEST(RfsStructureText, NextCommaFieldAndDbfNames)
{
    // The function cuts the first field off its argument and returns it trimmed. An empty result
    // does not mean the end of the line: the third call returns an empty field while "C" is still
    // waiting.
    QString line = QStringLiteral(" A , B,,C");
    EXPECT_EQ(NextCommaField(line), QStringLiteral("A"));
    EXPECT_EQ(NextCommaField(line), QStringLiteral("B"));
    EXPECT_EQ(NextCommaField(line), QString());
    EXPECT_EQ(NextCommaField(line), QStringLiteral("C"));
    EXPECT_EQ(line, QString());
    QString longLine = QStringLiteral("X,") + QString(150, u'y');
    NextCommaField(longLine);
    // After "X," is taken, 150 characters remain and are cut to 100, so a longer rest of a line is
    // lost without notice.
    EXPECT_EQ(longLine.size(), 100);

    // With true the name ends before the dot, so a detail structure named after its master still
    // leads to the table's own DBF file. With false the name is kept whole.
    EXPECT_EQ(DbfNameOf(QStringLiteral("KG000SS0.KA000HED"), true), QStringLiteral("KG000SS0"));
    EXPECT_EQ(DbfNameOf(QStringLiteral("KG000SS0."), true), QStringLiteral("KG000SS0"));
    EXPECT_EQ(DbfNameOf(QStringLiteral("KG000SS0.KA000HED"), false), QStringLiteral("KG000SS0.KA000HED"));
    // Each trimmed item becomes one LIKE condition, joined by OR. The trailing comma adds no empty
    // condition, and a quote inside an item is doubled so that it stays within the SQL literal.
    EXPECT_EQ(SksCondition(QStringLiteral("Z%, P1% ,G34,")),
              QStringLiteral("(sifra000 like 'Z%' or sifra000 like 'P1%' or sifra000 like 'G34')"));
    EXPECT_EQ(SksCondition(QStringLiteral("O'R")), QStringLiteral("(sifra000 like 'O''R')"));
}

TEST(RfsStructureText, OracleTypesMapToDbfFields)
{
    // Numbers and dates become character fields. NUMBER(7,2) needs 8 places because the decimal
    // point takes one, while NUMBER(5,0) keeps 5. A date takes 19, the length of "04.03.2021
    // 10:20:30". Text of 254 characters is the longest that stays a C field; from 255 on it
    // becomes a memo, whose field is 10 wide.
    const struct {
        const char *type;
        int width, decimals;
        const char *dbfType;
        int dbfWidth;
    } cases[] = {
        {"VARCHAR2", 60, 0, "C", 60},  {"VARCHAR2", 254, 0, "C", 254}, {"VARCHAR2", 255, 0, "M", 10},
        {"VARCHAR2", 300, 0, "M", 10}, {"CHAR", 400, 0, "M", 10},      {"NUMBER", 7, 2, "C", 8},
        {"NUMBER", 5, 0, "C", 5},      {"INTEGER", 9, 0, "C", 9},      {"DATE", 7, 0, "C", 19},
        {"CLOB", 4000, 0, "M", 10},    {"NCLOB", 0, 0, "M", 10},       {"BLOB", 0, 0, "M", 10},
        {"LONG", 0, 0, "M", 10},       {"LONG RAW", 0, 0, "M", 10},    {"RAW", 16, 0, "C", 16},
    };
    for (const auto &c : cases) {
        QString type = QString::fromLatin1(c.type);
        // The mapping overwrites type, width and decimals in place, so each case works on copies
        // and the table keeps the input for the failure messages.
        int width = c.width, decimals = c.decimals;
        MapOracleTypeToDbf(type, width, decimals);
        EXPECT_EQ(type, QString::fromLatin1(c.dbfType)) << c.type << ' ' << c.width;
        EXPECT_EQ(width, c.dbfWidth) << c.type << ' ' << c.width;
        EXPECT_EQ(decimals, 0) << c.type;
    }
}

TEST_F(RfsPrepare, StructureFilesParse)
{
    // The same structure is passed to the parses below on purpose: this shows what a new parse
    // resets and what a failed one leaves alone.
    TRfsStructure s;
    ASSERT_EQ(parse(readBytes(fixturePath(QStringLiteral("rfs/KA000HED.str"))), s), 5);
    EXPECT_EQ(s.table, QStringLiteral("TAVN.KA000HED"));
    ASSERT_EQ(s.keys.size(), 1);
    EXPECT_EQ(s.keys[0].name, QStringLiteral("SIFRA000"));
    EXPECT_EQ(s.keys[0].type, QStringLiteral("VARCHAR2"));
    EXPECT_EQ(s.columns[1].name, QStringLiteral("DOL__000"));
    EXPECT_TRUE(s.columns[1].update);
    EXPECT_FALSE(s.columns[0].update);
    // Positions start at 1 and add up the widths before them: 1 + 10 gives 11 for the second
    // column, and its width of 3 gives 14 for the third.
    EXPECT_EQ(s.columns[1].position, 11);
    EXPECT_EQ(s.columns[2].position, 14);

    // An AUTO line, upper-cased, and an unknown header line after it that clears it.
    ASSERT_EQ(parse("TABELA=KA000HED\r\nAUTO=DOL__000 select getsequence('x') from dual\r\nSTRUKTURA\r\n"
                    "SIFRA000,,VARCHAR2,10,,,SIFRA000,KA000HED\r\n,,,\r\nDESC_000,,VARCHAR2,60",
                    s),
              1);
    // The parse returned 1 although DESC_000 follows, because the row ",,," has no column name and
    // ends the list. Upper-casing also reaches inside the quotes: 'x' has become 'X'.
    EXPECT_EQ(s.autoColumn, QStringLiteral("DOL__000"));
    EXPECT_EQ(s.autoStatement, QStringLiteral("SELECT GETSEQUENCE('X') FROM DUAL"));
    EXPECT_EQ(s.columns[0].masterColumn, QStringLiteral("SIFRA000"));
    EXPECT_EQ(s.columns[0].masterTable, QStringLiteral("KA000HED"));
    // This text has no KLJUC line, so the key of the parse before must be gone.
    EXPECT_TRUE(s.keys.isEmpty());
    ASSERT_EQ(parse("TABELA=KA000HED\r\nAUTO=DOL__000 x\r\nDRUGO=1\r\nSTRUKTURA\r\nSIFRA000,,VARCHAR2,10", s), 1);
    EXPECT_EQ(s.autoColumn, QString());

    // A missing column: its message, -1, and the structure of before stays.
    ASSERT_EQ(parse("TABELA=TAVN.KA000HED\r\nKLJUC=SIFRA000 VARCHAR2,NIMA_000 NUMBER\r\nSTRUKTURA\r\n"
                    "SIFRA000,,VARCHAR2,10\r\nNI_STOLPCA,,VARCHAR2,10",
                    s),
              -1);
    // One parse reports both missing columns, first the one from the KLJUC line and then the one
    // from the column list, so it does not stop at the first.
    EXPECT_EQ(TakeUnattendedMessages(),
              (QStringList{QStringLiteral("TAVN.KA000HED  polje: NIMA_000  NE OBSTAJA!"),
                           QStringLiteral("TAVN.KA000HED  polje: NI_STOLPCA  NE OBSTAJA!")}));
    // The table name is the one from the parse before, without "TAVN.", which proves that the
    // failed parse did not write into the structure.
    EXPECT_EQ(s.table, QStringLiteral("KA000HED"));

    // "TAVN." names the installation's own user.
    ctx.current.userTavn = QStringLiteral("IZAS1");
    ASSERT_EQ(parse("TABELA=TAVN.KA000HED\r\nSTRUKTURA\r\nSIFRA000,,VARCHAR2,10", s), 1);
    EXPECT_EQ(s.table, QStringLiteral("IZAS1.KA000HED"));

    // A width that is no number ends the parse with the conversion error.
    EXPECT_THROW(parse("TABELA=KA000HED\r\nSTRUKTURA\r\nSIFRA000,,VARCHAR2,deset", s), std::runtime_error);
}

// A width no DBF field holds is refused with its line named, before it can move the
// positions of the columns after it.
TEST_F(RfsPrepare, AWidthOutsideWhatAFieldHoldsIsRefusedWithItsLine)
{
    struct Case {
        const char *width;
        const char *error; // none: taken
    };
    const Case cases[] = {
        {"2147483647", "Line 4: width 2147483647 is not between 0 and 32767"},
        {"32768", "Line 4: width 32768 is not between 0 and 32767"},
        {"-1", "Line 4: width -1 is not between 0 and 32767"},
        {"32767", nullptr},
        {"0", nullptr},
    };
    for (const Case &c : cases) {
        TRfsStructure s;
        const QByteArray text = QByteArray("TABELA=KA000HED\r\nSTRUKTURA\r\nSIFRA000,,VARCHAR2,10\r\nSIFRA000,,VARCHAR2,") + c.width;
        if (!c.error) {
            ASSERT_EQ(parse(text, s), 2) << c.width;
            // The position is 1 + 10 for both accepted widths, since a column's own width moves
            // only the columns after it.
            EXPECT_EQ(s.columns[1].position, 11) << c.width;
            EXPECT_EQ(s.columns[1].width, QByteArray(c.width).toInt()) << c.width;
            continue;
        }
        try {
            parse(text, s);
            // Reached only when the parse did not throw. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "taken: " << c.width;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST_F(RfsPrepare, DbfFromOracleTable)
{
    ASSERT_TRUE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("PR908CXR")));
    DbfTable t(file(QStringLiteral("PR908CXR.dbf")), OpenMode::Shared);
    const QList<FieldDef> expected{
        {"POPRAVI", 'C', 1, 0},   {"SIFRA908", 'C', 10, 0}, {"SIFRD908", 'C', 10, 0}, {"SIFRA055", 'C', 10, 0},
        {"SIFRAX03", 'C', 10, 0}, {"DESC_908", 'C', 60, 0}, {"TYPE_908", 'C', 10, 0}, {"FILTR908", 'C', 250, 0},
        {"DATE_908", 'C', 19, 0}, {"STAT_908", 'C', 1, 0},  {"CODE_908", 'C', 10, 0}, {"DATUMIPL", 'C', 19, 0},
        {"USER_IPL", 'C', 10, 0}, {"CODE_055", 'C', 10, 0}};
    // The whole field list is compared, so the order counts as well as the types and widths.
    // POPRAVI comes first, and the date columns are character fields of 19.
    EXPECT_EQ(t.fields(), expected);
    t.close();

    ASSERT_TRUE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("I_XML_X03")));
    DbfTable x(file(QStringLiteral("I_XML_X03.dbf")), OpenMode::Shared);
    EXPECT_EQ(x.fields().at(3), (FieldDef{"XML__003", 'M', 10, 0}));

    // A column name of more than 10 characters is refused with the creation message.
    oratest::admin("create table if not exists tavn.rfs_long_names (predolgo_ime numeric(5))");
    oratest::admin("alter table tavn.rfs_long_names owner to \"TAVN\"");
    EXPECT_FALSE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("RFS_LONG_NAMES")));
    EXPECT_EQ(TakeUnattendedMessages(),
              QStringList{QStringLiteral("Neuspešno kreiranje tabele:") + file(QStringLiteral("RFS_LONG_NAMES"))});
    // A refused creation must not leave a file behind that a later prepare could take for a valid
    // one.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("RFS_LONG_NAMES.dbf"))));
}

TEST_F(RfsPrepare, CommonCodeLists)
{
    const QStringList heads{QStringLiteral("POPRAVI"), QStringLiteral("SIFRA000"), QStringLiteral("DOL__000"),
                            QStringLiteral("DESC_000"), QStringLiteral("TYPE_000")};
    const QStringList values{QStringLiteral("POPRAVI"), QStringLiteral("SIFRA000"), QStringLiteral("KLJUC000"),
                             QStringLiteral("OPIS1000")};
    // "%" matches any code. The headers go to KA000HED.dbf and their values to KG000SS0.dbf, and
    // one call writes both.
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("%")));
    EXPECT_EQ(records(file(QStringLiteral("KA000HED.dbf")), heads),
              (QStringList{QStringLiteral("*|G34|2|Grupe|"), QStringLiteral("*|P10|2|Poštne številke|"),
                           QStringLiteral("*|Z01|3|Zdravila - šifrant čašč|"), QStringLiteral("*|Z02|3|Žarišča|")}));
    EXPECT_EQ(records(file(QStringLiteral("KG000SS0.dbf")), values),
              (QStringList{QStringLiteral("*|G34|01|"), QStringLiteral("*|P10|1000|"),
                           QStringLiteral("*|Z01|A|Acetilsalicilna kislina, 500 mg"), QStringLiteral("*|Z01|B|"),
                           QStringLiteral("*|Z02|1|")}));
    // The table is a temporary and closes at the end of this statement, so the next PrepareSks can
    // write the file again.
    EXPECT_EQ(DbfTable(file(QStringLiteral("KG000SS0.dbf")), OpenMode::Shared).fields().at(4).type, 'M');

    const struct {
        const char *filter;
        int heads, values;
    } cases[] = {{"Z%,P1%,G34", 4, 5}, {"Z%,", 2, 3}, {"", 0, 0}, {"P1%", 1, 1}};
    // The files are rewritten on each pass, so the counts do not add up. "Z%," selects the headers
    // Z01 and Z02 and the values A, B and 1, which gives 2 and 3. An empty filter is no error: it
    // selects nothing and leaves two empty tables.
    for (const auto &c : cases) {
        ASSERT_TRUE(PrepareSks(ctx, QString::fromUtf8(c.filter))) << c.filter;
        EXPECT_EQ(DbfTable(file(QStringLiteral("KA000HED.dbf")), OpenMode::Shared).recordCount(), c.heads) << c.filter;
        EXPECT_EQ(DbfTable(file(QStringLiteral("KG000SS0.dbf")), OpenMode::Shared).recordCount(), c.values) << c.filter;
    }
    // Replication: headers of every type.
    ctx.replicationRun = true;
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("%")));
    // Five headers instead of the four above, with the same filter.
    EXPECT_EQ(DbfTable(file(QStringLiteral("KA000HED.dbf")), OpenMode::Shared).recordCount(), 5);
}

TEST_F(RfsPrepare, GeneralTable)
{
    const QString str = structure(QStringLiteral("KA000HED.str"), readBytes(fixturePath(QStringLiteral("rfs/KA000HED.str"))));
    ASSERT_TRUE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("KA000HED")));
    TRfsStructure s;
    ASSERT_EQ(ParseStructureFile(ctx, QString::fromLatin1(readBytes(str)).split(QStringLiteral("\r\n")), s), 5);
    const QStringList fields{QStringLiteral("POPRAVI"), QStringLiteral("SIFRA000"), QStringLiteral("DOL__000"),
                             QStringLiteral("DATUMIPL"), QStringLiteral("TYPE_000")};

    QString filter = QStringLiteral("where stat_000='1' order by sifra000 desc");
    // The filter is passed by reference because the prepare may extend it. Its ORDER BY decides
    // the record order in the file, here from Z02 down to G34. A date at midnight is written
    // without a time.
    ASSERT_TRUE(PrepareGeneralTable(ctx, s, str, filter, false));
    EXPECT_EQ(records(file(QStringLiteral("KA000HED.dbf")), fields),
              (QStringList{QStringLiteral("*|Z02|3|04.03.2021|"), QStringLiteral("*|Z01|3|04.03.2021 10:20:30|"),
                           QStringLiteral("*|X01|2||"), QStringLiteral("*|P10|2||"), QStringLiteral("*|G34|2||")}));

    // A replication run: the date condition goes before the ORDER BY and stays in the filter.
    ctx.replicationRun = true;
    // The last run is looked up by the table name as the structure holds it, with its schema. Z01,
    // changed at 10:20:30, is later than 10:00. Z02 carries the same day without a time and so
    // falls before it, and rows without a date never meet the condition.
    ctx.lastRuns = {{QStringLiteral("TAVN.KA000HED"), QStringLiteral("04.03.2021 10:00")}};
    ASSERT_TRUE(PrepareGeneralTable(ctx, s, str, filter, false));
    EXPECT_EQ(filter, QStringLiteral("where stat_000='1'  and  datumipl>= to_date('04.03.2021 10:00','DD.MM.YYYY "
                                     "HH24:MI') order by sifra000 desc"));
    EXPECT_EQ(records(file(QStringLiteral("KA000HED.dbf")), fields),
              QStringList{QStringLiteral("*|Z01|3|04.03.2021 10:20:30|")});

    // A failing filter: the Oracle message, and the file stays byte for byte.
    const QByteArray before = readBytes(file(QStringLiteral("KA000HED.dbf")));
    filter = QStringLiteral("where no_such_column=1");
    // Emptied first, so that the single message expected below can only come from the failing
    // query.
    TakeUnattendedMessages();
    EXPECT_FALSE(PrepareGeneralTable(ctx, s, str, filter, false));
    const QStringList messages = TakeUnattendedMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ORA-00904"))) << messages[0].toStdString();
    EXPECT_EQ(readBytes(file(QStringLiteral("KA000HED.dbf"))), before);
    // The prepare works in files whose names start with "~". None may remain after a failure.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("~*")}, QDir::Files), QStringList());

    // A detail table: rows without the POPRAVI mark, into the table's own DBF file.
    const QString mst = structure(QStringLiteral("KG000SS0.KA000HED.mst"),
                                  readBytes(fixturePath(QStringLiteral("rfs/KG000SS0.KA000HED.mst"))));
    ASSERT_TRUE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("KG000SS0")));
    // The parse refills the same structure, now with the three columns of the detail table.
    ASSERT_EQ(ParseStructureFile(ctx, QString::fromLatin1(readBytes(mst)).split(QStringLiteral("\r\n")), s), 3);
    filter = QStringLiteral("where sifra000='Z01' order by kljuc000");
    // The context is shared by the whole test. Left on, the replication mode would apply to the
    // detail table too.
    ctx.replicationRun = false;
    ASSERT_TRUE(PrepareGeneralTable(ctx, s, mst, filter, true));
    EXPECT_EQ(records(file(QStringLiteral("KG000SS0.dbf")),
                      {QStringLiteral("POPRAVI"), QStringLiteral("KLJUC000"), QStringLiteral("OPIS_000")}),
              (QStringList{QStringLiteral("|A|Aspirin"), QStringLiteral("|B|Brufen"), QStringLiteral("|C|Stara čaša")}));
}

TEST_F(RfsPrepare, PrintFormsWithTheirLines)
{
    // One call fills three files: the forms, their lines and the lines' further data. The line
    // codes start with the form's code, so 4001 and 4002 belong to form 40.
    ASSERT_TRUE(PrepareObr(ctx, QStringLiteral("%")));
    EXPECT_EQ(records(file(QStringLiteral("KA900REP.dbf")),
                      {QStringLiteral("POPRAVI"), QStringLiteral("SIFRA900"), QStringLiteral("DESC_900"), QStringLiteral("RELX_900")}),
              (QStringList{QStringLiteral("*|40|Račun - šifra|1.5"), QStringLiteral("*|41|Dobavnica|1")}));
    EXPECT_EQ(records(file(QStringLiteral("KA901RAT.dbf")), {QStringLiteral("SIFRA901"), QStringLiteral("DESC_901")}),
              (QStringList{QStringLiteral("4001|Naziv plačnika"), QStringLiteral("4002|Znesek"), QStringLiteral("4101|Prejemnik")}));
    EXPECT_EQ(records(file(QStringLiteral("KA902RPR.dbf")), {QStringLiteral("SIFRA902"), QStringLiteral("INIT_902")}),
              (QStringList{QStringLiteral("4001|Šifra"), QStringLiteral("4101|")}));
    // The filter names a form, and the lines follow it: 4101 is left and both lines of form 40 are
    // gone.
    ASSERT_TRUE(PrepareObr(ctx, QStringLiteral("41")));
    EXPECT_EQ(records(file(QStringLiteral("KA901RAT.dbf")), {QStringLiteral("SIFRA901")}), QStringList{QStringLiteral("4101")});
}

TEST_F(RfsPrepare, ParametersAndAFailingDetailQuery)
{
    const QStringList valueFields{QStringLiteral("SIFRA107"), QStringLiteral("DEPEN107"), QStringLiteral("DATUMIPL")};
    // The first filter selects the parameters and the second their values. The last argument tells
    // whether the first is a complete WHERE clause, as in the second call, or a code pattern.
    ASSERT_TRUE(PreparePar(ctx, QStringLiteral("%"), QStringLiteral("%"), false));
    EXPECT_EQ(records(file(QStringLiteral("KA007PAR.dbf")), {QStringLiteral("SIFRA007"), QStringLiteral("DESC_007")}),
              (QStringList{QStringLiteral("1|Naziv organizacije"), QStringLiteral("2|Naslov - ulica in številka")}));
    EXPECT_EQ(records(file(QStringLiteral("PR107PAR.dbf")), valueFields),
              (QStringList{QStringLiteral("1|0000|01.01.2020"), QStringLiteral("2|0000|01.01.2020")}));
    EXPECT_EQ(records(file(QStringLiteral("PR207EXT.dbf")), {QStringLiteral("SIFRA107"), QStringLiteral("VAL1_207")}),
              QStringList{QStringLiteral("1|Razširitev naziva - čšž")});

    // The parameters' WHERE clause of their own.
    ASSERT_TRUE(PreparePar(ctx, QStringLiteral("where sifra007=2"), QStringLiteral("%"), true));
    EXPECT_EQ(records(file(QStringLiteral("PR107PAR.dbf")), valueFields), QStringList{QStringLiteral("2|0000|01.01.2020")});

    // A 107 filter that the parameters' query takes but their values' query does not: every file
    // of the set stays as it was, and no temporary is left.
    QList<QByteArray> before;
    for (const char *name : {"KA007PAR.dbf", "PR107PAR.dbf", "PR207EXT.dbf"})
        before.append(readBytes(file(QString::fromLatin1(name))));
    TakeUnattendedMessages();
    // The first query succeeds here and the failure comes with the second. The finished KA007PAR
    // data must therefore be held back until the rest of the set is ready, or the files would no
    // longer belong together.
    EXPECT_FALSE(PreparePar(ctx, QStringLiteral("%"), QStringLiteral("desc_007 is not null"), false));
    const QStringList messages = TakeUnattendedMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ORA-00904"))) << messages[0].toStdString();
    int i = 0;
    for (const char *name : {"KA007PAR.dbf", "PR107PAR.dbf", "PR207EXT.dbf"})
        EXPECT_EQ(readBytes(file(QString::fromLatin1(name))), before[i++]) << name;
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("~*")}, QDir::Files), QStringList());
}

TEST_F(RfsPrepare, AnalysesWithTheirXmlTexts)
{
    const QStringList fields{QStringLiteral("POPRAVI"), QStringLiteral("SIFRA908"), QStringLiteral("DATE_908"),
                             QStringLiteral("CODE_055")};
    // The last argument decides the POPRAVI mark: with true the records carry a star, with false,
    // as in the second call, the field stays empty.
    ASSERT_TRUE(PrepareAhc(ctx, QStringLiteral("%"), true));
    EXPECT_EQ(records(file(QStringLiteral("PR908CXR.dbf")), fields),
              (QStringList{QStringLiteral("*|1|06.05.2022 07:08:09|HC1"), QStringLiteral("*|2||HC2")}));
    DbfTable x(file(QStringLiteral("I_XML_X03.dbf")), OpenMode::Shared);
    ASSERT_EQ(x.recordCount(), 2);
    x.first();
    const QString xml = x.text(QStringLiteral("XML__003"));
    EXPECT_EQ(xml, oratest::admin("select xml__003 from tavn.i_xml_x03 where sifrax03=1"));
    EXPECT_TRUE(xml.contains(QStringLiteral("čšž ČŠŽ")));
    // The text is far longer than the 254 characters a character field takes, so a match proves
    // that the memo is stored and read in full.
    EXPECT_GT(xml.size(), 1000);
    // The next PrepareAhc writes this file again, so it must not be held open here.
    x.close();

    // The filter carries its own quotes. It leaves analysis 2, and the XML file is narrowed to the
    // same one.
    ASSERT_TRUE(PrepareAhc(ctx, QStringLiteral("'AND'"), false));
    EXPECT_EQ(records(file(QStringLiteral("PR908CXR.dbf")), fields), QStringList{QStringLiteral("|2||HC2")});
    EXPECT_EQ(records(file(QStringLiteral("I_XML_X03.dbf")), {QStringLiteral("POPRAVI"), QStringLiteral("SIFRAX03")}),
              QStringList{QStringLiteral("|2")});
}

TEST_F(RfsPrepare, BrowserEditsAndDeletesReachTheFile)
{
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("Z%")));
    const QString path = file(QStringLiteral("KA000HED.dbf"));
    {
        // The block ends the browser's life before the file is read back. While the browser exists
        // it holds the file, and records() could not open it.
        TfmDBF fmDBF(path);
        EXPECT_EQ(fmDBF.windowTitle(), QStringLiteral("Pregled in popravljanje DBF-tabel"));
        // Rows are records and columns are fields in file order, both counted from 0: column 1 is
        // SIFRA000 and column 3 is DESC_000.
        TDbfTableModel &m = *fmDBF.model;
        ASSERT_EQ(m.rowCount(), 2);
        EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("SIFRA000"));
        EXPECT_EQ(m.data(m.index(1, 3), Qt::DisplayRole).toString(), QStringLiteral("Žarišča"));
        // The navigator: last, then delete marks that record; an edit is written as posted.
        fmDBF.navigatorButton(QStringLiteral("nbLast"))->click();
        EXPECT_EQ(fmDBF.dbgDBF->currentIndex().row(), 1);
        fmDBF.navigatorButton(QStringLiteral("nbDelete"))->click();
        // Deleting sets a mark and keeps the row. The row header then shows a star before the
        // record number, which counts from 1.
        EXPECT_EQ(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("*2"));
        // A blank in column 0 takes away the star that PrepareSks had set; the file then reads
        // back with an empty POPRAVI.
        EXPECT_TRUE(m.setData(m.index(0, 0), QStringLiteral(" "), Qt::EditRole));
        EXPECT_TRUE(m.setData(m.index(0, 3), QStringLiteral("Čisto nov opis"), Qt::EditRole));
        fmDBF.navigatorButton(QStringLiteral("nbInsert"))->click();
        EXPECT_EQ(m.rowCount(), 3);
        // The new record is appended at the end and becomes the current one, whatever row was
        // current before.
        EXPECT_EQ(fmDBF.dbgDBF->currentIndex().row(), 2);
        EXPECT_TRUE(m.setData(m.index(2, 1), QStringLiteral("N01"), Qt::EditRole));
        // While the browser has the file, nobody else opens it.
        EXPECT_THROW(DbfTable(path, OpenMode::Shared), std::exception);
    }
    EXPECT_EQ(records(path, {QStringLiteral("POPRAVI"), QStringLiteral("SIFRA000"), QStringLiteral("DESC_000")}),
              (QStringList{QStringLiteral("|Z01|Čisto nov opis"), QStringLiteral("D:*|Z02|Žarišča"), QStringLiteral("|N01|")}));

    // A file that cannot be opened: the browser tells and does not open.
    TakeUnattendedMessages();
    // ShowDbfBrowser turns the failed opening into one message and returns, so its caller needs no
    // try block. The result viewer tested below throws from its constructor instead.
    ShowDbfBrowser(nullptr, file(QStringLiteral("NI.dbf")));
    EXPECT_EQ(TakeUnattendedMessages().size(), 1);
}

TEST_F(RfsPrepare, ResultViewerShowsTheFileReadOnly)
{
    // The bytes 9a, 9e and e8 are š, ž and č in Windows-1250, so the viewer has to decode that
    // code page. Its text then holds plain line feeds in place of CR LF.
    const QString path = dir.write(QStringLiteral("SKS.rez"), "Spremembe \x9a\x9e\xe8\r\nvrstica 2\r\n");
    TfmResult fmResult(path);
    EXPECT_EQ(fmResult.windowTitle(), QStringLiteral("Spremembe"));
    EXPECT_TRUE(fmResult.meResult->isReadOnly());
    EXPECT_EQ(fmResult.meResult->toPlainText(), QStringLiteral("Spremembe šžč\nvrstica 2\n"));
    EXPECT_THROW(TfmResult(file(QStringLiteral("ni.rez"))), std::exception);
}

TEST_F(RfsPrepare, GeneralPageAndSetPagesOfTheWindow)
{
    const QString str = structure(QStringLiteral("KA000HED.str"), readBytes(fixturePath(QStringLiteral("rfs/KA000HED.str"))));
    ASSERT_TRUE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("KA000HED")));
    TfmRFS w;
    // The window has a context of its own, so the logon that SetUp made for the fixture's context
    // does not serve it.
    oratest::logOn(w.ctx.osOracle);
    w.ctx.logonUser = QStringLiteral("TAVN");
    w.ctx.batch = true;
    EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("btPrSplosno"))->isEnabled());
    OpenStructureFile(w, str);
    EXPECT_TRUE(w.findChild<QPushButton *>(QStringLiteral("btPrSplosno"))->isEnabled());
    EXPECT_EQ(w.findChild<QGroupBox *>(QStringLiteral("gbSplosni"))->title(), QStringLiteral("TAVN.KA000HED"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edKljuc"))->text(), QStringLiteral("SIFRA000"));
    // The test never sets the window's data folder: opening a structure file takes the folder of
    // that file, with a slash at the end.
    EXPECT_EQ(w.ctx.dataFolder, dir.path() + u'/');
    auto *pregled = w.findChild<QPushButton *>(QStringLiteral("btDBFPregled"));
    // The window is never shown, so isVisible() would be false in any case. isHidden() tells
    // whether the button itself was hidden.
    EXPECT_TRUE(pregled->isHidden());
    w.edSplosnoFilter->setText(QStringLiteral("where type_000='S'"));
    w.findChild<QPushButton *>(QStringLiteral("btPrSplosno"))->click();
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edPrStevec"))->text(), QStringLiteral("5"));
    // Outside a replication run nothing is added to the filter, so the field shows what the user
    // typed.
    EXPECT_EQ(w.edSplosnoFilter->text(), QStringLiteral("where type_000='S'"));
    EXPECT_FALSE(pregled->isHidden());
    EXPECT_EQ(DbfTable(file(QStringLiteral("KA000HED.dbf")), OpenMode::Shared).recordCount(), 5);

    // A set page: its filter and counters.
    w.findChild<QLineEdit *>(QStringLiteral("edFilterObr"))->setText(QStringLiteral("40"));
    w.findChild<QPushButton *>(QStringLiteral("btPripraviObr"))->click();
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("ed900PrObr"))->text(), QStringLiteral("1"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("ed901PrObr"))->text(), QStringLiteral("2"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("ed902PrObr"))->text(), QStringLiteral("1"));
}

TEST_F(RfsPrepare, OpenDbfWithItsIndex)
{
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("%")));
    std::unique_ptr<DbfTable> taDBF;
    // The index expression joins two fields, and the index file is made next to the table under
    // the same name.
    ASSERT_TRUE(OpenDbf(ctx, taDBF, QStringLiteral("KG000SS0"), QStringLiteral("SIFRA000+KLJUC000")));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("KG000SS0.cdx"))));
    // SIFRA000 is 10 characters wide, so the search key pads Z01 with seven blanks before KLJUC000
    // begins. Without them the key would not match.
    EXPECT_TRUE(taDBF->seek(QStringLiteral("Z01       B")));
    EXPECT_EQ(taDBF->text(QStringLiteral("OPIS_000")), QStringLiteral("Brufen"));

    // Held open by the first: the second cannot open it.
    std::unique_ptr<DbfTable> second;
    // An empty expression asks for no index, so this call can fail only at opening the table.
    EXPECT_FALSE(OpenDbf(ctx, second, QStringLiteral("KG000SS0"), QString()));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("NE MOREM ODPRETI tabele: KG000SS0")});
    // The table must be released first. Otherwise the next call would fail at opening and never
    // reach the index it is meant to test.
    taDBF.reset();

    EXPECT_FALSE(OpenDbf(ctx, taDBF, QStringLiteral("KG000SS0"), QStringLiteral("NI_POLJA")));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("NE MOREM KREIRATI indeksa: KG000SS0 (NI_POLJA)")});
}

TEST_F(RfsPrepare, ReplicationOfATableWithoutDatumiplExportsWhatTheFilterSelects)
{
    // The structure lists no DATUMIPL. The CR LF after the last row leaves one empty line, which
    // is not counted as a column.
    const QString str = structure(QStringLiteral("KA900REP.str"),
                                  "TABELA=TAVN.KA900REP\r\nKLJUC=SIFRA900 NUMBER\r\nSTRUKTURA\r\n"
                                  "SIFRA900,,INTEGER,5,,,,\r\nDESC_900,U,VARCHAR2,60,,,,\r\nRELX_900,U,NUMBER,8,2,,,\r\n");
    ASSERT_TRUE(CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("KA900REP")));
    TRfsStructure s;
    ASSERT_EQ(ParseStructureFile(ctx, QString::fromLatin1(readBytes(str)).split(QStringLiteral("\r\n")), s), 3);
    ctx.replicationRun = true;
    // The last run lies in the far future: if a date condition were applied, the rows expected
    // below would not be exported.
    ctx.lastRuns = {{QStringLiteral("TAVN.KA900REP"), QStringLiteral("01.01.2030 00:00")}};
    QString filter = QStringLiteral("order by sifra900");
    ASSERT_TRUE(PrepareGeneralTable(ctx, s, str, filter, false));
    EXPECT_EQ(filter, QStringLiteral("order by sifra900"));
    EXPECT_EQ(records(file(QStringLiteral("KA900REP.dbf")),
                      {QStringLiteral("SIFRA900"), QStringLiteral("DESC_900"), QStringLiteral("RELX_900")}),
              (QStringList{QStringLiteral("40|Račun - šifra|1.5"), QStringLiteral("41|Dobavnica|1"),
                           QStringLiteral("42|Ukinjen obrazec|0")}));
    // The condition goes before a top-level ORDER BY, also without a WHERE of the filter's own.
    EXPECT_EQ(WithReplicationCondition(QStringLiteral("order by (select 1 from dual order by 1)"), QStringLiteral("1.1.1900")),
              QStringLiteral(" where  datumipl>= to_date('1.1.1900','DD.MM.YYYY HH24:MI') order by (select 1 from dual "
                             "order by 1)"));
}

} // namespace

TEST_F(RfsPrepare, SaveRunMemoKeepsTheLinesAndTakesTheFolder)
{
    ctx.meDyn = {QStringLiteral("prva vrstica čšž"), QStringLiteral("druga")};
    // Saving does not have to create the folder; it exists before the call.
    QDir(dir.path()).mkpath(QStringLiteral("drugam"));
    const QString path = file(QStringLiteral("drugam/SKS"));
    ASSERT_TRUE(SaveRunMemo(ctx, path));
    // The lines are written in Windows-1250 and joined by CR LF, with none after the last line.
    EXPECT_EQ(readBytes(path), QByteArray("prva vrstica \xe8\x9a\x9e\r\ndruga"));
    EXPECT_EQ(ctx.dataFolder, dir.path() + QStringLiteral("/drugam/"));
    TakeUnattendedMessages();
    EXPECT_FALSE(SaveRunMemo(ctx, file(QStringLiteral("drugam")))); // a folder
    EXPECT_EQ(TakeUnattendedMessages().size(), 1);
    // The data folder moves only with a successful save: after the failure it is the one set by
    // the first call.
    EXPECT_EQ(ctx.dataFolder, dir.path() + QStringLiteral("/drugam/"));
}
