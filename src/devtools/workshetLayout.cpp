// The worksheet's controls, menus and texts: the result pages above, the tool bar and the
// statement editor below, the bottom bar with the elapsed time, the navigator and the
// Commit and Rollback buttons.
#include "devtools/workshet.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "devtools/resultCommit.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/WinPath.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    // No icon is set, so Qt draws the text even though a tool button shows only its icon by
    // default.
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, so typing in the editor can go on after
    // Previous, Next or Execute.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Used for the output, error and explain memos. A fixed-pitch font and no wrapping keep text
// columns aligned, so a long line scrolls sideways instead of breaking. The memos stay editable.
QPlainTextEdit *courierMemo(QWidget *parent, const QString &name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(false);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint makes Qt pick another fixed-pitch font, which
    // keeps the columns aligned.
    f.setStyleHint(QFont::Monospace);
    m->setFont(f);
    return m;
}

} // namespace

// Builds the whole window once, from top to bottom. The data sets and data sources (quDynWork,
// dsDynWork, quHistory, dsHistory) are used by the builders but not created by them, so they must
// exist before this call. setLanguageTexts writes into controls made here and therefore has to run
// later.
void TfmWorkSheet::buildControls()
{
    // The layout must be installed before buildMenu, which hangs the menu bar on layout(); without
    // it that pointer would be null.
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    buildMenu();
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(buildPages());
    auto *lower = new QWidget(split);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    // The left bar is built before meWork exists. That works because its Clear handler reads the
    // member only when the button is clicked.
    lowerLayout->addWidget(buildLeftBar());
    auto *editorBox = new QVBoxLayout;
    meWork = new widgets::TextEditor(lower);
    meWork->setObjectName(QStringLiteral("meWork"));
    editorBox->addWidget(new widgets::TextEditorToolbar(meWork, lower));
    editorBox->addWidget(meWork);
    lowerLayout->addLayout(editorBox, 1);
    // From here on the editor's events pass through this window's eventFilter before the editor
    // handles them.
    meWork->installEventFilter(this);
    buildToolPages();
    buildMacroMenu();
    split->addWidget(lower);
    // Index 0 is the result pages and index 1 the editor half, in the order they were added; the
    // pages get the larger weight, 3 against 2.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    top->addWidget(split, 1);
    top->addWidget(buildBottomBar());

    // Window context makes a key work wherever the focus is in this window, not just in the
    // editor. A second shortcut with the same key here would make both ambiguous, and Qt would
    // then no longer emit activated for either.
    auto key = [this](const QKeySequence &seq, auto slot) {
        auto *s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_F9), &TfmWorkSheet::runByKey);
    // Qt tells the main Return key from the Enter key of the number pad, so both need their own
    // shortcut.
    key(QKeySequence(Qt::CTRL | Qt::Key_Return), &TfmWorkSheet::runByKey);
    key(QKeySequence(Qt::CTRL | Qt::Key_Enter), &TfmWorkSheet::runByKey);
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TfmWorkSheet::spBackClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_N), &TfmWorkSheet::spNextClick);
}

// Creates the buttons beside the editor and connects them. Previous and Next share their slots
// with Ctrl+P and Ctrl+N, so a change in those slots affects both ways in.
QWidget *TfmWorkSheet::buildLeftBar()
{
    paSQLLeft = new QWidget(this);
    paSQLLeft->setObjectName(QStringLiteral("paSQLLeft"));
    auto *l = new QVBoxLayout(paSQLLeft);
    l->setContentsMargins(0, 0, 0, 0);
    spExe = toolButton(paSQLLeft, QStringLiteral("spExe"), QStringLiteral("Execute"));
    // Being checkable, the button has already changed its checked state when clicked reaches
    // spExeClick.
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
    // Clearing the text also forgets the file. The next Save then asks for a name instead of
    // writing the new text over the file that was open before.
    connect(spClearMemo, &QToolButton::clicked, this, [this] {
        meWork->clear();
        currentFile.clear();
        setWindowTitle(sUserCaption + QStringLiteral("  FILE:"));
    });
    return paSQLLeft;
}

