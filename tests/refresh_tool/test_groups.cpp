// Groups, groups 023 and pallets of the table-refresh program against the stand-in server:
// the settings, the prepares from schema TAVN read back with the xBase library and python3-dbf,
// the refreshes into the installation schema IZAS1 and into TAVN itself, their counters,
// summary files, log lines and run rows, and the triggers after a failure.
#include "common/IDialogs.h"
#include "platform/xbase/QtPrinters.h"
#include "platform/ora/OracleError.h"
#include "platform/win/TextFile.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/Group023Pallets.h"
#include "refresh_tool/GroupFiles.h"
#include "refresh_tool/GroupPrepare.h"
#include "refresh_tool/GroupRefresh.h"
#include "refresh_tool/RunRecords.h"
#include "refresh_tool/main.h"
#include "common/MonitorIni.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using xbase::DbfTable;
using xbase::OpenMode;

// Splits at each line feed and keeps empty parts, so a blank line in the text stays an entry and
// an empty text gives one empty line rather than an empty list.
QStringList lines(const char *text)
{
    return QString::fromUtf8(text).split(u'\n');
}

// Every record of the file: the named fields joined by "|".
QStringList records(const QString &path, const QStringList &fields)
{
    // The table object lives until the return, so the file is closed again before the caller opens
    // it in another mode.
    DbfTable t(path, OpenMode::Shared);
    QStringList rows;
    // Rows come out in file order. Tests that don't care about that order pass both sides through
    // sorted().
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const QString &f : fields)
            values.append(t.text(f));
        rows.append(values.join(u'|'));
    }
    return rows;
}

// Sorting the actual and the expected rows takes the order out of a comparison but keeps repeated
// rows, so a record exported twice still makes the lists differ.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Names are separated by exactly one blank; a second blank would yield an empty field name and a
// lookup of a field that does not exist.
QStringList fieldList(const char *names)
{
    return QString::fromLatin1(names).split(u' ');
}

// Covers the cases of the group settings in one text: a line before the first ### that belongs to
// no block, a header with blanks around it and the word STORITVE, a list of two activities, the
// list "*", and a block with no list at all. DESC_061 stands after POLJA, so it must not end up
// among the items of K1.
const char *const kGroupSettings = "uvod brez bloka\n"
                                   "###\n"
                                   "  K1 STORITVE  \n"
                                   "A01\n"
                                   "A1\n"
                                   "POLJA\n"
                                   "DESC_061\n"
                                   "###\n"
                                   "K12\n"
                                   "*\n"
                                   "POLJA\n"
                                   "###\n"
                                   "T5\n"
                                   "POLJA";

// P1 and P3 carry the word STORITVE and P2 does not, which decides whose service links are
// exported. The last block ends with the text, without a closing line.
const char *const kPalletSettings = "###\nP1 STORITVE\nx\n###\nP2\n###\nP3 STORITVE";

// The target installation IZAS1: departments (ODD3 inactive), services, tax codes and an
// article; group K1 with an older stamp and a link to A0 that the files do not hold, group K9
// that the settings do not name, health-care code H1 as in TAVN with a laboratory row of
// another stamp.
const char *const kTargetState = R"(
SET session_replication_role = replica;
DELETE FROM izas1.ka061grp; DELETE FROM izas1.ka060ak0; DELETE FROM izas1.po061grp; DELETE FROM izas1.po061spg;
DELETE FROM izas1.ka055hc0; DELETE FROM izas1.po065hc0; DELETE FROM izas1.po055shc; DELETE FROM izas1.ka062nhc;
DELETE FROM izas1.ka055lab; DELETE FROM izas1.ka062nhh; DELETE FROM izas1.kr031org; DELETE FROM izas1.ka011nhc;
DELETE FROM izas1.pr170dk0; DELETE FROM izas1.ka010res; DELETE FROM izas1.ka023grp; DELETE FROM izas1.po011hc0;
DELETE FROM izas1.po023grp; DELETE FROM izas1.ka116pal; DELETE FROM izas1.po116nhc;
INSERT INTO izas1.kr031org VALUES (1, 'ODD1', 'a', '1'), (2, 'ODD2', 'b', '1'), (3, 'ODD3', 'c', '0');
INSERT INTO izas1.ka011nhc (sifra011, code_011, opis_011, stat_011) VALUES (11, 'S12', 'Ciljna', '1'),
    (12, 'S123', 'x', '1'), (13, 'S5', 'x', '1');
INSERT INTO izas1.pr170dk0 VALUES (21, 'DDV22', 'a'), (22, 'DDV9', 'b');
INSERT INTO izas1.ka010res VALUES (31, 'ART1', 'a');
INSERT INTO izas1.ka061grp (sifra061, code_061, desc_061, type_061, stat_061, datumipl, user_ipl) VALUES
    (41, 'K1', 'Stari opis', 'H', '1', '2020-01-01', 'OLD'), (42, 'K9', 'Ni v nastavitvah', 'H', '1', '2020-01-01', 'OLD');
INSERT INTO izas1.ka060ak0 (sifra060, code_060, sifra031, opis_060, stat_060, datumipl) VALUES
    (51, 'A0', 1, 'Ciljna A0', '1', '2021-01-01');
INSERT INTO izas1.po061grp (idpo_061, sifra061, sifra060) VALUES (61, 41, 51), (62, 42, 51);
INSERT INTO izas1.ka055hc0 (sifra055, code_055, desc_055, datumipl) VALUES (71, 'H1', 'Ciljni H1', '2021-04-05 06:07:08'),
    (73, 'H3', 'Ciljni H3', '2021-04-05');
