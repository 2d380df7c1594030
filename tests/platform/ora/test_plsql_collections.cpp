// PL/SQL collections as Oracle's documentation shows them, run through the access layer:
// associative arrays keyed by PLS_INTEGER and by VARCHAR2 (sparse, in key order), nested
// tables and varrays with their constructors and methods, as parameters and return values,
// and Oracle's errors for what a program may not do with them.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

using oratest::answer;

struct CollectionCase {
    const char *what;
    const char *block;
    const char *expected; // :r, or the Oracle error
};

// The rows the BULK COLLECT and FORALL cases read, made once: pcl_jobs as Oracle's example of
// SAVE EXCEPTIONS has them, pcl_keys with a primary key; and the routines the cases call with
// elements as OUT arguments (pcl_out) and for a SQL collection (pcl_list).
void createRows(TOracleSession &session)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *table : {"pcl_rows", "pcl_jobs", "pcl_keys"})
        answer(session, QStringLiteral("drop table %1").arg(QLatin1StringView(table)));
    ASSERT_EQ(answer(session, QStringLiteral("create table pcl_rows (id number, name varchar2(20))")), QString());
    ASSERT_EQ(answer(session, QStringLiteral("create table pcl_jobs (deptno number(2), job varchar2(18))")), QString());
    ASSERT_EQ(answer(session, QStringLiteral("create table pcl_keys (id number primary key)")), QString());
    ASSERT_EQ(answer(session, QStringLiteral("create or replace procedure pcl_out(p_in number, p_out out number, "
                                             "p_io in out varchar2) is begin p_out := p_in * 10; p_io := p_io || '+'; end;")),
              QString());
    ASSERT_EQ(answer(session, QStringLiteral("begin insert into pcl_rows values (1, 'one'); insert into pcl_rows values (2, 'two'); "
                                             "insert into pcl_rows values (3, 'three'); "
                                             "insert into pcl_jobs values (10, 'Clerk'); insert into pcl_jobs values (20, 'Bookkeeper'); "
                                             "insert into pcl_jobs values (30, 'Analyst'); "
                                             "for i in 1 .. 3 loop insert into pcl_keys values (i); end loop; commit; end;")),
              QString());
    ASSERT_EQ(answer(session, QStringLiteral("create or replace type pcl_strs as table of varchar2(10)")), QString());
    ASSERT_EQ(answer(session, QStringLiteral("create or replace function pcl_list(n number) return pcl_strs is "
                                             "v pcl_strs := pcl_strs(); begin for i in 1 .. n loop v.extend; v(i) := 'e' || i; "
                                             "end loop; return v; end;")),
              QString());
}

// The answers of the statements, in turn, in a session where the package (header and body) has
// just been made over the rows of createRows().
void expectAnswers(const char *spec, const char *body, std::initializer_list<std::pair<const char *, const char *>> steps)
{
    TOracleSession session;
    oratest::logOn(session);
    createRows(session);
    ASSERT_EQ(answer(session, QString::fromUtf8(spec)), QString());
    ASSERT_EQ(answer(session, QString::fromUtf8(body)), QString());
    for (const auto &[statement, expected] : steps)
        EXPECT_EQ(answer(session, QString::fromUtf8(statement)).toStdString(), expected) << statement;
}

class PlsqlCollections : public ::testing::TestWithParam<CollectionCase> {
protected:
    void SetUp() override
    {
        oratest::logOn(session);
        createRows(session);
    }
    TOracleSession session;
};

TEST_P(PlsqlCollections, GiveOraclesAnswers)
{
    const CollectionCase &c = GetParam();
    EXPECT_EQ(answer(session, QString::fromUtf8(c.block)).toStdString(), c.expected) << c.what;
}

// Lists a nested table of numbers as index=value pairs in index order.
#define SHOW_NT                                                                                                        \
    "function show(t nt_type) return varchar2 is i pls_integer := t.first; r varchar2(400); begin "                  \
    "while i is not null loop r := r || i || '=' || t(i) || ','; i := t.next(i); end loop; return r; end; "

