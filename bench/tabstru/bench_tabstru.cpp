// Speed of the references tree of an owner of 300 tables and 600 foreign keys (goal under
// 3 s): table i references tables i-1 and i-2 (the first two the last ones), so the tree of
// the last table reaches every table. The tables are made in the user's schema, measured
// for the references and the dependencies trees (best and median of 5 rounds, each with a
// new builder, so the dictionary is read every round), and dropped again.
//
//   bench_tabstru [SERVICE [USER [PASSWORD]]]
#include "BenchServer.h"
#include "devtools/tabStruRefs.h"
#include "platform/ora/OracleQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kRounds = 5;
const int kTables = 300;

QString tableName(int i) { return QStringLiteral("BREF_%1").arg(i, 3, 10, QLatin1Char('0')); }

void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

void dropTables(TOracleSession &session)
{
    for (int i = kTables - 1; i >= 0; --i) {
        try {
            run(session, QStringLiteral("drop table %1 cascade constraints").arg(tableName(i)));
        } catch (const EOracleError &) {
        }
    }
}

void createTables(TOracleSession &session)
{
    for (int i = 0; i < kTables; ++i)
        run(session, QStringLiteral("create table %1 (id number constraint %1_PK primary key, a number, b number)")
                         .arg(tableName(i)));
    for (int i = 0; i < kTables; ++i)
        for (int back : {1, 2}) {
            const int parent = (i - back + kTables) % kTables;
            run(session, QStringLiteral("alter table %1 add constraint %1_FK%2 foreign key (%3) references %4")
                             .arg(tableName(i))
                             .arg(back)
                             .arg(back == 1 ? QStringLiteral("a") : QStringLiteral("b"), tableName(parent)));
        }
}

int count(const QList<TTreeNode> &nodes)
{
    int n = int(nodes.size());
    for (const TTreeNode &node : nodes)
        n += count(node.children);
    return n;
}

void measure(const char *what, const std::function<int()> &build)
{
    std::vector<qint64> ms;
    int nodes = 0;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        nodes = build();
        ms.push_back(timer.elapsed());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-20s %d nodes  best %lld ms  median %lld ms\n", what, nodes, static_cast<long long>(ms.front()),
                static_cast<long long>(ms[ms.size() / 2]));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    TOracleSession session;
    if (!server.logOn(session, "bench_tabstru"))
        return 1;
    try {
        dropTables(session);
        createTables(session);
        const QString owner = server.user.toUpper();
        const QString last = tableName(kTables - 1);
        measure("references tree", [&] { return count(TReferenceTree(&session).references(owner, last)); });
        measure("dependencies tree", [&] { return count(TReferenceTree(&session).dependencies(owner, last)); });
        dropTables(session);
    } catch (const EOracleError &e) {
        std::fprintf(stderr, "bench_tabstru: %s\n", qPrintable(e.message()));
        dropTables(session);
        return 1;
    }
    return 0;
}
