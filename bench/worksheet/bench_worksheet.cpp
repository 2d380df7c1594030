// The SQL worksheet offscreen on a running stand-in server, run as a user runs it (F9, the
// execute button), against its goals:
//   1. a query of 1,000,000 rows shows its first rows in under 50 ms of client time;
//   2. Break stops a statement of 30 s in under 1 s;
//   3. while a statement runs 5 s, a 10 ms probe timer is never more than 50 ms late;
//   4. DBMS_OUTPUT: the full 100,000-byte buffer (about 11,000 lines) is shown whole, and
//      100,000 lines from a 1,000,000-byte buffer are shown in under 1 s with no gap in the
//      event loop over 50 ms.
//
//   bench_worksheet [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "devtools/workshet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/widgets/TextEditor.h"
#include "shell/Main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The largest lateness of a 10 ms timer while it runs.
class Probe {
public:
    Probe()
    {
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            worst_ = qMax(worst_, now - last_ - 10);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    qint64 worstLateMs() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

void type(TfmWorkSheet &ws, const QString &text)
{
    ws.meWork->setPlainText(text);
}

void execute(TOracleSession &s, const QString &sql)
{
    TOracleQuery q(&s);
    q.setSql(sql);
    q.execute();
}

const char *verdict(bool ok)
{
    return ok ? "ok" : "MISSED";
}

const QString kLongLoop = QStringLiteral("begin\n  for i in 1..2000000000 loop\n    null;\n  end loop;\nend;");

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchServer server(argc, argv);
    auto *main = new TfmMain;
    if (!server.logOn(*main->osOracle, "bench_worksheet"))
        return 1;
    main->connUser = server.user;
    try {
        execute(*main->osOracle, QStringLiteral("drop table bench_ws_rows"));
    } catch (const EOracleError &) {
        // no table left by an earlier run
    }
    execute(*main->osOracle, QStringLiteral("create table bench_ws_rows as select g as id, 'name ' || g as name, "
                                            "g * 1.25 as amount from generate_series(1, 1000000) g"));
    auto *ws = new TfmWorkSheet(main);
    ws->show();

    // 1. First rows of 1,000,000.
    {
        double best = 1e300;
        qint64 bestWall = 0;
        for (int round = 0; round < 5; ++round) {
            type(*ws, QStringLiteral("select * from bench_ws_rows"));
            QElapsedTimer wall;
            wall.start();
            const double cpu0 = cpuMs();
            ws->runByKey();
            ws->waitForRun();
            const double cpu = cpuMs() - cpu0;
            if (cpu < best) {
                best = cpu;
                bestWall = wall.elapsed();
            }
        }
        std::printf("1. first %d rows of 1,000,000: %.1f ms client time (%lld ms wall); goal < 50 ms: %s\n",
                    ws->quDynWork->recordCount(), best, bestWall, verdict(best < 50));
    }

    // 2. Break of a 30 s statement.
    {
        type(*ws, kLongLoop);
        ws->runByKey();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QElapsedTimer t;
        t.start();
        ws->spExe->click();
        ws->waitForRun();
        const qint64 ms = t.elapsed();
        std::printf("2. break of a running statement: %lld ms; goal < 1000 ms: %s\n", ms, verdict(ms < 1000));
    }

    // 3. The event loop during a 5 s statement.
    {
        Probe probe;
        type(*ws, kLongLoop);
        ws->runByKey();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ws->spExe->click();
        ws->waitForRun();
        std::printf("3. worst lateness of a 10 ms timer during 5 s: %lld ms; goal <= 50 ms: %s\n", probe.worstLateMs(),
                    verdict(probe.worstLateMs() <= 50));
    }

    // 4. DBMS_OUTPUT.
    {
        type(*ws, QStringLiteral("begin\n  for i in 1..20000 loop\n    dbms_output.put_line('line ' || i);\n  end loop;\n"
                                 "exception when others then null;\nend;"));
        ws->runByKey();
        ws->waitForRun();
        const int shown = ws->meRespSQL->document()->blockCount();
        std::printf("4a. lines shown from a full 100,000-byte buffer: %d (buffer holds about 11,000)\n", shown);

        ws->mmDBMS_Output->trigger(); // off: the run does not set the buffer back to 100,000
        main->osOracle->dbmsOutput().enable(1000000);
        type(*ws, QStringLiteral("begin\n  for i in 1..100000 loop\n    dbms_output.put_line('l' || i);\n  end loop;\nend;"));
        Probe probe;
        QElapsedTimer t;
        t.start();
        ws->runByKey();
        ws->waitForRun();
        const qint64 ms = t.elapsed();
        const int lines = ws->meRespSQL->document()->blockCount();
        std::printf("4b. %d lines from a 1,000,000-byte buffer shown in %lld ms (statement included), worst event-loop "
                    "gap %lld ms; goal < 1000 ms and <= 50 ms: %s\n",
                    lines, ms, probe.worstLateMs(), verdict(lines > 100000 && ms < 1000 && probe.worstLateMs() <= 50));
        if (lines < 100000)
            std::printf("%s\n", qPrintable(ws->meRespError->toPlainText()));
    }

    delete ws;
    execute(*main->osOracle, QStringLiteral("drop table bench_ws_rows"));
    delete main;
    return 0;
}
