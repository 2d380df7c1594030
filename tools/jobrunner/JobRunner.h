#pragma once

#include <QByteArray>
#include <QSet>
#include <chrono>
#include <map>
#include <libpq-fe.h>

namespace jobrunner {

// The job queue process of the stand-in cluster. It serves every database that allows
// connections and is no template (nor one of the named ones), finds the databases created
// after it started by looking at pg_database four times a second, and listens in each for
// the notification the job routines send when a job becomes due. Each database is also
// looked at once a second for jobs whose next date has come (and for runs of stopped jobs
// whose cancel came between statements), and at every turn for runs that DBMS_JOB.RUN asks
// for. Every claimed job runs on a thread of its own (runJob).
class JobRunner {
public:
    JobRunner(QByteArray adminConninfo, QSet<QByteArray> skipped);
    ~JobRunner();
    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    // Runs until the process ends; false when the cluster cannot be reached at all.
    bool run();

private:
    using Clock = std::chrono::steady_clock;
    struct Database {
        PGconn *conn = nullptr;
        Clock::time_point nextLook;
        bool due = true;
    };

    void refreshDatabases();
    void addDatabase(const QByteArray &name);
    void dropDatabase(const QByteArray &name);
    void waitForNotifications(std::chrono::milliseconds timeout);
    void dispatchDue();
    void claim(const QByteArray &name, Database &db);
    // Runs the jobs that DBMS_JOB.RUN asks for in the database.
    void takeRunRequests(const QByteArray &name, Database &db);
    void startClaimed(const QByteArray &name, PGresult *claimed, const QByteArray &reply);

    QByteArray conninfo_;
    QSet<QByteArray> skipped_;
    QSet<QByteArray> unserved_; // databases without the job queue's objects
    PGconn *cluster_ = nullptr;
    std::map<QByteArray, Database> databases_;
};

} // namespace jobrunner
