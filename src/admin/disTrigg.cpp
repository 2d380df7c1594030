/*
 * Lists an owner's triggers by status and enables or disables the current one or all that are
 * listed. One dataset feeds both the grid and the memo with the trigger body, and the owner field
 * and radio buttons supply its two variables. The constructor doesn't open the dataset; the first
 * activation of the window does, and so does each later one. Switching takes the names from the
 * open list and sends them one by one to the work object.
 */
#include "admin/disTrigg.h"

#include "admin/JobUi.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "shell/ToolHost.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

TfmDisTrigg::TfmDisTrigg(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmDisTrigg"));
    quTrigg = new TOracleDataSet(host->mainSession(), this);
    // The filter is on the trigger's owner; table_owner is only displayed and may be a different
    // user. An empty owner is NULL to Oracle, and as owner=NULL is true for no row, the list is
    // then empty.
    quTrigg->setSql(QStringLiteral("select table_owner,table_name ,trigger_name,trigger_body from all_triggers where "
                                   "owner=:upor and  status=:status"));
    quTrigg->declareVariable(QStringLiteral("upor"), otString);
    quTrigg->declareVariable(QStringLiteral("status"), otString);
    quTrigg->setReadOnly(true);
    // Shared by the grid and the memo, so the memo shows the body of the row that is current in
    // the grid.
    auto *source = new TDataSource(quTrigg, this);
    dbgTrigg = new TDBGrid;
    dbgTrigg->setObjectName(QStringLiteral("dbgTrigg"));
    dbgTrigg->setDataSource(source);
    dbgTrigg->setReadOnly(true);
    meBody = new TDBMemo;
    meBody->setObjectName(QStringLiteral("meBody"));
    meBody->setDataSource(source);
    meBody->setDataField(QStringLiteral("TRIGGER_BODY"));
    meBody->setReadOnly(true);
    // Matches cbShowMemo, which starts unchecked and later drives the visibility through its
    // toggled signal.
    meBody->hide();
    edOwner = edit("edOwner", host->mainSettings().currOwner);
    upperCaseEdit(edOwner);
    rbDisabled = new QRadioButton;
    rbDisabled->setObjectName(QStringLiteral("rbDisabled"));
    // Makes the first list the disabled triggers, since btRefreshClick reads the status from this
    // button.
    rbDisabled->setChecked(true);
    rbEnabled = new QRadioButton;
    rbEnabled->setObjectName(QStringLiteral("rbEnabled"));
    cbAll = new QCheckBox(QStringLiteral("All"));
    cbAll->setObjectName(QStringLiteral("cbAll"));
    cbShowMemo = new QCheckBox;
    cbShowMemo->setObjectName(QStringLiteral("cbShowMemo"));
    btRefresh = button("btRefresh");
    btEnable = button("btEnable");
    btDisable = button("btDisable");
    btEnd = button("btEnd");
    laOwner_ = new QLabel;

    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{laOwner_, edOwner, rbDisabled, rbEnabled, cbAll, cbShowMemo})
        top->addWidget(w);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btRefresh, btEnable, btDisable})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btEnd);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgTrigg, 2);
    layout->addWidget(meBody, 1);
    layout->addLayout(buttons);
    resize(720, 480);

    setLanguage(host->mainSettings().currLanguage == u"SLO");
    connect(btRefresh, &QPushButton::clicked, this, &TfmDisTrigg::btRefreshClick);
    connect(btEnable, &QPushButton::clicked, this, &TfmDisTrigg::btEnableClick);
    connect(btDisable, &QPushButton::clicked, this, &TfmDisTrigg::btDisableClick);
    connect(btEnd, &QPushButton::clicked, this, &QWidget::close);
    connect(cbShowMemo, &QCheckBox::toggled, meBody, &QWidget::setVisible);
}

// The grid and the memo go before the dataset they show.
TfmDisTrigg::~TfmDisTrigg()
{
    // Both were created without a parent and joined the window after the dataset, so Qt's own
    // cleanup would delete the dataset before them.
    delete dbgTrigg;
    delete meBody;
}

void TfmDisTrigg::setLanguage(bool slovenian)
{
    setWindowTitle(slovenian ? QStringLiteral("Triggerji") : QStringLiteral("Disabled Triggers"));
    laOwner_->setText(slovenian ? QStringLiteral("Lastnik:") : QStringLiteral("Owner: "));
    rbDisabled->setText(slovenian ? QStringLiteral("Izklopljeni") : QStringLiteral("Disabled"));
    rbEnabled->setText(slovenian ? QStringLiteral("Vklopljeni") : QStringLiteral("Enabled"));
    cbShowMemo->setText(slovenian ? QStringLiteral("Prikaži trigger") : QStringLiteral("Show Memo"));
    btRefresh->setText(slovenian ? QStringLiteral("&Osveži") : QStringLiteral("&Refresh"));
    btEnable->setText(slovenian ? QStringLiteral("&Vklopi") : QStringLiteral("&Enable"));
    btDisable->setText(slovenian ? QStringLiteral("&Izklopi") : QStringLiteral("&Disable"));
    btEnd->setText(slovenian ? QStringLiteral("&Zapri") : QStringLiteral("Close"));
}

// Takes the owner and status as they stand now. Changing either control does nothing by itself;
// the list follows at the next refresh or activation.
void TfmDisTrigg::btRefreshClick()
{
    try {
        quTrigg->close();
        quTrigg->setVariable(QStringLiteral("upor"), edOwner->text());
        // The two buttons stand for two values: rbDisabled checked gives DISABLED, anything else
        // gives ENABLED.
        quTrigg->setVariable(QStringLiteral("status"),
                             rbDisabled->isChecked() ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED"));
        quTrigg->open();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

// Works in two steps: first the names are copied, then each trigger is switched. The loop thus
// doesn't depend on the dataset staying open or keeping its rows.
void TfmDisTrigg::switchTriggers(bool enable)
{
    if (!quTrigg->isActive() || quTrigg->isEmpty())
        return;
    const int column = quTrigg->fieldIndex(QStringLiteral("TRIGGER_NAME"));
    QStringList triggers;
    if (cbAll->isChecked()) {
        // Takes the rows of the list as last read, not whatever the server holds at this moment.
        for (int r = 0; r < quTrigg->recordCount(); ++r)
            triggers << quTrigg->text(r, column);
    } else {
        triggers << quTrigg->fieldText(QStringLiteral("TRIGGER_NAME"));
    }
    for (const QString &trigger : triggers) {
        try {
            work.switchTrigger(edOwner->text(), trigger, enable);
        } catch (const EOracleError &e) {
            jobui::inform(trigger + QStringLiteral(": ") + e.message());
            // Ends the run at the first failure without undoing earlier work. With T1, T2 and T3
            // listed and an error at T2, T1 has been switched and T3 isn't tried.
            break;
        }
    }
    // Reads the list again even after a failure, so it shows how far the run got. In single mode
    // this method leaves the list alone, and the row stays until the next refresh.
    if (cbAll->isChecked())
        btRefreshClick();
}

// Refreshes when the window becomes active, which includes returning to it from another window,
// and then passes the event on, because the base class still has to handle it.
bool TfmDisTrigg::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TToolWindow::event(event);
}
