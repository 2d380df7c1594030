// The dialect adapter on its own: each Oracle text and what goes to the server.
#include "platform/ora/OracleError.h"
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
    // The link TAVRAUDT and the kept source of the procedure TAVN.P_KEPT.
    QString lookup(const QString &sql, const QStringList &args) override
    {
        if (sql.contains(QStringLiteral("db_link_schema")) && args.value(0) == u"TAVRAUDT")
            return QStringLiteral("dblink_tavn_tavraudt");
        if (sql.contains(QStringLiteral("session_user")) && args.isEmpty())
            return QStringLiteral("TAVN");
        if (sql.contains(QStringLiteral("plsql_units")) && args.value(1) == u"P_KEPT")
            return QStringLiteral("PROCEDURE p_kept is\nbegin\n  null;\nend;");
        return QString();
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
    // an optimizer hint stays as written, for the stand-in's reads through an index
    {"select /*+INDEX(t,pk_t)*/ id from t /* :b */", "select /*+INDEX(t,pk_t)*/ id from t  ", ""},
    // empty string is NULL
    {"update t set a = '' where b = ''", "update t set a = NULL where b = NULL", ""},
    // TRIM gives NULL for a text of no characters and takes what it trims as text
    {"select trim(a) x from t", "select nullif(trim((a)::text), '') x from t", ""},
    {"select trim(a) from t", "select nullif(trim((a)::text), '') AS \"TRIM(A)\" from t", ""},
    {"select trim(leading '0' from substr(a, 2)) x from t",
     "select nullif(trim(leading '0' from( substr(a, 2))::text), '') x from t", ""},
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
    {"select pckTavrLog.logOut(p => 1) x from dual", "select pcktavrlog$logout(\"p\" => 1) x from dual", ""},
    {"select tavn.pckTavrLog.logOut x from dual", "select tavn.pcktavrlog$logout() x from dual", ""},
    {"select tavn.seq_x.nextval from dual", "select nextval('tavn.seq_x') from dual", ""},
    {"select count(*) n from all_tables@TAVRAUDT where owner = 'X'",
     "select count(*) n from \"dblink_tavn_tavraudt\".all_tables where owner = 'X'", ""},
    {"select e.position# from sys.error$ e", "select e.\"position#\" from sys.error$ e", ""},
    {"select \"DUMMY\", \"MixedCase\" from \"TAVN\".\"ISEC_USERS\"", "select \"dummy\", \"MixedCase\" from \"tavn\".\"isec_users\"", ""},
    {"select ROWID,USERNAME from TAVN.ISEC_USERS where rowid = :r", "select oracompat.rowid_text(tableoid, ctid) AS rowid,USERNAME from TAVN.ISEC_USERS where (ctid = "
     "oracompat.rowid_tid(  $1) AND tableoid = oracompat.rowid_object($1))", "R"},
    // columns without alias are named as Oracle names them
    {"select count(*), sysdate, t.a, b, t.*, 1 + 1, x y, tavn.pckTavrLog.logOut from t",
     "select count(*) AS \"COUNT(*)\", date_trunc('second', statement_timestamp()::timestamp)::oracle.date AS \"SYSDATE\", "
     "t.a, b, t.*, 1 + 1 AS \"1+1\", x y, tavn.pcktavrlog$logout() AS \"TAVN.PCKTAVRLOG.LOGOUT\" from t", ""},
    {"select 'x', n'y' || q'[it's]' from dual", "select 'x' AS \"'X'\", 'y' || 'it''s' AS \"N'Y'||Q'[IT'S]'\" from dual", ""},
    {"select distinct upper(a) from t union select b from u",
     "select distinct upper(a) AS \"UPPER(A)\" from t union select b from u", ""},
    // RETURNING ... INTO
    {"insert into t (a) values (:a) returning b into :b", "insert into t (a) values ($1) returning b, ctid::text ", "A"},
    // a blank between the colon and the bind's name
    {"insert into t values (:a,: b, :\tC)", "insert into t values ($1,$2, $3)", "A,B,C"},
    // Oracle's words PostgreSQL names otherwise
    {"select uid, sid from v where user#=uid", "select oracompat.uid() AS \"UID\", sid from v where \"user#\"=oracompat.uid()", ""},
    {"select listagg(a, ', ') within group (order by b) l from t",
     "select string_agg((a)::text, ', '   order by b) l from t", ""},
    {"select listagg(a on overflow truncate '...' with count) within group (order by a) l from t",
     "select string_agg((a)::text, '' || left('...', 0)         order by a) l from t", ""},
    {"select grouping_id(a, b) g from t group by cube(a, b)", "select GROUPING(a, b) g from t group by cube(a, b)", ""},
    // columns set with their table's alias or name go without it
    {"update tavn.t x set x.a = x.a + 1, (x.b, c) = (select 1, 2 from dual) where x.a = :a",
     "update tavn.t x set a = x.a + 1, (b, c) = (select 1, 2 from dual) where x.a = $1", "A"},
    {"merge into t x using u s on (x.a = s.a) when matched then update set x.b = s.b "
     "when not matched then insert (x.a, x.b) values (s.a, s.b)",
     "merge into t x using u s on (x.a = s.a) when matched then update set b = s.b "
     "when not matched then insert (a, b) values (s.a, s.b)", ""},
    {"select a from t for update of t.a", "select a from t for update of t.a", ""},
    // the right operand of || is text unless the left one is a string or a concatenation
    {"select a || b || c, 1 || -2, x.n || f(y) over (order by z) from t x",
     "select a ||oracompat.text_of( b) || c AS \"A||B||C\", 1 ||oracompat.text_of( -2) AS \"1||-2\", "
     "x.n ||oracompat.text_of( f(y) over (order by z)) AS \"X.N||F(Y)OVER(ORDERBYZ)\" from t x", ""},
};
INSTANTIATE_TEST_SUITE_P(Statements, Translate, ::testing::ValuesIn(kCases));

