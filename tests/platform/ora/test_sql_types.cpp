// SQL object and collection types as Oracle's documentation shows them, run through the access
// layer: CREATE TYPE of nested tables, varrays and objects with their constructors, TABLE() of
// a collection in queries (also of another user's types), CAST(MULTISET()) and CAST(COLLECT()), pipelined
// functions, the predefined SYS.ODCI lists, variables and parameters of such types in PL/SQL
// and bound to dynamic SQL, types named through synonyms (also as the types of units'
// parameters, results and package variables), the dictionary's rows of the types, DROP TYPE, and Oracle's errors
// for what the stand-in does not make.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

using oratest::answer;

struct TypeCase {
    const char *what;
    const char *sql;      // a query (its first value), or a statement (:r when it has it)
    const char *expected; // or the Oracle error
};

// The types and routines the cases use, made once.
void createTypes(TOracleSession &session)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *drop : {"drop function sqt_split", "drop function sqt_pipe", "drop function sqt_count",
                             "drop function sqt_syn_count", "drop function sqt_syn_make", "drop function sqt_obj_syn_b",
                             "drop function sqt_pub_sum", "drop package sqt_syn_pkg",
                             "drop package sqt_pkg", "drop package sqt_state", "drop package sqt_rows", "drop type sqt_obj_list", "drop type sqt_obj", "drop type sqt_str_array",
                             "drop type sqt_num_varray", "drop table sqt_plain"})
        answer(session, QString::fromUtf8(drop));
    for (const char *create : {
             "create table sqt_plain (id number)",
             "create or replace type sqt_str_array as table of varchar2(4000);",
             "create type sqt_num_varray is varray(3) of number",
             "create type sqt_obj as object (a number, b varchar2(30))",
             "create type sqt_obj_list as table of sqt_obj",
             "create function sqt_split(p varchar2) return sqt_str_array is r sqt_str_array := sqt_str_array(); begin "
             "for i in 1 .. regexp_count(p, ',') + 1 loop r.extend; r(i) := regexp_substr(p, '[^,]+', 1, i); end loop; "
             "return r; end;",
             "create function sqt_pipe(n number default 3) return sqt_str_array pipelined is begin "
             "for i in 1 .. n loop pipe row('row ' || i); end loop; return; end;",
             "create function sqt_count(p sqt_str_array) return number is begin return p.count; end;",
             "create package sqt_pkg is function objects(n number) return sqt_obj_list pipelined; "
             "function count_of(p sqt_str_array) return number; end;",
             "create package sqt_state is procedure add(p varchar2); function total return varchar2; end;",
             "create package body sqt_state is g_list sqt_str_array := sqt_str_array(); "
             "procedure add(p varchar2) is begin g_list.extend; g_list(g_list.last) := p; end; "
             "function total return varchar2 is n number; begin select count(*) into n from table(g_list); "
             "return g_list.count || '/' || n; end; end;",
             "create package sqt_rows is type t_rec is record (n number, s varchar2(10)); type t_tab is table of t_rec; "
             "type t_nums is varray(10) of number; type t_plain is table of sqt_plain%rowtype; "
             "type t_objs is table of sqt_obj; function recs(p number) return t_tab pipelined; "
             "function nums(p number) return t_nums pipelined; function plain_rows(p number) return t_plain pipelined; "
             "function objs(p number) return t_objs pipelined; end;",
             "create package body sqt_rows is function recs(p number) return t_tab pipelined is r t_rec; begin "
             "for i in 1 .. p loop r.n := i; r.s := 'x' || i; pipe row (r); end loop; return; end; "
             "function nums(p number) return t_nums pipelined is begin for i in 1 .. p loop pipe row (i * 10); end loop; "
             "return; end; "
             "function plain_rows(p number) return t_plain pipelined is r sqt_plain%rowtype; begin "
             "for i in 1 .. p loop r.id := i * 7; pipe row (r); end loop; return; end; "
             "function objs(p number) return t_objs pipelined is begin "
             "for i in 1 .. p loop pipe row (sqt_obj(i, 'b' || i)); end loop; return; end; end;",
             "create package body sqt_pkg is function objects(n number) return sqt_obj_list pipelined is begin "
             "for i in 1 .. n loop pipe row(sqt_obj(i, 'o' || i)); end loop; end; "
             "function count_of(p sqt_str_array) return number is begin return p.count; end; end;"}) {
        ASSERT_EQ(answer(session, QString::fromUtf8(create)), QString()) << create;
    }
    TOracleSession faktur;
    oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    for (const char *drop : {"drop function sqt_f_count", "drop type sqt_f_objs", "drop type sqt_f_obj", "drop type sqt_f_list"})
        answer(faktur, QString::fromUtf8(drop));
    for (const char *create : {
             "create type sqt_f_list as table of varchar2(30)", "create type sqt_f_obj as object (a number, b varchar2(10))",
             "create type sqt_f_objs as table of sqt_f_obj",
             "create function sqt_f_count(p sqt_f_list) return number is n number; begin "
             "select count(*) into n from table(p); return n; end;",
             "grant execute on sqt_f_list to tavn", "grant execute on sqt_f_obj to tavn", "grant execute on sqt_f_objs to tavn",
             "grant execute on sqt_f_count to tavn"}) {
        ASSERT_EQ(answer(faktur, QString::fromUtf8(create)), QString()) << create;
    }
    ASSERT_EQ(answer(session, QStringLiteral("create or replace synonym sqt_f_syn for faktur.sqt_f_list")), QString());
    TOracleSession sys;
    oratest::logOnAsSys(sys);
    ASSERT_EQ(answer(sys, QStringLiteral("create or replace public synonym sqt_pub_syn for tavn.sqt_num_varray")), QString());
    // units that name types through synonyms
    for (const char *create : {
             "create or replace synonym sqt_syn for sqt_str_array", "create or replace synonym sqt_obj_syn for sqt_obj",
             "create or replace function sqt_syn_count(a sqt_syn) return number is begin return a.count; end;",
             "create or replace function sqt_f_syn_count(a in sqt_f_syn) return number is begin return a.count; end;",
             "create or replace function sqt_syn_make(n number) return sqt_syn is r sqt_syn := sqt_syn(); begin "
             "for i in 1 .. n loop r.extend; r(i) := 'e' || i; end loop; return r; end;",
             "create or replace function sqt_obj_syn_b(o sqt_obj_syn) return varchar2 is begin return o.b; end;",
             "create or replace function sqt_pub_sum(v sqt_pub_syn) return number is n number := 0; begin "
             "for i in 1 .. v.count loop n := n + v(i); end loop; return n; end;",
             "create or replace package sqt_syn_pkg is g_spec sqt_syn := sqt_syn('s'); procedure add(p varchar2); "
             "function total return varchar2; function items return sqt_f_syn; end;",
             "create or replace package body sqt_syn_pkg is g sqt_f_syn := sqt_f_syn(); "
             "procedure add(p varchar2) is begin g.extend; g(g.last) := p; end; "
             "function total return varchar2 is n number; begin select count(*) into n from table(g); "
             "return g.count || '/' || n || '/' || g_spec.count; end; "
             "function items return sqt_f_syn is begin return g; end; end;"}) {
        ASSERT_EQ(answer(session, QString::fromUtf8(create)), QString()) << create;
    }
}

