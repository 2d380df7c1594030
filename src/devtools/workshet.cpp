#include "devtools/workshet.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "shell/connect.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kOutputChunk = 2000; // DBMS_OUTPUT lines shown per turn of the event loop
constexpr int kOutputRead = 10000; // DBMS_OUTPUT lines read per round trip

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPlainTextEdit *courierMemo(QWidget *parent, const QString &name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(false);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    m->setFont(f);
    return m;
}

// Reads what a run wrote with DBMS_OUTPUT, in large pieces.
QStringList readOutput(TOracleSession &session)
{
    QStringList lines;
    for (;;) {
        const QStringList part = session.dbmsOutput().getLines(kOutputRead);
        lines += part;
        if (part.size() < kOutputRead)
            return lines;
    }
}

} // namespace

// ---- Workers ------------------------------------------------------------------------------

TSelectThread::TSelectThread(TfmWorkSheet *AForm) : formaT(AForm) {}

void TSelectThread::run()
{
    try {
        opening = formaT->quDynWork->readOpening();
    } catch (const EOracleError &e) {
        napakaT = true;
        errorL = e.errorLine();
        errorP = e.errorPosition();
        errorMSG = e.message();
    } catch (const std::exception &e) {
        napakaT = true;
        errorMSG = QString::fromUtf8(e.what());
    }
    QMetaObject::invokeMethod(formaT, [this] { deloKoncano(); }, Qt::QueuedConnection);
}

void TSelectThread::deloKoncano()
{
    formaT->selectDone(this);
}

TSQLThread::TSQLThread(TfmWorkSheet *AForm) : formaT(AForm) {}

void TSQLThread::run()
{
    try {
        formaT->quDynQuery->execute();
        iRowsProcessed = formaT->quDynQuery->rowsProcessed();
    } catch (const EOracleError &e) {
        // A unit created with compilation errors ran: its errors are listed afterwards.
        if (e.errorCode() != 24344) {
            napakaT = true;
            errorL = e.errorLine();
            errorP = e.errorPosition();
            errorMSG = e.message();
        }
    } catch (const std::exception &e) {
        napakaT = true;
        errorMSG = QString::fromUtf8(e.what());
    }
    try {
        outputLines = readOutput(*formaT->currDataBase);
    } catch (const std::exception &) {
        // The session is gone: there is nothing to show.
    }
    QMetaObject::invokeMethod(formaT, [this] { deloKoncano(); }, Qt::QueuedConnection);
}

void TSQLThread::deloKoncano()
{
    formaT->sqlDone(this);
}

// ---- Form -----------------------------------------------------------------------------------

TfmWorkSheet::TfmWorkSheet(TfmMain *main, QWidget *parent) : TToolWindow(parent, Qt::Window), main_(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    currDataBase = main_->osOracle;
    ORACLEVersion = main_->ORACLEVersion;
    quDynWork = new TOracleDataSet(currDataBase, this);
    quDynWork->setReadBuffer(100);
    quDynQuery = new TOracleQuery(currDataBase, this);
    quHistory = new TOracleDataSet(currDataBase, this);
    quHistory->setReadOnly(true);
    quHistory->setSql(TWorkSheetHistory::listSql());
    quHistory->declareVariable(QStringLiteral("lastnik"), otString);
    dsDynWork = new TDataSource(quDynWork, this);
    dsHistory = new TDataSource(quHistory, this);
    tmpDataBase = new TOracleSession(this);
    tmpDataBase->setObjectName(QStringLiteral("ORA_TMP%1").arg(++main_->datasetStevec));
    tiCas = new QTimer(this);
    tiCas->setInterval(1000);
    connect(tiCas, &QTimer::timeout, this, &TfmWorkSheet::tiCasTimer);

    buildControls();
    setLanguageTexts();
    sCaption = windowTitle();
    setProperty("sCaption", sCaption);
    sUserCaption = sCaption + QStringLiteral("  (") + main_->connUser + u'@' + main_->connServer + u')';
    setWindowTitle(sUserCaption);
    setToolTip(sUserCaption);
    edOwner->setText(main_->connUser.toUpper());
    showPage(TabRespError);
    resize(900, 700);

    if (currDataBase && currDataBase->isConnected()) {
        loadHistory();
        try {
            TOracleQuery quTmp(currDataBase);
            quTmp.setSql(QStringLiteral("begin dbms_output.enable(200000); end;"));
            quTmp.execute();
        } catch (const std::exception &) {
        }
        ORACLESid = TWorkSheetWork::sessionId(*currDataBase);
    }
    mmDBMS_OutputClick();
    updateCommitButtons();
    meWork->setFocus();
}

TfmWorkSheet::~TfmWorkSheet()
{
    endRunWorker();
    // The data-aware controls go before the datasets they show.
    delete pcResp;
    delete oNavigator;
}

void TfmWorkSheet::buildControls()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    buildMenu();
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(buildPages());
    auto *lower = new QWidget(split);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(buildLeftBar());
    auto *editorBox = new QVBoxLayout;
    meWork = new widgets::TextEditor(lower);
    meWork->setObjectName(QStringLiteral("meWork"));
    editorBox->addWidget(new widgets::TextEditorToolbar(meWork, lower));
    editorBox->addWidget(meWork);
    lowerLayout->addLayout(editorBox, 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    top->addWidget(split, 1);
    top->addWidget(buildBottomBar());

    auto key = [this](const QKeySequence &seq, auto slot) {
        auto *s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_F9), &TfmWorkSheet::runByKey);
    key(QKeySequence(Qt::CTRL | Qt::Key_Return), &TfmWorkSheet::runByKey);
    key(QKeySequence(Qt::CTRL | Qt::Key_Enter), &TfmWorkSheet::runByKey);
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TfmWorkSheet::spBackClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_N), &TfmWorkSheet::spNextClick);
}

