// The Oracle access layer on the stand-in server: statements and blocks with their outcome,
// transactions, errors, break from another thread, DBMS_OUTPUT, cursors and package calls.
#include "platform/ora/OracleLob.h"
#include "platform/ora/OraclePackage.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/pg/DialectAdapter.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <gtest/gtest.h>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

// Objects of the tests, made by the administrator: a table with a parent, and a package
// tavn.pcktest whose members are routines named pcktest$member.
void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.t_parent (id numeric(10) primary key, name varchar(20) not null);
        create table tavn.t_child (id numeric(10) primary key, parent_id numeric(10) references tavn.t_parent,
                                   note varchar(10), d timestamp(0));
        insert into tavn.t_parent values (1, 'one'), (2, 'two  ');
        alter table tavn.t_parent owner to "TAVN";
        alter table tavn.t_child owner to "TAVN";
        create function tavn."pcktest$hello"(p text) returns text language sql as $$ select 'Hello ' || p $$;
        create procedure tavn."pcktest$remember"(a text, b text) language sql
            as $$ insert into tavn.t_child (id, parent_id, note) values (a::numeric, 1, b) $$;
        create procedure tavn."pcktest$rows"(p_min numeric, inout c refcursor) language plpgsql
            as $$ begin open c for select id, name from tavn.t_parent where id >= p_min order by id; end $$;
        create function tavn."pcktest$discarded"() returns text language plpgsql
            as $$ begin raise exception 'ORA-04068: existing state of packages has been discarded'; end $$;
        create function tavn."pcktest$showlog"(leto text, mesec text, tip text, flt text, cas numeric) returns text
            language sql as $$ select leto || '/' || mesec || '/' || coalesce(tip, '-') || '/' || cas $$;
        alter function tavn."pcktest$hello"(text) owner to "TAVN";
        alter procedure tavn."pcktest$remember"(text, text) owner to "TAVN";
        alter procedure tavn."pcktest$rows"(numeric, refcursor) owner to "TAVN";
        alter function tavn."pcktest$discarded"() owner to "TAVN";
        alter function tavn."pcktest$showlog"(text, text, text, text, numeric) owner to "TAVN";
        call oracompat.create_db_link('TAVRAUDT', 'TAVN', 'TAVN', 'tavraudt', false, 'TAVN');
        create table dblink_tavn_tavraudt.t_parent as select * from tavn.t_parent;
        alter table dblink_tavn_tavraudt.t_parent owner to "TAVN";
    )SQL");
}

class OracleSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::logOn(session);
    }

    void run(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }

    QString scalar(const QString &sql) { return oratest::firstValue(session, sql, QStringLiteral("<no row>")); }

    // The error number of a statement, 0 when it succeeds.
    int errorOf(const QString &sql)
    {
        try {
            run(sql);
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        return 0;
    }

    TOracleSession session;
};

struct StatementCase {
    const char *sql;
    const char *result; // first column of the first row, or "OUT NAME=value" of an OUT bind; nullptr
    int error;          // Oracle error number, 0 for success
    const char *binds = nullptr; // string binds "name=value;name2=" (an empty value is NULL)
};

class Statements : public OracleSessionTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(Statements, RunWithOraclesMeaning)
{
    const StatementCase &c = GetParam();
    TOracleQuery q(&session);
    q.setSql(QString::fromUtf8(c.sql));
    if (c.binds) {
        for (const QString &bind : QString::fromUtf8(c.binds).split(u';')) {
            const QString name = bind.section(u'=', 0, 0);
            q.declareVariable(name, otString);
            q.setVariable(name, bind.section(u'=', 1));
        }
    }
    int error = 0;
    try {
        q.execute();
    } catch (const EOracleError &e) {
        error = e.errorCode();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-"))) << e.message().toStdString();
    }
    EXPECT_EQ(error, c.error) << c.sql;
    if (c.result && error == 0) {
        const QString expected = QString::fromUtf8(c.result);
        if (expected.startsWith(QStringLiteral("OUT "))) {
            EXPECT_EQ(q.getVariable(expected.mid(4).section(u'=', 0, 0)).toString(), expected.section(u'=', 1)) << c.sql;
        } else {
            ASSERT_FALSE(q.eof()) << c.sql;
            EXPECT_EQ(q.field(0), expected) << c.sql;
        }
    }
    session.rollback();
}

