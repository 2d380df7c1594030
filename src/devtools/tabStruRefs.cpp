/*
 * Builds the text trees of foreign keys around a table and puts them into a tree widget. Both
 * directions take constraint columns from ownerKeys, which reads an owner's constraints on first
 * use and keeps them in owners_ until clear. Outgoing references are followed recursively by
 * expand, with one set of placed tables carried through the whole walk; incoming ones go a single
 * level deep and are queried afresh on every call. showTreeNodes gets finished nodes, so the reads
 * are over before the widget is touched.
 */
#include "devtools/tabStruRefs.h"

#include "platform/ora/OracleQuery.h"

#include <QTreeWidget>

namespace {

const QString kOwnerConstraints = QStringLiteral(
    "select table_name,constraint_name,constraint_type,r_owner,r_constraint_name from all_constraints\n"
    "  where owner= :upor and constraint_type in ('P','U','R')\n"
    "order by table_name,constraint_name");
const QString kOwnerConsColumns = QStringLiteral(
    "select constraint_name,column_name from all_cons_columns\n"
    "    where owner= :upor\n"
    "order by constraint_name,position");
const QString kPK = QStringLiteral(
    "select owner,constraint_name  from all_constraints\n"
    "  where owner= :upor and table_name= :tabela and constraint_type='P'");
const QString kDepen = QStringLiteral(
    "select owner,table_name from all_constraints\n"
    "   where r_owner= :upor and r_constraint_name= :pk\n"
    "order by owner,table_name");

void bindText(TOracleQuery &q, const QString &name, const QString &value)
{
    q.declareVariable(name, otString);
    q.setVariable(name, value);
}

QString placedKey(const QString &owner, const QString &table) { return owner + u'.' + table; }

void addNodes(QTreeWidgetItem *parent, const QList<TTreeNode> &nodes)
{
    for (const TTreeNode &n : nodes)
        addNodes(new QTreeWidgetItem(parent, {n.text}), n.children);
}

} // namespace

void TReferenceTree::clear() { owners_.clear(); }

// Both reads must finish before the entry goes into owners_: if either throws, the owner stays
// unknown and the next call reads it again. An owner without constraints is kept too, as an empty
// entry. A later call that inserts another owner can invalidate the returned reference, so callers
// copy what they need before it.
const TReferenceTree::OwnerKeys &TReferenceTree::ownerKeys(const QString &owner)
{
    auto found = owners_.constFind(owner);
    if (found != owners_.constEnd())
        return *found;
    OwnerKeys keys;
    TOracleQuery q(session_);
    q.setSql(kOwnerConstraints);
    bindText(q, QStringLiteral("upor"), owner);
    q.execute();
    for (; !q.eof(); q.next()) {
        keys.constraintTable.insert(q.field(1), q.field(0));
        if (q.field(2) == u"R")
            keys.foreignKeys[q.field(0)].append({q.field(1), q.field(3), q.field(4)});
    }
    TOracleQuery c(session_);
    c.setSql(kOwnerConsColumns);
    bindText(c, QStringLiteral("upor"), owner);
    c.execute();
    for (; !c.eof(); c.next())
        keys.constraintColumns[c.field(0)].append(c.field(1));
    return *owners_.insert(owner, keys);
}

void TReferenceTree::expand(const QString &owner, const QString &table, QSet<QString> &placed,
                            QList<TTreeNode> &into)
{
    struct Target {
        QString owner;
        QString table;
        bool expand;
    };
    QList<Target> targets;
    // A copy, because the ownerKeys calls below and in the recursion can insert into owners_ and
    // move the entry.
    const QList<ForeignKey> foreignKeys = ownerKeys(owner).foreignKeys.value(table);
    for (const ForeignKey &fk : foreignKeys) {
        const OwnerKeys &referenced = ownerKeys(fk.rOwner);
        const QString rTable = referenced.constraintTable.value(fk.rConstraint);
        const QString key = placedKey(fk.rOwner, rTable);
        const bool first = !placed.contains(key);
        placed.insert(key);
        into.append({(first ? QStringLiteral(" ") : QStringLiteral("*")) + u' ' + fk.rConstraint +
                         QStringLiteral("   ") + rTable + QStringLiteral(" (") + fk.rOwner + QStringLiteral(")  ") +
                         referenced.constraintColumns.value(fk.rConstraint).join(u','),
                     {}});
        targets.append({fk.rOwner, rTable, first});
    }
    // Descending only after the whole level is placed keeps a direct reference expanded here: if A
    // references B and C, and B references C, then C is expanded under A and marked "*" under B.
    // targets[i] belongs to into[i] because into arrives empty.
    for (int i = 0; i < targets.size(); ++i)
        if (targets[i].expand)
            expand(targets[i].owner, targets[i].table, placed, into[i].children);
}

QList<TTreeNode> TReferenceTree::references(const QString &owner, const QString &table)
{
    QSet<QString> placed{placedKey(owner, table)};
    QList<TTreeNode> nodes;
    expand(owner, table, placed, nodes);
    return nodes;
}

QList<TTreeNode> TReferenceTree::dependencies(const QString &owner, const QString &table)
{
    QList<TTreeNode> nodes;
    TOracleQuery pk(session_);
    pk.setSql(kPK);
    bindText(pk, QStringLiteral("upor"), owner);
    bindText(pk, QStringLiteral("tabela"), table);
    pk.execute();
    // A table without a primary key gives no rows and so an empty list. Children come one per
    // foreign key, so a table with two foreign keys onto this key appears twice.
    for (; !pk.eof(); pk.next()) {
        const QString pkOwner = pk.field(0);
        const QString pkName = pk.field(1);
        TTreeNode node{pkName + QStringLiteral(" (") + pkOwner + QStringLiteral(")   ") +
                           ownerKeys(pkOwner).constraintColumns.value(pkName).join(u','),
                       {}};
        TOracleQuery dep(session_);
        dep.setSql(kDepen);
        bindText(dep, QStringLiteral("upor"), pkOwner);
        bindText(dep, QStringLiteral("pk"), pkName);
        dep.execute();
        for (; !dep.eof(); dep.next())
            node.children.append({dep.field(1), {}});
        nodes.append(node);
    }
    return nodes;
}

void showTreeNodes(QTreeWidget *tree, const QList<TTreeNode> &nodes)
{
    tree->clear();
    addNodes(tree->invisibleRootItem(), nodes);
    tree->expandAll();
}
