#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class TOracleSession;

// Shown while the user-interface thread waits for a session whose statement another window
// runs on a worker: says that the session is busy and offers Break, which interrupts that
// statement. It closes by itself once the session is free, holding the session's lock; the
// other windows keep painting meanwhile and their workers report as they end.
class TfmSessionBusy : public QDialog {
    Q_OBJECT
public:
    TfmSessionBusy(TOracleSession &session, std::function<bool()> take, bool slovenian, QWidget *parent = nullptr);

    // Breaks the statement that holds the session.
    void btBreakClick();
    // Only the session's release closes the window.
    void reject() override {}

    QLabel *laBusy = nullptr;
    QPushButton *btBreak = nullptr;

private:
    TOracleSession &session_;
    std::function<bool()> take_;
    QTimer *poll_ = nullptr;
};

// The wait for a busy session: a short one keeps painting but takes no input; a longer one
// shows TfmSessionBusy. Installed as the sessions' busy wait by the main form.
void waitForBusySession(TOracleSession &session, const std::function<bool()> &take, bool slovenian);
