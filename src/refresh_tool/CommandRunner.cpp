#include "CommandRunner.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/RunRecords.h"

#include <QFileInfo>
#include <cstdio>

namespace {

int g_failures = 0;

void print(FILE *stream, const QString &text)
{
    printRunLine(stream, QStringLiteral("tavr_rfs"), text);
}

// The line as the report shows it: a CONNECT line's password hidden.
QString shownLine(const QString &line)
{
    const TRfsCommand c = commandOfLine(line, QStringLiteral("ALL"));
    if (c.word != u"CONNECT" || c.arg2.isEmpty())
        return line.trimmed();
    return QStringLiteral("CONNECT ") + c.arg1 + QStringLiteral(" **** ") + c.arg3;
}

QString errorText(const std::exception &e)
{
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        return ora->message();
    return QString::fromUtf8(e.what());
}

QString nullAsEmpty(const QString &database)
{
    return database == u"NULL" ? QString() : database;
}

// The command file named by an argument "@name", as a path on this machine.
QString commandFilePath(const QString &firstArgument)
{
    return win::localPath(firstArgument.mid(1));
}

} // namespace

int TCommandRunner::failures()
{
    return g_failures;
}

void TCommandRunner::reportFailure(const QString &text)
{
    ++g_failures;
    print(stderr, text);
}

QString TCommandRunner::databaseOfLine(const TRfsContext &ctx, const QString &word)
{
    if (!ctx.param(1).startsWith(u'@'))
        return ReplacePlaceholderDatabase(word, QString(), QString());
    return ReplacePlaceholderDatabase(word, nullAsEmpty(ctx.param(2)), nullAsEmpty(ctx.param(3)));
}

void TCommandRunner::reportNotice(const QString &text)
{
    print(stderr, text);
}

bool TCommandRunner::loadCommandList()
{
    ctx_.commandList.clear();
    const QString p1 = ctx_.param(1);
    if (!p1.startsWith(u'@')) {
        ctx_.commandList.append(QStringList{p1, ctx_.param(2), ctx_.param(3), ctx_.param(4)}.join(u' '));
        return true;
    }
    const QString path = commandFilePath(p1);
    try {
        if (!QFileInfo(path).isFile())
            throw win::FileError(QStringLiteral("Command file not found: ") + p1.mid(1));
        ctx_.commandList = win::splitLines(win::readCp1250File(path));
    } catch (const win::FileError &e) {
        reportFailure(e.message());
        return false;
    }
    return true;
}

void TCommandRunner::RunCommandList()
{
    ctx_.replicationRun = false;
    offlineAfter_ = false;
    skipping_ = false;
    if ((ctx_.osOracle.isConnected() || ctx_.hasArguments) && !ctx_.param(1).isEmpty()) {
        if (!loadCommandList())
            return;
        if (ctx_.param(1).startsWith(u'@'))
            ctx_.tagList = ctx_.param(4);
    }
    const QStringList lines = ctx_.commandList;
    for (int i = 0; i < lines.size(); ++i)
        runLine(i + 1, lines[i]);
    if (offlineAfter_) {
        host_.setLargeRbMark(true);
        if (!runrecords::SetLargeRollbackSegment(ctx_, true))
            reportFailure(QStringLiteral("LARGERB: the segment could not be brought OFFLINE after the last line"));
    }
}

