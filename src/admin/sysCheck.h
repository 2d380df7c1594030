#pragma once

#include "admin/sysCheckWork.h"
#include "shell/ToolWindow.h"
#include "shell/batch.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QTimer;
class TfmMain;

// "Oracle check": copies the newest backup history (SHRANI.HST) and writes the system report;
// the labels show each step's progress, in green for a good and red for a bad result. The work
// runs off the user-interface thread on the main session. Opened by the menu and by the batch
// word SISTEM, which runs it at once.
class TfmSysCheck : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmSysCheck(TfmMain *main, QWidget *parent = nullptr);
    ~TfmSysCheck() override;

    // Runs the check as soon as the window is active (batch).
    bool pAuto = false;

    // "&Start": the backup step with the edShraniSHR name, then the report with the edShrani
    // name. Disabled while a run goes on. Refused, with a message, unless both names are given
    // and the two files cannot fall on one name.
    void btStartClick();
    // Presses "&Start" and waits until the run has ended.
    void runAndWait();
    // A run goes on.
    bool running() const { return thread_ != nullptr; }
    // The work, for a drive space or backup folders other than the machine's.
    TSystemCheck &work() { return work_; }

    // Of the last run: the files written, and the error that ended it (empty when none).
    QString shFile, siFile;
    QString lastError;

    QLineEdit *edShrani = nullptr;
    QLineEdit *edShraniSHR = nullptr;
    QPushButton *btStart = nullptr;
    QPushButton *btExit = nullptr;
    QTimer *tiStart = nullptr;
    QLabel *laStep[5] = {};
    QLabel *laStatus[5] = {};
    QLabel *laKoncano = nullptr;
    QLabel *laTitle = nullptr;

signals:
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setLanguageTexts();
    void showStep(TSysCheckStep step, const QString &status, bool good, bool running);
    // Tells that the names do not do, as the end of a run that wrote nothing.
    void refuseNames();
    void finishRun(const TBackupStepResult &backup, const TSysReportResult &report, const QString &error);
    // Waits, keeping the window alive, until the run has ended.
    void waitForRun();

    TfmMain *main_;
    TSystemCheck work_;
    QString nizImeni;
    QThread *thread_ = nullptr;
};

// The SH name of an SI name: its first "SI" replaced by "SH", at most 20 characters kept after it.
QString sysCheckShName(const QString &siName);
// The batch word SISTEM (report file): writes both files; fails when a file could not be
// written or a step raised.
BatchOutcome sistemBatchAction(TfmMain &main, const TCommandLine &line);
