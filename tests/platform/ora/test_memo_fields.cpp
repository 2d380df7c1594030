// Memo fields on the stand-in server: CLOB and LONG columns are read as memos, other text as
// strings, and a long memo goes through the dataset's cached updates whole.
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

class MemoFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oratest::logOn(session);
        static bool made = false;
        if (made)
            return;
        run(QStringLiteral("create table memo_doc (id number(10) primary key, body clob, nbody nclob, "
                           "note varchar2(20))"));
        run(QStringLiteral("create table memo_log (id number(10), txt long)"));
        run(QStringLiteral("create view memo_doc_v as select id, body from memo_doc"));
        run(QStringLiteral("insert into memo_doc values (1, 'first body', 'n1', 'first')"));
        run(QStringLiteral("insert into memo_doc values (2, 'second body  ', 'n2', 'second')"));
        run(QStringLiteral("insert into memo_log values (1, 'logged')"));
        session.commit();
        made = true;
    }
    void TearDown() override { session.rollback(); }

    void run(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }

    std::shared_ptr<ora::ResultSet> rowsOf(const QString &sql)
    {
        QList<ora::Variable> vars;
        return session.connection().execute(sql, vars).rows;
    }

    // A value as another session sees it (what was committed).
    static QString committed(const QString &sql)
    {
        TOracleSession other;
        oratest::logOn(other);
        return oratest::firstValue(other, sql, QStringLiteral("<no row>"));
    }

    TOracleSession session;
};

TEST_F(MemoFieldTest, DriverReadsLobAndLongColumnsAsMemosAndOtherTextAsStrings)
{
    struct Case {
        const char *sql;
        ora::FieldKind kind;
        const char *text;
    };
    const Case cases[] = {
        {"select body from memo_doc where id = 1", ora::FieldKind::Memo, "first body"},
        {"select nbody from memo_doc where id = 1", ora::FieldKind::Memo, "n1"},
        {"select txt from memo_log", ora::FieldKind::Memo, "logged"},
        {"select note from memo_doc where id = 1", ora::FieldKind::String, "first"},
        {"select note || '-x' from memo_doc where id = 1", ora::FieldKind::String, "first-x"},
        {"select to_char(id) from memo_doc where id = 1", ora::FieldKind::String, "1"},
        {"select body || '!' from memo_doc where id = 1", ora::FieldKind::String, "first body!"},
        {"select body from memo_doc where rownum < 5 order by id", ora::FieldKind::Memo, "first body"},
        {"select d.body from memo_doc d where rownum = 1", ora::FieldKind::Memo, "first body"},
        {"select * from (select body from memo_doc order by id) where rownum < 2", ora::FieldKind::Memo, "first body"},
        {"select rownum, body from memo_doc where id = 1", ora::FieldKind::Memo, "first body"},
        {"select body from memo_doc_v where id = 1", ora::FieldKind::Memo, "first body"},
        // The dictionary's names are text on the server, VARCHAR2 to Oracle.
        {"select table_name from user_tables where table_name = 'MEMO_DOC'", ora::FieldKind::String, "MEMO_DOC"},
        // A memo keeps its trailing blanks; a string loses them as Oracle's client trims them.
        {"select body from memo_doc where id = 2", ora::FieldKind::Memo, "second body  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const auto rows = rowsOf(QString::fromUtf8(c.sql));
        ASSERT_TRUE(rows);
        ASSERT_GE(rows->rowCount(), 1);
        const int col = rows->fieldCount() - 1;
        EXPECT_EQ(rows->fieldKind(col), c.kind);
        EXPECT_EQ(rows->text(0, col), QString::fromUtf8(c.text));
        EXPECT_EQ(rows->value(0, col).toString(), QString::fromUtf8(c.text));
    }
}

TEST_F(MemoFieldTest, PagedCursorReportsMemoKindEvenWithoutRows)
{
    QList<ora::Variable> vars;
    auto cursor = session.connection().openCursor(QStringLiteral("select id, body from memo_doc where id < 0"), vars);
    const auto rows = cursor->fetch(10);
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(rows->fieldKind(1), ora::FieldKind::Memo);
    cursor->close();
}

TEST_F(MemoFieldTest, LongTextIsWrittenAndReadWholeThroughCachedUpdates)
{
    QString longText;
    for (int i = 0; longText.size() <= 9000; ++i)
        longText += QStringLiteral("Vrstica %1: čšž ĆĐ € — 漢字\n").arg(i);
    longText += QStringLiteral("  ");

    TOracleDataSet ds(&session);
    ds.setCachedUpdates(true);
    ds.setSql(QStringLiteral("select rowid, d.* from memo_doc d order by id"));
    ds.open();
    const int body = ds.fieldIndex(QStringLiteral("BODY"));
    ASSERT_EQ(ds.fieldKind(body), ora::FieldKind::Memo);
    EXPECT_EQ(ds.fieldText(QStringLiteral("BODY")), QStringLiteral("first body"));
    EXPECT_EQ(ds.data(ds.index(0, body), Qt::DisplayRole).toString(), QStringLiteral("(MEMO)"));
    EXPECT_EQ(ds.data(ds.index(0, body), Qt::EditRole).toString(), QStringLiteral("first body"));

    ds.edit();
    ds.setFieldValue(QStringLiteral("BODY"), longText);
    ds.post();
    ds.append();
    ds.setFieldValue(QStringLiteral("ID"), 3);
    ds.setFieldValue(QStringLiteral("BODY"), longText + QStringLiteral("new"));
    ds.post();
    EXPECT_EQ(ds.fieldText(QStringLiteral("BODY")), longText + QStringLiteral("new"));
    ds.applyUpdates(true);

    EXPECT_EQ(committed(QStringLiteral("select body from memo_doc where id = 1")), longText);
    EXPECT_EQ(committed(QStringLiteral("select body from memo_doc where id = 3")), longText + QStringLiteral("new"));
    ds.first();
    EXPECT_EQ(ds.fieldText(QStringLiteral("BODY")), longText);

    ds.refresh();
    ds.first();
    EXPECT_EQ(ds.fieldValue(QStringLiteral("BODY")).toString(), longText);
    EXPECT_EQ(ds.data(ds.index(0, body), Qt::DisplayRole).toString(), QStringLiteral("(MEMO)"));
    ds.last();
    EXPECT_EQ(ds.fieldText(QStringLiteral("BODY")), longText + QStringLiteral("new"));

    // Cleared, the memo is NULL and its cell shows nothing.
    ds.edit();
    ds.setFieldValue(QStringLiteral("BODY"), QString());
    ds.post();
    ds.applyUpdates(true);
    EXPECT_EQ(committed(QStringLiteral("select nvl(body, '<null>') from memo_doc where id = 3")), QStringLiteral("<null>"));
    EXPECT_TRUE(ds.data(ds.index(ds.currentRow(), body), Qt::DisplayRole).toString().isEmpty());

    run(QStringLiteral("delete from memo_doc where id = 3"));
    run(QStringLiteral("update memo_doc set body = 'first body' where id = 1"));
    session.commit();
}

TEST_F(MemoFieldTest, QueryByExampleMatchesMemoTextWithLike)
{
    TOracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select id, body from memo_doc"));
    ds.open();
    ds.enterQBE();
    ds.setFieldValue(QStringLiteral("BODY"), QStringLiteral("sec%"));
    ds.executeQBE();
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldText(QStringLiteral("ID")), QStringLiteral("2"));
}

} // namespace