INSTANTIATE_TEST_SUITE_P(
    Cases, PlsqlCollections,
    ::testing::Values(
        CollectionCase{"an associative array is sparse",
                       "declare type t is table of number index by pls_integer; a t; begin a(1) := 5; a(3) := 7; "
                       ":r := a.count || '/' || a.next(1) || '/' || case when a.exists(2) then 'Y' else 'N' end "
                       "|| '/' || a.prior(3) || '/' || a.last || '/' || a(3); end;",
                       "2/3/N/1/3/7"},
        CollectionCase{"collections that an inner block declares, of the outer block's types",
                       "declare type t is table of number index by pls_integer; type tn is table of number; "
                       "begin declare a t; b tn := tn(1, 2); c tn; begin a(3) := 7; b.extend; b(3) := a(3); "
                       ":r := a.count || '/' || b.count || '/' || b(3) || '/' || case when c is null then 'null' end; "
                       "end; end;",
                       "1/3/7/null"},
        CollectionCase{"an uninitialized nested table an inner block declares",
                       "declare type tn is table of number; begin declare c tn; begin :r := c.count; end; end;",
                       "ORA-06531"},
        CollectionCase{"keys run in numeric order, negative ones first",
                       "declare type t is table of varchar2(10) index by binary_integer; a t; i pls_integer; begin "
                       "a(10) := 'ten'; a(-2) := 'minus two'; a(2) := 'two'; i := a.first; "
                       "while i is not null loop :r := :r || i || ':' || a(i) || ','; i := a.next(i); end loop; end;",
                       "-2:minus two,2:two,10:ten,"},
        CollectionCase{"DELETE(k), DELETE(m, n) and DELETE of an associative array",
                       "declare type t is table of number index by pls_integer; a t; begin "
                       "for i in 1 .. 6 loop a(i * 10) := i; end loop; a.delete(10); a.delete(30, 50); "
                       ":r := a.count || ':' || a.first || ':' || a.next(20); a.delete; :r := :r || ':' || a.count; end;",
                       "2:20:60:0"},
        CollectionCase{"an associative array indexed by string runs in the keys' order",
                       "declare type population is table of number index by varchar2(64); city_population population; "
                       "i varchar2(64); begin city_population('Smallville') := 2000; "
                       "city_population('Midland') := 750000; city_population('Megalopolis') := 1000000; "
                       "city_population('Smallville') := 2001; i := city_population.first; "
                       "while i is not null loop :r := :r || i || '=' || city_population(i) || ','; "
                       "i := city_population.next(i); end loop; end;",
                       "Megalopolis=1000000,Midland=750000,Smallville=2001,"},
        CollectionCase{"VARCHAR2 keys are in binary order: upper case before lower case",
                       "declare type t is table of pls_integer index by varchar2(10); a t; begin "
                       "a('b') := 1; a('B') := 2; a('a') := 3; a('A') := 4; a.delete('a', 'b'); "
                       ":r := a.first || a.next(a.first) || a.last || a.count || a.prior('a'); end;",
                       "ABB2B"},
        CollectionCase{"reading a missing element raises NO_DATA_FOUND",
                       "declare type t is table of number index by pls_integer; a t; x number; begin a(1) := 1; "
                       "x := a(2); end;",
                       "ORA-01403"},
        CollectionCase{"NO_DATA_FOUND of a missing element is caught by its name",
                       "declare type t is table of number index by varchar2(5); a t; begin :r := a('x'); "
                       "exception when no_data_found then :r := 'caught'; end;",
                       "caught"},
        CollectionCase{"a NULL key is a value error",
                       "declare type t is table of number index by varchar2(5); a t; k varchar2(5); begin a(k) := 1; end;",
                       "ORA-06502"},
        CollectionCase{"records kept by key, field by field",
                       "declare type r is record (a number, b varchar2(10)); type t is table of r index by varchar2(10); "
                       "v t; begin v('x').a := 1; v('x').b := 'q'; v('y').a := 2; "
                       ":r := v('x').a || v('x').b || v('y').a || nvl(v('y').b, '-') || v.count; end;",
                       "1q2-2"},
        CollectionCase{"nested table DELETE leaves it sparse",
                       "declare type nt_type is table of number; nt nt_type := nt_type(11, 22, 33, 44, 55, 66); " SHOW_NT
                       "begin nt.delete(2); :r := show(nt); nt(2) := 2222; :r := :r || '|' || show(nt); "
                       "nt.delete(2, 4); :r := :r || '|' || show(nt); nt(3) := 3333; :r := :r || '|' || show(nt); "
                       "nt.delete; :r := :r || '|' || nt.count; end;",
                       "1=11,3=33,4=44,5=55,6=66,|1=11,2=2222,3=33,4=44,5=55,6=66,|1=11,5=55,6=66,|1=11,3=3333,5=55,6=66,|0"},
        CollectionCase{"EXTEND counts the deleted elements",
                       "declare type nt_type is table of number; nt nt_type := nt_type(11, 22, 33); " SHOW_NT
                       "begin nt.extend(2, 1); :r := show(nt); nt.delete(5); nt.extend; "
                       ":r := :r || '|' || show(nt) || nt.count || '/' || nt.last; end;",
                       "1=11,2=22,3=33,4=11,5=11,|1=11,2=22,3=33,4=11,6=,5/6"},
        CollectionCase{"TRIM removes from the end, deleted elements counted",
                       "declare type nt_type is table of number; nt nt_type := nt_type(11, 22, 33, 44, 55, 66); " SHOW_NT
                       "begin nt.trim; :r := show(nt); nt.delete(4); nt.trim(2); :r := :r || '|' || show(nt); end;",
                       "1=11,2=22,3=33,4=44,5=55,|1=11,2=22,3=33,"},
        CollectionCase{"TRIM of more elements than there are",
                       "declare type nt_type is table of number; nt nt_type := nt_type(1, 2); begin nt.trim(3); end;",
                       "ORA-06533"},
        CollectionCase{"SUBSCRIPT_BEYOND_COUNT is caught by its name",
                       "declare type nt_type is table of number; nt nt_type := nt_type(11, 22, 33); begin nt.trim(4); "
                       "exception when subscript_beyond_count then :r := 'Trimming too many elements'; end;",
                       "Trimming too many elements"},
        CollectionCase{"COLLECTION_IS_NULL and SUBSCRIPT_OUTSIDE_LIMIT are caught by their names",
                       "declare type t is table of number; v t; w t := t(1); begin "
                       "begin v(1) := 1; exception when collection_is_null then :r := 'null'; end; "
                       "begin w(-1) := 1; exception when value_error or subscript_outside_limit then :r := :r || ' outside'; end; end;",
                       "null outside"},
        CollectionCase{"nested tables are equal when they hold the same elements in any order",
                       "declare type t is table of varchar2(10); a t := t('x', 'y', 'y'); b t := t('y', 'x', 'y'); "
                       "c t := t('x', 'y'); n t := t('x', null); begin "
                       ":r := case when a = b then 'eq' else 'ne' end || case when a <> c then ' ne' else ' eq' end "
                       "|| case when n = n then ' eq' when not (n = n) then ' ne' else ' null' end; end;",
                       "eq ne null"},
        CollectionCase{"a varray's COUNT, LIMIT and LAST",
                       "declare type va_type is varray(4) of varchar2(10); va va_type := va_type('a', 'b', 'c'); begin "
                       "va.extend; va(4) := 'd'; :r := va.count || '/' || va.limit || '/' || va.last || '/' || va(4); end;",
                       "4/4/4/d"},
        CollectionCase{"a varray extended beyond its limit",
                       "declare type va_type is varray(2) of number; va va_type := va_type(1); begin va.extend(2); end;",
                       "ORA-06532"},
        CollectionCase{"a constructor with more elements than the limit",
                       "declare type va_type is varray(2) of number; va va_type; begin va := va_type(1, 2, 3); end;",
                       "ORA-06532"},
        CollectionCase{"an element beyond the count",
                       "declare type t is table of varchar2(10); v t := t('a'); begin :r := v(2); end;", "ORA-06533"},
        CollectionCase{"an element outside the limit",
                       "declare type t is table of varchar2(10); v t := t('a'); begin v(0) := 'x'; end;", "ORA-06532"},
        CollectionCase{"a loop from FIRST to LAST of an empty table has no bounds",
                       "declare type t is table of number index by pls_integer; a t; begin "
                       "for i in a.first .. a.last loop null; end loop; end;",
                       "ORA-06502"},
        CollectionCase{"a loop from FIRST to LAST of an empty nested table has no bounds",
                       "declare type t is table of number; a t := t(); begin for i in a.first .. a.last loop null; end loop; end;",
                       "ORA-06502"},
        CollectionCase{"an uninitialized nested table",
                       "declare type t is table of varchar2(10); v t; begin v.extend; end;", "ORA-06531"},
        CollectionCase{"EXISTS of an uninitialized nested table is FALSE",
                       "declare type t is table of varchar2(10); v t; begin "
                       ":r := case when v.exists(1) then 'Y' else 'N' end || case when v is null then 'null' end; end;",
                       "Nnull"},
        CollectionCase{"an empty constructor, then elements added",
                       "declare type t is table of varchar2(100); v t := t(); begin v.extend(2); v(1) := 'a'; "
                       "v(2) := 'b'; :r := v.count || v(1) || v(2); end;",
                       "2ab"},
        CollectionCase{"a nested table returned by a function and passed IN OUT to a procedure",
                       "declare type t is table of varchar2(100); w t; "
                       "function make return t is v t := t('x', 'y'); begin return v; end; "
                       "procedure add(p in out t, s varchar2) is begin p.extend; p(p.last) := s; end; "
                       "begin w := make; add(w, 'z'); :r := w.count || w(1) || w(2) || w(3); end;",
                       "3xyz"},
        CollectionCase{"BULK COLLECT of a query into a nested table",
                       "declare type t is table of varchar2(20); v t; begin "
                       "select name bulk collect into v from pcl_rows order by id desc; :r := v.count || ':' || v(1) || ',' || v(3); end;",
                       "3:three,one"},
        CollectionCase{"BULK COLLECT into two associative arrays",
                       "declare type tn is table of number index by pls_integer; type ts is table of varchar2(20) index by pls_integer; "
                       "ids tn; names ts; begin select id, name bulk collect into ids, names from pcl_rows where id > 1 order by id; "
                       ":r := ids.count || ':' || ids(1) || names(2); end;",
                       "2:2three"},
        CollectionCase{"BULK COLLECT of rows into records",
                       "declare type t is table of pcl_rows%rowtype; v t; begin select * bulk collect into v from pcl_rows order by id; "
                       ":r := v(2).name || v.last; end;",
                       "two3"},
        CollectionCase{"BULK COLLECT of no rows gives an empty collection",
                       "declare type t is table of number; v t; begin select id bulk collect into v from pcl_rows where id > 10; "
                       ":r := v.count || case when v is null then 'null' else 'initialised' end; end;",
                       "0initialised"},
        CollectionCase{"FETCH BULK COLLECT with LIMIT in batches",
                       "declare cursor c is select id from pcl_rows order by id; type t is table of number; v t; begin open c; "
                       "loop fetch c bulk collect into v limit 2; exit when v.count = 0; :r := :r || v.count || '(' || v(1) || ')'; "
                       "end loop; close c; end;",
                       "2(1)1(3)"},
        CollectionCase{"FETCH BULK COLLECT of every row leaves the cursor NOTFOUND",
                       "declare cursor c is select * from pcl_rows order by id; type t is table of pcl_rows%rowtype index by pls_integer; "
                       "v t; begin open c; fetch c bulk collect into v; "
                       ":r := v.count || v(3).name || case when c%notfound then 'Y' else 'N' end; close c; end;",
                       "3threeY"},
        CollectionCase{"FORALL over a range counts the rows of each run and their total",
                       "declare type t is table of number; ids t := t(1, 2, 5); begin "
                       "forall i in 1 .. ids.count update pcl_rows set name = name where id = ids(i); "
                       ":r := sql%rowcount || ':' || sql%bulk_rowcount(1) || sql%bulk_rowcount(2) || sql%bulk_rowcount(3); end;",
                       "2:110"},
        CollectionCase{"statements run again and again read the element of each run",
                       "declare type t is table of number; ids t := t(1, 2, 3, 4, 5, 6, 7, 8); n number; s number := 0; begin "
                       "forall i in 1 .. ids.count update pcl_rows set name = name where id = ids(i); :r := sql%rowcount || ':'; "
                       "for i in 1 .. ids.count loop select count(*) into n from pcl_rows where id = ids(i); s := s + n; end loop; "
                       ":r := :r || s; end;",
                       "3:3"},
        CollectionCase{"a statement run again and again raises NO_DATA_FOUND for each missing element",
                       "declare type t is table of number index by pls_integer; a t; n number; begin a(1) := 1; "
                       "for i in 1 .. 8 loop begin select count(*) into n from pcl_rows where id = a(i); "
                       "exception when no_data_found then :r := :r || i; end; end loop; end;",
                       "2345678"},
        CollectionCase{"FORALL INDICES OF runs for the elements of a sparse collection",
                       "declare type t is table of number index by pls_integer; ids t; begin ids(1) := 1; ids(5) := 3; ids(9) := 7; "
                       "forall i in indices of ids update pcl_rows set name = name where id >= ids(i); "
                       ":r := sql%rowcount || ':' || sql%bulk_rowcount(1) || sql%bulk_rowcount(5) || sql%bulk_rowcount(9); end;",
                       "4:310"},
        CollectionCase{"FORALL INDICES OF ... BETWEEN runs for the elements between the bounds",
                       "declare type t is table of number index by pls_integer; ids t; begin ids(1) := 1; ids(5) := 2; ids(9) := 3; "
                       "forall i in indices of ids between 2 and ids.last update pcl_rows set name = name where id >= ids(i); "
                       ":r := sql%rowcount || ':' || sql%bulk_rowcount(5) || sql%bulk_rowcount(9); end;",
                       "3:21"},
        CollectionCase{"RETURNING BULK COLLECT of INSERT ... SELECT does not compile",
                       "declare type t is table of number; v t; begin "
                       "insert into pcl_rows select 9, 'nine' from dual returning id bulk collect into v; end;",
                       "ORA-06550"},
        CollectionCase{"FORALL SAVE EXCEPTIONS runs every statement, then ORA-24381 tells which failed",
                       "declare type numlist is table of number; depts numlist := numlist(10, 20, 30); "
                       "dml_errors exception; pragma exception_init(dml_errors, -24381); begin "
                       "forall j in depts.first .. depts.last save exceptions "
                       "update pcl_jobs set job = job || ' (Senior)' where deptno = depts(j); "
                       "exception when dml_errors then for i in 1 .. sql%bulk_exceptions.count loop "
                       ":r := :r || sqlerrm(-(sql%bulk_exceptions(i).error_code)) || '|' || sql%bulk_exceptions(i).error_index "
                       "|| '|' || depts(sql%bulk_exceptions(i).error_index); end loop; end;",
                       "ORA-12899: value too large for column  (actual: , maximum: )|2|20"},
        CollectionCase{"SQL%BULK_EXCEPTIONS holds each failed iteration with its error code",
                       "declare type t is table of number; ids t := t(1, 4, 2, 5); begin "
                       "forall i in 1 .. ids.count save exceptions insert into pcl_keys values (ids(i)); "
                       "exception when others then :r := sqlcode || ':' || sql%bulk_exceptions.count; "
                       "for i in 1 .. sql%bulk_exceptions.count loop "
                       ":r := :r || ' ' || sql%bulk_exceptions(i).error_index || '=' || sql%bulk_exceptions(i).error_code; end loop; "
                       ":r := :r || ' ' || sqlerrm(-sql%bulk_exceptions(1).error_code); end;",
                       "-24381:2 1=1 3=1 ORA-00001: unique constraint (.) violated"},
        CollectionCase{"FORALL SAVE EXCEPTIONS without a handler fails with ORA-24381",
                       "declare type t is table of number; ids t := t(1); begin "
                       "forall i in indices of ids save exceptions insert into pcl_keys values (ids(i)); end;",
                       "ORA-24381"},
        CollectionCase{"FORALL VALUES OF runs for the values of the index collection, RETURNING BULK COLLECT gathers all runs",
                       "declare type t is table of number; ids t := t(3, 1, 2); type ix is table of pls_integer index by pls_integer; "
                       "pick ix; type tn is table of varchar2(20); names tn; begin pick(1) := 2; pick(5) := 1; "
                       "forall i in values of pick update pcl_rows set name = name where id = ids(i) returning name bulk collect into names; "
                       ":r := sql%rowcount || ':' || names.count || ':' || names(1) || ',' || names(2); end;",
                       "2:2:one,three"},
        CollectionCase{"FORALL over a range with RETURNING BULK COLLECT",
                       "declare type t is table of number; ids t := t(3, 1); type tn is table of varchar2(20); names tn := tn('old'); "
                       "begin forall i in 1 .. ids.count update pcl_rows set name = name where id = ids(i) "
                       "returning name bulk collect into names; :r := names.count || names(1) || names(2) || sql%bulk_rowcount(1); end;",
                       "2threeone1"},
        CollectionCase{"UPDATE RETURNING BULK COLLECT INTO two collections",
                       "declare type tn is table of number; type ts is table of varchar2(20); ids tn; names ts; begin "
                       "update pcl_rows set name = name where id >= 2 returning id, name bulk collect into ids, names; "
                       ":r := sql%rowcount || ':' || ids.count || ':' || (ids(1) + ids(2)) || ':' || names.count; end;",
                       "2:2:5:2"},
        CollectionCase{"DELETE RETURNING BULK COLLECT of no rows gives an empty collection",
                       "declare type ts is table of varchar2(20); names ts := ts('old'); begin "
                       "delete pcl_rows where id > 10 returning name bulk collect into names; :r := sql%rowcount || ':' || names.count; end;",
                       "0:0"},
        CollectionCase{"EXECUTE IMMEDIATE of a query written as one string BULK COLLECT INTO with a bind",
                       "declare type t is table of varchar2(20); v t; begin "
                       "execute immediate 'select name from pcl_rows where id >= :1 order by id' bulk collect into v using 2; "
                       ":r := sql%rowcount || ':' || v.count || v(1) || v(2); end;",
                       "2:2twothree"},
        CollectionCase{"EXECUTE IMMEDIATE of a text built at run time BULK COLLECT INTO two collections",
                       "declare type tn is table of number index by pls_integer; type ts is table of varchar2(20) index by pls_integer; "
                       "ids tn; names ts; q varchar2(100) := 'select id, name from pcl_rows where id <= :x '; begin "
                       "execute immediate q || 'order by id desc' bulk collect into ids, names using 2; "
                       ":r := ids.count || ':' || ids(1) || names(2); end;",
                       "2:2one"},
        CollectionCase{"EXECUTE IMMEDIATE BULK COLLECT of whole rows into records",
                       "declare type t is table of pcl_rows%rowtype; v t; begin "
                       "execute immediate 'select * from pcl_rows order by id' bulk collect into v; :r := v.count || v(3).name; end;",
                       "3three"},
        CollectionCase{"SELECT INTO an element of an associative array adds it",
                       "declare type t is table of number index by pls_integer; v t; begin select 5 into v(3) from dual; "
                       ":r := v.count || ':' || v(3); end;",
                       "1:5"},
        CollectionCase{"FETCH INTO elements, a FETCH past the last row sets none",
                       "declare cursor c is select id, name from pcl_rows order by id; type tn is table of number index by pls_integer; "
                       "type ts is table of varchar2(20) index by varchar2(10); n tn; s ts; i pls_integer := 0; begin open c; "
                       "loop i := i + 1; fetch c into n(i), s('k' || i); exit when c%notfound; end loop; close c; "
                       ":r := n.count || s.count || ':' || n(1) || n(3) || s('k2') || ':' || i; end;",
                       "33:13two:4"},
        CollectionCase{"a record element and fields of record elements as targets",
                       "declare type r is record (id number, name varchar2(20)); type t is table of r index by pls_integer; v t; "
                       "cursor c is select id, name from pcl_rows where id = 2; begin open c; fetch c into v(1); close c; "
                       "select id, name into v(5).id, v(5).name from pcl_rows where id = 3; select 'x' into v(1).name from dual; "
                       ":r := v.count || v(1).id || v(1).name || v(5).id || v(5).name; end;",
                       "22x3three"},
        CollectionCase{"elements of one collection as targets of one statement",
                       "declare type t is table of number index by pls_integer; type r is record (a number, b varchar2(10)); "
                       "type tr is table of r index by pls_integer; v t; w tr; begin "
                       "select min(id), max(id), 'x', 'y' into v(1), v(2), w(1).b, w(2).b from pcl_rows; "
                       ":r := v.count || v(1) || v(2) || w(1).b || w(2).b || w.count; end;",
                       "213xy2"},
        CollectionCase{"EXECUTE IMMEDIATE INTO an element keyed by a string",
                       "declare type t is table of varchar2(20) index by varchar2(10); v t; begin "
                       "execute immediate 'select name from pcl_rows where id = :1' into v('two') using 2; "
                       ":r := v.first || '=' || v('two') || sql%rowcount; end;",
                       "two=two1"},
        CollectionCase{"RETURNING INTO elements",
                       "declare type tn is table of number index by pls_integer; type ts is table of varchar2(20) index by varchar2(10); "
                       "n tn; s ts; begin update pcl_rows set name = name where id = 2 returning id, name into n(5), s('k'); "
                       ":r := n.count || n(5) || s('k'); end;",
                       "12two"},
        CollectionCase{"SELECT INTO an element beyond a nested table's count",
                       "declare type t is table of number; v t := t(1); begin select 5 into v(2) from dual; end;", "ORA-06533"},
        CollectionCase{"elements as OUT and IN OUT arguments, by position and by name",
                       "declare type tn is table of number index by pls_integer; type ts is table of varchar2(20) index by varchar2(10); "
                       "n tn; s ts; begin s('k') := 'a'; pcl_out(4, n(7), s('k')); pcl_out(p_io => s('k'), p_out => n(8), p_in => 1); "
                       ":r := n.count || ':' || n(7) || ':' || n(8) || ':' || s('k'); end;",
                       "2:40:10:a++"},
        CollectionCase{"an IN OUT argument reads its element first",
                       "declare type tn is table of number index by pls_integer; type ts is table of varchar2(20) index by varchar2(10); "
                       "n tn; s ts; begin pcl_out(1, n(1), s('missing')); end;",
                       "ORA-01403"},
        CollectionCase{"elements of a nested table and a varray as OUT and IN OUT arguments",
                       "declare type nt is table of number; type va is varray(3) of varchar2(10); n nt := nt(1, 2); a va := va('x'); "
                       "begin pcl_out(3, n(2), a(1)); :r := n.count || n(2) || a(1); end;",
                       "230x+"},
        CollectionCase{"an OUT argument beyond a nested table's count, the procedure not called",
                       "declare type nt is table of number; type ts is table of varchar2(10) index by pls_integer; n nt := nt(1); "
                       "s ts; begin s(1) := 'a'; begin pcl_out(p_io => s(1), p_in => 3, p_out => n(2)); exception when subscript_beyond_count then "
                       ":r := 'beyond ' || s(1); end; end;",
                       "beyond a"},
        CollectionCase{"FETCH BULK COLLECT into a nested table of a cursor's rows",
                       "declare cursor c is select level n, 'x' || level s from dual connect by level <= 3; "
                       "type t is table of c%rowtype; v t; begin open c; fetch c bulk collect into v; close c; "
                       ":r := v.count || v(2).s; end;",
                       "3x2"},
        CollectionCase{"an associative array of the rows of a cursor with a parameter, read in a loop",
                       "declare m number := 2; cursor c(p_max number) is select id, name from pcl_rows "
                       "where id >= m and id <= p_max order by id; type t is table of c%rowtype index by pls_integer; "
                       "v t; s number := 0; begin open c(3); fetch c bulk collect into v; close c; "
                       "for i in 1 .. v.count loop s := s + v(i).id; :r := :r || v(i).name; end loop; :r := :r || s; end;",
                       "twothree5"},
        CollectionCase{"an element of a nested table of nested tables, read and set",
                       "declare type t_in is table of number; type t_out is table of t_in; "
                       "v t_out := t_out(t_in(1, 2, 3), t_in(4, 5, 6)); begin v(2)(3) := 7; v(1)(1) := v(2)(3) * 2; "
                       ":r := v(1)(1) || v(2)(1) || v(2)(3) || v.count; end;",
                       "14472"},
        CollectionCase{"methods of the inner collections",
                       "declare type t_in is table of number index by pls_integer; type t_out is table of t_in index by varchar2(5); "
                       "m t_out; k varchar2(5) := 'b'; begin m('a')(3) := 1; m('b')(7) := 2; m('b')(5) := 3; "
                       ":r := m('a').count || m(k).count || m(k).first || m(k).next(5) || case when m('a').exists(3) then 'Y' end "
                       "|| m(m.last).count; end;",
                       "1257Y2"},
        CollectionCase{"EXTEND, TRIM and DELETE of the inner collections",
                       "declare type t_in is table of number; type t_out is table of t_in; v t_out := t_out(t_in(1), t_in()); "
                       "begin v(2).extend(2); v(2)(2) := 5; v(1).extend; v(1)(v(1).last) := 9; v(1).trim; v(1).extend; "
                       "v(2).delete(1); :r := v(1).count || v(2).count || v(2)(2) || nvl(to_char(v(1)(2)), '-'); end;",
                       "215-"},
        CollectionCase{"a method of a missing inner collection",
                       "declare type t_in is table of number; type t_out is table of t_in index by pls_integer; m t_out; "
                       "begin :r := m(1).count; end;",
                       "ORA-01403"},
        CollectionCase{"an inner element beyond the inner nested table's count",
                       "declare type t_in is table of number; type t_out is table of t_in; v t_out := t_out(t_in(1)); "
                       "begin v(1)(2) := 7; end;",
                       "ORA-06533"},
        CollectionCase{"an associative array of associative arrays gets its inner arrays when set",
                       "declare type t_in is table of varchar2(10) index by varchar2(10); type t_out is table of t_in "
                       "index by pls_integer; m t_out; begin m(1)('a') := 'x'; m(1)('b') := 'y'; m(5)('a') := 'z'; "
                       ":r := m.count || m(1)('a') || m(1)('b') || m(5)('a'); end;",
                       "2xyz"},
        CollectionCase{"methods of the nested tables functions return",
                       "declare type t is table of number; function f return t is begin return t(5, 6, 7); end; "
                       "function g(n number) return t is v t := t(); begin v.extend(n); return v; end; begin "
                       ":r := f().count || ':' || f().last || ':' || case when g(2).exists(2) then 'Y' else 'N' end "
                       "|| case when g(2).exists(3) then 'Y' else 'N' end; end;",
                       "3:3:YN"},
        CollectionCase{"methods of an associative array a function returns run in key order",
                       "declare type t is table of number index by varchar2(5); "
                       "function f return t is v t; begin v('b') := 1; v('a') := 2; return v; end; begin "
                       ":r := f().first || f().next('a') || f().count; end;",
                       "ab2"},
        CollectionCase{"methods of the SQL collection a stored function returns",
                       "begin :r := pcl_list(3).count || pcl_list(2).last || pcl_list(3).next(1) "
                       "|| case when pcl_list(1).exists(2) then 'Y' else 'N' end; end;",
                       "322N"}));

