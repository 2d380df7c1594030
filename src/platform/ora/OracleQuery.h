#pragma once

#include "platform/ora/OracleDriver.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleTypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class TLOBLocator;
class TOracleSession;

// A statement on a session: SQL text with bind variables declared by name and type, executed
// once; a query's rows are read one after another. A cursor variable binds a second query,
// which holds the cursor's rows after this one has run.
class TOracleQuery : public QObject {
    Q_OBJECT
public:
    explicit TOracleQuery(QObject *parent = nullptr);
    explicit TOracleQuery(TOracleSession *session, QObject *parent = nullptr);
    ~TOracleQuery() override;

    TOracleSession *session() const { return session_; }
    void setSession(TOracleSession *session) { session_ = session; }

    QString sql() const { return sql_; }
    void setSql(const QString &sql);
    void clearSql() { setSql(QString()); }
    // Appends a line (the lines are joined with line feeds).
    void addSqlLine(const QString &line);

    void declareVariable(const QString &name, TOracleType type);
    void deleteVariables();
    bool hasVariable(const QString &name) const;
    // A variable that is not declared is an error; an empty string is NULL.
    void setVariable(const QString &name, const QVariant &value);
    QVariant getVariable(const QString &name) const;
    // Binds a cursor variable to the query that receives its rows.
    void setComplexVariable(const QString &name, TOracleQuery *cursor);
    // Binds a CLOB or BLOB variable of RETURNING ... INTO to a LOB locator.
    void setComplexVariable(const QString &name, TLOBLocator *lob);

    // Rows read from the server at a time (0, the default: the whole result at execute). With
    // a read buffer a query keeps only its current page of rows, so a long result is read with
    // flat memory; going back to the first row of a later page, rowCount() and a query that
    // locks its rows (FOR UPDATE) read the result again or whole, so callers see the same rows.
    int readBuffer() const { return readBuffer_; }
    void setReadBuffer(int rows) { readBuffer_ = rows; }

    void execute();
    void close();

    bool eof() const;
    void next();
    void first();
    // Rows of the result.
    int rowCount() const;
    // For a query: the rows fetched so far.
    int rowsProcessed() const { return rowsProcessed_; }

    int fieldCount() const;
    QString fieldName(int index) const;
    // -1 when there is no such field.
    int fieldIndex(const QString &name) const;
    QString field(int index) const;
    QString field(const QString &name) const;
    // The field as a grid or a label shows it: a DATE with its time of day when it has one,
    // any other field as field() gives it.
    QString fieldDisplayText(int index) const;
    QString fieldDisplayText(const QString &name) const;
    QVariant fieldValue(int index) const;
    // What the column holds (text, number, date, binary ...), the same for every row.
    ora::FieldKind fieldKind(int index) const;
    QVariant fieldValue(const QString &name) const;
    qlonglong fieldAsInteger(const QString &name) const;
    double fieldAsFloat(const QString &name) const;
    QDateTime fieldAsDate(const QString &name) const;
    bool fieldIsNull(int index) const;
    bool fieldIsNull(const QString &name) const;

    // Of the last error: line and position in the SQL text, from 1; 0 when unknown.
    int errorLine() const { return errorLine_; }
    int errorPosition() const { return errorPosition_; }

private:
    ora::Variable *variable(const QString &name);
    const ora::Variable *variable(const QString &name) const;
    int requireField(const QString &name) const;
    void checkRow(int index) const;
    void setRows(std::shared_ptr<ora::ResultSet> rows);
    // Runs the statement; with paged, a query opens a cursor and reads its first page.
    void run(bool paged);
    void fetchPage();
    void closeCursor();
    // The current row within the page.
    int pageRow() const { return row_ - pageStart_; }

    TOracleSession *session_ = nullptr;
    QString sql_;
    QList<ora::Variable> vars_;
    QList<QPair<QString, TOracleQuery *>> cursors_;
    QList<QPair<QString, TLOBLocator *>> lobs_;
    std::shared_ptr<ora::ResultSet> rows_; // the rows read, from row pageStart_ on
    int readBuffer_ = 0;
    std::unique_ptr<ora::RowCursor> cursor_; // the rows not read yet
    int pageStart_ = 0;
    int rowCount_ = 0;   // of rows_
    int fieldCount_ = 0; // of rows_
    bool fromCursor_ = false;
    int row_ = 0;
    int rowsProcessed_ = 0;
    int errorLine_ = 0;
    int errorPosition_ = 0;
};
