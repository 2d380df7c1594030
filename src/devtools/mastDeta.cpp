/*
 * Builds, links and runs up to three queries, a master and two detail levels, and shows their rows
 * in stacked grids. A level counts from 1 and sits at index level - 1 in quD, dsD, dbgD and
 * aQuerry; currAction holds the level that the query page is working on. openLevel fills that page
 * from aQuerry, linkLevel ties a detail to the key of its master, BtKoloneClick writes the query
 * text, and btMastExecuteClick runs it and stores the definition. loadFromFile fills the same
 * controls and goes through linking and execution level by level, from the master down. Edits in
 * the levels enable Commit and Rollback, which work on all the datasets and the one session they
 * share.
 */
#include "devtools/mastDeta.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DataSource.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The object name matters: setLanguageTexts finds the buttons by it.
QToolButton *barButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The build order is fixed: datasets and data sources before the grids that bind to them, and the
// pages and bottom panel before the texts and button states are set. The session is the main
// window's, so a commit or rollback here also covers anything else pending on it.
TfmMasterDetail::TfmMasterDetail(TfmMain *main, QWidget *parent)
    : TToolWindow(parent, Qt::Window), main_(main), session_(main->osOracle), aQuerry(TMasterDetailWork::kLevels)
{
    setObjectName(QStringLiteral("fmMasterDetail"));
    setAttribute(Qt::WA_DeleteOnClose);
    for (size_t i = 0; i < quD.size(); ++i) {
        quD[i] = new TOracleDataSet(session_, this);
        dsD[i] = new TDataSource(quD[i], this);
        // The handler uses spCommit, which exists once buildBottomPanel has run, so no row may
        // enter edit state before that. The first edit enables the buttons and later ones find
        // them enabled.
        connect(dsD[i], &TDataSource::stateChanged, this, [this](TDataSetState s) {
            if ((s == dsEdit || s == dsInsert) && !spCommit->isEnabled())
                setCommitButtons(true);
        });
    }
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    top->addWidget(buildToolBar());
    pcGlavni = new QStackedWidget(this);
    pcGlavni->setObjectName(QStringLiteral("pcGlavni"));
    pcGlavni->addWidget(buildGridPage());
    pcGlavni->addWidget(buildQueryPage());
    TabNull = new QWidget(pcGlavni);
    TabNull->setObjectName(QStringLiteral("TabNull"));
    pcGlavni->addWidget(TabNull);
    tabHelp = new QPlainTextEdit(pcGlavni);
    tabHelp->setObjectName(QStringLiteral("tabHelp"));
    tabHelp->setReadOnly(true);
    pcGlavni->addWidget(tabHelp);
    top->addWidget(pcGlavni, 1);
    top->addWidget(buildBottomPanel());
    setLanguageTexts();
    setCommitButtons(false);
    // Without the user list the window is still usable, because the owner can be typed into the
    // box.
    try {
        cbUser->addItems(TMasterDetailWork::users(*session_));
    } catch (const EOracleError &e) {
        showError(e.message());
    }
    // Prepares level 1 as the current level. It also switches to the query page, so the empty page
    // has to be selected after it.
    openLevel(1);
    pcGlavni->setCurrentWidget(TabNull);
    // Reopens the file remembered by the last load or save. The two parts are simply joined, so
    // the directory must end with its separator.
    if (!main_->CurrentMDQInitDir.isEmpty() && !main_->CurrentMDQLast.isEmpty())
        loadFromFile(main_->CurrentMDQInitDir + main_->CurrentMDQLast);
    resize(900, 700);
}

// The datasets were created first and are children of the window too; left to Qt's own child
// cleanup, they would be deleted before the grids bound to them.
TfmMasterDetail::~TfmMasterDetail()
{
    // The grids go before the datasets they show.
    delete pcGlavni;
}

// ---- Layout ------------------------------------------------------------------------------------