class SqlTypes : public ::testing::TestWithParam<TypeCase> {
protected:
    void SetUp() override
    {
        oratest::logOn(session);
        createTypes(session);
    }
    // The first value of a query, or its Oracle error.
    QString queryAnswer(const QString &sql)
    {
        try {
            return oratest::firstValue(session, sql);
        } catch (const EOracleError &e) {
            return QStringLiteral("ORA-%1").arg(e.errorCode(), 5, 10, QChar(u'0'));
        }
    }
    // The PL/SQL compiler's error (PLS-nnnnn) of a block, or what it answers when it has none.
    QString compileAnswer(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            return e.message().section(u'\n', 1, 1).section(u':', 0, 0);
        }
        return QStringLiteral("no error");
    }
    TOracleSession session;
};

TEST_P(SqlTypes, GiveOraclesAnswers)
{
    const TypeCase &c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    const QString got = sql.startsWith(QStringLiteral("select"))            ? queryAnswer(sql)
                        : QByteArray(c.expected).startsWith(QByteArrayLiteral("PLS-")) ? compileAnswer(sql)
                                                                                       : answer(session, sql);
    EXPECT_EQ(got.toStdString(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlTypes,
    ::testing::Values(
        TypeCase{"TABLE() of a constructor gives its elements as COLUMN_VALUE",
                 "select listagg(column_value, ',') within group (order by column_value) "
                 "from table(sqt_str_array('b', 'a', 'c'))",
                 "a,b,c"},
        TypeCase{"a constructor of one element",
                 "select count(*) || max(t.column_value) || max(u.column_value) || max(v.column_value) "
                 "from table(sys.odcivarchar2list('a')) t, table(sqt_str_array('b')) u, table(sys.odcinumberlist(7)) v",
                 "1ab7"},
        TypeCase{"a constructor of one string in PL/SQL",
                 "declare v sqt_str_array := sqt_str_array('z'); begin v := sqt_str_array('y'); :r := v(1) || v.count; end;",
                 "y1"},
        TypeCase{"TABLE() with an alias", "select max(t.column_value) from table(sqt_str_array('x', 'y')) t", "y"},
        TypeCase{"a varray of numbers in a query", "select sum(column_value) from table(sqt_num_varray(1, 2, 3.5))",
                 "6.5"},
        TypeCase{"a varray's constructor takes no more than its limit",
                 "select count(*) from table(sqt_num_varray(1, 2, 3, 4))", "ORA-06532"},
        TypeCase{"the attributes of objects are the columns",
                 "select b from table(sqt_obj_list(sqt_obj(1, 'one'), sqt_obj(2, 'two'))) where a = 2", "two"},
        TypeCase{"SYS.ODCIVARCHAR2LIST", "select count(*) from table(sys.odcivarchar2list('a', 'b', 'c'))", "3"},
        TypeCase{"SYS.ODCINUMBERLIST", "select sum(column_value) from table(sys.odcinumberlist(10, 20))", "30"},
        TypeCase{"SYS.ODCIDATELIST",
                 "select to_char(max(column_value), 'YYYY-MM-DD') "
                 "from table(sys.odcidatelist(date '2024-01-02', date '2023-05-06'))",
                 "2024-01-02"},
        TypeCase{"TABLE() in dynamic SQL built when it runs",
                 "declare n number; begin execute immediate 'select count(*) from ' || "
                 "'table(sys.odcinumberlist(1, 2, 3))' into n; :r := n; end;",
                 "3"},
        TypeCase{"all columns of a pipelined function", "select * from table(sqt_pipe(1))", "row 1"},
        TypeCase{"a function returning a collection", "select max(column_value) from table(sqt_split('p,q,r'))", "r"},
        TypeCase{"a pipelined function named without arguments",
                 "select listagg(column_value, ',') within group (order by column_value) from table(sqt_pipe)",
                 "row 1,row 2,row 3"},
        TypeCase{"a pipelined function with its argument", "select count(*) from table(sqt_pipe(5))", "5"},
        TypeCase{"a pipelined function of a package gives objects",
                 "select sum(a) || max(b) from table(sqt_pkg.objects(4))", "10o4"},
        TypeCase{"a pipelined function of a package's records gives their fields",
                 "select sum(n) || max(s) from table(sqt_rows.recs(3))", "6x3"},
        TypeCase{"a pipelined function of a package's scalars gives COLUMN_VALUE",
                 "select listagg(column_value, ',') within group (order by column_value) from table(sqt_rows.nums(3))",
                 "10,20,30"},
        TypeCase{"a pipelined function of a package's table rows gives their columns",
                 "select sum(id) from table(sqt_rows.plain_rows(2))", "21"},
        TypeCase{"a pipelined function of a package's collection of objects gives their attributes",
                 "select sum(a) || max(b) from table(sqt_rows.objs(3))", "6b3"},
        TypeCase{"a pipelined function of a package's records called in PL/SQL",
                 "declare t sqt_rows.t_tab; begin t := sqt_rows.recs(2); :r := t.count || t(2).s; end;", "2x2"},
        TypeCase{"a cursor loop over a pipelined function, a variable named like its column",
                 "declare s varchar2(30); begin for r in (select s from table(sqt_rows.recs(2)) order by n) loop "
                 "s := s || r.s; end loop; :r := s; end;",
                 "x1x2"},
        TypeCase{"a collection as a parameter", "select sqt_count(sqt_str_array('a', 'b')) from dual", "2"},
        TypeCase{"a collection as a parameter of a package's function",
                 "begin :r := sqt_pkg.count_of(sqt_str_array('a', 'b', 'c')); end;", "3"},
        TypeCase{"a collection as a parameter of a block's function",
                 "declare function cnt(p sqt_str_array) return number is begin return p.count; end; "
                 "begin :r := cnt(sqt_str_array('a', 'b')); end;",
                 "2"},
        TypeCase{"a collection of objects in PL/SQL",
                 "declare l sqt_obj_list := sqt_obj_list(sqt_obj(1, 'a')); begin l.extend; l(2) := sqt_obj(2, 'b'); "
                 ":r := l(2).b || l(1).a || l.count; end;",
                 "b12"},
        TypeCase{"a variable of a SQL collection type has the methods of collections",
                 "declare v sqt_str_array := sqt_str_array('a', 'b'); begin v.extend; v(3) := 'c'; v.delete(1); "
                 ":r := v.count || v(3) || v.first || v.last; end;",
                 "2c23"},
        TypeCase{"TABLE() of a variable inside PL/SQL",
                 "declare v sqt_str_array := sqt_str_array('a', 'b', 'c'); n number; begin "
                 "select count(*) into n from table(v) where column_value > 'a'; :r := n; end;",
                 "2"},
        TypeCase{"BULK COLLECT into a variable of a SQL collection type",
                 "declare v sqt_str_array; begin select column_value bulk collect into v "
                 "from table(sys.odcivarchar2list('p', 'q')); :r := v.count || v(2); end;",
                 "2q"},
        TypeCase{"a predefined list in PL/SQL",
                 "declare v sys.odcinumberlist := sys.odcinumberlist(4, 5); begin :r := v.count || '/' || v.limit; end;",
                 "2/32767"},
        TypeCase{"a package variable of a SQL collection type keeps its elements for the session",
                 "begin sqt_state.add('a'); sqt_state.add('b'); :r := sqt_state.total; end;", "2/2"},
        TypeCase{"EXTEND beyond a varray's limit",
                 "declare v sqt_num_varray := sqt_num_varray(1, 2, 3); begin v.extend; end;", "ORA-06532"},
        TypeCase{"an object's attributes are set and read",
                 "declare o sqt_obj := sqt_obj(1, 'x'); begin o.a := o.a + 1; :r := o.a || o.b; end;", "2x"},
        TypeCase{"USER_TYPES", "select typecode || ':' || attributes from user_types where type_name = 'SQT_OBJ'",
                 "OBJECT:2"},
        TypeCase{"USER_COLL_TYPES",
                 "select coll_type || ':' || upper_bound || ':' || elem_type_name from user_coll_types "
                 "where type_name = 'SQT_NUM_VARRAY'",
                 "VARYING ARRAY:3:NUMBER"},
        TypeCase{"USER_COLL_TYPES of a nested table of strings",
                 "select coll_type || ':' || upper_bound || ':' || elem_type_name || ':' || length from user_coll_types "
                 "where type_name = 'SQT_STR_ARRAY'",
                 "TABLE::VARCHAR2:4000"},
        TypeCase{"USER_TYPE_ATTRS",
                 "select listagg(attr_no || ' ' || attr_name || ' ' || attr_type_name || ' ' || length, ',') "
                 "within group (order by attr_no) from user_type_attrs where type_name = 'SQT_OBJ'",
                 "1 A NUMBER ,2 B VARCHAR2 30"},
        TypeCase{"USER_OBJECTS", "select object_type || ' ' || status from user_objects where object_name = 'SQT_STR_ARRAY'",
                 "TYPE VALID"},
        TypeCase{"the predefined lists are SYS's",
                 "select owner || ' ' || typecode from all_types where type_name = 'ODCIVARCHAR2LIST'", "SYS COLLECTION"},
        TypeCase{"a type's name is taken", "create type sqt_obj as object (c number)", "ORA-00955"},
        TypeCase{"a type that other types use is not dropped", "drop type sqt_obj", "ORA-02303"},
        TypeCase{"DROP TYPE of no type", "drop type sqt_no_such_type", "ORA-04043"},
        TypeCase{"methods of objects are not made", "create type sqt_method as object (a number, member function f return number)",
                 "ORA-03001"},
        TypeCase{"a table's column of an object type is not made", "create table sqt_objects (id number, o sqt_obj)",
                 "ORA-03001"},
        TypeCase{"nor one of a collection type added", "alter table sqt_plain add (l sqt_str_array)", "ORA-03001"},
        TypeCase{"nor one of an object type added without parentheses", "alter table sqt_plain add o sqt_obj",
                 "ORA-03001"},
        TypeCase{"a column of a scalar type is added", "alter table sqt_plain add (n number, s varchar2(5))", ""},
        TypeCase{"type bodies are not made", "create type body sqt_obj as member function f return number is begin return 1; end; end;",
                 "ORA-03001"},
        TypeCase{"CAST(MULTISET()) of a query",
                 "select listagg(column_value, ',') within group (order by column_value) from table(cast(multiset("
                 "select 'b' from dual union all select 'a' from dual) as sqt_str_array))",
                 "a,b"},
        TypeCase{"CAST(MULTISET()) of no rows is empty",
                 "select count(*) from table(cast(multiset(select 'a' from dual where 1 = 0) as sqt_str_array))", "0"},
        TypeCase{"CAST(MULTISET()) of numbers to a varray",
                 "select sum(column_value) from table(cast(multiset(select column_value * 2 from "
                 "table(sys.odcinumberlist(1, 2))) as sqt_num_varray))",
                 "6"},
        TypeCase{"CAST(MULTISET()) of objects",
                 "select sum(a) || max(b) from table(cast(multiset(select sqt_obj(1, 'p') from dual union all "
                 "select sqt_obj(2, 'q') from dual) as sqt_obj_list))",
                 "3q"},
        TypeCase{"CAST(MULTISET()) into a variable in PL/SQL",
                 "declare v sqt_str_array; begin select cast(multiset(select column_value from "
                 "table(sys.odcivarchar2list('x', 'y'))) as sqt_str_array) into v from dual; :r := v.count || v(2); end;",
                 "2y"},
        TypeCase{"CAST(MULTISET()) to another user's type",
                 "select count(*) from table(cast(multiset(select 'a' from dual) as faktur.sqt_f_list))", "1"},
        TypeCase{"CAST(COLLECT()) leaves NULLs out",
                 "select listagg(column_value, ',') within group (order by column_value) from table((select "
                 "cast(collect(column_value) as sqt_str_array) from table(sys.odcivarchar2list('b', null, 'a', 'b'))))",
                 "a,b,b"},
        TypeCase{"CAST(COLLECT(DISTINCT)) and UNIQUE",
                 "select count(*) || (select count(*) from table((select cast(collect(unique column_value) as sqt_str_array) "
                 "from table(sys.odcivarchar2list('b', 'a', 'b'))))) from table((select cast(collect(distinct column_value) "
                 "as sqt_str_array) from table(sys.odcivarchar2list('b', 'a', 'b'))))",
                 "22"},
        TypeCase{"CAST(COLLECT() ORDER BY) per group into PL/SQL",
                 "declare v sqt_str_array; begin select cast(collect(column_value order by column_value desc) as sqt_str_array) "
                 "into v from table(sys.odcivarchar2list('b', 'c', 'a')); :r := v(1) || v(2) || v(3) || v.count; end;",
                 "cba3"},
        TypeCase{"CAST(MULTISET()) to an object type", "select cast(multiset(select 1 from dual) as sqt_obj) from dual",
                 "ORA-22907"},
        TypeCase{"TABLE() of another user's collection type",
                 "select listagg(column_value, ',') within group (order by column_value) from table(faktur.sqt_f_list('b', 'a'))",
                 "a,b"},
        TypeCase{"TABLE() of another user's objects",
                 "select sum(a) || max(b) from table(faktur.sqt_f_objs(faktur.sqt_f_obj(1, 'x'), faktur.sqt_f_obj(2, 'y')))",
                 "3y"},
        TypeCase{"TABLE() of a variable of another user's type",
                 "declare v faktur.sqt_f_list := faktur.sqt_f_list('a', 'b', 'c'); n number; begin "
                 "select count(*) into n from table(v); :r := n; end;",
                 "3"},
        TypeCase{"a collection of another user's objects in PL/SQL",
                 "declare l faktur.sqt_f_objs := faktur.sqt_f_objs(faktur.sqt_f_obj(1, 'a')); begin l.extend; "
                 "l(2) := faktur.sqt_f_obj(2, 'b'); :r := l(1).b || l(2).a || l.count; end;",
                 "a22"},
        TypeCase{"TABLE() in another user's function", "select faktur.sqt_f_count(faktur.sqt_f_list('a', 'b')) from dual", "2"},
        TypeCase{"TABLE() of a synonym's constructor", "select count(*) from table(sqt_f_syn('a', 'b'))", "2"},
        TypeCase{"a variable of a type a synonym names",
                 "declare v sqt_f_syn := sqt_f_syn('a', 'b'); n number; begin select count(*) into n from table(v); "
                 ":r := n || v.count || v(2); end;",
                 "22b"},
        TypeCase{"a synonym of a type as a parameter", "select sqt_syn_count(sqt_syn('a', 'b')) from dual", "2"},
        TypeCase{"the type itself for a parameter of its synonym", "begin :r := sqt_syn_count(sqt_str_array('a')); end;",
                 "1"},
        TypeCase{"another user's type through a synonym as a parameter",
                 "select sqt_f_syn_count(sqt_f_syn('a', 'b', 'c')) || sqt_f_syn_count(faktur.sqt_f_list('d')) from dual",
                 "31"},
        TypeCase{"a public synonym of a type as a parameter", "select sqt_pub_sum(sqt_pub_syn(1, 2, 4)) from dual", "7"},
        TypeCase{"a synonym of a type as a function's result",
                 "select listagg(column_value, ',') within group (order by column_value) from table(sqt_syn_make(3))",
                 "e1,e2,e3"},
        TypeCase{"a synonym of an object type as a parameter", "select sqt_obj_syn_b(sqt_obj_syn(1, 'x')) from dual", "x"},
        TypeCase{"a variable of an object type a synonym names",
                 "declare o sqt_obj_syn := sqt_obj_syn(1, 'y'); begin o.a := o.a + 1; :r := o.a || o.b; end;", "2y"},
        TypeCase{"package variables of types that synonyms name keep their elements for the session",
                 "begin sqt_syn_pkg.add('a'); sqt_syn_pkg.add('b'); :r := sqt_syn_pkg.total; end;", "2/2/1"},
        TypeCase{"a package's function gives a type a synonym names",
                 "declare n number; begin sqt_syn_pkg.add('q'); select count(*) into n from table(sqt_syn_pkg.items); "
                 ":r := n || ':' || sqt_syn_pkg.total; end;",
                 "1:1/1/1"},
        TypeCase{"USER_SYNONYMS lists a synonym of a type",
                 "select table_owner || '.' || table_name from user_synonyms where synonym_name = 'SQT_F_SYN'",
                 "FAKTUR.SQT_F_LIST"},
        TypeCase{"CAST(MULTISET()) of columns to a table of objects",
                 "select count(*) || max(b) from table(cast(multiset(select level, 'v' || level from dual "
                 "connect by level <= 3) as sqt_obj_list))",
                 "3v3"},
        TypeCase{"CAST(MULTISET()) of columns into a variable in PL/SQL",
                 "declare p sqt_obj_list; begin select cast(multiset(select level, 'v' || level from dual "
                 "connect by level <= 2) as sqt_obj_list) into p from dual; :r := p(2).a || p(2).b; end;",
                 "2v2"},
        TypeCase{"CAST(MULTISET()) of all columns of a query",
                 "select sum(a) || max(b) from table(cast(multiset(select * from (select 1 x, 'p' y from dual "
                 "union all select 2, 'q' from dual)) as sqt_obj_list))",
                 "3q"},
        TypeCase{"CAST(MULTISET()) converts a column as Oracle does",
                 "select sum(a) from table(cast(multiset(select '7', 'a' from dual) as sqt_obj_list))", "7"},
        TypeCase{"CAST(MULTISET()) of more columns than attributes",
                 "select count(*) from table(cast(multiset(select 1, 'a', 2 from dual) as sqt_obj_list))", "ORA-00913"},
        TypeCase{"CAST(MULTISET()) of fewer columns than attributes",
                 "select count(*) from table(cast(multiset(select * from (select 1 x from dual)) as sqt_obj_list))",
                 "ORA-00947"},
        TypeCase{"CAST(MULTISET()) of one column that is no object",
                 "select count(*) from table(cast(multiset(select 1 from dual) as sqt_obj_list))", "ORA-00932"},
        TypeCase{"CAST(MULTISET()) of a column that is no attribute's type",
                 "select count(*) from table(cast(multiset(select sysdate, 'a' from dual) as sqt_obj_list))", "ORA-00932"},
        TypeCase{"a collection bound to dynamic SQL",
                 "declare v sqt_str_array := sqt_str_array('a', 'b', 'c'); n number; begin "
                 "execute immediate 'select count(*) from table(:1) where column_value > :2' into n using v, 'a'; :r := n; end;",
                 "2"},
        TypeCase{"a predefined list bound to dynamic SQL",
                 "declare v sys.odcinumberlist := sys.odcinumberlist(1, 2, 3); n number; begin "
                 "execute immediate 'select sum(column_value) from table(:x)' into n using v; :r := n; end;",
                 "6"},
        TypeCase{"a collection bound to a cursor opened for a text",
                 "declare v faktur.sqt_f_list := faktur.sqt_f_list('a', 'b'); n number; c sys_refcursor; begin "
                 "open c for 'select count(*) from table(:1)' using v; fetch c into n; close c; :r := n; end;",
                 "2"},
        TypeCase{"a pipelined function declared in a block",
                 "declare function f return sqt_str_array pipelined is begin pipe row('a'); return; end; begin null; end;",
                 "PLS-00653"},
        TypeCase{"a pipelined function declared in a block's procedure",
                 "declare procedure p is function f return sqt_str_array pipelined is begin pipe row('a'); return; end; "
                 "begin null; end; begin p; end;",
                 "PLS-00653"}));

// A type made and dropped leaves no trace in the dictionary, and its name is free again.
TEST(SqlTypeLife, DropTypeForgetsIt)
{
    TOracleSession session;
    oratest::logOn(session);
    answer(session, QStringLiteral("drop type sqt_gone"));
    ASSERT_EQ(answer(session, QStringLiteral("create type sqt_gone as table of number")), QString());
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from user_objects where object_name = 'SQT_GONE'")),
              QStringLiteral("1"));
    ASSERT_EQ(answer(session, QStringLiteral("drop type sqt_gone")), QString());
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from user_objects where object_name = 'SQT_GONE'")),
              QStringLiteral("0"));
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from user_types where type_name = 'SQT_GONE'")),
              QStringLiteral("0"));
    EXPECT_EQ(answer(session, QStringLiteral("create table sqt_gone (a number)")), QString());
    answer(session, QStringLiteral("drop table sqt_gone"));
}

