#pragma once

#include "admin/moreInstallWork.h"

#include <QList>
#include <QString>
#include <QStringList>

// One trigger statement that an import could not run, found in its log: the statement as it is
// run and its first line as the failure list names it.
struct TLogTrigger {
    QString statement;
    QString firstLine;
};

// The walk over an import log: collects each CREATE [OR REPLACE] TRIGGER statement that the
// log quotes. A statement begins on a line holding "CREATE TRIGGER" (from that word on) and ends
// on the "END;" that closes its outermost BEGIN; double quotes are dropped; a line that follows
// one of 77 or more characters continues it directly (the log wraps long lines).
class TLogWalk {
public:
    static QList<TLogTrigger> triggers(const QStringList &lines);
};

// What the repair from the log files did in its last step that logged on: the log's text and
// the failed statements ("NOK:  " + first line).
struct TLogRepair {
    QString logText;
    QStringList failures;
};

// The repair pages of the multi-installation manager: the recompile of an installation schema's
// invalid objects from their own source, the repair of triggers from import logs, the audit
// objects from the scripts of MU_proc and the copy of script history into the tool schema.
// Every source text passes through the schema-name substitution for the current installation.
class TMoreUsersRepair {
public:
    explicit TMoreUsersRepair(const TMoreUsersWork &frame) : frame_(frame) {}

    // The files of the audit run in MU_proc, the trigger's first and the package's second.
    static QStringList auditFiles();
    // The text of a file run as one statement: its lines without a final "/" line.
    static QString scriptStatement(const QString &text);

    // The DDL text that re-creates an object of owner from the main session's dictionary:
    // "CREATE OR REPLACE " + its source; a trigger from its description, WHEN clause and body;
    // a view from its text. Empty when the dictionary has no such trigger or view.
    QString ddlText(const QString &owner, const QString &name, const QString &type) const;

    // The recompile pass: logs on as the installation's TAVN or FAKTUR user and runs the DDL
    // text of each invalid object of it, in the order GETSEQUENCE, package headers, bodies,
    // the rest. The first failure ends the pass; its message is returned (empty: no failure).
    // The main form's current users are restored and the session disconnected in every case.
    QString recompileInvalid(const TInstallation &inst, TMoreUsersWork::Schema schema) const;

    // The repair from the import logs of folder, named after the main form's current TAVN
    // user: IZAS<n>.log for the TAVN schema, then fZAS<n>.log for FAKTUR. Each step that can
    // read its file and log on to the installation as that schema's user runs the log's
    // triggers on the main session.
    TLogRepair repairFromLog(const QString &folder, const TInstallation &inst) const;

    // The audit run: the trigger BTPR107PAR and the package PCKAUDITSERVER dropped, then the
    // files of folder run on the installation session. Returns the failed files; -1 when a
    // file is missing (named in the message) or the logon failed.
    int runAuditScripts(const QString &folder, const TInstallation &inst) const;

    // Copies the installation's own TAVR_EXS into TAVR_UTIL.TAVR_EXS (owner: its USERNAME) and
    // drops it, as one unit. False (with the message) when its rows are there already, the
    // logon failed or the copy failed; then both tables stay as they were.
    bool copyHistory(const TInstallation &inst) const;

private:
    QString skripta(const QString &text) const;
    bool runOnInstallation(const QString &sql) const;

    const TMoreUsersWork &frame_;
};
