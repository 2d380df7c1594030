#include "platform/ora/OracleDates.h"

namespace {

// The time of day that follows a date whose format shows none.
const QString kTimeOfDay = QStringLiteral(" HH:mm:ss");

bool showsTime(const QString &qtFormat)
{
    return qtFormat.contains(u'H') || qtFormat.contains(u'h');
}

} // namespace

QString qtDateFormat(const QString &oracle)
{
    const QString f = oracle.toUpper();
    QString out;
    int i = 0;
    auto starts = [&](const char *s) { return f.mid(i).startsWith(QLatin1String(s)); };
    while (i < f.size()) {
        if (starts("YYYY") || starts("RRRR")) {
            out += QStringLiteral("yyyy");
            i += 4;
        } else if (starts("YY") || starts("RR")) {
            out += QStringLiteral("yy");
            i += 2;
        } else if (starts("MM")) {
            out += QStringLiteral("MM");
            i += 2;
        } else if (starts("MI")) {
            out += QStringLiteral("mm");
            i += 2;
        } else if (starts("DD")) {
            out += QStringLiteral("dd");
            i += 2;
        } else if (starts("HH24")) {
            out += QStringLiteral("HH");
            i += 4;
        } else if (starts("HH12") || starts("HH")) {
            out += QStringLiteral("hh");
            i += starts("HH12") ? 4 : 2;
        } else if (starts("SS")) {
            out += QStringLiteral("ss");
            i += 2;
        } else {
            if (f[i].isLetter())
                out += u'\'' + QString(oracle[i]) + u'\'';
            else if (f[i] != u'"')
                out += oracle[i];
            ++i;
        }
    }
    return out;
}

QString dateTimeDisplayText(const QDateTime &value, const QString &oracleFormat)
{
    const QString format = qtDateFormat(oracleFormat);
    if (value.time() == QTime(0, 0) || showsTime(format))
        return value.toString(format);
    return value.toString(format + kTimeOfDay);
}

QDateTime dateTimeFromDisplayText(const QString &text, const QString &oracleFormat)
{
    const QString format = qtDateFormat(oracleFormat);
    const QDateTime value = QDateTime::fromString(text, format);
    if (value.isValid() || showsTime(format))
        return value;
    return QDateTime::fromString(text, format + kTimeOfDay);
}
