#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TOracleSession;

// A saved selection of the table structure browser: the table, its owner, the columns
// marked for its data (joined by ",") and the data filter.
struct TSavedSelection {
    QString table;
    QString owner;
    QString columns;
    QString filter;
    // TABLE + "." + OWNER, the text of its node.
    QString text() const { return owner.isEmpty() ? table : table + u'.' + owner; }
    // A node's text split at the first "." (the owner cut to 30 characters), blanks around
    // the table and the owner dropped.
    static TSavedSelection fromText(const QString &text);
};

// The saved selections in the section SELECTED of the settings file.
namespace savedselections {
// The selections numbered up to the count S_STEVILO that have a key in the file, in order.
QList<TSavedSelection> load(const QString &iniPath);
// Writes the selections with a non-empty text, numbered from 1; keys above the new count
// stay in the file.
void save(const QString &iniPath, const QList<TSavedSelection> &selections);
} // namespace savedselections

// The two scripts of the reference page: the statements that disable or drop the foreign
// keys pointing at a table's primary key, and those that restore them.
struct TReferenceScripts {
    QStringList disable;
    QStringList restore;
    int keys = 0;
};

// How a script ran: the statements that failed with their errors, or none.
struct TScriptRun {
    QStringList failures;
    bool succeeded() const { return failures.isEmpty(); }
};

// The data page and the reference scripts of the table structure browser.
class TTableData {
public:
    explicit TTableData(TOracleSession *session) : session_(session) {}

    // The select statement of the data page, in upper case: the marked columns (all when
    // none) of owner.table, in the connected database with the alias XX and the row id (a
    // line break after every seventh name), over a link as name@link. Throws EOracleError
    // for a name that is no plain identifier.
    static QString dataStatement(const QStringList &marked, const QString &owner, const QString &table,
                                 const QString &link);
    // The filter in upper case outside single-quoted literals.
    static QString upperOutsideLiterals(const QString &filter);
    // The filter as the data statement takes it: a bare "WHERE" (what an empty filter box
    // shows once it has the focus) filters nothing.
    static QString appliedFilter(const QString &filter);
    // The column type is a large object (occurs within "CLOB,BLOB,LOB").
    static bool largeObjectType(const QString &type);
    // The filter after a click on a column title, or nothing when the click opens the cell
    // memo on that column instead.
    static std::optional<QString> titleClickFilter(const QString &filter, const QString &column);

    // The scripts for the foreign keys that reference the table's primary key; with drop the
    // restoring statements re-create each key with its columns, the referenced columns and
    // its delete rule.
    TReferenceScripts prepareScripts(const QString &owner, const QString &table, bool drop) const;
    // The file the restoring script is kept in: the comments folder + table + ".SQL".
    static QString restoreFileName(const QString &commentsFolder, const QString &table);
    // Runs every line of the script that does not begin with "/" (blank lines skipped),
    // collecting each failure as the statement, CR LF and the error text.
    TScriptRun runScript(const QString &script) const;

private:
    TOracleSession *session_;
};
