/*
 * Starts, stops and forcibly stops one server job and shows its row in a panel. An action passes
 * its checks and the confirmation dialog, calls work, and is logged only if it succeeded. Once
 * that call has been made, even if it failed, a short timer leads to RefreshJobs, which reads the
 * job into jobRow and displays it. The forced stop depends on that row, both for the owner test
 * and as its target, so a job must have been read first.
 */
#include "admin/jobWindow.h"

#include "admin/JobUi.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "shell/ToolHost.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using jobui::button;
using jobui::readOnlyEdit;

// gbJob becomes a child of the window but is put in no layout here, so the derived window has to
// place it.
TfmJobServer::TfmJobServer(IToolHost *host, const TServerJobSpec &spec, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession(), spec), host_(host), FdmUsers(host->mainSession())
{
    gbJob = new QGroupBox(this);
    laJob = new QLabel;
    laDate = new QLabel;
    laJobUser = new QLabel;
    laBroken = new QLabel;
    laFailure = new QLabel;
    laFailure->setObjectName(QStringLiteral("laFailure"));
    laFailure->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    edJob = readOnlyEdit("edJob");
    edDate = readOnlyEdit("edDate");
    edJobUser = readOnlyEdit("edJobUser");
    edBroken = readOnlyEdit("edBroken");
    meWhat = new QPlainTextEdit;
    meWhat->setObjectName(QStringLiteral("meWhat"));
    meWhat->setReadOnly(true);
    meWhat->setMaximumHeight(48);
    btStart = button("btStart");
    btStop = button("btStop");
    btRefreshJob = button("btRefreshJob");
    btStopJob = button("btStopJob");

    auto *grid = new QGridLayout(gbJob);
    grid->addWidget(laJob, 0, 0);
    grid->addWidget(edJob, 0, 1);
    grid->addWidget(laDate, 0, 2);
    grid->addWidget(edDate, 0, 3);
    grid->addWidget(laJobUser, 1, 0);
    grid->addWidget(edJobUser, 1, 1);
    grid->addWidget(laBroken, 1, 2);
    grid->addWidget(edBroken, 1, 3);
    grid->addWidget(meWhat, 2, 0, 1, 4);
    grid->addWidget(laFailure, 3, 0, 1, 4);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btStart, btStop, btRefreshJob, btStopJob})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 4, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Starting a pending timer restarts its 500 ms, so two actions in quick succession lead to one
    // refresh.
    tiRefreshJobs = new QTimer(this);
    tiRefreshJobs->setSingleShot(true);
    tiRefreshJobs->setInterval(500);
    connect(tiRefreshJobs, &QTimer::timeout, this, [this] {
        tiRefreshJobs->stop();
        RefreshJobs();
    });
    connect(btStart, &QPushButton::clicked, this, &TfmJobServer::btStartClick);
    connect(btStop, &QPushButton::clicked, this, &TfmJobServer::btStopClick);
    connect(btRefreshJob, &QPushButton::clicked, this, [this] { btRefreshJobClick(); });
    connect(btStopJob, &QPushButton::clicked, this, &TfmJobServer::btStopJobClick);
}

// Leaves the captions of btStart and btStop and the remaining niz texts untouched; they must be
// set separately.
void TfmJobServer::setJobPanelTexts(bool slovenian)
{
    if (work.scheduler()) {
        laJob->setText(slovenian ? QStringLiteral("OPRAVILO:") : QStringLiteral("Job name:"));
        laDate->setText(slovenian ? QStringLiteral("Začetek :") : QStringLiteral("Last start:"));
        laJobUser->setText(slovenian ? QStringLiteral("Uporabnik :") : QStringLiteral("Owner:"));
        laBroken->setText(QStringLiteral("State:"));
    } else {
        laJob->setText(slovenian ? QStringLiteral("OPRAVILO:") : QStringLiteral("JOB:"));
        laDate->setText(slovenian ? QStringLiteral("Začetek :") : QStringLiteral("Next date:"));
        laJobUser->setText(slovenian ? QStringLiteral("Uporabnik :") : QStringLiteral("User :"));
        laBroken->setText(slovenian ? QStringLiteral("Ukinjen :") : QStringLiteral("Broken :"));
    }
    btRefreshJob->setText(slovenian ? QStringLiteral("Osveži") : QStringLiteral("Refresh"));
    btStopJob->setText(slovenian ? QStringLiteral("Nasilno ustavi") : QStringLiteral("Stop job"));
    gbJob->setTitle(slovenian ? QStringLiteral("Opravilo strežnika") : QStringLiteral("Server job"));
    nizKillUser = slovenian ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                            : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizKillJobRunsOn = slovenian ? QStringLiteral("Strežnik teče naprej do ustavitve.")
                                 : QStringLiteral("The server runs on until it is stopped.");
}

void TfmJobServer::inform(const QString &text)
{
    jobui::inform(text);
}

bool TfmJobServer::askDestructive(const QString &text)
{
    return jobui::askDestructive(text);
}

