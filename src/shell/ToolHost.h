#pragma once

#include "platform/ora/OracleError.h"
#include "shell/MainSettings.h"

#include <QString>
#include <exception>
#include <functional>

class TOracleSession;

// What the version check and the grant windows need of the main form: its session, its
// settings, the batch result VersionOK, its button texts and the application's error
// handler. The main form implements it; tests give a plain object.
class IToolHost {
public:
    virtual ~IToolHost() = default;
    // The main session (osOracle).
    virtual TOracleSession *mainSession() = 0;
    virtual MainSettings &mainSettings() = 0;
    // VersionOK := True (a batch comparison found no difference).
    virtual void setVersionOK() = 0;
    // The main form's texts for Start and Exit (nizStart, nizExit).
    virtual QString startText() const = 0;
    virtual QString exitText() const = 0;
    // Shows an error as the application's error handler does.
    virtual void showError(const std::exception &e) = 0;
    // Runs the action; an Oracle error it throws is shown. False when it threw one.
    bool runShowingErrors(const std::function<void()> &action)
    {
        try {
            action();
            return true;
        } catch (const EOracleError &e) {
            showError(e);
            return false;
        }
    }
};
