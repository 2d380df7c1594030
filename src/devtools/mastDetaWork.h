#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TOracleSession;

// One level of a master-detail set: the owner, the master table (detail levels), the table
// and the query text.
struct TLevelDefinition {
    QString owner;
    QString master;
    QString table;
    QString query;
    bool isEmpty() const { return owner.isEmpty() && master.isEmpty() && table.isEmpty() && query.isEmpty(); }
    bool operator==(const TLevelDefinition &) const = default;
};

// A column of a table with its data type.
using TColumnType = QPair<QString, QString>;

// The outcome of scanning a master query for its input variables (":" followed by a name
// whose first letter tells the type: I integer, S string).
struct TVariableScan {
    QStringList names; // distinct, upper case, in order of appearance
    QString wrongName; // a name whose first letter is neither I nor S
    bool tooMany = false; // more distinct names than the form holds
    bool ok() const { return wrongName.isEmpty() && !tooMany; }
};

// The rules and dictionary reads of the master-detail form, and its query-set file (.mdq).
class TMasterDetailWork {
public:
    static constexpr int kLevels = 3;
    static constexpr int kMaxVariables = 3;

    static QStringList users(TOracleSession &session);
    static QStringList tables(TOracleSession &session, const QString &owner);
    static QList<TColumnType> tableColumns(TOracleSession &session, const QString &owner, const QString &table);
    // The primary-key columns of a table with their data types, in key order.
    static QList<TColumnType> primaryKey(TOracleSession &session, const QString &owner, const QString &table);
    // The tables of an owner that have a column of the name.
    static QStringList tablesWithColumn(TOracleSession &session, const QString &owner, const QString &column);

    // The master query's variables; quoted literals and ":=" are skipped, a name ends at the
    // first character that is not a letter, digit or "_".
    static TVariableScan scanVariables(const QString &text);
    // The key condition of a detail on its master's key columns: "WHERE A=:A and B=:B".
    static QString keyCondition(const QStringList &keyColumns);
    // The query built for a table: SELECT, *, FROM owner.table and the key condition.
    static QStringList buildQuery(const QString &owner, const QString &table, const QString &keyCondition);
    // A column clicked in the column grid: added to the list, or removed when it is in it;
    // "*" is replaced by the first column and comes back when the list is empty.
    static QString toggleColumn(const QString &list, const QString &column);
    // The key condition of a stored query: its text from the first WHERE (any case) to the end.
    static QString keyConditionOf(const QString &query);

    // The query-set file: per level the owner, master and table lines, the query's lines and
    // "#"; lines joined with CR LF.
    static QString mdqText(const QList<TLevelDefinition> &levels);
    // Reads what the file holds; missing levels or lines stay empty.
    static QList<TLevelDefinition> parseMdq(const QString &text);
};
