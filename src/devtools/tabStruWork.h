#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TOracleSession;

// A table of the tables list.
struct TStruTable {
    QString owner;
    QString table;
    QString tablespace;
};

// A column of the columns page or of the column search: for NUMBER columns the length is the
// precision and the precision the scale.
struct TStruColumn {
    QString owner;
    QString table;
    QString name;
    QString type;
    QString length;
    QString precision;
    QString nullable;
    QString comment;
    QString columnId;
    QString defaultValue;
};

// An index of a table with its columns joined by ", " in column order.
struct TStruIndex {
    QString owner;
    QString name;
    QString columns;
};

// A row of the constraints query as read, and a row of the constraints page.
struct TStruConstraintRead {
    QString name;
    QString type;
    QString rConstraint;
    QString searchCondition;
    QString status;
    QString column;
};
struct TStruConstraint {
    QString name;
    QString value;
    QString type;
    QString status;
};

struct TStruTrigger {
    QString name;
    QString status;
    QString type;
    QString event;
    QString referencing;
    QString when;
    QString description;
    QString body;
};

// A view or materialized view with its text.
struct TStruView {
    QString owner;
    QString name;
    QString text;
};

// The dictionary reads and the data definition statements of the table structure browser.
// Owner, table, column and search values go to the server as binds; over a database link
// the dictionary views are read as name@link. Names that reach DDL are sent as quoted
// identifiers.
class TTableStructure {
public:
    explicit TTableStructure(TOracleSession *session) : session_(session) {}

    // The database link the lists read over; empty for the connected database. Throws
    // EOracleError (ORA-02019) for a text that names no link.
    void setLink(const QString &link);
    QString link() const { return link_; }

    // The owners of the owner box: the fixed names first, then every user of ALL_USERS not
    // among them (compared without regard to case).
    static QStringList fixedOwners();
    QStringList owners() const;
    // The database links and the user name of each.
    QList<QPair<QString, QString>> dbLinks() const;

    // The tables whose owner and name are like the patterns.
    QList<TStruTable> tables(const QString &ownerPattern, const QString &tablePattern) const;
    // The columns of every table that match the three patterns.
    QList<TStruColumn> columnSearch(const QString &ownerPattern, const QString &tablePattern,
                                    const QString &columnPattern) const;
    // The columns of one table with their comments in the order of the sort box item
    // ("Column_name", "Column_id", "Data_length", "Data_type", "Nullable"); an unknown item
    // sorts by column id.
    QList<TStruColumn> tableColumns(const QString &owner, const QString &table, const QString &sortItem) const;
    QList<TStruIndex> indexes(const QString &owner, const QString &table) const;
    QList<TStruConstraintRead> constraintsRead(const QString &owner, const QString &table) const;
    // The constraints page's rows: value and type as shown, a primary key's rows merged.
    static QList<TStruConstraint> constraintRows(const QList<TStruConstraintRead> &read);
    QList<TStruTrigger> triggers(const QString &owner, const QString &table) const;
    // The views (or materialized views) of owners like the pattern; with a text other than
    // "*" only those whose text mentions it. viewSearch false lists all views of the owner.
    QList<TStruView> views(const QString &ownerPattern, const QString &text, bool materialized,
                           bool viewSearch) const;
    // The view search by text is available: it runs for TAVN and "*".
    bool viewSearchAvailable() const;

    // "alter table owner.table <action> constraint name", action "disable", "enable" or
    // "drop" (drop reads "drop constraint").
    static QString constraintStatement(const QString &owner, const QString &table, const QString &action,
                                       const QString &name);
    static QString dropIndexStatement(const QString &owner, const QString &index);
    static QString triggerStatement(const QString &owner, const QString &trigger, bool enable);
    // Runs one statement; the error text, or empty when it succeeded.
    QString execDyn(const QString &sql) const;

    // "@" + the link, or empty.
    QString linkPart() const { return link_.isEmpty() ? QString() : u'@' + link_; }

private:
    TOracleSession *session_;
    QString link_;
};
