#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;

// What the confirmation dialog returns: who acts, why, and whether OK closed it.
struct TConfirmOutput {
    QString SurnameName;
    QString Reason;
    bool Confirm = false;
};

// The confirmation before a server is started or stopped: the name of the person acting
// and, where needed, the reason. OK is enabled once what is needed is typed (blanks count).
class TdlgConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TdlgConfirm(bool neededReason, QWidget *parent = nullptr);

    // Shows the dialog modally and returns what was typed. Without a display, or when a
    // test has scripted answers, the next scripted answer is returned at once (none:
    // cancelled).
    static TConfirmOutput GetConfirmation(bool ANeededReason);
    static void scriptAnswers(const QList<TConfirmOutput> &answers);

    QLineEdit *edNameSurname = nullptr;
    QLineEdit *edReason = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

private:
    void updateOk();
    bool FNeededReason;
};
