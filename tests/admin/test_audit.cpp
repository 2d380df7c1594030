// The audit-server window on the stand-in: the audited tables with their triggers, the
// trigger counts and their switching, and the server started, fed by an audit trigger and
// shut down.
#include "AdminTestSupport.h"
#include "admin/fmAudit.h"
#include "platform/ora/OracleQuery.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using admintest::logRows;
using admintest::waitFor;

namespace {

// Four characters of prefix are dropped and at most ten are kept: AUD_ABCDEFGHIJKLMN gives
// ABCDEFGHIJ, and KLMN is cut off. A name no longer than the prefix, AUD or AUD_, gives an empty
// text and not an error.
TEST(AuditWork, BaseNameIsCharactersFiveToFourteen)
{
    const struct {
        const char *table, *base;
    } cases[] = {{"AUD_PARTNER", "PARTNER"}, {"AUD", ""}, {"AUD_ABCDEFGHIJKLMN", "ABCDEFGHIJ"}, {"AUD_", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TAuditWork::baseName(QString::fromUtf8(c.table)), QString::fromUtf8(c.base)) << c.table;
}

class AuditServer : public admintest::ServerWindowTest {
protected:
    // The tests below switch these two triggers, while the window's expected counts rest on one
    // enabled and one disabled. So that state is put back after every test, whether it passed or
    // failed, before the base class logs the session off and ends the servers.
    void TearDown() override
    {
        oratest::admin(QStringLiteral("alter table tavn.partner enable trigger audit_partner; "
                                      "alter table tavn.artikel disable trigger audit_artikel"));
        admintest::ServerWindowTest::TearDown();
    }
};

TEST_F(AuditServer, ListsAuditedTablesWithTheirTriggersAndCountsThem)
{
    // The constructor alone must fill the list, the counts and the parameter: nothing is clicked
    // or refreshed before the checks.
    TfmAudit window(&host);
    const QStringList lines = window.meTables->toPlainText().split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("TAVR_AUDIT.AUD_PARTNER\t\tPARTNER\t\ttrigger:AUDIT_PARTNER (ENABLED)")))
        << window.meTables->toPlainText().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("TAVR_AUDIT.AUD_ARTIKEL\t\tARTIKEL\t\ttrigger:AUDIT_ARTIKEL (DISABLED)")));
    EXPECT_EQ(window.laEnabledCount->text(), "1");
    EXPECT_EQ(window.laDisabledCount->text(), "1");
    EXPECT_EQ(window.cbAuditing->currentText(), "FALSE");
    EXPECT_EQ(window.windowTitle(), "AUDITING");

    window.btEnableClick();
    EXPECT_EQ(window.laEnabledCount->text(), "2");
    // A count of zero is shown as an empty label, not as "0". With both triggers enabled the
    // labels read "2" and "", and after disabling they read "" and "2".
    EXPECT_EQ(window.laDisabledCount->text(), "");
    window.btDisableClick();
    EXPECT_EQ(window.laEnabledCount->text(), "");
    EXPECT_EQ(window.laDisabledCount->text(), "2");
    // Nothing left to switch: no statement, the same counts.
    EXPECT_EQ(window.auditWork.switchTriggers(false), 0);
}

TEST_F(AuditServer, ChangesReachTheAuditTableUntilShutdownEndsTheServer)
{
    TfmAudit window(&host);
    // The answers are taken in order, so they must be queued before the first click: the start
    // takes the one without a reason, the shutdown the one with "end of day".
    scriptConfirmations({confirmed(), confirmed(QStringLiteral("end of day"))});
    window.btStartClick();
    // The click only queues the job; a job queue process picks it up later, hence the wait. The
    // rest of the test needs a running server, so a failure here ends it.
    ASSERT_EQ(waitFor(QStringLiteral("select count(*) from oracompat.dba_jobs_running"), QStringLiteral("1")), "1");
    EXPECT_EQ(logRows(QStringLiteral("START")), "1");
    EXPECT_EQ(oratest::admin(QStringLiteral("select job_name from tavn.job_start_log")), "AUDIT_JOB");

    TOracleQuery change(&session);
    change.setSql(QStringLiteral("insert into tavn.partner (partner_id, naziv) values (7, 'Kovač')"));
    change.execute();
    session.commit();
    // The row is written by the server's own session some time after the commit, so the query is
    // repeated until action, key and user read "INSERT 7 TAVN".
    EXPECT_EQ(waitFor(QStringLiteral("select aud_action || ' ' || aud_key || ' ' || aud_user from tavr_audit.aud_partner"),
                      QStringLiteral("INSERT 7 TAVN")),
              "INSERT 7 TAVN");
    // The disabled trigger's table is not audited.
    change.setSql(QStringLiteral("insert into tavn.artikel (artikel_id, naziv) values (8, 'Vijak')"));
    change.execute();
    session.commit();

    window.btStopClick();
    // The job runs once and leaves the queue when its block ends, so an empty dba_jobs shows that
    // the server has really finished.
    EXPECT_EQ(waitFor(QStringLiteral("select count(*) from oracompat.dba_jobs"), QStringLiteral("0")), "0");
    EXPECT_EQ(logRows(QStringLiteral("STOP")), "1");
    // Checked only after the server has ended: while it ran, an empty table could have meant just
    // that the row had not arrived yet.
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_audit.aud_artikel")), "0");
    oratest::admin(QStringLiteral("delete from tavn.partner; delete from tavn.artikel"));
}