// A routine that names a dropped type, itself or through a synonym, is INVALID, and compiles
// again once the type is back.
TEST(SqlTypeLife, DropTypeLeavesItsUsersInvalid)
{
    TOracleSession session;
    oratest::logOn(session);
    for (const char *named : {"sqt_used", "sqt_used_syn"}) {
        answer(session, QStringLiteral("drop function sqt_used_count"));
        answer(session, QStringLiteral("drop type sqt_used"));
        ASSERT_EQ(answer(session, QStringLiteral("create type sqt_used as table of number")), QString());
        ASSERT_EQ(answer(session, QStringLiteral("create or replace synonym sqt_used_syn for sqt_used")), QString());
        ASSERT_EQ(answer(session, QStringLiteral("create function sqt_used_count(p %1) return number is begin "
                                                 "return p.count; end;")
                                      .arg(QString::fromUtf8(named))),
                  QString())
            << named;
        const QString status = QStringLiteral("select status from user_objects where object_name = 'SQT_USED_COUNT'");
        const QString call = QStringLiteral("select sqt_used_count(sqt_used(1, 2)) from dual");
        EXPECT_EQ(oratest::firstValue(session, call), QStringLiteral("2")) << named;
        ASSERT_EQ(answer(session, QStringLiteral("drop type sqt_used")), QString());
        EXPECT_EQ(oratest::firstValue(session, status), QStringLiteral("INVALID")) << named;
        ASSERT_EQ(answer(session, QStringLiteral("create type sqt_used as table of number")), QString());
        ASSERT_EQ(answer(session, QStringLiteral("alter function sqt_used_count compile")), QString()) << named;
        EXPECT_EQ(oratest::firstValue(session, status), QStringLiteral("VALID")) << named;
        EXPECT_EQ(oratest::firstValue(session, call), QStringLiteral("2")) << named;
    }
}

