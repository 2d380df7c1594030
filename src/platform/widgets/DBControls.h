#pragma once

#include "platform/widgets/DataSource.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

// The link of a data-aware control to one field of a data source's current row.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject *parent = nullptr);

    TDataSource *dataSource() const { return dataSource_; }
    void setDataSource(TDataSource *source);
    QString fieldName() const { return fieldName_; }
    void setFieldName(const QString &name);

    TOracleDataSet *dataSet() const { return dataSource_ ? dataSource_->dataSet() : nullptr; }
    // Open, with the field, on a row (or the QBE row).
    bool active() const;
    // The field can be changed now or after an automatic edit.
    bool canModify() const;
    QVariant value() const;
    QString text() const;
    // Writes the field, putting the dataset into edit state when the data source allows;
    // false (and nothing written) when it cannot.
    bool write(const QVariant &value);

signals:
    // The control shows the field's value again.
    void dataChanged();
    void stateChanged();

private:
    QPointer<TDataSource> dataSource_;
    QString fieldName_;
    bool writing_ = false;
};

// A widget shown on one field of a data source: what every data-aware control has.
template <class Widget>
class TDBControl : public Widget {
public:
    explicit TDBControl(QWidget *parent = nullptr) : Widget(parent) {}
    TFieldDataLink *dataLink() { return &link_; }
    void setDataSource(TDataSource *s) { link_.setDataSource(s); }
    void setDataField(const QString &f) { link_.setFieldName(f); }

protected:
    TFieldDataLink link_;
};

// Data-aware single-line edit.
class TDBEdit : public TDBControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

private:
    void load();
    bool loading_ = false;
};

// Data-aware memo.
class TDBMemo : public TDBControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

private:
    void load();
    bool loading_ = false;
};

// Data-aware label.
class TDBText : public TDBControl<QLabel> {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);

private:
};

// Data-aware picture of a binary field.
class TDBImage : public TDBControl<QLabel> {
    Q_OBJECT
public:
    explicit TDBImage(QWidget *parent = nullptr);
    // Puts the bytes of a picture file into the field; false when the dataset cannot change.
    bool loadPicture(const QByteArray &bytes);
    bool hasPicture() const;

private:
    void load();
};

// Data-aware combo box: a text field with a list of choices.
class TDBComboBox : public TDBControl<QComboBox> {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);

private:
    void load();
    bool loading_ = false;
};

// Data-aware lookup combo box: shows listField of the row of a second dataset whose keyField
// equals the field, and writes the key of the row chosen.
class TDBLookupComboBox : public TDBControl<QComboBox> {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    void setListSource(TDataSource *source);
    void setKeyField(const QString &f);
    void setListField(const QString &f);
    // Reads the list again from the list dataset.
    void reloadList();
    QVariant keyValue() const;

private:
    void load();
    QPointer<TDataSource> listSource_;
    QString keyField_;
    QString listField_;
    bool loading_ = false;
};
