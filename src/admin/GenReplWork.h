#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TOracleSession;

// One column of a table: owner, table, column.
struct TColumnRef {
    QString owner, table, column;
    bool operator==(const TColumnRef &) const = default;
};

// A column the dictionary offers, with its type and its precision (or length).
struct TColumnCandidate {
    TColumnRef ref;
    QString type, length;
};

// The primary key of a table: its first column, its name, type and precision (or length).
struct TTableKey {
    bool found = false;
    QString column, constraint, type, length;
};

// The exclusions and additions of a replace file.
struct TReplaceLists {
    QList<TColumnRef> exclusions, additions;
};

// The work of the replace-procedure generator without its widgets: the key of a table, the
// columns that hold it (the foreign keys that refer to it and the columns of its name in the
// listed owners), the similar columns, the replace file and the script.
class TGenReplWork {
public:
    explicit TGenReplWork(TOracleSession *session) : session_(session) {}

    // The table's primary key; found false when it has none.
    TTableKey key(const QString &owner, const QString &table) const;
    // The columns of the foreign keys that refer to the key and the columns named like the key
    // column in the owners.
    QList<TColumnCandidate> keyColumns(const QString &owner, const QString &constraint, const QString &column,
                                       const QString &owners) const;
    // The columns of the owners whose name is like the pattern.
    QList<TColumnCandidate> similarColumns(const QString &owners, const QString &pattern) const;

    // The owner and the further owners (separated by commas) as the owner list the queries
    // match whole names in: ",TAVN,FAKTUR,".
    static QString ownerList(const QString &owner, const QString &owners);
    // A column fits the key: not in the window's own table, of an accepted type ("CHAR" and
    // "VARCHAR2" accept each other) and of the key's precision or length.
    static bool fits(const TColumnCandidate &c, const QString &owner, const QString &table, const QString &type,
                     const QString &length);
    // The column list of a search: the fitting candidates that are no exclusion, then the
    // additions not yet in it.
    static QList<TColumnRef> columnList(const QList<TColumnCandidate> &candidates, const QString &owner,
                                        const QString &table, const QString &type, const QString &length,
                                        const TReplaceLists &lists);
    // The replace file's name: owner + "_" + table + ".rpl".
    static QString replaceFileName(const QString &owner, const QString &table);
    // The lists of a replace file's text, and the text of the lists ("-" exclusions first).
    static TReplaceLists readReplaceFile(const QString &text);
    static QString replaceFileText(const TReplaceLists &lists);
    // The script that replaces the old value by the new one in every column of the list.
    static QString script(const QString &type, const QString &length, const QString &oldValue,
                          const QString &newValue, const QList<TColumnRef> &columns);

private:
    QList<TColumnCandidate> candidates(const QString &sql, const QStringList &names, const QStringList &values) const;

    TOracleSession *session_;
};