const StatementCase kStatements[] = {
    {"select 12.50 from dual", "12.5", 0},
    {"select 7/2 from dual", "3.5", 0},
    {"select name from t_parent where id = 2", "two", 0},
    {"select count(*) from (select 1 from dual union all select 2 from dual)", "2", 0},
    {"select count(*) from (select id from t_parent minus select 1 from dual)", "1", 0},
    {"select case when 1=0then 'a' else 'b' end from dual", "b", 0},
    {"select coalesce('', 'empty') from dual", "empty", 0},
    {"select 'a' || '' || null || 'b' from dual", "ab", 0},
    {"select ':x -- sysdate' from dual", ":x -- sysdate", 0},
    {"select to_char(to_date('31.01.2020','DD.MM.YYYY'), 'DD.MM.YYYY') from dual", "31.01.2020", 0},
    {"select count(*) from tavn.t_parent@TAVRAUDT", "2", 0},
    {"select tavn.pcktest.hello('x') from dual", "Hello x", 0},
    {"select pcktest.hello('y') from dual", "Hello y", 0},
    {"select nosuch from dual", nullptr, 904},
    {"select * from no_such_table", nullptr, 942},
    {"insert into t_parent values (1, 'again')", nullptr, 1},
    {"insert into t_parent (id) values (9)", nullptr, 1400},
    {"insert into t_child (id, parent_id) values (5, 77)", nullptr, 2291},
    {"insert into t_child (id, parent_id, note) values (5, 1, 'much too long text')", nullptr, 12899},
    {"create table t_parent (x number)", nullptr, 955},
    {"drop procedure no_such_proc", nullptr, 4043},
    {"declare v varchar2(1); begin select dummy into v from dual where 1 = 0; end;", nullptr, 1403},
    {"begin raise_application_error(-20001, 'Ne gre'); end;", nullptr, 20001},
    {"begin no_such_proc(1); end;", nullptr, 6550},
    {"begin if then end;", nullptr, 6550},
    {"alter table t_parent add name varchar2(10)", nullptr, 1430},
    {"select cast('12.50' as number(5,2)) from dual", "12.5", 0},
    {"select cast(123456 as number(3)) from dual", nullptr, 1438},
    {"select 1 from dual where dummy = 1", nullptr, 1722}, // Oracle converts the text to a number
    {"select tavn.pckTest.discarded from dual", nullptr, 4068},
    {"select count(*) cas from dual where sysdate <= sysdate", "1", 0},
    {"begin dbms_output.enable(200000); end;", nullptr, 0},
    {"declare rez VARCHAR2(100); begin rez:=tavn.pckTest.hello('x'); end;", nullptr, 0},
    {"select owner from all_tables@TAVRAUDT where owner='TAVN' and  table_name like 'T_PAR%'", "TAVN", 0},
    // binds and OUT binds
    {"select count(*) from dual where :e is null and :E is null", "1", 0, "e="},
    {"select name from t_parent where id = :id", "one", 0, "id=1"},
    {"begin :r := :a || 'y'; end;", "OUT R=xy", 0, "a=x;r="},
    {"begin :r := :a || 'y'; end;", "OUT R=y", 0, "a=;r="},
    {"begin :r := tavn.pckTest.hello(:p); end;", "OUT R=Hello you", 0, "p=you;r="},
    {"declare v number; begin select count(*) into v from t_parent where name like :n || '%'; :c := v; end;",
     "OUT C=1", 0, "n=tw;c="},
    {"update t_parent set name = :n where id = 1", nullptr, 1400, "n="},
    {"begin update t_parent set name = name; :n := sql%rowcount; end;", "OUT N=2", 0, "n="},
    {"begin insert into t_parent values (1, 'x'); exception when dup_val_on_index then :r := 'dup'; end;",
     "OUT R=dup", 0, "r="},
    {"declare n number; begin n := 1 / 0; exception when zero_divide then :r := 'zero'; end;", "OUT R=zero", 0, "r="},
    // the dictionary queries, data definition and server-package calls of the workbench
    {"select * from all_tables", nullptr, 0},
    {"select count(*) stev from all_tables where owner='TAVR_UTIL' and  table_name like 'TMON_%' ", "4", 0},
    {"select count(*) stev from all_tables where owner='TAVR_UTIL' and  table_name like 'TAVR_DT_%' ", "3", 0},
    {"select * from TAVR_UTIL.TAVR_INSTALATIONS", nullptr, 0},
    {"select owner, object_name from ALL_OBJECTS\nwhere owner not in ('SYSTEM','SYS')  and \n   length(object_name)>7  and \n"
     "  object_type in ('TABLE','PROCEDURE','SEQUENCE','PACKAGE','FUNCTION')\norder by owner", nullptr, 0},
    {"select username,host from user_db_links where user='TAVN' and db_link='TAVRAUDT'", "TAVN", 0},
    {"select count(*) vseh from all_tables@tavraudt where owner='TAVN' and  table_name like 'AUD_%'", "0", 0},
    {"select val1_107 value from tavn.pr107par where attr_007='X'", nullptr, 0},
    {"alter session set nls_date_format=\"DD.MM.YYYY\"", nullptr, 0},
    {"alter session set nls_date_format='DD-MON-RR HH12:MI:SS AM'", nullptr, 0},
    {"alter session set nls_date_format='QQ.ZZ'", nullptr, 1821},
    {"alter session set nls_date_format='DD.MM.YYYY \"ob\" HH24'", nullptr, 0},
    {"select count(*) stevilo from all_tables\nwhere owner=:lastnik and table_name=:tabela", "1", 0, "lastnik=TAVN;tabela=T_CHILD"},
    {"select * from V$VERSION where upper(banner) like 'ORACLE%'", nullptr, 0},
    {"select value from v$parameter where name='compatible'", nullptr, 0},
    {"select status from ALL_objects where object_name='PCKLOGPARAM'\n       and owner='TAVN'", "VALID", 0},
    {" select TAVN.PCKLogParam.CanUseLargeRB largeRB from dual", nullptr, 0},
    {"begin\ntavr_util.activateLARGERB('LARGERB','ONLINE');\nend;", nullptr, 0},
    {"select userName,osUser,terminal,program from v$session \nwhere username not in (\n     select grantee from dba_role_privs\n"
     "    where granted_role=:grupa and\n        exists (select grantee from dba_sys_privs where grantee=dba_role_privs.grantee and\n"
     "                          privilege like '%RESTRICTED%')\n  )", nullptr, 0, "grupa=ZDR"},
    {"ALTER SYSTEM ENABLE RESTRICTED SESSION", nullptr, 0},
    {"ALTER SYSTEM DISABLE RESTRICTED SESSION", nullptr, 0},
    {"select count(*)  stevec from all_tab_columns where owner='TAVR_UTIL' and table_name='TAVR_EXS' and column_name in "
     "('SCRIPT_OWNER','SCRIPT_DATE')", "2", 0},
    {"select * from v$rollstat  where usn in (select usn  from v$rollname where name=:largeRB)", nullptr, 0, "largeRB=LARGERB"},
    {"select fk.owner,fk.table_name,fk.constraint_name from all_constraints fk,all_constraints pk where pk.owner= :upor and "
     "pk.table_name= :tabela and pk.constraint_type='P' and fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name",
     "TAVN", 0, "upor=TAVN;tabela=T_PARENT"},
    {"alter table TAVN.T_CHILD disable constraint T_CHILD_PARENT_ID_FKEY ", nullptr, 0},
    {"alter table TAVN.T_CHILD enable constraint T_CHILD_PARENT_ID_FKEY ", nullptr, 0},
    {"select table_name from all_tables where owner='TAVN' and table_name like 'T_PAR%' order by table_name", "T_PARENT", 0},
    {"select count(*) stevec from TAVN.T_PARENT", "2", 0},
    {"select object_name,timestamp cas from all_OBJECTS where object_type='TABLE' and owner='TAVN' and object_name like "
     "'T_PAR%'  order by timestamp desc", "T_PARENT", 0},
    {"select owner,table_name from dba_tables where owner in ('TAVN','FAKTUR')", nullptr, 0},
    {"select object_type,object_name,timestamp  from all_objects where owner=:upor and object_type in "
     "('TRIGGER','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY') order by object_type,object_name", nullptr, 0, "upor=TAVN"},
    {"select name,type,text from all_source where owner=:upor and instr(text,'TAVR_VERSION')<>0 order by type,name", nullptr, 0,
     "upor=TAVN"},
    {"select trigger_name,trigger_body from all_triggers where owner=:upor order by trigger_name", nullptr, 0, "upor=TAVN"},
    {"select * from all_objects where owner=:vLastnik and object_name like upper('t_par%') and instr('TABLE',object_type)>0",
     "TAVN", 0, "vLastnik=TAVN"},
    // joins written with (+), ROWNUM, CONNECT BY and links of the other windows
    {"SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,con.search_condition,con.status,"
     "col.column_name FROM  ALL_CONSTRAINTS con,    (select constraint_name,column_name from all_cons_columns        where  "
     "owner=:UPOR and table_name=:TABELA ) col  WHERE con.OWNER=:UPOR  AND  con.TABLE_NAME=:TABELA  and        "
     "col.constraint_name(+)=con.constraint_name", nullptr, 0, "UPOR=TAVN;TABELA=T_CHILD"},
    {"select pi.ownerid,us.username,pi.type,pi.pipe_size,pi.name from V$DB_PIPES pi, all_USERS us where (name like 'LOCK%' or "
     "name like 'ALARM%' or name='AUDIT' or name='SEMAPHOR' or name like 'IZAS%') and us.user_id(+)=pi.ownerid and "
     "(:upor='*' or us.username like :upor) and (:pipa='*' or pi.name like :pipa) and nvl(us.username,'XXX')<>'SYS' and "
     "(:allPipes='*' or pi.ownerid not in (select user_id from all_users)) order by username", nullptr, 0,
     "upor=*;pipa=*;allPipes=*"},
    {"select p.name, c.note from t_parent p, t_child c where c.parent_id(+) = p.id and p.id = 2", "two", 0},
    {"select count(*) from (select * from t_parent where rownum=1)", "1", 0},
    {"select count(*) from t_parent where rownum<=1", "1", 0},
    {"select count(*) from (select rownum r from t_parent) where r = 2", "1", 0},
    {"delete t_parent where rownum<2", nullptr, 0},
    {"select max(lev) from (select level lev from all_users connect by prior 1 = 0 start with username = 'TAVN')", "1", 0},
    {"select count(*) from dual@nowhere", nullptr, 2019},
    {"explain plan set statement_id = 'T1' for select * from t_parent where id = :id", nullptr, 0},
    {"analyze table t_parent validate structure cascade", nullptr, 0},
    {"analyze table no_such validate structure", nullptr, 942},
    {"set transaction use rollback segment RBS01", nullptr, 0},
    {"drop package no_such_pkg", nullptr, 4043},
    {"drop trigger no_such_trg", nullptr, 4080},
    {"alter trigger no_such_trg disable", nullptr, 4080},
    {"create user NEW_ONE identified by x", nullptr, 1031},
    {"grant restricted session to TAVN", nullptr, 1031},
    // job numbers declared NUMBER, as Oracle's own; integer ones still work
    {"declare j number; begin dbms_job.submit(j, 'null;', sysdate, 'sysdate+1'); dbms_job.remove(j); end;", nullptr, 0},
    {"declare j number; begin sys.dbms_job.submit(j, 'null;', sysdate, 'sysdate+1'); sys.dbms_job.broken(j, true); end;",
     nullptr, 0},
    {"declare j integer; begin dbms_job.submit(j, 'null;'); dbms_job.remove(j); end;", nullptr, 0},
    {"declare v varchar2(10); s integer; begin dbms_pipe.pack_message('hi'); s := dbms_pipe.send_message('TAVR_GAPS'); "
     "s := dbms_pipe.receive_message('TAVR_GAPS', 0); dbms_pipe.unpack_message(v); :r := v; end;", "OUT R=hi", 0, "r="},
    {"select decode(id, 1, 'a', 'b') || decode(id, 0, 'x', 2, 'y', 'z') || decode(id, 1, 5, 6) from t_parent where id = 1",
     "az5", 0},
    // a schema prefix that names no schema
    {"select nosuchschema.f() from dual", nullptr, 904},
    {"begin nosuchschema.f(); end;", nullptr, 6550},
};
INSTANTIATE_TEST_SUITE_P(Table, Statements, ::testing::ValuesIn(kStatements));

