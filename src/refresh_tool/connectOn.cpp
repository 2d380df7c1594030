#include "connectOn.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "common/iKript.h"
#include "platform/win/CodePage.h"
#include "refresh_tool/RfsContext.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/RunRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfmConnectOn::TfmConnectOn(TRfsContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("fmConnectOn"));
    setWindowTitle(QStringLiteral("Connect"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    upperCaseEdit(edUser);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    upperCaseEdit(edPassword);
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    cbDatabases->setEditable(true);
    cbDatabases->setInsertPolicy(QComboBox::NoInsert);
    cbShraniNastavitev = new QCheckBox(QStringLiteral("Shrani nastavitev"), this);
    cbShraniNastavitev->setObjectName(QStringLiteral("cbShraniNastavitev"));
    btConnect = new QPushButton(QStringLiteral("&Prijava"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btExit = new QPushButton(QStringLiteral("&Izhod"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setAutoDefault(false);

    auto *grid = new QGridLayout;
    const QList<QPair<QString, QWidget *>> rows = {{QStringLiteral("&Uporabnik:"), edUser},
                                                   {QStringLiteral("&Geslo:"), edPassword},
                                                   {QStringLiteral("&Baza:"), cbDatabases}};
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, this);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    grid->addWidget(cbShraniNastavitev, 3, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btConnect);
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    tiAuto = new QTimer(this);
    tiAuto->setSingleShot(true);
    tiAuto->setInterval(500);
    connect(tiAuto, &QTimer::timeout, this, &TfmConnectOn::tiAutoTimer);
    connect(btConnect, &QPushButton::clicked, this, &TfmConnectOn::btConnectClick);
    connect(btExit, &QPushButton::clicked, this, &TfmConnectOn::btExitClick);
}

void TfmConnectOn::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

bool TfmConnectOn::nobodyToAnswer() const
{
    return ctx_.batch;
}

void TfmConnectOn::fillFields()
{
    edUser->setText(ctx_.logonUser);
    edPassword->setText(ctx_.logonPassword);
    cbDatabases->clear();
    for (const QString &alias : TOracleSession::netServiceAliases())
        cbDatabases->addItem(alias.toUpper());
    const int at = cbDatabases->findText(ctx_.logonDatabase, Qt::MatchFixedString);
    if (at >= 0)
        cbDatabases->setCurrentIndex(at);
    else
        cbDatabases->setEditText(ctx_.logonDatabase);
}

void TfmConnectOn::FormActivate()
{
    fillFields();
    if (!edPassword->text().isEmpty() && ctx_.autoLogon)
        tiAuto->start();
    else if (nobodyToAnswer())
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TfmConnectOn::tiAutoTimer()
{
    tiAuto->stop();
    btConnectClick();
}

void TfmConnectOn::btExitClick()
{
    reject();
}

void TfmConnectOn::btConnectClick()
{
    const QString user = edUser->text();
    const QString password = edPassword->text();
    const QString database = cbDatabases->currentText().trimmed();
    TOracleSession &session = ctx_.osOracle;
    try {
        session.logOff();
        session.setLogonUsername(user);
        session.setLogonPassword(password);
        session.setLogonDatabase(database);
        session.logOn();
    } catch (const std::exception &e) {
        // The user reads why: wrong password, unknown database, server down.
        rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("NEDOVOLJEN DOSTOP\r\n\r\n") + QString::fromUtf8(e.what())),
                               mtError, mbOK);
        if (nobodyToAnswer())
            reject();
        return;
    }
    ctx_.logonPassword = password;
    ctx_.logonDatabase = database;
    ctx_.logonUser = user;
    if (cbShraniNastavitev->isChecked()) {
        try {
            rfssettings::SaveSettings(ctx_);
            rfs::TKript::shraniGeslo(win::toCp1250(database), win::toCp1250(user), QByteArray(), win::toCp1250(password));
        } catch (const std::exception &e) {
            rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
        }
    }
    runrecords::CheckRunTable(ctx_);
    accept();
}
