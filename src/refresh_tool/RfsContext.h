#pragma once

#include "platform/ora/OracleSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One installation of the business system on a database: its instance and the main (TAVN)
// and invoicing (FAKTUR) users with their passwords.
struct TRfsInstallation {
    QString instance;
    QString userTavn;
    QString passTavn;
    QString userFaktur;
    QString passFaktur;
};

// The last error-free run of one kind, as the replication export reads it.
struct TRfsLastRun {
    QString kind;
    QString date; // "DD.MM.YYYY HH24:MI"
};

// The state of the table-refresh program that its main window owns and every routine reads:
// the logon, the settings of section RFS, the command line and the flags of a run.
class TRfsContext {
public:
    TOracleSession osOracle;

    // The current logon.
    QString logonUser;
    QString logonDatabase;
    QString logonPassword;
    // CURR_SHRANI of section MONITOR: "ECM1" switches the password store on.
    QString passwordStore;

    // Folders, each ending with a separator.
    QString dataFolder;
    QString logFolder;
    QString replDataFolder;
    QString replLogFolder;
    QString tableOwner;
    QString largeRbName;
    bool checkOnly = false;
    bool replication = false;

    // The command line: P1 to P6 as given, and whether there was any argument.
    QStringList params = QStringList(6);
    bool hasArguments = false;
    QString tagList;
    QStringList commandList;

    bool firstActivation = true;
    bool batch = false;
    bool batchPrepare = false;
    bool autoLogon = false;
    bool passwordKnown = false;
    bool abort = false;
    bool multiInstallation = false;
    bool replicationRun = false;
    bool runRecords = false;

    // The installation the statements address, and the installations of the database.
    TRfsInstallation current{QString(), QStringLiteral("TAVN"), QString(), QStringLiteral("FAKTUR"), QString()};
    QList<TRfsInstallation> installations;

    // The run in progress and the last error-free runs per kind.
    QDateTime runStart;
    QList<TRfsLastRun> lastRuns;

    // The lines of vecInstalacij as last read.
    QStringList meMU;
    // The lines a run collects for its log file.
    QStringList meDyn;
    // The first reason the prepare or refresh running now did not succeed, for the command line
    // that started it to report.
    QString failureReason;
    void noteFailure(const QString &reason)
    {
        if (failureReason.isEmpty())
            failureReason = reason;
    }

    QString baseCaption;

    QString param(int n) const { return params.value(n - 1); }

    // For the long loops of a prepare or refresh: every 100th row lets the window answer (its
    // "Prekini" buttons); true when the run is to stop.
    bool aborted(int row)
    {
        if (row % 100 == 0)
            QCoreApplication::processEvents();
        return abort;
    }
};
