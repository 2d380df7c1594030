#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TRfsContext;

// The logon form of the table-refresh program ("Connect"): user, password and net service
// alias of the program's session, and whether to keep them in the settings. It presses its
// logon button by itself when the password is known and the automatic logon is asked for; in a
// command-line run it never waits for a person: a logon it cannot make closes it unconnected.
class TfmConnectOn : public QDialog {
    Q_OBJECT
public:
    explicit TfmConnectOn(TRfsContext &ctx, QWidget *parent = nullptr);

    QLineEdit *edUser = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *cbDatabases = nullptr;
    QCheckBox *cbShraniNastavitev = nullptr;
    QPushButton *btConnect = nullptr;
    QPushButton *btExit = nullptr;
    QTimer *tiAuto = nullptr;

    // Fills the fields from the program's logon and the alias list, and starts the automatic logon.
    void FormActivate();
    // Puts the program's logon user, password and database and the alias list into the fields.
    void fillFields();
    // Logs the session on with the fields; on success keeps the logon and closes.
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool nobodyToAnswer() const;
    TRfsContext &ctx_;
    bool activated_ = false;
};
