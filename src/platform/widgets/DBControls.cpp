#include "platform/widgets/DBControls.h"

#include <QImage>
#include <QPixmap>

TFieldDataLink::TFieldDataLink(QObject *parent) : QObject(parent)
{
}

void TFieldDataLink::setDataSource(TDataSource *source)
{
    if (dataSource_)
        disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = source;
    if (source) {
        connect(source, &TDataSource::dataChanged, this, [this](int field) {
            if (writing_)
                return;
            TOracleDataSet *ds = dataSet();
            if (field < 0 || (ds && field == ds->fieldIndex(fieldName_)))
                emit dataChanged();
        });
        connect(source, &TDataSource::stateChanged, this, &TFieldDataLink::stateChanged);
        connect(source, &TDataSource::dataSetChanged, this, &TFieldDataLink::dataChanged);
    }
    emit dataChanged();
    emit stateChanged();
}

void TFieldDataLink::setFieldName(const QString &name)
{
    fieldName_ = name;
    emit dataChanged();
    emit stateChanged();
}

bool TFieldDataLink::active() const
{
    TOracleDataSet *ds = dataSet();
    if (!ds || !dataSource_->enabled() || ds->fieldIndex(fieldName_) < 0)
        return false;
    return ds->state() == dsQBE || (ds->isActive() && ds->currentRow() >= 0);
}

bool TFieldDataLink::canModify() const
{
    TOracleDataSet *ds = dataSet();
    if (!active())
        return false;
    if (ds->state() == dsQBE || ds->isEditing())
        return true;
    return ds->canModify() && dataSource_->autoEdit();
}

QVariant TFieldDataLink::value() const
{
    return active() ? dataSet()->fieldValue(fieldName_) : QVariant();
}

QString TFieldDataLink::text() const
{
    return active() ? dataSet()->fieldText(fieldName_) : QString();
}

bool TFieldDataLink::write(const QVariant &value)
{
    if (!active())
        return false;
    try {
        writing_ = true;
        if (!dataSource_->edit()) {
            writing_ = false;
            return false;
        }
        dataSet()->setFieldValue(fieldName_, value);
        writing_ = false;
        return true;
    } catch (const EOracleError &) {
        writing_ = false;
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent) : TDBControl(parent)
{
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBEdit::load);
    connect(&link_, &TFieldDataLink::stateChanged, this, [this] {
        setReadOnly(!link_.canModify());
        setEnabled(link_.active());
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!loading_ && !link_.write(t))
            load();
    });
    load();
}

void TDBEdit::load()
{
    loading_ = true;
    setText(link_.text());
    setReadOnly(!link_.canModify());
    setEnabled(link_.active());
    loading_ = false;
}

TDBMemo::TDBMemo(QWidget *parent) : TDBControl(parent)
{
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBMemo::load);
    connect(&link_, &TFieldDataLink::stateChanged, this, [this] { setReadOnly(!link_.canModify()); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_ && !link_.write(toPlainText()))
            load();
    });
    load();
}

void TDBMemo::load()
{
    loading_ = true;
    const QString t = link_.text();
    if (t != toPlainText())
        setPlainText(t);
    setReadOnly(!link_.canModify());
    loading_ = false;
}

TDBText::TDBText(QWidget *parent) : TDBControl(parent)
{
    connect(&link_, &TFieldDataLink::dataChanged, this, [this] { setText(link_.text()); });
}

TDBImage::TDBImage(QWidget *parent) : TDBControl(parent)
{
    setAlignment(Qt::AlignCenter);
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBImage::load);
}

void TDBImage::load()
{
    const QImage img = QImage::fromData(link_.value().toByteArray());
    if (img.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(img));
}

bool TDBImage::loadPicture(const QByteArray &bytes)
{
    const bool ok = link_.write(bytes);
    load();
    return ok;
}

bool TDBImage::hasPicture() const
{
    return !pixmap().isNull();
}

TDBComboBox::TDBComboBox(QWidget *parent) : TDBControl(parent)
{
    setEditable(true);
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBComboBox::load);
    connect(&link_, &TFieldDataLink::stateChanged, this, [this] { setEnabled(link_.active() && link_.canModify()); });
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!loading_ && !link_.write(t))
            load();
    });
    load();
}

void TDBComboBox::load()
{
    loading_ = true;
    setCurrentText(link_.text());
    setEnabled(link_.active() && link_.canModify());
    loading_ = false;
}

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : TDBControl(parent)
{
    setEditable(false);
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBLookupComboBox::load);
    connect(&link_, &TFieldDataLink::stateChanged, this, [this] { setEnabled(link_.active() && link_.canModify()); });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!loading_ && i >= 0 && !link_.write(itemData(i)))
            load();
    });
}

void TDBLookupComboBox::setListSource(TDataSource *source)
{
    if (listSource_)
        disconnect(listSource_, nullptr, this, nullptr);
    listSource_ = source;
    if (source)
        connect(source, &TDataSource::dataSetChanged, this, &TDBLookupComboBox::reloadList);
    reloadList();
}

void TDBLookupComboBox::setKeyField(const QString &f)
{
    keyField_ = f;
    reloadList();
}

void TDBLookupComboBox::setListField(const QString &f)
{
    listField_ = f;
    reloadList();
}

void TDBLookupComboBox::reloadList()
{
    loading_ = true;
    clear();
    TOracleDataSet *ds = listSource_ ? listSource_->dataSet() : nullptr;
    if (ds && ds->isActive()) {
        const int key = ds->fieldIndex(keyField_);
        const int shown = ds->fieldIndex(listField_.isEmpty() ? keyField_ : listField_);
        if (key >= 0 && shown >= 0) {
            while (ds->canFetchMore())
                ds->fetchMore();
            for (int r = 0; r < ds->recordCount(); ++r)
                addItem(ds->text(r, shown), ds->text(r, key));
        }
    }
    loading_ = false;
    load();
}

void TDBLookupComboBox::load()
{
    loading_ = true;
    setCurrentIndex(findData(link_.text()));
    setEnabled(link_.active() && link_.canModify());
    loading_ = false;
}

QVariant TDBLookupComboBox::keyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}
