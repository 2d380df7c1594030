// The worksheet's writing tools: the call builder over the objects tree, the select builder
// over a table's columns, the program string converter, the text export of the result grid,
// the live query, the macro keys and the macro menu, the editor shortcuts and the help page.
#include "devtools/workshet.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/TextEditor.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column indexes of sgParams. They follow the header order given in buildCallBuilderPage, so a
// column moved there has to move here as well; tvSQLClick writes and btInsertClick reads the cells
// through them.
enum ParamColumn { kParamName, kParamType, kParamInOut, kParamValue };
// Column indexes of sgColumns, in the header order of buildSelectBuilderPage. kShow to kDefault
// are also the positions in the cells list of cbTabelaChange, which fills a row by counting from 0
// to 7; kFilter, index 8, is filled separately because it is the one editable column.
enum ColumnColumn { kShow, kColumnName, kColumnType, kLen, kPrec, kScale, kNull, kDefault, kFilter };

// Clears the editable flag and leaves the others, so the cell can still be selected but not typed
// into. The item has no owner until setItem hands it to a grid.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A cell that was given no item reads as an empty string; item() returns null for it, and the
// builders read whole grids without checking each cell.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The grid starts with no rows and hidden, and is shown by the click handlers once there is
// something to list. For sgParams the hidden state is also data: btInsertClick passes it on to
// callBlock.
QTableWidget *gridOf(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->hide();
    return grid;
}

// Read with fromLatin1 in buildHelpPage, so the text has to stay within Latin-1. The columns are
// lined up with spaces and rely on the fixed-width font and the switched-off line wrap of meHelp.
const char *const kHintsHelp =
    "SQL optimization hints\n"
    "======================\n"
    "A hint is a comment right after SELECT, UPDATE or DELETE: /*+ hint */\n\n"
    "FULL(table)          read the whole table, no index\n"
    "                     select /*+ FULL(e) */ * from emp e where ename = 'KING'\n"
    "INDEX(table index)   read the table through the index\n"
    "                     select /*+ INDEX(e emp_ename) */ * from emp e where ename = 'KING'\n"
    "INDEX_ASC(table index)  read the index in ascending order\n"
    "                     select /*+ INDEX_ASC(e emp_pk) */ empno from emp e where empno > 100\n"
    "INDEX_COMBINE(table index ...)  combine bitmap indexes\n"
    "                     select /*+ INDEX_COMBINE(e emp_job emp_dept) */ * from emp e\n"
    "                      where job = 'CLERK' or deptno = 10\n"
    "INDEX_DESC(table index) read the index in descending order\n"
    "                     select /*+ INDEX_DESC(e emp_pk) */ empno from emp e where rownum = 1\n"
    "INDEX_FFS(table index)  fast full scan of the index instead of the table\n"
    "                     select /*+ INDEX_FFS(e emp_pk) */ count(*) from emp e\n"
    "ORDERED              join the tables in the order of the FROM clause\n"
    "                     select /*+ ORDERED */ * from dept d, emp e where e.deptno = d.deptno\n"
    "CACHE(table)         keep the blocks of a full scan at the recent end of the buffer cache\n"
    "                     select /*+ FULL(c) CACHE(c) */ * from codes c\n"
    "NOCACHE(table)       let the blocks of a full scan age out of the buffer cache at once\n"
    "                     select /*+ FULL(h) NOCACHE(h) */ * from history h\n";

const char *const kSelectHelp =
    "Select examples\n"
    "===============\n"
    "Hierarchical query: the rows of a tree from its root down, LEVEL the depth of a row\n"
    "   select lpad(' ', 2 * (level - 1)) || ename name, level\n"
    "     from emp\n"
    "    start with mgr is null\n"
    "  connect by prior empno = mgr\n\n"
    "Groups with a condition on the group: HAVING\n"
    "   select deptno, count(*), avg(sal)\n"
    "     from emp\n"
    "    group by deptno\n"
    "   having count(*) > 3\n\n"
    "Cartesian product: every row of one table with every row of the other (no join condition)\n"
    "   select d.dname, y.year\n"
    "     from dept d, years y\n\n"
    "Outer join: the rows of dept also without employees, (+) on the side that may be missing\n"
    "   select d.dname, e.ename\n"
    "     from dept d, emp e\n"
    "    where e.deptno (+) = d.deptno\n";

} // namespace