QWidget *TfmMasterDetail::buildToolBar()
{
    auto *bar = new QWidget(this);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    // The slot parameter is generic, so one helper takes lambdas as well as member functions such
    // as QWidget::close.
    auto add = [this, bar, l](const QString &name, const QString &text, auto slot) {
        QToolButton *b = barButton(bar, name, text);
        connect(b, &QToolButton::clicked, this, slot);
        l->addWidget(b);
    };
    add(QStringLiteral("tbLoad"), QStringLiteral("Load "), [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), win::localPath(main_->CurrentMDQInitDir),
                                                       QStringLiteral("Master/Detail FILES (*.mdq)"));
        if (!f.isEmpty())
            loadFromFile(f);
    });
    add(QStringLiteral("tbSave"), QStringLiteral("Save"), [this] {
        QString f = QFileDialog::getSaveFileName(this, QString(), win::localPath(main_->CurrentMDQInitDir),
                                                 QStringLiteral("Master/Detail Files (*.mdq)"));
        if (f.isEmpty())
            return;
        // A name without a suffix gets one, "orders" becoming "orders.MDQ"; a name that has
        // another suffix is kept as typed.
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".MDQ");
        saveToFile(f);
    });
    add(QStringLiteral("tbClear"), QStringLiteral("Clear all"), &TfmMasterDetail::tbClearClick);
    add(QStringLiteral("tbGrid"), QStringLiteral("Grid"), [this] { pcGlavni->setCurrentWidget(tabGrid); });
    add(QStringLiteral("tbD1"), QStringLiteral("Master"), [this] { openLevel(1); });
    add(QStringLiteral("tbD2"), QStringLiteral("Detail I."), [this] { openLevel(2); });
    add(QStringLiteral("tbD3"), QStringLiteral("Detail II"), [this] { openLevel(3); });
    add(QStringLiteral("tbHelp"), QStringLiteral("Help"), [this] { pcGlavni->setCurrentWidget(tabHelp); });
    add(QStringLiteral("tbExit"), QStringLiteral("Exit"), &QWidget::close);
    l->addStretch();
    return bar;
}

QWidget *TfmMasterDetail::buildGridPage()
{
    tabGrid = new QWidget(pcGlavni);
    tabGrid->setObjectName(QStringLiteral("tabGrid"));
    auto *l = new QVBoxLayout(tabGrid);
    l->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, tabGrid);
    for (size_t i = 0; i < dbgD.size(); ++i) {
        dbgD[i] = new TThemedDBGrid;
        // Object names count from 1 like the levels, so index 0 is dbgD1.
        dbgD[i]->setObjectName(QStringLiteral("dbgD%1").arg(i + 1));
        dbgD[i]->setDataSource(dsD[i]);
        // Stays so until btMastExecuteClick runs a query that contains ROWID.
        dbgD[i]->setReadOnly(true);
        connect(dbgD[i], &TDBGrid::errorOccurred, this, &TfmMasterDetail::showError);
    }
    split->addWidget(dbgD[0]);
    paD1Ost = new QWidget(split);
    paD1Ost->setObjectName(QStringLiteral("paD1Ost"));
    auto *d1 = new QVBoxLayout(paD1Ost);
    d1->setContentsMargins(0, 0, 0, 0);
    d1->addWidget(dbgD[1]);
    // The third grid's panel lies inside the second's, so hiding paD1Ost hides level 3 as well;
    // updateGrids allows for this.
    paD2Ost = new QWidget(paD1Ost);
    paD2Ost->setObjectName(QStringLiteral("paD2Ost"));
    auto *d2 = new QVBoxLayout(paD2Ost);
    d2->setContentsMargins(0, 0, 0, 0);
    d2->addWidget(dbgD[2]);
    d1->addWidget(paD2Ost);
    split->addWidget(paD1Ost);
    l->addWidget(split);
    // Needs the grids and both panels to exist. No level is open yet, so it hides the detail part.
    updateGrids();
    return tabGrid;
}

