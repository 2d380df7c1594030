/*
 * Builds a four-page monitoring window on the host's main session: warnings, job control with
 * editable parameters, transactions and long queries. The constructor creates the datasets, the
 * page builders bind widgets to them, and the refresh handlers close and reopen them inside the
 * host's runShowingErrors. RefreshJob keeps the job last read in jobRow, which the stop handler
 * relies on. Activating the window reruns the three list queries, while the job row and the
 * parameters are reloaded through RefreshJob.
 */
#include "admin/fmTavrMon.h"

#include "admin/JobServerWork.h"
#include "admin/JobUi.h"
#include "admin/ToolJobPanel.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "shell/ToolHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

namespace {

// The fixed maximum height leaves the rest of the page to the grid, which is added with a stretch
// of 1. The box has no parent until a layout takes it.
QPlainTextEdit *memo(const char *name)
{
    auto *m = new QPlainTextEdit;
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    m->setMaximumHeight(90);
    return m;
}

} // namespace

// The order matters: the datasets and dsParam must exist before the page builders bind to them,
// and the builders must run before the connections below, because paJob, meTables and meQu are
// created there.
TfmTavrMonitor::TfmTavrMonitor(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmTavrMonitor"));
    setWindowTitle(QStringLiteral("TavrMon"));
    quParam = new TOracleDataSet(host->mainSession(), this);
    // The rowid, which identifies a row in Oracle, is fetched with the columns because this row is
    // edited on the settings page; the other three datasets are read-only.
    quParam->setSql(QStringLiteral("select param.*,rowid from TAVR_UTIL.TMON_PARAM param"));
    dsParam = new TDataSource(quParam, this);
    quWarning = new TOracleDataSet(host->mainSession(), this);
    quTrans = new TOracleDataSet(host->mainSession(), this);
    // This query has no filters, so its text is set once here; the warnings and long-query texts
    // are rebuilt at each refresh.
    quTrans->setSql(QStringLiteral("select * from tavr_util.tMon_trans"));
    quLongQu = new TOracleDataSet(host->mainSession(), this);
    for (TOracleDataSet *d : {quWarning, quTrans, quLongQu}) {
        d->setReadOnly(true);
        d->setDatesWithTimes(true);
    }
    btKonec = button("btKonec", QStringLiteral("&Konec"));

    pcStrani = new QTabWidget;
    pcStrani->setObjectName(QStringLiteral("pcStrani"));
    pcStrani->addTab(buildWarningsPage(), QStringLiteral("Opozorila"));
    pcStrani->addTab(buildSettingsPage(), QStringLiteral("Nastavitve"));
    pcStrani->addTab(buildTransactionsPage(), QStringLiteral("Pregled transakcij"));
    pcStrani->addTab(buildLongQueriesPage(), QStringLiteral("DolgePoizvedbe"));
    // Pages count from zero in the order added, so 1 is the settings page; inserting a page before
    // it would change which one opens first.
    pcStrani->setCurrentIndex(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcStrani, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btKonec);
    layout->addLayout(bottom);
    resize(760, 560);

    connect(paJob->btStart, &QPushButton::clicked, this, &TfmTavrMonitor::btStartClick);
    connect(paJob->btStop, &QPushButton::clicked, this, &TfmTavrMonitor::btStopClick);
    connect(paJob->btRefresh, &QPushButton::clicked, this, &TfmTavrMonitor::RefreshJob);
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    // Shows the TABLES text of the row the grid stands on. A negative currentRow means there is no
    // row, and the box is cleared so that it does not keep text from an earlier one.
    connect(quTrans, &TOracleDataSet::afterScroll, this, [this] {
        meTables->setPlainText(quTrans->currentRow() >= 0 ? quTrans->fieldText(QStringLiteral("TABLES")) : QString());
    });
    connect(quLongQu, &TOracleDataSet::afterScroll, this, [this] {
        meQu->setPlainText(quLongQu->currentRow() >= 0 ? quLongQu->fieldText(QStringLiteral("QU")) : QString());
    });
    RefreshJob();
}

// The pages with their grids go before the datasets the grids show.
TfmTavrMonitor::~TfmTavrMonitor()
{
    // Qt deletes children in the order they were attached, and the datasets were attached to the
    // window before the tabs. Deleting the tabs here also detaches them, so they are not deleted
    // twice.
    delete pcStrani;
}

// Each grid gets its own data source, owned by the window and not by the grid, so it outlives the
// page it serves.
TDBGrid *TfmTavrMonitor::grid(TOracleDataSet *dataSet, const char *name)
{
    auto *g = new TDBGrid;
    g->setObjectName(QLatin1String(name));
    g->setDataSource(new TDataSource(dataSet, this));
    g->setReadOnly(true);
    return g;
}

