// A PL/SQL unit sent to the server: created, or kept INVALID with its compile errors while
// the caller learns of them as Oracle's ORA-24344.
#include "platform/ora/pg/PgConnection.h"

#include "platform/ora/pg/PgErrors.h"

#include <memory>

namespace ora::pg {

void PgConnection::executeUnit(const Translation &tr, const QString &source)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(conn_, tr.sql.toUtf8().constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(res.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    const QString state = QString::fromUtf8(PQresultErrorField(res.get(), PG_DIAG_SQLSTATE));
    const QString primary = QString::fromUtf8(PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY));
    if (state.isEmpty() || state.startsWith(QStringLiteral("08")) || primary.startsWith(QStringLiteral("ORA-"))
        || state == u"42P01" || state == u"42501") {
        // not a compile error: the server's own error
        const OracleText t = oracleText(res.get());
        throw EOracleError(t.code, t.text);
    }
    const QString &text = tr.argument.isEmpty() ? source : tr.argument;
    int line = 0, column = 0;
    if (const char *posText = PQresultErrorField(res.get(), PG_DIAG_STATEMENT_POSITION))
        lineAndColumn(text, tr.map.sourceOffset(QByteArray(posText).toInt() - 1), line, column);
    const QByteArray l = QByteArray::number(line), c = QByteArray::number(column),
                     m = compileErrorText(res.get()).toUtf8();
    const char *values[3] = {l.constData(), c.constData(), m.constData()};
    std::unique_ptr<PGresult, decltype(&PQclear)> failed(
        PQexecParams(conn_, tr.failureSql.toUtf8().constData(), 3, nullptr, values, nullptr, nullptr, 0), &PQclear);
    const ExecStatusType fs = PQresultStatus(failed.get());
    if (fs != PGRES_COMMAND_OK && fs != PGRES_TUPLES_OK) {
        const OracleText t = oracleText(failed.get());
        throw EOracleError(t.code, t.text);
    }
    throw EOracleError(24344, standardMessage(24344));
}

} // namespace ora::pg
