// What users' own Oracle scripts meet, through the access layer: each statement gets Oracle's
// answer (its error code, or what the dictionary and the tables show after it), and a failure
// never ends the session.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct ScriptCase {
    const char *name;
    std::vector<const char *> setup; // statements that must succeed first
    const char *sql;                 // the statement of the script
    int code;                        // Oracle's error code of it, 0 when it succeeds
    const char *check;               // a query whose rows (first column, one a line) show the outcome
    const char *expected;            // a pattern the whole outcome matches
};

void PrintTo(const ScriptCase &c, std::ostream *os)
{
    *os << c.name;
}

// A session of TAVN that runs the statements of a case.
class ScriptSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        oratest::logOn(session);
        // the scripts' owner may make public synonyms, as a DBA grants it
        oratest::adminOnce("call oracompat.grant_sys_priv('TAVN', 'CREATE PUBLIC SYNONYM')");
    }

    // The Oracle error code of a statement, 0 when it succeeds.
    int codeOf(const char *sql)
    {
        TOracleQuery q(&session);
        q.setSql(QString::fromUtf8(sql));
        try {
            q.execute();
        } catch (const EOracleError &e) {
            message = e.message();
            return e.errorCode();
        }
        return 0;
    }

    // The first column of every row, one a line.
    QString rowsOf(const char *sql)
    {
        TOracleQuery q(&session);
        q.setSql(QString::fromUtf8(sql));
        q.execute();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.field(0);
        return rows.join(u'\n');
    }

    TOracleSession session;
    QString message;
};

class OracleScripts : public ScriptSession, public ::testing::WithParamInterface<ScriptCase> {
};

TEST_P(OracleScripts, OraclesAnswer)
{
    const ScriptCase &c = GetParam();
    for (const char *s : c.setup)
        ASSERT_EQ(codeOf(s), 0) << s << ": " << message.toStdString();
    EXPECT_EQ(codeOf(c.sql), c.code) << message.toStdString();
    const QString outcome = rowsOf(c.check);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(QString::fromUtf8(c.expected)));
    EXPECT_TRUE(expected.match(outcome).hasMatch()) << outcome.toStdString();
}

