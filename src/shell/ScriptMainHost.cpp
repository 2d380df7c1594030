#include "shell/ScriptMainHost.h"

#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/execScr.h"
#include "shell/tabUtil.h"

#include <QObject>

namespace {

class ScriptHostHolder : public QObject {
public:
    explicit ScriptHostHolder(TfmMain *main) : QObject(main), host(main)
    {
        setObjectName(QStringLiteral("mainScriptHost"));
    }
    TMainScriptHost host;
};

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
}
