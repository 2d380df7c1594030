#include "CommandLine.h"

#include "common/SchemaPrefix.h"
#include "common/iKript.h"
#include "platform/win/CodePage.h"

namespace {

// Takes the text before the first blank of rest (trimmed, upper-cased); rest keeps what follows
// that blank, leading blanks removed.
QString takeWord(QString &rest)
{
    const int blank = rest.indexOf(u' ');
    const QString word = (blank < 0 ? rest : rest.left(blank)).trimmed().toUpper();
    rest = blank < 0 ? QString() : rest.mid(blank + 1);
    int lead = 0;
    while (lead < rest.size() && rest[lead] == u' ')
        ++lead;
    rest = rest.mid(lead);
    return word;
}

} // namespace

void ParseCommandLine(const QString &line, QString &command, QString &arg1, QString &arg2, QString &arg3)
{
    command.clear();
    arg1.clear();
    arg2.clear();
    arg3.clear();
    const QString text = line + u' ';
    const int blank = text.indexOf(u' ');
    command = text.left(blank).trimmed().toUpper();
    QString rest = text.mid(blank + 1);
    if (QStringLiteral("PREPARE,REFRESH,SQL").contains(command)) {
        arg1 = rest.trimmed();
        return;
    }
    for (QString *arg : {&arg1, &arg2, &arg3}) {
        if (rest.isEmpty())
            return;
        *arg = takeWord(rest);
    }
}

TRfsCommand parseCommand(const QString &line)
{
    TRfsCommand c;
    ParseCommandLine(line, c.word, c.arg1, c.arg2, c.arg3);
    return c;
}

QString tagOfLine(const QString &line)
{
    const int underscore = line.indexOf(u'_');
    if (underscore >= 1 && underscore <= 11)
        return line.mid(1, underscore - 1);
    return QStringLiteral("XXX");
}

TRfsCommand commandOfLine(const QString &line, const QString &tagList)
{
    const TRfsCommand comment{QStringLiteral("KOMENTAR"), {}, {}, {}};
    if (line.startsWith(u'#'))
        return comment;
    if (!line.startsWith(u'/'))
        return parseCommand(line);
    const bool selected = tagList == u"ALL" || (!tagList.isEmpty() && tagList.contains(tagOfLine(line)));
    if (!selected)
        return comment;
    // The line without its tag is parsed as any other, so that the arguments of PREPARE,
    // REFRESH and SQL keep their blanks and case.
    const TRfsCommand c = parseCommand(line);
    if (!c.word.contains(u'_'))
        return c;
    return parseCommand(line.mid(line.indexOf(u'_') + 1));
}

QStringList refreshItems(const QString &list)
{
    QStringList items;
    for (const QString &item : list.split(u','))
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    return items;
}

QList<TPrepareItem> prepareItems(const QString &list)
{
    QList<TPrepareItem> items;
    QString rest = list;
    while (!rest.isEmpty()) {
        QString item;
        if (rest.contains(u'"')) {
            item = rest;
            rest.clear();
        } else {
            const int comma = rest.indexOf(u',');
            item = (comma < 0 ? rest : rest.left(comma)).trimmed();
            rest = comma < 0 ? QString() : rest.mid(comma + 1);
        }
        const int quote = item.indexOf(u'"');
        if (quote < 0) {
            if (!item.isEmpty())
                items.append({item, QString()});
            continue;
        }
        const int close = item.indexOf(u'"', quote + 1);
        items.append({item.left(quote).trimmed(), close < 0 ? QString() : item.mid(quote + 1, close - quote - 1).trimmed()});
    }
    return items;
}

bool ResolvePassword(const QString &database, const QString &user, const QString &argument, QString &password)
{
    if (argument.size() >= 2) {
        password = argument;
        return true;
    }
    const QByteArray stored = rfs::TKript::vzemiGeslo(win::toCp1250(database), win::toCp1250(user));
    if (!stored.isEmpty()) {
        password = win::fromCp1250(stored);
        return true;
    }
    static const QList<QPair<QString, QString>> codes = {{QStringLiteral("6"), QStringLiteral("KORVA58")},
                                                         {QStringLiteral("7"), QStringLiteral("BRIMO47")},
                                                         {QStringLiteral("8"), QStringLiteral("PLUM7315")},
                                                         {QStringLiteral("9"), QStringLiteral("VENK4826")}};
    for (const auto &[code, builtIn] : codes) {
        if (argument == code) {
            password = builtIn;
            return true;
        }
    }
    return false;
}

QString ReplacePlaceholderDatabase(const QString &word, const QString &databaseS, const QString &databaseOther)
{
    if (!word.startsWith(QStringLiteral("XXXXX")))
        return word;
    return word == u"XXXXXS" ? databaseS : databaseOther;
}

QString SubstituteSchemas(const TRfsContext &ctx, const QString &text, const QString &kind)
{
    const QString end = kind == u"SQL" ? QStringLiteral(".") : QStringLiteral(" ");
    const QString tavn = ReplaceSchemaPrefix(text, QStringLiteral("TAVN") + end, ctx.current.userTavn + end);
    return ReplaceSchemaPrefix(tavn, QStringLiteral("FAKTUR") + end, ctx.current.userFaktur + end);
}
