// The data page, the reference-script page and the saved selections of the table structure
// browser.
#include "devtools/tabStru.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "devtools/resultCommit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The cell memo grows by this much while it has the focus.
constexpr int kMemoGrowth = 140;
// Height of the memo without the focus, and the fallback when no earlier height was remembered.
constexpr int kMemoHeight = 89;
constexpr int kDataReadBuffer = 50;

QTreeWidgetItem *selectionNode(QTreeWidget *tree, const TSavedSelection &s)
{
    // The shape of a node is fixed: the top item carries the selection's text, child 0 the columns
    // and child 1 the filter. Other methods reach the children by these positions, so both are
    // created even when empty.
    auto *top = new QTreeWidgetItem(tree, {s.text()});
    new QTreeWidgetItem(top, {s.columns});
    new QTreeWidgetItem(top, {s.filter});
    return top;
}

} // namespace

QWidget *TfmTableStru::buildDataPage()
{
    tabData = new QWidget(pcTable);
    auto *l = new QVBoxLayout(tabData);
    auto *bar = new QHBoxLayout;
    edFilter = new QLineEdit(tabData);
    btWhere = new QPushButton(QStringLiteral("..."), tabData);
    OracleNavigator1 = new TDBNavigator(tabData);
    btCommit = new QPushButton(tabData);
    btCommit->setObjectName(QStringLiteral("btCommit"));
    btRollback = new QPushButton(tabData);
    btRollback->setObjectName(QStringLiteral("btRollback"));
    bar->addWidget(new QLabel(QStringLiteral("Filter:"), tabData));
    bar->addWidget(edFilter, 1);
    bar->addWidget(btWhere);
    bar->addWidget(OracleNavigator1);
    bar->addWidget(btCommit);
    bar->addWidget(btRollback);
    l->addLayout(bar);
    // The data set works on the main window's session, so a commit or rollback here covers
    // whatever else is open on that session.
    quData = new TOracleDataSet(main_->osOracle, this);
    quData->setReadBuffer(kDataReadBuffer);
    dsData = new TDataSource(quData, this);
    dbgData = new TThemedDBGrid(tabData);
    dbgData->setDataSource(dsData);
    OracleNavigator1->setDataSource(dsData);
    OracleNavigator1->setVisibleButtons(
        {nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbEnterQBE, nbExecuteQBE, nbRefresh});
    dbCelMemo = new TDBMemo(tabData);
    dbCelMemo->setDataSource(dsData);
    dbCelMemo->setFixedHeight(kMemoHeight);
    dbCelMemo->hide();
    // Both filters are needed: focus changes arrive at the memo itself, double clicks at its
    // viewport.
    dbCelMemo->installEventFilter(this);
    dbCelMemo->viewport()->installEventFilter(this);
    l->addWidget(dbgData, 1);
    l->addWidget(dbCelMemo);
    connect(dbgData, &TDBGrid::titleClick, this, &TfmTableStru::dbgDataTitleClick);
    connect(dbgData, &TDBGrid::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    connect(btCommit, &QPushButton::clicked, this, &TfmTableStru::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmTableStru::btRollbackClick);
    // The first callback sets the buttons to the state it is given; the second works the state out
    // from the data set and the session.
    connectCommitButtons(this, OracleNavigator1, dsData, [this](bool on) { setCommitButtons(on); },
                         [this] { setCommitButtons(resultWorkOpen(*quData, *main_->osOracle)); });
    // The enabled state of btCommit is also the page's record of uncommitted work, which
    // openWork() reads, so it has to start off.
    setCommitButtons(false);
    edFilter->installEventFilter(this);
    return tabData;
}

QWidget *TfmTableStru::buildEnDisPage()
{
    tabEnDis = new QWidget(pcTable);
    auto *l = new QGridLayout(tabEnDis);
    cbDrop = new QCheckBox(tabEnDis);
    btPrepare = new QPushButton(tabEnDis);
    btDisable = new QPushButton(tabEnDis);
    btEnable = new QPushButton(tabEnDis);
    // Disable is released by btPrepareClick(), Enable by a successful run of the disabling script.
    btDisable->setEnabled(false);
    btEnable->setEnabled(false);
    meBrisi = new QPlainTextEdit(tabEnDis);
    meNazaj = new QPlainTextEdit(tabEnDis);
    for (QPlainTextEdit *m : {meBrisi, meNazaj})
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(cbDrop, 0, 0);
    l->addWidget(btPrepare, 0, 1);
    l->addWidget(btDisable, 0, 2);
    l->addWidget(btEnable, 0, 3);
    // The empty fifth column takes the spare width and keeps the controls at the left; both texts
    // span all five columns.
    l->setColumnStretch(4, 1);
    l->addWidget(meBrisi, 1, 0, 1, 5);
    l->addWidget(meNazaj, 2, 0, 1, 5);
    return tabEnDis;
}

// ---- Data page ---------------------------------------------------------------------------------

void TfmTableStru::loadDataPage()
{
    if (currTableName.isEmpty())
        return;
    btStru->setDefault(false);
    btWhere->setDefault(false);
    cache_.insert(tabData, cacheKey());
    // The columns page comes first: markedColumns() reads its grid for the statement, and
    // btWhereClick() reads the column types there.
    loadPage(TabColumns);
    QString statement;
    try {
        statement = TTableData::dataStatement(markedColumns(), currOwner, currTableName, stru.link());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    // An unchanged statement keeps the rows already shown. This also ends the retry of
    // btWhereClick(), which calls back here: once its marks no longer change the statement,
    // nothing is opened again.
    if (statement == dataStatement_)
        return;
    // Stored before the call, because btWhereClick() does nothing while it is empty and openData()
    // builds the query from it.
    dataStatement_ = statement;
    btWhereClick();
    dbgData->setFocus();
}

bool TfmTableStru::openData()
{
    // The filter starts on a line of its own. The error line and position refer to this joined
    // text, which is why the message shows it whole.
    const QString sql = dataStatement_ + u'\n' + TTableData::appliedFilter(edFilter->text());
    // The old result is closed first, so after a failed open the data set is not left showing rows
    // of the previous query.
    quData->close();
    quData->setSql(sql);
    try {
        quData->open();
        return true;
    } catch (const EOracleError &e) {
        ShowMessageDialog(QStringLiteral("SQL :\n") + sql + QStringLiteral("\n\n") + e.message() +
                              QStringLiteral("\nLine : ") + QString::number(quData->errorLine()) +
                              QStringLiteral("  Pos:") + QString::number(quData->errorPosition()),
                          mtError, mbOK);
        return false;
    }
}

void TfmTableStru::btWhereClick()
{
    if (dataStatement_.isEmpty())
        return;
    // Text inside literals keeps its case, so the values compared with stay as typed.
    edFilter->setText(TTableData::upperOutsideLiterals(edFilter->text()));
    bool largeObjects = false;
    // One column of a large object type is enough to allow the second attempt below.
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        largeObjects = largeObjects || TTableData::largeObjectType(sgColumns->item(r, 2)->text());
    const bool opened = openData();
    // The filter is stored in the selection even when the query failed, so the typed text is not
    // lost.
    storeInSelection(1, edFilter->text());
    if (opened || !largeObjects)
        return;
    // The failed query may be due to a large object column, so the other columns are marked and
    // the page is loaded with a statement built from the marks. With ID, NAME and a large object
    // column PHOTO, ID and NAME get a "+"; marks already set stay.
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        if (!TTableData::largeObjectType(sgColumns->item(r, 2)->text()))
            sgColumns->item(r, 0)->setText(QStringLiteral("+"));
    loadDataPage();
}

void TfmTableStru::edFilterEnter()
{
    // Only an empty edit gets the prefix; an existing filter is left as it is.
    if (edFilter->text().isEmpty())
        edFilter->setText(QStringLiteral("WHERE "));
    btWhere->setDefault(true);
}

void TfmTableStru::dbgDataTitleClick(int column)
{
    // A title click has three outcomes, tried in order: it hides an open memo, puts the column
    // name into the filter, or opens the memo on that column. isHidden() asks for the memo's own
    // state, regardless of whether the page around it is visible.
    if (!dbCelMemo->isHidden()) {
        dbCelMemo->hide();
        return;
    }
    const QString name = quData->fieldName(column);
    if (name.isEmpty())
        return;
    // No value means that the filter does not take the name, and the click goes on to the memo.
    if (const std::optional<QString> filter = TTableData::titleClickFilter(edFilter->text(), name)) {
        edFilter->setText(*filter);
        return;
    }
    dbCelMemo->setDataField(name);
    dbCelMemo->show();
}

void TfmTableStru::dbCelMemoDblClick()
{
    dbCelMemo->hide();
    dbCelMemo->setDataField(QString());
}

void TfmTableStru::dbCelMemoEnter()
{
    // The height is remembered on entry so that leaving can restore it: 89 grows to 229 and
    // returns to 89.
    memoHeight_ = dbCelMemo->height();
    dbCelMemo->setFixedHeight(memoHeight_ + kMemoGrowth);
}

void TfmTableStru::dbCelMemoExit() { dbCelMemo->setFixedHeight(memoHeight_ > 0 ? memoHeight_ : kMemoHeight); }

void TfmTableStru::setCommitButtons(bool enabled)
{
    btCommit->setEnabled(enabled);
    btRollback->setEnabled(enabled);
}

bool TfmTableStru::openWork() const
{
    // Three stages of work count: changes the buttons already signal, a row still being edited,
    // and updates not yet sent.
    return btCommit->isEnabled() || quData->isEditing() || quData->updatesPending();
}

bool TfmTableStru::btCommitClick()
{
    try {
        // A row still being edited is posted first, or the commit would not include it. If either
        // step throws, the buttons stay enabled and the work still counts as open.
        if (quData->isEditing())
            quData->post();
        main_->osOracle->commit();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    setCommitButtons(false);
    return true;
}

void TfmTableStru::btRollbackClick()
{
    // The edit is dropped before the session is rolled back, so the half-typed row is not left
    // waiting to be posted.
    if (quData->isEditing())
        quData->cancel();
    try {
        main_->osOracle->rollback();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(false);
    // The grid shows the rows as they are again, not the edits just undone.
    if (quData->isActive())
        openData();
}

bool TfmTableStru::queryClose()
{
    if (!openWork())
        return true;
    switch (ShowMessageDialog(nizCommitQuestion, mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
        // The window closes only if the commit succeeded; after an error it stays open with the
        // work still pending.
        return btCommitClick();
    case mrNo:
        btRollbackClick();
        return true;
    default:
        return false;
    }
}

// ---- Reference scripts -------------------------------------------------------------------------

void TfmTableStru::btPrepareClick()
{
    // Both texts are emptied before the attempt, so a failed preparation does not leave the
    // scripts of an earlier table on view.
    meBrisi->clear();
    meNazaj->clear();
    TReferenceScripts scripts;
    try {
        scripts = tableData.prepareScripts(cbUser->currentText(), currTableName, cbDrop->isChecked());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    meBrisi->setPlainText(scripts.disable.join(u'\n'));
    meNazaj->setPlainText(scripts.restore.join(u'\n'));
    btDisable->setEnabled(true);
    // Without foreign keys there is nothing to restore, so no file is written and scriptFile_
    // keeps its earlier value.
    if (scripts.keys == 0)
        return;
    scriptFile_ = TTableData::restoreFileName(win::localPath(main_->currCommentsFile), currTableName);
    try {
        // The file gets CRLF line ends and a closing one, while the edit above is filled with
        // plain line feeds.
        win::writeTextFile(scriptFile_, scripts.restore.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                           win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
        return;
    }
    ShowMessageDialog(nizBack + scriptFile_ + u'!', mtInformation, mbOK);
}

void TfmTableStru::runScript(QPushButton *button, const QString &script, bool disabling)
{
    // The script is the text standing in the edit at the time of the click, so changes typed there
    // are run too.
    const TScriptRun run = tableData.runScript(script);
    const bool ok = run.succeeded();
    ShowMessageDialog(button->text() + QStringLiteral("  ") +
                          (ok ? nizSucc : run.failures.join(QStringLiteral("\n\r\n\r"))),
                      ok ? mtInformation : mtError, mbOK);
    // After a failure the buttons keep their state, and the same script can be run again.
    if (!ok)
        return;
    // The buttons lead through a cycle. After disabling, only Enable is on, and Prepare is off so
    // that the restore script is not overwritten while it is needed. After enabling, only Prepare
    // is on, and a new run starts with fresh scripts.
    btEnable->setEnabled(disabling);
    btDisable->setEnabled(false);
    btPrepare->setEnabled(!disabling);
}

void TfmTableStru::btDisableClick() { runScript(btDisable, meBrisi->toPlainText(), true); }

void TfmTableStru::btEnableClick() { runScript(btEnable, meNazaj->toPlainText(), false); }

void TfmTableStru::cbDropClick()
{
    // Only the captions change here. Scripts already prepared stay as they are, since the box is
    // read again at the next Prepare.
    const bool drop = cbDrop->isChecked();
    btDisable->setText(drop ? nizDrop : nizDisable);
    btEnable->setText(drop ? nizCreate : nizEnable);
}

// ---- Saved selections --------------------------------------------------------------------------

void TfmTableStru::loadSelections()
{
    for (const TSavedSelection &s : savedselections::load(monitorini::workbenchPath()))
        selectionNode(tvSelected, s);
}

QList<TSavedSelection> TfmTableStru::selections() const
{
    QList<TSavedSelection> out;
    for (int i = 0; i < tvSelected->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *top = tvSelected->topLevelItem(i);
        // The top text is parsed back into table and owner; columns and filter come from the two
        // children that selectionNode() created.
        TSavedSelection s = TSavedSelection::fromText(top->text(0));
        s.columns = top->child(0)->text(0);
        s.filter = top->child(1)->text(0);
        out.append(s);
    }
    return out;
}

void TfmTableStru::spInsertClick()
{
    const int row = dbgTables->currentRow();
    if (row < 0)
        return;
    // The new selection starts without columns and filter. Being made the current item, it is the
    // one storeInSelection() fills later, when the column grid loses the focus or a filter is
    // applied.
    tvSelected->setCurrentItem(selectionNode(tvSelected, {dbgTables->item(row, 1)->text(), cbUser->currentText(), {}, {}}));
    paSelected->show();
}

void TfmTableStru::dbgKoloneDblClick(int row)
{
    if (row < 0)
        return;
    // Here the owner is that of the current table, not the one chosen in the user box.
    tvSelected->setCurrentItem(selectionNode(tvSelected, {dbgKolone->item(row, 1)->text(), currOwner, {}, {}}));
    paSelected->show();
}

void TfmTableStru::spDeleteClick()
{
    QTreeWidgetItem *item = tvSelected->currentItem();
    // Only whole selections can go: a top item without one of its children would break the access
    // by position. Deleting the item also takes it out of the tree.
    if (item && !item->parent())
        delete item;
}

QTreeWidgetItem *TfmTableStru::chosenSelection() const
{
    QTreeWidgetItem *item = tvSelected->currentItem();
    // A click on the columns or filter line still means the selection above it, so the walk goes
    // up to the top item; without a current item the result is null.
    while (item && item->parent())
        item = item->parent();
    return item;
}

void TfmTableStru::storeInSelection(int child, const QString &text)
{
    QTreeWidgetItem *chosen = chosenSelection();
    // The table must match, or the marks and filter of the table being browsed would overwrite a
    // selection saved for another one.
    if (chosen && TSavedSelection::fromText(chosen->text(0)).table == currTableName)
        chosen->child(child)->setText(0, text);
}

void TfmTableStru::tvSelectedClick(QTreeWidgetItem *item)
{
    if (!item || item->parent() || loading_)
        return;
    tvSelected->setCurrentItem(item);
    const TSavedSelection s = TSavedSelection::fromText(item->text(0));
    setCurrentTable(s.table);
    // Set after setCurrentTable() so that the saved owner has the last word; a selection without
    // an owner leaves currOwner as that call left it.
    if (!s.owner.isEmpty())
        currOwner = s.owner;
    edFilter->setText(item->child(1)->text(0));
    // The columns page loses its cache entry, so it has no record of a loaded table even when the
    // selection names the one already shown.
    cache_.remove(TabColumns);
    loadPage(TabColumns);
    // The columns are loaded before the visible page because the data page builds on them; the
    // test avoids loading the columns page twice.
    if (pcTable->currentWidget() != TabColumns)
        loadPage(pcTable->currentWidget());
}

void TfmTableStru::btSaveSelectedClick()
{
    try {
        // The whole tree is written, so selections added, changed or deleted in it reach the
        // settings file together.
        savedselections::save(monitorini::workbenchPath(), selections());
    } catch (const win::FileError &e) {
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
    }
}
