#include "platform/widgets/DataSource.h"

TDataSource::TDataSource(QObject *parent) : QObject(parent)
{
}

TDataSource::TDataSource(TOracleDataSet *dataSet, QObject *parent) : QObject(parent)
{
    setDataSet(dataSet);
}

void TDataSource::setDataSet(TOracleDataSet *dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    if (dataSet) {
        connect(dataSet, &TOracleDataSet::stateChanged, this, [this](TDataSetState s) {
            if (enabled_)
                emit stateChanged(s);
        });
        connect(dataSet, &TOracleDataSet::afterScroll, this, [this] {
            if (enabled_)
                emit dataChanged(-1);
        });
        connect(dataSet, &TOracleDataSet::fieldChanged, this, [this](int field) {
            if (enabled_)
                emit dataChanged(field);
        });
        connect(dataSet, &QObject::destroyed, this, [this] {
            emit dataSetChanged();
            emit stateChanged(dsInactive);
        });
    }
    emit dataSetChanged();
    emit stateChanged(state());
    emit dataChanged(-1);
}

void TDataSource::setAutoEdit(bool on)
{
    autoEdit_ = on;
    emit stateChanged(state());
}

void TDataSource::setEnabled(bool on)
{
    enabled_ = on;
    if (on) {
        emit stateChanged(state());
        emit dataChanged(-1);
    }
}

TDataSetState TDataSource::state() const
{
    return dataSet_ && enabled_ ? dataSet_->state() : dsInactive;
}

bool TDataSource::edit()
{
    if (!dataSet_)
        return false;
    const TDataSetState s = dataSet_->state();
    if (s == dsEdit || s == dsInsert || s == dsQBE)
        return true;
    if (s != dsBrowse || !autoEdit_ || !dataSet_->canModify())
        return false;
    dataSet_->edit();
    return dataSet_->isEditing();
}
