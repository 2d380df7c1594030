// The query-backed dataset on the stand-in server: paged reading, posts by ROWID, cached
// updates, master/detail, query by example, errors, and the paged cursor across a commit.
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleDates.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <QSignalSpy>
#include <thread>
#include <gtest/gtest.h>

namespace {

// A table of 10,000 rows, a parent and a child table, made by the administrator.
void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.ds_big (id numeric(10) primary key, name varchar(20) not null, amount numeric(12,2),
                                  code varchar(10) unique, d timestamp(0));
        insert into tavn.ds_big select g, 'name ' || g, g / 4.0, 'C' || g, timestamp '2024-01-01' + g * interval '1 hour'
            from generate_series(1, 10000) g;
        create table tavn.ds_parent (id numeric(10) primary key, name varchar(20) not null,
                                     made_by varchar(10) default 'server');
        create table tavn.ds_cache (id numeric(10) primary key, name varchar(20) not null);
        insert into tavn.ds_cache values (1, 'one'), (2, 'two'), (3, 'three');
        alter table tavn.ds_cache owner to "TAVN";
        create table tavn.ds_child (id numeric(10) primary key, parent_id numeric(10) not null references tavn.ds_parent,
                                    note varchar(10));
        insert into tavn.ds_parent (id, name) values (1, 'one'), (2, 'two'), (3, 'three');
        insert into tavn.ds_child values (11, 1, 'a'), (12, 1, 'b'), (21, 2, 'c');
        alter table tavn.ds_big owner to "TAVN";
        alter table tavn.ds_parent owner to "TAVN";
        alter table tavn.ds_child owner to "TAVN";
    )SQL");
}

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::logOn(session);
    }
    void TearDown() override { session.rollback(); }

    // A value as another session sees it (what was committed).
    static QString committed(const QString &sql)
    {
        TOracleSession other;
        oratest::logOn(other);
        return oratest::firstValue(other, sql, QStringLiteral("<no row>"));
    }

    QString scalar(const QString &sql) { return oratest::firstValue(session, sql, QStringLiteral("<no row>")); }

    TOracleSession session;
};

TEST(OracleDates, ADateShowsItsTimeOfDayWhenItHasOne)
{
    const struct {
        QDateTime value;
        const char *format, *shown;
    } cases[] = {
        {QDateTime(QDate(2026, 2, 1), QTime(10, 11, 12)), "DD.MM.YYYY", "01.02.2026 10:11:12"},
        {QDateTime(QDate(2026, 2, 1), QTime(0, 0)), "DD.MM.YYYY", "01.02.2026"},
        {QDateTime(QDate(2026, 2, 1), QTime(0, 0, 1)), "DD.MM.YYYY", "01.02.2026 00:00:01"},
        // A format that shows the time keeps to itself.
        {QDateTime(QDate(2026, 2, 1), QTime(10, 11)), "DD.MM.YYYY HH24:MI", "01.02.2026 10:11"},
        {QDateTime(QDate(2026, 2, 1), QTime(0, 0)), "DD.MM.YYYY HH24:MI:SS", "01.02.2026 00:00:00"},
    };
    for (const auto &c : cases) {
        const QString format = QLatin1String(c.format);
        EXPECT_EQ(dateTimeDisplayText(c.value, format), QLatin1String(c.shown)) << c.shown;
        EXPECT_EQ(dateTimeFromDisplayText(QLatin1String(c.shown), format), c.value) << c.shown;
    }
    EXPECT_FALSE(dateTimeFromDisplayText(QStringLiteral("no date"), QStringLiteral("DD.MM.YYYY")).isValid());
}

TEST_F(DataSetTest, DatesWithTimesShowTheTimeOfDayOfTheirValues)
{
    const QString sql = QStringLiteral("select d from tavn.ds_big where id in (24, 25) order by id");
    TOracleDataSet plain(&session), timed(&session);
    timed.setDatesWithTimes(true);
    for (TOracleDataSet *ds : {&plain, &timed}) {
        ds->setSql(sql);
        ds->open();
        ASSERT_EQ(ds->recordCount(), 2);
    }
    EXPECT_EQ(plain.text(0, 0), "02.01.2024");
    EXPECT_EQ(plain.text(1, 0), "02.01.2024");
    EXPECT_EQ(timed.text(0, 0), "02.01.2024");
    EXPECT_EQ(timed.text(1, 0), "02.01.2024 01:00:00");
    EXPECT_EQ(timed.value(1, 0).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(1, 0)));

    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
    EXPECT_EQ(q.fieldDisplayText(0), "02.01.2024");
    q.next();
    EXPECT_EQ(q.fieldDisplayText(QStringLiteral("D")), "02.01.2024 01:00:00");
    EXPECT_EQ(q.field(0), "02.01.2024");
}

