#pragma once

#include "admin/ToolJobsWork.h"
#include "shell/ToolWindow.h"

#include <functional>

class IToolHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TDBGrid;
class TDBNavigator;
class TDataSource;
class TOracleDataSet;
class TToolJobPanel;

// "TavrMon": the monitor job, which every five minutes records warnings about the
// tablespaces' free space, the open transactions and the long queries, its settings, and the
// lists of what it recorded. Each menu command creates one; closing only hides it.
class TfmTavrMonitor : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmTavrMonitor(IToolHost *host, QWidget *parent = nullptr);
    ~TfmTavrMonitor() override;

    TToolJobsWork work;
    TToolJobRow jobRow;

    QTabWidget *pcStrani;
    TToolJobPanel *paJob;
    TOracleDataSet *quParam, *quWarning, *quTrans, *quLongQu;
    TDataSource *dsParam;
    TDBNavigator *dnParam;
    QComboBox *cbTip, *cbSort;
    QCheckBox *cbBrisani;
    QLineEdit *edOdDatuma, *edPogoj;
    QPushButton *btOsveziOpozorila, *btOsveziTrans, *btOsveziLong, *btKonec;
    TDBGrid *dbgWarning, *dbgTrans, *dbgLongQu;
    QPlainTextEdit *meTables, *meQu;

    void btStartClick();
    void btStopClick();
    // Reopens the job row and the parameter row.
    void RefreshJob();
    void btOsveziOpozorilaClick();
    void btOsveziTransClick();
    void btOsveziLongClick();
    // The window became active: every list is read again.
    void FormActivate();

protected:
    bool event(QEvent *event) override;

private:
    QWidget *buildWarningsPage();
    QWidget *buildSettingsPage();
    QWidget *buildTransactionsPage();
    QWidget *buildLongQueriesPage();
    TDBGrid *grid(TOracleDataSet *dataSet, const char *name);

    IToolHost *host_;
};
