// A number made text without a format, sent through the access layer to the stand-in server:
// TO_CHAR(n), ||, CAST to VARCHAR2, a number stored in a text column, given to a VARCHAR2
// variable or parameter and printed by DBMS_OUTPUT; a CHAR(n) value with its trailing blanks;
// an index created under its owner's name. Each case is an Oracle example with Oracle's
// answer: the :r it gives, the first value of a query run after it, or its error.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.t_nt (vc varchar(10), c char(3));
        alter table tavn.t_nt owner to "TAVN";
    )SQL");
}

// A procedure that gives its NUMBER parameter back as VARCHAR2, made once as a developer makes it.
void createEcho(TOracleSession &session)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("create or replace procedure nt_echo(p number, r out varchar2) is begin r := p; end;"));
    q.execute();
}

struct TextCase {
    const char *name;
    const char *sql;      // with :r, a string bind whose value is the answer
    const char *expected; // :r, the first value of check, or "ORA-nnnnn"
    const char *check = nullptr; // a query run after sql
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class NumberText : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::admin(QStringLiteral("truncate tavn.t_nt; insert into tavn.t_nt values ('v', 'a');"
                                      "drop index if exists tavn.ix_nt"));
        oratest::logOn(session);
        createEcho(session);
    }

    void TearDown() override
    {
        if (session.inTransaction())
            session.rollback();
    }

    TOracleSession session;
};

TEST_P(NumberText, GivesOraclesAnswer)
{
    const TextCase &c = GetParam();
    oratest::expectAnswer(session, c.sql, c.expected, c.check);
}

const TextCase kCases[] = {
    // TO_CHAR without a format: no zero before the point, no trailing zeros of a scale
    {"ToCharFraction", "begin :r := to_char(0.5); end;", ".5"},
    {"ToCharNegativeFraction", "begin select to_char(-0.5) into :r from dual; end;", "-.5"},
    {"ToCharTrailingZeros", "begin select to_char(2.50) into :r from dual; end;", "2.5"},
    {"ToCharWhole", "begin :r := to_char(100); end;", "100"},
    {"ToCharZeroOfScale", "begin select to_char(0.00) into :r from dual; end;", "0"},
    // past 40 characters: a whole part that does not fit is written in scientific notation,
    // a fraction is rounded to fit
    {"ToCharLarge", "begin select to_char(1e50) into :r from dual; end;", "1.0000000000000000000000000000000000E+50"},
    {"ToCharSmall", "begin select to_char(-1.23456e-50) into :r from dual; end;", "-1.234560000000000000000000000000000E-50"},
    {"ToCharFortyDigits", "begin select to_char(1e39) into :r from dual; end;",
     "1000000000000000000000000000000000000000"},
    {"ToCharLongFraction", "begin select to_char(123456789012345678901234567890.123456789012) into :r from dual; end;",
     "123456789012345678901234567890.123456789"},
    // || and CAST
    {"ConcatenatedNumberLeft", "begin select 1.50 || 'x' into :r from dual; end;", "1.5x"},
    {"ConcatenatedNumberRight", "begin select 'x' || 0.50 || -0.25 into :r from dual; end;", "x.5-.25"},
    {"CastToVarchar2", "begin select cast(2.50 as varchar2(10)) into :r from dual; end;", "2.5"},
    // a number given to text: a column, a variable, a parameter, a bind, DBMS_OUTPUT
    {"StoredInVarchar2Column", "insert into t_nt (vc) values (0.10)", ".1", "select max(vc) from t_nt where c is null"},
    {"StoredInCharColumn", "insert into t_nt (c) values (0.10)", "[.1 ]",
     "select '[' || c || ']' from t_nt where vc is null"},
    {"AssignedToVariable", "declare s varchar2(10); begin s := 0.5; :r := s; end;", ".5"},
    {"AssignedToBind", "declare n number := 2.50; begin :r := n; end;", "2.5"},
    {"GivenToOutParameter", "begin nt_echo(-0.5, :r); end;", "-.5"},
    // a CHAR(n) keeps its trailing blanks
    {"CharLength", "begin select length(cast('a' as char(3))) into :r from dual; end;", "3"},
    {"CharColumnConcatenated", "begin select '[' || c || ']' into :r from t_nt where vc = 'v'; end;", "[a  ]"},
    {"CharColumnFirst", "begin select c || ']' into :r from t_nt where vc = 'v'; end;", "a  ]"},
    // an index named with its owner
    {"IndexNamedWithOwner", "create index tavn.ix_nt on tavn.t_nt(vc)", "TAVN.T_NT",
     "select table_owner || '.' || table_name from all_indexes where owner = 'TAVN' and index_name = 'IX_NT'"},
    {"IndexNamedWithOwnerOnOwnTable", "create index tavn.ix_nt on t_nt(c)", "C",
     "select column_name from all_ind_columns where index_owner = 'TAVN' and index_name = 'IX_NT'"},
    {"IndexOnConcatenation", "create index ix_nt on t_nt (vc || c)", "\"VC\"||\"C\"",
     "select column_expression from user_ind_expressions where index_name = 'IX_NT'"},
    {"IndexOfOtherOwner", "create index faktur.ix_nt on tavn.t_nt(vc)", "ORA-03001"},
};
INSTANTIATE_TEST_SUITE_P(Table, NumberText, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(NumberTextBinds, ANumberBoundIntoATextColumnIsStoredAsOraclesText)
{
    createFixtures();
    oratest::admin(QStringLiteral("truncate tavn.t_nt"));
    TOracleSession session;
    oratest::logOn(session);
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("insert into t_nt (vc, c) values (:n, :n)"));
    q.declareVariable(QStringLiteral("n"), otFloat);
    q.setVariable(QStringLiteral("n"), 0.5);
    q.execute();
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select vc || '|' || c || '|' from t_nt")), QStringLiteral(".5|.5 |"));
    session.rollback();
}

TEST(NumberTextOutput, DbmsOutputPrintsOraclesText)
{
    TOracleSession session;
    oratest::logOn(session);
    session.dbmsOutput().enable(100000);
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin dbms_output.put_line(0.5); dbms_output.put_line(-2.50); dbms_output.put(10.0); "
                            "dbms_output.new_line; dbms_output.put(5); dbms_output.put_line(date '2020-01-02'); end;"));
    q.execute();
    // a date as NLS_DATE_FORMAT writes it
    EXPECT_EQ(session.dbmsOutput().getLines(10), QStringList({QStringLiteral(".5"), QStringLiteral("-2.5"), QStringLiteral("10"),
                                                              QStringLiteral("502.01.2020")}));
}

} // namespace
