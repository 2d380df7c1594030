// Functions with OUT and IN OUT parameters, stored and in packages: a call gives the function's
// value and the arguments its OUT values, which an error inside leaves as they were; SQL
// refuses such a function, as Oracle does.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using oratest::answer;

struct OutFunctionCase {
    const char *what;
    const char *block;    // sets :r, or fails
    const char *expected; // :r, or "ORA-nnnnn" of the error
};

void PrintTo(const OutFunctionCase &c, std::ostream *os)
{
    *os << c.what;
}

// The stored units the cases call.
const char *const kUnits[] = {
    "create or replace function of_concat(a number, b out varchar2) return number is "
    "begin b := 'x' || a; return a * 2; end;",
    R"PLSQL(create or replace function of_bump(n in out number, step number default 1) return varchar2 is
begin
  n := n + step;
  if n > 100 then
    raise_application_error(-20001, 'too big');
  end if;
  return 'now ' || n;
end;)PLSQL",
    R"PLSQL(create or replace function of_sign(a number, label out varchar2) return number is
begin
  if a < 0 then
    label := 'neg';
    return -1;
  elsif a = 0 then
    label := 'zero';
    return 0;
  end if;
  label := 'pos';
  return 1;
end;)PLSQL",
    "create or replace function of_wrap(a number) return varchar2 is s varchar2(10); "
    "begin return of_concat(a, s) || s; end;",
    "create or replace function of_local(a number) return varchar2 is s varchar2(10); "
    "function g(x number, y out varchar2) return number is begin y := 'g' || x; return x + 1; end; "
    "begin return g(a, s) || s; end;",
    R"PLSQL(create or replace package of_pk is
  function split(s varchar2, head out varchar2, tail out varchar2) return number;
  function twice(n number) return number;
end;)PLSQL",
    R"PLSQL(create or replace package body of_pk is
  function split(s varchar2, head out varchar2, tail out varchar2) return number is
    at_comma number := instr(s, ',');
  begin
    head := substr(s, 1, at_comma - 1);
    tail := substr(s, at_comma + 1);
    return at_comma;
  end;
  function twice(n number) return number is
    h varchar2(10);
    t varchar2(10);
    k number;
  begin
    k := split('a,b', h, t);
    return n * 2 + k + length(h || t);
  end;
end;)PLSQL",
};

class OutFunctionTest : public ::testing::TestWithParam<OutFunctionCase> {
protected:
    static void SetUpTestSuite() { oratest::createUnits(kUnits); }
    void SetUp() override { oratest::logOn(session); }
    TOracleSession session;
};

