#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>

class TOracleQuery;
class TOracleSession;
struct MainSettings;

// The outcome of one script row: its new state and error text, and whether the run counts
// it as a success (tolerated errors do).
struct ScriptOutcome {
    QString stat;
    QString err;
    bool ok = false;
};

// A stored row of TAVR_UTIL.TAVR_EXS.
struct ScriptRow {
    QString name;
    qlonglong counter = 0;
    QString owner;
    QString stat;
    QString content;
    QString err;
};

// Which rows of a script a run or a list takes: owner "*" for all, state, error and text
// filters "A" for none.
struct ScriptFilter {
    QString script;
    QString owner = QStringLiteral("*");
    QString stat = QStringLiteral("A");
    QString napaka = QStringLiteral("A");
    QString filter = QStringLiteral("A");
};

// What a run of all rows did.
struct ScriptRunReport {
    int done = 0;                // rows run
    int failed = 0;              // rows that failed and were not tolerated
    bool stoppedOnError = false; // "Break on error" ended the run
    QString failedStatement;     // the statement of the row that stopped it
};

// How the stored rows of one script stand, as a batch SCRIPT line reports them. Rows in "D"
// are not counted.
struct ScriptTally {
    int run = 0;          // rows in "X"
    int tolerated = 0;    // rows in "E" whose failure the run tolerates (failed drops)
    int failed = 0;       // rows in "E" that are not tolerated
    int left = 0;         // rows still in "N"
    QStringList failures; // "row <counter>: <error>" of every failed row, in counter order
    // The script is in the database: nothing failed and nothing is left to run.
    bool complete() const { return failed == 0 && left == 0; }
};

// The object a CREATE statement makes: its dictionary type ("TABLE", "PACKAGE BODY"), owner
// (empty: the logged-on user) and name, as the dictionary spells them. Empty type for any other
// statement.
struct CreatedObject {
    QString type;
    QString owner;
    QString name;
    bool orReplace = false;
};

// The worker thread that runs one statement on the shared session (the "Thread" mode).
class TExecSqlThread : public QThread {
    Q_OBJECT
public:
    TExecSqlThread(TOracleSession &session, const QString &sql, QObject *parent = nullptr);
    // Read only after the thread finished.
    QString threadSQLErr() const { return threadSQLErr_; }
    bool threadsqlNapaka() const { return threadsqlNapaka_; }

protected:
    void run() override;

private:
    TOracleSession &osOracleThreadT;
    QString sql_;
    QString threadSQLErr_;
    bool threadsqlNapaka_ = false;
};

// Runs the rows of a script stored in TAVR_UTIL.TAVR_EXS on a session: plain statements and
// blocks, #PL/SQL# statement files, #ENABLE# / #DISABLE# of the foreign keys that refer to a
// table. Retries a row after ORA-04068 (once) and ORA-01555 (up to four times), tolerates
// failed drops of constraints, indexes and temporary tables, and writes each row's outcome
// back to its row and commits it.
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(TOracleSession &session, const MainSettings &settings, QObject *parent = nullptr);

    // The "Thread" mode: each statement runs on a worker thread while the caller's event
    // loop keeps running.
    bool threadMode() const { return thread_; }
    void setThreadMode(bool on) { thread_ = on; }
    // The optional owner column is used.
    void setOwnerColumns(bool on) { ownerColumns_ = on; }
    // True when no worker thread runs.
    bool threadNadaljuj() const { return threadNadaljuj_; }

    // Runs one row's statement (without writing anything back).
    ScriptOutcome executeStatement(const QString &statement);
    // Writes the outcome to the row and commits. Error texts are cut to what SCRIPT_ERR holds.
    void writeBack(const ScriptRow &row, const ScriptOutcome &outcome);
    // The row's whole statement text.
    QString readStatement(const ScriptRow &row);

    // Writes the mark of a row's start to the row, in the transaction of its statement: the
    // mark is committed only when the statement commits (a data definition, a block that
    // commits), so after a run that ended between the statement and the row's state it tells
    // that the statement may have run.
    void markStarted(const ScriptRow &row);
    // The start that a row's error text marks, "DD.MM.YYYY HH24:MI:SS"; empty without the mark.
    static QString startedAt(const QString &err);
    // The outcome of a row whose run was interrupted after it started: run, when the dictionary
    // shows the object its statement creates created since the start; none, when that object
    // is not there (the row is to run now); otherwise failed, with a text that names the start
    // and says what to check.
    std::optional<ScriptOutcome> interruptedOutcome(const ScriptRow &row, const QString &started);
    static CreatedObject createdObject(const QString &statement);

    // The rows of a script in counter order, and the number of rows a run will take.
    QList<ScriptRow> rows(const ScriptFilter &filter);
    int countRows(const ScriptFilter &filter);
    // The tally of a script's rows of one owner ("*" for every owner; the owner is not used
    // without the owner column).
    ScriptTally tally(const QString &script, const QString &owner);

    // Runs the rows the filter selects, in counter order, until the end, a stop request or,
    // with breakOnError, the first failure (which ends the run without a commit). The rows
    // are read a batch at a time; rows of data manipulation go to the server together, each
    // with its state and its commit. progress is called once before each row with its
    // number within the run (rows sent together before they go: a row after one that stops
    // the run may have been announced), done after it with its outcome and the failures so
    // far.
    ScriptRunReport runAll(const ScriptFilter &filter, bool breakOnError,
                           const std::function<void(int, const ScriptRow &)> &progress = {},
                           const std::function<void(const ScriptRow &, const ScriptOutcome &, int)> &done = {});
    // The stop request ("konec"), honoured between rows, also when it came before the run
    // began; the run clears it when it ends.
    std::atomic_bool konec{false};

    // Failed drops that do not count as failures.
    static bool DopustnaNapaka(const QString &napaka);
    // A statement read from a file: cut after the final ";" that closes a block.
    static QString f_pocistiNiz(const QString &niz);
    // Switches every foreign key that refers to the table's primary key ("ENABLE" or
    // "DISABLE"); the table may carry its owner. A key that cannot be switched does not stop
    // the others; the result holds the Oracle errors, one a line, empty when all went well
    // (also when no key refers to the table).
    QString enableDisable(const QString &imeFile, const QString &stat);

    // SCRIPT_ERR's width.
    static constexpr int kErrLength = 2000;
    // Attempts of the last statement run without the thread.
    int lastAttempts() const { return attempts_; }

private:
    // The row can go to the server together with others: data manipulation, not started
    // before, and no worker thread.
    bool goesTogether(const ScriptRow &row) const;
    // Runs a row the usual way (after a look at an interrupted start) and writes its outcome.
    ScriptOutcome runOnItsOwn(const ScriptRow &row);
    QString runOnWorker(const QString &sql);
    bool slovenian() const;

    TOracleSession &session_;
    const MainSettings &settings_;
    bool thread_ = false;
    bool ownerColumns_ = false;
    bool threadNadaljuj_ = true;
    int attempts_ = 0;
};
