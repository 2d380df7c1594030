// Oracle SQL shapes that programs and upgrade scripts send, run through the access layer on
// the stand-in server as the programs run them: each gives Oracle's rows, Oracle's
// dictionary rows or Oracle's error.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

struct Bind {
    const char *name;
    TOracleType type;
    const char *value;
};

struct Shape {
    const char *name;
    std::vector<const char *> setup; // statements run before, each must succeed
    const char *sql;                 // the shape as it is sent
    std::vector<Bind> binds;
    const char *check;               // the query whose rows show the outcome; the shape's own rows when null
    const char *expected;            // rows as "a|b" lines, or "ORA-nnnnn" for the error the shape must fail with
};

void PrintTo(const Shape &s, std::ostream *os)
{
    *os << s.name;
}

const Shape shapes[] = {
    // --- SQL the adapter rewrites ------------------------------------------------------
    {"SubqueryWithoutAliasBeforeOrderBy", {}, "select x from (select 1 x from dual union all select 2 from dual)order by x desc", {},
     nullptr, "2\n1"},
    {"SubqueryWithoutAliasLimitedByRownum", {}, "select * from (select 3 x from dual union all select 4 from dual)\nwhere rownum<2", {},
     nullptr, "3"},
    // the worksheet's editable result: ROWID of the table, the rows numbered before they are sorted
    // (past the table's object number: file, block and row)
    {"RowidOfRowsLimitedByRownumAndSorted",
     {"create table sh_rn (id number)", "insert into sh_rn values (1)", "insert into sh_rn values (2)",
      "insert into sh_rn values (3)"},
     "select substr(rowid, 7) r, a.* from sh_rn a where rownum < 3 order by id desc", {}, nullptr,
     "AABAAAAAAAAC|2\nAABAAAAAAAAB|1"},
    {"CountOfASubqueryWithoutAliasLimitedByRownum", {},
     "select count(*) from (select 3 x from dual union all select 4 from dual) where rownum < 5", {}, nullptr, "2"},
    {"TwoOuterJoinsAfterASubqueryCondition",
     {"create table sh_sto (sifra011 number, sifra010 number, sifra170 number, code_011 varchar2(5))",
      "create table sh_art (sifra010 number, code_010 varchar2(5))", "create table sh_dav (sifra170 number, code_170 varchar2(5))",
      "create table sh_pov (sifra116 number, sifra011 number)",
      "insert into sh_sto values (1, 10, null, 'S1')", "insert into sh_sto values (2, null, 70, 'S2')",
      "insert into sh_sto values (3, 10, 70, 'S3')", "insert into sh_art values (10, 'A10')", "insert into sh_dav values (70, 'D70')",
      "insert into sh_pov values (5, 1)", "insert into sh_pov values (5, 2)", "insert into sh_pov values (6, 3)"},
     "select sto.code_011,art.code_010,dav.code_170 from sh_sto sto,sh_art art,sh_dav dav\n"
     " where sifra011 in (select sifra011 from sh_pov where sifra116=:PALETA group by sifra011) \n"
     "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 \n order by 1",
     {{"PALETA", otInteger, "5"}}, nullptr, "S1|A10|\nS2||D70"},
    {"OuterJoinConditionsInParentheses",
     {"create table sh_oj_a (id number)", "create table sh_oj_b (id number, kind varchar2(1))", "insert into sh_oj_a values (1)",
      "insert into sh_oj_a values (2)", "insert into sh_oj_b values (1, 'X')", "insert into sh_oj_b values (2, 'Y')"},
     "select a.id, b.id from sh_oj_a a, sh_oj_b b where (a.id = b.id(+)) and (b.kind(+) = 'X') order by a.id", {}, nullptr, "1|1\n2|"},
    {"PseudoColumnUid", {}, "select sid FROM gv$session WHERE user#=uid and rownum = 1", {}, "select count(*) from all_users where user_id = uid and username = user",
     "1"},
    {"RowidColumn", {"create table sh_rid_src (id number)", "insert into sh_rid_src values (7)"},
     "create table sh_rid (id number, r rowid)", {},
     "select data_type, data_length from user_tab_columns where table_name = 'SH_RID' and column_name = 'R'", "ROWID|10"},
    {"RowidColumnHoldsARowid",
     {"create table sh_rid2_src (id number)", "insert into sh_rid2_src values (7)", "create table sh_rid2 (id number, r rowid)"},
     "insert into sh_rid2 (id, r) select id, rowid from sh_rid2_src", {}, "select id from sh_rid2 where r is not null", "7"},
    {"BlankBetweenColonAndBindName",
     {"create table sh_ka116pal (sifra116 number, datumipl date, user_ipl varchar2(3), code_116 varchar2(10), "
      "desc_116 varchar2(30), serv_116 varchar2(1), stat_116 varchar2(1), sifra031 number)"},
     "insert into sh_ka116pal\n (SIFRA116, DATUMIPL, USER_IPL, CODE_116, DESC_116, SERV_116, STAT_116, SIFRA031)\n  values\n"
     " (tavn.getSequence('KA116PAL'),sysdate,'TVQ',:CODE_116,:DESC_116,:SERV_116,:STAT_116,: SIFRA031)",
     {{"CODE_116", otString, "P1"}, {"DESC_116", otString, "Paleta"}, {"SERV_116", otString, "1"}, {"STAT_116", otString, "1"},
      {"SIFRA031", otInteger, "31"}},
     "select code_116, desc_116, user_ipl, sifra031 from sh_ka116pal", "P1|Paleta|TVQ|31"},
    {"ListaggWithinGroup", {"create table sh_lst (grp number, id number, name varchar2(5))", "insert into sh_lst values (1, 1, 'a')",
                            "insert into sh_lst values (1, 2, 'b')", "insert into sh_lst values (1, 3, 'c')",
                            "insert into sh_lst values (2, 4, 'd')"},
     "select grp, listagg(name, ', ') within group (order by name desc) names, listagg(id) within group (order by id) ids "
     "from sh_lst group by grp order by grp",
     {}, nullptr, "1|c, b, a|123\n2|d|4"},
    {"ListaggOnOverflow", {"create table sh_lst2 (name varchar2(5))", "insert into sh_lst2 values ('b')", "insert into sh_lst2 values ('a')"},
     "select listagg(name, '-' on overflow truncate '...' with count) within group (order by name) t, "
     "listagg(name on overflow error) within group (order by name desc) e from sh_lst2",
     {}, nullptr, "a-b|ba"},
    {"GroupingId", {"create table sh_grp (grp number, sub number)", "insert into sh_grp values (1, 1)", "insert into sh_grp values (1, 2)",
                    "insert into sh_grp values (2, 1)"},
     "select grp, grouping_id(grp, sub) g, count(*) n from sh_grp group by rollup(grp, sub) having grouping_id(grp, sub) > 0 "
     "order by g, grp",
     {}, nullptr, "1|1|2\n2|1|1\n|3|3"},
    {"JsonTableIsUnimplemented", {}, "select * from json_table('[1,2]', '$[*]' columns (n number path '$'))", {}, nullptr, "ORA-03001"},
    {"IsJsonIsUnimplemented", {}, "select 1 from dual where '{}' is json", {}, nullptr, "ORA-03001"},

    // --- data definition of upgrade scripts ----------------------------------------------
    {"PrimaryKeyAdoptsTheUniqueIndexOfItsName",
     {"create table sh_adopt (id number, code varchar2(5))", "create unique index pk_sh_adopt on sh_adopt (id)"},
     "alter table sh_adopt add constraint pk_sh_adopt primary key (id)", {},
     "select constraint_name, constraint_type, index_name from user_constraints where table_name = 'SH_ADOPT'",
     "PK_SH_ADOPT|P|PK_SH_ADOPT"},
    {"UniqueKeyAdoptsTheUniqueIndexOfItsName",
     {"create table sh_adopt_u (id number, code varchar2(5))", "create unique index uq_sh_adopt_u on sh_adopt_u (code, id)"},
     "alter table sh_adopt_u add constraint uq_sh_adopt_u unique (code, id) using index tablespace users", {},
     "select c.constraint_type, c.index_name, (select count(*) from user_indexes i where i.table_name = 'SH_ADOPT_U') "
     "from user_constraints c where c.table_name = 'SH_ADOPT_U'",
     "U|UQ_SH_ADOPT_U|1"},
    {"KeyOnOtherColumnsThanTheIndexOfItsName",
     {"create table sh_adopt_x (id number, code varchar2(5))", "create unique index pk_sh_adopt_x on sh_adopt_x (code)"},
     "alter table sh_adopt_x add constraint pk_sh_adopt_x primary key (id)", {}, nullptr, "ORA-00955"},
    {"SequenceOptions", {},
     "create sequence sh_seq start with 5 increment by 5 maxvalue 9999999999999999999999999999 nocache nocycle order", {},
     "select min_value, increment_by, cycle_flag, cache_size, last_number from user_sequences where sequence_name = 'SH_SEQ'",
     "1|5|N|0|5"},
    {"AlterSequenceOptions", {"create sequence sh_seq2 cache 20"}, "alter sequence sh_seq2 maxvalue 50 cycle nocache noorder", {},
     "select max_value, cycle_flag, cache_size from user_sequences where sequence_name = 'SH_SEQ2'", "50|Y|0"},
    {"IndexOrganizedTable", {},
     "create table sh_iot (id number, name varchar2(10), constraint pk_sh_iot primary key (id)) organization index", {},
     "select constraint_name, constraint_type from user_constraints where table_name = 'SH_IOT'", "PK_SH_IOT|P"},
    {"ReadOnlyViewRefusesChanges",
     {"create table sh_ro (id number, name varchar2(5))", "insert into sh_ro values (1, 'a')",
      "create or replace view sh_ro_v as select id, name from sh_ro with read only",
      "create or replace view sh_ro_v as select id, name from sh_ro where id > 0 with read only"},
     "update sh_ro_v set name = 'b'", {}, nullptr, "ORA-42399"},
    {"ReadOnlyViewReads",
     {"create table sh_ro2 (id number)", "insert into sh_ro2 values (1)", "create view sh_ro2_v as select id from sh_ro2 with read only"},
     "select id from sh_ro2_v", {}, "select count(*) from user_triggers where table_name in ('SH_RO2', 'SH_RO2_V')", "0"},
    {"CheckOptionViewRefusesRowsOutsideIt",
     {"create table sh_co (id number)", "create or replace view sh_co_v as select id from sh_co where id < 10 "
                                        "with check option constraint sh_co_chk"},
     "insert into sh_co_v values (20)", {}, nullptr, "ORA-01402"},
    {"CheckOptionViewTakesRowsInsideIt",
     {"create table sh_co2 (id number)", "create view sh_co2_v as select id from sh_co2 where id < 10 with check option"},
     "insert into sh_co2_v values (5)", {}, "select id from sh_co2", "5"},
    {"IdentityByDefaultOnNull",
     {"create table sh_idn (id number generated by default on null as identity (start with 10 increment by 10 nocache), "
      "name varchar2(5))",
      "insert into sh_idn (name) values ('a')"},
     "insert into sh_idn (id, name) values (null, 'b')", {},
     "select i.id, i.name, c.identity_column, c.nullable from sh_idn i, user_tab_columns c "
     "where c.table_name = 'SH_IDN' and c.column_name = 'ID' order by i.id",
     "10|a|YES|N\n20|b|YES|N"},
    {"IdentityAlwaysRefusesAValue", {"create table sh_ida (id number generated always as identity, name varchar2(5))"},
     "insert into sh_ida (id, name) values (3, 'a')", {}, nullptr, "ORA-32795"},
    {"IdentityModifiedToByDefaultOnNull",
     {"create table sh_idm (id number generated always as identity, name varchar2(5))",
      "alter table sh_idm modify id generated by default on null as identity (start with 100)"},
     "insert into sh_idm values (null, 'x')", {}, "select id, name from sh_idm", "100|x"},
    {"IdentityModifyOfAPlainColumn", {"create table sh_idp (id number, name varchar2(5))"},
     "alter table sh_idp modify (id generated by default on null as identity)", {}, nullptr, "ORA-30673"},
    {"SessionLanguage", {}, "alter session set nls_language = 'AMERICAN'", {},
     "select to_char(to_date('01.02.2024', 'DD.MM.YYYY'), 'DD.MM.YYYY') from dual", "01.02.2024"},
    {"SessionTerritory", {}, "ALTER SESSION SET NLS_TERRITORY = AMERICA", {}, "select 1 from dual", "1"},
    {"DropTableReferencedByForeignKeys",
     {"create table sh_drop_p (id number primary key)", "create table sh_drop_c (id number, pid number references sh_drop_p)"},
     "drop table sh_drop_p", {}, nullptr, "ORA-02449"},
    {"DropTableCascadeConstraints",
     {"create table sh_drop_p2 (id number primary key)", "create table sh_drop_c2 (pid number constraint fk_sh_drop_c2 references sh_drop_p2)",
      "create table sh_drop_c3 (pid number constraint fk_sh_drop_c3 references sh_drop_p2)",
      "alter table sh_drop_c3 disable constraint fk_sh_drop_c3"},
     "drop table sh_drop_p2 cascade constraints purge", {},
     "select (select count(*) from user_tables where table_name = 'SH_DROP_P2'), "
     "(select count(*) from user_constraints where table_name in ('SH_DROP_C2', 'SH_DROP_C3')) from dual",
     "0|0"},
    {"DropTableReferencedByADisabledForeignKey",
     {"create table sh_drop_p4 (id number primary key)",
      "create table sh_drop_c4 (pid number constraint fk_sh_drop_c4 references sh_drop_p4)",
      "alter table sh_drop_c4 disable constraint fk_sh_drop_c4"},
     "drop table sh_drop_p4", {}, nullptr, "ORA-02449"},

    // --- Oracle's answers in the dictionary ----------------------------------------------
    {"DataDefaultAsOracleHoldsIt",
     {"create table sh_def (a varchar2(4) default '0000', b date default sysdate, c number(5) default 0, d char(1) default 'N', "
      "e number default -1.5)"},
     "select column_name, data_default from all_tab_columns where owner = 'TAVN' and table_name = 'SH_DEF' order by column_id",
     {}, nullptr, "A|'0000'\nB|SYSDATE\nC|0\nD|'N'\nE|-1.5"},
    {"ConstraintsWithoutNameGetSysCNames", {},
     "create table sh_sysc (id number primary key, code varchar2(3) unique check (code <> 'x'), "
     "pid number references sh_sysc, constraint ck_sh_named check (id > 0))",
     {},
     "select constraint_type, translate(constraint_name, '0123456789', '##########'), generated, "
     "translate(index_name, '0123456789', '##########') from user_constraints where table_name = 'SH_SYSC' order by 1, 2",
     "C|CK_SH_NAMED|USER NAME|\nC|SYS_C#######|GENERATED NAME|\nP|SYS_C#######|GENERATED NAME|SYS_C#######\n"
     "R|SYS_C#######|GENERATED NAME|\nU|SYS_C#######|GENERATED NAME|SYS_C#######"},
    {"ConstraintsAddedWithoutNameGetSysCNames", {"create table sh_sysc2 (id number, code varchar2(3))"},
     "alter table sh_sysc2 add primary key (id)", {},
     "select constraint_type, translate(constraint_name, '0123456789', '##########') from user_constraints "
     "where table_name = 'SH_SYSC2'",
     "P|SYS_C#######"},
    {"ColumnsAddedWithUnnamedConstraints", {"create table sh_sysc3 (id number)"},
     "alter table sh_sysc3 add (code varchar2(3) unique, constraint ck_sh_sysc_id check (id > 0))", {},
     "select constraint_type, translate(constraint_name, '0123456789', '##########') from user_constraints "
     "where table_name = 'SH_SYSC3' order by 1",
     "C|CK_SH_SYSC_ID\nU|SYS_C#######"},
    {"DropDisabledConstraint",
     {"create table sh_dis (id number, constraint ck_sh_dis check (id > 0))", "alter table sh_dis disable constraint ck_sh_dis"},
     "alter table sh_dis drop constraint ck_sh_dis", {},
     "select (select count(*) from user_constraints where table_name = 'SH_DIS'), "
     "(select count(*) from user_cons_columns where table_name = 'SH_DIS') from dual",
     "0|0"},
    {"DropMissingConstraint", {"create table sh_dis2 (id number)"}, "alter table sh_dis2 drop constraint ck_none", {}, nullptr,
     "ORA-02443"},

    // --- constraint states and MODIFY of a column, as exported definitions write them ----
    {"ConstraintStatesOfANewTable", {},
     "create table sh_st (id number not null enable, code varchar2(3) constraint nn_sh_st not null enable, "
     "constraint pk_sh_st primary key (id) using index enable, constraint ck_sh_st check (id > 0) enable validate, "
     "constraint ck_sh_st2 check (id < 10) disable, constraint uq_sh_st unique (code) rely enable novalidate)",
     {},
     "select constraint_name, status from user_constraints where table_name = 'SH_ST' and constraint_type <> 'C' "
     "or constraint_name like 'CK_SH_ST%' order by 1",
     "CK_SH_ST|ENABLED\nCK_SH_ST2|DISABLED\nPK_SH_ST|ENABLED\nUQ_SH_ST|ENABLED"},
    {"ADisabledConstraintOfANewTableLetsRowsIn",
     {"create table sh_st2 (id number, check (id > 0) disable novalidate, constraint ck_sh_st2b check (id < 5) disable)"},
     "insert into sh_st2 values (-7)", {},
     "select (select count(*) from sh_st2), (select count(*) from user_constraints where table_name = 'SH_ST2' "
     "and status = 'DISABLED') from dual",
     "1|2"},
    {"ADisabledNotNullOfANewTable", {}, "create table sh_st3 (id number not null disable)", {}, nullptr, "ORA-03001"},
    {"ColumnsNamedAsConstraintStates", {"create table sh_st4 (enable number, validate varchar2(3))"},
     "alter table sh_st4 add (rely number)", {},
     "select column_name from user_tab_columns where table_name = 'SH_ST4' order by column_id", "ENABLE\nVALIDATE\nRELY"},
    {"ConstraintStatesOfAlteredTables",
     {"create table sh_st5 (id number, code varchar2(3))", "insert into sh_st5 values (7, null)",
      "alter table sh_st5 add constraint ck_sh_st5 check (id > 0) enable",
      "alter table sh_st5 add (amount number default 0 not null enable)",
      "alter table sh_st5 add constraint ck_sh_st5b check (id < 5) disable",
      "alter table sh_st5 modify id not null enable validate"},
     "select constraint_name, status from user_constraints where table_name = 'SH_ST5' and constraint_name like 'CK%'",
     {}, nullptr, "CK_SH_ST5|ENABLED\nCK_SH_ST5B|DISABLED"},
    {"ColumnsModifiedInTypeDefaultAndNulls",
     {"create table sh_mod (id number, code varchar2(3), d date)", "insert into sh_mod (id, code) values (1, 'a')",
      "alter table sh_mod modify (id number(7) default 4 not null, code varchar2(10) default 'x')",
      "alter table sh_mod modify (code null, d default sysdate)", "alter table sh_mod modify code constraint nn_code not null"},
     "select column_name, data_type, nvl(data_precision, data_length), nullable, data_default from user_tab_columns "
     "where table_name = 'SH_MOD' order by column_id",
     {}, nullptr, "ID|NUMBER|7|N|4\nCODE|VARCHAR2|10|N|'x'\nD|DATE|7|Y|SYSDATE"},
    {"ACheckAddedNotValidatedKeepsItsCondition",
     {"create table sh_st6 (id number)", "insert into sh_st6 values (7)",
      "alter table sh_st6 add constraint ck_sh_st6 check (id < 5) enable novalidate"},
     "select search_condition, status, validated from user_constraints where constraint_name = 'CK_SH_ST6'", {}, nullptr,
     "id < 5|ENABLED|NOT VALIDATED"},
    {"ACheckAddedDisabledIsValidatedWhenEnabled",
     {"create table sh_st7 (id number)", "insert into sh_st7 values (7)",
      "alter table sh_st7 add constraint ck_sh_st7 check (id < 5) disable"},
     "alter table sh_st7 enable constraint ck_sh_st7", {}, nullptr, "ORA-02293"},
    {"ANotNullOnAColumnWithNulls", {"create table sh_mod2 (id number, code varchar2(3))", "insert into sh_mod2 (id) values (1)"},
     "alter table sh_mod2 modify (code not null)", {}, nullptr, "ORA-02296"},
    {"AnInlineCheckInModify", {"create table sh_mod3 (id number)"}, "alter table sh_mod3 modify (id check (id > 0))", {},
     nullptr, "ORA-03001"},
};

class OracleShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override { oratest::logOn(session); }

    // Runs sql with the binds; the rows it gives as "a|b" lines.
    QString run(const QString &sql, const std::vector<Bind> &binds = {})
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        for (const Bind &b : binds) {
            q.declareVariable(QString::fromLatin1(b.name), b.type);
            q.setVariable(QString::fromLatin1(b.name), QString::fromUtf8(b.value));
        }
        q.execute();
        QStringList rows;
        for (; q.fieldCount() > 0 && !q.eof(); q.next()) {
            QStringList fields;
            for (int i = 0; i < q.fieldCount(); ++i)
                fields << q.field(i);
            rows << fields.join(u'|');
        }
        return rows.join(u'\n');
    }

    TOracleSession session;
};

TEST_P(OracleShapes, GivesOraclesOutcome)
{
    const Shape &s = GetParam();
    for (const char *statement : s.setup)
        ASSERT_NO_THROW(run(QString::fromUtf8(statement))) << statement;
    QString outcome;
    try {
        outcome = run(QString::fromUtf8(s.sql), s.binds);
        if (s.check)
            outcome = run(QString::fromUtf8(s.check));
    } catch (const EOracleError &e) {
        outcome = QStringLiteral("ORA-%1").arg(e.errorCode(), 5, 10, QLatin1Char('0'));
        EXPECT_TRUE(e.message().startsWith(outcome + QStringLiteral(": "))) << e.message().toStdString();
    }
    EXPECT_EQ(outcome.toStdString(), std::string(s.expected));
}

INSTANTIATE_TEST_SUITE_P(Shapes, OracleShapes, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<Shape> &shape) { return std::string(shape.param.name); });

} // namespace