// ---- Pages and menu ----------------------------------------------------------------------------

void TfmWorkSheet::buildToolPages()
{
    // This has to run before setToolTexts, which uses btLive, spConvertToAscii and the page
    // buttons without a null check, and after the result grid and the left panel are laid out,
    // since both layouts are changed below.
    tabProcFunc = buildCallBuilderPage();
    tabTabela = buildSelectBuilderPage();
    TabHelp = buildHelpPage();
    for (QWidget *page : {tabProcFunc, tabTabela, TabHelp})
        pcResp->addWidget(page);

    spConvertToAscii = new QToolButton(TabRespGrid);
    spConvertToAscii->setObjectName(QStringLiteral("spConvertToAscii"));
    spConvertToAscii->setText(QStringLiteral("Txt"));
    spConvertToAscii->setAutoRaise(true);
    connect(spConvertToAscii, &QToolButton::clicked, this, &TfmWorkSheet::spConvertToAsciiClick);
    // The cast relies on TabRespGrid having a QVBoxLayout. dbgSelect is taken out of it and put
    // into a row beside the export button; the row goes back in at index 0 with stretch 1, so it
    // takes up spare height and whatever lay below the grid stays below.
    auto *gridLayout = static_cast<QVBoxLayout *>(TabRespGrid->layout());
    gridLayout->removeWidget(dbgSelect);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(spConvertToAscii, 0, Qt::AlignTop);
    gridRow->addWidget(dbgSelect, 1);
    gridLayout->insertLayout(0, gridRow, 1);

    btLive = new QToolButton(paSQLLeft);
    btLive->setObjectName(QStringLiteral("btLive"));
    btLive->setText(QStringLiteral("Live"));
    btLive->setAutoRaise(true);
    // Without focus of its own the button can be clicked while the caret stays in the editor.
    btLive->setFocusPolicy(Qt::NoFocus);
    connect(btLive, &QToolButton::clicked, this, &TfmWorkSheet::btLiveClick);
    auto *left = static_cast<QVBoxLayout *>(paSQLLeft->layout());
    // Index count - 1 puts the button before the last item of the layout: with four items it
    // becomes the fourth and the old last one the fifth.
    left->insertWidget(left->count() - 1, btLive);
}

