/*
 * Adds to the job window four tabs for the lock server: current locks and alarms, the logged
 * history, the locking parameters and a text page for results. The radio buttons on the first tab
 * choose between semaphores and alarms for the history too. The history read by btHistRefreshClick
 * is kept in historyRows, and the printout, the open-lock list and the double click work from that
 * copy without a new query. Results go through showResults, which also records the tab that Back
 * returns to. Changed locking modes are collected by code while the user edits and are written
 * together on Save.
 */
#include "admin/fmLock.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "shell/ToolHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One check box of the history filter: the code that goes into the query, its caption in both
// languages and whether it starts checked.
struct CodeBox {
    const char *code;
    const char *english;
    const char *slovenian;
    bool checked;
};

// The order here is the order of the boxes on screen, and setLanguageTexts finds each caption by
// the same index. The code also becomes part of the box's object name, from which
// btHistRefreshClick takes it back.
const CodeBox semaphoreBoxes[] = {
    {"Z", "Lock (Z#)", "Zakleni (Z#)", true},
    {"O", "Unlock (O#)", "Odkleni (O#)", true},
    {"D", "Unlock Immediate (D#)", "Odkleni nasilno (D#)", true},
    {"F", "Unlock All (F#)", "Odkleni vse  (F#)", false},
    {"S", "Check (S#)", "Preveri status semaforjev (S#)", false},
    {"P", "Show (P#)", "Prikaz semaforjev  (P#)", false},
    {"K", "End (K#)", " (K#)", false},
};
const CodeBox alarmBoxes[] = {
    {"AI", "Interest (AI#)", "Notifikacija (AI#)", true},
    {"AB", "Delete (AB#)", "Brisanje notifikacije (AB#)", true},
    {"AE", "Enable Alarm (AE#)", "Alarmi vklopljeni (AE#)", false},
    {"AD", "DisableAlarm (AD#)", "Alarmi izklopljeni (AD#)", false},
    {"AS", "Show (AS#)", "Prikaz alarmov (AS#)", false},
    {"AA", "Notify (AA#)", "Notify (AA#)", false},
};

// A width of 0 leaves the field free to grow with its layout; a positive one is an upper limit in
// pixels.
QLineEdit *edit(const char *name, const QString &text = QString(), int width = 0)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

QPushButton *button(const char *name)
{
    auto *b = new QPushButton;
    b->setObjectName(QLatin1String(name));
    return b;
}

// Rows are selected whole and one at a time, which btEraseClick relies on when it takes the
// connection from the current row. Sorting stays off, so row numbers keep matching the lists the
// tables were filled from.
QTableWidget *grid(const char *name)
{
    auto *t = new QTableWidget;
    t->setObjectName(QLatin1String(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setVisible(false);
    return t;
}

// Replaces the whole content, headers included, since the same table is shown with different
// columns. Cells are placed by position: a short row leaves its last cells without an item, and
// values beyond the captions are dropped.
void fill(QTableWidget *table, const QStringList &captions, const QList<QStringList> &rows)
{
    table->clear();
    // The column count has to be set before the labels, because labels for columns that do not
    // exist are ignored.
    table->setColumnCount(int(captions.size()));
    table->setHorizontalHeaderLabels(captions);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < captions.size(); ++c)
            table->setItem(r, int(c), new QTableWidgetItem(rows[r][c]));
    table->resizeColumnsToContents();
}

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The base class gets the job description for the chosen path and supplies the job group placed
// above the tabs. The pages are built before setLanguageTexts, which writes into their widgets,
// and the texts are set before btPrepareClick, which may show nizJobFailure.
TfmLock::TfmLock(IToolHost *host, QWidget *parent, bool scheduler)
    : TfmJobServer(host, lockJobSpec(scheduler), parent), lockWork(host->mainSession())
{
    setObjectName(scheduler ? QStringLiteral("FfmLockOra19") : QStringLiteral("fmLock"));
    pcLock = new QTabWidget;
    pcLock->setObjectName(QStringLiteral("pcLock"));
    tsCurrent = buildCurrentPage();
    tsHistory = buildHistoryPage();
    tsParams = buildParamsPage();
    tsResults = buildResultsPage();
    // The titles are added later by index in setLanguageTexts, so this order and the indexes 0 to
    // 3 there belong together.
    for (QWidget *page : {tsCurrent, tsHistory, tsParams, tsResults})
        pcLock->addTab(page, QString());
    btExit = button("btExit");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbJob);
    layout->addWidget(pcLock, 1);
    layout->addLayout(bottom);
    resize(900, 680);

    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
    // The parameters are read each time their tab is opened, so the page starts from the stored
    // values and edits left unsaved on an earlier visit are dropped.
    connect(pcLock, &QTabWidget::currentChanged, this, [this](int index) {
        if (pcLock->widget(index) == tsParams)
            loadParameters();
    });

    // Back needs a target from the start, because btCheckSummary can open the results before
    // showResults has set one.
    p_lastTab = tsCurrent;
    setLanguageTexts(host->mainSettings().currLanguage == u"SLO");
    laFailure->clear();
    btPrepareClick();
    pcLock->setCurrentWidget(tsCurrent);
    p_semaphorNew = lockWork.alarmTableExists();
    // With p_semaphorNew set, btPrepareClick does no more than refresh the job and the list, so
    // its button is hidden.
    btPrepare->setVisible(!p_semaphorNew);
}

