#pragma once

#include "refresh_tool/CommandLine.h"
#include "refresh_tool/RfsActions.h"
#include "refresh_tool/RfsContext.h"

#include <QString>
#include <QStringList>

// What the dispatcher asks of the main window.
class TRfsHost {
public:
    virtual ~TRfsHost() = default;
    // Logs on with the context's logon user, password and database through the logon form,
    // never waiting for a person; true when the session is connected afterwards.
    virtual bool logOnFromLine() = 0;
    // Runs one prepare or refresh as its page's button does; true when it succeeded.
    virtual bool runItem(RfsAction action, const TRfsItem &item, QString &failure) = 0;
    // Shows the large rollback segment's menu mark.
    virtual void setLargeRbMark(bool checked) = 0;
};

// The command list of the table-refresh program, run once for the current installation.
// Each line that fails is told on standard error, one line naming the command line:
//     tavr_rfs: line 3: SQL "delete from x": failed: ORA-00942: table or view does not exist
// (a CONNECT line's password shown as "****"); lines that did their work are told on standard
// output. The failures of every pass of the program add up for its exit status.
class TCommandRunner {
public:
    TCommandRunner(TRfsContext &ctx, TRfsHost &host) : ctx_(ctx), host_(host) {}

    // The lines of the run: the command file of P1 ("@name"), or the one line of P1 to P4.
    // False (and told) when the command file cannot be read.
    bool loadCommandList();
    // Runs the command list once.
    void RunCommandList();

    // The failures of the program's command-line run so far, and a failure before any line
    // (a logon or a command file).
    static int failures();
    static void reportFailure(const QString &text);
    // The database a CONNECT line names: a placeholder is the command file's P2 ("XXXXXS") or P3
    // (any other "XXXXX..."), empty when that argument is "NULL" or missing.
    static QString databaseOfLine(const TRfsContext &ctx, const QString &word);
    // A line on standard error that is no failure.
    static void reportNotice(const QString &text);

private:
    void runLine(int number, const QString &line);
    bool act(const TRfsCommand &c, QString &failure);
    bool connect(const TRfsCommand &c, QString &failure);
    bool largeRb(const TRfsCommand &c, QString &failure);
    bool refresh(const TRfsCommand &c, QString &failure);
    bool prepare(const TRfsCommand &c, QString &failure);
    void replication();
    bool sql(const TRfsCommand &c, QString &failure);
    bool runItem(RfsAction action, const TRfsItem &item, QString &failure);

    TRfsContext &ctx_;
    TRfsHost &host_;
    bool offlineAfter_ = false;
    bool skipping_ = false; // a CONNECT failed: the lines up to the next CONNECT are skipped
};
