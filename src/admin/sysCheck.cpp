/*
 * Runs the system check on a worker thread and shows its five steps as they proceed. btStartClick
 * checks the two file names and collects the header text, then the worker does the backup step and
 * the report; progress and result return to the window's thread as queued calls. A non-null
 * thread_ means a run is under way, and finishRun alone resets it, stores lastError, shFile and
 * siFile, and emits runFinished. Closing the window and the batch action both wait for that
 * signal, so each way a started run ends must emit it.
 */
#include "admin/sysCheck.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/win/FileError.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The two own exception types carry their text as a QString; other exceptions have what() read as
// UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        return ora->message();
    if (const auto *file = dynamic_cast<const win::FileError *>(&e))
        return file->message();
    return QString::fromStdString(e.what());
}

// Replaces the label's whole style, so passing null for both colours returns it to its normal
// look.
void colour(QLabel *label, const char *foreground, const char *background = nullptr)
{
    QString style;
    if (foreground)
        style += QStringLiteral("color: %1;").arg(QString::fromLatin1(foreground));
    if (background)
        style += QStringLiteral("background: %1;").arg(QString::fromLatin1(background));
    label->setStyleSheet(style);
    label->repaint();
}

} // namespace

// Replaces the first "SI", upper case only, and keeps at most 20 characters after it: "SI12.txt"
// becomes "SH12.txt". Without "SI" the name comes back unchanged.
QString sysCheckShName(const QString &siName)
{
    const qsizetype at = siName.indexOf(QStringLiteral("SI"));
    if (at < 0)
        return siName;
    return siName.left(at) + QStringLiteral("SH") + siName.mid(at + 2, 20);
}

TfmSysCheck::TfmSysCheck(TfmMain *main, QWidget *parent)
    : TToolWindow(parent), main_(main), work_(main->osOracle)
{
    buildControls();
    setLanguageTexts();
    // Progress is reported from the worker thread, but widgets may only be touched in their own.
    // The queued call carries copies of the values and is dropped if the window is destroyed
    // first.
    work_.setProgress([this](TSysCheckStep step, const QString &status, bool good, bool running) {
        QMetaObject::invokeMethod(
            this, [this, step, status, good, running] { showStep(step, status, good, running); },
            Qt::QueuedConnection);
    });
}

TfmSysCheck::~TfmSysCheck()
{
    // The worker uses this object and work_, so it must have ended before the members are
    // destroyed.
    if (thread_) {
        work_.requestStop();
        thread_->wait();
    }
}

void TfmSysCheck::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    laTitle = new QLabel(this);
    QFont bold = laTitle->font();
    bold.setBold(true);
    laTitle->setFont(bold);
    layout->addWidget(laTitle);
    auto *names = new QGridLayout;
    edShrani = new QLineEdit(this);
    edShraniSHR = new QLineEdit(this);
    names->addWidget(new QLabel(this), 0, 0);
    names->addWidget(edShrani, 0, 1);
    names->addWidget(new QLabel(this), 1, 0);
    names->addWidget(edShraniSHR, 1, 1);
    layout->addLayout(names);
    auto *steps = new QGridLayout;
    // The row number is the value of TSysCheckStep, which showStep uses as index.
    for (int i = 0; i < 5; ++i) {
        laStep[i] = new QLabel(this);
        laStatus[i] = new QLabel(this);
        laStatus[i]->setMinimumWidth(320);
        steps->addWidget(laStep[i], i, 0);
        steps->addWidget(laStatus[i], i, 1);
    }
    layout->addLayout(steps);
    laKoncano = new QLabel(this);
    layout->addWidget(laKoncano);
    auto *buttons = new QHBoxLayout;
    btStart = new QPushButton(this);
    btExit = new QPushButton(this);
    buttons->addStretch();
    buttons->addWidget(btStart);
    buttons->addWidget(btExit);
    layout->addLayout(buttons);
    tiStart = new QTimer(this);
    tiStart->setSingleShot(true);
    tiStart->setInterval(100);
    connect(tiStart, &QTimer::timeout, this, [this] { btStartClick(); });
    connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
    connect(btExit, &QPushButton::clicked, this, [this] { close(); });
}

void TfmSysCheck::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Oracle check", "ORACLE - pregled"));
    laTitle->setText(t("SISTEM,ORACLE VIEW", "PREGLED SISTEMA,ORACLE BAZE"));
    // The name captions have no members and are found by place: item 1 of the main layout, column
    // 0 of its grid. The casts are unchecked, so a change of order in buildControls must be
    // repeated here.
    auto *names = static_cast<QGridLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(1)->layout());
    static_cast<QLabel *>(names->itemAtPosition(0, 0)->widget())->setText(t("Save to:", "Shrani v:"));
    static_cast<QLabel *>(names->itemAtPosition(1, 0)->widget())
        ->setText(t("save SHRANI.SHR to:", "SHRANI.SHR kopiraj v:"));
    laStep[0]->setText(t("Backup file (SHRANI.SHR) ", "Datoteka za iskanje (SHRANI.SHR)"));
    laStep[1]->setText(QStringLiteral("ORACLE "));
    laStep[2]->setText(t("Disk free space", "Zasedenost diskov"));
    laStep[3]->setText(t("Disabled constraints", "Ukinjeni konstrainti"));
    laStep[4]->setText(t("Nr.of records in tables", "Število zapisov v tabelah"));
    btStart->setText(t("&Start", "&Začni"));
    btExit->setText(t("Exit", "&Konec"));
    nizImeni = t("Both files need a name, and the two names must differ!",
                 "Obe datoteki potrebujeta ime, imeni pa morata biti različni!");
}

