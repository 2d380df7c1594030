#include "shell/batch.h"

#include "shell/BatchRun.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/IExec.h"
#include "shell/Main.h"
#include "shell/TavnServices.h"
#include "shell/Zamenjave.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

QStringList g_arguments;
QHash<QString, BatchAction> g_actions; // the handlers of the window words
PerInstallationRun g_perInstallation;
bool g_requested = false;    // a command line was given
bool g_succeeded = false;    // the run succeeded
bool g_fileMissing = false;  // the command file named by the arguments could not be read
bool g_dispatched = false;   // the dispatcher ran
bool g_passesRunning = false; // the dispatcher runs its passes
QString g_firstServer;       // the server of the first logon
QString g_fileError;

const int kMaxServers = 20;

// A window a handler opened is still working.
bool batchWindowsWorking()
{
    for (const BatchAction &action : std::as_const(g_actions))
        if (action.windowsWorking && action.windowsWorking())
            return true;
    return false;
}

QString arg(const QStringList &args, int i)
{
    return i < args.size() ? args[i] : QString();
}

void print(FILE *stream, const QString &text)
{
    printBatchLine(stream, text);
}

// Tells an error on standard error.
void tell(const QString &text)
{
    print(stderr, text);
}

// The words the dispatcher runs itself.
const QStringList &dispatcherWords()
{
    static const QStringList words{"LARGERB", "RESTRICTEDLOGIN", "CONNECT", "OWNER", "LASTVERSIONCHECK", "IMPORT"};
    return words;
}

// The words of the dispatcher's table that registered handlers run.
const QStringList &handlerWords()
{
    static const QStringList words{"SCRIPT",    "GRANT",     "VERSION", "COMPARE", "CHECK_TABLES",
                                   "SISTEM",    "IZVEDISQL", "REFRESH", "ERRORS",  "SHOWLOG"};
    return words;
}

// The words taken while the main form is created.
const QStringList &startUpWords()
{
    static const QStringList words{"SAVELOGINDATA", "USELOGINDATA", "CLEARLOGINDATA", "LANGUAGE"};
    return words;
}

// A parameter as the command file wrote it: in double quotes when it holds blanks.
QString shownParameter(const QString &p)
{
    return p.contains(u' ') ? u'"' + p + u'"' : p;
}

// USERID=user/password in a loader's arguments: the text up to the user, and the password.
const QRegularExpression &loaderUserId()
{
    static const QRegularExpression userId(QStringLiteral("(USERID=[^/ ]*)/([^@ ]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return userId;
}

// A loader's arguments with the password of USERID=user/password shown as "****".
QString maskedLoaderArguments(QString text)
{
    return text.replace(loaderUserId(), QStringLiteral("\\1/****"));
}

// The line's word and parameters as printed: passwords shown as "****" (CONNECT's password
// word, the password of a loader's USERID=user/password).
QString lineText(const TCommandLine &l)
{
    QString s = l.ukaz;
    for (const QString *p : {&l.p1, &l.p2, &l.p3}) {
        if (p->isEmpty())
            continue;
        QString shown = *p;
        if (l.ukaz == u"CONNECT" && p == &l.p2)
            shown = QStringLiteral("****");
        else if (l.ukaz == u"IMPORT")
            shown = maskedLoaderArguments(shown);
        s += u' ' + shownParameter(shown);
    }
    return s;
}

// The lines of a command file, or an error.
bool readCommandFile(const QString &firstArgument, QStringList &lines, QString &error)
{
    const QString path = commandFileOf(firstArgument);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        error = QStringLiteral("Command file not found: ") + firstArgument.mid(1);
        return false;
    }
    try {
        lines = win::splitLines(win::readTextFile(path).text);
    } catch (const win::FileError &e) {
        error = e.message();
        return false;
    }
    return true;
}

QString restrictedText(const TfmMain &main)
{
    return main.currLanguage == QStringLiteral("SLO")
               ? QStringLiteral("Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?")
               : QStringLiteral("There are non restricted sessions!  Terminate script execution?");
}

} // namespace

void printBatchLine(FILE *stream, const QString &text)
{
    printRunLine(stream, QStringLiteral("Tavr_sql"), text);
}

QString batchErrorText(const std::exception &e)
{
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        return ora->message();
    return QString::fromStdString(e.what());
}

