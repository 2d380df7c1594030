#include "shell/ScriptLoader.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/OracleTogether.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/TextLines.h"
#include "platform/win/WinPath.h"
#include "shell/MainSettings.h"
#include "shell/Zamenjave.h"

#include <memory>
#include <utility>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A line whose first non-blank character is "/" ends the statement.
bool endsStatement(QStringView line)
{
    for (QChar c : line) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        return c == QLatin1Char('/');
    }
    return false;
}

// Leading blanks and line breaks removed.
QString trimLeftBreaks(const QString &s)
{
    int i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\r') || s[i] == QLatin1Char('\n')))
        ++i;
    return s.mid(i);
}

QString trimRightBlanks(const QString &s)
{
    int n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

QString trimControl(const QString &s)
{
    int b = 0;
    int e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

ScriptLoader::ScriptLoader(TOracleSession &session, const MainSettings &settings)
    : session_(session), settings_(settings)
{
}

bool ScriptLoader::hasOwnerDateColumns(TOracleSession &session)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select count(*)  stevec from all_tab_columns where owner='TAVR_UTIL' and "
                            "table_name='TAVR_EXS' and column_name in ('SCRIPT_OWNER','SCRIPT_DATE')"));
    try {
        q.execute();
        return !q.eof() && q.fieldAsInteger(QStringLiteral("STEVEC")) == 2;
    } catch (const EOracleError &) {
        return false;
    }
}

bool ScriptLoader::load(const QStringList &lines, const QString &scriptName)
{
    begin();
    for (const QString &line : lines)
        if (!takeLine(line, scriptName))
            return false;
    return finish();
}

bool ScriptLoader::load(const QString &text, const QString &scriptName)
{
    begin();
    if (!win::forEachLine(text, [&](QStringView line) { return takeLine(line, scriptName); }))
        return false;
    return finish();
}

void ScriptLoader::begin()
{
    p_aImeVar.clear();
    p_aVredVar.clear();
    store_ = false;
    range_ = 0;
    k_ = 0;
    stored_ = 0;
    failedStatement_.clear();
    errorText_.clear();
    pending_.clear();
    buffer_.clear();
}

bool ScriptLoader::takeLine(QStringView line, const QString &scriptName)
{
    if (endsStatement(line)) {
        if (processStatement(buffer_, scriptName) == Step::Stop)
            return false;
        buffer_.clear();
    } else if (!line.startsWith(QLatin1String("--"))) {
        buffer_.append(line.toString());
    }
    return true;
}

bool ScriptLoader::finish()
{
    buffer_.clear();
    if (!storePending())
        return false;
    try {
        session_.commit();
    } catch (const EOracleError &e) {
        abandon(QString(), e.message());
        return false;
    }
    stored_ = k_;
    return true;
}

void ScriptLoader::abandon(const QString &statement, const QString &error)
{
    try {
        session_.rollback();
    } catch (const EOracleError &) {
        // The server ends the transaction itself when the session is gone.
    }
    failedStatement_ = statement;
    errorText_ = error;
}

