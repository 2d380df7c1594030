/*
 * Builds the table structure browser, a search bar above a panel of saved selections and a set of
 * tab pages, and fills it from the Oracle session of the main window. Choosing a row of the table
 * list sets currOwner and currTableName, and the page loaders read these two fields instead of
 * taking arguments. loadPage decides whether a page has to be read again by comparing cacheKey
 * with the key remembered for that page. The reads it starts for the structure pages run inside
 * reload, which reports Oracle errors and keeps the row handlers quiet meanwhile. The widgets have
 * to exist before they are connected and given their texts, so the constructor builds first.
 */
#include "devtools/tabStru.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Becomes null by itself when the window is destroyed, which happens on closing because the
// constructor sets WA_DeleteOnClose. Test it before use and do not keep a plain pointer to the
// window.
QPointer<TfmTableStru> fmTableStru;

namespace {

// Makes an empty grid owned by its parent. The column count has to agree with the header labels in
// setLanguageTexts and with the values given to setRow, since QTableWidget ignores an item set
// beyond its last column.
QTableWidget *listGrid(QWidget *parent, int columns)
{
    auto *g = new QTableWidget(0, columns, parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QPlainTextEdit *readOnlyMemo(QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setReadOnly(true);
    return m;
}

// Fills a row; the last row of the grid sizes its columns to what they show.
void setRow(QTableWidget *grid, int row, const QStringList &values)
{
    for (int c = 0; c < values.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(values[c]));
    // Sizing once, at the last row, avoids measuring the whole grid for each row. It relies on the
    // caller setting the row count first and filling the rows in ascending order.
    if (row == grid->rowCount() - 1)
        grid->resizeColumnsToContents();
}

} // namespace

// The order matters: the pages contain controls that connectControls and setLanguageTexts
// dereference, and the first database read comes last, when the widgets it fills are in place.
TfmTableStru::TfmTableStru(TfmMain *main, QWidget *parent)
    : TToolWindow(parent), stru(main->osOracle), tableData(main->osOracle), refTree(main->osOracle), main_(main)
{
    setObjectName(QStringLiteral("fmTableStru"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 660);
    auto *top = new QVBoxLayout(this);
    top->addWidget(buildSearchBar());
    auto *split = new QSplitter(this);
    split->addWidget(buildSelectionPanel());
    pcTable = new QTabWidget(split);
    split->addWidget(pcTable);
    // Only the pages take up the extra width when the window grows. The starting sizes 170 and 930
    // add up to the initial window width of 1100.
    split->setStretchFactor(1, 1);
    split->setSizes({170, 930});
    top->addWidget(split, 1);
    buildPages();
    connectControls();
    setLanguageTexts();
    edTabela->setFocus();
    paSelected->setVisible(main->CurrStructureSelected == u"D");
    // Called by hand because the check box is connected by its clicked signal, which does not fire
    // for the initial state. It hides the column grid and disables the column box.
    cbColClick();
    pcTable->setCurrentWidget(tabTables);
    loadSelections();
    // The three steps share one reload, so an Oracle error in an earlier step skips the later ones
    // and the window still opens after the message. p_viewAll is kept for the later calls of
    // loadViews.
    reload([this] {
        fillOwners();
        p_viewAll = stru.viewSearchAvailable();
        fillLinks();
    });
}

QWidget *TfmTableStru::buildSearchBar()
{
    auto *bar = new QWidget(this);
    auto *l = new QGridLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    cbUser = new QComboBox(bar);
    // An editable combo box is needed before lineEdit() is used in the next line, as it returns
    // null for one that is not editable. The same holds for cbDBLink below.
    cbUser->setEditable(true);
    upperCaseEdit(cbUser->lineEdit());
    cbUser->setMinimumWidth(140);
    edTabela = new QLineEdit(bar);
    upperCaseEdit(edTabela);
    edTabela->setMinimumWidth(160);
    edKolona = new QLineEdit(bar);
    upperCaseEdit(edKolona);
    edKolona->setMinimumWidth(120);
    cbCol = new QCheckBox(bar);
    cbDBLink = new QComboBox(bar);
    cbDBLink->setEditable(true);
    upperCaseEdit(cbDBLink->lineEdit());
    btStru = new QPushButton(bar);
    btRefresh = new QPushButton(bar);
    btExit = new QPushButton(bar);
    SpeedButton1 = new QToolButton(bar);
    SpeedButton1->setText(QStringLiteral("<>"));
    spUpdate = new QToolButton(bar);
    spUpdate->setText(QStringLiteral("Edit"));
    spUpdate->setCheckable(true);
    laCurrTable = new QLabel(bar);
    QFont bold = laCurrTable->font();
    bold.setBold(true);
    laCurrTable->setFont(bold);
    // The object name is the only handle to these labels: setLanguageTexts finds them again with
    // findChild and dereferences the result, so a name changed here must be changed there too.
    const auto label = [bar](const char *name) {
        auto *lb = new QLabel(bar);
        lb->setObjectName(QString::fromLatin1(name));
        return lb;
    };
    int c = 0;
    l->addWidget(SpeedButton1, 0, c++);
    for (auto [name, w] : {std::pair<const char *, QWidget *>{"laOwner", cbUser}, {"laTable", edTabela},
                           {"laCol", edKolona}}) {
        l->addWidget(label(name), 0, c++);
        l->addWidget(w, 0, c++);
    }
    l->addWidget(cbCol, 0, c++);
    l->addWidget(btStru, 0, c++);
    l->addWidget(label("laDBLink"), 0, c++);
    l->addWidget(cbDBLink, 0, c++);
    l->addWidget(spUpdate, 0, c++);
    l->addWidget(btRefresh, 0, c++);
    l->addWidget(btExit, 0, c++);
    // By now c is 14, the number of columns used in the first row. The table name starts at column
    // 1 of the second row and spans 13 columns, so it ends under the last button.
    l->addWidget(laCurrTable, 1, 1, 1, c - 1);
    return bar;
}

QWidget *TfmTableStru::buildSelectionPanel()
{
    paSelected = new QWidget(this);
    auto *l = new QVBoxLayout(paSelected);
    l->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    auto *laSelection = new QLabel(paSelected);
    laSelection->setObjectName(QStringLiteral("laSelection"));
    spInsert = new QToolButton(paSelected);
    spInsert->setText(QStringLiteral("+"));
    spDelete = new QToolButton(paSelected);
    spDelete->setText(QStringLiteral("-"));
    spDelete->setEnabled(false);
    btSaveSelected = new QPushButton(paSelected);
    l->addWidget(laSelection);
    bar->addWidget(spInsert);
    bar->addWidget(spDelete);
    bar->addWidget(btSaveSelected);
    l->addLayout(bar);
    tvSelected = new QTreeWidget(paSelected);
    tvSelected->setHeaderHidden(true);
    l->addWidget(tvSelected);
    paSelected->setMinimumWidth(150);
    return paSelected;
}

// The order of the addTab calls is the order of the tabs. Titles stay empty here because
// setLanguageTexts sets them by page, which lets pages be moved without touching the texts.
void TfmTableStru::buildPages()
{
    tabTables = new QWidget(pcTable);
    auto *tl = new QVBoxLayout(tabTables);
    dbgTables = listGrid(tabTables, 3);
    dbgKolone = listGrid(tabTables, 9);
    tl->addWidget(dbgTables);
    tl->addWidget(dbgKolone);
    pcTable->addTab(tabTables, QString());
    pcTable->addTab(buildDataPage(), QString());

    TabColumns = new QWidget(pcTable);
    auto *cl = new QGridLayout(TabColumns);
    cbColOrder = new QComboBox(TabColumns);
    cbColOrder->addItems({QStringLiteral("Column_name"), QStringLiteral("Column_id"), QStringLiteral("Data_length"),
                          QStringLiteral("Data_type"), QStringLiteral("Nullable")});
    // Chosen before connectControls connects the box, so this does not run cbColOrderChange and
    // start a load while the window is still being built.
    cbColOrder->setCurrentText(QStringLiteral("Column_id"));
    sgColumns = listGrid(TabColumns, 9);
    // Replaces the whole-row selection set by listGrid, so that a single cell can be selected in
    // the column list.
    sgColumns->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgColumns->installEventFilter(this);
    // edTabela belongs to the search bar, so buildSearchBar has to run before this. The window's
    // event filter then receives the events of both widgets.
    edTabela->installEventFilter(this);
    auto *laSort = new QLabel(QStringLiteral("Sort: "), TabColumns);
    cl->addWidget(laSort, 0, 0);
    cl->addWidget(cbColOrder, 0, 1);
    cl->setColumnStretch(2, 1);
    cl->addWidget(sgColumns, 1, 0, 1, 3);
    pcTable->addTab(TabColumns, QString());

    tabIndexs = new QWidget(pcTable);
    sgIndex = listGrid(tabIndexs, 2);
    (new QVBoxLayout(tabIndexs))->addWidget(sgIndex);
    pcTable->addTab(tabIndexs, QString());

    tabConstr = new QWidget(pcTable);
    sgConstraint = listGrid(tabConstr, 4);
    (new QVBoxLayout(tabConstr))->addWidget(sgConstraint);
    pcTable->addTab(tabConstr, QString());

    tabTrigg = new QWidget(pcTable);
    auto *trl = new QVBoxLayout(tabTrigg);
    dbgTrigger = listGrid(tabTrigg, 7);
    DBMemo1 = readOnlyMemo(tabTrigg);
    trl->addWidget(dbgTrigger);
    trl->addWidget(DBMemo1);
    pcTable->addTab(tabTrigg, QString());

    tabRef = new QWidget(pcTable);
    tvRef = new QTreeWidget(tabRef);
    tvRef->setHeaderHidden(true);
    (new QVBoxLayout(tabRef))->addWidget(tvRef);
    pcTable->addTab(tabRef, QString());
    tabDep = new QWidget(pcTable);
    tvDep = new QTreeWidget(tabDep);
    tvDep->setHeaderHidden(true);
    (new QVBoxLayout(tabDep))->addWidget(tvDep);
    pcTable->addTab(tabDep, QString());
    pcTable->addTab(buildEnDisPage(), QString());

    tabView = new QWidget(pcTable);
    auto *vl = new QVBoxLayout(tabView);
    cbMaterlaizedView = new QCheckBox(QStringLiteral("Materialized views"), tabView);
    dbgViews = listGrid(tabView, 2);
    DBMemo2 = readOnlyMemo(tabView);
    vl->addWidget(cbMaterlaizedView);
    vl->addWidget(dbgViews);
    vl->addWidget(DBMemo2);
    pcTable->addTab(tabView, QString());

    // With the custom policy Qt emits a signal instead of opening a menu itself. Each connection
    // captures its own grid, so showPopup knows which of the three was clicked.
    for (QTableWidget *g : {sgConstraint, sgIndex, dbgTrigger}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &p) { showPopup(g, p); });
    }
}

// The check boxes use clicked, which fires for the user but not for setChecked, so code that sets
// one of them has to call the handler itself. The combo boxes use currentTextChanged, which also
// fires for each typed letter and for changes made by code, hence the signal blockers where they
// are filled.
void TfmTableStru::connectControls()
{
    connect(btStru, &QPushButton::clicked, this, &TfmTableStru::btStruClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmTableStru::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cbCol, &QCheckBox::clicked, this, &TfmTableStru::cbColClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmTableStru::SpeedButton1Click);
    connect(spUpdate, &QToolButton::clicked, this, &TfmTableStru::spUpdateClick);
    // The handler gets only the new row; it is -1 when the grid has no current cell, which the row
    // handlers check for. A mouse click on another row changes the current cell first and reports
    // cellClicked after it, so tablesRowChanged runs before dbgTablesCellClick.
    connect(dbgTables, &QTableWidget::currentCellChanged, this, [this](int row) { tablesRowChanged(row); });
    connect(dbgTables, &QTableWidget::cellClicked, this, [this](int row) { dbgTablesCellClick(row); });
    connect(dbgKolone, &QTableWidget::currentCellChanged, this, [this](int row) { columnsRowChanged(row); });
    connect(dbgKolone, &QTableWidget::cellDoubleClicked, this, [this](int row) { dbgKoloneDblClick(row); });
    connect(edTabela, &QLineEdit::editingFinished, this, &TfmTableStru::edTabelaExit);
    connect(pcTable, &QTabWidget::currentChanged, this, &TfmTableStru::pcTableChange);
    connect(cbColOrder, &QComboBox::currentTextChanged, this, &TfmTableStru::cbColOrderChange);
    connect(sgColumns, &QTableWidget::cellClicked, this, &TfmTableStru::sgColumnsClick);
    connect(cbDBLink, &QComboBox::currentTextChanged, this, &TfmTableStru::cbDBLinkChange);
    connect(cbUser, &QComboBox::currentTextChanged, this, &TfmTableStru::cbUserChange);
    connect(cbMaterlaizedView, &QCheckBox::clicked, this, &TfmTableStru::cbMaterlaizedViewClick);
    connect(dbgTrigger, &QTableWidget::currentCellChanged, this, [this](int row) { showTrigger(row); });
    connect(dbgViews, &QTableWidget::currentCellChanged, this, [this](int row) { showView(row); });
    connect(spInsert, &QToolButton::clicked, this, &TfmTableStru::spInsertClick);
    connect(spDelete, &QToolButton::clicked, this, &TfmTableStru::spDeleteClick);
    connect(btSaveSelected, &QPushButton::clicked, this, &TfmTableStru::btSaveSelectedClick);
    connect(tvSelected, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { tvSelectedClick(i); });
    // Only a top-level node stands for a saved selection; its children hold details such as the
    // column list. The item is null when the tree has no current node, so deleting is then
    // disabled as well.
    connect(tvSelected, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *i) {
        spDelete->setEnabled(i && !i->parent());
    });
    connect(btWhere, &QPushButton::clicked, this, &TfmTableStru::btWhereClick);
    connect(btPrepare, &QPushButton::clicked, this, &TfmTableStru::btPrepareClick);
    connect(btDisable, &QPushButton::clicked, this, &TfmTableStru::btDisableClick);
    connect(btEnable, &QPushButton::clicked, this, &TfmTableStru::btEnableClick);
    connect(cbDrop, &QCheckBox::clicked, this, &TfmTableStru::cbDropClick);
}

