#include "common/MonitorIni.h"
#include "common/iKript.h"

#include "platform/win/CodePage.h"
#include "platform/win/IniFile.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The text that comes back: upper case, without trailing blanks.
QString unscrambled(const QString &password)
{
    QString text = password.toUpper();
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

QByteArray unscrambled(const QByteArray &password)
{
    QByteArray text = password.toUpper();
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// Every password character the store must take: printable ASCII.
QString printable()
{
    QString chars;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        chars.append(QChar(c));
    return chars;
}

class PasswordStore : public ::testing::Test {
protected:
    void SetUp() override { monitorini::setWorkbenchPath(dir.file(QStringLiteral("MONITOR.INI"))); }
    void TearDown() override { monitorini::setWorkbenchPath(QString()); }
    TestFolder dir;
};

} // namespace

TEST(Scrambler, EveryPrintablePasswordRoundTripsAsLettersForAnyAsciiNames)
{
    // A character is scrambled by its position and the key character there alone. User
    // and server names of one character c make every key character c, so every printable
    // character at every position under every key character covers all printable
    // passwords under all ASCII names.
    const QString chars = printable();
    for (QChar c : chars) {
        const QString name(c);
        for (QChar t : chars) {
            const QString password = QString(t).repeated(15);
            const QString scrambled = TKript::kriptiraj(name, name, password);
            ASSERT_EQ(scrambled.size(), 15);
            for (QChar s : scrambled)
                ASSERT_TRUE(s.isLetter() && s.unicode() > 0xFF) << int(c.unicode()) << " " << int(t.unicode());
            ASSERT_EQ(TKript::deKriptiraj(name, name, scrambled), unscrambled(password));
        }
    }
    // Longer names, mixed case, digits and signs, passwords of every length.
    const QStringList users{"TAVN", "tavr_util", "X", "IZAS3", "user$#1", ""};
    const QStringList servers{"TAVRELO", "prod.world", "Z9", "ORCL-19", "", "s"};
    for (qsizetype u = 0; u < users.size(); ++u) {
        for (int length = 1; length <= 15; ++length) {
            QString password;
            for (int p = 0; p < length; ++p)
                password.append(chars.at((u * 31 + length * 7 + p * 13) % chars.size()));
            const QString scrambled = TKript::kriptiraj(servers.at(u), users.at(u), password);
            EXPECT_EQ(scrambled.trimmed(), scrambled);
            EXPECT_EQ(TKript::deKriptiraj(servers.at(u), users.at(u), scrambled), unscrambled(password));
        }
    }
}

TEST(Scrambler, CutsToFifteenUpperCaseAndDependsOnTheNames)
{
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    const QString scrambled = TKript::kriptiraj(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), twenty);
    EXPECT_EQ(scrambled.size(), 15);
    EXPECT_EQ(TKript::deKriptiraj(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), scrambled),
              QStringLiteral("ABCDEFGHIJKLMNO"));
    // The names are taken without regard to case; other names give other text.
    EXPECT_EQ(TKript::kriptiraj(QStringLiteral("tavrelo"), QStringLiteral("tavn"), twenty), scrambled);
    EXPECT_NE(TKript::kriptiraj(QStringLiteral("PROD"), QStringLiteral("TAVN"), twenty), scrambled);
    EXPECT_NE(TKript::kriptiraj(QStringLiteral("TAVRELO"), QStringLiteral("FAKTUR"), twenty), scrambled);
    EXPECT_EQ(TKript::kriptiraj(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), QString()), QString());
    EXPECT_EQ(TKript::deKriptiraj(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), QString()), QString());
}

TEST(Scrambler, RefreshToolCopyWrapsInEightBits)
{
    const QByteArray server = "TAVRELO";
    const QByteArray user = "TAVN";
    const QString chars = printable();
    for (qsizetype shift = 0; shift < chars.size(); ++shift) {
        QByteArray password;
        for (int p = 0; p < 15; ++p)
            password.append(static_cast<char>(chars.at((shift + p) % chars.size()).unicode()));
        const QByteArray scrambled = rfs::TKript::kriptiraj(server, user, password);
        ASSERT_EQ(scrambled.size(), 15);
        for (char c : scrambled)
            ASSERT_GE(static_cast<unsigned char>(c), 0x21);
        EXPECT_EQ(rfs::TKript::deKriptiraj(server, user, scrambled), unscrambled(password));
    }
    // Windows-1250 letters are upper-cased in that code page.
    const QByteArray slovenian = "\x9A\x9E\xE8";  // šžč
    EXPECT_EQ(rfs::TKript::deKriptiraj(server, user, rfs::TKript::kriptiraj(server, user, slovenian)),
              QByteArray("\x8A\x8E\xC8"));
}