TEST_F(OracleSessionTest, FunctionResultIntoABindOfABlock)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin :retNiz:=tavn.pckTest.showLog(:leto,:mesec,:tip,:flt,:cas); end;"));
    q.declareVariable(QStringLiteral("leto"), otString);
    q.declareVariable(QStringLiteral("mesec"), otString);
    q.declareVariable(QStringLiteral("tip"), otString);
    q.declareVariable(QStringLiteral("flt"), otString);
    q.declareVariable(QStringLiteral("cas"), otInteger);
    q.declareVariable(QStringLiteral("retNiz"), otString);
    q.setVariable(QStringLiteral("leto"), QStringLiteral("2024"));
    q.setVariable(QStringLiteral("mesec"), QStringLiteral("03"));
    q.setVariable(QStringLiteral("tip"), QString());
    q.setVariable(QStringLiteral("cas"), 15);
    q.execute();
    EXPECT_EQ(q.getVariable(QStringLiteral("RETNIZ")).toString(), QStringLiteral("2024/03/-/15"));
}

TEST(OracleRules, RegisteredRuleTakesItsStatementInLaterSessions)
{
    ora::pg::DialectAdapter::registerStatementRule(
        [](const ora::pg::RuleInput &in, ora::pg::Catalog &, ora::pg::Translation &out) {
            if (in.word(0) != u"ALTER" || in.word(1) != u"TRIGGER" || in.word(2) != u"T_RULE_TEST")
                return false;
            out.kind = ora::pg::StatementKind::Ddl;
            out.sql = QStringLiteral("create table t_rule1 (a int); create table t_rule2 (a int)");
            out.multipleStatements = true;
            return true;
        });
    TOracleSession s;
    oratest::logOn(s);
    TOracleQuery q(&s);
    q.setSql(QStringLiteral("alter trigger t_rule_test disable"));
    q.execute();
    q.setSql(QStringLiteral("select count(*) from t_rule1, t_rule2"));
    q.execute();
    EXPECT_EQ(q.field(0), QStringLiteral("0"));
    q.setSql(QStringLiteral("drop table t_rule1"));
    q.execute();
    q.setSql(QStringLiteral("drop table t_rule2"));
    q.execute();
}

