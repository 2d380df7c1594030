// The dialect adapter on its own: each Oracle text and what goes to the server.
#include "platform/ora/pg/DialectAdapter.h"

#include <gtest/gtest.h>

using namespace ora::pg;

namespace {

// The catalogue of a small server: schemas tavn and dbms_output, package tavn.pcktavrlog
// with a procedure and a function, a procedure p_local on the search path.
class FakeCatalog : public Catalog {
public:
    bool isSchema(const QString &s) override { return s == u"tavn" || s == u"dbms_output" || s == u"tavr_util"; }
    bool isPackage(const QString &schema, const QString &p) override
    {
        return (schema.isEmpty() || schema == u"tavn") && (p == u"pcktavrlog" || p == u"pckosnutil");
    }
    char routineKind(const QString &schema, const QString &name) override
    {
        if (name == u"pcktavrlog$getterminate" || name == u"p_local")
            return 'p';
        if (name == u"pckosnutil$tavr_showlog" || name == u"put_line" || name == u"new_line"
            || name == u"pcktavrlog$logout")
            return 'f';
        (void)schema;
        return 0;
    }
};

struct Case {
    const char *oracle;
    const char *expected;
    const char *binds; // comma-separated, in parameter order
};

class Translate : public ::testing::TestWithParam<Case> {};

TEST_P(Translate, ToPostgres)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    const Case &c = GetParam();
    const Translation tr = adapter.translate(QString::fromUtf8(c.oracle), catalog);
    EXPECT_EQ(tr.sql.toStdString(), c.expected) << c.oracle;
    EXPECT_EQ(tr.binds.join(u',').toStdString(), c.binds) << c.oracle;
}

const Case kCases[] = {
    // binds: one name is one parameter, names are case-insensitive
    {"select * from t where a = :upor and b = :UPOR or c = :x", "select * from t where a = $1 and b = $1 or c = $2", "UPOR,X"},
    // literals, quoted names and comments are never touched
    {"select ':x' a, 'sysdate' b, '--' c from dual -- :y\n", "select ':x' a, 'sysdate' b, '--' c from dual  \n", ""},
    {"select 'it''s :a' a from dual /* :b */ where x=:c", "select 'it''s :a' a from dual   where x=$1", "C"},
    {"select q'[it's]' a from dual", "select 'it''s' a from dual", ""},
    // empty string is NULL
    {"update t set a = '' where b = ''", "update t set a = NULL where b = NULL", ""},
    // sysdate, MINUS, DELETE without FROM
    {"select sysdate d from dual", "select date_trunc('second', statement_timestamp()::timestamp)::oracle.date d from dual", ""},
    {"select a from t minus select a from u", "select a from t EXCEPT select a from u", ""},
    {"delete tavn.t where id = :id", "delete FROM tavn.t where id = $1", "ID"},
    {"DELETE FROM t", "DELETE FROM t", ""},
    // subquery in FROM without alias
    {"select * from (select 1 x from dual) where x = 1", "select * from (select 1 x from dual) tavr_sq1 where x = 1", ""},
    {"select * from (select 1 x from dual) q", "select * from (select 1 x from dual) q", ""},
    {"select a, (select 1 from dual) b from t", "select a, (select 1 from dual) b from t", ""},
    // integer division
    {"select 7/2 x from dual", "select 7*1.0/2 x from dual", ""},
    // numbers glued to keywords
    {"select case when a=0then 1 else 2 end c from t", "select case when a=0 then 1 else 2 end c from t", ""},
    // package members, sequences, links, # names, quoted upper-case names, ROWID
    {"select tavn.pckOsnUtil.TAVR_showLog(:leto) x from dual", "select tavn.pckosnutil$tavr_showlog($1) x from dual", "LETO"},
    {"select pckTavrLog.logOut(p => 1) x from dual", "select pcktavrlog$logout(p => 1) x from dual", ""},
    {"select tavn.pckTavrLog.logOut x from dual", "select tavn.pcktavrlog$logout() x from dual", ""},
    {"select tavn.seq_x.nextval from dual", "select nextval('tavn.seq_x') from dual", ""},
    {"select count(*) n from all_tables@TAVRAUDT where owner = 'X'", "select count(*) n from all_tables where owner = 'X'", ""},
    {"select e.position# from sys.error$ e", "select e.\"position#\" from sys.error$ e", ""},
    {"select \"DUMMY\", \"MixedCase\" from \"TAVN\".\"ISEC_USERS\"", "select \"dummy\", \"MixedCase\" from \"tavn\".\"isec_users\"", ""},
    {"select ROWID,USERNAME from TAVN.ISEC_USERS where rowid = :r", "select ctid::text AS rowid,USERNAME from TAVN.ISEC_USERS where ctid = $1", "R"},
    // columns without alias are named as Oracle names them
    {"select count(*), sysdate, t.a, b, t.*, 1 + 1, x y, tavn.pckTavrLog.logOut from t",
     "select count(*) AS \"COUNT(*)\", date_trunc('second', statement_timestamp()::timestamp)::oracle.date AS \"SYSDATE\", "
     "t.a, b, t.*, 1 + 1 AS \"1+1\", x y, tavn.pcktavrlog$logout() AS \"TAVN.PCKTAVRLOG.LOGOUT\" from t", ""},
    {"select distinct upper(a) from t union select b from u",
     "select distinct upper(a) AS \"UPPER(A)\" from t union select b from u", ""},
    // RETURNING ... INTO
    {"insert into t (a) values (:a) returning b into :b", "insert into t (a) values ($1) returning b, ctid::text ", "A"},
};
INSTANTIATE_TEST_SUITE_P(Statements, Translate, ::testing::ValuesIn(kCases));

