// The paged cursor of the access layer on the stand-in server: pages of any size, read ahead
// while the reader works, with other statements, commits and a second cursor in between.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

const int kRows = 1000;

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.pc_rows (id numeric(10) primary key, name varchar(20) not null);
        insert into tavn.pc_rows select g, 'row ' || g from generate_series(1, 1000) g;
        create table tavn.pc_note (id numeric(10) primary key, note varchar(20));
        insert into tavn.pc_note values (1, 'first');
        alter table tavn.pc_rows owner to "TAVN";
        alter table tavn.pc_note owner to "TAVN";
    )SQL");
}

class PagedCursorTest : public ::testing::Test {
public:
    void SetUp() override
    {
        createFixtures();
        oratest::logOn(session);
    }
    void TearDown() override { session.rollback(); }

    std::unique_ptr<ora::RowCursor> open(const QString &sql)
    {
        QList<ora::Variable> vars;
        return session.connection().openCursor(sql, vars);
    }

    void run(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }

    TOracleSession session;
};

// Appends the ids of a page to ids; returns the page's row count.
int take(ora::RowCursor &cursor, int count, QList<int> &ids)
{
    const std::shared_ptr<ora::ResultSet> page = cursor.fetch(count);
    for (int r = 0; r < page->rowCount(); ++r)
        ids << page->value(r, 0).toInt();
    return page->rowCount();
}

struct Step {
    int pageSize;                                // rows asked for (0: all that are left)
    std::function<void(PagedCursorTest &)> then; // what the session does before the next page
};

struct Case {
    const char *name;
    std::vector<Step> steps;
};

TEST_F(PagedCursorTest, EveryRowComesOnceInOrderWhateverHappensBetweenPages)
{
    const auto query = [](PagedCursorTest &t) { EXPECT_EQ(oratest::firstValue(t.session, "select note from pc_note"), "first"); };
    const auto commit = [](PagedCursorTest &t) { t.session.commit(); };
    const auto write = [](PagedCursorTest &t) { t.run(QStringLiteral("update pc_note set note = 'changed'")); };
    const auto rollback = [](PagedCursorTest &t) { t.session.rollback(); };
    const auto none = [](PagedCursorTest &) {};
    const std::vector<Case> cases{
        {"same size to the end", {{100, none}, {100, none}, {100, none}, {0, none}}},
        {"growing and shrinking", {{100, none}, {250, none}, {50, none}, {7, none}, {0, none}}},
        {"a page past the end", {{300, none}, {300, none}, {300, none}, {300, none}, {300, none}}},
        {"a query between pages", {{10, query}, {10, query}, {500, query}, {0, none}}},
        {"commits between pages", {{64, commit}, {30, commit}, {64, commit}, {0, none}}},
        {"a write, then its rollback", {{30, write}, {30, none}, {30, rollback}, {30, none}, {0, none}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cursor = open(QStringLiteral("select id from pc_rows order by id"));
        QList<int> ids;
        for (const Step &s : c.steps) {
            const int before = int(ids.size());
            const int got = take(*cursor, s.pageSize, ids);
            if (s.pageSize > 0) {
                EXPECT_EQ(got, qMin(s.pageSize, kRows - before));
            }
            s.then(*this);
        }
        ASSERT_EQ(ids.size(), kRows);
        for (int i = 0; i < kRows; ++i)
            ASSERT_EQ(ids[i], i + 1) << i;
        EXPECT_TRUE(cursor->atEnd());
        EXPECT_EQ(cursor->fetch(10)->rowCount(), 0);
        EXPECT_EQ(cursor->rowsProcessed(), kRows);
        EXPECT_EQ(oratest::firstValue(session, "select note from pc_note"), "first");
    }
    // Reading left no transaction behind.
    EXPECT_FALSE(session.inTransaction());
}

TEST_F(PagedCursorTest, TwoCursorsReadInTurns)
{
    const auto up = open(QStringLiteral("select id from pc_rows order by id"));
    const auto down = open(QStringLiteral("select id from pc_rows order by id desc"));
    QList<int> ups, downs;
    while (!up->atEnd() || !down->atEnd()) {
        take(*up, 90, ups);
        take(*down, 130, downs);
    }
    ASSERT_EQ(ups.size(), kRows);
    ASSERT_EQ(downs.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(ups[i], i + 1);
        ASSERT_EQ(downs[i], kRows - i);
    }
}

TEST_F(PagedCursorTest, ARowThatFailsIsReportedByThePageThatHoldsIt)
{
    // Row 150 divides by zero: the first page reads, the second fails.
    const auto cursor = open(QStringLiteral("select 100 / (id - 150) from pc_rows order by id"));
    QList<int> ids;
    EXPECT_EQ(take(*cursor, 100, ids), 100);
    // Another statement in between runs as usual, whatever became of the next page.
    EXPECT_EQ(oratest::firstValue(session, "select note from pc_note"), "first");
    run(QStringLiteral("update pc_note set note = 'kept'"));
    try {
        take(*cursor, 100, ids);
        FAIL() << "the page with row 150 was read";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1476) << e.message().toStdString();
    }
    EXPECT_TRUE(cursor->atEnd());
    EXPECT_EQ(cursor->fetch(100)->rowCount(), 0);
    // The session's own work is still there.
    EXPECT_EQ(oratest::firstValue(session, "select note from pc_note"), "kept");
    EXPECT_TRUE(session.inTransaction());
}

TEST_F(PagedCursorTest, ClosingACursorThatReadsAheadFreesTheSession)
{
    {
        const auto cursor = open(QStringLiteral("select id from pc_rows order by id"));
        QList<int> ids;
        take(*cursor, 10, ids);
        cursor->close();
        EXPECT_TRUE(cursor->atEnd());
        EXPECT_EQ(cursor->fetch(10)->rowCount(), 0);
    }
    {
        // Dropped without closing.
        const auto cursor = open(QStringLiteral("select id from pc_rows order by id"));
        QList<int> ids;
        take(*cursor, 10, ids);
    }
    run(QStringLiteral("update pc_note set note = 'after'"));
    session.commit();
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(oratest::firstValue(session, "select note from pc_note"), "after");
    run(QStringLiteral("update pc_note set note = 'first'"));
    session.commit();
}

} // namespace

