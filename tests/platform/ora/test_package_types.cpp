// What other units see of a package, through the access layer: the exceptions its header
// declares (with PRAGMA EXCEPTION_INIT) are raised and caught by the package's name in its
// body and by its callers, record types initialise the default values of their fields, and
// the body's own variables and the header's constants are refused with the PL/SQL compiler's
// errors where Oracle refuses them.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using oratest::answer;

// A package whose header declares exceptions, one of them Oracle's error of a division by zero.
const char *const kErrorsSpec = R"PLSQL(create or replace package ptp_err as
  e_bad exception;
  e_zero exception;
  pragma exception_init(e_zero, -1476);
  procedure fail(p number);
  function caught(p number) return varchar2;
end ptp_err;)PLSQL";
const char *const kErrorsBody = R"PLSQL(create or replace package body ptp_err as
  procedure fail(p number) is
    x number := 0;
  begin
    if p = 1 then
      raise e_bad;
    end if;
    x := 1 / x;
  end;
  function caught(p number) return varchar2 is
  begin
    fail(p);
    return 'none';
  exception
    when e_bad then
      return 'bad';
    when ptp_err.e_zero then
      return 'zero';
  end;
end ptp_err;)PLSQL";
// Another package that raises and catches them by the first package's name.
const char *const kCallerSpec = R"PLSQL(create or replace package ptp_caller as
  function run(p number) return varchar2;
end ptp_caller;)PLSQL";
const char *const kCallerBody = R"PLSQL(create or replace package body ptp_caller as
  function run(p number) return varchar2 is
  begin
    if p = 0 then
      raise ptp_err.e_bad;
    end if;
    ptp_err.fail(p);
    return 'none';
  exception
    when ptp_err.e_zero or ptp_err.e_bad then
      return 'caught ' || p;
  end;
end ptp_caller;)PLSQL";

// A package with a constant and a variable in its header and a variable of its body.
const char *const kPrivateSpec = R"PLSQL(create or replace package ptp_priv as
  c_max constant number := 10;
  g_pub number := 1;
  function total return number;
end ptp_priv;)PLSQL";
const char *const kPrivateBody = R"PLSQL(create or replace package body ptp_priv as
  g_priv number := 5;
  function total return number is
  begin
    g_priv := g_priv + 1;
    return g_priv + c_max + g_pub;
  end;
end ptp_priv;)PLSQL";

// A package header with record, collection and REF CURSOR types and variables of them.
const char *const kTypesSpec = R"PLSQL(create or replace package ptp_types as
  type t_rec is record (id number, name varchar2(30));
  type t_names is table of varchar2(30) index by pls_integer;
  type t_list is table of varchar2(30);
  type t_by_name is table of number index by varchar2(30);
  type t_cur is ref cursor;
  g_names t_names;
  g_rec t_rec;
  function upper_all(p t_list) return t_list;
  procedure add_name(p varchar2);
  function name_count return number;
  function open_names return t_cur;
end ptp_types;)PLSQL";
const char *const kTypesBody = R"PLSQL(create or replace package body ptp_types as
  function upper_all(p t_list) return t_list is
    r t_list := t_list();
  begin
    for i in 1 .. p.count loop
      r.extend;
      r(r.count) := upper(p(i));
    end loop;
    return r;
  end;
  procedure add_name(p varchar2) is
  begin
    g_names(g_names.count + 1) := p;
  end;
  function name_count return number is
  begin
    return g_names.count;
  end;
  function open_names return t_cur is
    c t_cur;
  begin
    open c for select 'a' from dual;
    return c;
  end;
end ptp_types;)PLSQL";

// A package header with cursors that its body opens, fetches and loops over.
const char *const kCursorSpec = R"PLSQL(create or replace package ptp_cur as
  cursor c_users is select username from all_users where username in ('TAVN', 'FAKTUR') order by 1;
  cursor c_tagged(p_tag varchar2) is select p_tag || '!' tagged from dual;
  function first_user return varchar2;
  function tagged(p varchar2) return varchar2;
  procedure open_users;
  function next_user return varchar2;
