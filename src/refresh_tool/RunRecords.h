#pragma once

#include "refresh_tool/RfsContext.h"

#include <QDateTime>
#include <QString>
#include <functional>

// What every refresh and prepare uses around its work: the business system's logging, the run's
// start and duration, the run log file, the run row in TAVR_UTIL.TAVR_RFS, the last error-free
// run per kind, the large rollback segment and the triggers that replication switches off.
namespace runrecords {

// Calls tavn.pckLogParam.initParam('TVQ') of the current installation; any error is ignored.
void InitBusinessLogging(TRfsContext &ctx);

void MarkRunStart(TRfsContext &ctx);
// Seconds from the run's start: the time of day of the difference, whole days not counted.
int RunSeconds(const TRfsContext &ctx);
int secondsOfDay(const QDateTime &from, const QDateTime &to);

// The log file of the runs: "TAVR_SYS.LOG" in the log folder, or "RFS_" + the installation's
// TAVN user + ".LOG" with several installations.
QString runLogPath(const TRfsContext &ctx);
// Appends the collected lines (meDyn) to the log file in Windows-1250, creating it when needed.
// A failure is told ("Napaka pri pisanju v: " + file) and gives false.
bool AppendRunLog(TRfsContext &ctx);

// Writes the run's row (the database's time to the minute, the logon user, the kind, "N" or
// "D", the seconds) and commits, when the run table was readable at logon. A failure of the
// insert throws.
void LogRefreshRun(TRfsContext &ctx, const QString &kind, const QString &errorMark);
// Appends the date of the last error-free run of every kind to the last-run table.
void LoadLastRuns(TRfsContext &ctx);
// The date text of the first entry of that kind (letter case aside), "1.1.1900" when none.
QString LastRunOf(const TRfsContext &ctx, const QString &kind);
// Decides the run records flag: the run table can be read.
void CheckRunTable(TRfsContext &ctx);

// Brings the large rollback segment OFFLINE when offline is true, ONLINE otherwise. True when it
// was switched; the outcome is told ("LARGE RB is " + state unless started with arguments, the
// failure always).
bool SetLargeRollbackSegment(TRfsContext &ctx, bool offline);

// In replication (the run's flag or the setting), runs work with the table's enabled triggers
// disabled and enables exactly those again, whatever way work ends. Otherwise only runs work.
void SetTableTriggers(TRfsContext &ctx, const QString &owner, const QString &table, const std::function<void()> &work);

// Runs the parameters refresh with the triggers BTKA007PAR, BTPR107PAR and BTPR207EXT disabled,
// each switch ignoring its own error, and enables them again whatever way work ends.
void WithParamTriggersOff(TRfsContext &ctx, const std::function<void()> &work);

} // namespace runrecords