// A package whose body keeps collections for the session, as a cache and a list.
const char *const kCacheSpec = R"PLSQL(create or replace package pcl_cache as
  procedure put(p_key varchar2, p_value number);
  function get(p_key varchar2) return number;
  function keys return varchar2;
  procedure remember(p_name varchar2);
  function names return varchar2;
  function listed return varchar2;
end pcl_cache;)PLSQL";
const char *const kCacheBody = R"PLSQL(create or replace package body pcl_cache as
  type t_cache is table of number index by varchar2(50);
  type t_names is table of varchar2(100);
  type t_entry is record (name varchar2(100), seen pls_integer);
  type t_entries is table of t_entry index by pls_integer;
  g_cache t_cache;
  g_names t_names := t_names();
  g_entries t_entries;
  procedure put(p_key varchar2, p_value number) is
  begin
    g_cache(p_key) := p_value;
  end;
  function get(p_key varchar2) return number is
  begin
    return g_cache(p_key);
  exception
    when no_data_found then return -1;
  end;
  function keys return varchar2 is
    k varchar2(50) := g_cache.first;
    r varchar2(4000);
  begin
    while k is not null loop
      r := r || k || ',';
      k := g_cache.next(k);
    end loop;
    return r || g_cache.count;
  end;
  procedure remember(p_name varchar2) is
  begin
    g_names.extend;
    g_names(g_names.count) := p_name;
    g_entries(g_names.count).name := p_name;
    g_entries(g_names.count).seen := g_entries.count;
  end;
  function names return varchar2 is
    r varchar2(4000);
  begin
    for i in 1 .. g_names.count loop
      r := r || g_names(i) || g_entries(i).seen || ',';
    end loop;
    return r;
  end;
  function copy return t_names is
  begin
    return g_names;
  end;
  function joined(p_items t_names) return varchar2 is
    r varchar2(4000);
  begin
    for i in 1 .. p_items.count loop
      r := r || p_items(i) || ',';
    end loop;
    return r;
  end;
  function listed return varchar2 is
  begin
    return joined(copy);
  end;