// ---- Command lines ------------------------------------------------------------------------

bool vzemiEnParameter(QString &rest, QString &parameter, bool keepCase)
{
    QString text = rest;
    QChar endChar = u' ';
    if (text.startsWith(u'"')) {
        text = text.mid(1);
        qsizetype i = 0;
        while (i < text.size() && text[i] == u' ')
            ++i;
        text = text.mid(i);
        endChar = u'"';
    }
    const qsizetype end = text.indexOf(endChar);
    if (end < 0) {
        parameter.clear();
        return !rest.isEmpty();
    }
    parameter = text.left(end).trimmed();
    if (!keepCase)
        parameter = parameter.toUpper();
    QString after = text.mid(end + 1);
    qsizetype i = 0;
    while (i < after.size() && after[i] == u' ')
        ++i;
    rest = after.mid(i);
    return !rest.isEmpty();
}

TCommandLine splitCommandLine(const QString &line, bool keepCase)
{
    TCommandLine result;
    const QString text = line + u' ';
    const qsizetype blank = text.indexOf(u' ');
    result.ukaz = text.left(blank).trimmed().toUpper();
    QString rest = text.mid(blank + 1);
    if (vzemiEnParameter(rest, result.p1, keepCase) && vzemiEnParameter(rest, result.p2, keepCase))
        vzemiEnParameter(rest, result.p3, keepCase);
    return result;
}

bool isPasswordCode(const QString &word)
{
    return !word.isEmpty() && kPasswordCodes.contains(word);
}

QString defaultPasswordOfCode(const QString &code, const QString &connPasswordUtil)
{
    if (code == u"6")
        return QStringLiteral("KORVA58");
    if (code == u"7")
        return QStringLiteral("BRIMO47");
    if (code == u"8")
        return QStringLiteral("PLUM7315");
    if (code == u"9")
        return QStringLiteral("VENK4826");
    if (code == u"0")
        return QStringLiteral("GORMANTEX71");
    if (code == u"Z")
        return connPasswordUtil;
    return QString();
}

void setProgramArguments(const QStringList &arguments)
{
    g_arguments = arguments;
}

QStringList programArguments()
{
    return g_arguments;
}

QString commandFileOf(const QString &firstArgument)
{
    if (!firstArgument.startsWith(u'@') || firstArgument.size() < 2)
        return QString();
    return win::localPath(firstArgument.mid(1));
}

QStringList buildCommandList(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString first = arguments[0];
    if (first.startsWith(u'@')) {
        QStringList lines;
        QString error;
        if (!readCommandFile(first, lines, error))
            throw win::FileError(error);
        return lines;
    }
    const QString line = first + u' ' + arg(arguments, 1) + u' ' + arg(arguments, 2) + u' ' + arg(arguments, 3);
    if (isPasswordCode(arg(arguments, 1)))
        return {QStringLiteral("CONNECT ") + line};
    return {line};
}

void applyPasswordWord(TfmMain &main, QString word, bool saveBefore, bool useBefore)
{
    main.p_ScriptAudit = false;
    if (word.startsWith(u'A') && word.size() < 3) {
        main.p_ScriptAudit = true;
        word = word.mid(1);
    }
    if (!isPasswordCode(word)) {
        if (!word.isEmpty()) {
            main.connPassword = word;
            main.connPasswordUtil = word;
        } else {
            if (saveBefore)
                main.bHaveToSaveLoginData = true;
            if (useBefore) {
                try {
                    ReadLoginData(main.connUser, main.connPassword, main.connServer);
                } catch (const KriptError &e) {
                    ShowMessageDialog(e.message(), mtError, mbOK);
                }
            }
        }
        return;
    }
    try {
        main.connPassword = TKript::vzemiGeslo(main.connServer, main.connUser);
    } catch (const std::exception &) {
        main.connPassword.clear();
    }
    if (!main.connPassword.trimmed().isEmpty())
        return;
    if (word == u"Z") {
        main.connPassword = main.connPasswordUtil;
    } else {
        const QString password = defaultPasswordOfCode(word, main.connPasswordUtil);
        main.connPassword = password;
        if (!password.isEmpty())
            main.connPasswordUtil = password;
    }
}