// Fills the stack with one page per kind of result and returns it for the splitter. The pages are
// kept in members because the menu handlers hand them to showPage by pointer, not by index.
QWidget *TfmWorkSheet::buildPages()
{
    pcResp = new QStackedWidget(this);
    pcResp->setObjectName(QStringLiteral("pcResp"));
    // Every page made here gets a QVBoxLayout. The static_casts further down rely on that:
    // addLayout and addStretch belong to the box layout, not to QLayout, so another layout type
    // here would make those casts invalid.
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
    // Yields true for Yes alone, so leaving the dialog in another way counts as a refusal. The
    // navigator has the same question of its own, so a change of wording has to be made in both
    // places.
    dbgSelect->setDeleteQuestion([] { return ShowMessageDialog(QStringLiteral("Delete record?"), mtConfirmation, mbYes | mbNo) == mrYes; });
    connect(dbgSelect, &TDBGrid::titleClick, this, &TfmWorkSheet::titleClicked);
    dbgSelect->setToolTip(QStringLiteral("DblClick-Show/Load Blob"));
    // Opens the blob viewer for binary and memo columns; a double click on another kind of column
    // does nothing here. blobViewer() is tested first because it may hold no function. The grid
    // column number is used directly as the field number, so the grid has to show the fields in
    // the order of the data set.
    connect(dbgSelect, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || !blobViewer())
            return;
        const ora::FieldKind kind = quDynWork->fieldKind(index.column());
        if (kind == ora::FieldKind::Binary || kind == ora::FieldKind::Memo)
            blobViewer()(this, quDynWork->fieldName(index.column()));
    });
    connect(dbgSelect, &TDBGrid::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    dbmMemo = new TDBMemo(TabRespGrid);
    dbmMemo->setObjectName(QStringLiteral("dbmMemo"));
    dbmMemo->setDataSource(dsDynWork);
    // A hidden widget takes no room in the layout, so the grid fills the page until the memo is
    // shown. Both read the same data source and so stay on the same record.
    dbmMemo->hide();
    TabRespGrid->layout()->addWidget(dbgSelect);
    TabRespGrid->layout()->addWidget(dbmMemo);

    TabRespSQL = page(QStringLiteral("TabRespSQL"));
    meRespSQL = courierMemo(TabRespSQL, QStringLiteral("meRespSQL"));
    auto *row = new QHBoxLayout;
    // No member holds this button; setLanguageTexts finds it again by the object name, which must
    // therefore not change.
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
    // Takes the member by reference to the pointer, so the new label is stored in it and can be
    // updated later. Each value starts at "0" and forms one row with its caption.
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
    // Until this call the form belongs to no widget; adding it to the page layout places its rows
    // and hands over its ownership.
    static_cast<QVBoxLayout *>(tabSesStat->layout())->addLayout(form);
    static_cast<QVBoxLayout *>(tabSesStat->layout())->addStretch();

    tabHist = page(QStringLiteral("tabHist"));
    auto *histBar = new QHBoxLayout;
    edOwner = new QLineEdit(tabHist);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    // Oracle keeps user names created without quotes in upper case, so the owner is entered in
    // that form.
    upperCaseEdit(edOwner);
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
        // The flag keeps the scrolling that comes with opening the list from replacing the text in
        // the editor. The row test covers an empty list, which has no current row. HIST_UKAZ must
        // be a column of the history query.
        if (!openingHistory_ && quHistory->isActive() && quHistory->currentRow() >= 0)
            meWork->setPlainText(quHistory->fieldText(QStringLiteral("HIST_UKAZ")));
    });
    return pcResp;
}

// Builds the bar and brings it to its starting state. The last two calls work on the buttons and
// the navigator, so they have to stay behind the creation of those controls.
QWidget *TfmWorkSheet::buildBottomBar()
{
    auto *paRespBottom = new QWidget(this);
    paRespBottom->setObjectName(QStringLiteral("paRespBottom"));
    auto *l = new QHBoxLayout(paRespBottom);
    l->setContentsMargins(0, 0, 0, 0);
    laTime = new QLabel(paRespBottom);
    laTime->setObjectName(QStringLiteral("laTime"));
    // A minimum width keeps the label from changing size with each short time text.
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
    // Hands over two callbacks: one takes the state for the buttons as an argument, the other has
    // the window work it out again.
    connectCommitButtons(this, oNavigator, dsDynWork, [this](bool on) { setCommitButtons(on); },
                         [this] { updateCommitButtons(); });
    setCommitButtons(false);
    // Called directly because the menu item starts unchecked and sends no toggled signal; this
    // gives the navigator its first set of buttons and its width.
    mmQueryByExampleClick(false);
    return paRespBottom;
}

