/*
 * Checks a damaged table, finds its first unreadable row, saves the readable ones in a new table
 * and drives DBMS_REPAIR, with every statement run on one session. What check() gathers suits the
 * later steps: the row count bounds findError(), and the key columns serve createNewTable() and
 * addRecords(). The row findError() returns fits createNewTable() as its exclusive limit, and
 * addRecords() needs its target table to exist already. The DBMS_REPAIR calls share REPAIR_TABLE
 * and ORPHAN_KEY_TABLE, so createAdminTables() must have made these first.
 */
#include "admin/RepairTableWork.h"

#include "admin/JobServerWork.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace {

// The first column of the statement's first row as a number.
int count(TOracleSession *session, const QString &sql)
{
    return firstQueryValue(session, sql).toInt();
}

// The optimizer hint that reads the table through the index; it names the bare table.
QString indexHint(const QString &table, const QString &index)
{
    // Both names must be the ones Oracle stores, since quoting makes them case-sensitive. The
    // trailing blank separates the hint from the select list that follows.
    return QStringLiteral("/*+INDEX(%1,%2)*/ ").arg(quotedIdentifier(table), quotedIdentifier(index));
}

// "C1=row.C1 and C2=row.C2 ...", the condition that finds the loop's row by its key.
QString keyCondition(const QStringList &columns)
{
    // Expects names already quoted by columnNames(), and at least one of them: an empty list would
    // leave the caller's WHERE without a condition. The prefix "row." is the loop variable of the
    // PL/SQL blocks below, so the two must be renamed together.
    QStringList parts;
    for (const QString &c : columns)
        parts << c + QStringLiteral("=row.") + c;
    return parts.join(QStringLiteral(" and "));
}

// The binds of the DBMS_REPAIR blocks: :upor the owner, :tabela the table.
void bindOwnerAndTable(TOracleQuery &q, const QString &owner, const QString &table)
{
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("upor"), owner);
    q.setVariable(QStringLiteral("tabela"), table);
}

// ORA-01578: a read reached a corrupt block.
constexpr int corruptBlock = 1578;

// The dictionary is compared by exact text, so owner and table must be spelled as Oracle stores
// them.
const QString keyIndexSql = QStringLiteral(
    "select index_name from  all_INDEXES where owner=:lastnik and table_name=:tabela "
    " and  (index_name like 'PK_%' or index_name like '%_PK')");
// Position order keeps the column list in the same order as the index itself.
const QString keyColumnsSql = QStringLiteral(
    "select column_name from  ALL_IND_COLUMNS where index_owner=:lastnik and index_name=:konstraint"
    " order by column_position");

} // namespace

void TRepairTableWork::createAdminTables()
{
    // Each entry carries the table's name and its matching type, because both go into the same
    // call. The try sits inside the loop so that an error on the first table does not keep the
    // second from being created.
    for (const char *table : {"'REPAIR_TABLE', table_type => Dbms_Repair.Repair_Table",
                              "'ORPHAN_KEY_TABLE', table_type => Dbms_Repair.Orphan_Table"}) {
        try {
            executeStatement(session_, QStringLiteral("BEGIN Dbms_Repair.Admin_Tables(table_name => %1, action => "
                                                      "Dbms_Repair.Create_Action, tablespace => 'USERS'); END;")
                                           .arg(QLatin1String(table)));
        } catch (const EOracleError &) {
            // the table exists already
        }
    }
}

TRepairCheck TRepairTableWork::check(const QString &owner, const QString &table)
{
    TRepairCheck found;
    const QString qualified = qualifiedName(owner, table);
    // Only the error code matters here, the row itself is not used. Any error other than a corrupt
    // block returns the untouched result, with exists false and no status.
    try {
        executeStatement(session_, QStringLiteral("select * from ") + qualified + QStringLiteral(" where rownum=1"));
    } catch (const EOracleError &e) {
        // A damaged first block still belongs to a table that exists.
        if (e.errorCode() != corruptBlock)
            return found;
    }
    found.exists = true;
    found.keyIndex = firstQueryValue(session_, keyIndexSql, {QStringLiteral("lastnik"), QStringLiteral("tabela")},
                                     {owner, table});
    if (!found.keyIndex.isEmpty()) {
        TOracleQuery columns(session_);
        columns.setSql(keyColumnsSql);
        columns.declareVariable(QStringLiteral("lastnik"), otString);
        columns.declareVariable(QStringLiteral("konstraint"), otString);
        columns.setVariable(QStringLiteral("lastnik"), owner);
        columns.setVariable(QStringLiteral("konstraint"), found.keyIndex);
        columns.execute();
        // The blank in front of each name is harmless later, as columnNames() skips empty parts: "
        // ID LINE" gives two names.
        for (; !columns.eof(); columns.next())
            found.keyColumns += u' ' + columns.field(0);
    }
    // A plain count that succeeds ends the check with an empty status. When it fails, rows is
    // still 0 and the key index gets its turn below.
    try {
        found.rows = count(session_, QStringLiteral("select count(*) vseh from ") + qualified);
        found.tableOK = found.counted = true;
        return found;
    } catch (const EOracleError &) {
        found.status = QStringLiteral("POKVARJENA TABELA");
    }
    if (found.keyIndex.isEmpty())
        return found;
    // The hinted count can succeed where the plain one failed. Then counted is true and rows
    // usable, while tableOK stays false and the status still reports the damaged table; only a
    // second failure replaces the status with the index's name.
    try {
        found.rows = count(session_, QStringLiteral("select ") + indexHint(table, found.keyIndex)
                                         + QStringLiteral("count(*) vseh from ") + qualified);
        found.counted = true;
    } catch (const EOracleError &) {
        found.status = QStringLiteral("POKVARJEN PRIMARY KEY: ") + found.keyIndex;
    }
    return found;
}

