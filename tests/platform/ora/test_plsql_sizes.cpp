// The sizes of PL/SQL variables as Oracle checks them, through the access layer: VARCHAR2(n)
// counts bytes of the database's character set (AL32UTF8), VARCHAR2(n CHAR) and NVARCHAR2(n)
// characters, CHAR(n) is padded with blanks, NUMBER(p, s) rounds to its scale and refuses
// more digits, PLS_INTEGER overflows past 2147483647. The checks hold for every way a value
// reaches a variable (assignment, initial value, SELECT INTO, FETCH, OUT arguments, a routine
// declared inside), for the fields of records, %TYPE of a column or variable, subtypes,
// collection elements and the
// variables a package keeps; VALUE_ERROR catches what they refuse.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *const kBufferTooSmall = "ORA-06502: PL/SQL: numeric or value error: character string buffer too small";
const char *const kPrecisionTooLarge = "ORA-06502: PL/SQL: numeric or value error: number precision too large";
const char *const kNumericOverflow = "ORA-01426: numeric overflow";

// Runs a statement on the session: :r when the statement has it, else "", or the first line
// of the Oracle error it ends with.
std::string outcome(TOracleSession &session, const char *sql)
{
    TOracleQuery q(&session);
    q.setSql(QString::fromUtf8(sql));
    const bool bind = QString::fromUtf8(sql).contains(QStringLiteral(":r"));
    if (bind)
        q.declareVariable(QStringLiteral("r"), otString);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        return e.message().section(u'\n', 0, 0).toStdString();
    }
    return bind ? q.getVariable(QStringLiteral("r")).toString().toStdString() : std::string();
}

// The units the cases call: a procedure whose OUT parameter gets four characters, a table with
// a column of three, and a package that keeps values of a size in its header and body.
const char *const kUnits[] = {
    "create or replace procedure vsz_fill(p out varchar2) is begin p := 'abcd'; end;",
    "create or replace procedure vsz_local(p varchar2) is s varchar2(3); begin s := p; end;",
    "create or replace function vsz_round(p number) return number is n number(5,2); begin n := p; return n; end;",
    "create or replace package vsz_pkg as g_s varchar2(3); g_c char(5) := 'ab'; "
    "procedure set_n(p number); function get_n return number; procedure put(k pls_integer, v varchar2); end vsz_pkg;",
    "create or replace package body vsz_pkg as g_n number(5,2); "
    "type t_codes is table of varchar2(3) index by pls_integer; g_codes t_codes; "
    "procedure set_n(p number) is begin g_n := p; end; "
    "function get_n return number is begin return g_n; end; "
    "procedure put(k pls_integer, v varchar2) is begin g_codes(k) := v; end; end vsz_pkg;",
    "create or replace package vsz_bad as g_s varchar2(2) := 'abc'; end vsz_bad;",
};

class PlsqlSizes : public ::testing::TestWithParam<std::pair<const char *, const char *>> {
protected:
    void SetUp() override
    {
        static bool made = false;
        if (!made) {
            made = true;
            oratest::createUnits(kUnits);
            oratest::logOn(session);
            ASSERT_EQ(outcome(session, "create table vsz_t (c varchar2(3))"), "");
        } else {
            oratest::logOn(session);
        }
    }
    TOracleSession session;
};