// Builds the menus through three small helpers that give each action an object name. Those names
// are the keys by which setLanguageTexts finds the actions, so a renamed action silently keeps its
// English caption.
void TfmWorkSheet::buildMenu()
{
    auto *bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    // The slot may be a member function or a lambda. With this window as the context object, the
    // connection ends when the window is destroyed.
    auto item = [this](QMenu *m, const QString &name, const QString &text, auto slot) {
        QAction *a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The checked state is set before the caller connects a handler, so the starting value
    // triggers nothing. A toggle that starts on must have its effect arranged elsewhere.
    auto toggle = [](QMenu *m, const QString &name, const QString &text, bool on) {
        QAction *a = m->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(on);
        return a;
    };
    // The name goes to the menu's action, not to the menu, because setLanguageTexts looks for
    // QAction objects.
    auto menu = [bar](const QString &name, const QString &text) {
        QMenu *m = bar->addMenu(text);
        m->menuAction()->setObjectName(name);
        return m;
    };
    QMenu *file = menu(QStringLiteral("ConnectDisconnect1"), QStringLiteral("&File "));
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
        // The extension is added only when the name has none: "report" becomes "report.sql", while
        // "report.txt" and "report.v2" stay as they are.
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".sql");
        saveFile(f);
    };
    // saveAs is captured by value, since the local lambda is gone by the time the menu item is
    // used. Without a current file Save asks for a name; otherwise it writes straight to that
    // file.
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

    QMenu *view = menu(QStringLiteral("mmView"), QStringLiteral("&View"));
    item(view, QStringLiteral("SelectGrid1"), QStringLiteral("Data"), [this] { showPage(TabRespGrid); });
    mmStatisticsView = item(view, QStringLiteral("mmStatisticsView"), QStringLiteral("Statistics"), [this] { showPage(tabSesStat); });
    item(view, QStringLiteral("Response1"), QStringLiteral("Output"), [this] { showPage(TabRespSQL); });

    QMenu *setup = menu(QStringLiteral("mmSetup"), QStringLiteral("&Setup "));
    mmStatistics = toggle(setup, QStringLiteral("mmStatistics"), QStringLiteral("Statistics Screen ON"), false);
    // triggered comes from the user's choice only, not from a setChecked in code. The two items
    // below use toggled and so also follow changes made by code.
    connect(mmStatistics, &QAction::triggered, this, &TfmWorkSheet::mmStatisticsClick);
    mmQueryAllRecords = toggle(setup, QStringLiteral("mmQueryAllRecords"), QStringLiteral("QueryAllRecords"), false);
    connect(mmQueryAllRecords, &QAction::toggled, this, [this](bool on) { quDynWork->setQueryAllRecords(on); });
    mmQueryByExample = toggle(setup, QStringLiteral("mmQueryByExample"), QStringLiteral("QueryByExample"), false);
    connect(mmQueryByExample, &QAction::toggled, this, &TfmWorkSheet::mmQueryByExampleClick);
    mmDBMS_Output = toggle(setup, QStringLiteral("mmDBMS_Output"), QStringLiteral("DBMS_Output"), false);
    connect(mmDBMS_Output, &QAction::triggered, this, [this] {
        // Qt has already flipped the check mark when triggered arrives. Flipping it back lets
        // mmDBMS_OutputClick start from the state before the click.
        mmDBMS_Output->setChecked(!mmDBMS_Output->isChecked());
        mmDBMS_OutputClick();
    });
    mmClearOutputON = toggle(setup, QStringLiteral("mmClearOutputON"), QStringLiteral("Clear Output ON"), true);
    mmEchoON = toggle(setup, QStringLiteral("mmEchoON"), QStringLiteral("Echo ON"), false);
    QAction *largeRB = toggle(setup, QStringLiteral("LargeRBONLINE"), QStringLiteral("Large RB ONLINE"), main_->largeRBOnline());
    connect(largeRB, &QAction::triggered, this, [this, largeRB] {
        main_->mmActivateLargeRBClick();
        // The mark is read back from the main window, so it shows the actual state even when the
        // click did not change it.
        largeRB->setChecked(main_->largeRBOnline());
    });
    // The tool menu is added at this point because the bar shows its entries in the order of
    // creation: after Setup and before History.
    buildToolMenu(bar);
    // History and Exit are items of the menu bar itself.
    auto barItem = [this, bar](const QString &name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    barItem(QStringLiteral("mmHistory"), QStringLiteral("&History "), &TfmWorkSheet::mmHistoryClick);
    barItem(QStringLiteral("Exit1"), QStringLiteral("&Exit"), [this] { close(); });
}

