#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TOracleSession;

// One row of the lock server's request log as the history shows it.
struct THistoryRow {
    QString lockDate;
    QString lockMess;
    QString lockResp;
    QString duration; // seconds from request to response
};

// The history's filter as the window's fields give it.
struct THistoryFilter {
    bool alarms = false;     // alarm codes (compared on 3 characters) instead of semaphore codes (2)
    QStringList checkedCodes; // the codes of the checked kind boxes, in the boxes' order
    QString connection;
    QString type;
    QString value;
    QString date;            // empty: today
    QString duration;        // seconds; empty or not a number: 0
};

// A lock held open by the log: who took it and when, and a second connection that asked for
// the same value while it was held.
struct TOpenLock {
    QString date, connection, user, value;
    QString connection2, user2, date2;
};

// The count of requests of one minute.
struct TMinuteCount {
    QString minute;
    int count = 0;
};

// The work of the lock window without its widgets: the server's semaphores and alarms, the
// release of one connection, the request log with its printout, open-lock list and
// statistics, and the locking parameters.
class TLockWork {
public:
    explicit TLockWork(TOracleSession *session) : session_(session) {}

    // The alarm table exists: the newer server runs.
    bool alarmTableExists();
    // Makes the server write its current semaphores (or alarms) into the tables.
    void showCall(bool alarms);
    // The current semaphores (connection, user, type, date, value) or, with the newer server
    // and alarms, the alarms (connection, type, value) the filter selects. The connection
    // filter is a number, 0 (empty or not a number) for all.
    QList<QStringList> currentList(bool alarmsOfNewServer, const QString &connection, const QString &user,
                                   const QString &type, const QString &value);
    // The semaphore total of the old server, read until two successive readings agree (the
    // first compared with 0), at most 20 readings or 5 seconds.
    int stableSemaphorCount();
    // Requests held per connection, most first: (connection, count).
    QList<QPair<QString, QString>> connectionCounts(bool newServer, bool alarms);
    // The total of the newer server's table.
    QString total(bool alarms);
    // Releases every semaphore of one connection.
    void closeAllConn(int connection);
    // The log rows the filter selects, oldest first.
    QList<THistoryRow> history(const THistoryFilter &filter);
    // The log's rows before a date (session date format) are deleted; the whole log.
    void deleteLogBefore(const QString &date);
    void truncateLog();
    // Requests per minute of one day between two moments ("DD.MM.YYYY HH24:MI").
    QList<TMinuteCount> statistics(const QString &from, const QString &to, bool alarms, bool semaphores,
                                   bool atLeast, int number);

    // A locking parameter of PR107PAR ("" when there is none), and its saving.
    QString parameter(const QString &name);
    void saveParameter(const QString &name, const QString &value);
    void saveLockingMode(const QString &sifra107, const QString &value);
    // The per-user locking-mode rows: row code, application, user, mode.
    QList<QStringList> lockingModes();

    // The history's kind list: each checked code followed by "#", or "*" for none.
    static QString kindList(const QStringList &checkedCodes);
    // Field n (from 1) of a request message, at most 200 characters.
    static QString field(const QString &message, int n);
    // The message's last field and the one before it, scanning from its end.
    static QPair<QString, QString> lastFields(const QString &message);
    // The printout of the history.
    static QString printoutHeader();
    static QString printoutLine(const THistoryRow &row);
    // The locks the log leaves open, in slot order, and their lines.
    static QList<TOpenLock> openLocks(const QList<THistoryRow> &rows);
    static QStringList openLockLines(const QList<TOpenLock> &locks);
    // The statistics' lines: one per minute, a blank line after every ten, and the sum.
    static QStringList statisticsLines(const QList<TMinuteCount> &minutes);

private:
    TOracleSession *session_;
};
