#pragma once

#include "platform/ora/OracleSession.h"
#include "shell/ToolHost.h"

#include <QStringList>

// The main form as the version check and grant windows see it, for tests.
struct ToolHostStub : IToolHost {
    TOracleSession *session = nullptr;
    MainSettings settings;
    bool versionOK = false;
    QStringList errors;

    TOracleSession *mainSession() override { return session; }
    MainSettings &mainSettings() override { return settings; }
    void setVersionOK() override { versionOK = true; }
    QString startText() const override { return QStringLiteral("Začni"); }
    QString exitText() const override { return QStringLiteral("Izhod"); }
    void showError(const std::exception &e) override { errors << QString::fromUtf8(e.what()); }
};