void readCommandLine(TfmMain &main, const QStringList &arguments)
{
    resetBatchState();
    main.declRunParam = !arguments.isEmpty();
    main.runParamType = arg(arguments, 0);
    main.runParamValue1 = arg(arguments, 1);
    main.runParamValue2 = arg(arguments, 2);
    main.runParamValue3 = arg(arguments, 3);
    g_requested = main.declRunParam;
    if (!main.declRunParam)
        return;

    QStringList lines;
    try {
        lines = buildCommandList(arguments);
    } catch (const win::FileError &e) {
        g_fileMissing = true;
        g_fileError = e.message();
        tell(e.message());
    }
    main.meVhodParam->setPlainText(lines.join(u'\n'));

    // Without a display nobody can press Connect: the first logon is automatic.
    if (batchUnattended())
        main.pAutoG = true;
    const bool commandFile = main.runParamType.startsWith(u'@');
    bool saveBefore = false, useBefore = false, connectSeen = false;
    for (const QString &text : lines) {
        const TCommandLine line = splitCommandLine(text);
        if (line.ukaz == u"SAVELOGINDATA") {
            main.bSaveLoginData = true;
            saveBefore = saveBefore || !connectSeen;
        } else if (line.ukaz == u"USELOGINDATA") {
            main.bUseLoginData = true;
            useBefore = useBefore || !connectSeen;
        } else if (line.ukaz == u"CLEARLOGINDATA") {
            main.bClearLoginData = true;
        } else if (line.ukaz == u"LANGUAGE") {
            main.currLanguage = line.p1;
        } else if (line.ukaz == u"CONNECT" && !connectSeen) {
            connectSeen = true;
            QString user = line.p1, password = line.p2, server = line.p3;
            if (commandFile) {
                if (user.isEmpty() && !main.runParamValue1.isEmpty())
                    user = main.runParamValue1;
                if (password.isEmpty() && !main.runParamValue2.isEmpty())
                    password = main.runParamValue2;
                if (server.isEmpty() && !main.runParamValue3.isEmpty())
                    server = main.runParamValue3;
            }
            if (!user.isEmpty())
                main.connUser = user.toUpper();
            if (!password.isEmpty())
                main.connServer = server;
            main.pAutoG = true;
            applyPasswordWord(main, password, saveBefore, useBefore);
        }
    }
    g_firstServer = main.connServer;
    // A run per installation: without the file vecInstalacij, or without the per-installation
    // run, the command file runs as an ordinary one.
    if (g_perInstallation && main.runParamType.left(4).toUpper() == u"@MU_") {
        const QString path = QDir::current().filePath(QStringLiteral("vecInstalacij"));
        try {
            if (QFileInfo(path).isFile()) {
                main.meVhod->setPlainText(win::splitLines(win::readTextFile(path).text).join(u'\n'));
                main.currMoreInstall = true;
            }
        } catch (const win::FileError &) {
        }
    }
}

// ---- Batch run ----------------------------------------------------------------------------

QString outputFileName(TfmMain &main, const QString &path, QString &folder, const QString &prefix)
{
    const qsizetype slash = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    folder = slash < 0 ? QStringLiteral("a:\\") : path.left(slash + 1);
    QString name = folder + prefix + main.GetParam107(QStringLiteral("aiOrganizationBPI"));
    if (prefix == u"DF")
        name += QStringLiteral("!.txt");
    return name;
}

QString missingUserError(TOracleSession &session, const QString &user)
{
    try {
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("select count(*) n from all_users where username = :upor"));
        q.declareVariable(QStringLiteral("upor"), otString);
        q.setVariable(QStringLiteral("upor"), user);
        q.execute();
        if (q.field(QStringLiteral("N")) != u"0")
            return QString();
    } catch (const std::exception &e) {
        // The user cannot be looked up (the session is gone): the line fails with the reason.
        return batchErrorText(e);
    }
    return QStringLiteral("ORA-01918: user '%1' does not exist").arg(user);
}

void setPerInstallationRun(PerInstallationRun run)
{
    g_perInstallation = std::move(run);
}

void registerBatchAction(const QString &word, BatchAction action)
{
    if (dispatcherWords().contains(word) || startUpWords().contains(word))
        return;
    g_actions.insert(word, std::move(action));
}

