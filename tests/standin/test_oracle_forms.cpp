// The compatibility schema's routines that give the server's values Oracle's forms: ROWIDs,
// the units of a call stack and its backtrace, the NUMBER parameters of a routine, Oracle's
// built-in functions and server packages, dates read with an NLS parameter, INVALID views
// and the routines of synonyms, each a row of a table with Oracle's answer; comments of views.
#include "PgClient.h"

#include <gtest/gtest.h>

using standin_test::PgClient;

namespace {

struct FormCase {
    const char *name;
    const char *sql;      // a query of one value, as the user TAVN
    const char *expected; // the value, or the error text when it fails
};

void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

class OracleForms : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin::available());
        ASSERT_TRUE(tavn.connected()) << tavn.connectError();
        ASSERT_TRUE(tavn.run("create or replace procedure tavn.\"form_pk$p\"(n numeric, s text, INOUT r numeric) "
                             "language plpgsql as $$ begin r := n; end $$")
                        .ok);
    }
    PgClient tavn = PgClient::logon("TAVN", "TAVN");
};

TEST_P(OracleForms, AnswerIsOracles)
{
    const FormCase &c = GetParam();
    const standin_test::Result r = tavn.run(c.sql);
    EXPECT_EQ(r.ok && r.rows.size() == 1 ? r.at(0, 0) : r.error, c.expected) << c.sql;
}

