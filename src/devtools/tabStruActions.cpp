// The column marks and the pop-up actions of the table structure browser's pages.
#include "devtools/tabStru.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBControls.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace {


} // namespace

// ---- Column marks ------------------------------------------------------------------------------

void TfmTableStru::sgColumnsClick(int row, int column)
{
    // Reads and clears the note in one step, so a key press affects one call only: after a key
    // other than space the next call leaves the mark alone, and the one after that toggles again.
    const QString how = statTastGrCol;
    statTastGrCol.clear();
    // A cell that was never filled has no item, so the null test must come before the mark is
    // read.
    if (column != 0 || row < 0 || how == u"NE" || !sgColumns->item(row, 0))
        return;
    QTableWidgetItem *mark = sgColumns->item(row, 0);
    // Whatever is not "+" counts as unmarked, so an empty cell and a blank one both become "+".
    mark->setText(mark->text() == u"+" ? QStringLiteral(" ") : QStringLiteral("+"));
}

void TfmTableStru::sgColumnsKeyDown(int key)
{
    // Must be set before the call below, which reads it: "SPACE" passes the test there and "NE"
    // would block the toggle. Without a current row the row passed is -1 and nothing is marked.
    statTastGrCol = key == Qt::Key_Space ? QStringLiteral("SPACE") : QStringLiteral("NE");
    if (key == Qt::Key_Space)
        sgColumnsClick(sgColumns->currentRow(), 0);
}

QStringList TfmTableStru::markedColumns() const
{
    // The names follow the row order of the grid, not the order of marking; with no marks the list
    // is empty.
    QStringList names;
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        if (cellText(sgColumns, r, 0) == u"+")
            names << cellText(sgColumns, r, 1);
    return names;
}

// Child 0 of a selection holds the columns; marks on ID and NAME are stored as "ID,NAME".
void TfmTableStru::sgColumnsExit() { storeInSelection(0, markedColumns().join(u',')); }

bool TfmTableStru::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the key before the grid does, so it is noted before an arrow key moves the
    // current row. No branch swallows its event; the base class decides at the end.
    if (watched == sgColumns && event->type() == QEvent::KeyPress)
        sgColumnsKeyDown(static_cast<QKeyEvent *>(event)->key());
    if (watched == sgColumns && event->type() == QEvent::FocusOut)
        sgColumnsExit();
    if (watched == edTabela && event->type() == QEvent::FocusIn)
        edTabelaEnter();
    if (watched == edFilter && event->type() == QEvent::FocusIn)
        edFilterEnter();
    if (watched == edFilter && event->type() == QEvent::FocusOut)
        btWhere->setDefault(false);
    if (watched == dbCelMemo && event->type() == QEvent::FocusIn)
        dbCelMemoEnter();
    if (watched == dbCelMemo && event->type() == QEvent::FocusOut)
        dbCelMemoExit();
    // Mouse events of a scrolling text widget arrive at its viewport, not at the widget. The null
    // test is needed because viewport() is called on the memo, while the other branches merely
    // compare pointers.
    if (dbCelMemo && watched == dbCelMemo->viewport() && event->type() == QEvent::MouseButtonDblClick)
        dbCelMemoDblClick();
    return TToolWindow::eventFilter(watched, event);
}

// ---- Pop-up actions ----------------------------------------------------------------------------

bool TfmTableStru::execDyn(const QString &sql)
{
    const QString error = stru.execDyn(sql);
    if (error.isEmpty())
        return true;
    ShowMessageDialog(error, mtError, mbOK);
    return false;
}

QString TfmTableStru::enDisCaption(int row) const
{
    // Anything but "ENABLED" offers Enable, a missing cell included.
    return cellText(sgConstraint, row, 3) == u"ENABLED" ? QStringLiteral("Disable") : QStringLiteral("Enable");
}

void TfmTableStru::showPopup(QTableWidget *grid, const QPoint &pos)
{
    // A point below the last row gives -1, and no menu appears.
    const int row = grid->rowAt(pos.y());
    if (row < 0)
        return;
    QMenu menu(this);
    if (grid == sgConstraint) {
        // The actions copy the row, so they work on the row that was clicked and not on the grid's
        // current one.
        menu.addAction(QStringLiteral("Drop"), this, [this, row] { pmDeleteClick(row); });
        menu.addAction(enDisCaption(row), this, [this, row] { pmEnDisClick(row); });
    } else if (grid == sgIndex) {
        menu.addAction(QStringLiteral("Drop"), this, [this, row] { pmDropClick(row); });
    } else {
        menu.addAction(QStringLiteral("Disable"), this, [this, row] { mmDisableTriggerClick(row); });
        menu.addAction(QStringLiteral("Enable"), this, [this, row] { mmEnableTriggerClick(row); });
    }
    menu.exec(grid->viewport()->mapToGlobal(pos));
}

bool TfmTableStru::runDdl(const std::function<QString()> &statement)
{
    // The statement comes as a function so that it is built inside the try: an EOracleError thrown
    // while building is shown just like one from the run.
    try {
        return execDyn(statement());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
}

void TfmTableStru::pmEnDisClick(int row)
{
    // Taken once, before the statement runs, because it serves twice. For an ENABLED row it is
    // "Disable": the statement gets "disable", the cell then becomes DISABLED, and the next pop-up
    // offers Enable.
    const QString caption = enDisCaption(row);
    if (runDdl([&] {
            return TTableStructure::constraintStatement(currOwner, currTableName, caption.toLower(),
                                                        cellText(sgConstraint, row, 0));
        }))
        sgConstraint->item(row, 3)->setText(caption == u"Disable" ? QStringLiteral("DISABLED")
                                                                   : QStringLiteral("ENABLED"));
}

void TfmTableStru::pmDeleteClick(int row)
{
    // A dropped constraint leaves the list, so the page is read again instead of one cell being
    // changed.
    if (runDdl([&] {
            return TTableStructure::constraintStatement(currOwner, currTableName, QStringLiteral("drop"),
                                                        cellText(sgConstraint, row, 0));
        }))
        btRefreshClick();
}

void TfmTableStru::pmDropClick(int row)
{
    // The row also indexes indexes_, so grid and list must keep the same order. The owner comes
    // from the index entry, since an index may belong to another schema than its table.
    if (row >= 0 && row < indexes_.size() &&
        runDdl([&] { return TTableStructure::dropIndexStatement(indexes_[row].owner, indexes_[row].name); }))
        btRefreshClick();
}

void TfmTableStru::mmDisableTriggerClick(int row)
{
    // The row is looked up in triggers_, which must match the grid's order; a refresh follows only
    // when the statement succeeded.
    if (row >= 0 && row < triggers_.size() &&
        runDdl([&] { return TTableStructure::triggerStatement(currOwner, triggers_[row].name, false); }))
        btRefreshClick();
}

void TfmTableStru::mmEnableTriggerClick(int row)
{
    if (row >= 0 && row < triggers_.size() &&
        runDdl([&] { return TTableStructure::triggerStatement(currOwner, triggers_[row].name, true); }))
        btRefreshClick();
}

