/*
 * Starts, stops, shows and logs the lock and audit server jobs, on either DBMS_JOB or
 * DBMS_SCHEDULER. lockJobSpec and auditJobSpec put the texts for one server and one job path into
 * a spec, and TJobServerWork runs those texts without knowing which server it handles. The start
 * blocks of both paths report through the bind rez, and the job queries of both paths deliver six
 * columns in the same meaning, so start and readJob need no branch. forceStop does need one,
 * because the two Oracle packages end a job differently. The free functions offer job, statement
 * and lookup helpers for a given session.
 */
#include "admin/JobServerWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace {

// The marker is searched in upper(what), so it must be upper case and occur in the submitted text,
// or a second start would not find the first job. In '%%1%' only %1 is replaced; the outer percent
// signs remain as LIKE wildcards. The text in what stands inside a quoted literal and must not
// contain single quotes. The null interval makes the job run once, and the commit is what lets the
// job queue see it.
QString jobQueueBlock(const QString &marker, const QString &what)
{
    return QStringLiteral("DECLARE job BINARY_INTEGER; ret INTEGER; begin select count(*) INTO ret from all_jobs where "
                          "upper(what) like '%%1%' ; IF ret>0 THEN :rez:='NOK'; ELSE dbms_job.submit(job,'%2',sysdate,"
                          "null); commit; :rez:='OK'; END if; END;")
        .arg(marker, what);
}

QString jobQueueQuery(const QString &marker)
{
    return QStringLiteral("select job,log_user,next_date,broken,what,failures from dba_jobs where upper(what) like "
                          "'%%1%'")
        .arg(marker);
}

// The columns follow the order of jobQueueQuery, since readJob reads them by position. Only a
// running job is selected, so a stopped one appears in the panel as no job at all.
QString schedulerQuery(const QString &name)
{
    return QStringLiteral("select job_name, owner, last_start_date, state, job_action, failure_count from "
                          "all_scheduler_jobs where job_name = '%1' and state = 'RUNNING'")
        .arg(name);
}

// A running job refuses a second start; a stopped or finished one runs again; none is
// created with the server's settings. DBMS_SCHEDULER commits what it does.
QString schedulerBlock(const QString &name, const QString &action, const QString &comments)
{
    // The dictionary is searched by the bare job name, while the DBMS_SCHEDULER calls get it with
    // its owner: LOCK_JOB and TAVN.LOCK_JOB. USE_CURRENT_SESSION=>FALSE runs the job in the
    // background, so this call does not wait for its end. An existing job in a state other than
    // the two listed is answered with NOK, like a running one.
    const QString job = QStringLiteral("TAVN.") + name;
    QString block = QStringLiteral(
                        "DECLARE ret INTEGER; stanje VARCHAR2(30); BEGIN SELECT COUNT(*) INTO ret FROM all_scheduler_jobs "
                        "WHERE job_name = '%1'; IF ret > 0 THEN SELECT state INTO stanje FROM all_scheduler_jobs WHERE "
                        "job_name = '%1'; IF stanje = 'RUNNING' THEN :rez := 'NOK'; ELSIF stanje IN ('STOPPED', "
                        "'SUCCEEDED') THEN dbms_scheduler.run_job(job_name=>'%2', USE_CURRENT_SESSION=>FALSE); COMMIT; "
                        ":rez := 'OK'; ELSE :rez := 'NOK'; END IF; ELSE SYS.DBMS_SCHEDULER.CREATE_JOB(job_name => '%2', "
                        "start_date => SYSDATE, repeat_interval => NULL, end_date => NULL, job_class => "
                        "'DEFAULT_JOB_CLASS', job_type => 'PLSQL_BLOCK', job_action => '%3', comments => '%4'); ")
                        .arg(name, job, action, comments);
    // The values are put into the block without quotes as PL/SQL expressions: a Boolean, a package
    // constant or a number. AUTO_DROP FALSE keeps the job after it has finished, which is what
    // allows a later start to find it as STOPPED or SUCCEEDED and run it again.
    const char *attributes[][2] = {{"RESTARTABLE", "TRUE"},
                                   {"LOGGING_LEVEL", "SYS.DBMS_SCHEDULER.LOGGING_RUNS"},
                                   {"MAX_FAILURES", "10"},
                                   {"AUTO_DROP", "FALSE"},
                                   {"RESTART_ON_RECOVERY", "TRUE"},
                                   {"RESTART_ON_FAILURE", "FALSE"},
                                   {"STOP_ON_WINDOW_CLOSE", "FALSE"}};
    for (const auto &a : attributes)
        block += QStringLiteral("SYS.DBMS_SCHEDULER.SET_ATTRIBUTE('%1', '%2', %3); ")
                     .arg(job, QLatin1String(a[0]), QLatin1String(a[1]));
    // CREATE_JOB leaves a job disabled by default, so all attributes are set before ENABLE lets it
    // start. This text also closes the IF and the block opened in the first part.
    block += QStringLiteral("SYS.DBMS_SCHEDULER.ENABLE('%1'); COMMIT; :rez := 'OK'; END IF; END;").arg(job);
    return block;
}