TEST_F(OracleSessionTest, FieldsByNameAndIndex)
{
    run(QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY HH24:MI:SS'"));
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select 42 n, 2.5 f, 'ab  ' s, to_date('05.03.2021 10:11:12','DD.MM.YYYY HH24:MI:SS') d, "
                            "null z from dual"));
    q.execute();
    EXPECT_EQ(q.fieldCount(), 5);
    EXPECT_EQ(q.fieldName(0), QStringLiteral("N"));
    EXPECT_EQ(q.fieldIndex(QStringLiteral("s")), 2);
    EXPECT_EQ(q.fieldAsInteger(QStringLiteral("N")), 42);
    EXPECT_DOUBLE_EQ(q.fieldAsFloat(QStringLiteral("F")), 2.5);
    EXPECT_EQ(q.field(QStringLiteral("S")), QStringLiteral("ab"));
    EXPECT_EQ(q.field(QStringLiteral("D")), QStringLiteral("05.03.2021 10:11:12"));
    EXPECT_EQ(q.fieldAsDate(QStringLiteral("D")), QDateTime(QDate(2021, 3, 5), QTime(10, 11, 12)));
    EXPECT_TRUE(q.fieldIsNull(QStringLiteral("Z")));
    EXPECT_THROW(q.field(QStringLiteral("NOPE")), EOracleError);
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST_F(OracleSessionTest, BindsByNameAndEmptyStringIsNull)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select count(*) c from dual where :v is null and :V is null and :n = 3"));
    q.declareVariable(QStringLiteral("v"), otString);
    q.declareVariable(QStringLiteral("n"), otInteger);
    q.setVariable(QStringLiteral("V"), QString());
    q.setVariable(QStringLiteral("n"), 3);
    q.setVariable(QStringLiteral("v"), QStringLiteral(""));
    q.execute();
    EXPECT_EQ(q.field(0), QStringLiteral("1"));

    TOracleQuery missing(&session);
    missing.setSql(QStringLiteral("select :a from dual"));
    try {
        missing.execute();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1008);
    }
}

