#include "OracleNames.h"

#include "OracleError.h"

namespace {

const int kMaxIdentifierLength = 128;

} // namespace

QString quotedIdentifier(const QString &name)
{
    if (name.isEmpty())
        throw EOracleError(1741, EOracleError::format(1741, QStringLiteral("illegal zero-length identifier")));
    if (name.size() > kMaxIdentifierLength)
        throw EOracleError(972, EOracleError::format(972, QStringLiteral("identifier is too long")));
    if (name.contains(u'"') || name.contains(QChar(u'\0')))
        throw EOracleError(904, EOracleError::format(904, QStringLiteral("\"%1\": invalid identifier").arg(name)));
    return u'"' + name + u'"';
}

QString qualifiedName(const QString &owner, const QString &name)
{
    return quotedIdentifier(owner) + u'.' + quotedIdentifier(name);
}

QString quotedLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}
