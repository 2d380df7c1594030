/*
 * Finds, submits and stops the tool's database jobs and prepares the data of its statistics and
 * monitor lists. A job is recognised by a marker in its text, so the markers in the queries must
 * match the procedure names in the submitted blocks. The table-length overview takes two steps:
 * one method loads the sorted snapshot counts, and a static one turns them into lines. The two SQL
 * builders only return text with binds, which the caller fills and runs.
 */
#include "admin/ToolJobsWork.h"

#include "admin/JobServerWork.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QDate>

namespace {

// In '%%2%' only %2 is a placeholder; the outer percent signs remain as LIKE wildcards, giving
// '%TAVR_DT%' for example. The marker must be in upper case, since it is compared with
// upper(what).
QString jobColumnsFrom(const QString &view, const QString &marker)
{
    return QStringLiteral("select job,log_user,last_date,next_date,broken,what,failures,total_time from %1 where "
                          "upper(what) like '%%2%'")
        .arg(view, marker);
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// dba_jobs lists the jobs of all users and needs the right to read it; the other two job queries
// use all_jobs.
QString TToolJobsWork::analyzeJobQuery()
{
    return jobColumnsFrom(QStringLiteral("dba_jobs"), QStringLiteral("TAVR_ANALYZE"));
}

QString TToolJobsWork::tableLengthJobQuery()
{
    return jobColumnsFrom(QStringLiteral("all_jobs"), QStringLiteral("TAVR_DT"));
}

QString TToolJobsWork::monitorJobQuery()
{
    return jobColumnsFrom(QStringLiteral("all_jobs"), QStringLiteral("TAVR_MON"));
}

TToolJobRow TToolJobsWork::readJob(const QString &jobQuery) const
{
    TOracleQuery q(session_);
    q.setSql(jobQuery);
    q.execute();
    // Only the first row is used. The queries have no ORDER BY, so with several matching jobs it
    // is not fixed which one is shown.
    TToolJobRow row;
    if (q.eof())
        return row;
    row.exists = true;
    row.job = q.field(QStringLiteral("JOB"));
    row.user = q.field(QStringLiteral("LOG_USER"));
    row.lastDate = q.fieldDisplayText(QStringLiteral("LAST_DATE"));
    row.nextDate = q.fieldDisplayText(QStringLiteral("NEXT_DATE"));
    row.broken = q.field(QStringLiteral("BROKEN"));
    row.what = q.field(QStringLiteral("WHAT"));
    row.failures = q.field(QStringLiteral("FAILURES"));
    row.totalTime = q.field(QStringLiteral("TOTAL_TIME"));
    return row;
}

// Expects a row that readJob has found; an empty job text would be passed on as number 0.
void TToolJobsWork::stopJob(const TToolJobRow &row)
{
    stopToolJob(session_, row.job.toInt());
}

// The check and the submit run in one block, which reports NOK instead of adding a second job. A
// submitted job is visible to the job queue only after the commit, and that commit also covers
// whatever else is pending on the shared session.
TToolJobsWork::StartOutcome TToolJobsWork::startAnalyze()
{
    TOracleQuery q(session_);
    // The first run is the next 02:00 of the server, then every day at 02:00.
    q.setSql(QStringLiteral(
        "DECLARE job BINARY_INTEGER; ret INTEGER; begin select count(*) INTO ret from all_jobs where upper(what) "
        "like '%TAVR_ANALYZE%' ; IF ret>0 THEN :rez:='NOK'; ELSE dbms_job.submit(job,'begin "
        "TAVR_UTIL.TAVR_ANALYZE; end;',trunc(sysdate+22/24)+2/24,'TRUNC(SYSDATE+1)+2/24'); commit; :rez:='OK'; "
        "END if; END;"));
    q.declareVariable(QStringLiteral("rez"), otString);
    q.execute();
    return q.getVariable(QStringLiteral("rez")).toString() == u"NOK" ? StartOutcome::AlreadyExists
                                                                     : StartOutcome::Started;
}

// *hour is written only on success, and hour may be null when just the check is wanted.
bool TToolJobsWork::startHour(const QString &timeFrom, int *hour)
{
    bool ok = false;
    const int value = timeFrom.trimmed().toInt(&ok);
    if (ok && hour)
        *hour = value;
    return ok;
}

void TToolJobsWork::startTableLength(int hour)
{
    TOracleQuery q(session_);
    // Hour 5 means today at 05:00; if that has passed, the job is due at once. The following date
    // is counted from the moment of the run, not from midnight.
    q.setSql(QStringLiteral("DECLARE job BINARY_INTEGER; begin dbms_job.submit( job, 'begin TAVR_DT_COUNT; end;', "
                            "trunc(sysdate)+:startnaUra/24, 'sysdate+1' ); commit; END;"));
    q.declareVariable(QStringLiteral("startnaUra"), otInteger);
    q.setVariable(QStringLiteral("startnaUra"), hour);
    q.execute();
}

QString TToolJobsWork::monitorFirstRun(const QString &date, int hour, int minute)
{
    QDate day = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
    // Always moves past the given minute: 10:32 and 10:30 both give 10:35. 23:57 gives minute 60,
    // which becomes 00:00 of the next day through the two carries below.
    minute = minute - minute % 5 + 5;
    if (minute == 60) {
        minute = 0;
        ++hour;
    }
    if (hour == 24) {
        hour = 0;
        day = day.addDays(1);
    }
    return day.toString(QStringLiteral("dd.MM.yyyy")) + u' ' + twoDigits(hour) + u':' + twoDigits(minute);
}

void TToolJobsWork::startMonitor()
{
    // The clock is read from the server, because the job queue runs by the server's time and the
    // client's may differ.
    TOracleQuery now(session_);
    now.setSql(QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') dat, to_char(sysdate,'HH24') ura, "
                              "to_char(sysdate,'MI') min from dual"));
    now.execute();
    const QString first = monitorFirstRun(now.field(0), now.field(1).toInt(), now.field(2).toInt());
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("DECLARE job BINARY_INTEGER; ret INTEGER; begin dbms_job.submit( job, 'begin "
                            "TAVR_UTIL.TAVR_MONITOR; end;', to_date (:startnaUra,'DD.MM.YYYY HH24:MI'), "
                            "'sysdate+1/(24*12)' ); COMMIT; END;"));
    q.declareVariable(QStringLiteral("startnaUra"), otString);
    q.setVariable(QStringLiteral("startnaUra"), first);
    q.execute();
}