void unregisterBatchAction(const QString &word)
{
    g_actions.remove(word);
}

bool runBatchWindow(TfmMain &main, QDialog *w, const std::function<void()> &activate,
                    const std::function<bool()> &closesItself)
{
    QPointer<TfmMain> self(&main);
    QPointer<QDialog> window(w);
    if (batchUnattended()) {
        activate();
        if (window) {
            if (closesItself()) {
                window->exec();
            } else {
                window->close();
                if (window)
                    delete window.data();
            }
        }
    } else {
        window->exec();
    }
    return self && !main.terminating();
}

bool batchPassesRunning()
{
    return g_passesRunning;
}

int batchExitStatus()
{
    return g_requested && !g_succeeded ? 1 : 0;
}

void resetBatchState()
{
    g_requested = false;
    g_succeeded = false;
    g_fileMissing = false;
    g_dispatched = false;
    g_fileError.clear();
    g_firstServer.clear();
}

int finishBatchRun()
{
    // The program ended before its first logon let the dispatcher run.
    if (g_requested && !g_dispatched && !g_fileMissing)
        tell(g_firstServer + QStringLiteral(": not logged on: no line runs"));
    return batchExitStatus();
}

void TBatchRun::logon()
{
    // Without a display nobody can press Connect: every logon of the run is automatic.
    if (batchUnattended())
        main_.pAutoG = true;
    main_.tbConnectClick();
}

QStringList TBatchRun::passLines()
{
    // Arguments that are a logon (a password code second) are its CONNECT line, as at start.
    if (!main_.runParamType.startsWith(u'@'))
        return buildCommandList(
            {main_.runParamType, main_.runParamValue1, main_.runParamValue2, main_.runParamValue3});
    QStringList lines;
    QString error;
    if (!readCommandFile(main_.runParamType, lines, error)) {
        // Per installation the file is read again for each: one that is gone ends the run.
        if (installation_)
            throw win::FileError(error);
        tell(error);
        lines.clear();
    }
    return lines;
}

bool TBatchRun::run()
{
    QStringList servers;
    const QString instances = win::joinPath(win::programFolder(), QStringLiteral("instance.txt"));
    if (QFileInfo::exists(instances)) {
        try {
            servers = win::splitLines(win::readTextFile(instances).text).mid(0, kMaxServers);
        } catch (const win::FileError &) {
            servers.clear();
        }
    }
    main_.meVhod->setPlainText(servers.join(u'\n'));
    const int passes = servers.isEmpty() ? 1 : int(servers.size());
    // Every server's pass must succeed: a failure on one is not made good by the next.
    bool succeeded = true;
    for (int pass = 0; pass < passes; ++pass) {
        stop_ = false;
        if (!servers.isEmpty()) {
            main_.connServer = servers[pass];
            main_.osOracle->logOff();
        }
        server_ = main_.connServer;
        uspeh_ = false;
        if (main_.currMinimizedMain == u"D")
            main_.setCompactWindow(true);
        if (!main_.osOracle->isConnected())
            logon();
        if (!alive())
            return false;
        startPass();
        const bool connected = main_.osOracle->isConnected();
        if (connected && main_.declRunParam && !runPass(passLines()))
            return false;
        succeeded = succeeded && connected && uspeh_;
        summary(connected);
    }
    return succeeded;
}

void TBatchRun::startPass()
{
    main_.meVhodParam->clear();
    k_ = 0;
    count_ = PassCount();
}

TRunLogon TRunLogon::of(const TOracleSession &session)
{
    return {session.logonUsername(), session.logonPassword(), session.logonDatabase()};
}

void TRunLogon::logOn(TOracleSession &session) const
{
    session.setLogonUsername(user);
    session.setLogonPassword(password);
    session.setLogonDatabase(server);
    session.logOn();
}

void TBatchRun::largeRBBackOffline()
{
    if (main_.currLargeRB != u"D")
        return;
    main_.currLargeRB = QStringLiteral("N");
    QAction *item = main_.menuAction(QStringLiteral("mmActivateLargeRB"));
    item->setChecked(true);
    if (main_.osOracle->isConnected()) {
        switchLargeRB();
        if (!item->isChecked())
            largeRBLogon_.reset();
    } else if (largeRBLogon_ && largeRBOfflineByItsLogon()) {
        item->setChecked(false);
        largeRBLogon_.reset();
    }
    if (!largeRBLogon_)
        return;
    largeRBLogon_.reset();
    uspeh_ = false;
    tell(server_ + QStringLiteral(": the large rollback segment ") + main_.currLargeRBName +
         QStringLiteral(" could not be brought OFFLINE again"));
}

