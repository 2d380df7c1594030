#include "SchemaPrefix.h"

QString ReplaceSchemaPrefix(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    static const QString separators = QStringLiteral("*. (=,<>");
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype hit = text.indexOf(oldText, from, Qt::CaseInsensitive);
        if (hit < 0) {
            result += QStringView(text).mid(from);
            return result;
        }
        result += QStringView(text).mid(from, hit - from);
        if (hit > 0 && separators.contains(text.at(hit - 1)))
            result += newText;
        else
            result += QStringView(text).mid(hit, oldText.size());
        from = hit + oldText.size();
    }
}
