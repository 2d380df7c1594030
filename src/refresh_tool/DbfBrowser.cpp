/*
 * Shows DBF tables and text files in modal dialogs, and lets the user edit the DBF table in a
 * grid. The grid's model keeps no copy of the records: each request for a cell or row header moves
 * the open table to the record and reads it there, and each edit, append or deletion mark is
 * committed at once. The navigator buttons work on the grid's current row and go through moveTo()
 * or the model, so the view hears of changes by the model's signals. Errors from opening a table
 * or writing a cell end in a message dialog, with the text converted from UTF-8 to Windows-1250.
 */
#include "DbfBrowser.h"

#include "common/IDialogs.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "platform/xbase/DbfTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The table is borrowed, not owned: it has to stay open for as long as the view asks the model for
// data.
TDbfTableModel::TDbfTableModel(xbase::DbfTable &table, QObject *parent) : QAbstractTableModel(parent), table_(table) {}

int TDbfTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children, so only the invalid
    // root index reports rows.
    return parent.isValid() ? 0 : int(table_.recordCount());
}

int TDbfTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(table_.fields().size());
}

// Display and edit roles give the same text, so an editor opens with exactly what the cell showed.
QVariant TDbfTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The table has one current record shared by all methods, so each of them positions it before
    // use. Rows count from 0 and records from 1: row 0 is record 1.
    table_.goTo(index.row() + 1);
    return table_.text(index.column());
}

QVariant TDbfTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // value() returns a default field for a section out of range, so its name is read without an
    // index check.
    if (orientation == Qt::Horizontal)
        return table_.fields().value(section).name;
    table_.goTo(section + 1);
    // Row 2 is headed "3", or "*3" once that record is marked deleted.
    return table_.isDeleted() ? QStringLiteral("*%1").arg(section + 1) : QString::number(section + 1);
}

Qt::ItemFlags TDbfTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// Posts one cell: position, set the text, commit. On an exception the user gets the message and
// false is returned without dataChanged, so the view is not told of a new value.
bool TDbfTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        table_.goTo(index.row() + 1);
        table_.setText(index.column(), value.toString());
        table_.commit();
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

// The new row's index is the old row count: with 3 records the blank one becomes row 3, record 4.
// The view must be told by beginInsertRows() before the count grows.
int TDbfTableModel::appendRecord()
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    table_.append();
    table_.commit();
    endInsertRows();
    return row;
}

// The record keeps its place and the row count stays the same; only the row header gains its "*",
// so a header signal is enough.
void TDbfTableModel::markDeleted(int row)
{
    table_.goTo(row + 1);
    table_.markDeleted();
    table_.commit();
    emit headerDataChanged(Qt::Vertical, row, row);
}

// Nothing is cached here, so a bare reset is enough to make the view ask for every count and cell
// again. The view's current cell is lost with it.
void TDbfTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

