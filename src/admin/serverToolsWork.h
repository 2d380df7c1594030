#pragma once

#include <QString>

class TOracleDataSet;
class TOracleSession;

// The work of three small administration windows on the main session: a text file of a folder
// of the database server read through UTL_FILE, the sessions logged on before a moment, and the
// business system's database pipes.
namespace servertools {

// The text a server file gives when it is read: each line after a line break (so the text
// begins with an empty line), and "PREVELIKA DATOTEKA" after an empty line instead of the line
// that would bring the text to 32000 characters.
inline const int kMaxText = 32000;

// The server folder of the business system (TAVN.PCKOSNUTIL.GETPOT). Throws EOracleError.
QString serverFolder(TOracleSession *session);
// The text of a file of a server folder, lines of up to 3000 characters without a carriage
// return at their end; "NE MOREM ODPRETI DATOTEKE " when the file cannot be opened. Throws
// EOracleError for other errors.
QString readServerFile(TOracleSession *session, const QString &folder, const QString &file);

// Sets up the data set of the sessions of named users that logged on before the moment
// (date "DD.MM.YYYY", hour, minute).
void prepareLongLogins(TOracleDataSet &dataSet, const QString &date, const QString &hour, const QString &minute);

// The order of the pipe list.
enum class PipeOrder { User, Pipe, Size };
// Sets up the data set of the business system's pipes (LOCK..., ALARM..., AUDIT, SEMAPHOR and
// IZAS...) with their owners, those of SYS left out: of a user and a pipe name beginning (empty:
// every one), only those whose owner is no user any more when onlyHanging.
void preparePipes(TOracleDataSet &dataSet, const QString &user, const QString &pipe, bool onlyHanging,
                  PipeOrder order);
// Removes a pipe. Throws EOracleError (ORA-23322 for a private pipe of another user).
void removePipe(TOracleSession *session, const QString &pipe);

} // namespace servertools
