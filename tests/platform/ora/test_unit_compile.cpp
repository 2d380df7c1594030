// PL/SQL units compiled as Oracle compiles them, through the access layer: what their SQL
// names must exist (else the unit is INVALID with its errors at the line and position of its
// source), and a change to what a unit or view uses makes it INVALID until it compiles again,
// by ALTER ... COMPILE or when it is called.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class UnitCompileTest : public ::testing::Test {
protected:
    void SetUp() override { oratest::logOn(session); }

    void run(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }

    int errorOf(const QString &sql, QString *message = nullptr)
    {
        try {
            run(sql);
        } catch (const EOracleError &e) {
            if (message)
                *message = e.message();
            return e.errorCode();
        }
        return 0;
    }

    QString scalar(const QString &sql) { return oratest::firstValue(session, sql, QStringLiteral("<no row>")); }

    QString status(const QString &name, const QString &type)
    {
        return scalar(QStringLiteral("select status from user_objects where object_name = '%1' and object_type = '%2'")
                          .arg(name, type));
    }

    // The unit's errors as "line/position text", in Oracle's order.
    std::vector<std::string> errors(const QString &name, const QString &type)
    {
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("select line, position, text from user_errors where name = :n and type = :t "
                                "order by sequence"));
        q.declareVariable(QStringLiteral("n"), otString);
        q.declareVariable(QStringLiteral("t"), otString);
        q.setVariable(QStringLiteral("n"), name);
        q.setVariable(QStringLiteral("t"), type);
        q.execute();
        std::vector<std::string> out;
        for (; !q.eof(); q.next())
            out.push_back(QStringLiteral("%1/%2 %3").arg(q.field(0), q.field(1), q.field(2)).toStdString());
        return out;
    }

    // Runs a block that returns a number in :r; the error code, 0 when it ran.
    int callForNumber(const QString &block, QString &value, QString *message = nullptr)
    {
        TOracleQuery q(&session);
        q.setSql(block);
        q.declareVariable(QStringLiteral("r"), otFloat);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            if (message)
                *message = e.message();
            return e.errorCode();
        }
        value = q.getVariable(QStringLiteral("r")).toString();
        return 0;
    }

    TOracleSession session;
};

struct CompileCase {
    const char *what;
    const char *name; // as the dictionary names it
    const char *type;
    const char *source;
    std::vector<const char *> errors; // "line/position text" in Oracle's order; none: VALID
};

