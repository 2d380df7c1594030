#pragma once

#include "admin/ToolJobsWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TDataSource;
class TDBNavigator;
class TOracleDataSet;
class TToolJobPanel;

// "Calculate Tables size": the table-length job, which counts the rows of the owners' tables
// every day, the settings of TMON_PARAM it runs with, and the growth of the tables between its
// snapshots. Each menu command creates one; closing only hides it.
class TFmDolTabel : public TToolWindow {
    Q_OBJECT
public:
    explicit TFmDolTabel(IToolHost *host, QWidget *parent = nullptr);

    TToolJobsWork work;
    TToolJobRow jobRow;
    // A job exists.
    bool p_jobIsRunning = false;
    // The last filled row of the overview.
    int iTrenutnaVrsta = 0;

    QTabWidget *pcStrani;
    TToolJobPanel *paJob;
    TOracleDataSet *quParam;
    TDataSource *dsParam;
    TDBNavigator *dnParam;
    QLineEdit *edOd, *edDo, *edTabele, *edVecjeOd;
    QPushButton *btOsvezi;
    QTableWidget *sgPregled;

    void btStartClick();
    void btStopClick();
    // Reopens the job row and the parameter row; the buttons follow the job.
    void RefreshJob();
    // "&Osvezi" of the overview.
    void btOsveziClick();

private:
    QWidget *buildSetupPage();
    QWidget *buildOverviewPage();
    void setLanguage(bool slovenian);
    void showOverview(const QList<TDtOverviewLine> &lines);

    IToolHost *host_;
    QLabel *laOwners_ = nullptr, *laDay_ = nullptr, *laFrom_ = nullptr, *laTo_ = nullptr, *laRecords_ = nullptr;
    QString nizStartGrant, nizKillMess, nizKillUser, nizStartJobYN, nizStartError, nizNoStartHour;
};