end pcl_cache;)PLSQL";

TEST(PackageCollections, KeepTheirElementsFromCallToCall)
{
    TOracleSession session;
    oratest::logOn(session);
    ASSERT_EQ(answer(session, QString::fromUtf8(kCacheSpec)), QString());
    ASSERT_EQ(answer(session, QString::fromUtf8(kCacheBody)), QString());
    const std::pair<const char *, const char *> steps[] = {
        {"begin pcl_cache.put('b', 2); end;", ""},
        {"begin pcl_cache.put('a', 1); end;", ""},
        {"begin pcl_cache.put('c', 3); pcl_cache.put('b', 20); end;", ""},
        {"begin :r := pcl_cache.keys || ':' || pcl_cache.get('b') || ':' || pcl_cache.get('x'); end;", "a,b,c,3:20:-1"},
        {"begin pcl_cache.remember('one'); end;", ""},
        {"begin pcl_cache.remember('two'); end;", ""},
        {"begin :r := pcl_cache.names; end;", "one1,two2,"},
        {"begin :r := pcl_cache.listed; end;", "one,two,"},
        // a failed statement's changes are undone with it
        {"begin pcl_cache.put('d', 4); raise_application_error(-20001, 'undone'); end;", "ORA-20001"},
        {"begin :r := pcl_cache.keys; end;", "a,b,c,3"},
        {"begin dbms_session.reset_package; end;", ""},
        {"begin :r := pcl_cache.keys || ':' || pcl_cache.names; end;", "0:"},
    };
    for (const auto &[statement, expected] : steps)
        EXPECT_EQ(answer(session, QString::fromUtf8(statement)).toStdString(), expected) << statement;
}