// The widgets form one sequence: a refresh fills the tree from the owner and name filters, a click
// on a node fills the parameter grid, and Prepare Statement turns the current node and the grid
// into a block in the editor.
QWidget *TfmWorkSheet::buildCallBuilderPage()
{
    auto *page = new QWidget(pcResp);
    page->setObjectName(QStringLiteral("tabProcFunc"));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    edUser = new QLineEdit(QStringLiteral("TAVN"), page);
    edUser->setObjectName(QStringLiteral("edUser"));
    upperCaseEdit(edUser);
    edFilter = new QLineEdit(page);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    upperCaseEdit(edFilter);
    btRefresh = new QPushButton(QStringLiteral("&Refresh"), page);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btInsert = new QPushButton(QStringLiteral("&Prepare Statement"), page);
    btInsert->setObjectName(QStringLiteral("btInsert"));
    auto *laUser = new QLabel(QStringLiteral("User:"), page);
    laUser->setObjectName(QStringLiteral("laUser"));
    auto *laName = new QLabel(QStringLiteral("Name:"), page);
    laName->setObjectName(QStringLiteral("laName"));
    bar->addWidget(laUser);
    bar->addWidget(edUser);
    bar->addWidget(laName);
    bar->addWidget(edFilter);
    bar->addWidget(btRefresh);
    bar->addWidget(btInsert);
    bar->addStretch();
    l->addLayout(bar);
    auto *body = new QHBoxLayout;
    tvSQL = new QTreeWidget(page);
    tvSQL->setObjectName(QStringLiteral("tvSQL"));
    tvSQL->setHeaderHidden(true);
    tvSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The three roots stay while the page lives; btRefreshClick removes just their children.
    // tvSQLClick and btInsertClick recognise a package member by its grandparent being tnPck, so
    // these pointers must remain valid.
    tnProc = new QTreeWidgetItem(tvSQL, {QStringLiteral("PROCEDURE")});
    tnFunc = new QTreeWidgetItem(tvSQL, {QStringLiteral("FUNCTION")});
    tnPck = new QTreeWidgetItem(tvSQL, {QStringLiteral("PACKAGE")});
    sgParams = gridOf(page, QStringLiteral("sgParams"),
                      {QStringLiteral("Parameter"), QStringLiteral("Data_Type"), QStringLiteral("In/Out"),
                       QStringLiteral("Value")});
    body->addWidget(tvSQL, 1);
    body->addWidget(sgParams, 1);
    l->addLayout(body, 1);
    connect(btRefresh, &QPushButton::clicked, this, &TfmWorkSheet::btRefreshClick);
    // editingFinished comes on Enter and on leaving the field, so a new owner is loaded without
    // the button. The name filter has no such connection and takes effect at the next refresh.
    connect(edUser, &QLineEdit::editingFinished, this, &TfmWorkSheet::btRefreshClick);
    connect(btInsert, &QPushButton::clicked, this, &TfmWorkSheet::btInsertClick);
    connect(tvSQL, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { tvSQLClick(node); });
    return page;
}

// The controls work in order: owner and filter narrow the table list, a chosen table fills the
// column grid, the user marks columns and types filters, and Statement writes the result to the
// editor.
QWidget *TfmWorkSheet::buildSelectBuilderPage()
{
    auto *page = new QWidget(pcResp);
    page->setObjectName(QStringLiteral("tabTabela"));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    edUserTabela = new QLineEdit(QStringLiteral("TAVN"), page);
    edUserTabela->setObjectName(QStringLiteral("edUserTabela"));
    upperCaseEdit(edUserTabela);
    // The current owner replaces the preset when there is one. This happens at build time, whereas
    // edUser gets its owner when the call builder is first shown.
    if (!main_->currOwner.isEmpty())
        edUserTabela->setText(main_->currOwner);
    edFilterTabela = new QLineEdit(QStringLiteral("%"), page);
    edFilterTabela->setObjectName(QStringLiteral("edFilterTabela"));
    upperCaseEdit(edFilterTabela);
    cbTabela = new QComboBox(page);
    cbTabela->setObjectName(QStringLiteral("cbTabela"));
    cbTabela->setMinimumWidth(200);
    // Lets eventFilter see the focus arriving, which is the moment cbTabelaEnter loads the list,
    // so the list follows the owner and filter typed just before.
    cbTabela->installEventFilter(this);
    btStavek = new QPushButton(QStringLiteral("Statement"), page);
    btStavek->setObjectName(QStringLiteral("btStavek"));
    cbLive = new QCheckBox(QStringLiteral("Live query"), page);
    cbLive->setObjectName(QStringLiteral("cbLive"));
    cbLive->setChecked(true);
    auto *laUser = new QLabel(QStringLiteral("User:"), page);
    laUser->setObjectName(QStringLiteral("laUserTabela"));
    auto *laTable = new QLabel(QStringLiteral("Table:"), page);
    laTable->setObjectName(QStringLiteral("laTabela"));
    bar->addWidget(laUser);
    bar->addWidget(edUserTabela);
    bar->addWidget(new QLabel(QStringLiteral("Filter:"), page));
    bar->addWidget(edFilterTabela);
    bar->addWidget(laTable);
    bar->addWidget(cbTabela);
    bar->addWidget(btStavek);
    bar->addWidget(cbLive);
    bar->addStretch();
    l->addLayout(bar);
    sgColumns = gridOf(page, QStringLiteral("sgColumns"),
                       {QStringLiteral("Show"), QStringLiteral("Column name"), QStringLiteral("Type"),
                        QStringLiteral("Len"), QStringLiteral("Prec"), QStringLiteral("Scale"), QStringLiteral("Null"),
                        QStringLiteral("Default"), QStringLiteral("Filter")});
    l->addWidget(sgColumns, 1);
    // textActivated reports a choice by the user and not a change made by code, so cbTabelaEnter
    // can clear and refill the box without starting a column query.
    connect(cbTabela, &QComboBox::textActivated, this, &TfmWorkSheet::cbTabelaChange);
    connect(sgColumns, &QTableWidget::cellClicked, this, &TfmWorkSheet::sgColumnsClick);
    connect(btStavek, &QPushButton::clicked, this, &TfmWorkSheet::btStavekClick);
    return page;
}

