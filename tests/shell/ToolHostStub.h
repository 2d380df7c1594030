#pragma once

#include "platform/ora/OracleSession.h"
#include "shell/ToolHost.h"

#include <QGuiApplication>
#include <QStringList>

// The main form as the version check and grant windows see it, for tests.
struct ToolHostStub : IToolHost {
    TOracleSession *session = nullptr;
    MainSettings settings;
    bool versionOK = false;
    QStringList errors;
    // Errors shown while an override cursor (the wait cursor of some work) was still set.
    int errorsUnderOverrideCursor = 0;

    TOracleSession *mainSession() override { return session; }
    MainSettings &mainSettings() override { return settings; }
    void setVersionOK() override { versionOK = true; }
    QString startText() const override { return QStringLiteral("Začni"); }
    QString exitText() const override { return QStringLiteral("Izhod"); }
    void showError(const std::exception &e) override
    {
        errors << QString::fromUtf8(e.what());
        errorsUnderOverrideCursor += QGuiApplication::overrideCursor() ? 1 : 0;
    }
};
