// Speed and memory of the query-backed dataset on a running stand-in server:
//   1. opening a query shows its first page in the same client time whatever the row count
//      (10,000, 100,000 and 1,000,000 rows; goal under 50 ms);
//   2. scrolling page by page to the end of 1,000,000 rows (reading every field of every row,
//      as a grid does), against the access layer's raw fetch of the same rows (TOracleQuery
//      reading every field; goal at least 70%); best of 5 rounds each;
//   3. the memory the dataset holds per row of 5 short columns (goal under 300 bytes).
//
//   bench_dataset [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void run(TOracleSession &s, const QString &sql)
{
    TOracleQuery q(&s);
    q.setSql(sql);
    q.execute();
}

const int kRows = 1000000;
const int kPage = 100;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TOracleSession session;
    if (!BenchServer(argc, argv).logOn(session, "bench_dataset"))
        return 1;
    try {
        run(session, QStringLiteral("drop table bench_ds_rows"));
    } catch (const EOracleError &) {
        // no table left by an earlier run
    }
    // The rows are made on the stand-in server, with its series function.
    run(session, QStringLiteral("create table bench_ds_rows as select g as id, 'name ' || g as name, "
                                "g * 1.25 as amount, 'C' || mod(g, 1000) as code, 'Y' as flag "
                                "from generate_series(1, %1) g").arg(kRows));
    run(session, QStringLiteral("alter table bench_ds_rows add primary key (id)"));

    // 1. Opening: the first page, whatever the row count.
    std::printf("open and show the first page (%d rows a page):\n", kPage);
    const QString byKey = QStringLiteral("select rowid, b.* from bench_ds_rows b where id <= :n order by id");
    // Sorted on a column without an index: the server sorts every row before the first.
    const QString sorted = QStringLiteral("select rowid, b.* from bench_ds_rows b where id <= :n order by name desc");
    for (const QString &query : {byKey, sorted})
    for (int rows : {10000, 100000, kRows}) {
        double bestCpu = 1e300, bestWall = 1e300;
        for (int round = 0; round < 5; ++round) {
            TOracleDataSet ds(&session);
            ds.setReadBuffer(kPage);
            ds.setSql(query);
            ds.declareVariable(QStringLiteral("n"), otInteger);
            ds.setVariable(QStringLiteral("n"), rows);
            QElapsedTimer wall;
            wall.start();
            const double c0 = cpuMs();
            ds.open();
            for (int r = 0; r < ds.recordCount(); ++r)
                for (int c = 0; c < ds.fieldCount(); ++c)
                    (void)ds.text(r, c);
            bestCpu = std::min(bestCpu, cpuMs() - c0);
            bestWall = std::min(bestWall, double(wall.nsecsElapsed()) / 1e6);
        }
        std::printf("  %-9s %8d rows: client %.2f ms, wall %.2f ms (goal: client < 50 ms)\n",
                    query == byKey ? "by key," : "sorted,", rows, bestCpu, bestWall);
    }

    // 2. Scrolling to the end against the raw fetch of the access layer.
    const QString all = QStringLiteral("select b.* from bench_ds_rows b");
    double rawBest = 1e300, dsBest = 1e300;
    size_t perRow = 0;
    for (int round = 0; round < 5; ++round) {
        {
            QElapsedTimer t;
            t.start();
            TOracleQuery q(&session);
            q.setSql(all);
            q.execute();
            size_t chars = 0;
            for (; !q.eof(); q.next())
                for (int c = 0; c < 5; ++c)
                    chars += size_t(q.field(c).size());
            rawBest = std::min(rawBest, double(t.nsecsElapsed()) / 1e9);
            if (chars == 0)
                std::printf("no rows\n");
        }
        {
            const size_t heap0 = heapInUse();
            TOracleDataSet ds(&session);
            ds.setReadBuffer(kPage);
            ds.setSql(all);
            QElapsedTimer t;
            t.start();
            ds.open();
            size_t chars = 0;
            int shown = 0;
            for (;;) {
                // What a grid reads of the rows it scrolls past.
                for (; shown < ds.recordCount(); ++shown)
                    for (int c = 0; c < 5; ++c)
                        chars += size_t(ds.text(shown, c).size());
                if (!ds.canFetchMore())
                    break;
                ds.fetchMore();
            }
            dsBest = std::min(dsBest, double(t.nsecsElapsed()) / 1e9);
            if (ds.recordCount() != kRows || chars == 0)
                std::printf("dataset read %d rows\n", ds.recordCount());
            perRow = (heapInUse() - heap0) / size_t(kRows);
        }
    }
    std::printf("scroll to the end of %d rows: raw fetch %.0f rows/s, dataset %.0f rows/s, %.0f%% (goal >= 70%%)\n",
                kRows, kRows / rawBest, kRows / dsBest, 100.0 * rawBest / dsBest);
    std::printf("memory per cached row of 5 short columns: %zu bytes (goal < 300)\n", perRow);
    run(session, QStringLiteral("drop table bench_ds_rows"));
    return 0;
}