QWidget *TfmWorkSheet::buildHelpPage()
{
    auto *page = new QWidget(pcResp);
    page->setObjectName(QStringLiteral("TabHelp"));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    auto *shHelpHint = new QPushButton(QStringLiteral("SQL optimization hints"), page);
    shHelpHint->setObjectName(QStringLiteral("shHelpHint"));
    auto *spSelExp = new QPushButton(QStringLiteral("Select Examples"), page);
    spSelExp->setObjectName(QStringLiteral("spSelExp"));
    bar->addWidget(shHelpHint);
    bar->addWidget(spSelExp);
    bar->addStretch();
    l->addLayout(bar);
    meHelp = new QPlainTextEdit(page);
    meHelp->setObjectName(QStringLiteral("meHelp"));
    meHelp->setReadOnly(true);
    meHelp->setLineWrapMode(QPlainTextEdit::NoWrap);
    meHelp->setFont(QFont(QStringLiteral("Courier New")));
    l->addWidget(meHelp, 1);
    // Both texts are converted once and kept; showHelp then picks one by its flag.
    helpHints_ = QString::fromLatin1(kHintsHelp);
    helpExamples_ = QString::fromLatin1(kSelectHelp);
    connect(shHelpHint, &QPushButton::clicked, this, [this] { showHelp(true); });
    connect(spSelExp, &QPushButton::clicked, this, [this] { showHelp(false); });
    return page;
}

