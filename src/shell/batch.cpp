#include "shell/batch.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/IExec.h"
#include "shell/ScriptRunner.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/allGrant.h"
#include "shell/checkVer.h"
#include "shell/execScr.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

QStringList g_arguments;
IBatchActions *g_actions = nullptr;
PerInstallationRun g_perInstallation;
bool g_requested = false;    // a command line was given
bool g_succeeded = false;    // the run succeeded
bool g_fileMissing = false;  // the command file named by the arguments could not be read
QString g_fileError;

const int kMaxServers = 20;

QString arg(const QStringList &args, int i)
{
    return i < args.size() ? args[i] : QString();
}

// Writes one line of the run's outcome to standard error.
void tell(const QString &text)
{
    const QByteArray bytes = (QStringLiteral("Tavr_sql: ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString lineText(const TCommandLine &l)
{
    QString s = l.ukaz;
    for (const QString *p : {&l.p1, &l.p2, &l.p3})
        if (!p->isEmpty())
            s += u' ' + *p;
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

// ---- Command lines ------------------------------------------------------------------------

bool vzemiEnParameter(QString &rest, QString &parameter)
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
    parameter = text.left(end).trimmed().toUpper();
    QString after = text.mid(end + 1);
    qsizetype i = 0;
    while (i < after.size() && after[i] == u' ')
        ++i;
    rest = after.mid(i);
    return !rest.isEmpty();
}

TCommandLine splitCommandLine(const QString &line)
{
    TCommandLine result;
    const QString text = line + u' ';
    const qsizetype blank = text.indexOf(u' ');
    result.ukaz = text.left(blank).trimmed().toUpper();
    QString rest = text.mid(blank + 1);
    if (vzemiEnParameter(rest, result.p1) && vzemiEnParameter(rest, result.p2))
        vzemiEnParameter(rest, result.p3);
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
    const qsizetype slash = path.lastIndexOf(u'\\');
    folder = slash < 0 ? QStringLiteral("a:\\") : path.left(slash + 1);
    QString name = folder + prefix + main.GetParam107(QStringLiteral("aiOrganizationBPI"));
    if (prefix == u"DF")
        name += QStringLiteral("!.txt");
    return name;
}

void setPerInstallationRun(PerInstallationRun run)
{
    g_perInstallation = std::move(run);
}

void setBatchActions(IBatchActions *actions)
{
    g_actions = actions;
}

IBatchActions *batchActions()
{
    return g_actions;
}

bool batchUnattended()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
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
    g_fileError.clear();
}

namespace {

// One run of the dispatcher over the servers and the lines.
class TBatchRun {
public:
    explicit TBatchRun(TfmMain &main) : main_(main), self_(&main) {}

    // Runs every pass; true when the run succeeded.
    bool run();

private:
    bool alive() const { return self_ && !main_.terminating(); }
    void fail(const QString &text)
    {
        tell(text);
        uspeh_ = false;
    }
    void runLine(const QString &text);
    void largeRB(const TCommandLine &l);
    void switchLargeRB();
    void restrictedLogin(const TCommandLine &l);
    void connectLine(const TCommandLine &l);
    void script(const TCommandLine &l);
    void grant(const TCommandLine &l);
    void lastVersionCheck(const TCommandLine &l);
    void import(const TCommandLine &l);
    void version(const TCommandLine &l);
    void laterAction(const TCommandLine &l);
    void logon();

    TfmMain &main_;
    QPointer<TfmMain> self_;
    bool stop_ = false;          // the pass's list ends
    bool uspeh_ = false;         // the pass succeeded so far
    bool loaderFailed_ = false;  // the last IMPORT of the pass failed
    bool terminated_ = false;    // the program ends at once
    int k_ = 0;
};

void TBatchRun::logon()
{
    // Without a display nobody can press Connect: every logon of the run is automatic.
    if (batchUnattended())
        main_.pAutoG = true;
    main_.tbConnectClick();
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
    bool succeeded = false;
    for (int pass = 0; pass < passes; ++pass) {
        stop_ = false;
        if (!servers.isEmpty()) {
            main_.connServer = servers[pass];
            main_.osOracle->logOff();
        }
        uspeh_ = false;
        if (main_.currMinimizedMain == u"D")
            main_.setCompactWindow(true);
        if (!main_.osOracle->isConnected())
            logon();
        if (!alive())
            return false;
        main_.meVhodParam->clear();
        loaderFailed_ = false;
        k_ = 0;
        const bool connected = main_.osOracle->isConnected();
        if (!connected) {
            tell(QStringLiteral("Logon to ") + main_.connServer + QStringLiteral(" failed: no line runs"));
        } else if (main_.declRunParam) {
            QStringList lines;
            QString error;
            if (main_.runParamType.startsWith(u'@')) {
                if (!readCommandFile(main_.runParamType, lines, error)) {
                    tell(error);
                    lines.clear();
                }
            } else {
                lines << main_.runParamType + u' ' + main_.runParamValue1 + u' ' + main_.runParamValue2 + u' ' +
                             main_.runParamValue3;
            }
            main_.meVhodParam->setPlainText(lines.join(u'\n'));
            uspeh_ = !lines.isEmpty();
            for (const QString &line : lines) {
                runLine(line);
                if (terminated_ || !alive())
                    return false;
                if (stop_)
                    break;
            }
        }
        if (main_.currLargeRB == u"D") {
            main_.currLargeRB = QStringLiteral("N");
            main_.menuAction(QStringLiteral("mmActivateLargeRB"))->setChecked(true);
            switchLargeRB();
        }
        if (pass == passes - 1)
            succeeded = connected && uspeh_ && !loaderFailed_;
        if (!uspeh_)
            tell(QStringLiteral("The run on ") + main_.connServer + QStringLiteral(" did not succeed"));
        else if (loaderFailed_)
            tell(QStringLiteral("The last IMPORT on ") + main_.connServer + QStringLiteral(" failed"));
    }
    return succeeded;
}

void TBatchRun::runLine(const QString &text)
{
    const TCommandLine l = splitCommandLine(text);
    ++k_;
    const QString &w = l.ukaz;
    if (w == u"LARGERB")
        largeRB(l);
    else if (w == u"RESTRICTEDLOGIN")
        restrictedLogin(l);
    else if (w == u"CONNECT") {
        if (k_ > 2)
            connectLine(l);
    } else if (w == u"OWNER")
        main_.currOwner = l.p1;
    else if (w == u"SCRIPT")
        script(l);
    else if (w == u"GRANT")
        grant(l);
    else if (w == u"COMPARE" || w == u"CHECK_TABLES" || w == u"SISTEM" || w == u"IZVEDISQL" || w == u"REFRESH" ||
             w == u"ERRORS" || w == u"SHOWLOG")
        laterAction(l);
    else if (w == u"LASTVERSIONCHECK")
        lastVersionCheck(l);
    else if (w == u"IMPORT")
        import(l);
    else if (w == u"VERSION")
        version(l);
}

void TBatchRun::switchLargeRB()
{
    main_.mmActivateLargeRBClick();
    // On Oracle the switch is data definition, which commits the session's work.
    if (main_.osOracle->isConnected() && main_.osOracle->inTransaction())
        main_.osOracle->commit();
}

void TBatchRun::largeRB(const TCommandLine &l)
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
}

void TBatchRun::restrictedLogin(const TCommandLine &l)
{
    main_.setRestrictedSession(l.p1);
    if (l.p1 != u"ENABLE" || l.p2 != u"STOP")
        return;
    for (;;) {
        const QString list = main_.listUnrestrictedSessions(QStringLiteral("K"));
        if (list.isEmpty())
            return;
        if (ShowMessageDialog(restrictedText(main_) + QStringLiteral("\r\n\r\n") + list, mtWarning, mbYes | mbNo) ==
            mrYes) {
            main_.setRestrictedSession(QStringLiteral("DISABLE"));
            stop_ = true;
            tell(QStringLiteral("RESTRICTEDLOGIN: sessions without the restricted-session right remain; the list "
                                "stops"));
            return;
        }
        if (!alive())
            return;
    }
}

void TBatchRun::connectLine(const TCommandLine &l)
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
            tell(QStringLiteral("CONNECT TAVRAUDT: the audit database link is not set up; the program ends"));
            terminated_ = true;
            QMetaObject::invokeMethod(qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
            return;
        }
        main_.connServer = QStringLiteral("TAVRAUDT");
    }
    if (!l.p1.isEmpty())
        main_.connUser = l.p1;
    applyPasswordWord(main_, l.p2, main_.bSaveLoginData, main_.bUseLoginData);
    main_.pAutoG = true;
    logon();
    if (alive() && !main_.osOracle->isConnected())
        fail(QStringLiteral("CONNECT ") + main_.connUser + u'@' + main_.connServer + QStringLiteral(": logon failed"));
}