TEST_F(PasswordStore, StoresReadsAndKeepsEntries)
{
    const QString ini = dir.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\nCURR_USER=tavn\r\n; mine\r\n");
    TKript::shraniGeslo(QStringLiteral("tavrelo"), QStringLiteral("tavn"), QString(), QStringLiteral("Secret"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN")), QStringLiteral("SECRET"));
    const win::IniFile file(ini);
    EXPECT_TRUE(file.sections().contains(QStringLiteral("BAZA_TAVRELO")));
    EXPECT_EQ(file.readString(QStringLiteral("BAZA_TAVRELO"), QStringLiteral("tavn")).size(), 15);
    // The other lines stay as they were; a scrambled password that holds characters
    // Windows-1250 lacks makes the file UTF-8 behind a byte-order mark.
    EXPECT_TRUE(win::readAnsiFile(ini).text.startsWith("[PL/SQL]\r\nCURR_USER=tavn\r\n; mine\r\n"));

    // "*" writes nothing and leaves the entry.
    const QByteArray before = readBytes(ini);
    TKript::shraniGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), QString(), QStringLiteral("*"));
    EXPECT_EQ(readBytes(ini), before);

    // An empty password is an empty value: nothing stored.
    TKript::shraniGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), QString(), QString());
    EXPECT_TRUE(file.valueExists(QStringLiteral("BAZA_TAVRELO"), QStringLiteral("TAVN")));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN")), QString());
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("OTHER"), QStringLiteral("TAVN")), QString());

    // A long password is kept cut to 15 characters.
    TKript::shraniGeslo(QStringLiteral("TAVRELO"), QStringLiteral("FAKTUR"), QString(),
                        QStringLiteral("twentycharacterslong"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("faktur")),
              QStringLiteral("TWENTYCHARACTER"));
}

TEST_F(PasswordStore, EmptyUserTakesThePreviousUserOrStars)
{
    const QString ini = dir.file(QStringLiteral("MONITOR.INI"));
    TKript::shraniGeslo(QStringLiteral("PROD"), QString(), QStringLiteral("OLDUSER"), QStringLiteral("pw"));
    TKript::shraniGeslo(QStringLiteral("PROD"), QString(), QString(), QStringLiteral("pw2"));
    const win::IniFile file(ini);
    EXPECT_EQ(file.keys(QStringLiteral("BAZA_PROD")), (QStringList{"OLDUSER", "*****"}));
    // Scrambled with the empty user name, so only that name reads it back.
    EXPECT_EQ(TKript::deKriptiraj(QStringLiteral("PROD"), QString(),
                                  file.readString(QStringLiteral("BAZA_PROD"), QStringLiteral("*****"))),
              QStringLiteral("PW2"));
}

TEST_F(PasswordStore, ThreeSchemaUsersAtOnce)
{
    TKript::shraniGesla(QStringLiteral("TAVRELO"), QStringLiteral("t1"), QStringLiteral("u1"), QStringLiteral("f1"));
    TKript::shraniGesla(QStringLiteral("TAVRELO"), QStringLiteral("t2"), QStringLiteral("*"), QStringLiteral("*"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN")), QStringLiteral("T2"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVR_UTIL")), QStringLiteral("U1"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("FAKTUR")), QStringLiteral("F1"));
}

TEST_F(PasswordStore, Windows1250SettingsKeepTheirTextAndThePassword)
{
    const QString ini = dir.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\nCURR_OWNER=\x8A\x9A\r\n");
    TKript::shraniGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), QString(), QStringLiteral("geslo"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN")), QStringLiteral("GESLO"));
    EXPECT_EQ(win::IniFile(ini).readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_OWNER")),
              QStringLiteral("Šš"));
}

