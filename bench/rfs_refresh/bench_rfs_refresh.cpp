// Speed of the general-table refresh of tavr_rfs on a running stand-in server: a DBF file of
// ROWS new rows (default 1,000,000) brought into an empty table, each row looked up by its key,
// inserted and committed, against a raw libpq loop sending the same lookup, insert and commit
// per row as prepared statements, and for scale a COPY of the same rows.
//
//   bench_rfs_refresh [ROWS [SERVICE [USER [PASSWORD]]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/GeneralRefresh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sys/resource.h>

namespace {

// The processor time of this program so far, in seconds.
double cpuSeconds()
{
    // RUSAGE_SELF covers every thread of this process, both user and system time, but neither
    // waiting nor the work of the server process. A single value means little; main takes the
    // difference of two calls.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The SQL in rawLoop, copyLoad and count spells this name out again, and structure.table in main
// holds it in upper case, so a new name must be changed in all of these places.
const char *const kTable = "tavn.bench_refresh";

// Commands and queries both count as success. The message is read from the connection and the
// result is cleared on either path.
bool exec(PGconn *conn, const QByteArray &sql)
{
    PGresult *r = PQexec(conn, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "bench_rfs_refresh: %s", PQerrorMessage(conn));
    PQclear(r);
    return ok;
}

// Dropping and creating the table anew gives each of the three measurements the same start, with
// no dead rows or grown index left by the one before. The && chain stops at the first statement
// that fails. The role name is quoted because PostgreSQL would otherwise fold it to lower case.
bool emptyTable(PGconn *conn)
{
    return exec(conn, QByteArray("drop table if exists ") + kTable)
           && exec(conn, QByteArray("create table ") + kTable
                             + " (id numeric(10) primary key, naziv varchar(30), opis varchar(60), "
                               "znesek numeric(12,2), datumipl timestamp(0))")
           && exec(conn, QByteArray("alter table ") + kTable + " owner to \"TAVN\"");
}

// The DBF file of the rows: POPRAVI "*" and the five columns as the prepare writes them.
void writeDbf(const QString &path, int rows)
{
    // The order of these fields matters: the readers fetch columns 1 to 5 by number, and POPRAVI
    // is column 0.
    xbase::DbfTable::create(path, {{"POPRAVI", 'C', 1, 0}, {"ID", 'C', 10, 0}, {"NAZIV", 'C', 30, 0},
                                   {"OPIS", 'C', 60, 0}, {"ZNESEK", 'C', 13, 0}, {"DATUMIPL", 'C', 19, 0}});
    xbase::DbfTable t(path, xbase::OpenMode::Exclusive);
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    // Row 3, for example, becomes ID 3, ZNESEK 3.75 and DATUMIPL 01.01.2020 00:03:00. The 60LL
    // makes the seconds 64-bit, as an int product would overflow above about 35.7 million rows.
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.setText(0, QStringLiteral("*"));
        t.setText(1, QString::number(i));
        t.setText(2, QStringLiteral("naziv %1").arg(i));
        t.setText(3, QStringLiteral("opis čšž %1").arg(i));
        t.setText(4, QString::number(i * 1.25, 'f', 2));
        t.setText(5, start.addSecs(i * 60LL).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    }
    t.close();
}

// The same rows read from the DBF file and sent by libpq: a prepared lookup, insert and commit
// per row.
double rawLoop(PGconn *conn, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    // Prepared names last as long as the connection, so this function can run only once on a given
    // one. With no types passed, the server infers them from the columns and from to_timestamp.
    PQclear(PQprepare(conn, "find", "select * from tavn.bench_refresh where id=$1", 1, nullptr));
    PQclear(PQprepare(conn, "insert",
                      "insert into tavn.bench_refresh (id,naziv,opis,znesek,datumipl) values "
                      "($1,$2,$3,$4,to_timestamp($5,'DD.MM.YYYY HH24:MI:SS'))",
                      5, nullptr));
    xbase::DbfTable t(path, xbase::OpenMode::Shared);
    for (t.first(); !t.eof(); t.next()) {
        QByteArray values[5];
        for (int c = 0; c < 5; ++c)
            values[c] = t.text(c + 1).toUtf8();
        // The pointers lead into the byte arrays of values, which must therefore stay alive and
        // unchanged until both statements of this row are sent.
        const char *params[5];
        for (int c = 0; c < 5; ++c)
            params[c] = values[c].constData();
        // Only params[0], the ID, is used here. Null lengths and formats mean zero-terminated text
        // parameters.
        PQclear(PQexecPrepared(conn, "find", 1, params, nullptr, nullptr, 0));
        // Begin and commit around the single insert give each row its own transaction, so a row
        // costs four round trips with the lookup.
        PQclear(PQexec(conn, "begin"));
        PQclear(PQexecPrepared(conn, "insert", 5, params, nullptr, nullptr, 0));
        PQclear(PQexec(conn, "commit"));
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// The same rows by COPY in one transaction.
double copyLoad(PGconn *conn, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    PQclear(PQexec(conn, "copy tavn.bench_refresh (id,naziv,opis,znesek,datumipl) from stdin"));
    xbase::DbfTable t(path, xbase::OpenMode::Shared);
    QByteArray line;
    for (t.first(); !t.eof(); t.next()) {
        line.clear();
        // COPY text format wants tabs between columns and a newline after the last. The date is
        // turned into ISO form because COPY cannot call to_timestamp. The values hold no tab,
        // newline or backslash, so they need no escaping.
        for (int c = 1; c <= 5; ++c) {
            const QString v = c == 5 ? QDateTime::fromString(t.text(c), QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     : t.text(c);
            line += v.toUtf8() + (c == 5 ? '\n' : '\t');
        }
        PQputCopyData(conn, line.constData(), int(line.size()));
    }
    // A null message ends the copy normally; a text here would make it fail. Waiting for the
    // result keeps the server's completion of the copy within the measured time.
    PQputCopyEnd(conn, nullptr);
    PQclear(PQgetResult(conn));
    return double(timer.nsecsElapsed()) / 1e9;
}

QString count(PGconn *conn)
{
    PGresult *r = PQexec(conn, "select count(*) from tavn.bench_refresh");
    const QString n = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QApplication app(argc, argv);
    // Shifting by one puts ROWS in the place of the program name, so SERVICE becomes the first
    // argument that BenchServer sees.
    const BenchServer server(argc - 1, argv + 1);
    const QByteArray info =
        QStringLiteral("service=%1 user=%2 password=%3").arg(server.service, server.user, server.password).toUtf8();
    // This connection serves the raw loop, the COPY, the table set-up and the counts, while the
    // refresh gets the separate session in ctx. The count after the refresh therefore sees only
    // rows that were committed.
    PGconn *conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_rfs_refresh: %s", PQerrorMessage(conn));
        return 1;
    }
    TRfsContext ctx;
    if (!server.logOn(ctx.osOracle, "bench_rfs_refresh"))
        return 1;
    ctx.logonUser = server.user;
    ctx.batch = true;
    QTemporaryDir dir;
    ctx.dataFolder = dir.path() + u'/';
    ctx.logFolder = dir.path() + u'/';
    const QString dbf = dir.filePath(QStringLiteral("BENCH_REFRESH.dbf"));
    writeDbf(dbf, rows);

    TRfsStructure structure;
    structure.table = QStringLiteral("TAVN.BENCH_REFRESH");
    structure.keys = {{QStringLiteral("ID"), QStringLiteral("INTEGER")}};
    // The sixth value of each entry is a running start position built from the DBF widths without
    // POPRAVI: 1, 1+10=11, 11+30=41, 41+60=101, 101+13=114. A changed width in writeDbf moves all
    // the later ones.
    structure.columns = {{QStringLiteral("ID"), false, QStringLiteral("INTEGER"), 10, 0, 1, {}, {}},
                         {QStringLiteral("NAZIV"), true, QStringLiteral("VARCHAR2"), 30, 0, 11, {}, {}},
                         {QStringLiteral("OPIS"), true, QStringLiteral("VARCHAR2"), 60, 0, 41, {}, {}},
                         {QStringLiteral("ZNESEK"), true, QStringLiteral("NUMBER"), 13, 2, 101, {}, {}},
                         {QStringLiteral("DATUMIPL"), true, QStringLiteral("DATE"), 19, 0, 114, {}, {}}};

    if (!emptyTable(conn))
        return 1;
    const double rawCpuBefore = cpuSeconds();
    const double raw = rawLoop(conn, dbf);
    const double rawCpu = cpuSeconds() - rawCpuBefore;
    const QString rawRows = count(conn);

    if (!emptyTable(conn))
        return 1;
    QElapsedTimer timer;
    timer.start();
    const double ourCpuBefore = cpuSeconds();
    TGeneralCounters counters;
    // This program writes no .str file under that path; the description of the table is handed
    // over ready in structure. The path shares its folder and base name with the DBF file.
    RefreshGeneralTable(ctx, structure, dir.filePath(QStringLiteral("BENCH_REFRESH.str")), {}, &counters);
    const double ours = double(timer.nsecsElapsed()) / 1e9;
    const double ourCpu = cpuSeconds() - ourCpuBefore;
    const QString ourRows = count(conn);

    if (!emptyTable(conn))
        return 1;
    const double copy = copyLoad(conn, dbf);
    const QString copyRows = count(conn);
    exec(conn, QByteArray("drop table ") + kTable);
    PQfinish(conn);

    // Speed is raw time over refresh time: 60 s raw against 100 s gives 60%. The goal is only
    // printed, and the exit code does not depend on it.
    std::printf("%d new rows: raw libpq lookup+insert+commit %.2f s (%s rows, client processor %.2f s), "
                "RefreshGeneralTable %.2f s (%s rows, %d errors, client processor %.2f s), speed %.0f%% of raw "
                "(goal >= 50%%); COPY %.2f s (%s rows)\n",
                rows, raw, qPrintable(rawRows), rawCpu, ours, qPrintable(ourRows), counters.errors, ourCpu,
                100.0 * raw / ours, copy, qPrintable(copyRows));
    return 0;
}
