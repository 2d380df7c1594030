#pragma once

#include "shell/ToolHost.h"

class TfmMain;

// The main form as the version check and grant windows use it.
class TMainToolHost : public IToolHost {
public:
    explicit TMainToolHost(TfmMain *main) : main_(main) {}
    TOracleSession *mainSession() override;
    MainSettings &mainSettings() override;
    void setVersionOK() override;
    QString startText() const override;
    QString exitText() const override;
    void showError(const std::exception &e) override;

private:
    TfmMain *main_;
};

// The one host of a main form (kept with it).
IToolHost *mainToolHost(TfmMain *main);

// Registers the factories of TfmCheckVersion and TfmGrantAll, which the main form's menus,
// toolbar and batch actions open (at start-up, with the other windows of the program), and
// the batch actions VERSION and GRANT.
void registerVersionAndGrantWindows();
