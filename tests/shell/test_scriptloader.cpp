// Loading script files into TAVR_UTIL.TAVR_EXS: the file format, every directive, the
// rewrite of statement files and a load whose insert fails.
#include "ScriptTestSupport.h"
#include "shell/Main.h"
#include "platform/win/CodePage.h"
#include "shell/ScriptLoader.h"

#include <QFileInfo>

using namespace scripttest;

namespace {

// Feeds script lines to ScriptLoader::load and compares the rows it leaves in tavr_util.tavr_exs,
// its counters and the statement files on disk with fixed expectations. Each test works on the
// script copies in folder, because a load may rewrite the statement files it names. The loader
// takes the session and settings, so a test that changes settings does so before it calls
// loader(). Rows are read back through the same session, while the failure and commit tests also
// count them through admin(), which sees only what was committed.
class ScriptLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logOn(session);
        settings.connUser = QStringLiteral("tavn");
        copyScripts(folder);
    }
    // Ends a transaction that a test left open, for example after an ASSERT returned early.
    void TearDown() override { session.rollback(); }

    // Returns a loader with the audit setting "Z", under which statement files are rewritten; a
    // test that needs another setting changes it on the returned object.
    ScriptLoader loader(bool ownerDate = true)
    {
        ScriptLoader l(session, settings);
        l.setOwnerDate(ownerDate);
        l.setHostAudit(QStringLiteral("Z"));
        l.setVenPodpicje(&TfmMain::f_venPodpicje);
        return l;
    }

    TOracleSession session;
    MainSettings settings;
    TestFolder folder;
};

TEST_F(ScriptLoaderTest, TheOptionalColumnsAreFound)
{
    EXPECT_TRUE(ScriptLoader::hasOwnerDateColumns(session));
}

// The list holds no row with id 2, 3 or 7, so storing one of them breaks the size check below.
TEST_F(ScriptLoaderTest, EveryDirectiveIsEvaluatedWhileLoading)
{
    ScriptLoader l = loader();
    ASSERT_TRUE(l.load(scriptLines(folder.file(QStringLiteral("directives.sql"))), QStringLiteral("LOAD_DIRECTIVES")));
    // The stored #PL/SQL# rows carry the full path of the file, so the expected text can only be
    // built once the folder exists.
    const QString dir = folder.path();
    const QStringList expected = {
        QStringLiteral("create table s_loaded (id number(10) primary key, note varchar2(60))"),
        QStringLiteral("insert into s_loaded values (1, 'if holds')"),
        QStringLiteral("insert into s_loaded values (4, 'count is one')"),
        QStringLiteral("insert into s_loaded values (5, 'second of the held range')"),
        QStringLiteral("insert into s_loaded values (6, 'ifnot of a missing table')"),
        QStringLiteral("insert into s_loaded values (8, 'ABC')"),
        QStringLiteral("insert into s_loaded values (9, ':X: stays')"),
        QStringLiteral("insert into s_loaded values (10, 'a:VAR_SELF:b')"),
        QStringLiteral("#PL/SQL# ") + dir + QStringLiteral("/block.sql"),
        QStringLiteral("#PL/SQL# ") + dir + QStringLiteral("/plain.sql"),
        QStringLiteral("COMMIT"),
    };
    const QList<Row> rows = storedRows(session, QStringLiteral("LOAD_DIRECTIVES"));
    // This must be an ASSERT: the loop indexes expected by the row number and would run past its
    // end if there were more rows.
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].cont, expected[i]) << "row " << i + 1;
        EXPECT_EQ(rows[i].stat, QStringLiteral("N"));
        EXPECT_TRUE(rows[i].err.isEmpty());
    }
    EXPECT_EQ(l.stored(), expected.size());
    // X and VAR_SELF are declared names, yet rows 9 and 10 keep ":X:" and ":VAR_SELF:" in their
    // text, so a known name is not by itself enough for a replacement.
    EXPECT_EQ(l.variableNames(), (QStringList{QStringLiteral("VAR_USER"), QStringLiteral("X"), QStringLiteral("VAR_SELF")}));

    TOracleQuery q(&session);
    // With 11 rows, a lowest counter of 1 and a highest of 11 show where the numbering starts and
    // ends. count(script_date) skips nulls, so a count of 11 means that every row has its date.
    q.setSql(QStringLiteral("select min(script_counter), max(script_counter), min(script_owner), "
                            "count(script_date) from tavr_util.tavr_exs where script_name='LOAD_DIRECTIVES'"));
    q.execute();
    EXPECT_EQ(q.field(0), QStringLiteral("1"));
    EXPECT_EQ(q.field(1), QString::number(expected.size()));
    // SetUp gives connUser as "tavn"; the owner is stored in upper case.
    EXPECT_EQ(q.field(2), QStringLiteral("TAVN"));
    EXPECT_EQ(q.field(3), QString::number(expected.size()));
}

