#pragma once

#include "shell/ToolWindow.h"
#include "shell/allGrantWork.h"

#include <QStringList>

class IToolHost;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// Grants or revokes rights on every object of one owner whose name and type match, and
// lists the objects for which the statement failed. Opened from the menu, a project, or the
// batch action GRANT (modal, pAuto set: one run, then it closes); it frees itself when closed.
class TfmGrantAll : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmGrantAll(IToolHost *host, QWidget *parent = nullptr);
    ~TfmGrantAll() override;

    // Unattended run: the activation starts tiAuto, whose tick runs Start and closes.
    bool pAuto = false;
    // Of the last run: every statement succeeded, and the objects that failed (all of them;
    // the memo shows the first ones when the list is long).
    bool grantOK = false;
    QStringList failedNames;

    QLineEdit *edOwner = nullptr;
    QLineEdit *edFilter = nullptr;
    QLineEdit *edTip = nullptr;
    QLineEdit *edPravice = nullptr;
    QLineEdit *edUporabnik = nullptr;
    QRadioButton *rbGrant = nullptr;
    QRadioButton *rbRevoke = nullptr;
    QLabel *laAction = nullptr;
    QPlainTextEdit *meError = nullptr;
    QPushButton *btGrantee = nullptr;
    QPushButton *btExit = nullptr;
    QTimer *tiAuto = nullptr;

    TGrantAll work;

    // Names shown in the memo before the list is cut.
    static constexpr int kShownNames = 500;
    static constexpr int kHeight = 252;
    static constexpr int kHeightErrors = 520;

    // The moment the window is activated.
    void FormActivate();
    // "Start".
    void btGranteeClick();
    void tiAutoTimer();

signals:
    // After each run: whether every grant or revoke succeeded.
    void grantsFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLanguageTexts();
    void showErrors(const QString &text);

    IToolHost *host_;
    bool slo_ = false;
    QLabel *laOwner_ = nullptr;
    QLabel *laFilter_ = nullptr;
    QLabel *laTip_ = nullptr;
    QLabel *laPravice_ = nullptr;
    QLabel *laUporabnik_ = nullptr;
};

extern TfmGrantAll *fmGrantAll;
