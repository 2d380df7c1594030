#pragma once

#include <QDialog>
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

    // Shows the dialog modally and returns what was typed. When the message dialog answers
    // without a person, this dialog does too, as a question with OK and Cancel (Cancel the
    // default): a scripted OK confirms with the name and then the reason taken from the
    // scripted dialog texts, as far as they enable OK.
    static TConfirmOutput GetConfirmation(bool ANeededReason);

    QLineEdit *edNameSurname = nullptr;
    QLineEdit *edReason = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

private:
    // OK may be pressed: the name typed and, where needed, the reason.
    static bool canConfirm(const QString &name, const QString &reason, bool neededReason);
    static TConfirmOutput answerUnattended(bool neededReason);
    void updateOk();
    bool FNeededReason;
};
