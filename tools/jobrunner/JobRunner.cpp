#include "JobRunner.h"

#include "JobSession.h"

#include <cstdio>
#include <poll.h>
#include <thread>
#include <vector>

namespace jobrunner {

namespace {

constexpr std::chrono::milliseconds databaseLookInterval(250);
constexpr std::chrono::milliseconds dueLookInterval(1000);

bool commandOk(PGconn *conn, const char *sql)
{
    PGresult *res = PQexec(conn, sql);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "jobrunner: %s: %s", PQdb(conn), PQresultErrorMessage(res));
    PQclear(res);
    return ok;
}

QString text(PGresult *res, int row, int col)
{
    return QString::fromUtf8(PQgetvalue(res, row, col));
}

} // namespace

JobRunner::JobRunner(QByteArray adminConninfo, QSet<QByteArray> skipped)
    : conninfo_(std::move(adminConninfo)), skipped_(std::move(skipped))
{
}

JobRunner::~JobRunner()
{
    for (auto &entry : databases_)
        PQfinish(entry.second.conn);
    PQfinish(cluster_);
}

bool JobRunner::run()
{
    cluster_ = PQconnectdb(databaseConninfo(conninfo_, "postgres", "tavrelo job runner").constData());
    if (PQstatus(cluster_) != CONNECTION_OK) {
        std::fprintf(stderr, "jobrunner: %s", PQerrorMessage(cluster_));
        return false;
    }
    for (;;) {
        if (PQstatus(cluster_) != CONNECTION_OK)
            return true; // the server has gone
        refreshDatabases();
        waitForNotifications(databaseLookInterval);
        dispatchDue();
    }
}

void JobRunner::refreshDatabases()
{
    PGresult *res = PQexec(cluster_, "SELECT datname FROM pg_database WHERE datallowconn AND NOT datistemplate "
                                     "AND datname <> 'postgres'");
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        PQclear(res);
        return;
    }
    QSet<QByteArray> present;
    for (int r = 0; r < PQntuples(res); ++r)
        present.insert(QByteArray(PQgetvalue(res, r, 0)));
    PQclear(res);
    std::vector<QByteArray> gone;
    for (const auto &entry : databases_)
        if (!present.contains(entry.first) || PQstatus(entry.second.conn) != CONNECTION_OK)
            gone.push_back(entry.first);
    for (const QByteArray &name : gone)
        dropDatabase(name);
    // orafce keeps the pipes of all databases in one small table: a dropped database's go.
    if (!gone.empty() && !databases_.empty())
        commandOk(databases_.begin()->second.conn, "SELECT oracompat.remove_pipes_of_dropped_databases()");
    unserved_.intersect(present);
    for (const QByteArray &name : std::as_const(present))
        if (!skipped_.contains(name) && !unserved_.contains(name) && !databases_.count(name))
            addDatabase(name);
}

void JobRunner::addDatabase(const QByteArray &name)
{
    PGconn *conn = PQconnectdb(databaseConninfo(conninfo_, name, "tavrelo job runner").constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn); // dropped meanwhile, or not open yet: looked at again next time
        return;
    }
    if (!commandOk(conn, "SELECT 'oracompat.claim_due_jobs()'::regprocedure")) {
        unserved_.insert(name);
        PQfinish(conn);
        return;
    }
    if (!commandOk(conn, "LISTEN oracompat_jobs") || !commandOk(conn, "CALL oracompat.forget_lost_runs()")) {
        PQfinish(conn);
        return;
    }
    databases_[name] = Database{conn, Clock::now(), true};
}

void JobRunner::dropDatabase(const QByteArray &name)
{
    auto it = databases_.find(name);
    PQfinish(it->second.conn);
    databases_.erase(it);
}

void JobRunner::waitForNotifications(std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds;
    std::vector<Database *> owners;
    for (auto &entry : databases_) {
        fds.push_back(pollfd{PQsocket(entry.second.conn), POLLIN, 0});
        owners.push_back(&entry.second);
    }
    if (poll(fds.data(), fds.size(), int(timeout.count())) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        PGconn *conn = owners[i]->conn;
        PQconsumeInput(conn);
        while (PGnotify *n = PQnotifies(conn)) {
            owners[i]->due = true;
            PQfreemem(n);
        }
    }
}

void JobRunner::dispatchDue()
{
    const Clock::time_point now = Clock::now();
    for (auto &entry : databases_) {
        Database &db = entry.second;
        takeRunRequests(entry.first, db);
        if (db.due || now >= db.nextLook)
            claim(entry.first, db);
    }
}

void JobRunner::claim(const QByteArray &name, Database &db)
{
    db.due = false;
    db.nextLook = Clock::now() + dueLookInterval;
    commandOk(db.conn, "SELECT oracompat.cancel_stopped_runs()");
    PGresult *res = PQexec(db.conn, "SELECT job, owner, job_name, run_as, block FROM oracompat.claim_due_jobs()");
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "jobrunner: %s: %s", name.constData(), PQresultErrorMessage(res));
        PQclear(res);
        return;
    }
    startClaimed(name, res, QByteArray());
    PQclear(res);
}

void JobRunner::takeRunRequests(const QByteArray &name, Database &db)
{
    for (;;) {
        PGresult *request = PQexec(db.conn, "SELECT job, reply FROM oracompat.take_run_request()");
        const bool taken = PQresultStatus(request) == PGRES_TUPLES_OK && PQntuples(request) == 1
                           && !PQgetisnull(request, 0, 0);
        if (!taken) {
            PQclear(request);
            return;
        }
        const QByteArray job(PQgetvalue(request, 0, 0));
        const QByteArray reply(PQgetvalue(request, 0, 1));
        PQclear(request);
        const char *params[] = {job.constData(), reply.constData()};
        PGresult *claimed = PQexecParams(db.conn,
                                         "SELECT job, owner, job_name, run_as, block FROM "
                                         "oracompat.claim_requested_job($1::integer, $2)",
                                         2, nullptr, params, nullptr, nullptr, 0);
        if (PQresultStatus(claimed) == PGRES_TUPLES_OK)
            startClaimed(name, claimed, reply);
        else
            std::fprintf(stderr, "jobrunner: %s: %s", name.constData(), PQresultErrorMessage(claimed));
        PQclear(claimed);
    }
}

void JobRunner::startClaimed(const QByteArray &name, PGresult *claimed, const QByteArray &reply)
{
    for (int r = 0; r < PQntuples(claimed); ++r) {
        ClaimedJob job;
        job.database = name;
        if (!PQgetisnull(claimed, r, 0))
            job.job = QByteArray(PQgetvalue(claimed, r, 0)).toInt();
        job.owner = text(claimed, r, 1);
        job.name = text(claimed, r, 2);
        job.runAs = text(claimed, r, 3);
        job.block = text(claimed, r, 4);
        job.reply = reply;
        std::thread([info = conninfo_, job] { runJob(info, job); }).detach();
    }
}

} // namespace jobrunner
