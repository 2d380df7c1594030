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

// A package whose header's variables are given to OUT and IN OUT parameters.
const char *const kOutSpec = R"PLSQL(create or replace package pst_out as
  g_n number;
  g_s varchar2(30) := 'a';
  procedure fill(p_n out number, p_s in out varchar2);
  procedure fail(p_n out number);
end pst_out;)PLSQL";
const char *const kOutBody = R"PLSQL(create or replace package body pst_out as
  procedure fill(p_n out number, p_s in out varchar2) is
  begin
    p_n := 42;
    p_s := p_s || '+';
  end;
  procedure fail(p_n out number) is
  begin
    p_n := 7;
    raise_application_error(-20001, 'not filled');
  end;
end pst_out;)PLSQL";

// A package whose routines take and give records of its header's record type, also as a
// field of another record type and as elements of a collection.
const char *const kRecSpec = R"PLSQL(create or replace package pst_prec as
  type t_rec is record (id number, name varchar2(30), d date);
  type t_outer is record (base t_rec, n number);
  type t_tab is table of t_rec index by pls_integer;
  g_rec t_rec;
  function make(p_id number) return t_rec;
  procedure show(r t_rec, s out varchar2);
  procedure bump(r in out t_rec);
  procedure fill(r out t_rec);
  function inside return varchar2;
  function names(p_tab t_tab) return varchar2;
  function outer_name(p_o t_outer) return varchar2;
  function loaded return varchar2;
end pst_prec;)PLSQL";
const char *const kRecBody = R"PLSQL(create or replace package body pst_prec as
  function make(p_id number) return t_rec is
    r t_rec;
  begin
    r.id := p_id;
    r.name := 'n' || p_id;
    r.d := date '2020-01-02';
    return r;
  end;
  procedure show(r t_rec, s out varchar2) is
  begin
    s := r.id || ':' || r.name || ':' || to_char(r.d, 'yyyy');
  end;
  procedure bump(r in out t_rec) is
  begin
    r.id := r.id + 1;
  end;
  procedure fill(r out t_rec) is
  begin
    r.id := 7;
    r.name := 'f';
  end;
  function inside return varchar2 is
    r t_rec;
    s1 varchar2(100);
    s2 varchar2(100);
  begin
    r := make(1);
    bump(r);
    show(r, s1);
    g_rec := make(20);
    bump(g_rec);
    show(g_rec, s2);
    return s1 || ' ' || s2;
  end;
  function names(p_tab t_tab) return varchar2 is
    s varchar2(100);
    i pls_integer := p_tab.first;
  begin
    while i is not null loop
      s := s || p_tab(i).name;
      i := p_tab.next(i);
    end loop;
    return s;
  end;
  function outer_name(p_o t_outer) return varchar2 is
  begin
    return p_o.base.name || p_o.n;
  end;
  function loaded return varchar2 is
    cursor c is select 2, 'c', date '2022-03-04' from dual;
    r t_rec;
    s1 varchar2(100);
    s2 varchar2(100);
  begin
    select 1, 'x', date '2021-01-01' into g_rec from dual;
    open c;
    fetch c into r;
    fetch c into r;
    close c;
    show(g_rec, s1);
    show(r, s2);
    return s1 || ' ' || s2;
  end;