TEST_F(DataSetTest, OpeningReadOnAWorkerIsShownOnlyWhenAccepted)
{
    TOracleDataSet ds(&session);
    ds.setReadBuffer(100);
    ds.setSql(QStringLiteral("select id, name from ds_big where id > :n order by id"));
    ds.declareVariable(QStringLiteral("n"), otInteger);
    ds.setVariable(QStringLiteral("n"), 10);
    QSignalSpy resets(&ds, &QAbstractItemModel::modelReset);
    TOracleDataSet::Opening opening;
    std::thread worker([&] { opening = ds.readOpening(); });
    worker.join();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(ds.isActive());
    EXPECT_EQ(ds.rowCount(), 0);
    ds.showOpening(std::move(opening));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(ds.recordCount(), 100);
    EXPECT_EQ(ds.text(0, 0), QStringLiteral("11"));
    ds.fetchMore({});
    EXPECT_EQ(ds.recordCount(), 200);

    ds.close();
    ds.setSql(QStringLiteral("select id from ds_nothere"));
    ds.deleteVariables();
    std::thread failing([&] {
        try {
            ds.readOpening();
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.errorCode(), 942);
        }
    });
    failing.join();
    EXPECT_FALSE(ds.isActive());
    EXPECT_EQ(ds.errorLine(), 1);
}

TEST_F(DataSetTest, ReadsALargeTableInPagesAsItIsShown)
{
    TOracleDataSet ds(&session);
    ds.setReadBuffer(25);
    ds.setSql(QStringLiteral("select rowid, b.* from ds_big b order by id"));
    ds.open();
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.recordCount(), 25);
    EXPECT_FALSE(ds.allRowsFetched());
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_EQ(ds.fieldNames(), (QStringList{"ROWID", "ID", "NAME", "AMOUNT", "CODE", "D"}));
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex(QStringLiteral("ID"))), ora::FieldKind::Number);
    EXPECT_EQ(ds.fieldKind(ds.fieldIndex(QStringLiteral("D"))), ora::FieldKind::Date);

    // Moving past the rows read reads the next page only.
    EXPECT_EQ(ds.moveBy(30), 30);
    EXPECT_EQ(ds.recordCount(), 50);
    EXPECT_EQ(ds.fieldValue(QStringLiteral("ID")).toLongLong(), 31);
    EXPECT_EQ(ds.fieldText(QStringLiteral("AMOUNT")), QStringLiteral("7.75"));
    EXPECT_EQ(ds.fieldText(QStringLiteral("D")), QStringLiteral("02.01.2024"));
    EXPECT_EQ(ds.fieldValue(QStringLiteral("D")).toDateTime().date(), QDate(2024, 1, 2));
    ds.fetchMore();
    EXPECT_EQ(ds.rowCount(), 75);

    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.allRowsFetched());
    EXPECT_EQ(ds.recordCount(), 10000);
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("name 10000"));
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.currentRow(), 9999);
    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.fieldValue(QStringLiteral("ID")).toLongLong(), 1);
    ds.prior();
    EXPECT_TRUE(ds.bof());
    // Reading rows did not leave the session in a transaction.
    EXPECT_FALSE(session.inTransaction());
}

TEST_F(DataSetTest, QueryAllRecordsReadsEveryRowAtOpen)
{
    TOracleDataSet ds(&session);
    ds.setReadBuffer(25);
    ds.setQueryAllRecords(true);
    ds.setSql(QStringLiteral("select rowid, b.* from ds_big b order by id"));
    QSignalSpy inserted(&ds, &QAbstractItemModel::rowsInserted);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 10000);
    EXPECT_TRUE(ds.allRowsFetched());
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_EQ(ds.text(9999, ds.fieldIndex(QStringLiteral("NAME"))), QStringLiteral("name 10000"));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_FALSE(session.inTransaction());
    // Switched off, the next open reads the first page only.
    ds.setQueryAllRecords(false);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 25);
}

