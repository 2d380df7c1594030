/*
 * Does the bookkeeping around a refresh run: its start and duration, its log file, its row in the
 * database, and the triggers and rollback segment switched for it. CheckRunTable has to come
 * before LogRefreshRun and LoadLastRuns, which do nothing while runRecords is off, and
 * MarkRunStart before LogRefreshRun, which measures from it. Failures of several side steps are
 * swallowed or shown in a dialog, while an exception from the work passed in reaches the caller.
 */
#include "RunRecords.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/CommandLine.h"

#include <QFile>

namespace runrecords {

namespace {

void tell(const QString &text, TMsgDlgType kind = mtInformation)
{
    rfs::ShowMessageDialog(win::toCp1250(text), kind, mbOK);
}

// The text goes to the database as it is, without bind variables, and a failure throws; callers
// that can do without the statement catch it themselves.
void runStatement(TRfsContext &ctx, const QString &sql)
{
    TOracleQuery q(&ctx.osOracle);
    q.setSql(sql);
    q.execute();
}

// The switches of the parameter triggers, each one's failure ignored.
void switchParamTriggers(TRfsContext &ctx, const QString &action)
{
    // Every trigger has its own try, so one that does not exist does not keep the others from
    // being switched. The names carry no owner, so Oracle looks for them in the session's current
    // schema.
    for (const char *name : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"}) {
        try {
            runStatement(ctx, QStringLiteral("ALTER TRIGGER ") + QLatin1String(name) + u' ' + action);
        } catch (const std::exception &) {
        }
    }
}

void switchTrigger(TRfsContext &ctx, const QString &owner, const QString &name, const QString &action)
{
    runStatement(ctx, QStringLiteral("alter trigger ") + qualifiedName(owner, name) + u' ' + action);
}

// Enables the triggers again on the way out of a failed run, keeping the run's own error.
void enableQuietly(TRfsContext &ctx, const QString &owner, const QStringList &names)
{
    // Runs while another exception is being handled. One thrown from here would replace the run's
    // error and leave the remaining triggers off, so each failure is dropped and the next name
    // tried.
    for (const QString &name : names) {
        try {
            switchTrigger(ctx, owner, name, QStringLiteral("ENABLE"));
        } catch (const std::exception &) {
        }
    }
}

} // namespace

void InitBusinessLogging(TRfsContext &ctx)
{
    if (!ctx.osOracle.isConnected())
        return;
    // A database without this package, or any other failure of the block, is ignored and the
    // program goes on.
    try {
        runStatement(ctx, SubstituteSchemas(ctx, QStringLiteral("begin \n tavn.pckLogParam.initParam('TVQ'); \nend; "),
                                            QStringLiteral("SQL")));
    } catch (const std::exception &) {
    }
}

void MarkRunStart(TRfsContext &ctx)
{
    ctx.runStart = QDateTime::currentDateTime();
}

int secondsOfDay(const QDateTime &from, const QDateTime &to)
{
    const qint64 seconds = from.secsTo(to);
    // The result lies between 0 and 86399. A clock set back by 10 seconds gives -10, which becomes
    // 86390, and a run of 25 hours, 90000 seconds, gives 3600. The second modulo brings positive
    // values back into the range after the addition.
    return int(((seconds % 86400) + 86400) % 86400);
}

int RunSeconds(const TRfsContext &ctx)
{
    return secondsOfDay(ctx.runStart, QDateTime::currentDateTime());
}

QString runLogPath(const TRfsContext &ctx)
{
    // With several installations the TAVN user is part of the name, so that each user's runs go to
    // a file of their own. The folder must already end with a separator, as the name is simply
    // appended.
    const QString name = ctx.multiInstallation ? QStringLiteral("RFS_") + ctx.current.userTavn + QStringLiteral(".LOG")
                                               : QStringLiteral("TAVR_SYS.LOG");
    return win::localPath(ctx.logFolder + name);
}

bool AppendRunLog(TRfsContext &ctx)
{
    const QString path = runLogPath(ctx);
    QByteArray bytes;
    // The lines are joined first so that a single write can be checked against the full size.
    // meDyn is not emptied here, so calling this twice appends the same lines twice.
    for (const QString &line : std::as_const(ctx.meDyn))
        bytes += win::toCp1250(line) + "\r\n";
    QFile file(path);
    try {
        // A failure here needs no message of its own: without the folder, the open below fails and
        // reports the path.
        win::ensureParentFolder(path);
    } catch (const std::exception &) {
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        tell(QStringLiteral("Napaka pri pisanju v: ") + path, mtError);
        return false;
    }
    return true;
}

void LogRefreshRun(TRfsContext &ctx, const QString &kind, const QString &errorMark)
{
    if (!ctx.runRecords)
        return;
    TOracleQuery now(&ctx.osOracle);
    // The date comes from the database's clock, and the trip through text cuts it to the minute:
    // 14:05:37 is stored as 14:05.
    now.setSql(QStringLiteral("select to_date(to_char(sysdate,'DD.MM.YYYY HH24:MI'),'DD.MM.YYYY HH24:MI') datum from dual  "));
    now.execute();
    TOracleQuery quUpdateTavr_rfs(&ctx.osOracle);
    quUpdateTavr_rfs.setSql(QStringLiteral("insert into tavr_util.tavr_rfs\n(datumrfs,user_rfs,vrstarfs,napakerfs,izvajarfs)\n"
                                           "values\n(:datumrfs,:user_rfs,:vrstarfs,:napakerfs,:izvajarfs)"));
    quUpdateTavr_rfs.declareVariable(QStringLiteral("datumrfs"), otDate);
    quUpdateTavr_rfs.declareVariable(QStringLiteral("user_rfs"), otString);
    quUpdateTavr_rfs.declareVariable(QStringLiteral("vrstarfs"), otString);
    quUpdateTavr_rfs.declareVariable(QStringLiteral("napakerfs"), otString);
    quUpdateTavr_rfs.declareVariable(QStringLiteral("izvajarfs"), otInteger);
    quUpdateTavr_rfs.setVariable(QStringLiteral("datumrfs"), now.fieldAsDate(QStringLiteral("DATUM")));
    quUpdateTavr_rfs.setVariable(QStringLiteral("user_rfs"), ctx.logonUser);
    quUpdateTavr_rfs.setVariable(QStringLiteral("vrstarfs"), kind);
    quUpdateTavr_rfs.setVariable(QStringLiteral("napakerfs"), errorMark);
    // Unlike the date, the duration comes from this machine's clock at both ends, so a difference
    // between the two clocks does not distort it.
    quUpdateTavr_rfs.setVariable(QStringLiteral("izvajarfs"), RunSeconds(ctx));
    quUpdateTavr_rfs.execute();
    // The commit covers everything pending in the session, not just this row, so the caller must
    // have settled its own changes before.
    ctx.osOracle.commit();
}

void LoadLastRuns(TRfsContext &ctx)
{
    if (!ctx.runRecords)
        return;
    TOracleQuery q(&ctx.osOracle);
    // The inner query finds the latest error-free date for each kind. A kind without such a run
    // gives NULL there and so returns no row. The outer query does not test napakerfs, so a failed
    // run in the same minute can add a second row, with the same date.
    q.setSql(QStringLiteral(
        "select vrstarfs,to_char(datumrfs,'DD.MM.YYYY HH24:MI') datumrfs  from tavr_util.tavr_rfs vrs  where vrstaRfs in "
        "(select vrstaRfs from tavr_util.tavr_rfs group by vrstarfs)        and datumrfs=(select max(datumrfs) from "
        "tavr_util.tavr_rfs where vrstarfs=vrs.vrstaRfs            and napakerfs='N')"));
    for (q.execute(); !q.eof(); q.next())
        ctx.lastRuns.append({q.field(QStringLiteral("VRSTARFS")), q.field(QStringLiteral("DATUMRFS"))});
}

QString LastRunOf(const TRfsContext &ctx, const QString &kind)
{
    for (const TRfsLastRun &run : ctx.lastRuns)
        if (run.kind.compare(kind, Qt::CaseInsensitive) == 0)
            return run.date;
    // A kind without an error-free run gets a date older than any real run rather than an empty
    // text. It has no time part, unlike the dates LoadLastRuns reads.
    return QStringLiteral("1.1.1900");
}

void CheckRunTable(TRfsContext &ctx)
{
    try {
        // No row is fetched; what counts is whether the statement runs. An empty table therefore
        // switches the records on, while a missing table or a missing right to read it throws and
        // switches them off.
        runStatement(ctx, QStringLiteral("select * from tavr_util.tavr_rfs"));
        ctx.runRecords = true;
    } catch (const std::exception &) {
        ctx.runRecords = false;
    }
}

bool SetLargeRollbackSegment(TRfsContext &ctx, bool offline)
{
    const QString state = offline ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    try {
        TOracleQuery quTemporary(&ctx.osOracle);
        quTemporary.setSql(QStringLiteral("begin\ntavr_util.activateLARGERB(:segment,:state);\nend;"));
        quTemporary.declareVariable(QStringLiteral("segment"), otString);
        quTemporary.declareVariable(QStringLiteral("state"), otString);
        quTemporary.setVariable(QStringLiteral("segment"), ctx.largeRbName);
        quTemporary.setVariable(QStringLiteral("state"), state);
        quTemporary.execute();
        // On Oracle the switch is data definition, which commits.
        ctx.osOracle.commit();
    } catch (const std::exception &) {
        tell(QStringLiteral("ERROR ON PUTING LARGE RB ") + state, mtError);
        return false;
    }
    // Success is told only in a start without arguments, so that a command line run does not stop
    // at a dialog for it. The failure above is told in both cases.
    if (!ctx.hasArguments)
        tell(QStringLiteral("LARGE RB is ") + state);
    return true;
}

void SetTableTriggers(TRfsContext &ctx, const QString &owner, const QString &table, const std::function<void()> &work)
{
    if (!ctx.replicationRun && !ctx.replication) {
        work();
        return;
    }
    // Only triggers enabled at this moment are collected, so one that was already off stays off
    // afterwards. Owner and table are compared exactly and must be spelled as in Oracle's
    // dictionary, which is upper case for names created without quotes.
    const QString select = QStringLiteral("select trigger_name from dba_triggers where table_owner=:upor and "
                                          "table_name=:tabela and status='ENABLED'");
    QStringList enabled;
    try {
        TOracleQuery quTmp(&ctx.osOracle);
        quTmp.setSql(select);
        quTmp.declareVariable(QStringLiteral("upor"), otString);
        quTmp.declareVariable(QStringLiteral("tabela"), otString);
        quTmp.setVariable(QStringLiteral("upor"), owner);
        quTmp.setVariable(QStringLiteral("tabela"), table);
        for (quTmp.execute(); !quTmp.eof(); quTmp.next())
            enabled.append(quTmp.field(QStringLiteral("TRIGGER_NAME")));
    } catch (const std::exception &) {
        // The run is not given up: work still follows, and triggers that could not be read stay
        // enabled during it.
        tell(select, mtError);
    }
    QStringList disabled;
    try {
        for (const QString &name : std::as_const(enabled)) {
            switchTrigger(ctx, owner, name, QStringLiteral("DISABLE"));
            // Noted only once the trigger is really off. If the second of three cannot be
            // disabled, the first is enabled again, work does not run and the error goes to the
            // caller.
            disabled.append(name);
        }
        // ALTER TRIGGER is data definition, which Oracle commits before and after. Changes pending
        // before the first DISABLE are committed by it, and those work leaves pending by the first
        // ENABLE, even after an exception. Work that wants its changes undone must roll back
        // before it throws.
        work();
    } catch (...) {
        enableQuietly(ctx, owner, disabled);
        throw;
    }
    // Here a failed ENABLE does reach the caller, as there is no earlier error it could hide.
    for (const QString &name : std::as_const(disabled))
        switchTrigger(ctx, owner, name, QStringLiteral("ENABLE"));
}

void WithParamTriggersOff(TRfsContext &ctx, const std::function<void()> &work)
{
    // Unlike SetTableTriggers, this applies to every run, with or without replication, and does
    // not read the earlier state: the three triggers are enabled afterwards whatever they were
    // before.
    switchParamTriggers(ctx, QStringLiteral("DISABLE"));
    try {
        work();
    } catch (...) {
        // Done on both ways out, since the triggers must not stay off after a failed run. The
        // switch swallows its own failures, so the exception rethrown is still the one from work.
        switchParamTriggers(ctx, QStringLiteral("ENABLE"));
        throw;
    }
    switchParamTriggers(ctx, QStringLiteral("ENABLE"));
}

} // namespace runrecords
