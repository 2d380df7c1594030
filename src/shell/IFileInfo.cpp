#include "IFileInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kNoInfo = QStringLiteral("No file info.");
QString g_shortDate = QStringLiteral("dd.MM.yyyy");

} // namespace

QString shortDateFormat()
{
    return g_shortDate;
}

void setShortDateFormat(const QString &qtFormat)
{
    g_shortDate = qtFormat;
}

QString oracleToQtDateFormat(const QString &oracleFormat)
{
    struct Token {
        const char *ora;
        const char *qt;
    };
    static const Token tokens[] = {{"YYYY", "yyyy"}, {"HH24", "HH"}, {"HH12", "hh"}, {"MON", "MMM"},
                                   {"YY", "yy"},     {"MM", "MM"},   {"DD", "dd"},   {"HH", "hh"},
                                   {"MI", "mm"},     {"SS", "ss"}};
    QString out;
    const QString f = oracleFormat.toUpper();
    int i = 0;
    while (i < f.size()) {
        bool matched = false;
        for (const Token &t : tokens) {
            const QString ora = QString::fromLatin1(t.ora);
            if (f.mid(i, ora.size()) == ora) {
                out += QString::fromLatin1(t.qt);
                i += static_cast<int>(ora.size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            const QChar c = oracleFormat[i];
            out += c.isLetter() ? QStringLiteral("'%1'").arg(c) : QString(c);
            ++i;
        }
    }
    return out;
}

QMap<QString, QString> TIFileInfo::programVersionInfo()
{
    const QString version = QStringLiteral(TAVR_VERSION) + QStringLiteral(".0");
    return {{QStringLiteral("CompanyName"), QStringLiteral("Voldar")},
            {QStringLiteral("FileDescription"), QStringLiteral("PL/SQL Editor")},
            {QStringLiteral("FileVersion"), version},
            {QStringLiteral("InternalName"), QStringLiteral("Tavr_sql")},
            {QStringLiteral("LegalCopyright"), QStringLiteral("Voldar")},
            {QStringLiteral("LegalTrademarks"), QString()},
            {QStringLiteral("OriginalFilename"), QStringLiteral("tavr_sql")},
            {QStringLiteral("ProductName"), QStringLiteral("Tavr_sql")},
            {QStringLiteral("ProductVersion"), version},
            {QStringLiteral("Comments"), QString()}};
}

TIFileInfo::TIFileInfo(const QString &AFileName) : FsFileName(AFileName)
{
    const QString program = QCoreApplication::applicationFilePath();
    const bool isProgram = !program.isEmpty() && QFileInfo(AFileName).canonicalFilePath() ==
                                                     QFileInfo(program).canonicalFilePath();
    fill(isProgram ? programVersionInfo() : QMap<QString, QString>());
}

TIFileInfo::TIFileInfo(const QString &AFileName, const QMap<QString, QString> &strings) : FsFileName(AFileName)
{
    fill(strings);
}

void TIFileInfo::fill(const QMap<QString, QString> &strings)
{
    auto get = [&strings](const char *name) {
        return strings.isEmpty() ? kNoInfo : strings.value(QString::fromLatin1(name));
    };
    FsCompanyName = get("CompanyName");
    FsFileDescription = get("FileDescription");
    FsFileVersion = get("FileVersion");
    FsInternalName = get("InternalName");
    FsLegalCopyright = get("LegalCopyright");
    FsLegalTrademarks = get("LegalTrademarks");
    FsOriginalFilename = get("OriginalFilename");
    FsProductName = get("ProductName");
    FsProductVersion = get("ProductVersion");
    FsComments = get("Comments");
}

QString TIFileInfo::part(int index) const
{
    const QStringList parts = FsFileVersion.split(u'.');
    return index < parts.size() ? parts[index] : QString();
}

QString TIFileInfo::aiVersion() const
{
    if (FsProductVersion == kNoInfo)
        return kNoInfo;
    const QStringList parts = FsFileVersion.split(u'.');
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return QString();
    return parts[0] + u'.' + parts[1].rightJustified(2, u'0');
}

QString TIFileInfo::aiRelease() const
{
    return FsProductVersion == kNoInfo ? kNoInfo : part(2);
}

QString TIFileInfo::aiBuild() const
{
    return FsProductVersion == kNoInfo ? kNoInfo : part(3);
}

QDateTime TIFileInfo::aiFileDate() const
{
    return QFileInfo(FsFileName).lastModified();
}

QString TIFileInfo::aiFileDateString() const
{
    return aiFileDate().date().toString(shortDateFormat());
}

QString TIFileInfo::aiFileTimeString() const
{
    return QLocale().toString(aiFileDate().time(), QLocale::LongFormat);
}