void TfmTableStru::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    // Both texts are read as UTF-8 because the Slovenian ones contain letters outside ASCII. Any
    // language other than SLO gets the English text.
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Table structure", "TABELE-strukture,podatki...") + QStringLiteral("  (") + main_->connUser +
                   u'@' + main_->connServer + u')');
    const QStringList colTitles = slo ? QStringList{QStringLiteral("Prik."), QStringLiteral("Ime polja"),
                                                    QStringLiteral("Tip"), QStringLiteral("Dol"), QStringLiteral("Dec"),
                                                    QStringLiteral("Prazno"), QStringLiteral("Komentar"),
                                                    QStringLiteral("Zap.št"), QStringLiteral("Prednast.")}
                                      : QStringList{QStringLiteral("Show"), QStringLiteral("Column name"),
                                                    QStringLiteral("Type"), QStringLiteral("Len"), QStringLiteral("Prec"),
                                                    QStringLiteral("Null"), QStringLiteral("Comment"),
                                                    QStringLiteral("id"), QStringLiteral("Default")};
    sgColumns->setHorizontalHeaderLabels(colTitles);
    sgIndex->setHorizontalHeaderLabels({t("Index Name", "Indeks"), t("Columns", "Polje")});
    sgConstraint->setHorizontalHeaderLabels({t("Constraint Name", "Konstraint"),
                                             t("Primary Key / Value", "Primarni ključ /Vrednost"), t("Type", "Tip"),
                                             QStringLiteral("Status")});
    dbgTables->setHorizontalHeaderLabels({t("Owner", "Lastnik"), t("Table", "Tabela"), QStringLiteral("Tablespace")});
    // This grid reuses the column titles but starts with owner and table and leaves out the mark
    // (0) and the comment (6): 2 + 7 titles make its 9 columns. The order has to match the values
    // btStruClick writes.
    dbgKolone->setHorizontalHeaderLabels({t("Owner", "Lastnik"), t("Table", "Tabela"), colTitles[1], colTitles[2],
                                          colTitles[3], colTitles[4], colTitles[5], colTitles[7], colTitles[8]});
    dbgTrigger->setHorizontalHeaderLabels({QStringLiteral("Trigger"), QStringLiteral("Status"), t("Type", "Tip"),
                                           t("Event", "Dogodek"), t("Referencing", "Reference"), t("When", "Pogoj"),
                                           t("Description", "Opis")});
    dbgViews->setHorizontalHeaderLabels({t("Owner", "Lastnik"), t("View", "Pogled")});
    findChild<QLabel *>(QStringLiteral("laOwner"))->setText(t("Owner:", "Upor.:"));
    findChild<QLabel *>(QStringLiteral("laTable"))->setText(t("Table:", "Tabela:"));
    findChild<QLabel *>(QStringLiteral("laCol"))->setText(t("Column:", "Polje:"));
    findChild<QLabel *>(QStringLiteral("laSelection"))->setText(t("Selection", "Izbira"));
    findChild<QLabel *>(QStringLiteral("laDBLink"))->setText(QStringLiteral("DB_link:"));
    cbCol->setText(t("Search columns", "Iskanje kolon"));
    // Pages are paired with titles by pointer and located with indexOf, so the order of this list
    // does not have to follow the order of the tabs.
    const QList<QPair<QWidget *, QString>> pages{
        {tabTables, t("Tables", "Tabele")},        {tabData, t("D A T A", "P O D A T K I")},
        {TabColumns, t("Columns", "Struktura")},   {tabIndexs, t("Indexes", "Indeksi")},
        {tabConstr, t("Constraints", "Konstrainti")}, {tabTrigg, t("Triggers", "Trigerji")},
        {tabRef, t("References", "Reference")},    {tabDep, t("Dependencies", "Odvisnosti")},
        {tabEnDis, t("Enable/Disable", "Ukini/Dovoli")}, {tabView, QStringLiteral("VIEWS")}};
    for (const auto &[page, text] : pages)
        pcTable->setTabText(pcTable->indexOf(page), text);
    btRefresh->setText(slo ? main_->nizRefresh : QStringLiteral("&Refresh"));
    btExit->setText(slo ? main_->nizExit : QStringLiteral("E&xit"));
    btSaveSelected->setText(slo ? main_->nizSave : QStringLiteral("Save"));
    btStru->setText(QStringLiteral("Execute"));
    btStru->setToolTip(QStringLiteral("Execute"));
    SpeedButton1->setToolTip(QStringLiteral("Selection ON/OFF"));
    nizDrop = t("Drop References", "Briši reference");
    nizCreate = t("Create References", "Kreiraj reference");
    nizDisable = t("Disable References", "Izklopi reference");
    nizEnable = t("Enable References", "Vklopi reference");
    nizBack = t("Script is saved into ", "Skripta je shranjena v datoteko ");
    nizSucc = t("SUCCESFULL", "USPEŠNO");
    nizCommitQuestion = t("Commit current transaction?", "Potrdi transakcijo?");
    btCommit->setText(slo ? main_->nizCommit : QStringLiteral("&Commit"));
    btRollback->setText(slo ? main_->nizRollback : QStringLiteral("&Rollback"));
    cbDrop->setText(t("Drop option", "Tip brisanja"));
    btPrepare->setText(t("Prepare Script", "Pripravi skripto"));
    btDisable->setText(slo ? nizDisable : QStringLiteral("Disable  References"));
    btEnable->setText(nizEnable);
}