QWidget *TfmWorkSheet::buildLeftBar()
{
    paSQLLeft = new QWidget(this);
    paSQLLeft->setObjectName(QStringLiteral("paSQLLeft"));
    auto *l = new QVBoxLayout(paSQLLeft);
    l->setContentsMargins(0, 0, 0, 0);
    spExe = toolButton(paSQLLeft, QStringLiteral("spExe"), QStringLiteral("Execute"));
    spExe->setCheckable(true);
    spExplain = toolButton(paSQLLeft, QStringLiteral("spExplain"), QStringLiteral("Explain"));
    spBack = toolButton(paSQLLeft, QStringLiteral("spBack"), QStringLiteral("Previous"));
    spNext = toolButton(paSQLLeft, QStringLiteral("spNext"), QStringLiteral("Next"));
    spSaveHist = toolButton(paSQLLeft, QStringLiteral("spSaveHist"), QStringLiteral("Save command to history"));
    spClearMemo = toolButton(paSQLLeft, QStringLiteral("spClearMemo"), QStringLiteral("Clear"));
    for (QToolButton *b : {spExe, spExplain, spBack, spNext, spSaveHist, spClearMemo})
        l->addWidget(b);
    l->addStretch();
    connect(spExe, &QToolButton::clicked, this, &TfmWorkSheet::spExeClick);
    connect(spExplain, &QToolButton::clicked, this, &TfmWorkSheet::spExplainClick);
    connect(spBack, &QToolButton::clicked, this, &TfmWorkSheet::spBackClick);
    connect(spNext, &QToolButton::clicked, this, &TfmWorkSheet::spNextClick);
    connect(spSaveHist, &QToolButton::clicked, this, &TfmWorkSheet::spSaveHistClick);
    connect(spClearMemo, &QToolButton::clicked, this, [this] {
        meWork->clear();
        currentFile.clear();
        setWindowTitle(sUserCaption + QStringLiteral("  FILE:"));
    });
    return paSQLLeft;
}

