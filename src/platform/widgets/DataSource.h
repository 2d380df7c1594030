#pragma once

#include "platform/ora/OracleDataSet.h"

#include <QObject>
#include <QPointer>

// Links data-aware controls to a dataset: they follow its current row and state through the
// data source, and edit it through the data source (which may put it into edit state first).
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    explicit TDataSource(TOracleDataSet *dataSet, QObject *parent = nullptr);

    TOracleDataSet *dataSet() const { return dataSet_; }
    void setDataSet(TOracleDataSet *dataSet);
    // A change in a control starts editing the row by itself (true by default).
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    TDataSetState state() const;
    // For a control that is about to change a field: true when the dataset is in edit, insert
    // or QBE state, after putting it into edit state when autoEdit() allows.
    bool edit();

signals:
    void dataSetChanged();
    void stateChanged(TDataSetState state);
    // A field of the current row changed; -1 for the whole row (another row, reopen, post).
    void dataChanged(int field);

private:
    QPointer<TOracleDataSet> dataSet_;
    bool autoEdit_ = true;
    bool enabled_ = true;
};