const Case kBlocks[] = {
    {"begin :retNiz:=tavn.pckOsnUtil.TAVR_showLog(:leto,:mesec); end;",
     "begin b$retniz:=tavn.pckosnutil$tavr_showlog(b$leto,b$mesec); end;", "RETNIZ,LETO,MESEC"},
    {"begin tavn.pckTavrLog.getTerminate(:a,:curs); end;", "begin CALL tavn.pcktavrlog$getterminate(b$a,b$curs); end;", "A,CURS"},
    {"declare r raw(16); begin r := utl_raw.cast_to_raw('x'); end;",
     "declare r bytea; begin r := utl_raw.cast_to_raw('x'); end;", ""},
    {"begin dbms_output.put_line('x'); dbms_output.new_line; p_local; end;",
     "begin PERFORM dbms_output.put_line('x'); PERFORM dbms_output.new_line(); CALL p_local(); end;", ""},
    {"declare rez VARCHAR2(100); begin rez:=tavn.pckTavrLog.logOut(:stevec,:status); commit; end;",
     "declare rez text; begin rez:= oracompat.fit_text(CAST((tavn.pcktavrlog$logout(b$stevec,b$status)) AS text), 100, "
     "true); tavr$tx := 1; end;", "STEVEC,STATUS"},
    {"declare vred VARCHAR2(30000):=''; cursor c is select script_cont from tavr_util.tavr_exs where script_name =:skripta; "
     "begin open c; fetch c into :vred; close c; end;",
     "declare vred text:=NULL; c CURSOR  FOR select script_cont from tavr_util.tavr_exs where script_name =b$skripta; "
     "begin open c; fetch c into b$vred; close c; end;", "SKRIPTA,VRED"},
    {"declare n number; begin select count(*) into n from dual; :n := n; rollback; end;\n/",
     "declare n numeric; begin select count(*) into STRICT n from dual; b$n := n; tavr$tx := 2; end;\n", "N"},
    {"begin for r in (select 1 x from dual) loop :x := r.x; end loop; end;",
     "DECLARE r record;\nbegin for r in (select 1 x from dual) loop b$x := r.x; end loop; end;", "X"},
    {"begin no_such(1); x.y; end;", "begin CALL no_such(1); CALL x.y(); end;", ""},
    {"begin update t set a = 1; :n := sql%rowcount; exception when dup_val_on_index or zero_divide then null; end;",
     "DECLARE tavr$rowcount integer;\nbegin DECLARE tavr$e0_1 text; tavr$e0_2 text; tavr$e0_3 text; "
     "tavr$e0_4 text; tavr$e0_5 text; tavr$e0_6 text; tavr$e0_7 text; tavr$e0_8 text; tavr$e0_9 text; "
     "tavr$e0_10 text; BEGIN <<tavr$b0>> BEGIN   BEGIN update t set a = 1; "
     "EXCEPTION WHEN OTHERS THEN GET STACKED DIAGNOSTICS tavr$e0_1 = RETURNED_SQLSTATE, "
     "tavr$e0_2 = MESSAGE_TEXT, tavr$e0_3 = PG_EXCEPTION_DETAIL, tavr$e0_4 = PG_EXCEPTION_HINT, "
     "tavr$e0_5 = COLUMN_NAME, tavr$e0_6 = CONSTRAINT_NAME, tavr$e0_7 = PG_DATATYPE_NAME, "
     "tavr$e0_8 = TABLE_NAME, tavr$e0_9 = SCHEMA_NAME, tavr$e0_10 = PG_EXCEPTION_CONTEXT; EXIT tavr$b0; END; "
     " GET DIAGNOSTICS tavr$rowcount = ROW_COUNT; b$n := tavr$rowcount; "
     " EXCEPTION WHEN OTHERS THEN GET STACKED DIAGNOSTICS tavr$e0_1 = RETURNED_SQLSTATE, "
     "tavr$e0_2 = MESSAGE_TEXT, tavr$e0_3 = PG_EXCEPTION_DETAIL, tavr$e0_4 = PG_EXCEPTION_HINT, "
     "tavr$e0_5 = COLUMN_NAME, tavr$e0_6 = CONSTRAINT_NAME, tavr$e0_7 = PG_DATATYPE_NAME, "
     "tavr$e0_8 = TABLE_NAME, tavr$e0_9 = SCHEMA_NAME, tavr$e0_10 = PG_EXCEPTION_CONTEXT; END; "
     "IF tavr$e0_1 IS NOT NULL THEN BEGIN CALL oracompat.raise_again(ARRAY[tavr$e0_1, tavr$e0_2, tavr$e0_3, "
     "tavr$e0_4, tavr$e0_5, tavr$e0_6, tavr$e0_7, tavr$e0_8, tavr$e0_9, tavr$e0_10]); "
     "EXCEPTION  when unique_violation or division_by_zero then null;  END; END IF; END; end;", "N"},
    {"begin :d := sysdate; end;", "begin b$d := date_trunc('second', clock_timestamp()::timestamp)::oracle.date; end;", "D"},
    {"begin :x := case when 1=1 then tavn.pckOsnUtil.TAVR_showLog(1) end; end;",
     "begin b$x := case when 1=1 then tavn.pckosnutil$tavr_showlog(1) end; end;", "X"},
    // A text written as one string is translated as a statement, its binds bound by place; one
    // built at run time is translated by the server when it runs (a statement alone through its
    // EXECUTE IMMEDIATE, which also takes grants and roles).
    {"begin execute immediate 'GRANT ' || g || ' TO X'; execute immediate 'select 1 from dual' into :n; end;",
     "begin CALL oracompat.execute_dynamic(  'GRANT ' || g || ' TO X'); EXECUTE 'select 1 AS \"1\" from dual'   into "
     "STRICT b$n; end;",
     "N"},
    {"begin execute immediate 'insert into x7 (a) values (:x)' using 5; execute immediate 'create sequence s nocache'; end;",
     "begin EXECUTE 'insert into x7 (a) values ($1)'   using 5; CALL oracompat.execute_immediate('create sequence s CACHE 1')"
     "  ; end;",
     ""},
    {"declare c sys_refcursor; begin open c for 'select sysdate from dual where rownum < :n' using 2; end;",
     "declare c refcursor; begin open c for EXECUTE 'select date_trunc(''second'', statement_timestamp()::timestamp)::"
     "oracle.date AS \"SYSDATE\" from dual  LIMIT ($1)-1'  using 2; end;",
     ""},
    {"begin execute immediate s using 1; end;",
     "begin EXECUTE oracompat.dynamic_call(  s, ARRAY[pg_typeof(1)]::regtype[], 'i') using 1; end;", ""},
    // OUT and IN OUT binds take the row of the server's statement for the text
    {"begin execute immediate 'begin p(:a, :b, :c); end;' using in 1, out :n, in out :m; end;",
     "begin EXECUTE oracompat.dynamic_call(  'begin p(:a, :b, :c); end;', ARRAY[pg_typeof(1), pg_typeof(b$n), "
     "pg_typeof(b$m)]::regtype[], 'iob') INTO b$n, b$m using  1,      b$m; end;",
     "N,M"},
    {"begin execute immediate s using 5 returning into :n; end;",
     "begin EXECUTE oracompat.dynamic_sql(  s, true) using 5 INTO   b$n; end;", "N"},
    {"begin execute immediate 'insert into x7 (a) values (:x) returning a into :y' using 5 returning into :n; end;",
     "begin EXECUTE 'WITH \"tavr$returned\" AS (insert into x7 (a) values ($1) returning a ) SELECT * FROM "
     "\"tavr$returned\" WHERE oracompat.returning_one_row((SELECT count(*) FROM \"tavr$returned\"))'   using 5 INTO   "
     "b$n; end;",
     "N"},
    {"begin execute immediate 'insert into t (a, b) values (:a, :a)' using 1, 2; end;",
     "begin EXECUTE 'insert into t (a, b) values ($1, $2)'   using 1, 2; end;", ""},
    {"declare c sys_refcursor; begin open c for v using 1; end;",
     "declare c refcursor; begin open c for EXECUTE oracompat.dynamic_sql( v) using 1; end;", ""},
};
INSTANTIATE_TEST_SUITE_P(Blocks, Translate, ::testing::ValuesIn(kBlocks));

