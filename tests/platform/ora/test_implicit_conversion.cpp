// Arguments of stored routines converted as Oracle converts them: a number or a date given to a
// VARCHAR2 parameter, a text given to a NUMBER, PLS_INTEGER or DATE parameter, in PL/SQL and
// in SQL, by position and by name, to standalone routines and to members of packages; an
// OUT argument of another scalar type converted back on return; overloads chosen by type.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

const char *const units[] = {
    "create or replace procedure ic_pv(s varchar2, o out varchar2) is begin o := '[' || s || ']'; end;",
    "create or replace function ic_fn(n number) return number is begin return n * 2; end;",
    "create or replace function ic_pv_f(s varchar2) return varchar2 is begin return '[' || s || ']'; end;",
    "create or replace function ic_fd(d date) return varchar2 is begin return to_char(d, 'YYYY-MM-DD'); end;",
    "create or replace function ic_fi(n pls_integer) return pls_integer is begin return n + 1; end;",
    "create or replace procedure ic_po(v varchar2, o out varchar2) is begin o := v; end;",
    "create or replace procedure ic_pio(o in out varchar2) is begin o := o || '1'; end;",
    "create or replace procedure ic_wrap(n number, o out varchar2) is begin ic_pv(n, o); end;",
    "create or replace package ic_pkg is "
    "procedure put(s varchar2, o out varchar2); "
    "function twice(n number, m number default 1) return number; "
    "procedure log_msg(t varchar2, v varchar2, o out varchar2); "
    "function count_msg return varchar2; "
    "procedure note(t varchar2 default 'n', v varchar2 default null, o out varchar2); "
    "function count_note return varchar2; "
    "function kind(n number) return varchar2; "
    "function kind(s varchar2) return varchar2; "
    "function kind(d date) return varchar2; "
    "end;",
    "create or replace package body ic_pkg is "
    "procedure put(s varchar2, o out varchar2) is begin o := '<' || s || '>'; end; "
    "function twice(n number, m number default 1) return number is begin return n * 2 * m; end; "
    "procedure log_msg(t varchar2, v varchar2, o out varchar2) is begin o := t || '=' || v; end; "
    "function count_msg return varchar2 is r varchar2(100); begin log_msg('count', 5, r); return r; end; "
    "function count_note return varchar2 is r varchar2(100); begin note(v => 7, o => r); return r; end; "
    "procedure note(t varchar2 default 'n', v varchar2 default null, o out varchar2) is begin o := t || '=' || v; end; "
    "function kind(n number) return varchar2 is begin return 'N'; end; "
    "function kind(s varchar2) return varchar2 is begin return 'S'; end; "
    "function kind(d date) return varchar2 is begin return 'D'; end; "
    "end;",
};

struct ConversionCase {
    const char *what;
    const char *setting; // a statement run first on the session, or nullptr
    const char *sql;     // a block setting :r, or a query of one value
    const char *expected; // :r or the value, or the first line of Oracle's error
};

class ImplicitConversion : public ::testing::TestWithParam<ConversionCase> {
protected:
    static void SetUpTestSuite() { oratest::createUnits(units); }
    void SetUp() override { oratest::logOn(session); }

    // :r of a block or the value of a query, or the first line of the error.
    QString run(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        const bool block = !sql.startsWith(QStringLiteral("select"));
        if (block)
            q.declareVariable(QStringLiteral("r"), otString);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            return e.message().section(u'\n', 0, 0);
        }
        return block ? q.getVariable(QStringLiteral("r")).toString() : q.field(0);
    }
    TOracleSession session;
};