QWidget *TfmLock::buildCurrentPage()
{
    auto *page = new QWidget;
    rbSemaphor = new QRadioButton;
    rbSemaphor->setObjectName(QStringLiteral("rbSemaphor"));
    // Checked before the signal is connected below, so the handler does not run for the initial
    // state, in which the user filter is visible anyway.
    rbSemaphor->setChecked(true);
    rbAlarm = new QRadioButton;
    rbAlarm->setObjectName(QStringLiteral("rbAlarm"));
    edConn = edit("edConn", QString(), 100);
    edUser = edit("edUser", QString(), 140);
    edTip = edit("edTip", QString(), 140);
    edVred = edit("edVred");
    laConn = new QLabel;
    laUserFilter = new QLabel;
    laTip = new QLabel;
    laVred = new QLabel;
    laAll = new QLabel;
    laAllValue = new QLabel;
    laAllValue->setObjectName(QStringLiteral("laAllValue"));
    btPrepare = button("btPrepare");
    btList = button("btList");
    btErase = button("btErase");
    btCheckSummary = button("btCheckSummary");
    twCurrent = grid("twCurrent");

    auto *filters = new QGridLayout;
    filters->addWidget(rbSemaphor, 0, 0);
    filters->addWidget(rbAlarm, 1, 0);
    filters->addWidget(laConn, 0, 1);
    filters->addWidget(edConn, 0, 2);
    filters->addWidget(laUserFilter, 1, 1);
    filters->addWidget(edUser, 1, 2);
    filters->addWidget(laTip, 0, 3);
    filters->addWidget(edTip, 0, 4);
    filters->addWidget(laVred, 1, 3);
    filters->addWidget(edVred, 1, 4);
    filters->setColumnStretch(4, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btPrepare, btList, btErase, btCheckSummary})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(laAll);
    buttons->addWidget(laAllValue);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(twCurrent, 1);

    // The two radio buttons share a parent and exclude each other, so this one signal covers both
    // directions. It changes only what is visible: the list itself is read again on the next
    // btListClick or btPrepareClick.
    connect(rbSemaphor, &QRadioButton::toggled, this, [this](bool semaphores) {
        edUser->setVisible(semaphores);
        laUserFilter->setVisible(semaphores);
    });
    connect(btPrepare, &QPushButton::clicked, this, &TfmLock::btPrepareClick);
    connect(btList, &QPushButton::clicked, this, &TfmLock::btListClick);
    connect(btErase, &QPushButton::clicked, this, &TfmLock::btEraseClick);
    // Opens the results as they stand and leaves p_lastTab alone.
    connect(btCheckSummary, &QPushButton::clicked, this, [this] { pcLock->setCurrentWidget(tsResults); });
    return page;
}