// Oracle forms rewritten before the general translation: name@link, (+), ROWNUM, CONNECT BY,
// and Oracle data definition that becomes calls of the compatibility schema.
const Case kRewrites[] = {
    {"select x from tavn.t@TAVRAUDT a, u@tavraudt b", "select x from \"dblink_tavn_tavraudt\".t a, \"dblink_tavn_tavraudt\".u b", ""},
    {"select * from t where rownum = 1", "select * from t  LIMIT 1", ""},
    {"select a from t where a > 1 and rownum < 11 for update", "select a from t where a > 1  LIMIT 10 for update", ""},
    {"select count(*) from t where a = 1 and rownum <= :n",
     "select count(*) AS \"COUNT(*)\" from (SELECT * FROM t WHERE a = 1 LIMIT $1) t", "N"},
    {"select rowid, a.* from t a where rownum < 5 order by id",
     "select oracompat.rowid_text(tableoid, ctid) AS rowid, a.* from t a WHERE ctid IN (SELECT ctid FROM t a LIMIT 4) "
     "order by id", ""},
    {"select a from t where rownum = :x", "select a from t  LIMIT CASE WHEN $1 = 1 THEN 1 ELSE 0 END", "X"},
    {"select a from t where rownum = 2", "select a from t  LIMIT 0", ""},
    {"select rownum, a from t", "select row_number() OVER () AS \"rownum\", a from t", ""},
    {"delete t where rownum < 100", "DELETE FROM t WHERE ctid IN (SELECT ctid FROM t LIMIT 99)", ""},
    {"delete from t where a = 1 and rownum < 3", "DELETE FROM t WHERE ctid IN (SELECT ctid FROM t WHERE a = 1 LIMIT 2)", ""},
    {"select a.x, b.y from a, b, c where a.id = b.id(+) and b.k(+) = 1 and c.id = a.id",
     "select a.x, b.y from a CROSS JOIN c LEFT JOIN b ON (a.id = b.id AND b.k= 1) where c.id = a.id", ""},
    {"select a.x from a, (select k from b) q where q.k(+) = a.k",
     "select a.x from a LEFT JOIN (select k from b) q ON (q.k= a.k) ", ""},
    {"select name from t where exists (select 1 from u, v where u.id = v.id(+) and u.id = t.id)",
     "select name from t where exists (select 1 from u LEFT JOIN v ON (u.id = v.id) where u.id = t.id)", ""},
    {"select lpad(' ',6*level)||operation z from tavr_util.tavr_plan_table connect by prior id=parent_id start with id=0",
     "WITH RECURSIVE tavr_cb AS (SELECT tavr_plan_table.*, 1 AS level, ARRAY[row_number() OVER ()] AS tavr_path "
     "FROM tavr_util.tavr_plan_table WHERE id=0 UNION ALL SELECT tavr_plan_table.*, tavr_cb.level + 1, "
     "array_append(tavr_cb.tavr_path, row_number() OVER ()) FROM tavr_util.tavr_plan_table JOIN tavr_cb "
     "ON tavr_cb.id = tavr_plan_table.parent_id) select lpad(' ',6*level)||oracompat.text_of(operation) z from tavr_cb tavr_plan_table "
     "ORDER BY tavr_path", ""},
    {"select level id from dual connect by level <= :n",
     "WITH RECURSIVE tavr_cb AS (SELECT dual.*, 1 AS level FROM dual UNION ALL SELECT dual.*, tavr_cb.level + 1 FROM dual "
     "JOIN tavr_cb ON (tavr_cb.level + 1) <= $1) select level id from tavr_cb dual ORDER BY level", "N"},
    {"select id from t connect by prior id = parent and level <= 2",
     "WITH RECURSIVE tavr_cb AS (SELECT t.*, 1 AS level, ARRAY[row_number() OVER ()] AS tavr_path FROM t UNION ALL "
     "SELECT t.*, tavr_cb.level + 1, array_append(tavr_cb.tavr_path, row_number() OVER ()) FROM t JOIN tavr_cb "
     "ON tavr_cb.id = t.parent and (tavr_cb.level + 1) <= 2) select id from tavr_cb t ORDER BY tavr_path", ""},
    {"create table c as select 'v ' || rownum naziv, a, t.b, count(*) AS n, distinct_x from t",
     "create table c as select oracompat.as_varchar2('v ' || row_number() OVER ()) naziv, a, t.b, "
     "oracompat.as_varchar2(count(*)) AS n, distinct_x from t", ""},
    {"select o.name from sys.obj$ o where o.owner#=userenv('SCHEMAID')",
     "select o.name from sys.obj$ o where o.\"owner#\"=to_number(userenv('SCHEMAID'))", ""},
    {"alter trigger tavn.trg_x disable", "CALL oracompat.alter_trigger('TAVN', 'TRG_X', false)", ""},
    {"ALTER TRIGGER Trg_X ENABLE", "CALL oracompat.alter_trigger(NULL, 'TRG_X', true)", ""},
    {"alter table t_c disable constraint fk_c",
     "CALL oracompat.disable_constraint(coalesce(NULL, session_user::text), 'T_C', 'FK_C')", ""},
    {"alter table tavn.t_c enable novalidate constraint \"fk_c\"",
     "CALL oracompat.enable_constraint(coalesce('TAVN', session_user::text), 'T_C', 'fk_c', false)", ""},
    {"alter table tavn.t_c enable validate constraint fk_c",
     "CALL oracompat.enable_constraint(coalesce('TAVN', session_user::text), 'T_C', 'FK_C')", ""},
    {"create public synonym s_p for tavn.partner", "CALL oracompat.create_synonym(NULL, 'S_P', true, false, 'TAVN', 'PARTNER')", ""},
    {"create or replace synonym tavn.s_p for partner", "CALL oracompat.create_synonym('TAVN', 'S_P', false, true, NULL, 'PARTNER')", ""},
    {"drop public synonym s_p force", "CALL oracompat.drop_synonym(NULL, 'S_P', true)", ""},
    {"create or replace force view v_f as select a from t_none",
     "CALL oracompat.create_force_view(NULL, 'V_F', true, 'create or replace  view v_f as select a from t_none', 'select a from t_none')", ""},
    {"alter table t_c drop (b, c) cascade constraints",
     "CALL oracompat.detach_views(NULL, 'T_C'); alter table t_c DROP COLUMN b, DROP COLUMN c; CALL oracompat.attach_views()", ""},
    {"drop view tavn.v_f", "CALL oracompat.drop_view('TAVN', 'V_F')", ""},
    {"create bitmap index x_b on t_c (a)", "create  index x_b on t_c (a); COMMENT ON INDEX x_b IS 'oracompat:bitmap'", ""},
    {"create index x_l on t_c (a) local (partition p1, partition p2)", "create index x_l on t_c (a) ", ""},
    {"create table t_l (r varchar2(2)) partition by list (r) (partition p_a values ('A'), partition p_x values (default))",
     "create table t_l (r varchar(2)) partition by list (r); CREATE TABLE \"t_l$p_a\" PARTITION OF t_l FOR VALUES IN ('A'); "
     "CREATE TABLE \"t_l$p_x\" PARTITION OF t_l DEFAULT; "
     "CALL oracompat.record_partitions(NULL, '[[\"t_l$p_a\",\"P_A\",\"''A''\"],[\"t_l$p_x\",\"P_X\",\"DEFAULT\"]]')", ""},
    {"create materialized view m_v build immediate refresh fast on demand enable query rewrite as select a from t_c",
     "create materialized view m_v as select a from t_c; CALL oracompat.record_mview_options(NULL, 'M_V', 'FAST', 'DEMAND', 'Y')", ""},
    {"create table t_r (d date) partition by range (d) (partition p1 values less than (to_date('01.01.2020', 'DD.MM.YYYY')), "
     "partition p2 values less than (maxvalue)) enable row movement",
     "create table t_r (d oracle.date) partition by range (d) ; CREATE TABLE \"t_r$p1\" PARTITION OF t_r FOR VALUES FROM (MINVALUE) "
     "TO (to_date('01.01.2020', 'DD.MM.YYYY')); CREATE TABLE \"t_r$p2\" PARTITION OF t_r FOR VALUES FROM "
     "(to_date('01.01.2020', 'DD.MM.YYYY')) TO (MAXVALUE); CALL oracompat.record_partitions(NULL, "
     "'[[\"t_r$p1\",\"P1\",\"to_date(''01.01.2020'', ''DD.MM.YYYY'')\"],[\"t_r$p2\",\"P2\",\"MAXVALUE\"]]')", ""},
    {"alter table t_c add ( constraint t_c_pk primary key (id) )", "alter table t_c add  constraint t_c_pk primary key (id) ", ""},
    {"create dimension d_t level l is t_c.a", "CALL oracompat.create_dimension(NULL, 'D_T', false, 'create dimension d_t level l is t_c.a')", ""},
    {"create user ABC identified by xyz default tablespace users", "CALL oracompat.create_user('ABC', 'xyz')", ""},
    {"alter user abc identified by \"New\"", "CALL oracompat.alter_user('ABC', 'New')", ""},
    {"drop user abc cascade", "CALL oracompat.drop_user('ABC', true)", ""},
    {"grant create session, restricted session to abc with admin option",
     "CALL oracompat.grant_sys_priv('ABC', 'CREATE SESSION', true); CALL oracompat.grant_sys_priv('ABC', 'RESTRICTED SESSION', true)", ""},
    {"grant connect, zdr to abc", "CALL oracompat.grant_role('CONNECT', 'ABC', false); CALL oracompat.grant_role('ZDR', 'ABC', false)", ""},
    {"revoke restricted session from abc", "CALL oracompat.revoke_sys_priv('ABC', 'RESTRICTED SESSION')", ""},
    {"grant select, update on tavn.t_parent to abc, public",
     "CALL oracompat.grant_object('SELECT,UPDATE', 'TAVN', 'T_PARENT', 'ABC', false); "
     "CALL oracompat.grant_object('SELECT,UPDATE', 'TAVN', 'T_PARENT', 'PUBLIC', false)", ""},
    {"revoke execute on pckTest from abc", "CALL oracompat.revoke_object('EXECUTE', NULL, 'PCKTEST', 'ABC', false)", ""},
    {"alter system set job_queue_processes = 0 scope=both", "CALL oracompat.alter_system_set('job_queue_processes', '0')", ""},
    {"ALTER SYSTEM DISABLE RESTRICTED SESSION", "CALL oracompat.set_restricted_session(false)", ""},
    {"alter rollback segment largerb online", "CALL oracompat.alter_rollback_segment('LARGERB', 'ONLINE')", ""},
    {"set transaction use rollback segment largerb", "select oracompat.use_rollback_segment('LARGERB')", ""},
    {"analyze table tavn.t validate structure cascade", "CALL oracompat.analyze_validate('TAVN', 'T', 'TABLE')", ""},
    {"analyze table t compute statistics", "CALL oracompat.analyze_statistics(NULL, 'T', 'TABLE', false)", ""},
    {"explain plan set statement_id = 'A1' into tavr_util.tavr_plan_table for select * from t where id = :id",
     "CALL oracompat.explain_plan('A1', 'TAVR_UTIL', 'TAVR_PLAN_TABLE', 'select * from t where id = NULL')", ""},
    {"create public database link TAVRAUDT.WORLD connect to audit identified by secret using 'audit'",
     "CALL oracompat.create_db_link('TAVRAUDT.WORLD', 'AUDIT', 'secret', 'audit', true)", ""},
    {"drop database link tavraudt", "CALL oracompat.drop_db_link('TAVRAUDT', false)", ""},
    {"create table t (a long raw, b raw(16), c varchar2(10 byte), d long) tablespace users storage (initial 1m next 1m)",
     "create table t (a oracompat.long_raw, b oracompat.raw, c varchar(10 ), d oracompat.long)  ", ""},
    {"alter table t add (d number, e varchar2(10))", "alter table t ADD d numeric, ADD e varchar(10)", ""},
    {"alter table t modify (d number(5))", "alter table t ALTER COLUMN d TYPE numeric(5)", ""},
    {"alter table t add (r rowid, s number)", "alter table t ADD r oracompat.ora_rowid, ADD s numeric", ""},
    {"create table t (r rowid, id number generated by default on null as identity (start with 1 nocache)) organization index",
     "create table t (r oracompat.ora_rowid, id bigint generated by default  as identity (start with 1 CACHE 1)) ; "
     "CALL oracompat.modify_identity(NULL, 'T', 'ID', 'BY DEFAULT', true)", ""},
    {"create sequence s start with 1 maxvalue 9999999999999999999999999999 nocache nocycle order",
     "create sequence s start with 1 maxvalue 9223372036854775807 CACHE 1 NO CYCLE ", ""},
    {"alter table t modify id generated always as identity (start with 10 increment by -1)",
     "CALL oracompat.modify_identity(NULL, 'T', 'ID', 'ALWAYS', false, 10, -1)", ""},
    {"alter table tavn.t drop constraint c cascade", "CALL oracompat.drop_constraint('TAVN', 'T', 'C', true)", ""},
    {"drop table tavn.t cascade constraints purge", "CALL oracompat.drop_table('TAVN', 'T', true)", ""},
    {"drop table t", "CALL oracompat.drop_table(NULL, 'T', false)", ""},
    {"create or replace view v as select a from t where a > 0 with check option constraint v_ck",
     "create or replace view v as select a from t where a > 0 with check option ", ""},
    {"create view v as select a from t with read only",
     "create view v as select a from t ; CALL oracompat.make_view_read_only(NULL, 'V')", ""},
    {"drop package tavn.pk_x", "CALL oracompat.drop_unit('TAVN', 'PK_X', 'PACKAGE')", ""},
    {"drop package body pk_x", "CALL oracompat.drop_unit(NULL, 'PK_X', 'PACKAGE BODY')", ""},
    {"drop trigger trg_x", "CALL oracompat.drop_unit(NULL, 'TRG_X', 'TRIGGER')", ""},
    {"alter procedure no_such compile", "CALL oracompat.require_unit(NULL, 'NO_SUCH', 'PROCEDURE')", ""},
    {"create type t_x as varray(10) of number(5) not null",
     "CALL oracompat.create_sql_type(NULL, 'T_X', 'type t_x as varray(10) of number(5) not null', false, 'v', 10, "
     "'NUMBER(5)', 'numeric', '[]'::jsonb)", ""},
    {"create or replace type tavn.t_o is object (a number, b varchar2(30)) not final;",
     "CALL oracompat.create_sql_type('TAVN', 'T_O', 'type tavn.t_o is object (a number, b varchar2(30)) not final;', true, "
     "'o', NULL, NULL, NULL, '[{\"name\":\"a\",\"pg\":\"numeric\",\"type\":\"NUMBER\"},"
     "{\"name\":\"b\",\"pg\":\"text\",\"type\":\"VARCHAR2(30)\"}]'::jsonb)", ""},
    {"drop type tavn.t_x force", "CALL oracompat.drop_sql_type('TAVN', 'T_X', true)", ""},
    {"select column_value from table(v_list) t", "select column_value from \"tavr$$rows\"(v_list) t", ""},
    {"select * from table(pckosnutil.tavr_showlog)", "select * from \"tavr$$rows\"(pckosnutil$tavr_showlog())", ""},
};
INSTANTIATE_TEST_SUITE_P(Rewrites, Translate, ::testing::ValuesIn(kRewrites));

