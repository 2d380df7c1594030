// Running loaded scripts from TAVR_UTIL.TAVR_EXS: every row kind, tolerated errors, retries,
// a run stopped and resumed, the thread mode and the filters.
#include "ScriptTestSupport.h"
#include "shell/Main.h"
#include "shell/ScriptLoader.h"
#include "shell/ScriptRunner.h"
#include "support/Waits.h"

#include <QTest>

using namespace scripttest;

namespace {

// Loads a script through ScriptLoader, runs its rows from tavr_util.tavr_exs with ScriptRunner and
// checks the report, each row's state and error text, and what the statements did to the database.
// A row starts in N and ends in X or E, and a run started with filter() takes only rows still in
// N, which is what lets a stopped run resume. Loader, runner and the checks share one session, so
// a check sees the runner's work at once; admin() is used for set-up and cleaning up. The tests
// under ScriptRules need no session and call the static text rules directly.
class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logOn(session);
        settings.connUser = QStringLiteral("TAVN");
        copyScripts(folder);
        // Matches setOwnerDate(true) in load(): the rows are written with an owner and date, and
        // the runner is told that those columns exist.
        runner.setOwnerColumns(true);
    }
    void TearDown() override { session.rollback(); }

    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this method, not
    // the test that called it, so the test goes on with the rows it finds.
    void load(const QStringList &lines, const QString &name)
    {
        ScriptLoader l(session, settings);
        l.setOwnerDate(true);
        l.setHostAudit(QStringLiteral("Z"));
        l.setVenPodpicje(&TfmMain::f_venPodpicje);
        ASSERT_TRUE(l.load(lines, name)) << l.errorText().toStdString();
    }
    void loadFile(const QString &file, const QString &name) { load(scriptLines(folder.file(file)), name); }
    void loadText(const QString &text, const QString &name) { load(win::splitLines(text), name); }

    // The default state N selects the rows not yet run; "A" stands for every state. The fields not
    // set here keep the defaults of ScriptFilter, and the tests that need an owner, a text or an
    // error set them on the result.
    ScriptFilter filter(const QString &name, const QString &stat = QStringLiteral("N"))
    {
        ScriptFilter f;
        f.script = name;
        f.stat = stat;
        return f;
    }
    // Gives one state per row in stored order, so a comparison checks the number of rows as well.
    QStringList states(const QString &name)
    {
        QStringList s;
        for (const Row &r : storedRows(session, name))
            s.append(r.stat);
        return s;
    }
    // Sorted by id, so the result does not depend on the order in which the rows were inserted.
    QString ids(const QString &table)
    {
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("select id from ") + table + QStringLiteral(" order by id"));
        q.execute();
        QStringList l;
        for (; !q.eof(); q.next())
            l.append(q.field(0));
        return l.join(QLatin1Char(','));
    }
    // Runs in the runner's own session and does not commit. Some tests also pass an update through
    // it to change rows between load and run.
    QString value(const QString &sql) { return oratest::firstValue(session, sql); }

    TOracleSession session;
    MainSettings settings;
    // Must stay below session and settings: members are initialised in the order of their
    // declaration, and the runner is built from both.
    ScriptRunner runner{session, settings};
    TestFolder folder;
};

