// The table refresh on the stand-in: the generated block run as the window runs it (worker
// session, pipe read by a timer on the calling thread) against a hand-written PL/SQL loop doing
// the same per-row work, with INSERT ... SELECT of the same rows beside it for scale; first into
// an empty table, then with 1 % of the rows changed, 1 % new and 1 % gone; updates and deletes on.
// While the block runs, a 10 ms probe timer measures how late the calling thread is, and the
// longest gap between progress messages is kept.
//
//     bench_refresh [SERVICE [USER [PASSWORD]]] (ROWS in the environment variable BENCH_ROWS)
#include "BenchServer.h"
#include "admin/RefreshWork.h"
#include "platform/ora/OracleQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

void run(TOracleSession &s, const QString &sql)
{
    TOracleQuery q(&s);
    q.setSql(sql);
    q.execute();
}

double timed(TOracleSession &s, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    run(s, sql);
    s.commit();
    return double(t.elapsed()) / 1000.0;
}

// Resident memory of this process in MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / 1048576.0 : 0;
}

struct Measured {
    double seconds = 0, probeLateMs = 0, progressGapS = 0, memoryMb = 0;
};

Measured refresh(TOracleSession &main, TOracleSession &worker)
{
    TRefreshParams p;
    p.sourceOwner = p.destOwner = QStringLiteral("TAVN");
    p.sourceTable = QStringLiteral("RFB_SRC");
    p.destTable = QStringLiteral("RFB_DST");
    p.keys = {{QStringLiteral("ID"), QStringLiteral("NUMBER")}};
    p.columns = {{QStringLiteral("ID"), QStringLiteral("NUMBER"), false},
                 {QStringLiteral("NAME"), QStringLiteral("VARCHAR2"), true},
                 {QStringLiteral("VAL"), QStringLiteral("NUMBER"), true}};
    p.deleteRows = true;
    p.pipeName = QStringLiteral("REFRESH") + refreshSessionId(&worker);
    const QString text = buildRefreshBlock(p).text;
    TRefreshRun r(&worker, &main);
    Measured m;
    const double memoryBefore = residentMb();
    QElapsedTimer clock, probe, progress;
    QTimer probeTimer;
    probeTimer.setInterval(10);
    QObject::connect(&probeTimer, &QTimer::timeout, [&] {
        m.probeLateMs = std::max(m.probeLateMs, double(probe.restart() - 10));
    });
    QObject::connect(&r, &TRefreshRun::progressed, [&] {
        m.progressGapS = std::max(m.progressGapS, double(progress.restart()) / 1000.0);
    });
    clock.start();
    probe.start();
    progress.start();
    probeTimer.start();
    r.runAndWait(text, p.pipeName);
    probeTimer.stop();
    m.seconds = double(clock.elapsed()) / 1000.0;
    m.memoryMb = residentMb() - memoryBefore;
    if (r.failed())
        std::fprintf(stderr, "bench_refresh: the refresh failed: %s\n", qPrintable(r.errorText()));
    worker.commit();
    return m;
}

const char *const kHandLoop = R"(declare
  cursor cS is select * from rfb_src;
  cursor cD(k number) is select * from rfb_dst where id = k for update;
  rD rfb_dst%ROWTYPE;
  cursor cK(k number) is select id from rfb_src where id = k;
  rK cK%ROWTYPE;
begin
  for rS in cS loop
    open cD(rS.id);
    fetch cD into rD;
    if cD%FOUND then
      if rS.name <> rD.name or rS.val <> rD.val then
        update rfb_dst set name = rS.name, val = rS.val where current of cD;
      end if;
    else
      insert into rfb_dst (id, name, val) values (rS.id, rS.name, rS.val);
    end if;
    close cD;
  end loop;
  for rD2 in (select id from rfb_dst) loop
    open cK(rD2.id);
    fetch cK into rK;
    if cK%NOTFOUND then
      delete rfb_dst where id = rD2.id;
    end if;
    close cK;
  end loop;
end;)";

void report(const char *what, const Measured &m, double hand, double insertSelect)
{
    std::printf("%s: refresh %.2f s, hand loop %.2f s (ratio %.2f, goal <= 2.00), INSERT ... SELECT %.2f s\n", what,
                m.seconds, hand, hand > 0 ? m.seconds / hand : 0.0, insertSelect);
    std::printf("%s: longest progress gap %.2f s (goal <= 2), probe timer late %.0f ms at most (goal <= 100), "
                "memory grew %.1f MB (goal < 50)\n",
                what, m.progressGapS, m.probeLateMs, m.memoryMb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    const int rows = qEnvironmentVariableIsSet("BENCH_ROWS") ? qEnvironmentVariableIntValue("BENCH_ROWS") : 1000000;
    TOracleSession main, worker;
    worker.setThreadSafe(true);
    if (!server.logOn(main, "bench_refresh") || !server.logOn(worker, "bench_refresh"))
        return 1;
    try {
        for (const char *t : {"RFB_SRC", "RFB_DST", "RFB_COPY"}) {
            try {
                run(main, QStringLiteral("drop table %1").arg(QString::fromLatin1(t)));
            } catch (const EOracleError &) {
                // not there yet
            }
            run(main, QStringLiteral("create table %1 (id number(10) primary key, name varchar2(40), val number)")
                          .arg(QString::fromLatin1(t)));
        }
        timed(main, QStringLiteral("begin for i in 1..%1 loop insert into rfb_src values (i, 'name ' || i, i); end loop; end;")
                        .arg(rows));
        std::printf("bench_refresh: %d rows\n", rows);

        const double copyEmpty = timed(main, QStringLiteral("insert into rfb_copy select * from rfb_src"));
        const Measured empty = refresh(main, worker);
        run(main, QStringLiteral("truncate table rfb_dst"));
        const double handEmpty = timed(main, QString::fromUtf8(kHandLoop));
        report("into an empty table", empty, handEmpty, copyEmpty);

        // 1 % changed, 1 % new (gone from the destination), 1 % gone (extra in the destination).
        auto prepare = [&] {
            run(main, QStringLiteral("truncate table rfb_dst"));
            run(main, QStringLiteral("insert into rfb_dst select * from rfb_src where mod(id, 100) <> 1"));
            run(main, QStringLiteral("update rfb_dst set val = val + 1 where mod(id, 100) = 2"));
            run(main, QStringLiteral("insert into rfb_dst select id + %1, name, val from rfb_src where mod(id, 100) = 3").arg(rows));
            main.commit();
        };
        prepare();
        const Measured changed = refresh(main, worker);
        prepare();
        const double handChanged = timed(main, QString::fromUtf8(kHandLoop));
        run(main, QStringLiteral("truncate table rfb_copy"));
        const double copyChanged = timed(main, QStringLiteral("insert into rfb_copy select * from rfb_src"));
        report("1 % changed, new and gone", changed, handChanged, copyChanged);
    } catch (const EOracleError &e) {
        std::fprintf(stderr, "bench_refresh: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