QWidget *TfmMasterDetail::buildQueryPage()
{
    tabMakeQuery = new QWidget(pcGlavni);
    tabMakeQuery->setObjectName(QStringLiteral("tabMakeQuery"));
    auto *l = new QVBoxLayout(tabMakeQuery);
    l->setContentsMargins(2, 2, 2, 2);
    auto *row = new QHBoxLayout;
    auto combo = [this](const QString &name) {
        auto *c = new QComboBox(tabMakeQuery);
        c->setObjectName(name);
        c->setMinimumWidth(160);
        return c;
    };
    cbUser = combo(QStringLiteral("cbUser"));
    // An owner that the list lacks can be typed; the table and master boxes offer a choice from
    // their lists only.
    cbUser->setEditable(true);
    cbMaster = combo(QStringLiteral("cbMaster"));
    cbTabela = combo(QStringLiteral("cbTabela"));
    // The filter fills the table list when the box gets the focus and builds the query when it
    // leaves.
    cbTabela->installEventFilter(this);
    laMaster = new QLabel(QStringLiteral("Master:"), tabMakeQuery);
    BtKolone = new QPushButton(QStringLiteral("."), tabMakeQuery);
    BtKolone->setObjectName(QStringLiteral("BtKolone"));
    // The enabled state doubles as a flag: a table was chosen and its query is not built yet.
    // eventFilter reads it.
    BtKolone->setEnabled(false);
    row->addWidget(new QLabel(QStringLiteral("User:"), tabMakeQuery));
    row->addWidget(cbUser);
    row->addWidget(laMaster);
    row->addWidget(cbMaster);
    row->addWidget(new QLabel(QStringLiteral("Table:"), tabMakeQuery));
    row->addWidget(cbTabela);
    row->addWidget(BtKolone);
    row->addStretch();
    l->addLayout(row);
    auto *body = new QHBoxLayout;
    sgMastCol = new QTableWidget(0, 2, tabMakeQuery);
    sgMastCol->setObjectName(QStringLiteral("sgMastCol"));
    sgMastCol->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Type")});
    sgMastCol->verticalHeader()->hide();
    sgMastCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMastCol->setMaximumWidth(320);
    meMastQuery = new QPlainTextEdit(tabMakeQuery);
    meMastQuery->setObjectName(QStringLiteral("meMastQuery"));
    meMastQuery->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->addWidget(sgMastCol);
    body->addWidget(meMastQuery, 1);
    l->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    spLive = barButton(tabMakeQuery, QStringLiteral("spLive"), QStringLiteral("Live"));
    spLive->setToolTip(QStringLiteral("Make Query Live"));
    btMastExecute = new QPushButton(QStringLiteral("&Execute"), tabMakeQuery);
    btMastExecute->setObjectName(QStringLiteral("btMastExecute"));
    tbCloseQuery = new QPushButton(QStringLiteral("&Close"), tabMakeQuery);
    tbCloseQuery->setObjectName(QStringLiteral("tbCloseQuery"));
    buttons->addWidget(spLive);
    buttons->addStretch();
    buttons->addWidget(btMastExecute);
    buttons->addWidget(tbCloseQuery);
    l->addLayout(buttons);
    // textActivated reports the user's choices and not changes made by code, so the boxes can be
    // refilled freely; openLevel therefore calls cbMasterChange itself.
    connect(cbMaster, &QComboBox::textActivated, this, &TfmMasterDetail::cbMasterChange);
    connect(cbTabela, &QComboBox::textActivated, this, &TfmMasterDetail::chooseTable);
    connect(BtKolone, &QPushButton::clicked, this, &TfmMasterDetail::BtKoloneClick);
    connect(sgMastCol, &QTableWidget::cellClicked, this, [this](int r, int) { sgMastColClick(r); });
    connect(btMastExecute, &QPushButton::clicked, this, &TfmMasterDetail::btMastExecuteClick);
    connect(tbCloseQuery, &QPushButton::clicked, this, &TfmMasterDetail::tbCloseQueryClick);
    connect(spLive, &QToolButton::clicked, this, &TfmMasterDetail::spLiveClick);
    return tabMakeQuery;
}

