/*
 * Builds the window for the table-length job: one tab binds the job's parameter row to edit
 * controls and shows the job itself, the other lists how the tables have grown. RefreshJob is the
 * hub: construction, the navigator and each completed start or stop end in it, and it reloads
 * jobRow and the parameter dataset before it sets the buttons. A start takes its hour from that
 * dataset and a stop compares the owner in jobRow, so both act on what the last refresh read. The
 * growth list has its own filters and shares only the parameter row with the job.
 */
#include "admin/fmDT.h"

#include "admin/JobServerWork.h"
#include "admin/JobUi.h"
#include "admin/ToolJobPanel.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "shell/ToolHost.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

// The order matters: the dataset and its source exist before buildSetupPage binds controls to
// them, both pages exist before setLanguage writes into their labels, and paJob, dnParam and
// btOsvezi come out of the page builders before their signals are connected. RefreshJob comes last
// and does the first read.
TFmDolTabel::TFmDolTabel(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("FmDolTabel"));
    quParam = new TOracleDataSet(host->mainSession(), this);
    // Oracle accepts a further column beside the star only when the star is qualified, hence the
    // alias. The rowid identifies the row behind the bound controls.
    quParam->setSql(QStringLiteral("select param.*,rowid from TAVR_UTIL.TMON_PARAM param"));
    dsParam = new TDataSource(quParam, this);
    pcStrani = new QTabWidget;
    pcStrani->setObjectName(QStringLiteral("pcStrani"));
    // setLanguage fills in this empty title; the second tab keeps its one title in both languages.
    pcStrani->addTab(buildSetupPage(), QString());
    pcStrani->addTab(buildOverviewPage(), QStringLiteral("Pregledi"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcStrani);
    setLanguage(host->mainSettings().currLanguage == u"SLO");
    connect(paJob->btStart, &QPushButton::clicked, this, &TFmDolTabel::btStartClick);
    connect(paJob->btStop, &QPushButton::clicked, this, &TFmDolTabel::btStopClick);
    connect(paJob->btRefresh, &QPushButton::clicked, this, &TFmDolTabel::RefreshJob);
    // RefreshJob closes and reopens quParam, so after a navigator click the controls show the row
    // as it is read back, together with the current state of the job.
    connect(dnParam, &TDBNavigator::clicked, this, [this] { RefreshJob(); });
    connect(dnParam, &TDBNavigator::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    connect(btOsvezi, &QPushButton::clicked, this, &TFmDolTabel::btOsveziClick);
    resize(720, 560);
    RefreshJob();
}

QWidget *TFmDolTabel::buildSetupPage()
{
    auto *page = new QWidget;
    paJob = new TToolJobPanel;
    paJob->laFailures->hide();
    paJob->edFailures->hide();
    paJob->laTotalTime->hide();
    paJob->edTotalTime->hide();
    auto *gbSetup = new QGroupBox;
    gbSetup->setObjectName(QStringLiteral("gbSetup"));
    auto *form = new QFormLayout(gbSetup);
    // The field name serves twice, as the bound column and, behind "ed", as the object name:
    // DT_OWNERS gives edDT_OWNERS.
    const auto dbEdit = [this](const char *field) {
        auto *e = new TDBEdit;
        e->setObjectName(QStringLiteral("ed") + QLatin1String(field));
        e->setDataSource(dsParam);
        e->setDataField(QLatin1String(field));
        return e;
    };
    auto *cbDay = new TDBComboBox;
    cbDay->setObjectName(QStringLiteral("cbDT_DAY"));
    // These names are data and not captions: they are the values offered for the column DT_DAY, so
    // they stay the same in both languages.
    cbDay->addItems({QStringLiteral("PONEDELJEK"), QStringLiteral("TOREK"), QStringLiteral("SREDA"),
                     QStringLiteral("ČETRTEK"), QStringLiteral("PETEK"), QStringLiteral("SOBOTA"),
                     QStringLiteral("NEDELJA")});
    cbDay->setDataSource(dsParam);
    cbDay->setDataField(QStringLiteral("DT_DAY"));
    auto *meTables = new TDBMemo;
    meTables->setObjectName(QStringLiteral("meDT_VIEW_TABLES"));
    meTables->setDataSource(dsParam);
    meTables->setDataField(QStringLiteral("DT_VIEW_TABLES"));
    meTables->setMaximumHeight(70);
    laOwners_ = new QLabel;
    laDay_ = new QLabel;
    laFrom_ = new QLabel;
    laTo_ = new QLabel;
    laRecords_ = new QLabel;
    form->addRow(laOwners_, dbEdit("DT_OWNERS"));
    form->addRow(laDay_, cbDay);
    form->addRow(laFrom_, dbEdit("DT_TIMEFROM"));
    form->addRow(laTo_, dbEdit("DT_TIMETO"));
    form->addRow(laRecords_, dbEdit("DT_RECORDS"));
    form->addRow(new QLabel(QStringLiteral("Predefined tables:")), meTables);
    dnParam = new TDBNavigator;
    dnParam->setObjectName(QStringLiteral("dnParam"));
    dnParam->setDataSource(dsParam);
    // With these three buttons the navigator can change the parameter row but offers no way to add
    // or remove one.
    dnParam->setVisibleButtons({nbPost, nbCancel, nbRefresh});
    form->addRow(dnParam);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(paJob);
    layout->addWidget(gbSetup, 1);
    return page;
}

QWidget *TFmDolTabel::buildOverviewPage()
{
    auto *page = new QWidget;
    edOd = edit("edOd", QStringLiteral("1.5.2010"));
    edDo = edit("edDo", QStringLiteral("1.6.2010"));
    // X asks for the predefined tables and * for all of them. btOsveziClick compares with a
    // capital X, which is why the field takes upper case.
    edTabele = edit("edTabele", QStringLiteral("X"));
    upperCaseEdit(edTabele);
    edVecjeOd = edit("edVecjeOd");
    btOsvezi = button("btOsvezi", QStringLiteral("&Osvezi"));
    sgPregled = new QTableWidget(1, 5);
    sgPregled->setObjectName(QStringLiteral("sgPregled"));
    sgPregled->setHorizontalHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Vseh zapisov"),
                                          QStringLiteral("Vseh tednov"), QStringLiteral("Novih zapisov"),
                                          QStringLiteral("Povprečno na teden")});
    sgPregled->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table names take what the four figures, each as wide as its title or its numbers, leave.
    sgPregled->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This has to follow the call above, which sets all columns at once and would undo the stretch
    // of column 0.
    sgPregled->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Od:")));
    filters->addWidget(edOd);
    filters->addWidget(new QLabel(QStringLiteral("Do:")));
    filters->addWidget(edDo);
    filters->addWidget(new QLabel(QStringLiteral("Tabela( X-predef, * vse ):")));
    filters->addWidget(edTabele);
    filters->addWidget(new QLabel(QStringLiteral("Večje Od:")));
    filters->addWidget(edVecjeOd);
    filters->addWidget(btOsvezi);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(sgPregled, 1);
    return page;
}