TEST(PackageCollections, OfTheHeaderAreKeptForTheBody)
{
    TOracleSession session;
    oratest::logOn(session);
    ASSERT_EQ(answer(session, QStringLiteral("create or replace package pcl_stack as type t_items is table of varchar2(30); "
                                             "type t_top is record (item varchar2(30), depth pls_integer); "
                                             "g_items t_items := t_items('base'); g_top t_top; "
                                             "procedure push(p varchar2); function pop return varchar2; function top return varchar2; "
                                             "end pcl_stack;")),
              QString());
    ASSERT_EQ(answer(session, QStringLiteral("create or replace package body pcl_stack as "
                                             "procedure push(p varchar2) is begin g_items.extend; g_items(g_items.last) := p; "
                                             "g_top.item := p; g_top.depth := g_items.count; end; "
                                             "function pop return varchar2 is r varchar2(30) := g_items(g_items.last); "
                                             "begin g_items.trim; return r; end; "
                                             "function top return varchar2 is begin return g_top.item || g_top.depth; end; "
                                             "end pcl_stack;")),
              QString());
    EXPECT_EQ(answer(session, QStringLiteral("begin pcl_stack.push('a'); end;")), QString());
    EXPECT_EQ(answer(session, QStringLiteral("begin pcl_stack.push('b'); end;")), QString());
    EXPECT_EQ(answer(session, QStringLiteral("begin :r := pcl_stack.top || ':' || pcl_stack.pop; end;")), QStringLiteral("b3:b"));
    EXPECT_EQ(answer(session, QStringLiteral("begin :r := pcl_stack.pop || pcl_stack.pop; end;")), QStringLiteral("abase"));
}

