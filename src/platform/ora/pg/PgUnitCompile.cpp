// A PL/SQL unit sent to the server: created, or kept INVALID with its compile errors while
// the caller learns of them as Oracle's ORA-24344. A created unit is checked as Oracle
// checks it when it compiles: the tables, columns and routines its SQL names must exist.
// An INVALID unit that is called is compiled again first.
#include "platform/ora/pg/PgConnection.h"

#include "platform/ora/pg/DialectAdapter.h"
#include "platform/ora/pg/PgErrors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace ora::pg {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

bool ok(const PGresult *res)
{
    const ExecStatusType s = PQresultStatus(res);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

[[noreturn]] void throwServerError(const PGresult *res)
{
    const OracleText t = oracleText(res);
    throw EOracleError(t.code, t.text);
}

// One error as Oracle reports it: its text, and the name whose place in the statement it is at
// (empty: at the start of the statement). Oracle lists "Statement ignored" at the start of the
// statement before the error within it.
struct Finding {
    QString text;
    QString name;
    int messageNumber = 0;
};

QString upperDotted(QString name)
{
    return name.remove(u'"').replace(u'$', u'.').toUpper();
}

// What Oracle says of what the check found; sqlStatement: the statement is SQL (not a call
// or an assignment); declaration: it is the value a declaration gives its item. Empty when the
// finding has no Oracle twin.
QList<Finding> oracleFindings(const QString &state, const QString &message, bool sqlStatement, bool declaration)
{
    static const QRegularExpression quoted(QStringLiteral("^\\w+ \"([^\"]+)\""));
    static const QRegularExpression column(QStringLiteral("^column (\\S+) does not exist"));
    static const QRegularExpression field(QStringLiteral("^record \"([^\"]+)\" has no field \"([^\"]+)\""));
    static const QRegularExpression routine(QStringLiteral("^(?:function|procedure) ([^(]+)\\("));
    const Finding sqlIgnored{QStringLiteral("PL/SQL: SQL Statement ignored"), QString(), 0};
    const Finding ignored{declaration ? QStringLiteral("PL/SQL: Item ignored") : QStringLiteral("PL/SQL: Statement ignored"),
                          QString(), 0};
    auto undeclared = [&](const QString &name) {
        return QList<Finding>{ignored,
                              {QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(upperDotted(name)), name, 201}};
    };
    auto invalidIdentifier = [&](const QString &name) {
        QStringList parts = upperDotted(name).split(u'.');
        for (QString &p : parts)
            p = u'"' + p + u'"';
        return QList<Finding>{sqlIgnored,
                              {QStringLiteral("PL/SQL: ORA-00904: %1: invalid identifier").arg(parts.join(u'.')), name, 904}};
    };
    static const QRegularExpression qualifier(QStringLiteral("^missing FROM-clause entry for table \"([^\"]+)\""));
    if (const auto q = qualifier.match(message); state == u"42P01" && q.hasMatch()) // the package of package.member
        return sqlStatement ? invalidIdentifier(q.captured(1)) : undeclared(q.captured(1));
    if (state == u"42P01") {
        const auto m = quoted.match(message);
        return {sqlIgnored, {QStringLiteral("PL/SQL: ORA-00942: table or view does not exist"), m.captured(1), 942}};
    }
    if (state == u"42703") {
        if (const auto f = field.match(message); f.hasMatch()) {
            const QString record = f.captured(1), name = f.captured(2);
            if (record == u"new" || record == u"old") // a trigger's :NEW or :OLD
                return {{QStringLiteral("PLS-00049: bad bind variable '%1.%2'").arg(record.toUpper(), name.toUpper()),
                         u':' + record + u'.' + name, 49}};
            return {ignored, {QStringLiteral("PLS-00302: component '%1' must be declared").arg(name.toUpper()), name, 302}};
        }
        const auto m = column.match(message);
        const QString name = m.hasMatch() ? m.captured(1) : quoted.match(message).captured(1);
        return sqlStatement ? invalidIdentifier(name) : undeclared(name);
    }
    if (state == u"42883") {
        const auto m = routine.match(message);
        if (!m.hasMatch())
            return {};
        return sqlStatement ? invalidIdentifier(m.captured(1)) : undeclared(m.captured(1));
    }
    if (state == u"3F000")
        return undeclared(quoted.match(message).captured(1));
    return {};
}

// Offset in text of the name (as PostgreSQL wrote it, maybe qualified) at or after from, in
// the statement that starts there; -1 when it is not found.
int nameOffset(const QString &text, int from, const QString &name)
{
    if (name.isEmpty())
        return -1;
    QString plain = name;
    plain.remove(u'"');
    const QStringList candidates{plain.replace(u'$', u'.'), plain.section(u'.', -1)};
    for (const QString &c : candidates) {
        const QRegularExpression re(QStringLiteral("(?<![\\w$#.])") + QRegularExpression::escape(c)
                                        + QStringLiteral("(?![\\w$#])"),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(QStringView(text).mid(from, 4000));
        if (m.hasMatch())
            return from + int(m.capturedStart());
    }
    return -1;
}

// Whether text at offset at begins a SQL statement of its own.
bool isSqlQuery(const QString &text, int at)
{
    static const QRegularExpression sql(QStringLiteral("^(SELECT|INSERT|UPDATE|DELETE|MERGE|WITH)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return sql.match(QStringView(text).mid(at, 16)).hasMatch();
}

// Whether the statement at offset at of text runs SQL: its own, or a cursor's it opens or loops over.
bool isSqlStatement(const QString &text, int at)
{
    static const QRegularExpression cursor(QStringLiteral("^(OPEN|FOR)\\b"), QRegularExpression::CaseInsensitiveOption);
    return isSqlQuery(text, at) || cursor.match(QStringView(text).mid(at, 16)).hasMatch();
}

// Offset in routine of the first character of line lineno past its indentation; -1 when the
// routine has fewer lines.
int lineOffset(const QString &routine, int lineno)
{
    int offset = 0;
    for (int l = 1; l < lineno && offset >= 0; ++l) {
        offset = int(routine.indexOf(u'\n', offset));
        if (offset >= 0)
            ++offset;
    }
    if (offset < 0)
        return -1;
    while (offset < routine.size() && routine[offset].isSpace() && routine[offset] != u'\n')
        ++offset;
    return offset;
}

// Offset in the caller's text of what the translation has at sqlOffset, past white space.
int callerOffset(const Translation &tr, const QString &text, int sqlOffset)
{
    int src = tr.map.sourceOffset(sqlOffset);
    while (src < text.size() && text[src].isSpace())
        ++src;
    return src;
}

// Offset in text of the declaration that holds offset at: its first token past the end of the
// one before it, or past the IS, AS or DECLARE that begins the declarations (comments and
// strings are not read for them).
int declarationStart(const QString &text, int at)
{
    const TokenizedText tokens(text);
    const RuleInput in = tokens.input();
    int start = 0;
    for (size_t k = 0; k < in.significant.size(); ++k) {
        const SqlToken &t = in.tokens[size_t(in.significant[k])];
        if (t.pos >= at)
            break;
        const QString &w = in.word(int(k));
        if (w == u"IS" || w == u"AS" || w == u"DECLARE" || (t.kind == SqlToken::Symbol && t.text(text) == u";"))
            start = k + 1 < in.significant.size() ? in.tokens[size_t(in.significant[k + 1])].pos : at;
    }
    return std::min(start, at);
}

// Where in the caller's text the statement of a finding is, and whether it is a declaration.
struct StatementPlace {
    int offset = -1;
    bool declaration = false;
};

// Offset in routine of the SQL or expression query that failed in the statement at offset
// line: in its declarations when the statement is a block (its BEGIN on that line); else in
// the statement, or (a cursor opened there) where it is declared before. -1 when the routine
// does not hold it as it is.
int queryOffset(const QString &routine, const QString &query, int line, bool block)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return -1;
    const int lineEnd = int(routine.indexOf(u'\n', line));
    if (block)
        return int(routine.lastIndexOf(q, lineEnd < 0 ? -1 : lineEnd));
    const int own = int(routine.indexOf(q, line));
    return own >= 0 && (lineEnd < 0 || own < lineEnd) ? own : int(routine.lastIndexOf(q, line));
}

// Where the statement at line lineno of a routine whose PL/pgSQL source is routine is, when
// query is the SQL or expression that failed in it and statement plpgsql_check's name for it:
// the SQL statement itself (a cursor's query where the cursor is declared), the declaration
// whose value it is, else the first character of that line that came from the caller's text.
StatementPlace statementPlace(const Translation &tr, const QString &text, const QString &routine, int lineno,
                              const QString &query, const QString &statement)
{
    const int body = int(tr.sql.indexOf(routine));
    const int line = lineOffset(routine, lineno);
    if (body < 0 || line < 0)
        return {};
    const bool declaration = statement == u"statement block";
    if (int at = queryOffset(routine, query, line, declaration); at >= 0) {
        while (at < routine.size() && (routine[at] == u'(' || routine[at].isSpace()))
            ++at;
        const int queryAt = callerOffset(tr, text, body + at);
        if (isSqlQuery(text, queryAt))
            return {queryAt, false};
        if (declaration)
            return {declarationStart(text, queryAt), true};
    }
    return {callerOffset(tr, text, body + line), false};
}

// The PL/pgSQL source of the routine name (as the server names it) that sql creates; empty
// when sql does not create it.
QString routineSource(const QString &sql, const QString &name)
{
    const int at = int(sql.indexOf(u'"' + name + QStringLiteral("\"(")));
    const int as = at < 0 ? -1 : int(sql.indexOf(QStringLiteral(" AS $"), at));
    const int tagEnd = as < 0 ? -1 : int(sql.indexOf(u'$', as + 5));
    if (tagEnd < 0)
        return {};
    const QString tag = sql.mid(as + 4, tagEnd - as - 3);
    const int end = int(sql.indexOf(tag, tagEnd + 1));
    return end < 0 ? QString() : sql.mid(tagEnd + 1, end - tagEnd - 1);
}

// A declaration whose type is the row or a column of a missing table, which the server finds
// when it compiles the routine: the offset in text of the table's name; -1 for another error.
int missingTypeOffset(const Translation &tr, const QString &text, const PGresult *res, const QString &table)
{
    static const QRegularExpression compiling(
        QStringLiteral("^compilation of PL/pgSQL function \"([^\"]+)\" near line (\\d+)"));
    const auto m = compiling.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_CONTEXT)));
    if (!m.hasMatch() || table.isEmpty())
        return -1;
    const QString routine = routineSource(tr.sql, m.captured(1));
    const int body = int(tr.sql.indexOf(routine));
    const int line = lineOffset(routine, m.captured(2).toInt());
    const int name = line < 0 || routine.isEmpty() ? -1 : nameOffset(routine, line, table);
    return name < 0 ? -1 : callerOffset(tr, text, body + name);
}

} // namespace

