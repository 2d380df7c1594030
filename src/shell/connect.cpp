#include "connect.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/IniFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/TavnServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TfmConnect> fmConnect;

TfmConnect::TfmConnect(QWidget *parent) : QDialog(parent)
{
    fmConnect = this;
    setObjectName(QStringLiteral("fmConnect"));
    setWindowTitle(QStringLiteral("Connect"));
    setAttribute(Qt::WA_DeleteOnClose);

    laUser = new QLabel(QStringLiteral("User:"), this);
    laPassword = new QLabel(QStringLiteral("Password:"), this);
    laDatabase = new QLabel(QStringLiteral("Database:"), this);
    edUser = new QLineEdit(QStringLiteral("TAVN"), this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    // An alias that is not listed can be typed; it is tried as typed.
    cbDatabases->setEditable(true);
    cbDatabases->setInsertPolicy(QComboBox::NoInsert);
    cbConnect = new QCheckBox(QStringLiteral("Save "), this);
    cbConnect->setObjectName(QStringLiteral("cbConnect"));
    cbSysdba = new QCheckBox(QStringLiteral("Sysdba"), this);
    cbSysdba->setObjectName(QStringLiteral("cbSysdba"));
    btConnect = new QPushButton(QStringLiteral("&Connect"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btConnect->setAutoDefault(true);
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setAutoDefault(false);
    laUser->setBuddy(edUser);
    laPassword->setBuddy(edPassword);
    laDatabase->setBuddy(cbDatabases);

    auto *grid = new QGridLayout;
    grid->addWidget(laUser, 0, 0);
    grid->addWidget(edUser, 0, 1);
    grid->addWidget(laPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    grid->addWidget(laDatabase, 2, 0);
    grid->addWidget(cbDatabases, 2, 1);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbConnect);
    checks->addWidget(cbSysdba);
    checks->addStretch();
    grid->addLayout(checks, 3, 1);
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
    tiAuto->setInterval(1000);
    connect(tiAuto, &QTimer::timeout, this, &TfmConnect::tiAutoTimer);
    connect(btConnect, &QPushButton::clicked, this, &TfmConnect::btConnectClick);
    connect(btExit, &QPushButton::clicked, this, &TfmConnect::btExitClick);

    // FormCreate
    napakaConn_ = QStringLiteral("ACCESS DENIED ");
    FSaveLoginData = false;
    if (fmMain && fmMain->currLanguage == QStringLiteral("SLO")) {
        cbConnect->setText(QStringLiteral("Shrani:"));
        laUser->setText(QStringLiteral("Uporabnik:"));
        laPassword->setText(QStringLiteral("Geslo:"));
        laDatabase->setText(QStringLiteral("Baza:"));
        btConnect->setText(QStringLiteral("Prijava"));
        btExit->setText(QStringLiteral("Izhod"));
        napakaConn_ = QStringLiteral("NEDOVOLJEN DOSTOP ");
    }
}

void TfmConnect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!prefilled_) {
        prefilled_ = true;
        FormActivate();
    }
}

bool TfmConnect::isMainSession() const
{
    return doaOracle && doaOracle->objectName() == QStringLiteral("osOracle");
}

bool TfmConnect::isExemptUser(const QString &user)
{
    static const QStringList exempt = {
        QStringLiteral("SYS"),     QStringLiteral("SYSTEM"),     QStringLiteral("TAVN"),    QStringLiteral("FAKTUR"),
        QStringLiteral("TAVR_SERVIS"), QStringLiteral("TAVR_UTIL"), QStringLiteral("TAVR_AUDIT"), QStringLiteral("BLOB"),
        QStringLiteral("LUNDRA7"), QStringLiteral("VESKAR"),     QStringLiteral("QZB"),     QStringLiteral("DOLBAK"),
        QStringLiteral("SALVEM"),  QStringLiteral("VESKARKC")};
    return exempt.contains(user.trimmed(), Qt::CaseInsensitive);
}

void TfmConnect::FormActivate()
{
    if (!fmMain)
        return;
    edUser->setText(fmMain->connUser);
    edPassword->setText(fmMain->connUser.toUpper() == QStringLiteral("TAVR_UTIL") ? fmMain->connPasswordUtil
                                                                                  : fmMain->connPassword);
    cbDatabases->clear();
    for (const QString &alias : TOracleSession::netServiceAliases())
        cbDatabases->addItem(alias.toUpper());
    if (cbDatabases->count() > 0)
        cbDatabases->setCurrentIndex(0);
    if (!fmMain->connServer.isEmpty()) {
        const int at = cbDatabases->findText(fmMain->connServer, Qt::MatchFixedString);
        if (at >= 0)
            cbDatabases->setCurrentIndex(at);
        else
            cbDatabases->setEditText(fmMain->connServer);
    }
    if (!edUser->text().isEmpty())
        edPassword->setFocus();
}

void TfmConnect::tiAutoTimer()
{
    tiAuto->stop();
    btConnectClick();
}

void TfmConnect::btExitClick()
{
    if (isMainSession() && fmMain) {
        fmMain->terminateApplication();
        reject();
        return;
    }
    reject();
}

void TfmConnect::btConnectClick()
{
    if (!doaOracle)
        return;
    const QString alias = cbDatabases->currentText().trimmed();
    const QString user = edUser->text().trimmed();
    // 1: the logon database of the alias.
    QString database;
    if (!alias.isEmpty()) {
        database = alias;
        if (fmMain) {
            try {
                const win::IniFile tns(win::localPath(fmMain->currTAVRELODir + QStringLiteral("TNSNAMES.INI")));
                database = tns.readString(QStringLiteral("ALIAS"), alias, alias);
            } catch (const win::FileError &) {
                database = alias;
            }
        }
    }
    // 2-3
    doaOracle->setLogonUsername(user);
    doaOracle->setLogonPassword(edPassword->text());
    doaOracle->setLogonDatabase(database);
    doaOracle->setConnectAs(cbSysdba->isChecked() ? TConnectAs::SysDBA : TConnectAs::Normal);
    const QString prefix = napakaConn_ + QStringLiteral("\r\n\r\n");
    try {
        doaOracle->logOff();
        doaOracle->logOn();
    } catch (const EOracleError &e) {
        ShowMessageDialog(prefix + e.message(), mtError, mbOK);
        return;
    } catch (const std::exception &e) {
        ShowMessageDialog(prefix + QString::fromStdString(e.what()), mtError, mbOK);
        return;
    }
    // 4-5: the rights check. A failing rights query shows its error and lets the logon stand.
    if (!isExemptUser(user)) {
        try {
            const tavn::IsecUser row = tavn::isecUser(*doaOracle, user);
            if (!row.admin) {
                ShowMessageDialog(prefix + QStringLiteral("Uporabnik ") + user + QStringLiteral(" nima pravice za dostop."),
                                  mtError, mbOK);
                try {
                    doaOracle->logOff();
                } catch (const std::exception &) {
                }
                return;
            }
        } catch (const EOracleError &e) {
            ShowMessageDialog(prefix + e.message(), mtError, mbOK);
        } catch (const std::exception &e) {
            ShowMessageDialog(prefix + QString::fromStdString(e.what()), mtError, mbOK);
        }
    }
    if (fmMain) {
        // 6: the owner rule.
        if (fmMain->currOwner.isEmpty())
            fmMain->currOwner = user;
        if (QStringLiteral("TAVN,FAKTUR,TAVR_UTIL,").contains(user + u','))
            fmMain->currOwner = user;
        // 7: remembered logon.
        if (cbConnect->isChecked()) {
            try {
                win::IniFile ini(monitorini::workbenchPath());
                ini.writeAll([&] {
                    ini.writeString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_USER"), user);
                    ini.writeString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SERVER"), alias);
                });
                TKript::shraniGeslo(alias, user, fmMain->connUser, edPassword->text());
            } catch (const win::FileError &e) {
                ShowMessageDialog(e.message(), mtError, mbOK);
            } catch (const KriptError &e) {
                ShowMessageDialog(e.message(), mtError, mbOK);
            }
        }
    }
    const QString logon = QStringLiteral("  (") + user + u'@' + alias + u')';
    if (!isMainSession()) {
        // 8: a worksheet's own session.
        if (connForm)
            connForm->setWindowTitle(connForm->property("sCaption").toString() + logon);
    } else if (fmMain) {
        // 9: the main session.
        fmMain->setWindowTitle(fmMain->mainString + logon);
        fmMain->connUser = user.toUpper();
        if (fmMain->connUser == QStringLiteral("TAVR_UTIL"))
            fmMain->connPasswordUtil = edPassword->text();
        else
            fmMain->connPassword = edPassword->text();
        fmMain->connServer = alias;
        if (FSaveLoginData) {
            try {
                SaveLoginData(user, edPassword->text(), alias);
            } catch (const KriptError &e) {
                ShowMessageDialog(e.message(), mtError, mbOK);
            }
        }
    }
    accept();
}
