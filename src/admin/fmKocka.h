#pragma once

#include "admin/KockaWork.h"
#include "shell/ToolWindow.h"

#include <functional>

class IToolHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TDBGrid;
class TDataSource;
class TOracleDataSet;

// "Kocka strežnik": schedules the nightly cube load of one company, stops its job, shows the
// last load process with its live progress, asks the whole load to stop and browses the step
// history. Each menu command creates one; closing only hides it, and a hidden window's
// timers rest.
class TfmKocka : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmKocka(IToolHost *host, QWidget *parent = nullptr);

    TKockaWork work;
    TKockaJobRow jobRow;
    // The id of the newest process.
    int nJobZadnji = 0;

    QLineEdit *edPodjetje, *edDatum;
    QLineEdit *edJob, *edNextDate, *edLastDate, *edBroken, *edUser, *edTotalTime;
    QLabel *laNapak;
    QPushButton *btZagon, *btOsveziJob, *btPrekini;
    QLineEdit *edID, *edStatus, *edAkcija, *edStevec;
    QPushButton *btOsveziZadnji, *btUstavi;
    QCheckBox *cbAuto;
    QLineEdit *edDatumOd, *edDatumDo, *edCas, *edAktivnost;
    QCheckBox *cbNapake, *cbZadnji;
    QPushButton *btOsveziZgodovino, *btKonec;
    TOracleDataSet *quZgodovina;
    TDataSource *dsZgodovina;
    TDBGrid *dbgZgodovina;
    QTimer *tiOsvezi, *tiPipe;

    void btZagonClick();
    void btPrekiniClick();
    void btUstaviClick();
    // Reopens the job row.
    void RefreshJob();
    // Reads the newest process and shows it.
    void RefreshLastProcess();
    // One progress poll of the pipe.
    void PollPipe();
    void btOsveziZgodovinoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildLayout();
    // Reads the newest process and shows it; throws EOracleError.
    void readLastProcess();
    void cbAutoChanged(bool on);
    // Runs a timer's work; an error is shown once and switches automatic refresh off.
    void timerTick(void (TfmKocka::*work)());
    bool guarded(const std::function<void()> &action);

    IToolHost *host_;
};
