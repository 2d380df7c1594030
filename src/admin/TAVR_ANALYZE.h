#pragma once

#include "admin/ToolJobsWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class TToolJobPanel;

// "Analyze": starts and stops the analyze job, which gathers the statistics of the owners'
// tables every night. Each menu command creates one; closing only hides it.
class TfmAly : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmAly(IToolHost *host, QWidget *parent = nullptr);

    TToolJobsWork work;
    TToolJobRow jobRow;
    TToolJobPanel *paJob;

    void btStartClick();
    void btStopClick();
    // Reopens the job row.
    void RefreshJob();

private:
    void setLanguage(bool slovenian);

    IToolHost *host_;
    QString nizStartGrant, nizStartError, nizKillUser, nizKillMess, nizKillYes, nizKillNo;
};
