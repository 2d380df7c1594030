// The zone of local times, read once: named in TZ when unset, the local times it gives unchanged.
#include "platform/win/LocalTimeZone.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(LocalTimeZone, NamesTheZoneFileWhenTzIsUnsetAndKeepsLocalTimes)
{
    const QByteArray saved = qgetenv("TZ");
    qunsetenv("TZ");
    const QDateTime summer(QDate(2021, 7, 1), QTime(12, 0));
    const QDateTime winter(QDate(2021, 1, 1), QTime(12, 0));
    const qint64 summerUtc = summer.toMSecsSinceEpoch();
    const qint64 winterUtc = winter.toMSecsSinceEpoch();
    win::readLocalTimeZoneOnce();
    if (QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    }
    EXPECT_EQ(QDateTime(QDate(2021, 7, 1), QTime(12, 0)).toMSecsSinceEpoch(), summerUtc);
    EXPECT_EQ(QDateTime(QDate(2021, 1, 1), QTime(12, 0)).toMSecsSinceEpoch(), winterUtc);

    // A zone that is set stays.
    qputenv("TZ", "Europe/Ljubljana");
    win::readLocalTimeZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Ljubljana"));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}
