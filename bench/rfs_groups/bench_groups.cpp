// Speed of the group prepare's de-duplicating appends: ROWS rows (default 200,000) appended
// into the activities file xgk60ak0.dbf (index "code_060") and the services file xgk62nhc.dbf
// (index "code_060+code_011"), each append after an exact seek of its key as the prepare does,
// against the same appends into the same files without indexes and without seeks.
//
//   bench_groups [ROWS]
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/GroupFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A code of up to 10 characters per row, in no order.
QString codeOf(qint64 row)
{
    return QStringLiteral("C%1").arg((row * 48271) % 2147483647, 9, 36, QLatin1Char('0')).left(10);
}

// Appends the rows into the file, with the index seek before each append when indexed.
double appendRows(const TGroupFileSpec &spec, const QString &folder, int rows, bool indexed)
{
    const QString path = folder + u'/' + spec.file;
    xbase::DbfTable::create(path, spec.fields);
    QElapsedTimer timer;
    timer.start();
    xbase::DbfTable dbf(path, xbase::OpenMode::Exclusive);
    if (indexed)
        dbf.buildIndex(folder + u'/' + spec.indexFile, spec.indexExpression);
    const bool services = spec.indexExpression.contains(u'+');
    for (int row = 0; row < rows; ++row) {
        const QString code = codeOf(row);
        const QString service = QStringLiteral("S%1").arg(row % 97);
        const QString key = services ? PadRightTo(code, 10) + service : code;
        if (indexed && dbf.seek(key))
            continue;
        dbf.append();
        dbf.setText(QStringLiteral("CODE_060"), code);
        if (services)
            dbf.setText(QStringLiteral("CODE_011"), service);
        dbf.setText(QStringLiteral("DATUMIPL"), QStringLiteral("01.01.2021 08:00:00"));
        dbf.setText(QStringLiteral("USER_IPL"), QStringLiteral("TVQ"));
    }
    dbf.close();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    double plain = 0;
    double indexed = 0;
    for (const TGroupFileSpec &spec : groupFileSpecs()) {
        if (spec.file != u"xgk60ak0.dbf" && spec.file != u"xgk62nhc.dbf")
            continue;
        const double p = appendRows(spec, dir.path(), rows, false);
        const double i = appendRows(spec, dir.path(), rows, true);
        std::printf("%s: %d appends %.3f s, with a seek before each into the indexed file %.3f s\n",
                    spec.file.toUtf8().constData(), rows, p, i);
        plain += p;
        indexed += i;
    }
    std::printf("ratio %.2f (goal <= 2.00)\n", indexed / plain);
    return 0;
}
