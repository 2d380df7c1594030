#include "iKript.h"

#include "MonitorIni.h"
#include "platform/win/CodePage.h"
#include "platform/win/IniFile.h"

#include <QSettings>
#include <nettle/des.h>
#include <vector>

namespace {

// The scramble table. The mask characters lie in U+0100..U+017F and the offsets are
// added (never subtracted), 33 to 127 of them, so with ASCII text and keys every scrambled
// character lands in U+0121..U+01FE, all letters. In the 8-bit copy the same sums stay
// clear of the control characters (codes 33 and up).
constexpr char16_t kMask[15] = {0x154, 0x161, 0x176, 0x172, 0x165, 0x16C, 0x16F, 0x156,
                                0x16F, 0x16C, 0x164, 0x161, 0x172, 0x131, 0x135};
constexpr int kOffsets[15] = {-0x2B, -0x47, -0x35, -0x61, -0x3D, -0x59, -0x23, -0x4F,
                              -0x6B, -0x31, -0x73, -0x29, -0x67, -0x3B, -0x7D};
constexpr int kWidth = 15;

// The key seed: from the user name's last character to its first, each followed by a
// character of the server name. Without a server name the user name alone, without a
// user name the server name alone.
template <typename Text> Text keySeed(const Text &server, const Text &user)
{
    Text seed;
    if (user.isEmpty()) {
        for (auto i = server.size(); i >= 1; --i)
            seed.append(server.at(i - 1));
        return seed;
    }
    for (auto i = user.size(); i >= 1; --i) {
        seed.append(user.at(i - 1));
        if (!server.isEmpty())
            seed.append(server.at(i % server.size()));
    }
    return seed;
}

// Scrambles character codes; mask selects the character width (0xFFFF or 0xFF).
std::vector<unsigned> scrambleCodes(const std::vector<unsigned> &key, std::vector<unsigned> text, char mode,
                                    unsigned widthMask)
{
    if (mode == 'C') {
        text.resize(kWidth, 0x20);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t p = i + 1;
        const unsigned x = (key[i % kWidth] ^ kMask[i % kWidth]) & widthMask;
        const unsigned o = static_cast<unsigned>(kOffsets[p % kWidth]) & widthMask;
        if (mode == 'C')
            text[i] = ((text[i] ^ x) - o) & widthMask;
        else
            text[i] = ((text[i] + o) & widthMask) ^ x;
    }
    if (mode != 'C') {
        while (!text.empty() && text.back() == 0x20)
            text.pop_back();
    }
    return text;
}

std::vector<unsigned> keyCodes(const QString &seed)
{
    std::vector<unsigned> key(kWidth, 0);
    if (seed.isEmpty())
        return key;
    const QString upper = seed.toUpper();
    for (int i = 0; i < kWidth; ++i)
        key[i] = upper.at(i % upper.size()).unicode();
    return key;
}

std::vector<unsigned> codesOf(const QString &text)
{
    std::vector<unsigned> codes;
    codes.reserve(text.size());
    for (QChar c : text)
        codes.push_back(c.unicode());
    return codes;
}

QString textOf(const std::vector<unsigned> &codes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(codes.size()));
    for (unsigned c : codes)
        text.append(QChar(static_cast<char16_t>(c)));
    return text;
}

QByteArray upperCp1250(const QByteArray &text) { return win::toCp1250(win::fromCp1250(text).toUpper()); }

QString passwordSection(const QString &server) { return QStringLiteral("BAZA_") + server.toUpper(); }

QString storeKey(const QString &upor, const QString &uporTren)
{
    if (!upor.isEmpty())
        return upor;
    if (!uporTren.isEmpty())
        return uporTren;
    return QStringLiteral("*****");
}

QByteArray desKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.size() != DES_KEY_SIZE)
        throw EAbort(QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
    QByteArray bytes(DES_KEY_SIZE, '\0');
    for (int i = 0; i < DES_KEY_SIZE; ++i)
        bytes[i] = static_cast<char>(trimmed.at(i).unicode() & 0xFF);
    return bytes;
}

des_ctx desContext(const QString &key)
{
    const QByteArray bytes = desKey(key);
    des_ctx ctx;
    // A weak key is still a key: the cipher is used as it is.
    des_set_key(&ctx, reinterpret_cast<const uint8_t *>(bytes.constData()));
    return ctx;
}

