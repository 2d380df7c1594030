// Speed of compiling a generated package body of 3,000 lines on a running stand-in server,
// with the checks that find missing tables, columns and routines (goal under 2 s): the body
// created anew, compiled again from its kept source, and created with one missing column, so
// that the errors are found and recorded. Best and median of 5 rounds each.
//
//   bench_unit_compile [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRounds = 5;
const int kMembers = 116; // of 26 lines each

// One member of the package: a function reading the table in a loop, with a cursor, an
// update and a call of the member before it.
QString member(int i, const QString &column)
{
    QString s;
    s += QStringLiteral("  function calc_%1(p_id number, p_factor number default 1) return number is\n").arg(i);
    s += QStringLiteral("    cursor c is\n      select id, amount, note\n        from t_bench_units\n"
                        "       where id between p_id and p_id + 10\n       order by id;\n");
    s += QStringLiteral("    v_total number := 0;\n    v_note varchar2(40);\n    v_count pls_integer := 0;\n  begin\n");
    s += QStringLiteral("    for r in c loop\n      v_total := v_total + nvl(r.amount, 0) * p_factor;\n"
                        "      v_note := substr(r.note, 1, 40);\n      v_count := v_count + 1;\n    end loop;\n");
    s += QStringLiteral("    if v_count = 0 then\n      select count(*) into v_count from t_bench_units where %1 > 0;\n"
                        "    end if;\n").arg(column);
    s += QStringLiteral("    update t_bench_units set amount = amount where id = p_id;\n");
    s += i > 0 ? QStringLiteral("    v_total := v_total + calc_%1(p_id + 1, 0);\n").arg(i - 1)
               : QStringLiteral("    v_total := v_total + 0;\n");
    s += QStringLiteral("    return v_total + v_count;\n  exception\n    when no_data_found then\n      return 0;\n"
                        "  end calc_%1;\n\n").arg(i);
    return s;
}

QString header()
{
    QString s = QStringLiteral("create or replace package pck_bench_units is\n");
    for (int i = 0; i < kMembers; ++i)
        s += QStringLiteral("  function calc_%1(p_id number, p_factor number default 1) return number;\n").arg(i);
    return s + QStringLiteral("end pck_bench_units;");
}

QString body(const QString &badColumnInLast)
{
    QString s = QStringLiteral("create or replace package body pck_bench_units is\n\n");
    for (int i = 0; i < kMembers; ++i)
        s += member(i, i == kMembers - 1 && !badColumnInLast.isEmpty() ? badColumnInLast : QStringLiteral("amount"));
    return s + QStringLiteral("end pck_bench_units;");
}

void report(const char *what, std::vector<double> ms, int lines)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s best %7.1f ms  median %7.1f ms  (%d lines)\n", what, ms.front(), ms[ms.size() / 2], lines);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    TOracleSession session;
    if (!server.logOn(session, "bench_unit_compile"))
        return 1;
    runStatement(session, QStringLiteral("drop table t_bench_units"));
    if (runStatement(session, QStringLiteral("create table t_bench_units (id number(9), amount number(12,2), note varchar2(40))"))
        || runStatement(session, header())) {
        std::fprintf(stderr, "bench_unit_compile: the table or the package header could not be created\n");
        return 1;
    }
    const QString good = body(QString()), bad = body(QStringLiteral("no_such_column"));
    const int lines = int(good.count(u'\n')) + 1;
    std::vector<double> created, compiled, failed;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        const int c = runStatement(session, good);
        created.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        const int a = runStatement(session, QStringLiteral("alter package pck_bench_units compile body"));
        compiled.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        const int f = runStatement(session, bad);
        failed.push_back(double(t.nsecsElapsed()) / 1e6);
        if (c != 0 || a != 0 || f != 24344) {
            std::fprintf(stderr, "bench_unit_compile: unexpected answers %d, %d, %d\n", c, a, f);
            return 1;
        }
    }
    report("CREATE PACKAGE BODY (checked, VALID)", created, lines);
    report("ALTER PACKAGE ... COMPILE BODY", compiled, lines);
    report("CREATE PACKAGE BODY (one missing column)", failed, lines);
    runStatement(session, QStringLiteral("drop package pck_bench_units"));
    runStatement(session, QStringLiteral("drop table t_bench_units"));
    return 0;
}