QWidget *TfmTavrMonitor::buildWarningsPage()
{
    auto *page = new QWidget;
    cbTip = new QComboBox;
    cbTip->setObjectName(QStringLiteral("cbTip"));
    // The star means no type filter and is tested for literally in the refresh handler. The other
    // entries are bound to the query as they stand, so they are data and not captions.
    cbTip->addItems({QStringLiteral("*"), QStringLiteral("TS_FREESPACE"), QStringLiteral("DOLGEPOIZVEDBE"),
                     QStringLiteral("TRANSAKCIJE")});
    cbBrisani = new QCheckBox(QStringLiteral("tudi brisani"));
    cbBrisani->setObjectName(QStringLiteral("cbBrisani"));
    edOdDatuma = edit("edOdDatuma");
    btOsveziOpozorila = button("btOsveziOpozorila", QStringLiteral("&Osvezi"));
    dbgWarning = grid(quWarning, "dbgWarning");
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Tip:")));
    filters->addWidget(cbTip);
    filters->addWidget(cbBrisani);
    filters->addWidget(new QLabel(QStringLiteral("Od Datuma:")));
    filters->addWidget(edOdDatuma);
    filters->addStretch();
    filters->addWidget(btOsveziOpozorila);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(dbgWarning, 1);
    connect(btOsveziOpozorila, &QPushButton::clicked, this, &TfmTavrMonitor::btOsveziOpozorilaClick);
    return page;
}

