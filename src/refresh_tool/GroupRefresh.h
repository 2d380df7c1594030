#pragma once

#include "refresh_tool/RfsContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TOracleQuery;

// The counters of one table of a refresh: rows handled, inserts and updates attempted, failed
// writes and rows with a missing parent.
struct TRefreshCounts {
    int vseh = 0;
    int novih = 0;
    int popr = 0;
    int napak = 0;
    bool operator==(const TRefreshCounts &) const = default;
};

// Shows a table's counters (its page's edits) while the refresh runs.
using TRefreshShown = std::function<void(int table, const TRefreshCounts &counts)>;

// What the refreshes of groups, groups 023 and pallets share: the counters per table, the run
// memo of errors and missing parents, the continue flag and the error mark, the writes
// committed one by one, the summary file and the log entry.
class TGroupRefreshRun {
public:
    TGroupRefreshRun(TRfsContext &ctx, int tables, TRefreshShown shown);

    TRfsContext &ctx;
    // One line per failed write, unconvertible value or missing parent, in the order met.
    QStringList memo;
    // Cleared by the answer No to an error question: the later walks are skipped.
    bool goOn = true;
    // "D" once a row's parent was missing.
    QString errorMark = QStringLiteral("N");
    QList<TRefreshCounts> counts;
    // The table being walked.
    int table = 0;

    TRefreshCounts &current() { return counts[table]; }
    void show();
    // A statement of the refresh, its schema names substituted.
    std::unique_ptr<TOracleQuery> statement(const QString &sql) const;
    // Executes and commits. On an Oracle error: counted, the label, ":" and the message asked
    // about (No stops the walks; an unattended run goes on) and put in the memo; false.
    bool ExecuteAndCommit(TOracleQuery &query, const QString &label);
    // A row that cannot be written: counted and its line put in the memo.
    void rowFailed(const QString &line);
    // A row whose parent is missing: counted, the mark set to "D", its "Ni ..." lines in the memo.
    void missingParents(const QStringList &lines);
    // Executes a trigger statement (schema names substituted); an error is shown and the run
    // goes on.
    void RunTriggerStatement(const QString &text);
    // Runs the walk of one table with its trigger switched off, and on again on every exit.
    void withTriggerOff(const QString &trigger, const std::function<void()> &walk);
    // Whether any row failed or lacked a parent, or the summary file could not be written.
    bool hadErrors() const;
    // Writes the memo and the summary into the file of the current folder, adds the log entry
    // (the date, logText and the summary), and shows the result viewer or the closing message.
    void finish(const QString &fileName, const QString &summary, const QString &logText, const QString &closing);

private:
    TRefreshShown shown_;
    bool summaryFailed_ = false;
};

// Binds the value, declaring the variable when needed: a text as a string (an empty one is NULL),
// anything else as an integer (an invalid value is NULL).
void BindValue(TOracleQuery &query, const QString &name, const QVariant &value);
// Binds the text as an integer, or NULL when it is empty; a text that is no integer throws
// "ORA-01722: invalid number".
void BindIntOrNull(TOracleQuery &query, const QString &name, const QString &text);
// The same for a floating-point number (a decimal point or comma).
void BindFloatOrNull(TOracleQuery &query, const QString &name, const QString &text);

// The summary table of the groups and groups 023 refreshes: the rows' labels with their counts.
QString GroupSummaryTable(const QStringList &labels, const QList<TRefreshCounts> &counts);

// The groups refresh from the ten group files into the database, then the removal of the
// configured groups' links that the files do not hold. True when no row failed.
bool RefreshGroups(TRfsContext &ctx, const TRefreshShown &shown = {});
// Deletes every link (activity, department, health-care code) of a group named in the settings
// that the group files do not hold as that exact pair, for groups the files hold links of that
// kind for; each delete committed.
void RemoveMissingGroupLinks(TGroupRefreshRun &run, const QStringList &settings);
