/*
 * Shows the triggers, constraints and indexes of one table as a tree. TTableConstructors::branches
 * reads them with five dictionary queries and turns each row it keeps into one line of text under
 * one of six branches. The window makes the six top nodes once and replaces their children when it
 * is activated. The Branch values, the captions and the top nodes share one order, and the code
 * matches them by position alone.
 */
#include "devtools/tabConte.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QEvent>
#include <QHash>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Positions in the list that branches() returns. They have to follow branchCaptions(): Check is 4,
// and caption 4 is "check constraint". A new kind needs an entry at the same place in both.
enum Branch { PrimaryKey, Indices, Referential, Unique, Check, Triggers };

// Rows of one dictionary query on owner and table.
TOracleQuery &run(TOracleQuery &q, const QString &sql, const QString &owner, const QString &table)
{
    // Each statement passed in has to contain both :upor and :tabela. The result is the caller's
    // own query, already executed, so a call can be handed straight to columnLists.
    q.setSql(sql);
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("upor"), owner);
    q.setVariable(QStringLiteral("tabela"), table);
    q.execute();
    return q;
}

// The column lists by name: the names joined by "," in position order.
QHash<QString, QString> columnLists(TOracleQuery &q)
{
    QHash<QString, QString> lists;
    for (; !q.eof(); q.next()) {
        // The first use of a name creates an empty list, which is why its first column gets no
        // comma: the rows (PK_A, ID) and (PK_A, NR) give "ID,NR". The column order comes from the
        // query's order by.
        QString &list = lists[q.field(0)];
        list += (list.isEmpty() ? QString() : QStringLiteral(",")) + q.field(1);
    }
    return lists;
}

} // namespace

QStringList TTableConstructors::branchCaptions()
{
    return {QStringLiteral("primary key "),       QStringLiteral("indices"),
            QStringLiteral("referential constraint"), QStringLiteral("unique constraints"),
            QStringLiteral("check constraint"),   QStringLiteral("triggers")};
}

QList<TTreeNode> TTableConstructors::branches(const QString &owner, const QString &table) const
{
    QList<TTreeNode> out;
    // All six entries are made before any row is read, so the indexing by Branch below is valid
    // and a kind without rows still has its node.
    for (const QString &caption : branchCaptions())
        out.append({caption, {}});

    TOracleQuery trg(session_);
    run(trg, QStringLiteral("select owner,trigger_name from all_triggers where table_owner= :upor and "
                            "table_name= :tabela order by trigger_name"),
        owner, table);
    // The trigger's owner is shown because it can differ from the owner of the table.
    for (; !trg.eof(); trg.next())
        out[Triggers].children.append({trg.field(0) + u'.' + trg.field(1), {}});

    TOracleQuery cc(session_);
    // Reading the columns of all the table's constraints at once saves a query per constraint in
    // the loop below.
    const QHash<QString, QString> consColumns = columnLists(
        run(cc, QStringLiteral("select constraint_name,column_name from all_cons_columns where table_name= :tabela "
                               "and owner= :upor order by constraint_name,position"),
            owner, table));
    TOracleQuery con(session_);
    run(con, QStringLiteral("select * from all_constraints where owner= :upor and table_name= :tabela "
                            "order by constraint_type,constraint_name"),
        owner, table);
    for (; !con.eof(); con.next()) {
        const QString type = con.field(QStringLiteral("CONSTRAINT_TYPE"));
        const QString name = con.field(QStringLiteral("OWNER")) + u'.' + con.field(QStringLiteral("CONSTRAINT_NAME"));
        // A constraint without an entry in consColumns shows as "()".
        const QString cols = u'(' + consColumns.value(con.field(QStringLiteral("CONSTRAINT_NAME"))) + u')';
        // Rows of types other than C, P, R and U are left out. A foreign key reads like
        // "SCOTT.FK_DEPT      (DEPTNO)   PK_DEPT  (CASCADE)": its columns, the constraint it
        // refers to and the delete rule.
        if (type == u"C")
            out[Check].children.append({name + QString(8, u' ') + con.field(QStringLiteral("SEARCH_CONDITION")), {}});
        else if (type == u"P")
            out[PrimaryKey].children.append({name + QString(4, u' ') + cols, {}});
        else if (type == u"R")
            out[Referential].children.append({name + QString(6, u' ') + cols + QString(3, u' ') +
                                                  con.field(QStringLiteral("R_CONSTRAINT_NAME")) + QStringLiteral("  (") +
                                                  con.field(QStringLiteral("DELETE_RULE")) + u')',
                                              {}});
        else if (type == u"U")
            out[Unique].children.append({name + QStringLiteral("  ") + cols, {}});
    }

    TOracleQuery ic(session_);
    const QHash<QString, QString> indColumns = columnLists(
        run(ic, QStringLiteral("select index_name,column_name from all_ind_columns where table_name= :tabela and "
                               "table_owner= :upor order by index_name,column_position"),
            owner, table));
    TOracleQuery idx(session_);
    run(idx, QStringLiteral("select owner,index_name,uniqueness from all_indexes where table_owner= :upor and "
                            "table_name= :tabela order by index_name"),
        owner, table);
    // A line reads like "SCOTT.PK_EMP  UNIQUE  (EMPNO)".
    for (; !idx.eof(); idx.next())
        out[Indices].children.append({idx.field(0) + u'.' + idx.field(1) + QStringLiteral("  ") + idx.field(2) +
                                          QStringLiteral("  (") + indColumns.value(idx.field(1)) + u')',
                                      {}});
    return out;
}

TfmTableContent::TfmTableContent(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("fmTableContent"));
    setWindowTitle(QStringLiteral("Show Table Constructors"));
    resize(640, 480);
    auto *l = new QVBoxLayout(this);
    TvTable = new QTreeWidget(this);
    TvTable->setHeaderHidden(true);
    btShowExit = new QPushButton(QStringLiteral("&Exit"), this);
    btShowExit->setDefault(true);
    l->addWidget(TvTable, 1);
    l->addWidget(btShowExit, 0, Qt::AlignRight);
    // FormActivate finds these nodes by position, so no other top node may come before or between
    // them.
    for (const QString &caption : TTableConstructors::branchCaptions())
        new QTreeWidgetItem(TvTable, {caption});
    connect(btShowExit, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfmTableContent::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TToolWindow::event(e);
}

void TfmTableContent::FormActivate()
{
    QList<TTreeNode> branches;
    try {
        // Everything is read before the tree is touched, so a failed query leaves the former
        // content standing. cUpor and cTabela go into the binds unchanged and have to be spelled
        // as the dictionary stores them.
        branches = TTableConstructors(main_->osOracle).branches(cUpor, cTabela);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    for (int b = 0; b < branches.size(); ++b) {
        QTreeWidgetItem *branch = TvTable->topLevelItem(b);
        // takeChildren only detaches the items and hands them to the caller, so they have to be
        // deleted here.
        qDeleteAll(branch->takeChildren());
        for (const TTreeNode &n : branches[b].children)
            new QTreeWidgetItem(branch, {n.text});
    }
    TvTable->expandAll();
}

void registerTableContentWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmTableContent"),
                                   [](TfmMain *main) -> QWidget * { return new TfmTableContent(main, main); });
}
