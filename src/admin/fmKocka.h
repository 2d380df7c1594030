#pragma once

#include "admin/KockaWork.h"
#include "platform/ora/OracleError.h"
#include "shell/ToolWindow.h"

#include <functional>
#include <optional>

class IToolHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TDBGrid;
class TDataSource;
class TOracleDataSet;
class TSessionWorker;

// "Kocka strežnik": schedules the nightly cube load of one company, stops its job, shows the
// last load process with its live progress, asks the whole load to stop and browses the step
// history. Each menu command creates one; closing only hides it, and a hidden window's
// timers rest. The progress poll waits on a session and thread of its own.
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
    // The progress poll's own session to the main session's database, with its worker thread.
    TSessionWorker *pipeWorker;

    void btZagonClick();
    // "Prekini proces": a load still running is closed as interrupted; then the job, when the
    // panel shows one, is stopped by its owner after the question. With neither, it says that
    // there is nothing to stop.
    void btPrekiniClick();
    void btUstaviClick();
    // Reopens the job row.
    void RefreshJob();
    // Reads the newest process and shows it.
    void RefreshLastProcess();
    // Starts one progress poll of the pipe on the poll's own session; false (and nothing
    // starts) while the previous poll still waits. The text arrives in the progress field later.
    bool PollPipe();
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
    // What a poll received: a text other than "*" and empty goes into the progress field; an
    // error is shown and switches automatic refresh off, as a timer's error does.
    void pipeReceived(const QString &text, const std::optional<EOracleError> &error);

    IToolHost *host_;
};
