/*
 * Starts the cube load as a job of the Oracle job queue and follows it from outside: the load runs
 * in the database, and its state is read from the job views, the process log behind the link
 * VESKAR and a pipe. start submits the job, lastProcess reads the newest log row, and viewOf turns
 * that row into texts and flags without a query. requestStop only sets a flag in the log row, and
 * closeRunningProcess only rewrites the row; neither touches the job. One object works on one
 * session, so the commits here also commit other open work on it.
 */
#include "admin/KockaWork.h"

#include "admin/JobServerWork.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

QString TKockaWork::serverDate() const
{
    return firstQueryValue(session_, QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') datum from dual"));
}

TKockaJobRow TKockaWork::readJob() const
{
    TOracleQuery q(session_);
    // This is the LIKE pattern that start tests, so a job found here is one that makes start
    // answer AlreadyExists; keep the two alike. When several jobs match, only the first row
    // fetched is used.
    q.setSql(QStringLiteral("select * from dba_jobs where upper(what) like '%FILL_ETL_MDW%'"));
    q.execute();
    TKockaJobRow row;
    if (q.eof())
        return row;
    row.exists = true;
    row.job = q.field(QStringLiteral("JOB"));
    row.nextDate = q.fieldDisplayText(QStringLiteral("NEXT_DATE"));
    row.lastDate = q.fieldDisplayText(QStringLiteral("LAST_DATE"));
    row.broken = q.field(QStringLiteral("BROKEN"));
    row.user = q.field(QStringLiteral("LOG_USER"));
    row.failures = q.field(QStringLiteral("FAILURES"));
    row.totalTime = q.field(QStringLiteral("TOTAL_TIME"));
    row.what = q.field(QStringLiteral("WHAT"));
    return row;
}

bool TKockaWork::loadJobRunning() const
{
    // The pattern is wider than the one in readJob, so this can be true for a job that readJob
    // does not show. Text that is not a number converts to 0 and so means not running.
    return firstQueryValue(session_, QStringLiteral("select count(*) stevilo from dba_jobs_running where job in ( "
                                                    "select job from dba_jobs where upper(what) like '%FILL_ETL_%')"))
               .toInt()
           > 0;
}

TKockaWork::StartOutcome TKockaWork::start(const QString &company, const QString &firstRun)
{
    TOracleQuery q(session_);
    // The test and the submission share one block, and the NOK branch neither submits nor commits.
    // A job submitted through DBMS_JOB is seen by the queue only after a commit, hence the commit
    // inside the block. For a company X the job's text becomes begin tavn.FILL_ETL_MDW('X',
    // 'TRUE'); end;. A first run at 22:00 on the 5th is followed by one at 00:00 on the 6th.
    q.setSql(QStringLiteral(
        "DECLARE job BINARY_INTEGER; ret INTEGER; begin select count(*) INTO ret from dba_jobs where upper(what) "
        "like '%FILL_ETL_MDW%' ; IF ret>0 THEN :rez:='NOK'; ELSE SYS.DBMS_JOB.SUBMIT ( job => :nJob , what => "
        "'begin tavn.FILL_ETL_MDW('''||:Podjetje||''', ''TRUE''); end;', next_date => "
        "to_date(:Datum,'DD.MM.YYYY HH24:MI'), interval => 'TRUNC(SYSDATE+1)', no_parse => FALSE ); commit; "
        ":rez:='OK'; END if; END;"));
    q.declareVariable(QStringLiteral("rez"), otString);
    // Receives the job number from SUBMIT. The block needs the bind although the number is not
    // read afterwards.
    q.declareVariable(QStringLiteral("nJob"), otInteger);
    q.declareVariable(QStringLiteral("Podjetje"), otString);
    q.declareVariable(QStringLiteral("Datum"), otString);
    // The company becomes a literal of the job's text: its quotes are doubled.
    q.setVariable(QStringLiteral("Podjetje"), QString(company).replace(u'\'', QStringLiteral("''")));
    q.setVariable(QStringLiteral("Datum"), firstRun);
    q.execute();
    return q.getVariable(QStringLiteral("rez")).toString() == u"NOK" ? StartOutcome::AlreadyExists
                                                                     : StartOutcome::Started;
}

void TKockaWork::closeInterrupted(const QString &processId)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("update zgodovina_log@veskar set status=:status, delnoIzvedeno=:delnoIzvedeno, "
                            "trenutnoStanjeProcesa=:trenutnoStanjeProcesa, datumDO=sysdate where proces_id=:ID"));
    // Names and values are paired by index, so an entry added to one list needs its partner at the
    // same place in the other.
    const QStringList names{QStringLiteral("status"), QStringLiteral("delnoIzvedeno"),
                            QStringLiteral("trenutnoStanjeProcesa"), QStringLiteral("ID")};
    const QStringList values{QStringLiteral("N"), QStringLiteral("P"), QString(), processId};
    for (int i = 0; i < names.size(); ++i) {
        q.declareVariable(names[i], otString);
        q.setVariable(names[i], values[i]);
    }
    q.execute();
    session_->commit();
}

bool TKockaWork::closeRunningProcess()
{
    // An empty log needs no test of its own: the status is then empty, which is not "I", and
    // nothing is written.
    const TKockaProcess process = lastProcess();
    if (process.status != u"I")
        return false;
    closeInterrupted(process.id);
    return true;
}

