/*
 * Asks for a name and, if required, a reason before an action goes ahead. GetConfirmation is the
 * entry point and either runs the modal dialog or, when message dialogs are answered without a
 * person, builds the answer from scripted input. Both ways apply the rule in canConfirm, the
 * dialog by enabling its OK button and the scripted way by checking the texts.
 */
#include "admin/dlgConfirm.h"

#include "common/IDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgConfirm::TdlgConfirm(bool neededReason, QWidget *parent) : QDialog(parent), FNeededReason(neededReason)
{
    setWindowTitle(QStringLiteral("Confirmation"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    edNameSurname = new QLineEdit(this);
    edNameSurname->setMaxLength(200);
    edReason = new QLineEdit(this);
    edReason->setMaxLength(200);
    btOK = new QPushButton(QStringLiteral("V redu"), this);
    // Both fields start empty, so OK starts disabled; each text change then decides again through
    // updateOk.
    btOK->setEnabled(false);
    btCancel = new QPushButton(QStringLiteral("Prekliči"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Priimek in ime:"), edNameSurname);
    form->addRow(QStringLiteral("Razlog:"), edReason);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    connect(edNameSurname, &QLineEdit::textChanged, this, &TdlgConfirm::updateOk);
    connect(edReason, &QLineEdit::textChanged, this, &TdlgConfirm::updateOk);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With a name and no reason the result is true if the reason is optional and false if it is
// needed. An empty name always gives false.
bool TdlgConfirm::canConfirm(const QString &name, const QString &reason, bool neededReason)
{
    return !name.isEmpty() && (!neededReason || !reason.isEmpty());
}

void TdlgConfirm::updateOk()
{
    btOK->setEnabled(canConfirm(edNameSurname->text(), edReason->text(), FNeededReason));
}

TConfirmOutput TdlgConfirm::answerUnattended(bool neededReason)
{
    const int answer = ShowMessageDialogDefault(neededReason ? QStringLiteral("Confirmation: Priimek in ime:, Razlog:")
                                                             : QStringLiteral("Confirmation: Priimek in ime:"),
                                                mtConfirmation, mbOK | mbCancel, mbCancel);
    TConfirmOutput out;
    // The order matters: name first, then reason. Both texts are taken even after Cancel or when
    // no reason is needed, so a script has to supply them in pairs.
    out.SurnameName = TakeScriptedDialogText();
    out.Reason = TakeScriptedDialogText();
    out.Confirm = answer == mrOk && canConfirm(out.SurnameName, out.Reason, neededReason);
    return out;
}

TConfirmOutput TdlgConfirm::GetConfirmation(bool ANeededReason)
{
    if (MessageDialogAnswersUnattended())
        return answerUnattended(ANeededReason);
    TdlgConfirm dialog(ANeededReason);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The fields can still be read because exec only hides the dialog. The texts are returned
    // after Cancel too, so callers have to look at Confirm.
    return TConfirmOutput{dialog.edNameSurname->text(), dialog.edReason->text(), ok};
}
