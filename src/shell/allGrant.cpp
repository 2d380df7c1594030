#include "shell/allGrant.h"

#include "shell/ToolHost.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

TfmGrantAll *fmGrantAll = nullptr;

TfmGrantAll::TfmGrantAll(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmGrantAll"));
    setAttribute(Qt::WA_DeleteOnClose);

    edOwner = new QLineEdit(host_->mainSettings().currOwner.toUpper());
    edOwner->setObjectName(QStringLiteral("edOwner"));
    edOwner->setEnabled(false);
    edFilter = new QLineEdit(QStringLiteral("%"));
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edTip = new QLineEdit(QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY"));
    edTip->setObjectName(QStringLiteral("edTip"));
    edPravice = new QLineEdit(QStringLiteral("ALL"));
    edPravice->setObjectName(QStringLiteral("edPravice"));
    edUporabnik = new QLineEdit(QStringLiteral("ZDR"));
    edUporabnik->setObjectName(QStringLiteral("edUporabnik"));
    rbGrant = new QRadioButton;
    rbGrant->setObjectName(QStringLiteral("rbGrant"));
    rbGrant->setChecked(true);
    rbRevoke = new QRadioButton;
    rbRevoke->setObjectName(QStringLiteral("rbRevoke"));
    laAction = new QLabel;
    laAction->setObjectName(QStringLiteral("laAction"));
    QFont bold = laAction->font();
    bold.setBold(true);
    laAction->setFont(bold);
    meError = new QPlainTextEdit;
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    meError->hide();
    btGrantee = new QPushButton;
    btGrantee->setObjectName(QStringLiteral("btGrantee"));
    btExit = new QPushButton;
    btExit->setObjectName(QStringLiteral("btExit"));

    laOwner_ = new QLabel;
    laFilter_ = new QLabel;
    laTip_ = new QLabel;
    laPravice_ = new QLabel;
    laUporabnik_ = new QLabel;
    laOwner_->setBuddy(edOwner);
    laFilter_->setBuddy(edFilter);
    laTip_->setBuddy(edTip);
    laPravice_->setBuddy(edPravice);
    laUporabnik_->setBuddy(edUporabnik);

    auto *grid = new QGridLayout;
    grid->addWidget(laOwner_, 0, 0);
    grid->addWidget(edOwner, 0, 1);
    grid->addWidget(laFilter_, 0, 2);
    grid->addWidget(edFilter, 0, 3);
    grid->addWidget(laTip_, 1, 0);
    grid->addWidget(edTip, 1, 1, 1, 3);
    grid->addWidget(laPravice_, 2, 0);
    grid->addWidget(edPravice, 2, 1);
    grid->addWidget(laUporabnik_, 2, 2);
    grid->addWidget(edUporabnik, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(rbGrant);
    actionRow->addWidget(rbRevoke);
    actionRow->addSpacing(20);
    actionRow->addWidget(laAction, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btGrantee);
    buttons->addStretch();
    buttons->addWidget(btExit);

    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(actionRow);
    top->addLayout(buttons);
    top->addWidget(meError, 1);
    top->addStretch(0);

    tiAuto = new QTimer(this);
    tiAuto->setInterval(1000);
    tiAuto->setSingleShot(true);
    connect(tiAuto, &QTimer::timeout, this, &TfmGrantAll::tiAutoTimer);
    connect(btGrantee, &QPushButton::clicked, this, &TfmGrantAll::btGranteeClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);

    setLanguageTexts();
    resize(470, kHeight);
}

TfmGrantAll::~TfmGrantAll()
{
    if (fmGrantAll == this)
        fmGrantAll = nullptr;
}

void TfmGrantAll::setLanguageTexts()
{
    slo_ = host_->mainSettings().currLanguage == u"SLO";
    setWindowTitle(slo_ ? QStringLiteral("Pravice") : QStringLiteral("Grant/Revoke Rights "));
    laOwner_->setText(slo_ ? QStringLiteral("Lastnik:") : QStringLiteral("Owner:"));
    laFilter_->setText(QStringLiteral("Filter:"));
    laTip_->setText(slo_ ? QStringLiteral("Tip:") : QStringLiteral("Type:"));
    laPravice_->setText(slo_ ? QStringLiteral("Pravice:") : QStringLiteral("Rights:"));
    laUporabnik_->setText(slo_ ? QStringLiteral("Uporabnik:") : QStringLiteral("Grantee:"));
    rbGrant->setText(slo_ ? QStringLiteral("Dodaj") : QStringLiteral("Grant"));
    rbRevoke->setText(slo_ ? QStringLiteral("Odvzemi") : QStringLiteral("Revoke"));
    const QString start = host_->startText(), exit = host_->exitText();
    btGrantee->setText(slo_ && !start.isEmpty() ? start : QStringLiteral("Start"));
    btExit->setText(slo_ && !exit.isEmpty() ? exit : QStringLiteral("Exit"));
}

void TfmGrantAll::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    QTimer::singleShot(0, this, &TfmGrantAll::FormActivate);
}

void TfmGrantAll::FormActivate()
{
    if (pAuto && !working())
        tiAuto->start();
}

void TfmGrantAll::tiAutoTimer()
{
    tiAuto->stop();
    btGranteeClick();
    close();
}

void TfmGrantAll::showErrors(const QString &text)
{
    laAction->setText(QStringLiteral("ERRORS"));
    meError->setPlainText(text);
    meError->show();
    resize(width(), kHeightErrors);
}

void TfmGrantAll::btGranteeClick()
{
    if (working())
        return;
    grantOK = false;
    failedNames.clear();
    meError->clear();
    meError->hide();
    resize(width(), kHeight);

    TGrantChoice choice;
    choice.owner = edOwner->text().trimmed().toUpper();
    choice.filter = edFilter->text();
    choice.types = edTip->text();
    choice.rights = edPravice->text().trimmed();
    choice.grantee = edUporabnik->text().trimmed();
    choice.grant = rbGrant->isChecked();
    // The names go into the statements and the block itself: only plain names pass.
    if (!TGrantAll::isIdentifier(choice.owner)) {
        showErrors((slo_ ? QStringLiteral("Lastnik \"%1\" ni veljavno ime.") : QStringLiteral("Owner \"%1\" is not a valid name."))
                       .arg(choice.owner));
        emit grantsFinished(false);
        return;
    }
    if (!TGrantAll::isIdentifier(choice.grantee)) {
        showErrors((slo_ ? QStringLiteral("Uporabnik \"%1\" ni veljavno ime.") : QStringLiteral("Grantee \"%1\" is not a valid name."))
                       .arg(choice.grantee));
        emit grantsFinished(false);
        return;
    }
    if (!TGrantAll::isRightsList(choice.rights)) {
        showErrors((slo_ ? QStringLiteral("Pravice \"%1\" niso seznam pravic.") : QStringLiteral("Rights \"%1\" are not a list of rights."))
                       .arg(choice.rights));
        emit grantsFinished(false);
        return;
    }

    laAction->setText(QStringLiteral("WORKING"));
    TGrantResult result;
    {
        TToolWork busy(*this, {btGrantee});
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        result = work.run(choice);
    }

    grantOK = result.ok;
    failedNames = result.failed;
    if (result.ok) {
        laAction->setText(QStringLiteral("OK"));
    } else if (failedNames.isEmpty()) {
        showErrors(result.text);
    } else {
        QString text = failedNames.mid(0, kShownNames).join(u'\n');
        if (failedNames.size() > kShownNames)
            text += u'\n'
                    + (slo_ ? QStringLiteral("... in še %1 (skupaj %2 napak)") : QStringLiteral("... and %1 more (%2 failures in all)"))
                          .arg(failedNames.size() - kShownNames)
                          .arg(failedNames.size());
        showErrors(text);
    }
    emit grantsFinished(grantOK);
}
