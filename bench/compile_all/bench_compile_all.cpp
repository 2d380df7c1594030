// The invalid-object list offscreen on a running stand-in server, against its goal: 500 units
// of the logon user made invalid by the table they read being dropped and created again are
// compiled by one "Recompile All" pass in under 60 s, and none is left invalid.
//
//   bench_compile_all [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "devtools/errors.h"
#include "platform/ora/OracleQuery.h"
#include "shell/Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

namespace {

constexpr int kUnits = 500;

void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

// The units, every one reading the table; then the table dropped and created again, which
// leaves them all invalid.
void createInvalidUnits(TOracleSession &session)
{
    try {
        run(session, QStringLiteral("drop table bench_compile_t"));
    } catch (const EOracleError &) {
    }
    run(session, QStringLiteral("create table bench_compile_t (id number(10), amount number(12,2))"));
    for (int i = 0; i < kUnits; ++i)
        run(session, QStringLiteral("create or replace function bench_compile_%1(p_id number) return number is\n"
                                    "  n number;\nbegin\n"
                                    "  select nvl(sum(amount), 0) into n from bench_compile_t where id = p_id;\n"
                                    "  return n + %1;\nend;")
                         .arg(i, 3, 10, QLatin1Char('0')));
    run(session, QStringLiteral("drop table bench_compile_t"));
    run(session, QStringLiteral("create table bench_compile_t (id number(10), amount number(12,2))"));
}

void dropUnits(TOracleSession &session)
{
    for (int i = 0; i < kUnits; ++i)
        run(session, QStringLiteral("drop function bench_compile_%1").arg(i, 3, 10, QLatin1Char('0')));
    run(session, QStringLiteral("drop table bench_compile_t"));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchServer server(argc, argv);
    auto *main = new TfmMain;
    if (!server.logOn(*main->osOracle, "bench_compile_all"))
        return 1;
    main->connUser = server.user;
    createInvalidUnits(*main->osOracle);
    auto *window = new TfmErrors(main);
    window->show();
    window->edOwner->setText(server.user.toUpper());
    window->tbInvalidClick();
    const qsizetype invalid = window->objects().size();
    QElapsedTimer wall;
    wall.start();
    window->tbCompileAllClick();
    const qint64 ms = wall.elapsed();
    const qsizetype left = window->objects().size();
    const bool ok = ms < 60000 && invalid >= kUnits && left == 0;
    std::printf("%lld invalid units compiled in %lld ms, %lld left invalid; goal < 60000 ms with none left: %s\n",
                static_cast<long long>(invalid), ms, static_cast<long long>(left), ok ? "ok" : "MISSED");
    delete window;
    dropUnits(*main->osOracle);
    delete main;
    return ok ? 0 : 1;
}
