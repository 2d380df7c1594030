#pragma once
#include "platform/ora/OracleDriver.h"

#include <QList>
#include <QString>

class TOracleQuery;
class TOracleSession;

namespace ora {

// Runs data manipulation statements one after another in one exchange with the server, in
// the session's work. True when all ran. False when one failed, one is not plain data
// manipulation, or the driver cannot send them together: then none of them is kept, the
// session is as it was before, and the caller runs them one by one the usual way to learn
// what failed.
bool executeTogether(TOracleSession &session, QList<TogetherStatement> &statements);
// Runs groups of data manipulation statements in one exchange with the server, each group
// committed on its own, where the session has no transaction open. The groups before the
// first that fails or cannot go together stay committed; that one and those after it leave
// nothing, for the caller to run the usual way. The number of groups committed.
int executeCommitted(TOracleSession &session, QList<QList<TogetherStatement>> &groups);

// A bind variable of a TogetherStatement.
Variable bindVariable(const QString &name, TOracleType type, const QVariant &value);
// Declares and sets the variables on a query, to run a TogetherStatement the usual way.
void setVariables(TOracleQuery &q, const QList<Variable> &vars);

} // namespace ora