TEST_P(OutFunctionTest, GivesOraclesAnswers)
{
    const OutFunctionCase &c = GetParam();
    EXPECT_EQ(answer(session, QString::fromUtf8(c.block)).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutFunctionTest,
    ::testing::Values(
        OutFunctionCase{"a stored function gives its value and its OUT value",
                        "declare s varchar2(10); n number; begin n := of_concat(3, s); :r := n || s; end;", "6x3"},
        OutFunctionCase{"arguments by name, in another order",
                        "declare s varchar2(10); n number; begin n := of_concat(b => s, a => 4); :r := n || s; end;",
                        "8x4"},
        OutFunctionCase{"an IN OUT argument with the default of the next parameter",
                        "declare n number := 5; v varchar2(20); begin v := of_bump(n); :r := v || '/' || n; end;",
                        "now 6/6"},
        OutFunctionCase{"an IN OUT argument and an IN argument after it",
                        "declare n number := 5; v varchar2(20); begin v := of_bump(n, 10); :r := v || '/' || n; end;",
                        "now 15/15"},
        OutFunctionCase{"an error inside leaves the target and the IN OUT argument as they were",
                        "declare n number := 95; v varchar2(20) := 'old';\n"
                        "begin begin v := of_bump(n, 10); exception when others then v := v || sqlcode; end;\n"
                        ":r := v || '/' || n; end;",
                        "old-20001/95"},
        OutFunctionCase{"a RETURN inside IF ends the function with its OUT value set",
                        "declare l1 varchar2(5); l2 varchar2(5); l3 varchar2(5); n1 number; n2 number; n3 number;\n"
                        "begin n1 := of_sign(-7, l1); n2 := of_sign(0, l2); n3 := of_sign(7, l3);\n"
                        ":r := n1 || l1 || n2 || l2 || n3 || l3; end;",
                        "-1neg0zero1pos"},
        OutFunctionCase{"a package's function called from outside",
                        "declare h varchar2(10); t varchar2(10); n number;\n"
                        "begin n := of_pk.split('ab,cd', h, t); :r := n || h || '|' || t; end;",
                        "3ab|cd"},
        OutFunctionCase{"a package's function called by its sibling", "begin :r := of_pk.twice(5); end;", "14"},
        OutFunctionCase{"in an IF condition",
                        "declare s varchar2(10); begin if of_concat(3, s) > 5 then :r := 'big ' || s; end if; end;",
                        "big x3"},
        OutFunctionCase{"in a RETURN, its OUT value read after it", "begin :r := of_wrap(5); end;", "10x5"},
        OutFunctionCase{"in an assignment of a larger expression",
                        "declare s varchar2(10); n number; begin n := of_concat(3, s) + 1; :r := n || s; end;", "7x3"},
        OutFunctionCase{"after AND it runs when what comes before is TRUE",
                        "declare s varchar2(10); x number := 1;\n"
                        "begin if x > 0 and of_concat(3, s) > 5 then :r := 'big ' || s; end if; end;",
                        "big x3"},
        OutFunctionCase{"after AND it does not run when what comes before is FALSE",
                        "declare s varchar2(10) := 'none'; x number := 0;\n"
                        "begin if x > 0 and of_concat(3, s) > 5 then :r := 'big'; else :r := s; end if; end;",
                        "none"},
        OutFunctionCase{"after AND it runs when what comes before is NULL",
                        "declare s varchar2(10) := 'none'; x number;\n"
                        "begin if x > 0 and of_concat(3, s) > 5 then :r := 'big'; else :r := s; end if; end;",
                        "x3"},
        OutFunctionCase{"after OR it does not run when what comes before is TRUE",
                        "declare s varchar2(10) := 'none'; x number := 1;\n"
                        "begin if x > 0 or of_concat(3, s) > 5 then :r := 'yes ' || s; end if; end;",
                        "yes none"},
        OutFunctionCase{"after OR it runs when what comes before is FALSE",
                        "declare s varchar2(10) := 'none'; x number := 0;\n"
                        "begin if x > 0 or of_concat(3, s) > 5 then :r := 'yes ' || s; end if; end;",
                        "yes x3"},
        OutFunctionCase{"in parentheses after OR",
                        "declare s varchar2(10) := 'none'; x number := 1;\n"
                        "begin if not (x > 0) or (of_concat(3, s) > 5) then :r := 'yes ' || s; end if; end;",
                        "yes x3"},
        OutFunctionCase{"three operands: the evaluation stops at the first FALSE",
                        "declare s varchar2(10); t varchar2(10) := 'none';\n"
                        "begin if of_concat(1, s) > 0 and of_sign(-1, t) > 0 and of_concat(2, s) > 0 then :r := 'all';\n"
                        "else :r := s || t; end if; end;",
                        "x1neg"},
        OutFunctionCase{"a function of the block with an OUT parameter",
                        "declare s varchar2(10); n number;\n"
                        "  function f(a number, b out varchar2) return number is begin b := 'y' || a; return a; end;\n"
                        "begin n := f(1, s); :r := n || s; end;",
                        "1y1"},
        OutFunctionCase{"a function of the block that reads the block's variable, after AND",
                        "declare k number := 10; s varchar2(10);\n"
                        "  function f(a number, b out varchar2) return number is begin b := 'y' || (a + k); return a + k; end;\n"
                        "begin if k > 0 and f(1, s) > 5 then :r := s; end if; end;",
                        "y11"},
        OutFunctionCase{"a function declared inside a stored function, in its RETURN", "begin :r := of_local(5); end;", "6g5"},
        OutFunctionCase{"inside CASE, which may not run it, it is not given",
                        "declare s varchar2(10); x number := 1;\n"
                        "begin :r := case when x > 0 then of_concat(3, s) end; end;",
                        "ORA-03001"},
        OutFunctionCase{"in an ELSIF condition it runs when the IF's is not TRUE",
                        "declare s varchar2(10); x number := 1;\n"
                        "begin if x < 0 then :r := 'neg'; elsif of_concat(3, s) > 5 then :r := s; end if; end;",
                        "x3"},
        OutFunctionCase{"in an ELSIF condition it does not run when the IF's is TRUE",
                        "declare s varchar2(10) := 'none'; x number := -1;\n"
                        "begin if x < 0 then :r := 'neg ' || s; elsif x > 0 and of_concat(3, s) > 5 then :r := s;\n"
                        "elsif x = 0 then :r := 'zero'; else :r := 'else'; end if; end;",
                        "neg none"},
        OutFunctionCase{"after an ELSIF condition that is FALSE the ELSE runs",
                        "declare s varchar2(10); x number := 0;\n"
                        "begin if x < 0 then :r := 'neg'; elsif of_concat(x, s) > 5 then :r := 'big';\n"
                        "else if x = 0 then :r := 'else ' || s; end if; end if; end;",
                        "else x0"},
        OutFunctionCase{"in a WHILE condition it is not given",
                        "declare s varchar2(10); n number := 0;\n"
                        "begin while of_concat(n, s) < 4 loop n := n + 1; end loop; :r := n; end;",
                        "ORA-03001"},
        OutFunctionCase{"a function of the block that also writes the block's variable is not given",
                        "declare s varchar2(10); n number; k number := 0;\n"
                        "  function f(a number, b out varchar2) return number is begin k := a; b := 'y'; return a; end;\n"
                        "begin n := f(1, s); :r := n || s || k; end;",
                        "ORA-03001"}),
    [](const ::testing::TestParamInfo<OutFunctionCase> &param) { return "Case" + std::to_string(param.index); });

// The dictionary lists such a function under its own name, one row an argument: position 0 for
// its value, then each parameter with its mode.
TEST_F(OutFunctionTest, TheDictionaryListsTheirArguments)
{
    struct Case {
        const char *package, *function, *expected;
    };
    const Case cases[] = {
        {"-", "OF_CONCAT", "0:-:OUT:NUMBER:1 1:A:IN:NUMBER:2 2:B:OUT:VARCHAR2:3"},
        {"-", "OF_BUMP", "0:-:OUT:VARCHAR2:1 1:N:IN/OUT:NUMBER:2 2:STEP:IN:NUMBER:3"},
        {"OF_PK", "SPLIT", "0:-:OUT:NUMBER:1 1:S:IN:VARCHAR2:2 2:HEAD:OUT:VARCHAR2:3 3:TAIL:OUT:VARCHAR2:4"},
    };
    for (const Case &c : cases) {
        const QString sql = QStringLiteral(
                                "select listagg(position || ':' || nvl(argument_name, '-') || ':' || in_out || ':' || data_type "
                                "|| ':' || sequence, ' ') within group (order by position) from user_arguments "
                                "where nvl(package_name, '-') = '%1' and object_name = '%2'")
                                .arg(QLatin1StringView(c.package), QLatin1StringView(c.function));
        EXPECT_EQ(oratest::firstValue(session, sql).toStdString(), c.expected) << c.function;
    }
    // and no object of the stand-in's own beside it
    const std::pair<const char *, const char *> objects[] = {
        {"select count(*) from all_arguments where object_name like '%$$%'", "0"},
        {"select object_type || ' ' || status from user_objects where object_name = 'OF_CONCAT'", "FUNCTION VALID"},
        {"select count(*) from user_objects where object_name like '%$$%' "
         "or object_name like 'OF_CONCAT%' and object_name <> 'OF_CONCAT'",
         "0"},
    };
    for (const auto &[sql, expected] : objects)
        EXPECT_EQ(oratest::firstValue(session, QString::fromUtf8(sql)).toStdString(), expected) << sql;
}

// In SQL Oracle refuses a function with OUT parameters, naming it.
TEST_F(OutFunctionTest, SqlRefusesAFunctionWithOutArguments)
{
    for (const char *sql : {"select of_concat(3, 'x') from dual", "select of_pk.split('a,b', 'h', 't') from dual"}) {
        TOracleQuery q(&session);
        q.setSql(QString::fromUtf8(sql));
        try {
            q.execute();
            ADD_FAILURE() << sql << " ran";
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.errorCode(), 6572) << sql;
            EXPECT_TRUE(e.message().contains(QStringLiteral("has out arguments"))) << e.message().toStdString();
        }
    }
}

} // namespace