QWidget *TfmWorkSheet::buildPages()
{
    pcResp = new QStackedWidget(this);
    pcResp->setObjectName(QStringLiteral("pcResp"));
    auto page = [this](const QString &name) {
        auto *w = new QWidget(pcResp);
        w->setObjectName(name);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        pcResp->addWidget(w);
        return w;
    };
    TabRespGrid = page(QStringLiteral("TabRespGrid"));
    dbgSelect = new TThemedDBGrid(TabRespGrid);
    dbgSelect->setObjectName(QStringLiteral("dbgSelect"));
    dbgSelect->setDataSource(dsDynWork);
    dbgSelect->setDeleteQuestion([] { return ShowMessageDialog(QStringLiteral("Delete record?"), mtConfirmation, mbYes | mbNo) == mrYes; });
    connect(dbgSelect, &TDBGrid::titleClick, this, &TfmWorkSheet::titleClicked);
    dbgSelect->setToolTip(QStringLiteral("DblClick-Show/Load Blob"));
    connect(dbgSelect, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && blobViewer() && quDynWork->fieldKind(index.column()) == ora::FieldKind::Binary)
            blobViewer()(this, quDynWork->fieldName(index.column()));
    });
    connect(dbgSelect, &TDBGrid::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    dbmMemo = new TDBMemo(TabRespGrid);
    dbmMemo->setObjectName(QStringLiteral("dbmMemo"));
    dbmMemo->setDataSource(dsDynWork);
    dbmMemo->hide();
    TabRespGrid->layout()->addWidget(dbgSelect);
    TabRespGrid->layout()->addWidget(dbmMemo);

    TabRespSQL = page(QStringLiteral("TabRespSQL"));
    meRespSQL = courierMemo(TabRespSQL, QStringLiteral("meRespSQL"));
    auto *row = new QHBoxLayout;
    auto *spClear = toolButton(TabRespSQL, QStringLiteral("spClear"), QStringLiteral("Clear output"));
    connect(spClear, &QToolButton::clicked, meRespSQL, &QPlainTextEdit::clear);
    row->addWidget(spClear, 0, Qt::AlignTop);
    row->addWidget(meRespSQL, 1);
    static_cast<QVBoxLayout *>(TabRespSQL->layout())->addLayout(row);

    TabRespError = page(QStringLiteral("TabRespError"));
    meRespError = courierMemo(TabRespError, QStringLiteral("meRespError"));
    TabRespError->layout()->addWidget(meRespError);

    tabExplain = page(QStringLiteral("tabExplain"));
    meExplain = courierMemo(tabExplain, QStringLiteral("meExplain"));
    tabExplain->layout()->addWidget(meExplain);

    tabSesStat = page(QStringLiteral("tabSesStat"));
    tabSesStat->layout()->setContentsMargins(12, 12, 12, 12);
    auto *form = new QFormLayout;
    laStatistics = new QLabel(tabSesStat);
    static_cast<QVBoxLayout *>(tabSesStat->layout())->addWidget(laStatistics);
    auto stat = [this, form](QLabel *&value, const QString &name, const QString &caption) {
        value = new QLabel(QStringLiteral("0"), tabSesStat);
        value->setObjectName(name);
        form->addRow(caption, value);
    };
    stat(laBlocks, QStringLiteral("laBlocks"), QStringLiteral(" Block gets :"));
    stat(laConsGets, QStringLiteral("laConsGets"), QStringLiteral("Consistent gets:"));
    stat(laPhReads, QStringLiteral("laPhReads"), QStringLiteral("Physical reads:"));
    stat(laConsChanges, QStringLiteral("laConsChanges"), QStringLiteral("Consistent changes:"));
    stat(laBlockChanges, QStringLiteral("laBlockChanges"), QStringLiteral("Block changes:"));
    static_cast<QVBoxLayout *>(tabSesStat->layout())->addLayout(form);
    static_cast<QVBoxLayout *>(tabSesStat->layout())->addStretch();

    tabHist = page(QStringLiteral("tabHist"));
    auto *histBar = new QHBoxLayout;
    edOwner = new QLineEdit(tabHist);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    connect(edOwner, &QLineEdit::textEdited, edOwner, [this](const QString &t) { edOwner->setText(t.toUpper()); });
    spRefreshHist = toolButton(tabHist, QStringLiteral("spRefreshHist"), QStringLiteral("Refresh History"));
    spUpdateHist = toolButton(tabHist, QStringLiteral("spUpdateHist"), QStringLiteral("Update Current  History Sentence"));
    spDeleteHist = toolButton(tabHist, QStringLiteral("spDeleteHist"), QStringLiteral("Delete Last History Sentence"));
    histBar->addWidget(new QLabel(QStringLiteral("Owner:"), tabHist));
    histBar->addWidget(edOwner);
    for (QToolButton *b : {spRefreshHist, spUpdateHist, spDeleteHist})
        histBar->addWidget(b);
    histBar->addStretch();
    static_cast<QVBoxLayout *>(tabHist->layout())->addLayout(histBar);
    dbgHist = new TThemedDBGrid(tabHist);
    dbgHist->setObjectName(QStringLiteral("dbgHist"));
    dbgHist->setReadOnly(true);
    dbgHist->setDataSource(dsHistory);
    tabHist->layout()->addWidget(dbgHist);
    connect(spRefreshHist, &QToolButton::clicked, this, &TfmWorkSheet::mmHistoryClick);
    connect(spUpdateHist, &QToolButton::clicked, this, &TfmWorkSheet::spUpdateHistClick);
    connect(spDeleteHist, &QToolButton::clicked, this, &TfmWorkSheet::spDeleteHistClick);
    // Moving to a history row (not the opening of the list) puts its statement into the editor.
    connect(quHistory, &TOracleDataSet::afterScroll, this, [this] {
        if (!openingHistory_ && quHistory->isActive() && quHistory->currentRow() >= 0)
            meWork->setPlainText(quHistory->fieldText(QStringLiteral("HIST_UKAZ")));
    });
    return pcResp;
}