// Sets which navigator buttons are visible, with the two query-by-example buttons added when the
// mode is on. It also runs while the window is being built, so quDynWork must already exist then.
void TfmWorkSheet::mmQueryByExampleClick(bool on)
{
    QList<TNavigateBtn> buttons{nbInsert, nbDelete, nbEdit, nbRefresh};
    if (on)
        buttons << nbEnterQBE << nbExecuteQBE;
    oNavigator->setVisibleButtons(buttons);
    // The widths allow 26 pixels for each button: 4 buttons give 104 and 6 give 156. Adding or
    // removing a button means changing these numbers too.
    oNavigator->setFixedWidth(on ? 156 : 104);
    // Switching the mode off while conditions are being entered would leave the data set in that
    // state with no button to end it, so it is cleared here.
    if (!on && quDynWork->state() == dsQBE)
        quDynWork->clearQBE();
}

// Sets the messages and captions for the main window's language: Slovenian for "SLO", English for
// any other value. For English the menu and button captions are those given when the controls were
// built; only the Slovenian branch replaces them.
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
    nizKeepMain = slo ? QStringLiteral("Prijava ni uspela; poizvedbe ostanejo na glavni seji.")
                      : QStringLiteral("No logon: the worksheet keeps working on the main session.");
    nizSpExeHint = slo ? QStringLiteral("izvedi") : QStringLiteral("Execute");
    nizSpExeHintBreak = slo ? QStringLiteral("Prekini") : QStringLiteral("Break");
    laStatistics->setText(slo ? QStringLiteral("STATISTIKE") : QStringLiteral("STATISTICS:"));
    spExe->setToolTip(nizSpExeHint);
    setToolTexts(slo);
    if (slo) {
        static const char *const captions[][2] = {
            {"ConnectDisconnect1", "Prijava/Odjava"}, {"mmConnect", "&Prijava"}, {"mmDisconnect", "&Odjava"},
            {"Open2", "O&dpri"}, {"Save2", "&Shrani"}, {"SaveAs1", "Shrani &kot"}, {"mmView", "P&rikaz"},
            {"SelectGrid1", "Podatki"}, {"mmStatisticsView", "Statistike"}, {"Response1", "Izhodni ekran"},
            {"mmSetup", "Nastavitve"}, {"mmStatistics", "Vklop okna za stat."},
            {"mmQueryAllRecords", "Zajem vseh zapisov"}, {"mmQueryByExample", "Lokalne poizvedbe"},
            {"mmDBMS_Output", "Prikaz DBMS_OUTPUT"}, {"mmClearOutputON", "Brisanje ekrana"},
            {"mmEchoON", "Eho VKLOPLJEN"}, {"LargeRBONLINE", "LARGERB ONLINE"}, {"mmHistory", "Zgodovina"}};
        // A name without a matching action is skipped without a message. The captions go through
        // fromUtf8, and an "&" marks the letter that serves as the access key.
        for (const auto &c : captions)
            if (QAction *a = findChild<QAction *>(QString::fromLatin1(c[0])))
                a->setText(QString::fromUtf8(c[1]));
        if (QAction *exit = findChild<QAction *>(QStringLiteral("Exit1")))
            exit->setText(main_->nizExit);
        btCommit->setText(main_->nizCommit);
        btRollback->setText(main_->nizRollback);
        // The left buttons read as their hints.
        const QList<QPair<QToolButton *, QString>> left{{spExe, QStringLiteral("Izvedi")},
                                                        {spBack, QStringLiteral("Prejšnji ukaz")},
                                                        {spNext, QStringLiteral("Naslednji ukaz")},
                                                        {spExplain, QStringLiteral("Razloži potek poizvedbe")},
                                                        {spSaveHist, QStringLiteral("Shrani poizvedbo")},
                                                        {spClearMemo, QStringLiteral("Brisanje")}};
        for (const auto &[button, text] : left) {
            button->setText(text);
            // The tooltip of spExe was set above from nizSpExeHint, which has a counterpart for
            // Break, so it is left alone here.
            if (button != spExe)
                button->setToolTip(text);
        }
        if (auto *clear = findChild<QToolButton *>(QStringLiteral("spClear")))
            clear->setText(QStringLiteral("Brisanje ekrana"));
    }
}
