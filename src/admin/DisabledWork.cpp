/*
 * Turns dictionary entries about disabled foreign keys and triggers into queries and DDL. The path
 * for a key is columnsOf, then violationQuery with its result to find the offending rows, then
 * enableConstraint once they are gone. Names are put into the statements as quoted identifiers,
 * since DDL cannot bind them.
 */
#include "admin/DisabledWork.h"

#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"

namespace {

// Every row of one constraint names the same table, so overwriting *table in the loop is harmless.
// When the constraint is not found, the list is empty and *table keeps its value.
QStringList columnsInOrder(TOracleSession *session, const QString &owner, const QString &constraint,
                           QString *table = nullptr)
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral("select column_name,position,table_name from ALL_CONS_COLUMNS where owner=:upor and "
                            "constraint_name=:cons_name order by position"));
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("cons_name"), otString);
    q.setVariable(QStringLiteral("upor"), owner);
    q.setVariable(QStringLiteral("cons_name"), constraint);
    q.execute();
    QStringList columns;
    for (; !q.eof(); q.next()) {
        columns << q.field(0);
        if (table)
            *table = q.field(2);
    }
    return columns;
}

} // namespace

TForeignKeyColumns TDisabledWork::columnsOf(const TDisabledForeignKey &key) const
{
    TForeignKeyColumns c;
    c.columns = columnsInOrder(session_, key.owner, key.constraint);
    if (!key.rConstraint.isEmpty())
        c.rColumns = columnsInOrder(session_, key.rOwner, key.rConstraint, &c.rTable);
    return c;
}

QString TDisabledWork::violationQuery(const TDisabledForeignKey &key, const TForeignKeyColumns &columns)
{
    QStringList filled, joins;
    for (int i = 0; i < columns.columns.size(); ++i) {
        // The alias is needed inside the subquery: a bare name would be taken from the referenced
        // table first when both tables have a column of that name.
        const QString column = QStringLiteral("tbl.") + quotedIdentifier(columns.columns[i]);
        filled << column + QStringLiteral(" is not null");
        if (i < columns.rColumns.size())
            joins << quotedIdentifier(columns.rColumns[i]) + u'=' + column;
    }
    return QStringLiteral("select * from ") + qualifiedName(key.owner, key.table) + QStringLiteral(" tbl where ")
           + filled.join(QStringLiteral(" and ")) + QStringLiteral(" and not exists (select * from ")
           + qualifiedName(key.rOwner, columns.rTable) + QStringLiteral(" where ") + joins.join(QStringLiteral(" and "))
           + u')';
}

// ENABLE without NOVALIDATE makes Oracle check the rows already in the table. As DDL it also
// commits the open work of the session.
void TDisabledWork::enableConstraint(const TDisabledForeignKey &key)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("alter table ") + qualifiedName(key.owner, key.table) + QStringLiteral(" ENABLE constraint ")
             + quotedIdentifier(key.constraint));
    q.execute();
}

void TDisabledWork::switchTrigger(const QString &owner, const QString &trigger, bool enable)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("alter trigger ") + qualifiedName(owner, trigger)
             + (enable ? QStringLiteral(" ENABLE") : QStringLiteral(" DISABLE")));
    q.execute();
}
