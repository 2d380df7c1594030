// Speed of the FoxPro table library on a table of 10 character and numeric fields:
//   - reading every field of every record as text, against pgdbf (C) and python3-dbfread;
//   - appending the records, against writing the same bytes with plain buffered writes;
//   - building an index on one field at several sizes (time / n log2 n should stay flat);
//   - exact seeks in that index.
// Usage: bench_xbase [records, default 1000000] [folder, default a temporary one]
#include "platform/xbase/DbfTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

using namespace xbase;

namespace {

const QList<FieldDef> kFields = {
    {"CODE", 'C', 10, 0},  {"NAME", 'C', 30, 0},   {"CITY", 'C', 20, 0},   {"STREET", 'C', 25, 0},
    {"NOTE", 'C', 15, 0},  {"QTY", 'N', 8, 0},     {"PRICE", 'N', 12, 2},  {"WEIGHT", 'N', 10, 3},
    {"YEAR", 'N', 4, 0},   {"ID", 'N', 10, 0},
};

// A unique key per record: a multiplicative permutation of the record numbers.
qint64 keyOf(qint64 i)
{
    return (i * 48271) % 2147483647;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Runs a program with its output thrown away; returns the seconds taken, or -1.
double timeProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return seconds(t);
}

QString pythonWith(const char *module)
{
    for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import %1").arg(QLatin1String(module))});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

// A copy of the table holding only its first `records` records.
void writePrefix(const QByteArray &table, int headerLength, int recordLength, qint64 records, const QString &path)
{
    QByteArray bytes = table.left(headerLength + records * recordLength) + '\x1A';
    const auto n = quint32(records);
    bytes[4] = char(n), bytes[5] = char(n >> 8), bytes[6] = char(n >> 16), bytes[7] = char(n >> 24);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 n = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString path = folder + QStringLiteral("/bench.dbf");
    bool ok = true;
    auto goal = [&](bool met, const char *what) {
        std::printf("  goal %-58s %s\n", what, met ? "met" : "NOT MET");
        ok = ok && met;
    };

    // Values: 4096 rows of texts, a third of them with Slovenian letters.
    QList<QStringList> pool;
    const QStringList names = {"Novak", "Horvat", "Kovačič", "Krajnc", "Zupančič", "Potočnik", "Šuštar", "Žagar"};
    for (int i = 0; i < 4096; ++i)
        pool << QStringList{names[i % names.size()] + QStringLiteral(" d.o.o. %1").arg(i),
                            i % 3 ? QStringLiteral("Ljubljana") : QStringLiteral("Črnomelj"),
                            QStringLiteral("Cesta %1 %2").arg(i % 97).arg(i % 3 ? "maja" : "Žalec"),
                            QStringLiteral("opomba %1").arg(i)};

    std::printf("FoxPro table of %lld records, 10 fields (5 character, 5 numeric) in %s\n", n, qPrintable(folder));

    // Appending.
    QElapsedTimer t;
    t.start();
    DbfTable::create(path, kFields);
    {
        DbfTable table(path, OpenMode::Exclusive);
        for (qint64 i = 1; i <= n; ++i) {
            const QStringList &row = pool[int(i & 4095)];
            table.append();
            table.setInt(0, keyOf(i));
            for (int f = 1; f <= 4; ++f)
                table.setText(f, row[f - 1]);
            table.setInt(5, i % 1000);
            table.setInt(6, i * 3);
            table.setInt(7, i % 77777);
            table.setInt(8, 1990 + i % 35);
            table.setInt(9, i);
        }
    }
    const double append = seconds(t);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    file.close();
    const int recordLength = 1 + 10 + 30 + 20 + 25 + 15 + 8 + 12 + 10 + 4 + 10;
    const int headerLength = int(bytes.size() - 1 - n * recordLength);

    // The same bytes through stdio's buffer, a record at a time.
    const QByteArray plainPath = QFile::encodeName(folder + QStringLiteral("/plain.dbf"));
    t.start();
    {
        FILE *out = std::fopen(plainPath.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(headerLength), out);
        for (qint64 i = 0; i < n; ++i)
            std::fwrite(bytes.constData() + headerLength + i * recordLength, 1, size_t(recordLength), out);
        std::fwrite("\x1A", 1, 1, out);
        std::fclose(out);
    }
    const double plain = seconds(t);
    QFile::remove(QString::fromLocal8Bit(plainPath));

    std::printf("\nAppending %lld records: %.3f s; plain buffered writes of the same %.0f MB: %.3f s (ratio %.2f)\n",
                n, append, bytes.size() / 1e6, plain, append / plain);
    goal(append < 2 * plain, "appending takes less than twice the plain writes");

    // Reading every field of every record.
    t.start();
    qint64 characters = 0;
    {
        DbfTable table(path, OpenMode::Shared);
        for (table.first(); !table.eof(); table.next())
            for (int f = 0; f < 10; ++f)
                characters += table.text(f).size();
    }
    const double read = seconds(t);
    const double pgdbf = timeProgram(QStringLiteral("pgdbf"), {path});
    const QString python = pythonWith("dbfread");
    const double dbfread = python.isEmpty() ? -1
        : timeProgram(python, {QStringLiteral("-c"),
                               QStringLiteral("import dbfread, sys\nfor r in dbfread.DBF(sys.argv[1], encoding='cp1250'): pass"),
                               path});
    std::printf("\nReading every field as text (%lld characters): %.3f s\n", characters, read);
    std::printf("  pgdbf (to SQL, output discarded): %.3f s\n", pgdbf);
    std::printf("  python3-dbfread:                  %.3f s (%.1f times ours)\n", dbfread, dbfread / read);
    goal(pgdbf > 0 && read < pgdbf, "reading is faster than pgdbf");
    goal(dbfread > 0 && dbfread >= 30 * read, "reading is at least 30 times faster than python3-dbfread");

    // Index building at growing sizes, and seeks.
    std::printf("\nBuilding an index on CODE (C 10):\n");
    std::printf("  %10s %10s %22s\n", "records", "seconds", "ns per n log2 n");
    QList<double> perNLogN;
    for (qint64 m : {n / 8, n / 4, n / 2, n}) {
        const QString part = m == n ? path : folder + QStringLiteral("/part%1.dbf").arg(m);
        if (m != n)
            writePrefix(bytes, headerLength, recordLength, m, part);
        DbfTable table(part, OpenMode::Exclusive);
        t.start();
        table.buildIndex(folder + QStringLiteral("/part%1.cdx").arg(m), QStringLiteral("CODE"));
        const double s = seconds(t);
        perNLogN << s * 1e9 / (double(m) * std::log2(double(m)));
        std::printf("  %10lld %10.3f %22.2f\n", m, s, perNLogN.last());
        if (m != n)
            QFile::remove(part);
    }
    goal(perNLogN.last() < 2 * perNLogN.first(), "index time grows as n log n (ratio within 2)");

    DbfTable table(path, OpenMode::Exclusive);
    table.buildIndex(folder + QStringLiteral("/bench.cdx"), QStringLiteral("CODE"));
    QStringList keys;
    const int seeks = 100000;
    for (int i = 0; i < seeks; ++i)
        keys << QString::number(keyOf(1 + qint64(QRandomGenerator::global()->bounded(quint64(n)))));
    t.start();
    int found = 0;
    for (const QString &key : keys)
        found += table.seek(key) ? 1 : 0;
    const double seek = seconds(t) * 1e6 / seeks;
    std::printf("\n%d exact seeks of random keys: %.2f microseconds each (%d found)\n", seeks, seek, found);
    goal(found == seeks && seek < 100, "seeks take microseconds");
    return ok ? 0 : 1;
}
