#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QTreeWidget;
class TOracleSession;

// One node of a structure tree (references, dependencies, constructors): its text and the
// nodes below it.
struct TTreeNode {
    QString text;
    QList<TTreeNode> children;
};

// The trees of the foreign keys around a table, shared by the table structure browser and
// the references window: the tables a table references, followed through every level with
// each table expanded once, and the tables that reference its primary key. The dictionary
// of an owner is read once per builder, so a tree of hundreds of tables costs a few queries.
class TReferenceTree {
public:
    explicit TReferenceTree(TOracleSession *session) : session_(session) {}

    // The tables the table references: one node per foreign key, mark + " " + referenced
    // constraint + "   " + referenced table + " (" + its owner + ")  " + the referenced
    // constraint's columns. The mark is " " for a table placed for the first time (its node
    // is expanded the same way) and "*" for one already in the tree (the table itself counts
    // as placed).
    QList<TTreeNode> references(const QString &owner, const QString &table);
    // One node per primary key of the table, key name + " (" + owner + ")   " + key columns,
    // with one child per table whose foreign key references it.
    QList<TTreeNode> dependencies(const QString &owner, const QString &table);

    // Forgets what was read, so the next tree sees the dictionary as it is now.
    void clear();

private:
    // A foreign key of a table: its name, the referenced constraint and its owner.
    struct ForeignKey {
        QString name;
        QString rOwner;
        QString rConstraint;
    };
    // What is read of one owner: the foreign keys by table, the table and columns of each
    // constraint.
    struct OwnerKeys {
        QHash<QString, QList<ForeignKey>> foreignKeys;
        QHash<QString, QString> constraintTable;
        QHash<QString, QStringList> constraintColumns;
    };
    const OwnerKeys &ownerKeys(const QString &owner);
    void expand(const QString &owner, const QString &table, QSet<QString> &placed, QList<TTreeNode> &into);

    TOracleSession *session_;
    QHash<QString, OwnerKeys> owners_;
};

// Shows the nodes in the tree widget in place of what it showed, all expanded.
void showTreeNodes(QTreeWidget *tree, const QList<TTreeNode> &nodes);