void TfmTableStru::fillOwners()
{
    // Clearing and filling the box changes its text, which would run cbUserChange and overwrite
    // currOwner with passing values. The owner is therefore set explicitly below, in upper case.
    const QSignalBlocker block(cbUser);
    cbUser->clear();
    cbUser->addItems(stru.owners());
    currOwner = main_->currOwner.toUpper();
    cbUser->setCurrentText(currOwner);
}

void TfmTableStru::fillLinks()
{
    const QSignalBlocker block(cbDBLink);
    cbDBLink->clear();
    // The blank first entry means the connected database itself. It shifts the list by one: the
    // link at index n has its user at n - 1 in bDbaLinks_user, which cbDBLinkChange depends on.
    cbDBLink->addItem(QString());
    bDbaLinks_user.clear();
    for (const auto &[link, user] : stru.dbLinks()) {
        cbDBLink->addItem(link);
        bDbaLinks_user << user;
    }
}

// Runs one load at a time: a call made while another is running returns without loading and
// without a message. loading_ also makes the row handlers of the table list ignore changes. The
// guard resets the flag on every way out, including an exception of another type than
// EOracleError, which passes on to the caller.
void TfmTableStru::reload(const std::function<void()> &load)
{
    if (loading_)
        return;
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    try {
        load();
    } catch (const EOracleError &e) {
        // The guard has not run yet, so loading_ is still set while the message is shown and no
        // second load can start from under it.
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// Forgets only which pages are up to date; the grids keep their contents until loadPage fills them
// again.
void TfmTableStru::clearCaches() { cache_.clear(); }

QString TfmTableStru::cellText(const QTableWidget *grid, int row, int column)
{
    // A cell that was never given an item returns null here, which is read as an empty text.
    const QTableWidgetItem *i = grid->item(row, column);
    return i ? i->text() : QString();
}

// For owner SCOTT and table EMP the key is "SCOTT.EMP". It contains neither the database link, the
// sort order nor the materialized view choice, so the handlers of those controls must drop the
// cache entries themselves.
QString TfmTableStru::cacheKey() const { return currOwner + u'.' + currTableName; }

// ---- Search and the current table --------------------------------------------------------------

void TfmTableStru::btStruClick()
{
    pcTable->setCurrentWidget(tabTables);
    // The typed texts become prefixes: EM is passed on as EM%, and an empty box as % alone. The
    // table list is read in both modes, the column list only when the column search is checked.
    reload([this] {
        const QString owner = cbUser->currentText();
        const QList<TStruTable> tables = stru.tables(owner + u'%', edTabela->text() + u'%');
        {
            // Keeps currentCellChanged from firing while rows are only partly filled. The first
            // row is therefore loaded by a direct call at the end of the method.
            const QSignalBlocker block(dbgTables);
            dbgTables->setRowCount(int(tables.size()));
            for (int r = 0; r < tables.size(); ++r)
                setRow(dbgTables, r, {tables[r].owner, tables[r].table, tables[r].tablespace});
        }
        if (cbCol->isChecked()) {
            const QList<TStruColumn> cols = stru.columnSearch(owner, edTabela->text() + u'%', edKolona->text() + u'%');
            const QSignalBlocker block(dbgKolone);
            dbgKolone->setRowCount(int(cols.size()));
            for (int r = 0; r < cols.size(); ++r)
                setRow(dbgKolone, r, {cols[r].owner, cols[r].table, cols[r].name, cols[r].type, cols[r].length,
                                      cols[r].precision, cols[r].nullable, cols[r].columnId, cols[r].defaultValue});
        }
    });
    QWidget *grid = cbCol->isChecked() ? static_cast<QWidget *>(dbgKolone) : dbgTables;
    // The focus is more than a convenience: columnsRowChanged ignores row changes while the column
    // grid does not have it.
    grid->setFocus();
    // Has to stay outside reload, because tablesRowChanged returns at once while loading_ is set.
    if (!cbCol->isChecked() && dbgTables->rowCount() > 0)
        tablesRowChanged(0);
}

// The two result grids share one page, and exactly one of them is shown. The column text is
// cleared when its box is disabled, so no hidden condition stays behind.
void TfmTableStru::cbColClick()
{
    const bool columns = cbCol->isChecked();
    edKolona->setEnabled(columns);
    if (!columns)
        edKolona->clear();
    dbgKolone->setVisible(columns);
    dbgTables->setVisible(!columns);
}

// Changes the name, the label and the button, but neither currOwner nor any page. Callers that
// load afterwards set the owner first, because cacheKey is built from both.
void TfmTableStru::setCurrentTable(const QString &table)
{
    currTableName = table;
    laCurrTable->setText(table);
    btPrepare->setEnabled(true);
}

void TfmTableStru::tablesRowChanged(int row)
{
    // A refill or an emptied grid can report a row outside the list, and a running load must not
    // be interrupted by a change of the current table.
    if (row < 0 || row >= dbgTables->rowCount() || loading_)
        return;
    setCurrentTable(cellText(dbgTables, row, 1));
    currOwner = cellText(dbgTables, row, 0);
    edFilter->clear();
    // The column page is loaded for the new table whichever page is visible, then the visible one
    // if it is another. With the table list in front the second call has nothing to load and
    // returns.
    loadPage(TabColumns);
    if (pcTable->currentWidget() != TabColumns)
        loadPage(pcTable->currentWidget());
}

void TfmTableStru::dbgTablesCellClick(int row)
{
    if (row < 0 || row >= dbgTables->rowCount() || loading_)
        return;
    setCurrentTable(cellText(dbgTables, row, 1));
    currOwner = cellText(dbgTables, row, 0);
    meBrisi->clear();
    meNazaj->clear();
    setCaptionForTable(currTableName);
    // Switching the tab runs pcTableChange, which loads the page too. The direct call below covers
    // the case where the tab is already current and Qt emits no signal.
    pcTable->setCurrentWidget(tabData);
    loadPage(tabData);
}

void TfmTableStru::setCaptionForTable(const QString &table)
{
    setWindowTitle(table + QStringLiteral("  (") + main_->connUser + u'@' + main_->connServer + u')');
}

void TfmTableStru::edTabelaEnter() { btStru->setDefault(true); }

void TfmTableStru::edTabelaExit()
{
    // Takes the current table from the selected row of the list, not from the text typed in the
    // box. It runs on Enter and on loss of focus, loads no page, and changes nothing when the list
    // has no current row.
    const int row = dbgTables->currentRow();
    if (row < 0)
        return;
    currTableName = cellText(dbgTables, row, 1);
    currOwner = cellText(dbgTables, row, 0);
    meBrisi->clear();
    meNazaj->clear();
}

void TfmTableStru::columnsRowChanged(int row)
{
    // Reacts only while the user is working in this grid, so a current cell set by code does not
    // change the current table.
    if (row < 0 || !dbgKolone->hasFocus())
        return;
    setCurrentTable(cellText(dbgKolone, row, 1));
}

// Follows the box letter by letter without loading anything. A changed owner changes cacheKey, so
// the next loadPage reads again; choosing a row of the table list replaces this value with that
// row's owner.
void TfmTableStru::cbUserChange() { currOwner = cbUser->currentText(); }

// The state is kept in the main window as "D" (shown) or "N" (hidden), so it outlives this window
// and the constructor applies it to the next one.
void TfmTableStru::SpeedButton1Click()
{
    const bool show = !paSelected->isVisible();
    paSelected->setVisible(show);
    main_->CurrStructureSelected = show ? QStringLiteral("D") : QStringLiteral("N");
}

// The mode belongs to the grids and not to their rows, so it remains in force when another table
// is loaded.
void TfmTableStru::spUpdateClick()
{
    const bool editing = spUpdate->isChecked();
    for (QTableWidget *g : {sgIndex, sgConstraint}) {
        g->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        g->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    }
}

void TfmTableStru::cbDBLinkChange()
{
    const QString link = cbDBLink->currentText();
    try {
        // The link is set first. If that fails the method returns with tabs, owner and cache
        // untouched, so they still fit the state before the change.
        stru.setLink(link);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    for (QWidget *page : {tabConstr, tabDep, tabEnDis, tabRef, tabView})
        pcTable->setTabVisible(pcTable->indexOf(page), link.isEmpty());
    const int index = cbDBLink->findText(link);
    // With links A and B the entries are blank, A, B: choosing B gives index 2 and the user at
    // position 1. A typed name that is not in the list gives -1 and an empty owner. Setting a
    // different text runs cbUserChange, so currOwner follows.
    cbUser->setCurrentText(link.isEmpty() || index < 1 ? QString() : bDbaLinks_user.value(index - 1));
    // The same owner and table can exist at both ends of a link, and the key would be equal for
    // both, so without this the old rows would pass as current.
    clearCaches();
}

// ---- Pages -------------------------------------------------------------------------------------

void TfmTableStru::pcTableChange()
{
    QWidget *page = pcTable->currentWidget();
    // Done before the check for a current table, so it also happens when no table has been chosen.
    if (page != tabData)
        dbCelMemoDblClick();
    // The view page is the exception because it searches by owner and text and needs no current
    // table.
    if (currTableName.isEmpty() && page != tabView)
        return;
    btStru->setDefault(true);
    loadPage(page);
}

// Drops the page keys, the nodes held by refTree and the remembered data statement, then loads the
// visible page only. The others are read again when they are next opened.
void TfmTableStru::btRefreshClick()
{
    clearCaches();
    refTree.clear();
    dataStatement_.clear();
    loadPage(pcTable->currentWidget());
}

void TfmTableStru::cbColOrderChange()
{
    sortItem_ = cbColOrder->currentText();
    // The key is the same for every sort order, so without removing the entry loadPage would take
    // the page as up to date and leave the old order.
    cache_.remove(TabColumns);
    loadPage(TabColumns);
}

void TfmTableStru::loadPage(QWidget *page)
{
    if (page == tabData) {
        loadDataPage();
        return;
    }
    // These two pages have no loader here: the search fills the table list, and the other page is
    // worked by its own buttons.
    if (page == tabTables || page == tabEnDis)
        return;
    // A page not yet loaded has an empty remembered key, which never equals cacheKey because that
    // contains at least the dot.
    if (page != tabView && (currTableName.isEmpty() || cache_.value(page) == cacheKey()))
        return;
    if (page == tabView && cache_.contains(page) && cache_.value(page) == cacheKey())
        return;
    reload([this, page] {
        if (page == TabColumns)
            loadColumns(sortItem_);
        else if (page == tabIndexs)
            loadIndexes();
        else if (page == tabConstr)
            loadConstraints();
        else if (page == tabTrigg)
            loadTriggers();
        else if (page == tabRef)
            loadReferences();
        else if (page == tabDep)
            loadDependencies();
        else if (page == tabView)
            loadViews();
        // Reached only when the loader did not throw, so a page that failed is tried again on the
        // next visit.
        cache_.insert(page, cacheKey());
    });
}

void TfmTableStru::loadColumns(const QString &sortItem)
{
    const QList<TStruColumn> cols = stru.tableColumns(currOwner, currTableName, sortItem);
    const QTreeWidgetItem *chosen = chosenSelection();
    // Marks apply only if the chosen selection is for this table; just the table name is compared,
    // not the owner. The first child holds the names joined by commas: "EMPNO,ENAME" marks those
    // two rows with "+". The child count is tested first because child(0) is null for a node
    // without children.
    const QString marked =
        chosen && TSavedSelection::fromText(chosen->text(0)).table == currTableName && chosen->childCount() > 0
            ? chosen->child(0)->text(0)
            : QString();
    const QStringList markedNames = marked.split(u',', Qt::SkipEmptyParts);
    sgColumns->setRowCount(int(cols.size()));
    for (int r = 0; r < cols.size(); ++r) {
        const TStruColumn &c = cols[r];
        setRow(sgColumns, r, {markedNames.contains(c.name) ? QStringLiteral("+") : QStringLiteral(" "), c.name, c.type,
                              c.length, c.precision, c.nullable, c.comment, c.columnId, c.defaultValue});
    }
}

void TfmTableStru::loadIndexes()
{
    // Kept as a member in the order of the grid, so that row r always shows indexes_[r] after a
    // load.
    indexes_ = stru.indexes(currOwner, currTableName);
    sgIndex->setRowCount(int(indexes_.size()));
    for (int r = 0; r < indexes_.size(); ++r)
        setRow(sgIndex, r, {indexes_[r].name, indexes_[r].columns});
}

void TfmTableStru::loadConstraints()
{
    // The grid shows the rows that constraintRows makes of the rows read, so its length comes from
    // that result.
    const QList<TStruConstraint> rows = TTableStructure::constraintRows(stru.constraintsRead(currOwner, currTableName));
    sgConstraint->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        setRow(sgConstraint, r, {rows[r].name, rows[r].value, rows[r].type, rows[r].status});
}

void TfmTableStru::loadTriggers()
{
    // Replaced before the grid is touched, because showTrigger looks the body up by row number.
    // The signals are blocked during the refill and the first trigger is shown by a direct call,
    // or -1 when there is none.
    triggers_ = stru.triggers(currOwner, currTableName);
    const QSignalBlocker block(dbgTrigger);
    dbgTrigger->setRowCount(int(triggers_.size()));
    for (int r = 0; r < triggers_.size(); ++r) {
        const TStruTrigger &t = triggers_[r];
        setRow(dbgTrigger, r, {t.name, t.status, t.type, t.event, t.referencing, t.when, t.description});
    }
    showTrigger(triggers_.isEmpty() ? -1 : 0);
}

void TfmTableStru::showTrigger(int row)
{
    // A row outside the list, such as -1, empties the memo, so no body of an earlier table stays
    // visible.
    DBMemo1->setPlainText(row >= 0 && row < triggers_.size() ? triggers_[row].body : QString());
}

void TfmTableStru::loadReferences()
{
    showTreeNodes(tvRef, refTree.references(currOwner, currTableName));
}

void TfmTableStru::loadDependencies()
{
    showTreeNodes(tvDep, refTree.dependencies(currOwner, currTableName));
}

void TfmTableStru::loadViews()
{
    // An empty box is passed on as "*". Unlike the table search, the typed text gets no % here,
    // while the owner does.
    const QString text = edTabela->text().isEmpty() ? QStringLiteral("*") : edTabela->text();
    views_ = stru.views(currOwner + u'%', text, cbMaterlaizedView->isChecked(), p_viewAll);
    const QSignalBlocker block(dbgViews);
    dbgViews->setRowCount(int(views_.size()));
    for (int r = 0; r < views_.size(); ++r)
        setRow(dbgViews, r, {views_[r].owner, views_[r].name});
    showView(views_.isEmpty() ? -1 : 0);
}

void TfmTableStru::showView(int row)
{
    DBMemo2->setPlainText(row >= 0 && row < views_.size() ? views_[row].text : QString());
}

void TfmTableStru::cbMaterlaizedViewClick()
{
    // Ticking the box changes the list but not cacheKey, so the entry has to go before loadPage
    // will read the views again.
    cache_.remove(tabView);
    loadPage(tabView);
}

void registerTableStruWindow()
{
    // The function only stores a factory; the window is created when the registry calls it. The
    // main window is both the source of the session and the parent, so it also deletes the window
    // if that is still open at the end. fmTableStru refers to the window created last.
    windowregistry::registerWindow(QStringLiteral("TfmTableStru"), [](TfmMain *main) -> QWidget * {
        auto *w = new TfmTableStru(main, main);
        fmTableStru = w;
        return w;
    });
}