TEST_F(DataSetTest, ThePagedCursorGoesOnAfterACommitAndARollback)
{
    TOracleDataSet ds(&session);
    ds.setReadBuffer(10);
    ds.setSql(QStringLiteral("select id from ds_big where id <= :top order by id"));
    ds.declareVariable(QStringLiteral("top"), otInteger);
    ds.setVariable(QStringLiteral("top"), 35);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 10);
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("update ds_parent set name = name where id = 1"));
    q.execute();
    session.commit();
    ds.moveBy(15);
    session.rollback();
    ds.last();
    ASSERT_EQ(ds.recordCount(), 35);
    for (int r = 0; r < 35; ++r)
        EXPECT_EQ(ds.value(r, 0).toLongLong(), r + 1) << r;
}

TEST_F(DataSetTest, EditPostAndEditTheSameRowAgain)
{
    TOracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select rowid, b.id, b.name, b.amount from ds_big b where id between 5 and 9 order by id"));
    ds.open();
    ds.moveBy(2);
    ASSERT_EQ(ds.fieldValue(QStringLiteral("ID")).toLongLong(), 7);
    const QString rowid = ds.fieldText(QStringLiteral("ROWID"));
    QSignalSpy states(&ds, &TOracleDataSet::stateChanged);
    ds.edit();
    EXPECT_EQ(ds.state(), dsEdit);
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("first"));
    ds.post();
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(states.count(), 2);
    const QString rowid2 = ds.fieldText(QStringLiteral("ROWID"));
    EXPECT_NE(rowid2, rowid) << "the new ROWID is read back";
    EXPECT_EQ(scalar(QStringLiteral("select name from ds_big where id = 7")), QStringLiteral("first"));

    ds.edit();
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("second"));
    ds.setFieldValue(QStringLiteral("AMOUNT"), QStringLiteral("12.5"));
    ds.post();
    EXPECT_EQ(scalar(QStringLiteral("select name from ds_big where id = 7")), QStringLiteral("second"));
    EXPECT_EQ(scalar(QStringLiteral("select amount from ds_big where id = 7")), QStringLiteral("12.5"));
    EXPECT_EQ(ds.fieldText(QStringLiteral("AMOUNT")), QStringLiteral("12.5"));
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_TRUE(session.inTransaction());
    // Nothing is committed by a post.
    EXPECT_EQ(committed(QStringLiteral("select name from ds_big where id = 7")), QStringLiteral("name 7"));
}

TEST_F(DataSetTest, InsertDeleteAndRecordRefresh)
{
    TOracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select p.*, p.rowid from ds_parent p order by id"));
    ds.open();
    ASSERT_EQ(ds.updatingTable(), QStringLiteral("ds_parent"));
    ds.last();
    ds.append();
    EXPECT_EQ(ds.state(), dsInsert);
    EXPECT_EQ(ds.recordCount(), 4);
    ds.setFieldValue(QStringLiteral("ID"), 4);
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("four"));
    ds.post();
    EXPECT_FALSE(ds.fieldText(QStringLiteral("ROWID")).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select name from ds_parent where id = 4")), QStringLiteral("four"));

    // The post read the row back with what the server filled in.
    EXPECT_EQ(ds.fieldText(QStringLiteral("MADE_BY")), QStringLiteral("server"));
    ds.refreshRecord();
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("four"));

    // A row another statement changed since it was read is not deleted over that change.
    ds.first();
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("update ds_parent set name = 'ONE' where id = 1"));
    q.execute();
    try {
        ds.deleteRecord();
        FAIL() << "deleted a changed row";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Record has been changed by another user"));
    }
    EXPECT_EQ(ds.recordCount(), 4);
    ds.refresh();
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("ONE"));
    ds.last();

    // Inserting and cancelling leaves nothing; deleting removes the row.
    ds.insert();
    EXPECT_EQ(ds.recordCount(), 5);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.state(), dsBrowse);
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ds_parent where id = 4")), QStringLiteral("0"));
}