const ScriptCase kScripts[] = {
    // --- stored units ----------------------------------------------------------------------
    {"CaseStatementInAProcedure",
     {},
     "create or replace procedure sc_case4 (p in number) is v varchar2(10); begin case p when 1 then v := 'one'; "
     "else v := 'other'; end case; end;",
     0, "select status from user_objects where object_name = 'SC_CASE4'", "VALID"},
    {"ProcedureWithoutItsEnd",
     {},
     "create or replace procedure sc_eof is begin",
     24344, "select status || ' ' || text from user_objects o, user_errors e where o.object_name = 'SC_EOF' and e.name = o.object_name",
     "INVALID PLS-00103: Encountered the symbol \"end-of-file\".*"},
    {"CallStackOfAFunctionInAPackage",
     {"create table sc_stack_out (s varchar2(4000))",
      "create or replace function sc_stack return varchar2 is begin return dbms_utility.format_call_stack; end;",
      "create or replace package sc_stack_pk is procedure p; end;",
      "create or replace package body sc_stack_pk is procedure p is s varchar2(4000); begin s := sc_stack; "
      "insert into sc_stack_out values (s); end; end;"},
     "begin sc_stack_pk.p; end;", 0, "select s from sc_stack_out",
     "----- PL/SQL Call Stack -----\n  object      line  object\n  handle    number  name\n"
     "0x[0-9a-f]+ +\\d+  function TAVN\\.SC_STACK\n0x[0-9a-f]+ +\\d+  package body TAVN\\.SC_STACK_PK\n"
     "0x[0-9a-f]+ +\\d+  anonymous block\n"},
    {"ErrorBacktraceInAHandler",
     {"create table sc_bt_out (s varchar2(4000))",
      "create or replace procedure sc_bt is x number; begin x := 1 / 0; exception when others then "
      "insert into sc_bt_out values (dbms_utility.format_error_backtrace); end;"},
     "begin sc_bt; end;", 0, "select s from sc_bt_out", "ORA-06512: at \"TAVN\\.SC_BT\", line \\d+\nORA-06512: at line \\d+\n"},
    // --- dynamic SQL -----------------------------------------------------------------------
    {"RowCountAfterExecuteImmediate",
     {"create table sc_rc (a number)", "insert into sc_rc values (1)", "insert into sc_rc values (2)",
      "create table sc_rc_out (n number)"},
     "declare n number; begin execute immediate 'update sc_rc set a = a + 1'; n := sql%rowcount; "
     "insert into sc_rc_out values (n); end;",
     0, "select n from sc_rc_out", "2"},
    {"RowCountAfterExecuteImmediateOfAText",
     {"create table sc_rc2 (a number)", "insert into sc_rc2 values (1)", "create table sc_rc2_out (n number)"},
     "declare n number; s varchar2(100) := 'delete from sc_rc2'; begin execute immediate s; n := sql%rowcount; "
     "insert into sc_rc2_out values (n); end;",
     0, "select n from sc_rc2_out", "1"},
    {"DynamicCreateTableWithOracleTypes",
     {},
     "begin execute immediate 'create table sc_t4 (a number(10), c date)'; end;", 0,
     "select data_type || '(' || data_precision || ')' from user_tab_columns where table_name = 'SC_T4' order by column_id",
     "NUMBER\\(10\\)\nDATE\\(\\)"},
    {"DynamicQueryIntoAVariable",
     {"create table sc_dq (d date)"},
     "declare d date; begin execute immediate 'select sysdate from dual' into d; insert into sc_dq values (d); end;", 0,
     "select count(*) from sc_dq where d > sysdate - 1", "1"},
    {"DynamicQueryFindingNoRow",
     {},
     "declare n number; begin execute immediate 'select 1 from dual where 1 = 0' into n; end;", 1403,
     "select 1 from dual", "1"},
    {"DynamicInsertUsingAValue",
     {"create table sc_x7 (a number)"},
     "begin execute immediate 'insert into sc_x7 (a) values (:x)' using 5; end;", 0, "select a from sc_x7", "5"},
    {"DynamicAlterTableAddInParentheses",
     {"create table sc_x4 (a number)"},
     "begin execute immediate 'alter table sc_x4 add (c varchar2(30))'; end;", 0,
     "select data_type || ' ' || data_length from user_tab_columns where table_name = 'SC_X4' and column_name = 'C'",
     "VARCHAR2 30"},
    {"DynamicCreateSequenceNocache",
     {},
     "begin execute immediate 'create sequence sc_s nocache'; end;", 0,
     "select cache_size from user_sequences where sequence_name = 'SC_S'", "0"},
    {"DynamicQueryWithRownum",
     {"create table sc_rn (a number)", "insert into sc_rn values (1)", "insert into sc_rn values (2)",
      "create table sc_rn_out (n number)"},
     "declare n number; begin execute immediate 'select count(*) from sc_rn where rownum < 2' into n; "
     "insert into sc_rn_out values (n); end;",
     0, "select n from sc_rn_out", "1"},
    {"CursorOpenedForATextUsingAValue",
     {"create table sc_oc (a number)", "insert into sc_oc values (5)", "insert into sc_oc values (6)",
      "create table sc_oc_out (n number)"},
     "declare c sys_refcursor; v number; begin open c for 'select a from sc_oc where a = :1' using 6; fetch c into v; "
     "close c; insert into sc_oc_out values (v); end;",
     0, "select n from sc_oc_out", "6"},
    // a text built at run time: translated by the server when it runs
    {"DynamicCreateTableOfAVariable",
     {},
     "declare v varchar2(100); begin v := 'create table sc_t5 (a number(10), c date)'; execute immediate v; end;", 0,
     "select data_type || '(' || data_precision || ')' from user_tab_columns where table_name = 'SC_T5' order by column_id",
     "NUMBER\\(10\\)\nDATE\\(\\)"},
    {"DynamicQueryOfAConcatenation",
     {"create table sc_dq2 (d date)"},
     "declare d date; begin execute immediate 'select sysdate from dual where ' || 'rownum = 1' into d; "
     "insert into sc_dq2 values (d); end;",
     0, "select count(*) from sc_dq2 where d > sysdate - 1", "1"},
    {"DynamicInsertReturningInto",
     {"create table sc_x8 (a number)", "create table sc_x8_out (n number)"},
     "declare n number; begin execute immediate 'insert into sc_x8 (a) values (:x) returning a into :y' using 5 "
     "returning into n; insert into sc_x8_out values (n); end;",
     0, "select n from sc_x8_out", "5"},
    {"DynamicUpdateReturningIntoOfAText",
     {"create table sc_x9 (a number)", "insert into sc_x9 values (1)", "create table sc_x9_out (n number)"},
     "declare n number; s varchar2(200) := 'update sc_x9 set a = a + :d returning a into :r'; begin "
     "execute immediate s using 41 returning into n; insert into sc_x9_out values (n); end;",
     0, "select n from sc_x9_out", "42"},
    {"DynamicUpdateReturningIntoNoRow",
     {"create table sc_x10 (a number)", "create table sc_x10_out (s varchar2(20))"},
     "declare n number := 5; begin execute immediate 'update sc_x10 set a = 1 where a = :1 returning a into :r' "
     "using 99 returning into n; insert into sc_x10_out values (nvl(to_char(n), 'null') || ' ' || sql%rowcount); end;",
     0, "select s from sc_x10_out", "null 0"},
    {"DynamicUpdateReturningIntoTwoRows",
     {"create table sc_x11 (a number)", "insert into sc_x11 values (1)", "insert into sc_x11 values (2)"},
     "declare n number; begin execute immediate 'update sc_x11 set a = a + 1 returning a into :r' returning into n; end;",
     1422, "select sum(a) from sc_x11", "3"},
    {"BindNamedTwiceTakesAValueEachPlace",
     {"create table sc_b2 (a number, b number)"},
     "begin execute immediate 'insert into sc_b2 (a, b) values (:v, :v)' using 1, 2; end;", 0,
     "select a || ' ' || b from sc_b2", "1 2"},
    {"BindNamedTwiceInATextTakesAValueEachPlace",
     {"create table sc_b3 (a number, b number)"},
     "declare s varchar2(100) := 'insert into sc_b3 (a, b) values (:v, nvl(:v, 0))'; begin execute immediate s using 3, 4; end;",
     0, "select a || ' ' || b from sc_b3", "3 4"},
    {"RowCountAfterADynamicUpdateOfAText",
     {"create table sc_rc3 (a number)", "insert into sc_rc3 values (1)", "insert into sc_rc3 values (2)",
      "insert into sc_rc3 values (3)", "create table sc_rc3_out (n number)"},
     "declare n number; s varchar2(100) := 'update sc_rc3 set a = a + :d where a > :m'; begin execute immediate s "
     "using 1, 1; n := sql%rowcount; insert into sc_rc3_out values (n); end;",
     0, "select n from sc_rc3_out", "2"},
    {"RowCountAfterADynamicDeleteOfAConcatenation",
     {"create table sc_rc4 (a number)", "insert into sc_rc4 values (1)", "insert into sc_rc4 values (2)",
      "create table sc_rc4_out (n number)"},
     "declare n number; begin execute immediate 'delete from ' || 'sc_rc4 where a = :1' using 2; n := sql%rowcount; "
     "insert into sc_rc4_out values (n); end;",
     0, "select n from sc_rc4_out", "1"},
    {"CursorOpenedForATextInAVariable",
     {"create table sc_oc2 (a number)", "insert into sc_oc2 values (5)", "insert into sc_oc2 values (6)",
      "create table sc_oc2_out (n number)"},
     "declare c sys_refcursor; v number; t varchar2(100) := 'select a from sc_oc2 where a >= :1 and rownum = 1'; "
     "begin open c for t using 6; fetch c into v; close c; insert into sc_oc2_out values (v); end;",
     0, "select n from sc_oc2_out", "6"},
    {"DynamicTextOracleRefusesIsCaughtWithItsCode",
     {"create table sc_de_out (s varchar2(200))"},
     "declare s varchar2(100) := 'select ''x from dual'; v varchar2(10); begin execute immediate s into v; "
     "exception when others then insert into sc_de_out values (sqlcode || ' ' || sqlerrm); end;",
     0, "select s from sc_de_out", "-1756 ORA-01756: quoted string not properly terminated"},
    {"DynamicTextOracleRefusesEndsTheBlock",
     {},
     "declare s varchar2(100) := 'select ''x from dual'; begin execute immediate s; end;", 1756, "select 1 from dual", "1"},
    {"DynamicDefinitionWithABind",
     {},
     "begin execute immediate 'create table sc_t6 (a number default :x)' using 1; end;", 1027,
     "select count(*) from user_tables where table_name = 'SC_T6'", "0"},
    {"DynamicTextNull",
     {},
     "declare s varchar2(100); begin execute immediate s; end;", 6535, "select 1 from dual", "1"},
    // OUT and IN OUT binds; a PL/SQL block as the text binds each name once, in the order of
    // its first place
    {"DynamicBlockGivesAnOutBind",
     {"create table sc_dy1_out (n number)"},
     "declare n number; begin execute immediate 'begin :x := 42; end;' using out n; insert into sc_dy1_out values (n); end;",
     0, "select n from sc_dy1_out", "42"},
    {"DynamicBlockCallsAProcedureWithInAndInOutBinds",
     {"create table sc_dy2_out (s varchar2(20))",
      "create or replace procedure sc_dy2 (a in number, b in out varchar2) is begin b := b || '-' || (a + 1); end;"},
     "declare v varchar2(20) := 'x'; begin execute immediate 'begin sc_dy2(:a, :b); end;' using in 1, in out v; "
     "insert into sc_dy2_out values (v); end;",
     0, "select s from sc_dy2_out", "x-2"},
    {"DynamicBlockOfATextBindsANameOnce",
     {"create table sc_dy3_out (n number)"},
     "declare n number; s varchar2(100) := 'begin :r := :a + :a * 2; end;'; begin execute immediate s using out n, 5; "
     "insert into sc_dy3_out values (n); end;",
     0, "select n from sc_dy3_out", "15"},
    {"DynamicBlockCallsAFunctionNamedAtRunTime",
     {"create table sc_dy4_out (n number)",
      "create or replace function sc_dy4 (p number) return number is begin return p * p; end;"},
     "declare f varchar2(30) := 'sc_dy4'; n number; begin execute immediate 'begin :r := ' || f || '(:p); end;' "
     "using out n, in 1.5; insert into sc_dy4_out values (n); end;",
     0, "select n from sc_dy4_out", "2.25"},
    {"DynamicInsertWithAnOutBindForItsReturning",
     {"create table sc_dy5 (a number)", "create table sc_dy5_out (n number)"},
     "declare n number; begin execute immediate 'insert into sc_dy5 (a) values (:1) returning a * 2 into :2' "
     "using 21, out n; insert into sc_dy5_out values (n); end;",
     0, "select n || ' ' || (select a from sc_dy5) from sc_dy5_out", "42 21"},
    {"DynamicBlockWithItsDeclarationsTakesValuesOfTheirTypes",
     {"create table sc_dy9_out (s varchar2(30))"},
     "declare d date; s varchar2(10); begin execute immediate 'declare k number := 2; begin "
     ":d := to_date(:t, ''DD.MM.YYYY'') + k; :s := upper(:u); end;' using out d, '01.02.2020', out s, 'abc'; "
     "insert into sc_dy9_out values (to_char(d, 'YYYY-MM-DD') || s); end;",
     0, "select s from sc_dy9_out", "2020-02-03ABC"},
    {"DynamicBlockWithoutBinds",
     {"create table sc_dy10 (a number)"},
     "declare s varchar2(100) := 'begin insert into sc_dy10 values (3); end;'; begin execute immediate s; "
     "execute immediate 'begin insert into sc_dy10 values (4); end;'; end;",
     0, "select a from sc_dy10 order by a", "3\n4"},
    {"DynamicBlockTakesInExpressions",
     {"create table sc_dy11_out (s varchar2(60))"},
     "declare s varchar2(20); n number; d date; k number := 4; begin "
     "execute immediate 'begin :a := :b || ''!''; end;' using out s, in 'x' || 'y'; "
     "execute immediate 'begin :a := :b + 1; end;' using out n, k * 2; "
     "execute immediate 'begin :a := :b + 1; end;' using out d, to_date('2020-02-01', 'YYYY-MM-DD'); "
     "insert into sc_dy11_out values (s || ' ' || n || ' ' || to_char(d, 'YYYY-MM-DD')); end;",
     0, "select s from sc_dy11_out", "xy! 9 2020-02-02"},
    {"DynamicBlockOfATextTakesAnInExpressionOfAnyType",
     {"create table sc_dy12_out (s varchar2(60))"},
     "declare s varchar2(20); t varchar2(100) := 'begin :a := :b || ''/'' || :c; end;'; v varchar2(5) := 'v'; begin "
     "execute immediate t using out s, in nvl(v, 'w'), greatest(2, 3) + 0.5; "
     "insert into sc_dy12_out values (s); end;",
     0, "select s from sc_dy12_out", "v/3.5"},
    {"DynamicBlockWithTooFewValues",
     {},
     "declare n number; begin execute immediate 'begin :a := :b; end;' using out n; end;", 1008, "select 1 from dual", "1"},
    {"DynamicBlockAssigningAnInBind",
     {},
     "declare n number := 1; begin execute immediate 'begin :x := 2; end;' using n; end;", 6536, "select 1 from dual", "1"},
    {"DynamicUpdateWithAnOutBindInItsSet",
     {"create table sc_dy8 (a number)", "insert into sc_dy8 values (1)"},
     "declare n number; begin execute immediate 'update sc_dy8 set a = :1' using out n; end;", 6537,
     "select a from sc_dy8", "1"},
    // --- data definition of scripts --------------------------------------------------------
    {"ModifyColumnWithoutParentheses",
     {"create table sc_md (naziv varchar2(30))"},
     "alter table sc_md modify naziv varchar2(80)", 0,
     "select data_type || ' ' || data_length from user_tab_columns where table_name = 'SC_MD'", "VARCHAR2 80"},
    {"ConstraintDisabledNovalidate",
     {"create table sc_k (id number, constraint sc_k_pk primary key (id))"},
     "alter table sc_k modify constraint sc_k_pk disable novalidate", 0,
     "select status || ' ' || validated from user_constraints where constraint_name = 'SC_K_PK'", "DISABLED NOT VALIDATED"},
    {"ConstraintEnabledAgain",
     {"create table sc_k2 (id number, constraint sc_k2_pk primary key (id))",
      "alter table sc_k2 modify constraint sc_k2_pk disable"},
     "alter table sc_k2 modify constraint sc_k2_pk enable validate", 0,
     "select status || ' ' || validated from user_constraints where constraint_name = 'SC_K2_PK'", "ENABLED VALIDATED"},
    {"EnableNovalidateLeavesTheRowsThereAre",
     {"create table sc_k3 (a number, constraint sc_k3_c check (a > 0))", "alter table sc_k3 modify constraint sc_k3_c disable",
      "insert into sc_k3 values (-1)"},
     "alter table sc_k3 modify constraint sc_k3_c enable novalidate", 0,
     "select status || ' ' || validated || ' ' || (select count(*) from sc_k3) from user_constraints "
     "where constraint_name = 'SC_K3_C'",
     "ENABLED NOT VALIDATED 1"},
    {"EnableNovalidateChecksNewRows",
     {"create table sc_k4 (a number, constraint sc_k4_c check (a > 0))", "alter table sc_k4 modify constraint sc_k4_c disable",
      "insert into sc_k4 values (-1)", "alter table sc_k4 modify constraint sc_k4_c enable novalidate"},
     "insert into sc_k4 values (-2)", 2290, "select count(*) from sc_k4", "1"},
    {"EnableValidateFindsTheRowThatBreaksIt",
     {"create table sc_k5 (a number, constraint sc_k5_c check (a > 0))", "alter table sc_k5 modify constraint sc_k5_c disable",
      "insert into sc_k5 values (-1)", "alter table sc_k5 modify constraint sc_k5_c enable novalidate"},
     "alter table sc_k5 modify constraint sc_k5_c enable validate", 2293,
     "select status || ' ' || validated from user_constraints where constraint_name = 'SC_K5_C'", "ENABLED NOT VALIDATED"},
    {"DropColumnAViewUses",
     {"create table sc_dc (a number, b number)", "create view sc_dc_v as select a, b from sc_dc",
      "create view sc_dc_a as select a from sc_dc"},
     "alter table sc_dc drop column b", 0,
     "select object_name || ' ' || status from user_objects where object_name like 'SC_DC%' order by object_name",
     "SC_DC VALID\nSC_DC_A VALID\nSC_DC_V INVALID"},
    {"QueryOfAViewLeftInvalid",
     {"create table sc_dc2 (a number, b number)", "create view sc_dc2_v as select a, b from sc_dc2",
      "alter table sc_dc2 drop (b)"},
     "select * from sc_dc2_v", 4063, "select count(*) from user_tab_columns where table_name = 'SC_DC2'", "1"},
    {"DroppedTableLeavesItsViewInvalid",
     {"create table sc_dt (a number)", "create view sc_dt_v as select a from sc_dt"},
     "drop table sc_dt", 0, "select status from user_objects where object_name = 'SC_DT_V'", "INVALID"},
    {"ViewCompilesOnceItsTableIsBack",
     {"create table sc_dt2 (a number)", "create view sc_dt2_v as select a from sc_dt2", "drop table sc_dt2",
      "create table sc_dt2 (a number)", "insert into sc_dt2 values (7)"},
     "alter view sc_dt2_v compile", 0, "select status || ' ' || (select a from sc_dt2_v) from user_objects where object_name = 'SC_DT2_V'",
     "VALID 7"},
    {"DroppedViewLeavesItsUsersInvalid",
     {"create table sc_dv (a number)", "create view sc_dv_1 as select a from sc_dv", "create view sc_dv_2 as select a from sc_dv_1"},
     "drop view sc_dv_1", 0,
     "select object_name || ' ' || status from user_objects where object_name like 'SC_DV%' order by object_name",
     "SC_DV VALID\nSC_DV_2 INVALID"},
    {"DropOfAMissingView", {}, "drop view sc_dv_none", 942, "select 1 from dual", "1"},
    {"BitmapIndexIsAnIndex",
     {"create table sc_bm (a number)"},
     "create bitmap index sc_bm_a on sc_bm (a)", 0, "select index_type from user_indexes where index_name = 'SC_BM_A'", "BITMAP"},
    // --- synonyms ---------------------------------------------------------------------------
    {"PublicSynonymOfATable",
     {"create table sc_syt (a number)", "insert into sc_syt values (1)"},
     "create public synonym sc_syn for tavn.sc_syt", 0, "select a from sc_syn", "1"},
    {"RowsWrittenThroughASynonym",
     {"create table sc_syt2 (a number)", "create synonym sc_syn2 for sc_syt2"},
     "insert into sc_syn2 values (5)", 0, "select a from sc_syt2", "5"},
    {"SynonymsInTheDictionary",
     {"create table sc_syt3 (a number)", "create synonym sc_syn3 for sc_syt3"},
     "create or replace public synonym sc_syn3p for tavn.sc_syt3", 0,
     "select owner || ' ' || synonym_name || ' ' || table_owner || '.' || table_name from all_synonyms "
     "where synonym_name like 'SC_SYN3%' order by synonym_name",
     "TAVN SC_SYN3 TAVN.SC_SYT3\nPUBLIC SC_SYN3P TAVN.SC_SYT3"},
    {"SynonymIsAnObjectNotAView",
     {"create table sc_syt4 (a number)"},
     "create synonym sc_syn4 for sc_syt4", 0,
     "select object_type from user_objects where object_name = 'SC_SYN4' union all "
     "select 'VIEW' from user_views where view_name = 'SC_SYN4'",
     "SYNONYM"},
    {"SynonymOfAPackageInPlsql",
     {"create table sc_syp_out (n number)", "create or replace package sc_syp is function f(x number) return number; end;",
      "create or replace package body sc_syp is function f(x number) return number is begin return x * 2; end; end;",
      "create synonym sc_syp_s for sc_syp"},
     "begin insert into sc_syp_out values (sc_syp_s.f(21)); end;", 0, "select n from sc_syp_out", "42"},
    {"SynonymOfAProcedure",
     {"create table sc_spr_out (n number)",
      "create or replace procedure sc_spr (x in number) is begin insert into sc_spr_out values (x); end;",
      "create public synonym sc_spr_s for tavn.sc_spr"},
     "begin sc_spr_s(3); end;", 0, "select n from sc_spr_out", "3"},
    {"SynonymOfATableMadeAgain",
     {"create table sc_syt5 (a number)", "create synonym sc_syn5 for sc_syt5", "drop table sc_syt5",
      "create table sc_syt5 (a number, b number)", "insert into sc_syt5 values (1, 2)"},
     "select b from sc_syn5", 0, "select b from sc_syn5", "2"},
    {"SequenceThroughASynonym",
     {"create sequence sc_sq start with 5", "create synonym sc_sq_s for sc_sq", "create table sc_sq_out (n number)"},
     "insert into sc_sq_out values (sc_sq_s.nextval)", 0, "select n || ' ' || sc_sq_s.currval from sc_sq_out", "5 5"},
    {"ViewOfASynonymCompilesWithItsTableBack",
     {"create table sc_syt8 (a number)", "create synonym sc_syn8 for sc_syt8", "create view sc_syn8_v as select a from sc_syn8",
      "drop table sc_syt8", "create table sc_syt8 (a number)", "insert into sc_syt8 values (8)"},
     "alter view sc_syn8_v compile", 0,
     "select status || ' ' || (select a from sc_syn8_v) from user_objects where object_name = 'SC_SYN8_V'", "VALID 8"},
    {"SynonymDropped",
     {"create table sc_syt6 (a number)", "create synonym sc_syn6 for sc_syt6"},
     "drop synonym sc_syn6", 0, "select count(*) from user_synonyms where synonym_name = 'SC_SYN6'", "0"},
    {"DropOfAMissingSynonym", {}, "drop synonym sc_syn_none", 1434, "select 1 from dual", "1"},
    {"SynonymOverADatabaseLink", {}, "create synonym sc_syn_l for partner@elsewhere", 3001, "select 1 from dual", "1"},
    {"SynonymOfATakenName",
     {"create table sc_syt7 (a number)"},
     "create synonym sc_syt7 for sc_syt5", 955, "select count(*) from user_synonyms where synonym_name = 'SC_SYT7'", "0"},
    // --- views made FORCE -------------------------------------------------------------------
    {"ForceViewIsInvalidWithoutItsTable", {}, "create or replace force view sc_fv as select * from sc_nowhere", 0,
     "select o.status || ' ' || v.text from user_objects o, user_views v where o.object_name = 'SC_FV' "
     "and v.view_name = o.object_name",
     "INVALID select \\* from sc_nowhere"},
    {"QueryOfAForceViewWithErrors",
     {"create force view sc_fv2 as select a from sc_nowhere2"}, "select * from sc_fv2", 4063, "select 1 from dual", "1"},
    {"ForceViewValidOnceItsTableIsThere",
     {"create or replace force view sc_fv3 as select a from sc_fv3_t", "create table sc_fv3_t (a number)",
      "insert into sc_fv3_t values (4)"},
     "alter view sc_fv3 compile", 0, "select status || ' ' || (select a from sc_fv3) from user_objects where object_name = 'SC_FV3'",
     "VALID 4"},
    {"InvalidViewMadeAgainByItsOwnStatement",
     {"create force view sc_fv5 as select a from sc_nowhere5"}, "create or replace view sc_fv5 as select 1 a from dual", 0,
     "select status || ' ' || (select a from sc_fv5) from user_objects where object_name = 'SC_FV5'", "VALID 1"},
    {"ForceViewOfExistingTablesIsValid",
     {"create table sc_fv4_t (a number)"}, "create or replace force view sc_fv4 as select a from sc_fv4_t", 0,
     "select status from user_objects where object_name = 'SC_FV4'", "VALID"},
    // --- keys, partitions, dimensions, materialized views ----------------------------------
    {"KeyInParenthesesTakesTheIndexOfItsName",
     {"create table sc_ak (id number)", "create unique index sc_ak_pk on sc_ak (id)"},
     "alter table sc_ak add ( constraint sc_ak_pk primary key (id) )", 0,
     "select c.index_name || ' ' || (select count(*) from user_indexes i where i.table_name = 'SC_AK') "
     "from user_constraints c where c.constraint_name = 'SC_AK_PK'",
     "SC_AK_PK 1"},
    {"RangePartitionsUpToMaxvalue",
     {},
     "create table sc_part (a number, d date) partition by range (d) (partition p1 values less than "
     "(TO_DATE(' 2020-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')), "
     "partition p2 values less than (maxvalue))",
     0,
     "select partition_name || ' ' || partition_position || ' ' || high_value from user_tab_partitions "
     "where table_name = 'SC_PART' order by partition_position",
     "P1 1 TO_DATE\\(' 2020-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN'\\)\nP2 2 MAXVALUE"},
    {"RowsFindTheirRangePartition",
     {"create table sc_part2 (a number, d date) partition by range (d) (partition p1 values less than "
      "(to_date('01.01.2020', 'DD.MM.YYYY')), partition p2 values less than (maxvalue))",
      "insert into sc_part2 values (1, to_date('01.06.2019', 'DD.MM.YYYY'))",
      "insert into sc_part2 values (2, to_date('01.06.2021', 'DD.MM.YYYY'))"},
     "select count(*) from sc_part2", 0,
     "select partitioning_type || ' ' || partition_count || ' ' || (select count(*) from user_tables where table_name like 'SC_PART2%') "
     "from user_part_tables where table_name = 'SC_PART2'",
     "RANGE 2 1"},
    {"ListPartitionsWithDefault",
     {},
     "create table sc_lp (r varchar2(2)) partition by list (r) (partition p_a values ('A', 'B'), partition p_x values (default))",
     0, "select partition_name || ' ' || high_value from user_tab_partitions where table_name = 'SC_LP' order by 1",
     "P_A 'A', 'B'\nP_X DEFAULT"},
    {"HashPartitions",
     {"create table sc_hp (id number) partition by hash (id) partitions 4", "insert into sc_hp values (1)",
      "insert into sc_hp values (2)", "insert into sc_hp values (3)"},
     "insert into sc_hp values (4)", 0,
     "select count(*) || ' ' || (select count(*) from user_tab_partitions where table_name = 'SC_HP') from sc_hp", "4 4"},
    {"LocalIndexOfAPartitionedTable",
     {"create table sc_lx (id number, d date) partition by range (id) (partition p1 values less than (10), "
      "partition p2 values less than (maxvalue))"},
     "create index sc_lx_d on sc_lx (d) local", 0,
     "select i.partitioned || ' ' || p.locality || ' ' || (select count(*) from user_ind_partitions x where x.index_name = 'SC_LX_D') "
     "from user_indexes i, user_part_indexes p where i.index_name = 'SC_LX_D' and p.index_name = i.index_name",
     "YES LOCAL 2"},
    {"SubpartitionsAreUnimplemented",
     {},
     "create table sc_sp (a number, b number) partition by range (a) subpartition by hash (b) subpartitions 2 "
     "(partition p1 values less than (maxvalue))",
     3001, "select count(*) from user_tables where table_name = 'SC_SP'", "0"},
    {"PartitionAddedLaterIsUnimplemented",
     {"create table sc_pa (a number) partition by range (a) (partition p1 values less than (10))"},
     "alter table sc_pa add partition p2 values less than (20)", 3001,
     "select count(*) from user_tab_partitions where table_name = 'SC_PA'", "1"},
    {"DimensionIsRecorded",
     {"create table sc_dim_t (d date, m varchar2(7))"},
     "create dimension sc_dim level day is sc_dim_t.d level month is sc_dim_t.m hierarchy h (day child of month)", 0,
     "select o.object_type || ' ' || d.invalid from user_objects o, user_dimensions d where o.object_name = 'SC_DIM' "
     "and d.dimension_name = o.object_name",
     "DIMENSION N"},
    {"MaterializedViewRefreshedOnCommitIsUnimplemented",
     {"create table sc_mv2_t (a number)"},
     "create materialized view sc_mv2 refresh fast on commit as select a from sc_mv2_t", 3001,
     "select count(*) from user_mviews where mview_name = 'SC_MV2'", "0"},
    {"MaterializedViewOptionsAreRecorded",
     {"create table sc_mv_t (a number)", "insert into sc_mv_t values (1)"},
     "create materialized view sc_mv build immediate refresh complete on demand enable query rewrite as select a from sc_mv_t", 0,
     "select build_mode || ' ' || refresh_method || ' ' || refresh_mode || ' ' || rewrite_enabled || ' ' || "
     "(select count(*) from sc_mv) from user_mviews where mview_name = 'SC_MV'",
     "IMMEDIATE COMPLETE DEMAND Y 1"},
    {"CreateTableAsSelectKeepsTextAsVarchar2",
     {"create table sc_ctas_src (m clob)", "insert into sc_ctas_src values ('memo')"},
     "create table sc_ctas as select 'vrstica ' || rownum naziv, rownum n, m, substr(m, 1, 2) AS kos from sc_ctas_src", 0,
     "select column_name || ' ' || data_type from user_tab_columns where table_name = 'SC_CTAS' order by column_id",
     "NAZIV VARCHAR2\nN NUMBER\nM CLOB\nKOS VARCHAR2"},
    {"RowGeneratorMakesATable",
     {},
     "create table sc_gen as select level id from dual connect by level <= 150000", 0,
     "select count(*) || ' ' || min(id) || ' ' || max(id) || ' ' || count(distinct id) from sc_gen",
     "150000 1 150000 150000"},
    // --- server packages -------------------------------------------------------------------
    {"GatherTableStatistics",
     {"create table sc_st (a number)", "insert into sc_st values (1)", "insert into sc_st values (2)",
      "insert into sc_st values (3)"},
     "begin dbms_stats.gather_table_stats(ownname => 'TAVN', tabname => 'sc_st', cascade => true); end;", 0,
     "select num_rows || ' ' || nvl2(last_analyzed, 'analyzed', '-') from user_tables where table_name = 'SC_ST'",
     "3 analyzed"},
    {"GatherSchemaStatistics",
     {"create table sc_st2 (a number)", "insert into sc_st2 values (1)", "insert into sc_st2 values (2)"},
     "begin dbms_stats.gather_schema_stats('TAVN'); end;", 0,
     "select num_rows || ' ' || nvl2(last_analyzed, 'analyzed', '-') from user_tables where table_name = 'SC_ST2'",
     "2 analyzed"},
    {"GatherStatisticsOfNoTable", {}, "begin dbms_stats.gather_table_stats('TAVN', 'SC_NO_TABLE'); end;", 20000,
     "select count(*) from user_tables where table_name = 'SC_NO_TABLE'", "0"},
    {"GatherStatisticsOfAnotherSchema", {}, "begin dbms_stats.gather_schema_stats('FAKTUR'); end;", 20000,
     "select 1 from dual", "1"},
    // --- compile errors name what the unit wrote -----------------------------------------
    {"UndeclaredMemberOfAPackage",
     {"create or replace package sc_pst is g_n number := 1; end;"},
     "create or replace procedure sc_pst_use is begin sc_pst.g_m := 3; end;", 24344,
     "select text from user_errors where name = 'SC_PST_USE'", "PLS-00302: component 'G_M' must be declared"},
    {"RawOfALengthInAUnit",
     {},
     "create or replace function sc_raw(s varchar2) return varchar2 is r raw(100); begin r := utl_raw.cast_to_raw(s); "
     "return utl_raw.cast_to_varchar2(r); end;",
     0, "select status from user_objects where object_name = 'SC_RAW'", "VALID"},
    {"DroppedDemoTriggerHasNoSource", {"select count(*) from all_source where name = 'BTPR207EXT'"},
     "drop trigger btpr207ext", 0, "select count(*) from all_source where owner = 'TAVN' and name = 'BTPR207EXT'", "0"},
    {"SystimestampAsADefault",
     {"create table sc_ts (a timestamp(6) with local time zone default systimestamp, b number)"},
     "insert into sc_ts (b) values (1)", 0, "select count(*) from sc_ts where a <= systimestamp", "1"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, OracleScripts, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase> &i) { return std::string(i.param.name); });