void PgConnection::executeUnit(const Translation &tr, const QString &source)
{
    // Inside an open transaction (a unit compiled again before it is called) a failure
    // undoes only the unit's statements.
    const bool inTx = PQtransactionStatus(conn_) != PQTRANS_IDLE;
    if (inTx)
        execOrThrow("SAVEPOINT tavr$u");
    Result res(PQexec(conn_, tr.sql.toUtf8().constData()), &PQclear);
    const QString &text = tr.argument.isEmpty() ? source : tr.argument;
    if (ok(res.get())) {
        if (inTx)
            execOrThrow("RELEASE SAVEPOINT tavr$u");
        checkUnit(tr, text);
        return;
    }
    if (inTx)
        execOrThrow("ROLLBACK TO SAVEPOINT tavr$u; RELEASE SAVEPOINT tavr$u");
    const QString state = QString::fromUtf8(PQresultErrorField(res.get(), PG_DIAG_SQLSTATE));
    const QString primary = QString::fromUtf8(PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY));
    if (state == u"42501" && !tr.revalidateSql.isEmpty()) {
        revalidateUnit(tr, text);
        return;
    }
    static const QRegularExpression relation(QStringLiteral("^relation \"([^\"]+)\""));
    const QString table = relation.match(primary).captured(1);
    const int missingType = state == u"42P01" ? missingTypeOffset(tr, text, res.get(), table) : -1;
    if (state.isEmpty() || state.startsWith(QStringLiteral("08")) || primary.startsWith(QStringLiteral("ORA-"))
        || (state == u"42P01" && missingType < 0) || state == u"42501")
        throwServerError(res.get()); // not a compile error: the server's own error
    int line = 0, column = 0;
    const char *posText = PQresultErrorField(res.get(), PG_DIAG_STATEMENT_POSITION);
    static const QRegularExpression placed(QStringLiteral("^tavr\\$at (\\d+)$"));
    const auto place = placed.match(QString::fromUtf8(PQresultErrorField(res.get(), PG_DIAG_MESSAGE_DETAIL)));
    const int offset = posText           ? tr.map.sourceOffset(QByteArray(posText).toInt() - 1)
                       : place.hasMatch() ? place.captured(1).toInt()
                                          : -1;
    QString error = compileErrorText(res.get(), text, offset);
    if (missingType >= 0) {
        lineAndColumn(text, missingType, line, column);
        error = QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(upperDotted(table));
    } else if (offset >= 0) {
        lineAndColumn(text, offset, line, column);
    }
    const QByteArray l = QByteArray::number(line), c = QByteArray::number(column), m = error.toUtf8();
    const char *values[3] = {l.constData(), c.constData(), m.constData()};
    Result failed(PQexecParams(conn_, tr.failureSql.toUtf8().constData(), 3, nullptr, values, nullptr, nullptr, 0), &PQclear);
    if (!ok(failed.get()))
        throwServerError(failed.get());
    throw EOracleError(24344, standardMessage(24344));
}