TEST_F(AuditServer, EveryInstallationAuditsItsTablesThroughItsOwnServer)
{
    // TAVN and an installation: the audit triggers of their own tables, as each owner sees them.
    const struct {
        // Both owners' changes end in the same table, tavr_audit.aud_partner, so each uses a key
        // of its own to tell the rows apart.
        const char *owner, *key;
    } installations[] = {{"TAVN", "7"}, {"IZAS1", "8"}};
    for (const auto &i : installations) {
        TOracleSession client;
        // A session for each owner is needed because user_triggers lists just the triggers of the
        // user who is logged on.
        oratest::logOn(client, QLatin1String(i.owner));
        TOracleQuery triggers(&client);
        triggers.setSql(QStringLiteral("select trigger_name, status from user_triggers where trigger_name like "
                                       "'AUDIT%' order by trigger_name"));
        triggers.execute();
        QStringList states;
        for (; !triggers.eof(); triggers.next())
            states << triggers.field(0) + u' ' + triggers.field(1);
        EXPECT_EQ(states,
                  (QStringList{QStringLiteral("AUDIT_ARTIKEL DISABLED"), QStringLiteral("AUDIT_PARTNER ENABLED")}))
            << i.owner;
    }
    // The installation's audited tables are its own: their triggers are not in TAVN's lists.
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from all_triggers where owner = 'IZAS1' "
                                                          "and trigger_name like 'AUDIT%'")),
              "0");

    // Only the installation's server runs: TAVN's change, made first, waits for TAVN's server.
    TOracleSession izas1;
    oratest::logOn(izas1, QStringLiteral("IZAS1"));
    admintest::submitServer(izas1, QStringLiteral("IZAS1.pckAuditServer.server"));
    // Exactly one running job is the precondition of the next step: TAVN's server must not be
    // there to take TAVN's change.
    ASSERT_EQ(waitFor(QStringLiteral("select count(*) from oracompat.dba_jobs_running"), QStringLiteral("1")), "1");
    // TAVN comes first in the list, so its change is the older one. If the two owners shared a
    // channel, the running server would meet key 7 before key 8.
    for (const auto &i : installations) {
        TOracleSession client;
        oratest::logOn(client, QLatin1String(i.owner));
        TOracleQuery change(&client);
        change.setSql(QStringLiteral("insert into %1.partner (partner_id, naziv) values (%2, 'Kovač')")
                          .arg(QLatin1String(i.owner), QLatin1String(i.key)));
        change.execute();
        change.setSql(QStringLiteral("insert into %1.artikel (artikel_id, naziv) values (%2, 'Vijak')")
                          .arg(QLatin1String(i.owner), QLatin1String(i.key)));
        change.execute();
        client.commit();
    }
    // What earlier tests left in TAVN's pipe comes too: only the inserts count.
    const QString audited = QStringLiteral("select string_agg(aud_action || ' ' || aud_key || ' ' || aud_user, ', ' "
                                           "order by aud_key) from tavr_audit.aud_partner where aud_action = 'INSERT'");
    // Only key 8 may appear here. A result that also held "INSERT 7 TAVN" would never equal the
    // expected text, and the check would fail when the time is up.
    EXPECT_EQ(waitFor(audited, QStringLiteral("INSERT 8 IZAS1")).toStdString(), "INSERT 8 IZAS1");
    // TAVN's change was made before its server existed. Its arrival now shows that it was kept
    // waiting, and the ordering by key puts 7 before 8 although 8 was written first.
    admintest::submitServer(session, QStringLiteral("TAVN.pckAuditServer.server"));
    EXPECT_EQ(waitFor(audited, QStringLiteral("INSERT 7 TAVN, INSERT 8 IZAS1")).toStdString(),
              "INSERT 7 TAVN, INSERT 8 IZAS1");

    for (const auto &i : installations) {
        TOracleSession client;
        oratest::logOn(client, QLatin1String(i.owner));
        // Each server is shut down through the package of its own owner, from that owner's
        // session, so two calls are needed before the count of running jobs can reach 0.
        admintest::call(client, QLatin1String(i.owner) + QStringLiteral(".pckAuditKlient.shutdownAudit"));
    }
    EXPECT_EQ(waitFor(QStringLiteral("select count(*) from oracompat.dba_jobs_running"), QStringLiteral("0")), "0");
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_audit.aud_artikel")), "0");
    EXPECT_EQ(waitFor(QStringLiteral("select count(*) from oracompat.v$db_pipes"), QStringLiteral("0")), "0");
    // Away without auditing: no record is left waiting in a pipe.
    oratest::admin(QStringLiteral("set session_replication_role = replica; delete from tavn.partner; delete from "
                                  "tavn.artikel; delete from izas1.partner; delete from izas1.artikel"));
}