TKockaProcess TKockaWork::lastProcess() const
{
    const QString newest = firstQueryValue(
        session_, QStringLiteral("select proces_id, Status from zgodovina_log@veskar where proces_id= ( select "
                                 "max(proces_id) from zgodovina_log@veskar)"));
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select * from zgodovina_log@veskar where proces_id=:ID or :ID=0 order by proces_id desc"));
    q.declareVariable(QStringLiteral("ID"), otInteger);
    // Empty text converts to 0, and 0 switches the id filter off. The descending order still puts
    // the newest process first, so the single row read below is the right one either way.
    q.setVariable(QStringLiteral("ID"), newest.toInt());
    q.execute();
    TKockaProcess p;
    if (q.eof())
        return p;
    p.exists = true;
    p.id = q.field(QStringLiteral("PROCES_ID"));
    p.status = q.field(QStringLiteral("STATUS"));
    p.delno = q.field(QStringLiteral("DELNOIZVEDENO"));
    p.currentStep = q.field(QStringLiteral("TRENUTNOSTANJEPROCESA"));
    p.stopRequested = q.field(QStringLiteral("USTAVIPROCES"));
    return p;
}

TKockaProcessView TKockaWork::viewOf(const TKockaProcess &process)
{
    TKockaProcessView v;
    const QString &s = process.status;
    // The prefix is used only for "O" and "N": delno "P" with status "N" reads "DELNO IZVEDENO Z
    // NAPAKAMI", while a running process ignores delno.
    const QString prefix = process.delno == u"P" || process.delno == u"U" ? QStringLiteral("DELNO ") : QString();
    if (s == u"I") {
        v.statusText = QStringLiteral("V IZVAJANJU");
        v.running = true;
        v.showStopRequest = process.stopRequested != u"D";
    } else if (s == u"O") {
        v.statusText = prefix + QStringLiteral("IZVEDENO");
    } else if (s == u"N") {
        v.statusText = prefix + QStringLiteral("IZVEDENO Z NAPAKAMI");
    }
    // "U" and "P" count as ended although they get no status text. An empty status, as of a
    // process that does not exist, leaves every flag false, ended included.
    v.ended = s == u"U" || s == u"P" || s == u"O" || s == u"N";
    return v;
}

void TKockaWork::requestStop(const QString &processId)
{
    TOracleQuery q(session_);
    // lastProcess reads this flag back as stopRequested, and viewOf then no longer offers the stop
    // request.
    q.setSql(QStringLiteral("update zgodovina_log@veskar set ustaviProces='D' where proces_id=:ID"));
    q.declareVariable(QStringLiteral("ID"), otInteger);
    q.setVariable(QStringLiteral("ID"), processId.toInt());
    q.execute();
    session_->commit();
}

QString TKockaWork::pollProgress()
{
    TOracleQuery q(session_);
    // receive_message returns 0 when a message came and takes it off the pipe, so a text fetched
    // here is not delivered again.
    q.setSql(QStringLiteral("DECLARE cNiz VARCHAR2(100):='*'; BEGIN IF "
                            "dbms_pipe.receive_message('TAVR_KOCKA_MESS',0.1)=0 THEN dbms_pipe.unpack_message(:cNiz); "
                            "END if; END;"));
    q.declareVariable(QStringLiteral("cNiz"), otString);
    // The bind :cNiz is not the block's own variable cNiz, whose initial '*' never reaches the
    // caller. This value is what comes back when no message arrives.
    q.setVariable(QStringLiteral("cNiz"), QStringLiteral("*"));
    q.execute();
    return q.getVariable(QStringLiteral("cNiz")).toString();
}

void TKockaWork::openHistory(TOracleDataSet &history, const TKockaHistoryFilter &filter) const
{
    // The dataset belongs to the caller and may still hold an earlier search, so it is closed and
    // its variables are dropped before the new statement and binds are set.
    history.close();
    history.setSession(session_);
    history.deleteVariables();
    history.setSql(QStringLiteral(
        "select * from zgodovina@veskar where proces not in ('LOGOUT','LOGIN') and (:datumOD='%' or datum>= "
        "to_date(:datumOD,'DD.MM.YYYY') ) and (:datumDO='%' or datum<= to_date(:datumDO,'DD.MM.YYYY') ) and "
        "cas>=:cas and (aktivnost='%' or upper(aktivnost) like :aktivnost) and (:status='%' or "
        "substr(status,1,3)='NOK' ) and (:zadnjiProces=0 or proces_id=:zadnjiProces) ORDER BY ZGODOVINA_ID DESC"));
    const QStringList texts{QStringLiteral("datumOD"), QStringLiteral("datumDO"), QStringLiteral("aktivnost"),
                            QStringLiteral("status")};
    for (const QString &name : texts)
        history.declareVariable(name, otString);
    history.declareVariable(QStringLiteral("cas"), otFloat);
    history.declareVariable(QStringLiteral("zadnjiProces"), otInteger);
    history.setVariable(QStringLiteral("datumOD"), filter.dateFrom);
    history.setVariable(QStringLiteral("datumDO"), filter.dateTo);
    history.setVariable(QStringLiteral("aktivnost"), filter.activity.toUpper());
    history.setVariable(QStringLiteral("status"), filter.errorsOnly ? QStringLiteral("NOK") : QStringLiteral("%"));
    // Typed text that is not a number becomes 0 here and in the next line. For the process id, 0
    // switches that filter off, which is how the empty lastProcessOnly shows all processes.
    history.setVariable(QStringLiteral("cas"), filter.minDuration.toDouble());
    history.setVariable(QStringLiteral("zadnjiProces"), filter.lastProcessOnly.toInt());
    history.open();
}
