// The progress poll of the cube-load window on a running stand-in server: the time of one
// poll of the pipe TAVR_KOCKA_MESS when a progress text waits (goal under 5 ms) and when none
// does (the poll then waits its 0.1 s), 200 and 20 polls, median and worst; then the window's
// way, every 500 ms on a worker with its own session, for 10 s with an empty pipe, and the
// longest stretch in which the event loop of the polling thread handled nothing (goal under
// 50 ms), probed every 5 ms.
//
//   bench_kocka [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "admin/KockaWork.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/SessionWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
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

double millisSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Polls as the window does for the given time; the gaps between the probe's ticks and the
// number of polls that ended.
std::vector<double> pollOnWorker(const TOracleSession &logon, int millis, int &polls)
{
    TSessionWorker worker;
    worker.session().setLogonLike(logon);
    QTimer tick, probe;
    tick.setInterval(500);
    probe.setInterval(5);
    polls = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worker.start([](TOracleSession &session) { return TKockaWork(&session).pollProgress(); },
                     [&](const QString &, const std::optional<EOracleError> &) { ++polls; });
    });
    std::vector<double> gaps;
    QElapsedTimer sinceProbe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        gaps.push_back(millisSince(sinceProbe));
        sinceProbe.start();
    });
    QEventLoop loop;
    QTimer::singleShot(millis, &loop, &QEventLoop::quit);
    tick.start();
    probe.start();
    sinceProbe.start();
    loop.exec();
    return gaps;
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
        waiting.push_back(millisSince(t));
    }
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        work.pollProgress();
        empty.push_back(millisSince(t));
    }
    report("poll, a progress text waits", waiting, 5);
    report("poll, the pipe is empty", empty, 150);
    int polls = 0;
    const std::vector<double> gaps = pollOnWorker(window, 10000, polls);
    const double worst = *std::max_element(gaps.begin(), gaps.end());
    std::printf("%-32s %d polls  longest stall %7.2f ms  goal    50 ms  %s\n", "window's poll, the pipe is empty",
                polls, worst, worst < 50 && polls > 0 ? "ok" : "MISSED");
    return 0;
}