end pst_prec;)PLSQL";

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
        StateCase{"a header's variables are OUT and IN OUT arguments, copied back only when the call succeeds",
                  {kOutSpec, kOutBody},
                  {{"begin pst_out.fill(pst_out.g_n, pst_out.g_s); :r := pst_out.g_n || pst_out.g_s; end;", "42a+"},
                   {"begin pst_out.fill(p_s => pst_out.g_s, p_n => pst_out.g_n); :r := pst_out.g_s; end;", "a++"},
                   {"begin pst_out.fail(pst_out.g_n); exception when others then :r := pst_out.g_n || ' ' || sqlcode; end;",
                    "42 -20001"}}},
        StateCase{"a header's variables are OUT and IN OUT arguments of procedures the block declares",
                  {kOutSpec, kOutBody},
                  {{"declare procedure p(x out number) is begin x := 5; end; begin p(pst_out.g_n); :r := pst_out.g_n; end;",
                    "5"},
                   {"declare procedure p(n number, x in out varchar2) is begin x := x || n; end; "
                    "begin pst_out.g_s := 'a'; p(x => pst_out.g_s, n => 1); p(2, pst_out.g_s); :r := pst_out.g_s; end;",
                    "a12"},
                   // a call that fails copies nothing back; what the procedure wrote around it stays
                   {"declare v number := 0; procedure p(x out number) is begin x := 9; v := 1; "
                    "raise_application_error(-20002, 'no'); end; "
                    "begin pst_out.g_n := 1; p(pst_out.g_n); exception when others then :r := pst_out.g_n || ' ' || v || ' ' || sqlcode; end;",
                    "1 1 -20002"}}},
        StateCase{"a body's routine gives its body variable to a procedure declared inside it",
                  {"create or replace package pst_local as function run return varchar2; end pst_local;",
                   "create or replace package body pst_local as g_n number := 1; "
                   "function run return varchar2 is procedure twice(x in out number) is begin x := x * 2; end; "
                   "begin twice(g_n); twice(g_n); return g_n; end; end pst_local;"},
                  {{"begin :r := pst_local.run || ',' || pst_local.run; end;", "4,16"}}},
        StateCase{"a header's variables are targets of SELECT INTO and EXECUTE IMMEDIATE INTO",
                  {kOutSpec, kOutBody},
                  {{"begin select 'sel', 3 into pst_out.g_s, pst_out.g_n from dual; :r := pst_out.g_s || pst_out.g_n; end;",
                    "sel3"},
                   {"begin execute immediate 'select 5 from dual' into pst_out.g_n; :r := pst_out.g_n * 2; end;", "10"},
                   // a FETCH that finds no row leaves its targets as they were
                   {"declare cursor c is select 'f', 1 from dual where 1 = 0; begin open c; "
                    "fetch c into pst_out.g_s, pst_out.g_n; close c; :r := pst_out.g_s || pst_out.g_n; end;",
                    "sel5"}}},
        StateCase{"a body builds its CLOB with DBMS_LOB.APPEND and a caller writes the header's",
                  {"create or replace package pst_lob as g_note clob; procedure add(p_text varchar2); "
                   "function text return clob; end pst_lob;",
                   "create or replace package body pst_lob as g_buf clob; "
                   "procedure add(p_text varchar2) is begin if g_buf is null then dbms_lob.createtemporary(g_buf, true); "
                   "end if; dbms_lob.append(g_buf, p_text); end; "
                   "function text return clob is begin return g_buf; end; end pst_lob;"},
                  {{"begin :r := nvl(pst_lob.text, 'null'); end;", "null"},
                   {"begin dbms_lob.createtemporary(pst_lob.g_note, true); "
                    ":r := case when pst_lob.g_note is null then 'null' else 'empty' end; end;",
                    "empty"},
                   {"begin pst_lob.add('ab'); pst_lob.add('cd'); :r := pst_lob.text || ':' || dbms_lob.getlength(pst_lob.text); end;",
                    "abcd:4"},
                   {"begin dbms_lob.createtemporary(pst_lob.g_note, true); dbms_lob.writeappend(pst_lob.g_note, 3, 'xyz'); "
                    "dbms_lob.append(pst_lob.g_note, pst_lob.text); :r := pst_lob.g_note; end;",
                    "xyzabcd"}}},
        StateCase{"a body gives its variables to its own OUT parameters and to SELECT and FETCH INTO",
                  {"create or replace package pst_into as procedure load; function show return varchar2; end pst_into;",
                   "create or replace package body pst_into as g_n number; g_cnt number := 0; g_name varchar2(30); "
                   "procedure next_n(p_n in out number) is begin p_n := nvl(p_n, 0) + 1; end; "
                   "procedure load is cursor c is select v from (select 'x1' v from dual union all select 'x2' from dual) "
                   "order by v; begin next_n(g_n); next_n(g_n); select count(*) into g_cnt from dual; "
                   "open c; fetch c into g_name; fetch c into g_name; fetch c into g_name; close c; end; "
                   "function show return varchar2 is begin return g_n || ':' || g_cnt || ':' || g_name; end; end pst_into;"},
                  {{"begin pst_into.load; :r := pst_into.show; end;", "2:1:x2"},
                   {"begin pst_into.load; :r := pst_into.show; end;", "4:1:x2"}}},
        StateCase{"a package's collections are IN OUT arguments, in the body and from outside",
                  {"create or replace package pst_coll as type t_tab is table of varchar2(10) index by pls_integer; "
                   "g_tab t_tab; procedure add(p_t in out t_tab, p_v varchar2); procedure add_own(p_v varchar2); "
                   "function cnt return number; end pst_coll;",
                   "create or replace package body pst_coll as g_priv t_tab; "
                   "procedure add(p_t in out t_tab, p_v varchar2) is begin p_t(nvl(p_t.last, 0) + 1) := p_v; end; "
                   "procedure add_own(p_v varchar2) is begin add(g_priv, p_v); add(g_tab, p_v); end; "
                   "function cnt return number is begin return g_priv.count * 10 + g_tab.count; end; end pst_coll;"},
                  {{"begin pst_coll.add_own('a'); pst_coll.add_own('b'); :r := pst_coll.cnt; end;", "22"},
                   {"begin pst_coll.add(pst_coll.g_tab, 'x'); :r := pst_coll.g_tab.count || pst_coll.g_tab(3) || pst_coll.cnt; end;",
                    "3x23"},
                   {"declare procedure add2(p_t in out pst_coll.t_tab, p_v varchar2) is begin p_t(nvl(p_t.last, 0) + 1) := p_v; end; "
                    "begin add2(pst_coll.g_tab, 'y'); :r := pst_coll.g_tab.count || pst_coll.g_tab(4); end;",
                    "4y"}}},
        StateCase{"a body gives another package's variable to its own IN OUT parameter",
                  {kOutSpec, kOutBody,
                   "create or replace package pst_other as procedure bump; end pst_other;",
                   "create or replace package body pst_other as procedure inc(p in out number) is begin p := nvl(p, 0) + 1; end; "
                   "procedure bump is begin inc(pst_out.g_n); end; end pst_other;"},
                  {{"begin pst_out.g_n := 4; pst_other.bump; pst_other.bump; :r := pst_out.g_n; end;", "6"}}},
        StateCase{"BULK COLLECT fills a package's collections, in the body and from outside",
                  {"create or replace package pst_bulk as type t_nums is table of number; g_nums t_nums; procedure load; "
                   "function total return number; end pst_bulk;",
                   "create or replace package body pst_bulk as g_priv t_nums; "
                   "procedure load is cursor c is select n from (select 1 n from dual union all select 2 from dual "
                   "union all select 3 from dual) order by n; "
                   "begin select n bulk collect into g_nums from (select 10 n from dual union all select 20 from dual); "
                   "open c; fetch c bulk collect into g_priv; close c; end; "
                   "function total return number is s number := 0; begin for i in 1 .. g_nums.count loop "
                   "s := s + g_nums(i); end loop; return s * 100 + g_priv.count; end; end pst_bulk;"},
                  {{"begin pst_bulk.load; :r := pst_bulk.total; end;", "3003"},
                   {"begin select 7 bulk collect into pst_bulk.g_nums from dual; "
                    ":r := pst_bulk.g_nums.count || ':' || pst_bulk.g_nums(1) || ':' || pst_bulk.total; end;",
                    "1:7:703"}}},
        StateCase{"records of the header's record type are passed to and returned from the package's routines",
                  {kRecSpec, kRecBody,
                   "create or replace procedure pst_prec_user(p_id number, s out varchar2) is r pst_prec.t_rec; "
                   "begin r := pst_prec.make(p_id); pst_prec.bump(r); pst_prec.show(r, s); end;"},
                  {{"declare r pst_prec.t_rec; s varchar2(100); begin r := pst_prec.make(4); pst_prec.bump(r); "
                    "pst_prec.show(r, s); :r := s; end;",
                    "5:n4:2020"},
                   {"begin pst_prec.g_rec := pst_prec.make(9); pst_prec.show(pst_prec.g_rec, :r); end;", "9:n9:2020"},
                   {"declare r pst_prec.t_rec; begin pst_prec.fill(r); :r := r.id || r.name || nvl(to_char(r.d), '-'); end;",
                    "7f-"},
                   {"begin :r := pst_prec.inside; end;", "2:n1:2020 21:n20:2020"},
                   {"begin :r := pst_prec.g_rec.id || pst_prec.g_rec.name; end;", "21n20"},
                   {"begin pst_prec_user(4, :r); end;", "5:n4:2020"}}},
        StateCase{"a record of the header's type is a field of another record and an element of a collection",
                  {kRecSpec, kRecBody},
                  {{"declare t pst_prec.t_tab; begin t(1) := pst_prec.make(1); t(5) := pst_prec.make(5); "
                    ":r := pst_prec.names(t) || t(5).name; end;",
                    "n1n5n5"},
                   {"declare o pst_prec.t_outer; r pst_prec.t_rec; begin r := pst_prec.make(3); o.base := r; o.n := 8; "
                    ":r := pst_prec.outer_name(o) || o.base.id; end;",
                    "n383"},
                   {"declare o pst_prec.t_outer; begin o.base := pst_prec.make(6); :r := o.base.name; end;", "n6"}}},
        StateCase{"routines and inner blocks of a block take, give and share records of the header's type",
                  {kRecSpec, kRecBody},
                  {{"declare r pst_prec.t_rec; "
                    "function label(p pst_prec.t_rec) return varchar2 is begin return p.name || '!'; end; "
                    "function twice(p pst_prec.t_rec) return pst_prec.t_rec is q pst_prec.t_rec := p; "
                    "begin q.id := q.id * 2; return q; end; "
                    "procedure up is begin r.id := r.id + 100; end; "
                    "begin r := pst_prec.make(2); r := twice(r); up; :r := label(r) || r.id; end;",
                    "n2!104"},
                   {"declare n number := 1; begin declare x pst_prec.t_rec; begin x := pst_prec.make(n + 2); "
                    "x.name := 'in'; pst_prec.show(x, :r); end; end;",
                    "3:in:2020"}}},
        StateCase{"a record of the header's type is a target of SELECT INTO and FETCH",
                  {kRecSpec, kRecBody},
                  // a FETCH that finds no row leaves its target as it was
                  {{"begin :r := pst_prec.loaded; end;", "1:x:2021 2:c:2022"},
                   {"begin select 1, 'a', date '2021-05-06' into pst_prec.g_rec from dual; "
                    "pst_prec.show(pst_prec.g_rec, :r); end;",
                    "1:a:2021"},
                   {"declare r pst_prec.t_rec; begin select 3, 'q', date '2019-01-01' into r from dual; "
                    "pst_prec.show(r, :r); end;",
                    "3:q:2019"},
                   {"declare cursor c is select 4, 'w', date '2018-01-01' from dual; begin open c; "
                    "fetch c into pst_prec.g_rec; fetch c into pst_prec.g_rec; close c; pst_prec.show(pst_prec.g_rec, :r); end;",
                    "4:w:2018"},
                   {"declare r pst_prec.t_rec; begin r := pst_prec.make(1); select 5, 'five' into r.id, r.name from dual; "
                    "pst_prec.show(r, :r); end;",
                    "5:five:2020"},
                   {"declare cursor c is select 6 from dual where 1 = 0; r pst_prec.t_rec; begin r := pst_prec.make(1); "
                    "open c; fetch c into r.id; close c; select 'x' into pst_prec.g_rec.name from dual; "
                    ":r := r.id || pst_prec.g_rec.name || pst_prec.g_rec.id; end;",
                    "1x4"}}},
        StateCase{"DBMS_SESSION.RESET_PACKAGE forgets the state",
                  {kCounterSpec, kCounterBody},
                  {{"begin :r := pst_counter.next_val || ',' || pst_counter.next_val; end;", "1,2"},
                   {"begin dbms_session.reset_package; end;", ""},
                   {"begin :r := pst_counter.next_val; end;", "1"}}}));