bool TBatchRun::largeRBOfflineByItsLogon()
{
    try {
        TOracleSession session;
        largeRBLogon_->logOn(session);
        tavn::activateLargeRB(session, main_.currLargeRBName, QStringLiteral("OFFLINE"));
        session.commit();
        return true;
    } catch (const std::exception &e) {
        tell(server_ + QStringLiteral(": ") + batchErrorText(e));
        return false;
    }
}

bool TBatchRun::runPass(const QStringList &lines)
{
    main_.meVhodParam->setPlainText(lines.join(u'\n'));
    uspeh_ = !lines.isEmpty();
    for (const QString &line : lines) {
        try {
            runLine(line);
        } catch (const std::exception &e) {
            // An exception of an action ends the pass; its error is shown by the caller.
            ended(splitCommandLine(line), BatchOutcome::failed(batchErrorText(e)));
            largeRBBackOffline();
            summary(true);
            throw;
        }
        if (terminated_ || !alive()) {
            if (alive())
                largeRBBackOffline();
            summary(true);
            return false;
        }
        if (stop_) {
            count_.stoppedBy = QStringLiteral("line %1").arg(k_);
            break;
        }
    }
    largeRBBackOffline();
    return true;
}

void TBatchRun::summary(bool connected)
{
    if (!connected) {
        tell(server_ + QStringLiteral(": not logged on: no line runs"));
        return;
    }
    QString text = QStringLiteral("%1 lines done, %2 failed").arg(count_.done).arg(count_.failed);
    if (!count_.stoppedBy.isEmpty())
        text += QStringLiteral("; the list ended at ") + count_.stoppedBy;
    if (terminated_)
        text += QStringLiteral("; the program ends");
    if (uspeh_ && !terminated_)
        print(stdout, server_ + QStringLiteral(": succeeded: ") + text);
    else
        tell(server_ + QStringLiteral(": did not succeed: ") + text);
}

void TBatchRun::ended(const TCommandLine &l, const BatchOutcome &outcome)
{
    const bool done = outcome.result == BatchOutcome::Done;
    QString text = server_ + QStringLiteral(" line %1: ").arg(k_) + lineText(l) +
                   (done ? QStringLiteral(": done") : QStringLiteral(": failed"));
    if (!outcome.text.isEmpty())
        text += QStringLiteral(": ") + outcome.text;
    if (done) {
        ++count_.done;
        print(stdout, text);
    } else {
        ++count_.failed;
        uspeh_ = false;
        if (l.ukaz == u"SCRIPT")
            scriptFailed_ = true;
        tell(text);
    }
}

void TBatchRun::runLine(const QString &text)
{
    // Per installation the schema names of the line become the installation's users.
    const QString line = installation_ ? zamenjave(main_, text, QStringLiteral("UKAZ")) : text;
    TCommandLine l = splitCommandLine(line);
    // The loader gets its arguments as written: paths and quoted values keep their case.
    if (l.ukaz == u"IMPORT")
        l = splitCommandLine(line, true);
    ++k_;
    const QString &w = l.ukaz;
    if (installation_ && notPerInstallation(w)) {
        tell(server_ + QStringLiteral(" line %1: ").arg(k_) + w +
             QStringLiteral(": not run per installation; the line does nothing"));
    } else if (dispatcherWords().contains(w)) {
        ended(l, ownLine(l));
    } else if (handlerWords().contains(w) || g_actions.contains(w)) {
        ended(l, handled(l));
    } else if (!w.isEmpty() && !startUpWords().contains(w)) {
        // A misspelt word is a step of the upgrade that did not happen.
        ended(l, BatchOutcome::failed(QStringLiteral("no such command word")));
    }
}