void TFmDolTabel::setLanguage(bool slovenian)
{
    const QString user = host_->mainSettings().connUser;
    setWindowTitle(slovenian ? QStringLiteral("Izračunaj dolžine tabel") : QStringLiteral("Calculate Tables size"));
    paJob->setTexts(slovenian);
    paJob->btStart->setText(slovenian ? QStringLiteral("Vključi opravilo") : QStringLiteral("Start Job"));
    paJob->btStop->setText(slovenian ? QStringLiteral("Zaključi opravilo") : QStringLiteral("&Stop Job"));
    pcStrani->setTabText(0, slovenian ? QStringLiteral("NASTAVITVE") : QStringLiteral("SETUP"));
    laOwners_->setText(slovenian ? QStringLiteral("Lastniki:") : QStringLiteral("Owners:"));
    laDay_->setText(slovenian ? QStringLiteral("Dan:") : QStringLiteral("Day:"));
    laFrom_->setText(slovenian ? QStringLiteral("OD  (ura):") : QStringLiteral("From  (hour): "));
    laTo_->setText(slovenian ? QStringLiteral("DO  (ura):") : QStringLiteral("To  (hour) :"));
    laRecords_->setText(slovenian ? QStringLiteral("Zapisov> :") : QStringLiteral("Records >:"));
    // The user name goes into the text here, so btStartClick can show it as it stands.
    nizStartGrant = QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee").arg(user);
    nizKillMess = slovenian ? QStringLiteral("ALI ZARES USTAVLJAŠ PROCESS?") : QStringLiteral("STOP THE JOB? ");
    nizKillUser = slovenian ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                            : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizStartJobYN = slovenian ? QStringLiteral("POTRDI ZAGON OPRAVILA ZA DOLŽINE TABEL !")
                              : QStringLiteral("Starting Job?");
    nizStartError = slovenian ? QStringLiteral("Zagon opravila TAVR_DT_COUNT NEUSPEŠEN !")
                              : QStringLiteral("Cannot start table-length job !");
    nizNoStartHour = slovenian ? QStringLiteral("Ura začetka (OD) mora biti celo število !")
                               : QStringLiteral("The starting hour (From) must be an integer !");
}

