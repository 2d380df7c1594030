#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TOracleSession;

// What checking a table found: whether it can be read at all, its key index with the index's
// columns, and its row count.
struct TRepairCheck {
    // "select * from ... where rownum=1" succeeded or met a corrupt block.
    bool exists = false;
    // The first index named "PK_..." or "..._PK", empty when there is none.
    QString keyIndex;
    // The key index's columns in position order, each preceded by a blank.
    QString keyColumns;
    // The plain count succeeded.
    bool tableOK = false;
    // The count was taken, plainly or through the key index.
    bool counted = false;
    int rows = 0;
    // Empty, "POKVARJENA TABELA" or "POKVARJEN PRIMARY KEY: " + index.
    QString status;
};

// What "Create New Table" did: the rows copied, and whether they left the damaged table.
struct TRepairCopy {
    int copied = 0;
    bool deleted = false;
};

// The table repair without its widgets: the check of a table, the search for its first
// damaged row, the two ways of saving its readable rows into a new table, and the DBMS_REPAIR
// count, fix and skip of its corrupt blocks. All statements run on the given session; owner,
// table, index and column names enter them only as checked, quoted identifiers.
class TRepairTableWork {
public:
    explicit TRepairTableWork(TOracleSession *session) : session_(session) {}

    // DBMS_REPAIR's repair and orphan-key tables, created as SYS does when the window opens;
    // errors (the tables exist) are ignored.
    void createAdminTables();
    // Reads the table, finds its key index and columns, and counts its rows.
    TRepairCheck check(const QString &owner, const QString &table);
    // The first damaged row among the first `rows` rows of the table; 0 when reading all of
    // them succeeds.
    int findError(const QString &owner, const QString &table, int rows);
    // Copies the rows before `rownum` into the new table owner.newTable and deletes them from
    // the table, by key when key columns are given, else by ROWNUM when that deletes as many
    // rows as were copied; the deletion is committed at the end or rolled back. Throws
    // EOracleError when a statement fails (nothing deleted then).
    TRepairCopy createNewTable(const QString &owner, const QString &table, const QString &newTable, int rownum,
                       const QString &keyColumns);
    // Moves the rows of the table into owner.newTable one by one through the index; rows that
    // cannot be read stay. Committed. Throws EOracleError when the block fails.
    void addRecords(const QString &owner, const QString &table, const QString &newTable, const QString &index,
                    const QString &indexColumns);
    // DBMS_REPAIR: the number of corrupt blocks of the table.
    int corruptBlocks(const QString &owner, const QString &table);
    // DBMS_REPAIR: marks the corrupt blocks; the number fixed.
    int fixCorruptBlocks(const QString &owner, const QString &table);
    // DBMS_REPAIR: the index entries of the table's indexes that point into fixed blocks.
    int orphanKeys(const QString &owner, const QString &table);
    // DBMS_REPAIR: rebuilds the free lists and lets reads pass the marked blocks; committed,
    // so that every session passes them.
    void skipCorruptBlocks(const QString &owner, const QString &table);

    // The smallest p in 1..rows for which the probe fails, given that once it fails for p it
    // fails for every larger p; 0 when it fails for none. The first probe is at rows/2 (or
    // (rows+1)/2), each next one half the remaining distance forward or back.
    static int bisect(int rows, const std::function<bool(int)> &probeFails);
    // The columns of a blank-separated list as checked, quoted identifiers.
    static QStringList columnNames(const QString &columns);

private:
    bool probeFails(const QString &qualified, int rows);
    int repairCall(const QString &block, const QString &owner, const QString &table);

    TOracleSession *session_;
};
