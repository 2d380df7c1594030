// PL/SQL as users and the programs write it, sent through the Oracle access layer to the
// stand-in server: row types of cursors and tables, record and collection types, routines
// declared inside blocks and stored routines, DBMS_SQL, VARCHAR2 variables as OUT arguments,
// text compared with and added to numbers, DELETE without FROM, package constants and named
// arguments, exceptions the user declares, functions called without parentheses. Each case checks the OUT binds, the rows the block left, or Oracle's error.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.t_rf_src (id numeric(10) primary key, name varchar(20), val numeric);
        create table tavn.t_rf_dst (id numeric(10) primary key, name varchar(20), val numeric);
        create table tavn.t_rf_new (id numeric(10) primary key, name varchar(20), val numeric);
        create table tavn.t_rf_child (id numeric(10) constraint pk_rf_child primary key,
            src_id numeric(10) constraint fk_rf_child_src references tavn.t_rf_src, note varchar(3) not null);
        create sequence tavn.s_rf start 100;
        alter table tavn.t_rf_child owner to "TAVN";
        alter table tavn.t_rf_src owner to "TAVN";
        alter table tavn.t_rf_dst owner to "TAVN";
        alter table tavn.t_rf_new owner to "TAVN";
        alter sequence tavn.s_rf owner to "TAVN";
    )SQL");
}

// The rows of both tables of the refresh, afresh for every case.
void resetRows()
{
    oratest::admin(QStringLiteral(
        "truncate tavn.t_rf_src, tavn.t_rf_dst, tavn.t_rf_new, tavn.t_rf_child;"
        "insert into tavn.t_rf_src values (1, 'one', 10), (2, 'two', 20), (3, 'three', 30);"
        "insert into tavn.t_rf_dst values (1, 'old one', 11), (4, 'four', 40);"
        "select setval('tavn.s_rf', 100, false)"));
}

// The table refresh's block for TAVN.T_RF_DST from TAVN.T_RF_SRC with updates, deletes and
// the sequence S_RF for VAL, without the pipe and with errors written by DBMS_OUTPUT.
const char *const kRefreshBlock = R"PLSQL(DECLARE
  CURSOR cPrava is select * from TAVN.T_RF_SRC;
  rS TAVN.T_RF_SRC%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER) is select * from TAVN.T_RF_DST
    where ID=sUnique1 for update;
  rD TAVN.T_RF_DST%ROWTYPE;
 CURSOR cOrigDelete is select * from TAVN.T_RF_DST for update;
 CURSOR cPravaDelete(sUnique1 NUMBER) is select * from TAVN.T_RF_SRC
    where ID=sUnique1 for update;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;
  iSeq INTEGER;
  FUNCTION f_getSequence RETURN INTEGER IS
    cursor cSeq is select TAVN.S_RF.nextval from dual;
    seq INTEGER;
  BEGIN
    OPEN cSeq;
    FETCH cSeq INTO seq;
    CLOSE cSeq;
    RETURN seq;
  END;


  PROCEDURE f_error(type CHAR,cont CHAR) IS
  BEGIN
    dbms_output.put_line(type||'  '||cont);
  END;

BEGIN
  LOCK TABLE TAVN.T_RF_DST IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.ID);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
         popr:=popr+1;
         update TAVN.T_RF_DST set 
         NAME=rS.NAME,VAL=rS.VAL
         where current of cOrig;
    ELSE 
      BEGIN
       iSeq:=f_getSequence;
       INSERT INTO TAVN.T_RF_DST
              (ID,NAME,VAL)
    values 
     (rS.ID,rS.NAME,iSeq);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            f_error('UNIQUE+',substr(to_char(rS.ID)||'    '||SQLERRM,1,95));
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
    ELSE 
       intST:=intst+1; 
    END if; 
  END LOOP;
  close cPrava;

  -- DELETE
  open cOrigDelete;
  intST:=1;
  LOOP
    FETCH cOrigDelete INTO rD;
    EXIT WHEN cOrigDelete%NOTFOUND;
    st:=st+1;
    IF intST=100 THEN 
       intST:=1;
    ELSE 
       intST:=intst+1; 
    END if; 
    open cPravaDelete(rD.ID);
    FETCH cPravaDelete INTO rS;
    IF cPravaDelete%NOTFOUND THEN
      BEGIN
        DELETE TAVN.T_RF_DST where current of cOrigDelete;
        stDel:=stDel+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
         f_error('DELETE',substr(to_char(rD.ID)||'    '||SQLERRM,1,95));
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  dbms_output.put_line('TAVN.T_RF_DST'||'  '||'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  f_error('TAVN.T_RF_DST','ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  END;
)PLSQL";