// A call given a record or collection where the routine takes another type: the block's
// declarations, the statement of the call (the fourth line of the block, where Oracle shows
// the error at the package's name), the member Oracle names.
struct WrongArgumentCase {
    const char *what;
    const char *declarations;
    const char *call;
    const char *member;
};

class PackageRecordArgumentTest : public ::testing::TestWithParam<WrongArgumentCase> {
protected:
    static void SetUpTestSuite() { oratest::createUnits(std::vector<const char *>{kRecSpec, kRecBody}); }
    void SetUp() override { oratest::logOn(session); }
    TOracleSession session;
};

TEST_P(PackageRecordArgumentTest, IsPls00306AtTheCall)
{
    const WrongArgumentCase &c = GetParam();
    const QString call = QString::fromUtf8(c.call);
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("declare\n  %1\nbegin\n  %2\nend;").arg(QString::fromUtf8(c.declarations), call));
    q.declareVariable(QStringLiteral("r"), otString);
    try {
        q.execute();
        FAIL() << c.what << ": the block ran";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 6550) << c.what;
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("line 4, column %1:\nPLS-00306: wrong number or types of arguments in call to '%2'")
                .arg(call.indexOf(QStringLiteral("pst_prec.")) + 3)
                .arg(QString::fromUtf8(c.member))))
            << c.what << ": " << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageRecordArgumentTest,
    ::testing::Values(
        WrongArgumentCase{"a record of a type the block declares", "type t_other is record (id number); o t_other;",
                          "pst_prec.show(o, :r);", "SHOW"},
        WrongArgumentCase{"a record of another record type of the package", "o pst_prec.t_outer;", "pst_prec.show(o, :r);",
                          "SHOW"},
        WrongArgumentCase{"a record of another type in named notation", "o pst_prec.t_outer;",
                          "pst_prec.show(s => :r, r => o);", "SHOW"},
        WrongArgumentCase{"a collection where a record is taken", "t pst_prec.t_tab;", "pst_prec.show(t, :r);", "SHOW"},
        WrongArgumentCase{"a record where a collection is taken", "o pst_prec.t_rec;", ":r := pst_prec.names(o);", "NAMES"},
        WrongArgumentCase{"more arguments than the procedure has", "n number;", "pst_prec.bump(1, 2);", "BUMP"}));

