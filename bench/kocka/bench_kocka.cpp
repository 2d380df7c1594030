// The progress poll of the cube-load window on a running stand-in server: the time of one
// poll of the pipe TAVR_KOCKA_MESS when a progress text waits (goal under 5 ms) and when none
// does (the poll then waits its 0.1 s on the thread of the window); 200 polls each, median and
// worst.
//
//   bench_kocka [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "admin/KockaWork.h"
#include "platform/ora/OracleQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kPolls = 200;

void report(const char *what, std::vector<double> times, double goalMs)
{
    std::sort(times.begin(), times.end());
    std::printf("%-32s median %7.2f ms  worst %7.2f ms  goal %5.0f ms  %s\n", what, times[times.size() / 2],
                times.back(), goalMs, times[times.size() / 2] < goalMs ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    TOracleSession window, load;
    if (!server.logOn(window, "bench_kocka") || !server.logOn(load, "bench_kocka"))
        return 1;
    TKockaWork work(&window);
    TOracleQuery send(&load);
    send.setSql(QStringLiteral("begin for i in 1..%1 loop dbms_pipe.pack_message('Korak ' || i); "
                               "if dbms_pipe.send_message('TAVR_KOCKA_MESS', 0) <> 0 then null; end if; end loop; end;")
                    .arg(kPolls));
    send.execute();
    std::vector<double> waiting, empty;
    for (int i = 0; i < kPolls; ++i) {
        QElapsedTimer t;
        t.start();
        work.pollProgress();
        waiting.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        work.pollProgress();
        empty.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("poll, a progress text waits", waiting, 5);
    report("poll, the pipe is empty", empty, 150);
    return 0;
}
