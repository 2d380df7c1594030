#include "platform/ora/SessionWorker.h"

#include <QThread>

TSessionWorker::TSessionWorker(QObject *parent) : QObject(parent) {}

TSessionWorker::~TSessionWorker()
{
    stop();
    if (session_.isConnected())
        session_.logOff();
}

bool TSessionWorker::start(Work work, Report report)
{
    if (thread_)
        return false;
    TOracleSession *session = &session_;
    const quint64 run = ++run_;
    thread_ = QThread::create([this, session, run, work = std::move(work), report = std::move(report)] {
        QString result;
        std::optional<EOracleError> error;
        try {
            if (!session->isConnected())
                session->logOn();
            result = work(*session);
        } catch (const EOracleError &e) {
            error = e;
        }
        // Delivered only while the worker lives: its destructor waits for this thread first,
        // and a destroyed object's queued calls are dropped.
        QMetaObject::invokeMethod(
            this, [this, run, result, error, report] { ended(run, result, error, report); }, Qt::QueuedConnection);
    });
    thread_->start();
    return true;
}

void TSessionWorker::ended(quint64 run, const QString &result, const std::optional<EOracleError> &error,
                           const Report &report)
{
    // A run that was stopped has been waited for already and reports nothing.
    if (!thread_ || run != run_)
        return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    report(result, error);
}

void TSessionWorker::stop()
{
    if (!thread_)
        return;
    // A break that comes before the statement reached the server is lost: break until the run ends.
    do
        session_.breakExecution();
    while (!thread_->wait(20));
    delete thread_;
    thread_ = nullptr;
}
