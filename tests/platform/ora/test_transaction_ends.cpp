// COMMIT and ROLLBACK inside PL/SQL through the access layer: in an anonymous block, a stored
// or package routine, a dynamic block and a routine an autonomous one calls they end the
// caller's transaction as Oracle does, its work from before the block included. What the
// stand-in cannot end as Oracle would is refused with ORA-03001 and the transaction is rolled
// back; in a trigger a COMMIT is ORA-04092, in a function a query calls ORA-14552.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

using oratest::answer;

// Each string is one DDL statement and they run in array order, so what a unit needs stands before
// it: te_work before te_auto, the package before its body. te_work leaves the transaction open for
// a p_end other than 'C' or 'R'. The routines tag their rows differently, so the tags left in
// te_data show whose insert survived.
const char *const kUnits[] = {
    "create or replace procedure te_work(p_tag varchar2, p_end varchar2) is "
    "begin insert into te_data values (p_tag); "
    "if p_end = 'C' then commit; elsif p_end = 'R' then rollback; end if; end;",
    "create or replace procedure te_commit_then_fail is "
    "begin insert into te_data values ('own'); commit; raise_application_error(-20001, 'after the commit'); end;",
    "create or replace procedure te_rollback_then_fail is "
    "begin insert into te_data values ('own'); rollback; raise_application_error(-20002, 'after the rollback'); end;",
    "create or replace function te_commit_fn return number is "
    "begin insert into te_data values ('fn'); commit; return 1; end;",
    "create or replace package te_batch as procedure load(p_rows number); end te_batch;",
    "create or replace package body te_batch as procedure load(p_rows number) is begin "
    "for i in 1 .. p_rows loop insert into te_data values ('row' || i); commit; end loop; end; end te_batch;",
    "create or replace procedure te_auto is pragma autonomous_transaction; begin te_work('auto', 'C'); end;",
    "create or replace trigger te_watch_commit after insert on te_watch for each row begin commit; end;",
};

// One row of the parameterized test. The members are filled by position, so a new one in the
// middle shifts the values in each case below.
struct EndCase {
    const char *what;
    const char *call;     // run after the session inserted the row 'pre', not committed
    // Chosen to oppose the ending under test. After a COMMIT in the call the session rolls back,
    // so rows that remain were committed by the call; after a ROLLBACK it commits, so rows that
    // are missing were undone by the call.
    bool thenCommit;      // the session commits after the call (else it rolls back)
    // An empty string means the call succeeded, otherwise the bare code such as ORA-20002.
    const char *answer;   // Oracle's answer of the call
    // Tags in sorted order, joined by commas, or '-' for an empty table.
    const char *rows;     // what another session then reads from TE_DATA
};

// The tables and units are made once per suite and shared by its tests, while the sessions and the
// rows are fresh for each test.
class TransactionEnds : public ::testing::Test {
protected:
    // TransactionEndTest inherits this, so it runs again for that suite and has to cope with
    // tables that already exist.
    static void SetUpTestSuite()
    {
        TOracleSession owner;
        oratest::logOn(owner);
        // The answers are ignored because the tables don't exist on a first run.
        for (const char *ddl : {"drop table te_data", "drop table te_watch"})
            answer(owner, QString::fromUtf8(ddl));
        for (const char *ddl : {"create table te_data (tag varchar2(20))", "create table te_watch (id number)"})
            ASSERT_EQ(answer(owner, QString::fromUtf8(ddl)), QString()) << ddl;
        // Comes after the tables, since the trigger can't be created without te_watch and the
        // routines insert into te_data.
        oratest::createUnits(kUnits);
    }
    void SetUp() override
    {
        oratest::logOn(session);
        oratest::logOn(other);
        // Tests commit rows, so the leftovers are deleted and that delete is committed too;
        // otherwise the second session would still read them.
        ASSERT_EQ(answer(session, QStringLiteral("begin delete from te_data; commit; end;")), QString());
    }
    // Reads through the second session, which sees committed rows only. listagg over no rows gives
    // null, which nvl turns into '-'. The order by makes the text independent of the insert order.
    QString otherReads()
    {
        return oratest::firstValue(other, QStringLiteral("select nvl(listagg(tag, ',') within group (order by tag), '-') "
                                                         "from te_data"));
    }