// A query's value through the access layer: each row's first column, one a line, or the
// Oracle error when it fails.
struct ValueCase {
    const char *name;
    std::vector<const char *> setup; // statements that must succeed first
    const char *query;
    const char *expected; // a pattern the whole outcome matches
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class OracleValues : public ScriptSession, public ::testing::WithParamInterface<ValueCase> {
};

TEST_P(OracleValues, AreOracles)
{
    const ValueCase &c = GetParam();
    for (const char *s : c.setup)
        ASSERT_EQ(codeOf(s), 0) << s << ": " << message.toStdString();
    QString outcome;
    try {
        outcome = rowsOf(c.query);
    } catch (const EOracleError &e) {
        outcome = e.message();
    }
    const QRegularExpression expected(QRegularExpression::anchoredPattern(QString::fromUtf8(c.expected)));
    EXPECT_TRUE(expected.match(outcome).hasMatch()) << c.query << "\n" << outcome.toStdString();
}

const ValueCase kValues[] = {
    // --- rows of a hierarchy ---------------------------------------------------------------
    {"RowGeneratorOfDual", {}, "select level id from dual connect by level <= 4", "1\n2\n3\n4"},
    {"RowGeneratorCountingRows", {}, "select rownum from dual connect by rownum <= 3", "1\n2\n3"},
    {"LevelInTheConditionIsTheChilds",
     {"create table sc_tree (id number, parent number)", "insert into sc_tree values (1, null)",
      "insert into sc_tree values (2, 1)", "insert into sc_tree values (3, 2)"},
     "select id || ':' || level from sc_tree start with parent is null connect by prior id = parent and level <= 2",
     "1:1\n2:2"},
    // --- SYS_CONTEXT -----------------------------------------------------------------------
    {"SysContextOfTheUser", {},
     "select sys_context('USERENV', 'SESSION_USER') || ' ' || sys_context('userenv', 'current_schema') || ' ' || "
     "sys_context('USERENV', 'ISDBA') || ' ' || sys_context('USERENV', 'LANG') || ' ' || "
     "sys_context('USERENV', 'NLS_DATE_FORMAT') from dual",
     "TAVN TAVN FALSE US DD\\.MM\\.YYYY"},
    {"SysContextOfTheSession", {},
     "select count(*) from v$session where sid = sys_context('USERENV', 'SID') and terminal = "
     "sys_context('USERENV', 'TERMINAL') and osuser = sys_context('USERENV', 'OS_USER') and machine = "
     "sys_context('USERENV', 'HOST') and module = sys_context('USERENV', 'MODULE')",
     "1"},
    {"SysContextOfTheDatabase", {},
     "select count(*) from dual where sys_context('USERENV', 'DB_NAME') = upper(sys_context('USERENV', 'INSTANCE_NAME')) "
     "and sys_context('USERENV', 'SERVER_HOST') is not null and sys_context('USERENV', 'LANGUAGE', 8) = 'AMERICAN'",
     "1"},
    {"SysContextOfAnotherNamespace", {}, "select nvl(sys_context('SC_APP', 'SESSION_USER'), '-') from dual", "-"},
    {"SysContextOfNoParameter", {}, "select sys_context('USERENV', 'NO_SUCH') from dual",
     "ORA-02003: invalid USERENV parameter"},
    // --- UTL_RAW ---------------------------------------------------------------------------
    {"RawOfAText", {}, "select utl_raw.cast_to_raw('abc') from dual", "616263"},
    {"TextOfRaws", {},
     "select utl_raw.cast_to_varchar2(utl_raw.concat(utl_raw.cast_to_raw('ab'), null, utl_raw.cast_to_raw('čd'))) "
     "from dual",
     "abčd"},
    {"LengthAndComparison", {},
     "select utl_raw.length(utl_raw.cast_to_raw('abc')) || ' ' || utl_raw.compare(utl_raw.cast_to_raw('abc'), "
     "utl_raw.cast_to_raw('abd')) || ' ' || utl_raw.compare(utl_raw.cast_to_raw('ab'), utl_raw.cast_to_raw('ab')) "
     "from dual",
     "3 3 0"},
    {"BytesFromTheEnd", {}, "select utl_raw.substr(utl_raw.cast_to_raw('abcd'), -2) from dual", "6364"},
    {"BytesPastTheEnd", {}, "select utl_raw.substr(utl_raw.cast_to_raw('abcd'), 5) from dual",
     "ORA-06502: PL/SQL: numeric or value error"},
    {"BitwiseOverTheShorter", {},
     "select utl_raw.bit_and(utl_raw.cast_to_raw('ab'), utl_raw.cast_to_raw('c')) from dual", "6162"},
    {"BitwiseOr", {}, "select utl_raw.bit_or(utl_raw.cast_to_raw('a'), utl_raw.cast_to_raw('b')) from dual", "63"},
    {"BitwiseXor", {}, "select utl_raw.bit_xor(utl_raw.cast_to_raw('a'), utl_raw.cast_to_raw('c')) from dual", "02"},
    {"BinaryInteger", {}, "select utl_raw.cast_from_binary_integer(258) from dual", "00000102"},
    {"BinaryIntegerBack", {},
     "select utl_raw.cast_to_binary_integer(utl_raw.cast_from_binary_integer(-5, 2), 2) from dual", "-5"},
    {"BytesReversed", {}, "select utl_raw.reverse(utl_raw.cast_to_raw('abc')) from dual", "636261"},
    {"NoBytesReversed", {}, "select utl_raw.reverse(null) from dual", "ORA-06502: PL/SQL: numeric or value error"},
    {"GuidsOfSixteenBytesEachNew", {},
     "select count(distinct rawtohex(g)) || ' ' || min(length(g)) from (select sys_guid() g from dual connect by level <= 3)",
     "3 16"},
    {"ByteOrderConstants",
     {"create or replace function sc_endian return varchar2 is e pls_integer := utl_raw.little_endian; "
      "begin return utl_raw.big_endian || e || utl_raw.machine_endian; end;"},
     "select sc_endian from dual", "123"},
    // --- numbers ---------------------------------------------------------------------------
    {"CharacterFunctionsOfNumbers", {},
     "select upper(5) || length(12345) || ' ' || replace(12.5, '.', ',') || ' ' || instr(12345, '3') "
     "|| translate(123, '1', 'x') || ' ' || regexp_substr(12345, '3.') || regexp_count(1001, '0') from dual",
     "55 12,5 3x23 342"},
    {"RegexpLikeOfANumber", {}, "select count(*) from dual where regexp_like(12, '^[0-9]+$')", "1"},
    {"DatesAsTextAreTheirDefaultForm", {},
     "select case when 'x' || d = 'x' || to_char(d) and d || 'x' = to_char(d) || 'x' and length(d) = length(to_char(d)) "
     "and substr(d, 1, 3) = substr(to_char(d), 1, 3) then 'same' end from (select date '2024-03-04' d from dual)",
     "same"},
    {"IntervalsAsText", {},
     "select to_char(interval '-90' minute) || ' ' || to_char(interval '14' month) || ' ' "
     "|| regexp_replace(interval '90' second, '.+? (.*)', '\\1') || ' ' "
     "|| (timestamp '2024-01-02 10:00:00' - timestamp '2024-01-01 09:30:00.5') from dual",
     "-000000000 01:30:00.000000 \\+000000001-02 00:01:30.000000 \\+000000001 00:29:59.500000"},
    {"BitandOfNumbers", {}, "select bitand(6, 3) || ' ' || bitand(2.9, 3) || ' ' || bitand(12, '10') from dual",
     "2 2 8"},
    {"BitandOfNumberVariables",
     {"create or replace function sc_bit_or(a number, b number) return number is begin return a - bitand(a, b) + b; end;"},
     "select sc_bit_or(13, 7) from dual", "15"},
    {"RoundAndTruncToPlacesOfAParameter",
     {"create or replace function sc_round(p number, n number) return number is begin return round(p, n); end;",
      "create or replace function sc_trunc(p number, n number) return number is begin return trunc(p, n); end;"},
     "select sc_round(12.345, 2) || ' ' || sc_round(1250, -2) || ' ' || sc_trunc(12.345, 1) || ' ' || sc_trunc(-7.9, 0) "
     "from dual",
     "12.35 1300 12.3 -7"},
    // --- compile errors name what the block wrote ------------------------------------------
    {"UndeclaredMemberInABlock",
     {"create or replace package sc_pst2 is g_n number := 1; end;"},
     "begin sc_pst2.g_m := 2; end;",
     "ORA-06550: line 1, column 7:\nPLS-00302: component 'G_M' must be declared"},
    {"SymbolsOfTheSourceOnly", {},
     "declare type t is varray(10) of varchar2(10); v t := t('a', 'b'); begin v.extend; v(3) := 'c'; end;", "[^\\[]*"},
    // --- what the dictionary shows of the demo units ---------------------------------------
    {"DemoTriggersArePlsql", {},
     "select count(*) || ' ' || count(case when regexp_like(trigger_body, 'return\\s+(new|old|null)|tg_op|tg_argv', 'i') "
     "then 1 end) from all_triggers where owner = 'TAVN'",
     "[1-9][0-9]* 0"},
    {"DemoTriggerBody", {},
     "select trigger_body from all_triggers where owner = 'TAVN' and trigger_name = 'BTPR107PAR'",
     "begin\n  :new\\.datumipl := sysdate;\n  :new\\.user_ipl := substr\\(user, 1, 10\\);\nend;"},
    {"DemoPackageBodiesHaveSource", {},
     "select name || ' ' || count(*) from all_source where owner = 'TAVN' and type = 'PACKAGE BODY' "
     "and name in ('PCKLOGPARAM', 'PCKOSNUTIL') and regexp_like(text, '^\\s*(procedure|function) ') group by name "
     "order by name",
     "PCKLOGPARAM 3\nPCKOSNUTIL 2"},
};

INSTANTIATE_TEST_SUITE_P(Values, OracleValues, ::testing::ValuesIn(kValues),
                         [](const ::testing::TestParamInfo<ValueCase> &i) { return std::string(i.param.name); });

class OracleScriptRows : public ::testing::Test {
protected:
    void SetUp() override { oratest::logOn(session); }

