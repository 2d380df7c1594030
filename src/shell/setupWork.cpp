/*
 * Converts a macro file's lines to rows and back, and stores a named parameter in a database
 * table. The two conversions mirror each other: one joins body lines with CR LF, the other splits
 * at it, so line breaks survive a round trip. The parameter save shares no state with them.
 */
#include "shell/setupWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

TMacroRows macroRowsOf(const QStringList &lines)
{
    TMacroRows rows;
    // Points at the text being collected. Both header branches set it anew right after appending,
    // because a growing list may move its strings. While it is null, lines ahead of the first
    // header are dropped.
    QString *current = nullptr;
    QString separator;
    for (const QString &line : lines) {
        if (line.startsWith(u'#')) {
            rows.keys.append(line.mid(1, 1));
            rows.values.append(QString());
            current = &rows.values.last();
            separator.clear();
        } else if (line.startsWith(u'/')) {
            rows.captions.append(line.mid(1, 50));
            rows.texts.append(QString());
            current = &rows.texts.last();
            separator.clear();
        } else if (current) {
            *current += separator + line;
            separator = kCrLf;
        }
    }
    return rows;
}

QStringList macroFileOf(const TMacroRows &rows)
{
    QStringList lines;
    for (qsizetype i = 0; i < rows.keys.size(); ++i) {
        lines.append(u'#' + rows.keys[i]);
        // An empty value splits into one empty string, so a blank line follows its header and
        // reads back as an empty value.
        lines += rows.values.value(i).split(kCrLf);
    }
    for (qsizetype i = 0; i < rows.captions.size(); ++i) {
        lines.append(u'/' + rows.captions[i]);
        lines += rows.texts.value(i).split(kCrLf);
    }
    return lines;
}

TParameterSave saveSystemParameter(TOracleSession &session, const QString &name, const QString &value,
                                   const QString &description)
{
    // Asked before any statement runs, because the write below opens a transaction of its own.
    const bool openBefore = session.inTransaction();
    TOracleQuery count(&session);
    count.addSqlLine(QStringLiteral(" select count(*) stevilo from tavr_util.tavreloSys "));
    count.addSqlLine(QStringLiteral("   where sysSprem=:sprem"));
    count.declareVariable(QStringLiteral("sprem"), otString);
    count.setVariable(QStringLiteral("sprem"), name);
    // Only a failing count becomes NoTable; an error from the later write reaches the caller.
    try {
        count.execute();
    } catch (const EOracleError &) {
        return TParameterSave::NoTable;
    }
    TOracleQuery write(&session);
    if (count.fieldAsInteger(QStringLiteral("STEVILO")) > 0) {
        write.addSqlLine(QStringLiteral(" update tavr_util.tavreloSys "));
        write.addSqlLine(QStringLiteral("   set sysVred=:vred, sysOpis=:opis"));
        write.addSqlLine(QStringLiteral(" where sysSprem=:sprem"));
    } else {
        write.addSqlLine(QStringLiteral(" insert into tavr_util.tavreloSys "));
        write.addSqlLine(QStringLiteral("   values(:sprem,:vred,:opis)"));
    }
    for (const char *bind : {"sprem", "vred", "opis"})
        write.declareVariable(QString::fromLatin1(bind), otString);
    write.setVariable(QStringLiteral("sprem"), name);
    write.setVariable(QStringLiteral("vred"), value);
    write.setVariable(QStringLiteral("opis"), description);
    write.execute();
    if (openBefore)
        return TParameterSave::KeptInTransaction;
    session.commit();
    return TParameterSave::Committed;
}