TEST_F(AuditServer, AuditUserIsSetFirstAndItsFailureIsShown)
{
    // Must be set before the window is built, since the audit user is set while the constructor
    // runs.
    host.settings.currMoreInstall = true;
    {
        TfmAudit window(&host);
        // Read through the window's own session on purpose: the setting belongs to one database
        // session, and the administrator's connection would not see it.
        EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select current_setting('tavn.audit_user') from dual")),
                  "TAVN");
        EXPECT_TRUE(host.errors.isEmpty());
    }
    // With the procedure renamed, the constructor's call fails. The name is restored straight
    // after the window is built and before the ASSERT, which on failure would leave the test and
    // keep the procedure missing for later ones.
    oratest::admin(QStringLiteral("alter procedure tavn.\"pckauditklient$setaudituser\"(text) rename to away"));
    TfmAudit window(&host);
    oratest::admin(QStringLiteral("alter procedure tavn.away(text) rename to \"pckauditklient$setaudituser\""));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.first().startsWith(QStringLiteral("ORA-"))) << host.errors.first().toStdString();
    // The failure does not stop the window from loading: the trigger counts are still filled in.
    EXPECT_EQ(window.laEnabledCount->text(), "1");
}

TEST_F(AuditServer, SchedulerPathRunsTheAuditJobAndStopsItByForce)
{
    TfmAuditOra19 window(&host);
    scriptConfirmations({confirmed(), confirmed(QStringLiteral("stuck"))});
    window.btStartClick();
    // A session_id above 0 is awaited, and not just a row for the job, so that the job has its
    // session before the window reads it and stops it.
    ASSERT_EQ(waitFor(QStringLiteral("select count(*) from oracompat.dba_scheduler_running_jobs where session_id > 0"),
                      QStringLiteral("1")),
              "1");
    // The job may have begun only after the start click returned, so the fields are read again
    // before they are checked.
    window.RefreshJobs();
    EXPECT_EQ(window.edJob->text(), "AUDIT_JOB");
    EXPECT_EQ(window.meWhat->toPlainText(), "BEGIN TAVN.PCKAUDITSERVER.SERVER; END;");
    // The last start shows its time.
    EXPECT_EQ(QStringList{window.edDate->text()},
              admintest::shownDates(QStringLiteral(
                  "select last_start_date from oracompat.all_scheduler_jobs where job_name = 'AUDIT_JOB'")));
    window.btStopJobClick();
    // Unlike the queued job, which disappears from dba_jobs, the scheduler's job stays listed with
    // the state STOPPED. There is no wait here, so the stop must be complete when the click
    // returns.
    EXPECT_EQ(oratest::admin(QStringLiteral("select state from oracompat.all_scheduler_jobs")), "STOPPED");
    EXPECT_EQ(logRows(QStringLiteral("STOP JOB")), "1");
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("JOB JE UGASNJEN!")));
}

TEST_F(AuditServer, ParameterChangeNeedsABusinessUser)
{
    // FAKTUR is no user of the business system; TAVN is.
    session.logOff();
    // The host keeps pointing at this session object, so logging it on again changes the user for
    // the window. connUser in the settings stays TAVN in both halves; only the session's user
    // differs.
    oratest::logOn(session, QStringLiteral("FAKTUR"));
    {
        TfmAudit window(&host);
        window.cbAuditing->setCurrentText(QStringLiteral("TRUE"));
        window.btChangeClick();
        EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Za shranjevanje parametrov je potrebna prijava.")));
        // The message alone would not prove the refusal, so the stored value is read as well and
        // must still be FALSE.
        EXPECT_EQ(oratest::admin(QStringLiteral("select val1_107 from tavn.pr107par where attr_007 = 'Auditing'")),
                  "FALSE");
    }
    session.logOff();
    oratest::logOn(session, QStringLiteral("TAVN"));
    TfmAudit window(&host);
    window.cbAuditing->setCurrentText(QStringLiteral("TRUE"));
    window.btChangeClick();
    EXPECT_EQ(oratest::admin(QStringLiteral("select val1_107 from tavn.pr107par where attr_007 = 'Auditing'")), "TRUE");
    // Neither the fixture nor endServers resets this parameter, and the first window test expects
    // the box to show FALSE.
    oratest::admin(QStringLiteral("update tavn.pr107par set val1_107 = 'FALSE' where attr_007 = 'Auditing'"));
}

} // namespace