QWidget *TfmWorkSheet::buildBottomBar()
{
    auto *paRespBottom = new QWidget(this);
    paRespBottom->setObjectName(QStringLiteral("paRespBottom"));
    auto *l = new QHBoxLayout(paRespBottom);
    l->setContentsMargins(0, 0, 0, 0);
    laTime = new QLabel(paRespBottom);
    laTime->setObjectName(QStringLiteral("laTime"));
    laTime->setMinimumWidth(90);
    btCommit = new QPushButton(QStringLiteral("&Commit"), paRespBottom);
    btCommit->setObjectName(QStringLiteral("btCommit"));
    btRollback = new QPushButton(QStringLiteral("&Rollback"), paRespBottom);
    btRollback->setObjectName(QStringLiteral("btRollback"));
    oNavigator = new TDBNavigator(paRespBottom);
    oNavigator->setObjectName(QStringLiteral("oNavigator"));
    oNavigator->setDataSource(dsDynWork);
    oNavigator->setDeleteQuestion([] { return ShowMessageDialog(QStringLiteral("Delete record?"), mtConfirmation, mbYes | mbNo) == mrYes; });
    l->addWidget(laTime);
    l->addStretch();
    l->addWidget(oNavigator);
    l->addWidget(btCommit);
    l->addWidget(btRollback);
    connect(btCommit, &QPushButton::clicked, this, &TfmWorkSheet::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmWorkSheet::btRollbackClick);
    connect(oNavigator, &TDBNavigator::clicked, this, [this](TNavigateBtn b) {
        if (b == nbInsert || b == nbDelete || b == nbEdit)
            setCommitButtons(true);
        else
            updateCommitButtons();
    });
    connect(oNavigator, &TDBNavigator::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    connect(dsDynWork, &TDataSource::stateChanged, this, [this](TDataSetState s) {
        if ((s == dsEdit || s == dsInsert) && !btCommit->isEnabled())
            setCommitButtons(true);
    });
    setCommitButtons(false);
    mmQueryByExampleClick(false);
    return paRespBottom;
}

void TfmWorkSheet::buildMenu()
{
    auto *bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    auto item = [this](QMenu *m, const QString &name, const QString &text, auto slot) {
        QAction *a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto toggle = [](QMenu *m, const QString &name, const QString &text, bool on) {
        QAction *a = m->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(on);
        return a;
    };
    auto menu = [bar](const QString &name, const QString &text) {
        QMenu *m = bar->addMenu(text);
        m->menuAction()->setObjectName(name);
        return m;
    };
    QMenu *file = menu(QStringLiteral("mmFile"), QStringLiteral("&File "));
    item(file, QStringLiteral("mmConnect"), QStringLiteral("&Connect"), &TfmWorkSheet::mmConnectClick);
    item(file, QStringLiteral("mmDisconnect"), QStringLiteral("&Disconnect"), &TfmWorkSheet::mmDisconnectClick);
    item(file, QStringLiteral("Open2"), QStringLiteral("&Open"), [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), win::localPath(main_->CurrentEditInitDir),
                                                       QStringLiteral("SQL (*.sql);;* (*)"));
        if (!f.isEmpty())
            loadFile(f);
    });
    auto saveAs = [this] {
        QString f = QFileDialog::getSaveFileName(this, QString(), win::localPath(main_->CurrentEditInitDir),
                                                 QStringLiteral("SQL (*.sql);;* (*)"));
        if (f.isEmpty())
            return;
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".sql");
        saveFile(f);
    };
    item(file, QStringLiteral("Save2"), QStringLiteral("&Save"), [this, saveAs] {
        if (currentFile.isEmpty())
            saveAs();
        else
            saveFile(currentFile);
    });
    item(file, QStringLiteral("SaveAs1"), QStringLiteral("Save &As"), [this, saveAs] {
        currentFile.clear();
        saveAs();
    });
    item(file, QStringLiteral("Exit1"), QStringLiteral("&Exit"), [this] { close(); });

    QMenu *view = menu(QStringLiteral("mmView"), QStringLiteral("&View"));
    item(view, QStringLiteral("SelectGrid1"), QStringLiteral("Data"), [this] { showPage(TabRespGrid); });
    mmStatisticsView = item(view, QStringLiteral("mmStatisticsView"), QStringLiteral("Statistics"), [this] { showPage(tabSesStat); });
    item(view, QStringLiteral("Response1"), QStringLiteral("Output"), [this] { showPage(TabRespSQL); });

    QMenu *setup = menu(QStringLiteral("mmSetup"), QStringLiteral("&Setup "));
    mmStatistics = toggle(setup, QStringLiteral("mmStatistics"), QStringLiteral("Statistics Screen ON"), false);
    connect(mmStatistics, &QAction::triggered, this, &TfmWorkSheet::mmStatisticsClick);
    mmQueryAllRecords = toggle(setup, QStringLiteral("mmQueryAllRecords"), QStringLiteral("QueryAllRecords"), false);
    connect(mmQueryAllRecords, &QAction::toggled, this, [this](bool on) { quDynWork->setQueryAllRecords(on); });
    mmQueryByExample = toggle(setup, QStringLiteral("mmQueryByExample"), QStringLiteral("QueryByExample"), false);
    connect(mmQueryByExample, &QAction::toggled, this, &TfmWorkSheet::mmQueryByExampleClick);
    mmDBMS_Output = toggle(setup, QStringLiteral("mmDBMS_Output"), QStringLiteral("DBMS_Output"), false);
    connect(mmDBMS_Output, &QAction::triggered, this, [this] {
        mmDBMS_Output->setChecked(!mmDBMS_Output->isChecked());
        mmDBMS_OutputClick();
    });
    mmClearOutputON = toggle(setup, QStringLiteral("mmClearOutputON"), QStringLiteral("Clear Output ON"), true);
    mmEchoON = toggle(setup, QStringLiteral("mmEchoON"), QStringLiteral("Echo ON"), false);
    QAction *largeRB = toggle(setup, QStringLiteral("LargeRBONLINE"), QStringLiteral("Large RB ONLINE"), main_->largeRBOnline());
    connect(largeRB, &QAction::triggered, this, [this, largeRB] {
        main_->mmActivateLargeRBClick();
        largeRB->setChecked(main_->largeRBOnline());
    });
    QMenu *hist = menu(QStringLiteral("mmHistory"), QStringLiteral("&History "));
    item(hist, QStringLiteral("mmHistoryShow"), QStringLiteral("&History "), &TfmWorkSheet::mmHistoryClick);
}

void TfmWorkSheet::mmQueryByExampleClick(bool on)
{
    QList<TNavigateBtn> buttons{nbInsert, nbDelete, nbEdit, nbRefresh};
    if (on)
        buttons << nbEnterQBE << nbExecuteQBE;
    oNavigator->setVisibleButtons(buttons);
    oNavigator->setFixedWidth(on ? 156 : 104);
    if (!on && quDynWork->state() == dsQBE)
        quDynWork->clearQBE();
}

