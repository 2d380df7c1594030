// Speed of the Oracle access layer on a running stand-in server, against raw libpq in the
// same run: a trivial statement, fetching 200,000 rows of 5 columns, and the translation of
// a typical statement by the dialect adapter.
//
//   bench_ora [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/pg/DialectAdapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <ctime>
#include <libpq-fe.h>

namespace {

struct Raw {
    PGconn *conn;
    PGresult *exec(const char *sql)
    {
        PGresult *r = PQexec(conn, sql);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "bench_ora: %s", PQerrorMessage(conn));
            std::exit(1);
        }
        return r;
    }
};

// The adapter's view of the catalogue with everything it asks already known.
class CachedCatalog : public ora::pg::Catalog {
public:
    bool isSchema(const QString &s) override { return s == u"tavn" || s == u"tavr_util"; }
    bool isPackage(const QString &, const QString &p) override { return p == u"pcktavrlog"; }
    char routineKind(const QString &, const QString &) override { return 'f'; }
};

// Wall-clock and this process's CPU time, in microseconds. On a busy machine the wall clock of
// a round trip varies a lot; the CPU time shows what the layer itself adds.
struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0;
    static double cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    }
    void start()
    {
        wall.start();
        cpu0 = cpuNow();
    }
    double wallUs() const { return double(wall.nsecsElapsed()) / 1e3; }
    double cpuUs() const { return cpuNow() - cpu0; }
};

struct Sample {
    double wall = 1e300;
    double cpu = 1e300;
    void keepBest(const Sample &s)
    {
        wall = std::min(wall, s.wall);
        cpu = std::min(cpu, s.cpu);
    }
};

double best(int rounds, const std::function<double()> &f)
{
    double b = 1e300;
    for (int i = 0; i < rounds; ++i)
        b = std::min(b, f());
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);

    const QByteArray info =
        QStringLiteral("service=%1 user=%2 password=%3").arg(server.service, server.user, server.password).toUtf8();
    Raw raw{PQconnectdb(info.constData())};
    if (PQstatus(raw.conn) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_ora: %s", PQerrorMessage(raw.conn));
        return 1;
    }
    TOracleSession session;
    if (!server.logOn(session, "bench_ora"))
        return 1;

    // 1. A trivial statement.
    const int n = 5000;
    auto rawTrivialOnce = [&] {
        Clock t;
        t.start();
        for (int i = 0; i < n; ++i) {
            PGresult *r = raw.exec("select 1 from dual");
            volatile char c = *PQgetvalue(r, 0, 0);
            (void)c;
            PQclear(r);
        }
        return Sample{t.wallUs() / n, t.cpuUs() / n};
    };
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select 1 from dual"));
    auto layerTrivialOnce = [&] {
        Clock t;
        t.start();
        for (int i = 0; i < n; ++i) {
            q.execute();
            volatile qsizetype c = q.field(0).size();
            (void)c;
        }
        return Sample{t.wallUs() / n, t.cpuUs() / n};
    };
    Sample rawTrivial, layerTrivial;
    for (int i = 0; i < 5; ++i) {
        rawTrivial.keepBest(rawTrivialOnce());
        layerTrivial.keepBest(layerTrivialOnce());
    }
    std::printf("trivial statement: raw libpq %.1f us, layer %.1f us, ratio %.2f (goal <= 1.30); "
                "client CPU %.1f us and %.1f us\n",
                rawTrivial.wall, layerTrivial.wall, layerTrivial.wall / rawTrivial.wall, rawTrivial.cpu,
                layerTrivial.cpu);

    // 2. 200,000 rows of 5 columns.
    PQclear(raw.exec("drop table if exists bench_rows"));
    PQclear(raw.exec("create table bench_rows as select g as id, 'name ' || g as name, g * 1.25 as amount, "
                     "timestamp '2020-01-01' + g * interval '1 minute' as d, rpad('x', 20, 'y') as note "
                     "from generate_series(1, 200000) g"));
    const char *rowsSql = "select id, name, amount, d, note from bench_rows";
    auto rawRowsOnce = [&] {
        QElapsedTimer t;
        t.start();
        PGresult *r = raw.exec(rowsSql);
        size_t total = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < 5; ++c)
                total += std::strlen(PQgetvalue(r, row, c));
        PQclear(r);
        volatile size_t sink = total;
        (void)sink;
        return 200000.0 / (double(t.nsecsElapsed()) / 1e9);
    };
    TOracleQuery rows(&session);
    rows.setSql(QString::fromLatin1(rowsSql));
    auto layerRowsOnce = [&] {
        QElapsedTimer t;
        t.start();
        rows.execute();
        qsizetype total = 0;
        for (; !rows.eof(); rows.next())
            for (int c = 0; c < 5; ++c)
                total += rows.field(c).size();
        rows.close();
        volatile qsizetype sink = total;
        (void)sink;
        return 200000.0 / (double(t.nsecsElapsed()) / 1e9);
    };
    // Alternately, so that a busy machine slows both alike; the best of each counts.
    double rawRows = 0, layerRows = 0;
    for (int i = 0; i < 7; ++i) {
        rawRows = std::max(rawRows, rawRowsOnce());
        layerRows = std::max(layerRows, layerRowsOnce());
    }
    PQclear(raw.exec("drop table bench_rows"));
    std::printf("200,000 rows x 5 columns: raw libpq %.0f rows/s, layer %.0f rows/s, %.0f%% (goal >= 70%%)\n", rawRows,
                layerRows, 100.0 * layerRows / rawRows);

    // 3. Translating a typical statement.
    const QString typical = QStringLiteral(
        "select o.owner, o.object_name, o.object_type, to_char(o.last_ddl_time,'DD.MM.YYYY HH24:MI:SS') cas, "
        "nvl(s.status,'') status from all_objects o, (select owner, name, max(line) status from all_source "
        "group by owner, name) where o.owner = :lastnik and o.object_name like :ime || '%' and o.object_type <> 'X' "
        "minus select 1 from dual");
    CachedCatalog catalog;
    ora::pg::DialectAdapter adapter;
    const int m = 20000;
    const double perTranslate = best(5, [&] {
        QElapsedTimer t;
        t.start();
        qsizetype total = 0;
        for (int i = 0; i < m; ++i)
            total += adapter.translate(typical, catalog).sql.size();
        volatile qsizetype sink = total;
        (void)sink;
        return double(t.nsecsElapsed()) / m / 1000.0;
    });
    std::printf("translating a %lld-character statement: %.1f us (goal < 20 us)\n", qlonglong(typical.size()),
                perTranslate);
    PQfinish(raw.conn);
    return 0;
}
