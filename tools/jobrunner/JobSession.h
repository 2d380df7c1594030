#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace jobrunner {

// A job the runner has claimed in one database: a DBMS_JOB job by its number, or a
// scheduler job by owner and name; the user it runs as and the PL/SQL block that runs it.
struct ClaimedJob {
    QByteArray database;
    std::optional<int> job;
    QString owner;
    QString name;
    QString runAs;
    QString block;
    // The pipe of a session that waits for the end of the run (DBMS_JOB.RUN), if any.
    QByteArray reply;
};

// Runs a claimed job to its end in a session of its own: logged on as the administrator,
// then as the job's user with that user's search path, the block put through the dialect
// adapter and called outside a transaction, so that what it calls may commit. The end is
// recorded whatever happens to the session (a forced stop ends it).
void runJob(const QByteArray &adminConninfo, const ClaimedJob &job);

// A connection string to one database of the cluster for a session of the runner: the
// sessions that run jobs are named "tavrelo job queue", the runner's own "tavrelo job runner".
QByteArray databaseConninfo(const QByteArray &adminConninfo, const QByteArray &database,
                            const char *applicationName = "tavrelo job queue");

} // namespace jobrunner