TEST_F(OracleSessionTest, ErrorLineAndPositionInTheCallersText)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select :a, '' x,\n  sysdate,\n  nosuch from dual"));
    q.declareVariable(QStringLiteral("a"), otString);
    EXPECT_THROW(q.execute(), EOracleError);
    EXPECT_EQ(q.errorLine(), 3);
    EXPECT_EQ(q.errorPosition(), 3);
}

TEST_F(OracleSessionTest, FailingStatementKeepsTheEarlierOnes)
{
    run(QStringLiteral("insert into t_child (id, parent_id, note) values (100, 1, 'kept')"));
    EXPECT_TRUE(session.inTransaction());
    EXPECT_EQ(errorOf(QStringLiteral("insert into t_child (id, parent_id) values (100, 1)")), 1);
    EXPECT_TRUE(session.inTransaction());
    run(QStringLiteral("insert into t_child (id, parent_id, note) values (101, 1, 'after')"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_child where id in (100, 101)")), QStringLiteral("2"));
    session.rollback();
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_child where id in (100, 101)")), QStringLiteral("0"));
}

TEST_F(OracleSessionTest, ReadingIsNotATransactionAndDdlCommits)
{
    scalar(QStringLiteral("select count(*) from t_parent"));
    EXPECT_FALSE(session.inTransaction());
    run(QStringLiteral("update t_parent set name = name where id = 1"));
    EXPECT_TRUE(session.inTransaction());
    run(QStringLiteral("insert into t_child (id, parent_id) values (200, 1)"));
    run(QStringLiteral("create table t_ddl (a number)"));
    EXPECT_FALSE(session.inTransaction());
    session.rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_child where id = 200")), QStringLiteral("1"));
    run(QStringLiteral("delete t_child where id = 200"));
    run(QStringLiteral("commit"));
    EXPECT_FALSE(session.inTransaction());
    run(QStringLiteral("drop table t_ddl"));
}

TEST_F(OracleSessionTest, SavepointsAndRowsProcessed)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("insert into t_child (id, parent_id) values (300, 1)"));
    q.execute();
    EXPECT_EQ(q.rowsProcessed(), 1);
    session.savepoint(QStringLiteral("a"));
    run(QStringLiteral("insert into t_child (id, parent_id) values (301, 1)"));
    run(QStringLiteral("rollback to savepoint a"));
    q.setSql(QStringLiteral("update t_child set note = 'x' where id >= 300"));
    q.execute();
    EXPECT_EQ(q.rowsProcessed(), 1);
    session.rollback();
}

TEST_F(OracleSessionTest, BlockReturnsOutBindsAndCommitsAfterwards)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("declare\n  n number;\nbegin\n  select count(*) into n from t_parent;\n"
                            "  :cnt := n;\n  :txt := :txt || '!';\n"
                            "  insert into t_child (id, parent_id) values (400, 1);\n  commit;\nend;"));
    q.declareVariable(QStringLiteral("cnt"), otInteger);
    q.declareVariable(QStringLiteral("txt"), otString);
    q.setVariable(QStringLiteral("txt"), QStringLiteral("hi"));
    q.execute();
    EXPECT_EQ(q.getVariable(QStringLiteral("cnt")).toLongLong(), 2);
    EXPECT_EQ(q.getVariable(QStringLiteral("TXT")).toString(), QStringLiteral("hi!"));
    EXPECT_FALSE(session.inTransaction());
    session.rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_child where id = 400")), QStringLiteral("1"));
    // The same block again runs the cached procedure.
    q.setVariable(QStringLiteral("txt"), QStringLiteral("again"));
    EXPECT_EQ(errorOf(QStringLiteral("delete from t_child where id = 400")), 0);
    q.execute();
    EXPECT_EQ(q.getVariable(QStringLiteral("txt")).toString(), QStringLiteral("again!"));
    run(QStringLiteral("delete from t_child where id = 400"));
    session.commit();
}

