/*
 * Finds an owner's indexes that share no name with a constraint and drops them on request. Refresh
 * runs the dictionary query through TIndexUtilities and keeps its rows in listed_, which the grid
 * mirrors and the drop run walks. A refresh therefore has to come before a drop: with nothing
 * listed, the run ends after the confirmation without sending a statement.
 */
#include "devtools/sqlUtl.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A null bind switches its condition off, and Oracle takes an empty string as null. The constraint
// test compares names only: an index PK_EMP is left out when its owner also has a constraint
// PK_EMP.
const QString kDropIndexes = QStringLiteral(
    "select table_name,index_name from all_indexes\n"
    "   where (:oper is null or owner= :oper )and \n"
    "              (:indexName is null or index_name like :indexName )and\n"
    "             (:tableName is null or table_name like :TableName )\n"
    "and NOT EXISTS (select constraint_name from all_constraints\n"
    "    where owner=all_indexes.owner and\n"
    "               constraint_name=all_indexes.index_name)\n"
    "order by table_name,index_name");

} // namespace

QList<TLooseIndex> TIndexUtilities::list(const QString &owner, const QString &indexPattern,
                                         const QString &tablePattern) const
{
    TOracleQuery q(session_);
    q.setSql(kDropIndexes);
    // The statement writes both :tableName and :TableName; Oracle ignores case in bind names, so
    // one declaration serves both.
    for (const QString &name : {QStringLiteral("oper"), QStringLiteral("indexName"), QStringLiteral("tableName")})
        q.declareVariable(name, otString);
    q.setVariable(QStringLiteral("oper"), owner);
    q.setVariable(QStringLiteral("indexName"), indexPattern);
    q.setVariable(QStringLiteral("tableName"), tablePattern);
    q.execute();
    QList<TLooseIndex> out;
    // Fields are read by their place in the select list, 0 for the table and 1 for the index, so a
    // change to that list has to be made here too.
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1)});
    return out;
}

QString TIndexUtilities::dropStatement(const QString &owner, const QString &index)
{
    return QStringLiteral("drop index ") + qualifiedName(owner, index);
}

TfmSQLUtl::TfmSQLUtl(TfmMain *main, QWidget *parent) : TToolWindow(parent), work_(main->osOracle)
{
    setObjectName(QStringLiteral("fmSQLUtl"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL-utilities"));
    resize(700, 480);
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    mmDropindexes = menu->addAction(QStringLiteral("Drop indexes"));
    mmDropindexes->setToolTip(QStringLiteral("Drop indexes(not PK or FK)"));
    mmDropindexes->setStatusTip(mmDropindexes->toolTip());
    mmExit = menu->addAction(QStringLiteral("&Exit"));
    top->setMenuBar(menu);
    pcPages = new QStackedWidget(this);
    tabNull = new QWidget(pcPages);
    // The first page added becomes the current one, so the window opens blank until the menu's
    // Drop indexes is chosen.
    pcPages->addWidget(tabNull);
    // buildDropPage creates the owner field and both buttons, so it has to run before the lines
    // below that fill and connect them.
    pcPages->addWidget(buildDropPage());
    top->addWidget(pcPages);
    edOwner->setText(main->connUser);
    connect(mmDropindexes, &QAction::triggered, this, &TfmSQLUtl::mmDropindexesClick);
    connect(mmExit, &QAction::triggered, this, &QWidget::close);
    connect(btRefresh, &QPushButton::clicked, this, &TfmSQLUtl::btRefreshClick);
    connect(btDrop, &QPushButton::clicked, this, &TfmSQLUtl::btDropClick);
}

QWidget *TfmSQLUtl::buildDropPage()
{
    tabDropIndexes = new QWidget(pcPages);
    auto *l = new QGridLayout(tabDropIndexes);
    auto *title = new QLabel(QStringLiteral("DROP INDEXES"), tabDropIndexes);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    edOwner = new QLineEdit(tabDropIndexes);
    // The query compares the owner exactly, and Oracle stores unquoted names in upper case.
    upperCaseEdit(edOwner);
    edIdxFilter = new QLineEdit(tabDropIndexes);
    edTabFilter = new QLineEdit(tabDropIndexes);
    btRefresh = new QPushButton(QStringLiteral("&Refresh"), tabDropIndexes);
    btRefresh->setDefault(true);
    btDrop = new QPushButton(QStringLiteral("&Drop Indexes"), tabDropIndexes);
    DBGrid1 = new QTableWidget(0, 2, tabDropIndexes);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("TABLE_NAME"), QStringLiteral("INDEX_NAME")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(title, 0, 0, 1, 4);
    l->addWidget(new QLabel(QStringLiteral("Owner:"), tabDropIndexes), 1, 0);
    l->addWidget(edOwner, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Index Filter:"), tabDropIndexes), 2, 0);
    l->addWidget(edIdxFilter, 2, 1);
    l->addWidget(new QLabel(QStringLiteral("Table Filter:"), tabDropIndexes), 3, 0);
    l->addWidget(edTabFilter, 3, 1);
    l->addWidget(btRefresh, 1, 2);
    l->addWidget(btDrop, 2, 2);
    l->setColumnStretch(3, 1);
    l->addWidget(DBGrid1, 4, 0, 1, 4);
    return tabDropIndexes;
}

void TfmSQLUtl::mmDropindexesClick() { pcPages->setCurrentWidget(tabDropIndexes); }

void TfmSQLUtl::btRefreshClick()
{
    try {
        // The added % makes each filter a prefix: "EMP" becomes "EMP%", and an empty box becomes
        // "%", which matches every name. When the query throws, the assignment does not happen, so
        // listed_ and the grid keep their former rows.
        listed_ = work_.list(edOwner->text(), edIdxFilter->text() + u'%', edTabFilter->text() + u'%');
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    DBGrid1->setRowCount(int(listed_.size()));
    for (int r = 0; r < listed_.size(); ++r) {
        // The table widget owns its items and deletes the one a new item replaces, so a repeated
        // refresh needs no clearing first.
        DBGrid1->setItem(r, 0, new QTableWidgetItem(listed_[r].table));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(listed_[r].index));
    }
}

void TfmSQLUtl::btDropClick()
{
    if (ShowMessageDialog(QStringLiteral("Are you sure"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    TToolWork work(*this, {btRefresh, btDrop});
    // Oracle commits each drop by itself, along with any work open in the session, so nothing here
    // can be rolled back. The first error ends the run: if the second of three fails, the first
    // index is gone and the third is not tried. The statement is built inside the try, so a name
    // that dropStatement refuses is reported in the same way.
    for (const TLooseIndex &idx : listed_) {
        try {
            TOracleQuery q(work_.session());
            q.setSql(TIndexUtilities::dropStatement(edOwner->text(), idx.index));
            q.execute();
        } catch (const EOracleError &) {
            ShowMessageDialog(QStringLiteral("ERROR ON DELETING INDEX :") + idx.index, mtError, mbOK);
            return;
        }
    }
}

void registerSQLUtlWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmSQLUtl"), [](TfmMain *main) -> QWidget * {
        // The main window is also the parent, so Qt destroys a window still open together with it.
        auto *w = new TfmSQLUtl(main, main);
        return w;
    });
}