INSERT INTO izas1.ka055lab (sifra055, izvid055, datumipl) VALUES (71, 'X', '2030-01-01');
INSERT INTO izas1.ka023grp (sifra023, code_023, desc_023, stat_023, datumipl) VALUES (81, 'G1', 'Stara', '1', '2020-01-01');
SET session_replication_role = origin;
)";

// Gives every test the same starting point: the target schema is reset, and two contexts share one
// temporary folder. What a prepare writes through source is therefore what a refresh through
// target reads. Only IZAS1 and the run rows are reset, so a test that changes TAVN has to put it
// back itself.
class RfsGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once and keeps the test body from running, so nothing
        // below it touches a server that is not there.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // With no user present, messages are collected instead of waiting for a click. The call
        // after this one throws away what an earlier test may have left.
        SetMessageDialogUnattended(true);
        TakeUnattendedMessages();
        // Remembered before the change, so that TearDown can leave the folder while the test
        // folder object still exists.
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The script sets session_replication_role to replica while it works, so ordinary triggers
        // and foreign key checks do not fire. That lets it delete tables in any order and load the
        // old stamps exactly as written; the last statement switches back to origin.
        oratest::admin(QString::fromLatin1(kTargetState));
        // Lets a test compare the whole content of the run table with what its own refresh wrote.
        oratest::admin("delete from tavr_util.tavr_rfs");
        for (TRfsContext *c : {&source, &target}) {
            c->dataFolder = dir.path() + u'/';
            c->logFolder = dir.path() + u'/';
            c->batch = true;
            c->batchPrepare = true;
        }
        // The two contexts hold separate sessions: source works as TAVN, target as IZAS1. Passing
        // source to a refresh makes TAVN its own target.
        oratest::logOn(source.osOracle);
        source.logonUser = QStringLiteral("TAVN");
        oratest::logOn(target.osOracle, QStringLiteral("IZAS1"));
        target.logonUser = QStringLiteral("IZAS1");
        target.current = {standin::demoAlias(), QStringLiteral("IZAS1"), QStringLiteral("IZAS1"), QStringLiteral("FZAS1"),
                          QStringLiteral("FZAS1")};
        // Read only by the batch prepare of the window test; the other tests hand their lines to
        // the prepares directly. It is written in code page 1250, not in the UTF-8 of this source.
        win::writeTextFile(file("xg_grupe.str"), QString::fromUtf8(kGroupSettings), win::TextEncoding::Cp1250);
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        SetMessageDialogUnattended(false);
    }
    QString file(const char *name) const { return dir.file(QString::fromLatin1(name)); }
    // Turns each byte into one character, so line ends are compared exactly as CR LF. Letters
    // outside ASCII would not come out right here.
    QString text(const char *name) const { return QString::fromLatin1(readBytes(file(name))); }
    // Counters as "vseh/novih/popr/napak".
    static QStringList counted(const QList<TRefreshCounts> &counts)
    {
        QStringList list;
        for (const TRefreshCounts &c : counts)
            list.append(QStringLiteral("%1/%2/%3/%4").arg(c.vseh).arg(c.novih).arg(c.popr).arg(c.napak));
        return list;
    }
    // The refresh's counters as its page shows them at the end.
    TRefreshShown keeper(QList<TRefreshCounts> &counts, int tables)
    {
        // Makes room for one entry per table, and the callback writes by table number, so the
        // count must match the refresh: 10 for the groups, 3 for groups 023 and for pallets. Each
        // report overwrites the one before it, which leaves the final figures. The callback holds
        // a reference, so the list must outlive the refresh.
        counts = QList<TRefreshCounts>(tables);
        return [&counts](int table, const TRefreshCounts &c) { counts[table] = c; };
    }
    // The BT* triggers of IZAS1 that are not enabled.
    static QString disabledTriggers()
    {
        // string_agg over no rows gives null, which coalesce turns into an empty text; an empty
        // result therefore means that every bt trigger is enabled. The names are in lower case
        // because PostgreSQL folds unquoted names that way.
        return oratest::admin("select coalesce(string_agg(t.tgname, ','), '') from pg_trigger t join pg_class c on "
                              "c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'izas1' "
                              "and t.tgname like 'bt%' and t.tgenabled <> 'O'");
    }

    // Declared before the contexts and so destroyed after them: the folder is still there while
    // their sessions are taken down.
    TestFolder dir;
    QString previous;
    TRfsContext source;
    TRfsContext target;
};

const QString kIndent(16, u' ');

// Builds the table part of the summary that groups and groups 023 share: an empty line, the
// heading, 94 dashes and the indented rows. Error lines are not included, so a test puts them in
// front. Pallets use another heading and 68 dashes and spell their text out.
QString groupSummary(const QStringList &rows)
{
    QString text = QStringLiteral("\r\n") + kIndent + QStringLiteral("tabela\t             vseh\tnovih\tpopr\tnapak\r\n") +
                   kIndent + QString(94, u'-') + QStringLiteral("\r\n");
    for (const QString &row : rows)
        text += kIndent + row + QStringLiteral("\r\n");
    return text;
}

} // namespace