TEST_F(OracleSessionTest, BlockErrorLineIsTheBlocksLine)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("declare\n  v varchar2(1);\nbegin\n  null;\n  select dummy into v from dual where 1 = 0;\nend;"));
    try {
        q.execute();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1403);
        EXPECT_EQ(e.errorLine(), 5);
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-06512: at line 5")));
    }
    q.setSql(QStringLiteral("begin\n  null;\n  no_such_proc(1);\nend;"));
    try {
        q.execute();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-06550: line 3, column 3:\nPLS-00201: identifier 'NO_SUCH_PROC' must be declared"));
        EXPECT_EQ(e.errorLine(), 3);
        EXPECT_EQ(e.errorPosition(), 3);
    }
    q.setSql(QStringLiteral("declare\n  x number;\nbegin\n  x := 1 +;\nend;"));
    try {
        q.execute();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 6550);
        EXPECT_EQ(e.errorLine(), 4);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-06550: line 4, column "))) << e.message().toStdString();
    }
}

TEST_F(OracleSessionTest, CursorFromAPackageProcedure)
{
    TOracleQuery q(&session);
    TOracleQuery rows(&session);
    q.setSql(QStringLiteral("begin tavn.pckTest.rows(:min, :curs); end;"));
    q.declareVariable(QStringLiteral("min"), otInteger);
    q.declareVariable(QStringLiteral("curs"), otCursor);
    q.setVariable(QStringLiteral("min"), 1);
    q.setComplexVariable(QStringLiteral("curs"), &rows);
    q.execute();
    rows.execute();
    QStringList names;
    for (; !rows.eof(); rows.next())
        names << rows.field(QStringLiteral("ID")) + u'=' + rows.field(QStringLiteral("NAME"));
    EXPECT_EQ(names, QStringList({QStringLiteral("1=one"), QStringLiteral("2=two")}));
}

TEST_F(OracleSessionTest, PackageCall)
{
    TOraclePackage pkg;
    pkg.setSession(&session);
    pkg.setPackageName(QStringLiteral("TAVN.PCKTEST"));
    EXPECT_EQ(pkg.callStringFunction(QStringLiteral("HELLO"), {QStringLiteral("world")}), QStringLiteral("Hello world"));
    pkg.callProcedure(QStringLiteral("REMEMBER"), {QStringLiteral("500"), QStringLiteral("note")});
    EXPECT_TRUE(session.inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select note from t_child where id = 500")), QStringLiteral("note"));
    session.rollback();
}

TEST_F(OracleSessionTest, DbmsOutputLinesAfterABlock)
{
    session.dbmsOutput().enable(100000);
    run(QStringLiteral("begin dbms_output.put_line('first'); dbms_output.put_line('second'); end;"));
    QStringList lines;
    int status = 0;
    for (QString line = session.dbmsOutput().getLine(status); status == 0; line = session.dbmsOutput().getLine(status))
        lines << line;
    EXPECT_EQ(lines, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

TEST_F(OracleSessionTest, DbmsOutputLinesReadInPieces)
{
    session.dbmsOutput().enable(100000);
    run(QStringLiteral("begin for i in 1..25 loop dbms_output.put_line('line ' || i); end loop; end;"));
    const QStringList first = session.dbmsOutput().getLines(10);
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first.front(), QStringLiteral("line 1"));
    EXPECT_EQ(first.back(), QStringLiteral("line 10"));
    const QStringList rest = session.dbmsOutput().getLines(100);
    ASSERT_EQ(rest.size(), 15);
    EXPECT_EQ(rest[14], QStringLiteral("line 25"));
    EXPECT_TRUE(session.dbmsOutput().getLines(100).isEmpty());
}

TEST_F(OracleSessionTest, BreakFromAnotherThreadEndsTheStatement)
{
    run(QStringLiteral("insert into t_child (id, parent_id) values (600, 1)"));
    std::atomic<int> error{0};
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        try {
            run(QStringLiteral("select pg_sleep(30) from dual"));
        } catch (const EOracleError &e) {
            error = e.errorCode();
        }
        ended = true;
    });
    // Break until the worker's statement has ended: a break that comes before the statement
    // reached the server is lost, as it would be on Oracle.
    while (!ended) {
        session.breakExecution();
        std::this_thread::yield();
        if (!ended)
            QThread::msleep(20);
    }
    worker.join();
    EXPECT_EQ(error, 1013);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_child where id = 600")), QStringLiteral("1"));
    session.rollback();
}

TEST_F(OracleSessionTest, SharedByThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (scalar(QStringLiteral("select count(*) from t_parent")) == u"2")
                    ++ok;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 80);
}

