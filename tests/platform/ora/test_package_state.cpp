// The state of packages as Oracle keeps it for a session, through the access layer: the
// variables and constants of a package header and body keep their values from call to call,
// the body's initialisation part runs once at first use, DBMS_SESSION.RESET_PACKAGE forgets
// the state, and a package compiled again by another session discards it with ORA-04068 once.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using oratest::answer;

// A counter of the package body, as Oracle's documentation shows package state.
const char *const kCounterSpec = R"PLSQL(create or replace package pst_counter as
  function next_val return number;
end pst_counter;)PLSQL";
const char *const kCounterBody = R"PLSQL(create or replace package body pst_counter as
  g_priv number := 0;
  function next_val return number is
  begin
    g_priv := g_priv + 1;
    return g_priv;
  end;
end pst_counter;)PLSQL";

struct StateCase {
    const char *what;
    std::vector<const char *> units;
    std::vector<std::pair<const char *, const char *>> steps; // statement, Oracle's answer
};

class PackageStateTest : public ::testing::TestWithParam<StateCase> {
protected:
    void SetUp() override { oratest::logOn(session); }
    TOracleSession session;
};

TEST_P(PackageStateTest, GivesOraclesAnswers)
{
    const StateCase &c = GetParam();
    for (const char *unit : c.units)
        ASSERT_EQ(answer(session, QString::fromUtf8(unit)), QString()) << unit;
    for (const auto &[statement, expected] : c.steps)
        EXPECT_EQ(answer(session, QString::fromUtf8(statement)).toStdString(), expected) << c.what << ": " << statement;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageStateTest,
    ::testing::Values(
        StateCase{"a body variable keeps its value from call to call",
                  {kCounterSpec, kCounterBody},
                  {{"begin :r := pst_counter.next_val || ',' || pst_counter.next_val || ',' || pst_counter.next_val; end;",
                    "1,2,3"},
                   {"begin :r := pst_counter.next_val; end;", "4"}}},
        StateCase{"a value put by one call is got by the next",
                  {"create or replace package pst_store as procedure put(p_v varchar2); function get return varchar2; "
                   "end pst_store;",
                   "create or replace package body pst_store as g_v varchar2(100); "
                   "procedure put(p_v varchar2) is begin g_v := p_v; end; "
                   "function get return varchar2 is begin return g_v; end; end pst_store;"},
                  {{"begin :r := nvl(pst_store.get, 'null'); end;", "null"},
                   {"begin pst_store.put('kept'); end;", ""},
                   {"begin :r := pst_store.get; end;", "kept"}}},
        StateCase{"a variable of the header is read and written from outside",
                  {"create or replace package pst_spec as g_n number := 1; end pst_spec;"},
                  {{"begin :r := pst_spec.g_n; end;", "1"},
                   {"begin pst_spec.g_n := 5; end;", ""},
                   {"begin :r := pst_spec.g_n + 1; end;", "6"}}},
        StateCase{"the initialisation part runs once, at first use",
                  {"create or replace package pst_init as function calls return number; end pst_init;",
                   "create or replace package body pst_init as g_calls number := 0; "
                   "function calls return number is begin return g_calls; end; "
                   "begin g_calls := g_calls + 100; end pst_init;"},
                  {{"begin :r := pst_init.calls; end;", "100"}, {"begin :r := pst_init.calls; end;", "100"}}},
        StateCase{"a constant uses the constants declared before it",
                  {"create or replace package pst_const as c1 constant varchar2(5) := 'ab'; "
                   "c2 constant varchar2(10) := c1 || 'cd'; end pst_const;"},
                  {{"begin :r := pst_const.c2; end;", "abcd"}}},
        StateCase{"a logging package keeps text, number, date and boolean variables",
                  {"create or replace package pst_log as g_level pls_integer := 2; procedure log(p_msg varchar2); "
                   "function last_msg return varchar2; function started return varchar2; end pst_log;",
                   "create or replace package body pst_log as g_last varchar2(4000); g_start date := sysdate; "
                   "g_on boolean := false; g_count pls_integer := 0; "
                   "procedure log(p_msg varchar2) is begin if g_on and g_level > 1 then g_count := g_count + 1; "
                   "g_last := g_count || ':' || p_msg; end if; end; "
                   "function last_msg return varchar2 is begin return g_last; end; "
                   "function started return varchar2 is begin return case when g_start <= sysdate then 'Y' else 'N' end; end; "
                   "begin g_on := true; end pst_log;"},
                  {{"begin pst_log.log('a'); pst_log.log('b'); :r := pst_log.last_msg || ' ' || pst_log.started; end;",
                    "2:b Y"},
                   {"begin pst_log.g_level := 1; pst_log.log('c'); :r := pst_log.last_msg; end;", "2:b"}}},
        StateCase{"a constant of the header is a parameter's default value in the body",
                  {"create or replace package pst_dflt as c_greeting constant varchar2(10) := 'hello'; "
                   "function greet(p_text varchar2 := c_greeting) return varchar2; end pst_dflt;",
                   "create or replace package body pst_dflt as function greet(p_text varchar2 := c_greeting) "
                   "return varchar2 is begin return p_text || '!'; end; end pst_dflt;"},
                  {{"begin :r := pst_dflt.greet; end;", "hello!"}, {"begin :r := pst_dflt.greet('hi'); end;", "hi!"}}},
        StateCase{"a member's own variable of the same name hides the package's",
                  {"create or replace package pst_hide as function inner_v return number; function outer_v return number; "
                   "end pst_hide;",
                   "create or replace package body pst_hide as g_v number := 10; "
                   "function inner_v return number is g_v number := 1; begin return g_v; end; "
                   "function outer_v return number is begin return g_v; end; end pst_hide;"},
                  {{"begin :r := pst_hide.inner_v || ',' || pst_hide.outer_v; end;", "1,10"}}},
        StateCase{"a record of a type the body declares keeps its fields",
                  {"create or replace package pst_rec as procedure set_name(p varchar2); procedure count_up; "
                   "function show return varchar2; end pst_rec;",
                   "create or replace package body pst_rec as type t_state is record (name varchar2(30), calls pls_integer); "
                   "g_state t_state; g_copy t_state; "
                   "procedure set_name(p varchar2) is begin g_state.name := p; end; "
                   "procedure count_up is begin g_state.calls := nvl(g_state.calls, 0) + 1; g_copy := g_state; end; "
                   "function show return varchar2 is begin return g_state.name || ':' || g_state.calls || ':' || g_copy.calls; "
                   "end; end pst_rec;"},
                  {{"begin pst_rec.set_name('x'); end;", ""},
                   {"begin pst_rec.count_up; end;", ""},
                   {"begin pst_rec.count_up; :r := pst_rec.show; end;", "x:2:2"},
                   {"begin dbms_session.reset_package; :r := pst_rec.show; end;", "::"}}},
        StateCase{"DBMS_SESSION.RESET_PACKAGE forgets the state",
                  {kCounterSpec, kCounterBody},
                  {{"begin :r := pst_counter.next_val || ',' || pst_counter.next_val; end;", "1,2"},
                   {"begin dbms_session.reset_package; end;", ""},
                   {"begin :r := pst_counter.next_val; end;", "1"}}}));

