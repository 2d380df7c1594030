// The system check offscreen on a running stand-in server, against its goals: the report over
// 300 extra tables of 1,000 rows each is written in under 10 s while the window's event loop
// never stalls for more than 100 ms, and the search for SHRANI.HST among 50,000 files of a
// folder tree takes under 5 s.
//
//   bench_syscheck [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "admin/sysCheck.h"
#include "admin/sysCheckWork.h"
#include "platform/ora/OracleQuery.h"
#include "shell/Main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kTables = 300;
constexpr int kRows = 1000;
constexpr int kFiles = 50000;

// A failing statement throws EOracleError, which dropTables catches and createTables lets through.
void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

// Pads the number to three digits, so 7 gives bench_sc_007.
QString tableName(int i)
{
    return QStringLiteral("bench_sc_%1").arg(i, 3, 10, QLatin1Char('0'));
}

void dropTables(TOracleSession &session)
{
    for (int i = 0; i < kTables; ++i) {
        // Each drop has its own try, so a table that does not exist, as on a first run, does not
        // keep the others from being dropped.
        try {
            run(session, QStringLiteral("drop table ") + tableName(i));
        } catch (const EOracleError &) {
        }
    }
}

void createTables(TOracleSession &session)
{
    // Clears what an interrupted earlier run may have left, since the creates would fail on
    // existing names.
    dropTables(session);
    run(session, QStringLiteral("create table %1 (id number(10), note varchar2(40))").arg(tableName(0)));
    run(session, QStringLiteral("begin for i in 1..%1 loop insert into %2 values (i, 'row ' || i); end loop; end;")
                     .arg(kRows)
                     .arg(tableName(0)));
    // Only table 0 is filled row by row, in one block on the server; the other 299 are copied from
    // it.
    for (int i = 1; i < kTables; ++i)
        run(session, QStringLiteral("create table %1 as select * from %2").arg(tableName(i), tableName(0)));
    session.commit();
}

// The longest time the event loop went without running a 10 ms timer while the check ran.
qint64 reportWithStallWatch(TfmSysCheck &window, qint64 &elapsed)
{
    QElapsedTimer sinceTick, wall;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the time since the last tick and begins the next span in one step. The
        // 10 ms interval is included, so a smooth loop yields about 10, not 0.
        longest = std::max(longest, sinceTick.restart());
    });
    sinceTick.start();
    tick.start();
    wall.start();
    window.runAndWait();
    elapsed = wall.elapsed();
    return longest;
}

qint64 searchFiles()
{
    QTemporaryDir root;
    for (int i = 0; i < kFiles; ++i) {
        // Gives 50 folders of 20 subfolders with 50 files each: file 1234 goes to f1/g4, as
        // 1234/50 is 24 and 24 % 20 is 4.
        const QString folder = root.path() + QStringLiteral("/f%1/g%2").arg(i / 1000).arg(i / 50 % 20);
        // The folder changes only at every 50th file, so it is made just then.
        if (i % 50 == 0)
            QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/file%1.dat").arg(i));
        f.open(QIODevice::WriteOnly);
    }
    QDir().mkpath(root.path() + QStringLiteral("/f7/backup"));
    QFile(root.path() + QStringLiteral("/f7/backup/SHRANI.HST")).open(QIODevice::WriteOnly);
    // Started after the tree is built, so only the search is timed.
    QElapsedTimer wall;
    wall.start();
    const qsizetype found = TSystemCheck::findBackupHistories({root.path()}).size();
    const qint64 ms = wall.elapsed();
    std::printf("search of %d files: %lld ms, %lld found\n", kFiles, ms, static_cast<long long>(found));
    // Anything but exactly one hit returns -1, which main treats as a missed goal however fast the
    // search was.
    return found == 1 ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept, so the windows can be shown on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchServer server(argc, argv);
    auto *main = new TfmMain;
    if (!server.logOn(*main->osOracle, "bench_syscheck"))
        return 1;
    main->connUser = server.user;
    createTables(*main->osOracle);
    QTemporaryDir out;
    auto *window = new TfmSysCheck(main);
    window->work().setBackupRoots({out.path()});
    window->edShrani->setText(out.filePath(QStringLiteral("SI1")));
    window->edShraniSHR->setText(out.filePath(QStringLiteral("SH1")));
    window->show();
    qint64 elapsed = 0;
    const qint64 stall = reportWithStallWatch(*window, elapsed);
    QFile report(window->siFile);
    report.open(QIODevice::ReadOnly);
    // Counts the row-count cells in the report text by their spacing. Other tables whose number
    // begins with 1000 match as well, which is why the test below asks for at least kTables.
    const qsizetype counted = QString::fromUtf8(report.readAll()).count(QStringLiteral("     \t\t\t%1").arg(kRows));
    std::printf("%lld tables of %d rows counted%s%s\n", static_cast<long long>(counted), kRows,
                window->lastError.isEmpty() ? "" : "; error: ", qPrintable(window->lastError));
    const bool reportOk =
        window->lastError.isEmpty() && counted >= kTables && elapsed < 10000 && stall <= 100;
    std::printf("report over %d extra tables of %d rows: %lld ms, longest stall %lld ms; goal < 10000 ms, "
                "stall <= 100 ms: %s\n",
                kTables, kRows, elapsed, stall, reportOk ? "ok" : "MISSED");
    // The window goes before main, which it was built on, and main goes last because dropTables
    // still needs its session.
    delete window;
    dropTables(*main->osOracle);
    delete main;
    const qint64 search = searchFiles();
    const bool searchOk = search >= 0 && search < 5000;
    std::printf("goal < 5000 ms: %s\n", searchOk ? "ok" : "MISSED");
    // The exit code is 0 only when both goals were met, so a calling script can tell.
    return reportOk && searchOk ? 0 : 1;
}
