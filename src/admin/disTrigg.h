#pragma once

#include "admin/DisabledWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGrid;
class TDBMemo;
class TOracleDataSet;

// "Disabled Triggers": the disabled (or enabled) triggers of an owner, switched on or off one
// at a time or all at once. Each menu command creates one; closing only hides it; every
// activation reads the list again.
class TfmDisTrigg : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmDisTrigg(IToolHost *host, QWidget *parent = nullptr);
    ~TfmDisTrigg() override;

    TDisabledWork work;
    TOracleDataSet *quTrigg;
    TDBGrid *dbgTrigg;
    TDBMemo *meBody;
    QLineEdit *edOwner;
    QRadioButton *rbDisabled, *rbEnabled;
    QCheckBox *cbAll, *cbShowMemo;
    QPushButton *btRefresh, *btEnable, *btDisable, *btEnd;

    void btRefreshClick();
    void btEnableClick() { switchTriggers(true); }
    void btDisableClick() { switchTriggers(false); }
    void FormActivate() { btRefreshClick(); }

protected:
    bool event(QEvent *event) override;

private:
    void setLanguage(bool slovenian);
    // The current trigger, or with "All" every listed one, on or off; a failure stops with
    // the trigger's name and the server's message.
    void switchTriggers(bool enable);

    IToolHost *host_;
    QLabel *laOwner_;
};