TEST(RfsGroupSettings, BlocksCodesAndLists)
{
    // Without a ### line there is no block, whatever the text holds. The code list is then a
    // single comma, the same start that a filled list has.
    const TGroupSettings none = ParseGroupSettings(lines("K1\nA01\nPOLJA"));
    EXPECT_TRUE(none.blocks.isEmpty());
    EXPECT_EQ(none.allCodes, QStringLiteral(","));

    const TGroupSettings s = ParseGroupSettings(lines(kGroupSettings));
    // Must be an ASSERT, because the lines below index the blocks.
    ASSERT_EQ(s.blocks.size(), 3);
    EXPECT_EQ(s.blocks[0].code, QStringLiteral("K1"));
    EXPECT_TRUE(s.blocks[0].services);
    EXPECT_EQ(s.blocks[0].items, QStringList({QStringLiteral("A01"), QStringLiteral("A1")}));
    EXPECT_EQ(s.blocks[1].items, QStringList{QStringLiteral("*")});
    EXPECT_FALSE(s.blocks[1].services);
    EXPECT_TRUE(s.blocks[2].items.isEmpty());
    // Commas on both sides of each code let a search for ",K1," find K1 without also matching K12.
    EXPECT_EQ(s.allCodes, QStringLiteral(",K1,K12,T5,"));
    // Compares addresses: blockOf hands out a pointer into the list, not a copy, so it holds only
    // as long as the settings object does.
    EXPECT_EQ(s.blockOf(QStringLiteral("K12")), &s.blocks[1]);
    // "12" is part of ",K12," but not a whole code, so no block may be found.
    EXPECT_EQ(s.blockOf(QStringLiteral("12")), nullptr);

    // A last block without a code is dropped.
    EXPECT_EQ(ParseGroupSettings(lines("###\nK1\n###\n\nA1")).blocks.size(), 1);

    // Pallets: lines trimmed on the right only, so a header with a leading blank has no code.
    const TGroupSettings p = ParsePalletSettings(lines("###\nP1 STORITVE\n###\n P2\n###\nP3"));
    // The block without a code keeps its place in the list, but adds nothing to allCodes, which
    // goes straight from P1 to P3.
    ASSERT_EQ(p.blocks.size(), 3);
    EXPECT_TRUE(p.blocks[0].services);
    EXPECT_EQ(p.blocks[1].code, QString());
    EXPECT_EQ(p.allCodes, QStringLiteral(",P1,P3,"));

    // Here lines are trimmed on both sides and blank ones skipped; no lines at all give the single
    // comma.
    EXPECT_EQ(ReadGroup023Codes(lines(" G1 \n\nG2")), QStringLiteral(",G1,G2,"));
    EXPECT_EQ(ReadGroup023Codes({}), QStringLiteral(","));
}

