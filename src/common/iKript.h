#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A silent abort: the operation stops without the application's error report, the
// message is carried for whoever wants it.
class EAbort : public std::runtime_error {
public:
    explicit EAbort(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A cipher text or a remembered login that cannot be read or written.
class KriptError : public std::runtime_error {
public:
    explicit KriptError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The password store and string cipher. Remembered passwords live in MONITOR.INI, one
// section "BAZA_" + server per server, the user name as key and the scrambled password
// as value (at most 15 characters). The scrambler turns every password of printable
// ASCII characters, with user and server names of ASCII characters, into letters
// (U+0100 to U+01FF): never a blank, never a control character.
class TKript {
public:
    TKript() = delete;

    static QString kriptiraj(const QString &instanca, const QString &kljuc, const QString &niz);
    static QString deKriptiraj(const QString &instanca, const QString &kljuc, const QString &niz);
    static QString vzemiGeslo(const QString &instanca, const QString &upor);
    static void shraniGeslo(const QString &instanca, const QString &upor, const QString &uporTren,
                            const QString &geslo);
    static void shraniGesla(const QString &instanca, const QString &sTavn, const QString &sTavrUtil,
                            const QString &sFaktur);

    // Mode 'C' scrambles, mode 'D' unscrambles.
    static QString scrambleText(const QString &server, const QString &user, const QString &text, char mode);
};

// DES in ECB mode with an 8-character key, Base64 text. The last block always holds the
// remaining 0 to 7 bytes, zero-filled, its last byte their count. Throw EAbort when the
// key (trimmed) is not 8 characters, KriptError when the text is no such cipher text.
QString ADEncryptString(const QString &StringToEncrypt, const QString &Key);
QString ADDecryptString(const QString &StringToDencrypt, const QString &Key);

// The remembered login of the current user: organisation "VoldarTavrelo", application
// "Tavr_Sql", group "LoginData", values Username and Password (enciphered) and Alias.
inline const QString kLoginKey = QStringLiteral("k8wTdAfo");
// When all three values are not empty, sets the three fields; otherwise changes nothing.
void ReadLoginData(QString &connUser, QString &connPassword, QString &connServer);
void SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias);
void ClearLoginData();

// The copy of the table-refresh program: 8-bit text in the Central European Windows code
// page, the scrambler wrapping in 8 bits, MONITOR.INI of the Windows folder.
namespace rfs {
class TKript {
public:
    TKript() = delete;

    static QByteArray kriptiraj(const QByteArray &instanca, const QByteArray &kljuc, const QByteArray &niz);
    static QByteArray deKriptiraj(const QByteArray &instanca, const QByteArray &kljuc, const QByteArray &niz);
    static QByteArray vzemiGeslo(const QByteArray &instanca, const QByteArray &upor);
    static void shraniGeslo(const QByteArray &instanca, const QByteArray &upor, const QByteArray &uporTren,
                            const QByteArray &geslo);

    static QByteArray scrambleText(const QByteArray &server, const QByteArray &user, const QByteArray &text,
                                   char mode);
};
} // namespace rfs