const Case kBlocks[] = {
    {"begin :retNiz:=tavn.pckOsnUtil.TAVR_showLog(:leto,:mesec); end;",
     "begin b$retniz:=tavn.pckosnutil$tavr_showlog(b$leto,b$mesec); end;", "RETNIZ,LETO,MESEC"},
    {"begin tavn.pckTavrLog.getTerminate(:a,:curs); end;", "begin CALL tavn.pcktavrlog$getterminate(b$a,b$curs); end;", "A,CURS"},
    {"begin dbms_output.put_line('x'); dbms_output.new_line; p_local; end;",
     "begin PERFORM dbms_output.put_line('x'); PERFORM dbms_output.new_line(); CALL p_local(); end;", ""},
    {"declare rez VARCHAR2(100); begin rez:=tavn.pckTavrLog.logOut(:stevec,:status); commit; end;",
     "declare rez varchar(100); begin rez:=tavn.pcktavrlog$logout(b$stevec,b$status); tavr$tx := 1; end;", "STEVEC,STATUS"},
    {"declare vred VARCHAR2(30000):=''; cursor c is select script_cont from tavr_util.tavr_exs where script_name =:skripta; "
     "begin open c; fetch c into :vred; close c; end;",
     "declare vred varchar(30000):=NULL; c CURSOR  FOR select script_cont from tavr_util.tavr_exs where script_name =b$skripta; "
     "begin open c; fetch c into b$vred; close c; end;", "SKRIPTA,VRED"},
    {"declare n number; begin select count(*) into n from dual; :n := n; rollback; end;\n/",
     "declare n numeric; begin select count(*) into STRICT n from dual; b$n := n; tavr$tx := 2; end;\n", "N"},
    {"begin for r in (select 1 x from dual) loop :x := r.x; end loop; end;",
     "DECLARE r record;\nbegin for r in (select 1 x from dual) loop b$x := r.x; end loop; end;", "X"},
    {"begin no_such(1); x.y; end;", "begin CALL no_such(1); CALL x.y(); end;", ""},
    {"begin update t set a = 1; :n := sql%rowcount; exception when dup_val_on_index or zero_divide then null; end;",
     "DECLARE tavr$rowcount integer;\nbegin update t set a = 1; GET DIAGNOSTICS tavr$rowcount = ROW_COUNT; b$n := tavr$rowcount; "
     "exception when unique_violation or division_by_zero then null; end;", "N"},
    {"begin :d := sysdate; end;", "begin b$d := date_trunc('second', clock_timestamp()::timestamp)::oracle.date; end;", "D"},
    {"begin :x := case when 1=1 then tavn.pckOsnUtil.TAVR_showLog(1) end; end;",
     "begin b$x := case when 1=1 then tavn.pckosnutil$tavr_showlog(1) end; end;", "X"},
};
INSTANTIATE_TEST_SUITE_P(Blocks, Translate, ::testing::ValuesIn(kBlocks));

TEST(Dialect, StatementKinds)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    EXPECT_EQ(adapter.translate(QStringLiteral("  select 1 from dual"), catalog).kind, StatementKind::Query);
    EXPECT_EQ(adapter.translate(QStringLiteral("select 1 from t for update"), catalog).kind, StatementKind::Dml);
    EXPECT_EQ(adapter.translate(QStringLiteral("-- c\nINSERT into t values (1)"), catalog).kind, StatementKind::Dml);
    EXPECT_EQ(adapter.translate(QStringLiteral("create table x (a number)"), catalog).kind, StatementKind::Ddl);
    EXPECT_EQ(adapter.translate(QStringLiteral("DECLARE x number; begin null; end;"), catalog).kind, StatementKind::Block);
    EXPECT_EQ(adapter.translate(QStringLiteral("commit work"), catalog).kind, StatementKind::Commit);
    const Translation to = adapter.translate(QStringLiteral("rollback to savepoint a1"), catalog);
    EXPECT_EQ(to.kind, StatementKind::RollbackTo);
    EXPECT_EQ(to.argument, QStringLiteral("A1"));
    const Translation set = adapter.translate(QStringLiteral("alter session set nls_date_format='DD.MM.YYYY HH24:MI:SS'"), catalog);
    EXPECT_EQ(set.kind, StatementKind::SessionSetting);
    EXPECT_EQ(set.value, QStringLiteral("DD.MM.YYYY HH24:MI:SS"));
    EXPECT_EQ(adapter.translate(QStringLiteral(" -- only a comment\n"), catalog).kind, StatementKind::Empty);
}

TEST(Dialect, StatementRulesComeFirst)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    adapter.addStatementRule([](const RuleInput &in, Catalog &, Translation &out) {
        if (in.word(0) != u"ALTER" || in.word(1) != u"TRIGGER")
            return false;
        out.kind = StatementKind::Ddl;
        out.sql = QStringLiteral("select 'rule'");
        return true;
    });
    EXPECT_EQ(adapter.translate(QStringLiteral("alter trigger t disable"), catalog).sql, QStringLiteral("select 'rule'"));
    EXPECT_EQ(adapter.translate(QStringLiteral("alter table t add (a number)"), catalog).kind, StatementKind::Ddl);
}

TEST(Dialect, PositionsLeadBackToTheCallersText)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    const QString sql = QStringLiteral("select :a, '' , sysdate,\n  nosuch from dual");
    const Translation tr = adapter.translate(sql, catalog);
    const int out = int(tr.sql.indexOf(QStringLiteral("nosuch")));
    EXPECT_EQ(tr.map.sourceOffset(out), int(sql.indexOf(QStringLiteral("nosuch"))));
}

} // namespace
