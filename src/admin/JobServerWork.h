#pragma once

#include <QString>
#include <QStringList>

class TOracleSession;

// The row of a server job as the job panel shows it: the job queue's JOB, LOG_USER,
// NEXT_DATE, BROKEN, WHAT and FAILURES, or the scheduler's JOB_NAME, OWNER,
// LAST_START_DATE, STATE, JOB_ACTION and FAILURE_COUNT in the same places.
struct TJobPanelRow {
    bool exists = false;
    QString job;
    QString user;
    QString date;
    QString state;
    QString what;
    QString failures;
};

// What tells one server job from another, and the job queue path from the scheduler's.
struct TServerJobSpec {
    QString logName;     // JOB_NAME of the job log: "LOCK_JOB", "AUDIT_JOB"
    QString jobQuery;    // the job panel's query
    QString startBlock;  // sets :rez to 'OK' or 'NOK'
    QString stopCall;    // the server's polite shutdown
    QString schedulerJob; // the scheduler job's name; empty on the job queue path
};

// The work of a server-job window without its widgets: the rights test, the start block,
// the polite stop, the forced stops of both paths, the job log, the job row and the job
// queue setting, all on the shared main session.
class TJobServerWork {
public:
    TJobServerWork(TOracleSession *session, TServerJobSpec spec) : session_(session), spec_(std::move(spec)) {}

    const TServerJobSpec &spec() const { return spec_; }
    bool scheduler() const { return !spec_.schedulerJob.isEmpty(); }

    // Whether connUser may start the server: TAVN may, any other user needs EXECUTE ANY
    // PROCEDURE granted directly. A failing test refuses with its error in *error.
    bool hasStartRights(const QString &connUser, QString *error) const;

    enum class StartOutcome { Started, AlreadyExists };
    // Runs the start block; throws EOracleError when it raises.
    StartOutcome start();
    // Asks the server to end; throws EOracleError when the call raises.
    void stop();

    enum class ForceStopOutcome { Stopped, StoppedStillRunning, NotRunning };
    // Stops the job of the panel by force. On the job queue path the job is marked broken
    // and removed (a server already running goes on until it is stopped:
    // StoppedStillRunning); on the scheduler path a running job's session is ended
    // (NotRunning when it does not run). Throws EOracleError when the statement raises.
    ForceStopOutcome forceStop(const TJobPanelRow &row);

    // Writes a row of TAVN.JOB_START_LOG and commits; throws when either raises.
    void writeLog(const QString &action, const QString &surnameName, const QString &reason);

    // The job's row (exists false when there is none).
    TJobPanelRow readJob() const;
    // A row exists and its failure count, as text, is neither empty nor "0".
    static bool hasFailures(const TJobPanelRow &row);

    // JOB_QUEUE_PROCESSES of the server.
    QString jobQueueProcesses() const;
    // An integer from 0 to 1000.
    static bool validJobQueueProcesses(const QString &text);
    // ALTER SYSTEM SET job_queue_processes; the caller has checked the value.
    void setJobQueueProcesses(const QString &text);

private:
    TOracleSession *session_;
    TServerJobSpec spec_;
};

// The rights test of every job window: TAVN may start a job, any other user needs EXECUTE ANY
// PROCEDURE granted directly. A failing test refuses with its error in *error.
bool hasJobStartRights(TOracleSession *session, const QString &connUser, QString *error);
// The forced stop of the tool's own jobs (cube, analyze, table length, monitor): the job marked
// broken and removed; committed at once unless the session held other open work. Throws
// EOracleError when the statement raises.
void stopToolJob(TOracleSession *session, int job);
// Runs one statement without binds. Throws EOracleError when it fails.
void executeStatement(TOracleSession *session, const QString &sql);
// The first column of the first row of a query whose binds are all text, empty when none.
QString firstQueryValue(TOracleSession *session, const QString &sql, const QStringList &bindNames = {},
                        const QStringList &values = {});

// The job of each of the two servers: its log name, queries, start block and stop call.
TServerJobSpec lockJobSpec(bool scheduler);
TServerJobSpec auditJobSpec(bool scheduler);
