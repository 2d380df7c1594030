// The cube-load window on the stand-in: the nightly load submitted and run by the job queue,
// its progress through the pipe, the stop of the whole load, the processes left by loads that
// ended, and the step history.
#include "AdminTestSupport.h"
#include "admin/fmKocka.h"
#include "platform/ora/OracleDataSet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using admintest::waitFor;

namespace {

TEST(KockaWork, WhatTheLastProcessAreaShowsForEachStatus)
{
    const struct {
        const char *status, *delno, *stop, *text;
        bool running, stopButton, ended;
    } cases[] = {
        {"I", "", "", "V IZVAJANJU", true, true, false},
        {"I", "", "D", "V IZVAJANJU", true, false, false},
        {"O", "", "", "IZVEDENO", false, false, true},
        {"O", "U", "", "DELNO IZVEDENO", false, false, true},
        {"N", "P", "D", "DELNO IZVEDENO Z NAPAKAMI", false, false, true},
        {"N", "", "", "IZVEDENO Z NAPAKAMI", false, false, true},
        {"U", "", "", "", false, false, true},
        {"X", "", "", "", false, false, false},
    };
    for (const auto &c : cases) {
        TKockaProcess p;
        p.exists = true;
        p.status = QLatin1String(c.status);
        p.delno = QLatin1String(c.delno);
        p.stopRequested = QLatin1String(c.stop);
        const TKockaProcessView v = TKockaWork::viewOf(p);
        EXPECT_EQ(v.statusText, QString::fromUtf8(c.text)) << c.status << c.delno;
        EXPECT_EQ(v.running, c.running) << c.status;
        EXPECT_EQ(v.showStopRequest, c.stopButton) << c.status << c.stop;
        EXPECT_EQ(v.ended, c.ended) << c.status;
    }
}

class CubeLoad : public admintest::ServerWindowTest {
protected:
    void SetUp() override
    {
        admintest::ServerWindowTest::SetUp();
        oratest::admin(QStringLiteral("truncate dblink_tavn_veskar.zgodovina_log, dblink_tavn_veskar.zgodovina; "
                                      "update oracompat.settings set value = '2' where name = 'CUBE_STEP_SECONDS'"));
        host.settings.currCubeCompany = QStringLiteral("AC'ME");
    }

    static QString process(const QString &columns)
    {
        return oratest::admin(QStringLiteral("select %1 from dblink_tavn_veskar.zgodovina_log order by proces_id desc "
                                             "limit 1")
                                  .arg(columns));
    }