TEST_F(OracleSessionTest, LocksAndIntegrityBetweenSessions)
{
    TOracleSession other;
    oratest::logOn(other);
    auto otherError = [&](const QString &sql) {
        TOracleQuery q(&other);
        q.setSql(sql);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        return 0;
    };
    // A block that only reads holds no lock afterwards.
    run(QStringLiteral("declare n number; begin select count(*) into n from t_parent; end;"));
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(otherError(QStringLiteral("lock table t_parent in exclusive mode nowait")), 0);
    other.rollback();
    // A row written by one session is busy for the other.
    run(QStringLiteral("update t_parent set name = 'uno' where id = 1"));
    EXPECT_EQ(otherError(QStringLiteral("select * from t_parent where id = 1 for update nowait")), 54);
    EXPECT_EQ(otherError(QStringLiteral("select name from t_parent where id = 1")), 0);
    session.rollback();
    // A parent with children cannot go.
    run(QStringLiteral("insert into t_child (id, parent_id) values (700, 2)"));
    EXPECT_EQ(errorOf(QStringLiteral("delete t_parent where id = 2")), 2292);
    session.rollback();
}

TEST_F(OracleSessionTest, LongBindAndReadingItBackInABlock)
{
    run(QStringLiteral("create table t_exs (script_name varchar2(50), script_counter number, script_cont long)"));
    const QString text = QString(5000, u'x') + QStringLiteral(" :x -- '' sysdate");
    TOracleQuery ins(&session);
    ins.setSql(QStringLiteral("insert into t_exs (script_name,script_counter,script_cont) values (:script_name,:script_counter,:script_cont)"));
    ins.declareVariable(QStringLiteral("script_name"), otString);
    ins.declareVariable(QStringLiteral("script_counter"), otInteger);
    ins.declareVariable(QStringLiteral("script_cont"), otLong);
    ins.setVariable(QStringLiteral("script_name"), QStringLiteral("S1"));
    ins.setVariable(QStringLiteral("script_counter"), 1);
    ins.setVariable(QStringLiteral("script_cont"), text);
    ins.execute();
    session.commit();

    TOracleQuery get(&session);
    get.setSql(QStringLiteral("declare\n vred VARCHAR2(30000):='';\n cursor c is select script_cont from t_exs "
                              "where script_name =:skripta and script_counter=:stevec;\nbegin\n open c;\n"
                              " fetch c into :vred;\n close c;\nend;"));
    get.declareVariable(QStringLiteral("skripta"), otString);
    get.declareVariable(QStringLiteral("stevec"), otInteger);
    get.declareVariable(QStringLiteral("vred"), otString);
    get.setVariable(QStringLiteral("skripta"), QStringLiteral("S1"));
    get.setVariable(QStringLiteral("stevec"), 1);
    get.execute();
    EXPECT_EQ(get.getVariable(QStringLiteral("vred")).toString(), text);
    run(QStringLiteral("drop table t_exs"));
}

