// Routines with PRAGMA AUTONOMOUS_TRANSACTION through the access layer: their work commits on
// its own, outlives the caller's rollback and is seen at once by another session; they do not
// see the caller's uncommitted rows; one that ends with its transaction open rolls it back
// with ORA-06519, and one that waits for the caller's lock is Oracle's deadlock, ORA-00060.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using oratest::answer;

const char *const kUnits[] = {
    "create or replace procedure at_log_it(p_msg varchar2) is pragma autonomous_transaction; "
    "begin insert into at_log values (p_msg); commit; end;",
    "create or replace function at_next return number is pragma autonomous_transaction; v number; "
    "begin update at_counter set n = n + 1; select n into v from at_counter; commit; return v; end;",
    "create or replace function at_rows return number is pragma autonomous_transaction; v number; "
    "begin select count(*) into v from at_data; commit; return v; end;",
    "create or replace procedure at_left_open is pragma autonomous_transaction; "
    "begin insert into at_log values ('open'); end;",
    "create or replace procedure at_undone is pragma autonomous_transaction; "
    "begin insert into at_log values ('undone'); rollback; end;",
    "create or replace procedure at_failing is pragma autonomous_transaction; "
    "begin insert into at_log values ('failed'); raise_application_error(-20042, 'at failing'); commit; end;",
    "create or replace procedure at_double(p_in number, p_out out number, p_io in out varchar2) is "
    "pragma autonomous_transaction; begin p_out := p_in * 2; p_io := p_io || '!'; commit; end;",
    "create or replace procedure at_bump is pragma autonomous_transaction; "
    "begin update at_counter set n = n + 100; commit; end;",
    "create or replace procedure at_commit_then_rollback is pragma autonomous_transaction; "
    "begin insert into at_log values ('first'); commit; insert into at_log values ('second'); rollback; end;",
    "create or replace procedure at_rollback_then_commit is pragma autonomous_transaction; "
    "begin insert into at_log values ('first'); rollback; insert into at_log values ('second'); commit; end;",
    "create or replace procedure at_commit_twice is pragma autonomous_transaction; "
    "begin insert into at_log values ('first'); commit; rollback; insert into at_log values ('second'); commit; end;",
    "create or replace function at_logged return number is pragma autonomous_transaction; v number; "
    "begin select count(*) into v from at_log; return v; end;",
    "create or replace package at_logger as procedure log(p_msg varchar2); end at_logger;",
    "create or replace package body at_logger as "
    "procedure log(p_msg varchar2) is pragma autonomous_transaction; "
    "begin insert into at_log values ('pkg ' || p_msg); commit; end; end at_logger;",
    "create or replace procedure at_outer(p_msg varchar2) is "
    "  procedure write_it(p_text varchar2) is pragma autonomous_transaction; "
    "  begin insert into at_log values ('nested ' || p_text); commit; end; "
    "begin write_it(p_msg); end;",
    "create or replace trigger at_audit after insert on at_watch for each row "
    "declare pragma autonomous_transaction; begin insert into at_log values ('audit ' || :new.id); commit; end;",
};

struct AutonomousCase {
    const char *what;
    const char *call;     // run by the first session, which then rolls back
    const char *answer;   // Oracle's answer of the call
    const char *logRows;  // what another session then reads from AT_LOG
    const char *counter;  // and from AT_COUNTER
};

class AutonomousTest : public ::testing::TestWithParam<AutonomousCase> {
protected:
    static void SetUpTestSuite()
    {
        TOracleSession owner;
        oratest::logOn(owner);
        for (const char *ddl : {"drop table at_log", "drop table at_data", "drop table at_counter", "drop table at_watch"})
            answer(owner, QString::fromUtf8(ddl));
        for (const char *ddl : {"create table at_log (msg varchar2(100))", "create table at_data (id number)",
                                "create table at_counter (n number)", "create table at_watch (id number)"})
            ASSERT_EQ(answer(owner, QString::fromUtf8(ddl)), QString()) << ddl;
        for (const char *unit : kUnits)
            ASSERT_EQ(answer(owner, QString::fromUtf8(unit)), QString()) << unit;
    }
    void SetUp() override
    {
        oratest::logOn(session);
        oratest::logOn(other);
        ASSERT_EQ(answer(session, QStringLiteral("begin delete from at_log; delete from at_data; delete from at_counter; "
                                                 "insert into at_counter values (0); commit; end;")),
                  QString());
    }
    QString otherReads(const QString &sql) { return oratest::firstValue(other, sql); }