namespace {

// The ids of the query's rows from its current row on.
QList<int> walk(TOracleQuery &q)
{
    QList<int> ids;
    for (; !q.eof(); q.next())
        ids << q.fieldValue(0).toInt();
    return ids;
}

QList<int> range(int from, int to)
{
    QList<int> ids;
    for (int i = from; i <= to; ++i)
        ids << i;
    return ids;
}

} // namespace

// A query with a read buffer reads its rows page by page and gives what a query without one
// gives: every row once, the count, the first row again, binds and errors.
TEST_F(PagedCursorTest, QueryWithAReadBufferGivesTheSameRows)
{
    const struct {
        int readBuffer;
        const char *sql;
        QList<int> ids;
    } cases[] = {
        {0, "select id from tavn.pc_rows order by id", range(1, kRows)},
        {7, "select id from tavn.pc_rows order by id", range(1, kRows)},
        {kRows, "select id from tavn.pc_rows order by id", range(1, kRows)},
        {3, "select id from tavn.pc_rows where id <= 6 order by id", range(1, 6)},
        {3, "select id from tavn.pc_rows where id < 0", {}},
        {3, "select id from tavn.pc_rows where id <= 5 order by id for update", range(1, 5)},
    };
    for (const auto &c : cases) {
        TOracleQuery q(&session);
        q.setReadBuffer(c.readBuffer);
        q.setSql(QString::fromLatin1(c.sql));
        q.execute();
        EXPECT_EQ(walk(q), c.ids) << c.readBuffer << ' ' << c.sql;
        EXPECT_EQ(q.rowsProcessed(), c.ids.size()) << c.sql;
        EXPECT_TRUE(q.eof());
        q.first();
        EXPECT_EQ(walk(q), c.ids) << "again: " << c.sql;
        q.first();
        EXPECT_EQ(q.rowCount(), c.ids.size()) << c.sql;
        EXPECT_EQ(walk(q), c.ids) << "after the count: " << c.sql;
    }

    // The count in the middle of the rows keeps the current row.
    TOracleQuery q(&session);
    q.setReadBuffer(10);
    q.setSql(QStringLiteral("select id, name from tavn.pc_rows where id > :od order by id"));
    q.declareVariable(QStringLiteral("od"), otInteger);
    q.setVariable(QStringLiteral("od"), 990);
    q.execute();
    for (int i = 0; i < 5; ++i)
        q.next();
    EXPECT_EQ(q.rowsProcessed(), 10);
    EXPECT_EQ(q.rowCount(), 10);
    EXPECT_EQ(q.field(QStringLiteral("NAME")), QStringLiteral("row 996"));
    EXPECT_EQ(walk(q), range(996, 1000));

    // Other statements and a commit between the pages.
    q.setVariable(QStringLiteral("od"), 0);
    q.execute();
    QList<int> ids;
    for (; !q.eof(); q.next()) {
        ids << q.fieldValue(0).toInt();
        if (ids.size() == 15) {
            run(QStringLiteral("update tavn.pc_note set note = 'page' where id = 1"));
            session.commit();
        }
    }
    EXPECT_EQ(ids, range(1, kRows));

    // A statement that is no query runs as before.
    TOracleQuery update(&session);
    update.setReadBuffer(10);
    update.setSql(QStringLiteral("update tavn.pc_rows set name = name where id <= 12"));
    update.execute();
    EXPECT_EQ(update.rowsProcessed(), 12);
    EXPECT_TRUE(update.eof());

    TOracleQuery wrong(&session);
    wrong.setReadBuffer(10);
    wrong.setSql(QStringLiteral("select id from tavn.no_such_table"));
    EXPECT_THROW(wrong.execute(), EOracleError);
    EXPECT_TRUE(wrong.eof());
}