TEST(RfsGroupSettings, ActivitiesOfABlockAndTexts)
{
    // Supplies the item list for the cases below; A07 is there so that a match has to look past
    // one entry.
    const tipGrupaStr listed{QStringLiteral("K1"), false, {QStringLiteral("A01"), QStringLiteral("A07")}};
    // An item must equal the whole code. With A01 listed, A0 is only its beginning and A010 only
    // starts with it, so both are refused. Both "*" and an empty list take any activity.
    const struct {
        QStringList items;
        const char *activity;
        bool taken;
    } cases[] = {
        {listed.items, "A01", true}, {listed.items, "A0", false}, {listed.items, "A010", false},
        {{QStringLiteral("*")}, "A0", true}, {{}, "B9", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlockTakesActivity({QStringLiteral("K"), false, c.items}, QString::fromLatin1(c.activity)), c.taken)
            << c.activity;

    // For the file a midnight time is dropped, so 00:00:00 and no time give the same text. The
    // sortable form puts the year first and drops midnight too; an empty date leaves just its two
    // dots.
    const char *const dates[][3] = {
        // text, for the file, sortable
        {"03.02.2021 04:05:06", "03.02.2021 04:05:06", "2021.02.03 04:05:06"},
        {"03.02.2021 00:00:00", "03.02.2021", "2021.02.03"},
        {"03.02.2021", "03.02.2021", "2021.02.03"},
        {"", "", ".."},
    };
    for (const auto &d : dates) {
        EXPECT_EQ(DateTextForDbf(QString::fromLatin1(d[0])), QString::fromLatin1(d[1])) << d[0];
        EXPECT_EQ(DateTextSortable(QString::fromLatin1(d[0])), QString::fromLatin1(d[2])) << d[0];
    }
    // As plain text "31.12.2020" sorts after "01.01.2021". Turned round, "2020.12.31 23:59:59"
    // comes before "2021.01.01", which is what a comparison of stamps needs.
    EXPECT_LT(DateTextSortable(QStringLiteral("31.12.2020 23:59:59")), DateTextSortable(QStringLiteral("01.01.2021")));
    EXPECT_EQ(PadRightTo(QStringLiteral("S12"), 5), QStringLiteral("S12  "));
    EXPECT_EQ(ZeroIfEmpty(QString()), QStringLiteral("0"));
    EXPECT_EQ(ZeroIfEmpty(QStringLiteral("7")), QStringLiteral("7"));
}

TEST_F(RfsGroups, PrepareExportsTheListedGroupsOnce)
{
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    // Empty SIFRA038 values stay empty instead of becoming 0, and stamps at midnight appear
    // without their time, as for K12 and T5.
    EXPECT_EQ(sorted(records(file("xgk61grp.dbf"), fieldList("CODE_061 TYPE_061 SIFRA038 DATUMIPL DESC_061"))),
              sorted(QStringList({"K1|H|7|03.02.2021 04:05:06|Kardiologija - čšž", "K12|L||03.02.2021|Kardiologija otroci",
                           "T5|T||03.02.2021|Terapija"})));
    // K1 takes only A01 and A1 (not A0), K12 every activity, T5 one already exported.
    EXPECT_EQ(sorted(records(file("xgk60ak0.dbf"), fieldList("CODE_060 CODE_031 TRAJ_060 DATUMIPL"))),
              sorted(QStringList({"A0|ODD1|10|01.01.2021", "A01|ODD1|20|01.01.2021 08:00:00", "A07|ODD2|15|01.01.2021",
                           "A1|ODD3|5|01.01.2021"})));
    // The links carry their activity's stamp in all 19 characters.
    EXPECT_EQ(sorted(records(file("xgo61grp.dbf"), fieldList("CODE_061 CODE_060 DATUMIPL"))),
              sorted(QStringList({"K1|A01|01.01.2021 08:00:00", "K1|A1|01.01.2021 00:00:00", "K12|A0|01.01.2021 00:00:00",
                           "K12|A01|01.01.2021 08:00:00", "K12|A07|01.01.2021 00:00:00", "T5|A07|01.01.2021 00:00:00"})));
    // S123 comes first; S12 is exported after it all the same.
    EXPECT_EQ(records(file("xgk62nhc.dbf"), fieldList("CODE_060 CODE_011 STAT_062")),
              QStringList({"A01|S123|1", "A01|S12|0"}));
    EXPECT_EQ(sorted(records(file("xgo61spg.dbf"), fieldList("CODE_061 CODE_031 ORDR_061 LABG_061"))),
              sorted(QStringList({"K1|ODD1|1|", "K1|ODD2|2|L1", "K12|ODD1|1|"})));
    // H4 has no link to a group, as the xgo65hc0 records below show. It is exported because the
    // link from H3 leads to it, so the codes have to be followed through xgo55shc as well.
    EXPECT_EQ(sorted(records(file("xgk55hc0.dbf"), fieldList("CODE_055 COTXL055 DATUMIPL"))),
              sorted(QStringList({"H1|3|05.04.2021 06:07:08", "H2||05.04.2021", "H3||05.04.2021", "H4||05.04.2021",
                           "H5||05.04.2021"})));
    EXPECT_EQ(sorted(records(file("xgo65hc0.dbf"), fieldList("CODE_061 CODE_055"))),
              sorted(QStringList({"K1|H1", "K1|H2", "K12|H3", "T5|H5"})));
    // The cycle H3 -> H4 -> H3 ends at the first repeated link.
    EXPECT_EQ(sorted(records(file("xgo55shc.dbf"), fieldList("CODEN055 CODE_055"))),
              sorted(QStringList({"H1|H3", "H3|H4", "H4|H3"})));
    // The H3 row has nothing but its code and stamp: missing laboratory values are exported as
    // empty fields and the row is not left out.
    EXPECT_EQ(sorted(records(file("xgk55lab.dbf"), fieldList("CODE_055 REFMI055 STDEC055 SIFRA PIKE DATUMIPL"))),
              sorted(QStringList({"H1|3.5|2|12|0.25|06.04.2021", "H3|||||06.04.2021 10:00:00"})));
    // Services only of codes with laboratory data: not H2's S7.
    EXPECT_EQ(sorted(records(file("xgk62nhh.dbf"), fieldList("CODE_055 CODE_011 KOL1_062"))),
              sorted(QStringList({"H1|S123|1", "H1|S12|1.5", "H3|S5|2"})));
}

TEST_F(RfsGroups, PrepareCreatesMissingFilesAndEmptiesOldOnes)
{
    // An older file with the right structure and one foreign record shows that a prepare empties
    // what it finds. The other files do not exist yet and have to be created.
    DbfTable::create(file("xgk61grp.dbf"), groupFileSpecs().at(0).fields);
    {
        // The inner block closes the exclusively opened table before the prepare needs the same
        // file.
        DbfTable old(file("xgk61grp.dbf"), OpenMode::Exclusive);
        old.append();
        old.setText(QStringLiteral("CODE_061"), QStringLiteral("STARA"));
    }
    ASSERT_TRUE(PrepareGroups(source, lines("###\nK12\nPOLJA")));
    // Only K12 may be left; if the prepare appended to the old file, STARA would stand in front of
    // it.
    EXPECT_EQ(records(file("xgk61grp.dbf"), {QStringLiteral("CODE_061")}), QStringList{QStringLiteral("K12")});
    for (const TGroupFileSpec &spec : groupFileSpecs())
        EXPECT_EQ(DbfTable(dir.file(spec.file), OpenMode::Shared).fields(), spec.fields) << spec.file.toStdString();
    // An empty list exports nothing.
    ASSERT_TRUE(PrepareGroups(source, {}));
    EXPECT_TRUE(records(file("xgk61grp.dbf"), {QStringLiteral("CODE_061")}).isEmpty());
}

TEST_F(RfsGroups, RefreshIntoAnInstallation)
{
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    runrecords::CheckRunTable(target);
    QList<TRefreshCounts> counts;
    // False although most rows are written: a missing department and the link that depends on it
    // count as errors, and one error is enough.
    EXPECT_FALSE(RefreshGroups(target, keeper(counts, 10)));

    // GRUPE reads K1, K12 and T5: two are new and K1 has a newer stamp, hence 3/2/1/0. Of the four
    // activities A01 and A07 are new, A0 has an equal stamp and A1 fails because ODD3 is inactive,
    // hence 4/2/0/1. The link K1-A1 then fails too, as A1 was never written. Of the five codes H1
    // and H3 are there with equal stamps, so three are new.
    EXPECT_EQ(counted(counts), QStringList({"3/2/1/0", "4/2/0/1", "6/5/0/1", "5/3/0/0", "3/3/0/0", "4/4/0/0", "3/3/0/0",
                                            "2/2/0/0", "2/1/1/0", "3/3/0/0"}));
    // Error lines come first, in the order they arose, then the table. An error count of zero is
    // left blank while a zero in popr is printed. The second tab in the HC-ji row belongs to the
    // expected text.
    const QString expected = QStringLiteral("Ni oddelka ODD3\r\nNi aktivnosti A1\r\n") +
                             groupSummary({"GRUPE      \t3\t2\t1\t", "AKTIVNOSTI \t4\t2\t0\t1", "PO061GRP \t6\t5\t0\t1",
                                           "HC-ji      \t\t5\t3\t0\t", "PO061SPG \t3\t3\t0\t", "PO065HC0 \t4\t4\t0\t",
                                           "PO055SHC \t3\t3\t0\t", "KA062NHC \t2\t2\t0\t", "KA055LAB \t2\t1\t1\t",
                                           "KA062NHH \t3\t3\t0\t"});
    EXPECT_EQ(text("napGrupe.txt"), expected);

    // Updated by its stamp, the file's stamp kept (the trigger was off), nothing of TAVN touched.
    EXPECT_EQ(oratest::admin("select desc_061 || '|' || to_char(datumipl, 'DD.MM.YYYY HH24:MI:SS') || '|' || sifra038 "
                             "from izas1.ka061grp where code_061 = 'K1'"),
              QStringLiteral("Kardiologija - čšž|03.02.2021 04:05:06|7"));
    // Equal stamps mean no update: the target keeps its own text even though the file holds
    // another record of A0.
    EXPECT_EQ(oratest::admin("select opis_060 from izas1.ka060ak0 where code_060 = 'A0'"), QStringLiteral("Ciljna A0"));
    EXPECT_EQ(oratest::admin("select count(*) from izas1.ka060ak0 where code_060 = 'A1'"), QStringLiteral("0"));
    // A laboratory row whose stamp differs is updated even when the database's is newer.
    EXPECT_EQ(oratest::admin("select izvid055 || '|' || refmi055 || '|' || stdec055 || '|' || to_char(datumipl, "
                             "'DD.MM.YYYY') from izas1.ka055lab where sifra055 = 71"),
              QStringLiteral("D|3.5|2|06.04.2021"));
    // K1 loses the link to A0 that the files do not hold; K9, not in the settings, keeps its.
    EXPECT_EQ(oratest::admin("select string_agg(v, ',' order by v collate \"C\") from (select g.code_061 || '-' || a.code_060 as v from izas1.po061grp p "
                             "join izas1.ka061grp g on g.sifra061 = p.sifra061 join izas1.ka060ak0 a on a.sifra060 = p.sifra060) s"),
              QStringLiteral("K1-A01,K12-A0,K12-A01,K12-A07,K9-A0,T5-A07"));
    EXPECT_EQ(oratest::admin("select string_agg(v, ',' order by v collate \"C\") from (select s.code_055 || '>' || h.code_055 as v from izas1.po055shc p "
                             "join izas1.ka055hc0 h on h.sifra055 = p.sifra055 join izas1.ka055hc0 s on s.sifra055 = p.sifna055) s"),
              QStringLiteral("H1>H3,H3>H4,H4>H3"));
    // The order under collation C goes by bytes. After "A01+S12" comes "3" in one value and "=" in
    // the other, and "3" is the smaller byte, so S123 stands before S12.
    EXPECT_EQ(oratest::admin("select string_agg(v, ',' order by v collate \"C\") from (select a.code_060 || '+' || s.code_011 || "
                             "'=' || k.kol1_062 as v from izas1.ka062nhc k join izas1.ka060ak0 a on a.sifra060 = k.sifra060 "
                             "join izas1.ka011nhc s on s.sifra011 = k.sifra011) s"),
              QStringLiteral("A01+S123=2,A01+S12=1"));
    EXPECT_EQ(disabledTriggers(), QString());
    // The kind of run and its error mark read as one text. This run had two errors, and the mark
    // is D.
    EXPECT_EQ(oratest::admin("select vrstarfs || napakerfs from tavr_util.tavr_rfs"), QStringLiteral("GRUPED"));
    const QString log = QString::fromLatin1(readBytes(file("TAVR_SYS.LOG")));
    // In the log the table follows the heading directly, with none of the "Ni ..." lines between
    // them.
    EXPECT_TRUE(log.contains(QStringLiteral(" REFRESH GRUPE : \r\n") + kIndent + QStringLiteral("tabela"))) << log.toStdString();
    EXPECT_TRUE(log.contains(kIndent + QStringLiteral("KA062NHH \t3\t3\t0\t"))) << log.toStdString();

    // A second run finds everything in place.
    EXPECT_FALSE(RefreshGroups(target, keeper(counts, 10)));
    for (const TRefreshCounts &c : counts)
        EXPECT_EQ(c.novih + c.popr, 0);
}

TEST_F(RfsGroups, RefreshIntoTheSameSchemaChangesOnlyMissingLinks)
{
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    QList<TRefreshCounts> counts;
    // The result is not checked, since the inactive department makes an error here as well; the
    // counters are checked instead.
    RefreshGroups(source, keeper(counts, 10));
    for (const TRefreshCounts &c : counts)
        EXPECT_EQ(c.novih + c.popr, 0);
    EXPECT_EQ(counts[1].napak, 1); // A1's department is inactive
    // K1 keeps only the two activities its block lists. The link to A0 is removed even though no
    // counter shows a change.
    EXPECT_EQ(oratest::admin("select string_agg(v, ',' order by v collate \"C\") from (select a.code_060 as v from tavn.po061grp p join tavn.ka060ak0 a on "
                             "a.sifra060 = p.sifra060 where p.sifra061 = 1) s"),
              QStringLiteral("A01,A1"));
    // SetUp resets IZAS1 only, so the link taken out of TAVN is put back by hand; without it later
    // tests would start from other data.
    oratest::admin("insert into tavn.po061grp (idpo_061, sifra061, sifra060) values (1, 1, 1)");
}

TEST_F(RfsGroups, FailedWritesAndValuesAreCountedAndTheRunGoesOn)
{
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    {
        // Spoils one number in the prepared file, so that the database and not the program refuses
        // the row. The block closes the exclusively opened file before the refresh reads it.
        DbfTable activities(file("xgk60ak0.dbf"), OpenMode::Exclusive);
        for (activities.first(); !activities.eof(); activities.next())
            if (activities.text(QStringLiteral("CODE_060")) == u"A07")
                activities.setText(QStringLiteral("TRAJ_060"), QStringLiteral("x"));
    }
    // Allows one service per activity. A01 has two, S123 and S12, so the first is inserted and the
    // second breaks the index.
    oratest::admin("create unique index grp_test_one_service on izas1.ka062nhc (sifra060)");
    QList<TRefreshCounts> counts;
    const bool ok = RefreshGroups(target, keeper(counts, 10));
    // Dropped as soon as the refresh returns, ahead of the checks: SetUp clears rows but not
    // indexes, and a leftover would disturb every later refresh.
    oratest::admin("drop index izas1.grp_test_one_service");
    EXPECT_FALSE(ok);
    const QString summary = text("napGrupe.txt");
    // A database error is written as the table's name and the message, in the same list as the
    // missing parents and in the order met: A07 with its bad number comes before A1 with ODD3.
    EXPECT_TRUE(summary.startsWith(QStringLiteral("AKTIVNOSTI:ORA-01722: invalid number\r\nNi oddelka ODD3\r\n")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("\r\nKA062NHC:ORA-00001: unique constraint"))) << summary.toStdString();
    // A07 with the bad number and A1 with the inactive department.
    EXPECT_EQ(counts[1].napak, 2);
    EXPECT_EQ(counts[7].napak, 1);
    EXPECT_EQ(counts[9].novih, 3); // the later tables were walked
    EXPECT_EQ(disabledTriggers(), QString());
}

TEST_F(RfsGroups, AnErrorMidTableLeavesEveryTriggerEnabled)
{
    // Counts all bt triggers, enabled or not. Together with disabledTriggers() this also notices a
    // trigger that was lost, which a list of disabled ones would not show.
    const char *triggerCount = "select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid join pg_namespace n "
                               "on n.oid = c.relnamespace where n.nspname = 'izas1' and t.tgname like 'bt%'";
    const QString triggersBefore = oratest::admin(triggerCount);
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    // KA055LAB is the ninth of the ten tables, so the refresh has done most of its work when it
    // meets the missing table. Unlike a refused row, this ends the run with an exception.
    oratest::admin("alter table izas1.ka055lab rename to ka055lab_away");
    EXPECT_THROW(RefreshGroups(target), EOracleError);
    // Renamed back before the checks, because the script in SetUp deletes from this table and
    // would fail in the next test.
    oratest::admin("alter table izas1.ka055lab_away rename to ka055lab");
    EXPECT_EQ(disabledTriggers(), QString());
    EXPECT_EQ(oratest::admin(triggerCount), triggersBefore);
}

TEST_F(RfsGroups, AMissingFileStopsTheRefreshBeforeAnyWrite)
{
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    // The file of the last table is removed on purpose: a refresh that opened its files one by one
    // would have written nine tables before noticing.
    QFile::remove(file("xgk62nhh.dbf"));
    EXPECT_THROW(RefreshGroups(target), std::runtime_error);
    // K1 and K9 from the starting state. Had the first table been walked, K12 and T5 would make it
    // four.
    EXPECT_EQ(oratest::admin("select count(*) from izas1.ka061grp"), QStringLiteral("2"));
}

TEST_F(RfsGroups, Groups023)
{
    ASSERT_TRUE(PrepareGroups023(source, lines("G1\n G12 \n")));
    // Compared without sorting, so the order of the records in the file is part of the check. The
    // blanks around G12 in the settings must not matter.
    EXPECT_EQ(records(file("xgk23grp.dbf"), fieldList("SIFRA023 CODE_023 DESC_023 DATUMIPL DATUMCRE")),
              QStringList({"1|G1|Skupina ena - čšž|05.05.2021 10:11:12|02.02.2020", "2|G12|Skupina dvanajst|05.05.2021|02.02.2020"}));
    EXPECT_EQ(sorted(records(file("xgp11hc0.dbf"), fieldList("CODE_023 CODE_055 ORDIN011 STAT_011"))),
              sorted(QStringList({"G12|H3|1|1", "G1|H1|1|1", "G1|H2|2|0"})));
    EXPECT_EQ(sorted(records(file("xgp23grp.dbf"), fieldList("CODE_023 CODE_011 SIFRA011"))),
              sorted(QStringList({"G12|S123|2", "G1|S12|1"})));

    QList<TRefreshCounts> counts;
    EXPECT_FALSE(RefreshGroups023(target, keeper(counts, 3)));
    // G1 exists with an older stamp and is updated, G12 is new. Of the three health-care links
    // G1-H2 fails, since the target holds only H1 and H3 at the start and this refresh does not
    // bring codes along.
    EXPECT_EQ(counted(counts), QStringList({"2/1/1/0", "2/2/0/0", "3/2/0/1"}));
    // The text begins with the table: a missing health-care code is counted here but gets no line
    // of its own, unlike a missing department in the groups.
    EXPECT_EQ(text("napGrupe023.txt"),
              groupSummary({"KA023GRP      \t2\t1\t1\t", "PO023GRP \t2\t2\t0\t", "PO011HC0 \t3\t2\t0\t1"}));
    // The update stamps the row with the time of the update.
    EXPECT_EQ(oratest::admin("select desc_023 || '|' || (datumipl > localtimestamp - interval '1 hour') from izas1.ka023grp "
                             "where code_023 = 'G1'"),
              QStringLiteral("Skupina ena - čšž|true"));
    EXPECT_EQ(oratest::admin("select string_agg(v, ',' order by v collate \"C\") from (select g.code_023 || '-' || h.code_055 || '-' || "
                             "p.ordin011 as v from izas1.po011hc0 p join izas1.ka023grp g on g.sifra023 = p.sifra023 "
                             "join izas1.ka055hc0 h on h.sifra055 = p.sifra055) s"),
              QStringLiteral("G1-H1-1,G12-H3-1"));
    // Groups 023 leave no run row, yet they do write their heading to the log.
    EXPECT_EQ(oratest::admin("select count(*) from tavr_util.tavr_rfs"), QStringLiteral("0"));
    EXPECT_TRUE(readBytes(file("TAVR_SYS.LOG")).contains(" REFRESH GRUPE023 : \r\n"));
}

TEST_F(RfsGroups, Pallets)
{
    ASSERT_TRUE(PreparePallets(source, lines(kPalletSettings)));
    EXPECT_EQ(records(file("xp116pal.dbf"), fieldList("CODE_116 DESC_116 CODE_031")),
              QStringList({"P1|Paleta s storitvami|ODD1", "P2|Paleta brez storitev|ODD2", "P3|Paleta - čšž|ODD1"}));
    // P2 has no STORITVE in its header, so the pallet itself is exported but no links of it.
    EXPECT_EQ(sorted(records(file("xp116nhc.dbf"), fieldList("CODE_116 CODE_011"))),
              sorted(QStringList({"P1|S12", "P1|S5", "P3|S5", "P3|S7"})));
    // S5 belongs to both P1 and P3 and appears once. Its article is empty, which is exported as an
    // empty field.
    EXPECT_EQ(sorted(records(file("xp011nhc.dbf"), fieldList("CODE_011 CODE_010 CODE_170 KOL__011 DATOD011"))),
              sorted(QStringList({"S12|ART1|DDV22|1|01.01.2020", "S5||DDV9|1|06.05.2019", "S7|ART1|DDV9|3|06.05.2019"})));

    QList<TRefreshCounts> counts;
    EXPECT_TRUE(RefreshPallets(target, keeper(counts, 3)));
    // S12 and S5 are already in the target and are left alone, so only S7 is new and popr stays 0.
    EXPECT_EQ(counted(counts), QStringList({"3/3/0/0", "4/4/0/0", "3/1/0/0"}));
    // Goes to the same napGrupe.txt as the groups, so the later run replaces the earlier summary.
    // Here a zero error count is printed as 0.
    EXPECT_EQ(text("napGrupe.txt"), QStringLiteral("\r\n") + kIndent + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak\r\n") +
                                        kIndent + QString(68, u'-') + QStringLiteral("\r\n") + kIndent +
                                        QStringLiteral("palete  \t\t3\t3\t0\t0\r\n") + kIndent +
                                        QStringLiteral("povez.  \t\t4\t4\t0\t0\r\n") + kIndent +
                                        QStringLiteral("storitve\t\t3\t1\t0\t0\r\n"));
    // An existing service keeps the target's text; the pallet refresh only adds services that are
    // missing.
    EXPECT_EQ(oratest::admin("select opis_011 from izas1.ka011nhc where code_011 = 'S12'"), QStringLiteral("Ciljna"));
    // Parents are found by their code and not by the key from TAVN: DDV9 is 22 and ART1 is 31 in
    // the target.
    EXPECT_EQ(oratest::admin("select sifra170 || '|' || sifra010 || '|' || kol__011 || '|' || to_char(datod011, "
                             "'DD.MM.YYYY') || '|' || user_ipl from izas1.ka011nhc where code_011 = 'S7'"),
              QStringLiteral("22|31|3|06.05.2019|TVQ"));
    // P3-S7 points to a service that this same run created, so services have to be in place before
    // the links, although the summary lists them last.
    EXPECT_EQ(oratest::admin("select string_agg(v, ',' order by v collate \"C\") from (select p.code_116 || '-' || s.code_011 as v from izas1.po116nhc l "
                             "join izas1.ka116pal p on p.sifra116 = l.sifra116 join izas1.ka011nhc s on s.sifra011 = l.sifra011) s"),
              QStringLiteral("P1-S12,P1-S5,P3-S5,P3-S7"));

    // A second run adds nothing; a department the target lacks is a missing parent.
    oratest::admin("delete from izas1.ka116pal where code_116 = 'P2'; delete from izas1.kr031org where code_031 = 'ODD2'");
    EXPECT_FALSE(RefreshPallets(target, keeper(counts, 3)));
    // P1 and P3 are there already; P2 was deleted and cannot return without ODD2, hence 3/0/0/1.
    EXPECT_EQ(counted(counts), QStringList({"3/0/0/1", "4/0/0/0", "3/0/0/0"}));
    EXPECT_TRUE(text("napGrupe.txt").startsWith(QStringLiteral("Ni oddelka ODD2\r\n\r\n")));
}

TEST_F(RfsGroups, PythonReadsEveryFile)
{
    QString python;
    // The first python3 on the path may lack the module while the system's own one has it, so both
    // are tried.
    for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbf")});
        // A program that cannot be started makes waitForFinished return false; one without the
        // module ends with another exit code. Both lead on to the next candidate.
        if (p.waitForFinished(30000) && p.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with the dbf module (Debian package python3-dbf) is not installed";
    // All three prepares must run first, since the loop below expects a file for every entry of
    // the three lists.
    ASSERT_TRUE(PrepareGroups(source, lines(kGroupSettings)));
    ASSERT_TRUE(PrepareGroups023(source, lines("G1\nG12")));
    ASSERT_TRUE(PreparePallets(source, lines(kPalletSettings)));
    for (const QList<TGroupFileSpec> *set : {&groupFileSpecs(), &group023FileSpecs(), &palletFileSpecs()}) {
        for (const TGroupFileSpec &spec : *set) {
            QProcess p;
            // Prints the record count, the field names and the second field of every record on one
            // line. Values are stripped on the right because the dbf module returns character
            // fields with their padding.
            p.start(python, {QStringLiteral("-c"),
                             QStringLiteral("import dbf, sys\nt = dbf.Table(sys.argv[1])\nt.open(dbf.READ_ONLY)\n"
                                            "print(len(t), ','.join(t.field_names).upper(), '|'.join(str(r[1]).rstrip() for r in t))"),
                             dir.file(spec.file)});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            DbfTable ours(dir.file(spec.file), OpenMode::Shared);
            QStringList names, second;
            for (const xbase::FieldDef &f : ours.fields())
                names.append(f.name);
            for (ours.first(); !ours.eof(); ours.next())
                second.append(ours.text(1));
            // Both sides are trimmed, since a file without records or with empty values would
            // otherwise leave a blank at the end of one of them.
            EXPECT_EQ(out, QStringLiteral("%1 %2 %3").arg(ours.recordCount()).arg(names.join(u','), second.join(u'|')).trimmed())
                << spec.file.toStdString();
        }
    }
}

TEST_F(RfsGroups, PagesShowTheCountersAndABatchPrepareReadsTheSettingsFile)
{
    // Set before the window is created, so that it works with a settings file in the test folder.
    // The last line of the test takes the path back, as it outlives the window.
    monitorini::setRefreshToolPath(file("MONITOR.INI"));
    auto w = std::make_unique<TfmRFS>();
    oratest::logOn(w->ctx.osOracle);
    w->ctx.dataFolder = dir.path() + u'/';
    w->ctx.logFolder = dir.path() + u'/';
    w->ctx.batch = true;
    w->ctx.batchPrepare = true;
    QString failure;
    EXPECT_TRUE(w->runItem(RfsAction::PrepareGroups, {}, failure)) << failure.toStdString();
    // The batch run has to load xg_grupe.str itself and show it in the editor, with the letters of
    // code page 1250 intact.
    EXPECT_EQ(w->meGrupInit->toPlainText(), QString::fromUtf8(kGroupSettings));
    EXPECT_EQ(records(file("xgk61grp.dbf"), {QStringLiteral("CODE_061")}).size(), 3);

    // The same window first prepares as TAVN and then refreshes as IZAS1, so the session is
    // changed in between and the current installation is set along with it.
    w->ctx.osOracle.logOff();
    oratest::logOn(w->ctx.osOracle, QStringLiteral("IZAS1"));
    w->ctx.current = target.current;
    w->pressItem(RfsAction::RefreshGroups);
    // Finds a field by its object name and uses it unchecked, so renaming a field on the form
    // requires a change here too.
    const auto edit = [&](const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
    // The last part is empty: as in the summary, an error count of zero is shown as nothing.
    EXPECT_EQ(edit("edGrupeVseh") + u'/' + edit("edGrupeNovih") + u'/' + edit("edGrupePopr") + u'/' + edit("edGrupeNap"),
              QStringLiteral("3/2/1/"));
    EXPECT_EQ(edit("edAktNap"), QStringLiteral("1"));
    EXPECT_EQ(edit("edNhhNovih"), QStringLiteral("3"));

    // The pictures go to the build folder and not to the test folder, so they are still there
    // after the run. TAVR_BINARY_DIR has to be set for that.
    const QString folder = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tests/grabs");
    QDir().mkpath(folder);
    w->resize(800, 600);
    for (const char *page : {"tabOsveziGrupe", "TabOsvezi023", "tabOsvPal", "tabPrGrupe", "tabPripr023", "tabPrPalete"}) {
        w->showPage(QString::fromLatin1(page));
        EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/tavr_rfs_%1.png").arg(QString::fromLatin1(page))));
    }
    // The window is destroyed while the settings path still points into the test folder; only then
    // is the path cleared.
    w.reset();
    monitorini::setRefreshToolPath(QString());
}

TEST_F(RfsGroups, AnUnwritableSummaryIsToldLoggedAndFailsTheRun)
{
    ASSERT_TRUE(PreparePallets(source, lines(kPalletSettings)));
    // Drops whatever the prepare reported, so that the message checked below can only come from
    // the refresh.
    TakeUnattendedMessages();
    // A folder of that name makes it impossible to open the summary for writing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("napGrupe.txt")));
    EXPECT_FALSE(RefreshPallets(target));
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("Napaka pri pisanju v LOG datoteko")));
    EXPECT_TRUE(readBytes(file("TAVR_SYS.LOG")).contains("Napaka pri pisanju v LOG datoteko: napGrupe.txt"));
    // The rows were written before the summary failed, and they stay: the run reports failure
    // without taking its work back.
    EXPECT_EQ(oratest::admin("select count(*) from izas1.ka116pal"), QStringLiteral("3"));
}