    TOracleSession session, other;
};

TEST_P(AutonomousTest, CommitsApartFromTheCaller)
{
    const AutonomousCase &c = GetParam();
    EXPECT_EQ(answer(session, QStringLiteral("insert into at_data values (1)")), QString());
    EXPECT_EQ(answer(session, QString::fromUtf8(c.call)).toStdString(), c.answer) << c.what;
    session.rollback();
    EXPECT_EQ(otherReads(QStringLiteral("select nvl(listagg(msg, ',') within group (order by msg), '-') from at_log"))
                  .toStdString(),
              c.logRows)
        << c.what;
    EXPECT_EQ(otherReads(QStringLiteral("select to_char(n) from at_counter")).toStdString(), c.counter) << c.what;
    EXPECT_EQ(otherReads(QStringLiteral("select count(*) from at_data")), QStringLiteral("0")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutonomousTest,
    ::testing::Values(
        AutonomousCase{"a logging procedure's row outlives the caller's rollback", "begin at_log_it('kept'); end;", "", "kept",
                       "0"},
        AutonomousCase{"a function called in a query commits its update", "select at_next || ',' || at_next from dual", "",
                       "-", "2"},
        AutonomousCase{"the autonomous part does not see the caller's uncommitted row", "begin :r := at_rows; end;", "0",
                       "-", "0"},
        AutonomousCase{"a routine that ends with its transaction open", "begin at_left_open; end;", "ORA-06519", "-", "0"},
        AutonomousCase{"one that changes nothing needs no COMMIT, also right after one that did",
                       "begin at_log_it('kept'); :r := at_logged; end;", "1", "kept", "0"},
        AutonomousCase{"its ROLLBACK undoes its own work", "begin at_undone; end;", "", "-", "0"},
        // Its work is one transaction of the second session: what Oracle would keep of two
        // transactions that end apart is refused rather than lost or kept against its word.
        AutonomousCase{"a ROLLBACK after a COMMIT of rows", "begin at_commit_then_rollback; end;", "ORA-03001", "-", "0"},
        AutonomousCase{"a COMMIT after a ROLLBACK of rows", "begin at_rollback_then_commit; end;", "ORA-03001", "-", "0"},
        AutonomousCase{"a ROLLBACK with nothing to undo keeps what was committed", "begin at_commit_twice; end;", "",
                       "first,second", "0"},
        AutonomousCase{"an error in it rolls back its work and reaches the caller", "begin at_failing; end;", "ORA-20042",
                       "-", "0"},
        AutonomousCase{"OUT and IN OUT parameters come back",
                       "declare o number; s varchar2(10) := 'hi'; begin at_double(21, o, s); :r := o || s; end;", "42hi!",
                       "-", "0"},
        AutonomousCase{"a package routine", "begin at_logger.log('a'); at_logger.log('b'); end;", "", "pkg a,pkg b", "0"},
        AutonomousCase{"a routine declared inside a stored procedure", "begin at_outer('x'); end;", "", "nested x", "0"},
        AutonomousCase{"a trigger's row outlives the rollback of the statement's row", "insert into at_watch values (7)", "",
                       "audit 7", "0"},
        AutonomousCase{"waiting for the caller's lock is a deadlock",
                       "begin update at_counter set n = n + 1; at_bump; end;", "ORA-00060", "-", "0"}));

TEST(AutonomousBlocks, ARoutineOfAnAnonymousBlockIsRefused)
{
    TOracleSession session;
    oratest::logOn(session);
    EXPECT_EQ(answer(session, QStringLiteral("declare procedure p is pragma autonomous_transaction; begin null; end; "
                                             "begin p; end;")),
              QStringLiteral("ORA-03001"));
}

} // namespace