const FormCase kForms[] = {
    // ROWID: object, file 1, block, row in Oracle's base-64 digits, and back
    {"RowidOfAPlace", "select oracompat.rowid_text(16384, '(2,5)')", "AAAEAAAABAAAAACAAF"},
    {"PlaceOfARowid", "select oracompat.rowid_tid('AAAEAAAABAAAAACAAF')::text", "(2,5)"},
    {"ObjectOfARowid", "select oracompat.rowid_object('AAAEAAAABAAAAACAAF')::text", "16384"},
    {"LargeBlockAndRow", "select oracompat.rowid_tid(oracompat.rowid_text(1, '(4294967295,65535)'))::text",
     "(4294967295,65535)"},
    {"TextThatIsNoRowid", "select oracompat.rowid_tid('(0,3)')", "ORA-01410: invalid ROWID"},
    // units of a call stack
    {"UnitOfAPackageMember", "select oracompat.call_stack_unit('tavn.\"form_pk$p\"', 'numeric,text,numeric')",
     "package body TAVN.FORM_PK"},
    {"UnitOfAStandInRoutine", "select coalesce(oracompat.call_stack_unit('oracompat.rowid_tid', 'text'), '-')", "-"},
    {"BacktraceOfAContext",
     "select oracompat.format_error_backtrace('PL/pgSQL function tavn.\"form_pk$p\"(numeric,text,numeric) line 7 at "
     "RAISE')",
     "ORA-06512: at \"TAVN.FORM_PK\", line 7\n"},
    {"CallStackHeader", "select split_part(dbms_utility.format_call_stack(), E'\\n', 1)", "----- PL/SQL Call Stack -----"},
    // the routines of a name with their parameters' modes, names and types, as calls convert arguments
    {"RoutineOverloads", "select oracompat.routine_overloads('tavn', 'form_pk$p')",
     "[{\"schema\" : \"tavn\", \"kind\" : \"p\", \"modes\" : \"iib\", \"names\" : \"n,s,r\", \"types\" : \"ntn\", "
     "\"defaults\" : 0}]"},
    // Oracle's built-in functions and server packages
    {"SysContextOfTheUser", "select sys_context('USERENV', 'CURRENT_USER')", "TAVN"},
    {"SysContextCut", "select sys_context('USERENV', 'LANGUAGE', 3)", "AME"},
    {"SysContextOfNoParameter", "select sys_context('USERENV', 'NO_SUCH')", "ORA-02003: invalid USERENV parameter"},
    {"UserenvIsSysContext", "select (userenv('SID') = sys_context('USERENV', 'SID'))::text", "true"},
    {"RoundToPlacesOfANumber", "select round(2.345::numeric, 2::numeric)::text", "2.35"},
    {"TruncToPlacesOfANumber", "select trunc(-2.345::numeric, 1::numeric)::text", "-2.3"},
    {"RawOfAText", "select encode(utl_raw.cast_to_raw('ab'), 'hex')", "6162"},
    {"RawsOneAfterAnother", "select encode(utl_raw.concat('\\x01'::bytea, NULL, '\\x02'::bytea), 'hex')", "0102"},
    {"ComplementOfARaw", "select encode(utl_raw.bit_complement('\\x0f01'::bytea), 'hex')", "f0fe"},
    {"RawsPaddedForComparison", "select utl_raw.compare('\\x0100'::bytea, '\\x01'::bytea)::text", "0"},
    {"RawsPaddedWithAByte", "select utl_raw.compare('\\x01ff'::bytea, '\\x01'::bytea, '\\xff'::bytea)::text", "0"},
    {"TextOfAQueryIsVarchar2", "select pg_typeof(oracompat.as_varchar2('a' || 1))::text", "character varying"},
    {"NumberOfAQueryStays", "select pg_typeof(oracompat.as_varchar2(1.5))::text", "numeric"},
    // TO_DATE with the NLS parameter of Oracle's own scripts, and one the stand-in cannot read
    {"DateOfTheGregorianCalendar",
     "select to_date(' 2020-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')::text", "2020-01-01 00:00:00"},
    {"DateInAmericanWords", "select to_date('01-JAN-2020', 'DD-MON-YYYY', 'NLS_DATE_LANGUAGE = American')::text",
     "2020-01-01 00:00:00"},
    {"DateInAnotherLanguage", "select to_date('01-JAN-2020', 'DD-MON-YYYY', 'NLS_DATE_LANGUAGE=German')",
     "ORA-12702: invalid NLS parameter string used in SQL function"},
    // what the placeholder of an INVALID view answers
    {"ViewWithErrors", "select oracompat.view_has_errors('TAVN', 'V_X')", "ORA-04063: view \"TAVN.V_X\" has errors"},
    // the routines of a synonym call the routine they stand for, qualified, with every argument
    {"SynonymOfAProcedure", "select oracompat.synonym_routine('public', 's$p', 'tavn.\"form_pk$p\"(numeric,text,numeric)')",
     "CREATE OR REPLACE PROCEDURE public.\"s$p\"(IN n numeric, IN s text, INOUT r numeric) LANGUAGE plpgsql AS "
     "'BEGIN CALL tavn.\"form_pk$p\"($1, $2, $3); END'"},
    {"SynonymOfAFunction", "select oracompat.synonym_routine('tavn', 's$f', 'oracompat.rowid_tid(text)')",
     "CREATE OR REPLACE FUNCTION tavn.\"s$f\"(p_rowid text) RETURNS tid LANGUAGE sql AS "
     "'SELECT * FROM oracompat.rowid_tid($1)'"},
};

INSTANTIATE_TEST_SUITE_P(Forms, OracleForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase> &i) { return std::string(i.param.name); });

// COMMENT ON TABLE of a view keeps the comment on the view.
TEST(OracleFormsComment, CommentOnTableOfAView)
{
    ASSERT_TRUE(standin::available());
    PgClient tavn = PgClient::logon("TAVN", "TAVN");
    ASSERT_TRUE(tavn.run("create table if not exists tavn.form_c (a numeric)").ok);
    ASSERT_TRUE(tavn.run("create or replace view tavn.form_cv as select a from tavn.form_c").ok);
    const standin_test::Result r = tavn.run("call oracompat.comment_on_table(NULL, 'FORM_CV', 'Rows of C')");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(tavn.value("select obj_description('tavn.form_cv'::regclass, 'pg_class')"), "Rows of C");
}

} // namespace
