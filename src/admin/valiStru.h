#pragma once

#include "admin/ValiStruWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDataSource;
class TOracleDataSet;
class TThemedDBGrid;

// "Validacija Struktur": validates the structure of an owner's tables (one, or all of a name
// filter) and lists what was found: the rows Oracle recorded in INVALID_ROWS and the tables
// whose check failed. Also the window of the batch word CHECK_TABLES. Freed when closed; a
// close during a run stops it before the next table.
class TfmValiStru : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmValiStru(IToolHost *host, QWidget *parent = nullptr);
    ~TfmValiStru() override;

    TValiStruWork work;
    // An unattended run: a run that finds nothing closes the window.
    bool pAuto = false;
    // "Prekini" was pressed during "analyze all".
    bool pKonec = false;
    QString nizKonec;

    QLineEdit *edUser, *edTabFilter;
    QPushButton *btRefresh, *btExit, *btRepair, *btAnal, *btAnalAll, *btCancel;
    QWidget *paValid, *paGumbi;
    QLabel *laAnalTable;
    QCheckBox *cbCascade;
    QPlainTextEdit *meNapake;
    TOracleDataSet *quTables, *quNapake;
    TDataSource *dsGrid;
    TThemedDBGrid *dbgTables;
    QTimer *tiStart;

    void btRefreshClick();
    // "Analyze selected table".
    void btAnalClick();
    // "Analyze all tables".
    void btAnalAllClick();
    void btCancelClick() { pKonec = true; }
    // The unattended start: refresh, then every table.
    void tiStartTimer();
    void btRepairClick();
    // What the last run found: one line per table whose check failed, and one for the rows of
    // INVALID_ROWS when there are any.
    QStringList findings() const { return findings_; }

protected:
    bool queryClose() override;

private:
    void setLanguage(bool slovenian);
    void analyzeTable(const QString &table);
    void resultStep();
    void setRunning(bool on);

    IToolHost *host_;
    QStringList findings_;
    bool running_ = false;
    bool closeAfterRun_ = false;
    QLabel *laOwner_, *laFilter_, *laAnalCaption_;
};

class TfmMain;
struct TCommandLine;
struct BatchOutcome;
// CHECK_TABLES owner filter CASCADE: validates the tables and returns when the check has
// ended; it fails when something was found.
BatchOutcome checkTablesBatchAction(TfmMain &main, const TCommandLine &line);