TEST(Dialect, UnknownLinkIsOraclesError)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    try {
        adapter.translate(QStringLiteral("select * from dual@nowhere"), catalog);
        FAIL() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 2019);
    }
}

// A stored unit: its routines, the registry call with its source, and what runs when it
// does not compile; a position in the routine leads back to the caller's text.
TEST(Dialect, PlsqlUnitBecomesRoutinesAndARegistryRecord)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    const QString sql = QStringLiteral("create or replace package body tavn.pk_a is\n"
                                       "  g number := 1;\n"
                                       "  procedure p(a in varchar2, b out number) is\n"
                                       "  begin\n"
                                       "    b := f(a) + g;\n"
                                       "  end p;\n"
                                       "  function f(x varchar2) return number is\n"
                                       "  begin\n"
                                       "    return length(x);\n"
                                       "  end;\n"
                                       "end pk_a;\n/");
    const Translation tr = adapter.translate(sql, catalog);
    EXPECT_EQ(tr.kind, StatementKind::Ddl);
    EXPECT_TRUE(tr.multipleStatements);
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CALL oracompat.drop_unit_routines('TAVN', 'pk_a', true)")));
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CREATE OR REPLACE PROCEDURE \"tavn\".\"pk_a$p\"(a text, OUT b numeric)")))
        << tr.sql.toStdString();
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CREATE OR REPLACE FUNCTION \"tavn\".\"pk_a$f\"(x text) RETURNS numeric")));
    // the package's own members, and its variable read by its function and set at first use
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("b := pk_a$f(a) + pk_a$g();"))) << tr.sql.toStdString();
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CREATE OR REPLACE FUNCTION \"tavn\".\"pk_a$g\"() RETURNS numeric")));
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("BEGIN CALL pk_a$g$$set(  g); END;"))) << tr.sql.toStdString();
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CALL oracompat.record_plsql_unit('TAVN', 'PK_A', 'PACKAGE BODY', ")));
    EXPECT_TRUE(tr.failureSql.startsWith(QStringLiteral("CALL oracompat.plsql_unit_failed('TAVN', 'PK_A', 'PACKAGE BODY'")));
    const int out = int(tr.sql.indexOf(QStringLiteral("length(x)")));
    EXPECT_EQ(tr.map.sourceOffset(out), int(sql.indexOf(QStringLiteral("length(x)"))));
}

