#pragma once
// What the tests of the server-job windows share: a session of TAVN and a host for the
// windows, the servers of the stand-in ended and their tables emptied before each test,
// and waiting for what the job runner does.
#include "admin/dlgConfirm.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "shell/ToolHostStub.h"
#include "support/OraTestSession.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <QThread>
#include <gtest/gtest.h>

namespace admintest {

// Asks the administrator a query until it gives the expected value or the time is up; the
// last value.
inline QString waitFor(const QString &sql, const QString &expected, int millis = kConditionWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    QString value;
    do {
        value = oratest::admin(sql);
        if (value == expected)
            break;
        QThread::msleep(50);
    } while (clock.elapsed() < millis);
    return value;
}

// No server job, no job session, empty semaphore, alarm, log and audit tables.
inline void endServers()
{
    oratest::admin(QStringLiteral(
        "delete from oracompat.jobs; delete from oracompat.scheduler_jobs; "
        "select pg_terminate_backend(pid) from pg_stat_activity where application_name = 'tavrelo job queue' "
        "and datname = current_database(); "
        "truncate tavn.tavr_sem, tavn.tavrsemaphor, tavn.tavr_alm, tavn.job_start_log, tavr_util.tavr_lock, "
        "tavr_audit.aud_partner, tavr_audit.aud_artikel; "
        "call oracompat.alter_system_set('job_queue_processes', '10')"));
    waitFor(QStringLiteral("select count(*) from pg_stat_activity where application_name = 'tavrelo job queue' and "
                           "datname = current_database()"),
            QStringLiteral("0"));
}

// Queues a server of the session's user as the job-based start block does, without its
// count: "begin " + server + "; end;" runs once as soon as a job queue process is free.
inline void submitServer(TOracleSession &session, const QString &server)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("DECLARE job BINARY_INTEGER; begin dbms_job.submit(job,'begin %1; end;',sysdate,null); "
                            "commit; END;")
                 .arg(server));
    q.execute();
}

// Runs a call of the session's user.
inline void call(TOracleSession &session, const QString &block)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("begin %1; end;").arg(block));
    q.execute();
}

// The DATE values of a query's one column as the windows show them (the time of day follows
// the date when a value has one), in the order of the texts.
inline QStringList shownDates(const QString &query)
{
    const QString joined = oratest::admin(
        QStringLiteral("select string_agg(t, '|' order by t collate \"C\") from (select case when d = date_trunc('day', "
                       "d) then to_char(d, 'DD.MM.YYYY') else to_char(d, 'DD.MM.YYYY HH24:MI:SS') end t from (%1) x(d)) y")
            .arg(query));
    return joined.isEmpty() ? QStringList() : joined.split(u'|');
}

// Texts in the order shownDates gives.
inline QStringList sortedTexts(QStringList texts)
{
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return texts;
}

inline QString logRows(const QString &action)
{
    return oratest::admin(QStringLiteral("select count(*) from tavn.job_start_log where job_action = '%1'").arg(action));
}

class ServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        endServers();
        oratest::logOn(session, QStringLiteral("TAVN"));
        host.session = &session;
        host.settings.connUser = QStringLiteral("TAVN");
        ClearMessageDialogScript();
        TakeUnattendedMessages();
    }
    void TearDown() override
    {
        ClearMessageDialogScript();
        session.logOff();
        endServers();
    }

    static TConfirmOutput confirmed(const QString &reason = QString())
    {
        return TConfirmOutput{QStringLiteral("Novak Janez"), reason, true};
    }

    // Answers the confirmation dialogs to come as a person would, through the message
    // dialog's scripted answers (OK or Cancel) and texts (the name, then the reason). Every
    // question asked meanwhile takes the next answer too.
    static void scriptConfirmations(const QList<TConfirmOutput> &answers)
    {
        QList<int> results;
        QStringList texts;
        for (const TConfirmOutput &a : answers) {
            results << (a.Confirm ? mrOk : mrCancel);
            texts << a.SurnameName << a.Reason;
        }
        ScriptMessageDialogAnswers(results);
        ScriptDialogTexts(texts);
    }

    TOracleSession session;
    ToolHostStub host;
};

} // namespace admintest