QWidget *TfmMasterDetail::buildBottomPanel()
{
    auto *panel = new QWidget(this);
    auto *l = new QHBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    paBott = new QWidget(panel);
    paBott->setObjectName(QStringLiteral("paBott"));
    auto *vars = new QHBoxLayout(paBott);
    vars->setContentsMargins(0, 0, 0, 0);
    // Pair i belongs to variable i of the master query, and declareMasterVariables and
    // btRefreshClick rely on that match.
    for (size_t i = 0; i < laGet.size(); ++i) {
        laGet[i] = new QLabel(paBott);
        laGet[i]->setObjectName(QStringLiteral("laGet%1").arg(i + 1));
        edGet[i] = new QLineEdit(QStringLiteral("%"), paBott);
        edGet[i]->setObjectName(QStringLiteral("edGet%1").arg(i + 1));
        vars->addWidget(laGet[i]);
        vars->addWidget(edGet[i]);
    }
    btRefresh = new QPushButton(QStringLiteral("Refresh"), paBott);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    vars->addWidget(btRefresh);
    // Shown once a master query has variables to fill in.
    paBott->hide();
    spCommit = barButton(panel, QStringLiteral("spCommit"), QStringLiteral("Commit"));
    spRollback = barButton(panel, QStringLiteral("spRollback"), QStringLiteral("Rollback"));
    l->addWidget(paBott);
    l->addStretch();
    l->addWidget(spCommit);
    l->addWidget(spRollback);
    connect(btRefresh, &QPushButton::clicked, this, &TfmMasterDetail::btRefreshClick);
    connect(spCommit, &QToolButton::clicked, this, &TfmMasterDetail::spCommitClick);
    connect(spRollback, &QToolButton::clicked, this, &TfmMasterDetail::spRollbackClick);
    return panel;
}

void TfmMasterDetail::setLanguageTexts()
{
    // Runs after the pages and panels are built, because it writes into their widgets.
    const bool slo = main_->currLanguage == u"SLO";
    setWindowTitle(QStringLiteral("Browse (Master-Detail)"));
    nizErrVar = slo ? QStringLiteral("Prva črka spremenljivke je I(število),S(niz)!")
                    : QStringLiteral("VARIABLE MUST BEGIN WITH I(integer),S(string)!");
    nizTooManyVar = slo ? QStringLiteral("Glavna poizvedba ima lahko največ tri spremenljivke!")
                        : QStringLiteral("THE MASTER QUERY HOLDS AT MOST THREE VARIABLES!");
    // The widgets were created with English captions, so the rest is needed for Slovenian alone.
    if (!slo)
        return;
    static const char *const captions[][2] = {
        {"tbLoad", "Naloži"},     {"tbSave", "Shrani"},          {"tbClear", "Počisti"},
        {"tbGrid", "Pregled"},    {"tbD1", "Glavna poizvedba"},  {"tbD2", "Poizvedba 1"},
        {"tbD3", "Poizvedba 2"},  {"tbExit", "Izhod"},           {"spCommit", "Potrdi"},
        {"spRollback", "Prekliči"}};
    // A name without a matching button is skipped. Captions go through fromUtf8 because they hold
    // letters such as ž and č.
    for (const auto &c : captions)
        if (auto *b = findChild<QToolButton *>(QString::fromLatin1(c[0])))
            b->setText(QString::fromUtf8(c[1]));
    laMaster->setText(QStringLiteral("Oče:"));
    btMastExecute->setText(QStringLiteral("&Izvedi"));
    tbCloseQuery->setText(QStringLiteral("&Zapri"));
    btRefresh->setText(QStringLiteral("Osveži"));
}

// ---- Building a level's query ------------------------------------------------------------------

QString TfmMasterDetail::owner() const
{
    return cbUser->currentText();
}

void TfmMasterDetail::openLevel(int level)
{
    if (level > 1 && !levelOpen(level - 1))
        return;
    currAction = level;
    // The condition belongs to the level left behind; for a detail, cbMasterChange below sets it
    // anew through linkLevel.
    currWherePogoj.clear();
    const TLevelDefinition &d = aQuerry[level - 1];
    cbMaster->clear();
    laMaster->setVisible(level > 1);
    cbMaster->setVisible(level > 1);
    // A second detail may hang on the master or on the first detail. The tables are added in level
    // order, so index 0 stands for level 1 and index 1 for level 2, which cbMasterChange counts
    // on.
    for (int above = 1; above < level; ++above)
        cbMaster->addItem(aQuerry[above - 1].table);
    // A level without a stored definition starts with the logon user in capitals.
    cbUser->setCurrentText(d.owner.isEmpty() ? main_->connUser.toUpper() : d.owner);
    cbTabela->clear();
    // Just the stored table is put in for now; the full list is read when the box gets the focus
    // (level 1) or from the master's key (details).
    if (!d.table.isEmpty())
        cbTabela->addItem(d.table);
    meMastQuery->setPlainText(d.query);
    sgMastCol->setVisible(!d.query.isEmpty());
    if (!d.table.isEmpty())
        fillColumnGrid(owner(), d.table);
    if (level > 1) {
        // A stored master that is no longer among the tables above is passed over, and the first
        // entry stays selected.
        if (!d.master.isEmpty() && cbMaster->findText(d.master) >= 0)
            cbMaster->setCurrentIndex(cbMaster->findText(d.master));
        cbMasterChange();
    }
    pcGlavni->setCurrentWidget(tabMakeQuery);
}