    // The server's moment to the minute, as the first-run field takes it.
    QString serverNow() { return oratest::firstValue(session, QStringLiteral("select to_char(sysdate,'DD.MM.YYYY HH24:MI') from dual")); }
};

TEST_F(CubeLoad, SubmittedLoadRunsReportsProgressAndStopsWhenAsked)
{
    TfmKocka window(&host);
    window.show();
    EXPECT_EQ(window.edPodjetje->text(), "AC'ME");
    EXPECT_TRUE(window.edDatum->text().endsWith(QStringLiteral(" 23:55")));
    window.edDatum->setText(serverNow());
    ScriptMessageDialogAnswers({mrYes});
    window.btZagonClick();
    EXPECT_EQ(window.edJob->text(), oratest::admin(QStringLiteral("select job from oracompat.jobs")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select what from oracompat.jobs")),
              "begin tavn.FILL_ETL_MDW('AC''ME', 'TRUE'); end;");
    ASSERT_EQ(waitFor(QStringLiteral("select status from dblink_tavn_veskar.zgodovina_log"), QStringLiteral("I")), "I");
    EXPECT_EQ(process(QStringLiteral("podjetje")), "AC'ME");

    window.RefreshLastProcess();
    EXPECT_EQ(window.edStatus->text(), "V IZVAJANJU");
    EXPECT_FALSE(window.edAkcija->isHidden());
    // The load's current step (it moves on every second).
    EXPECT_TRUE((QStringList{"Zagon", "Prijava", "Polnjenje dimenzije partnerjev", "Polnjenje dimenzije artiklov",
                             "Polnjenje prodajnih dejstev", "Odjava"})
                    .contains(window.edAkcija->text()))
        << window.edAkcija->text().toStdString();
    EXPECT_TRUE(window.cbAuto->isChecked());
    EXPECT_TRUE(window.tiPipe->isActive());
    EXPECT_FALSE(window.btUstavi->isHidden());

    // The load's progress texts reach the progress field through the pipe.
    QElapsedTimer clock;
    clock.start();
    while (window.edStevec->text().isEmpty() && clock.elapsed() < 10000)
        window.PollPipe();
    EXPECT_TRUE(window.edStevec->text().startsWith(QStringLiteral("Korak "))) << window.edStevec->text().toStdString();

    window.btUstaviClick();
    EXPECT_EQ(process(QStringLiteral("ustaviproces")), "D");
    ASSERT_EQ(waitFor(QStringLiteral("select status || delnoizvedeno from dblink_tavn_veskar.zgodovina_log"),
                      QStringLiteral("NP"), 15000),
              "NP");
    window.RefreshLastProcess();
    EXPECT_EQ(window.edStatus->text(), "DELNO IZVEDENO Z NAPAKAMI");
    EXPECT_FALSE(window.cbAuto->isChecked());
    EXPECT_FALSE(window.tiPipe->isActive());
    EXPECT_TRUE(window.edAkcija->isHidden());

    // The job stays for the following nights; a second start is refused.
    ScriptMessageDialogAnswers({mrYes});
    TakeUnattendedMessages();
    window.btZagonClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from oracompat.jobs")), "1");
}

TEST_F(CubeLoad, OpeningClosesOnlyARunningProcessThatNoJobCarries)
{
    oratest::admin(QStringLiteral("insert into dblink_tavn_veskar.zgodovina_log (proces_id, status) values (1, 'O')"));
    {
        TfmKocka window(&host);
        EXPECT_EQ(window.edID->text(), "1");
        EXPECT_EQ(window.edStatus->text(), "IZVEDENO");
    }
    EXPECT_EQ(process(QStringLiteral("status || coalesce(delnoizvedeno, '-')")), "O-");

    oratest::admin(QStringLiteral("insert into dblink_tavn_veskar.zgodovina_log (proces_id, status, "
                                  "trenutnostanjeprocesa) values (2, 'I', 'Polnjenje')"));
    TfmKocka window(&host);
    EXPECT_EQ(process(QStringLiteral("status || delnoizvedeno || coalesce(trenutnostanjeprocesa, '-') || "
                                     "(datumdo is not null)")),
              "NP-true");
    EXPECT_EQ(window.edStatus->text(), "DELNO IZVEDENO Z NAPAKAMI");
}

TEST_F(CubeLoad, StopByAnotherUserIsRefusedAndLeavesTheProcessAlone)
{
    oratest::admin(QStringLiteral("insert into dblink_tavn_veskar.zgodovina_log (proces_id, status) values (3, 'I')"));
    TfmKocka window(&host);
    window.edDatum->setText(QStringLiteral("01.01.2099 23:55"));
    ScriptMessageDialogAnswers({mrYes});
    window.btZagonClick();
    ASSERT_FALSE(window.edJob->text().isEmpty());
    // A job of the nights to come: the running process is now the load's.
    oratest::admin(QStringLiteral("update dblink_tavn_veskar.zgodovina_log set status = 'I', delnoizvedeno = null"));

    host.settings.connUser = QStringLiteral("FAKTUR");
    TakeUnattendedMessages();
    window.btPrekiniClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Proces lahko prekine samo lastnik!")});
    EXPECT_EQ(process(QStringLiteral("status")), "I");

    host.settings.connUser = QStringLiteral("TAVN");
    ScriptMessageDialogAnswers({mrYes});
    window.btPrekiniClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Uspešno ustavljen proces")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from oracompat.jobs")), "0");
    EXPECT_EQ(process(QStringLiteral("status || delnoizvedeno")), "NP");
    EXPECT_TRUE(window.edJob->text().isEmpty());
}

