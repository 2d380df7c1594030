/*
 * Shows and controls the cube load: its scheduled job, its newest process and the history of its
 * steps. Reads on the main session fill the fields, while a second session on a worker fetches the
 * live progress text. The check box cbAuto is the one switch for both timers: reading a running
 * process turns it on, and an ended process or an error turns it off. The timers run only while
 * that box is checked and the window is visible, so showing and hiding the window start and stop
 * them without changing the box.
 */
#include "admin/fmKocka.h"

#include "admin/JobServerWork.h"
#include "admin/JobUi.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/SessionWorker.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "shell/ToolHost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;
using jobui::readOnlyEdit;

namespace {

QCheckBox *checkBox(const char *name, const QString &text)
{
    auto *c = new QCheckBox(text);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// Widgets are created first, without parents, then buildLayout places them and the signals are
// connected. The reads at the end come after the connections, because RefreshLastProcess may check
// cbAuto and that has to reach cbAutoChanged. The window is not visible yet at that moment, so the
// timers wait for showEvent.
TfmKocka::TfmKocka(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmKocka"));
    setWindowTitle(QStringLiteral("Kocka strežnik"));
    edPodjetje = edit("edPodjetje");
    edDatum = edit("edDatum");
    edJob = readOnlyEdit("edJob");
    edNextDate = readOnlyEdit("edNextDate");
    edLastDate = readOnlyEdit("edLastDate");
    edBroken = readOnlyEdit("edBroken");
    edUser = readOnlyEdit("edUser");
    edTotalTime = readOnlyEdit("edTotalTime");
    laNapak = new QLabel;
    laNapak->setObjectName(QStringLiteral("laNapak"));
    laNapak->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    btZagon = button("btZagon", QStringLiteral("&Zagon procesa"));
    btOsveziJob = button("btOsveziJob", QStringLiteral("Osveži"));
    btPrekini = button("btPrekini", QStringLiteral("Prekini proces"));
    edID = readOnlyEdit("edID");
    edStatus = readOnlyEdit("edStatus");
    edAkcija = readOnlyEdit("edAkcija");
    edStevec = readOnlyEdit("edStevec");
    btOsveziZadnji = button("btOsveziZadnji", QStringLiteral("Osveži"));
    btOsveziZadnji->setToolTip(QStringLiteral("Osvežitev zadnjega procesa"));
    btUstavi = button("btUstavi", QStringLiteral("&Ustavi izvajanje celotne kocke"));
    btUstavi->setToolTip(QStringLiteral("v zgodovina_log@VESKAR postavi UstaviProces na 'D'"));
    cbAuto = checkBox("cbAuto", QStringLiteral("Automatsko osveževanje"));
    edDatumOd = edit("edDatumOd", QStringLiteral("%"));
    edDatumDo = edit("edDatumDo", QStringLiteral("%"));
    edCas = edit("edCas", QStringLiteral("60"));
    edAktivnost = edit("edAktivnost", QStringLiteral("%"));
    upperCaseEdit(edAktivnost);
    cbNapake = checkBox("cbNapake", QStringLiteral("samo napake"));
    cbZadnji = checkBox("cbZadnji", QStringLiteral("prikaz samo zadnjega procesa"));
    btOsveziZgodovino = button("btOsveziZgodovino", QStringLiteral("&Osveži zgodovino"));
    btKonec = button("btKonec", QStringLiteral("&Konec"));
    quZgodovina = new TOracleDataSet(host->mainSession(), this);
    quZgodovina->setReadOnly(true);
    quZgodovina->setDatesWithTimes(true);
    dsZgodovina = new TDataSource(quZgodovina, this);
    dbgZgodovina = new TDBGrid;
    dbgZgodovina->setObjectName(QStringLiteral("dbgZgodovina"));
    dbgZgodovina->setDataSource(dsZgodovina);
    dbgZgodovina->setReadOnly(true);
    tiOsvezi = new QTimer(this);
    tiOsvezi->setInterval(10000);
    tiPipe = new QTimer(this);
    // Two polls a second are cheap, since PollPipe starts nothing while the previous one still
    // waits.
    tiPipe->setInterval(500);
    pipeWorker = new TSessionWorker(this);
    // The worker's session takes its logon from the main session, so both reach the same database
    // as the same user.
    pipeWorker->session().setLogonLike(*host->mainSession());
    buildLayout();

    connect(btZagon, &QPushButton::clicked, this, &TfmKocka::btZagonClick);
    connect(btOsveziJob, &QPushButton::clicked, this, &TfmKocka::RefreshJob);
    connect(btPrekini, &QPushButton::clicked, this, &TfmKocka::btPrekiniClick);
    connect(btOsveziZadnji, &QPushButton::clicked, this, &TfmKocka::RefreshLastProcess);
    connect(btUstavi, &QPushButton::clicked, this, &TfmKocka::btUstaviClick);
    connect(cbAuto, &QCheckBox::toggled, this, &TfmKocka::cbAutoChanged);
    connect(btOsveziZgodovino, &QPushButton::clicked, this, &TfmKocka::btOsveziZgodovinoClick);
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    connect(tiOsvezi, &QTimer::timeout, this, [this] { timerTick(&TfmKocka::readLastProcess); });
    connect(tiPipe, &QTimer::timeout, this, &TfmKocka::PollPipe);

    edPodjetje->setText(host->mainSettings().currCubeCompany);
    // The proposed load time is 23:55 on the server's date, not on the workstation's. When the
    // date cannot be read, the field stays empty and the window still opens.
    host_->runShowingErrors([this] { edDatum->setText(work.serverDate() + QStringLiteral(" 23:55")); });
    RefreshJob();
    // The history can be read before the last process because cbZadnji is still unchecked here and
    // the filter does not need edID yet.
    btOsveziZgodovinoClick();
    RefreshLastProcess();
    // A process left running by a load that no job runs any more was interrupted.
    host_->runShowingErrors([this] {
        // This relies on RefreshLastProcess having filled both fields. The status is compared with
        // the text that viewOf supplies, so the two wordings must stay equal. The job is looked up
        // only when a process is shown as running, and closing it is followed by a new read so
        // that the window shows the new status.
        if (!edID->text().isEmpty() && edStatus->text() == u"V IZVAJANJU" && !work.loadJobRunning()) {
            work.closeInterrupted(edID->text());
            RefreshLastProcess();
        }
    });
}

// Expects all the widgets to exist already. Adding them to layouts gives them their parents, which
// then own and delete them.
void TfmKocka::buildLayout()
{
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Podjetje : ")), 0, 0);
    top->addWidget(edPodjetje, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Datum:")), 0, 2);
    top->addWidget(edDatum, 0, 3);

    auto *gbJob = new QGroupBox(QStringLiteral("Opravilo"));
    auto *job = new QGridLayout(gbJob);
    job->addWidget(new QLabel(QStringLiteral("Opravilo:")), 0, 0);
    job->addWidget(edJob, 0, 1);
    job->addWidget(new QLabel(QStringLiteral("Uporabnik :")), 0, 2);
    job->addWidget(edUser, 0, 3);
    job->addWidget(new QLabel(QStringLiteral("Naslednji dat.: ")), 1, 0);
    job->addWidget(edNextDate, 1, 1);
    job->addWidget(new QLabel(QStringLiteral("Zadnji dat.:")), 1, 2);
    job->addWidget(edLastDate, 1, 3);
    job->addWidget(new QLabel(QStringLiteral("Ukinjen :")), 2, 0);
    job->addWidget(edBroken, 2, 1);
    job->addWidget(new QLabel(QStringLiteral("Celotni čas:")), 2, 2);
    job->addWidget(edTotalTime, 2, 3);
    job->addWidget(laNapak, 3, 0, 1, 4);
    auto *jobButtons = new QVBoxLayout;
    for (QPushButton *b : {btZagon, btOsveziJob, btPrekini})
        jobButtons->addWidget(b);
    jobButtons->addStretch();
    // The button column sits to the right of the four field columns and spans all four rows,
    // including the failure line in row 3.
    job->addLayout(jobButtons, 0, 4, 4, 1);

    auto *gbLast = new QGroupBox(QStringLiteral("Zadnji proces "));
    auto *last = new QGridLayout(gbLast);
    last->addWidget(edID, 0, 0);
    last->addWidget(edStatus, 0, 1);
    last->addWidget(btOsveziZadnji, 0, 2);
    last->addWidget(edAkcija, 1, 0, 1, 2);
    last->addWidget(btUstavi, 1, 2);
    last->addWidget(edStevec, 2, 0, 1, 2);
    last->addWidget(cbAuto, 2, 2);
    last->setColumnStretch(1, 1);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Datum od :")));
    filters->addWidget(edDatumOd);
    filters->addWidget(new QLabel(QStringLiteral("do:")));
    filters->addWidget(edDatumDo);
    filters->addWidget(new QLabel(QStringLiteral("Cas>=")));
    filters->addWidget(edCas);
    filters->addWidget(new QLabel(QStringLiteral("min")));
    filters->addWidget(new QLabel(QStringLiteral("Aktivnost :")));
    filters->addWidget(edAktivnost);
    auto *filters2 = new QHBoxLayout;
    filters2->addWidget(cbNapake);
    filters2->addWidget(cbZadnji);
    filters2->addStretch();
    filters2->addWidget(btOsveziZgodovino);
    filters2->addWidget(btKonec);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(gbJob);
    main->addWidget(gbLast);
    main->addLayout(filters);
    main->addLayout(filters2);
    main->addWidget(dbgZgodovina, 1);
    resize(760, 640);
}


// jobRow is assigned only when readJob returns, so after an error the fields repeat the previous
// row. btPrekiniClick later takes the job number and the owner from this row.
void TfmKocka::RefreshJob()
{
    host_->runShowingErrors([this] { jobRow = work.readJob(); });
    edJob->setText(jobRow.job);
    edNextDate->setText(jobRow.nextDate);
    edLastDate->setText(jobRow.lastDate);
    edBroken->setText(jobRow.broken);
    edUser->setText(jobRow.user);
    edTotalTime->setText(jobRow.totalTime);
    laNapak->setText(QStringLiteral("Napak: ") + jobRow.failures);
}

// An existing job is reported as an outcome of start and other database errors arrive as an
// exception; either way RefreshJob then shows the job that is really there.
void TfmKocka::btZagonClick()
{
    QString error;
    if (!hasJobStartRights(host_->mainSession(), host_->mainSettings().connUser, &error)) {
        jobui::inform(QStringLiteral("NIMATE DOVOLJENJA ZA ZAGON KOCKA STREŽNIKA"));
        return;
    }
    if (!jobui::ask(QStringLiteral("POTRDI ZAGON KOCKA STREŽNIKA !")))
        return;
    try {
        TToolWork busy(*this, {btZagon, btPrekini});
        if (work.start(edPodjetje->text(), edDatum->text()) == TKockaWork::StartOutcome::AlreadyExists)
            jobui::inform(QStringLiteral("NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!"));
    } catch (const EOracleError &) {
        jobui::inform(QStringLiteral("NEUSPEŠEN ZAGON KOCKA STREŽNIKA"));
    }
    RefreshJob();
}

// Everything here depends on the first step: if closing the process fails, the job is left alone.
// After that the last process is read again on each path, because its status may have changed even
// when the job was not stopped.
void TfmKocka::btPrekiniClick()
{
    // A load still running is closed as interrupted before anything else.
    bool closed = false;
    if (!host_->runShowingErrors([&] { closed = work.closeRunningProcess(); }))
        return;
    if (edJob->text().isEmpty()) {
        // The message appears only when there was neither a process nor a job. If a process was
        // just closed, the refresh below shows the result instead.
        if (!closed)
            jobui::inform(QStringLiteral("Ni procesa za prekinitev!"));
    } else if (host_->mainSettings().connUser != jobRow.user) {
        jobui::inform(QStringLiteral("Proces lahko prekine samo lastnik!"));
    } else if (jobui::askDestructive(QStringLiteral("Zaustavljate proces?"))) {
        try {
            // The job number is the one from the last RefreshJob, the same row whose owner was
            // checked above.
            stopToolJob(host_->mainSession(), jobRow.job.toInt());
            jobui::inform(QStringLiteral("Uspešno ustavljen proces"));
        } catch (const EOracleError &) {
            jobui::inform(QStringLiteral("Neuspešno ustavljen proces"));
        }
        RefreshJob();
    }
    RefreshLastProcess();
}

void TfmKocka::RefreshLastProcess()
{
    host_->runShowingErrors([this] { readLastProcess(); });
}

// Lets errors pass to the caller, since its two callers treat them differently: RefreshLastProcess
// only shows them, while timerTick also ends the automatic refresh.
void TfmKocka::readLastProcess()
{
    const TKockaProcess process = work.lastProcess();
    // An empty id, when there is no process, converts to 0.
    nJobZadnji = process.id.toInt();
    edID->setText(process.id);
    const TKockaProcessView view = TKockaWork::viewOf(process);
    edAkcija->setVisible(view.running);
    edStevec->setVisible(view.running);
    btUstavi->setVisible(view.showStopRequest);
    if (view.running) {
        edAkcija->setText(process.currentStep);
        // Repeating this on each tick does no harm, as toggled is emitted only when the state
        // changes.
        cbAuto->setChecked(true);
    }
    // Unchecking the box stops both timers, so the refresh ends by itself once the load has ended.
    // A process that is neither running nor ended leaves the box as the user set it.
    if (view.ended)
        cbAuto->setChecked(false);
    edStatus->setText(view.statusText);
}

// The button disappears only after the request went through, so a failed one can be repeated. The
// next readLastProcess sets its visibility from the process again.
void TfmKocka::btUstaviClick()
{
    if (host_->runShowingErrors([this] { work.requestStop(QString::number(nJobZadnji)); }))
        btUstavi->setVisible(false);
}

bool TfmKocka::PollPipe()
{
    // The first function works on the worker's session through a TKockaWork of its own and
    // captures nothing, so the waiting poll touches neither work nor the widgets. Only the second
    // one, which takes the result, uses the window.
    return pipeWorker->start([](TOracleSession &session) { return TKockaWork(&session).pollProgress(); },
                             [this](const QString &text, const std::optional<EOracleError> &error) {
                                 pipeReceived(text, error);
                             });
}

void TfmKocka::pipeReceived(const QString &text, const std::optional<EOracleError> &error)
{
    if (error) {
        // Unchecking comes before the message so that the timers are already stopped while the
        // message is open.
        cbAuto->setChecked(false);
        host_->showError(*error);
        return;
    }
    // Other texts leave the last progress on display instead of blanking the field between two
    // messages.
    if (!text.isEmpty() && text != u"*")
        edStevec->setText(text);
}

void TfmKocka::btOsveziZgodovinoClick()
{
    TKockaHistoryFilter filter;
    filter.dateFrom = edDatumOd->text();
    filter.dateTo = edDatumDo->text();
    filter.minDuration = edCas->text();
    filter.activity = edAktivnost->text();
    filter.errorsOnly = cbNapake->isChecked();
    // The id comes from the field on the window, so this means the process last shown there, which
    // may be older than the newest one in the database.
    if (cbZadnji->isChecked())
        filter.lastProcessOnly = edID->text();
    host_->runShowingErrors([&] { work.openHistory(*quZgodovina, filter); });
}

// Checking the box in a hidden window starts nothing; showEvent calls this again with the box's
// state. Unchecking stops the timers whether the window is visible or not.
void TfmKocka::cbAutoChanged(bool on)
{
    if (on && isVisible()) {
        tiOsvezi->start();
        tiPipe->start();
    } else if (!on) {
        tiOsvezi->stop();
        tiPipe->stop();
    }
}

void TfmKocka::timerTick(void (TfmKocka::*tick)())
{
    try {
        (this->*tick)();
    } catch (const EOracleError &e) {
        // This has to precede the message: a timer still running could fire again while it is open
        // and report the same error once more.
        cbAuto->setChecked(false);
        host_->showError(e);
    }
}

// Starts the timers that a check of cbAuto could not start while the window was hidden.
void TfmKocka::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    cbAutoChanged(cbAuto->isChecked());
}

// Leaves cbAuto as it is, so the next showEvent knows whether to resume. A poll already waiting is
// not cancelled and may still deliver its text.
void TfmKocka::hideEvent(QHideEvent *event)
{
    tiOsvezi->stop();
    tiPipe->stop();
    TToolWindow::hideEvent(event);
}