// The grant block's collection of objects: a PL/SQL table of records filled by a loop and
// walked with its methods.
const char *const kRecordTableBlock = R"PLSQL(declare
  type tObjekt is record (tip varchar2(30), ime varchar2(128));
  type tObjekti is table of tObjekt index by binary_integer;
  aObjekti tObjekti;
  n binary_integer := 0;
  i number;
begin
  for r in (select 'TABLE' tip, name from t_rf_src order by id) loop
    n := n + 1;
    aObjekti(n).tip := r.tip;
    aObjekti(n).ime := r.name;
  end loop;
  :o := aObjekti.count || ':' || aObjekti(2).ime || ':' || aObjekti.first || '-' || aObjekti.last;
  i := aObjekti.first;
  while i is not null loop
    :o := :o || ',' || aObjekti(i).ime;
    i := aObjekti.next(i);
  end loop;
  if aObjekti.exists(3) and not aObjekti.exists(4) then :o := :o || ' exists'; end if;
  aObjekti.delete;
  :o := :o || ' ' || aObjekti.count;
end;)PLSQL";

// The stored units the cases call, created once through the session as a developer creates them.
void createUnits(TOracleSession &session)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *unit : {R"PLSQL(create or replace procedure rf_nested(p_n in number, p_out out varchar2) is
  type tNums is table of number index by binary_integer;
  squares tNums;
  function square(x number) return number is
  begin
    return x * x;
  end square;
  procedure fill(n in number, t in out tNums) is
  begin
    for i in 1 .. n loop
      t(i) := square(n - i + 1);
    end loop;
  end;
begin
  fill(p_n, squares);
  p_out := squares.count || ':';
  for i in squares.first .. squares.last loop
    p_out := p_out || squares(i) || case when i < squares.last then ',' end;
  end loop;
end rf_nested;)PLSQL",
                                 R"PLSQL(create or replace function rf_first_name return varchar2 is
  cursor c is select id, name from t_rf_src order by id;
  r c%ROWTYPE;
begin
  open c;
  fetch c into r;
  close c;
  return r.name;
end;)PLSQL",
                                 R"PLSQL(create or replace package pckrf is
  procedure closeallconn(conn number, ret out varchar2, extra in out varchar2);
  function describe(p_id number) return varchar2;
end pckrf;)PLSQL",
                                 R"PLSQL(create or replace package body pckrf is
  procedure closeallconn(conn number, ret out varchar2, extra in out varchar2) is
  begin
    ret := 'closed ' || conn;
    extra := extra || 'x';
  end;
  function describe(p_id number) return varchar2 is
    r t_rf_src%ROWTYPE;
    function label(x t_rf_src%ROWTYPE) return varchar2 is
    begin
      return x.name || ' (' || x.id || ')';
    end;
  begin
    select * into r from t_rf_src where id = p_id;
    return label(r);
  end describe;
end pckrf;)PLSQL",
                                 R"PLSQL(create or replace function rf_seven return number is
begin
  return 7;
end;)PLSQL",
                                 R"PLSQL(create or replace function rf_fourteen return number is
begin
  return rf_seven * 2;
end;)PLSQL",
                                 R"PLSQL(create or replace function rf_checked(p_id number) return varchar2 is
  e_small exception;
  e_big exception;
  v number;