TEST_P(ImplicitConversion, GivesOraclesAnswers)
{
    const ConversionCase &c = GetParam();
    if (c.setting) {
        ASSERT_EQ(run(QString::fromUtf8(c.setting)), QString()) << c.what;
    }
    EXPECT_EQ(run(QString::fromUtf8(c.sql)).toStdString(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImplicitConversion,
    ::testing::Values(
        ConversionCase{"a whole number to a VARCHAR2 parameter", nullptr, "begin ic_pv(5, :r); end;", "[5]"},
        ConversionCase{"a fraction is written without its leading zero", nullptr, "begin ic_pv(0.5, :r); end;", "[.5]"},
        ConversionCase{"a NUMBER variable loses the zeros of its scale", nullptr,
                       "declare n number := 12.30; begin ic_pv(n, :r); end;", "[12.3]"},
        ConversionCase{"an expression of numbers", nullptr, "begin ic_pv(1 + 2 * 3, :r); end;", "[7]"},
        ConversionCase{"a date by the session's NLS_DATE_FORMAT", nullptr,
                       "declare d date := date '2020-01-02'; begin ic_pv(d, :r); end;", "[02.01.2020]"},
        ConversionCase{"a date by the NLS_DATE_FORMAT the session set", "alter session set nls_date_format = 'DD-MON-YYYY'",
                       "declare d date := date '2020-01-02'; begin ic_pv(d, :r); end;", "[02-JAN-2020]"},
        ConversionCase{"a date by Oracle's default NLS_DATE_FORMAT", "alter session set nls_date_format = 'DD-MON-RR'",
                       "declare d date := date '2020-01-02'; begin ic_pv(d, :r); end;", "[02-JAN-20]"},
        ConversionCase{"by name", nullptr, "begin ic_pv(o => :r, s => 5); end;", "[5]"},
        ConversionCase{"NULL", nullptr, "begin ic_pv(null, :r); end;", "[]"},
        ConversionCase{"a parameter of a stored routine given on", nullptr, "begin ic_wrap(7, :r); end;", "[7]"},
        ConversionCase{"a text to a NUMBER parameter in PL/SQL", nullptr, "begin :r := ic_fn('21'); end;", "42"},
        ConversionCase{"a text that is no number, in PL/SQL", nullptr, "begin :r := ic_fn('x'); end;",
                       "ORA-06502: PL/SQL: numeric or value error: character to number conversion error"},
        ConversionCase{"a text to a NUMBER parameter in SQL", nullptr, "select ic_fn('21') from dual", "42"},
        ConversionCase{"a text that is no number, in SQL", nullptr, "select ic_fn('x') from dual", "ORA-01722: invalid number"},
        ConversionCase{"a number to a VARCHAR2 parameter in SQL", nullptr, "select ic_pv_f(5) || ic_pv_f(-0.25) from dual",
                       "[5][-.25]"},
        ConversionCase{"a text to a DATE parameter by NLS_DATE_FORMAT", nullptr, "begin :r := ic_fd('02.01.2020'); end;",
                       "2020-01-02"},
        ConversionCase{"a text to a PLS_INTEGER parameter", nullptr, "begin :r := ic_fi('41'); end;", "42"},
        ConversionCase{"a member of a package", nullptr, "begin ic_pkg.put(5, :r); end;", "<5>"},
        ConversionCase{"a member of a package with a default", nullptr, "begin :r := ic_pkg.twice('4'); end;", "8"},
        ConversionCase{"a member of a package by name", nullptr, "begin :r := ic_pkg.twice(m => '3', n => 2); end;", "12"},
        ConversionCase{"a call inside the package's body", nullptr, "begin :r := ic_pkg.count_msg; end;", "count=5"},
        ConversionCase{"a call inside the body that leaves out parameters before an OUT one", nullptr,
                       "begin :r := ic_pkg.count_note; end;", "n=7"},
        ConversionCase{"in a query of dynamic SQL", nullptr,
                       "begin execute immediate 'select ic_fn(''21'') from dual' into :r; end;", "42"},
        ConversionCase{"in a block of dynamic SQL", nullptr, "begin execute immediate 'begin ic_pv(5, :x); end;' using out :r; end;",
                       "[5]"},
        ConversionCase{"overloads are chosen by the arguments' types", nullptr,
                       "begin :r := ic_pkg.kind(5) || ic_pkg.kind('5') || ic_pkg.kind(sysdate); end;", "NSD"},
        ConversionCase{"an OUT argument of another type is converted back", nullptr,
                       "declare n number; begin ic_po('42', n); :r := n + 1; end;", "43"},
        ConversionCase{"an OUT argument that is no number", nullptr, "declare n number; begin ic_po('x', n); :r := n; end;",
                       "ORA-06502: PL/SQL: numeric or value error: character to number conversion error"},
        ConversionCase{"a NUMBER as a length, position or count of a text function", nullptr,
                       "declare n number := 2; begin :r := lpad('x', n, '-') || rpad('y', n, '+') || instr('abab', 'b', 1, n) "
                       "|| chr(64 + n) || regexp_substr('a1b2c3', '[0-9]', 1, n) || regexp_instr('abab', 'b', 1, n) "
                       "|| regexp_count('abab', 'b', n) || regexp_replace('aaa', 'a', 'b', 1, n); end;",
                       "-xy+4B242aba"},
        ConversionCase{"a NUMBER column as a length in SQL", nullptr,
                       "select lpad('x', n, '-') || rpad('y', n + 1, '+') from (select 3.0 n from dual)", "--xy+++"},
        ConversionCase{"a text as a length in SQL", nullptr, "select lpad('x', '3', '-') from dual", "--x"},
        ConversionCase{"a NUMBER of months", nullptr,
                       "declare n number := 1; begin :r := to_char(add_months(date '2020-01-31', n), 'YYYY-MM-DD'); end;",
                       "2020-02-29"},
        ConversionCase{"an IN OUT argument is converted both ways", nullptr,
                       "declare n number := 4; begin ic_pio(n); :r := n + 1; end;", "42"}));

} // namespace