// Without a bind name the statement runs as it is. No row gives an empty string, which the callers
// that convert it to a number read as 0.
QString firstValue(TOracleSession *session, const QString &sql, const QString &bind = QString(),
                   const QVariant &value = QVariant(), TOracleType type = otString)
{
    TOracleQuery q(session);
    q.setSql(sql);
    if (!bind.isEmpty()) {
        q.declareVariable(bind, type);
        q.setVariable(bind, value);
    }
    q.execute();
    return q.eof() ? QString() : q.field(0);
}

} // namespace

TServerJobSpec lockJobSpec(bool scheduler)
{
    TServerJobSpec s;
    s.logName = QStringLiteral("LOCK_JOB");
    // On the DBMS_JOB path schedulerJob is left unset; it is filled only for the scheduler, where
    // forceStop needs the name.
    if (!scheduler) {
        s.jobQuery = jobQueueQuery(QStringLiteral("PCKSEMAPHORSERVER.SERVER"));
        s.startBlock = jobQueueBlock(QStringLiteral("PCKSEMAPHORSERVER.SERVER"),
                                     QStringLiteral("begin tavn.pckSemaphorServer.server; end;"));
        s.stopCall = QStringLiteral("begin tavn.pckSemaphor.ShutdownSemaphor; end;");
        return s;
    }
    s.schedulerJob = s.logName;
    s.jobQuery = schedulerQuery(s.logName);
    s.startBlock = schedulerBlock(s.logName, QStringLiteral("BEGIN TAVN.PCKSEMAPHORSERVER.SERVER; END;"),
                                  QStringLiteral("Job za zaklepanje. Stalno tece."));
    // Here the stop call commits by itself; the call for the DBMS_JOB path does not, and stop()
    // adds no commit of its own.
    s.stopCall = QStringLiteral("begin tavn.pckSemaphor.ShutdownSemaphor; commit; end;");
    return s;
}

TServerJobSpec auditJobSpec(bool scheduler)
{
    TServerJobSpec s;
    s.logName = QStringLiteral("AUDIT_JOB");
    // Both job paths of the audit server share this stop call, so it is set before the branch.
    s.stopCall = QStringLiteral("begin tavn.PCKAUDITKLIENT.SHUTDOWNAUDIT; end;");
    if (!scheduler) {
        s.jobQuery = jobQueueQuery(QStringLiteral("PCKAUDITSERVER.SERVER"));
        s.startBlock = jobQueueBlock(QStringLiteral("PCKAUDITSERVER.SERVER"),
                                     QStringLiteral("begin tavn.pckAuditServer.server; end;"));
        return s;
    }
    s.schedulerJob = s.logName;
    s.jobQuery = schedulerQuery(s.logName);
    s.startBlock = schedulerBlock(s.logName, QStringLiteral("BEGIN TAVN.PCKAUDITSERVER.SERVER; END;"),
                                  QStringLiteral("Job za AUDIT. Stalno tece."));
    return s;
}