BatchOutcome TBatchRun::ownLine(const TCommandLine &l)
{
    const QString &w = l.ukaz;
    if (w == u"LARGERB")
        return largeRB(l);
    if (w == u"RESTRICTEDLOGIN")
        return restrictedLogin(l);
    if (w == u"CONNECT") {
        // The first two lines' CONNECT is the run's own logon.
        if (k_ > 2)
            return installation_ ? connectInstallationLine(l) : connectLine(l);
        return BatchOutcome::done(QStringLiteral("logged on as ") + main_.connUser + u'@' + main_.connServer);
    }
    if (w == u"OWNER") {
        main_.currOwner = l.p1;
        return BatchOutcome::done(QStringLiteral("owner ") + l.p1);
    }
    if (w == u"LASTVERSIONCHECK")
        return lastVersionCheck(l);
    return import(l);
}

BatchOutcome TBatchRun::handled(const TCommandLine &l)
{
    const auto action = g_actions.constFind(l.ukaz);
    if (action == g_actions.constEnd() || !action->run)
        return BatchOutcome::failed(QStringLiteral("not available"));
    return action->run(main_, l);
}

void TBatchRun::switchLargeRB()
{
    main_.mmActivateLargeRBClick();
    // On Oracle the switch is data definition, which commits the session's work.
    if (main_.osOracle->isConnected() && main_.osOracle->inTransaction())
        main_.osOracle->commit();
}

BatchOutcome TBatchRun::largeRB(const TCommandLine &l)
{
    if (!l.p2.isEmpty())
        main_.currLargeRBName = l.p2;
    QAction *item = main_.menuAction(QStringLiteral("mmActivateLargeRB"));
    if (l.p1 == u"OFF") {
        item->setChecked(true);
        main_.currLargeRB = QStringLiteral("N");
    } else {
        item->setChecked(false);
        main_.currLargeRB = QStringLiteral("D");
    }
    switchLargeRB();
    // Checked: the segment is online; the logon that did it can bring it back when the run's
    // session is gone.
    if (item->isChecked())
        largeRBLogon_ = TRunLogon::of(*main_.osOracle);
    else
        largeRBLogon_.reset();
    return BatchOutcome::done(main_.currLargeRBName +
                              (l.p1 == u"OFF" ? QStringLiteral(" OFFLINE") : QStringLiteral(" ONLINE")));
}

BatchOutcome TBatchRun::restrictedLogin(const TCommandLine &l)
{
    main_.setRestrictedSession(l.p1);
    if (l.p1 != u"ENABLE" || l.p2 != u"STOP")
        return BatchOutcome::done();
    for (;;) {
        const QString list = main_.listUnrestrictedSessions(QStringLiteral("K"));
        if (list.isEmpty())
            return BatchOutcome::done(QStringLiteral("no other sessions"));
        if (ShowMessageDialog(restrictedText(main_) + QStringLiteral("\r\n\r\n") + list, mtWarning, mbYes | mbNo) ==
            mrYes) {
            main_.setRestrictedSession(QStringLiteral("DISABLE"));
            stop_ = true;
            // The lines after it did not run.
            return BatchOutcome::failed(QStringLiteral("sessions without the restricted-session right remain; the "
                                                       "restricted session is off again and the list ends"));
        }
        if (!alive())
            return BatchOutcome::failed(QStringLiteral("the program ends"));
    }
}