// Tolerated are a drop of an index, a drop of a constraint and a drop of a table whose name starts
// with tmp_, in either case of letters. The last two cases show that tmp_ alone is not enough:
// neither a tablespace nor a create statement of that name passes.
TEST(ScriptRules, ToleratedErrors)
{
    struct {
        const char *statement;
        bool tolerated;
    } cases[] = {
        {"drop index x_idx", true},
        {"ALTER TABLE T DROP CONSTRAINT T_FK", true},
        {"drop table tmp_work", true},
        {"drop table work", false},
        {"drop tablespace tmp_x", false},
        {"create table tmp_x (a number)", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScriptRunner::DopustnaNapaka(QString::fromLatin1(c.statement)), c.tolerated) << c.statement;
}

// The text is cut behind the semicolon of the closing END, with or without a label, which removes
// the slash line that the server would not accept. Text without such an END comes back unchanged,
// with its final semicolon and line break.
TEST(ScriptRules, StatementFilesAreCutAfterTheBlocksEnd)
{
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"begin\r\n  null;\r\nend;\r\n/\r\n", "begin\r\n  null;\r\nend;"},
        {"begin null; END x;\n/", "begin null; END x;"},
        {"insert into t values (1);\r\n", "insert into t values (1);\r\n"},
        {"select 1 from dual", "select 1 from dual"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScriptRunner::f_pocistiNiz(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(ScriptRunnerTest, ALoadedScriptRunsEveryRowKind)
{
    loadFile(QStringLiteral("directives.sql"), QStringLiteral("RUN_DIRECTIVES"));
    // The same script gives eleven rows in the loader's test, including the final COMMIT and the
    // two #PL/SQL# rows.
    EXPECT_EQ(runner.countRows(filter(QStringLiteral("RUN_DIRECTIVES"))), 11);
    QList<qlonglong> seen;
    const ScriptRunReport r = runner.runAll(filter(QStringLiteral("RUN_DIRECTIVES")), true,
                                            [&](int seq, const ScriptRow &row) {
                                                // The sequence number starts at 1 and the row is
                                                // appended afterwards, so the first call compares 1
                                                // with 0 + 1.
                                                EXPECT_EQ(seq, seen.size() + 1);
                                                seen.append(row.counter);
                                            });
    EXPECT_EQ(r.done, 11);
    EXPECT_EQ(r.failed, 0);
    EXPECT_FALSE(r.stoppedOnError);
    EXPECT_EQ(seen.size(), 11);
    for (const Row &row : storedRows(session, QStringLiteral("RUN_DIRECTIVES"))) {
        EXPECT_EQ(row.stat, QStringLiteral("X")) << row.cont.toStdString() << " " << row.err.toStdString();
        EXPECT_TRUE(row.err.isEmpty());
    }
    // The ids 1 to 10 come from statements stored in the rows themselves, while 20 and 21 are
    // inserted by block.sql and plain.sql, which are read from disk during the run.
    EXPECT_EQ(ids(QStringLiteral("s_loaded")),
              QStringLiteral("1,4,5,6,8,9,10,20,21"));
    EXPECT_EQ(value(QStringLiteral("select note from s_loaded where id = 8")), QStringLiteral("ABC"));
    // The file holds this letter as a Windows-1250 byte, so the note matches only if the runner
    // decodes the file with that code page.
    EXPECT_EQ(value(QStringLiteral("select note from s_loaded where id = 20")), QString::fromUtf8("blok iz datoteke č"));
    EXPECT_FALSE(session.inTransaction());

    // Nothing is left in N: a second run runs nothing.
    const ScriptRunReport again = runner.runAll(filter(QStringLiteral("RUN_DIRECTIVES")), true);
    EXPECT_EQ(again.done, 0);
}

TEST_F(ScriptRunnerTest, ToleratedErrorsGoOnAndAStoppedRunResumes)
{
    loadFile(QStringLiteral("tolerated.sql"), QStringLiteral("RUN_TOLERATED"));
    const ScriptRunReport first = runner.runAll(filter(QStringLiteral("RUN_TOLERATED")), true);
    EXPECT_TRUE(first.stoppedOnError);
    // Rows 1 and 2 fail with tolerated errors and row 3 stops the run. Tolerated rows count in
    // done but not in failed, which gives 3 and 1.
    EXPECT_EQ(first.done, 3);
    EXPECT_EQ(first.failed, 1);
    EXPECT_EQ(first.failedStatement, QStringLiteral("drop table s_no_such_table"));
    // A tolerated error is still recorded as E; only the report and the tally tell it from a real
    // failure.
    EXPECT_EQ(states(QStringLiteral("RUN_TOLERATED")),
              (QStringList{QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("N"), QStringLiteral("N")}));
    const QList<Row> rows = storedRows(session, QStringLiteral("RUN_TOLERATED"));
    EXPECT_TRUE(rows[0].err.contains(QStringLiteral("ORA-01418: specified index does not exist"))) << rows[0].err.toStdString();
    EXPECT_TRUE(rows[2].err.contains(QStringLiteral("ORA-00942"))) << rows[2].err.toStdString();

    // The next run takes the rows still in N; the failed drop of a constraint is tolerated.
    const ScriptRunReport second = runner.runAll(filter(QStringLiteral("RUN_TOLERATED")), true);
    EXPECT_FALSE(second.stoppedOnError);
    // Rows 4 and 5 are taken. The three rows in E are not tried again, as the filter asks for N.
    EXPECT_EQ(second.done, 2);
    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(states(QStringLiteral("RUN_TOLERATED")),
              (QStringList{QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("X")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from all_tables where table_name = 'S_AFTER'")), QStringLiteral("1"));
}

TEST_F(ScriptRunnerTest, TheTallyCountsRowsByStateForOneOwner)
{
    // Six rows: a tolerated drop, a create, a drop that fails and stops the run, and three
    // inserts. The two updates below then move the fifth row to another owner and take the sixth
    // out of the count.
    loadText(QStringLiteral("drop index rt_no_such_index\n/\ncreate table rt_tally (id number(10))\n/\n"
                            "drop table rt_no_such_table\n/\ninsert into rt_tally values (1)\n/\n"
                            "insert into rt_tally values (2)\n/\ninsert into rt_tally values (3)\n/\n"),
             QStringLiteral("RUN_TALLY"));
    // Rows of another owner and rows set to "D" do not count for TAVN.
    value(QStringLiteral("update tavr_util.tavr_exs set script_owner='FAKTUR' where script_name='RUN_TALLY' "
                         "and script_cont like '%values (2)%'"));
    value(QStringLiteral("update tavr_util.tavr_exs set script_stat='D' where script_name='RUN_TALLY' "
                         "and script_cont like '%values (3)%'"));
    runner.runAll(filter(QStringLiteral("RUN_TALLY")), true);
    // For TAVN the create is run, the index drop tolerated, the table drop failed and the first
    // insert left, so 1, 1, 1, 1. FAKTUR has only its waiting insert. With "*" all owners count,
    // which raises left to 2.
    struct {
        const char *owner;
        int run, tolerated, failed, left;
    } cases[] = {
        {"TAVN", 1, 1, 1, 1},
        {"FAKTUR", 0, 0, 0, 1},
        {"*", 1, 1, 1, 2},
    };
    for (const auto &c : cases) {
        const ScriptTally t = runner.tally(QStringLiteral("RUN_TALLY"), QString::fromLatin1(c.owner));
        EXPECT_EQ(t.run, c.run) << c.owner;
        EXPECT_EQ(t.tolerated, c.tolerated) << c.owner;
        EXPECT_EQ(t.failed, c.failed) << c.owner;
        EXPECT_EQ(t.left, c.left) << c.owner;
        EXPECT_EQ(t.failures.size(), c.failed) << c.owner;
        // FAKTUR has no failure and is still not complete: a row left in N is enough to prevent
        // it.
        EXPECT_FALSE(t.complete()) << c.owner;
    }
    EXPECT_TRUE(runner.tally(QStringLiteral("RUN_TALLY"), QStringLiteral("TAVN")).failures.value(0).contains(
        QStringLiteral("ORA-00942")));

    // Once the rest has run, only the failed row keeps the script from being complete.
    runner.runAll(filter(QStringLiteral("RUN_TALLY")), false);
    // Setting the failed row to D removes it from the tally, so nothing failed and nothing is
    // left.
    value(QStringLiteral("update tavr_util.tavr_exs set script_stat='D' where script_name='RUN_TALLY' "
                         "and script_cont like 'drop table%'"));
    const ScriptTally done = runner.tally(QStringLiteral("RUN_TALLY"), QStringLiteral("*"));
    EXPECT_TRUE(done.complete()) << done.failures.join(u';').toStdString();
    // The create and the two inserts. The tolerated drop is counted apart and does not keep the
    // script from being complete.
    EXPECT_EQ(done.run, 3);
    EXPECT_EQ(done.tolerated, 1);
}

// The callback is called before a row runs, so setting konec at row 2 still lets that row finish,
// and the run ends before row 3.
TEST_F(ScriptRunnerTest, StopLetsTheCurrentRowFinish)
{
    loadText(QStringLiteral("create table s_stop (id number(10))\n/\ninsert into s_stop values (1)\n/\n"
                            "insert into s_stop values (2)\n/\n"),
             QStringLiteral("RUN_STOP"));
    const ScriptRunReport r = runner.runAll(filter(QStringLiteral("RUN_STOP")), true, [&](int seq, const ScriptRow &) {
        if (seq == 2)
            runner.konec = true;
    });
    EXPECT_EQ(r.done, 2);
    EXPECT_FALSE(r.stoppedOnError);
    EXPECT_EQ(states(QStringLiteral("RUN_STOP")), (QStringList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("N")}));
    EXPECT_FALSE(session.inTransaction());
    // The test does not clear konec, so this run can take row 3 only if runAll starts with the
    // flag cleared.
    runner.runAll(filter(QStringLiteral("RUN_STOP")), true);
    EXPECT_EQ(states(QStringLiteral("RUN_STOP")), (QStringList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X")}));
    // Two rows mean that the insert announced when the stop was asked for ran once and was not
    // repeated by the second run.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_stop")), QStringLiteral("2"));
}

// Rows of plain SQL go to the server together: a row that fails among them gets its own error,
// the rows before it stay run and committed, and the rows after it run after it, or wait in N
// when the error stops the run. Each row is announced once, in order, before it runs.
TEST_F(ScriptRunnerTest, ARowThatFailsAmongRowsSentTogetherLeavesTheOthersTheirOwnOutcome)
{
    // Both cases have six rows: the create and five inserts, of which the third names a table that
    // does not exist. That is row 4, so the states read XXXE and then XX or NN. Without a break
    // ids 4 and 5 follow, with a break only 1 and 2 are there.
    struct {
        const char *script;
        const char *table;
        bool breakOnError;
        const char *states;
        const char *ids;
    } cases[] = {
        {"RUN_GROUP_ON", "s_group_on", false, "XXXEXX", "1,2,4,5"},
        {"RUN_GROUP_BREAK", "s_group_break", true, "XXXENN", "1,2"},
    };
    for (const auto &c : cases) {
        const QString script = QLatin1String(c.script);
        const QString table = QLatin1String(c.table);
        // Old rows of the script would lengthen the string of states, and an old table would make
        // the create in row 1 fail.
        admin(QStringLiteral("delete from tavr_util.tavr_exs where script_name = '%1'").arg(script));
        admin(QStringLiteral("drop table if exists tavn.%1").arg(table));
        QString text = QStringLiteral("create table %1 (id number(10))\n/\n").arg(table);
        // Id 3 goes to the missing table. The first arg fills the table name and the second the
        // id.
        for (int id = 1; id <= 5; ++id)
            text += QStringLiteral("insert into %1 values (%2)\n/\n").arg(id == 3 ? QStringLiteral("s_group_no_such") : table).arg(id);
        loadText(text, script);
        QList<int> seqs;
        QList<qlonglong> counters;
        const ScriptRunReport r = runner.runAll(filter(script), c.breakOnError, [&](int seq, const ScriptRow &row) {
            seqs.append(seq);
            counters.append(row.counter);
        });
        QString states;
        for (const Row &row : storedRows(session, script))
            states += row.stat;
        EXPECT_EQ(states, QLatin1String(c.states)) << c.script;
        EXPECT_EQ(ids(table), QLatin1String(c.ids)) << c.script;
        EXPECT_EQ(r.failed, 1) << c.script;
        EXPECT_EQ(r.stoppedOnError, c.breakOnError) << c.script;
        // The index counts from 0, so [3] is row 4, the one that names the missing table; its
        // neighbours must not carry its error.
        EXPECT_TRUE(storedRows(session, script)[3].err.contains(QStringLiteral("ORA-00942"))) << c.script;
        // Every row run was announced before; rows sent together are announced before they go.
        EXPECT_GE(seqs.size(), r.done) << c.script;
        // The expected lists run from 1 without a gap to as many rows as were announced, so a row
        // announced twice, skipped or out of order shows. Counters equal sequence numbers here
        // because the run starts at the script's first row.
        QList<int> expectedSeqs;
        QList<qlonglong> expectedCounters;
        for (int n = 1; n <= seqs.size(); ++n) {
            expectedSeqs.append(n);
            expectedCounters.append(n);
        }
        EXPECT_EQ(seqs, expectedSeqs) << c.script;
        EXPECT_EQ(counters, expectedCounters) << c.script;
        EXPECT_FALSE(session.inTransaction()) << c.script;
    }
}

struct RetryCase {
    const char *name;
    const char *error;
    // How many calls of the probe raise the error before one succeeds; a number above the limit of
    // attempts makes the row fail for good.
    int failures;
    const char *stat;
    // The calls expected in all, the first one included.
    int attempts;
};

class ScriptRetryTest : public ScriptRunnerTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(ScriptRetryTest, RetriesTheErrorsThatPassAndStopsAfterTheLastAttempt)
{
    const RetryCase &c = GetParam();
    const QString name = QStringLiteral("RETRY_") + QString::fromLatin1(c.name).toUpper();
    // The probe counts its calls in this sequence, so it is set back for each case; otherwise
    // calls of an earlier case would use up the failures.
    admin(QStringLiteral("alter sequence tavr_util.failing_probe_calls restart"));
    loadText(QStringLiteral("select tavr_util.failing_probe(%1, '%2: raised by the probe') from dual\n/\n")
                 .arg(c.failures)
                 .arg(QLatin1String(c.error)),
             name);
    runner.runAll(filter(name), false);
    EXPECT_EQ(runner.lastAttempts(), c.attempts);
    const QList<Row> rows = storedRows(session, name);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].stat, QLatin1String(c.stat));
    // The error is stored exactly as raised, and a row that passed after retries keeps no trace of
    // the errors before.
    if (rows[0].stat == QLatin1String("E"))
        EXPECT_EQ(rows[0].err, QLatin1String(c.error) + QStringLiteral(": raised by the probe"));
    else
        EXPECT_TRUE(rows[0].err.isEmpty());
    // A sequence in PostgreSQL is not set back by a rollback, so it also counts the failed
    // attempts and confirms lastAttempts() from the server's side.
    EXPECT_EQ(admin(QStringLiteral("select last_value from tavr_util.failing_probe_calls")), QString::number(c.attempts));
}

// ORA-01555 is tried up to five times: three failures pass at the fourth call, and nine end in E
// after the fifth. ORA-04068 gets one more try, so one failure passes at the second call and two
// do not. An error outside these two is not retried.
INSTANTIATE_TEST_SUITE_P(Errors, ScriptRetryTest,
                         ::testing::Values(RetryCase{"snapshot_passes", "ORA-01555", 3, "X", 4},
                                           RetryCase{"snapshot_always", "ORA-01555", 9, "E", 5},
                                           RetryCase{"state_passes", "ORA-04068", 1, "X", 2},
                                           RetryCase{"state_twice", "ORA-04068", 2, "E", 2},
                                           RetryCase{"other_error", "ORA-20001", 1, "E", 1}),
                         [](const ::testing::TestParamInfo<RetryCase> &p) { return std::string(p.param.name); });

TEST_F(ScriptRunnerTest, LongStatementsAndManyVariablesHaveNoLimits)
{
    QString text;
    // The placeholder occurs twice and one arg call fills both, so variable 25 gets the value v25.
    for (int i = 1; i <= 25; ++i)
        text += QStringLiteral("#DECLARE VAR_%1 \"v%1\"\n/\n").arg(i);
    const QString filler(25000, QLatin1Char('x'));
    // The closing colon is part of the mark, so :VAR_25: cannot be taken for a variable 2 followed
    // by a 5. The first and the last variable stand on either side of the filler, which shows a
    // cut at both ends.
    text += QStringLiteral("#IF select 1 from dual#ENDIF\nselect ':VAR_25:' || '") + filler
            + QStringLiteral("' || ':VAR_1:' c from dual\n/\n");
    loadText(text, QStringLiteral("RUN_LONG"));
    const QList<ScriptRow> rows = runner.rows(filter(QStringLiteral("RUN_LONG")));
    // The 25 declarations and the condition leave no rows, so only the select is stored.
    ASSERT_EQ(rows.size(), 1);
    const QString expected = QStringLiteral("select 'v25' || '") + filler + QStringLiteral("' || 'v1' c from dual");
    EXPECT_EQ(rows[0].content, expected);
    // The text is checked on both ways to it, as delivered with the list of rows and as read for a
    // single row.
    EXPECT_EQ(runner.readStatement(rows[0]), expected);
    runner.runAll(filter(QStringLiteral("RUN_LONG")), true);
    EXPECT_EQ(states(QStringLiteral("RUN_LONG")), QStringList{QStringLiteral("X")});
}

TEST_F(ScriptRunnerTest, ALongErrorIsCutToFitItsColumn)
{
    // With the sequence set back, the first call of the probe is the one that fails.
    admin(QStringLiteral("alter sequence tavr_util.failing_probe_calls restart"));
    // The raised text has 11 + 3000 = 3011 characters. The row must still reach E with its
    // beginning kept, so the recording of the error must not fail on its length.
    loadText(QStringLiteral("select tavr_util.failing_probe(1, 'ORA-20001: ' || rpad('x', 3000, 'x')) from dual\n/\n"),
             QStringLiteral("RUN_LONG_ERROR"));
    runner.runAll(filter(QStringLiteral("RUN_LONG_ERROR")), true);
    const QList<Row> rows = storedRows(session, QStringLiteral("RUN_LONG_ERROR"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].stat, QStringLiteral("E"));
    EXPECT_EQ(rows[0].err.size(), ScriptRunner::kErrLength);
    EXPECT_TRUE(rows[0].err.startsWith(QStringLiteral("ORA-20001: xxx")));
}

TEST_F(ScriptRunnerTest, TheThreadModeRecordsItsOwnOutcomes)
{
    // In this mode a row that ran gets the text NO ERRORS, and a tolerated error ends in X with
    // the error beside it, where the normal mode records E.
    runner.setThreadMode(true);
    loadText(QStringLiteral("create table s_thread (id number(10))\n/\ndrop index s_no_such_index\n/\n"
                            "#PL/SQL# %1/missing.sql\n/\n#PL/SQL# %1/block_t.sql\n/\ninsert into s_thread values (1)\n/\n")
                 .arg(folder.path()),
             QStringLiteral("RUN_THREAD"));
    // Written only after the load, so the load accepts names of files that do not exist yet, and
    // the file is first read when its row runs.
    folder.write(QStringLiteral("block_t.sql"), "begin\r\n  insert into s_thread values (2);\r\nend;\r\n/\r\n");
    const ScriptRunReport r = runner.runAll(filter(QStringLiteral("RUN_THREAD")), false);
    EXPECT_TRUE(runner.threadNadaljuj());
    // The run goes on after an error, so all five rows are done. Only the file that does not exist
    // counts as failed; the drop of the index is tolerated.
    EXPECT_EQ(r.done, 5);
    EXPECT_EQ(r.failed, 1);
    const QList<Row> rows = storedRows(session, QStringLiteral("RUN_THREAD"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].stat, QStringLiteral("X"));
    EXPECT_EQ(rows[0].err, QStringLiteral("NO ERRORS"));
    EXPECT_EQ(rows[1].stat, QStringLiteral("X"));
    EXPECT_TRUE(rows[1].err.contains(QStringLiteral("ORA-01418: specified index does not exist"))) << rows[1].err.toStdString();
    EXPECT_EQ(rows[2].stat, QStringLiteral("E"));
    // Both double spaces belong to the recorded text.
    EXPECT_EQ(rows[2].err, folder.path() + QStringLiteral("/missing.sql  DOESN'T  EXISTS !"));
    EXPECT_EQ(rows[3].stat, QStringLiteral("X"));
    EXPECT_EQ(rows[4].err, QStringLiteral("NO ERRORS"));
    // The block inserts 2 before the last row inserts 1; the ids come back sorted.
    EXPECT_EQ(ids(QStringLiteral("s_thread")), QStringLiteral("1,2"));
}

TEST_F(ScriptRunnerTest, FiltersSelectRowsByTextStateAndError)
{
    loadText(QStringLiteral("select 'Alpha' from dual\n/\nselect 'beta' from dual\n/\nselect * from s_no_such_view\n/\n"),
             QStringLiteral("RUN_FILTERS"));
    runner.runAll(filter(QStringLiteral("RUN_FILTERS")), false);
    // Returns the counters that a filter selects. The filter is taken by value, so the changes to
    // f between the calls stay in the test.
    auto counters = [&](ScriptFilter f) {
        QList<qlonglong> c;
        for (const ScriptRow &r : runner.rows(f))
            c.append(r.counter);
        return c;
    };
    ScriptFilter f = filter(QStringLiteral("RUN_FILTERS"), QStringLiteral("A"));
    EXPECT_EQ(counters(f), (QList<qlonglong>{1, 2, 3}));
    // The text is matched without regard to case: aLPHA finds the row that holds 'Alpha'.
    f.filter = QStringLiteral("aLPHA");
    EXPECT_EQ(counters(f), (QList<qlonglong>{1}));
    // Here "A" means no filter on the text. The third statement has no letter a, so it would not
    // be found if "A" were searched for.
    f.filter = QStringLiteral("A");
    f.stat = QStringLiteral("E");
    EXPECT_EQ(counters(f), (QList<qlonglong>{3}));
    f.stat = QStringLiteral("A");
    // Only row 3 has failed, so the search in the error text and the search by state E both lead
    // to it.
    f.napaka = QStringLiteral("ORA-00942");
    EXPECT_EQ(counters(f), (QList<qlonglong>{3}));
    f.napaka = QStringLiteral("A");
    f.owner = QStringLiteral("FAKTUR");
    EXPECT_TRUE(counters(f).isEmpty());
    // A filter that would break pasted SQL is only a value.
    f.owner = QStringLiteral("*");
    // Pasted into a query, this text would make the condition true for every row. As a value it is
    // searched for as it stands, and no statement contains it.
    f.filter = QStringLiteral("' or 'x'='x");
    EXPECT_TRUE(counters(f).isEmpty());
}

TEST_F(ScriptRunnerTest, ForeignKeysThatReferToATableAreSwitched)
{
    // The child's key refers to the parent, so it is the key that #DISABLE# and #ENABLE# of the
    // parent must switch. The commit keeps the tables apart from the run that follows.
    ASSERT_NO_THROW({
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("create table s_parent (id number(10) primary key)"));
        q.execute();
        q.setSql(QStringLiteral("create table s_child (id number(10), parent_id number(10) constraint s_child_fk "
                                "references s_parent(id))"));
        q.execute();
        q.setSql(QStringLiteral("insert into s_parent values (1)"));
        q.execute();
        session.commit();
    });
    const QString status = QStringLiteral("select status from all_constraints where owner = 'TAVN' and constraint_name = 'S_CHILD_FK'");
    loadFile(QStringLiteral("fkeys.sql"), QStringLiteral("RUN_FKEYS"));
    QStringList seen;
    // The status is read in the callback, before the row runs, so each entry shows the effect of
    // the rows before it; the effect of the last row is checked after the run.
    const ScriptRunReport r = runner.runAll(filter(QStringLiteral("RUN_FKEYS")), true,
                                            [&](int, const ScriptRow &) { seen.append(value(status)); });
    EXPECT_EQ(r.failed, 0);
    // Before each row: enabled, disabled by the first row, enabled again after the last.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ENABLED"), QStringLiteral("DISABLED"), QStringLiteral("DISABLED")}));
    EXPECT_EQ(value(status), QStringLiteral("ENABLED"));
    for (const Row &row : storedRows(session, QStringLiteral("RUN_FKEYS"))) {
        EXPECT_EQ(row.stat, QStringLiteral("X"));
        EXPECT_TRUE(row.err.isEmpty()) << row.err.toStdString();
    }

    // executeStatement takes the text directly, without a stored row. The table may be given with
    // its owner or without, and in either case of letters.
    EXPECT_TRUE(runner.executeStatement(QStringLiteral("#DISABLE# TAVN.S_PARENT")).ok);
    EXPECT_EQ(value(status), QStringLiteral("DISABLED"));
    const ScriptOutcome on = runner.executeStatement(QStringLiteral("#ENABLE# s_parent"));
    EXPECT_EQ(on.stat, QStringLiteral("X"));
    EXPECT_EQ(value(status), QStringLiteral("ENABLED"));
    // A table without a primary key, or one nobody refers to, switches nothing and still ends in X.
    EXPECT_EQ(runner.executeStatement(QStringLiteral("#DISABLE# TAVN.S_CHILD")).stat, QStringLiteral("X"));
    // S_CHILD has a key of its own, but that one points to S_PARENT. Only keys that refer to the
    // named table are switched, so it stays enabled.
    EXPECT_EQ(value(status), QStringLiteral("ENABLED"));
}

TEST_F(ScriptRunnerTest, AKeyThatCannotBeSwitchedFailsItsRowWithTheOracleError)
{
    // Two tables refer to one parent. One has a table name and a key name with a space and mixed
    // case, which work in a statement only when quoted.
    ASSERT_NO_THROW({
        TOracleQuery q(&session);
        for (const char *sql : {"create table s_fk_parent (id number(10) primary key)",
                                "create table \"s_Fk Mixed\" (id number(10), parent_id number(10) "
                                "constraint \"fk Mixed\" references s_fk_parent(id))",
                                "create table s_fk_plain (parent_id number(10) constraint s_fk_plain_fk "
                                "references s_fk_parent(id))",
                                "insert into s_fk_parent values (1)"}) {
            q.setSql(QString::fromLatin1(sql));
            q.execute();
        }
        session.commit();
    });
    // Looks the key up by the name the dictionary shows, which is in upper case here: "fk Mixed"
    // is found as FK MIXED.
    auto status = [&](const char *key) {
        return value(QStringLiteral("select status from all_constraints where owner = 'TAVN' and constraint_name = '%1'")
                         .arg(QString::fromLatin1(key)));
    };
    // Keys whose names are no plain identifiers are switched too.
    const ScriptOutcome off = runner.executeStatement(QStringLiteral("#DISABLE# TAVN.S_FK_PARENT"));
    EXPECT_EQ(off.stat, QStringLiteral("X")) << off.err.toStdString();
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(status("FK MIXED"), QStringLiteral("DISABLED"));
    EXPECT_EQ(status("S_FK_PLAIN_FK"), QStringLiteral("DISABLED"));

    // An orphan row breaks one key: the row fails with the Oracle error, not tolerated, and
    // the other key is switched on all the same.
    ASSERT_NO_THROW({
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("insert into \"s_Fk Mixed\" values (1, 99)"));
        q.execute();
        session.commit();
    });
    loadText(QStringLiteral("#ENABLE# s_fk_parent\n/\n"), QStringLiteral("RUN_FK_ORPHAN"));
    const ScriptRunReport r = runner.runAll(filter(QStringLiteral("RUN_FK_ORPHAN")), true);
    // A key that cannot be enabled is no tolerated error, so it stops a run that breaks on errors.
    EXPECT_TRUE(r.stoppedOnError);
    const QList<Row> rows = storedRows(session, QStringLiteral("RUN_FK_ORPHAN"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].stat, QStringLiteral("E"));
    EXPECT_TRUE(rows[0].err.startsWith(QStringLiteral("ORA-02298"))) << rows[0].err.toStdString();
    // The error must name the key, since one #ENABLE# row may switch several.
    EXPECT_TRUE(rows[0].err.contains(QStringLiteral("FK MIXED"))) << rows[0].err.toStdString();
    EXPECT_EQ(status("FK MIXED"), QStringLiteral("DISABLED"));
    // The failure of one key must not end the switching, or the result would depend on the order
    // of the keys.
    EXPECT_EQ(status("S_FK_PLAIN_FK"), QStringLiteral("ENABLED"));
    EXPECT_EQ(runner.tally(QStringLiteral("RUN_FK_ORPHAN"), QStringLiteral("TAVN")).failed, 1);
}

TEST_F(ScriptRunnerTest, AStatementFileIsFoundByItsWholeName)
{
    // The folder name alone has 120 characters, so a file name cut at 100 would not be found.
    const QString sub = QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
    folder.write(sub + QStringLiteral("/create.sql"), "create table s_whole_name (id number(10))\r\n");
    const QString file = folder.path() + QLatin1Char('/') + sub + QStringLiteral("/create.sql");
    const ScriptOutcome o = runner.executeStatement(QStringLiteral("#PL/SQL# ") + file);
    EXPECT_EQ(o.stat, QStringLiteral("X")) << o.err.toStdString();
    // The count is 0 because the table is new. The query could not answer at all if the file had
    // not been run.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_whole_name")), QStringLiteral("0"));
}

} // namespace

// Words such as GLOBAL TEMPORARY, UNIQUE and FORCE are passed over, and PACKAGE BODY stays one
// type of two words. A plain name comes back in upper case as the dictionary holds it, a quoted
// one as written: t1 gives T1, "Mixed_Idx" stays. The owner is empty when the statement names
// none, and a statement that is no create leaves all fields empty.
TEST(ScriptRules, TheObjectACreateStatementMakes)
{
    struct {
        const char *statement;
        const char *type, *owner, *name;
        bool orReplace;
    } cases[] = {
        {"create table t1 (id number)", "TABLE", "", "T1", false},
        {"CREATE GLOBAL TEMPORARY TABLE tavn.tmp_x (a number)", "TABLE", "TAVN", "TMP_X", false},
        {"create unique index \"Mixed_Idx\" on t1(id)", "INDEX", "", "Mixed_Idx", false},
        {"create or replace package body faktur.pck is end;", "PACKAGE BODY", "FAKTUR", "PCK", true},
        {"Create Or Replace Force View v_x as select 1 a from dual", "VIEW", "", "V_X", true},
        {"create sequence s_seq", "SEQUENCE", "", "S_SEQ", false},
        {"insert into t1 values (1)", "", "", "", false},
        {"alter table t1 add (b number)", "", "", "", false},
    };
    for (const auto &c : cases) {
        const CreatedObject o = ScriptRunner::createdObject(QString::fromLatin1(c.statement));
        EXPECT_EQ(o.type, QLatin1String(c.type)) << c.statement;
        EXPECT_EQ(o.owner, QLatin1String(c.owner)) << c.statement;
        EXPECT_EQ(o.name, QLatin1String(c.name)) << c.statement;
        EXPECT_EQ(o.orReplace, c.orReplace) << c.statement;
    }
    // Only a text with the start mark gives a time; an ordinary error text gives an empty one, so
    // a failed row is not mistaken for an interrupted one.
    EXPECT_EQ(ScriptRunner::startedAt(QStringLiteral("STARTED 13.12.2026 10:11:12")), QStringLiteral("13.12.2026 10:11:12"));
    EXPECT_TRUE(ScriptRunner::startedAt(QStringLiteral("ORA-00955: name is already used by an existing object")).isEmpty());
}

TEST_F(ScriptRunnerTest, ARowWhoseRunEndedBeforeItsStateIsRecognised)
{
    // A run marks a row's start with the statement; a run killed after a data definition
    // committed and before the row's state leaves the row in N with that mark.
    enum class Before { Nothing, ObjectMadeEarlier };
    enum class After { Nothing, ObjectMade };
    // An object made after the mark proves that the row ran, so it becomes X without running
    // again. If no object is there, the create is simply run. An object older than the mark proves
    // nothing, and an alter leaves no new object to look for, so both end in E. The drop of an
    // index is run again, and its error is tolerated.
    struct {
        const char *script;
        const char *statement;
        Before before;
        After after;
        const char *stat;
        const char *err; // the start of the row's error text after the rerun
    } cases[] = {
        {"INTR_MADE", "create table s_intr_made (id number)", Before::Nothing, After::ObjectMade, "X",
         "RUN BY THE INTERRUPTED RUN: CREATED TABLE TAVN.S_INTR_MADE "},
        {"INTR_NONE", "create table s_intr_none (id number)", Before::Nothing, After::Nothing, "X", ""},
        {"INTR_OLD", "create table s_intr_old (id number)", Before::ObjectMadeEarlier, After::Nothing, "E",
         "The run that started this row at "},
        {"INTR_ALTER", "alter table s_intr_made add (b number)", Before::Nothing, After::Nothing, "E",
         "The run that started this row at "},
        {"INTR_DROP", "drop index s_intr_no_such_idx", Before::Nothing, After::Nothing, "E", "ORA-01418"},
    };
    for (const auto &c : cases) {
        const QString script = QLatin1String(c.script);
        // The cases use the same table names and expect exactly two rows, so both the old rows and
        // the old tables go before each case.
        admin(QStringLiteral("delete from tavr_util.tavr_exs where script_name = '%1'").arg(script));
        admin(QStringLiteral("drop table if exists tavn.s_intr_made, tavn.s_intr_none, tavn.s_intr_old"));
        loadText(QLatin1String(c.statement) + QStringLiteral("\r\n/\r\nbegin null; end;\r\n/\r\n"), script);
        if (c.before == Before::ObjectMadeEarlier) {
            TOracleQuery make(&session);
            make.setSql(QLatin1String(c.statement));
            make.execute();
            // The dictionary keeps whole seconds: the start is marked once its second is later.
            const QString earlier = QStringLiteral("select count(*) from all_objects where object_name = 'S_INTR_OLD' "
                                                   "and created < sysdate");
            ASSERT_TRUE(QTest::qWaitFor([&] { return value(earlier) == u"1"; }, kConditionWaitMs));
        }
        TOracleQuery mark(&session);
        // Imitates what a run writes before it executes a row; the state stays N, so the next run
        // takes the row up.
        mark.setSql(QStringLiteral("update tavr_util.tavr_exs set script_err = 'STARTED ' || to_char(sysdate, "
                                   "'DD.MM.YYYY HH24:MI:SS') where script_name = :n and script_counter = 1"));
        mark.declareVariable(QStringLiteral("n"), otString);
        mark.setVariable(QStringLiteral("n"), script);
        mark.execute();
        // The mark is committed on its own, ahead of the create below, so it is in place whatever
        // becomes of the statement.
        session.commit();
        if (c.after == After::ObjectMade) {
            TOracleQuery make(&session);
            make.setSql(QLatin1String(c.statement));
            make.execute();
        }

        const ScriptRunReport r = runner.runAll(filter(script), true);
        const QList<Row> rows = storedRows(session, script);
        ASSERT_EQ(rows.size(), 2) << c.script;
        EXPECT_EQ(rows[0].stat, QLatin1String(c.stat)) << c.script << " " << rows[0].err.toStdString();
        // Only the start is compared, because the time that follows in these texts differs from
        // run to run.
        EXPECT_EQ(rows[0].err.left(int(qstrlen(c.err))), QLatin1String(c.err)) << c.script << " " << rows[0].err.toStdString();
        // A row that may have run stops the run; the one after it waits.
        const bool stops = QLatin1String(c.stat) == u"E" && !ScriptRunner::DopustnaNapaka(QLatin1String(c.statement));
        EXPECT_EQ(r.stoppedOnError, stops) << c.script;
        EXPECT_EQ(rows[1].stat, stops ? QStringLiteral("N") : QStringLiteral("X")) << c.script;
        if (stops) {
            EXPECT_TRUE(rows[0].err.contains(QStringLiteral("may have run"))) << c.script;
        }
    }
}