TEST_F(CubeLoad, HistoryFollowsItsFilters)
{
    oratest::admin(QStringLiteral(
        "insert into dblink_tavn_veskar.zgodovina (zgodovina_id, proces_id, proces, datum, cas, aktivnost, status) "
        "values (1, 1, 'LOGIN', timestamp '2026-03-01 10:00:00', 0, 'Prijava', 'OK'), "
        "(2, 1, 'DIM', timestamp '2026-03-01 10:01:00', 120, 'Dimenzija partnerjev', 'OK'), "
        "(3, 1, 'FAKT', timestamp '2026-03-01 10:05:00', 30, 'Dejstva', 'NOK napaka'), "
        "(4, 2, 'DIM', timestamp '2026-03-02 10:01:00', 90, 'Dimenzija artiklov', 'OK'), "
        "(5, 2, 'PRAZNO', timestamp '2026-03-02 10:02:00', 90, null, 'OK'); "
        "insert into dblink_tavn_veskar.zgodovina_log (proces_id, status) values (1, 'N'), (2, 'O')"));
    TfmKocka window(&host);
    const auto ids = [&] {
        QStringList list;
        for (int r = 0; r < window.quZgodovina->recordCount(); ++r)
            list << window.quZgodovina->text(r, window.quZgodovina->fieldIndex(QStringLiteral("ZGODOVINA_ID")));
        return list.join(u',');
    };
    const struct {
        const char *from, *to, *cas, *activity;
        bool errors, last;
        const char *expected;
    } cases[] = {
        {"%", "%", "60", "%", false, false, "4,2"},
        {"%", "%", "0", "%", false, false, "4,3,2"}, // never the LOGIN step, nor an empty activity
        {"%", "%", "0", "%DIMENZIJA%", false, false, "4,2"},
        {"%", "%", "0", "%", true, false, "3"},
        {"%", "%", "0", "%", false, true, "4"},
        {"02.03.2026", "%", "0", "%", false, false, "4"},
        {"%", "01.03.2026", "0", "%", false, false, ""},
    };
    for (const auto &c : cases) {
        window.edDatumOd->setText(QLatin1String(c.from));
        window.edDatumDo->setText(QLatin1String(c.to));
        window.edCas->setText(QLatin1String(c.cas));
        window.edAktivnost->setText(QLatin1String(c.activity));
        window.cbNapake->setChecked(c.errors);
        window.cbZadnji->setChecked(c.last);
        window.btOsveziZgodovinoClick();
        EXPECT_EQ(ids(), QLatin1String(c.expected)) << c.from << " " << c.to << " " << c.cas << " " << c.activity;
    }
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
}

TEST_F(CubeLoad, TimerErrorIsShownOnceAndStopsAutomaticRefresh)
{
    TfmKocka window(&host);
    window.show();
    window.cbAuto->setChecked(true);
    EXPECT_TRUE(window.tiOsvezi->isActive());
    window.hide();
    EXPECT_FALSE(window.tiPipe->isActive());
    window.show();
    EXPECT_TRUE(window.tiPipe->isActive());
    oratest::admin(QStringLiteral("alter table dblink_tavn_veskar.zgodovina_log rename to zgodovina_log_x"));
    host.errors.clear();
    window.tiOsvezi->setInterval(1);
    window.tiOsvezi->start();
    QTest::qWait(300);
    oratest::admin(QStringLiteral("alter table dblink_tavn_veskar.zgodovina_log_x rename to zgodovina_log"));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.front().startsWith(QStringLiteral("ORA-00942"))) << host.errors.front().toStdString();
    EXPECT_FALSE(window.cbAuto->isChecked());
    EXPECT_FALSE(window.tiOsvezi->isActive());
}

} // namespace
