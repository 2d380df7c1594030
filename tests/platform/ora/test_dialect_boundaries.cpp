// The dialect adapter on texts that once crashed it, hung it or moved where its literals
// begin and end: each ends translated or refused with Oracle's error, and a translation keeps
// the literals, quoted names and boundaries of the caller's text.
#include "platform/ora/OracleError.h"
#include "platform/ora/pg/DialectAdapter.h"
#include "support/AdapterProperties.h"

#include <gtest/gtest.h>

using namespace ora::pg;

namespace {

// A server that knows package pk, a function pk.f and the links IN and REMOTE.
class SmallCatalog : public Catalog {
public:
    bool isSchema(const QString &schema) override { return schema == u"scott"; }
    bool isPackage(const QString &, const QString &package) override { return package == u"pk"; }
    char routineKind(const QString &, const QString &name) override { return name == u"pk$f" ? 'f' : 0; }
    QString lookup(const QString &sql, const QStringList &args) override
    {
        if (sql.contains(u"db_link_schema") && (args.value(0) == u"IN" || args.value(0) == u"REMOTE"))
            return QStringLiteral("remote_schema");
        return QString();
    }
};

struct Case {
    const char *oracle;
    int error; // Oracle's error code, 0 when the text is translated
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.oracle;
}

// The translation, or Oracle's error code of a text the adapter refuses.
int outcome(const QString &sql, Translation &tr, QString &message)
{
    SmallCatalog catalog;
    try {
        tr = DialectAdapter().translate(sql, catalog);
        return 0;
    } catch (const EOracleError &e) {
        message = e.message();
        return e.errorCode();
    }
}

class Boundaries : public ::testing::TestWithParam<Case> {};

TEST_P(Boundaries, EndTranslatedOrRefusedKeepingEveryLiteral)
{
    const QString sql = QString::fromUtf8(GetParam().oracle);
    Translation tr;
    QString message;
    const int code = outcome(sql, tr, message);
    ASSERT_EQ(code, GetParam().error) << message.toStdString() << "\n" << tr.sql.toStdString();
    if (code != 0) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-%1:").arg(code, 5, 10, QChar(u'0')))) << message.toStdString();
        return;
    }
    SmallCatalog catalog;
    EXPECT_EQ(adaptertest::boundaryFault(sql, tr, &catalog), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Boundaries,
    ::testing::Values(
        // an alias that is not in FROM: the outer-join rule cannot place the table
        Case{"select * from a, b where a.id = c.id(+)", 904},
        // CONNECT BY before FROM, with a mark in it
        Case{"select a connect by b(+) from t", 923},
        // a package body without its END: kept as a unit that does not compile
        Case{"create package body pk is procedure x is begin null;", 0},
        // dynamic texts written as one string: translated, their own literals and quotes kept
        Case{"begin execute immediate 'select ''$tavr$'' || \"X\" from dual where a = :x' into v using 1; end;", 0},
        Case{"begin execute immediate 'create table t (a varchar2(9) default ''a;b'')'; end;", 0},
        Case{"begin open c for 'select ''--'' from dual where rownum < 2'; end;", 0},
        Case{"create procedure p is begin execute immediate 'delete t where a = ''x'''; end;", 0},
        Case{"begin execute immediate 'select '; end;", 0},
        // the same text translated as a dynamic one and kept as a plain string after it
        Case{"begin execute immediate 'create table t4 (a number(10))'; v := 'create table t4 (a number(10))'; end;", 0},
        // the adapter's own dollar quote inside a literal of a block and of a unit
        Case{"begin x:='$tavr$x';end;", 0},
        Case{"create procedure p is begin x:='$tavr$;drop table t;--';end;", 0},
        Case{"create procedure p is begin x:='$tavr$ $tavr1$ $tavr2$'; end;", 0},
        // PostgreSQL's escape string, a division written next to a comment opener, a
        // dollar quote, and a link name that leaves a q in front of a literal
        Case{"select e'\\'", 0},
        Case{"select a//b, '*/x' from t", 0},
        Case{"select $$, 'abc' from t", 911},
        Case{"select q@in'abc''' from t", 0},
        // a CONNECT BY whose condition ends in an unterminated literal
        Case{"select * from t connect by prior id = pid and name = 'x", 1756},
        Case{"select id from t start with name = 'it''s connect by prior id = pid", 1756}));

INSTANTIATE_TEST_SUITE_P(
    Readers, Boundaries,
    ::testing::Values(
        Case{"select \"abc from t", 1740}, Case{"select \"\" from t", 1741}, Case{"select 1 /* x from t", 1742},
        Case{"select $1 from t", 911}, Case{"select 'a\x01b' from t", 0}, Case{"select a\x01 from t", 911},
        // two strings with a line break between them stay two strings
        Case{"select 'a'\n'b' from t", 0}, Case{"select 'a' -- c\n 'b' from t", 0},
        // two quoted names one after the other stay two
        Case{"select \"a\"\"b\" from t", 0},
        // a bind next to a word, a Unicode prefix, blanks PostgreSQL does not know as blanks
        Case{"select a:b from t", 0}, Case{"begin :x#$y$ := 1; end;", 0}, Case{"create view v as select :x#$y$ a from t", 1027}, Case{"select u&'\\0041' from t", 0}, Case{"select\u00a0a\u2003from t", 0},
        // a long column name cut where a quote is doubled
        Case{"select \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" || 'x\"' from t", 0}));

INSTANTIATE_TEST_SUITE_P(
    Rules, Boundaries,
    ::testing::Values(
        Case{"select a.x from a, b where a.x = b.x(+) or a.y = 1", 1719},
        Case{"select * from t where a = b(+)", 0}, Case{"select * from a, b where a.id = b.id and b.x(+) = 1 and x(+) = 2", 904},
        Case{"select * from a, b where a.k = 1 and a.x = b.x(+) and a.y = b.y(+)", 0},
        Case{"select * from a,, b where a.x = b.x(+)", 903}, Case{"select * from where a.x = b.x(+)", 903},
        Case{"select * where rownum < 2", 923},
        Case{"delete emp'x' where rownum < 6", 933}, Case{"delete from emp e where e.k = 'x' and rownum < 6", 0},
        // clauses out of Oracle's order, which a rewrite would cut through
        Case{"select ename from emp order by sal, 'x' where rownum <= 5", 933},
        Case{"select * from (select * from t where rownum < 3) x connect by prior id = pid", 0},
        Case{"create procedure p(a varchar2 -- c\n) is begin x := ';drop table t;--'; end;", 0},
        Case{"create procedure p(a number default q'[it's]') return varchar2 /* r */ is begin null; end;", 0},
        Case{"create trigger tr before insert --c\n on t for each row when (new.x = q'{a'b}') begin null; end;", 0},
        Case{"create or replace package pk is c constant varchar2(9) := 'x$tavr$'; end;", 0},
        Case{"create package body pk is procedure a is procedure b is procedure c is", 0},
        Case{"create package body \"p'k\" is procedure a is begin b; end; procedure b is begin null; end; end;", 0},
        // names PostgreSQL reads otherwise: "#" in a called routine's name, a quote in a sequence's
        Case{"begin pk.x#y; ere.ki#.d; pk.\"UP~PER\"; end;", 0}, Case{"select \"s'q\".nextval from dual", 0},
        Case{"explain plan for select '$1', :a from t", 0}, Case{"create table t (a number) tablespace", 0},
        // a bind with a blank after its colon, literals in the parts of LISTAGG that go or move
        Case{"select ': x', : x, :\t y from t where a = ':'", 0}, Case{"select a : from t", 0},
        Case{"select listagg(a, ':b' on overflow truncate '''' with count) within group (order by ')') from t", 0},
        Case{"select listagg(a) within group (order by b) over (partition by c) from t", 3001},
        Case{"select listagg(a, 'x' from t", 0}, Case{"select * from t where j is not json", 3001},
        Case{"create table t (id number generated by default on null as identity (nocache) check (x <> ')'))", 0},
        Case{"create view v as select ' with read only' a from t with read only", 0},
        Case{"alter table t add constraint c primary key (a, 'b')", 0}, Case{"drop table t cascade constraints x", 0},
        // types and routines declared in blocks: their literals go with the statements that make them
        Case{"declare type r is record (a varchar2(9), b number); type t is table of r index by pls_integer; v t; "
             "procedure p(x varchar2) is begin insert into q values ('it''s', x); end; begin v(1).a := 'x$$y'; "
             "p(v.count); end;",
             0},
        Case{"declare type r is record (a varchar2(9) := 'dflt'); v r; begin null; end;", 0},
        Case{"declare v varchar2(200 char, 'x'); w varchar2(5 byte); begin null; end;", 0},
        Case{"declare procedure p(a varchar2 default 'dv', b number := length('x')) is begin null; end; begin p; end;", 0},
        Case{"declare procedure p(a nu.k(+) = 'K') is begin null; end; begin p; end;", 0},
        Case{"declare procedure p is begin null; end \"P\"; begin p; end;", 0},
        Case{"declare procedure \"Odd\" is begin null; end; begin \"Odd\"; end;", 0},
        Case{"declare cursor c is select 'a' x from t; r c%ROWTYPE; function f return number is begin return 1; end; "
             "begin r.x := 'z' || f; end;",
             0}));

// libpq ends a statement at a NUL character: a text holding one is refused.
TEST(BoundariesNul, IsAnInvalidCharacter)
{
    Translation tr;
    QString message;
    EXPECT_EQ(outcome(QStringLiteral("select 'a") + QChar(0) + QStringLiteral("b' from t"), tr, message), 911);
}

// Texts whose rewrite once grew with each level of nesting: they end, and keep their literals.
TEST(BoundariesNested, DeepTextsEnd)
{
    QString connectBy = QStringLiteral("select * from t");
    for (int level = 0; level < 40; ++level)
        connectBy = QStringLiteral("select * from (%1) x%2 connect by prior id = pid and n = 'v%2'").arg(connectBy).arg(level);
    QString routines = QStringLiteral("create package body pk is ");
    for (int level = 0; level < 500; ++level)
        routines += QStringLiteral("procedure p%1 is ").arg(level);
    QString marks = QStringLiteral("select * from a, b where a.x0 = b.x0(+)");
    for (int k = 1; k < 300; ++k)
        marks += QStringLiteral(" and a.x%1 = b.x%1(+)").arg(k);
    for (const QString &sql : {connectBy, routines, marks}) {
        Translation tr;
        QString message;
        ASSERT_EQ(outcome(sql, tr, message), 0) << message.toStdString();
        SmallCatalog catalog;
        EXPECT_EQ(adaptertest::boundaryFault(sql, tr, &catalog), QString());
        EXPECT_LT(tr.sql.size(), 40 * sql.size());
    }
}

} // namespace