    // Runs statements that must succeed, in order.
    void run(std::initializer_list<const char *> statements)
    {
        TOracleQuery q(&session);
        for (const char *sql : statements) {
            q.setSql(QString::fromUtf8(sql));
            q.execute();
        }
    }

    TOracleSession session;
};

// A ROWID is Oracle's 18 characters, and finds its row again, also qualified by an alias.
TEST_F(OracleScriptRows, RowidIsOraclesAndFindsItsRow)
{
    run({"create table sc_rid (id number, name varchar2(10))", "insert into sc_rid values (1, 'one')",
         "insert into sc_rid values (2, 'two')"});
    const QString rowid = oratest::firstValue(session, QStringLiteral("select rowid from sc_rid where id = 2"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]{18}$")).match(rowid).hasMatch()) << rowid.toStdString();
    for (const char *sql : {"select name from sc_rid where rowid = :r", "select x.name from sc_rid x where x.rowid = :r"}) {
        TOracleQuery q(&session);
        q.setSql(QString::fromUtf8(sql));
        q.declareVariable(QStringLiteral("r"), otString);
        q.setVariable(QStringLiteral("r"), rowid);
        q.execute();
        ASSERT_FALSE(q.eof()) << sql;
        EXPECT_EQ(q.field(0), QStringLiteral("two")) << sql;
    }
    // in an expression of the select list
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select 'r' || rowid from sc_rid where id = 2")), u'r' + rowid);
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select x.id || x.rowid from sc_rid x where id = 2")), u'2' + rowid);
    // a text that is no ROWID
    TOracleQuery bad(&session);
    bad.setSql(QStringLiteral("select name from sc_rid where rowid = :r"));
    bad.declareVariable(QStringLiteral("r"), otString);
    bad.setVariable(QStringLiteral("r"), QStringLiteral("(0,2)"));
    try {
        bad.execute();
        ADD_FAILURE() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1410);
    }
}

// A text bind passed to a NUMBER parameter of a package procedure is converted, as Oracle does.
TEST_F(OracleScriptRows, TextBindForANumberParameter)
{
    run({"create table sc_num_out (r varchar2(20))",
         "create or replace package sc_num_pk is procedure p(n in number, r out varchar2); end;",
         "create or replace package body sc_num_pk is procedure p(n in number, r out varchar2) is "
         "begin r := to_char(n + 1); end; end;"});
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("DECLARE RETVRED VARCHAR2(200):=''; begin tavn.SC_NUM_PK.P(:conn,RETVRED); "
                            "insert into sc_num_out values (RETVRED); end;"));
    q.declareVariable(QStringLiteral("conn"), otString);
    q.setVariable(QStringLiteral("conn"), QStringLiteral("1"));
    q.execute();
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select r from sc_num_out")), QStringLiteral("2"));
}

