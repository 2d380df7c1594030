// The refreshes of the table-refresh program against the stand-in server: the four fixed sets
// and a general table brought in from DBF files (written by the prepares, by the xBase library
// and by python3-dbf), their result files, run rows and log lines.
#include "common/IDialogs.h"
#include "platform/win/CodePage.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/DbfRefresh.h"
#include "refresh_tool/GeneralRefresh.h"
#include "refresh_tool/RefreshResult.h"
#include "refresh_tool/RunRecords.h"
#include "refresh_tool/StructureFile.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using xbase::DbfTable;
using xbase::OpenMode;

// The date in the form that opens the REFRESH log lines, taken from the local clock at the moment
// of the call.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The tables the refreshes write, kept as the demo data left them and put back before each test.
const char *const kTables[] = {"ka000hed", "kg000ss0", "ka900rep", "ka901rat", "ka902rpr", "ka007par", "pr107par",
                               "pr207ext", "pr908cxr", "i_xml_x03", "ka061grp", "ka062vrs", "kr070dem"};

// Works in two stages: copies of the tables are made as oracompat.rfs_ plus the table name, and
// then each table is emptied and refilled from its copy. A table that a new test lets a refresh
// write has to be added to kTables, or its changes carry over into the following tests.
void restoreTables()
{
    // The initializer of a function-local static runs once per process, so the text is built on
    // the first call and its bytes stay valid for constData() on later ones.
    static const QByteArray snapshot = [] {
        QString sql;
        for (const char *t : kTables)
            sql += QStringLiteral("create table oracompat.rfs_%1 as select * from tavn.%1;").arg(QString::fromLatin1(t));
        return sql.toUtf8();
    }();
    // Has to come before the deletes below, because the copies are the sole source for the
    // inserts. "create table" fails on a table that already exists, so this text goes through
    // adminOnce and is not part of the restore.
    oratest::adminOnce(snapshot.constData());
    // With the replica role PostgreSQL fires neither ordinary triggers nor foreign-key checks. The
    // tables can therefore be emptied and refilled in list order regardless of their references,
    // and the rows come back with exactly the stored column values.
    QString sql = QStringLiteral("set session_replication_role = replica;");
    for (const char *t : kTables)
        sql += QStringLiteral("delete from tavn.%1; insert into tavn.%1 select * from oracompat.rfs_%1;").arg(QString::fromLatin1(t));
    // The role is a session setting, so it is put back in the same batch. Emptying tavr_rfs as
    // well means that runMarks sees just the runs made since the last restore.
    oratest::admin(sql + QStringLiteral("set session_replication_role = origin; delete from tavr_util.tavr_rfs;"));
}

// Gives each test restored tables, an Oracle session, an empty message list and one folder for
// DBF, result and log files. The tests mostly follow one pattern: a prepare writes the DBF files
// from the tables, the tables are then changed, and the refresh has to bring them back.
class RfsRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run. TearDown still is, so it
        // must not rely on anything set up below this point.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        restoreTables();
        // Dialogs are answered without a person from here on. Taking the messages right away
        // throws out those left by an earlier test, so a test finds its own alone.
        SetMessageDialogUnattended(true);
        TakeUnattendedMessages();
        oratest::logOn(ctx.osOracle);
        ctx.logonUser = QStringLiteral("TAVN");
        // The slash belongs to the value: file names are appended directly to dataFolder, as the
        // expected message in MissingDbfEndsTheRunWithItsRecord shows.
        ctx.dataFolder = dir.path() + u'/';
        ctx.logFolder = dir.path() + u'/';
        ctx.batch = true;
        // Without run records the checks through runMarks would have nothing to read, so the setup
        // stops here if the flag is not set.
        runrecords::CheckRunTable(ctx);
        ASSERT_TRUE(ctx.runRecords);
    }
    void TearDown() override
    {
        // Drops scripted answers that a test did not use up, which would otherwise answer the
        // first questions of the next one.
        ClearMessageDialogScript();
        SetMessageDialogUnattended(false);
    }

    // Reads through the session the refresh itself works with, whereas runMarks goes through
    // oratest::admin.
    QString value(const QString &sql) { return oratest::firstValue(ctx.osOracle, sql); }
    // The result file's lines (Windows-1250, CR LF).
    QStringList result(const QString &name)
    {
        // Every result file lies in the subfolder "rezultati" of the test folder. Parameters,
        // analyses and print forms share the name OBR.rez, so a result has to be read before the
        // next of these runs.
        const QByteArray bytes = readBytes(dir.file(QStringLiteral("rezultati/") + name));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList lines = win::fromCp1250(bytes).split(QStringLiteral("\r\n"));
        // The closing CR LF leaves an empty last entry after the split: "A\r\nB\r\n" gives "A",
        // "B" and "". Just that one is removed, so a blank line inside the file would still show
        // up in a comparison.
        lines.removeLast();
        return lines;
    }
    QStringList logLines()
    {
        // Unlike result(), this drops every empty line, so the sizes the tests compare count the
        // lines with text.
        QStringList lines = win::fromCp1250(readBytes(dir.file(QStringLiteral("TAVR_SYS.LOG")))).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    // The run rows of the kind: their error marks, oldest first.
    QString runMarks(const QString &kind)
    {
        // One letter per run joined in time order: "NN" is two runs without an error, "ND" would
        // be a good one followed by a failed one. The kind goes into the SQL as it stands and must
        // not contain a quote.
        return oratest::admin(QStringLiteral("select string_agg(napakerfs, '' order by datumrfs) from tavr_util.tavr_rfs "
                                             "where vrstarfs='%1'")
                                  .arg(kind));
    }
    // Sets fields of the DBF rows where field key holds keyValue.
    void editDbf(const QString &table, const QString &key, const QString &keyValue,
                 const QList<QPair<QString, QString>> &fields)
    {
        // Changes every row whose key matches, not just the first. The table is opened
        // exclusively, so no other handle may hold the file during the edit.
        DbfTable t(dir.file(table + QStringLiteral(".dbf")), OpenMode::Exclusive);
        int found = 0;
        for (t.first(); !t.eof(); t.next())
            if (t.text(key) == keyValue) {
                ++found;
                for (const auto &[name, text] : fields)
                    t.setText(name, text);
            }
        // Closed before the assertion, because a failing ASSERT leaves the function at once. It
        // leaves this helper alone; the calling test goes on.
        t.close();
        // A key that matches nothing would leave the DBF unchanged and let the test pass or fail
        // for the wrong reason.
        ASSERT_GT(found, 0) << table.toStdString() << ' ' << keyValue.toStdString();
    }

    // Holds everything a test reads or writes on disk: the DBF files, the structure file,
    // "rezultati" and TAVR_SYS.LOG.
    TestFolder dir;
    TRfsContext ctx;
};