void TfmMasterDetail::cbTabelaEnter()
{
    // For a detail the list was narrowed by cbMasterChange and must not be replaced by all the
    // owner's tables.
    if (currAction != 1)
        return;
    try {
        // The choice is saved because clear() loses it. If the new list lacks it, findText gives
        // -1 and nothing is selected.
        const QString chosen = cbTabela->currentText();
        cbTabela->clear();
        cbTabela->addItems(TMasterDetailWork::tables(*session_, owner()));
        cbTabela->setCurrentIndex(cbTabela->findText(chosen));
    } catch (const EOracleError &e) {
        showError(e.message());
    }
}

void TfmMasterDetail::cbMasterChange()
{
    // The master level has no master, and a detail without a chosen one cannot be linked.
    if (currAction < 2 || cbMaster->currentText().isEmpty())
        return;
    const int masterLevel = cbMaster->currentIndex() == 0 ? 1 : 2;
    linkLevel(currAction, cbMaster->currentText(), masterLevel);
    try {
        const QList<TColumnType> key = TMasterDetailWork::primaryKey(*session_, owner(), cbMaster->currentText());
        const QString chosen = cbTabela->currentText();
        cbTabela->clear();
        // A table is offered when it has the first column of the master's primary key: with a key
        // of ORDER_ID and LINE_NO, the search is for ORDER_ID. A master without a key leaves the
        // list empty.
        if (!key.isEmpty())
            cbTabela->addItems(TMasterDetailWork::tablesWithColumn(*session_, owner(), key.first().first));
        cbTabela->setCurrentIndex(cbTabela->findText(chosen));
    } catch (const EOracleError &e) {
        showError(e.message());
    }
}

// Ties a detail to its master through the primary key: each key column becomes a bind variable of
// the same name in the detail, and the same names are set as the master fields. Must run before
// the detail is opened, since its query refers to these variables.
void TfmMasterDetail::linkLevel(int level, const QString &masterTable, int masterLevel)
{
    TOracleDataSet *detail = quD[size_t(level - 1)];
    // Variables of an earlier master would otherwise remain declared beside the new ones.
    detail->deleteVariables();
    QList<TColumnType> key;
    try {
        key = TMasterDetailWork::primaryKey(*session_, owner(), masterTable);
    } catch (const EOracleError &e) {
        showError(e.message());
        return;
    }
    QStringList names;
    for (const auto &[column, type] : key) {
        // INTEGER key columns are bound as integers, columns of other types as strings.
        detail->declareVariable(column, type == u"INTEGER" ? otInteger : otString);
        names << column;
    }
    detail->setMaster(quD[size_t(masterLevel - 1)]);
    // Several columns are joined by semicolons, for example ORDER_ID;LINE_NO.
    detail->setMasterFields(names.join(u';'));
    // Kept for BtKoloneClick, which builds it into the query; empty when the master has no key.
    currWherePogoj = names.isEmpty() ? QString() : TMasterDetailWork::keyCondition(names);
}

void TfmMasterDetail::chooseTable(const QString &table)
{
    // Choosing a table does not touch the query text yet; the button, or leaving the box, builds
    // it.
    BtKolone->setEnabled(!table.isEmpty());
}

void TfmMasterDetail::BtKoloneClick()
{
    const QString table = cbTabela->currentText();
    if (table.isEmpty())
        return;
    // Replaces the whole text, including changes made by hand. For a detail the condition from
    // linkLevel ties it to the master row.
    meMastQuery->setPlainText(TMasterDetailWork::buildQuery(owner(), table, currWherePogoj).join(u'\n'));
    currMastCol = QStringLiteral("*");
    fillColumnGrid(owner(), table);
    // Marks the query as built. Otherwise each time the focus left the table box the text would be
    // built again over the user's changes.
    BtKolone->setEnabled(false);
}