// A package body whose members bind collections in bulk: FORALL with SAVE EXCEPTIONS and
// RETURNING BULK COLLECT into the package's variable, EXECUTE IMMEDIATE BULK COLLECT.
const char *const kBulkSpec = R"PLSQL(create or replace package pcl_bulk as
  function load(p_first number, p_last number) return varchar2;
  function loaded return varchar2;
  function names_from(p_from number) return varchar2;
end pcl_bulk;)PLSQL";
const char *const kBulkBody = R"PLSQL(create or replace package body pcl_bulk as
  type t_ids is table of number;
  g_done t_ids;
  function load(p_first number, p_last number) return varchar2 is
    ids t_ids := t_ids();
    r varchar2(400);
    bulk_errors exception;
    pragma exception_init(bulk_errors, -24381);
  begin
    for k in p_first .. p_last loop
      ids.extend;
      ids(ids.last) := k;
    end loop;
    forall i in 1 .. ids.count save exceptions
      insert into pcl_keys values (ids(i)) returning id bulk collect into g_done;
    return 'all ' || g_done.count;
  exception
    when bulk_errors then
      for j in 1 .. sql%bulk_exceptions.count loop
        r := r || sql%bulk_exceptions(j).error_index || '=' || sql%bulk_exceptions(j).error_code || ';';
      end loop;
      return r;
  end;
  function loaded return varchar2 is
    r varchar2(400);
  begin
    for i in 1 .. g_done.count loop
      r := r || g_done(i) || ',';
    end loop;
    return r;
  end;
  function names_from(p_from number) return varchar2 is
    type t_names is table of varchar2(30);
    v t_names;
    r varchar2(400);
  begin
    execute immediate 'select name from pcl_rows where id >= :1 order by id' bulk collect into v using p_from;
    for i in 1 .. v.count loop
      r := r || v(i) || ',';
    end loop;
    return r || sql%rowcount;
  end;