    // The first runs the calls and holds the open transaction, the second only reads the outcome.
    TOracleSession session, other;
};

class TransactionEndTest : public TransactionEnds, public ::testing::WithParamInterface<EndCase> {
protected:
    // The base set-up has to run first: its block deletes all rows and commits, so a 'pre'
    // inserted earlier would be gone. Here 'pre' stays uncommitted when the test body starts.
    void SetUp() override
    {
        TransactionEnds::SetUp();
        ASSERT_EQ(answer(session, QStringLiteral("insert into te_data values ('pre')")), QString());
    }
};

TEST_P(TransactionEndTest, EndsTheTransactionAsOracleDoes)
{
    const EndCase &c = GetParam();
    EXPECT_EQ(answer(session, QString::fromUtf8(c.call)).toStdString(), c.answer) << c.what;
    // The transaction must be ended before the other session reads, so that whatever the call left
    // open is settled one way or the other.
    if (c.thenCommit)
        session.commit();
    else
        session.rollback();
    EXPECT_EQ(otherReads().toStdString(), c.rows) << c.what;
}

// For te_work('own', 'C') the call commits 'pre' and 'own', the session's rollback finds nothing
// to undo, and the other session reads "own,pre". The ORA-14552 and ORA-04092 cases fail just the
// statement, so 'pre' is still pending and the later commit keeps it. In the refused cases even
// that commit leaves "-", which shows the whole transaction was already rolled back. A commit
// followed by an error passes when a static call's caller handles it, but is refused in a dynamic
// block.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionEndTest,
    ::testing::Values(
        EndCase{"a procedure's COMMIT keeps the caller's earlier row", "begin te_work('own', 'C'); end;", false, "", "own,pre"},
        EndCase{"a procedure's ROLLBACK undoes the caller's earlier row", "begin te_work('own', 'R'); end;", true, "", "-"},
        EndCase{"a COMMIT of the block itself", "begin insert into te_data values ('blk'); commit; end;", false, "",
                "blk,pre"},
        EndCase{"a COMMIT in each round of a package routine's loop", "begin te_batch.load(3); end;", false, "",
                "pre,row1,row2,row3"},
        EndCase{"a function called in a PL/SQL expression commits", "declare x number; begin x := te_commit_fn; end;",
                false, "", "fn,pre"},
        EndCase{"a dynamic block commits",
                "begin execute immediate 'begin insert into te_data values (''dyn''); commit; end;'; end;", false, "",
                "dyn,pre"},
        EndCase{"a ROLLBACK in a handler undoes the block and what came before it",
                "begin insert into te_data values ('blk'); raise_application_error(-20003, 'x'); "
                "exception when others then rollback; end;",
                true, "", "-"},
        EndCase{"rows changed after the last COMMIT are committed with it",
                "begin te_work('a', 'C'); insert into te_data values ('b'); end;", false, "", "a,b,pre"},
        EndCase{"an ending with no change since the last one changes nothing",
                "begin insert into te_data values ('blk'); commit; rollback; end;", false, "", "blk,pre"},
        EndCase{"a ROLLBACK then an error that leaves the block undo the earlier row too",
                "begin te_rollback_then_fail; end;", true, "ORA-20002", "-"},
        EndCase{"a plain procedure's COMMIT ends an autonomous routine's transaction", "begin te_auto; end;", false, "",
                "auto"},
        EndCase{"a COMMIT in a function that a query calls", "select te_commit_fn from dual", true, "ORA-14552", "pre"},
        EndCase{"a COMMIT in a trigger", "insert into te_watch values (1)", true, "ORA-04092", "pre"},
        // One transaction of the server carries the whole block: what Oracle would keep of two
        // transactions that end apart is refused, and the transaction is rolled back.
        EndCase{"a ROLLBACK after a COMMIT of rows", "begin te_work('a', 'C'); te_work('b', 'R'); end;", true, "ORA-03001",
                "-"},
        EndCase{"a COMMIT after a ROLLBACK of rows",
                "begin te_work('a', 'R'); insert into te_data values ('log'); commit; end;", true, "ORA-03001", "-"},
        EndCase{"rows changed after the last ROLLBACK",
                "begin te_work('a', 'R'); insert into te_data values ('log'); end;", true, "ORA-03001", "-"},
        EndCase{"a procedure's COMMIT before its error that the caller handles",
                "begin te_commit_then_fail; exception when others then null; end;", false, "", "own,pre"},
        EndCase{"a COMMIT in a dynamic block that fails, the error handled",
                "begin execute immediate 'begin insert into te_data values (''dyn''); commit; "
                "raise_application_error(-20005, ''x''); end;'; exception when others then null; end;",
                true, "ORA-03001", "-"},
        EndCase{"a COMMIT then an error that leaves the block", "begin te_commit_then_fail; end;", true, "ORA-20001",
                "-"}));