bool TJobServerWork::hasStartRights(const QString &connUser, QString *error) const
{
    return hasJobStartRights(session_, connUser, error);
}

// TAVN owns the server packages and passes without a query. For other users only a grant made
// directly to that name counts, not one received through a role. A failed query gives false as
// well; the text in error tells it apart from a missing right, and error is otherwise left
// untouched.
bool hasJobStartRights(TOracleSession *session, const QString &connUser, QString *error)
{
    if (connUser == u"TAVN")
        return true;
    try {
        return firstValue(session,
                          QStringLiteral("select count(*) stevilo from dba_sys_privs where grantee= :upor and "
                                         "privilege='EXECUTE ANY PROCEDURE'"),
                          QStringLiteral("upor"), connUser)
                   .toInt()
               > 0;
    } catch (const EOracleError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

void stopToolJob(TOracleSession *session, int job)
{
    // A small write: kept at once unless the session holds other open work, which it joins.
    const bool openBefore = session->inTransaction();
    TOracleQuery q(session);
    // The bind is named twice but set once, as it is bound by name. Both calls are in one block,
    // so when remove fails, Oracle undoes broken too.
    q.setSql(QStringLiteral("begin dbms_job.broken(:job,true); dbms_job.remove(:job); end;"));
    q.declareVariable(QStringLiteral("job"), otInteger);
    q.setVariable(QStringLiteral("job"), job);
    q.execute();
    if (!openBefore)
        session->commit();
}

void executeStatement(TOracleSession *session, const QString &sql)
{
    TOracleQuery q(session);
    q.setSql(sql);
    q.execute();
}

QString firstQueryValue(TOracleSession *session, const QString &sql, const QStringList &bindNames,
                        const QStringList &values)
{
    TOracleQuery q(session);
    q.setSql(sql);
    for (int i = 0; i < bindNames.size(); ++i) {
        q.declareVariable(bindNames[i], otString);
        // value(i) gives an empty string where the list of values is shorter than that of the
        // names, while operator[] would require the entry to exist.
        q.setVariable(bindNames[i], values.value(i));
    }
    q.execute();
    return q.eof() ? QString() : q.field(0);
}

// The block itself decides and commits; here its answer is only translated. NOK from the scheduler
// block also covers a job that exists in a state it does not restart, so AlreadyExists does not
// prove that the job is running.
TJobServerWork::StartOutcome TJobServerWork::start()
{
    TOracleQuery q(session_);
    q.setSql(spec_.startBlock);
    q.declareVariable(QStringLiteral("rez"), otString);
    q.execute();
    return q.getVariable(QStringLiteral("rez")).toString() == u"NOK" ? StartOutcome::AlreadyExists
                                                                     : StartOutcome::Started;
}

void TJobServerWork::stop()
{
    TOracleQuery q(session_);
    q.setSql(spec_.stopCall);
    q.execute();
}

// The row matters on the DBMS_JOB path only, where its job number is used; on the scheduler path
// the job is known by its name from the spec.
TJobServerWork::ForceStopOutcome TJobServerWork::forceStop(const TJobPanelRow &row)
{
    TOracleQuery q(session_);
    if (scheduler()) {
        const QString running = firstValue(
            session_, QStringLiteral("SELECT COUNT(*) FROM all_scheduler_jobs WHERE job_name = :ime AND state = 'RUNNING'"),
            QStringLiteral("ime"), spec_.schedulerJob);
        if (running.toInt() == 0)
            return ForceStopOutcome::NotRunning;
        // The state is checked again inside the block because the job can end after the count
        // above, and stop_job raises an error for a job that is not running. The \n must stay: it
        // ends the "--" comment, which would otherwise swallow the rest of the block.
        q.setSql(QStringLiteral("declare ret INTEGER; begin SELECT COUNT(*) INTO ret FROM all_scheduler_jobs WHERE "
                                "job_name = '%1' AND state = 'RUNNING'; --\nIF ret > 0 THEN "
                                "dbms_scheduler.stop_job(job_name=>'TAVN.%1', force=>TRUE); COMMIT; END IF; end;")
                     .arg(spec_.schedulerJob));
        q.execute();
        return ForceStopOutcome::Stopped;
    }
    const int job = row.job.toInt();
    // This is asked before the removal because dbms_job.remove takes the job out of the queue but
    // does not end a run in progress. The result tells the caller that the session of the job may
    // still be working.
    const bool wasRunning = firstValue(session_, QStringLiteral("select count(*) from dba_jobs_running where job = :job"),
                                       QStringLiteral("job"), job, otInteger)
                                .toInt()
                            > 0;
    // The commit between the calls makes the broken mark take effect first, and it remains even if
    // remove then fails.
    q.setSql(QStringLiteral("begin dbms_job.broken(:job,true); commit; dbms_job.remove(:job); commit; end;"));
    q.declareVariable(QStringLiteral("job"), otInteger);
    q.setVariable(QStringLiteral("job"), job);
    q.execute();
    return wasRunning ? ForceStopOutcome::StoppedStillRunning : ForceStopOutcome::Stopped;
}

// The job name comes from the spec and is put into the text; the three values from the caller are
// bound, so quotes in a reason do no harm. The commit also covers other open work of the session.
void TJobServerWork::writeLog(const QString &action, const QString &surnameName, const QString &reason)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("INSERT INTO TAVN.JOB_START_LOG (LOG_ID, JOB_NAME, JOB_DATE, JOB_ACTION, ACTOR_NAME, "
                            "JOB_INFO) VALUES (tavn.getsequence('JOB_START_LOG'), '%1', SYSDATE, :ACTION, "
                            ":PRIIMEKINIME, :RAZLOG)")
                 .arg(spec_.logName));
    q.declareVariable(QStringLiteral("ACTION"), otString);
    q.declareVariable(QStringLiteral("PRIIMEKINIME"), otString);
    q.declareVariable(QStringLiteral("RAZLOG"), otString);
    q.setVariable(QStringLiteral("ACTION"), action);
    q.setVariable(QStringLiteral("PRIIMEKINIME"), surnameName);
    q.setVariable(QStringLiteral("RAZLOG"), reason);
    q.execute();
    session_->commit();
}

