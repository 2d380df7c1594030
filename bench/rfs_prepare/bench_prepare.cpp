// Speed and memory of the general-table prepare of tavr_rfs on a running stand-in server: a
// table of ROWS rows and 10 columns (default 1,000,000) exported into its DBF file, against a
// raw libpq fetch of the same query plus buffered writes of records of the same layout.
//
//   bench_prepare [ROWS [SERVICE [USER [PASSWORD]]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "platform/win/LocalTimeZone.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfPrepare.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <libpq-fe.h>
#include <sys/resource.h>

namespace {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool exec(PGconn *conn, const char *sql)
{
    PGresult *r = PQexec(conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "bench_prepare: %s", PQerrorMessage(conn));
    PQclear(r);
    return ok;
}

// The raw reference: the rows fetched by libpq and written as fixed-width records through a
// buffered file, as many bytes as the DBF holds.
double rawExport(PGconn *conn, const QList<xbase::FieldDef> &fields, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    PGresult *r = PQexec(conn, "select * from tavn.bench_general");
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::vector<char> record;
    for (int row = 0; row < PQntuples(r); ++row) {
        record.assign(1, '*');
        for (int c = 0; c < PQnfields(r); ++c) {
            const int width = fields.at(c + 1).width;
            const char *v = PQgetvalue(r, row, c);
            const size_t n = std::min<size_t>(std::strlen(v), size_t(width));
            record.insert(record.end(), v, v + n);
            record.insert(record.end(), size_t(width) - n, ' ');
        }
        std::fwrite(record.data(), 1, record.size(), out);
    }
    std::fclose(out);
    PQclear(r);
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    win::readLocalTimeZoneOnce(); // as the program does at its start
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QApplication app(argc, argv);
    const BenchServer server(argc - 1, argv + 1);
    const QByteArray info =
        QStringLiteral("service=%1 user=%2 password=%3").arg(server.service, server.user, server.password).toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_prepare: %s", PQerrorMessage(conn));
        return 1;
    }
    TRfsContext ctx;
    if (!server.logOn(ctx.osOracle, "bench_prepare"))
        return 1;
    ctx.logonUser = server.user;
    ctx.batch = true;
    QTemporaryDir dir;
    ctx.dataFolder = dir.path() + u'/';

    exec(conn, "drop table if exists tavn.bench_general");
    const QByteArray create =
        "create table tavn.bench_general as select g::numeric(10) as id, ('naziv ' || g)::varchar(30) as naziv, "
        "('opis čšž ' || g)::varchar(60) as opis, (g % 1000)::numeric(6) as skupina, (g * 1.25)::numeric(12,2) as "
        "znesek, (g % 7)::numeric(3) as tip, ('K' || g % 100)::varchar(10) as koda, "
        "(timestamp '2020-01-01' + g * interval '1 minute')::timestamp(0) as datumipl, 'TVQ'::varchar(10) as user_ipl, "
        "'1'::varchar(1) as stat from generate_series(1, " +
        QByteArray::number(rows) + ") g";
    if (!exec(conn, create.constData()) || !exec(conn, "analyze tavn.bench_general"))
        return 1;

    if (!CreateDbfFromOracleTable(ctx, QStringLiteral("TAVN"), QStringLiteral("BENCH_GENERAL")))
        return 1;
    const QList<xbase::FieldDef> fields =
        xbase::DbfTable(dir.filePath(QStringLiteral("BENCH_GENERAL.dbf")), xbase::OpenMode::Shared).fields();
    TRfsStructure structure;
    structure.table = QStringLiteral("TAVN.BENCH_GENERAL");
    for (int i = 1; i < fields.size(); ++i)
        structure.columns.append({fields[i].name, false, i == 8 ? QStringLiteral("DATE") : QStringLiteral("VARCHAR2"),
                                  fields[i].width, 0, 1, QString(), QString()});

    // Ours first, so that the peak after it is its own; the raw reference holds the whole result.
    const long before = peakKb();
    QElapsedTimer timer;
    timer.start();
    QString filter;
    if (!PrepareGeneralTable(ctx, structure, dir.filePath(QStringLiteral("BENCH_GENERAL.str")), filter, false))
        return 1;
    const double ours = double(timer.nsecsElapsed()) / 1e9;
    const long afterOurs = peakKb();
    const double raw = rawExport(conn, fields, dir.filePath(QStringLiteral("raw.bin")));
    const long afterRaw = peakKb();
    exec(conn, "drop table tavn.bench_general");
    PQfinish(conn);

    std::printf("%d rows x 10 columns: raw libpq + buffered writes %.2f s (peak +%ld MB), "
                "PrepareGeneralTable %.2f s (peak +%ld MB), ratio %.2f (goal <= 2.00)\n",
                rows, raw, (afterRaw - afterOurs) / 1024, ours, (afterOurs - before) / 1024, ours / raw);
    return 0;
}