// Builds the code boxes, the filters, the history table, the statistics and the log deletion. The
// table stays hidden until showHistory has filled it for the first time.
QWidget *TfmLock::buildHistoryPage()
{
    auto *page = new QWidget;
    auto *kinds = new QGridLayout;
    int column = 0;
    for (const CodeBox &b : semaphoreBoxes) {
        auto *box = new QCheckBox;
        // The prefix is exactly two characters long, and btHistRefreshClick cuts off that many:
        // "cbAI" gives back AI and "cbZ" gives back Z.
        box->setObjectName(QStringLiteral("cb") + QLatin1String(b.code));
        box->setChecked(b.checked);
        cbSemCodes << box;
        kinds->addWidget(box, 0, column++);
    }
    column = 0;
    for (const CodeBox &b : alarmBoxes) {
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("cb") + QLatin1String(b.code));
        box->setChecked(b.checked);
        cbAlarmCodes << box;
        kinds->addWidget(box, 1, column++);
    }
    edHConn = edit("edHConn", QString(), 100);
    edHTip = edit("edHTip", QString(), 140);
    edHVred = edit("edHVred");
    edHDate = edit("edHDate", today(), 110);
    edDuration = edit("edDuration", QString(), 60);
    laHConn = new QLabel;
    laHTip = new QLabel;
    laHVred = new QLabel;
    laHDate = new QLabel;
    laDuration = new QLabel;
    btHistRefresh = button("btHistRefresh");
    btPrintout = button("btPrintout");
    btOpenLocks = button("btOpenLocks");
    auto *filters = new QHBoxLayout;
    // The first pair names its type in full so that the compiler can deduce the list; the
    // following pairs take their type from it.
    for (auto [label, field] : {std::pair<QLabel *, QLineEdit *>{laHConn, edHConn}, {laHTip, edHTip},
                                {laHVred, edHVred}, {laHDate, edHDate}, {laDuration, edDuration}}) {
        filters->addWidget(label);
        filters->addWidget(field);
    }
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btHistRefresh, btPrintout, btOpenLocks})
        buttons->addWidget(b);
    buttons->addStretch();
    twHistory = grid("twHistory");
    twHistory->setVisible(false);

    auto *statistics = new QGroupBox(QStringLiteral("Statistics"));
    statistics->setObjectName(QStringLiteral("gbStatistics"));
    edStatDate = edit("edStatDate", today(), 110);
    // The defaults describe the span from 14:30 to 16:00. Hours and minutes stay text and are
    // joined in btStatisticClick.
    edHourFrom = edit("edHourFrom", QStringLiteral("14"), 40);
    edMinFrom = edit("edMinFrom", QStringLiteral("30"), 40);
    edHourTo = edit("edHourTo", QStringLiteral("16"), 40);
    edMinTo = edit("edMinTo", QStringLiteral("00"), 40);
    edStatNumber = edit("edStatNumber", QStringLiteral("0"), 60);
    // These two exclude each other inside the group box, apart from the pair on the first tab,
    // which has a different parent.
    rbAtLeast = new QRadioButton(QStringLiteral(">="));
    rbAtLeast->setChecked(true);
    rbAtMost = new QRadioButton(QStringLiteral("<="));
    cbStatAlarm = new QCheckBox(QStringLiteral("Alarm"));
    cbStatAlarm->setChecked(true);
    cbStatSemaphor = new QCheckBox(QStringLiteral("Semaphor"));
    cbStatSemaphor->setChecked(true);
    btStatistic = button("btStatistic");
    auto *stat = new QHBoxLayout(statistics);
    stat->addWidget(edStatDate);
    // The element type is spelled out because the list mixes several widget classes, from which no
    // common pointer type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{edHourFrom, new QLabel(QStringLiteral(":")), edMinFrom,
                                                      new QLabel(QStringLiteral("-")), edHourTo,
                                                      new QLabel(QStringLiteral(":")), edMinTo, rbAtLeast, rbAtMost,
                                                      edStatNumber, cbStatAlarm, cbStatSemaphor, btStatistic})
        stat->addWidget(w);
    stat->addStretch();

    edDeleteDate = edit("edDeleteDate", today(), 110);
    laDeleteDate = new QLabel;
    btDelete = button("btDelete");
    btDeleteAll = button("btDeleteAll");
    auto *purge = new QHBoxLayout;
    purge->addWidget(laDeleteDate);
    purge->addWidget(edDeleteDate);
    purge->addWidget(btDelete);
    purge->addStretch();
    purge->addWidget(btDeleteAll);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(kinds);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(twHistory, 1);
    layout->addWidget(statistics);
    layout->addLayout(purge);

    connect(btHistRefresh, &QPushButton::clicked, this, &TfmLock::btHistRefreshClick);
    connect(btPrintout, &QPushButton::clicked, this, &TfmLock::btPrintoutClick);
    connect(btOpenLocks, &QPushButton::clicked, this, &TfmLock::btOpenLocksClick);
    connect(btStatistic, &QPushButton::clicked, this, &TfmLock::btStatisticClick);
    connect(btDelete, &QPushButton::clicked, this, &TfmLock::btDeleteClick);
    connect(btDeleteAll, &QPushButton::clicked, this, &TfmLock::btDeleteAllClick);
    // The column is ignored, so a double click in any cell of the row has the same effect.
    connect(twHistory, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { historyDoubleClick(row); });
    return page;
}