TEST(PackageStateSessions, ACompileByAnotherSessionDiscardsTheStateOnce)
{
    TOracleSession user, other;
    oratest::logOn(user);
    oratest::logOn(other);
    ASSERT_EQ(answer(user, QString::fromUtf8(kCounterSpec)), QString());
    ASSERT_EQ(answer(user, QString::fromUtf8(kCounterBody)), QString());
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pst_counter.next_val; end;")), QStringLiteral("1"));
    EXPECT_EQ(answer(other, QStringLiteral("begin :r := pst_counter.next_val; end;")), QStringLiteral("1"));
    EXPECT_EQ(answer(other, QStringLiteral("alter package pst_counter compile body")), QString());
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pst_counter.next_val; end;")), QStringLiteral("ORA-04068"));
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pst_counter.next_val; end;")), QStringLiteral("1"));
}

TEST(PackageStateSessions, TheStateOutlivesARollback)
{
    TOracleSession user;
    oratest::logOn(user);
    ASSERT_EQ(answer(user, QString::fromUtf8(kCounterSpec)), QString());
    ASSERT_EQ(answer(user, QString::fromUtf8(kCounterBody)), QString());
    answer(user, QStringLiteral("drop table pst_rows"));
    ASSERT_EQ(answer(user, QStringLiteral("create table pst_rows (n number)")), QString());
    EXPECT_EQ(answer(user, QStringLiteral("begin insert into pst_rows values (pst_counter.next_val); :r := sql%rowcount; end;")),
              QStringLiteral("1"));
    user.savepoint(QStringLiteral("before_second"));
    EXPECT_EQ(answer(user, QStringLiteral("begin insert into pst_rows values (pst_counter.next_val); :r := sql%rowcount; end;")),
              QStringLiteral("1"));
    user.rollbackToSavepoint(QStringLiteral("before_second"));
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pst_counter.next_val; end;")), QStringLiteral("3"));
    user.rollback();
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pst_counter.next_val; end;")), QStringLiteral("4"));
    EXPECT_EQ(oratest::firstValue(user, QStringLiteral("select count(*) from pst_rows")), QStringLiteral("0"));
}

} // namespace
