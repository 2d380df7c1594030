#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QThread;
class QTimer;
class TOracleQuery;
class TOracleSession;

// The table refresh: brings the written table up to date from the table that is read (over a
// database link when one is chosen) by a generated PL/SQL block that inserts new rows,
// updates existing ones and deletes vanished ones, and reports its counters and row errors
// through a pipe.

// One key column: its name and data type.
struct TRefreshKey {
    QString column;
    QString type;
};

// One column of the table that is read, in column order; marked: its differences are tested.
struct TRefreshColumn {
    QString name;
    QString type;
    bool marked = false;
};

// Everything a refresh block is built from.
struct TRefreshParams {
    // The table that is read (cbUserSource, cbTableSource) and the link it lies behind.
    QString sourceOwner, sourceTable, link;
    // The table that is written (cbUserDest, cbTableDest).
    QString destOwner, destTable;
    QList<TRefreshKey> keys;
    QList<TRefreshColumn> columns;
    bool update = true;
    bool deleteRows = false;
    bool sequence = false;
    QString seqField, seqName;
    bool procedure = false;
    QString procName;
    bool pipe = true;
    bool saveErrors = true;
    // The pipe the block reports on: "REFRESH" and the running session's id.
    QString pipeName = QStringLiteral("REFRESH");

    // Source owner.table, with "@" + link when a link is chosen.
    QString readTable() const;
    // Destination owner.table.
    QString writtenTable() const;
};

// The generated text, or the messages that refused it (then the text is empty).
struct TRefreshBuild {
    QStringList refusals;
    QString text;
    bool ok() const { return refusals.isEmpty(); }
};

// Builds the refresh block (or procedure) of the parameters. Names enter the text only as
// identifiers; anything else is refused with a message, as are more than nine key columns.
TRefreshBuild buildRefreshBlock(const TRefreshParams &p);

// The counters and row errors of a run as its pipe messages tell them.
struct TRefreshProgress {
    qlonglong counter = 0, updated = 0, inserted = 0, deleted = 0;
    bool ended = false;
    // "ERROR ON INSERTING:   " / "ERROR ON DELETING:   " lines, in arrival order.
    QStringList errors;
};

// Applies one pipe message as read: a message beginning with "/" is the last; from its third
// character on, items of a letter, a value and "?" (S counter, U updated, I inserted,
// D deleted, + failed insert, - failed delete; other letters skipped).
void applyPipeMessage(const QString &message, TRefreshProgress &progress);

// One block of a refresh file as the lines up to its "#" line leave the parameters: the
// columns are not known yet; fields are the names FIELDS marks (carried over from earlier
// blocks), unique is false while no UNIQUE line was read (the primary key is then used).
struct TRefreshFileBlock {
    TRefreshParams params;
    QStringList fields;
    bool unique = false;
    bool commitStat = false;
    int line = 0; // the line number of the "#" line that runs it
};

// Reads the lines of a refresh file (upper-cased, blank lines ignored) into the blocks it runs.
QList<TRefreshFileBlock> readRefreshFile(const QStringList &lines);

// The help text of a refresh file's structure.
QString refreshFileHelp();

// Dictionary look-ups of the window, on the main session; a link reads the far side.
class TRefreshDictionary {
public:
    explicit TRefreshDictionary(TOracleSession *session) : session_(session) {}
    QStringList users(const QString &link) const;
    QStringList tables(const QString &owner, const QString &link) const;
    QList<TRefreshColumn> columns(const QString &owner, const QString &table, const QString &link) const;
    QList<TRefreshKey> primaryKey(const QString &owner, const QString &table, const QString &link) const;
    // The user's links, each cut before its first ".".
    QStringList links() const;
    // Sequences of the owner; pattern "ALL" lists all, otherwise a LIKE pattern.
    QStringList sequences(const QString &owner, const QString &pattern) const;

private:
    QStringList list(const QString &sql, const QStringList &binds) const;
    TOracleSession *session_;
};

// Fills a file block's columns from the dictionary, marks its FIELDS and takes the primary key
// when the file gave no UNIQUE line.
void prepareFileBlock(TRefreshFileBlock &block, const TRefreshDictionary &dictionary);

// One run of a refresh text: the text runs on the run session in a worker thread, while a
// timer on the calling thread reads the pipe on the reading session. The worker reports its end
// by a queued call only; the run ends when it has reported and the pipe is drained.
class TRefreshRun : public QObject {
    Q_OBJECT
public:
    TRefreshRun(TOracleSession *runSession, TOracleSession *readSession, QObject *parent = nullptr);
    ~TRefreshRun() override;

    // Starts the text; false when a run is still going.
    bool start(const QString &text, const QString &pipeName);
    bool running() const { return worker_ != nullptr; }
    // Breaks the running statement and waits for the worker.
    void cancel();
    // Runs the text and returns when it has ended, keeping the event loop going.
    void runAndWait(const QString &text, const QString &pipeName);

    const TRefreshProgress &progress() const { return progress_; }
    bool failed() const { return failed_; }
    QString errorText() const { return error_; }

signals:
    void progressed();
    void finished();

private:
    void readPipe();
    // Removes the run's pipe once it has been drained.
    void removePipe();
    void workerEnded(bool failed, const QString &error);

    TOracleSession *runSession_;
    TOracleSession *readSession_;
    TOracleQuery *reader_;
    QTimer *poll_;
    QThread *worker_ = nullptr;
    QString pipe_;
    TRefreshProgress progress_;
    bool failed_ = false;
    QString error_;
};

// The id of a session ("REFRESH" + this names its pipe).
QString refreshSessionId(TOracleSession *session);