void TfmWorkSheet::buildToolMenu(QMenuBar *bar)
{
    QMenu *tools = bar->addMenu(QStringLiteral("&Utilities"));
    tools->menuAction()->setObjectName(QStringLiteral("mmUtilities"));
    // Each action gets an object name because setToolTexts finds it by that name to translate its
    // caption; a name changed here but not there would leave the English text standing.
    auto item = [this, tools](const QString &name, const QString &text, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    item(QStringLiteral("mmPrepareSelect"), QStringLiteral("Prepare Select Statement"), &TfmWorkSheet::showSelectBuilder);
    item(QStringLiteral("mmFuncProc"), QStringLiteral("Func/Proc/Package parameters"), &TfmWorkSheet::showCallBuilder);
    item(QStringLiteral("mmConvertString"), QStringLiteral("CovertDelphiString"), &TfmWorkSheet::convertDelphiString);
    item(QStringLiteral("mmMakeLive"), QStringLiteral("Make Query Live"), &TfmWorkSheet::btLiveClick);
    QAction *help = bar->addAction(QStringLiteral("&Help "));
    help->setObjectName(QStringLiteral("mmHelp"));
    connect(help, &QAction::triggered, this, [this] { showHelp(true); });
}

// Needs the pages and the menu to be built already. The builders set English captions, so English
// needs just the error text and the tool tips, while Slovene goes on to overwrite the captions.
void TfmWorkSheet::setToolTexts(bool slo)
{
    nizErrStr = slo ? QStringLiteral("Niz ni tipa DELPHI SQL !") : QStringLiteral("String is not DELPHI Query like string");
    const QString liveHint = QStringLiteral("Make Query Live");
    btLive->setToolTip(liveHint);
    spConvertToAscii->setToolTip(slo ? QStringLiteral("Pretvori v niz")
                                     : QStringLiteral("Convert select results into string"));
    if (!slo)
        return;
    // Pairs of object name and Slovene caption. findChild returns null for a name that does not
    // exist, and such an entry is skipped. The captions go through fromUtf8 because one of them
    // holds a letter outside ASCII.
    static const char *const captions[][2] = {{"mmUtilities", "Dodatki"},
                                              {"mmPrepareSelect", "Pripravi SQL stavek"},
                                              {"mmFuncProc", "Funkcije/Procedure"},
                                              {"mmConvertString", "Pretvori Delphi niz"},
                                              {"mmHelp", "Pomoč"}};
    for (const auto &c : captions)
        if (QAction *a = findChild<QAction *>(QString::fromLatin1(c[0])))
            a->setText(QString::fromUtf8(c[1]));
    btRefresh->setText(QStringLiteral("&Osveži"));
    btInsert->setText(QStringLiteral("&Pripravi stavek"));
    btStavek->setText(QStringLiteral("Stavek"));
    // The labels were local variables of the page builders, so they are reached through their
    // object names.
    for (const auto &[name, text] : {std::pair{"laUser", "Upor:"}, {"laName", "Ime:"}, {"laUserTabela", "Upor:"},
                                     {"laTabela", "Tabela:"}})
        if (auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(QString::fromUtf8(text));
}

// ---- Call builder ------------------------------------------------------------------------------

void TfmWorkSheet::showCallBuilder()
{
    // The first opening takes over the current owner and loads the tree; later openings keep the
    // owner, filter and tree as the user left them. setText does not raise editingFinished, so the
    // refresh is called explicitly.
    if (firstTimeFunc) {
        firstTimeFunc = false;
        edUser->setText(main_->currOwner.toUpper());
        btRefreshClick();
        btRefresh->setDefault(true);
    }
    showPage(tabProcFunc);
}

// Both lists are read within one try: when the package query fails after the routines have been
// read, the routines stay in the tree and a message is shown.
void TfmWorkSheet::btRefreshClick()
{
    // takeChildren detaches the nodes and passes their ownership to the caller, so they are
    // deleted here. Without this step a refresh would add a second copy of the names.
    for (QTreeWidgetItem *top : {tnProc, tnFunc, tnPck})
        qDeleteAll(top->takeChildren());
    // Both fields act as prefixes: SCOTT becomes SCOTT%, and an empty field becomes %, which as a
    // LIKE pattern sets no limit.
    const QString ownerLike = edUser->text() + u'%';
    const QString nameLike = edFilter->text() + u'%';
    try {
        // The node text is the key the later steps work from: the owner in lower case, a dot, then
        // the name, such as scott.RAISE_PAY. A type other than FUNCTION goes under PROCEDURE.
        for (const TRoutineEntry &r : TWorkSheetTools::routines(*currDataBase, ownerLike, nameLike))
            new QTreeWidgetItem(r.type == u"FUNCTION" ? tnFunc : tnProc, {r.owner.toLower() + u'.' + r.name});
        for (const TPackageEntry &p : TWorkSheetTools::packages(*main_->osOracle, ownerLike, nameLike)) {
            // A package node has the same owner.NAME form, while its members carry the bare name
            // and get owner and package from the parent.
            auto *node = new QTreeWidgetItem(tnPck, {p.owner.toLower() + u'.' + p.package.toUpper()});
            for (const QString &member : p.members)
                new QTreeWidgetItem(node, {member});
        }
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// Works out owner, name and package from the node texts, reads the arguments and lists them with
// an empty value cell each. A node that yields no arguments leaves the grid hidden.
void TfmWorkSheet::tvSQLClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Members sit two levels below tnPck. For member run under scott.UTIL the parent gives owner
    // scott and package UTIL, and the node itself gives RUN. For scott.RAISE_PAY the node gives
    // both owner and name, and A is passed as the package.
    const bool member = node->parent() && node->parent()->parent() == tnPck;
    const QString text = member ? node->parent()->text(0) : node->text(0);
    const qsizetype dot = text.indexOf(u'.');
    const QString owner = text.left(dot);
    const QString name = member ? node->text(0).toUpper() : text.mid(dot + 1, 100);
    const QString package = member ? text.mid(dot + 1) : QStringLiteral("A");
    // The old rows go before the dot is tested. A root such as FUNCTION has no dot, so dot is -1,
    // and btInsertClick must not find the previous routine's parameters after such a click.
    sgParams->setRowCount(0);
    if (dot < 0) {
        sgParams->hide();
        return;
    }
    // Declared outside the try so that a failed query leaves it empty; after the message the grid
    // then ends up with no rows and hidden.
    QList<TCallArgument> arguments;
    try {
        arguments = TWorkSheetTools::arguments(*currDataBase, owner.toUpper(), name, package);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    sgParams->setRowCount(int(arguments.size()));
    for (int row = 0; row < arguments.size(); ++row) {
        const TCallArgument &a = arguments[row];
        sgParams->setItem(row, kParamName, readOnlyItem(a.name));
        sgParams->setItem(row, kParamType, readOnlyItem(a.dataType));
        sgParams->setItem(row, kParamInOut, readOnlyItem(a.inOut));
        // The value cell keeps the default flags, which makes it the one the user can type into.
        sgParams->setItem(row, kParamValue, new QTableWidgetItem());
    }
    sgParams->setVisible(!arguments.isEmpty());
}

// Without a current node nothing happens and the editor keeps its text; otherwise the finished
// block replaces the text.
void TfmWorkSheet::btInsertClick()
{
    QTreeWidgetItem *node = tvSQL->currentItem();
    if (!node)
        return;
    QList<TCallArgument> grid;
    // The braces fill TCallArgument by position, so the order of the cells must match the order of
    // its fields.
    for (int row = 0; row < sgParams->rowCount(); ++row)
        grid.append({cellText(sgParams, row, kParamName), cellText(sgParams, row, kParamType),
                     cellText(sgParams, row, kParamInOut), cellText(sgParams, row, kParamValue)});
    if (node->parent() && node->parent()->parent() == tnPck)
        node->setText(0, node->parent()->text(0) + u'.' + node->text(0));
    // isHidden tells whether the grid itself was hidden, whatever page is on screen; isVisible
    // would also be false while a parent is hidden.
    const QString block = TWorkSheetTools::callBlock(node->text(0), grid, !sgParams->isHidden(),
                                                     main_->macros.p_newLine);
    meWork->clear();
    meWork->insertAtCaret(insertableTemplate(block));
}

// ---- Select builder ----------------------------------------------------------------------------

void TfmWorkSheet::showSelectBuilder()
{
    showPage(tabTabela);
}

// Runs when the table box gets the focus. EMP becomes EMP%, and the preset % becomes %%, which
// matches the same names as %. A failed query shows a message and leaves the list empty.
void TfmWorkSheet::cbTabelaEnter()
{
    const QString filter = edFilterTabela->text().toUpper();
    const QString tableLike = filter.isEmpty() ? QStringLiteral("%") : filter + u'%';
    QStringList tables;
    try {
        tables = TWorkSheetTools::tables(*currDataBase, edUserTabela->text().toUpper(), tableLike);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    // The choice is noted before clear() wipes it and looked up in the new list. If it is no
    // longer there, indexOf gives -1, which leaves the box without a selection.
    const QString chosen = cbTabela->currentText();
    cbTabela->clear();
    cbTabela->addItems(tables);
    cbTabela->setCurrentIndex(int(tables.indexOf(chosen)));
}

// The rows get new items, and setItem deletes those it replaces, so marks and filters set for the
// previous table are gone. After a failed query the grid has no rows, and btStavekClick then
// passes an empty column list.
void TfmWorkSheet::cbTabelaChange(const QString &table)
{
    QList<TSelectColumn> columns;
    try {
        columns = TWorkSheetTools::tableColumns(*currDataBase, edUserTabela->text().toUpper(), table.toUpper());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    sgColumns->setRowCount(int(columns.size()));
    for (int row = 0; row < columns.size(); ++row) {
        const TSelectColumn &c = columns[row];
        // The order must stay that of kShow to kDefault. The first cell starts as a blank, which
        // means the column is not marked.
        const QStringList cells{QStringLiteral(" "), c.name,      c.dataType,    c.length,
                                c.precision,         c.scale,     c.nullable,    c.defaultValue};
        for (int col = 0; col < cells.size(); ++col)
            sgColumns->setItem(row, col, readOnlyItem(cells[col]));
        // This cell stays editable; btStavekClick takes what is typed here as the filter of the
        // column.
        sgColumns->setItem(row, kFilter, new QTableWidgetItem());
    }
    if (!columns.isEmpty())
        sgColumns->show();
}

// The mark is the text of the Show cell: + for chosen and a blank for not chosen, a click
// switching between the two. btStavekClick compares with the same +. Clicks in other columns are
// ignored.
void TfmWorkSheet::sgColumnsClick(int row, int column)
{
    if (column != kShow || row < 0 || row >= sgColumns->rowCount())
        return;
    // Not null within the row range, because cbTabelaChange gives each row an item in this column.
    QTableWidgetItem *show = sgColumns->item(row, kShow);
    show->setText(show->text() == u"+" ? QStringLiteral(" ") : QStringLiteral("+"));
}

// Turns the grid back into column records and lets selectStatement write the lines that replace
// the editor's text. Unmarked rows are passed too, as they may still carry a filter.
void TfmWorkSheet::btStavekClick()
{
    QList<TSelectColumn> columns;
    for (int row = 0; row < sgColumns->rowCount(); ++row) {
        // Show, name, type and filter are filled in; the length, precision and other details in
        // the grid are not handed on.
        TSelectColumn c;
        c.show = cellText(sgColumns, row, kShow) == u"+";
        c.name = cellText(sgColumns, row, kColumnName);
        c.dataType = cellText(sgColumns, row, kColumnType);
        c.filter = cellText(sgColumns, row, kFilter);
        columns.append(c);
    }
    const QStringList lines = TWorkSheetTools::selectStatement(edUserTabela->text().toUpper(),
                                                               cbTabela->currentText().toUpper(), columns,
                                                               cbLive->isChecked());
    meWork->setLines(lines);
}

// ---- Converter, export, live query, help -------------------------------------------------------

void TfmWorkSheet::convertDelphiString()
{
    // The result is built in a separate list, so a text that cannot be converted leaves the editor
    // as it was. The wording of the message depends on the language set in setToolTexts.
    QStringList lines;
    if (!TWorkSheetTools::convertProgramString(meWork->lines().join(u'\n'), lines)) {
        ShowMessageDialog(nizErrStr, mtError, mbOK);
        return;
    }
    meWork->setLines(lines);
}

void TfmWorkSheet::spConvertToAsciiClick()
{
    // The output is appended, with >>> as a divider from what came before. The marker goes in
    // ahead of the try and the page is shown after it, so both happen even when the export fails.
    meRespSQL->appendPlainText(QStringLiteral(">>>"));
    try {
        meRespSQL->appendPlainText(TWorkSheetTools::gridText(*quDynWork, main_->pretvoriDescriptor()).join(u'\n'));
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK);
    }
    showPage(TabRespSQL);
}

void TfmWorkSheet::btLiveClick()
{
    // The lines are joined with CR LF here, while the converter above uses a plain LF. The text
    // that comes back takes the place of the whole editor content.
    replaceEditorText(main_->postaviLiveQuery(this, meWork->lines().join(QStringLiteral("\r\n"))));
}

// Clearing before the insertion makes the new text the whole content; insertAtCaret alone would
// put it into the old text.
void TfmWorkSheet::replaceEditorText(const QString &text)
{
    meWork->clear();
    meWork->insertAtCaret(insertableTemplate(text));
}

void TfmWorkSheet::showHelp(bool hints)
{
    meHelp->setPlainText(hints ? helpHints_ : helpExamples_);
    showPage(TabHelp);
}

// ---- Macros and editor keys --------------------------------------------------------------------

void TfmWorkSheet::buildMacroMenu()
{
    // The number passed to macroClick is the position of the action in the menu at the time of the
    // click, and it serves as the index into stMacro. An extra action or separator ahead of the
    // macros would therefore shift them.
    pmWorkMacros = new QMenu(this);
    pmWorkMacros->setObjectName(QStringLiteral("pmWorkMacros"));
    preberiMacroTipke(main_->macros, this, pmWorkMacros,
                      [this](QAction *item) { macroClick(int(pmWorkMacros->actions().indexOf(item))); });
    // The macro menu takes the place of the editor's standard context menu, and with no macros a
    // right click shows nothing. The position arrives in the editor's coordinates, while popup
    // needs global ones.
    meWork->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(meWork, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!pmWorkMacros->actions().isEmpty())
            pmWorkMacros->popup(meWork->mapToGlobal(at));
    });
}

// The range check covers the -1 that indexOf gives for an action not in the menu, as well as a
// number past the last macro.
void TfmWorkSheet::macroClick(int n)
{
    if (n < 0 || n >= main_->macros.nrMacros())
        return;
    meWork->insertAtCaret(
        insertableTemplate(prepareInsertTemplate(main_->macros, true, brezNL(main_->macros.stMacro[n]))));
}

// The key filter calls this on key events whether or not they belong to a macro; an empty text
// stands for nothing to insert and leaves the editor untouched.
void TfmWorkSheet::insertMacroText(const QString &text)
{
    if (!text.isEmpty())
        meWork->insertAtCaret(insertableTemplate(prepareInsertTemplate(main_->macros, false, text)));
}

// For the table box it reloads the list and lets the event go on. For the editor it offers a key
// to the macros first and then to the Ctrl+D and Ctrl+T shortcuts. Returning true keeps the event
// from the editor; the rest goes to the base class.
bool TfmWorkSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbTabela && focusEntered(event))
        cbTabelaEnter();
    if (watched == meWork && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The insertion comes before the swallow test because one press can do both: put in its
        // macro text and be kept from the editor. A swallowed press does not reach the shortcut
        // test below.
        const TMacroKeys::Press press = macroKeys_.keyPressEvent(key);
        insertMacroText(press.insert);
        if (press.swallow)
            return true;
        // Ctrl+D and Ctrl+T act when their letter is released, whichever key comes up first;
        // the editor never sees them (Ctrl+D would delete a character).
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_D || key->key() == Qt::Key_T)) {
            // Holds the key that waits for its release, 0 when there is none. The test wants Ctrl
            // alone, so Ctrl+Shift+D does not count as the shortcut.
            editorShortcut_ = key->key();
            return true;
        }
    }
    if (watched == meWork && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The releases that auto-repeat sends while a key is held are ignored, so the action runs
        // once, at the real release. The modifiers are not tested because Ctrl may already be up
        // by then.
        if (!key->isAutoRepeat() && editorShortcut_ != 0 && key->key() == editorShortcut_) {
            // Without the reset, a later release of a plain D in ordinary typing would clear the
            // editor.
            editorShortcut_ = 0;
            if (key->key() == Qt::Key_D)
                meWork->clear();
            else
                meWork->setPlainText(QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT ") + main_->currLargeRBName);
        }
        // The macros get the release even after a shortcut has acted, so their record of the keys
        // stays complete.
        insertMacroText(macroKeys_.keyReleaseEvent(key));
    }
    return TToolWindow::eventFilter(watched, event);
}
