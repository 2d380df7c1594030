/*
 * Checks the structure of an owner's tables with Oracle's ANALYZE and counts the bad rows it
 * records. The result table has to be prepared first; then the tables are listed and analyzed one
 * at a time, and the count is read last.
 */
#include "admin/ValiStruWork.h"

#include "admin/JobServerWork.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"

// Emptying fails when the table does not exist, and it is then created with the columns ANALYZE
// expects. Any other Oracle error leads to the create as well, whose own error reaches the caller.
void TValiStruWork::prepareInvalidRows()
{
    try {
        executeStatement(session_, QStringLiteral("truncate table invalid_rows"));
    } catch (const EOracleError &) {
        executeStatement(session_, QStringLiteral(" create table INVALID_ROWS (  owner_name         varchar2(30),  "
                                                  "table_name         varchar2(30),  partition_name     varchar2(30),"
                                                  "  subpartition_name  varchar2(30),  head_rowid         rowid,  "
                                                  "analyze_timestamp  date )"));
    }
}

QString TValiStruWork::tablesSql()
{
    return QStringLiteral("select table_name from all_tables\nwhere owner=:upor and table_name like :tabFilter");
}

QString TValiStruWork::invalidRowsSql()
{
    return QStringLiteral("select * from invalid_rows");
}

QStringList TValiStruWork::tables(const QString &owner, const QString &filter) const
{
    TOracleQuery q(session_);
    q.setSql(tablesSql());
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabFilter"), otString);
    q.setVariable(QStringLiteral("upor"), owner);
    // The filter is a case-sensitive beginning of the name; an empty one matches every table of
    // the owner.
    q.setVariable(QStringLiteral("tabFilter"), filter + u'%');
    q.execute();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.field(0);
    return names;
}

// Returns an empty text on success and Oracle's message on failure, so one bad table need not end
// a run over many. With cascade the table's indexes are checked too.
QString TValiStruWork::analyze(const QString &owner, const QString &table, bool cascade)
{
    try {
        executeStatement(session_, QStringLiteral("ANALYZE TABLE ") + qualifiedName(owner, table)
                                       + QStringLiteral(" VALIDATE STRUCTURE ")
                                       + (cascade ? QStringLiteral(" CASCADE") : QString()));
        return {};
    } catch (const EOracleError &e) {
        return e.message();
    }
}

int TValiStruWork::invalidRows() const
{
    return firstQueryValue(session_, QStringLiteral("select count(*) from invalid_rows")).toInt();
}