QWidget *TfmTavrMonitor::buildSettingsPage()
{
    auto *page = new QWidget;
    paJob = new TToolJobPanel;
    paJob->laTotalTime->hide();
    paJob->edTotalTime->hide();
    paJob->btStart->setText(QStringLiteral("&Start Job"));
    paJob->btStop->setText(QStringLiteral("&Stop Job"));
    auto *form = new QFormLayout;
    const QList<std::pair<const char *, QString>> fields{{"TS_TABLESPACES", QStringLiteral("TableSpaces : ")},
                                                         {"TS_MALAMEJA", QStringLiteral("Meja za manjše TS:")},
                                                         {"TS_VELIKAMEJA", QStringLiteral("Meja za velike TS:")}};
    // The column name serves both as the bound field and as the end of the object name:
    // TS_MALAMEJA gives edTS_MALAMEJA.
    for (const auto &[field, label] : fields) {
        auto *e = new TDBEdit;
        e->setObjectName(QStringLiteral("ed") + QLatin1String(field));
        e->setDataSource(dsParam);
        e->setDataField(QLatin1String(field));
        form->addRow(label, e);
    }
    // Row 0 is the TS_TABLESPACES edit, so the hint depends on the order of the list above.
    form->itemAt(0, QFormLayout::FieldRole)
        ->widget()
        ->setToolTip(QStringLiteral("(  TAVN_INX; TAVN_KAT; TAVN_PR; .....  )"));
    dnParam = new TDBNavigator;
    dnParam->setObjectName(QStringLiteral("dnParam"));
    dnParam->setDataSource(dsParam);
    // Only post, cancel and refresh are offered, so the navigator gives no button for adding or
    // deleting a parameter row.
    dnParam->setVisibleButtons({nbPost, nbCancel, nbRefresh});
    connect(dnParam, &TDBNavigator::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    form->addRow(QStringLiteral("Mb"), dnParam);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(paJob);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget *TfmTavrMonitor::buildTransactionsPage()
{
    auto *page = new QWidget;
    btOsveziTrans = button("btOsveziTrans", QStringLiteral("&Osveži"));
    dbgTrans = grid(quTrans, "dbgTrans");
    meTables = memo("meTables");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(btOsveziTrans, 0, Qt::AlignLeft);
    layout->addWidget(dbgTrans, 1);
    layout->addWidget(meTables);
    connect(btOsveziTrans, &QPushButton::clicked, this, &TfmTavrMonitor::btOsveziTransClick);
    return page;
}

QWidget *TfmTavrMonitor::buildLongQueriesPage()
{
    auto *page = new QWidget;
    edPogoj = edit("edPogoj", QStringLiteral("%"));
    upperCaseEdit(edPogoj);
    cbSort = new QComboBox;
    cbSort->setObjectName(QStringLiteral("cbSort"));
    // The chosen text itself is passed to longQueriesSql, so rewording an entry changes the query
    // and not just the caption.
    cbSort->addItems({QStringLiteral("QU"), QStringLiteral("executions desc"), QStringLiteral("rowsPerExec desc"),
                      QStringLiteral("BufferGets desc"), QStringLiteral("RowsProcessed desc")});
    btOsveziLong = button("btOsveziLong", QStringLiteral("&Osveži"));
    btOsveziLong->setDefault(true);
    dbgLongQu = grid(quLongQu, "dbgLongQu");
    meQu = memo("meQu");
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Pogoj:")));
    filters->addWidget(edPogoj, 1);
    filters->addWidget(cbSort);
    filters->addWidget(btOsveziLong);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(dbgLongQu, 1);
    layout->addWidget(meQu);
    connect(btOsveziLong, &QPushButton::clicked, this, &TfmTavrMonitor::btOsveziLongClick);
    // The activated signal comes from a user's choice, even of the same entry again, and not from
    // setting the index in code.
    connect(cbSort, &QComboBox::activated, this, [this] { btOsveziLongClick(); });
    return page;
}


// Reads the job first and then reopens the parameters. If readJob throws, jobRow keeps its
// previous value, and the panel is drawn from whatever jobRow holds.
void TfmTavrMonitor::RefreshJob()
{
    host_->runShowingErrors([this] {
        jobRow = work.readJob(TToolJobsWork::monitorJobQuery());
        quParam->close();
        quParam->open();
    });
    paJob->showRow(jobRow);
}

void TfmTavrMonitor::btStartClick()
{
    if (!hasJobStartRights(host_->mainSession(), host_->mainSettings().connUser, nullptr)) {
        jobui::inform(QStringLiteral("Nimate pravice da zaženete opravilo: EXECUTE ANY PROCEDURE"));
        return;
    }
    // The busy object lives inside the try block, so it is already destroyed when the failure
    // message appears. The Oracle error text is replaced by a fixed message, and the job is reread
    // after success and failure alike.
    try {
        TToolWork busy(*this, {paJob->btStart, paJob->btStop});
        work.startMonitor();
    } catch (const EOracleError &) {
        jobui::inform(QStringLiteral("Opravilo ni zagnano!"));
    }
    RefreshJob();
}

// Works on jobRow as last read by RefreshJob, without rereading it first. An empty job field ends
// the call silently, and the confirmation is asked only after the user check has passed.
void TfmTavrMonitor::btStopClick()
{
    if (paJob->edJob->text().isEmpty())
        return;
    // Only the user recorded in the job row may go on: if the row names A and the session is
    // connected as B, a message appears and nothing is stopped.
    if (host_->mainSettings().connUser != jobRow.user) {
        jobui::inform(QStringLiteral("Prijavite se kot uporabnik, ki je zagnal proces!"));
        return;
    }
    if (!jobui::askDestructive(QStringLiteral("Ali res ustavljate opravilo?")))
        return;
    host_->runShowingErrors([this] { work.stopJob(jobRow); });
    RefreshJob();
}

void TfmTavrMonitor::btOsveziOpozorilaClick()
{
    const QString type = cbTip->currentText();
    const QString from = edOdDatuma->text().trimmed();
    host_->runShowingErrors([&] {
        quWarning->close();
        // Variables from the previous run are dropped because tip and od are declared only when
        // their filter is in use.
        quWarning->deleteVariables();
        // The flags passed here must agree with the declarations below. With TRANSAKCIJE and a
        // blank date, tip is declared and od is not; with the star and a filled date, it is the
        // other way round.
        quWarning->setSql(TToolJobsWork::warningsSql(type, cbBrisani->isChecked(), !from.isEmpty()));
        if (type != u"*") {
            quWarning->declareVariable(QStringLiteral("tip"), otString);
            quWarning->setVariable(QStringLiteral("tip"), type);
        }
        if (!from.isEmpty()) {
            // The date is bound as typed, apart from trimming; its format is not checked here.
            quWarning->declareVariable(QStringLiteral("od"), otString);
            quWarning->setVariable(QStringLiteral("od"), from);
        }
        quWarning->open();
    });
}

void TfmTavrMonitor::btOsveziTransClick()
{
    host_->runShowingErrors([this] {
        quTrans->close();
        quTrans->open();
    });
}

void TfmTavrMonitor::btOsveziLongClick()
{
    host_->runShowingErrors([this] {
        quLongQu->close();
        quLongQu->deleteVariables();
        quLongQu->setSql(TToolJobsWork::longQueriesSql(cbSort->currentText()));
        quLongQu->declareVariable(QStringLiteral("cond"), otString);
        quLongQu->setVariable(QStringLiteral("cond"), edPogoj->text().toUpper());
        quLongQu->open();
    });
}

// Uses the filters as they currently stand on the pages. The parameter dataset is left alone, so
// returning to the window does not reload a row being edited.
void TfmTavrMonitor::FormActivate()
{
    btOsveziOpozorilaClick();
    btOsveziTransClick();
    btOsveziLongClick();
}

bool TfmTavrMonitor::event(QEvent *event)
{
    // Qt sends this each time the window becomes active again, not just when it is first shown, so
    // the three queries run each time. The event still goes on to the base class.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TToolWindow::event(event);
}
