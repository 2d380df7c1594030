// Speed of a package function that reads and writes a variable of its package body, against
// the same function counting in a local variable, each called from a PL/SQL block of the
// access layer (goal: at most twice the time of the call without state). The two are
// called in alternating pairs; best and median of 7 rounds of 200 calls each.
//
//   bench_package_state [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRounds = 7;
const int kCalls = 200;

const char *const kHeader = "create or replace package pck_bench_state is\n"
                            "  function with_state return number;\n"
                            "  function without_state return number;\n"
                            "end pck_bench_state;";
const char *const kBody = "create or replace package body pck_bench_state is\n"
                          "  g_count number := 0;\n"
                          "  function with_state return number is\n"
                          "  begin\n"
                          "    g_count := g_count + 1;\n"
                          "    return g_count;\n"
                          "  end;\n"
                          "  function without_state return number is\n"
                          "    l_count number := 0;\n"
                          "  begin\n"
                          "    l_count := l_count + 1;\n"
                          "    return l_count;\n"
                          "  end;\n"
                          "end pck_bench_state;";

// Milliseconds of kCalls calls of the block.
double timeCalls(TOracleSession &session, const QString &block)
{
    TOracleQuery q(&session);
    q.setSql(block);
    q.declareVariable(QStringLiteral("r"), otFloat);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCalls; ++i)
        q.execute();
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-36s best %7.1f ms  median %7.1f ms  (%d calls)\n", what, ms.front(), ms[ms.size() / 2], kCalls);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    TOracleSession session;
    if (!server.logOn(session, "bench_package_state"))
        return 1;
    if (runStatement(session, QString::fromUtf8(kHeader)) || runStatement(session, QString::fromUtf8(kBody))) {
        std::fprintf(stderr, "bench_package_state: the package could not be created\n");
        return 1;
    }
    const QString with = QStringLiteral("begin :r := pck_bench_state.with_state; end;");
    const QString without = QStringLiteral("begin :r := pck_bench_state.without_state; end;");
    timeCalls(session, with); // the first call starts the package's state
    timeCalls(session, without);
    std::vector<double> withState, withoutState;
    for (int round = 0; round < kRounds; ++round) {
        withoutState.push_back(timeCalls(session, without));
        withState.push_back(timeCalls(session, with));
    }
    report("call reading and writing state", withState);
    report("the same call without state", withoutState);
    std::sort(withState.begin(), withState.end());
    std::sort(withoutState.begin(), withoutState.end());
    std::printf("median ratio %.2f (goal at most 2)\n", withState[kRounds / 2] / withoutState[kRounds / 2]);
    runStatement(session, QStringLiteral("drop package pck_bench_state"));
    return 0;
}
