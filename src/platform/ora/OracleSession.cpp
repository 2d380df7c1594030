#include "platform/ora/OracleSession.h"

#include <QCoreApplication>
#include <QThread>

using Guard = TSessionGuard;

namespace {

TOracleSession::BusyWait &busyWaitSlot()
{
    static TOracleSession::BusyWait wait;
    return wait;
}

bool onUserInterfaceThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void TSessionLock::lock()
{
    if (mutex_.try_lock())
        return;
    const TOracleSession::BusyWait &wait = TOracleSession::busyWait();
    if (!wait || !onUserInterfaceThread()) {
        mutex_.lock();
        return;
    }
    bool taken = false;
    wait(session_, [this, &taken] {
        taken = taken || mutex_.try_lock();
        return taken;
    });
    // A wait that gave up early still ends holding the lock.
    if (!taken)
        mutex_.lock();
}

void TOracleSession::setBusyWait(BusyWait wait) { busyWaitSlot() = std::move(wait); }

const TOracleSession::BusyWait &TOracleSession::busyWait() { return busyWaitSlot(); }

void TDbmsOutput::enable(int bufferSize)
{
    Guard g(session_.lock());
    session_.connection().enableOutput(bufferSize);
}

void TDbmsOutput::disable()
{
    Guard g(session_.lock());
    session_.connection().disableOutput();
}

QString TDbmsOutput::getLine(int &status)
{
    Guard g(session_.lock());
    return session_.connection().getOutputLine(status);
}

QStringList TDbmsOutput::getLines(int maxLines)
{
    Guard g(session_.lock());
    return session_.connection().getOutputLines(maxLines);
}

TOracleSession::TOracleSession(QObject *parent)
    : QObject(parent), lock_(*this), conn_(ora::createConnection()), output_(*this)
{
}

TOracleSession::~TOracleSession() = default;

void TOracleSession::setLogonLike(const TOracleSession &model)
{
    database_ = model.database_;
    username_ = model.username_;
    password_ = model.password_;
    connectAs_ = model.connectAs_;
}

void TOracleSession::logOn()
{
    Guard g(lock_);
    conn_->logon(username_, password_, database_, connectAs_);
}

void TOracleSession::logOff()
{
    Guard g(lock_);
    conn_->logoff();
}

bool TOracleSession::isConnected() const
{
    return conn_->isConnected();
}

void TOracleSession::setConnected(bool connected)
{
    if (connected)
        logOn();
    else
        logOff();
}

void TOracleSession::commit()
{
    Guard g(lock_);
    conn_->commit();
}

void TOracleSession::rollback()
{
    Guard g(lock_);
    conn_->rollback();
}

void TOracleSession::savepoint(const QString &name)
{
    Guard g(lock_);
    conn_->savepoint(name);
}

void TOracleSession::rollbackToSavepoint(const QString &name)
{
    Guard g(lock_);
    conn_->rollbackToSavepoint(name);
}

bool TOracleSession::inTransaction()
{
    Guard g(lock_);
    return conn_->inTransaction();
}

void TOracleSession::breakExecution()
{
    conn_->breakExecution();
}

QString TOracleSession::dateFormat() const
{
    return conn_->dateFormat();
}

QString TOracleSession::translate(const QString &sql)
{
    Guard g(lock_);
    return conn_->translate(sql);
}

QStringList TOracleSession::netServiceAliases()
{
    return ora::serviceAliases();
}

ora::Connection &TOracleSession::connection()
{
    return *conn_;
}
