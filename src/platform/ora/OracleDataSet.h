#pragma once

#include "platform/ora/OracleDriver.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/OracleTypes.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <unordered_set>
#include <vector>


enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsQBE };

// The query-backed dataset: the rows of a query as a table model whose columns are the fields.
// Rows are read in pages of readBuffer() as they are shown or moved to. When the
// query selects ROWID, the rows of its first table can be edited, inserted and deleted: each post
// is written at once (update and delete by ROWID, the new ROWID read back), or, with cached
// updates, kept until applyUpdates() or cancelUpdates(). A detail dataset re-opens with the
// master's current field values as its variables. In query-by-example mode the dataset shows one
// blank row; executeQBE() re-opens the query with the conditions filled in.
class TOracleDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TOracleDataSet(QObject *parent = nullptr);
    explicit TOracleDataSet(TOracleSession *session, QObject *parent = nullptr);
    ~TOracleDataSet() override;

    TOracleSession *session() const { return session_; }
    void setSession(TOracleSession *session);

    QString sql() const { return sql_; }
    // Closes the dataset.
    void setSql(const QString &sql);
    void addSqlLine(const QString &line);
    void clearSql() { setSql(QString()); }

    void declareVariable(const QString &name, TOracleType type);
    void deleteVariables();
    bool hasVariable(const QString &name) const;
    void setVariable(const QString &name, const QVariant &value);
    QVariant getVariable(const QString &name) const;

    // Rows read per round trip.
    int readBuffer() const { return readBuffer_; }
    void setReadBuffer(int rows) { readBuffer_ = qMax(1, rows); }
    // Every row is read when the query opens, not as the rows are shown.
    bool queryAllRecords() const { return queryAllRecords_; }
    void setQueryAllRecords(bool on) { queryAllRecords_ = on; }
    bool cachedUpdates() const { return cachedUpdates_; }
    // Switching cached updates off cancels the pending ones.
    void setCachedUpdates(bool on);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // DATE fields show their time of day after the date when they have one, as a date-time
    // field does (off: the session's date format alone). Takes effect at the next open.
    bool datesWithTimes() const { return datesWithTimes_; }
    void setDatesWithTimes(bool on) { datesWithTimes_ = on; }

    // Master/detail: the master's fields (names separated by ";") give the values of this
    // dataset's variables of the same names; a new detail row takes them into detailFields.
    TOracleDataSet *master() const { return master_; }
    void setMaster(TOracleDataSet *master);
    QString masterFields() const { return masterFields_; }
    void setMasterFields(const QString &fields) { masterFields_ = fields; }
    QString detailFields() const { return detailFields_; }
    void setDetailFields(const QString &fields) { detailFields_ = fields; }

    // Opens the query; a statement that is no query is run. Errors leave the dataset closed.
    void open();
    // Opening in two halves, for a query run on a worker thread: readOpening() runs the query
    // and reads its first page without touching what the model shows (the dataset must be
    // closed and left alone meanwhile); showOpening(), on the thread of the views, shows those
    // rows. open() is both in one call.
    struct Opening {
        std::unique_ptr<ora::RowCursor> cursor;
        std::shared_ptr<ora::ResultSet> first;
        QString dateFormat;
    };
    Opening readOpening();
    void showOpening(Opening opening);
    void close();
    bool isActive() const { return state_ != dsInactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Opens the query again, staying near the current row.
    void refresh();
    TDataSetState state() const { return state_; }
    bool isEditing() const { return state_ == dsEdit || state_ == dsInsert; }
    // ROWID selected, not read-only, not in QBE mode.
    bool canModify() const;

    // Rows read (and inserted) so far; all rows once allRowsFetched().
    int recordCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    bool allRowsFetched() const { return !cursor_ || cursor_->atEnd(); }
    int rowsProcessed() const { return rowsProcessed_; }
    // The current row, -1 when there is none.
    int currentRow() const { return current_; }
    // Moves to a row (a pending edit is posted first). Returns false when there is no such row.
    bool setCurrentRow(int row);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void prior();
    void next();
    void last();
    // Moves by a number of rows; returns how many it moved (negative backwards).
    int moveBy(int distance);

    int fieldCount() const { return int(fieldNames_.size()); }
    QString fieldName(int index) const { return fieldNames_.value(index); }
    QStringList fieldNames() const { return fieldNames_; }
    ora::FieldKind fieldKind(int index) const { return kinds_[size_t(index)]; }
    // -1 when there is no such field.
    int fieldIndex(const QString &name) const;
    // Of the current row (or the QBE row); an unknown field is an error.
    QVariant fieldValue(const QString &name) const;
    QString fieldText(const QString &name) const;
    bool fieldIsNull(const QString &name) const;
    // Needs edit, insert or QBE state; an empty string is NULL.
    void setFieldValue(const QString &name, const QVariant &value);
    // Any row read so far.
    QVariant value(int row, int col) const;
    // The field's text: a memo's whole text, "(BLOB)" for binary data.
    QString text(int row, int col) const;
    // The text a grid cell shows: as text(), but "(MEMO)" for a memo with a value.
    QString cellText(int row, int col) const;

    void edit();
    // A field was set since the edit or insert began (values a new detail row takes from its
    // master do not count).
    bool modified() const { return modified_; }
    // Leaves edit or insert state, as every move does first: a modified row is posted, an
    // unmodified one cancelled (a new row is dropped).
    void checkBrowseMode();
    // Inserts a blank row before the current one; append() after the last.
    void insert();
    void append();
    // Writes the edited or inserted row (or keeps it in the cache). On error the row stays in
    // edit or insert state and the error is thrown.
    void post();
    void cancel();
    void deleteRecord();
    // Reads the current row again from the server.
    void refreshRecord();

    bool updatesPending() const;
    // Writes the cached changes in their order; on error none stays written and the changes
    // stay pending. With commit the session commits afterwards.
    void applyUpdates(bool commit = true);
    void cancelUpdates();

    // Query by example.
    void enterQBE();
    void executeQBE();
    // Leaves QBE mode; the next open runs the query without conditions.
    void clearQBE();
    QString qbeValue(const QString &field) const;

    // Of the last error of open, post or apply: line and position in the SQL text, from 1.
    int errorLine() const { return errorLine_; }
    int errorPosition() const { return errorPosition_; }
    // The table that posts change, as written in the query ("TAVN.T"), and its name or alias.
    QString updatingTable() const { return table_; }

    // The item model.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

signals:
    void stateChanged(TDataSetState state);
    // The current row moved (or the dataset opened or closed).
    void afterScroll();
    // A field of the current row changed (-1: the whole row).
    void fieldChanged(int field);
    void afterOpen();
    void afterClose();
    void beforePost();
    void afterPost();
    void afterInsert();
    void afterEdit();
    void beforeDelete();
    void afterDelete();
    void afterCancel();

private:
    struct Change;
    struct Row {
        char *buf = nullptr;       // the row: see packRow()
        Change *change = nullptr;  // cached or in-progress changes
    };
    struct Deleted {
        quint64 seq;
        QString rowid;
        int at;    // where the row stood
        char *buf; // the row as read, for cancelUpdates()
    };

    void clearRows();
    Opening readCursor(const QString &sql, QList<ora::Variable> vars);
    int fetchRows(int count);
    // own: a block of its own (a row written back), else a place in the blocks of rows read.
    char *packRow(const ora::ResultSet &rs, int row, bool own);
    char *chunkBuffer(size_t size);
    char *ownBuffer(char *buf);
    void releaseBuffer(char *buf);
    QVariant unpack(const char *buf, int col) const;
    QVariant convertText(const QString &text, int col) const;
    QString displayText(const QVariant &v, int col) const;
    void setState(TDataSetState s);
    void moveTo(int row);
    // A blank row at the position, in insert state.
    void beginInsert(int at);
    QString rowidOf(int row) const;
    void parseUpdatingTable();
    QString columnRef(const QString &field) const;
    QList<ora::Variable> userVariables() const;
    // Writes one change; returns the new ROWID.
    QString writeInsert(const Change &c);
    QString writeUpdate(const QString &rowid, const Change &c);
    void writeDelete(const QString &rowid);
    void rereadRow(int row, const QString &rowid);
    void takeMasterValues();
    void masterMoved();
    void fail(const EOracleError &e);
    // The session, connected; else ORA-03114.
    TOracleSession &requireSession() const;

    QPointer<TOracleSession> session_;
    QString sql_;
    QList<ora::Variable> vars_;
    int readBuffer_ = 25;
    bool queryAllRecords_ = false;
    bool cachedUpdates_ = false;
    bool readOnly_ = false;
    bool datesWithTimes_ = false;
    QPointer<TOracleDataSet> master_;
    QString masterFields_;
    QString detailFields_;

    TDataSetState state_ = dsInactive;
    std::unique_ptr<ora::RowCursor> cursor_;
    QStringList fieldNames_;
    std::vector<ora::FieldKind> kinds_;
    int rowidField_ = -1;
    std::vector<Row> rows_;
    std::vector<char *> chunks_;
    size_t chunkUsed_ = 0;
    std::unordered_set<char *> owned_;
    std::vector<Deleted> deleted_;
    quint64 changeSeq_ = 0;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    int rowsProcessed_ = 0;
    int errorLine_ = 0;
    int errorPosition_ = 0;
    QString dateFormat_;

    // The change of the row being edited or inserted (before post).
    std::unique_ptr<Change> editing_;
    bool editingNewRow_ = false;
    bool modified_ = false;
    bool reshaping_ = false; // rows are being inserted or removed: views' moves are ignored

    QString table_;      // the updating table as written
    QString qualifier_;  // its alias, or its name without the owner
    int fromEnd_ = -1;   // end of the FROM clause in sql_
    int whereStart_ = -1; // start of the WHERE conditions (after the keyword), -1 none
    int whereEnd_ = -1;

    bool qbeActive_ = false;   // the open query carries QBE conditions
    QStringList qbeValues_;    // per field, as the user typed it
    QStringList qbeFields_;
};
