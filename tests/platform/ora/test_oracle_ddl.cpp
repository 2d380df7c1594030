// Oracle data definition, PL/SQL units and server packages on the stand-in server, sent as
// Oracle SQL through the access layer: disabled constraints, units kept INVALID with their
// errors, triggers, pipes and jobs between sessions, links, plans and restricted session.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

class OracleDdlTest : public ::testing::Test {
protected:
    void SetUp() override { oratest::logOn(session); }

    void run(const QString &sql, TOracleSession *on = nullptr)
    {
        TOracleQuery q(on ? on : &session);
        q.setSql(sql);
        q.execute();
    }

    QString scalar(const QString &sql, TOracleSession *on = nullptr)
    {
        return oratest::firstValue(on ? *on : session, sql, QStringLiteral("<no row>"));
    }

    int errorOf(const QString &sql, TOracleSession *on = nullptr)
    {
        try {
            run(sql, on);
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        return 0;
    }

    TOracleSession session;
};

TEST_F(OracleDdlTest, DisabledForeignKeyLetsAnOrphanInAndIsValidatedOnEnable)
{
    run(QStringLiteral("create table t_fk_parent (id number(5) primary key)"));
    run(QStringLiteral("create table t_fk_child (id number(5), pid number(5), constraint fk_child_parent foreign key (pid) "
                       "references t_fk_parent)"));
    const QString status = QStringLiteral("select status from user_constraints where constraint_name = 'FK_CHILD_PARENT'");
    EXPECT_EQ(scalar(status), QStringLiteral("ENABLED"));
    EXPECT_EQ(errorOf(QStringLiteral("insert into t_fk_child values (1, 9)")), 2291);

    run(QStringLiteral("alter table t_fk_child disable constraint fk_child_parent"));
    EXPECT_EQ(scalar(status), QStringLiteral("DISABLED"));
    EXPECT_EQ(scalar(QStringLiteral("select column_name from user_cons_columns where constraint_name = 'FK_CHILD_PARENT'")),
              QStringLiteral("PID"));
    run(QStringLiteral("insert into t_fk_child values (1, 9)"));
    session.commit();

    EXPECT_EQ(errorOf(QStringLiteral("alter table t_fk_child enable constraint fk_child_parent")), 2298);
    EXPECT_EQ(scalar(status), QStringLiteral("DISABLED"));

    run(QStringLiteral("delete t_fk_child where pid = 9"));
    run(QStringLiteral("alter table t_fk_child enable constraint fk_child_parent"));
    EXPECT_EQ(scalar(status), QStringLiteral("ENABLED"));
    EXPECT_EQ(errorOf(QStringLiteral("insert into t_fk_child values (2, 9)")), 2291);
    run(QStringLiteral("drop table t_fk_child"));
    run(QStringLiteral("drop table t_fk_parent"));
}

TEST_F(OracleDdlTest, PackageBodyWithASyntaxErrorIsInvalidUntilAFixedCreate)
{
    run(QStringLiteral("create or replace package pck_ddl_test is\n"
                       "  c_factor constant number := 2;\n"
                       "  function twice(n number) return number;\n"
                       "end pck_ddl_test;"));
    const QString broken = QStringLiteral("create or replace package body pck_ddl_test is\n"
                                          "  function twice(n number) return number is\n"
                                          "  begin\n"
                                          "    return n * c_factor\n"
                                          "  end twice;\n"
                                          "end pck_ddl_test;\n/");
    EXPECT_EQ(errorOf(broken), 24344);
    const QString bodyStatus = QStringLiteral("select status from user_objects where object_name = 'PCK_DDL_TEST' "
                                              "and object_type = 'PACKAGE BODY'");
    EXPECT_EQ(scalar(bodyStatus), QStringLiteral("INVALID"));
    TOracleQuery errors(&session);
    errors.setSql(QStringLiteral("select line, position, text from user_errors where name = 'PCK_DDL_TEST' "
                                 "and type = 'PACKAGE BODY' order by sequence"));
    errors.execute();
    ASSERT_FALSE(errors.eof());
    EXPECT_EQ(errors.field(QStringLiteral("LINE")), QStringLiteral("5"));
    EXPECT_EQ(errors.field(QStringLiteral("POSITION")), QStringLiteral("3"));
    EXPECT_TRUE(errors.field(QStringLiteral("TEXT")).startsWith(QStringLiteral("PLS-00103"))) << errors.field(2).toStdString();
    // as the worksheet reads the errors of the objects a statement changed
    TOracleQuery changed(&session);
    changed.setSql(QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text\n"
                                  " from sys.obj$ o, sys.error$ e\n where o.obj#=e.obj#\n and  o.type# in (4,7,8,9,11,12)\n"
                                  " and o.owner#=userenv('SCHEMAID')\n and o.mtime >= :trenCas\n order by o.name,line"));
    changed.declareVariable(QStringLiteral("trenCas"), otDate);
    changed.setVariable(QStringLiteral("trenCas"), QDateTime::currentDateTime().addDays(-1));
    changed.execute();
    ASSERT_FALSE(changed.eof());
    EXPECT_EQ(changed.field(QStringLiteral("OBJECT")), QStringLiteral("PCK_DDL_TEST"));
    EXPECT_EQ(changed.field(QStringLiteral("LINE")), QStringLiteral("5"));
    // the kept source is the one that failed
    EXPECT_EQ(scalar(QStringLiteral("select text from user_source where name = 'PCK_DDL_TEST' and type = 'PACKAGE BODY' "
                                    "and line = 4")),
              QStringLiteral("    return n * c_factor\n"));

