// Speed of comparing two generated structure texts of 300 tables of 30 columns, 3 constraints
// and 3 indexes each (goal under 2 s): once equal, once with a changed column in every tenth
// table. Best and median of 5 rounds each.
//
//   bench_cmpstru
#include "devtools/cmpstruWork.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRounds = 5;
const int kTables = 300;

QString structure(bool changed)
{
    QStringList lines;
    for (int t = 0; t < kTables; ++t) {
        lines << QStringLiteral("###TABLE#T_BENCH_%1#").arg(t, 3, 10, QLatin1Char('0'));
        for (int c = 0; c < 30; ++c)
            lines << QStringLiteral("COL_%1 VARCHAR2(%2)").arg(c).arg(changed && t % 10 == 0 && c == 29 ? 41 : 40);
        lines << QStringLiteral("#CON") << QStringLiteral("PK_T_BENCH_%1 P COL_0").arg(t)
              << QStringLiteral("SYS_C%1 C COL_1").arg(t) << QStringLiteral("FK_T_BENCH_%1 R COL_2").arg(t);
        lines << QStringLiteral("#IND") << QStringLiteral("PK_T_BENCH_%1 COL_0 UNIQUE").arg(t)
              << QStringLiteral("I_T_BENCH_%1_A COL_3").arg(t) << QStringLiteral("I_T_BENCH_%1_B COL_4,COL_5").arg(t);
    }
    lines << QStringLiteral("###END##");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void measure(const char *what, const QString &source, const QString &dest)
{
    std::vector<qint64> ms;
    qsizetype found = 0;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        TStructureCompare cmp;
        found = cmp.compare(source, dest).differences.size();
        ms.push_back(timer.elapsed());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s %lld differences  best %lld ms  median %lld ms\n", what, static_cast<long long>(found),
                static_cast<long long>(ms.front()), static_cast<long long>(ms[ms.size() / 2]));
}

} // namespace

int main()
{
    const QString reference = structure(false);
    measure("equal structures", reference, structure(false));
    measure("every tenth table changed", reference, structure(true));
    return 0;
}