TEST(PackageRecordArguments, AUnitThatGivesARecordOfAnotherTypeIsInvalidWithPls00306)
{
    TOracleSession session;
    oratest::logOn(session);
    oratest::createUnits(std::vector<const char *>{kRecSpec, kRecBody});
    EXPECT_EQ(answer(session, QStringLiteral("create or replace procedure pst_prec_wrong(s out varchar2) is\n"
                                             "  type t_x is record (a number);\n  x t_x;\nbegin\n  pst_prec.show(x, s);\nend;")),
              QStringLiteral("ORA-24344"));
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select line || ',' || position || ' ' || text from user_errors "
                                                          "where name = 'PST_PREC_WRONG' and text like 'PLS%'")),
              QStringLiteral("5,3 PLS-00306: wrong number or types of arguments in call to 'SHOW'"));
}

TEST(PackageRecordArguments, RowsOfATableArePassedToAndReturnedFromThePackagesRoutines)
{
    TOracleSession session;
    oratest::logOn(session);
    answer(session, QStringLiteral("drop table pst_rec_rows"));
    ASSERT_EQ(answer(session, QStringLiteral("create table pst_rec_rows (id number, name varchar2(30))")), QString());
    ASSERT_EQ(answer(session, QStringLiteral("insert into pst_rec_rows values (1, 'one')")), QString());
    oratest::createUnits(std::vector<const char *>{
        "create or replace package pst_rowt as function first_row return pst_rec_rows%rowtype; "
        "function show(p pst_rec_rows%rowtype) return varchar2; end pst_rowt;",
        "create or replace package body pst_rowt as function first_row return pst_rec_rows%rowtype is "
        "r pst_rec_rows%rowtype; begin select * into r from pst_rec_rows where id = 1; return r; end; "
        "function show(p pst_rec_rows%rowtype) return varchar2 is begin return p.id || p.name; end; end pst_rowt;"});
    EXPECT_EQ(answer(session, QStringLiteral("declare r pst_rec_rows%rowtype; begin r := pst_rowt.first_row; "
                                             ":r := pst_rowt.show(r) || r.name; end;")),
              QStringLiteral("1oneone"));
}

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