    // Compiling all invalid units again fails the same way as long as the source is wrong.
    TOracleQuery invalid(&session);
    invalid.setSql(QStringLiteral("select object_name, object_type from user_objects where status = 'INVALID'"));
    invalid.execute();
    int compiled = 0;
    for (; !invalid.eof(); invalid.next(), ++compiled) {
        const QString type = invalid.field(1);
        const QString sql = type == u"PACKAGE BODY"
                                ? QStringLiteral("alter package %1 compile body").arg(invalid.field(0))
                                : QStringLiteral("alter %1 %2 compile").arg(type, invalid.field(0));
        EXPECT_EQ(errorOf(sql), 24344) << sql.toStdString();
    }
    EXPECT_EQ(compiled, 1);

    QString fixed = broken;
    fixed.replace(QStringLiteral("n * c_factor\n"), QStringLiteral("n * c_factor;\n"));
    run(fixed);
    EXPECT_EQ(scalar(bodyStatus), QStringLiteral("VALID"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_errors where name = 'PCK_DDL_TEST'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select pck_ddl_test.twice(21) from dual")), QStringLiteral("42"));
    EXPECT_EQ(scalar(QStringLiteral("select pck_ddl_test.c_factor from dual")), QStringLiteral("2"));
    run(QStringLiteral("alter package pck_ddl_test compile"));
    EXPECT_EQ(scalar(bodyStatus), QStringLiteral("VALID"));

    run(QStringLiteral("drop package pck_ddl_test"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_objects where object_name = 'PCK_DDL_TEST'")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_arguments where package_name = 'PCK_DDL_TEST'")),
              QStringLiteral("0"));
    EXPECT_EQ(errorOf(QStringLiteral("drop package pck_ddl_test")), 4043);
}

TEST_F(OracleDdlTest, StoredProcedureAndFunctionCalledFromABlock)
{
    run(QStringLiteral("create or replace function f_ddl_greet(p varchar2) return varchar2 is\n"
                       "begin\n  return 'Hi ' || p;\nend f_ddl_greet;"));
    run(QStringLiteral("create or replace procedure p_ddl_greet(p in varchar2, r out varchar2) as\n"
                       "  v varchar2(50);\nbegin\n  v := f_ddl_greet(p);\n  r := v || '!';\nend;"));
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin p_ddl_greet(:p, :r); end;"));
    q.declareVariable(QStringLiteral("p"), otString);
    q.declareVariable(QStringLiteral("r"), otString);
    q.setVariable(QStringLiteral("p"), QStringLiteral("you"));
    q.execute();
    EXPECT_EQ(q.getVariable(QStringLiteral("r")).toString(), QStringLiteral("Hi you!"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_source where name = 'P_DDL_GREET'")), QStringLiteral("6"));
    EXPECT_EQ(scalar(QStringLiteral("select status from user_objects where object_name = 'P_DDL_GREET'")),
              QStringLiteral("VALID"));
    // an invalid procedure cannot be called
    EXPECT_EQ(errorOf(QStringLiteral("create or replace procedure p_ddl_greet(p in varchar2, r out varchar2) as\n"
                                     "begin\n  r := 'x'\nend;")),
              24344);
    EXPECT_NE(errorOf(QStringLiteral("begin p_ddl_greet(:p, :r); end;")), 0);
    EXPECT_EQ(errorOf(QStringLiteral("alter procedure p_ddl_greet compile")), 24344);
    run(QStringLiteral("drop procedure p_ddl_greet"));
    run(QStringLiteral("drop function f_ddl_greet"));
    EXPECT_EQ(errorOf(QStringLiteral("drop procedure p_ddl_greet")), 4043);
}

TEST_F(OracleDdlTest, TriggerWithNewValuesEnabledAndDisabled)
{
    run(QStringLiteral("create table t_trg_ddl (id number(5), note varchar2(30))"));
    run(QStringLiteral("create or replace trigger trg_ddl_note before insert or update on t_trg_ddl for each row\n"
                       "begin\n"
                       "  if inserting then\n    :new.note := 'new ' || :new.id;\n"
                       "  else\n    :new.note := :old.note || '+';\n  end if;\n"
                       "end;"));
    run(QStringLiteral("insert into t_trg_ddl (id) values (7)"));
    EXPECT_EQ(scalar(QStringLiteral("select note from t_trg_ddl")), QStringLiteral("new 7"));
    run(QStringLiteral("update t_trg_ddl set id = 8"));
    EXPECT_EQ(scalar(QStringLiteral("select note from t_trg_ddl")), QStringLiteral("new 7+"));
    session.commit();

    run(QStringLiteral("alter trigger trg_ddl_note disable"));
    EXPECT_EQ(scalar(QStringLiteral("select status from user_triggers where trigger_name = 'TRG_DDL_NOTE'")),
              QStringLiteral("DISABLED"));
    run(QStringLiteral("insert into t_trg_ddl (id) values (9)"));
    EXPECT_EQ(scalar(QStringLiteral("select nvl(note, 'none') from t_trg_ddl where id = 9")), QStringLiteral("none"));
    run(QStringLiteral("alter trigger trg_ddl_note enable"));
    EXPECT_EQ(scalar(QStringLiteral("select status from user_triggers where trigger_name = 'TRG_DDL_NOTE'")),
              QStringLiteral("ENABLED"));

    // a trigger that no longer compiles fails the statements that fire it
    EXPECT_EQ(errorOf(QStringLiteral("create or replace trigger trg_ddl_note before insert or update on t_trg_ddl "
                                     "for each row\nbegin\n  :new.note := 'x'\nend;")),
              24344);
    EXPECT_EQ(scalar(QStringLiteral("select status from user_objects where object_name = 'TRG_DDL_NOTE'")),
              QStringLiteral("INVALID"));
    EXPECT_EQ(errorOf(QStringLiteral("insert into t_trg_ddl (id) values (10)")), 4098);

    run(QStringLiteral("drop trigger trg_ddl_note"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_triggers where trigger_name = 'TRG_DDL_NOTE'")),
              QStringLiteral("0"));
    run(QStringLiteral("drop table t_trg_ddl"));
}

TEST_F(OracleDdlTest, PipeMessageSentByOneSessionIsReceivedByAnother)
{
    TOracleSession other;
    oratest::logOn(other);
    TOracleQuery send(&session);
    send.setSql(QStringLiteral("begin dbms_pipe.pack_message(:m); :s := dbms_pipe.send_message('TAVR_DDL_PIPE'); end;"));
    send.declareVariable(QStringLiteral("m"), otString);
    send.declareVariable(QStringLiteral("s"), otInteger);
    send.setVariable(QStringLiteral("m"), QStringLiteral("hello"));
    send.execute();
    EXPECT_EQ(send.getVariable(QStringLiteral("s")).toInt(), 0);

    TOracleQuery receive(&other);
    receive.setSql(QStringLiteral("begin :s := dbms_pipe.receive_message('TAVR_DDL_PIPE', 1); "
                                  "if :s = 0 then dbms_pipe.unpack_message(:m); end if; end;"));
    receive.declareVariable(QStringLiteral("s"), otInteger);
    receive.declareVariable(QStringLiteral("m"), otString);
    receive.execute();
    EXPECT_EQ(receive.getVariable(QStringLiteral("s")).toInt(), 0);
    EXPECT_EQ(receive.getVariable(QStringLiteral("m")).toString(), QStringLiteral("hello"));
    // nothing more: a timeout
    receive.execute();
    EXPECT_EQ(receive.getVariable(QStringLiteral("s")).toInt(), 1);
}

TEST_F(OracleDdlTest, SubmittedJobShowsInTheJobViewsUntilRemoved)
{
    TOracleQuery submit(&session);
    submit.setSql(QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, 'null;', sysdate + 1, 'sysdate + 1'); "
                                 ":j := j; commit; end;"));
    submit.declareVariable(QStringLiteral("j"), otInteger);
    submit.execute();
    const QString job = submit.getVariable(QStringLiteral("j")).toString();
    ASSERT_FALSE(job.isEmpty());
    TOracleQuery count(&session);
    count.setSql(QStringLiteral("select (select count(*) from user_jobs where job = :j) + (select count(*) from dba_jobs "
                                "where job = :j) from dual"));
    count.declareVariable(QStringLiteral("j"), otInteger);
    count.setVariable(QStringLiteral("j"), job.toInt());
    count.execute();
    EXPECT_EQ(count.field(0), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select what from user_jobs where job = ") + job), QStringLiteral("null;"));

    TOracleQuery remove(&session);
    remove.setSql(QStringLiteral("declare j binary_integer := :j; begin dbms_job.remove(j); commit; end;"));
    remove.declareVariable(QStringLiteral("j"), otInteger);
    remove.setVariable(QStringLiteral("j"), job.toInt());
    remove.execute();
    count.execute();
    EXPECT_EQ(count.field(0), QStringLiteral("0"));
}

TEST_F(OracleDdlTest, DatabaseLinkReachesItsOwnObjects)
{
    run(QStringLiteral("create database link TAVRDDL connect to REMOTE identified by secret using 'remote'"));
    EXPECT_EQ(scalar(QStringLiteral("select host from user_db_links where db_link = 'TAVRDDL'")), QStringLiteral("remote"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from all_tables@tavrddl where owner = 'TAVN'")), QStringLiteral("0"));
    EXPECT_EQ(errorOf(QStringLiteral("select count(*) from tavn.t_nothing_here@TAVRDDL")), 942);
    run(QStringLiteral("drop database link tavrddl"));
    EXPECT_EQ(errorOf(QStringLiteral("select count(*) from all_tables@tavrddl")), 2019);
}

TEST_F(OracleDdlTest, ExplainPlanRowsReadAsAHierarchy)
{
    run(QStringLiteral("explain plan set statement_id = 'DDL1' for select count(*) from all_users where username = :u"));
    TOracleQuery plan(&session);
    plan.setSql(QStringLiteral("select substr( rtrim(lpad('  ',6*level)||operation||\n"
                               "                    case when id=0 then '  Cost='||position end) || ' '||rtrim(options)\n"
                               "                    ||' '|| object_name ,1,300) zaporedje\n"
                               "FROM plan_table\n  connect by prior id=parent_id\n  start with id=0"));
    plan.execute();
    ASSERT_FALSE(plan.eof());
    EXPECT_TRUE(plan.field(0).startsWith(QStringLiteral("      SELECT STATEMENT  Cost="))) << plan.field(0).toStdString();
    plan.next();
    ASSERT_FALSE(plan.eof());
    EXPECT_TRUE(plan.field(0).startsWith(QStringLiteral("            "))) << plan.field(0).toStdString();
    session.rollback();
}

TEST_F(OracleDdlTest, RestrictedSessionRefusesUsersWithoutThePrivilege)
{
    run(QStringLiteral("alter system enable restricted session"));
    int refused = 0;
    try {
        TOracleSession faktur;
        oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    } catch (const EOracleError &e) {
        refused = e.errorCode();
    }
    TOracleSession tavn;
    EXPECT_NO_THROW(oratest::logOn(tavn));
    run(QStringLiteral("alter system disable restricted session"));
    EXPECT_EQ(refused, 1035);
    TOracleSession faktur;
    EXPECT_NO_THROW(oratest::logOn(faktur, QStringLiteral("FAKTUR")));
}

TEST_F(OracleDdlTest, ObjectGrantsToAnotherUser)
{
    run(QStringLiteral("create table t_grant_ddl (a number)"));
    run(QStringLiteral("create or replace package pck_grant_ddl is function one return number; end;"));
    run(QStringLiteral("create or replace package body pck_grant_ddl is function one return number is begin return 1; end; end;"));
    TOracleSession faktur;
    oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    EXPECT_EQ(errorOf(QStringLiteral("select count(*) from tavn.t_grant_ddl"), &faktur), 1031);
    run(QStringLiteral("grant select on t_grant_ddl to faktur"));
    run(QStringLiteral("grant execute on pck_grant_ddl to faktur"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tavn.t_grant_ddl"), &faktur), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select tavn.pck_grant_ddl.one from dual"), &faktur), QStringLiteral("1"));
    run(QStringLiteral("revoke select on t_grant_ddl from faktur"));
    EXPECT_EQ(errorOf(QStringLiteral("select count(*) from tavn.t_grant_ddl"), &faktur), 1031);
    EXPECT_EQ(errorOf(QStringLiteral("grant select on no_such_table to faktur")), 942);
    run(QStringLiteral("drop package pck_grant_ddl"));
    run(QStringLiteral("drop table t_grant_ddl"));
}

TEST_F(OracleDdlTest, UserCreatedAlteredAndDroppedWithItsSchema)
{
    TOracleSession dba;
    dba.setLogonUsername(QStringLiteral("postgres"));
    dba.setLogonDatabase(standin::demoAlias());
    dba.setConnectAs(TConnectAs::SysDBA);
    dba.logOn();
    auto logOnAs = [](const QString &user, const QString &password) {
        TOracleSession s;
        s.setLogonUsername(user);
        s.setLogonPassword(password);
        s.setLogonDatabase(standin::demoAlias());
        try {
            s.logOn();
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        return 0;
    };
    run(QStringLiteral("create user DDL_NEW identified by pw1 default tablespace users temporary tablespace temp"), &dba);
    run(QStringLiteral("grant create session to ddl_new"), &dba);
    EXPECT_EQ(errorOf(QStringLiteral("create user ddl_new identified by pw1"), &dba), 1920);
    {
        TOracleSession fresh;
        fresh.setLogonDatabase(standin::demoAlias());
        fresh.setLogonUsername(QStringLiteral("DDL_NEW"));
        fresh.setLogonPassword(QStringLiteral("pw1"));
        fresh.logOn();
        EXPECT_EQ(scalar(QStringLiteral("select user from dual"), &fresh), QStringLiteral("DDL_NEW"));
        run(QStringLiteral("create table t_own (a number)"), &fresh);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dba_sys_privs where grantee = 'DDL_NEW' and privilege = "
                                    "'CREATE SESSION'")),
              QStringLiteral("1"));
    run(QStringLiteral("alter user ddl_new identified by pw2"), &dba);
    EXPECT_EQ(logOnAs(QStringLiteral("DDL_NEW"), QStringLiteral("pw1")), 1017);
    EXPECT_EQ(logOnAs(QStringLiteral("DDL_NEW"), QStringLiteral("pw2")), 0);

    EXPECT_EQ(errorOf(QStringLiteral("drop user ddl_new"), &dba), 1922);
    run(QStringLiteral("drop user ddl_new cascade"), &dba);
    EXPECT_EQ(logOnAs(QStringLiteral("DDL_NEW"), QStringLiteral("pw2")), 1017);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from all_users where username = 'DDL_NEW'")), QStringLiteral("0"));
}

} // namespace
