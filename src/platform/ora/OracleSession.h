#pragma once

#include "platform/ora/OracleDriver.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class TOracleSession;

// The lock that serialises the calls of a session's queries. A thread that finds it held by
// another thread waits for it; the user-interface thread waits through the session's busy
// wait when the program set one, so that the program stays alive while a worker's
// statement runs.
class TSessionLock {
public:
    explicit TSessionLock(TOracleSession &session) : session_(session) {}
    void lock();
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    TOracleSession &session_;
    std::recursive_mutex mutex_;
};

using TSessionGuard = std::lock_guard<TSessionLock>;

// The DBMS_OUTPUT buffer of a session.
class TDbmsOutput {
public:
    explicit TDbmsOutput(TOracleSession &session) : session_(session) {}
    void enable(int bufferSize);
    void disable();
    // Reads one line; status 0 when a line was read, 1 when the buffer is empty.
    QString getLine(int &status);
    // Reads up to maxLines lines at once; fewer (none) when the buffer runs empty.
    QStringList getLines(int maxLines);

private:
    TOracleSession &session_;
};

// A session on an Oracle database: logon, transactions, break execution, DBMS_OUTPUT.
// One lock serialises every call of its queries, so threads may share a session; only
// breakExecution() runs past the lock, from any thread.
class TOracleSession : public QObject {
    Q_OBJECT
public:
    explicit TOracleSession(QObject *parent = nullptr);
    ~TOracleSession() override;

    QString logonUsername() const { return username_; }
    void setLogonUsername(const QString &user) { username_ = user; }
    QString logonPassword() const { return password_; }
    void setLogonPassword(const QString &password) { password_ = password; }
    // A net service alias.
    QString logonDatabase() const { return database_; }
    void setLogonDatabase(const QString &database) { database_ = database; }
    TConnectAs connectAs() const { return connectAs_; }
    void setConnectAs(TConnectAs mode) { connectAs_ = mode; }
    // Takes another session's database, user, password and mode for the next logon.
    void setLogonLike(const TOracleSession &model);
    // Kept for the programs that switch it on; the session is always safe to share.
    bool threadSafe() const { return threadSafe_; }
    void setThreadSafe(bool on) { threadSafe_ = on; }

    void logOn();
    void logOff();
    bool isConnected() const;
    // True logs on, false logs off.
    void setConnected(bool connected);

    void commit();
    void rollback();
    void savepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);
    // True when the session has written something not yet committed.
    bool inTransaction();
    // Interrupts the statement another thread runs on this session (it fails with ORA-01013).
    void breakExecution();

    TDbmsOutput &dbmsOutput() { return output_; }
    // The session's date format, as ALTER SESSION SET NLS_DATE_FORMAT set it.
    QString dateFormat() const;
    // What the driver sends for a statement.
    QString translate(const QString &sql);

    // The net service aliases the logon dialogs offer.
    static QStringList netServiceAliases();

    // How the user-interface thread waits for a session another thread holds: take() tries
    // to take the session's lock, and the wait returns once a call of it succeeded.
    using BusyWait = std::function<void(TOracleSession &session, const std::function<bool()> &take)>;
    static void setBusyWait(BusyWait wait);
    static const BusyWait &busyWait();

    // For the queries of this session.
    TSessionLock &lock() { return lock_; }
    ora::Connection &connection();

private:
    friend class TDbmsOutput;
    QString username_;
    QString password_;
    QString database_;
    TConnectAs connectAs_ = TConnectAs::Normal;
    bool threadSafe_ = false;
    TSessionLock lock_;
    std::unique_ptr<ora::Connection> conn_;
    TDbmsOutput output_;
};