begin
  select val into v from t_rf_src where id = p_id;
  if v < 15 then
    raise e_small;
  elsif v > 25 then
    raise e_big;
  end if;
  return 'ok';
exception
  when e_small or e_big then
    return 'out of range';
end;)PLSQL",
                                 R"PLSQL(create or replace package pckrf_exc is
  procedure add_row(p_id number, p_out out varchar2);
  procedure fail;
end pckrf_exc;)PLSQL",
                                 R"PLSQL(create or replace package body pckrf_exc is
  e_dup exception;
  pragma exception_init(e_dup, -1);
  e_failed exception;
  procedure add_row(p_id number, p_out out varchar2) is
  begin
    insert into t_rf_src values (p_id, 'added', 0);
    p_out := 'added';
  exception
    when e_dup then
      p_out := 'duplicate';
  end;
  procedure fail is
  begin
    raise e_failed;
  end;
end pckrf_exc;)PLSQL"}) {
        TOracleQuery q(&session);
        q.setSql(QString::fromUtf8(unit));
        q.execute();
    }
    // the table refresh made into a stored procedure, as its window makes it
    TOracleQuery q(&session);
    q.setSql(QString::fromUtf8(kRefreshBlock).replace(0, 7, QStringLiteral("CREATE OR REPLACE PROCEDURE RF_REFRESH IS")));
    q.execute();
}

struct BlockCase {
    const char *name;
    const char *sql;
    const char *binds;    // "name=value;..." string binds, "#name=value" integer ones; an empty value is NULL
    int error;            // Oracle's error number, 0 for success
    const char *expected; // "NAME=value;..." of OUT binds, or nullptr
    const char *check = nullptr;  // a query whose rows (first column, joined by ",") must be checkRows
    const char *checkRows = nullptr;
};

void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlsqlBlocks : public ::testing::TestWithParam<BlockCase> {
protected:
    void SetUp() override
    {
        createFixtures();
        resetRows();
        oratest::logOn(session);
        createUnits(session);
    }

    void TearDown() override
    {
        if (session.inTransaction())
            session.rollback();
    }

    QString rows(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0);
        return out.join(u',');
    }

    TOracleSession session;
};

TEST_P(PlsqlBlocks, RunAsOracleRunsThem)
{
    const BlockCase &c = GetParam();
    TOracleQuery q(&session);
    q.setSql(QString::fromUtf8(c.sql));
    for (const QString &bind : QString::fromUtf8(c.binds).split(u';', Qt::SkipEmptyParts)) {
        const bool integer = bind.startsWith(u'#');
        const QString name = bind.section(u'=', 0, 0).mid(integer ? 1 : 0);
        const QString value = bind.section(u'=', 1);
        q.declareVariable(name, integer ? otInteger : otString);
        q.setVariable(name, value.isEmpty() ? QVariant() : integer ? QVariant(value.toInt()) : QVariant(value));
    }
    int error = 0;
    QString message;
    try {
        q.execute();
    } catch (const EOracleError &e) {
        error = e.errorCode();
        message = e.message();
    }
    ASSERT_EQ(error, c.error) << message.toStdString();
    if (error != 0) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-"))) << message.toStdString();
        return;
    }
    for (const QString &out : QString::fromUtf8(c.expected).split(u';', Qt::SkipEmptyParts))
        EXPECT_EQ(q.getVariable(out.section(u'=', 0, 0)).toString(), out.section(u'=', 1)) << out.toStdString();
    if (c.check) {
        EXPECT_EQ(rows(QString::fromUtf8(c.check)), QString::fromUtf8(c.checkRows));
    }
}