ScriptLoader::Step ScriptLoader::processStatement(const QStringList &buffer, const QString &scriptName)
{
    QString text;
    for (const QString &l : buffer)
        text += l + kCrLf;
    text = trimControl(text);
    if (settings_.currMoreInstall)
        text = zamenjave(settings_, text, QStringLiteral("SKRIPTA"));
    text = trimControl(text);

    bool declaration = false;
    if (text.left(8).toUpper() == QLatin1String("#DECLARE")) {
        QString rest = text.mid(9);
        int i = 0;
        while (i < rest.size() && rest[i] == QLatin1Char(' '))
            ++i;
        rest = rest.mid(i);
        const int blank = rest.indexOf(QLatin1Char(' '));
        const QString name = (blank < 0 ? rest : rest.left(blank)).toUpper();
        const QString after = blank < 0 ? QString() : rest.mid(blank + 1);
        QString value = after;
        const int q1 = after.indexOf(QLatin1Char('"'));
        if (q1 >= 0) {
            const int q2 = after.indexOf(QLatin1Char('"'), q1 + 1);
            value = q2 < 0 ? after.mid(q1 + 1) : after.mid(q1 + 1, q2 - q1 - 1);
        }
        p_aImeVar.append(name);
        p_aVredVar.append(value);
        store_ = false;
        declaration = true;
    }

    if (!p_aImeVar.isEmpty() && text.contains(QLatin1String(":VAR_")))
        text = replaceVariables(text);

    if (text.left(3).toUpper() == QLatin1String("#IF")) {
        const bool negate = text.left(6).toUpper() == QLatin1String("#IFNOT");
        QString rest = text.mid(negate ? 6 : 3);
        int end = 0;
        while (end < rest.size() && rest[end] != QLatin1Char(' ') && rest[end] != QLatin1Char('\r'))
            ++end;
        int n = 1;
        if (end >= rest.size()) {
            // Nothing delimits the count: the count is 1 and the condition empty.
            rest.clear();
        } else {
            bool ok = false;
            const int v = rest.left(end).toInt(&ok);
            if (ok && end > 0)
                n = v;
            rest = rest.mid(end);
        }
        const int endif = rest.toUpper().indexOf(QLatin1String("#ENDIF"));
        const QString condition = endif < 0 ? QString() : rest.left(endif);
        text = trimRightBlanks(trimLeftBreaks(rest.mid(endif < 0 ? 7 : endif + 8)));
        // The rows stored so far go in before the condition runs.
        if (!storePending())
            return Step::Stop;
        const bool result = runCondition(condition, condition.toUpper().contains(QLatin1String("REZULTAT")));
        range_ = n;
        store_ = negate ? !result : result;
    }

    if (range_ <= 0 && !declaration)
        store_ = true;

    if (hostAudit_ != QLatin1String("N") && text.startsWith(QLatin1String("#PL/SQL#")))
        rewritePlSqlFile(text);

    if (store_ && text.size() > 5) {
        ++k_;
        ora::TogetherStatement ins{
            QStringLiteral(" insert into tavr_util.tavr_exs (script_name,script_counter,script_stat,script_cont,script_err")
                + (ownerDate_ ? QStringLiteral(",script_owner,script_date") : QString()) + QStringLiteral(") ")
                + QStringLiteral("values ") + QStringLiteral("(:script_name,:script_counter,'N',:script_cont,null")
                + (ownerDate_ ? QStringLiteral(",:script_owner,sysdate") : QString()) + QStringLiteral(")"),
            {ora::bindVariable(QStringLiteral("script_name"), otString, scriptName),
             ora::bindVariable(QStringLiteral("script_counter"), otInteger, k_),
             ora::bindVariable(QStringLiteral("script_cont"), otLong, text)}};
        if (ownerDate_)
            ins.vars.append(ora::bindVariable(QStringLiteral("script_owner"), otString, settings_.connUser.toUpper()));
        pending_.append({std::move(ins), buffer.join(kCrLf), k_});
        if (pending_.size() >= kStoreBatch && !storePending())
            return Step::Stop;
    }

    if (range_ > 0)
        --range_;
    return Step::Go;
}

QString ScriptLoader::replaceVariables(QString text) const
{
    for (int i = 0; i < p_aImeVar.size(); ++i) {
        const QString ref = QLatin1Char(':') + p_aImeVar[i] + QLatin1Char(':');
        const QString &value = p_aVredVar[i];
        int from = 0;
        for (;;) {
            const int at = text.indexOf(ref, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            text.replace(at, ref.size(), value);
            from = at + value.size(); // a value holding its own reference is not replaced again
        }
    }
    return text;
}

bool ScriptLoader::storePending()
{
    if (pending_.isEmpty())
        return true;
    QList<ora::TogetherStatement> inserts;
    for (const Pending &p : std::as_const(pending_))
        inserts.append(p.insert);
    const QList<Pending> batch = std::exchange(pending_, {});
    try {
        if (ora::executeTogether(session_, inserts))
            return true;
    } catch (const EOracleError &e) {
        abandon(batch.first().statement, e.message());
        k_ = batch.first().number;
        return false;
    }
    // One of them failed: one by one, to learn which and why.
    for (const Pending &p : batch) {
        TOracleQuery ins(&session_);
        ins.setSql(p.insert.sql);
        ora::setVariables(ins, p.insert.vars);
        try {
            ins.execute();
        } catch (const EOracleError &e) {
            abandon(p.statement, e.message());
            k_ = p.number;
            return false;
        }
    }
    return true;
}

bool ScriptLoader::runCondition(const QString &condition, bool rezultat)
{
    bool result = false;
    if (!trimControl(condition).isEmpty()) {
        TOracleQuery quDyn(&session_);
        quDyn.setSql(condition);
        try {
            quDyn.execute();
            if (!rezultat) {
                result = true;
            } else if (quDyn.fieldCount() > 0 && !quDyn.eof() && !quDyn.fieldIsNull(0)) {
                bool ok = false;
                const qlonglong v = quDyn.field(0).trimmed().toLongLong(&ok);
                result = ok && v != 0;
            }
        } catch (const EOracleError &) {
            result = false;
        }
    }
    return result;
}

void ScriptLoader::rewritePlSqlFile(const QString &text) const
{
    if (!venPodpicje_)
        return;
    const QString path = win::localPath(text.mid(8).trimmed());
    try {
        const win::TextFileContent file = win::readTextFile(path);
        const QString changed = venPodpicje_(file.text);
        if (changed != file.text)
            win::rewriteTextFile(path, changed, file.encoding);
    } catch (const win::FileError &) {
        // A file that cannot be read or written is left alone.
    }
}