namespace {

// Runs a batch-driven window modally. Without a display its activation runs at once, and a
// window that would stay open waiting for a person is closed instead.
void runBatchWindow(QDialog *w, const std::function<void()> &activate, const std::function<bool()> &closesItself)
{
    QPointer<QDialog> window(w);
    if (batchUnattended()) {
        activate();
        if (!window)
            return;
        if (closesItself()) {
            window->exec();
        } else {
            window->close();
            if (window)
                delete window.data();
        }
        return;
    }
    window->exec();
}

} // namespace

void TBatchRun::script(const TCommandLine &l)
{
    auto *w = qobject_cast<TfmScript *>(windowregistry::create(QStringLiteral("TfmScript"), &main_));
    if (!w) {
        fail(QStringLiteral("SCRIPT: the script window is not available"));
        return;
    }
    fmScript = w;
    w->spOpenFileClick();
    w->edSkripta->setText(l.p1);
    w->cbAllScripts->setEditText(l.p1);
    main_.currentScript = l.p1;
    w->edDir->setText(l.p2);
    w->p_auto = true;
    main_.pExecuteScriptNapaka = false;
    QPointer<TfmScript> window(w);
    runBatchWindow(
        w, [window] { window->FormActivate(); },
        [window] { return window->tiClose->isActive() || !window->threadNadaljuj(); });
    if (!alive())
        return;
    // Rows left in error fail the run, and so does a script that could not be loaded. A failed
    // drop that the script tolerates stays in error but counts as done.
    QStringList errors;
    try {
        TOracleQuery q(main_.osOracle);
        q.setSql(QStringLiteral("select script_counter, script_err, script_cont from tavr_util.tavr_exs "
                                "where script_name=:ime and script_stat='E' order by script_counter"));
        q.declareVariable(QStringLiteral("ime"), otString);
        q.setVariable(QStringLiteral("ime"), l.p1);
        q.execute();
        for (; !q.eof(); q.next()) {
            if (ScriptRunner::DopustnaNapaka(q.field(2)))
                continue;
            errors << QStringLiteral("SCRIPT ") + l.p1 + QStringLiteral(": row ") + q.field(0) +
                          QStringLiteral(" in error: ") + q.field(1);
        }
    } catch (const std::exception &e) {
        errors << QStringLiteral("SCRIPT ") + l.p1 + QStringLiteral(": ") + QString::fromStdString(e.what());
    }
    for (const QString &e : errors)
        fail(e);
    if (errors.isEmpty() && main_.pExecuteScriptNapaka)
        fail(QStringLiteral("SCRIPT ") + l.p1 + QStringLiteral(": the script was not loaded or did not run"));
}

