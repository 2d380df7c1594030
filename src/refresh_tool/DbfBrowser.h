#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace xbase {
class DbfTable;
}

// The rows of an open DBF table as a grid: one column per field, values as text. An edit is
// written to the record as it is posted; records marked deleted stay, shown by a "*" in the row
// header.
class TDbfTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDbfTableModel(xbase::DbfTable &table, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Appends a blank record; returns its row.
    int appendRecord();
    void markDeleted(int row);
    // Reads the table again.
    void reload();

private:
    xbase::DbfTable &table_;
};

// "Pregled in popravljanje DBF-tabel": the grid of one DBF file opened exclusively, with the
// navigator (first, prior, next, last, insert, delete, edit, post, cancel, refresh) and "Izhod".
class TfmDBF : public QDialog {
    Q_OBJECT
public:
    // Opens the table (throws the xBase library's errors when it cannot).
    explicit TfmDBF(const QString &path, QWidget *parent = nullptr);
    ~TfmDBF() override;

    QTableView *dbgDBF = nullptr;
    QPushButton *btIzhod = nullptr;
    TDbfTableModel *model = nullptr;
    // The navigator's buttons by name: nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete,
    // nbEdit, nbPost, nbCancel, nbRefresh.
    QToolButton *navigatorButton(const QString &name) const;

private:
    void moveTo(int row);

    std::unique_ptr<xbase::DbfTable> table_;
};

// "Spremembe": a result or summary file (Windows-1250), read only.
class TfmResult : public QDialog {
    Q_OBJECT
public:
    // Loads the file; throws the platform's file error when it cannot be read.
    explicit TfmResult(const QString &path, QWidget *parent = nullptr);

    QPlainTextEdit *meResult = nullptr;
    QPushButton *btIzhod = nullptr;
};

// Shows the DBF browser on the file modally; a file that cannot be opened is told.
void ShowDbfBrowser(QWidget *parent, const QString &path);