end pcl_bulk;)PLSQL";

TEST(PackageCollections, AreBoundInBulkByTheMembers)
{
    expectAnswers(kBulkSpec, kBulkBody,
                  {
                      {"begin :r := pcl_bulk.load(11, 13); end;", "all 3"},
                      {"begin :r := pcl_bulk.loaded; end;", "11,12,13,"},
                      {"begin :r := pcl_bulk.load(3, 5); end;", "1=1;"},
                      {"begin :r := pcl_bulk.names_from(2); end;", "two,three,2"},
                  });
}

// A package whose collections are written element by element by FETCH, SELECT INTO and OUT
// arguments, and whole by EXECUTE IMMEDIATE ... BULK COLLECT INTO.
const char *const kTargetsSpec = R"PLSQL(create or replace package pcl_targets as
  type t_nums is table of number index by pls_integer;
  g_nums t_nums;
  procedure load;
  procedure load_dynamic(p_count number);
  function shown return varchar2;
end pcl_targets;)PLSQL";
const char *const kTargetsBody = R"PLSQL(create or replace package body pcl_targets as
  type t_names is table of varchar2(20);
  g_names t_names := t_names(null, null, null, null);
  procedure load is
    cursor c is select id, name from pcl_rows order by id;
    i pls_integer := 0;
  begin
    g_nums.delete;
    open c;
    loop
      i := i + 1;
      fetch c into g_nums(i), g_names(i);
      exit when c%notfound;
    end loop;
    close c;
    select count(*) into g_nums(0) from pcl_rows;
    pcl_out(g_nums(1), g_nums(10), g_names(1));
  end;
  procedure load_dynamic(p_count number) is
  begin
    execute immediate 'select level * 2 from dual connect by level <= :n' bulk collect into g_nums using p_count;
  end;
  function shown return varchar2 is
    k pls_integer := g_nums.first;
    r varchar2(400);
  begin
    while k is not null loop
      r := r || k || '=' || g_nums(k) || ',';
      k := g_nums.next(k);
    end loop;
    r := r || '|';
    for i in 1 .. g_names.count loop
      r := r || g_names(i) || ',';
    end loop;
    return r;
  end;
