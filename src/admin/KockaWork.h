#pragma once

#include <QString>

class TOracleDataSet;
class TOracleSession;

// The cube-load job's row of the job queue as the job panel shows it.
struct TKockaJobRow {
    bool exists = false;
    QString job, nextDate, lastDate, broken, user, failures, totalTime, what;
};

// The newest load process of ZGODOVINA_LOG@VESKAR.
struct TKockaProcess {
    bool exists = false;
    QString id;
    QString status;        // "I" running, "O" done, "N" done with errors, "U", "P"
    QString delno;         // DELNOIZVEDENO: "P" or "U" when only partly done
    QString currentStep;   // TRENUTNOSTANJEPROCESA
    QString stopRequested; // USTAVIPROCES: "D" when a stop was asked for
};

// What the last-process area shows for a process.
struct TKockaProcessView {
    QString statusText;
    bool running = false;        // the current-step and progress fields are shown
    bool showStopRequest = false; // "&Ustavi izvajanje celotne kocke" is shown
    bool ended = false;           // automatic refresh is switched off
};

// The history filter of "&Osveži zgodovino", as typed.
struct TKockaHistoryFilter {
    QString dateFrom = QStringLiteral("%");
    QString dateTo = QStringLiteral("%");
    QString minDuration = QStringLiteral("60");
    QString activity = QStringLiteral("%");
    bool errorsOnly = false;
    // The process id field when only the last process is shown, else empty.
    QString lastProcessOnly;
};

// The work of the cube-load window without its widgets: the job of TAVN.FILL_ETL_MDW, the
// processes and steps the load records over the link VESKAR, the stop request and the
// progress texts of the pipe TAVR_KOCKA_MESS, all on the session it is given (the window's
// progress poll gives the poll's own session).
class TKockaWork {
public:
    explicit TKockaWork(TOracleSession *session) : session_(session) {}

    // The server's date, "DD.MM.YYYY".
    QString serverDate() const;
    // The job of the load, exists false when there is none.
    TKockaJobRow readJob() const;
    // Some job whose text holds FILL_ETL_ is running now.
    bool loadJobRunning() const;

    enum class StartOutcome { Started, AlreadyExists };
    // Submits the nightly load for the company, first at the moment "DD.MM.YYYY HH24:MI", then
    // every midnight, and commits; refuses while a load job exists. Throws EOracleError.
    StartOutcome start(const QString &company, const QString &firstRun);
    // Closes the process as interrupted ("N", partly "P") and commits.
    void closeInterrupted(const QString &processId);
    // Closes the newest process as interrupted when it is still running ("I"); a load that has
    // ended keeps the status it ended with. True when a process was closed.
    bool closeRunningProcess();

    // The newest process, exists false when none is recorded.
    TKockaProcess lastProcess() const;
    // What the window shows for it.
    static TKockaProcessView viewOf(const TKockaProcess &process);
    // Asks the running load of the process to stop (USTAVIPROCES 'D') and commits.
    void requestStop(const QString &processId);
    // One progress text of the load waited for at most 0.1 s; "*" when none arrived.
    QString pollProgress();

    // The step history of the filter into a dataset of the main session, newest step first.
    void openHistory(TOracleDataSet &history, const TKockaHistoryFilter &filter) const;

private:
    TOracleSession *session_;
};