// The caller owns busy, so the work ends with the caller's scope. Processing events lets the
// window repaint before the call that follows, and leaving out user input keeps a second click
// from getting in. Timers can still fire here, which is one way RefreshJobs could be entered
// twice.
void TfmJobServer::startWork(std::optional<TToolWork> &busy, const QList<QWidget *> &controls)
{
    busy.emplace(*this, controls);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TfmJobServer::guarded(const std::function<void()> &action)
{
    return host_->runShowingErrors([&] {
        std::optional<TToolWork> busy;
        startWork(busy, {btStart, btStop, btRefreshJob, btStopJob});
        action();
    });
}

void TfmJobServer::btStartClick()
{
    if (working())
        return;
    const QString user = host_->mainSettings().connUser;
    QString rightsError;
    bool allowed = false;
    {
        // The inner block ends this work before a message or the confirmation dialog opens.
        std::optional<TToolWork> busy;
        startWork(busy, {btStart});
        allowed = work.hasStartRights(user, &rightsError);
    }
    if (!allowed) {
        inform(rightsError.isEmpty() ? nizStartGrant.arg(user) : rightsError);
        return;
    }
    const TConfirmOutput who = TdlgConfirm::GetConfirmation(false);
    if (!who.Confirm)
        return;
    bool started = false;
    try {
        std::optional<TToolWork> busy;
        startWork(busy, {btStart, btStop, btStopJob});
        started = work.start() == TJobServerWork::StartOutcome::Started;
    } catch (const EOracleError &) {
        started = false;
    }
    // Runs after failure too, so the panel shows the job's real state. An Oracle error and an
    // outcome other than Started both end in the same message.
    tiRefreshJobs->start();
    if (!started) {
        inform(nizStartError);
        return;
    }
    // The job is already started here, so an error while logging is shown but undoes nothing.
    guarded([&] { work.writeLog(QStringLiteral("START"), who.SurnameName, who.Reason); });
}

void TfmJobServer::btStopClick()
{
    if (working())
        return;
    const TConfirmOutput who = TdlgConfirm::GetConfirmation(true);
    if (!who.Confirm)
        return;
    bool stopped = true;
    try {
        std::optional<TToolWork> busy;
        startWork(busy, {btStart, btStop, btStopJob});
        work.stop();
    } catch (const EOracleError &) {
        stopped = false;
    }
    tiRefreshJobs->start();
    if (!stopped) {
        inform(nizStopError);
        return;
    }
    guarded([&] { work.writeLog(QStringLiteral("STOP"), who.SurnameName, who.Reason); });
}

void TfmJobServer::btStopJobClick()
{
    if (working())
        return;
    // An empty field means that no job has been read, so there is nothing to stop.
    if (edJob->text().isEmpty())
        return;
    // Only the job's own user may force the stop: connected as HR, a job of SCOTT brings the
    // message and no dialog.
    if (host_->mainSettings().connUser != jobRow.user) {
        inform(nizKillUser);
        return;
    }
    const TConfirmOutput who = TdlgConfirm::GetConfirmation(true);
    if (who.Confirm)
        ForceStopJob(who.SurnameName, who.Reason);
    // By default a cancelled dialog leaves the panel as it is; a derived window can ask for the
    // refresh anyway.
    if (who.Confirm || refreshAfterCancelledForceStop())
        tiRefreshJobs->start();
}

void TfmJobServer::ForceStopJob(const QString &SurnameName, const QString &Reason)
{
    TJobServerWork::ForceStopOutcome outcome{};
    try {
        std::optional<TToolWork> busy;
        startWork(busy, {btStart, btStop, btStopJob});
        // The target is the row last read, the same one whose user was tested.
        outcome = work.forceStop(jobRow);
    } catch (const EOracleError &e) {
        inform(e.message());
        inform(nizKillJobNo);
        return;
    }
    switch (outcome) {
    case TJobServerWork::ForceStopOutcome::NotRunning:
        inform(nizKillJobNo);
        return;
    // The job was stopped but still runs on the server, so the second line says so. This counts as
    // success and is logged, unlike NotRunning.
    case TJobServerWork::ForceStopOutcome::StoppedStillRunning:
        inform(nizKillJobYes + u'\n' + nizKillJobRunsOn);
        break;
    case TJobServerWork::ForceStopOutcome::Stopped:
        inform(nizKillJobYes);
        break;
    }
    guarded([&] { work.writeLog(QStringLiteral("STOP JOB"), SurnameName, Reason); });
}

void TfmJobServer::RefreshJobs()
{
    if (FbRefreshingJobs)
        return;
    FbRefreshingJobs = true;
    // guarded shows an Oracle error instead of passing it on, so the flag is cleared afterwards
    // and later refreshes still work. If the read fails, jobRow keeps its old values and these are
    // shown again.
    guarded([this] { jobRow = work.readJob(); });
    FbRefreshingJobs = false;
    p_jobFailure = TJobServerWork::hasFailures(jobRow);
    showJobRow();
}

void TfmJobServer::showJobRow()
{
    edJob->setText(jobRow.job);
    edDate->setText(jobRow.date);
    edJobUser->setText(jobRow.user);
    edBroken->setText(jobRow.state);
    meWhat->setPlainText(jobRow.what);
}
