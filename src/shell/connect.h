#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TOracleSession;

// The logon dialog: logs a session on with a user, a password and a net service alias
// (optionally as SYSDBA) and checks that the user may use the tools. The main form opens
// it for its shared session, a worksheet for its own one. Freed when closed.
class TfmConnect : public QDialog {
    Q_OBJECT
public:
    explicit TfmConnect(QWidget *parent = nullptr);

    QLineEdit *edUser = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *cbDatabases = nullptr;
    QPushButton *btConnect = nullptr;
    QPushButton *btExit = nullptr;
    QCheckBox *cbConnect = nullptr;
    QCheckBox *cbSysdba = nullptr;
    QLabel *laUser = nullptr;
    QLabel *laPassword = nullptr;
    QLabel *laDatabase = nullptr;
    QTimer *tiAuto = nullptr;

    // The session to log on and the form that opened the dialog.
    TOracleSession *doaOracle = nullptr;
    QPointer<QWidget> connForm;

    bool aiSaveLoginData() const { return FSaveLoginData; }
    void setAiSaveLoginData(bool on) { FSaveLoginData = on; }
    QString napakaConn() const { return napakaConn_; }

    // Fills user, password and the alias list from the main form.
    void FormActivate();
    // Logs on and checks the rights; closes the dialog when the logon stands.
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

    // The fourteen schema names that need no entry in the user table.
    static bool isExemptUser(const QString &user);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool isMainSession() const;
    QString napakaConn_;
    bool FSaveLoginData = false;
    bool prefilled_ = false;
};

extern QPointer<TfmConnect> fmConnect;