QList<TDtCountRow> TToolJobsWork::overviewRows(const QString &from, const QString &to, const QString &tables) const
{
    TOracleQuery range(session_);
    // Each branch returns one row, with a null number when nothing matches, and vrsta tells them
    // apart: 1 is the last snapshot before the period, 2 the last within it and 0 the first within
    // it.
    range.setSql(QStringLiteral(
        "select max(idxOfDT) stevec, '1' vrsta from tavr_util.tavr_dt_main where idxOfDT < (select min(idxOfDT) "
        "from tavr_util.tavr_dt_main where dateofDT between :DatOD and :DatDO) union select max(idxOfDT) "
        "stevec,'2' vrsta from tavr_util.tavr_dt_main where dateofDT between :DatOD and :DatDO union select "
        "min(idxOfDT) stevec,'0' vrsta from tavr_util.tavr_dt_main where dateofDT between :DatOD and :DatDO"));
    range.declareVariable(QStringLiteral("DatOD"), otDate);
    range.declareVariable(QStringLiteral("DatDO"), otDate);
    range.setVariable(QStringLiteral("DatOD"), QDate::fromString(from, QStringLiteral("d.M.yyyy")));
    range.setVariable(QStringLiteral("DatDO"), QDate::fromString(to, QStringLiteral("d.M.yyyy")));
    range.execute();
    QString before, first, last;
    for (; !range.eof(); range.next()) {
        const QString kind = range.field(QStringLiteral("VRSTA"));
        QString &target = kind == u"1" ? before : kind == u"2" ? last : first;
        target = range.field(QStringLiteral("STEVEC"));
    }
    QList<TDtCountRow> rows;
    // Without a last snapshot the period holds none, so there is nothing to list.
    if (last.isEmpty())
        return rows;
    TOracleQuery q(session_);
    // The order by table and snapshot is required by overview, which starts a new group whenever
    // the table name changes. instr looks for the name anywhere in the given list, so a name that
    // is part of a listed one matches too.
    q.setSql(QStringLiteral("select idxofDT, tableOfDT,recOfDT,to_char(recOfDT,'999,999,999') cRrecOfDT from "
                            "tavr_util.tavr_dt_col where idxOfDT between :iZacetek and :iKonec and (:cVse='*' or "
                            "instr( :cTabele,tableOfDT)>0 ) order by tableOfDT,idxOfDT"));
    q.declareVariable(QStringLiteral("iZacetek"), otInteger);
    q.declareVariable(QStringLiteral("iKonec"), otInteger);
    q.declareVariable(QStringLiteral("cTabele"), otString);
    q.declareVariable(QStringLiteral("cVse"), otString);
    // Starting one snapshot early gives the growth a base. With snapshots 4 to 8 and a period
    // covering 6 to 8, the range read is 5 to 8.
    q.setVariable(QStringLiteral("iZacetek"), (before.isEmpty() ? first : before).toInt());
    q.setVariable(QStringLiteral("iKonec"), last.toInt());
    q.setVariable(QStringLiteral("cTabele"), tables);
    q.setVariable(QStringLiteral("cVse"), tables == u"*" ? QStringLiteral("*") : QString());
    q.execute();
    for (; !q.eof(); q.next())
        rows.append({q.field(0).toInt(), q.field(1), q.field(2).toLongLong(), q.field(3).trimmed()});
    return rows;
}