// Builds empty controls only; loadParameters supplies the values and the rows of the mode table.
QWidget *TfmLock::buildParamsPage()
{
    auto *page = new QWidget;
    cbLockEnabled = new QComboBox;
    cbLockEnabled->setObjectName(QStringLiteral("cbLockEnabled"));
    cbAlarmEnabled = new QComboBox;
    cbAlarmEnabled->setObjectName(QStringLiteral("cbAlarmEnabled"));
    // The entries are the stored parameter values themselves: loadParameters selects by this text
    // and btSaveClick writes it back, so they are not translated.
    for (QComboBox *box : {cbLockEnabled, cbAlarmEnabled})
        box->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    edJobQueue = edit("edJobQueue", QString(), 80);
    btChangeQueue = button("btChangeQueue");
    btSave = button("btSave");
    twLockingMode = grid("twLockingMode");
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("LockEnabled")), 0, 0);
    form->addWidget(cbLockEnabled, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("AlarmEnabled")), 1, 0);
    form->addWidget(cbAlarmEnabled, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("JOB_QUEUE_PROCESSES")), 2, 0);
    form->addWidget(edJobQueue, 2, 1);
    form->addWidget(btChangeQueue, 2, 2);
    form->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(twLockingMode, 1);
    layout->addLayout(buttons);
    connect(btSave, &QPushButton::clicked, this, &TfmLock::btSaveClick);
    connect(btChangeQueue, &QPushButton::clicked, this, &TfmLock::btChangeQueueClick);
    return page;
}

QWidget *TfmLock::buildResultsPage()
{
    auto *page = new QWidget;
    meResults = new QPlainTextEdit;
    meResults->setObjectName(QStringLiteral("meResults"));
    meResults->setReadOnly(true);
    // Without wrapping, each line of the fixed-layout lists stays on one line, such as the 220
    // dashes under the printout header.
    meResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    btBack = button("btBack");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btBack);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(meResults, 1);
    layout->addLayout(buttons);
    // The target is read at the moment of the click, so it is the tab that the latest showResults
    // named.
    connect(btBack, &QPushButton::clicked, this, [this] { pcLock->setCurrentWidget(p_lastTab); });
    return page;
}