// A pipelined function that a routine or a package's routine declares keeps its unit INVALID
// with Oracle's error.
TEST(SqlTypeLife, NestedPipelinedFunctionsDoNotCompile)
{
    TOracleSession session;
    oratest::logOn(session);
    const struct {
        const char *unit;
        const char *create;
    } cases[] = {
        {"SQT_NESTED_PIPE",
         "create or replace procedure sqt_nested_pipe is function f return sys.odcivarchar2list pipelined is begin "
         "pipe row('a'); return; end; begin null; end;"},
        {"SQT_NESTED_PKG",
         "create or replace package body sqt_nested_pkg is procedure p is function f return sys.odcivarchar2list "
         "pipelined is begin pipe row('a'); return; end; begin null; end; end;"},
    };
    ASSERT_EQ(answer(session, QStringLiteral("create or replace package sqt_nested_pkg is procedure p; end;")), QString());
    for (const auto &c : cases) {
        EXPECT_EQ(answer(session, QString::fromUtf8(c.create)), QStringLiteral("ORA-24344")) << c.unit;
        const QString unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select text from user_errors where name = '%1'").arg(unit)),
                  QStringLiteral("PLS-00653: aggregate/table functions are not allowed in PL/SQL scope"))
            << c.unit;
        EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select min(status) from user_objects where object_name = '%1'").arg(unit)),
                  QStringLiteral("INVALID"))
            << c.unit;
    }
}