end ptp_cur;)PLSQL";
const char *const kCursorBody = R"PLSQL(create or replace package body ptp_cur as
  function first_user return varchar2 is
  begin
    for r in c_users loop
      return r.username;
    end loop;
    return null;
  end;
  function tagged(p varchar2) return varchar2 is
    v varchar2(30);
  begin
    open c_tagged(p);
    fetch c_tagged into v;
    close c_tagged;
    return v;
  end;
  procedure open_users is
  begin
    open c_users;
  end;
  function next_user return varchar2 is
    v varchar2(30);
  begin
    fetch c_users into v;
    return v;
  end;
end ptp_cur;)PLSQL";

// A package whose body names its own types and variable with the package's name.
const char *const kOwnNameSpec = R"PLSQL(create or replace package ptp_own as
  type t_pair is record (name varchar2(30), val varchar2(30));
  type t_pairs is table of t_pair index by binary_integer;
  g_none t_pairs;
  function joined(p_pairs in ptp_own.t_pairs default ptp_own.g_none) return varchar2;
  function sample return varchar2;
end ptp_own;)PLSQL";
const char *const kOwnNameBody = R"PLSQL(create or replace package body ptp_own as
  function joined(p_pairs in ptp_own.t_pairs default ptp_own.g_none) return varchar2 is
    l_out varchar2(200);
  begin
    for i in 1 .. p_pairs.count loop
      l_out := l_out || p_pairs(i).name || '=' || p_pairs(i).val || ';';
    end loop;
    return nvl(l_out, 'none');
  end;
  function sample return varchar2 is
    l_pairs ptp_own.t_pairs;
  begin
    l_pairs(1).name := 'a';
    l_pairs(1).val := '1';
    return joined(l_pairs) || joined();
  end;
end ptp_own;)PLSQL";

// Overloads whose parameters the server holds alike: one routine when they do the same.
const char *const kAlikeSpec = R"PLSQL(create or replace package ptp_alike as
  function show(p in timestamp with time zone) return varchar2;
  function show(p in timestamp with local time zone) return varchar2;
end ptp_alike;)PLSQL";
const char *const kAlikeSameBody = R"PLSQL(create or replace package body ptp_alike as
  function show(p in timestamp with time zone) return varchar2 as begin return to_char(p, 'YYYY'); end;
  function show(p in timestamp with local time zone) return varchar2 as begin return to_char(p, 'YYYY'); end;
end ptp_alike;)PLSQL";
const char *const kAlikeOtherBody = R"PLSQL(create or replace package body ptp_alike as
  function show(p in timestamp with time zone) return varchar2 as begin return 'tz'; end;
  function show(p in timestamp with local time zone) return varchar2 as begin return 'ltz'; end;
end ptp_alike;)PLSQL";

struct TypesCase {
    const char *what;
    std::vector<const char *> units;
    std::vector<std::pair<const char *, const char *>> steps; // statement, Oracle's answer
};

// The answer of answer(), and for an error of the PL/SQL compiler its PLS- code after it.
std::string compilerAnswer(TOracleSession &session, const char *sql)
{
    TOracleQuery q(&session);
    q.setSql(QString::fromUtf8(sql));
    const bool bind = q.sql().contains(QStringLiteral(":r"));
    if (bind)
        q.declareVariable(QStringLiteral("r"), otString);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        static const QRegularExpression pls(QStringLiteral("PLS-\\d{5}"));
        const QString code = pls.match(e.message()).captured(0);
        return QStringLiteral("ORA-%1").arg(e.errorCode(), 5, 10, QChar(u'0')).toStdString()
               + (code.isEmpty() ? std::string() : ' ' + code.toStdString());
    }
    return bind ? q.getVariable(QStringLiteral("r")).toString().toStdString() : std::string();
}

class PackageTypesTest : public ::testing::TestWithParam<TypesCase> {
protected:
    void SetUp() override { oratest::logOn(session); }
    TOracleSession session;
};