const QString kLoginGroup = QStringLiteral("LoginData");

void checkSettings(const QSettings &settings)
{
    if (settings.status() != QSettings::NoError)
        throw KriptError(QStringLiteral("Cannot open the login data in %1.").arg(settings.fileName()));
}

} // namespace

QString TKript::scrambleText(const QString &server, const QString &user, const QString &text, char mode)
{
    if (text.isEmpty())
        return {};
    const std::vector<unsigned> key = keyCodes(keySeed(server, user));
    const QString input = mode == 'C' ? text.left(kWidth).toUpper() : text;
    return textOf(scrambleCodes(key, codesOf(input), mode, 0xFFFF));
}

QString TKript::kriptiraj(const QString &instanca, const QString &kljuc, const QString &niz)
{
    return scrambleText(instanca, kljuc, niz, 'C');
}

QString TKript::deKriptiraj(const QString &instanca, const QString &kljuc, const QString &niz)
{
    return scrambleText(instanca, kljuc, niz, 'D');
}

QString TKript::vzemiGeslo(const QString &instanca, const QString &upor)
{
    const win::IniFile ini(monitorini::workbenchPath());
    const QString value = ini.readString(passwordSection(instanca), upor);
    if (value.isEmpty())
        return {};
    return deKriptiraj(instanca, upor, value);
}

void TKript::shraniGeslo(const QString &instanca, const QString &upor, const QString &uporTren,
                         const QString &geslo)
{
    if (geslo == u"*")
        return;
    const QString value = geslo.isEmpty() ? QString() : kriptiraj(instanca, upor.toUpper(), geslo);
    win::IniFile ini(monitorini::workbenchPath());
    ini.writeString(passwordSection(instanca), storeKey(upor, uporTren), value);
}

void TKript::shraniGesla(const QString &instanca, const QString &sTavn, const QString &sTavrUtil,
                         const QString &sFaktur)
{
    shraniGeslo(instanca, QStringLiteral("TAVN"), QString(), sTavn);
    shraniGeslo(instanca, QStringLiteral("TAVR_UTIL"), QString(), sTavrUtil);
    shraniGeslo(instanca, QStringLiteral("FAKTUR"), QString(), sFaktur);
}

QString ADEncryptString(const QString &StringToEncrypt, const QString &Key)
{
    const des_ctx ctx = desContext(Key);
    QByteArray plain = win::toCp1250(StringToEncrypt);
    const qsizetype whole = plain.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    const int rest = static_cast<int>(plain.size() - whole);
    plain.resize(whole + DES_BLOCK_SIZE, '\0');
    plain[plain.size() - 1] = static_cast<char>(rest);
    QByteArray cipher(plain.size(), '\0');
    for (qsizetype at = 0; at < plain.size(); at += DES_BLOCK_SIZE) {
        des_encrypt(&ctx, DES_BLOCK_SIZE, reinterpret_cast<uint8_t *>(cipher.data() + at),
                    reinterpret_cast<const uint8_t *>(plain.constData() + at));
    }
    return QString::fromLatin1(cipher.toBase64());
}

QString ADDecryptString(const QString &StringToDencrypt, const QString &Key)
{
    if (StringToDencrypt.isEmpty())
        return {};
    const des_ctx ctx = desContext(Key);
    const auto decoded = QByteArray::fromBase64Encoding(StringToDencrypt.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &cipher = decoded.decoded;
    if (!decoded || cipher.isEmpty() || cipher.size() % DES_BLOCK_SIZE != 0)
        throw KriptError(QStringLiteral("\"%1\" is not an enciphered text.").arg(StringToDencrypt));
    QByteArray plain(cipher.size(), '\0');
    for (qsizetype at = 0; at < cipher.size(); at += DES_BLOCK_SIZE) {
        des_decrypt(&ctx, DES_BLOCK_SIZE, reinterpret_cast<uint8_t *>(plain.data() + at),
                    reinterpret_cast<const uint8_t *>(cipher.constData() + at));
    }
    const int rest = static_cast<unsigned char>(plain.back());
    if (rest >= DES_BLOCK_SIZE)
        throw KriptError(QStringLiteral("\"%1\" is not an enciphered text.").arg(StringToDencrypt));
    plain.truncate(plain.size() - DES_BLOCK_SIZE + rest);
    return win::fromCp1250(plain);
}

void ReadLoginData(QString &connUser, QString &connPassword, QString &connServer)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VoldarTavrelo"),
                       QStringLiteral("Tavr_Sql"));
    checkSettings(settings);
    settings.beginGroup(kLoginGroup);
    const QString user = ADDecryptString(settings.value(QStringLiteral("Username")).toString(), kLoginKey);
    const QString password = ADDecryptString(settings.value(QStringLiteral("Password")).toString(), kLoginKey);
    const QString alias = settings.value(QStringLiteral("Alias")).toString();
    if (user.isEmpty() || password.isEmpty() || alias.isEmpty())
        return;
    connUser = user;
    connPassword = password;
    connServer = alias;
}

void SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VoldarTavrelo"),
                       QStringLiteral("Tavr_Sql"));
    checkSettings(settings);
    settings.beginGroup(kLoginGroup);
    settings.setValue(QStringLiteral("Username"), ADEncryptString(AUser, kLoginKey));
    settings.setValue(QStringLiteral("Password"), ADEncryptString(APassword, kLoginKey));
    settings.setValue(QStringLiteral("Alias"), AAlias);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw KriptError(QStringLiteral("Cannot write the login data to %1.").arg(settings.fileName()));
}

void ClearLoginData()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VoldarTavrelo"),
                       QStringLiteral("Tavr_Sql"));
    checkSettings(settings);
    settings.beginGroup(kLoginGroup);
    for (const char *name : {"Username", "Password", "Alias"})
        settings.setValue(QString::fromLatin1(name), QString());
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw KriptError(QStringLiteral("Cannot write the login data to %1.").arg(settings.fileName()));
}

namespace rfs {

namespace {

QString iniText(const QByteArray &bytes) { return win::fromCp1250(bytes); }

} // namespace

QByteArray TKript::scrambleText(const QByteArray &server, const QByteArray &user, const QByteArray &text,
                                char mode)
{
    if (text.isEmpty())
        return {};
    const QByteArray seed = upperCp1250(keySeed(server, user));
    std::vector<unsigned> key(kWidth, 0);
    if (!seed.isEmpty()) {
        for (int i = 0; i < kWidth; ++i)
            key[i] = static_cast<unsigned char>(seed.at(i % seed.size()));
    }
    const QByteArray input = mode == 'C' ? upperCp1250(text.left(kWidth)) : text;
    std::vector<unsigned> codes;
    for (char c : input)
        codes.push_back(static_cast<unsigned char>(c));
    QByteArray out;
    for (unsigned c : scrambleCodes(key, codes, mode, 0xFF))
        out.append(static_cast<char>(c));
    return out;
}

QByteArray TKript::kriptiraj(const QByteArray &instanca, const QByteArray &kljuc, const QByteArray &niz)
{
    return scrambleText(instanca, kljuc, niz, 'C');
}

QByteArray TKript::deKriptiraj(const QByteArray &instanca, const QByteArray &kljuc, const QByteArray &niz)
{
    return scrambleText(instanca, kljuc, niz, 'D');
}

QByteArray TKript::vzemiGeslo(const QByteArray &instanca, const QByteArray &upor)
{
    const win::IniFile ini(monitorini::refreshToolPath());
    const QByteArray value = win::toCp1250(ini.readString(passwordSection(iniText(instanca)), iniText(upor)));
    if (value.isEmpty())
        return {};
    return deKriptiraj(instanca, upor, value);
}

void TKript::shraniGeslo(const QByteArray &instanca, const QByteArray &upor, const QByteArray &uporTren,
                         const QByteArray &geslo)
{
    if (geslo == "*")
        return;
    const QByteArray value = geslo.isEmpty() ? QByteArray() : kriptiraj(instanca, upperCp1250(upor), geslo);
    win::IniFile ini(monitorini::refreshToolPath());
    ini.writeString(passwordSection(iniText(instanca)), storeKey(iniText(upor), iniText(uporTren)),
                    iniText(value));
}

} // namespace rfs