// A table made of a query's text values is read back as text, not as memos; a CLOB column it
// copies stays a memo.
TEST_F(OracleScriptRows, TableMadeOfAQueryHasTextColumns)
{
    run({"create table sc_memo_src (m clob)", "insert into sc_memo_src values ('memo')",
         "create table sc_memo as select 'vrstica ' || rownum naziv, m from sc_memo_src"});
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select naziv, m from sc_memo"));
    q.execute();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldKind(0), ora::FieldKind::String);
    EXPECT_EQ(q.field(0), QStringLiteral("vrstica 1"));
    EXPECT_EQ(q.fieldKind(1), ora::FieldKind::Memo);
}

// V$SESS_IO counts the blocks the session reads and the rows it writes. Inside a transaction
// the server keeps all of the session's figures, so the counts between two readings are whole.
TEST_F(OracleScriptRows, SessionIoCountsBlocksReadAndRowsWritten)
{
    run({"create table sc_io as select level id, rpad('x', 200, 'x') pad from dual connect by level <= 3000",
         "begin dbms_stats.gather_table_stats('TAVN', 'SC_IO'); end;", "update sc_io set id = id where id <= 1"});
    const qlonglong blocks = oratest::firstValue(session, QStringLiteral("select blocks from user_tables where table_name = 'SC_IO'"))
                                 .toLongLong();
    ASSERT_GT(blocks, 10);
    auto io = [this] {
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("select block_gets, consistent_gets, physical_reads, block_changes, consistent_changes "
                                "from v$sess_io where sid = sys_context('USERENV', 'SID')"));
        q.execute();
        EXPECT_FALSE(q.eof());
        std::vector<qlonglong> figures;
        for (int i = 0; i < 5; ++i)
            figures.push_back(q.field(i).toLongLong());
        return figures;
    };
    const std::vector<qlonglong> before = io();
    run({"select count(*) from sc_io", "update sc_io set id = id where id <= 10"});
    const std::vector<qlonglong> after = io();
    run({"rollback"});
    EXPECT_EQ(after[0] - before[0], 10);     // block gets: the rows written
    EXPECT_GE(after[1] - before[1], blocks); // consistent gets: at least the table's blocks
    EXPECT_GE(after[2] - before[2], 0);      // physical reads
    EXPECT_LE(after[2] - before[2], after[1] - before[1]);
    EXPECT_EQ(after[3] - before[3], 10); // block changes
    EXPECT_EQ(after[4], 0);              // consistent changes
}

// A text built at run time and run again in the session sees a package created since it ran
// first: the session's translation of the text is not kept past the change.
TEST_F(OracleScriptRows, DynamicTextRunAgainSeesANewPackage)
{
    run({"create table sc_dp_out (n number)"});
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("declare s varchar2(100) := 'select sc_dp_pk.f from dual'; n number; "
                            "begin execute immediate s into n; insert into sc_dp_out values (n); end;"));
    try {
        q.execute();
        ADD_FAILURE() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 904) << e.message().toStdString();
    }
    run({"create or replace package sc_dp_pk is function f return number; end;",
         "create or replace package body sc_dp_pk is function f return number is begin return 7; end; end;"});
    q.execute();
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select n from sc_dp_out")), QStringLiteral("7"));
}

// COMMENT ON TABLE takes a view as Oracle does.
TEST_F(OracleScriptRows, CommentOnAView)
{
    run({"create table sc_cv_t (a number)", "create view sc_cv as select a from sc_cv_t", "comment on table sc_cv is 'The view'"});
    EXPECT_EQ(oratest::admin(QStringLiteral("select obj_description('tavn.sc_cv'::regclass, 'pg_class')")),
              QStringLiteral("The view"));
}

} // namespace