BatchOutcome TBatchRun::connectLine(const TCommandLine &l)
{
    if (l.p3 == u"TAVRAUDT" && main_.osOracle->isConnected()) {
        QString num;
        try {
            TOracleQuery q(main_.osOracle);
            q.setSql(QStringLiteral(
                "SELECT SUM(NUM) NUM FROM (SELECT COUNT(*) AS NUM FROM DBA_DB_LINKS WHERE owner = 'TAVN' AND "
                "DB_LINK = 'TAVRAUDT' UNION ALL SELECT COUNT(*) AS NUM FROM tavn.audit_params WHERE dblink_n IS "
                "NOT NULL)"));
            q.execute();
            num = q.field(QStringLiteral("NUM"));
        } catch (const std::exception &e) {
            tell(QString::fromStdString(e.what()));
            num.clear();
        }
        if (num != u"2") {
            terminated_ = true;
            QMetaObject::invokeMethod(qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
            return BatchOutcome::failed(QStringLiteral("the audit database link is not set up; the program ends"));
        }
        main_.connServer = QStringLiteral("TAVRAUDT");
    }
    if (!l.p1.isEmpty())
        main_.connUser = l.p1;
    applyPasswordWord(main_, l.p2, main_.bSaveLoginData, main_.bUseLoginData);
    return logonOutcome();
}

BatchOutcome TBatchRun::logonOutcome()
{
    main_.pAutoG = true;
    logon();
    if (!alive())
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    if (!main_.osOracle->isConnected())
        return BatchOutcome::failed(QStringLiteral("logon as ") + main_.connUser + u'@' + main_.connServer +
                                    QStringLiteral(" failed"));
    return BatchOutcome::done(QStringLiteral("logged on as ") + main_.connUser + u'@' + main_.connServer);
}

BatchOutcome TBatchRun::lastVersionCheck(const TCommandLine &l)
{
    if (main_.lastVersionRan(l.p1 + u','))
        return BatchOutcome::done(QStringLiteral("a script of the list has run"));
    // The upgrade did not happen: the list ends and the run fails.
    const QString path = win::localPath(QStringLiteral("c:\\prenos\\tavr_sql.err"));
    win::ensureParentFolder(path);
    win::writeTextFile(path, l.p1 + QStringLiteral("\r\n"), win::TextEncoding::Utf8);
    stop_ = true;
    return BatchOutcome::failed(QStringLiteral("none of them has run; written to ") + path +
                                QStringLiteral("; the list ends"));
}

BatchOutcome TBatchRun::import(const TCommandLine &l)
{
    // The password of USERID=user/password@alias goes to the loader's standard input, never
    // onto its command line, where every user of the machine could read it.
    QString arguments = l.p1;
    QByteArray password;
    const QRegularExpressionMatch m = loaderUserId().match(arguments);
    if (m.hasMatch()) {
        password = m.captured(2).toUtf8() + '\n';
        arguments.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
    }
    const QString command = main_.currLoader + u' ' + arguments;
    const int code = runProcessAndWait(command, password);
    if (code == 0)
        return BatchOutcome::done(QStringLiteral("the loader returned 0"));
    ShowMessageDialog(QStringLiteral("NAPAČEN LOAD UKAZ: ") + command, mtError, mbOK);
    return BatchOutcome::failed(QStringLiteral("the loader returned %1").arg(code));
}

namespace {

// How often a closing that a working window holds up is tried again.
const int kRetryClosing = 100;

// The closing timer: it closes the main form once no window the run started is working, and
// tries again at its next tick while the form refuses to close.
void closeWhenIdle(TfmMain &main, int interval)
{
    QObject::disconnect(main.tiCloseForm, &QTimer::timeout, &main, nullptr);
    QObject::connect(main.tiCloseForm, &QTimer::timeout, &main, [&main] {
        if (batchWindowsWorking())
            return;
        main.tiCloseForm->stop();
        if (!main.close())
            main.tiCloseForm->start(kRetryClosing);
    });
    main.tiCloseForm->start(interval);
}

} // namespace

void IzvediCeloSkripto(TfmMain &main)
{
    QPointer<TfmMain> self(&main);
    g_requested = true;
    g_succeeded = false;
    g_dispatched = true;
    bool succeeded = false;
    const bool perInstallation = main.currMoreInstall && g_perInstallation;
    if (g_fileMissing) {
        tell(g_fileError);
    } else if (!main.osOracle->isConnected()) {
        tell(main.connServer + QStringLiteral(": not logged on: no line runs"));
    } else {
        try {
            g_passesRunning = true;
            const auto running = qScopeGuard([] { g_passesRunning = false; });
            if (perInstallation) {
                succeeded = g_perInstallation(main);
            } else {
                TBatchRun run(main);
                succeeded = run.run();
            }
        } catch (const EOracleError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
        } catch (const std::exception &e) {
            ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
        }
    }
    g_succeeded = succeeded;
    if (!self || main.terminating())
        return;
    // The run per installation leaves the program open for a person to look at.
    if (perInstallation && !batchUnattended())
        return;
    if (batchUnattended())
        // Nobody looks at an unattended run: the program ends with its status as soon as no
        // window of the run is working.
        closeWhenIdle(main, kRetryClosing);
    else if (succeeded)
        closeWhenIdle(main, main.tiCloseForm->interval());
}