// An error in either read is shown and the rest still runs. When readJob fails, jobRow keeps its
// earlier values and the parameter row is not reopened; the panel and the buttons are then drawn
// from those earlier values.
void TFmDolTabel::RefreshJob()
{
    try {
        jobRow = work.readJob(TToolJobsWork::tableLengthJobQuery());
        quParam->close();
        quParam->open();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    paJob->showRow(jobRow);
    // An empty or non-numeric job number converts to 0 and counts as no job. A row with job "57"
    // enables Stop and disables Start; no row does the reverse.
    p_jobIsRunning = jobRow.exists && jobRow.job.toInt() > 0;
    paJob->btStart->setEnabled(!p_jobIsRunning);
    paJob->btStop->setEnabled(p_jobIsRunning);
}

// Three gates come before the start, and each can leave without touching the job: the right to
// start it, the user's consent, and a usable hour in DT_TIMEFROM.
void TFmDolTabel::btStartClick()
{
    if (!hasJobStartRights(host_->mainSession(), host_->mainSettings().connUser, nullptr)) {
        jobui::inform(nizStartGrant);
        return;
    }
    if (!jobui::ask(nizStartJobYN))
        return;
    int hour = 0;
    // The order of the tests matters: the field is read only once the dataset is known to be open
    // and to hold a row.
    if (!quParam->isActive() || quParam->isEmpty()
        || !TToolJobsWork::startHour(quParam->fieldText(QStringLiteral("DT_TIMEFROM")), &hour)) {
        jobui::inform(nizNoStartHour);
        return;
    }
    try {
        // busy lives only to the end of the try block, so it is gone before RefreshJob decides the
        // state of the same two buttons.
        TToolWork busy(*this, {paJob->btStart, paJob->btStop});
        work.startTableLength(hour);
    } catch (const EOracleError &) {
        jobui::inform(nizStartError);
    }
    RefreshJob();
}

// The owner comes from jobRow, as the last refresh read it, and must equal the connected user
// exactly, letter case included. The job is read again even when stopping it failed, so the
// buttons follow its real state.
void TFmDolTabel::btStopClick()
{
    if (host_->mainSettings().connUser != jobRow.user) {
        jobui::inform(nizKillUser);
        return;
    }
    if (!jobui::askDestructive(nizKillMess))
        return;
    try {
        work.stopJob(jobRow);
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    RefreshJob();
}

void TFmDolTabel::btOsveziClick()
{
    const QString tables = edTabele->text();
    // This is tested on the typed text, before X gives way to the list from DT_VIEW_TABLES;
    // afterwards an X could no longer be told from a list of names.
    const bool summary = tables == u"*" || tables == u"X";
    bool numeric = true;
    // An empty field means 0 and counts as valid. For a text such as "12a" toLongLong sets numeric
    // to false, and the method ends before any query runs.
    const qint64 minimum = edVecjeOd->text().isEmpty() ? 0 : edVecjeOd->text().toLongLong(&numeric);
    if (!numeric) {
        jobui::inform(QStringLiteral("'%1' is not a valid integer value").arg(edVecjeOd->text()));
        return;
    }
    try {
        TToolWork busy(*this, {btOsvezi});
        const QString named = tables == u"X" ? quParam->fieldText(QStringLiteral("DT_VIEW_TABLES")) : tables;
        showOverview(TToolJobsWork::overview(work.overviewRows(edOd->text(), edDo->text(), named), summary, minimum));
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

// The order of the cells has to match the header labels set in buildOverviewPage, because both are
// placed by position.
void TFmDolTabel::showOverview(const QList<TDtOverviewLine> &lines)
{
    sgPregled->clearContents();
    // At least one row stays, so an empty result shows one blank line under the headers, while 7
    // lines give exactly 7 rows.
    sgPregled->setRowCount(qMax(1, int(lines.size())));
    for (int r = 0; r < lines.size(); ++r) {
        const TDtOverviewLine &l = lines[r];
        const QStringList cells{l.table, l.total, l.weeks, l.newRecords, l.average};
        for (int c = 0; c < cells.size(); ++c)
            sgPregled->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // The blank line is not counted: the value is 0 for an empty result and 3 when rows 0 to 2 are
    // filled.
    iTrenutnaVrsta = int(lines.size());
}