TEST(PasswordStoreFile, WorkbenchUsesTheProgramFolderAndTheRefreshToolTheWindowsFolder)
{
    EXPECT_EQ(monitorini::workbenchPath(), win::programFolder() + QStringLiteral("/MONITOR.INI"));
    EXPECT_EQ(monitorini::refreshToolPath(), win::windowsFolder() + QStringLiteral("/MONITOR.INI"));

    // The refresh tool's store is a Windows-1250 file in the Windows folder.
    rfs::TKript::shraniGeslo("tavrelo", "tavn", "", "geslo");
    EXPECT_EQ(rfs::TKript::vzemiGeslo("TAVRELO", "TAVN"), QByteArray("GESLO"));
    const QByteArray bytes = readBytes(monitorini::refreshToolPath());
    EXPECT_TRUE(bytes.startsWith("[BAZA_TAVRELO]\r\ntavn=")) << bytes.toStdString();
    EXPECT_EQ(bytes.size(), QByteArray("[BAZA_TAVRELO]\r\ntavn=\r\n").size() + 15);
    QFile::remove(monitorini::refreshToolPath());
}

// DES in ECB mode, checked against OpenSSL's implementation.
TEST(StringCipher, LengthsAndRoundTrip)
{
    const QString seven = ADEncryptString(QStringLiteral("ABCDEFG"), kLoginKey);
    EXPECT_EQ(seven.size(), 12);
    EXPECT_EQ(seven.count(u'='), 1);
    const QString eight = ADEncryptString(QStringLiteral("ABCDEFGH"), kLoginKey);
    EXPECT_EQ(eight.size(), 24);
    EXPECT_EQ(ADEncryptString(QString(), kLoginKey).size(), 12);
    for (const QString &text : {QStringLiteral("tavn"), QStringLiteral("ABCDEFGH"), QStringLiteral("Čebela žre šipek 12345"),
                                QString(), QStringLiteral("x").repeated(100)}) {
        EXPECT_EQ(ADDecryptString(ADEncryptString(text, kLoginKey), kLoginKey), text);
    }
    EXPECT_EQ(ADDecryptString(QString(), kLoginKey), QString());
    // The key is trimmed first.
    EXPECT_EQ(ADEncryptString(QStringLiteral("abc"), QStringLiteral(" k8wTdAfo ")),
              ADEncryptString(QStringLiteral("abc"), kLoginKey));
}

TEST(StringCipher, KeyMustBeEightCharacters)
{
    for (const QString &key : {QStringLiteral("short"), QStringLiteral("k8wTdAfo9"), QString()}) {
        try {
            ADEncryptString(QStringLiteral("x"), key);
            ADD_FAILURE() << "no abort for " << key.toStdString();
        } catch (const EAbort &abort) {
            EXPECT_EQ(abort.message(), QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
        }
        EXPECT_THROW(ADDecryptString(QStringLiteral("AAAAAAAAAAA="), key), EAbort);
    }
}

TEST(StringCipher, RejectsWhatIsNoCipherText)
{
    for (const QString &text : {QStringLiteral("not base64!"), QStringLiteral("QUJD")}) {
        EXPECT_THROW(ADDecryptString(text, kLoginKey), KriptError) << text.toStdString();
    }
}

TEST(StringCipher, AgreesWithOpenSsl)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    const QString keys[] = {kLoginKey, QStringLiteral("12345678"), QStringLiteral("\u010Cavelj!x")};
    const QString texts[] = {QStringLiteral("TAVN"), QStringLiteral("ABCDEFGH"), QStringLiteral("geslo123456789"),
                             QStringLiteral("šž"), QString()};
    for (const QString &key : keys) {
        QByteArray keyBytes;
        for (QChar c : key)
            keyBytes.append(static_cast<char>(c.unicode() & 0xFF));
        for (const QString &text : texts) {
            // The padding of the last block done by hand, the cipher by OpenSSL.
            QByteArray plain = win::toCp1250(text);
            const int rest = static_cast<int>(plain.size() % 8);
            plain.append(QByteArray(8 - rest, '\0'));
            plain[plain.size() - 1] = static_cast<char>(rest);
            QProcess process;
            process.start(openssl, {"enc", "-des-ecb", "-provider", "legacy", "-provider", "default", "-nopad", "-K",
                                    QString::fromLatin1(keyBytes.toHex()), "-a", "-A"});
            process.write(plain);
            process.closeWriteChannel();
            ASSERT_TRUE(process.waitForFinished());
            ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            const QString expected = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
            EXPECT_EQ(ADEncryptString(text, key), expected) << text.toStdString();
        }
    }
}
