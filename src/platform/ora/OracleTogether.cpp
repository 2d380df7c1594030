#include "platform/ora/OracleTogether.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace ora {

namespace {
// The session's connection; ORA-03114 without one.
Connection &connected(TOracleSession &session)
{
    if (!session.isConnected())
        throw EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
    return session.connection();
}
} // namespace

bool executeTogether(TOracleSession &session, QList<TogetherStatement> &statements)
{
    TSessionGuard guard(session.lock());
    return connected(session).executeTogether(statements);
}

int executeCommitted(TOracleSession &session, QList<QList<TogetherStatement>> &groups)
{
    TSessionGuard guard(session.lock());
    return connected(session).executeCommitted(groups);
}

Variable bindVariable(const QString &name, TOracleType type, const QVariant &value)
{
    Variable v;
    v.name = name.toUpper();
    v.type = type;
    v.value = value;
    return v;
}

void setVariables(TOracleQuery &q, const QList<Variable> &vars)
{
    for (const Variable &v : vars) {
        q.declareVariable(v.name, v.type);
        q.setVariable(v.name, v.value);
    }
}

} // namespace ora