// A pipelined function of a package whose rows SQL cannot be given: its member is refused.
TEST(SqlTypeLife, PipelinedRowsOfAColumnsTypeAreRefused)
{
    TOracleSession session;
    oratest::logOn(session);
    ASSERT_EQ(answer(session, QStringLiteral("create or replace package sqt_rows_col is type t_ids is table of "
                                             "dual.dummy%type; function ids return t_ids pipelined; end;")),
              QString());
    EXPECT_EQ(answer(session, QStringLiteral("create or replace package body sqt_rows_col is\n"
                                             "  function ids return t_ids pipelined is begin pipe row ('x'); return; end;\n"
                                             "end;")),
              QStringLiteral("ORA-24344"));
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select line || ':' || position || ' ' || text from user_errors "
                                                          "where name = 'SQT_ROWS_COL'")),
              QStringLiteral("2:39 PL/SQL: ORA-03001: unimplemented feature"));
}

// A user dropped with his types and made again may make types of the same names.
TEST(SqlTypeLife, DropUserForgetsTheUsersTypes)
{
    TOracleSession sys;
    oratest::logOnAsSys(sys);
    answer(sys, QStringLiteral("drop user sqt_owner cascade"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(answer(sys, QStringLiteral("create user sqt_owner identified by \"SQT_OWNER\"")), QString());
        ASSERT_EQ(answer(sys, QStringLiteral("grant create session to sqt_owner")), QString());
        {
            TOracleSession owner;
            oratest::logOn(owner, QStringLiteral("SQT_OWNER"));
            EXPECT_EQ(answer(owner, QStringLiteral("create type sqt_mine as table of number")), QString()) << round;
            EXPECT_EQ(oratest::firstValue(owner, QStringLiteral("select count(*) from table(sqt_mine(1, 2))")),
                      QStringLiteral("2"));
        }
        ASSERT_EQ(answer(sys, QStringLiteral("drop user sqt_owner cascade")), QString());
        EXPECT_EQ(oratest::firstValue(sys, QStringLiteral("select count(*) from dba_types where owner = 'SQT_OWNER'")),
                  QStringLiteral("0"));
    }
}

} // namespace