void TfmWorkSheet::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    setWindowTitle(slo ? QStringLiteral("SQL Poizvedbe") : QStringLiteral("WorkSheet"));
    nizErrStat = slo ? QStringLiteral("Napaka na statistikah!") : QStringLiteral("Error on statistic!");
    nizErrHist = slo ? QStringLiteral("Tabela za zgodovino ne obstaja (TAVR_UTIL.TAVR_HIST)")
                     : QStringLiteral("NO HISTORY TABLE (TAVR_UTIL.TAVR_HIST) DEFINED");
    nizErrExp = slo ? QStringLiteral("Najprej zapri trenutno transakcijo!") : QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!");
    nizErrOn = slo ? QStringLiteral("Napaka na:") : QStringLiteral("ERROR ON:");
    nizCloseForm = slo ? QStringLiteral("Napaka pri zapiranju forme!") : QStringLiteral("Error on closing form !");
    nizComCur = slo ? QStringLiteral("Shrani trenutno transakcijo?") : QStringLiteral("Commit current transaction");
    nizSpExeHint = slo ? QStringLiteral("izvedi") : QStringLiteral("Execute");
    nizSpExeHintBreak = slo ? QStringLiteral("Prekini") : QStringLiteral("Break");
    laStatistics->setText(slo ? QStringLiteral("STATISTIKE") : QStringLiteral("STATISTICS:"));
    spExe->setToolTip(nizSpExeHint);
    if (slo) {
        static const char *const captions[][2] = {
            {"mmFile", "Prijava/Odjava"}, {"mmConnect", "&Prijava"}, {"mmDisconnect", "&Odjava"},
            {"Open2", "O&dpri"}, {"Save2", "&Shrani"}, {"SaveAs1", "Shrani &kot"}, {"mmView", "P&rikaz"},
            {"SelectGrid1", "Podatki"}, {"mmStatisticsView", "Statistike"}, {"Response1", "Izhodni ekran"},
            {"mmSetup", "Nastavitve"}, {"mmStatistics", "Vklop okna za stat."},
            {"mmQueryAllRecords", "Zajem vseh zapisov"}, {"mmQueryByExample", "Lokalne poizvedbe"},
            {"mmDBMS_Output", "Prikaz DBMS_OUTPUT"}, {"mmClearOutputON", "Brisanje ekrana"},
            {"mmEchoON", "Eho VKLOPLJEN"}, {"LargeRBONLINE", "LARGERB ONLINE"}, {"mmHistory", "Zgodovina"},
            {"mmHistoryShow", "Zgodovina"}};
        for (const auto &c : captions)
            if (QAction *a = findChild<QAction *>(QString::fromLatin1(c[0])))
                a->setText(QString::fromUtf8(c[1]));
        if (QAction *exit = findChild<QAction *>(QStringLiteral("Exit1")))
            exit->setText(main_->nizExit);
        btCommit->setText(main_->nizCommit);
        btRollback->setText(main_->nizRollback);
        spBack->setToolTip(QStringLiteral("Prejšnji ukaz"));
        spNext->setToolTip(QStringLiteral("Naslednji ukaz"));
        spExplain->setToolTip(QStringLiteral("Razloži potek poizvedbe"));
        spSaveHist->setToolTip(QStringLiteral("Shrani poizvedbo"));
    }
}

// ---- Runs -----------------------------------------------------------------------------------

QString TfmWorkSheet::editorText() const
{
    return meWork->lines().join(QStringLiteral("\r\n"));
}

void TfmWorkSheet::runByKey()
{
    if (running())
        return;
    pTipkaF9 = true;
    spExe->setChecked(true);
    spExeClick();
}

void TfmWorkSheet::spExeClick()
{
    if (running()) {
        spExe->setChecked(true);
        breakRun();
        return;
    }
    if (!spExe->isChecked() && !pTipkaF9)
        return;
    spExe->setToolTip(nizSpExeHintBreak);
    pTipkaF9 = false;
    if (mmDBMS_Output->isChecked()) {
        try {
            currDataBase->dbmsOutput().enable(100000);
        } catch (const EOracleError &) {
            // Not connected: the run reports it.
        }
    }
    const QString text = editorText();
    QString trimmed = text;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    const TSheetStatement st = TWorkSheetWork::classify(TWorkSheetWork::cleanStatement(text));
    if (trimmed.isEmpty() || st.kind == TSheetStatement::Nothing) {
        spExe->setChecked(false);
        spExe->setToolTip(nizSpExeHint);
        return;
    }
    meRespError->clear();
    dbmMemo->setDataField(QString());
    dbmMemo->hide();
    quDynWork->setCachedUpdates(false);
    meWork->setFocus();
    statement_ = st;
    pendingOutput_.clear();
    takeStatistics(false);
    lError = true;
    // The grids and the navigator read from the session the statement runs on: they wait.
    run_ = std::make_unique<TToolWork>(*this, QList<QWidget *>{dbgSelect, oNavigator, dbgHist});
    if (st.runsInGrid())
        startQuery(st);
    else
        startStatement(st);
}

void TfmWorkSheet::startQuery(const TSheetStatement &st)
{
    zadnjiEkran = QStringLiteral("GRID");
    quDynWork->close();
    quDynWork->deleteVariables();
    quDynWork->setSql(st.text);
    if (st.kind == TSheetStatement::Describe) {
        if (!st.owner.isEmpty()) {
            quDynWork->declareVariable(QStringLiteral("lastnik"), otString);
            quDynWork->setVariable(QStringLiteral("lastnik"), st.owner);
        }
        quDynWork->declareVariable(QStringLiteral("tabela"), otString);
        quDynWork->setVariable(QStringLiteral("tabela"), st.table);
    }
    currdt.start();
    tiCasTimer();
    tiCas->start();
    if (st.text.toUpper().contains(QStringLiteral("ROWID")))
        quDynWork->setCachedUpdates(true);
    selectThread_ = std::make_unique<TSelectThread>(this);
    selectThread_->start();
}