// Expects the four pages and their check boxes to exist, because it sets captions on widgets and
// tabs directly. It also fills the messages that the click handlers show later.
void TfmLock::setLanguageTexts(bool slo)
{
    // The literals hold Slovenian letters, so they are converted from UTF-8 explicitly.
    auto t = [slo](const char *english, const char *slovenian) {
        return QString::fromUtf8(slo ? slovenian : english);
    };
    setWindowTitle(t("LOCKING", "ZAKLEPANJE"));
    setJobPanelTexts(slo);
    btStart->setText(t("&Start Semaphor Server", "Start Semaforjev"));
    btStop->setText(t("&Stop Semaphor Server", "Stop Semaforjev"));
    btExit->setText(t("Exit", "Izhod"));
    btPrepare->setText(t("&Prepare", "Pripravi"));
    btPrintout->setText(t("Prepare", "Pripravi"));
    laConn->setText(t("Connection : ", "Povezava : "));
    laHConn->setText(t("Connection:", "Povezava:"));
    laTip->setText(t("Object : ", "Objekt : "));
    laHTip->setText(t("Type:", "Tip:"));
    laUserFilter->setText(t("User:", "Uporabnik:"));
    rbSemaphor->setText(t("Semaphor", "Semafor"));
    rbAlarm->setText(QStringLiteral("Alarm"));
    btList->setText(t("&List", "Prikaži"));
    laVred->setText(t("Value:", "Vrednost:"));
    laHVred->setText(t("Value:", "Vrednost:"));
    laHDate->setText(t("Date>=", "Datum>="));
    btHistRefresh->setText(t("&Refresh", "Osveži"));
    laDeleteDate->setText(t("Delete log <", "Briši log <"));
    btDelete->setText(t("OK", "Briši"));
    pcLock->setTabText(0, t("Browse current actions", "Trenutne akcije"));
    pcLock->setTabText(1, t("Action history", "Zgodovina zaklepanj"));
    pcLock->setTabText(2, t("Locking parameters", "Parametri za zaklepanje"));
    pcLock->setTabText(3, t("Results", "Rezultati"));
    btErase->setText(t("&Erase current connection", "Briši semaforje tren.povezave"));
    btSave->setText(t("&Save", "Shrani"));
    btBack->setText(t("Back", "Nazaj"));
    btDeleteAll->setText(t("&Delete complete Log", "Brisanje celotnih logov"));
    btOpenLocks->setText(t("&List all open Locks", "Prikaz odprtih semaforjev"));
    btChangeQueue->setText(t("Change", "Spremeni"));
    laDuration->setText(t("Duration>=", "Trajanje>="));
    laAll->setText(t("All : ", "Vseh:"));
    btCheckSummary->setText(t("Check summary", "Poglej seštevek"));
    btStatistic->setText(t("&Detailed statistic", "&Podrobna statistika"));
    // The boxes were appended in table order, so index i means the same code in both; adding a
    // code to the table is enough to give it a box and a caption.
    for (int i = 0; i < cbSemCodes.size(); ++i)
        cbSemCodes[i]->setText(t(semaphoreBoxes[i].english, semaphoreBoxes[i].slovenian));
    for (int i = 0; i < cbAlarmCodes.size(); ++i)
        cbAlarmCodes[i]->setText(t(alarmBoxes[i].english, alarmBoxes[i].slovenian));

    nizStartGrant = slo ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico")
                        : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee");
    nizJobFailure = t("SEMAPHOR JOB FAILURE", "Napaka na opravilu SEMAPHOR STREŽNIK");
    nizStopError = t("Cannot stop semaphor server !", "Ustavljanje semaforjev NEUSPEŠNO !");
    nizStartError = t("Cannot start semaphor server !", "Zagon semaforjev NEUSPEŠEN !");
    nizWrongDate = t("Wrong DATE !", "Napačen datum !");
    nizPrepare = t("First, prepare data with Refresh button !", "Najprej pripravi podatke z gumbom Osveži !");
    nizKillJobNo = t("JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE...", "PROCES NI USTAVLJEN !");
    nizKillJobYes = t("JOB IS STOPPED !", "PROCES JE USTAVLJEN!");
    nizLogin = QStringLiteral("Za shranjevanje parametrov je potrebna prijava.");
}

// While the parameters tab is open, this reloads it as well, which discards changes not yet saved
// there.
void TfmLock::btRefreshJobClick()
{
    if (pcLock->currentWidget() == tsParams)
        loadParameters();
    RefreshJobs();
}

// Brings the job and the current list up to date. RefreshJobs comes first because the choice below
// depends on the job's state: a failed job shows its message, an existing one is asked for its
// data and count, and without a job text only the list is read.
void TfmLock::btPrepareClick()
{
    RefreshJobs();
    if (!p_semaphorNew) {
        if (p_jobFailure) {
            laFailure->setText(nizJobFailure);
        } else if (!jobRow.what.isEmpty()) {
            guarded([this] {
                // The call goes out before the count is taken, so that the count reflects the
                // answer to it.
                lockWork.showCall(rbAlarm->isChecked());
                laAllValue->setText(QString::number(lockWork.stableSemaphorCount()));
            });
        }
    }
    RefreshList();
}