void TfmMasterDetail::fillColumnGrid(const QString &tableOwner, const QString &table)
{
    QList<TColumnType> columns;
    try {
        columns = TMasterDetailWork::tableColumns(*session_, tableOwner, table);
    } catch (const EOracleError &e) {
        showError(e.message());
    }
    // After an error the column list is empty, so the grid is shown without rows and not with
    // another table's columns.
    sgMastCol->setRowCount(int(columns.size()));
    for (int row = 0; row < columns.size(); ++row) {
        sgMastCol->setItem(row, 0, new QTableWidgetItem(columns[row].first));
        sgMastCol->setItem(row, 1, new QTableWidgetItem(columns[row].second));
    }
    sgMastCol->show();
}

void TfmMasterDetail::sgMastColClick(int row)
{
    const QTableWidgetItem *item = sgMastCol->item(row, 0);
    if (!item)
        return;
    QStringList lines = meMastQuery->toPlainText().split(u'\n');
    // The second line of the text is taken as the column list, so a query laid out otherwise would
    // have the wrong line changed. Padding makes sure that line exists even for an empty text.
    while (lines.size() < 2)
        lines << QString();
    currMastCol = TMasterDetailWork::toggleColumn(lines[1], item->text());
    lines[1] = currMastCol;
    meMastQuery->setPlainText(lines.join(u'\n'));
}

void TfmMasterDetail::spLiveClick()
{
    // The returned text replaces the query; whether the level is then editable is decided when it
    // runs, by ROWID in the text.
    meMastQuery->setPlainText(main_->postaviLiveQuery(this, meMastQuery->toPlainText()));
}

// ---- Running levels ----------------------------------------------------------------------------

bool TfmMasterDetail::declareMasterVariables()
{
    // All the fields are cleared first, so a query with fewer variables than the last one shows no
    // leftovers.
    for (size_t i = 0; i < laGet.size(); ++i) {
        laGet[i]->hide();
        edGet[i]->hide();
        edGet[i]->clear();
    }
    // The added blank gives a variable at the very end of the text a character after it.
    const TVariableScan scan = TMasterDetailWork::scanVariables(meMastQuery->toPlainText() + u' ');
    // On a wrong name or too many variables the old declarations stay, and the caller stops before
    // it changes the SQL.
    if (!scan.wrongName.isEmpty()) {
        showError(nizErrVar);
        return false;
    }
    if (scan.tooMany) {
        showError(nizTooManyVar);
        return false;
    }
    aQVariables = scan.names;
    quD[0]->deleteVariables();
    for (int i = 0; i < aQVariables.size(); ++i) {
        const QString &name = aQVariables[i];
        // The first letter of the name sets the type and the label drops it: IYEAR is an integer
        // starting at 0 under "YEAR:", SNAME a string starting at "%" under "NAME:".
        const bool integer = name.startsWith(u'I');
        quD[0]->declareVariable(name, integer ? otInteger : otString);
        quD[0]->setVariable(name, integer ? QVariant(0) : QVariant(QStringLiteral("%")));
        laGet[size_t(i)]->setText(name.mid(1) + u':');
        edGet[size_t(i)]->setText(integer ? QStringLiteral("0") : QStringLiteral("%"));
        laGet[size_t(i)]->show();
        edGet[size_t(i)]->show();
    }
    paBott->setVisible(!aQVariables.isEmpty());
    // Lets Enter in a variable field run the query again.
    if (!aQVariables.isEmpty())
        btRefresh->setDefault(true);
    return true;
}