// Halves the range low..high, keeping the smallest failing row inside it if there is one. With 10
// rows and the damage at 7 it probes 5 (passes), 8 (fails), 7 (fails) and 6 (passes), then returns
// 7.
int TRepairTableWork::bisect(int rows, const std::function<bool(int)> &probeFails)
{
    int low = 1;
    int high = rows;
    int lastFailed = 0;
    while (low < high) {
        const int p = low + (high - low) / 2;
        if (probeFails(p)) {
            high = p;
            lastFailed = p;
        } else {
            low = p + 1;
        }
    }
    // The loop ends without having probed its last candidate when no probe failed, so low == rows
    // may be a sound row and needs one more probe. When lastFailed equals low the failure is
    // already known, which spares a repeated read. With rows below 1 nothing is probed.
    if (rows < 1 || (lastFailed != low && !probeFails(low)))
        return 0;
    return low;
}

// Each probe reads from the start of the table again, so a larger p covers everything a smaller
// one did; that is what bisect() relies on. Any Oracle error counts as a failure, not just
// ORA-01578.
bool TRepairTableWork::probeFails(const QString &qualified, int rows)
{
    try {
        count(session_,
              QStringLiteral("select count(*) from %1 where rownum<=%2").arg(qualified, QString::number(rows)));
        return false;
    } catch (const EOracleError &) {
        return true;
    }
}

int TRepairTableWork::findError(const QString &owner, const QString &table, int rows)
{
    const QString qualified = qualifiedName(owner, table);
    return bisect(rows, [&](int p) { return probeFails(qualified, p); });
}

QStringList TRepairTableWork::columnNames(const QString &columns)
{
    QStringList names;
    // quotedIdentifier() is applied to each name singly, so the result can be joined straight into
    // SQL text.
    for (const QString &c : columns.split(u' ', Qt::SkipEmptyParts))
        names << quotedIdentifier(c);
    return names;
}

TRepairCopy TRepairTableWork::createNewTable(const QString &owner, const QString &table, const QString &newTable,
                                             int rownum, const QString &keyColumns)
{
    const QString qualified = qualifiedName(owner, table);
    const QString copy = qualifiedName(owner, newTable);
    // The limit is exclusive: with rownum 7 six rows are copied, leaving out the damaged seventh.
    // CREATE TABLE is DDL, which Oracle commits at once, so the new table survives the rollbacks
    // below, and any transaction open on the session is committed too.
    executeStatement(session_, QStringLiteral(" create table %1 as select * from %2 where rownum<%3")
                                   .arg(copy, qualified, QString::number(rownum)));
    const int copied = count(session_, QStringLiteral("select count(*) from ") + copy);
    try {
        const QStringList key = columnNames(keyColumns);
        if (!key.isEmpty()) {
            // The keys are read from the copy, not from the damaged table, so only rows that were
            // saved are looked up for deletion.
            executeStatement(session_, QStringLiteral("BEGIN\n   FOR row IN (select %1 from %2 ) LOOP\n"
                                                      "     DELETE %3 WHERE %4;\n   END loop;\nEND;")
                                           .arg(key.join(u','), copy, qualified, keyCondition(key)));
        } else {
            // Without a key there is no condition to match rows by, so the same ROWNUM limit is
            // applied again. If the count differs from the number copied, the deletion is undone
            // and the caller gets deleted = false, with the copy left in place.
            TOracleQuery del(session_);
            del.setSql(QStringLiteral(" delete %1 where rownum<%2").arg(qualified, QString::number(rownum)));
            del.execute();
            if (del.rowsProcessed() != copied) {
                session_->rollback();
                return {copied, false};
            }
        }
        session_->commit();
    } catch (...) {
        // Takes back a partial deletion before the same exception goes on to the caller.
        session_->rollback();
        throw;
    }
    return {copied, true};
}