TEST_F(DataSetTest, CachedUpdatesAreKeptUntilAppliedOrCancelled)
{
    TOracleDataSet ds(&session);
    ds.setCachedUpdates(true);
    ds.setSql(QStringLiteral("select rowid, p.* from ds_cache p order by id"));
    ds.open();
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.text(r, ds.fieldIndex(QStringLiteral("NAME")));
        return out;
    };
    const QStringList before = names();
    ASSERT_EQ(before, (QStringList{"one", "two", "three"}));

    ds.edit();
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("ONE"));
    ds.post();
    ds.next();
    ds.next();
    ds.deleteRecord();
    ds.append();
    ds.setFieldValue(QStringLiteral("ID"), 9);
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("nine"));
    ds.post();
    EXPECT_TRUE(ds.updatesPending());
    EXPECT_EQ(names(), (QStringList{"ONE", "two", "nine"}));
    EXPECT_FALSE(session.inTransaction()) << "nothing was written yet";

    ds.cancelUpdates();
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(names(), before);

    ds.first();
    ds.edit();
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("ONE"));
    ds.post();
    ds.last();
    ds.deleteRecord();
    ds.append();
    ds.setFieldValue(QStringLiteral("ID"), 9);
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("nine"));
    ds.post();
    ds.applyUpdates(true);
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(committed(QStringLiteral("select count(*) from ds_cache where (id = 1 and name = 'ONE') or "
                                       "(id = 2 and name = 'two') or (id = 9 and name = 'nine')")),
              QStringLiteral("3"));
    EXPECT_EQ(committed(QStringLiteral("select count(*) from ds_cache")), QStringLiteral("3"));
    EXPECT_FALSE(ds.text(2, ds.fieldIndex(QStringLiteral("ROWID"))).isEmpty());

    // A change that fails leaves every change pending and nothing written.
    ds.first();
    ds.edit();
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("uno"));
    ds.post();
    ds.append();
    ds.setFieldValue(QStringLiteral("ID"), 2);
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("dup"));
    ds.post();
    try {
        ds.applyUpdates(true);
        FAIL() << "a duplicate key was applied";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-00001"))) << e.message().toStdString();
    }
    EXPECT_TRUE(ds.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("select name from ds_cache where id = 1")), QStringLiteral("ONE"));
    ds.cancelUpdates();
    EXPECT_EQ(names(), (QStringList{"ONE", "two", "nine"}));
}

TEST_F(DataSetTest, ADetailFollowsItsMaster)
{
    TOracleDataSet master(&session), detail(&session);
    master.setSql(QStringLiteral("select rowid, p.* from ds_parent p order by id"));
    detail.setSql(QStringLiteral("select rowid, c.* from ds_child c where parent_id = :ID order by id"));
    detail.setMaster(&master);
    detail.setMasterFields(QStringLiteral("ID"));
    detail.setDetailFields(QStringLiteral("PARENT_ID"));
    master.open();
    ASSERT_TRUE(detail.isActive());
    auto ids = [&] {
        QStringList out;
        for (int r = 0; r < detail.recordCount(); ++r)
            out << detail.text(r, detail.fieldIndex(QStringLiteral("ID")));
        return out.join(u',');
    };
    EXPECT_EQ(ids(), QStringLiteral("11,12"));
    master.next();
    EXPECT_EQ(ids(), QStringLiteral("21"));
    master.next();
    EXPECT_EQ(ids(), QString());
    // A new detail row belongs to the current master row.
    detail.insert();
    EXPECT_EQ(detail.fieldText(QStringLiteral("PARENT_ID")), QStringLiteral("3"));
    detail.setFieldValue(QStringLiteral("ID"), 31);
    detail.post();
    master.first();
    master.last();
    EXPECT_EQ(ids(), QStringLiteral("31"));
    master.close();
    EXPECT_FALSE(detail.isActive());
}

TEST_F(DataSetTest, QueryByExampleNarrowsTheRows)
{
    TOracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select rowid, b.id, b.name, b.code from ds_big b order by id"));
    ds.open();
    ds.enterQBE();
    EXPECT_EQ(ds.state(), dsQBE);
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_TRUE(ds.flags(ds.index(0, 1)) & Qt::ItemIsEditable);
    struct Case {
        const char *field;
        const char *value;
        int rows;
        const char *firstId;
    } cases[] = {
        {"ID", ">9995", 5, "9996"},
        {"NAME", "name 777%", 11, "777"},
        {"CODE", "C123", 1, "123"},
        {"ID", "12%", 111, "12"},
        {"NAME", "nobody", 0, ""},
        {"NAME", "'; drop table ds_big; --", 0, ""},
    };
    for (const Case &c : cases) {
        ds.clearQBE();
        ds.enterQBE();
        ASSERT_TRUE(ds.setData(ds.index(0, ds.fieldIndex(QLatin1String(c.field))), QString::fromUtf8(c.value)));
        ds.executeQBE();
        ds.last();
        EXPECT_EQ(ds.recordCount(), c.rows) << c.field << " " << c.value;
        ds.first();
        EXPECT_EQ(ds.fieldText(QStringLiteral("ID")), QLatin1String(c.firstId)) << c.value;
    }
    // A condition the server rejects leaves the QBE row to be corrected.
    ds.clearQBE();
    ds.enterQBE();
    ds.setFieldValue(QStringLiteral("ID"), QStringLiteral("abc"));
    try {
        ds.executeQBE();
        FAIL() << "a number column took letters";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1722) << e.message().toStdString();
    }
    EXPECT_EQ(ds.state(), dsQBE);
    EXPECT_EQ(ds.fieldText(QStringLiteral("ID")), QStringLiteral("abc"));
    ds.setFieldValue(QStringLiteral("ID"), QString());
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("'; drop table ds_big; --"));
    ds.executeQBE();
    EXPECT_EQ(ds.recordCount(), 0);

    // The conditions stay for the next QBE row; clearing them shows every row again.
    ds.enterQBE();
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("'; drop table ds_big; --"));
    ds.cancel();
    ds.clearQBE();
    ds.last();
    EXPECT_EQ(ds.recordCount(), 10000);
}