// Pins the small text rules the refreshes rest on: blank text counts as zero, malformed text
// throws, and padding never cuts a value but has an upper limit on the blanks it adds.
TEST(RfsRefreshText, ConversionsAndPadding)
{
    const struct {
        const char *text;
        qlonglong integer;
    } ints[] = {{"", 0}, {"  ", 0}, {" 42 ", 42}, {"-7", -7}};
    for (const auto &c : ints)
        EXPECT_EQ(refresh::TextToIntOrZero(QString::fromLatin1(c.text)), c.integer) << c.text;
    // The whole text has to be a number: "4x" is not read as 4, and a fraction is not rounded to
    // an integer.
    EXPECT_THROW(refresh::TextToIntOrZero(QStringLiteral("4x")), std::runtime_error);
    EXPECT_THROW(refresh::TextToIntOrZero(QStringLiteral("1.5")), std::runtime_error);
    EXPECT_DOUBLE_EQ(refresh::TextToFloatOrZero(QStringLiteral(" 1.25")), 1.25);
    EXPECT_DOUBLE_EQ(refresh::TextToFloatOrZero(QString()), 0.0);

    EXPECT_EQ(refresh::PadRight(QStringLiteral("40"), 5), QStringLiteral("40   "));
    // A value longer than the width comes back whole, so a line may grow beyond its column but
    // loses nothing.
    EXPECT_EQ(refresh::PadRight(QStringLiteral("123456"), 5), QStringLiteral("123456"));
    // Width 40 would need 39 blanks; the limit of 22 gives 1 + 22 = 23.
    EXPECT_EQ(refresh::PadRight(QStringLiteral("1"), 40).size(), 23); // at most 22 blanks
    // Padding depends on the column type: CHAR 10 turns "AB" into two letters and eight blanks,
    // while VARCHAR2 leaves it alone.
    EXPECT_EQ(PadCharValue(QStringLiteral("AB"), 10, QStringLiteral("CHAR")), QStringLiteral("AB        "));
    EXPECT_EQ(PadCharValue(QStringLiteral("AB"), 10, QStringLiteral("VARCHAR2")), QStringLiteral("AB"));
    // Width 30 would need 29 blanks; the limit of 17 gives 1 + 17 = 18.
    EXPECT_EQ(PadCharValue(QStringLiteral("A"), 30, QStringLiteral("CHAR")).size(), 18); // at most 17 blanks
    // A date without a time gets midnight, which makes it comparable with a full date and time; a
    // text that has its time already is unchanged.
    EXPECT_EQ(FullDateText(QStringLiteral("02.01.2024")), QStringLiteral("02.01.2024 00:00:00"));
    EXPECT_EQ(FullDateText(QStringLiteral("02.01.2024 08:30:00")), QStringLiteral("02.01.2024 08:30:00"));
}

TEST(RfsRefreshText, SummaryLines)
{
    TRfsContext ctx;
    ctx.logonUser = QStringLiteral("TAVN");
    // The numbers after the name are rows, inserted, changed and errors. The row count does not
    // appear in the line, and a zero count leaves its place blank, so "UPD:" without a number
    // means none.
    const QStringList lines = refresh::SummaryLines(
        ctx, {{QStringLiteral("TAVN.KA000HED"), 5, 2, 0, 0}, {QStringLiteral("TAVN.KG000SS0"), 9, 0, 3, 1}}, true);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], today() + QStringLiteral("  REFRESH: TAVN  TAVN.KA000HED  INS:2  UPD:  ERR:"));
    // The 21 blanks stand under the date (10 characters) and "  REFRESH: " (11), which are written
    // for the first table alone.
    EXPECT_EQ(lines[1], QString(21, u' ') + QStringLiteral("TAVN  TAVN.KG000SS0  INS:  UPD:3  ERR:1"));
    // False as the last argument leaves out the UPD column altogether instead of showing it blank.
    EXPECT_EQ(refresh::SummaryLines(ctx, {{QStringLiteral("TAVN.KA007PAR"), 1, 1, 0, 0}}, false)[0],
              today() + QStringLiteral("  REFRESH: TAVN  TAVN.KA007PAR  INS:1  ERR:"));
}

