#pragma once
#include "shell/ScriptHost.h"

class TfmMain;

// The script window's host on the main form: its shared session, its settings, the audit
// probe's result, the batch result pExecuteScriptNapaka and its services.
class TMainScriptHost : public IScriptHost {
public:
    explicit TMainScriptHost(TfmMain *main) : main_(main) {}
    TOracleSession &session() override;
    MainSettings &settings() override;
    QString hostAudit() const override;
    QString venPodpicje(const QString &niz) const override;
    bool aliJeVecInstacijNaTrenutniInstanci(const QString &instanca) override;
    void setExecuteScriptNapaka(bool napaka) override;
    bool executeScriptNapaka() const override;
    void mmActivateLargeRBClick() override;
    bool largeRBOnline() const override;
    void showInvalidObjects() override;

private:
    TfmMain *main_;
};

// The host of a main form, kept as long as the form lives.
IScriptHost *mainScriptHost(TfmMain *main);

// Registers the script window ("TfmScript", modeless, automation off) and the table
// utilities ("TfmtableUtil") with the window registry, and the batch action SCRIPT.
void registerScriptWindows();