void PgConnection::checkUnit(const Translation &tr, const QString &text)
{
    if (tr.checkSql.isEmpty())
        return;
    Result found(PQexec(conn_, tr.checkSql.toUtf8().constData()), &PQclear);
    if (!ok(found.get()))
        throwServerError(found.get());
    reportFindings(tr, text, found.get());
}

void PgConnection::reportFindings(const Translation &tr, const QString &text, const PGresult *found)
{
    if (PQntuples(found) == 0)
        return;
    QJsonArray errors;
    QSet<QString> seen;
    auto add = [&](int offset, const QString &error, int messageNumber) {
        int line = 0, column = 0;
        lineAndColumn(text, offset, line, column);
        const QString key = QStringLiteral("%1:%2:%3").arg(line).arg(column).arg(error);
        if (seen.contains(key))
            return;
        seen.insert(key);
        errors.append(QJsonObject{{QStringLiteral("line"), line},
                                  {QStringLiteral("position"), column},
                                  {QStringLiteral("text"), error},
                                  {QStringLiteral("message_number"), messageNumber}});
    };
    for (int row = 0; row < PQntuples(found); ++row) {
        const QString state = QString::fromUtf8(PQgetvalue(found, row, 2));
        if (state == u"TV063") {
            // an INVALID routine it calls: compiled first, and when that fails, Oracle's PLS-00905
            const QStringList unit = QString::fromUtf8(PQgetvalue(found, row, 3)).split(u'\t');
            if (unit.size() != 3 || recompileUnit(unit[0], unit[1], unit[2]))
                continue;
            const int at = std::max(nameOffset(text, 0, unit[1]), 0);
            add(at, QStringLiteral("PL/SQL: Statement ignored"), 0);
            add(at, QStringLiteral("PLS-00905: object %1.%2 is invalid").arg(unit[0], unit[1]), 905);
            continue;
        }
        const QString routine = QString::fromUtf8(PQgetvalue(found, row, 0));
        const int lineno = QByteArray(PQgetvalue(found, row, 1)).toInt();
        const StatementPlace place =
            statementPlace(tr, text, routine, lineno, QString::fromUtf8(PQgetvalue(found, row, 4)),
                           QString::fromUtf8(PQgetvalue(found, row, 5)));
        const int at = place.offset;
        if (at < 0)
            continue;
        QList<Finding> findings = oracleFindings(state, QString::fromUtf8(PQgetvalue(found, row, 3)),
                                                 isSqlStatement(text, at), place.declaration);
        // a routine the server has, called with arguments none of its forms takes
        if (state == u"42883" && findings.size() == 2 && findings[1].messageNumber == 201)
            if (const QString wrong = wrongArguments(findings[1].name); !wrong.isEmpty())
                findings[1] = {wrong, findings[1].name, 306};
        for (const Finding &f : findings) {
            const int nameAt = nameOffset(text, at, f.name);
            add(nameAt >= 0 ? nameAt : at, f.text, f.messageNumber);
        }
    }
    if (errors.isEmpty())
        return;
    const QByteArray json = QJsonDocument(errors).toJson(QJsonDocument::Compact);
    const char *values[1] = {json.constData()};
    Result failed(PQexecParams(conn_, tr.checkFailedSql.toUtf8().constData(), 1, nullptr, values, nullptr, nullptr, 0),
                  &PQclear);
    if (!ok(failed.get()))
        throwServerError(failed.get());
    throw EOracleError(24344, standardMessage(24344));
}

