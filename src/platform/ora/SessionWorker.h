#pragma once

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QThread;

// Runs work on a session of its own in a worker thread, one run at a time, so that a statement
// that waits on the server never holds the calling thread. The session logs on at the first run
// with the logon it was given. A run reports to the caller only by a queued call on the
// worker's own thread, and never after the worker is gone: destroying it breaks the running
// statement and waits for the thread.
class TSessionWorker : public QObject {
public:
    // What a run does on the worker's session; its result text goes to the report.
    using Work = std::function<QString(TOracleSession &session)>;
    // The run's result, or its error (the result is then empty).
    using Report = std::function<void(const QString &result, const std::optional<EOracleError> &error)>;

    explicit TSessionWorker(QObject *parent = nullptr);
    ~TSessionWorker() override;

    // The logon of the worker's session; takes effect at the next logon.
    TOracleSession &session() { return session_; }
    // A run is under way.
    bool busy() const { return thread_ != nullptr; }
    // Starts the work; false (and nothing starts) while a run is under way.
    bool start(Work work, Report report);
    // Breaks a running statement and waits for the run to end; its report is dropped.
    void stop();

private:
    void ended(quint64 run, const QString &result, const std::optional<EOracleError> &error, const Report &report);

    TOracleSession session_;
    QThread *thread_ = nullptr;
    // Numbers the runs, so that a stopped run's late report is known.
    quint64 run_ = 0;
};
