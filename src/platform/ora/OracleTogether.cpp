#include "platform/ora/OracleTogether.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/pg/PgConnection.h"

namespace ora {

bool executeTogether(TOracleSession &session, QList<TogetherStatement> &statements, bool commit)
{
    TSessionGuard guard(session.lock());
    if (!session.isConnected())
        throw EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
    auto *pg = dynamic_cast<pg::PgConnection *>(&session.connection());
    return pg && pg->executeTogether(statements, commit);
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