// The table is opened in the initializer list, before any widget is made, so a failure to open
// leaves the constructor as an exception and no dialog appears.
TfmDBF::TfmDBF(const QString &path, QWidget *parent)
    : QDialog(parent), table_(std::make_unique<xbase::DbfTable>(path, xbase::OpenMode::Exclusive))
{
    setObjectName(QStringLiteral("fmDBF"));
    setWindowTitle(QStringLiteral("Pregled in popravljanje DBF-tabel"));
    resize(760, 480);
    auto *layout = new QVBoxLayout(this);
    dbgDBF = new QTableView(this);
    dbgDBF->setObjectName(QStringLiteral("dbgDBF"));
    model = new TDbfTableModel(*table_, this);
    dbgDBF->setModel(model);
    dbgDBF->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    dbgDBF->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgDBF->resizeColumnsToContents();
    layout->addWidget(dbgDBF);

    auto *bottom = new QHBoxLayout;
    auto *dbnDBF = new QWidget(this);
    dbnDBF->setObjectName(QStringLiteral("dbnDBF"));
    auto *navigator = new QHBoxLayout(dbnDBF);
    navigator->setContentsMargins(0, 0, 0, 0);
    // The names are the keys by which navigatorButton() finds the buttons, so the connections
    // further down depend on their spelling and on the buttons existing first.
    const struct {
        const char *name;
        const char *glyph;
        const char *hint;
    } buttons[] = {{"nbFirst", "|◀", "Prvi"},      {"nbPrior", "◀", "Prejšnji"},   {"nbNext", "▶", "Naslednji"},
                   {"nbLast", "▶|", "Zadnji"},     {"nbInsert", "+", "Vstavi"},    {"nbDelete", "−", "Briši"},
                   {"nbEdit", "▲", "Popravi"},     {"nbPost", "✓", "Shrani"},      {"nbCancel", "✗", "Prekliči"},
                   {"nbRefresh", "↻", "Osveži"}};
    for (const auto &b : buttons) {
        auto *button = new QToolButton(dbnDBF);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.glyph));
        button->setToolTip(QString::fromUtf8(b.hint));
        navigator->addWidget(button);
    }
    bottom->addWidget(dbnDBF);
    bottom->addStretch();
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    bottom->addWidget(btIzhod);
    layout->addLayout(bottom);
    connect(btIzhod, &QPushButton::clicked, this, &QDialog::accept);

    // Without a current cell the navigator acts as if on row 0.
    auto current = [this] { return dbgDBF->currentIndex().isValid() ? dbgDBF->currentIndex().row() : 0; };
    connect(navigatorButton(QStringLiteral("nbFirst")), &QToolButton::clicked, this, [this] { moveTo(0); });
    connect(navigatorButton(QStringLiteral("nbPrior")), &QToolButton::clicked, this, [this, current] { moveTo(current() - 1); });
    connect(navigatorButton(QStringLiteral("nbNext")), &QToolButton::clicked, this, [this, current] { moveTo(current() + 1); });
    connect(navigatorButton(QStringLiteral("nbLast")), &QToolButton::clicked, this, [this] { moveTo(model->rowCount() - 1); });
    connect(navigatorButton(QStringLiteral("nbInsert")), &QToolButton::clicked, this, [this] { moveTo(model->appendRecord()); });
    // Unlike the moves, deletion does not pass through moveTo(), so it needs its own check for an
    // empty table.
    connect(navigatorButton(QStringLiteral("nbDelete")), &QToolButton::clicked, this, [this, current] {
        if (model->rowCount() > 0)
            model->markDeleted(current());
    });
    connect(navigatorButton(QStringLiteral("nbEdit")), &QToolButton::clicked, this, [this] { dbgDBF->edit(dbgDBF->currentIndex()); });
    // A cell's edit is posted when it is committed; post and cancel end an edit in progress.
    connect(navigatorButton(QStringLiteral("nbPost")), &QToolButton::clicked, this, [this] { dbgDBF->setFocus(); });
    // The reset discards an open editor in the view, so text typed but not yet committed never
    // reaches setData().
    connect(navigatorButton(QStringLiteral("nbCancel")), &QToolButton::clicked, this, [this] { model->reload(); });
    connect(navigatorButton(QStringLiteral("nbRefresh")), &QToolButton::clicked, this, [this] { model->reload(); });
    if (model->rowCount() > 0)
        moveTo(0);
}

// Defined here because the header only forward-declares the table type, and destroying the
// unique_ptr needs the complete type.
TfmDBF::~TfmDBF() = default;

// Gives null for a name that no button carries.
QToolButton *TfmDBF::navigatorButton(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

void TfmDBF::moveTo(int row)
{
    // With no rows the upper bound of the clamp would be -1, below its lower bound, which
    // std::clamp does not allow.
    if (model->rowCount() == 0)
        return;
    const int column = dbgDBF->currentIndex().isValid() ? dbgDBF->currentIndex().column() : 0;
    // Stepping past either end stays on the end row: with 5 rows, 5 becomes 4 and -1 becomes 0.
    // The column is kept.
    dbgDBF->setCurrentIndex(model->index(std::clamp(row, 0, model->rowCount() - 1), column));
}

TfmResult::TfmResult(const QString &path, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmResult"));
    setWindowTitle(QStringLiteral("Spremembe"));
    resize(700, 500);
    auto *layout = new QVBoxLayout(this);
    meResult = new QPlainTextEdit(this);
    meResult->setObjectName(QStringLiteral("meResult"));
    meResult->setReadOnly(true);
    meResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    meResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Monospace"));
    // Lets Qt pick another typewriter font where the named family is not installed.
    fixed.setStyleHint(QFont::TypeWriter);
    meResult->setFont(fixed);
    meResult->setPlainText(win::readCp1250File(path));
    layout->addWidget(meResult);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    bottom->addWidget(btIzhod);
    layout->addLayout(bottom);
    connect(btIzhod, &QPushButton::clicked, this, &QDialog::accept);
}

// The dialog is local to the try block, so the table it owns is released before an error message
// is shown and when the dialog closes.
void ShowDbfBrowser(QWidget *parent, const QString &path)
{
    try {
        TfmDBF fmDBF(path, parent);
        fmDBF.exec();
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
    }
}
