// The job runner of a running stand-in server with the lock server as its job:
//  - commit of a start, in a database cloned after the runner started, to the job shown
//    running (goal: 95% within 1 s, all within 2 s);
//  - 1,000 lock round trips through the pipes (goal: median below 20 ms, 99% below 50 ms);
//  - the shutdown call and a forced STOP_JOB each ending a looping server (goal: 5 s);
//  - 20 clients with 100 requests each (goal: no answer lost).
//
//   bench_jobs ADMIN-CONNINFO [ROUNDS]
//
// ADMIN-CONNINFO reaches the cluster as its administrator, e.g.
// "host=build/standin/cluster/run user=postgres" (absolute path); ROUNDS of the start
// measurement, 20 unless given.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Conn {
    PGconn *c;
    explicit Conn(const std::string &info) : c(PQconnectdb(info.c_str()))
    {
        if (PQstatus(c) != CONNECTION_OK) {
            std::fprintf(stderr, "bench_jobs: %s", PQerrorMessage(c));
            std::exit(1);
        }
    }
    ~Conn() { PQfinish(c); }
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;

    std::string value(const std::string &sql, bool mustSucceed = true)
    {
        PGresult *r = PQexec(c, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok && mustSucceed) {
            std::fprintf(stderr, "bench_jobs: %s: %s", sql.c_str(), PQerrorMessage(c));
            std::exit(1);
        }
        std::string v = ok && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }
};

// Asks until the query gives the value; milliseconds taken, or -1 after the limit.
double waitFor(Conn &conn, const std::string &sql, const std::string &expected, double limitMillis)
{
    const auto start = Clock::now();
    while (millisSince(start) < limitMillis) {
        if (conn.value(sql) == expected)
            return millisSince(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

const char *startBlock = "call dbms_job.submit(null, 'begin tavn.pckSemaphorServer.server; end;')";
const char *runningJobs = "select count(*) from dba_jobs_running";

void startLatency(const std::string &admin, int rounds)
{
    Conn cluster(admin + " dbname=postgres");
    std::vector<double> latencies;
    int lost = 0;
    const std::string db = "bench_jobs_" + std::to_string(getpid());
    for (int i = 0; i < rounds; ++i) {
        cluster.value("drop database if exists " + db + " with (force)");
        while (cluster.value("create database " + db + " template tavr_template", false).empty()
               && cluster.value("select count(*) from pg_database where datname = '" + db + "'") != "1")
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            Conn tavn(admin + " dbname=" + db + " user=TAVN password=TAVN");
            const auto start = Clock::now();
            tavn.value(startBlock); // committed at once
            const double ms = waitFor(tavn, runningJobs, "1", 5000);
            if (ms < 0)
                ++lost;
            else
                latencies.push_back(millisSince(start));
            tavn.value("call tavn.\"pcksemaphor$shutdownsemaphor\"()", false);
        }
    }
    cluster.value("drop database if exists " + db + " with (force)");
    if (latencies.empty()) {
        std::printf("start to running: no start seen\n");
        return;
    }
    std::printf("start to running (%d new databases): p95 %.0f ms, max %.0f ms, not seen %d\n", rounds,
                percentile(latencies, 0.95), percentile(latencies, 1.0), lost);
}

void roundTrips(Conn &tavn)
{
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        const auto start = Clock::now();
        const std::string verb = i % 2 == 0 ? "lock" : "unlock";
        const std::string answer = tavn.value("select tavn.\"pcksemaphor$" + verb + "\"('BENCH', '" + std::to_string(i / 2) + "')");
        times.push_back(millisSince(start));
        if (answer != "OK")
            std::fprintf(stderr, "bench_jobs: answer %s\n", answer.c_str());
    }
    std::printf("1000 lock round trips: median %.1f ms, p99 %.1f ms\n", percentile(times, 0.5), percentile(times, 0.99));
}

void manyClients(const std::string &info)
{
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c)
        clients.emplace_back([&, c] {
            Conn conn(info);
            for (int i = 0; i < 100; ++i) {
                const std::string v = std::to_string(c) + "-" + std::to_string(i);
                PGresult *r = PQexec(conn.c, ("select tavn.\"pcksemaphor$lock\"('MANY', '" + v + "')").c_str());
                if (PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "OK")
                    ++answered;
                else
                    ++failed;
                PQclear(r);
            }
        });
    for (auto &t : clients)
        t.join();
    std::printf("20 clients x 100 requests: %d answered, %d lost\n", answered.load(), failed.load());
}

void stops(Conn &tavn)
{
    auto start = Clock::now();
    tavn.value("call tavn.\"pcksemaphor$shutdownsemaphor\"()");
    const double polite = waitFor(tavn, "select count(*) from dba_jobs", "0", 10000);
    std::printf("shutdown call to job gone: %.0f ms (%.0f ms after the answer)\n", millisSince(start), polite);

    tavn.value("call dbms_scheduler.create_job(job_name=>'TAVN.LOCK_JOB', job_type=>'PLSQL_BLOCK', "
               "job_action=>'BEGIN TAVN.PCKSEMAPHORSERVER.SERVER; END;', enabled=>true, auto_drop=>false)");
    waitFor(tavn, "select count(*) from dba_scheduler_running_jobs where session_id > 0", "1", 5000);
    const std::string pid = tavn.value("select session_id from dba_scheduler_running_jobs");
    start = Clock::now();
    tavn.value("call dbms_scheduler.stop_job(job_name=>'TAVN.LOCK_JOB', force=>true)");
    waitFor(tavn, "select count(*) from pg_stat_activity where pid = " + pid, "0", 10000);
    std::printf("forced STOP_JOB to session ended: %.0f ms\n", millisSince(start));
    tavn.value("call dbms_scheduler.drop_job('TAVN.LOCK_JOB')");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_jobs ADMIN-CONNINFO [ROUNDS]\n");
        return 2;
    }
    const std::string admin = argv[1];
    startLatency(admin, argc > 2 ? std::atoi(argv[2]) : 20);

    // The remaining measurements in one database of their own with one server.
    const std::string db = "bench_jobs_srv_" + std::to_string(getpid());
    {
        Conn cluster(admin + " dbname=postgres");
        cluster.value("drop database if exists " + db + " with (force)");
        cluster.value("create database " + db + " template tavr_template");
    }
    const std::string info = admin + " dbname=" + db + " user=TAVN password=TAVN";
    {
        Conn tavn(info);
        tavn.value(startBlock);
        waitFor(tavn, runningJobs, "1", 5000);
        roundTrips(tavn);
        manyClients(info);
        std::printf("log rows: %s\n", tavn.value("select count(*) from tavr_util.tavr_lock").c_str());
        stops(tavn);
    }
    Conn cluster(admin + " dbname=postgres");
    cluster.value("drop database if exists " + db + " with (force)");
    return 0;
}