TEST_F(UnitCompileTest, WhatTheSqlOfAUnitNamesIsCheckedWhenItIsCreated)
{
    run(QStringLiteral("create table t_cc_base (id number(5), note varchar2(20))"));
    run(QStringLiteral("create or replace package pck_cc_base is\n  function twice(n number) return number;\nend;"));
    run(QStringLiteral("create or replace package body pck_cc_base is\n"
                       "  function twice(n number) return number is\n  begin\n    return n * 2;\n  end;\nend;"));
    run(QStringLiteral("create or replace package pck_cc_decl is\n  procedure first;\n  procedure second;\nend;"));
    const std::vector<CompileCase> cases{
        {"a missing table in a select", "P_CC_TABLE", "PROCEDURE",
         "create or replace procedure p_cc_table is\n"
         "  n number;\n"
         "begin\n"
         "  select count(*) into n from t_cc_nothere;\n"
         "end;",
         {"4/3 PL/SQL: SQL Statement ignored", "4/31 PL/SQL: ORA-00942: table or view does not exist"}},
        {"a missing column in an update", "P_CC_COLUMN", "PROCEDURE",
         "create or replace procedure p_cc_column(p number) as\n"
         "begin\n"
         "  update t_cc_base\n"
         "     set nothere = p;\n"
         "end p_cc_column;",
         {"3/3 PL/SQL: SQL Statement ignored", "4/10 PL/SQL: ORA-00904: \"NOTHERE\": invalid identifier"}},
        {"a missing procedure called", "F_CC_CALL", "FUNCTION",
         "create or replace function f_cc_call return number is\n"
         "begin\n"
         "  null;\n"
         "    p_cc_nowhere(1);\n"
         "  return 1;\n"
         "end;",
         {"4/5 PL/SQL: Statement ignored", "4/5 PLS-00201: identifier 'P_CC_NOWHERE' must be declared"}},
        {"a missing column in the second member of a package body", "PCK_CC_BASE", "PACKAGE BODY",
         "create or replace package body pck_cc_base is\n"
         "  function twice(n number) return number is\n"
         "  begin\n"
         "    return n * 2;\n"
         "  end;\n"
         "  procedure notes is\n"
         "    v varchar2(20);\n"
         "  begin\n"
         "    select note, remark into v, v from t_cc_base where id = 1;\n"
         "  end;\n"
         "end;",
         {"9/5 PL/SQL: SQL Statement ignored", "9/18 PL/SQL: ORA-00904: \"REMARK\": invalid identifier"}},
        {"an INVALID procedure called", "P_CC_CALLS_INVALID", "PROCEDURE",
         "create or replace procedure p_cc_calls_invalid(p in out varchar2) is\n"
         "  cursor c is select id, note from t_cc_base order by id;\n"
         "begin\n"
         "  for r in c loop\n"
         "    p := p || r.note || to_char(sysdate, 'YYYY') || pck_cc_base.twice(r.id);\n"
         "  end loop;\n"
         "  insert into t_cc_base (id, note) values (nvl(length(p), 0), substr(p, 1, 20));\n"
         "  p_cc_column(1);\n"
         "end;",
         {"8/3 PL/SQL: Statement ignored", "8/3 PLS-00905: object TAVN.P_CC_COLUMN is invalid"}},
        {"a unit whose names all exist", "P_CC_FINE", "PROCEDURE",
         "create or replace procedure p_cc_fine(p in out varchar2) is\n"
         "  cursor c is select id, note from t_cc_base order by id;\n"
         "begin\n"
         "  for r in c loop\n"
         "    p := p || r.note || to_char(sysdate, 'YYYY') || pck_cc_base.twice(r.id);\n"
         "  end loop;\n"
         "  insert into t_cc_base (id, note) values (nvl(length(p), 0), substr(p, 1, 20));\n"
         "end;",
         {}},
        {"a missing table only in dynamic SQL, which is checked when it runs", "P_CC_DYNAMIC", "PROCEDURE",
         "create or replace procedure p_cc_dynamic is\n"
         "  n number;\n"
         "begin\n"
         "  execute immediate 'select count(*) from t_cc_nothere' into n;\n"
         "exception\n"
         "  when others then null;\n"
         "end;",
         {}},
        // as Oracle counts them, a trigger's lines begin with its block
        {"a trigger naming a missing column", "TRG_CC_BASE", "TRIGGER",
         "create or replace trigger trg_cc_base before insert on t_cc_base for each row\n"
         "declare\n"
         "  n number;\n"
         "begin\n"
         "  select max(missing_col) into n from t_cc_base;\n"
         "end;",
         {"4/3 PL/SQL: SQL Statement ignored", "4/14 PL/SQL: ORA-00904: \"MISSING_COL\": invalid identifier"}},
        {"a trigger naming a missing column of its row", "TRG_CC_ROW", "TRIGGER",
         "create or replace trigger trg_cc_row before update on t_cc_base for each row\n"
         "begin\n"
         "  :new.note := :old.remark;\n"
         "end;",
         {"2/16 PLS-00049: bad bind variable 'OLD.REMARK'"}},
        // SQL and values in declarations: found where they are declared, not where they are used
        {"a cursor on the unit's first line naming a missing table", "P_CC_CURSOR_LINE", "PROCEDURE",
         "create or replace procedure p_cc_cursor_line is cursor c is select * from t_cc_nothere; r c%rowtype; "
         "begin open c; end;",
         {"1/43 PL/SQL: SQL Statement ignored", "1/57 PL/SQL: ORA-00942: table or view does not exist"}},
        {"a cursor naming a missing table, opened and fetched from", "P_CC_CURSOR", "PROCEDURE",
         "create or replace procedure p_cc_cursor is\n"
         "  cursor c is\n"
         "    select id, note\n"
         "      from t_cc_nothere;\n"
         "  r c%rowtype;\n"
         "begin\n"
         "  open c;\n"
         "  fetch c into r;\n"
         "  close c;\n"
         "end;",
         {"3/5 PL/SQL: SQL Statement ignored", "4/12 PL/SQL: ORA-00942: table or view does not exist"}},
        {"FOR loops over a cursor and over a select naming missing tables", "P_CC_FOR", "PROCEDURE",
         "create or replace procedure p_cc_for is\n"
         "  cursor c is select * from t_cc_nothere;\n"
         "begin\n"
         "  for r in c loop\n"
         "    null;\n"
         "  end loop;\n"
         "  for q in (select nothere from t_cc_base) loop\n"
         "    null;\n"
         "  end loop;\n"
         "end;",
         {"2/15 PL/SQL: SQL Statement ignored", "2/29 PL/SQL: ORA-00942: table or view does not exist",
          "7/13 PL/SQL: SQL Statement ignored", "7/20 PL/SQL: ORA-00904: \"NOTHERE\": invalid identifier"}},
        {"a variable given the value of a missing function", "P_CC_INIT", "PROCEDURE",
         "create or replace procedure p_cc_init is n number := 1; v varchar2(10) := f_cc_nowhere(n); begin null; end;",
         {"1/39 PL/SQL: Item ignored", "1/57 PLS-00201: identifier 'F_CC_NOWHERE' must be declared"}},
        {"a constant of a missing package after a comment", "P_CC_NOPKG", "PROCEDURE",
         "create or replace procedure p_cc_nopkg is\n"
         "  /* the package\n"
         "     is missing */\n"
         "  c constant pls_integer := nopkg_cc.c_one + 1;\n"
         "begin\n"
         "  null;\n"
         "end;",
         {"4/3 PL/SQL: Item ignored", "4/29 PLS-00201: identifier 'NOPKG_CC' must be declared"}},
        {"a row type of a missing table", "P_CC_ROWTYPE", "PROCEDURE",
         "create or replace procedure p_cc_rowtype is n number; r t_cc_nothere%rowtype; begin null; end;",
         {"1/39 PLS-00201: identifier 'T_CC_NOTHERE' must be declared"}},
        {"declarations of a package body and of its member", "PCK_CC_DECL", "PACKAGE BODY",
         "create or replace package body pck_cc_decl is\n"
         "  g number := f_cc_nowhere(3);\n"
         "  cursor pc is\n"
         "    select * from t_cc_nothere;\n"
         "  procedure first is\n"
         "  begin\n"
         "    for r in pc loop\n"
         "      null;\n"
         "    end loop;\n"
         "  end;\n"
         "  procedure second is cursor c is select nothere from t_cc_base; begin open c; close c; end;\n"
         "end;",
         {"2/3 PL/SQL: Item ignored", "2/15 PLS-00201: identifier 'F_CC_NOWHERE' must be declared",
          "4/5 PL/SQL: SQL Statement ignored", "4/19 PL/SQL: ORA-00942: table or view does not exist",
          "11/35 PL/SQL: SQL Statement ignored", "11/42 PL/SQL: ORA-00904: \"NOTHERE\": invalid identifier"}},
        {"declarations of a trigger", "TRG_CC_DECL", "TRIGGER",
         "create or replace trigger trg_cc_decl before insert on t_cc_base for each row\n"
         "declare\n"
         "  cursor c is select * from t_cc_nothere;\n"
         "  n number := f_cc_nowhere(:new.id);\n"
         "begin\n"
         "  open c;\n"
         "  close c;\n"
         "end;",
         {"2/15 PL/SQL: SQL Statement ignored", "2/29 PL/SQL: ORA-00942: table or view does not exist",
          "3/3 PL/SQL: Item ignored", "3/15 PLS-00201: identifier 'F_CC_NOWHERE' must be declared"}},
    };
    for (const CompileCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromLatin1(c.name);
        const QString type = QString::fromLatin1(c.type);
        const QString source = QString::fromLatin1(c.source);
        const std::vector<std::string> expected(c.errors.begin(), c.errors.end());
        EXPECT_EQ(errorOf(source), expected.empty() ? 0 : 24344);
        EXPECT_EQ(status(name, type), expected.empty() ? QStringLiteral("VALID") : QStringLiteral("INVALID"));
        EXPECT_EQ(errors(name, type), expected);
        // compiled again from the kept source: the same answer
        const QString compile = type == u"PACKAGE BODY" ? QStringLiteral("alter package %1 compile body").arg(name)
                                                        : QStringLiteral("alter %1 %2 compile").arg(type.toLower(), name);
        EXPECT_EQ(errorOf(compile), expected.empty() ? 0 : 24344);
        EXPECT_EQ(errors(name, type), expected);
    }
}

