/*
 * Lists an owner's tables in a grid, checks the chosen one or all of them through the work object,
 * and gathers what went wrong in findings_. Each run ends in resultStep, which reads the invalid
 * rows, shows them in the same grid if there are any, and decides whether the window closes. Runs
 * happen on the calling thread; events are processed between tables, so Cancel and a close act
 * through the flags pKonec and closeAfterRun_. The batch action drives the same methods directly
 * and turns the findings into its outcome.
 */
#include "admin/valiStru.h"

#include "admin/JobUi.h"
#include "admin/repairTable.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DataSource.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "shell/ToolHost.h"
#include "shell/WindowRegistry.h"
#include "shell/batch.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

// Both datasets and the work object use the host's main session. The data source starts on
// quTables; resultStep moves it to quNapake and btRefreshClick moves it back.
TfmValiStru::TfmValiStru(IToolHost *host, QWidget *parent) : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmValiStru"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Validacija Struktur"));
    quTables = new TOracleDataSet(host->mainSession(), this);
    quTables->setSql(TValiStruWork::tablesSql());
    quTables->declareVariable(QStringLiteral("upor"), otString);
    quTables->declareVariable(QStringLiteral("tabFilter"), otString);
    quTables->setReadOnly(true);
    quNapake = new TOracleDataSet(host->mainSession(), this);
    quNapake->setSql(TValiStruWork::invalidRowsSql());
    quNapake->setReadOnly(true);
    dsGrid = new TDataSource(quTables, this);
    edUser = edit("edUser", host->mainSettings().currOwner);
    upperCaseEdit(edUser);
    edTabFilter = edit("edTabFilter");
    upperCaseEdit(edTabFilter);
    btRefresh = button("btRefresh", QStringLiteral("."));
    btRefresh->setToolTip(QStringLiteral("Refresh"));
    btRefresh->setDefault(true);
    btExit = button("btExit");
    btRepair = button("btRepair");
    // The button is shown only when the repair window is registered under this name.
    btRepair->setVisible(windowregistry::isRegistered(QStringLiteral("TfmRepairTable")));
    btAnal = button("btAnal");
    btAnalAll = button("btAnalAll");
    btCancel = button("btCancel", QStringLiteral("Cancel"));
    laAnalTable = new QLabel;
    laAnalTable->setObjectName(QStringLiteral("laAnalTable"));
    cbCascade = new QCheckBox;
    cbCascade->setObjectName(QStringLiteral("cbCascade"));
    meNapake = new QPlainTextEdit;
    meNapake->setObjectName(QStringLiteral("meNapake"));
    meNapake->setReadOnly(true);
    meNapake->setMaximumHeight(90);
    dbgTables = new TThemedDBGrid;
    dbgTables->setObjectName(QStringLiteral("dbgTables"));
    dbgTables->setDataSource(dsGrid);
    dbgTables->setReadOnly(true);
    // The last column, the table name when the tables are listed, takes the grid's width.
    dbgTables->horizontalHeader()->setStretchLastSection(true);
    tiStart = new QTimer(this);
    tiStart->setInterval(500);
    tiStart->setSingleShot(true);
    laOwner_ = new QLabel;
    laFilter_ = new QLabel(QStringLiteral("Filter:"));
    laAnalCaption_ = new QLabel;

    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{laOwner_, edUser, laFilter_, edTabFilter, btRefresh})
        top->addWidget(w);
    top->addStretch();
    top->addWidget(btRepair);
    top->addWidget(btExit);
    // The button panel sits inside paValid, so it can be hidden alone while invalid rows are
    // listed, whereas hiding paValid takes the grid and messages with it.
    paGumbi = new QWidget;
    paGumbi->setObjectName(QStringLiteral("paGumbi"));
    auto *gumbi = new QGridLayout(paGumbi);
    gumbi->addWidget(laAnalCaption_, 0, 0);
    gumbi->addWidget(laAnalTable, 0, 1, 1, 3);
    gumbi->addWidget(cbCascade, 1, 0);
    gumbi->addWidget(btAnal, 1, 1);
    gumbi->addWidget(btAnalAll, 1, 2);
    gumbi->addWidget(btCancel, 1, 3);
    paValid = new QWidget;
    paValid->setObjectName(QStringLiteral("paValid"));
    auto *valid = new QVBoxLayout(paValid);
    valid->setContentsMargins(0, 0, 0, 0);
    valid->addWidget(dbgTables, 1);
    valid->addWidget(paGumbi);
    valid->addWidget(meNapake);
    // Stays hidden until a refresh has opened the table list.
    paValid->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(paValid, 1);
    resize(620, 520);

    setLanguage(host->mainSettings().currLanguage == u"SLO");
    connect(btRefresh, &QPushButton::clicked, this, &TfmValiStru::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btRepair, &QPushButton::clicked, this, &TfmValiStru::btRepairClick);
    connect(btAnal, &QPushButton::clicked, this, &TfmValiStru::btAnalClick);
    connect(btAnalAll, &QPushButton::clicked, this, &TfmValiStru::btAnalAllClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmValiStru::btCancelClick);
    connect(tiStart, &QTimer::timeout, this, &TfmValiStru::tiStartTimer);
    try {
        // A failure here is reported, but the window is still built and usable for listing tables.
        work.prepareInvalidRows();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

// The grid goes before the datasets it shows.
TfmValiStru::~TfmValiStru()
{
    delete dbgTables;
}

void TfmValiStru::setLanguage(bool slovenian)
{
    laAnalCaption_->setText(slovenian ? QStringLiteral("ANALIZIRANJE TABELE:") : QStringLiteral("ANALYZE TABLE:"));
    laOwner_->setText(slovenian ? QStringLiteral("Lastnik:") : QStringLiteral("Owner:"));
    cbCascade->setText(slovenian ? QStringLiteral("Kaskadno") : QStringLiteral("Cascade"));
    btAnal->setText(slovenian ? QStringLiteral("Analiza izbrane tabele") : QStringLiteral("Analyze selected table"));
    btAnalAll->setText(slovenian ? QStringLiteral("Analiza vseh tabel") : QStringLiteral("Analyze all tables"));
    btExit->setText(slovenian ? QStringLiteral("&Izhod") : QStringLiteral("&Exit"));
    // The button was created with the English caption, so only Slovenian needs a change.
    if (slovenian)
        btCancel->setText(QStringLiteral("Prekini"));
    btRepair->setText(slovenian ? QStringLiteral("&Popravi") : QStringLiteral("&Repair"));
    nizKonec = slovenian ? QStringLiteral("KONEC ANALIZIRANJA TABEL") : QStringLiteral("END OF ANALYZING TABLES");
}

// Puts the window back to listing tables, also after a run has left invalid rows in the grid. With
// an empty owner it stops before touching the table query, so a list opened earlier stays as it
// was.
void TfmValiStru::btRefreshClick()
{
    quNapake->close();
    // The invalid rows may still be shown from the last run, so the grid is pointed at the tables
    // again and the panel hidden by resultStep comes back.
    dsGrid->setDataSet(quTables);
    paGumbi->show();
    laAnalTable->clear();
    if (edUser->text().isEmpty()) {
        jobui::inform(QStringLiteral("Owner is empty!"));
        return;
    }
    try {
        quTables->close();
        quTables->setVariable(QStringLiteral("upor"), edUser->text());
        // The filter is a prefix: "ABC" becomes "ABC%", and an empty one becomes "%".
        quTables->setVariable(QStringLiteral("tabFilter"), edTabFilter->text() + u'%');
        quTables->open();
        paValid->show();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

// Locks the inputs for the length of a run; Cancel and Exit stay enabled so that it can be
// stopped. The owner must not change meanwhile, because analyzeTable reads it anew for each table.
// Override cursors stack in Qt, so each call with true needs one with false.
void TfmValiStru::setRunning(bool on)
{
    running_ = on;
    for (QWidget *w : std::initializer_list<QWidget *>{btRefresh, btAnal, btAnalAll, btRepair, edUser, edTabFilter})
        w->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Checks one table; an empty result from the work object means nothing to report. The first
// processEvents paints the table name before the check starts, the second lets a click on Cancel
// or a close be handled before the next table.
void TfmValiStru::analyzeTable(const QString &table)
{
    laAnalTable->setText(table);
    QApplication::processEvents();
    const QString error = work.analyze(edUser->text(), table, cbCascade->isChecked());
    if (!error.isEmpty()) {
        // An error E on table T1 is kept as "T1: E", and the same line goes to the message box.
        findings_ << table + QStringLiteral(": ") + error;
        meNapake->appendPlainText(findings_.last());
    }
    laAnalTable->clear();
    QApplication::processEvents();
}

void TfmValiStru::btAnalClick()
{
    // Needs an open list with a current row. The running_ test matters because events are
    // processed during a run and could otherwise start a second one inside it.
    if (running_ || !quTables->isActive() || quTables->currentRow() < 0)
        return;
    findings_.clear();
    meNapake->clear();
    setRunning(true);
    analyzeTable(quTables->fieldText(QStringLiteral("TABLE_NAME")));
    setRunning(false);
    resultStep();
}

void TfmValiStru::btAnalAllClick()
{
    if (running_ || !quTables->isActive())
        return;
    findings_.clear();
    meNapake->clear();
    // Clears a cancel left from an earlier run, which would otherwise end the loop before its
    // first table.
    pKonec = false;
    setRunning(true);
    const int column = quTables->fieldIndex(QStringLiteral("TABLE_NAME"));
    quTables->last(); // every table read
    // The stop flag is tested before each table, so a cancel during the third one lets it finish
    // and skips the fourth. Findings made up to then are kept and resultStep still runs.
    for (int r = 0; r < quTables->recordCount() && !pKonec; ++r)
        analyzeTable(quTables->text(r, column));
    setRunning(false);
    resultStep();
}

// Runs after a single check, a full run and a cancelled one alike. It must follow
// setRunning(false), because its own close calls would be refused by queryClose while running_ is
// set.
void TfmValiStru::resultStep()
{
    // Stays 0 when the query fails, so after the error is shown the run ends as if there were no
    // invalid rows.
    int rows = 0;
    try {
        quNapake->close();
        quNapake->open();
        rows = quNapake->recordCount();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    if (rows > 0) {
        // However many rows there are, they make one finding: 3 rows add the single line
        // "INVALID_ROWS: 3". The grid then shows the rows, and the analyze buttons stay hidden
        // until the next refresh.
        findings_ << QStringLiteral("INVALID_ROWS: %1").arg(rows);
        dsGrid->setDataSet(quNapake);
        paGumbi->hide();
    } else {
        quNapake->close();
    }
    // Carries out the close that queryClose put off during the run, before any closing message can
    // appear.
    if (closeAfterRun_) {
        close();
        return;
    }
    // Without findings, an automatic run closes quietly and a manual one reports the end. With
    // findings, the window stays open and shows them without a message.
    if (findings_.isEmpty() && pAuto)
        close();
    else if (findings_.isEmpty())
        jobui::inform(nizKonec);
}

// Returns only after the whole run, which lets the batch action call it directly and read the
// findings next. If the refresh leaves the list closed, the second call does nothing.
void TfmValiStru::tiStartTimer()
{
    tiStart->stop();
    btRefreshClick();
    btAnalAllClick();
}

// Opens the repair window with this owner, and with the current table when the list has one.
void TfmValiStru::btRepairClick()
{
    auto *w = new TfmRepairTable(host_, this);
    w->edUser->setText(edUser->text());
    if (quTables->isActive() && quTables->currentRow() >= 0)
        w->edTabela->setText(quTables->fieldText(QStringLiteral("TABLE_NAME")));
    w->show();
}

// The window frees itself on closing, so it must not close while the loop in its own methods is
// still going. The request is refused, the loop told to stop, and resultStep closes the window
// afterwards.
bool TfmValiStru::queryClose()
{
    if (!running_)
        return true;
    pKonec = true;
    closeAfterRun_ = true;
    return false;
}

BatchOutcome checkTablesBatchAction(TfmMain &main, const TCommandLine &line)
{
    // The word NULL, in either case, stands for a parameter left out, so the owner or filter
    // already in the window is kept.
    const auto given = [](const QString &p) { return !p.isEmpty() && p.toUpper() != u"NULL"; };
    if (given(line.p1)) {
        // An unknown owner ends the action before a window is created.
        const QString missing = missingUserError(*main.osOracle, line.p1);
        if (!missing.isEmpty())
            return BatchOutcome::failed(missing);
    }
    auto *w = qobject_cast<TfmValiStru *>(windowregistry::create(QStringLiteral("TfmValiStru"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the structure validation is not available"));
    w->pAuto = true;
    if (given(line.p1))
        w->edUser->setText(line.p1);
    if (given(line.p2))
        w->edTabFilter->setText(line.p2);
    w->cbCascade->setChecked(line.p3.toUpper() == u"CASCADE");
    // The run may end with the window closing and freeing itself. The guarded pointer turns null
    // once the window is gone, so it is tested before each use.
    QPointer<TfmValiStru> window(w);
    w->show();
    w->tiStartTimer();
    // The findings are copied, because they are needed below after the window has been told to
    // close.
    const QStringList found = window ? window->findings() : QStringList();
    // With nobody present, the findings go to standard error and the window is closed; otherwise
    // it stays open for the user to look at.
    if (window && batchUnattended()) {
        for (const QString &f : found)
            printRunLine(stderr, QStringLiteral("Tavr_sql"), QStringLiteral("CHECK_TABLES: ") + f);
        window->close();
    }
    // The number counts lines, not damaged rows: one failed table and 3 invalid rows give "2
    // findings: T1: E; INVALID_ROWS: 3".
    if (!found.isEmpty())
        return BatchOutcome::failed(QStringLiteral("%1 findings: ").arg(found.size()) + found.join(QStringLiteral("; ")));
    return BatchOutcome::done(QStringLiteral("no damaged tables"));
}
