/*
 * Window that shows the analyze job and lets the user start or stop it. RefreshJob() reads the job
 * into jobRow and passes it to the panel; btStopClick() later relies on that stored row for the
 * owner check and for the job to stop. Both button handlers end by refreshing once an attempt was
 * made, so the panel follows the database and not the expected outcome.
 */
#include "admin/TAVR_ANALYZE.h"

#include "admin/JobServerWork.h"
#include "admin/JobUi.h"
#include "admin/ToolJobPanel.h"
#include "platform/ora/OracleError.h"
#include "shell/ToolHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmAly::TfmAly(IToolHost *host, QWidget *parent) : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmAly"));
    paJob = new TToolJobPanel(this);
    paJob->laFailures->hide();
    paJob->edFailures->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paJob);
    // Must come after the panel is created, because setLanguage() writes its texts through paJob.
    setLanguage(host->mainSettings().currLanguage == u"SLO");
    connect(paJob->btStart, &QPushButton::clicked, this, &TfmAly::btStartClick);
    connect(paJob->btStop, &QPushButton::clicked, this, &TfmAly::btStopClick);
    connect(paJob->btRefresh, &QPushButton::clicked, this, &TfmAly::RefreshJob);
    resize(560, 260);
}

void TfmAly::setLanguage(bool slovenian)
{
    // The user name is built into the privilege message here, so that message keeps the name from
    // the last setLanguage() call.
    const QString user = host_->mainSettings().connUser;
    setWindowTitle(QStringLiteral("Analyze"));
    paJob->setTexts(slovenian);
    paJob->btStart->setText(slovenian ? QStringLiteral("Zaženi") : QStringLiteral("Start job"));
    paJob->btStop->setText(slovenian ? QStringLiteral("Nasilno ustavi") : QStringLiteral("Stop job"));
    nizStartGrant = slovenian ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico").arg(user)
                              : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee").arg(user);
    nizStartError = slovenian ? QStringLiteral("Zagon opravila TAVR_ANALYZE NEUSPEŠEN !")
                              : QStringLiteral("Cannot start analyze job !");
    nizKillUser = slovenian ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                            : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizKillMess = slovenian ? QStringLiteral("ALI ZARES NASILNO USTAVLJAŠ PROCESS?") : QStringLiteral("STOP THE JOB? ");
    nizKillYes = slovenian ? QStringLiteral("PROCES USTAVLJEN !") : QStringLiteral("JOB STOPPED !");
    nizKillNo = slovenian ? QStringLiteral("PROCES NI USTAVLJEN!") : QStringLiteral("JOB IS NOT STOPED !");
}

void TfmAly::RefreshJob()
{
    // When reading fails the assignment does not happen, so jobRow keeps its previous content and
    // that is shown again after the error.
    try {
        jobRow = work.readJob(TToolJobsWork::analyzeJobQuery());
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    paJob->showRow(jobRow);
}

void TfmAly::btStartClick()
{
    // The right is tested before the question, so a user without it is told which privilege is
    // needed and is not asked to confirm.
    if (!hasJobStartRights(host_->mainSession(), host_->mainSettings().connUser, nullptr)) {
        jobui::inform(nizStartGrant);
        return;
    }
    if (!jobui::ask(QStringLiteral("POTRDI ZAGON TAVR_ANALYZE !")))
        return;
    try {
        // Lives until the end of the try block, so it is gone before the catch shows its message
        // and before RefreshJob() runs. A job that exists already and an Oracle error give the
        // same message.
        TToolWork busy(*this, {paJob->btStart, paJob->btStop});
        if (work.startAnalyze() == TToolJobsWork::StartOutcome::AlreadyExists)
            jobui::inform(nizStartError);
    } catch (const EOracleError &) {
        jobui::inform(nizStartError);
    }
    RefreshJob();
}

void TfmAly::btStopClick()
{
    if (paJob->edJob->text().isEmpty())
        return;
    // Compares with the row last read, not with a fresh one. The comparison is case-sensitive, so
    // both names must be spelled alike.
    if (host_->mainSettings().connUser != jobRow.user) {
        jobui::inform(nizKillUser);
        return;
    }
    if (jobui::askDestructive(nizKillMess)) {
        try {
            work.stopJob(jobRow);
            jobui::inform(nizKillYes);
        } catch (const EOracleError &) {
            jobui::inform(nizKillNo);
        }
    }
    // Reached after a stop, a failed stop and a declined question alike.
    RefreshJob();
}