TEST_P(PlsqlSizes, GivesOraclesAnswers)
{
    const auto &[block, expected] = GetParam();
    EXPECT_EQ(outcome(session, block), expected) << block;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PlsqlSizes,
    ::testing::Values(
        std::pair{"declare s varchar2(3); begin s := 'abcd'; end;", kBufferTooSmall},
        std::pair{"declare s varchar2(3); begin s := 'ab   '; end;", kBufferTooSmall},
        std::pair{"declare s varchar2(3 byte); begin s := 'abc'; :r := s; end;", "abc"},
        std::pair{"declare s varchar2(3 char) := 'abč'; begin :r := s; end;", "abč"},
        std::pair{"declare s varchar2(3) := 'abč'; begin :r := s; end;", kBufferTooSmall},
        std::pair{"declare s nvarchar2(3); begin s := 'čćž'; :r := s; end;", "čćž"},
        std::pair{"declare s constant varchar2(2) := 'abc'; begin null; end;", kBufferTooSmall},
        std::pair{"declare s varchar2(10); n number := 5; begin s := n / 2; :r := s; end;", "2.5"},
        std::pair{"declare s varchar2(3); n number := 1234; begin s := n; end;", kBufferTooSmall},
        std::pair{"declare n number(5,2); begin n := 3.14159; :r := n; end;", "3.14"},
        std::pair{"declare n number(3); begin n := 1234; end;", kPrecisionTooLarge},
        std::pair{"declare n number(3); begin n := 12.5; :r := n; end;", "13"},
        std::pair{"declare n number(2) := 100; begin null; end;", kPrecisionTooLarge},
        std::pair{"declare i pls_integer; begin i := 2147483648; end;", kNumericOverflow},
        std::pair{"declare i pls_integer := 2147483647; begin i := i + 1; exception when others then :r := sqlerrm; end;",
                  kNumericOverflow},
        std::pair{"declare s varchar2(3); begin select 'abcd' into s from dual; end;", kBufferTooSmall},
        std::pair{"declare n number(3); begin select 1234 into n from dual; end;", kPrecisionTooLarge},
        std::pair{"declare s varchar2(3); cursor c is select 'abcd' from dual; begin open c; fetch c into s; close c; end;",
                  kBufferTooSmall},
        std::pair{"declare s varchar2(3); begin execute immediate 'select ''abcd'' from dual' into s; end;", kBufferTooSmall},
        std::pair{"declare s varchar2(3); begin vsz_fill(s); end;", kBufferTooSmall},
        std::pair{"declare s varchar2(4); begin vsz_fill(s); :r := s; end;", "abcd"},
        std::pair{"declare s varchar2(3) := 'x'; begin vsz_fill(s); exception when value_error then :r := s; end;", "x"},
        std::pair{"declare c char(5) := 'ab'; begin :r := '[' || c || ']'; end;", "[ab   ]"},
        std::pair{"declare type r_t is record (f varchar2(3), n number(3)); r r_t; begin r.f := 'abcd'; end;",
                  kBufferTooSmall},
        std::pair{"declare type r_t is record (f varchar2(3 char), n number(5,2)); r r_t; begin r.f := 'abč'; "
                  "r.n := 3.14159; :r := r.f || r.n; end;",
                  "abč3.14"},
        std::pair{"declare type r_t is record (n number(3)); r r_t; begin select 1234 into r from dual; end;",
                  kPrecisionTooLarge},
        std::pair{"declare type r_t is record (f varchar2(3), n number); r r_t; begin select 'abcd', 1 into r from dual; end;",
                  kBufferTooSmall},
        std::pair{"declare type r_t is record (f varchar2(3)); r r_t; cursor c is select 'abcd' from dual; "
                  "begin open c; fetch c into r; close c; end;",
                  kBufferTooSmall},
        std::pair{"declare type r_t is record (f varchar2(3), n number); r r_t; begin select 'abc', 1 into r from dual; "
                  ":r := r.f || r.n; end;",
                  "abc1"},
        std::pair{"declare type r_t is record (f varchar2(3)); r r_t; procedure p is begin r.f := 'abcd'; end; begin p; end;",
                  kBufferTooSmall},
        std::pair{"declare type t is table of number(3) index by pls_integer; a t; begin a(1) := 12.5; :r := a(1); "
                  "a(2) := 1234; end;",
                  kPrecisionTooLarge},
        std::pair{"declare type t is table of number(3) index by pls_integer; a t; begin a(1) := 12.5; :r := a(1); end;",
                  "13"},
        std::pair{"declare v vsz_t.c%type; begin v := 'abcd'; end;", kBufferTooSmall},
        std::pair{"declare s varchar2(3); t s%type; begin t := 'abcd'; end;", kBufferTooSmall},
        std::pair{"declare s constant varchar2(3 char) := 'x'; t s%type; begin t := 'abč'; :r := t; end;", "abč"},
        std::pair{"declare subtype t_code is varchar2(3); c t_code; begin c := 'abcd'; end;", kBufferTooSmall},
        std::pair{"declare subtype t_code is varchar2(3); c t_code := 'abc'; d c%type; begin "
                  "select 'abcd' into d from dual; exception when value_error then :r := c; end;",
                  "abc"},
        std::pair{"declare subtype t_n is number(3); n t_n; begin n := 12.5; :r := n; n := 1234; end;", kPrecisionTooLarge},
        std::pair{"declare subtype t_code is varchar2(3); type r_t is record (f t_code); r r_t; begin r.f := 'abcd'; end;",
                  kBufferTooSmall},
        std::pair{"declare subtype t_code is varchar2(3); type t is table of t_code index by pls_integer; a t; "
                  "begin a(1) := 'abc'; :r := a(1); a(2) := 'abcd'; end;",
                  kBufferTooSmall},
        std::pair{"declare subtype t_code is varchar2(3); type t is table of t_code index by pls_integer; a t; "
                  "begin a(1) := 'abc'; :r := a(1); end;",
                  "abc"},
        std::pair{"declare type t is table of varchar2(3) index by pls_integer; a t; begin a(1) := 'abcd'; end;",
                  kBufferTooSmall},
        std::pair{"declare type t is table of varchar2(3); a t := t(); begin a.extend; a(1) := 'abc'; :r := a(1); end;",
                  "abc"},
        std::pair{"declare s varchar2(3); procedure p is begin s := 'abcd'; end; begin p; end;", kBufferTooSmall},
        std::pair{"declare s varchar2(4); procedure p is begin s := 'abcd'; end; begin p; :r := s; end;", "abcd"},
        std::pair{"declare s varchar2(3); begin s := 'abcd'; exception when value_error then :r := sqlcode || ' ' || sqlerrm; "
                  "end;",
                  "-6502 ORA-06502: PL/SQL: numeric or value error: character string buffer too small"}));