TEST_F(UnitCompileTest, ChangesToWhatUnitsAndViewsUseMakeThemInvalidUntilTheyCompileAgain)
{
    // A procedure naming a table that is not there yet.
    const QString sum = QStringLiteral("create or replace procedure p_cc_sum(p out number) is\n"
                                       "begin\n"
                                       "  select sum(amount)\n"
                                       "    into p\n"
                                       "    from t_cc_dep;\n"
                                       "end;");
    EXPECT_EQ(errorOf(sum), 24344);
    EXPECT_EQ(status(QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    EXPECT_EQ(errors(QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")),
              (std::vector<std::string>{"3/3 PL/SQL: SQL Statement ignored",
                                        "5/10 PL/SQL: ORA-00942: table or view does not exist"}));

    // Created, the table lets it compile.
    run(QStringLiteral("create table t_cc_dep (id number(5), amount number(10,2))"));
    run(QStringLiteral("alter procedure p_cc_sum compile"));
    EXPECT_EQ(status(QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_TRUE(errors(QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")).empty());

    // What uses it: a procedure calling it, a function calling it and a view of that function.
    run(QStringLiteral("create or replace procedure p_cc_caller(p out number) is\nbegin\n  p_cc_sum(p);\nend;"));
    run(QStringLiteral("create or replace function f_cc_sum return number is\n  v number;\n"
                       "begin\n  p_cc_sum(v);\n  return nvl(v, 0);\nend;"));
    run(QStringLiteral("create or replace view v_cc_sum as select f_cc_sum() total from dual"));
    // and a package using the column, whose callers use only its header
    run(QStringLiteral("create or replace package pck_cc_dep is\n  function total return number;\nend;"));
    run(QStringLiteral("create or replace package body pck_cc_dep is\n  function total return number is\n    v number;\n"
                       "  begin\n    select sum(amount) into v from t_cc_dep;\n    return v;\n  end;\nend;"));
    run(QStringLiteral("create or replace procedure p_cc_pck(p out number) is\nbegin\n  p := pck_cc_dep.total;\nend;"));
    const QList<QPair<QString, QString>> users{{QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")},
                                               {QStringLiteral("P_CC_CALLER"), QStringLiteral("PROCEDURE")},
                                               {QStringLiteral("F_CC_SUM"), QStringLiteral("FUNCTION")},
                                               {QStringLiteral("V_CC_SUM"), QStringLiteral("VIEW")}};
    for (const auto &[name, type] : users)
        EXPECT_EQ(status(name, type), QStringLiteral("VALID")) << name.toStdString();

    // A column it uses dropped: it and, in turn, what uses it are INVALID; the package's
    // caller is not.
    run(QStringLiteral("alter table t_cc_dep drop column amount"));
    for (const auto &[name, type] : users)
        EXPECT_EQ(status(name, type), QStringLiteral("INVALID")) << name.toStdString();
    EXPECT_EQ(status(QStringLiteral("PCK_CC_DEP"), QStringLiteral("PACKAGE BODY")), QStringLiteral("INVALID"));
    EXPECT_EQ(status(QStringLiteral("P_CC_PCK"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_errors where name = 'P_CC_SUM'")), QStringLiteral("0"));

    // Called, each compiles first, with what it calls: neither compiles.
    QString value, message;
    EXPECT_EQ(callForNumber(QStringLiteral("begin p_cc_caller(:r); end;"), value, &message), 4063);
    EXPECT_TRUE(message.contains(QStringLiteral("\"TAVN.P_CC_CALLER\" has errors"))) << message.toStdString();
    EXPECT_EQ(errors(QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")),
              (std::vector<std::string>{"3/3 PL/SQL: SQL Statement ignored",
                                        "3/14 PL/SQL: ORA-00904: \"AMOUNT\": invalid identifier"}));
    EXPECT_EQ(errors(QStringLiteral("P_CC_CALLER"), QStringLiteral("PROCEDURE")),
              (std::vector<std::string>{"3/3 PL/SQL: Statement ignored",
                                        "3/3 PLS-00905: object TAVN.P_CC_SUM is invalid"}));
    EXPECT_EQ(callForNumber(QStringLiteral("begin p_cc_sum(:r); end;"), value, &message), 4063);
    EXPECT_TRUE(message.contains(QStringLiteral("\"TAVN.P_CC_SUM\" has errors"))) << message.toStdString();
    // A VALID caller of a package body that does not compile.
    EXPECT_EQ(callForNumber(QStringLiteral("begin p_cc_pck(:r); end;"), value, &message), 6508);
    EXPECT_TRUE(message.contains(QStringLiteral("could not find program unit being called: \"TAVN.PCK_CC_DEP\"")))
        << message.toStdString();
    EXPECT_EQ(status(QStringLiteral("PCK_CC_DEP"), QStringLiteral("PACKAGE BODY")), QStringLiteral("INVALID"));

    // With the column back, a call inside an open transaction compiles it and sees that
    // transaction's rows.
    run(QStringLiteral("alter table t_cc_dep add amount number(10,2)"));
    run(QStringLiteral("insert into t_cc_dep (id, amount) values (1, 12.5)"));
    EXPECT_EQ(callForNumber(QStringLiteral("begin p_cc_caller(:r); end;"), value), 0);
    EXPECT_EQ(value, QStringLiteral("12.5"));
    EXPECT_EQ(status(QStringLiteral("P_CC_SUM"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_EQ(status(QStringLiteral("P_CC_CALLER"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_EQ(callForNumber(QStringLiteral("begin p_cc_pck(:r); end;"), value), 0);
    EXPECT_EQ(value, QStringLiteral("12.5"));
    EXPECT_EQ(status(QStringLiteral("PCK_CC_DEP"), QStringLiteral("PACKAGE BODY")), QStringLiteral("VALID"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cc_dep")), QStringLiteral("1"));
    session.commit();

    // The view compiles with the function it uses.
    EXPECT_EQ(status(QStringLiteral("V_CC_SUM"), QStringLiteral("VIEW")), QStringLiteral("INVALID"));
    run(QStringLiteral("alter view v_cc_sum compile"));
    EXPECT_EQ(status(QStringLiteral("F_CC_SUM"), QStringLiteral("FUNCTION")), QStringLiteral("VALID"));
    EXPECT_EQ(status(QStringLiteral("V_CC_SUM"), QStringLiteral("VIEW")), QStringLiteral("VALID"));
    EXPECT_EQ(scalar(QStringLiteral("select total from v_cc_sum")), QStringLiteral("12.5"));
    EXPECT_EQ(errorOf(QStringLiteral("alter view v_cc_nothere compile"), &message), 4043);
    EXPECT_EQ(message, QStringLiteral("ORA-04043: object V_CC_NOTHERE does not exist"));

    // Dropped, the procedure leaves its callers INVALID; the view stays INVALID while the
    // function it uses does not compile.
    run(QStringLiteral("drop procedure p_cc_sum"));
    EXPECT_EQ(status(QStringLiteral("P_CC_CALLER"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    EXPECT_EQ(status(QStringLiteral("V_CC_SUM"), QStringLiteral("VIEW")), QStringLiteral("INVALID"));
    EXPECT_EQ(errorOf(QStringLiteral("alter view v_cc_sum compile")), 24344);
    EXPECT_EQ(status(QStringLiteral("V_CC_SUM"), QStringLiteral("VIEW")), QStringLiteral("INVALID"));
    EXPECT_EQ(errors(QStringLiteral("F_CC_SUM"), QStringLiteral("FUNCTION")),
              (std::vector<std::string>{"4/3 PL/SQL: Statement ignored",
                                        "4/3 PLS-00201: identifier 'P_CC_SUM' must be declared"}));
    // Created again, it compiles what calls it when they are called.
    run(sum);
    EXPECT_EQ(callForNumber(QStringLiteral("begin p_cc_caller(:r); end;"), value), 0);
    EXPECT_EQ(value, QStringLiteral("12.5"));
    EXPECT_EQ(status(QStringLiteral("P_CC_CALLER"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
}

struct ChangeCase {
    const char *what;
    const char *change;
    bool invalidates;
};

TEST_F(UnitCompileTest, ChangesToATableOrViewMakeTheUnitsUsingItInvalid)
{
    const std::vector<ChangeCase> cases{
        {"a column added", "alter table t_cc_chg add extra number", false},
        {"a constraint added", "alter table t_cc_chg add constraint pk_cc_chg primary key (id)", false},
        {"a column named TYPE added", "alter table t_cc_chg add (type varchar2(5))", false},
        {"a column dropped", "alter table t_cc_chg drop column extra", true},
        {"a column renamed", "alter table t_cc_chg rename column note to remark", true},
        {"a column's type changed", "alter table t_cc_chg modify (remark varchar2(60))", true},
        {"the view replaced", "create or replace view v_cc_chg as select id, remark from t_cc_chg", true},
        {"the view dropped", "drop view v_cc_chg", true},
        {"the table dropped", "drop table t_cc_chg", true},
    };
    run(QStringLiteral("create table t_cc_chg (id number(5), note varchar2(20))"));
    run(QStringLiteral("create or replace view v_cc_chg as select id from t_cc_chg"));
    const QString table = QStringLiteral("create or replace function f_cc_chg_table return number is\n  n number;\n"
                                         "begin\n  select count(*) into n from t_cc_chg;\n  return n;\nend;");
    const QString view = QStringLiteral("create or replace function f_cc_chg_view return number is\n  n number;\n"
                                        "begin\n  select count(*) into n from v_cc_chg;\n  return n;\nend;");
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const bool onView = QByteArray(c.change).contains("v_cc_chg");
        const QString user = onView ? QStringLiteral("F_CC_CHG_VIEW") : QStringLiteral("F_CC_CHG_TABLE");
        run(onView ? view : table);
        ASSERT_EQ(status(user, QStringLiteral("FUNCTION")), QStringLiteral("VALID"));
        run(QString::fromLatin1(c.change));
        EXPECT_EQ(status(user, QStringLiteral("FUNCTION")), c.invalidates ? QStringLiteral("INVALID") : QStringLiteral("VALID"));
    }
}

TEST_F(UnitCompileTest, ATriggerCompilesAgainWhenItFiresAndGoesWithItsTable)
{
    run(QStringLiteral("create table t_cc_trg (id number(5), note varchar2(20))"));
    run(QStringLiteral("create or replace trigger trg_cc_trg before insert on t_cc_trg for each row\n"
                       "begin\n  :new.note := 'n' || :new.id;\nend;"));
    run(QStringLiteral("alter table t_cc_trg rename column note to remark"));
    EXPECT_EQ(status(QStringLiteral("TRG_CC_TRG"), QStringLiteral("TRIGGER")), QStringLiteral("INVALID"));
    EXPECT_EQ(errorOf(QStringLiteral("insert into t_cc_trg (id) values (1)")), 4098);
    EXPECT_EQ(errors(QStringLiteral("TRG_CC_TRG"), QStringLiteral("TRIGGER")),
              std::vector<std::string>{"2/3 PLS-00049: bad bind variable 'NEW.NOTE'"});
    run(QStringLiteral("alter table t_cc_trg rename column remark to note"));
    run(QStringLiteral("insert into t_cc_trg (id) values (2)"));
    EXPECT_EQ(scalar(QStringLiteral("select note from t_cc_trg")), QStringLiteral("n2"));
    EXPECT_EQ(status(QStringLiteral("TRG_CC_TRG"), QStringLiteral("TRIGGER")), QStringLiteral("VALID"));
    session.rollback();
    run(QStringLiteral("drop table t_cc_trg"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_objects where object_name = 'TRG_CC_TRG'")),
              QStringLiteral("0"));
}

TEST_F(UnitCompileTest, ACallerWhoDoesNotOwnAnInvalidUnitHasItCompiledAgain)
{
    run(QStringLiteral("create table t_cc_shared (id number(5), amount number(10,2))"));
    run(QStringLiteral("insert into t_cc_shared values (1, 7)"));
    session.commit();
    run(QStringLiteral("create or replace procedure p_cc_shared(p out number) is\nbegin\n"
                       "  select sum(amount) into p from tavn.t_cc_shared;\nend;"));
    run(QStringLiteral("grant execute on p_cc_shared to faktur"));
    run(QStringLiteral("grant select on t_cc_shared to faktur"));
    TOracleSession faktur;
    oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    auto call = [&](QString &value) {
        TOracleQuery q(&faktur);
        q.setSql(QStringLiteral("begin tavn.p_cc_shared(:r); end;"));
        q.declareVariable(QStringLiteral("r"), otFloat);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        value = q.getVariable(QStringLiteral("r")).toString();
        return 0;
    };

    run(QStringLiteral("alter table t_cc_shared modify (amount number(12,2))"));
    EXPECT_EQ(status(QStringLiteral("P_CC_SHARED"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    QString value;
    EXPECT_EQ(call(value), 0);
    EXPECT_EQ(value, QStringLiteral("7"));
    EXPECT_EQ(status(QStringLiteral("P_CC_SHARED"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));

    auto asFaktur = [&](const QString &sql) {
        TOracleQuery q(&faktur);
        q.setSql(sql);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            return e.errorCode();
        }
        return 0;
    };
    // compiled by that user: a VALID unit stays so; another user's unit is not replaced
    EXPECT_EQ(asFaktur(QStringLiteral("alter procedure tavn.p_cc_shared compile")), 0);
    EXPECT_EQ(asFaktur(QStringLiteral("create or replace procedure tavn.p_cc_shared(p out number) is\nbegin\n"
                                      "  p := 1;\nend;")),
              1031);
    EXPECT_EQ(call(value), 0);
    EXPECT_EQ(value, QStringLiteral("7"));

    run(QStringLiteral("alter table t_cc_shared rename column amount to total"));
    EXPECT_EQ(call(value), 4063);
    EXPECT_EQ(status(QStringLiteral("P_CC_SHARED"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    EXPECT_EQ(asFaktur(QStringLiteral("alter procedure tavn.p_cc_shared compile")), 24344);
    EXPECT_EQ(status(QStringLiteral("P_CC_SHARED"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    run(QStringLiteral("alter table t_cc_shared rename column total to amount"));
    EXPECT_EQ(asFaktur(QStringLiteral("alter procedure tavn.p_cc_shared compile")), 0);
    EXPECT_EQ(status(QStringLiteral("P_CC_SHARED"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
}

TEST_F(UnitCompileTest, ReplacingAPackageHeaderLeavesTheBodyToCompileWhenCalled)
{
    const QString header = QStringLiteral("create or replace package pck_cc_head is\n  function one return number;\nend;");
    run(header);
    run(QStringLiteral("create or replace package body pck_cc_head is\n"
                       "  function one return number is\n  begin\n    return 1;\n  end;\nend;"));
    run(QStringLiteral("create or replace function f_cc_head return number is\nbegin\n  return pck_cc_head.one + 1;\nend;"));
    // the same header again changes nothing
    run(header);
    EXPECT_EQ(status(QStringLiteral("PCK_CC_HEAD"), QStringLiteral("PACKAGE BODY")), QStringLiteral("VALID"));
    EXPECT_EQ(status(QStringLiteral("F_CC_HEAD"), QStringLiteral("FUNCTION")), QStringLiteral("VALID"));
    // a new header makes the body and its callers INVALID; a call compiles them again
    run(QStringLiteral("create or replace package pck_cc_head is\n  function one return number;\n"
                       "  function two return number;\nend;"));
    EXPECT_EQ(status(QStringLiteral("PCK_CC_HEAD"), QStringLiteral("PACKAGE BODY")), QStringLiteral("INVALID"));
    EXPECT_EQ(status(QStringLiteral("F_CC_HEAD"), QStringLiteral("FUNCTION")), QStringLiteral("INVALID"));
    EXPECT_EQ(scalar(QStringLiteral("select f_cc_head() from dual")), QStringLiteral("2"));
    EXPECT_EQ(status(QStringLiteral("PCK_CC_HEAD"), QStringLiteral("PACKAGE BODY")), QStringLiteral("VALID"));
    EXPECT_EQ(status(QStringLiteral("F_CC_HEAD"), QStringLiteral("FUNCTION")), QStringLiteral("VALID"));
}

} // namespace