TEST_F(ScriptLoaderTest, StatementFilesAreRewrittenOnlyWhenTheirTextChanges)
{
    const QByteArray blockBefore = readBytes(folder.file(QStringLiteral("block.sql")));
    // Both the bytes and the time are taken before the load, since a file written back with the
    // same bytes would show only in its time.
    const QDateTime blockTime = QFileInfo(folder.file(QStringLiteral("block.sql"))).lastModified();
    ScriptLoader l = loader();
    ASSERT_TRUE(l.load(scriptLines(folder.file(QStringLiteral("directives.sql"))), QStringLiteral("LOAD_FILES")));
    // The block keeps its final semicolon, its Windows-1250 bytes and its time.
    EXPECT_EQ(readBytes(folder.file(QStringLiteral("block.sql"))), blockBefore);
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("block.sql"))).lastModified(), blockTime);
    // The plain statement loses its semicolon and keeps its CR LF.
    EXPECT_EQ(readBytes(folder.file(QStringLiteral("plain.sql"))), QByteArray("insert into s_loaded values (21, 'plain file')\r\n"));

    // Without the audit database nothing is rewritten.
    copyScripts(folder);
    // The same loader is used again, so the audit setting is the only difference from the first
    // load. The files were copied afresh because the first load had already taken the semicolon
    // from plain.sql.
    l.setHostAudit(QStringLiteral("N"));
    ASSERT_TRUE(l.load(scriptLines(folder.file(QStringLiteral("directives.sql"))), QStringLiteral("LOAD_FILES_N")));
    EXPECT_EQ(readBytes(folder.file(QStringLiteral("plain.sql"))), QByteArray("insert into s_loaded values (21, 'plain file');\r\n"));
}

struct FormatCase {
    // Serves as the test's name and, in upper case after "FMT_", as the script name. It may hold
    // only letters, digits and underscores for GoogleTest, and must keep the script name under the
    // 31 characters that no longer fit.
    const char *name;
    const char *text;
    // The exact texts expected in order; an empty list means that the load succeeds but stores
    // nothing.
    QStringList stored;
};

class ScriptFormatTest : public ScriptLoaderTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ScriptFormatTest, StoresTheStatementsTheRulesKeep)
{
    const FormatCase &c = GetParam();
    const QString name = QStringLiteral("FMT_") + QString::fromLatin1(c.name).toUpper();
    // These loads run with the owner and date option off, unlike the other tests here.
    ScriptLoader l = loader(false);
    ASSERT_TRUE(l.load(win::splitLines(QString::fromUtf8(c.text)), name));
    QStringList got;
    for (const Row &r : storedRows(session, name))
        got.append(r.cont);
    EXPECT_EQ(got, c.stored);
}

