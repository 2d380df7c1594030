// Speed of the pure work of two admin windows (best and median of 5 rounds each):
//  - the table-length overview of 300 tables x 100 snapshots, detail and summary, shown in a
//    grid (goal under 1 s);
//  - the entries of a 5 MB business-system log (goal under 2 s).
//
//   bench_logviewers
#include "admin/TavrLogWork.h"
#include "admin/ToolJobsWork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kRounds = 5;

void measure(const char *what, double goalMs, const std::function<void()> &round)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        round();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-40s best %8.1f ms  median %8.1f ms  goal %6.0f ms  %s\n", what, times.front(), times[kRounds / 2],
                goalMs, times[kRounds / 2] < goalMs ? "ok" : "MISSED");
}

QList<TDtCountRow> snapshots()
{
    QList<TDtCountRow> rows;
    for (int t = 0; t < 300; ++t)
        for (int s = 1; s <= 100; ++s) {
            const qint64 n = qint64(t) * 1000 + s * (t % 7);
            rows.append({s, QStringLiteral("TABELA_%1").arg(t, 3, 10, QLatin1Char('0')), n, QString::number(n)});
        }
    return rows;
}

void fill(QTableWidget &grid, const QList<TDtOverviewLine> &lines)
{
    grid.clearContents();
    grid.setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells{lines[r].table, lines[r].total, lines[r].weeks, lines[r].newRecords, lines[r].average};
        for (int c = 0; c < 5; ++c)
            grid.setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

QString log5MB()
{
    QString text;
    int n = 0;
    while (text.size() < 5 * 1024 * 1024) {
        text += QStringLiteral("##%1 10:%2:00/UPORABNIK%3/AKCIJA %4\r\n").arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(n % 60, 2, 10, QLatin1Char('0')).arg(n % 50).arg(n);
        for (int d = 0; d < 3; ++d)
            text += QStringLiteral("Opis vrstice %1 vnosa %2 s šumniki čšž\r\n").arg(d).arg(n);
        ++n;
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QList<TDtCountRow> rows = snapshots();
    QTableWidget grid(1, 5);
    measure("overview 300 x 100, detail", 1000, [&] { fill(grid, TToolJobsWork::overview(rows, false, 0)); });
    measure("overview 300 x 100, summary", 1000, [&] { fill(grid, TToolJobsWork::overview(rows, true, 0)); });
    const QString log = log5MB();
    measure("log of 5 MB", 2000, [&] { TTavrLogWork::parse(log, QStringLiteral("05"), QStringLiteral("2010")); });
    return 0;
}