// Runs the same refresh three times: check only, writing, and again with nothing left to do. The
// first two must list the same lines, which shows that the check changed nothing and that the
// write did what was announced.
TEST_F(RfsRefresh, CommonCodeListsCheckOnlyThenWrite)
{
    // The DBF files are written first, from the untouched tables. The SQL below then makes the
    // target differ by one missing value, one changed value and one changed header.
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("%")));
    oratest::admin("delete from tavn.kg000ss0 where sifra000='Z01' and kljuc000='B'");
    oratest::admin("update tavn.kg000ss0 set opis_000='Aspirin staro' where sifra000='Z01' and kljuc000='A'");
    oratest::admin("update tavn.ka000hed set desc_000='Stari opis' where sifra000='Z02'");
    // A DBF row marked deleted is not refreshed.
    editDbf(QStringLiteral("KG000SS0"), QStringLiteral("KLJUC000"), QStringLiteral("1000"), {{QStringLiteral("OPIS_000"), QStringLiteral("Novo mesto")}});
    {
        // The text was changed before the row was marked, so if the mark were ignored the row
        // would appear as a POPR line and "Novo mesto" would reach the table. The block closes the
        // file again before the refresh opens it.
        DbfTable t(dir.file(QStringLiteral("KG000SS0.dbf")), OpenMode::Exclusive);
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("KLJUC000")) == u"1000")
                t.markDeleted();
    }

    TFixedSetOptions check;
    check.checkOnly = true;
    QList<refresh::TRefreshTable> shown;
    check.showCounters = [&](const QList<refresh::TRefreshTable> &t) { shown = t; };
    // The sequence position before the run: a check must not use up numbers either, which the row
    // checks alone would not reveal.
    const QString drawn = oratest::admin(QStringLiteral("select last_value from tavn.getsequence_seq"));
    ASSERT_TRUE(RefreshSks(ctx, check));
    // Headers come before values. A changed value is followed by an indented old and new text for
    // each differing field; a changed header is listed without such details.
    const QStringList expected = {QStringLiteral("Skupni Šifranti"), QStringLiteral("POPR: Z02"), QStringLiteral("POPR: Z01  A"),
                                  QStringLiteral("       OPIS_000 staro:Aspirin staro  novo:Aspirin"),
                                  QStringLiteral("NOVO: Z01  B")};
    EXPECT_EQ(result(QStringLiteral("SKS.rez")), expected);
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.kg000ss0 where sifra000='Z01' and kljuc000='B'")), u"0");
    EXPECT_EQ(value(QStringLiteral("select desc_000 from tavn.ka000hed where sifra000='Z02'")), u"Stari opis");
    EXPECT_EQ(oratest::admin(QStringLiteral("select last_value from tavn.getsequence_seq")), drawn);
    // The counters follow the table order, headers first and values second. In a check they count
    // what a writing run would have done.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].changed, 1);
    EXPECT_EQ(shown[1].inserted, 1);
    EXPECT_EQ(shown[1].changed, 1);

    ASSERT_TRUE(RefreshSks(ctx, TFixedSetOptions{}));
    EXPECT_EQ(result(QStringLiteral("SKS.rez")), expected);
    // The value's number is tested for being positive and not for a fixed value, since it is given
    // out during the insert.
    EXPECT_EQ(oratest::admin(QStringLiteral("select opis_000 || '|' || stat_000 || '|' || (id___000 > 0) from tavn.kg000ss0 "
                                            "where sifra000='Z01' and kljuc000='B'")),
              QStringLiteral("Brufen|1|true"));
    EXPECT_EQ(value(QStringLiteral("select opis_000 from tavn.kg000ss0 where sifra000='Z01' and kljuc000='A'")), u"Aspirin");
    // The text with Ž, š and č has to survive the way through the Windows-1250 DBF and back into
    // the table.
    EXPECT_EQ(value(QStringLiteral("select desc_000 from tavn.ka000hed where sifra000='Z02'")), u"Žarišča");
    EXPECT_EQ(value(QStringLiteral("select opis_000 from tavn.kg000ss0 where sifra000='P10'")), u"Ljubljana");
    // The check is recorded too, so two marks stand here after one check and one write.
    EXPECT_EQ(runMarks(QStringLiteral("SKS")), u"NN");
    const QStringList log = logLines();
    // Each run of this set writes one line per table, so entries 0 and 1 belong to the check and
    // entries 2 and 3 to the writing run.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[2], today() + QStringLiteral("  REFRESH: TAVN  TAVN.KA000HED  INS:  UPD:1  ERR:"));
    EXPECT_EQ(log[3], QString(21, u' ') + QStringLiteral("TAVN  TAVN.KG000SS0  INS:1  UPD:1  ERR:"));

    // A third run finds nothing to do.
    ASSERT_TRUE(RefreshSks(ctx, TFixedSetOptions{}));
    // After the write the DBF and the tables agree, and the file consists of its heading.
    EXPECT_EQ(result(QStringLiteral("SKS.rez")), QStringList{QStringLiteral("Skupni Šifranti")});
}

TEST_F(RfsRefresh, CommonCodeListWriteFailureIsCountedAndMarked)
{
    // Prepared while the header is still active, so that it gets into the DBF before the update
    // hides it from the lookup.
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("Z01")));
    // A header that exists only inactive is new to the lookup, and its insert meets the key.
    oratest::admin("update tavn.ka000hed set stat_000='0' where sifra000='Z01'");
    QList<refresh::TRefreshTable> shown;
    TFixedSetOptions options;
    options.showCounters = [&](const QList<refresh::TRefreshTable> &t) { shown = t; };
    EXPECT_FALSE(RefreshSks(ctx, options));
    oratest::admin("update tavn.ka000hed set stat_000='1' where sifra000='Z01'");
    const QStringList lines = result(QStringLiteral("SKS.rez"));
    // The NOVO line is written before the insert is tried, so the failed header shows up twice:
    // announced, then refused. Lines for its values may follow, hence a lower bound on the size.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("NOVO: Z01"));
    EXPECT_EQ(lines[2], QStringLiteral("NAPAKA: dodajanje glaveZ01"));
    // The failure counts for the header table, marks the run with D and shows in the first log
    // line, which is the one for headers.
    EXPECT_EQ(shown[0].errors, 1);
    EXPECT_EQ(runMarks(QStringLiteral("SKS")), u"D");
    EXPECT_TRUE(logLines().first().endsWith(QStringLiteral("ERR:1")));
}

// A command-file run asks its error questions too: where a person can answer (here the scripted
// No), that answer stops the walk; only without a display does the dialog answer by itself.
TEST_F(RfsRefresh, ABatchRunAsksItsErrorQuestion)
{
    ASSERT_TRUE(PrepareSks(ctx, QStringLiteral("Z01")));
    oratest::admin("update tavn.ka000hed set stat_000='0' where sifra000='Z01'");
    QList<refresh::TRefreshTable> shown;
    TFixedSetOptions options;
    options.showCounters = [&](const QList<refresh::TRefreshTable> &t) { shown = t; };
    // The failing insert is the same as in the test before; here the No is what makes the
    // difference, ending the run before the value table is read.
    ScriptMessageDialogAnswers({mrNo});
    EXPECT_FALSE(RefreshSks(ctx, options));
    oratest::admin("update tavn.ka000hed set stat_000='1' where sifra000='Z01'");
    const QStringList asked = TakeUnattendedMessages();
    ASSERT_FALSE(asked.isEmpty());
    // Compares just the start of the message: the Oracle code for a violated unique key has to
    // come first, whatever text follows it.
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("NAPAKA \r\nORA-00001"))) << asked.first().toStdString();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].errors, 1);
    EXPECT_EQ(shown[1].rows, 0); // the values were not walked
}