void PgConnection::revalidateUnit(const Translation &tr, const QString &text)
{
    Result found(PQexec(conn_, tr.revalidateSql.toUtf8().constData()), &PQclear);
    if (!ok(found.get()))
        throwServerError(found.get());
    try {
        reportFindings(tr, text, found.get());
    } catch (const EOracleError &e) {
        // the errors are the owner's to record
        if (e.errorCode() != 1031)
            throw;
        throw EOracleError(24344, standardMessage(24344));
    }
}

bool PgConnection::recompiledForCall(const PGresult *res)
{
    if (qstrcmp(PQresultErrorField(res, PG_DIAG_SQLSTATE), "TV063") != 0 || recompiles_ >= 16)
        return false;
    const QStringList unit = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL)).split(u'\t');
    return unit.size() == 3 && recompileUnit(unit[0], unit[1], unit[2]);
}

bool PgConnection::recompileUnit(const QString &owner, const QString &name, const QString &type)
{
    const QString key = owner + u'.' + name + u'.' + type;
    if (compiling_.contains(key) || compiling_.size() >= 16)
        return true; // a unit that calls itself through others: compiled as far as it goes
    auto quoted = [](const QString &n) { return u'"' + QString(n).replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    const QString sql = type == u"PACKAGE BODY"
                            ? QStringLiteral("ALTER PACKAGE %1.%2 COMPILE BODY").arg(quoted(owner), quoted(name))
                            : QStringLiteral("ALTER %1 %2.%3 COMPILE").arg(type, quoted(owner), quoted(name));
    const Translation tr = adapter_.translate(sql, catalog_);
    if (tr.failureSql.isEmpty())
        return false;
    compiling_.insert(key);
    bool compiled = true;
    try {
        executeUnit(tr, sql);
    } catch (const EOracleError &) {
        compiled = false;
    }
    compiling_.remove(key);
    catalog_.invalidate();
    return compiled;
}

} // namespace ora::pg