// Without a slash line nothing is stored, and "END" alone is dropped while "COMMIT" stays. A
// comment goes only if it starts in the first column, and text after the slash is ignored. Lines
// are joined with CR LF. In declare_in_range statement 7 is not stored, but the declaration still
// takes effect, so ":VAR_A:" becomes 1. In new_range the #IF3 drops statement 8, then the next #IF
// replaces the held range, so 9 and 10 are both stored. In before_declare a name used ahead of its
// #DECLARE stays as written.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScriptFormatTest,
    ::testing::Values(
        FormatCase{"noslash", "select 1 from dual\ncommit\n", {}},
        FormatCase{"short", "END\n/\nCOMMIT\n/\n", {QStringLiteral("COMMIT")}},
        FormatCase{"comments", "-- dropped\n  -- kept\nselect 2\n from dual\n  / rest ignored\n",
                   {QStringLiteral("-- kept\r\nselect 2\r\n from dual")}},
        FormatCase{"count_zero", "#IF0 select * from no_such_table#ENDIF\nselect 3 from dual\n/\n",
                   {QStringLiteral("select 3 from dual")}},
        FormatCase{"no_endif", "#IFNOT select 1 from dual\nselect 4 from dual\n/\n", {QStringLiteral("1 from dual\r\nselect 4 from dual")}},
        FormatCase{"no_blank", "#IF7\n/\nselect 5 from dual\n/\n", {QStringLiteral("select 5 from dual")}},
        FormatCase{"declare_in_range",
                   "#IF3 select 1 from dual#ENDIF\nselect 6 from dual\n/\n#DECLARE VAR_A \"1\"\n/\nselect 7 from dual\n/\n"
                   "select :VAR_A: from dual\n/\n",
                   {QStringLiteral("select 6 from dual"), QStringLiteral("select 1 from dual")}},
        FormatCase{"new_range", "#IF3 select * from no_such_table#ENDIF\nselect 8 from dual\n/\n"
                                "#IF select 1 from dual#ENDIF\nselect 9 from dual\n/\nselect 10 from dual\n/\n",
                   {QStringLiteral("select 9 from dual"), QStringLiteral("select 10 from dual")}},
        FormatCase{"before_declare", "select ':VAR_B:' from dual\n/\n#DECLARE VAR_B \"x\"\n/\nselect ':VAR_B:' from dual\n/\n",
                   {QStringLiteral("select ':VAR_B:' from dual"), QStringLiteral("select 'x' from dual")}}),
    [](const ::testing::TestParamInfo<FormatCase> &p) { return std::string(p.param.name); });

TEST_F(ScriptLoaderTest, AFailedInsertStopsTheLoadAndLeavesNoRowOfIt)
{
    // A script name of 31 characters does not fit: the first insert fails.
    ScriptLoader l = loader();
    const QString longName = QStringLiteral("LOAD_NAME_THAT_IS_FAR_TOO_LONG_");
    EXPECT_FALSE(l.load(win::splitLines(QStringLiteral("select 1 from dual\n/\nselect 2 from dual\n/\n")), longName));
    EXPECT_EQ(l.stored(), 0);
    // number() is the counter of the row being inserted when the load stopped, so it is 1 here
    // although nothing was stored.
    EXPECT_EQ(l.number(), 1);
    EXPECT_EQ(l.failedStatement(), QStringLiteral("select 1 from dual"));
    EXPECT_TRUE(l.errorText().startsWith(QStringLiteral("ORA-"))) << l.errorText().toStdString();
    EXPECT_FALSE(session.inTransaction());

    // A failure half way takes back the rows stored before it and what its conditions did.
    admin(QStringLiteral("drop table if exists tavn.load_cond_mark; create table tavn.load_cond_mark (id numeric); "
                         "alter table tavn.load_cond_mark owner to \"TAVN\""));
    // The trigger refuses only row 3 of LOAD_HALF and returns every other row unchanged, so rows 1
    // and 2 really are inserted before the failure.
    admin(QStringLiteral("create or replace function tavr_util.reject_third() returns trigger language plpgsql as $$ "
                         "begin if new.script_name = 'LOAD_HALF' and new.script_counter = 3 then "
                         "raise exception 'ORA-20002: third row refused'; end if; return new; end $$; "
                         "create trigger reject_third before insert on tavr_util.tavr_exs for each row "
                         "execute function tavr_util.reject_third()"));
    // The condition is itself an insert and is evaluated between rows 1 and 2, so the load has
    // changed two tables by the time row 3 fails.
    const bool loaded = l.load(win::splitLines(QStringLiteral("select 1 from dual\n/\n"
                                                              "#IF insert into tavn.load_cond_mark values (1)#ENDIF\n"
                                                              "select 2 from dual\n/\nselect 3 from dual\n/\n")),
                               QStringLiteral("LOAD_HALF"));
    // Dropped before the checks, as it sits on the table all loads use, and PostgreSQL refuses a
    // second trigger of the same name on one table.
    admin(QStringLiteral("drop trigger reject_third on tavr_util.tavr_exs"));
    EXPECT_FALSE(loaded);
    // Rows 1 and 2 had gone in before the failure, so stored() is back to 0 with the rollback
    // rather than at 2.
    EXPECT_EQ(l.stored(), 0);
    EXPECT_EQ(l.number(), 3);
    EXPECT_EQ(l.errorText(), QStringLiteral("ORA-20002: third row refused"));
    // Needed beside the two counts below: another session would read 0 from a transaction that is
    // still open as well.
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'LOAD_HALF'")), "0");
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavn.load_cond_mark")), "0");
    admin(QStringLiteral("drop table tavn.load_cond_mark"));
}

