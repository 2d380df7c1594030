#pragma once

#include "admin/JobServerWork.h"
#include "admin/dlgConfirm.h"
#include "admin/dmUsers.h"
#include "shell/ToolWindow.h"

#include <QString>
#include <functional>
#include <optional>

class IToolHost;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The frame shared by the lock-server and audit-server windows: the job panel with its
// start, stop, refresh and forced-stop buttons, the rights test and confirmation before
// each action, the job log, and the guarded refresh of the job row that a one-shot timer
// runs half a second after each action. Created once and only hidden when closed.
class TfmJobServer : public TToolWindow {
    Q_OBJECT
public:
    TfmJobServer(IToolHost *host, const TServerJobSpec &spec, QWidget *parent = nullptr);

    // The work and the job row last read.
    TJobServerWork work;
    TJobPanelRow jobRow;
    // The current job has failures.
    bool p_jobFailure = false;

    QGroupBox *gbJob = nullptr;
    QLabel *laJob = nullptr;
    QLabel *laDate = nullptr;
    QLabel *laJobUser = nullptr;
    QLabel *laBroken = nullptr;
    QLabel *laFailure = nullptr;
    QLineEdit *edJob = nullptr;
    QLineEdit *edDate = nullptr;
    QLineEdit *edJobUser = nullptr;
    QLineEdit *edBroken = nullptr;
    QPlainTextEdit *meWhat = nullptr;
    QPushButton *btStart = nullptr;
    QPushButton *btStop = nullptr;
    QPushButton *btRefreshJob = nullptr;
    QPushButton *btStopJob = nullptr;
    QTimer *tiRefreshJobs = nullptr;

    void btStartClick();
    void btStopClick();
    void btStopJobClick();
    // Reopens the job row; a refresh while another runs does nothing.
    void RefreshJobs();
    // "Refresh" of the job panel.
    virtual void btRefreshJobClick() { RefreshJobs(); }

protected:
    // Stops the job by force and writes the "STOP JOB" row.
    void ForceStopJob(const QString &SurnameName, const QString &Reason);
    // Whether the forced stop's timer runs also after a cancelled confirmation.
    virtual bool refreshAfterCancelledForceStop() const { return false; }
    // Captions of the job panel for the language; the window's own routine calls it.
    void setJobPanelTexts(bool slovenian);
    // An information message, and a Yes/No question before something is deleted (true for
    // Yes, No the default).
    static void inform(const QString &text);
    static bool askDestructive(const QString &text);
    // Runs work under the wait cursor with the window held open; an Oracle error is shown
    // and false returned.
    bool guarded(const std::function<void()> &action);
    // Starts a piece of work on the given controls, the wait cursor shown before the server
    // is asked.
    void startWork(std::optional<TToolWork> &busy, const QList<QWidget *> &controls);

    IToolHost *host_;
    TdmUsers FdmUsers;
    bool FbRefreshingJobs = false;
    QString nizStartGrant, nizStartError, nizStopError, nizKillUser, nizKillJobNo, nizKillJobYes, nizKillJobRunsOn;

private:
    void showJobRow();
};