void TfmSysCheck::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    if (pAuto && !thread_)
        tiStart->start();
}

void TfmSysCheck::closeEvent(QCloseEvent *event)
{
    // Exit during a run stops it after the table being counted and waits for it.
    if (thread_) {
        work_.requestStop();
        waitForRun();
    }
    TToolWindow::closeEvent(event);
}

void TfmSysCheck::showStep(TSysCheckStep step, const QString &status, bool good, bool running)
{
    const int i = int(step);
    // Running with no status marks the start of a step, and its title turns red. Running with a
    // status is an interim result under the red title; not running ends the step and resets the
    // title.
    if (running && status.isEmpty()) {
        colour(laStep[i], "red");
        laStatus[i]->clear();
        return;
    }
    if (!running)
        colour(laStep[i], nullptr);
    laStatus[i]->setText(status);
    // The backup step's bad result shows on a red background.
    if (step == TSysCheckStep::Backup && !good)
        colour(laStatus[i], "black", "red");
    else
        colour(laStatus[i], good ? "green" : "red");
}

void TfmSysCheck::btStartClick()
{
    // A start by hand or by runAndWait replaces the pending automatic one, which could otherwise
    // begin a second run.
    tiStart->stop();
    if (thread_)
        return;
    for (QLabel *l : laStatus)
        l->clear();
    laKoncano->clear();
    // Cleared before the names are checked, so a refused run does not show the results of the one
    // before.
    lastError.clear();
    shFile.clear();
    siFile.clear();
    const QString shName = edShraniSHR->text();
    const QString siName = edShrani->text();
    if (!TSystemCheck::namesUsable(shName, siName)) {
        refuseNames();
        return;
    }
    btStart->setEnabled(false);
    // The header is read from a widget, so this happens here and the worker gets a copy of the
    // text.
    main_->userVhodniParametri();
    const QString header = main_->meVhod->toPlainText();
    thread_ = QThread::create([this, header, shName, siName] {
        TBackupStepResult backup;
        TSysReportResult report;
        QString error;
        // If the backup step throws, the report is not made. If the report throws, the backup's
        // file name still reaches finishRun together with the error.
        try {
            backup = work_.backupStep(shName, header);
            report = work_.report(siName, header);
        } catch (const std::exception &e) {
            error = errorText(e);
        }
        QMetaObject::invokeMethod(
            this, [this, backup, report, error] { finishRun(backup, report, error); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void TfmSysCheck::refuseNames()
{
    lastError = nizImeni;
    // Sent before the dialog, which blocks until someone closes it, so a listener gets the result
    // at once. finishRun keeps the same order.
    emit runFinished();
    ShowMessageDialog(nizImeni, mtWarning, mbOK);
}

void TfmSysCheck::finishRun(const TBackupStepResult &backup, const TSysReportResult &report, const QString &error)
{
    // Deleting a QThread that still runs ends the program. The worker queued this call as its last
    // act, so the wait is short.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    btStart->setEnabled(true);
    shFile = backup.file;
    siFile = report.file;
    lastError = error;
    if (!error.isEmpty()) {
        emit runFinished();
        ShowMessageDialog(error, mtError, mbOK);
        return;
    }
    // Without a report file there is no end mark. Red means the report found a problem, not that
    // the run failed.
    if (!siFile.isEmpty()) {
        laKoncano->setText(QStringLiteral("KONČANO"));
        colour(laKoncano, report.problem ? "red" : "green");
    }
    emit runFinished();
}

void TfmSysCheck::waitForRun()
{
    if (!thread_)
        return;
    // A plain wait on the thread would never return to the event loop that must deliver finishRun.
    // The signal cannot slip by before exec, because finishRun runs only from this thread's
    // events.
    QEventLoop loop;
    connect(this, &TfmSysCheck::runFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfmSysCheck::runAndWait()
{
    btStartClick();
    // Returns at once when the names were refused, as no thread was started.
    waitForRun();
}

BatchOutcome sistemBatchAction(TfmMain &main, const TCommandLine &line)
{
    auto *w = qobject_cast<TfmSysCheck *>(windowregistry::create(QStringLiteral("TfmSysCheck"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the system check window is not available"));
    QString folder;
    const QString si =
        outputFileName(main, line.p1.isEmpty() ? QStringLiteral("a:\\sistem.txt") : line.p1, folder, QStringLiteral("SI"));
    w->pAuto = true;
    w->edShrani->setText(si);
    w->edShraniSHR->setText(sysCheckShName(si));
    QPointer<TfmSysCheck> window(w);
    // The handler below writes to these locals by reference, so it has to be disconnected before
    // the function returns.
    QString error, files;
    // The results are read as the run ends: a window that nobody looks at closes then.
    const QMetaObject::Connection reading = QObject::connect(w, &TfmSysCheck::runFinished, w, [&, w] {
        error = w->lastError;
        files = w->shFile + QStringLiteral(", ") + w->siFile;
    });
    const bool alive = runBatchWindow(
        main, w, [window] { window->runAndWait(); }, [] { return false; });
    // A window left open for a person reports its later runs to nobody.
    QObject::disconnect(reading);
    if (!alive)
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    // A finished run leaves at least ", " in files, even with both names empty, so two empty texts
    // mean that runFinished never came.
    if (files.isEmpty() && error.isEmpty())
        return BatchOutcome::failed(QStringLiteral("the check did not run"));
    if (!error.isEmpty())
        return BatchOutcome::failed(error);
    return BatchOutcome::done(QStringLiteral("written ") + files);
}
