#pragma once

#include <QList>
#include <QString>

class TOracleSession;

// The row of one of the tool's own jobs (analyze, table length, monitor) as its panel shows it.
struct TToolJobRow {
    bool exists = false;
    QString job, user, lastDate, nextDate, broken, what, failures, totalTime;
};

// One row of the table-length statistics: a snapshot's count of one table.
struct TDtCountRow {
    int snapshot = 0;
    QString table;
    qint64 records = 0;
    QString recordsText; // the count formatted '999,999,999'
};

// One line of the table-length overview: "Tabela", "Vseh zapisov", "Vseh tednov",
// "Novih zapisov", "Povprečno na teden"; an empty line leaves a row empty.
struct TDtOverviewLine {
    QString table, total, weeks, newRecords, average;
    bool operator==(const TDtOverviewLine &) const = default;
};

// The work of the analyze, table-length and monitor windows without their widgets: their job
// rows, starts and the short forced stop, the table-length overview and the monitor's lists,
// on the shared main session.
class TToolJobsWork {
public:
    explicit TToolJobsWork(TOracleSession *session) : session_(session) {}

    // The job queries of the three windows.
    static QString analyzeJobQuery();
    static QString tableLengthJobQuery();
    static QString monitorJobQuery();
    // The job row of a query; exists false when there is none.
    TToolJobRow readJob(const QString &jobQuery) const;
    // The short forced stop; throws EOracleError.
    void stopJob(const TToolJobRow &row);

    enum class StartOutcome { Started, AlreadyExists };
    // Submits the analyze job, daily at 02:00, unless one exists; throws EOracleError.
    StartOutcome startAnalyze();
    // The hour of DT_TIMEFROM, false when it is missing or no integer.
    static bool startHour(const QString &timeFrom, int *hour);
    // Submits the table-length job, first today at the hour, then every day; throws.
    void startTableLength(int hour);
    // The first run of the monitor: the next five-minute boundary after the server's moment.
    static QString monitorFirstRun(const QString &date, int hour, int minute);
    // Submits the monitor job at the next five-minute boundary, every five minutes; throws.
    void startMonitor();

    // The snapshot rows of the period "DD.MM.YYYY" to "DD.MM.YYYY": from the last snapshot
    // before it (its first one when there is none) to its last one; all tables when tables is
    // "*", else those named in tables (the predefined list in summary mode).
    QList<TDtCountRow> overviewRows(const QString &from, const QString &to, const QString &tables) const;
    // The overview's lines over those rows, grouped by table; summary when the tables field is
    // "*" or "X". Tables growing less than minGrowth are left out of the summary lines.
    static QList<TDtOverviewLine> overview(const QList<TDtCountRow> &rows, bool summary, qint64 minGrowth);

    // The long queries' statement: the condition is the bind :cond, the order one of the
    // choices "QU", "executions desc", "rowsPerExec desc", "BufferGets desc", "RowsProcessed
    // desc" (anything else orders by QU).
    static QString longQueriesSql(const QString &order);
    // The warnings' statement for a type ("*" for all), with or without the deleted ones, from
    // a date when given (the binds :tip and :od).
    static QString warningsSql(const QString &type, bool withDeleted, bool fromDate);

private:
    TOracleSession *session_;
};
