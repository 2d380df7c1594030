#pragma once

#include "platform/ora/OracleTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>

// The driver interface behind the session and the query: one connection to a server that
// runs Oracle SQL and PL/SQL with Oracle's meaning. Every error is an EOracleError.
namespace ora {

// Memo: a CLOB or LONG column, read whole, its text kept as stored; String: any other text
// (VARCHAR2, CHAR, text expressions).
enum class FieldKind { String, Number, Float, Date, Binary, Memo, Other };

// The rows of a query or of a cursor, read as Oracle's client reads them.
class ResultSet {
public:
    virtual ~ResultSet() = default;
    virtual int rowCount() const = 0;
    virtual int fieldCount() const = 0;
    // Upper case, as Oracle names unquoted columns.
    virtual QString fieldName(int col) const = 0;
    virtual FieldKind fieldKind(int col) const = 0;
    virtual bool isNull(int row, int col) const = 0;
    // Strings without trailing blanks, memos whole, numbers as Oracle prints them, dates in the
    // session's date format; empty for NULL.
    virtual QString text(int row, int col) const = 0;
    // Typed: QString (String, Memo), qlonglong or double, QDateTime, QByteArray; a null QVariant
    // for NULL.
    virtual QVariant value(int row, int col) const = 0;
    // text() in UTF-8, appended to out: for readers that keep many rows.
    virtual void appendText(int row, int col, std::string &out) const
    {
        const QByteArray b = text(row, col).toUtf8();
        out.append(b.constData(), size_t(b.size()));
    }
};

// A bind variable as the query declares it; OUT values come back in value (and cursor).
struct Variable {
    QString name; // upper case, without the colon
    TOracleType type = otString;
    QVariant value;
    std::shared_ptr<ResultSet> cursor; // the rows of a cursor variable after execution
    // A LOB returned by DML ... RETURNING col INTO :var: where the value lives.
    QString lobTable;
    QString lobColumn;
    QString lobRowid;
};

// A statement sent together with others: its text and its bind variables.
struct TogetherStatement {
    QString sql;
    QList<Variable> vars;
};

struct ExecResult {
    std::shared_ptr<ResultSet> rows; // the rows of a query; null for other statements
    int rowsProcessed = 0;
};

// The rows of a query read in pages from a cursor that stays open on the server, so that a
// large result is not read at once. A commit or rollback of the session does not end it: the
// driver opens it again and passes the rows already read.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Up to count further rows (count <= 0: all that are left); fewer than count at the end.
    // The field names and kinds are those of the query even when no row is left.
    virtual std::shared_ptr<ResultSet> fetch(int count) = 0;
    virtual bool atEnd() const = 0;
    // Rows processed by a statement that was no query (it ran when the cursor was opened).
    virtual int rowsProcessed() const = 0;
    virtual void close() = 0;
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual void logon(const QString &user, const QString &password, const QString &database, TConnectAs mode) = 0;
    virtual void logoff() = 0;
    virtual bool isConnected() const = 0;

    // Runs one statement or PL/SQL block; OUT binds and cursors are written back to vars.
    virtual ExecResult execute(const QString &sql, QList<Variable> &vars) = 0;
    // Opens a query to be read in pages. Any other statement runs at once; its rows, if it
    // returns any, are the cursor's.
    virtual std::unique_ptr<RowCursor> openCursor(const QString &sql, QList<Variable> &vars) = 0;

    // Writes and reads the LOB a RETURNING ... INTO variable points to.
    virtual void writeLob(Variable &lob, const QVariant &value) = 0;
    virtual QVariant readLob(const Variable &lob) = 0;

    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void savepoint(const QString &name) = 0;
    virtual void rollbackToSavepoint(const QString &name) = 0;
    // True when the session has written something not yet committed.
    virtual bool inTransaction() = 0;
    // Runs data manipulation statements in one exchange with the server, in the session's work
    // (see ora::executeTogether). False, with nothing kept, when one failed or cannot go
    // together; a driver that cannot send statements together always answers false.
    virtual bool executeTogether(QList<TogetherStatement> & /*statements*/) { return false; }
    // Runs groups of data manipulation statements in one exchange with the server, where the
    // session has no transaction open: each group in a transaction of its own, committed after
    // it. The groups before the first that fails or cannot go together stay committed; that one
    // and those after it leave nothing. The number of groups committed; a driver that cannot
    // send statements together commits none.
    virtual int executeCommitted(QList<QList<TogetherStatement>> & /*groups*/) { return 0; }
    // Ends the statement running on another thread; that statement fails with ORA-01013.
    virtual void breakExecution() = 0;

    virtual void enableOutput(int bufferSize) = 0;
    virtual void disableOutput() = 0;
    // One DBMS_OUTPUT line; status 0 when a line was read, 1 when none is left.
    virtual QString getOutputLine(int &status) = 0;
    // Up to maxLines DBMS_OUTPUT lines in one call; fewer when the buffer runs empty.
    virtual QStringList getOutputLines(int maxLines) = 0;

    // The session's date format ("DD.MM.YYYY" at logon).
    virtual QString dateFormat() const = 0;
    // What the dialect adapter makes of a statement (for developers' tools).
    virtual QString translate(const QString &sql) = 0;
};

// The connection of the driver in use (PostgreSQL).
std::unique_ptr<Connection> createConnection();

// The net service aliases: the service names of the libpq service file, upper case.
QStringList serviceAliases();

} // namespace ora
