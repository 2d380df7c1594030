#pragma once
#include <QString>

class TOracleSession;
struct MainSettings;

// What the script window and its work classes take from the main form: the shared session,
// the settings object, the audit probe's result and a few services. The main form
// implements it; tests implement it with what they need.
class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    // The shared session osOracle.
    virtual TOracleSession &session() = 0;
    virtual MainSettings &settings() = 0;
    // The audit-database probe's result: "Z", "L" or "N".
    virtual QString hostAudit() const = 0;
    // The final-semicolon remover of plain statements.
    virtual QString venPodpicje(const QString &niz) const = 0;
    // Whether the server hosts several installations of the business system.
    virtual bool aliJeVecInstacijNaTrenutniInstanci(const QString &instanca) = 0;
    // The batch result: a script run stopped on an error.
    virtual void setExecuteScriptNapaka(bool napaka) = 0;
    virtual bool executeScriptNapaka() const = 0;
    // The large rollback segment switch and its state.
    virtual void mmActivateLargeRBClick() {}
    virtual bool largeRBOnline() const { return false; }
    // Opens a new list of invalid objects.
    virtual void showInvalidObjects() {}
};