TEST_F(ScriptLoaderTest, ALoadIsCommittedOnceAtItsEndWithItsConditions)
{
    admin(QStringLiteral("drop table if exists tavn.load_cond_done; create table tavn.load_cond_done (id numeric); "
                         "alter table tavn.load_cond_done owner to \"TAVN\""));
    ScriptLoader l = loader();
    ASSERT_TRUE(l.load(win::splitLines(QStringLiteral("#IF insert into tavn.load_cond_done values (1)#ENDIF\n"
                                                      "select 1 from dual\n/\nselect 2 from dual\n/\n")),
                       QStringLiteral("LOAD_ONCE")));
    EXPECT_FALSE(session.inTransaction());
    // Both statements are stored, so a condition that is an insert counts as holding.
    EXPECT_EQ(l.stored(), 2);
    // Another session sees the rows and what the condition did.
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_name = 'LOAD_ONCE'")), "2");
    EXPECT_EQ(admin(QStringLiteral("select count(*) from tavn.load_cond_done")), "1");
    admin(QStringLiteral("drop table tavn.load_cond_done"));
}

TEST_F(ScriptLoaderTest, DeclaredValuesAndStatementFileNamesAreTakenWhole)
{
    // A value of 300 characters and a statement file whose name is longer than 100.
    const QString value = QStringLiteral("v") + QString(298, QLatin1Char('x')) + QStringLiteral("w");
    const QString sub = QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
    const QString file = folder.path() + QLatin1Char('/') + sub + QStringLiteral("/statement.sql");
    folder.write(sub + QStringLiteral("/statement.sql"), "insert into s_whole values (1);\r\n");
    ScriptLoader l = loader();
    // Both placeholders are filled by one arg call, so a percent sign inside the value or the path
    // is not taken for a placeholder.
    ASSERT_TRUE(l.load(win::splitLines(QStringLiteral("#DECLARE VAR_LONG \"%1\"\n/\nselect ':VAR_LONG:' from dual\n/\n"
                                                      "#PL/SQL# %2\n/\n")
                                           .arg(value, file)),
                       QStringLiteral("LOAD_WHOLE")));
    EXPECT_EQ(l.variableValues(), QStringList{value});
    const QList<Row> rows = storedRows(session, QStringLiteral("LOAD_WHOLE"));
    // The #DECLARE leaves no row of its own: three statements in the script give two rows.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cont, QStringLiteral("select '") + value + QStringLiteral("' from dual"));
    EXPECT_EQ(rows[1].cont, QStringLiteral("#PL/SQL# ") + file);
    // The file named in full lost its final semicolon.
    EXPECT_EQ(readBytes(file), QByteArray("insert into s_whole values (1)\r\n"));
}

TEST_F(ScriptLoaderTest, SchemaNamesAreSubstitutedForAnotherInstallation)
{
    // Set before loader() is called. With the flag on, the owner in front of each table changes,
    // TAVN.T1 to TAVN2.T1 and FAKTUR.T2 to FAKTUR2.T2, while the table names stay.
    settings.currMoreInstall = true;
    settings.currUserAsTavn = QStringLiteral("TAVN2");
    settings.currUserAsFaktur = QStringLiteral("FAKTUR2");
    ScriptLoader l = loader();
    ASSERT_TRUE(l.load(win::splitLines(QStringLiteral("select * from TAVN.T1, FAKTUR.T2\n/\n")), QStringLiteral("LOAD_MORE")));
    const QList<Row> rows = storedRows(session, QStringLiteral("LOAD_MORE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].cont, QStringLiteral("select * from TAVN2.T1, FAKTUR2.T2"));
}

} // namespace