void TfmWorkSheet::startStatement(const TSheetStatement &st)
{
    zadnjiEkran = QStringLiteral("MEMO");
    if (mmClearOutputON->isChecked())
        meRespSQL->clear();
    else
        meRespSQL->appendPlainText(QString());
    quDynQuery->setSql(st.text);
    currdt.start();
    try {
        dtOra = TWorkSheetWork::serverTime(*currDataBase);
    } catch (const EOracleError &e) {
        showError(e.errorLine(), e.errorPosition(), e.message());
        showPage(TabRespError);
        finishRun();
        return;
    }
    tiCasTimer();
    tiCas->start();
    sqlThread_ = std::make_unique<TSQLThread>(this);
    sqlThread_->start();
}

void TfmWorkSheet::breakRun()
{
    tiCas->stop();
    laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), true));
    currDataBase->breakExecution();
    spExe->setToolTip(nizSpExeHint);
    pTipkaF9 = false;
}

bool TfmWorkSheet::waitForRun(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while ((running() || !pendingOutput_.isEmpty()) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !running() && pendingOutput_.isEmpty();
}

void TfmWorkSheet::tiCasTimer()
{
    laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), false));
}

void TfmWorkSheet::showError(int line, int position, const QString &message)
{
    meRespError->appendPlainText(TWorkSheetWork::errorLines(meWork->lines(), line, position, message).join(u'\n'));
}

void TfmWorkSheet::selectDone(TSelectThread *t)
{
    if (t != selectThread_.get())
        return;
    tiCas->stop();
    t->wait();
    const std::unique_ptr<TSelectThread> done = std::move(selectThread_);
    run_.reset();
    if (done->napakaT) {
        showError(done->errorL, done->errorP, done->errorMSG);
        showPage(TabRespError);
    } else {
        quDynWork->showOpening(std::move(done->opening));
        laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), true));
        lError = false;
        showPage(TabRespGrid);
    }
    finishRun();
}

void TfmWorkSheet::sqlDone(TSQLThread *t)
{
    if (t != sqlThread_.get())
        return;
    tiCas->stop();
    t->wait();
    const std::unique_ptr<TSQLThread> done = std::move(sqlThread_);
    run_.reset();
    bool failed = done->napakaT;
    if (failed) {
        showError(done->errorL, done->errorP, done->errorMSG);
        showPage(TabRespError);
    } else {
        if (!statement_.lUpdate)
            listCompileErrors(failed);
        updateCommitButtons();
    }
    if (!failed) {
        lError = false;
        laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), true));
        meRespSQL->appendPlainText(main_->nizDone);
        if (mmEchoON->isChecked()) {
            for (const QString &line : meWork->lines())
                meRespSQL->appendPlainText(u'>' + line);
            meRespSQL->appendPlainText(QString());
        }
        if (statement_.lInsert || statement_.lUpdate || statement_.lDelete)
            meRespSQL->appendPlainText(QString::number(done->iRowsProcessed) + QStringLiteral(" rows processed"));
        showPage(TabRespSQL);
    }
    if (meRespSQL->document()->isEmpty())
        meRespSQL->appendPlainText(QStringLiteral("Statement processed"));
    showOutput(failed ? meRespError : meRespSQL, done->outputLines);
    finishRun();
}

void TfmWorkSheet::listCompileErrors(bool &failed)
{
    QStringList errors;
    try {
        errors = TWorkSheetWork::compileErrors(*currDataBase, ORACLEVersion, dtOra);
    } catch (const EOracleError &) {
        ShowMessageDialog(QStringLiteral("SELECT ANY DICTIONARY privileg is missing"), mtWarning, mbOK);
        return;
    }
    if (errors.isEmpty())
        return;
    meRespError->setPlainText(errors.join(u'\n'));
    showPage(TabRespError);
    failed = true;
}

void TfmWorkSheet::showOutput(QPlainTextEdit *memo, const QStringList &lines)
{
    // Shown piece by piece so that a large output never holds the window up.
    pendingMemo_ = memo;
    pendingOutput_ = lines;
    drainOutput();
}

void TfmWorkSheet::drainOutput()
{
    if (pendingOutput_.isEmpty())
        return;
    const QStringList piece = pendingOutput_.mid(0, kOutputChunk);
    pendingOutput_.remove(0, piece.size());
    pendingMemo_->appendPlainText(piece.join(u'\n'));
    if (!pendingOutput_.isEmpty())
        QTimer::singleShot(0, this, &TfmWorkSheet::drainOutput);
}

void TfmWorkSheet::finishRun()
{
    run_.reset();
    if (!lError) {
        takeStatistics(true);
        showStatistics();
    }
    history_.remember(editorText());
    spExe->setChecked(false);
    spExe->setToolTip(nizSpExeHint);
}

void TfmWorkSheet::endRunWorker()
{
    QThread *worker = selectThread_ ? static_cast<QThread *>(selectThread_.get()) : sqlThread_.get();
    if (!worker)
        return;
    tiCas->stop();
    currDataBase->breakExecution();
    worker->wait();
    // Its report is dropped: the queued call finds no running worker.
    selectThread_.reset();
    sqlThread_.reset();
    run_.reset();
}

// ---- Transactions ---------------------------------------------------------------------------

bool TfmWorkSheet::jeVTransakciji(const QString &ime)
{
    return currDataBase && currDataBase->logonDatabase().compare(ime, Qt::CaseInsensitive) == 0 && btCommit->isEnabled();
}

void TfmWorkSheet::setCommitButtons(bool enabled)
{
    btCommit->setEnabled(enabled);
    btRollback->setEnabled(enabled);
}