TEST_F(OracleSessionTest, RowidFindsTheRowAgain)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select ROWID, NAME from t_parent where id = 2"));
    q.execute();
    const QString rowid = q.field(QStringLiteral("ROWID"));
    ASSERT_FALSE(rowid.isEmpty());
    TOracleQuery upd(&session);
    upd.setSql(QStringLiteral("update t_parent set name = :n where rowid = :r"));
    upd.declareVariable(QStringLiteral("n"), otString);
    upd.declareVariable(QStringLiteral("r"), otString);
    upd.setVariable(QStringLiteral("n"), QStringLiteral("dva"));
    upd.setVariable(QStringLiteral("r"), rowid);
    upd.execute();
    EXPECT_EQ(upd.rowsProcessed(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select name from t_parent where id = 2")), QStringLiteral("dva"));
    session.rollback();
}

TEST_F(OracleSessionTest, ClobWrittenThroughALocatorOfReturningInto)
{
    run(QStringLiteral("create table t_xml (sifrax03 number primary key, type_x03 varchar2(10), xml__003 clob)"));
    const QString xml = QStringLiteral("<a>") + QString(3000, u'z') + QStringLiteral("</a>");
    TOracleQuery ins(&session);
    TLOBLocator lob(&session, otCLOB);
    ins.setSql(QStringLiteral("insert into t_xml ( SIFRAX03, TYPE_X03, XML__003) values (:SIFRAX03,:TYPE_X03,empty_clob()) "
                              "returning XML__003 into :XML__003"));
    ins.declareVariable(QStringLiteral("SIFRAX03"), otInteger);
    ins.declareVariable(QStringLiteral("TYPE_X03"), otString);
    ins.declareVariable(QStringLiteral("XML__003"), otCLOB);
    ins.setVariable(QStringLiteral("SIFRAX03"), 7);
    ins.setVariable(QStringLiteral("TYPE_X03"), QStringLiteral("T"));
    ins.setComplexVariable(QStringLiteral("XML__003"), &lob);
    EXPECT_TRUE(lob.isNull());
    ins.execute();
    EXPECT_EQ(ins.rowsProcessed(), 1);
    ASSERT_FALSE(lob.isNull());
    lob.write(xml);
    session.commit();
    EXPECT_EQ(scalar(QStringLiteral("select xml__003 from t_xml where sifrax03 = 7")), xml);

    TOracleQuery upd(&session);
    TLOBLocator lob2(&session, otCLOB);
    upd.setSql(QStringLiteral("update t_xml set TYPE_X03=:TYPE_X03, XML__003=empty_clob() where sifrax03=:sifrax03 "
                              "returning XML__003 INTO :XML__003 "));
    upd.declareVariable(QStringLiteral("TYPE_X03"), otString);
    upd.declareVariable(QStringLiteral("sifrax03"), otInteger);
    upd.declareVariable(QStringLiteral("XML__003"), otCLOB);
    upd.setVariable(QStringLiteral("TYPE_X03"), QStringLiteral("U"));
    upd.setVariable(QStringLiteral("sifrax03"), 7);
    upd.setComplexVariable(QStringLiteral("XML__003"), &lob2);
    upd.execute();
    lob2.write(QStringLiteral("<b/>"));
    EXPECT_EQ(lob2.asString(), QStringLiteral("<b/>"));
    session.commit();
    EXPECT_EQ(scalar(QStringLiteral("select type_x03 || xml__003 from t_xml")), QStringLiteral("U<b/>"));
    run(QStringLiteral("drop table t_xml"));

    run(QStringLiteral("create table t_bin (id number, data blob)"));
    TOracleQuery bin(&session);
    TLOBLocator blob(&session, otBLOB);
    bin.setSql(QStringLiteral("insert into t_bin (id, data) values (1, empty_blob()) returning data into :data"));
    bin.declareVariable(QStringLiteral("data"), otBLOB);
    bin.setComplexVariable(QStringLiteral("data"), &blob);
    bin.execute();
    const QByteArray bytes("\x00\x01\xff binary", 10);
    blob.write(bytes);
    EXPECT_EQ(blob.asBytes(), bytes);
    session.rollback();
    run(QStringLiteral("drop table t_bin"));
}

TEST(OracleLogon, WrongPasswordUnknownAliasAndSysdba)
{
    TOracleSession s;
    auto codeOf = [&](const QString &user, const QString &password, const QString &db, TConnectAs mode) {
        s.setLogonUsername(user);
        s.setLogonPassword(password);
        s.setLogonDatabase(db);
        s.setConnectAs(mode);
        try {
            s.logOn();
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(QStringLiteral("TAVN"), QStringLiteral("wrong"), standin::demoAlias(), TConnectAs::Normal), 1017);
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(codeOf(QStringLiteral("TAVN"), QStringLiteral("TAVN"), QStringLiteral("NOSUCHALIAS"), TConnectAs::Normal), 12154);
    EXPECT_EQ(codeOf(QStringLiteral("TAVN"), QStringLiteral("TAVN"), standin::demoAlias(), TConnectAs::SysDBA), 1031);
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(codeOf(QStringLiteral("postgres"), QString(), standin::demoAlias(), TConnectAs::SysDBA), 0);
    EXPECT_TRUE(s.isConnected());
    EXPECT_EQ(oratest::firstValue(s, QStringLiteral("select count(*) from all_users where username = 'TAVN'"),
                                  QStringLiteral("<no row>")),
              QStringLiteral("1"));
    s.logOff();
    EXPECT_FALSE(s.isConnected());
    EXPECT_TRUE(TOracleSession::netServiceAliases().contains(standin::demoAlias()));
}

} // namespace

namespace {

// Statements with binds are prepared on the server once; a table changed behind the session's
// back, or a plan the server dropped, still gives the statement's current rows.
TEST_F(OracleSessionTest, PreparedStatementsFollowTheirTable)
{
    run(QStringLiteral("create table t_prep (id number primary key, a varchar2(10))"));
    run(QStringLiteral("insert into t_prep values (1, 'ena')"));
    session.commit();
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select * from t_prep where id = :id"));
    q.declareVariable(QStringLiteral("id"), otInteger);
    q.setVariable(QStringLiteral("id"), 1);
    q.execute();
    ASSERT_EQ(q.fieldCount(), 2);
    oratest::admin(QStringLiteral("alter table tavn.t_prep add column b varchar(5) default 'dva'"));
    q.execute();
    ASSERT_EQ(q.fieldCount(), 3);
    EXPECT_EQ(q.field(QStringLiteral("B")), QStringLiteral("dva"));

    // The same insert again and again, one failing in between, inside and outside a transaction.
    TOracleQuery ins(&session);
    ins.setSql(QStringLiteral("insert into t_prep (id, a) values (:id, :a)"));
    ins.declareVariable(QStringLiteral("id"), otInteger);
    ins.declareVariable(QStringLiteral("a"), otString);
    for (int id : {2, 3, 3, 4}) {
        ins.setVariable(QStringLiteral("id"), id);
        ins.setVariable(QStringLiteral("a"), QStringLiteral("v%1").arg(id));
        if (id == 3 && scalar(QStringLiteral("select count(*) from t_prep where id = 3")) == u"1")
            EXPECT_THROW(ins.execute(), EOracleError);
        else
            ins.execute();
    }
    session.commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) || '/' || sum(id) from t_prep")), QStringLiteral("4/10"));
    run(QStringLiteral("drop table t_prep"));
}

} // namespace