// Alarms are listed only when p_semaphorNew is set; otherwise the semaphore layout with five
// columns is used even if the alarm button is checked. Column 0 has to remain the connection,
// because btEraseClick reads it from there.
void TfmLock::RefreshList()
{
    const bool alarms = p_semaphorNew && rbAlarm->isChecked();
    QList<QStringList> rows;
    // On an error the table keeps its previous rows and headers.
    if (!guarded([&] { rows = lockWork.currentList(alarms, edConn->text(), edUser->text(), edTip->text(), edVred->text()); }))
        return;
    const bool slo = host_->mainSettings().currLanguage == u"SLO";
    if (alarms)
        fill(twCurrent,
             slo ? QStringList{QStringLiteral("Povezava"), QStringLiteral("Tip"), QStringLiteral("Vrednost")}
                 : QStringList{QStringLiteral("Connection"), QStringLiteral("Type"), QStringLiteral("Value")},
             rows);
    else
        fill(twCurrent,
             slo ? QStringList{QStringLiteral("Povezava"), QStringLiteral("Uporabnik"), QStringLiteral("Tip"),
                               QStringLiteral("Datum"), QStringLiteral("Vrednost")}
                 : QStringList{QStringLiteral("Connection"), QStringLiteral("User"), QStringLiteral("Type"),
                               QStringLiteral("Date"), QStringLiteral("Value")},
             rows);
}

// Writes the counts for each connection to the results page without switching to it, and then
// refreshes the list and the total.
void TfmLock::btListClick()
{
    meResults->clear();
    const bool alarms = rbAlarm->isChecked();
    QStringList lines;
    QString total;
    const bool ok = guarded([&] {
        lockWork.showCall(alarms);
        // Each pair becomes one line, so connection 12 with 3 entries reads "conn:12 : 3".
        for (const auto &c : lockWork.connectionCounts(p_semaphorNew, alarms && p_semaphorNew))
            lines << QStringLiteral("conn:") + c.first + QStringLiteral(" : ") + c.second;
        if (p_semaphorNew)
            total = lockWork.total(alarms);
    });
    // This runs after an error too: if the counts were read and only the total failed, the counts
    // are still shown, while the total label keeps its old value.
    meResults->setPlainText(lines.join(u'\n'));
    RefreshList();
    if (ok && p_semaphorNew)
        laAllValue->setText(total);
}

// Acts only on a selected row of the semaphore list. The current row is -1 when nothing is
// selected, and a row without an item in column 0 names no connection.
void TfmLock::btEraseClick()
{
    const int row = twCurrent->currentRow();
    if (row < 0 || (rbAlarm->isChecked() && p_semaphorNew) || !twCurrent->item(row, 0))
        return;
    const QString connection = twCurrent->item(row, 0)->text();
    if (!askDestructive(QStringLiteral("POTRDI BRISANJE POVEZAVE ") + connection + QStringLiteral(" !")))
        return;
    // The list is prepared again only when the connection was closed; after an error the row stays
    // for another try.
    if (guarded([&] { lockWork.closeAllConn(connection.toInt()); }))
        btPrepareClick();
}

// Reads the log with the filters of the history tab. Whether it asks for semaphores or alarms
// comes from the radio button on the first tab, and only the check boxes of that kind are
// considered.
void TfmLock::btHistRefreshClick()
{
    THistoryFilter filter;
    filter.alarms = rbAlarm->isChecked();
    const QList<QCheckBox *> &boxes = filter.alarms ? cbAlarmCodes : cbSemCodes;
    for (QCheckBox *box : boxes)
        if (box->isChecked())
            filter.checkedCodes << box->objectName().mid(2);
    filter.connection = edHConn->text();
    filter.type = edHTip->text();
    filter.value = edHVred->text();
    filter.date = edHDate->text();
    filter.duration = edDuration->text();
    QList<THistoryRow> rows;
    if (!guarded([&] { rows = lockWork.history(filter); }))
        return;
    // Set only after a successful read, so a failed one leaves the earlier rows on screen and in
    // memory together. An empty result also counts as filled, and a printout then consists of its
    // header alone.
    historyRows = rows;
    historyFilled = true;
    showHistory();
}

