#pragma once

#include "common/Installations.h"
#include "shell/Main.h"
#include "shell/batch.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <optional>

class TOracleSession;

// The dispatcher's run within the shell: the run once or once per server of instance.txt
// (batch.cpp), and its mode once per installation of an "@MU_" command file
// (BatchInstallations.cpp), which runs the same lines with the installation's schema names.

// Writes one line of the run to standard output or standard error.
void printBatchLine(FILE *stream, const QString &text);
// The text of an error an action threw: Oracle's message, or the exception's own text.
QString batchErrorText(const std::exception &e);

// A logon of the run, kept to reach the server again once the main session is gone.
struct TRunLogon {
    QString user, password, server;
    // The logon the session is connected with.
    static TRunLogon of(const TOracleSession &session);
    // Logs the session on with it; throws the logon's error.
    void logOn(TOracleSession &session) const;
};

// One run of the dispatcher over the servers, or the installations, and the lines.
class TBatchRun {
public:
    explicit TBatchRun(TfmMain &main) : main_(main), self_(&main) {}

    // Runs every pass; true when the run succeeded.
    bool run();
    // Runs the lines once for every installation of TAVR_UTIL.TAVR_INSTALATIONS, logged on as
    // its users, and records "X" or "E" for each. True when every installation got "X" and no
    // line failed.
    bool runPerInstallation();

private:
    // What a pass's lines did, for its summary line.
    struct PassCount {
        int done = 0;
        int failed = 0;
        QString stoppedBy; // the line that ended the pass's list early
    };

    bool alive() const { return self_ && !main_.terminating(); }
    // Runs the lines of one pass; false when the run ends at once.
    bool runPass(const QStringList &lines);
    QStringList passLines();
    void summary(bool connected);
    // Clears what a pass counts and decides.
    void startPass();
    void runLine(const QString &text);
    // Prints how a line ended and counts it; a failed line fails the pass.
    void ended(const TCommandLine &l, const BatchOutcome &outcome);
    BatchOutcome largeRB(const TCommandLine &l);
    void switchLargeRB();
    // A large rollback segment a line brought online goes offline again, also when the run
    // ends early or its session is gone; when that cannot be done it is told.
    void largeRBBackOffline();
    // Brings the segment offline on a session of the logon that brought it online.
    bool largeRBOfflineByItsLogon();
    BatchOutcome restrictedLogin(const TCommandLine &l);
    BatchOutcome connectLine(const TCommandLine &l);
    // Logs on anew with the logon fields, automatically; how that ended.
    BatchOutcome logonOutcome();
    BatchOutcome lastVersionCheck(const TCommandLine &l);
    BatchOutcome import(const TCommandLine &l);
    BatchOutcome handled(const TCommandLine &l);
    BatchOutcome ownLine(const TCommandLine &l);
    void logon();

    // ---- Per installation (BatchInstallations.cpp) ------------------------------------
    // Runs the lines for one installation; false when the run ends at once. status is "X"
    // or "E", empty when the program ends.
    bool runInstallation(const TInstallation &installation, const QStringList &lines, QString &status);
    // Records an installation's status: on the main session when it is logged on, otherwise
    // on a session of the run's first logon.
    void saveStatus(const TInstallation &installation, const QString &status);
    // CONNECT of a run per installation: the user word, TAVN and FAKTUR standing for the
    // installation's users with their passwords.
    BatchOutcome connectInstallationLine(const TCommandLine &l);
    // Words that do not run per installation.
    static bool notPerInstallation(const QString &word);

    TfmMain &main_;
    QPointer<TfmMain> self_;
    bool stop_ = false;          // the pass's list ends
    bool uspeh_ = false;         // the pass succeeded so far
    bool terminated_ = false;    // the program ends at once
    int k_ = 0;
    PassCount count_;
    QString server_; // the pass's server, as the printed lines name it
    // The installation whose lines run, null in a run over servers.
    const TInstallation *installation_ = nullptr;
    bool scriptFailed_ = false; // a SCRIPT line of the installation failed
    // The run's first logon, which records a status when an installation's logon failed.
    TRunLogon firstLogon_;
    // The logon that brought the large rollback segment online, while it is online.
    std::optional<TRunLogon> largeRBLogon_;
};