// Uses the query class directly because the whole message matters here, not just the code.
TEST_F(TransactionEnds, AnErrorAfterACommitSaysTheCommittedRowsAreLost)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin te_commit_then_fail; end;"));
    try {
        q.execute();
        FAIL() << "the block succeeded";
    } catch (const EOracleError &e) {
        // The code is held without its sign: -20001 in the procedure is 20001 here.
        EXPECT_EQ(e.errorCode(), 20001);
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-20001: after the commit"))) << e.message().toStdString();
        // The leading newline requires the notice to start a line of its own, after the routine's
        // error.
        EXPECT_TRUE(e.message().contains(QStringLiteral("\nORA-03001: unimplemented feature"))) << e.message().toStdString();
        // Guards against the notice being added twice.
        EXPECT_EQ(e.message().count(QStringLiteral("ORA-03001")), 1) << e.message().toStdString();
    }
}

// The server's counts of changed rows run on over transactions until it reports them: a
// transaction that changed nothing before its ROLLBACK commits afterwards.
TEST_F(TransactionEnds, ARollbackWithNothingChangedBeforeItRightAfterAnotherTransaction)
{
    EXPECT_EQ(answer(session, QStringLiteral("begin insert into te_data values ('x'); commit; end;")), QString());
    // Has to follow the first block directly. If the insert of 'x' were counted as a change before
    // this rollback, the commit of 'log' would look like a COMMIT after a ROLLBACK of rows and be
    // refused with ORA-03001.
    EXPECT_EQ(answer(session, QStringLiteral("begin rollback; insert into te_data values ('log'); commit; end;")), QString());
    // Undoes 'log' unless the block really committed it.
    session.rollback();
    EXPECT_EQ(otherReads(), QStringLiteral("log,x"));
}

// A refusal must leave the session with no open transaction and ready for new work.
TEST_F(TransactionEnds, TheSessionGoesOnAfterARefusedEnding)
{
    EXPECT_EQ(answer(session, QStringLiteral("begin te_work('a', 'C'); te_work('b', 'R'); end;")), QStringLiteral("ORA-03001"));
    EXPECT_EQ(answer(session, QStringLiteral("insert into te_data values ('next')")), QString());
    // This COMMIT also keeps 'next', inserted by the statement before it, while 'a' and 'b' of the
    // refused block stay gone.
    EXPECT_EQ(answer(session, QStringLiteral("begin te_work('own', 'C'); end;")), QString());
    EXPECT_EQ(otherReads(), QStringLiteral("next,own"));
}

} // namespace