void TfmWorkSheet::updateCommitButtons()
{
    bool open = quDynWork->updatesPending();
    try {
        open = open || (currDataBase->isConnected() && currDataBase->inTransaction());
    } catch (const EOracleError &) {
    }
    setCommitButtons(open);
}

void TfmWorkSheet::btCommitClick()
{
    if (running())
        return;
    try {
        if (quDynWork->isEditing())
            quDynWork->post();
        if (quDynWork->cachedUpdates())
            quDynWork->applyUpdates(true);
        currDataBase->commit();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(false);
}

void TfmWorkSheet::btRollbackClick()
{
    if (running())
        return;
    try {
        if (quDynWork->isEditing())
            quDynWork->cancel();
        quDynWork->cancelUpdates();
    } catch (const EOracleError &) {
    }
    try {
        currDataBase->rollback();
    } catch (const EOracleError &) {
    }
    setCommitButtons(false);
}

void TfmWorkSheet::titleClicked(int column)
{
    const QString field = quDynWork->fieldName(column);
    if (dbmMemo->isVisible()) {
        dbmMemo->setDataField(QString());
        dbmMemo->hide();
        return;
    }
    dbmMemo->setDataField(field);
    dbmMemo->show();
}

// ---- Session ---------------------------------------------------------------------------------

void TfmWorkSheet::mmConnectClick()
{
    if (running())
        return;
    try {
        if (currDataBase->isConnected() && currDataBase->inTransaction()) {
            if (ShowMessageDialog(nizComCur, mtInformation, mbYes | mbNo) == mrYes)
                currDataBase->commit();
            else
                currDataBase->rollback();
        }
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    main_->connPassword.clear();
    auto *dlg = new TfmConnect(this);
    tmpDataBase->setThreadSafe(true);
    dlg->doaOracle = tmpDataBase;
    dlg->connForm = this;
    dlg->exec();
    if (!tmpDataBase->isConnected()) {
        mmDisconnectClick();
        return;
    }
    useOwnSession();
}

void TfmWorkSheet::useOwnSession()
{
    ORACLEVersion = main_->getOracleVersion(tmpDataBase, main_->ORACLEVersionDod);
    main_->changeDateFormat(tmpDataBase, main_->currentDateFormat);
    setToolTip(QString());
    loadHistory();
    quDynWork->close();
    quHistory->close();
    quDynWork->setSession(tmpDataBase);
    quDynQuery->setSession(tmpDataBase);
    quHistory->setSession(tmpDataBase);
    currDataBase = tmpDataBase;
    paSQLLeft->setEnabled(true);
    showPage(TabRespError);
    ORACLESid = TWorkSheetWork::sessionId(*currDataBase);
    if (mmDBMS_Output->isChecked())
        mmDBMS_OutputClick();
}

void TfmWorkSheet::mmDisconnectClick()
{
    if (running())
        return;
    if (currDataBase->isConnected()) {
        currDataBase->logOff();
        if (currDataBase == main_->osOracle)
            main_->enableConnectedMenus(false);
    }
    paSQLLeft->setEnabled(false);
    setWindowTitle(sCaption);
    setToolTip(sCaption);
    showPage(TabRespError);
}

void TfmWorkSheet::mmDBMS_OutputClick()
{
    if (!currDataBase || !currDataBase->isConnected()) {
        mmDBMS_Output->setChecked(!mmDBMS_Output->isChecked());
        return;
    }
    try {
        if (mmDBMS_Output->isChecked())
            currDataBase->dbmsOutput().disable();
        else
            currDataBase->dbmsOutput().enable(100000);
        mmDBMS_Output->setChecked(!mmDBMS_Output->isChecked());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

bool TfmWorkSheet::loadFile(const QString &fileName)
{
    try {
        const win::TextFileContent content = win::readTextFile(fileName);
        meWork->clear();
        meWork->setPlainText(content.text);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    currentFile = fileName;
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + QFileInfo(fileName).fileName().toLower());
    return true;
}

bool TfmWorkSheet::saveFile(const QString &fileName)
{
    const QPlainTextEdit *source = meRespSQL->hasFocus() ? meRespSQL : static_cast<QPlainTextEdit *>(meWork);
    try {
        win::writeTextFile(fileName, source->toPlainText(), win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    currentFile = fileName;
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + QFileInfo(fileName).fileName().toLower());
    return true;
}

// ---- Closing -----------------------------------------------------------------------------------

void TfmWorkSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the worksheet and lose the statement; it does nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TToolWindow::keyPressEvent(event);
}

bool TfmWorkSheet::queryClose()
{
    return true;
}

void TfmWorkSheet::closeEvent(QCloseEvent *event)
{
    endRunWorker();
    if (main_->workSheetStevec == WorkStevec())
        --main_->workSheetStevec;
    try {
        if (currDataBase && currDataBase->isConnected() && (currDataBase->inTransaction() || btCommit->isEnabled())) {
            if (ShowMessageDialog(nizComCur, mtInformation, mbYes | mbNo) == mrYes) {
                btCommitClick();
            } else {
                btRollbackClick();
            }
        }
        if (currDataBase && currDataBase != main_->osOracle && currDataBase->isConnected())
            currDataBase->logOff();
    } catch (const std::exception &) {
        ShowMessageDialog(nizCloseForm, mtError, mbOK);
    }
    QDialog::closeEvent(event);
}

// ---- History, explain, statistics --------------------------------------------------------------

void TfmWorkSheet::showPage(QWidget *page)
{
    pcResp->setCurrentWidget(page);
}

void TfmWorkSheet::loadHistory()
{
    switch (history_.load(*currDataBase, edOwner->text())) {
    case TWorkSheetHistory::LoadResult::NoTable:
        ShowMessageDialog(nizErrHist, mtError, mbOK);
        break;
    case TWorkSheetHistory::LoadResult::Repaired:
        ShowMessageDialog(QStringLiteral("The repaired history is kept only when the current transaction is committed."),
                          mtInformation, mbOK);
        setCommitButtons(true);
        break;
    case TWorkSheetHistory::LoadResult::Loaded:
        break;
    }
}

void TfmWorkSheet::spSaveHistClick()
{
    if (running())
        return;
    try {
        if (currDataBase->inTransaction()) {
            ShowMessageDialog(nizErrExp, mtError, mbOK);
            return;
        }
        TWorkSheetHistory::save(*currDataBase, editorText());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmWorkSheet::spBackClick()
{
    const QString text = history_.previous();
    if (!text.isEmpty())
        meWork->setPlainText(text);
}

void TfmWorkSheet::spNextClick()
{
    const QString text = history_.next();
    if (!text.isEmpty())
        meWork->setPlainText(text);
}

void TfmWorkSheet::mmHistoryClick()
{
    if (running())
        return;
    quHistory->close();
    quHistory->setVariable(QStringLiteral("lastnik"), edOwner->text().toUpper());
    openingHistory_ = true;
    try {
        quHistory->open();
    } catch (const EOracleError &e) {
        openingHistory_ = false;
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    dbgHist->showColumns({{QStringLiteral("SQL"), QStringLiteral("SQL")}});
    openingHistory_ = false;
    showPage(tabHist);
}

void TfmWorkSheet::spUpdateHistClick()
{
    if (running() || !quHistory->isActive() || quHistory->currentRow() < 0)
        return;
    try {
        TWorkSheetHistory::update(*currDataBase, quHistory->fieldValue(QStringLiteral("HIST_ZPST")).toInt(), editorText());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(true);
}

void TfmWorkSheet::spDeleteHistClick()
{
    if (running() || !quHistory->isActive() || quHistory->currentRow() < 0)
        return;
    try {
        TWorkSheetHistory::deleteSlot(*currDataBase, quHistory->fieldValue(QStringLiteral("HIST_ZPST")).toInt());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(true);
    mmHistoryClick();
}

void TfmWorkSheet::spExplainClick()
{
    if (running())
        return;
    try {
        if (currDataBase->inTransaction()) {
            ShowMessageDialog(nizErrExp, mtError, mbOK);
            setCommitButtons(true);
            return;
        }
        showPage(tabExplain);
        const QStringList plan = TWorkSheetWork::explainPlan(*currDataBase, meWork->lines());
        meExplain->setPlainText(plan.join(u'\n'));
        meExplain->setFocus();
    } catch (const TExplainError &e) {
        ShowMessageDialog(nizErrOn + u' ' + e.statement + QStringLiteral("\r\n") + e.message, mtError, mbOK);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmWorkSheet::takeStatistics(bool after)
{
    if (!mmStatisticsView->isEnabled())
        return;
    TSessionIo &io = after ? after_ : before_;
    try {
        io = TWorkSheetWork::sessionIo(*currDataBase, ORACLESid);
    } catch (const EOracleError &) {
        ShowMessageDialog(nizErrStat, mtError, mbOK);
        mmStatisticsView->setEnabled(false);
        mmStatistics->setEnabled(false);
        mmStatistics->setChecked(false);
        io = TSessionIo();
    }
}

void TfmWorkSheet::showStatistics()
{
    laBlocks->setText(QString::number(after_.blockGets - before_.blockGets));
    laConsGets->setText(QString::number(after_.consistentGets - before_.consistentGets));
    laPhReads->setText(QString::number(after_.physicalReads - before_.physicalReads));
    laConsChanges->setText(QString::number(after_.consistentChanges - before_.consistentChanges));
    laBlockChanges->setText(QString::number(after_.blockChanges - before_.blockChanges));
    if (mmStatistics->isChecked())
        showPage(tabSesStat);
}

void TfmWorkSheet::mmStatisticsClick()
{
    if (mmStatistics->isChecked()) {
        showPage(tabSesStat);
        return;
    }
    if (pcResp->currentWidget() != tabSesStat) {
        showPage(tabSesStat);
        return;
    }
    if (zadnjiEkran == u"GRID")
        showPage(TabRespGrid);
    else if (zadnjiEkran == u"MEMO")
        showPage(TabRespSQL);
    else
        showPage(TabRespError);
}

std::function<void(TfmWorkSheet *, const QString &)> &TfmWorkSheet::blobViewer()
{
    static std::function<void(TfmWorkSheet *, const QString &)> viewer;
    return viewer;
}

void TfmWorkSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    TToolWindow::changeEvent(event);
}

void TfmWorkSheet::FormActivate()
{
    if (auto *largeRB = findChild<QAction *>(QStringLiteral("LargeRBONLINE")))
        largeRB->setChecked(main_->largeRBOnline());
    if (!running())
        meWork->setFocus();
}

void registerWorkSheetWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmWorkSheet"), [](TfmMain *main) -> QWidget * {
        return new TfmWorkSheet(main, main);
    });
}