void TRepairTableWork::addRecords(const QString &owner, const QString &table, const QString &newTable,
                                  const QString &index, const QString &indexColumns)
{
    const QString qualified = qualifiedName(owner, table);
    const QStringList columns = columnNames(indexColumns);
    const QString condition = keyCondition(columns);
    // The inner block handles errors row by row, so one unreadable row does not end the loop.
    // DELETE comes after INSERT on purpose: a row whose insert fails skips its delete and stays in
    // the old table. The hint asks Oracle to fetch the keys through the index instead of the
    // damaged blocks.
    const QString block = QStringLiteral("BEGIN\n"
                                         "   FOR row IN (select %1%2 from %3 ) LOOP \n"
                                         "     BEGIN\n"
                                         "        INSERT INTO %4 select * from %3 where %5;\n"
                                         "        DELETE %3 WHERE %5;\n"
                                         "     EXCEPTION\n"
                                         "        WHEN OTHERS THEN NULL;\n"
                                         "     END;\n"
                                         "   END loop;\n"
                                         "END;");
    // All five values are filled in by one arg() call, so a "%" followed by a digit inside a name
    // is not taken for another placeholder.
    executeStatement(session_, block.arg(indexHint(table, index), columns.join(u','), qualified,
                                         qualifiedName(owner, newTable), condition));
    session_->commit();
}

// The block must use :upor and :tabela and assign its result to :n, which is read back after
// execution.
int TRepairTableWork::repairCall(const QString &block, const QString &owner, const QString &table)
{
    TOracleQuery q(session_);
    q.setSql(block);
    bindOwnerAndTable(q, owner, table);
    q.declareVariable(QStringLiteral("n"), otInteger);
    q.execute();
    return q.getVariable(QStringLiteral("n")).toInt();
}

int TRepairTableWork::corruptBlocks(const QString &owner, const QString &table)
{
    // CHECK_OBJECT also records the corrupt blocks it finds in REPAIR_TABLE, and
    // FIX_CORRUPT_BLOCKS works from those records. corruptBlocks() therefore has to run before
    // fixCorruptBlocks().
    return repairCall(QStringLiteral("DECLARE n_corrupt INT; BEGIN n_corrupt := 0; DBMS_REPAIR.CHECK_OBJECT("
                                     "schema_name => :upor, object_name => :tabela, object_type => "
                                     "Dbms_Repair.Table_Object, repair_table_name => 'REPAIR_TABLE', corrupt_count => "
                                     "n_corrupt); :n := n_corrupt; END;"),
                      owner, table);
}

int TRepairTableWork::fixCorruptBlocks(const QString &owner, const QString &table)
{
    return repairCall(QStringLiteral("DECLARE n_fix INT; BEGIN n_fix := 0; DBMS_REPAIR.FIX_CORRUPT_BLOCKS(schema_name "
                                     "=> :upor, object_name => :tabela, object_type => Dbms_Repair.Table_Object, "
                                     "repair_table_name => 'REPAIR_TABLE', fix_count => n_fix); :n := n_fix; END;"),
                      owner, table);
}

int TRepairTableWork::orphanKeys(const QString &owner, const QString &table)
{
    // An index may belong to another owner than its table, hence ix.owner in the call. The counts
    // are added up over the indexes: 3, 0 and 2 give 5, and a table without indexes gives 0.
    return repairCall(QStringLiteral("DECLARE n_keys INT; n_all INT := 0; BEGIN FOR ix IN (select owner, index_name "
                                     "from all_indexes where table_owner = :upor and table_name = :tabela) LOOP "
                                     "n_keys := 0; DBMS_REPAIR.DUMP_ORPHAN_KEYS(schema_name => ix.owner, object_name "
                                     "=> ix.index_name, object_type => Dbms_Repair.Index_Object, repair_table_name "
                                     "=> 'REPAIR_TABLE', orphan_table_name => 'ORPHAN_KEY_TABLE', key_count => "
                                     "n_keys); n_all := n_all + n_keys; END LOOP; :n := n_all; END;"),
                      owner, table);
}

void TRepairTableWork::skipCorruptBlocks(const QString &owner, const QString &table)
{
    // Does not go through repairCall(), since this block has no :n to return.
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("BEGIN Dbms_Repair.Rebuild_Freelists(schema_name => :upor, object_name => :tabela, "
                            "object_type => Dbms_Repair.Table_Object); Dbms_Repair.Skip_Corrupt_Blocks(schema_name "
                            "=> :upor, object_name => :tabela, object_type => Dbms_Repair.Table_Object, flags => "
                            "Dbms_Repair.Skip_Flag); END;"));
    bindOwnerAndTable(q, owner, table);
    q.execute();
    session_->commit();
}
