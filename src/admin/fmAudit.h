#pragma once

#include "admin/AuditWork.h"
#include "admin/jobWindow.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The audit-server window: the server's job, the audited tables with their triggers, the
// counts of the audit triggers and their switching, and the parameter "Auditing". The
// job-queue path; TfmAuditOra19 is the scheduler's.
class TfmAudit : public TfmJobServer {
    Q_OBJECT
public:
    explicit TfmAudit(IToolHost *host, QWidget *parent = nullptr, bool scheduler = false);

    TAuditWork auditWork;

    QComboBox *cbAuditing = nullptr;
    QLabel *laAuditing = nullptr;
    QPushButton *btChange = nullptr;
    QPlainTextEdit *meTables = nullptr;
    QLabel *laEnabled = nullptr, *laEnabledCount = nullptr, *laDisabled = nullptr, *laDisabledCount = nullptr;
    QPushButton *btRefresh = nullptr, *btExit = nullptr, *btEnable = nullptr, *btDisable = nullptr;

    // "&Refresh": the table list.
    void btRefreshClick();
    void showTriggerCounts();
    void btEnableClick() { switchTriggers(true); }
    void btDisableClick() { switchTriggers(false); }
    void btChangeClick();

private:
    void switchTriggers(bool enable);
    void setLanguageTexts(bool slovenian);
};

// The same window on the scheduler path (release 19 and later).
class TfmAuditOra19 : public TfmAudit {
    Q_OBJECT
public:
    explicit TfmAuditOra19(IToolHost *host, QWidget *parent = nullptr) : TfmAudit(host, parent, true) {}
};