bool TfmMasterDetail::btMastExecuteClick()
{
    TOracleDataSet *rows = current();
    // Closed first, because the variables, the SQL and the update mode are changed below.
    rows->close();
    // Typed-in variables exist for the master alone; a detail's variables were declared by
    // linkLevel and must not be cleared here.
    if (currAction == 1 && !declareMasterVariables())
        return false;
    const QString query = meMastQuery->toPlainText();
    rows->setSql(query);
    // ROWID anywhere in the text, in either case, makes the level editable: changes are cached and
    // the grid accepts input. Without it the grid is read-only.
    const bool live = query.toUpper().contains(QStringLiteral("ROWID"));
    rows->setCachedUpdates(live);
    dbgD[size_t(currAction - 1)]->setReadOnly(!live);
    bool opened = true;
    try {
        rows->open();
        // Reached when the open succeeded; after an error the page does not change, so the text
        // can be corrected.
        pcGlavni->setCurrentWidget(tabGrid);
    } catch (const EOracleError &e) {
        showError(e.message());
        opened = false;
    }
    // Stored even when the query failed, so that openLevel can show it again and saveToFile can
    // write it.
    aQuerry[currAction - 1] = {owner(), currAction > 1 ? cbMaster->currentText() : QString(), cbTabela->currentText(),
                               query};
    updateGrids();
    return opened;
}

// Runs the master again with the values typed in, keeping its SQL and its variables' types.
void TfmMasterDetail::btRefreshClick()
{
    quD[0]->close();
    for (int i = 0; i < aQVariables.size(); ++i) {
        const QString text = edGet[size_t(i)]->text();
        // Text that is not a whole number gives 0 for an integer variable: "12" is bound as 12,
        // "abc" as 0.
        quD[0]->setVariable(aQVariables[i], aQVariables[i].startsWith(u'I') ? QVariant(text.toLongLong()) : QVariant(text));
    }
    try {
        quD[0]->open();
    } catch (const EOracleError &e) {
        showError(e.message());
    }
}

// Undoes what linkLevel and btMastExecuteClick set up, so the dataset can later be tied to another
// master. The SQL text stays in the dataset; tbClearClick removes that too.
void TfmMasterDetail::closeLevel(int level)
{
    TOracleDataSet *rows = quD[size_t(level - 1)];
    rows->close();
    rows->deleteVariables();
    rows->setMaster(nullptr);
    rows->setMasterFields(QString());
    rows->setDetailFields(QString());
    // An empty definition makes openLevel start this level blank.
    aQuerry[level - 1] = TLevelDefinition();
}

void TfmMasterDetail::tbCloseQueryClick()
{
    closeLevel(currAction);
    updateGrids();
    pcGlavni->setCurrentWidget(tabGrid);
}

void TfmMasterDetail::tbClearClick()
{
    // Goes from the deepest level up, so a detail is released before the master it depends on.
    for (int level = TMasterDetailWork::kLevels; level >= 1; --level) {
        closeLevel(level);
        quD[size_t(level - 1)]->clearSql();
    }
    aQVariables.clear();
    paBott->hide();
    updateGrids();
    pcGlavni->setCurrentWidget(TabNull);
}

bool TfmMasterDetail::levelOpen(int level) const
{
    // Tells whether the dataset is open, not whether a definition is stored: a query that failed
    // has a definition but is not open.
    return quD[size_t(level - 1)]->isActive();
}

void TfmMasterDetail::updateGrids()
{
    dbgD[1]->setVisible(levelOpen(2));
    // Level 3 can be open while level 2 is closed, for instance after level 2 was closed on its
    // own. The outer panel must then stay visible, because the third grid lies inside it.
    paD1Ost->setVisible(levelOpen(2) || levelOpen(3));
    dbgD[2]->setVisible(levelOpen(3));
    paD2Ost->setVisible(levelOpen(3));
}

// ---- Files -------------------------------------------------------------------------------------

bool TfmMasterDetail::saveToFile(const QString &fileName)
{
    try {
        // Writes the definitions as last executed; text typed on the query page but not run is not
        // included.
        win::writeAnsiFile(win::localPath(fileName), TMasterDetailWork::mdqText(aQuerry));
    } catch (const win::FileError &e) {
        showError(e.message());
        return false;
    }
    // Remembered after a successful write only, since the constructor loads this file when the
    // window is next opened.
    TfmMain::FileDirName(fileName, main_->CurrentMDQLast, main_->CurrentMDQInitDir);
    return true;
}

