#pragma once

#include <functional>

class QObject;
class TDBNavigator;
class TDataSource;
class TOracleDataSet;
class TOracleSession;

// The Commit and Rollback buttons under a result grid, as the SQL worksheet and the statement
// runner have them: a click on the navigator's Insert, Delete or Edit enables them, its other
// buttons set them from the open work, and rows entering edit or insert state enable them.
void connectCommitButtons(QObject *context, TDBNavigator *navigator, TDataSource *source,
                          const std::function<void(bool)> &setButtons, const std::function<void()> &updateButtons);

// Whether a result holds work not yet committed: cached changes of its rows, or a transaction
// of its session (a session that is gone holds none).
bool resultWorkOpen(TOracleDataSet &result, TOracleSession &session);
