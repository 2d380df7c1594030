// The command lines of the table-refresh program: grammar, tags, item lists, password codes,
// placeholders and schema names, and the settings folders and paths.
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/CommandRunner.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/RunRecords.h"
#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// One input line with the command word and the three arguments expected from it; an empty text
// means the argument must come back empty.
struct ParseCase {
    const char *line;
    const char *word, *a1, *a2, *a3;
};

TEST(RfsCommandLine, ParsesWordAndArguments)
{
    // CONNECT splits its arguments at blanks and upper-cases them. One blank ends the word, so a
    // second one yields an empty first argument and shifts the others: "CONNECT  TAVN 7 X" gives
    // "", TAVN, 7 and loses X. Later runs of blanks count as one. REFRESH, PREPARE and SQL keep
    // the rest of the line as one argument in its own letter case, without outer blanks, because
    // it may hold quoted conditions.
    const ParseCase cases[] = {
        {"connect tavn 7 xxxxxs", "CONNECT", "TAVN", "7", "XXXXXS"},
        {"CONNECT  TAVN 7 X", "CONNECT", "", "TAVN", "7"},
        {"CONNECT TAVN   7   BAZA   rest", "CONNECT", "TAVN", "7", "BAZA"},
        {"refresh SKS, obr ,PARAM", "REFRESH", "SKS, obr ,PARAM", "", ""},
        {"PREPARE  kr031 \"sifra = 'a b'\" ", "PREPARE", "kr031 \"sifra = 'a b'\"", "", ""},
        {"SQL \"delete from x where a = 'Ab'\"", "SQL", "\"delete from x where a = 'Ab'\"", "", ""},
        {"LARGERB off", "LARGERB", "OFF", "", ""},
        {"REPLIKACIJA", "REPLIKACIJA", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const ParseCase &c : cases) {
        // The outputs start with junk so that an argument the parser leaves untouched shows up.
        // The empty line in particular has to clear all four.
        QString word = QStringLiteral("junk"), a1 = word, a2 = word, a3 = word;
        ParseCommandLine(QString::fromUtf8(c.line), word, a1, a2, a3);
        EXPECT_EQ(word, QString::fromUtf8(c.word)) << c.line;
        EXPECT_EQ(a1, QString::fromUtf8(c.a1)) << c.line;
        EXPECT_EQ(a2, QString::fromUtf8(c.a2)) << c.line;
        EXPECT_EQ(a3, QString::fromUtf8(c.a3)) << c.line;
    }
}

struct TagCase {
    const char *line;
    const char *tagList;
    const char *word; // the command word the dispatcher acts on
};

// A line not meant for this run is not dropped but comes back with the word KOMENTAR, as lines
// starting with "#" do.
TEST(RfsCommandLine, TagsSelectLinesBySubstringOfTheTagList)
{
    // The tag stands between "/" and "_", and the line runs when the tag list contains it anywhere
    // or is ALL. So AB is found in "XAB", and even "," in "A,B". A tag of 10 letters is taken as
    // it is, while one of 12 turns into XXX: it no longer matches its own text but does match the
    // list "XXX". Without an underscore there is no tag, and "/NOTAG" itself is the word.
    const TagCase cases[] = {
        {"/A_REFRESH SKS", "ALL", "REFRESH"},
        {"/A_REFRESH SKS", "A,B", "REFRESH"},
        {"/A_REFRESH SKS", "B", "KOMENTAR"},
        {"/A_REFRESH SKS", "", "KOMENTAR"},
        {"/AB_REFRESH SKS", "XAB", "REFRESH"},
        {"/,_REFRESH SKS", "A,B", "REFRESH"},
        {"/ABCDEFGHIJ_SQL \"x\"", "ABCDEFGHIJ", "SQL"},
        {"/ABCDEFGHIJKL_SQL \"x\"", "ABCDEFGHIJKL", "KOMENTAR"},
        {"/ABCDEFGHIJKL_SQL \"x\"", "XXX", "SQL"},
        {"/NOTAG REFRESH", "XXX", "/NOTAG"},
        {"#CONNECT TAVN 7 X", "ALL", "KOMENTAR"},
        {"# anything", "", "KOMENTAR"},
        {"refresh sks", "", "REFRESH"},
    };
    for (const TagCase &c : cases)
        EXPECT_EQ(commandOfLine(QString::fromUtf8(c.line), QString::fromUtf8(c.tagList)).word, QString::fromUtf8(c.word))
            << c.line << " / " << c.tagList;
    // A tagged line keeps the arguments of an untagged one.
    const TRfsCommand sql = commandOfLine(QStringLiteral("/NIGHT_SQL \"insert into t values ('a b')\""), QStringLiteral("NIGHT"));
    // Taking the tag off must leave the quotes, the blanks and the letter case of the statement
    // alone.
    EXPECT_EQ(sql.arg1, QStringLiteral("\"insert into t values ('a b')\""));
    EXPECT_EQ(commandOfLine(QStringLiteral("/N_REFRESH SKS, kr031"), QStringLiteral("N")).arg1, QStringLiteral("SKS, kr031"));
    EXPECT_EQ(commandOfLine(QStringLiteral("/N_connect tavn 7 baza"), QStringLiteral("N")).arg3, QStringLiteral("BAZA"));
    // The replacement tag seen directly; it explains the two 12-letter cases above.
    EXPECT_EQ(tagOfLine(QStringLiteral("/ABCDEFGHIJKL_SQL")), QStringLiteral("XXX"));
    EXPECT_EQ(tagOfLine(QStringLiteral("/NIGHT_SQL")), QStringLiteral("NIGHT"));
}

TEST(RfsCommandLine, RefreshItemsAreTrimmedAndPrepareFiltersTaken)
{
    // The comma at the end makes no empty fourth item, and kr031 keeps its lower case, which
    // matters to the dispatcher.
    EXPECT_EQ(refreshItems(QStringLiteral("SKS, OBR ,  kr031,")),
              (QStringList{QStringLiteral("SKS"), QStringLiteral("OBR"), QStringLiteral("kr031")}));
    using P = TPrepareItem;
    // A quoted filter belongs to the whole text before it, so "SKS,kr031" with a filter is one
    // item and not two. Blanks just inside the quotes are trimmed. When the closing quote is
    // missing, the item stays but its filter is dropped.
    const QList<QPair<QString, QList<P>>> cases = {
        {QStringLiteral("SKS,PARAM"), {P{"SKS", ""}, P{"PARAM", ""}}},
        {QStringLiteral("kr031 \" sifra>10 \""), {P{"kr031", "sifra>10"}}},
        {QStringLiteral("SKS,kr031 \"a=1\""), {P{"SKS,kr031", "a=1"}}},
        {QStringLiteral("kr031 \"a=1"), {P{"kr031", ""}}},
        {QStringLiteral("ANALIZEHC"), {P{"ANALIZEHC", ""}}},
    };
    for (const auto &[list, expected] : cases)
        EXPECT_EQ(prepareItems(list), expected) << list.toStdString();
    // Lists of any length are taken item by item.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many.append(QStringLiteral("TABLE_%1").arg(i));
    EXPECT_EQ(refreshItems(many.join(u',')), many);
    EXPECT_EQ(prepareItems(many.join(u',')).size(), 60);
}

TEST(RfsCommandLine, PlaceholdersAndSchemaNames)
{
    // XXXXXS stands for the first database given and XXXXXF for the second. The replacement is
    // made even when that database is empty, and a name that is not exactly one of the two, such
    // as XXXX, passes through.
    EXPECT_EQ(ReplacePlaceholderDatabase(QStringLiteral("XXXXXS"), QStringLiteral("D1"), QStringLiteral("D2")), QStringLiteral("D1"));
    EXPECT_EQ(ReplacePlaceholderDatabase(QStringLiteral("XXXXXF"), QStringLiteral("D1"), QStringLiteral("D2")), QStringLiteral("D2"));
    EXPECT_EQ(ReplacePlaceholderDatabase(QStringLiteral("XXXXXS"), QString(), QStringLiteral("D2")), QString());
    EXPECT_EQ(ReplacePlaceholderDatabase(QStringLiteral("XXXX"), QStringLiteral("D1"), QStringLiteral("D2")), QStringLiteral("XXXX"));
    TRfsContext ctx;
    // The lower-case "tavn." is there on purpose: it is recognised in either case and, with no
    // user set, is written back in capitals.
    const QString sql = QStringLiteral("select * from tavn.kr031,FAKTUR.fa where x=TAVN.f(1)");
    // Without an installation run the names stay TAVN and FAKTUR.
    EXPECT_EQ(SubstituteSchemas(ctx, sql, QStringLiteral("SQL")), QStringLiteral("select * from TAVN.kr031,FAKTUR.fa where x=TAVN.f(1)"));
    // With the users of an installation set, the same statement must point at their schemas, in
    // table names and function calls alike.
    ctx.current.userTavn = QStringLiteral("IZAS1");
    ctx.current.userFaktur = QStringLiteral("FZAS1");
    EXPECT_EQ(SubstituteSchemas(ctx, sql, QStringLiteral("SQL")), QStringLiteral("select * from IZAS1.kr031,FZAS1.fa where x=IZAS1.f(1)"));
    // The "STR" kind works on a name followed by a blank, where "SQL" replaced the name before a
    // dot; hence TAVN.a stays as it is here.
    EXPECT_EQ(SubstituteSchemas(ctx, QStringLiteral("TAVN.a x TAVN b FAKTUR c"), QStringLiteral("STR")),
              QStringLiteral("TAVN.a x IZAS1 b FZAS1 c"));
}

// The MONITOR.INI path is a setting outside the fixture and outlives it, so SetUp points it into
// the test's own folder and TearDown clears it for the tests that follow.
class RfsPasswords : public ::testing::Test {
protected:
    void SetUp() override { monitorini::setRefreshToolPath(dir.file(QStringLiteral("MONITOR.INI"))); }
    void TearDown() override { monitorini::setRefreshToolPath(QString()); }
    TestFolder dir;
};

TEST_F(RfsPasswords, CodesTakeTheStoredPasswordFirstThenTheBuiltInOnes)
{
    struct Case {
        const char *argument;
        bool stored;
        const char *password;
        bool known;
    };
    // An argument that is no code is the password itself and wins over a stored one. A digit or an
    // empty argument takes the stored password if there is one. Without it, 6 to 9 have built-in
    // values, while 5 and the empty argument are unknown: the result is false.
    const Case cases[] = {
        {"SECRET", false, "SECRET", true}, {"SECRET", true, "SECRET", true}, {"7", true, "KEPT1", true},
        {"", true, "KEPT1", true},         {"6", false, "KORVA58", true},    {"7", false, "BRIMO47", true},
        {"8", false, "PLUM7315", true},    {"9", false, "VENK4826", true},   {"5", false, "BEFORE", false},
        {"", false, "BEFORE", false},
    };
    for (const Case &c : cases) {
        // Starts each case without a file; otherwise a password stored by an earlier case would
        // answer for the cases marked as not stored.
        QFile::remove(dir.file(QStringLiteral("MONITOR.INI")));
        if (c.stored)
            rfs::TKript::shraniGeslo("BAZA1", "TAVN", QByteArray(), "KEPT1");
        // A recognisable start value shows that an unknown code leaves the caller's password
        // unchanged.
        QString password = QStringLiteral("BEFORE");
        EXPECT_EQ(ResolvePassword(QStringLiteral("BAZA1"), QStringLiteral("TAVN"), QString::fromUtf8(c.argument), password), c.known)
            << c.argument << " stored " << c.stored;
        EXPECT_EQ(password, QString::fromUtf8(c.password)) << c.argument << " stored " << c.stored;
    }
    // A password kept for another database does not count.
    QString password;
    EXPECT_FALSE(ResolvePassword(QStringLiteral("BAZA2"), QStringLiteral("TAVN"), QStringLiteral("1"), password));
}

TEST(RfsPaths, SplitPathFoldersAndRunSeconds)
{
    QString name, folder;
    rfssettings::SplitPath(QStringLiteral("d:\\tavrelo\\rfs\\kr031.str"), name, folder);
    EXPECT_EQ(folder, QStringLiteral("d:\\tavrelo\\rfs\\"));
    EXPECT_EQ(name, QStringLiteral("kr031.str"));
    // The same variables are used again, so the folder of the first call must be cleared and not
    // left standing.
    rfssettings::SplitPath(QStringLiteral("kr031.str"), name, folder);
    EXPECT_EQ(folder, QString());
    EXPECT_EQ(name, QStringLiteral("kr031.str"));
    // The separator added follows the path's own style, backslash or slash. One already there is
    // not doubled, and an empty path stays empty, since a lone separator would mean the root
    // folder.
    EXPECT_EQ(rfssettings::withSeparator(QStringLiteral("d:\\x")), QStringLiteral("d:\\x\\"));
    EXPECT_EQ(rfssettings::withSeparator(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x/"));
    EXPECT_EQ(rfssettings::withSeparator(QStringLiteral("c:\\x\\")), QStringLiteral("c:\\x\\"));
    EXPECT_EQ(rfssettings::withSeparator(QString()), QString());
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0));
    // 25 hours are 90000 seconds; without the full day of 86400 that leaves 3600.
    EXPECT_EQ(runrecords::secondsOfDay(start, start.addSecs(25 * 3600)), 3600);
    EXPECT_EQ(runrecords::secondsOfDay(start, start.addSecs(75)), 75);
}

TEST(RfsPaths, VecInstalacijMarksADatabaseByItsFirstLine)
{
    TestFolder dir;
    const QString old = QDir::currentPath();
    // The file is looked up by its bare name in the current folder, so the test moves there for
    // its duration.
    QDir::setCurrent(dir.path());
    // The first line that names a database decides: "baza2=FALSE" comes before "BAZA2=TRUE", so
    // BAZA2 is no. Names match in either letter case but must start the line, which rules out
    // BAZA3, and the value must be TRUE, which "da" is not.
    dir.write(QStringLiteral("vecInstalacij"),
              "# baze\r\nBAZA1=true\r\nbaza2=FALSE\r\nBAZA2=TRUE\r\nX BAZA3=TRUE\r\nBAZA4=da\r\n");
    QStringList lines;
    EXPECT_TRUE(rfssettings::IsMultiInstallation(QStringLiteral("baza1"), lines));
    // All six lines are handed back, the "#" line among them, and the final line end adds no
    // seventh.
    EXPECT_EQ(lines.size(), 6);
    EXPECT_FALSE(rfssettings::IsMultiInstallation(QStringLiteral("BAZA2"), lines));
    EXPECT_FALSE(rfssettings::IsMultiInstallation(QStringLiteral("BAZA3"), lines));
    EXPECT_FALSE(rfssettings::IsMultiInstallation(QStringLiteral("BAZA4"), lines));
    QFile::remove(dir.file(QStringLiteral("vecInstalacij")));
    // A file that is not there means no, even for a database that was marked a moment ago.
    EXPECT_FALSE(rfssettings::IsMultiInstallation(QStringLiteral("BAZA1"), lines));
    // The checks above do not end the test when they fail, so the old folder is restored in that
    // case too.
    QDir::setCurrent(old);
}

// The main window as the dispatcher sees it: every item it is asked to run, noted.
class NotingHost : public TRfsHost {
public:
    bool logOnFromLine() override { return false; }
    // Notes action, structure file and filter in one text. It reports failure for OBR alone, which
    // shows that the list goes on after a failed item; the failure text is filled in for the
    // others as well.
    bool runItem(RfsAction action, const TRfsItem &item, QString &failure) override
    {
        runs.append(rfsActionName(action, item) + u'|' + item.structureFile + u'|' + item.filter);
        failure = QStringLiteral("noted");
        return action != RfsAction::RefreshOBR;
    }
    void setLargeRbMark(bool) override {}
    QStringList runs;
};

TEST(RfsDispatcher, ItemsReachTheirActionsWithStructureFileAndFilter)
{
    TestFolder dir;
    // The same names are given in both cases and under both commands, because letter case and
    // command decide whether an item gets a structure file.
    const QString file = dir.write(QStringLiteral("items.txt"),
                                   "REFRESH SKS, OBR,grupe023, GRUPE023 ,PARAM,sks\r\n"
                                   "PREPARE SKS,PARAM,GRUPE,PALETE,ANALIZEHC,GRUPE023\r\n"
                                   "PREPARE kr031 \" sifra > 10 \"\r\n"
                                   "PREPARE SKS,kr031 \"a=1\"\r\n"
                                   "refresh ANALIZEHC,PALETE,GRUPE\r\n");
    TRfsContext ctx;
    ctx.hasArguments = true;
    // The "@" makes the runner take its commands from the file named after it.
    ctx.params[0] = u'@' + file;
    ctx.dataFolder = QStringLiteral("c:\\rfs\\");
    NotingHost host;
    TCommandRunner(ctx, host).RunCommandList();
    // REFRESH runs SKS, OBR, GRUPE023, PARAM, ANALIZEHC, PALETE and GRUPE without a structure
    // file, but only in capitals: "sks" and "grupe023" are ordinary tables and get folder + name +
    // ".str". PREPARE treats ANALIZEHC and GRUPE023 as ordinary tables too. A filtered item keeps
    // its comma, so its file becomes "SKS,kr031.str".
    EXPECT_EQ(host.runs, (QStringList{
                             QStringLiteral("REFRESH SKS||"), QStringLiteral("REFRESH OBR||"),
                             QStringLiteral("REFRESH grupe023|c:\\rfs\\grupe023.str|"), QStringLiteral("REFRESH GRUPE023||"),
                             QStringLiteral("REFRESH PARAM||"), QStringLiteral("REFRESH sks|c:\\rfs\\sks.str|"),
                             QStringLiteral("PREPARE SKS||"), QStringLiteral("PREPARE PARAM||"), QStringLiteral("PREPARE GRUPE||"),
                             QStringLiteral("PREPARE PALETE||"), QStringLiteral("PREPARE ANALIZEHC|c:\\rfs\\ANALIZEHC.str|"),
                             QStringLiteral("PREPARE GRUPE023|c:\\rfs\\GRUPE023.str|"),
                             QStringLiteral("PREPARE kr031|c:\\rfs\\kr031.str|sifra > 10"),
                             QStringLiteral("PREPARE SKS,kr031|c:\\rfs\\SKS,kr031.str|a=1"),
                             QStringLiteral("REFRESH ANALIZEHC||"), QStringLiteral("REFRESH PALETE||"), QStringLiteral("REFRESH GRUPE||")}));
    // The runner is a temporary; what remains of the run is in the context and the host it was
    // given.
    EXPECT_TRUE(ctx.batchPrepare);
    EXPECT_TRUE(ctx.batch);
}

} // namespace