void TBatchRun::grant(const TCommandLine &l)
{
    auto *w = qobject_cast<TfmGrantAll *>(windowregistry::create(QStringLiteral("TfmGrantAll"), &main_));
    if (!w) {
        fail(QStringLiteral("GRANT: the grant window is not available"));
        return;
    }
    fmGrantAll = w;
    w->edFilter->setText(QStringLiteral("%"));
    w->rbGrant->setChecked(true);
    w->edOwner->setText(l.p1);
    w->edUporabnik->setText(l.p2);
    w->pAuto = true;
    bool finished = false, ok = false;
    QStringList failed;
    QObject::connect(w, &TfmGrantAll::grantsFinished, w, [&, w](bool result) {
        finished = true;
        ok = result;
        failed = w->failedNames;
    });
    w->exec();
    if (!finished)
        fail(QStringLiteral("GRANT ") + l.p1 + u' ' + l.p2 + QStringLiteral(": the grants did not run"));
    else if (!ok)
        fail(QStringLiteral("GRANT ") + l.p1 + u' ' + l.p2 + QStringLiteral(": failed on ") +
             (failed.isEmpty() ? QStringLiteral("the owner or grantee") : failed.join(QStringLiteral(", "))));
}

void TBatchRun::lastVersionCheck(const TCommandLine &l)
{
    if (main_.lastVersionRan(l.p1 + u','))
        return;
    loaderFailed_ = false;
    uspeh_ = true;
    const QString path = win::localPath(QStringLiteral("c:\\prenos\\tavr_sql.err"));
    win::ensureParentFolder(path);
    win::writeTextFile(path, l.p1 + QStringLiteral("\r\n"), win::TextEncoding::Utf8);
    tell(QStringLiteral("LASTVERSIONCHECK: none of ") + l.p1 + QStringLiteral(" has run; written to ") + path);
    stop_ = true;
}