// No prepare is called, so the data folder holds no DBF at all and the refresh stops at the first
// of its three files.
TEST_F(RfsRefresh, MissingDbfEndsTheRunWithItsRecord)
{
    EXPECT_FALSE(RefreshObr(ctx, TFixedSetOptions{}));
    // One text is expected in two places: in the dialog and as the line after the heading in the
    // result file.
    const QString told = QStringLiteral("Datoteka ") + ctx.dataFolder + QStringLiteral("KA900REP.dbf ne obstaja");
    EXPECT_TRUE(TakeUnattendedMessages().contains(told));
    EXPECT_EQ(result(QStringLiteral("OBR.rez")), (QStringList{QStringLiteral("OBRAZCI (KA900REP,KA901RAT,KA902RPR)"), told}));
    // Even a run that reads no row leaves its D mark and its lines in the log.
    EXPECT_EQ(runMarks(QStringLiteral("OBR")), u"D");
    EXPECT_EQ(logLines().size(), 3);
}

TEST_F(RfsRefresh, PrintForms)
{
    oratest::admin("update tavn.ka901rat set ordin901 = sifra901 - sifra900 * 100");
    // All forms go into the DBF first, so that form 41 can be deleted below and come back as a new
    // one.
    ASSERT_TRUE(PrepareObr(ctx, QStringLiteral("%")));
    // Form 41 is gone from the target; form 40 has a changed line (marked) and a changed
    // header line (not marked "*": reported only).
    oratest::admin("delete from tavn.ka901rat where sifra900=41; delete from tavn.ka902rpr where sifra900=41; "
                   "delete from tavn.ka900rep where sifra900=41");
    oratest::admin("update tavn.ka901rat set pict_901='X' where sifra901=4001");
    oratest::admin("update tavn.ka902rpr set left_902=9 where sifra902=4001");
    // Blanking POPRAVI takes the mark off this one row, which lets the test tell reporting a
    // difference from writing it.
    editDbf(QStringLiteral("KA902RPR"), QStringLiteral("SIFRA902"), QStringLiteral("4001"), {{QStringLiteral("POPRAVI"), QString()}});

    TFixedSetOptions check;
    check.checkOnly = true;
    ASSERT_TRUE(RefreshObr(ctx, check));
    const QStringList checked = result(QStringLiteral("OBR.rez"));
    // Differences in existing forms come before new forms. Without writing, no new code is
    // assigned, so the new lines are listed under 41, the code in the DBF.
    EXPECT_EQ(checked, (QStringList{QStringLiteral("OBRAZCI (KA900REP,KA901RAT,KA902RPR)"), QStringLiteral("POPR(901): 40  4001"),
                                    QStringLiteral("POPR(902): 40  4001"), QStringLiteral("NOVO(900): Dobavnica"),
                                    QStringLiteral("NOVO(901): 41  1"), QStringLiteral("NOVO(902): 41  Glava dobavnice")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.ka900rep where desc_900='Dobavnica'")), u"0");

    // Read before the writing run, because the expected number of the new header line is this
    // maximum plus one.
    const QString max902 = value(QStringLiteral("select max(sifra902) from tavn.ka902rpr"));
    ASSERT_TRUE(RefreshObr(ctx, TFixedSetOptions{}));
    // The new form gets the code after the highest (42, an inactive form), its lines go under it.
    EXPECT_EQ(value(QStringLiteral("select sifra900 from tavn.ka900rep where desc_900='Dobavnica'")), u"43");
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.ka901rat where sifra900=43 and desc_901='Prejemnik'")), u"1");
    EXPECT_EQ(value(QStringLiteral("select sifra902 from tavn.ka902rpr where sifra900=43")),
              QString::number(max902.toInt() + 1));
    // The marked line gets its old picture back, while the unmarked header line below keeps the 9
    // set above, although both were listed as POPR.
    EXPECT_EQ(value(QStringLiteral("select pict_901 from tavn.ka901rat where sifra901=4001")), u"@!");
    EXPECT_EQ(value(QStringLiteral("select left_902 from tavn.ka902rpr where sifra902=4001")), u"9");
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.ka900rep where sifra900=43 and relx_900=1 and rely_900=1")), u"1");
    // Form 40 itself did not differ, just two of its lines, so its own values must come through
    // the run untouched.
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.ka900rep where sifra900=40 and relx_900=1.5 and rely_900=2.25")), u"1");
    EXPECT_EQ(runMarks(QStringLiteral("OBR")), u"NN");
}

// Follows one parameter through three linked tables: the definition, its value and the extension
// of that value. All get new numbers on the way in, so the later checks find the rows by name or
// by join, never by the DBF's numbers.
TEST_F(RfsRefresh, ParametersAddNewOnesWithTriggersOff)
{
    ASSERT_TRUE(PreparePar(ctx, QStringLiteral("%"), QStringLiteral("%"), false));
    // Deleted from the extension up to the definition, since each row refers to the one that is
    // removed after it.
    oratest::admin("delete from tavn.pr207ext where sifra107=1; delete from tavn.pr107par where sifra007=1; "
                   "delete from tavn.ka007par where sifra007=1");
    const QString before = value(QStringLiteral("select count(*) from tavn.pr107par"));

    TFixedSetOptions check;
    check.checkOnly = true;
    ASSERT_TRUE(RefreshPar(ctx, check));
    // The check names the new parameter but not its value; the NOVO(107) line appears in the
    // writing run alone.
    EXPECT_EQ(result(QStringLiteral("OBR.rez")),
              (QStringList{QStringLiteral("PARAMETRI (KA007PAR,PR107PAR,PR207EXT)"), QStringLiteral("NOVO(007): aiOrganizationName  ORG")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.pr107par")), before);

    bool ok = false;
    // The refresh runs inside the callable, so its result has to be carried out through ok.
    runrecords::WithParamTriggersOff(ctx, [&] { ok = RefreshPar(ctx, TFixedSetOptions{}); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(result(QStringLiteral("OBR.rez")),
              (QStringList{QStringLiteral("PARAMETRI (KA007PAR,PR107PAR,PR207EXT)"), QStringLiteral("NOVO(007): aiOrganizationName  ORG"),
                           QStringLiteral("NOVO(107): aiOrganizationName  VOLDAR d.o.o.")}));
    const QString code = value(QStringLiteral("select sifra007 from tavn.ka007par where attr_007='aiOrganizationName'"));
    // The definition had number 1 before it was deleted; a number above 1000 shows that a new one
    // was given out and not the old one copied from the DBF.
    EXPECT_GT(code.toLongLong(), 1000);
    // The triggers were off: the rows keep the refresh's own USER_IPL.
    EXPECT_EQ(value(QStringLiteral("select user_ipl from tavn.ka007par where sifra007=") + code), u"TVQ");
    EXPECT_EQ(value(QStringLiteral("select val1_107 || '|' || user_ipl from tavn.pr107par where sifra007=") + code),
              QStringLiteral("VOLDAR d.o.o.|TVQ"));
    // The join goes from the extension to its value and on to the new parameter code, so it finds
    // a row only if both links were rewritten to the new numbers.
    EXPECT_EQ(value(QStringLiteral("select e.val1_207 || '|' || e.user_ipl from tavn.pr207ext e join tavn.pr107par p "
                                   "on p.sifra107=e.sifra107 where p.sifra007=") + code),
              QStringLiteral("Razširitev naziva - čšž|TVQ"));
    // All three triggers must be enabled once WithParamTriggersOff has returned, or later work on
    // these tables would go on without them.
    EXPECT_EQ(value(QStringLiteral("select count(*) from dba_triggers where owner='TAVN' and trigger_name in "
                                   "('BTKA007PAR','BTPR107PAR','BTPR207EXT') and status='ENABLED'")),
              u"3");
    EXPECT_EQ(runMarks(QStringLiteral("PARAMETRI")), u"NN");
}

// Shows how far a failure reaches: the parameter with the bad value disappears completely, while
// the next one is still added.
TEST_F(RfsRefresh, ParameterWhoseValueFailsIsRolledBack)
{
    ASSERT_TRUE(PreparePar(ctx, QStringLiteral("%"), QStringLiteral("%"), false));
    oratest::admin("delete from tavn.pr207ext where sifra107 in (1,2); delete from tavn.pr107par where sifra007 in (1,2); "
                   "delete from tavn.ka007par where sifra007 in (1,2)");
    // The value of the first parameter has no ATTR_007, which PR107PAR requires.
    editDbf(QStringLiteral("PR107PAR"), QStringLiteral("ATTR_007"), QStringLiteral("aiOrganizationName"), {{QStringLiteral("ATTR_007"), QString()}});
    QList<refresh::TRefreshTable> shown;
    TFixedSetOptions options;
    options.showCounters = [&](const QList<refresh::TRefreshTable> &t) { shown = t; };
    // Starts as true, so that the false expected below has to come from the refresh.
    bool ok = true;
    runrecords::WithParamTriggersOff(ctx, [&] { ok = RefreshPar(ctx, options); });
    EXPECT_FALSE(ok);
    // The definition is written before its value, so it would remain without one unless the failed
    // value took it back as well.
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.ka007par where attr_007='aiOrganizationName'")), u"0");
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.ka007par where attr_007='aiOrganizationAddress'")), u"1");
    // The error is counted for PR107PAR, the second table, where the insert was refused, and not
    // for the definition.
    EXPECT_EQ(shown[1].errors, 1);
    EXPECT_EQ(runMarks(QStringLiteral("PARAMETRI")), u"D");
    EXPECT_EQ(value(QStringLiteral("select count(*) from dba_triggers where owner='TAVN' and trigger_name in "
                                   "('BTKA007PAR','BTPR107PAR','BTPR207EXT') and status='ENABLED'")),
              u"3");

    // A run that ends on an error it cannot go past still switches the triggers on again.
    editDbf(QStringLiteral("PR107PAR"), QStringLiteral("SIFRA007"), QStringLiteral("1"), {{QStringLiteral("SIFRAX31"), QStringLiteral("x1")}});
    runrecords::WithParamTriggersOff(ctx, [&] { ok = RefreshPar(ctx, options); });
    EXPECT_FALSE(ok);
    // The second D shows that the run recorded its end in spite of the error.
    EXPECT_EQ(runMarks(QStringLiteral("PARAMETRI")), u"DD");
    EXPECT_EQ(value(QStringLiteral("select count(*) from dba_triggers where owner='TAVN' and trigger_name in "
                                   "('BTKA007PAR','BTPR107PAR','BTPR207EXT') and status='ENABLED'")),
              u"3");
}

TEST_F(RfsRefresh, AnalysesWriteTheirXmlThroughALocator)
{
    ASSERT_TRUE(PrepareAhc(ctx, QStringLiteral("%"), true));
    // A memo of several kilobytes for the existing definition, and the second one gone.
    QString big = QStringLiteral("<analiza>");
    // The entries have 20, 21 or 22 characters depending on the digits of n: 10 * 20 + 90 * 21 +
    // 300 * 22 = 8690, and with the 19 of the outer tags 8709, above the 8000 asserted below.
    for (int i = 0; i < 400; ++i)
        big += QStringLiteral("<v n=\"%1\">čšž ČŠŽ</v>").arg(i);
    big += QStringLiteral("</analiza>");
    ASSERT_GT(big.size(), 8000);
    {
        // The prepared memo is replaced in the DBF alone, so the target still has the short text
        // and the definition counts as changed. In Windows-1250 each character takes one byte, so
        // the memo has 8709 bytes too.
        DbfTable t(dir.file(QStringLiteral("I_XML_X03.dbf")), OpenMode::Exclusive);
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("SIFRAX03")) == u"1")
                t.setBytes(QStringLiteral("XML__003"), win::toCp1250(big));
    }
    // The definition goes first because it refers to the XML row through sifrax03.
    oratest::admin("delete from tavn.pr908cxr where sifra908=2; delete from tavn.i_xml_x03 where sifrax03=2");

    TFixedSetOptions check;
    check.checkOnly = true;
    ASSERT_TRUE(RefreshAhc(ctx, check));
    // For the analyses a check lists no differences: just the heading is written, although one is
    // changed and one is missing.
    EXPECT_EQ(result(QStringLiteral("OBR.rez")), QStringList{QStringLiteral("ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.pr908cxr where code_908='AND'")), u"0");

    ASSERT_TRUE(RefreshAhc(ctx, TFixedSetOptions{}));
    EXPECT_EQ(result(QStringLiteral("OBR.rez")), (QStringList{QStringLiteral("ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)"),
                                                              QStringLiteral("POPR : POR"), QStringLiteral("NOVO : HC2")}));
    // Compares the whole text, so a cut at some block size or a damaged letter would be noticed.
    EXPECT_EQ(value(QStringLiteral("select xml__003 from tavn.i_xml_x03 where sifrax03=1")), big);
    // Found by its code and joined to its XML, since the number of the new XML row is not known in
    // advance.
    EXPECT_EQ(value(QStringLiteral("select x.xml__003 from tavn.i_xml_x03 x join tavn.pr908cxr c on c.sifrax03=x.sifrax03 "
                                   "where c.code_908='AND' and c.sifra055=2")),
              QStringLiteral("<analiza naziv=\"Anamneza\"/>"));
    EXPECT_EQ(runMarks(QStringLiteral("MEDANALIZE")), u"NN");
}

TEST_F(RfsRefresh, AnalysisFailureIsListed)
{
    // The filter is a quoted SQL literal, with the quotes as part of the argument, unlike the
    // plain "%" for all.
    ASSERT_TRUE(PrepareAhc(ctx, QStringLiteral("'AND'"), true));
    oratest::admin("delete from tavn.pr908cxr where sifra908=2");
    // The definition is refused after its XML row was written: neither stays.
    oratest::admin("alter table tavn.pr908cxr add constraint rfs_no_anamneza check (desc_908 <> 'Anamneza')");
    // Counting the XML rows before and after reveals a leftover one without having to know its
    // number.
    const QString xmlRows = value(QStringLiteral("select count(*) from tavn.i_xml_x03"));
    const bool ok = RefreshAhc(ctx, TFixedSetOptions{});
    // Dropped before any check can end the test: restoreTables brings back rows, not table
    // definitions, so a constraint left behind would reach the following tests.
    oratest::admin("alter table tavn.pr908cxr drop constraint rfs_no_anamneza");
    EXPECT_FALSE(ok);
    const QStringList lines = result(QStringLiteral("OBR.rez"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("NAPAKA: AND ORA-02290: check constraint (TAVN.RFS_NO_ANAMNEZA) violated"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.pr908cxr where code_908='AND'")), u"0");
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.i_xml_x03")), xmlRows);
    EXPECT_EQ(runMarks(QStringLiteral("MEDANALIZE")), u"D");
}

// ---- General tables ----

// Writes DBF files with python3-dbf: a JSON list of {path, fields, rows}, each row a list whose
// first entry marks it deleted.
const char *kWriteDbf = R"(
import dbf, json, sys
for spec in json.loads(sys.argv[1]):
    kind = 'fp' if ' M' in spec['fields'] else 'db3'  # the module writes no FoxPro table without a memo
    t = dbf.Table(spec['path'], spec['fields'], dbf_type=kind, codepage='cp1250')
    t.open(dbf.READ_WRITE)
    for row in spec['rows']:
        t.append(tuple(row[1:]))
        if row[0]:
            dbf.delete(t[-1])
    t.close()
)";

// Hands the script and the JSON to Python as command arguments, so no script file is needed. The
// assertions leave this function alone, not the SetUp that calls it.
void writeDbfs(const QString &python, const QByteArray &json)
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(kWriteDbf), QString::fromUtf8(json)});
    // Waits up to a minute; the result is also false when Python could not be started.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Structure file for the demo table. The fields after STRUKTURA give name, update flag, type,
// length and decimals, and at the end the code column and table of a master. "%AUTO%" is a place
// for the numbering statement, which refreshWith fills in.
const QByteArray kGeneralStructure = "TABELA=TAVN.KR070DEM\r\n"
                                     "KLJUC=OZN__070 CHAR,DATUM070 DATE\r\n"
                                     "AUTO=SIFRA070 %AUTO%\r\n"
                                     "STRUKTURA\r\n"
                                     "OZN__070,,CHAR,10,,,,\r\n"
                                     "DATUM070,,DATE,19,,,,\r\n"
                                     "SIFRA070,,INTEGER,10,,,,\r\n"
                                     "SIFRA061,U,INTEGER,10,,,CODE_061,KA061GRP\r\n"
                                     "SIFRA062,U,INTEGER,10,,,CODE_062,KA062VRS\r\n"
                                     "ZNESK070,U,NUMBER,11,2,,,\r\n"
                                     "OPIS_070,U,VARCHAR2,60,,,,\r\n"
                                     "MEMO_070,U,CLOB,4000,,,,\r\n"
                                     "STAT_070,U,VARCHAR2,1,,,,\r\n";

// Adds DBF files made outside the program for a table with two masters, a memo and automatic
// numbering. The rows are chosen so that each outcome occurs: same, changed, new, unknown master,
// unmarked and deleted.
class RfsGeneralRefresh : public RfsRefresh {
protected:
    void SetUp() override
    {
        RfsRefresh::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        const QString python = pythonWithDbf();
        if (python.isEmpty())
            GTEST_SKIP() << "python3 with the dbf module (Debian package python3-dbf) is not installed";
        // 19 characters 150 times give 2850, a memo of many blocks that still fits the 4000 of
        // MEMO_070.
        memo = QStringLiteral("Dolg zapis čšž ČŠŽ ").repeated(150);
        // Master numbers in the DBF differ from those in the target and are matched through the
        // code: NOVA1 has group 1, whose code is G3, which is 503 in the target. Group 99 is in no
        // master file. The arg call with two values fills both places in one pass, so a percent
        // sign in the path is not taken for a place.
        const QString json = QString::fromUtf8(R"json([
 {"path": "%1/KA061GRP.dbf", "fields": "POPRAVI C(1); SIFRA061 C(10); CODE_061 C(10)",
  "rows": [[false, "*", "1", "G3"], [false, "*", "10", "10"], [false, "*", "7", "1"]]},
 {"path": "%1/KA062VRS.dbf", "fields": "POPRAVI C(1); SIFRA062 C(10); CODE_062 C(10)",
  "rows": [[false, "*", "5", "V1"], [false, "*", "6", "V2"]]},
 {"path": "%1/KR070DEM.dbf",
  "fields": "POPRAVI C(1); OZN__070 C(10); DATUM070 C(19); SIFRA070 C(10); SIFRA061 C(10); SIFRA062 C(10); ZNESK070 C(12); OPIS_070 C(60); MEMO_070 M; STAT_070 C(1)",
  "rows": [[false, "*", "ENAK", "01.01.2024", "1", "7", "5", "10.5", "Enaka vrstica", "Enak zapis", "1"],
           [false, "*", "SPREM", "02.01.2024 08:30:00", "2", "10", "5", "20", "Nov opis", "Nov zapis", "1"],
           [false, "*", "NOVA1", "05.01.2024", "", "1", "6", "12.34", "Nova", "%2", "1"],
           [false, "*", "NOVA2", "06.01.2024", "", "10", "", "1", "Druga nova", "", "1"],
           [false, "*", "NEZNANA", "07.01.2024", "", "99", "5", "1", "Neznana skupina", "", "1"],
           [false, " ", "BREZ", "08.01.2024", "", "1", "5", "1", "Brez oznake", "", "1"],
           [true, "*", "IZBRIS", "09.01.2024", "", "1", "5", "1", "Izbrisana", "", "1"]]}
])json")
                                 .arg(dir.path(), memo);
        writeDbfs(python, json.toUtf8());
    }

    // Parses the structure file with the AUTO statement and refreshes the table.
    bool refreshWith(const QByteArray &autoStatement, bool checkOnly, TGeneralCounters &counters)
    {
        // A copy, because replace changes the array in place and the template is needed again by
        // the next call.
        QByteArray text = kGeneralStructure;
        const QString str = dir.write(QStringLiteral("KR070DEM.str"), text.replace("%AUTO%", autoStatement));
        TRfsStructure s;
        // Nine lines follow STRUKTURA, so nine fields are expected. EXPECT is used since ASSERT
        // cannot return from a function with a result.
        EXPECT_EQ(ParseStructureFile(ctx, QString::fromLatin1(readBytes(str)).split(QStringLiteral("\r\n")), s), 9);
        TGeneralRefreshOptions options;
        options.checkOnly = checkOnly;
        return RefreshGeneralTable(ctx, s, str, options, &counters);
    }

    QString memo;
};

// Shared by the check and the writing runs, which must list the same. ENAK has no difference and
// IZBRIS is deleted, so neither has a line; BREZ is listed as new even though its missing mark
// keeps it from being inserted. Keys are padded to the ten characters of the CHAR column.
const QStringList kGeneralLines = {
    QStringLiteral("TABELA :TAVN.KR070DEM"),
    QStringLiteral("POPR:  OZN__070  SPREM      DATUM070  02.01.2024 08:30:00"),
    QStringLiteral("             OPIS_070  staro:Stari opis  novo:Nov opis"),
    QStringLiteral("             MEMO_070  staro:Stari zapis  novo:Nov zapis"),
    QStringLiteral("NOVO:  OZN__070  NOVA1      DATUM070  05.01.2024"),
    QStringLiteral("NOVO:  OZN__070  NOVA2      DATUM070  06.01.2024"),
    QStringLiteral("NAPAKA: SIFRA061 (99) ni v master tabeli OZN__070  NEZNANA    DATUM070  07.01.2024"),
    QStringLiteral("NOVO:  OZN__070  BREZ       DATUM070  08.01.2024"),
};

TEST_F(RfsGeneralRefresh, CheckOnlyListsWithoutWriting)
{
    TGeneralCounters c;
    // False even though nothing is written: the unknown group 99 counts as an error in a check as
    // well.
    EXPECT_FALSE(refreshWith("select tavn.kr070dem_seq.nextval naslednji from dual", true, c));
    EXPECT_EQ(result(QStringLiteral("KR070DEM.rez")), kGeneralLines);
    // Adds up as three new (NOVA1, NOVA2, BREZ), one different (SPREM) and one error (NEZNANA);
    // ENAK and the deleted IZBRIS raise the row count alone.
    EXPECT_EQ(c.rows, 7);
    EXPECT_EQ(c.fresh, 3);
    EXPECT_EQ(c.different, 1);
    EXPECT_EQ(c.inserted, 0);
    EXPECT_EQ(c.updated, 0);
    EXPECT_EQ(c.errors, 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.kr070dem")), u"3");
    EXPECT_EQ(value(QStringLiteral("select opis_070 from tavn.kr070dem where ozn__070='SPREM'")), u"Stari opis");
}

// Repeats the same refresh with each way of numbering: NEXTVAL, GETSEQUENCE and MAX. The rows
// written and the lines must not depend on the way; just the numbers do.
TEST_F(RfsGeneralRefresh, NumberingKinds)
{
    const struct {
        const char *statement;
        bool exact; // MAX( numbers follow the highest one
    } cases[] = {
        {"select tavn.kr070dem_seq.nextval naslednji from dual", false},
        {"begin:naslednji:=   tavn.getSequence('KR070DEM');end;", false},
        {"select max(sifra070)+1 naslednji from tavn.kr070dem", true},
    };
    for (const auto &k : cases) {
        // Puts back the rows the previous statement inserted, or NOVA1 and NOVA2 would no longer
        // be new. It empties the run rows too, which is why a single D is expected after the loop.
        restoreTables();
        TGeneralCounters c;
        EXPECT_FALSE(refreshWith(k.statement, false, c)) << k.statement; // the unknown group is an error
        EXPECT_EQ(result(QStringLiteral("KR070DEM.rez")), kGeneralLines) << k.statement;
        // Two of the three new rows, since BREZ has no mark.
        EXPECT_EQ(c.inserted, 2) << k.statement;
        EXPECT_EQ(c.updated, 1) << k.statement;
        EXPECT_EQ(c.errors, 1) << k.statement;
        const qlonglong first = value(QStringLiteral("select sifra070 from tavn.kr070dem where ozn__070='NOVA1'")).toLongLong();
        const qlonglong second = value(QStringLiteral("select sifra070 from tavn.kr070dem where ozn__070='NOVA2'")).toLongLong();
        if (k.exact) {
            // The demo rows end at 3. The second number is 5 because the statement is run again
            // after the first insert; numbering both from one reading would give 4 twice.
            EXPECT_EQ(first, 4);
            EXPECT_EQ(second, 5);
        } else {
            // A sequence may leave gaps, so just its lower bound and the rising order are checked.
            EXPECT_GE(first, 1000) << k.statement;
            EXPECT_GT(second, first) << k.statement;
        }
    }
    // The group code "1" finds the master row of "1", not that of "10"; a blank kind is NULL.
    EXPECT_EQ(value(QStringLiteral("select sifra061 || '/' || sifra062 || '/' || znesk070 || '/' || "
                                   "to_char(datum070, 'DD.MM.YYYY HH24:MI:SS') from tavn.kr070dem where ozn__070='NOVA1'")),
              QStringLiteral("503/702/12.34/05.01.2024 00:00:00"));
    EXPECT_EQ(value(QStringLiteral("select sifra061 || '/' || nvl(to_char(sifra062), 'NULL') from tavn.kr070dem "
                                   "where ozn__070='NOVA2'")),
              QStringLiteral("502/NULL"));
    EXPECT_EQ(value(QStringLiteral("select memo_070 from tavn.kr070dem where ozn__070='NOVA1'")), memo);
    EXPECT_EQ(value(QStringLiteral("select opis_070 || '/' || memo_070 from tavn.kr070dem where ozn__070='SPREM'")),
              QStringLiteral("Nov opis/Nov zapis"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.kr070dem where ozn__070 in ('BREZ','IZBRIS','NEZNANA')")), u"0");
    EXPECT_EQ(runMarks(QStringLiteral("TAVN.KR070DEM")), u"D");
    EXPECT_EQ(logLines().last(), today() + QStringLiteral("  REFRESH: TAVN  TAVN.KR070DEM  INS:2  UPD:1  ERR:1"));

    // A second run finds only the unknown group and the unmarked row.
    TGeneralCounters again;
    refreshWith("select max(sifra070)+1 naslednji from tavn.kr070dem", false, again);
    // BREZ is never inserted and so stays new on every run, while SPREM agrees by now and NOVA1
    // and NOVA2 exist.
    EXPECT_EQ(again.fresh, 1);
    EXPECT_EQ(again.different, 0);
    EXPECT_EQ(again.inserted, 0);
}

// Answers No at the first refused row: what was done before stays, the row itself and all after it
// are left out.
TEST_F(RfsGeneralRefresh, NoToTheErrorQuestionStopsTheRun)
{
    // Outside batch mode the run closes with the PREGLED question, so two answers are needed: one
    // for the error and one for this.
    ctx.batch = false;
    // Refuses exactly NOVA1; the text of NOVA2 is "Druga nova" and would pass, so its absence
    // below comes from the answer.
    oratest::admin("alter table tavn.kr070dem add constraint rfs_no_nova check (opis_070 <> 'Nova')");
    ScriptMessageDialogAnswers({mrNo, mrNo});
    TGeneralCounters c;
    const bool ok = refreshWith("select max(sifra070)+1 naslednji from tavn.kr070dem", false, c);
    // Dropped ahead of the checks so that the constraint cannot stay on the table for later tests.
    oratest::admin("alter table tavn.kr070dem drop constraint rfs_no_nova");
    EXPECT_FALSE(ok);
    EXPECT_EQ(TakeUnattendedMessages(),
              (QStringList{QStringLiteral("NAPAKA \r\nOZN__070 (NOVA1     ) DATUM070 (05.01.2024) \r\n\r\n"
                                          "ORA-02290: check constraint (TAVN.RFS_NO_NOVA) violated\r\n\r\nNADALJEVANJE?"),
                           QStringLiteral("Konec osveževanja tabele TAVN.KR070DEM.       PREGLED?\r\n")}));
    // The row before is updated, the walk ends after the refused one.
    EXPECT_EQ(c.rows, 3);
    EXPECT_EQ(c.updated, 1);
    EXPECT_EQ(c.errors, 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from tavn.kr070dem where ozn__070 in ('NOVA1','NOVA2')")), u"0");
    const QStringList lines = result(QStringLiteral("KR070DEM.rez"));
    // The first five lines are those of kGeneralLines up to the NOVO line of NOVA1, followed by
    // the refusal.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[5], QStringLiteral("NAPAKA:  OZN__070  NOVA1      DATUM070  05.01.2024 "
                                       "ORA-02290: check constraint (TAVN.RFS_NO_NOVA) violated"));
}

// Two setups the refresh cannot work with, a numbering statement of no known kind and too many
// master references. Both have to end with a message and a run row before the first DBF row is
// read.
TEST_F(RfsGeneralRefresh, UnusableSetupEndsBeforeAnyRow)
{
    TGeneralCounters c;
    // Valid SQL that even returns the expected column, but it contains none of the three words by
    // which the kind of numbering is recognised.
    EXPECT_FALSE(refreshWith("select 1 naslednji from dual", false, c));
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(
        QStringLiteral("Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!")));
    EXPECT_EQ(c.rows, 0);

    // A fourth master reference.
    const QString str = dir.write(QStringLiteral("KR070DEM.str"),
                                  "TABELA=TAVN.KR070DEM\r\nKLJUC=OZN__070 CHAR\r\nSTRUKTURA\r\n"
                                  "OZN__070,,CHAR,10,,,,\r\nSIFRA061,U,INTEGER,10,,,CODE_061,KA061GRP\r\n"
                                  "SIFRA062,U,INTEGER,10,,,CODE_062,KA062VRS\r\nSIFRA070,U,INTEGER,10,,,CODE_061,KA061GRP\r\n"
                                  "ZNESK070,U,NUMBER,11,2,,CODE_062,KA062VRS\r\n");
    TRfsStructure s;
    // The parser accepts the file with all five fields; the limit of three masters is applied by
    // the refresh, where four fields name one.
    ASSERT_EQ(ParseStructureFile(ctx, QString::fromLatin1(readBytes(str)).split(QStringLiteral("\r\n")), s), 5);
    EXPECT_FALSE(RefreshGeneralTable(ctx, s, str, TGeneralRefreshOptions{}, &c));
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("PREVEČ MASTER/DETAIL polj (>3)")));
    EXPECT_EQ(c.rows, 0);
    // One D for each of the two attempts, although neither got as far as a row.
    EXPECT_EQ(runMarks(QStringLiteral("TAVN.KR070DEM")), u"DD");
}

} // namespace