void TCommandRunner::runLine(int number, const QString &line)
{
    ctx_.batch = true;
    const TRfsCommand c = commandOfLine(line, ctx_.tagList);
    if (c.word == u"KOMENTAR" || line.trimmed().isEmpty())
        return;
    const QString name = QStringLiteral("line %1: ").arg(number) + shownLine(line);
    if (skipping_ && c.word != u"CONNECT") {
        if (QStringList{QStringLiteral("LARGERB"), QStringLiteral("REFRESH"), QStringLiteral("PREPARE"),
                        QStringLiteral("REPLIKACIJA"), QStringLiteral("SQL")}
                .contains(c.word))
            reportFailure(name + QStringLiteral(": skipped: no logon"));
        return;
    }
    QString failure;
    bool ok = false;
    try {
        ok = act(c, failure);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (ok)
        print(stdout, name + QStringLiteral(": done"));
    else if (!failure.isEmpty())
        reportFailure(name + QStringLiteral(": failed: ") + failure);
}

bool TCommandRunner::act(const TRfsCommand &c, QString &failure)
{
    if (c.word == u"CONNECT")
        return connect(c, failure);
    if (c.word == u"LARGERB")
        return largeRb(c, failure);
    if (c.word == u"REFRESH")
        return refresh(c, failure);
    if (c.word == u"PREPARE")
        return prepare(c, failure);
    if (c.word == u"REPLIKACIJA") {
        replication();
        return true;
    }
    if (c.word == u"SQL")
        return sql(c, failure);
    // A misspelt word would skip its step while the run reports success.
    failure = QStringLiteral("unknown command ") + c.word;
    return false;
}

bool TCommandRunner::connect(const TRfsCommand &c, QString &failure)
{
    const QString database = databaseOfLine(ctx_, c.arg3);
    ctx_.passwordKnown = ResolvePassword(database.isEmpty() ? ctx_.logonDatabase : database,
                                         c.arg1.isEmpty() ? ctx_.logonUser : c.arg1, c.arg2, ctx_.logonPassword);
    if (!c.arg1.isEmpty())
        ctx_.logonUser = c.arg1;
    if (!database.isEmpty())
        ctx_.logonDatabase = database;
    if (ctx_.multiInstallation) {
        ctx_.logonDatabase = ctx_.current.instance;
        if (ctx_.logonUser == u"TAVN") {
            ctx_.logonUser = ctx_.current.userTavn;
            ctx_.logonPassword = ctx_.current.passTavn;
        } else if (ctx_.logonUser == u"FAKTUR") {
            ctx_.logonUser = ctx_.current.userFaktur;
            ctx_.logonPassword = ctx_.current.passFaktur;
        }
    }
    skipping_ = !host_.logOnFromLine();
    if (skipping_)
        failure = QStringLiteral("no logon as ") + ctx_.logonUser + u'@' + ctx_.logonDatabase;
    return !skipping_;
}

bool TCommandRunner::largeRb(const TRfsCommand &c, QString &failure)
{
    const bool off = c.arg1 == u"OFF";
    host_.setLargeRbMark(off);
    offlineAfter_ = !off;
    const bool ok = runrecords::SetLargeRollbackSegment(ctx_, off);
    if (ok)
        host_.setLargeRbMark(!off);
    else
        failure = QStringLiteral("ERROR ON PUTING LARGE RB ") + (off ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"));
    return ok;
}

bool TCommandRunner::runItem(RfsAction action, const TRfsItem &item, QString &failure)
{
    QString itemFailure;
    ctx_.failureReason.clear();
    if (host_.runItem(action, item, itemFailure))
        return true;
    if (itemFailure.isEmpty())
        itemFailure = rfsActionName(action, item) + QStringLiteral(" did not succeed")
                      + (ctx_.failureReason.isEmpty() ? QString() : QStringLiteral(": ") + ctx_.failureReason);
    failure += (failure.isEmpty() ? QString() : QStringLiteral("; ")) + itemFailure;
    return false;
}

bool TCommandRunner::refresh(const TRfsCommand &c, QString &failure)
{
    static const QList<QPair<QString, RfsAction>> fixed = {
        {QStringLiteral("SKS"), RfsAction::RefreshSKS},         {QStringLiteral("OBR"), RfsAction::RefreshOBR},
        {QStringLiteral("GRUPE"), RfsAction::RefreshGroups},    {QStringLiteral("GRUPE023"), RfsAction::RefreshGroups023},
        {QStringLiteral("PALETE"), RfsAction::RefreshPallets},  {QStringLiteral("ANALIZEHC"), RfsAction::RefreshAnalyses},
        {QStringLiteral("PARAM"), RfsAction::RefreshParam}};
    bool ok = true;
    for (const QString &item : refreshItems(c.arg1)) {
        auto found = std::find_if(fixed.begin(), fixed.end(), [&](const auto &f) { return f.first == item; });
        if (found != fixed.end())
            ok = runItem(found->second, {}, failure) && ok;
        else
            ok = runItem(RfsAction::RefreshGeneral, {item, ctx_.dataFolder + item + QStringLiteral(".str"), {}}, failure) && ok;
    }
    return ok;
}

bool TCommandRunner::prepare(const TRfsCommand &c, QString &failure)
{
    static const QList<QPair<QString, RfsAction>> fixed = {
        {QStringLiteral("SKS"), RfsAction::PrepareSKS},     {QStringLiteral("OBR"), RfsAction::PrepareOBR},
        {QStringLiteral("PARAM"), RfsAction::PrepareParam}, {QStringLiteral("GRUPE"), RfsAction::PrepareGroups},
        {QStringLiteral("PALETE"), RfsAction::PreparePallets}};
    ctx_.batchPrepare = true;
    bool ok = true;
    for (const TPrepareItem &item : prepareItems(c.arg1)) {
        auto found = std::find_if(fixed.begin(), fixed.end(), [&](const auto &f) { return f.first == item.name; });
        if (found != fixed.end() && !c.arg1.contains(u'"'))
            ok = runItem(found->second, {}, failure) && ok;
        else
            ok = runItem(RfsAction::PrepareGeneral,
                         {item.name, ctx_.dataFolder + item.name + QStringLiteral(".str"), item.filter}, failure) &&
                 ok;
    }
    return ok;
}

void TCommandRunner::replication()
{
    ctx_.replicationRun = true;
    ctx_.dataFolder = ctx_.replDataFolder;
    ctx_.logFolder = ctx_.replLogFolder;
    runrecords::LoadLastRuns(ctx_);
}

bool TCommandRunner::sql(const TRfsCommand &c, QString &failure)
{
    const QString statement = c.arg1.mid(1, c.arg1.size() - 2);
    try {
        TOracleQuery quTemporary(&ctx_.osOracle);
        quTemporary.setSql(statement);
        quTemporary.execute();
        ctx_.osOracle.commit();
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("NAPAKA pri izvajanju: ") + statement), mtError, mbOK);
        failure = errorText(e);
        return false;
    }
    return true;
}