INSTANTIATE_TEST_SUITE_P(
    StoredUnits, PlsqlSizes,
    ::testing::Values(std::pair{"begin vsz_local('abc'); :r := 'fits'; end;", "fits"},
                      std::pair{"begin vsz_local('abcd'); end;", kBufferTooSmall},
                      std::pair{"begin :r := vsz_round(3.14159); end;", "3.14"},
                      std::pair{"begin :r := vsz_round(1000); end;", kPrecisionTooLarge}));

INSTANTIATE_TEST_SUITE_P(
    PackageState, PlsqlSizes,
    ::testing::Values(std::pair{"begin vsz_pkg.g_s := 'abcd'; end;", kBufferTooSmall},
                      std::pair{"begin vsz_pkg.g_s := 'abc'; vsz_pkg.g_s := 'abcd'; exception when value_error then "
                                ":r := vsz_pkg.g_s; end;",
                                "abc"},
                      std::pair{"begin vsz_pkg.set_n(3.14159); :r := vsz_pkg.get_n; end;", "3.14"},
                      std::pair{"begin vsz_pkg.set_n(1000); end;", kPrecisionTooLarge},
                      std::pair{"begin vsz_pkg.put(1, 'abcd'); end;", kBufferTooSmall},
                      std::pair{"begin :r := '[' || vsz_pkg.g_c || ']'; end;", "[ab   ]"},
                      std::pair{"begin :r := vsz_bad.g_s; end;", kBufferTooSmall}));

} // namespace