// Rows go into the table in the order of historyRows, so a table row number is also an index into
// that list, as historyDoubleClick needs.
void TfmLock::showHistory()
{
    QList<QStringList> rows;
    for (const THistoryRow &r : std::as_const(historyRows))
        rows << QStringList{r.lockDate, r.lockMess, r.lockResp, r.duration};
    const bool slo = host_->mainSettings().currLanguage == u"SLO";
    fill(twHistory,
         slo ? QStringList{QStringLiteral("Datum"), QStringLiteral("Zahteva"), QStringLiteral("Odgovor"),
                           QStringLiteral("Trajanje (s)")}
             : QStringList{QStringLiteral("Date"), QStringLiteral("Request"), QStringLiteral("Response"),
                           QStringLiteral("Duration (s)")},
         rows);
    twHistory->setVisible(true);
}

// Takes a value out of the clicked request and puts it into the value filter, ready for the next
// btHistRefreshClick. The list itself does not change until then.
void TfmLock::historyDoubleClick(int row)
{
    if (row >= 0 && row < historyRows.size())
        edHVred->setText(TLockWork::lastFields(historyRows[row].lockMess).first);
}

// Sets the return target before the results are shown, so Back leads to the tab given by the
// caller.
void TfmLock::showResults(const QStringList &lines, QWidget *backTo)
{
    p_lastTab = backTo;
    meResults->setPlainText(lines.join(u'\n'));
    pcLock->setCurrentWidget(tsResults);
}

// Works from the rows already read and does not query the log, which is why it asks for a history
// refresh first. Filters changed since that refresh have no effect on the output.
void TfmLock::btPrintoutClick()
{
    if (!historyFilled) {
        inform(nizPrepare);
        return;
    }
    QStringList lines{TLockWork::printoutHeader(), QString(220, u'-')};
    for (const THistoryRow &r : std::as_const(historyRows))
        lines << TLockWork::printoutLine(r);
    showResults(lines, tsCurrent);
}

// Looks for open locks only among the rows in historyRows, so the filters of the last history
// refresh limit what can be found here.
void TfmLock::btOpenLocksClick()
{
    if (!historyFilled) {
        inform(nizPrepare);
        return;
    }
    meResults->clear();
    // Passing p_lastTab back in keeps the target of Back unchanged.
    showResults(TLockWork::openLockLines(TLockWork::openLocks(historyRows)), p_lastTab);
}

void TfmLock::btStatisticClick()
{
    // Both ends use the same date, so the span lies within one day. With the default times the
    // texts end in " 14:30" and " 16:00".
    const QString from = edStatDate->text() + u' ' + edHourFrom->text() + u':' + edMinFrom->text();
    const QString to = edStatDate->text() + u' ' + edHourTo->text() + u':' + edMinTo->text();
    QList<TMinuteCount> minutes;
    if (!guarded([&] {
            // The threshold converts to 0 when the field is empty or not a number. The state of
            // rbAtLeast decides between ">=" and "<=".
            minutes = lockWork.statistics(from, to, cbStatAlarm->isChecked(), cbStatSemaphor->isChecked(),
                                          rbAtLeast->isChecked(), edStatNumber->text().toInt());
        }))
        return;
    showResults(TLockWork::statisticsLines(minutes), tsHistory);
}