bool TfmMasterDetail::loadFromFile(const QString &fileName)
{
    QList<TLevelDefinition> levels;
    try {
        // Read and parsed before anything is cleared, so an unreadable file leaves the present
        // queries as they are.
        levels = TMasterDetailWork::parseMdq(win::readAnsiFile(win::localPath(fileName)).text);
    } catch (const win::FileError &e) {
        showError(e.message());
        return false;
    }
    if (!aQuerry[0].owner.isEmpty())
        tbClearClick();
    TfmMain::FileDirName(fileName, main_->CurrentMDQLast, main_->CurrentMDQInitDir);
    paBott->hide();
    QStringList tablesAbove;
    // Goes from the master down, because a detail can be linked only to a level that is already
    // set up. parseMdq has to deliver an entry for every level.
    for (int level = 1; level <= TMasterDetailWork::kLevels; ++level) {
        const TLevelDefinition &d = levels[level - 1];
        if (d.owner.isEmpty() || d.query.isEmpty())
            continue;
        // btMastExecuteClick takes its level from currAction and its definition from the controls,
        // so both are set before it is called.
        currAction = level;
        cbUser->setCurrentText(d.owner);
        cbMaster->clear();
        cbMaster->addItems(tablesAbove);
        cbMaster->setCurrentIndex(cbMaster->findText(d.master));
        cbTabela->clear();
        cbTabela->addItem(d.table);
        // Added after this level's own master box was filled, so a level is not offered as its own
        // master.
        tablesAbove << d.table;
        meMastQuery->setPlainText(d.query);
        currWherePogoj = TMasterDetailWork::keyConditionOf(d.query);
        // The first entry, or a master that was not found (-1), links to level 1; a later entry
        // links to level 2. The link comes before the execution, which needs the variables
        // declared.
        if (level > 1)
            linkLevel(level, d.master, cbMaster->currentIndex() <= 0 ? 1 : 2);
        fillColumnGrid(d.owner, d.table);
        // The result is not used: a level that fails shows its message and loading continues with
        // the next.
        btMastExecuteClick();
    }
    // The loop left the last loaded level as the current one.
    currAction = 1;
    paBott->setVisible(!aQVariables.isEmpty());
    updateGrids();
    pcGlavni->setCurrentWidget(tabGrid);
    return true;
}

// ---- Transactions and events -------------------------------------------------------------------

void TfmMasterDetail::setCommitButtons(bool enabled)
{
    spCommit->setEnabled(enabled);
    spRollback->setEnabled(enabled);
}

void TfmMasterDetail::spCommitClick()
{
    try {
        // The master comes first, so a new master row reaches the server before the detail rows
        // that refer to it. A row still in edit is posted first, otherwise its change would not be
        // in the cache that is applied.
        for (TOracleDataSet *rows : quD) {
            if (rows->isEditing())
                rows->post();
            if (rows->cachedUpdates() && rows->updatesPending())
                rows->applyUpdates(false);
        }
        // One commit after the loop covers all levels. If any step throws, it is not reached and
        // the buttons stay enabled for another try or a rollback.
        session_->commit();
    } catch (const EOracleError &e) {
        showError(e.message());
        return;
    }
    setCommitButtons(false);
}

void TfmMasterDetail::spRollbackClick()
{
    try {
        // An open edit is cancelled before the cached changes are dropped; the session's rollback
        // then undoes what was already sent.
        for (TOracleDataSet *rows : quD) {
            if (rows->isEditing())
                rows->cancel();
            rows->cancelUpdates();
        }
        session_->rollback();
    } catch (const EOracleError &) {
        // Nothing is left to roll back.
    }
    // Done after an error as well, unlike in spCommitClick.
    setCommitButtons(false);
}

void TfmMasterDetail::showError(const QString &message)
{
    // Also receives the grids' errorOccurred signal, so errors raised while editing cells appear
    // in the same way.
    ShowMessageDialog(message, mtError, mbOK);
}

bool TfmMasterDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbTabela && focusEntered(event))
        cbTabelaEnter();
    // Leaving the box acts like pressing BtKolone, but only while a newly chosen table is waiting
    // for its query.
    if (watched == cbTabela && focusLeft(event) && BtKolone->isEnabled())
        BtKoloneClick();
    // The event is passed on, so the box still handles its focus change itself.
    return TToolWindow::eventFilter(watched, event);
}

void registerMasterDetailWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmMasterDetail"), [](TfmMain *main) -> QWidget * {
        // The main window is both the source of the session and settings and the Qt parent. Each
        // call makes a new window, which frees itself when closed.
        return new TfmMasterDetail(main, main);
    });
}
