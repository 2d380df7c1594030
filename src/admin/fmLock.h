#pragma once

#include "admin/LockWork.h"
#include "admin/jobWindow.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;

// The lock-server window: the server's job, its current semaphores and alarms, the release
// of one connection, the request log (history, printout, open locks, statistics, purge) and
// the locking parameters. The job-queue path; TfmLockOra19 is the scheduler's.
class TfmLock : public TfmJobServer {
    Q_OBJECT
public:
    explicit TfmLock(IToolHost *host, QWidget *parent = nullptr, bool scheduler = false);

    TLockWork lockWork;
    // The alarm table exists (decided once at creation).
    bool p_semaphorNew = false;
    // The page "Back" returns to.
    QWidget *p_lastTab = nullptr;
    // The history rows shown (the printout and the open-lock list work on them).
    QList<THistoryRow> historyRows;
    bool historyFilled = false;
    // Row codes of the locking-mode rows edited since the last save.
    QStringList FLockingModeParams;

    QTabWidget *pcLock = nullptr;
    QWidget *tsCurrent = nullptr, *tsHistory = nullptr, *tsParams = nullptr, *tsResults = nullptr;
    // Current actions.
    QRadioButton *rbSemaphor = nullptr, *rbAlarm = nullptr;
    QLineEdit *edConn = nullptr, *edUser = nullptr, *edTip = nullptr, *edVred = nullptr;
    QLabel *laConn = nullptr, *laUserFilter = nullptr, *laTip = nullptr, *laVred = nullptr, *laAll = nullptr,
           *laAllValue = nullptr;
    QPushButton *btPrepare = nullptr, *btList = nullptr, *btErase = nullptr, *btCheckSummary = nullptr;
    QTableWidget *twCurrent = nullptr;
    // History.
    QList<QCheckBox *> cbSemCodes, cbAlarmCodes;
    QLineEdit *edHConn = nullptr, *edHTip = nullptr, *edHVred = nullptr, *edHDate = nullptr, *edDuration = nullptr;
    QLabel *laHConn = nullptr, *laHTip = nullptr, *laHVred = nullptr, *laHDate = nullptr, *laDuration = nullptr;
    QPushButton *btHistRefresh = nullptr, *btPrintout = nullptr, *btOpenLocks = nullptr;
    QTableWidget *twHistory = nullptr;
    QLineEdit *edStatDate = nullptr, *edHourFrom = nullptr, *edMinFrom = nullptr, *edHourTo = nullptr,
              *edMinTo = nullptr, *edStatNumber = nullptr;
    QRadioButton *rbAtLeast = nullptr, *rbAtMost = nullptr;
    QCheckBox *cbStatAlarm = nullptr, *cbStatSemaphor = nullptr;
    QPushButton *btStatistic = nullptr;
    QLineEdit *edDeleteDate = nullptr;
    QLabel *laDeleteDate = nullptr;
    QPushButton *btDelete = nullptr, *btDeleteAll = nullptr;
    // Parameters.
    QComboBox *cbLockEnabled = nullptr, *cbAlarmEnabled = nullptr;
    QLineEdit *edJobQueue = nullptr;
    QPushButton *btChangeQueue = nullptr, *btSave = nullptr;
    QTableWidget *twLockingMode = nullptr;
    // Results.
    QPlainTextEdit *meResults = nullptr;
    QPushButton *btBack = nullptr, *btExit = nullptr;

    // Reloads the parameter page when it is shown, then the job row.
    void btRefreshJobClick() override;
    void btPrepareClick();
    void RefreshList();
    void btListClick();
    void btEraseClick();
    void btHistRefreshClick();
    void btPrintoutClick();
    void btOpenLocksClick();
    void btStatisticClick();
    void btDeleteClick();
    void btDeleteAllClick();
    void loadParameters();
    void btSaveClick();
    void btChangeQueueClick();
    // A double click on a history row: its message's last field becomes the value filter.
    void historyDoubleClick(int row);

protected:
    bool refreshAfterCancelledForceStop() const override { return true; }

private:
    void setLanguageTexts(bool slovenian);
    QWidget *buildCurrentPage();
    QWidget *buildHistoryPage();
    QWidget *buildParamsPage();
    QWidget *buildResultsPage();
    void showResults(const QStringList &lines, QWidget *backTo);
    void showHistory();
    QString nizJobFailure, nizWrongDate, nizPrepare, nizLogin;
};

// The same window on the scheduler path (release 19 and later).
class TfmLockOra19 : public TfmLock {
    Q_OBJECT
public:
    explicit TfmLockOra19(IToolHost *host, QWidget *parent = nullptr) : TfmLock(host, parent, true) {}
};