// Makes one pass over rows that must be sorted by table and snapshot. In detail mode the counts
// 100, 130, 150 give lines with 30 and 20 new records, then a summary line with a growth of 50.
QList<TDtOverviewLine> TToolJobsWork::overview(const QList<TDtCountRow> &rows, bool summary, qint64 minGrowth)
{
    QList<TDtOverviewLine> lines;
    // The star stands for "no table yet" and keeps addSummary from adding a line before the first
    // group.
    QString current = QStringLiteral("*");
    int position = 0;
    qint64 base = 0, previous = 0, growth = 0;
    QString total;
    const auto addSummary = [&](bool withMinimum) {
        if (current == u"*")
            return;
        TDtOverviewLine line{current, total, QString::number(position), QString::number(growth), QString()};
        if (withMinimum) {
            if (growth < minGrowth)
                return;
            line.average = QString::number(position > 0 ? growth / position : 0);
        }
        lines.append(line);
    };
    for (const TDtCountRow &row : rows) {
        if (row.table != current) {
            // Must come before the resets below, since addSummary reads the finished table's
            // values through references.
            addSummary(summary);
            current = row.table;
            position = 0;
            growth = 0;
            base = previous = row.records;
            total = row.recordsText;
        } else {
            growth = row.records - base;
            total = row.recordsText;
            // A table's first row is only the base and gets no detail line. The name is shown on
            // the first detail line alone.
            if (!summary)
                lines.append({position == 1 ? row.table : QString(), total, QString::number(position),
                              QString::number(row.records - previous), QString()});
            previous = row.records;
        }
        ++position;
    }
    if (!summary && !rows.isEmpty())
        lines.append(TDtOverviewLine{});
    // No further row follows to close the last table, so its summary is added here.
    addSummary(true);
    return lines;
}

// A sort order cannot be a bind, so it is joined into the text, but only when it equals a listed
// choice, letter case included. :cond is compared with upper(qu), so its pattern must be in upper
// case.
QString TToolJobsWork::longQueriesSql(const QString &order)
{
    static const QStringList orders{QStringLiteral("QU"), QStringLiteral("executions desc"),
                                    QStringLiteral("rowsPerExec desc"), QStringLiteral("BufferGets desc"),
                                    QStringLiteral("RowsProcessed desc")};
    return QStringLiteral("select * from tavr_util.tMon_longQU\nwhere upper(qu) like :cond\norder by ")
           + (orders.contains(order) ? order : orders.front());
}

// :tip and :od appear only together with their conditions, so the caller has to bind just those
// that the same arguments produce. Type "*" with deleted ones and no date gives a statement
// without a where clause.
QString TToolJobsWork::warningsSql(const QString &type, bool withDeleted, bool fromDate)
{
    QStringList conditions;
    if (type != u"*")
        conditions << QStringLiteral("messType=:tip");
    if (!withDeleted)
        conditions << QStringLiteral("deleted='N'");
    if (fromDate)
        conditions << QStringLiteral("writeDate>=to_date(:od,'DD.MM.YYYY')");
    return QStringLiteral("select messType,WriteDate, readDate,Priority, deleted, messTxt from TAVR_UTIL.TMON_WARNING\n")
           + (conditions.isEmpty() ? QString() : QStringLiteral("where ") + conditions.join(QStringLiteral(" and ")))
           + QStringLiteral("\nORDER BY Priority,writeDate");
}