// Takes the first row and ignores further ones. Without a row the result is returned as
// constructed, with exists not set here.
TJobPanelRow TJobServerWork::readJob() const
{
    TOracleQuery q(session_);
    q.setSql(spec_.jobQuery);
    q.execute();
    TJobPanelRow row;
    if (q.eof())
        return row;
    row.exists = true;
    row.job = q.field(0);
    row.user = q.field(1);
    row.date = q.fieldDisplayText(2);
    row.state = q.field(3);
    row.what = q.field(4);
    row.failures = q.field(5);
    return row;
}

// The count is compared as text. An empty one, as for a job without a recorded count, is not a
// failure.
bool TJobServerWork::hasFailures(const TJobPanelRow &row)
{
    return row.exists && !row.failures.isEmpty() && row.failures != u"0";
}

QString TJobServerWork::jobQueueProcesses() const
{
    return firstValue(session_, QStringLiteral("select value from v$parameter where upper(name)='JOB_QUEUE_PROCESSES'"));
}

// The ok flag is needed because toInt gives 0 for unreadable text, and 0 is a permitted value: "
// 10 " passes, "", "abc", "-1" and "1001" do not.
bool TJobServerWork::validJobQueueProcesses(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 1000;
}

// Check the text with validJobQueueProcesses first: unreadable text would become 0 here, and with
// 0 processes Oracle runs no queued jobs. The way through a number ensures that nothing but an
// integer gets into the statement, which cannot take a bind.
void TJobServerWork::setJobQueueProcesses(const QString &text)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("alter system set job_queue_processes=") + QString::number(text.trimmed().toInt()));
    q.execute();
}