end pcl_targets;)PLSQL";

TEST(PackageCollections, AreWrittenByIntoAndOutArguments)
{
    expectAnswers(kTargetsSpec, kTargetsBody,
                  {
                      {"begin pcl_targets.load; :r := pcl_targets.shown; end;", "0=3,1=1,2=2,3=3,10=10,|one+,two,three,,"},
                      {"declare s varchar2(10) := 'q'; begin pcl_out(7, pcl_targets.g_nums(20), s); "
                       "select 99 into pcl_targets.g_nums(21) from dual; :r := pcl_targets.shown || s; end;",
                       "0=3,1=1,2=2,3=3,10=10,20=70,21=99,|one+,two,three,,q+"},
                      {"begin pcl_targets.load_dynamic(3); :r := pcl_targets.shown; end;", "1=2,2=4,3=6,|one+,two,three,,"},
                      {"begin execute immediate 'select level from dual connect by level <= 4' "
                       "bulk collect into pcl_targets.g_nums; :r := pcl_targets.g_nums.count || pcl_targets.g_nums(4); end;",
                       "44"},
                  });
}

TEST(PackageCollections, GiveMethodsOfTheirFunctionsResults)
{
    expectAnswers("create or replace package pcl_lists as type t_list is table of varchar2(10); "
                  "function get_list return t_list; function counted return number; end pcl_lists;",
                  "create or replace package body pcl_lists as "
                  "function get_list return t_list is begin return t_list('a', 'b', 'c'); end; "
                  "function counted return number is begin return pcl_lists.get_list().count + get_list().last; end; "
                  "end pcl_lists;",
                  {{"begin :r := pcl_lists.get_list().first || pcl_lists.get_list().count || pcl_lists.counted; end;", "136"}});
}

TEST(PackageCollections, OfACursorsRowsKeepTheRows)
{
    expectAnswers("create or replace package pcl_rowsof as function loaded return varchar2; function counted return number; "
                  "end pcl_rowsof;",
                  "create or replace package body pcl_rowsof as cursor c_rows is select id, name from pcl_rows order by id; "
                  "type t_rows is table of c_rows%rowtype index by pls_integer; g_rows t_rows; "
                  "function loaded return varchar2 is begin open c_rows; fetch c_rows bulk collect into g_rows; close c_rows; "
                  "return g_rows.count || g_rows(3).name; end; "
                  "function counted return number is s number := 0; begin "
                  "for i in 1 .. g_rows.count loop s := s + g_rows(i).id; end loop; return s; end; end pcl_rowsof;",
                  {{"begin :r := pcl_rowsof.loaded; end;", "3three"}, {"begin :r := pcl_rowsof.counted; end;", "6"}});
}

TEST(PackageCollections, AreDiscardedByACompileOfAnotherSession)
{
    TOracleSession user, other;
    oratest::logOn(user);
    oratest::logOn(other);
    ASSERT_EQ(answer(user, QString::fromUtf8(kCacheSpec)), QString());
    ASSERT_EQ(answer(user, QString::fromUtf8(kCacheBody)), QString());
    EXPECT_EQ(answer(user, QStringLiteral("begin pcl_cache.put('k', 1); :r := pcl_cache.keys; end;")), QStringLiteral("k,1"));
    EXPECT_EQ(answer(other, QStringLiteral("alter package pcl_cache compile body")), QString());
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pcl_cache.keys; end;")), QStringLiteral("ORA-04068"));
    EXPECT_EQ(answer(user, QStringLiteral("begin :r := pcl_cache.keys; end;")), QStringLiteral("0"));
}

} // namespace
