#pragma once

#include "platform/widgets/DataSource.h"

#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

class TDBGrid;

// The indicator column of a data grid: one header cell per row, drawn by the grid.
class TDBGridIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit TDBGridIndicator(TDBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TDBGrid *grid_;
};

// The title row of a data grid, drawn by the grid when it wants to.
class TDBGridTitles : public QHeaderView {
    Q_OBJECT
public:
    explicit TDBGridTitles(TDBGrid *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TDBGrid *grid_;
};

// The data grid: the rows of a data source's dataset, the current row kept in step with the
// dataset's, cells edited in place (the dataset goes into edit state by itself, and moving to
// another row posts), an indicator column with the current-row arrow and the edit, insert and
// multi-select marks. Keys: Insert inserts, Ctrl+Delete deletes, Escape cancels, Ctrl+Home and
// Ctrl+End go to the first and last row; Down past the last row of a grid that edits appends a
// row, and Up or Down leave a new row nobody typed into.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    enum Option { dgEditing = 1, dgTitles = 2, dgIndicator = 4, dgMultiSelect = 8, dgConfirmDelete = 16 };
    Q_DECLARE_FLAGS(Options, Option)

    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *dataSource() const { return dataSource_; }
    void setDataSource(TDataSource *source);
    TOracleDataSet *dataSet() const { return dataSource_ ? dataSource_->dataSet() : nullptr; }

    Options options() const { return options_; }
    void setOptions(Options options);
    bool readOnly() const { return !(options_ & dgEditing); }
    void setReadOnly(bool on);
    // Rows that fit in the grid.
    int visibleRowCount() const;
    // The rows selected in a multi-select grid.
    QList<int> selectedRows() const;
    bool isRowSelected(int row) const;
    // The width of a field's column; kept when the dataset opens again.
    int fieldWidth(const QString &field) const { return widths_.value(field, -1); }

    // Asks before a delete (Ctrl+Delete with dgConfirmDelete); none: no question.
    void setDeleteQuestion(std::function<bool()> ask) { askDelete_ = std::move(ask); }

    // Runs a dataset action; an error is reported through errorOccurred and returns false.
    bool guarded(const std::function<void()> &action);

    // Draws the indicator cell of a row (row -1: the title row).
    virtual void drawIndicator(QPainter *painter, const QRect &rect, int row) const;
    // Draws the title of a column; false leaves it to the header's own drawing.
    virtual bool drawTitle(QPainter *painter, const QRect &rect, int column) const;

signals:
    void errorOccurred(const QString &message);
    void titleClick(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Moves the current record of the dataset (and the grid with it).
    void moveRecord(int distance);
    TDBGridIndicator *indicator() const { return indicator_; }

private:
    // The Down and Up keys.
    void nextRow();
    void priorRow();
    // The current row is a new one nobody typed into (and the last of all rows).
    bool onUntouchedNewRow() const;
    bool onUntouchedLastRow() const;
    void dataSetMoved();
    void modelWasReset();
    void applyWidths();
    // The width a column sized by its values needs for its title and the rows first..last.
    int valuesWidth(int column, int first, int last) const;
    // Widens the columns sized by their values to hold the values of the rows shown now, so a
    // row read later (the last one, after Ctrl+End) shows its values whole.
    void fitShownRows();
    void report(const QString &message);

    QPointer<TDataSource> dataSource_;
    QPointer<TOracleDataSet> model_;
    TDBGridIndicator *indicator_;
    Options options_ = Options(dgEditing | dgTitles | dgIndicator);
    QHash<QString, int> widths_;
    std::function<bool()> askDelete_;
    bool syncing_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGrid::Options)
