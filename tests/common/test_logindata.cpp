#include "common/iKript.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

QSettings loginSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VoldarTavrelo"),
                     QStringLiteral("Tavr_Sql"));
}

} // namespace

TEST(LoginData, SavedLoginIsReadBackEnciphered)
{
    SaveLoginData(QStringLiteral("tavn"), QStringLiteral("Geslo č"), QStringLiteral("TAVRELO"));
    {
        QSettings raw = loginSettings();
        raw.beginGroup(QStringLiteral("LoginData"));
        EXPECT_EQ(raw.value(QStringLiteral("Alias")).toString(), QStringLiteral("TAVRELO"));
        EXPECT_EQ(raw.value(QStringLiteral("Username")).toString(), ADEncryptString(QStringLiteral("tavn"), kLoginKey));
        EXPECT_NE(raw.value(QStringLiteral("Password")).toString(), QStringLiteral("Geslo č"));
    }
    QString user = QStringLiteral("X"), password = QStringLiteral("Y"), server = QStringLiteral("Z");
    ReadLoginData(user, password, server);
    EXPECT_EQ(user, QStringLiteral("tavn"));  // as stored, not upper-cased
    EXPECT_EQ(password, QStringLiteral("Geslo č"));
    EXPECT_EQ(server, QStringLiteral("TAVRELO"));

    ClearLoginData();
    user = QStringLiteral("X");
    ReadLoginData(user, password, server);
    EXPECT_EQ(user, QStringLiteral("X"));
}

TEST(LoginData, OneEmptyValueChangesNothing)
{
    struct Case {
        const char *user;
        const char *password;
        const char *alias;
    };
    for (const Case &c : {Case{"", "pw", "A"}, Case{"u", "", "A"}, Case{"u", "pw", ""}}) {
        SaveLoginData(QString::fromUtf8(c.user), QString::fromUtf8(c.password), QString::fromUtf8(c.alias));
        QString user = QStringLiteral("U0"), password = QStringLiteral("P0"), server = QStringLiteral("S0");
        ReadLoginData(user, password, server);
        EXPECT_EQ(user + password + server, QStringLiteral("U0P0S0"));
    }
    ClearLoginData();
}

TEST(LoginData, UnwritableStoreIsReported)
{
    const QString file = loginSettings().fileName();
    QFile::remove(file);
    // A folder where the settings file should be: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_THROW(SaveLoginData(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("a")), KriptError);
    EXPECT_THROW(ClearLoginData(), KriptError);
    QDir(file).removeRecursively();
}
