#include "admin/dlgConfirm.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<TConfirmOutput> &scripted()
{
    static QList<TConfirmOutput> answers;
    return answers;
}

bool scriptedMode = false;

} // namespace

TdlgConfirm::TdlgConfirm(bool neededReason, QWidget *parent) : QDialog(parent), FNeededReason(neededReason)
{
    setWindowTitle(QStringLiteral("Confirmation"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    edNameSurname = new QLineEdit(this);
    edNameSurname->setMaxLength(200);
    edReason = new QLineEdit(this);
    edReason->setMaxLength(200);
    btOK = new QPushButton(QStringLiteral("V redu"), this);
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

void TdlgConfirm::updateOk()
{
    btOK->setEnabled(!edNameSurname->text().isEmpty() && (!FNeededReason || !edReason->text().isEmpty()));
}

void TdlgConfirm::scriptAnswers(const QList<TConfirmOutput> &answers)
{
    scripted() = answers;
    scriptedMode = true;
}

TConfirmOutput TdlgConfirm::GetConfirmation(bool ANeededReason)
{
    if (scriptedMode || QGuiApplication::platformName() == u"offscreen")
        return scripted().isEmpty() ? TConfirmOutput{} : scripted().takeFirst();
    TdlgConfirm dialog(ANeededReason);
    const bool ok = dialog.exec() == QDialog::Accepted;
    return TConfirmOutput{dialog.edNameSurname->text(), dialog.edReason->text(), ok};
}