TEST(Dialect, TriggerBodyReadsNewAndOld)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    const Translation tr = adapter.translate(
        QStringLiteral("create trigger trg_a before insert or update of name on t_parent for each row\n"
                       "when (new.id > 0)\nbegin\n  if inserting then :new.name := upper(:old.name); end if;\nend;"),
        catalog);
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("if (TG_OP = 'INSERT') then new.name := upper(old.name); end if;")))
        << tr.sql.toStdString();
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CREATE TRIGGER \"trg_a\" before insert or update of name ON \"t_parent\" "
                                               "FOR EACH ROW WHEN (new.id > 0) EXECUTE FUNCTION \"tavr_trg_trg_a\"()")));
    EXPECT_TRUE(tr.binds.isEmpty());
}

TEST(Dialect, TriggerWithOtherRowNamesAndARoutineDeclaredInside)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    const Translation trigger = adapter.translate(
        QStringLiteral("create trigger trg_b after delete on t_parent referencing old as o new as n for each row\n"
                       "begin\n  insert into t_log values (:o.id, :n.id);\nend;"),
        catalog);
    EXPECT_TRUE(trigger.sql.contains(QStringLiteral("insert into t_log values (old.id, new.id);"))) << trigger.sql.toStdString();
    // the procedure ends at its own END, not at the END of the function declared in it
    const Translation proc = adapter.translate(
        QStringLiteral("create procedure p_outer is\n  function inner return number is\n  begin\n    return 1;\n  end;\n"
                       "begin\n  null;\nend p_outer;"),
        catalog);
    EXPECT_TRUE(proc.sql.contains(QStringLiteral("begin\n  null;\nend;"))) << proc.sql.toStdString();
}

TEST(Dialect, CompileTakesTheKeptSource)
{
    FakeCatalog catalog;
    DialectAdapter adapter;
    const Translation tr = adapter.translate(QStringLiteral("alter procedure p_kept compile"), catalog);
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("CREATE OR REPLACE PROCEDURE \"p_kept\"()"))) << tr.sql.toStdString();
    EXPECT_EQ(tr.argument, QStringLiteral("CREATE OR REPLACE PROCEDURE p_kept is\nbegin\n  null;\nend;"));
}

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
        if (in.word(0) != u"ALTER" || in.word(1) != u"DISKGROUP")
            return false;
        out.kind = StatementKind::Ddl;
        out.sql = QStringLiteral("select 'rule'");
        return true;
    });
    EXPECT_EQ(adapter.translate(QStringLiteral("alter diskgroup dg1 mount"), catalog).sql, QStringLiteral("select 'rule'"));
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