TEST_P(PackageTypesTest, GivesOraclesAnswers)
{
    const TypesCase &c = GetParam();
    for (const char *unit : c.units)
        ASSERT_EQ(answer(session, QString::fromUtf8(unit)), QString()) << unit;
    for (const auto &[statement, expected] : c.steps)
        EXPECT_EQ(compilerAnswer(session, statement), expected) << c.what << ": " << statement;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageTypesTest,
    ::testing::Values(
        TypesCase{"the body uses the cursors of its header; one stays open from call to call",
                  {kCursorSpec, kCursorBody},
                  {{"begin :r := ptp_cur.first_user || ',' || ptp_cur.tagged('x'); end;", "FAKTUR,x!"},
                   {"begin ptp_cur.open_users; :r := ptp_cur.next_user; :r := :r || ',' || ptp_cur.next_user; end;",
                    "FAKTUR,TAVN"},
                   {"begin ptp_cur.open_users; ptp_cur.open_users; end;", "ORA-06511"},
                   // the block's transaction has ended, and the cursor with it
                   {"begin ptp_cur.open_users; end;", ""},
                   {"begin :r := ptp_cur.next_user; end;", "ORA-01001"}}},
        TypesCase{"the body names the package's types and variables with the package's name",
                  {kOwnNameSpec, kOwnNameBody},
                  {{"begin :r := ptp_own.sample; end;", "a=1;none"}}},
        TypesCase{"overloads the server holds alike are one routine when they do the same, else refused",
                  {kAlikeSpec, kAlikeSameBody},
                  {{"begin :r := ptp_alike.show(timestamp '2024-05-01 10:00:00'); end;", "2024"},
                   {kAlikeOtherBody, "ORA-24344"},
                   {"begin select line || ':' || position || ' ' || text into :r from user_errors "
                    "where name = 'PTP_ALIKE' and type = 'PACKAGE BODY'; end;",
                    "3:70 PL/SQL: ORA-03001: unimplemented feature"}}},
        TypesCase{"an OUT parameter after parameters with default values starts NULL",
                  {"create or replace procedure ptp_out_last(p_a in number, p_b in varchar2 default 'b', "
                   "po_id out varchar2) is begin po_id := nvl(po_id, 'null') || ':' || p_a || p_b; end;"},
                  {{"declare v varchar2(30) := 'x'; begin ptp_out_last(1, po_id => v); :r := v; end;", "null:1b"},
                   {"declare v varchar2(30) := 'x'; begin ptp_out_last(2, 'c', v); :r := v; end;", "null:2c"}}},
        TypesCase{"USER_ARGUMENTS shows that OUT parameter as OUT and without a default",
                  {"create or replace procedure ptp_out_last(p_a in number, p_b in varchar2 default 'b', "
                   "po_id out varchar2) is begin po_id := nvl(po_id, 'null') || ':' || p_a || p_b; end;"},
                  {{"begin select listagg(argument_name || ' ' || in_out || ' ' || defaulted, ',') within group "
                    "(order by position) into :r from user_arguments where object_name = 'PTP_OUT_LAST'; end;",
                    "P_A IN N,P_B IN Y,PO_ID OUT N"}}},
        TypesCase{"an IN parameter without a default value after one with it is named by its callers",
                  {"create table ptp_in_rows (code varchar2(10))",
                   "create or replace function ptp_in_last(p_a in number default 1, p_b in ptp_in_rows.code%type, "
                   "p_c in number default 3) return varchar2 is begin return p_a || ':' || p_b || ':' || p_c; end;"},
                  {{"begin :r := ptp_in_last(p_b => 'x'); end;", "1:x:3"},
                   {"begin :r := ptp_in_last(2, 'y'); end;", "2:y:3"},
                   {"begin :r := ptp_in_last(p_c => 4, p_b => 'z', p_a => 5); end;", "5:z:4"},
                   {"begin select ptp_in_last(p_b => 'q') into :r from dual; end;", "1:q:3"},
                   {"begin :r := ptp_in_last(2); end;", "ORA-06550 PLS-00306"},
                   {"begin :r := ptp_in_last(p_a => 2, p_c => 1); end;", "ORA-06550 PLS-00306"},
                   {"begin select listagg(argument_name || ' ' || defaulted, ',') within group (order by position) "
                    "into :r from user_arguments where object_name = 'PTP_IN_LAST' and position > 0; end;",
                    "P_A Y,P_B N,P_C Y"},
                   {"drop table ptp_in_rows", ""}}},
        TypesCase{"in the body's SQL a column wins over a member of the package of its name",
                  {"create table ptp_col_rows (id number, flag varchar2(10), g_level number)",
                   "insert into ptp_col_rows values (1, 'column', 7)",
                   "create or replace package ptp_col as g_level number := 2; function flag return varchar2; "
                   "function read_flag return varchar2; function set_flags return varchar2; "
                   "function merge_flag return varchar2; function levels return varchar2; end ptp_col;",
                   "create or replace package body ptp_col as "
                   "function flag return varchar2 is begin return 'member'; end; "
                   "function read_flag return varchar2 is v varchar2(30); begin "
                   "select flag into v from ptp_col_rows where id = 1; return v || ',' || flag; end; "
                   "function set_flags return varchar2 is v varchar2(30); begin "
                   "update ptp_col_rows set flag = flag || '!' where id = 1 returning flag into v; return v; end; "
                   "function merge_flag return varchar2 is v varchar2(30); begin "
                   "merge into ptp_col_rows t using (select 1 id from dual) s on (t.id = s.id) "
                   "when matched then update set flag = 'merged'; select flag into v from ptp_col_rows; return v; end; "
                   "function levels return varchar2 is v varchar2(30); begin "
                   "select g_level || '/' || (select count(*) from dual where g_level = 2) into v from ptp_col_rows; "
                   "return v; end; "
                   "end ptp_col;"},
                  {{"begin :r := ptp_col.read_flag; end;", "column,member"},
                   {"begin :r := ptp_col.set_flags; end;", "column!"},
                   {"begin :r := ptp_col.merge_flag; end;", "merged"},
                   {"begin :r := ptp_col.levels; end;", "7/0"},
                   {"drop package ptp_col", ""},
                   {"drop table ptp_col_rows", ""}}},
        TypesCase{"a body's variable of a column's %TYPE keeps its value",
                  {"create table ptp_type_rows (code varchar2(10), amount number)",
                   "create or replace package ptp_typed as function next_code return varchar2; end ptp_typed;",
                   "create or replace package body ptp_typed as "
                   "c_code constant ptp_type_rows.code%type := 'K'; g_amount ptp_type_rows.amount%type := 1.5; "
                   "function next_code return varchar2 is begin g_amount := g_amount + 1; return c_code || g_amount; end; "
                   "end ptp_typed;"},
                  {{"begin :r := ptp_typed.next_code || ',' || ptp_typed.next_code; end;", "K2.5,K3.5"},
                   {"drop package ptp_typed", ""},
                   {"drop table ptp_type_rows", ""}}},
        TypesCase{"the body raises and catches the exceptions of its header",
                  {kErrorsSpec, kErrorsBody},
                  {{"begin :r := ptp_err.caught(1) || ',' || ptp_err.caught(2); end;", "bad,zero"}}},
        TypesCase{"a block catches the header's exceptions by the package's name",
                  {kErrorsSpec, kErrorsBody},
                  {{"begin ptp_err.fail(1); exception when ptp_err.e_zero then :r := 'zero'; "
                    "when ptp_err.e_bad then :r := 'bad'; end;",
                    "bad"},
                   {"begin ptp_err.fail(2); exception when ptp_err.e_zero then :r := 'zero'; end;", "zero"},
                   {"declare x number := 0; begin x := 1 / x; exception when ptp_err.e_zero then :r := 'init'; end;",
                    "init"},
                   {"begin raise ptp_err.e_bad; exception when ptp_err.e_bad then :r := 'raised'; end;", "raised"},
                   {"begin ptp_err.fail(1); end;", "ORA-06510"}}},
        TypesCase{"another package raises and catches them",
                  {kErrorsSpec, kErrorsBody, kCallerSpec, kCallerBody},
                  {{"begin :r := ptp_caller.run(0) || ',' || ptp_caller.run(1) || ',' || ptp_caller.run(2); end;",
                    "caught 0,caught 1,caught 2"}}},
        TypesCase{"a header that declares only exceptions",
                  {"create or replace package ptp_only as e_none exception; end ptp_only;"},
                  {{"begin raise ptp_only.e_none; exception when ptp_only.e_none then :r := 'none'; end;", "none"},
                   {"begin raise ptp_only.e_none; end;", "ORA-06510"}}},
        TypesCase{"the header's variables are named from outside, the body's are not",
                  {kPrivateSpec, kPrivateBody},
                  {{"begin :r := ptp_priv.total; end;", "17"},
                   {"begin ptp_priv.g_pub := 3; :r := ptp_priv.total || ',' || ptp_priv.c_max; end;", "20,10"},
                   {"begin :r := ptp_priv.g_priv; end;", "ORA-06550 PLS-00302"},
                   {"begin ptp_priv.g_priv := 1; end;", "ORA-06550 PLS-00302"},
                   {"begin ptp_priv.c_max := 1; end;", "ORA-06550 PLS-00363"},
                   {"begin :r := ptp_priv.total; end;", "21"}}},
        TypesCase{"a header's constant is no OUT argument",
                  {"create or replace package ptp_cout as c_n constant number := 1; procedure set_n(p_n out number); "
                   "end ptp_cout;",
                   "create or replace package body ptp_cout as procedure set_n(p_n out number) is begin p_n := 2; end; "
                   "end ptp_cout;"},
                  {{"begin ptp_cout.set_n(ptp_cout.c_n); end;", "ORA-06550 PLS-00363"},
                   {"begin :r := ptp_cout.c_n; end;", "1"}}},
        TypesCase{"a block declares variables of the header's types",
                  {kTypesSpec, kTypesBody},
                  {{"declare l ptp_types.t_list := ptp_types.t_list('a', 'b'); u ptp_types.t_list; "
                    "begin u := ptp_types.upper_all(l); :r := u.count || u(1) || u(2); end;",
                    "2AB"},
                   {"declare n ptp_types.t_names; begin n(5) := 'five'; n(2) := 'two'; "
                    ":r := n.count || ',' || n.first || ',' || n(n.last); end;",
                    "2,2,five"},
                   {"declare m ptp_types.t_by_name; begin m('b') := 2; m('a') := 1; :r := m.first || m('b'); end;", "a2"},
                   {"declare r ptp_types.t_rec; begin r.id := 1; r.name := 'one'; :r := r.id || r.name; end;", "1one"},
                   {"declare c ptp_types.t_cur; v varchar2(10); begin c := ptp_types.open_names; fetch c into v; "
                    "close c; :r := v; end;",
                    "a"}}},
        TypesCase{"a stored function names another package's types and variables",
                  {kTypesSpec, kTypesBody,
                   "create or replace function ptp_use return varchar2 is l ptp_types.t_list := ptp_types.t_list('x', 'y'); "
                   "n ptp_types.t_names; begin l := ptp_types.upper_all(l); n(4) := 'four'; ptp_types.g_names(1) := 'one'; "
                   "return l(2) || n(4) || ptp_types.g_names(1) || ptp_types.g_names.count; end;"},
                  {{"begin :r := ptp_use; end;", "Yfourone1"}}},
        TypesCase{"subtypes of the header and body serve its routines, variables and callers",
                  {"create or replace package ptp_sub as subtype t_code is varchar2(10); g_last t_code := 'none'; "
                   "function code(p t_code) return t_code; end ptp_sub;",
                   "create or replace package body ptp_sub as subtype t_small is pls_integer; g_calls t_small := 0; "
                   "function code(p t_code) return t_code is v t_code := 'ab'; begin g_calls := g_calls + 1; g_last := p; "
                   "return v || p || g_calls; end; end ptp_sub;"},
                  {{"declare v ptp_sub.t_code; begin v := ptp_sub.code('x'); v := ptp_sub.code('y'); :r := v || ptp_sub.g_last; "
                    "end;",
                    "aby2y"},
                   {"declare subtype t_flag is varchar2(1) not null; f t_flag := 'Y'; begin :r := f; end;", "Y"}}},
        TypesCase{"a subtype of a header variable's %TYPE has the variable's type and size",
                  {"create or replace package ptp_vsub as g_text_def varchar2(5); subtype t_text is g_text_def%type; "
                   "function twice(p t_text) return t_text; end ptp_vsub;",
                   "create or replace package body ptp_vsub as function twice(p t_text) return t_text is l t_text; "
                   "begin l := p || p; return l; end; end ptp_vsub;"},
                  {{"begin :r := ptp_vsub.twice('ab'); end;", "abab"},
                   {"declare v ptp_vsub.t_text; begin v := 'abcde'; :r := v; end;", "abcde"},
                   {"begin :r := ptp_vsub.twice('abc'); end;", "ORA-06502"},
                   {"declare v ptp_vsub.t_text; begin v := 'abcdef'; end;", "ORA-06502"}}},
        TypesCase{"a block reads and writes the header's collection and record variables",
                  {kTypesSpec, kTypesBody},
                  {{"begin ptp_types.g_names(3) := 'x'; ptp_types.add_name('y'); "
                    ":r := ptp_types.g_names.count || ptp_types.g_names(3) || ptp_types.name_count; end;",
                    "2x2"},
                   {"begin ptp_types.g_rec.id := 7; ptp_types.g_rec.name := 'seven'; end;", ""},
                   {"begin :r := ptp_types.g_rec.id || ptp_types.g_rec.name || ptp_types.g_names(2); end;", "7seveny"}}},
        TypesCase{"a record type's fields take their default values",
                  {},
                  {{"declare type t_r is record (a number := 1, b varchar2(10) default 'x', c date, "
                    "d number not null := 4); r t_r; begin :r := r.a || r.b || nvl(to_char(r.c), '-') || r.d; end;",
                    "1x-4"},
                   {"declare type t_r is record (a number := 1, b varchar2(10) default 'x'); r t_r; s t_r; "
                    "begin r.a := 2; s := r; :r := s.a || s.b; end;",
                    "2x"}}},
        TypesCase{"a member's record of a type of its package header takes the default values",
                  {"create or replace package ptp_rec as type t_opt is record (name varchar2(20) := 'anon', "
                   "tries pls_integer := 3); function describe return varchar2; end ptp_rec;",
                   "create or replace package body ptp_rec as function describe return varchar2 is o t_opt; "
                   "begin return o.name || '/' || o.tries; end; end ptp_rec;"},
                  {{"begin :r := ptp_rec.describe; end;", "anon/3"},
                   {"declare o ptp_rec.t_opt; begin o.tries := 5; :r := o.name || '/' || o.tries; end;", "anon/5"}}},
        TypesCase{"a record the package keeps starts with the default values",
                  {"create or replace package ptp_cfg as function show return varchar2; procedure set_level(p number); "
                   "end ptp_cfg;",
                   "create or replace package body ptp_cfg as type t_cfg is record (lvl pls_integer := 2, "
                   "tag varchar2(5) default 'log', note varchar2(10)); g_cfg t_cfg; "
                   "function show return varchar2 is begin return g_cfg.lvl || g_cfg.tag || nvl(g_cfg.note, '-'); end; "
                   "procedure set_level(p number) is begin g_cfg.lvl := p; end; end ptp_cfg;"},
                  {{"begin :r := ptp_cfg.show; end;", "2log-"},
                   {"begin ptp_cfg.set_level(5); :r := ptp_cfg.show; end;", "5log-"},
                   {"begin dbms_session.reset_package; :r := ptp_cfg.show; end;", "2log-"}}}));

// A call that two overloads of a package's member take alike names the member in its error.
TEST(PackageOverloads, TooManyDeclarationsNameTheMember)
{
    TOracleSession session;
    oratest::logOn(session);
    ASSERT_EQ(answer(session, QStringLiteral("create or replace package ptp_pick as function f(a number) return varchar2; "
                                             "function f(a number, b number default 1) return varchar2; end ptp_pick;")),
              QString());
    ASSERT_EQ(answer(session, QStringLiteral("create or replace package body ptp_pick as "
                                             "function f(a number) return varchar2 is begin return 'one'; end; "
                                             "function f(a number, b number default 1) return varchar2 is begin return 'two'; "
                                             "end; end ptp_pick;")),
              QString());
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin :r := ptp_pick.f(1, 2) || ptp_pick.f(1); end;"));
    q.declareVariable(QStringLiteral("r"), otString);
    try {
        q.execute();
        FAIL() << "the call was taken: " << q.getVariable(QStringLiteral("r")).toString().toStdString();
    } catch (const EOracleError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("too many declarations of 'F' match this call"))) << e.message().toStdString();
    }
}

} // namespace
