// Dragging column names of the refresh window's column list onto its key list and its
// sequence field.
#include "admin/refresh.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>

namespace {

// This private format marks a drag that starts in sgSelCol. Dragged text or files lack it, so
// draggedRow answers -1 for them and the filter leaves them to the widget under the cursor.
const QString kColumnFormat = QStringLiteral("application/x-tavrelo-column");

void setListColour(QListWidget *list, Qt::GlobalColor colour)
{
    QPalette p = list->palette();
    p.setColor(QPalette::Base, colour);
    list->setPalette(p);
}

} // namespace

void TfmRefresh::setUpColumnDragging()
{
    lbUniqueDragOver(false);
    lbUnique->setAcceptDrops(true);
    // Item views get their mouse and drop events on the viewport, so the filter sits there for
    // both lists; edSeqField, a plain widget, gets them itself.
    lbUnique->viewport()->installEventFilter(this);
    edSeqField->setAcceptDrops(true);
    edSeqField->installEventFilter(this);
    sgSelCol->viewport()->installEventFilter(this);
}

QMimeData *TfmRefresh::columnDragData(int row)
{
    auto *data = new QMimeData;
    data->setData(kColumnFormat, QByteArray::number(row));
    return data;
}

int TfmRefresh::draggedRow(const QMimeData *data)
{
    if (!data || !data->hasFormat(kColumnFormat))
        return -1;
    bool ok = false;
    const int row = data->data(kColumnFormat).toInt(&ok);
    return ok ? row : -1;
}

void TfmRefresh::lbUniqueDragOver(bool over)
{
    setListColour(lbUnique, over ? Qt::white : Qt::lightGray);
}

void TfmRefresh::lbUniqueDragDrop(int row)
{
    // The same row number indexes sgSelCol and lbDestColType, so both lists must keep the same
    // column order. A row with ID in column 1 and NUMBER as its type adds "ID NUMBER"; a row
    // outside either list adds nothing.
    const QTableWidgetItem *name = sgSelCol->item(row, 1);
    const QListWidgetItem *type = lbDestColType->item(row);
    if (name && type)
        lbUnique->addItem(name->text() + u' ' + type->text());
    lbUniqueDragOver(false);
}

void TfmRefresh::edSeqFieldDragDrop(int row)
{
    if (const QTableWidgetItem *name = sgSelCol->item(row, 1))
        edSeqField->setText(name->text());
}

bool TfmRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (columnDragEvent(watched, event))
        return true;
    return TToolWindow::eventFilter(watched, event);
}

// The events of a column drag; true when the event was one of them and is handled.
bool TfmRefresh::columnDragEvent(QObject *watched, QEvent *event)
{
    const bool onKeys = watched == lbUnique->viewport();
    const bool onSequence = watched == edSeqField;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == sgSelCol->viewport()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex at = sgSelCol->indexAt(mouse->position().toPoint());
            // Only a left press on column 1 arms a drag; another press in the table resets
            // dragRow_ to -1. The event still goes on to the table, so clicking works as usual.
            dragRow_ = at.isValid() && at.column() == 1 && mouse->button() == Qt::LeftButton ? at.row() : -1;
            dragStart_ = mouse->position().toPoint();
        }
        return false;
    case QEvent::MouseMove:
        if (watched == sgSelCol->viewport() && dragRow_ >= 0) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Small movements count as part of a click. The distance is the sum of both axes: 3
            // right and 4 down is 7.
            if ((mouse->position().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance())
                return false;
            auto *drag = new QDrag(sgSelCol);
            drag->setMimeData(columnDragData(dragRow_));
            // Cleared before exec, which runs its own event loop until the drag ends, so that
            // later moves cannot start a second drag for this press.
            dragRow_ = -1;
            drag->exec(Qt::CopyAction);
            // The drag may end by a drop elsewhere or by Escape, so the silver colour is restored
            // here whatever the outcome.
            lbUniqueDragOver(false);
            return true;
        }
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // The enter and move events derive from QDropEvent, which makes this cast valid for both.
        // Without acceptance here Qt would not deliver the drop.
        if ((onKeys || onSequence) && draggedRow(static_cast<QDropEvent *>(event)->mimeData()) >= 0) {
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            if (onKeys)
                lbUniqueDragOver(true);
            return true;
        }
        return false;
    case QEvent::DragLeave:
        if (onKeys)
            lbUniqueDragOver(false);
        return false;
    case QEvent::Drop: {
        // Row 0 is a valid column, so only a negative row means a foreign drag, which is passed on
        // unhandled.
        const int row = (onKeys || onSequence) ? draggedRow(static_cast<QDropEvent *>(event)->mimeData()) : -1;
        if (row < 0)
            return false;
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        if (onKeys)
            lbUniqueDragDrop(row);
        else
            edSeqFieldDragDrop(row);
        return true;
    }
    default:
        return false;
    }
}
