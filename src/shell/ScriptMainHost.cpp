#include "shell/ScriptMainHost.h"

#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/ScriptLoader.h"
#include "shell/ScriptRunner.h"
#include "shell/WindowRegistry.h"
#include "shell/batch.h"
#include "shell/execScr.h"
#include "shell/tabUtil.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace {

class ScriptHostHolder : public QObject {
public:
    explicit ScriptHostHolder(TfmMain *main) : QObject(main), host(main)
    {
        setObjectName(QStringLiteral("mainScriptHost"));
    }
    TMainScriptHost host;
};

// The counts of a script's rows as a SCRIPT line reports them, and its failed rows.
QString tallyText(const ScriptTally &t)
{
    QString text = QStringLiteral("rows %1 run, %2 tolerated, %3 failed, %4 left")
                       .arg(t.run)
                       .arg(t.tolerated)
                       .arg(t.failed)
                       .arg(t.left);
    if (!t.failures.isEmpty())
        text += QStringLiteral("; ") + t.failures.join(QStringLiteral("; "));
    return text;
}

// The batch action SCRIPT (name, folder): puts the script file into the table when the script
// has no rows of the logged-on user yet, runs its rows in the script window, and succeeds when
// no row is left to run and none failed. A script without rows and without its file fails at
// once: nothing is stored or recorded. Per installation a script already loaded for the user
// runs only when rows of it are left to run. Another session that loads or runs the script
// fails the line after a while, naming that session.
BatchOutcome scriptAction(TfmMain &main, const TCommandLine &l)
{
    const QString owner = main.connUser.toUpper();
    ScriptRunner runner(*main.osOracle, main);
    runner.setOwnerColumns(ScriptLoader::hasOwnerDateColumns(*main.osOracle));
    ScriptFilter stored;
    stored.script = l.p1;
    stored.owner = owner;
    const int storedRows = runner.countRows(stored);
    if (main.currMoreInstall && storedRows > 0) {
        const ScriptTally loaded = runner.tally(l.p1, owner);
        if (loaded.left == 0)
            return BatchOutcome::done(tallyText(loaded) + QStringLiteral("; already loaded for ") + owner +
                                      QStringLiteral(": not run again"));
    }
    if (storedRows == 0) {
        const QString file = l.p2 + u'\\' + l.p1 + QStringLiteral(".sql");
        const QString path = win::localPath(file);
        if (l.p1.isEmpty() || l.p2.isEmpty() || !QFileInfo(path).isFile())
            return BatchOutcome::failed(QStringLiteral("the script has no rows and its file %1 (%2) does not "
                                                       "exist; nothing is stored")
                                            .arg(file, path));
    }
    auto *w = qobject_cast<TfmScript *>(windowregistry::create(QStringLiteral("TfmScript"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the script window is not available"));
    fmScript = w;
    w->spOpenFileClick();
    w->edSkripta->setText(l.p1);
    w->cbAllScripts->setEditText(l.p1);
    main.currentScript = l.p1;
    w->edDir->setText(l.p2);
    w->p_auto = true;
    main.pExecuteScriptNapaka = false;
    QPointer<TfmScript> window(w);
    QString refusal;
    if (!runBatchWindow(
            main, w,
            [window, &refusal] {
                window->FormActivate();
                refusal = window->lockRefusal();
            },
            // Unattended, the window closes as soon as its run is over.
            [window] { return !window->threadNadaljuj(); }))
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    if (!refusal.isEmpty())
        return BatchOutcome::failed(refusal);
    const ScriptTally tally = runner.tally(l.p1, owner);
    const QString text = tallyText(tally);
    if (!tally.complete())
        return BatchOutcome::failed(text);
    // The window found rows of other owners and stored none of the user's: nothing ran for him.
    if (runner.countRows(stored) == 0)
        return BatchOutcome::failed(text + QStringLiteral("; no row of the script belongs to ") + owner);
    if (main.pExecuteScriptNapaka)
        return BatchOutcome::failed(text + QStringLiteral("; the script was not loaded or did not run"));
    return BatchOutcome::done(text);
}

} // namespace

TOracleSession &TMainScriptHost::session()
{
    return *main_->osOracle;
}

MainSettings &TMainScriptHost::settings()
{
    return *main_;
}

QString TMainScriptHost::hostAudit() const
{
    return main_->p_hostAudit;
}

QString TMainScriptHost::venPodpicje(const QString &niz) const
{
    return TfmMain::f_venPodpicje(niz);
}

bool TMainScriptHost::aliJeVecInstacijNaTrenutniInstanci(const QString &instanca)
{
    return main_->aliJeVecInstacijNaTrenutniInstanci(instanca);
}

void TMainScriptHost::setExecuteScriptNapaka(bool napaka)
{
    main_->pExecuteScriptNapaka = napaka;
}

bool TMainScriptHost::executeScriptNapaka() const
{
    return main_->pExecuteScriptNapaka;
}

void TMainScriptHost::mmActivateLargeRBClick()
{
    main_->mmActivateLargeRBClick();
}

bool TMainScriptHost::largeRBOnline() const
{
    return main_->largeRBOnline();
}

void TMainScriptHost::showInvalidObjects()
{
    main_->openWindow(QStringLiteral("TfmErrors"));
}

IScriptHost *mainScriptHost(TfmMain *main)
{
    auto *holder = main->findChild<ScriptHostHolder *>(QStringLiteral("mainScriptHost"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new ScriptHostHolder(main);
    return &holder->host;
}

void registerScriptWindows()
{
    windowregistry::registerWindow(QStringLiteral("TfmScript"), [](TfmMain *main) -> QWidget * {
        auto *w = new TfmScript(*mainScriptHost(main), main);
        w->p_auto = false;
        return w;
    });
    windowregistry::registerWindow(QStringLiteral("TfmtableUtil"), [](TfmMain *main) -> QWidget * {
        auto *w = new TfmtableUtil(*main->osOracle, *main, main);
        fmtableUtil = w;
        return w;
    });
    registerBatchAction(QStringLiteral("SCRIPT"), {scriptAction, {}});
}