TEST_F(DataSetTest, APostThatFailsStaysInEditWithTheOracleMessage)
{
    TOracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select rowid, b.id, b.name, b.code from ds_big b where id in (1, 2) order by id"));
    ds.open();
    struct Case {
        const char *field;
        QVariant value;
        int code;
    } cases[] = {
        {"NAME", QString(), 1400},
        {"CODE", QStringLiteral("C2"), 1},
        {"NAME", QStringLiteral("a name far too long for the column"), 12899},
    };
    for (const Case &c : cases) {
        ds.edit();
        ds.setFieldValue(QLatin1String(c.field), c.value);
        try {
            ds.post();
            FAIL() << "posted " << c.field;
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.errorCode(), c.code) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-%1").arg(c.code, 5, 10, QChar(u'0'))))
                << e.message().toStdString();
        }
        EXPECT_EQ(ds.state(), dsEdit);
        EXPECT_EQ(ds.fieldValue(QLatin1String(c.field)), c.value.toString().isEmpty() ? QVariant() : c.value);
        // Moving away posts first, so it fails the same way and stays.
        EXPECT_THROW(ds.next(), EOracleError);
        EXPECT_EQ(ds.currentRow(), 0);
        ds.cancel();
        EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("name 1"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select name || code from ds_big where id = 1")), QStringLiteral("name 1C1"));
}

TEST_F(DataSetTest, ErrorsCarryTheirPositionAndOtherStatementsRun)
{
    TOracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select id,\n  nonsense from ds_big"));
    try {
        ds.open();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 904) << e.message().toStdString();
    }
    EXPECT_FALSE(ds.isActive());
    EXPECT_EQ(ds.errorLine(), 2);
    EXPECT_EQ(ds.errorPosition(), 3);

    ds.setSql(QStringLiteral("update ds_big set amount = amount where id <= 3"));
    ds.open();
    EXPECT_EQ(ds.rowsProcessed(), 3);
    EXPECT_EQ(ds.fieldCount(), 0);
    EXPECT_EQ(ds.recordCount(), 0);

    // Without ROWID the rows cannot be changed.
    ds.setSql(QStringLiteral("select id, name from ds_big where id = 1"));
    ds.open();
    EXPECT_FALSE(ds.canModify());
    EXPECT_THROW(ds.edit(), EOracleError);
    EXPECT_FALSE(ds.flags(ds.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(DataSetTest, ASessionThatGoesAwayLeavesTheDataSetSafe)
{
    TOracleDataSet ds;
    {
        TOracleSession other;
        oratest::logOn(other);
        ds.setSession(&other);
        ds.setSql(QStringLiteral("select rowid, b.id, b.name from ds_big b order by id"));
        ds.open();
        ASSERT_FALSE(ds.allRowsFetched());
        other.logOff();
        // The cursor's connection is closed: reading on fails with Oracle's message.
        try {
            ds.last();
            FAIL() << "read on a closed session";
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.errorCode(), 3114) << e.message().toStdString();
        }
        oratest::logOn(other);
        ds.refresh();
        EXPECT_EQ(ds.recordCount(), 25);
    }
    // The session is gone while the dataset holds its cursor: the rows read stay readable,
    // reading on and posting fail with Oracle's message.
    ds.next();
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("name 2"));
    EXPECT_THROW(ds.last(), EOracleError);
    ds.edit();
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("lost"));
    EXPECT_THROW(ds.post(), EOracleError);
    EXPECT_EQ(ds.state(), dsEdit);
    ds.close();
    EXPECT_FALSE(ds.isActive());
}

} // namespace
