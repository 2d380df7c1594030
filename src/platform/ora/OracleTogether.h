#pragma once
#include "platform/ora/OracleDriver.h"

#include <QList>
#include <QString>

class TOracleQuery;
class TOracleSession;

namespace ora {

// One statement of executeTogether: its text and its bind variables.
struct TogetherStatement {
    QString sql;
    QList<Variable> vars;
};

// Runs data manipulation statements one after another in one exchange with the server, then
// commits when asked (only where the session has no transaction open). True when all ran
// (and committed). False when one failed, one is not plain data manipulation, a commit was
// asked with a transaction open, or the driver cannot send them together: then none of them
// is kept, the session is as it was before, and the caller runs them one by one the usual way
// to learn what failed.
bool executeTogether(TOracleSession &session, QList<TogetherStatement> &statements, bool commit);

// A bind variable of a TogetherStatement.
Variable bindVariable(const QString &name, TOracleType type, const QVariant &value);
// Declares and sets the variables on a query, to run a TogetherStatement the usual way.
void setVariables(TOracleQuery &q, const QList<Variable> &vars);

} // namespace ora
