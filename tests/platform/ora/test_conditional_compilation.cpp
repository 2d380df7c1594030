// Conditional compilation through the access layer: $IF, $ELSIF, $ELSE and $END choose the
// text that is compiled by the flags of PLSQL_CCFLAGS (the session's, or those ALTER ...
// COMPILE gives), by DBMS_DB_VERSION and by the inquiry directives $$PLSQL_UNIT and
// $$PLSQL_LINE; an undefined flag is NULL; a selected $ERROR stops the compilation with
// PLS-00179. Each case is an example of Oracle's documentation with Oracle's answer.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using oratest::answer;

struct CompileCase {
    const char *what;
    std::vector<std::pair<const char *, const char *>> steps; // statement, Oracle's answer
};

class ConditionalCompilationTest : public ::testing::TestWithParam<CompileCase> {
protected:
    void SetUp() override { oratest::logOn(session); }
    TOracleSession session;
};

TEST_P(ConditionalCompilationTest, GivesOraclesAnswers)
{
    const CompileCase &c = GetParam();
    for (const auto &[statement, expected] : c.steps)
        EXPECT_EQ(answer(session, QString::fromUtf8(statement)).toStdString(), expected) << c.what << ": " << statement;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionalCompilationTest,
    ::testing::Values(
        CompileCase{"DBMS_DB_VERSION chooses the text for the release",
                    {{"begin $if dbms_db_version.ver_le_10_2 $then :r := 'old'; $else :r := 'new'; $end end;", "new"},
                     {"begin $if dbms_db_version.version >= 12 and not dbms_db_version.ver_le_11 $then :r := 'twelve up'; "
                      "$end end;",
                      "twelve up"}}},
        CompileCase{"DBMS_DB_VERSION's constants at run time",
                    {{"begin if dbms_db_version.ver_le_9 then :r := 'nine'; else :r := 'later'; end if; end;", "later"}}},
        CompileCase{"an undefined flag is NULL",
                    {{"begin $if $$no_such_flag is null $then :r := 'null'; $else :r := 'set'; $end end;", "null"},
                     {"begin :r := nvl($$no_such_flag, 'none'); end;", "none"}}},
        CompileCase{"the session's flags, $ELSIF and nested directives",
                    {{"alter session set plsql_ccflags = 'debug:true, lvl:2'", ""},
                     {"begin $if $$debug $then :r := 'debug ' || $$lvl; $else :r := 'quiet'; $end end;", "debug 2"},
                     {"begin $if $$lvl = 1 $then :r := 'one'; $elsif $$lvl = 2 $then "
                      "$if $$debug $then :r := 'two, debug'; $else :r := 'two'; $end "
                      "$else :r := 'other'; $end end;",
                      "two, debug"},
                     {"alter session set plsql_ccflags = 'debug:false'", ""},
                     {"begin $if $$debug $then :r := 'debug'; $else :r := 'quiet ' || nvl($$lvl, 'null'); $end end;",
                      "quiet null"}}},
        CompileCase{"$$PLSQL_LINE and $$PLSQL_UNIT",
                    {{"begin\n  :r := $$plsql_line;\nend;", "2"},
                     {"begin :r := nvl($$plsql_unit, 'anonymous'); end;", "anonymous"},
                     {"create or replace function cc_where return varchar2 is\nbegin\n  return $$plsql_unit || ' line ' || "
                      "$$plsql_line;\nend;",
                      ""},
                     {"begin :r := cc_where; end;", "CC_WHERE line 3"}}},
        CompileCase{"a selected $ERROR stops the compilation",
                    {{"begin $if $$lvl is null $then $error 'lvl must be set' $end $end null; end;", "ORA-06550"},
                     {"begin $if $$lvl is not null $then $error 'never' $end $end :r := 'compiled'; end;", "compiled"}}},
        CompileCase{"a condition that is not a static boolean expression",
                    {{"declare x boolean := true; begin $if x $then null; $end end;", "ORA-06550"}}},
        CompileCase{"ALTER ... COMPILE with PLSQL_CCFLAGS compiles the kept source again",
                    {{"create or replace function cc_mode return varchar2 is begin "
                      "$if $$prod $then return 'prod'; $else return 'test'; $end end;",
                      ""},
                     {"begin :r := cc_mode; end;", "test"},
                     {"alter function cc_mode compile plsql_ccflags = 'prod:true'", ""},
                     {"begin :r := cc_mode; end;", "prod"}}}));

TEST(ConditionalCompilationErrors, ErrorDirectiveGivesItsTextAsPls00179)
{
    TOracleSession session;
    oratest::logOn(session);
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin\n  $if $$undefined_level is null $then\n    $error 'level: ' || $$plsql_line $end\n  $end\n"
                            "  null;\nend;"));
    try {
        q.execute();
        FAIL() << "the block compiled";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 6550);
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 3, column 5:\nPLS-00179: $ERROR: level: 3"))) << e.message().toStdString();
    }
}

TEST(ConditionalCompilationSource, TheKeptSourceHoldsTheDirectives)
{
    TOracleSession session;
    oratest::logOn(session);
    ASSERT_EQ(answer(session, QStringLiteral("create or replace procedure cc_kept is begin $if $$x $then null; $end null; end;")),
              QString());
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from user_source where name = 'CC_KEPT' "
                                                          "and instr(upper(text), '$IF $$X $THEN') > 0")),
              QStringLiteral("1"));
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select status from user_objects where object_name = 'CC_KEPT'")),
              QStringLiteral("VALID"));
}

} // namespace