// Deletes the log entries before the given date after a confirmation, then reads the history
// again. That read uses the same session as the deletion and so already sees its effect before the
// commit.
void TfmLock::btDeleteClick()
{
    if (!askDestructive(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    try {
        // busy belongs to the try block, so it has ended before the catch block opens its message.
        std::optional<TToolWork> busy;
        startWork(busy, {btDelete, btDeleteAll});
        lockWork.deleteLogBefore(edDeleteDate->text());
    } catch (const EOracleError &) {
        inform(nizWrongDate);
    }
    btHistRefreshClick();
    guarded([this] { host_->mainSession()->commit(); });
}

// Unlike btDeleteClick this ignores the date field and empties the whole log. The history is read
// again only if that succeeded.
void TfmLock::btDeleteAllClick()
{
    if (!askDestructive(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    if (guarded([this] { lockWork.truncateLog(); }))
        btHistRefreshClick();
}

// Rebuilds the parameters page from the database, dropping what was edited there. Each row of
// lockingModes must hold four values: the code, the two shown texts and the mode.
void TfmLock::loadParameters()
{
    guarded([this] {
        cbLockEnabled->setCurrentText(lockWork.parameter(QStringLiteral("LockEnabled")));
        cbAlarmEnabled->setCurrentText(lockWork.parameter(QStringLiteral("AlarmEnabled")));
        edJobQueue->setText(work.jobQueueProcesses());
        QList<QStringList> rows = lockWork.lockingModes();
        twLockingMode->clear();
        twLockingMode->setColumnCount(3);
        twLockingMode->setHorizontalHeaderLabels(
            {QStringLiteral("Aplikacija"), QStringLiteral("Uporabnik"), QStringLiteral("Tip zaklepanja")});
        twLockingMode->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 2; ++c) {
                // The first value is the code, so the shown texts start one further on: columns 0
                // and 1 take values 1 and 2.
                auto *item = new QTableWidgetItem(rows[r][c + 1]);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                twLockingMode->setItem(r, c, item);
            }
            // The code is kept invisibly on the first cell; btSaveClick uses it to find the row
            // again.
            twLockingMode->item(r, 0)->setData(Qt::UserRole, rows[r][0]);
            auto *mode = new QComboBox;
            mode->addItems({QStringLiteral("LockingModeNone"), QStringLiteral("LockingModeNew")});
            // The mode is set before the signal is connected, so loading does not record the row
            // as changed. A stored mode that is not among the two entries leaves the first one
            // selected.
            mode->setCurrentText(rows[r][3]);
            twLockingMode->setCellWidget(r, 2, mode);
            // Each connection captures a copy of its row's code, as the local rows are gone by the
            // time the user changes a mode.
            connect(mode, &QComboBox::currentTextChanged, this, [this, code = rows[r][0]] { FLockingModeParams << code; });
        }
        twLockingMode->resizeColumnsToContents();
    });
    // The boxes now show freshly loaded values, so codes recorded for earlier edits no longer
    // apply.
    FLockingModeParams.clear();
}

// Checks the permission first and writes nothing without it. The reload at the end also runs after
// an error, so the page shows what can be read back and not what was typed.
void TfmLock::btSaveClick()
{
    bool allowed = false;
    if (!guarded([&] { allowed = FdmUsers.CanSaveParam(); }))
        return;
    if (!allowed) {
        inform(nizLogin);
        return;
    }
    guarded([this] {
        // Only modes the user changed are written. The value comes from the box at the time of
        // saving, so if a mode was changed several times, its last choice counts.
        for (const QString &code : std::as_const(FLockingModeParams)) {
            for (int r = 0; r < twLockingMode->rowCount(); ++r) {
                if (twLockingMode->item(r, 0)->data(Qt::UserRole).toString() != code)
                    continue;
                // The cast is valid because loadParameters puts a QComboBox into column 2 of each
                // row it creates.
                lockWork.saveLockingMode(code, static_cast<QComboBox *>(twLockingMode->cellWidget(r, 2))->currentText());
                break;
            }
        }
        FLockingModeParams.clear();
        // These two are written on each save, changed or not. One commit closes the whole group,
        // and an error in any of the writes before it skips the commit.
        lockWork.saveParameter(QStringLiteral("LockEnabled"), cbLockEnabled->currentText());
        lockWork.saveParameter(QStringLiteral("AlarmEnabled"), cbAlarmEnabled->currentText());
        host_->mainSession()->commit();
    });
    loadParameters();
}

// The text is checked before it goes to the database, with 0 to 1000 as the range named in the
// message. The reload afterwards replaces the typed number with the one read back, which also
// shows the user when a change was refused.
void TfmLock::btChangeQueueClick()
{
    if (!TJobServerWork::validJobQueueProcesses(edJobQueue->text())) {
        inform(host_->mainSettings().currLanguage == u"SLO"
                   ? QStringLiteral("Število procesov mora biti celo število od 0 do 1000 !")
                   : QStringLiteral("The number of job queue processes must be an integer from 0 to 1000 !"));
        return;
    }
    guarded([this] { work.setJobQueueProcesses(edJobQueue->text()); });
    loadParameters();
}
