/*
 * Shows and controls auditing: the job panel inherited from TfmJobServer, the auditing parameter,
 * the list of tables and the numbers of enabled and disabled audit triggers. Database work goes
 * through auditWork inside guarded, whose result tells the methods whether to go on and fill the
 * display. The constructor lays out the controls, sets the texts and then loads each part once;
 * afterwards the parts are refreshed separately.
 */
#include "admin/fmAudit.h"

#include "shell/ToolHost.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The button has no parent and no caption yet: the window's layout adopts it, and setLanguageTexts
// gives it its text.
QPushButton *button(const char *name)
{
    auto *b = new QPushButton;
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel *countLabel(const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(40);
    return l;
}

} // namespace

// The base class gets the job description for the chosen variant and supplies the panel gbJob,
// which this constructor only places. The scheduler flag otherwise changes nothing here but the
// object name.
TfmAudit::TfmAudit(IToolHost *host, QWidget *parent, bool scheduler)
    : TfmJobServer(host, auditJobSpec(scheduler), parent), auditWork(host->mainSession())
{
    setObjectName(scheduler ? QStringLiteral("FfmAuditOra19") : QStringLiteral("fmAudit"));
    cbAuditing = new QComboBox;
    cbAuditing->setObjectName(QStringLiteral("cbAuditing"));
    cbAuditing->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    laAuditing = new QLabel;
    btChange = button("btChange");
    meTables = new QPlainTextEdit;
    meTables->setObjectName(QStringLiteral("meTables"));
    meTables->setReadOnly(true);
    meTables->setLineWrapMode(QPlainTextEdit::NoWrap);
    laEnabled = new QLabel;
    laDisabled = new QLabel;
    laEnabledCount = countLabel("laEnabledCount");
    laDisabledCount = countLabel("laDisabledCount");
    btRefresh = button("btRefresh");
    btExit = button("btExit");
    btEnable = button("btEnable");
    btDisable = button("btDisable");

    auto *param = new QHBoxLayout;
    param->addWidget(laAuditing);
    param->addWidget(cbAuditing);
    param->addWidget(btChange);
    param->addStretch();
    auto *side = new QGridLayout;
    side->addWidget(laEnabled, 0, 0);
    side->addWidget(laEnabledCount, 0, 1);
    side->addWidget(laDisabled, 1, 0);
    side->addWidget(laDisabledCount, 1, 1);
    side->addWidget(btEnable, 2, 0, 1, 2);
    side->addWidget(btDisable, 3, 0, 1, 2);
    side->addWidget(btRefresh, 4, 0, 1, 2);
    side->setRowStretch(5, 1);
    side->addWidget(btExit, 6, 0, 1, 2);
    auto *body = new QHBoxLayout;
    body->addWidget(meTables, 1);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbJob);
    layout->addLayout(param);
    layout->addLayout(body, 1);
    resize(1000, 560);

    connect(btChange, &QPushButton::clicked, this, &TfmAudit::btChangeClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmAudit::btRefreshClick);
    connect(btEnable, &QPushButton::clicked, this, &TfmAudit::btEnableClick);
    connect(btDisable, &QPushButton::clicked, this, &TfmAudit::btDisableClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);

    const MainSettings &settings = host->mainSettings();
    setLanguageTexts(settings.currLanguage == u"SLO");
    laFailure->clear();
    // Comes before the parameter, tables and counts are read, so that those calls already work
    // with the audit user set here.
    if (settings.currMoreInstall)
        guarded([&] { auditWork.setAuditUser(settings.connUser); });
    // The box isn't editable, so setCurrentText selects an entry only if the value matches TRUE or
    // FALSE; with any other value the selection stays as it was.
    guarded([this] { cbAuditing->setCurrentText(auditWork.auditingParameter()); });
    btRefreshClick();
    RefreshJobs();
    // Called on its own because btRefreshClick reads only the table lines, not the counts.
    showTriggerCounts();
}

void TfmAudit::setLanguageTexts(bool slo)
{
    auto t = [slo](const char *english, const char *slovenian) {
        return QString::fromUtf8(slo ? slovenian : english);
    };
    setWindowTitle(QStringLiteral("AUDITING"));
    setJobPanelTexts(slo);
    btStart->setText(t("&Start Audit Server", "Start AUDITINGA"));
    btStop->setText(t("&Stop Audit Server", "Stop AUDITINGA"));
    btChange->setText(t("Change", "Spremeni"));
    laAuditing->setText(t("Auditing param:", "Audit parameter:"));
    btRefresh->setText(t("&Refresh", "&Osveži"));
    btExit->setText(t("&Exit", "&Izhod"));
    btEnable->setText(QStringLiteral("Enable Triggers"));
    btDisable->setText(QStringLiteral("Disable Triggers"));
    laEnabled->setText(QStringLiteral("Enabled Audit Triggers : "));
    laDisabled->setText(QStringLiteral("Disabled  Audit Triggers : "));
    // %1 stays in the text as the place for a user name.
    nizStartGrant = slo ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico")
                        : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee");
    nizStopError = t("Cannot stop audit server !", "Ustavljanje auditiranja NEUSPEŠNO !");
    nizStartError = t("Cannot start audit server !", "AUDIT zagon NEUSPEŠEN !");
    nizKillJobNo = t("JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE...", "PROCES NI USTAVLJEN !");
    nizKillJobYes = t("JOB JE UGASNJEN!", "PROCES USTAVLJEN!");
}

// Clears the text before reading, so a failed read leaves an empty box and not lines that may be
// out of date.
void TfmAudit::btRefreshClick()
{
    QStringList lines;
    meTables->clear();
    if (guarded([&] { lines = auditWork.tableLines(); }))
        meTables->setPlainText(lines.join(u'\n'));
}

// Both labels are emptied first and filled together, so after a failure neither shows an old
// number.
void TfmAudit::showTriggerCounts()
{
    laEnabledCount->clear();
    laDisabledCount->clear();
    QPair<QString, QString> counts;
    if (!guarded([&] { counts = auditWork.triggerCounts(); }))
        return;
    laEnabledCount->setText(counts.first);
    laDisabledCount->setText(counts.second);
}

// Counts are read again only after a successful switch; after a failure the labels keep their
// earlier values. The table list isn't reloaded here.
void TfmAudit::switchTriggers(bool enable)
{
    if (guarded([&] { auditWork.switchTriggers(enable); }))
        showTriggerCounts();
}

// Saving needs two separate passes: the permission check must run without an error, and it must
// answer yes. The check can itself set the business system's session user, so it has to come
// before the save.
void TfmAudit::btChangeClick()
{
    bool allowed = false;
    // An error in the check ends the method here, without the message about logging in, which is
    // meant for a clean refusal.
    if (!guarded([&] { allowed = FdmUsers.CanSaveParam(); }))
        return;
    if (!allowed) {
        inform(QStringLiteral("Za shranjevanje parametrov je potrebna prijava."));
        return;
    }
    // Stores the entry chosen in the box; until this point a changed selection has no effect on
    // the database.
    guarded([this] { auditWork.saveAuditingParameter(cbAuditing->currentText()); });
}
