#include "platform/ora/OracleError.h"

EOracleError::EOracleError(int errorCode, const QString &message, int errorLine, int errorPosition)
    : std::runtime_error(message.toStdString()), code_(errorCode), message_(message), line_(errorLine),
      position_(errorPosition)
{
}

QString EOracleError::format(int errorCode, const QString &text)
{
    return QStringLiteral("ORA-%1: %2").arg(errorCode, 5, 10, QLatin1Char('0')).arg(text);
}