const BlockCase kBlocks[] = {
    // row types
    {"CursorRowtype",
     "declare cursor c is select id, name from t_rf_src where id = 2; r c%ROWTYPE; begin open c; fetch c into r; "
     "close c; :o := r.id || r.name; end;",
     "o=", 0, "O=2two"},
    {"TableRowtype",
     "declare r tavn.t_rf_src%ROWTYPE; begin select * into r from t_rf_src where id = 3; :o := r.name || r.val; end;", "o=",
     0, "O=three30"},
    {"TableRefresh", kRefreshBlock, "", 0, nullptr, "select id || name || val from t_rf_dst order by id",
     "1one10,2two100,3three101"},
    {"TableRefreshProcedure", "begin rf_refresh; end;", "", 0, nullptr,
     "select id || name || val from t_rf_dst order by id", "1one10,2two100,3three101"},
    {"ProcedureCalledAfterEndCase",
     "declare t number := 4; begin case t when 4 then null; else null; end case; if t > 1 then rf_refresh; end if; end;", "",
     0, nullptr, "select id || name || val from t_rf_dst order by id", "1one10,2two100,3three101"},
    // in the block's SQL a name that is a column and a variable is the column
    {"ColumnWinsOverVariable",
     "declare name varchar2(30) := 'x'; id number := 0; n number; begin "
     "for r in (select id, name from t_rf_src where id = 2) loop name := name || r.name || r.id; end loop; "
     "select count(*) into n from t_rf_src where id = id; :o := name || n; end;",
     "o=", 0, "O=xtwo23"},
    // records and index-by tables
    {"RecordTable", kRecordTableBlock, "o=", 0, "O=3:two:1-3,one,two,three exists 0"},
    {"RecordVariable",
     "declare type tPar is record (a number, b varchar2(10), c t_rf_src.name%TYPE); p tPar; q tPar; begin p.a := 4; "
     "p.b := 'x'; p.c := 'y'; q := p; :o := q.a + 1 || q.b || q.c; end;",
     "o=", 0, "O=5xy"},
    {"CollectionOfRows",
     "declare type tRows is table of t_rf_src%ROWTYPE index by pls_integer; a tRows; begin "
     "for r in (select * from t_rf_src order by id desc) loop a(a.count + 1) := r; end loop; "
     ":o := a(1).name || a.last; end;",
     "o=", 0, "O=three3"},
    // routines declared inside a block: calling each other, IN OUT and OUT parameters
    {"NestedRoutines",
     "declare total number := 1; label varchar2(20);\n"
     "  function twice(x number) return number is begin return x * 2; end;\n"
     "  procedure add(x in number, t in out number, l out varchar2) is y number; begin y := twice(x); "
     "t := t + y; l := 'added ' || y; end add;\n"
     "begin add(:x, total, label); :o := label || ' ' || total; end;",
     "#x=3;o=", 0, "O=added 6 7"},
    {"NestedRoutineWritesRows",
     "declare procedure keep(p_id number, p_name varchar2) is begin insert into t_rf_new values (p_id, p_name, null); end;\n"
     "begin keep(7, 'seven'); keep(8, 'eight'); end;",
     "", 0, nullptr, "select name from t_rf_new order by id", "seven,eight"},
    {"NestedRoutineWithDefaultArgument",
     "declare procedure keep(p_name varchar2 default 'dv') is begin insert into t_rf_new values (9, p_name, null); end;\n"
     "begin keep; end;",
     "", 0, nullptr, "select name from t_rf_new", "dv"},
    {"ForwardDeclaredRoutine",
     "declare\n  procedure second(p number);\n  procedure first(p number) is begin second(p + 1); end;\n"
     "  procedure second(p number) is begin insert into t_rf_new values (p, 'fwd', null); end;\nbegin\n  first(1);\nend;",
     "", 0, nullptr, "select id || name from t_rf_new", "2fwd"},
    {"RecordWithDefaultValues", "declare\n  type r is record (a number := 1);\n  v r;\nbegin\n  :o := v.a;\nend;", "o=", 0, "O=1"},
    // what a block declares and does not compile: the block does not compile
    {"NestedRoutineThatDoesNotCompile", "declare\n  procedure p is\n  begin\n    x := 1;\n  end;\nbegin\n  p;\nend;", "",
     6550, nullptr},
    {"RecordOfAnUnknownType", "declare\n  type r is record (a no_such_type);\n  v r;\nbegin\n  null;\nend;", "", 6550, nullptr},
    // DBMS_SQL as blocks call it
    {"DbmsSqlNative",
     "declare c integer; n integer; begin c := dbms_sql.open_cursor; "
     "dbms_sql.parse(c, 'insert into t_rf_new (id, name) values (5, ''five'')', dbms_sql.native); "
     "n := dbms_sql.execute(c); dbms_sql.close_cursor(c); :o := n; end;",
     "o=", 0, "O=1", "select name from t_rf_new", "five"},
    {"DbmsSqlV7RunsDefinitions",
     "declare c integer; begin c := dbms_sql.open_cursor; "
     "dbms_sql.parse(c, 'GRANT SELECT ON \"TAVN\".\"T_RF_NEW\" TO ZDR', dbms_sql.v7); dbms_sql.close_cursor(c); "
     "if not dbms_sql.is_open(c) then :o := 'closed'; end if; end;",
     "o=", 0, "O=closed",
     "select privilege from dba_tab_privs where owner = 'TAVN' and table_name = 'T_RF_NEW' and grantee = 'ZDR'", "SELECT"},
    {"DbmsSqlFailingStatementIsCaught",
     "declare c integer; begin c := dbms_sql.open_cursor; begin dbms_sql.parse(c, 'GRANT EXECUTE ON \"TAVN\".\"T_RF_NEW\" TO "
     "ZDR', dbms_sql.v7); :o := 'granted'; exception when others then if dbms_sql.is_open(c) then "
     "dbms_sql.close_cursor(c); end if; :o := 'failed'; end; end;",
     "o=", 0, "O=failed"},
    // a routine of another owner that does not exist: the block does not compile
    {"UnknownRoutineOfAnOwner",
     "declare s varchar2(100) := 'x'; begin begin TAVR_UTIL.dodeliPravice(s); exception when others then null; end; end;", "",
     6550, nullptr},
    // VARCHAR2 variables passed to OUT and IN OUT parameters
    {"VarcharToOutParameters",
     "DECLARE RETVRED VARCHAR2(200):='' ; c varchar2(10) := 'a'; begin tavn.PCKRF.CLOSEALLCONN(:conn,RETVRED,c); "
     ":o := RETVRED || '/' || c; end;",
     "#conn=5;o=", 0, "O=closed 5/ax"},
    // text compared with and added to numbers
    {"TextPlusNumber", "declare x number; begin x := :t + 1; :o := x; end;", "t=41;o=", 0, "O=42"},
    {"TextWithBlanksEqualsNumber",
     "declare x number := 5; begin if :t = x then :o := 'eq'; else :o := 'ne'; end if; end;", "t= 05 ;o=", 0, "O=eq"},
    {"NumberLessThanText", "begin if 3 < :t then :o := 'lt'; end if; end;", "t=12;o=", 0, "O=lt"},
    // in procedural statements a text that is no number is VALUE_ERROR, in SQL INVALID_NUMBER
    {"TextThatIsNoNumberAdded", "declare x number; begin x := :t + 1; end;", "t=abc", 6502, nullptr},
    {"TextThatIsNoNumberCompared", "begin if :t = 5 then null; end if; end;", "t=5x", 6502, nullptr},
    {"TextThatIsNoNumberInSql", "declare n number; begin select count(*) into n from dual where :t = 5; end;", "t=5x",
     1722, nullptr},
    // DELETE without FROM inside a block, as the table repair's copy runs it
    {"DeleteWithoutFrom",
     "BEGIN\n   FOR row IN (select /*+INDEX(TAVN.T_RF_SRC,SYS_C1)*/ ID from TAVN.T_RF_SRC ) LOOP \n     BEGIN\n"
     "        INSERT INTO TAVN.T_RF_NEW select * from TAVN.T_RF_SRC where ID=row.ID;\n"
     "        DELETE TAVN.T_RF_SRC WHERE ID=row.ID;\n     EXCEPTION\n        WHEN OTHERS THEN NULL;\n     END;\n"
     "   END loop;\nEND;",
     "", 0, nullptr, "select (select count(*) from t_rf_src) || '/' || (select count(*) from t_rf_new) from dual", "0/3"},
    // package constants as arguments, named arguments that are PostgreSQL's words
    {"PackageConstantsAsArguments",
     "BEGIN Dbms_Repair.Admin_Tables(table_name => 'ORPHAN_KEY_TABLE', table_type => Dbms_Repair.Orphan_Table, "
     "action => Dbms_Repair.Create_Action, tablespace => 'USERS'); :o := Dbms_Repair.Repair_Table; END;",
     "o=", 0, "O=1", "select count(*) from all_tables where table_name = 'ORPHAN_KEY_TABLE'", "1"},
    {"DbmsRepairCheckObject",
     "DECLARE n_corrupt INT; BEGIN BEGIN DBMS_REPAIR.ADMIN_TABLES('REPAIR_TABLE', Dbms_Repair.Repair_Table, "
     "Dbms_Repair.Create_Action); EXCEPTION WHEN OTHERS THEN NULL; END; n_corrupt := 0; DBMS_REPAIR.CHECK_OBJECT(schema_name => :upor, object_name => "
     ":tabela, object_type => Dbms_Repair.Table_Object, repair_table_name => 'REPAIR_TABLE', corrupt_count => "
     "n_corrupt); :o := n_corrupt; END;",
     "upor=TAVN;tabela=T_RF_SRC;o=", 0, "O=0"},
    {"NamedArgumentInterval",
     "DECLARE job BINARY_INTEGER; ret INTEGER; begin select count(*) INTO ret from all_jobs where upper(what) like "
     "'%RF_NAMED_ARG%' ; IF ret>0 THEN :rez:='NOK'; ELSE SYS.DBMS_JOB.SUBMIT ( job => :nJob , what => 'begin "
     "rf_named_arg('''||:Podjetje||''', ''TRUE''); end;', next_date => to_date(:Datum,'DD.MM.YYYY HH24:MI'), interval => "
     "'TRUNC(SYSDATE+1)', no_parse => FALSE ); :rez:='OK'; END if; END;",
     "rez=;#nJob=;Podjetje=01;Datum=01.01.2030 03:00", 0, "REZ=OK", "select interval from all_jobs where what like "
     "'%rf_named_arg%'", "TRUNC(SYSDATE+1)"},
    // stored routines with routines, records and collections declared inside
    {"StoredProcedureWithNestedRoutines", "begin rf_nested(:n, :o); end;", "#n=4;o=", 0, "O=4:16,9,4,1",
     // the routines declared inside it are no objects of their own
     "select object_type from all_objects where object_name like 'RF_NESTED%' order by object_type", "PROCEDURE"},
    {"StoredFunctionWithCursorRowtype", "begin :o := rf_first_name(); end;", "o=", 0, "O=one"},
    // exceptions the user declares: raised, caught by name, by one of several names, or by
    // the Oracle error PRAGMA EXCEPTION_INIT gives them; unhandled, they reach the caller
    {"UserExceptionCaught",
     "declare e exception; begin :o := 'before'; raise e; :o := 'after'; exception when e then :o := :o || ' caught'; end;",
     "o=", 0, "O=before caught"},
    {"UserExceptionCaughtByOtherHandlerName",
     "declare e1 exception; e2 exception; begin raise e2; exception when e1 then :o := 'e1'; when e2 then :o := 'e2'; end;",
     "o=", 0, "O=e2"},
    {"UserExceptionPassesInnerHandlerOfOtherName",
     "declare e1 exception; e2 exception; begin begin raise e1; exception when e2 then :o := 'inner'; end; "
     "exception when e1 or e2 then :o := 'outer'; end;",
     "o=", 0, "O=outer"},
    {"UserExceptionCaughtByOthers",
     "declare e exception; begin raise e; exception when others then :o := 'others'; end;", "o=", 0, "O=others"},
    {"UserExceptionUnhandled", "declare e exception; begin raise e; end;", "", 6510, nullptr},
    {"ExceptionInitUniqueViolation",
     "declare dup exception; pragma exception_init(dup, -1); begin insert into t_rf_src values (1, 'x', 0); "
     "exception when dup then :o := 'dup'; end;",
     "o=", 0, "O=dup"},
    {"ExceptionInitDivisorZero",
     "declare x number := 0; div_zero exception; pragma exception_init(div_zero, -1476); begin x := 1 / x; "
     "exception when div_zero then :o := 'zero'; end;",
     "o=", 0, "O=zero"},
    {"ExceptionInitRaisedByName",
     "declare dup exception; pragma exception_init(dup, -1); begin raise dup; exception when dup_val_on_index then "
     ":o := 'as dup_val_on_index'; end;",
     "o=", 0, "O=as dup_val_on_index"},
    {"StoredFunctionRaisesOwnExceptions",
     "begin :o := rf_checked(1) || ',' || rf_checked(2) || ',' || rf_checked(3); end;", "o=", 0,
     "O=out of range,ok,out of range"},
    {"PackageExceptionInitCaught", "begin pckrf_exc.add_row(1, :o); end;", "o=", 0, "O=duplicate"},
    {"PackageExceptionInitPassesOtherErrors", "begin pckrf_exc.add_row(7, :o); end;", "o=", 0, "O=added",
     "select name from t_rf_src where id = 7", "added"},
    {"PackageUserExceptionUnhandled", "begin pckrf_exc.fail; end;", "", 6510, nullptr},
    // functions without arguments called without parentheses; a name the block declares wins
    {"FunctionWithoutParentheses",
     "declare x number; begin x := rf_seven; :o := x + rf_seven; if rf_seven = 7 then :o := :o || ' eq'; end if; end;",
     "o=", 0, "O=14 eq", "select rf_seven + 1 from dual where rf_seven = 7", "8"},
    {"StoredFunctionCallsFunctionWithoutParentheses", "begin :o := rf_fourteen; end;", "o=", 0, "O=14"},
    {"VariableWinsOverFunction", "declare rf_seven number := 3; begin :o := rf_seven + 1; end;", "o=", 0, "O=4"},
    // a number made text has no trailing zeros of its scale, whatever way it becomes text
    {"NumberMadeTextWithoutTrailingZeros",
     "declare n number := 15.00; v varchar2(10); begin v := n; :o := v || '|' || n || '|' || (n / 4) || '|' || 2.50; end;",
     "o=", 0, "O=15|15|3.75|2.5"},
    {"PackageMemberWithNestedFunction", "begin :o := pckrf.describe(3); end;", "o=", 0, "O=three (3)",
     "select object_type from all_objects where object_name = 'PCKRF' order by object_type", "PACKAGE,PACKAGE BODY"},
    // SQLCODE and SQLERRM in a handler give Oracle's code and text of the error caught;
    // outside a handler (also after a handled inner block) those of success
#define RF_CAUGHT(body) "declare x number := 0; e exception; begin " body "; exception when others then :o := sqlcode || ' ' || sqlerrm; end;"
    {"SqlerrmUniqueViolation",
     RF_CAUGHT("insert into t_rf_child values (1, 1, 'a'); insert into t_rf_child values (1, 2, 'b')"), "o=", 0,
     "O=-1 ORA-00001: unique constraint (TAVN.PK_RF_CHILD) violated"},
    {"SqlerrmParentKeyNotFound", RF_CAUGHT("insert into t_rf_child values (1, 99, 'a')"), "o=", 0,
     "O=-2291 ORA-02291: integrity constraint (TAVN.FK_RF_CHILD_SRC) violated - parent key not found"},
    {"SqlerrmChildRecordFound", RF_CAUGHT("insert into t_rf_child values (1, 1, 'a'); delete from t_rf_src where id = 1"),
     "o=", 0, "O=-2292 ORA-02292: integrity constraint (TAVN.FK_RF_CHILD_SRC) violated - child record found"},
    {"SqlerrmCannotInsertNull", RF_CAUGHT("insert into t_rf_child values (1, 1, null)"), "o=", 0,
     "O=-1400 ORA-01400: cannot insert NULL into (\"TAVN\".\"T_RF_CHILD\".\"NOTE\")"},
    {"SqlerrmValueTooLarge", RF_CAUGHT("insert into t_rf_child values (1, 1, 'abcd')"), "o=", 0,
     "O=-12899 ORA-12899: value too large for column (maximum: 3)"},
    {"SqlerrmNoDataFound", RF_CAUGHT("select id into x from t_rf_src where id = 99"), "o=", 0,
     "O=100 ORA-01403: no data found"},
    {"SqlerrmTooManyRows", RF_CAUGHT("select id into x from t_rf_src"), "o=", 0,
     "O=-1422 ORA-01422: exact fetch returns more than requested number of rows"},
    {"SqlerrmZeroDivide", RF_CAUGHT("x := 1 / x"), "o=", 0, "O=-1476 ORA-01476: divisor is equal to zero"},
    {"SqlerrmInvalidNumber", RF_CAUGHT("select to_number('abc') into x from dual"), "o=", 0,
     "O=-1722 ORA-01722: invalid number"},
    {"SqlerrmApplicationError", RF_CAUGHT("raise_application_error(-20001, 'own text')"), "o=", 0,
     "O=-20001 ORA-20001: own text"},
    {"SqlerrmUserException", RF_CAUGHT("raise e"), "o=", 0, "O=1 User-Defined Exception"},
#undef RF_CAUGHT
    {"SqlerrmOutsideHandler",
     "begin begin raise no_data_found; exception when others then :o := sqlcode; end; "
     ":o := :o || ' ' || sqlcode || ' ' || sqlerrm; end;",
     "o=", 0, "O=100 0 ORA-0000: normal, successful completion"},
    {"SqlerrmOfCode", "begin :o := sqlerrm(-1476) || ',' || sqlerrm(100); end;", "o=", 0,
     "O=ORA-01476: divisor is equal to zero,ORA-01403: no data found"},
    // labels of loops and blocks
    {"LoopLabelLeftByExit", "begin <<o1>> for i in 1..3 loop :o := i; exit o1 when i = 2; end loop o1; end;", "o=", 0, "O=2"},
    {"OuterLoopContinuedFromInnerOne",
     "declare s number := 0; begin <<rows>> for i in 1..3 loop for j in 1..3 loop s := s + 1; continue rows when j = 2; "
     "end loop; end loop rows; :o := s; end;",
     "o=", 0, "O=6"},
    {"BlockLabelNamesItsVariable",
     "declare x number := 1; begin <<blk>> declare x number := 2; begin :o := blk.x || x; end blk; end;", "o=", 0, "O=22"},
    {"LabelBeforeTheBlockNamesItsVariable",
     "<<main>> declare x number := 1; begin declare x number := 2; begin :o := main.x || x; end; end main;", "o=", 0,
     "O=12"},
    {"LabelBeforeBegin", "<< main >>\nbegin :o := 'y'; end main;", "o=", 0, "O=y"},
    {"LabelledLoopWithAHandler",
     "declare n number := 0; begin <<l1>> loop n := n + 1; begin exit l1 when n = 3; n := n / 0; exception when zero_divide "
     "then null; end; end loop l1; :o := n; end;",
     "o=", 0, "O=3"},
};
INSTANTIATE_TEST_SUITE_P(Table, PlsqlBlocks, ::testing::ValuesIn(kBlocks),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
