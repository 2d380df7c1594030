#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TOracleSession;

// How the worksheet runs a statement: as a query in the grid (a SELECT or a describe) or
// through the statement component (everything else), and the class flags it keeps.
struct TSheetStatement {
    enum Kind { Nothing, Describe, Query, Statement };
    Kind kind = Nothing;
    QString text;  // the cleaned text, or the describe's query
    QString owner; // of a describe: the owner named before the point, else empty (the user)
    QString table; // of a describe: the table
    bool lSelect = false;
    bool lInsert = false;
    bool lUpdate = false;
    bool lDelete = false;
    bool runsInGrid() const { return kind == Describe || kind == Query; }
};

// Statistics of one session as v$sess_io counts them.
struct TSessionIo {
    qlonglong blockGets = 0;
    qlonglong consistentGets = 0;
    qlonglong physicalReads = 0;
    qlonglong blockChanges = 0;
    qlonglong consistentChanges = 0;
};

// The worksheet's rules without a window: preparing a statement, the error display, the
// elapsed time, and the helper statements around a run (server time, compile errors of
// changed objects, the session's statistics, the explain plan).
class TWorkSheetWork {
public:
    // Removes blanks, line ends and whole "--" comment lines from the start of the text.
    static QString cleanStatement(const QString &text);
    // Classifies a cleaned text; a describe gets its query (owner and table as binds).
    static TSheetStatement classify(const QString &cleaned);
    // The describe's query; binds :lastnik (when an owner was named) and :tabela.
    static QString describeSql(bool withOwner);

    // The marker line under an error position (from 1) of a line: blanks up to the position,
    // then one asterisk for each character of the word there (at most 19).
    static QString errorMarker(const QString &line, int position);
    // The error page: with a known line or position the editor's lines with the marker under
    // the failing line and an empty line; then the message split at its line feeds.
    static QStringList errorLines(const QStringList &editorLines, int errorLine, int errorPosition,
                                  const QString &message);
    // Elapsed time: [hh:][mm:]ss, with ":" and the milliseconds at the end of a run.
    static QString elapsedText(qint64 ms, bool withMillis);

    // The server's time (quGetTime).
    static QDateTime serverTime(TOracleSession &session);
    // The compile-error query of changed objects for an Oracle version.
    static QString compileErrorSql(const QString &oracleVersion);
    // The errors of the first object (in name order) changed since the given server time:
    // "line/position" and the error text for each; empty when there are none. Throws
    // EOracleError when the dictionary cannot be read.
    static QStringList compileErrors(TOracleSession &session, const QString &oracleVersion, const QDateTime &since);

    // The session identifier of the session (quSid); -1 when it cannot be read.
    static int sessionId(TOracleSession &session);
    // Every line a run wrote with DBMS_OUTPUT, read in large pieces.
    static QStringList outputLines(TOracleSession &session);
    // The statistics of a session (quSesStat); throws EOracleError when they cannot be read.
    static TSessionIo sessionIo(TOracleSession &session, int sid);

    // The explain plan of the editor's text, one line per step (quExplain), after emptying
    // the plan table. Throws TExplainError naming the failing statement.
    static QStringList explainPlan(TOracleSession &session, const QStringList &editorLines);
};

// A statement of the explain that failed, with the Oracle error.
struct TExplainError {
    QString statement;
    QString message;
};