void TBatchRun::import(const TCommandLine &l)
{
    const QString command = main_.currLoader + u' ' + l.p1;
    const int code = runProcessAndWait(command);
    loaderFailed_ = code != 0;
    if (loaderFailed_) {
        tell(QStringLiteral("IMPORT: the loader returned %1").arg(code));
        ShowMessageDialog(QStringLiteral("NAPAČEN LOAD UKAZ: ") + command, mtError, mbOK);
    }
}

void TBatchRun::version(const TCommandLine &l)
{
    main_.VersionOK = false;
    auto *w = qobject_cast<TfmCheckVersion *>(windowregistry::create(QStringLiteral("TfmCheckVersion"), &main_));
    if (!w) {
        fail(QStringLiteral("VERSION: the version check window is not available"));
        return;
    }
    fmCheckVersion = w;
    w->pFile = l.p1 + QStringLiteral(".VER");
    w->pUser = l.p2;
    w->pObjects = l.p3.isEmpty() ? QStringLiteral("ALL") : l.p3;
    w->pAuto = true;
    QPointer<TfmCheckVersion> window(w);
    runBatchWindow(
        w, [window] { window->FormActivate(); }, [window] { return window->tiEnd->isActive(); });
    if (!alive())
        return;
    if (main_.VersionOK) {
        const QString ver = win::localPath(l.p1 + QStringLiteral(".VER"));
        const QString cop = win::localPath(l.p1 + QStringLiteral(".COP"));
        QFile::remove(cop);
        if (!QFile::rename(ver, cop))
            throw win::FileError(QStringLiteral("Cannot rename ") + ver + QStringLiteral(" to ") + cop);
    } else {
        fail(QStringLiteral("VERSION ") + l.p1 + QStringLiteral(": the versions do not agree"));
    }
}

void TBatchRun::laterAction(const TCommandLine &l)
{
    IBatchActions::Result result = IBatchActions::NotAvailable;
    if (g_actions)
        result = g_actions->run(main_, l);
    if (result == IBatchActions::NotAvailable)
        fail(lineText(l) + QStringLiteral(": not available"));
    else if (result == IBatchActions::Failed)
        fail(lineText(l) + QStringLiteral(": failed"));
}

} // namespace

void IzvediCeloSkripto(TfmMain &main)
{
    QPointer<TfmMain> self(&main);
    g_requested = true;
    g_succeeded = false;
    bool succeeded = false;
    if (main.currMoreInstall && g_perInstallation) {
        // The per-installation run leaves the program open.
        g_perInstallation(main);
        return;
    }
    if (g_fileMissing) {
        tell(g_fileError);
    } else if (!main.osOracle->isConnected()) {
        tell(QStringLiteral("Logon failed: no line runs"));
    } else {
        try {
            TBatchRun run(main);
            succeeded = run.run();
        } catch (const EOracleError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
        } catch (const std::exception &e) {
            ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
        }
    }
    g_succeeded = succeeded;
    if (!self || main.terminating())
        return;
    if (succeeded) {
        // The closing timer: it waits while a window the run started is still working.
        QObject::disconnect(main.tiCloseForm, &QTimer::timeout, &main, nullptr);
        QObject::connect(main.tiCloseForm, &QTimer::timeout, &main, [&main] {
            if (g_actions && g_actions->windowsWorking())
                return;
            main.tiCloseForm->stop();
            main.close();
        });
        main.tiCloseForm->start();
    } else if (batchUnattended()) {
        // Nobody can look at a run that failed: the program ends with its status.
        QMetaObject::invokeMethod(&main, &QWidget::close, Qt::QueuedConnection);
    }
}
