#include "devtools/partSQLWork.h"

bool TSQLPartWork::isSeparatorAt(const QString &text, int position)
{
    return position >= 0 && position < text.size() && text.at(position) == u'/'
           && (position == 0 || text.at(position - 1) == u'\n');
}

namespace {

// The separator at or before the position, -1 when there is none.
int separatorBefore(const QString &text, int position)
{
    for (int p = qMin(position, int(text.size()) - 1); p >= 0; --p)
        if (TSQLPartWork::isSeparatorAt(text, p))
            return p;
    return -1;
}

// The separator at or after the position, -1 when there is none.
int separatorAfter(const QString &text, int position)
{
    for (int p = qMax(0, position); p < text.size(); ++p)
        if (TSQLPartWork::isSeparatorAt(text, p))
            return p;
    return -1;
}

// The start of the line after the one holding the position (the end of the text for the last).
int nextLineStart(const QString &text, int position)
{
    const qsizetype lf = text.indexOf(u'\n', position);
    return lf < 0 ? int(text.size()) : int(lf) + 1;
}

} // namespace

TPartRange TSQLPartWork::statementAt(const QString &text, int caret)
{
    caret = qBound(0, caret, int(text.size()));
    // A caret at the very start of a separator line belongs to the statement above it.
    const int before = separatorBefore(text, caret - 1);
    const int start = before < 0 ? 0 : nextLineStart(text, before);
    const int after = separatorAfter(text, qMax(start, caret));
    const int end = after < 0 ? int(text.size()) : after;
    return {start, qMax(0, end - start)};
}

int TSQLPartWork::nextStatementCaret(const QString &text, int caret)
{
    const TPartRange current = statementAt(text, caret);
    const int end = current.start + current.length;
    if (!isSeparatorAt(text, end))
        return -1;
    return nextLineStart(text, end);
}

int TSQLPartWork::previousStatementCaret(const QString &text, int caret)
{
    const TPartRange current = statementAt(text, caret);
    const int separator = separatorBefore(text, current.start - 1);
    return separator < 0 ? -1 : qMax(0, separator - 1);
}

QString TSQLPartWork::statementToSend(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\r' || text.at(i) == u'\n'))
        ++i;
    return text.mid(i);
}

bool TSQLPartWork::isQuery(const QString &statement)
{
    return statement.left(6).toUpper() == u"SELECT";
}

QStringList TSQLPartWork::errorBlock(const QString &message, const QString &statement)
{
    QStringList lines{QStringLiteral("ERROR:"), QString(53, u'-')};
    lines += message.split(u'\n');
    lines << QString() << QStringLiteral("STATEMENT:") << QString(53, u'-');
    lines += statement.split(u'\n');
    return lines;
}

QStringList TSQLPartWork::echoBlock(const QString &statement)
{
    QStringList lines{QString(80, u'#')};
    lines += statement.split(u'\n');
    lines << QString(80, u'_');
    return lines;
}
