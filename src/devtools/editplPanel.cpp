// The PL/SQL editor's tools panel: table structures with column insertion, text templates
// of the tool schema, and a second file to copy code from; and the editor's macro menu.
#include "devtools/editpl.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Macros.h"
#include "shell/Main.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The x position the window moves to while the tools panel is open.
constexpr int kToolsLeft = 70;
// The number of characters of a template's text that are kept when it is saved.
constexpr int kTemplateLength = 200;

// The button comes without a caption; most captions are set in setToolsTexts, so that they follow
// the language.
QPushButton *button(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

// A grid for display only: it starts without rows, selects whole rows and cannot be edited in
// place. The callers set the selection mode and the header texts.
QTableWidget *grid(QWidget *parent, const QString &name, int columns)
{
    auto *g = new QTableWidget(0, columns, parent);
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// ---- Layout ------------------------------------------------------------------------------------

QWidget *TfmEditPL::buildToolsPanel()
{
    paPLUtil = new QWidget(this);
    paPLUtil->setObjectName(QStringLiteral("paPLUtil"));
    auto *column = new QVBoxLayout(paPLUtil);
    column->setContentsMargins(2, 0, 0, 0);
    auto *pages = new QHBoxLayout;
    spUtilStructure = button(paPLUtil, QStringLiteral("spUtilStructure"));
    spUtilTemplate = button(paPLUtil, QStringLiteral("spUtilTemplate"));
    spUtilFile = button(paPLUtil, QStringLiteral("spUtilFile"));
    spUtilBack = button(paPLUtil, QStringLiteral("spUtilBack"));
    for (QPushButton *b : {spUtilStructure, spUtilTemplate, spUtilFile, spUtilBack})
        pages->addWidget(b);
    column->addLayout(pages);
    pcUtil = new QStackedWidget(paPLUtil);
    pcUtil->setObjectName(QStringLiteral("pcUtil"));
    pcUtil->addWidget(buildStructurePage());
    pcUtil->addWidget(buildTemplatePage());
    pcUtil->addWidget(buildFilePage());
    column->addWidget(pcUtil, 1);
    // Pages are switched by widget, not by index, so the order in which they were added to the
    // stack does not matter here.
    connect(spUtilStructure, &QPushButton::clicked, this, [this] { pcUtil->setCurrentWidget(tabUtilTable); });
    connect(spUtilTemplate, &QPushButton::clicked, this, [this] { pcUtil->setCurrentWidget(tabUtilTemplate); });
    connect(spUtilFile, &QPushButton::clicked, this, [this] { pcUtil->setCurrentWidget(TabUtilFile); });
    connect(spUtilBack, &QPushButton::clicked, this, &TfmEditPL::spUtilBackClick);
    // The panel starts hidden because spDataBaseClick does its work, including the loading of the
    // users, only when the panel is not visible.
    paPLUtil->hide();
    return paPLUtil;
}

QWidget *TfmEditPL::buildStructurePage()
{
    tabUtilTable = new QWidget(this);
    auto *column = new QVBoxLayout(tabUtilTable);
    auto *pick = new QHBoxLayout;
    laUsers = new QLabel(tabUtilTable);
    lcbUsers = new QComboBox(tabUtilTable);
    lcbUsers->setObjectName(QStringLiteral("lcbUsers"));
    laTables = new QLabel(tabUtilTable);
    lcbTables = new QComboBox(tabUtilTable);
    lcbTables->setObjectName(QStringLiteral("lcbTables"));
    pick->addWidget(laUsers);
    pick->addWidget(lcbUsers, 1);
    pick->addWidget(laTables);
    pick->addWidget(lcbTables, 2);
    column->addLayout(pick);
    sgColumns = grid(tabUtilTable, QStringLiteral("sgColumns"), 3);
    // Several rows may be selected at once, which spInsertClick turns into one column list.
    sgColumns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    column->addWidget(sgColumns, 1);
    auto *buttons = new QHBoxLayout;
    spInsert = button(tabUtilTable, QStringLiteral("spInsert"));
    btConstraints = button(tabUtilTable, QStringLiteral("btConstraints"));
    btRef = button(tabUtilTable, QStringLiteral("btRef"));
    // The two buttons work only if their windows are registered. This is asked once, while the
    // page is built, so a later registration does not enable them.
    btConstraints->setEnabled(windowregistry::isRegistered(QStringLiteral("TfmTableContent")));
    btRef->setEnabled(windowregistry::isRegistered(QStringLiteral("TfmRef")));
    for (QPushButton *b : {spInsert, btConstraints, btRef})
        buttons->addWidget(b);
    column->addLayout(buttons);
    // The activated signal comes only from a choice by the user, not from filling the box or
    // setting its index in code. That is why spDataBaseClick has to call lcbUsersExit itself.
    connect(lcbUsers, &QComboBox::activated, this, [this] { lcbUsersExit(); });
    connect(lcbTables, &QComboBox::activated, this, [this] { lcbTablesCloseUp(); });
    connect(spInsert, &QPushButton::clicked, this, &TfmEditPL::spInsertClick);
    connect(sgColumns, &QTableWidget::cellDoubleClicked, this, [this](int row) { sgColumnsDblClick(row); });
    connect(btConstraints, &QPushButton::clicked, this, [this] { openTableWindow(QStringLiteral("TfmTableContent")); });
    connect(btRef, &QPushButton::clicked, this, [this] { openTableWindow(QStringLiteral("TfmRef")); });
    return tabUtilTable;
}

QWidget *TfmEditPL::buildTemplatePage()
{
    tabUtilTemplate = new QWidget(this);
    auto *column = new QVBoxLayout(tabUtilTemplate);
    auto *code = new QHBoxLayout;
    laTemplate = new QLabel(tabUtilTemplate);
    edTemplate = new QLineEdit(tabUtilTemplate);
    edTemplate->setObjectName(QStringLiteral("edTemplate"));
    btFindTpl = button(tabUtilTemplate, QStringLiteral("btFindTpl"));
    btFindTpl->setText(QStringLiteral("?"));
    code->addWidget(laTemplate);
    code->addWidget(edTemplate, 1);
    code->addWidget(btFindTpl);
    column->addLayout(code);
    auto *desc = new QHBoxLayout;
    laDesc = new QLabel(tabUtilTemplate);
    edDesc = new QLineEdit(tabUtilTemplate);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    desc->addWidget(laDesc);
    desc->addWidget(edDesc, 1);
    column->addLayout(desc);
    dbgTemplate = grid(tabUtilTemplate, QStringLiteral("dbgTemplate"), 3);
    dbgTemplate->setSelectionMode(QAbstractItemView::SingleSelection);
    // The result grid appears with the first search and is hidden again when editing starts or
    // ends.
    dbgTemplate->hide();
    column->addWidget(dbgTemplate, 1);
    meTemplate = new QPlainTextEdit(tabUtilTemplate);
    meTemplate->setObjectName(QStringLiteral("meTemplate"));
    meTemplate->setReadOnly(true);
    // Mouse events of a scrolling editor arrive at its viewport, so the window's eventFilter is
    // installed there and not on the editor itself.
    meTemplate->viewport()->installEventFilter(this);
    column->addWidget(meTemplate, 1);
    auto *buttons = new QHBoxLayout;
    btNew = button(tabUtilTemplate, QStringLiteral("btNew"));
    btUpdate = button(tabUtilTemplate, QStringLiteral("btUpdate"));
    btSaveTemplate = button(tabUtilTemplate, QStringLiteral("btSaveTemplate"));
    btCancel = button(tabUtilTemplate, QStringLiteral("btCancel"));
    btCopy = button(tabUtilTemplate, QStringLiteral("btCopy"));
    // Saving is possible only between startTemplateEdit and endTemplateEdit.
    btSaveTemplate->setEnabled(false);
    for (QPushButton *b : {btNew, btUpdate, btSaveTemplate, btCancel, btCopy})
        buttons->addWidget(b);
    column->addLayout(buttons);
    connect(btFindTpl, &QPushButton::clicked, this, &TfmEditPL::btFindTplClick);
    // The signal also reports row -1 when no cell is current; showTemplate ignores rows outside
    // the list.
    connect(dbgTemplate, &QTableWidget::currentCellChanged, this, [this](int row) { showTemplate(row); });
    connect(btNew, &QPushButton::clicked, this, &TfmEditPL::btNewClick);
    connect(btUpdate, &QPushButton::clicked, this, &TfmEditPL::btUpdateClick);
    connect(btSaveTemplate, &QPushButton::clicked, this, &TfmEditPL::btSaveTemplateClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmEditPL::btCancelClick);
    connect(btCopy, &QPushButton::clicked, this, &TfmEditPL::btCopyClick);
    return tabUtilTemplate;
}

QWidget *TfmEditPL::buildFilePage()
{
    TabUtilFile = new QWidget(this);
    auto *column = new QVBoxLayout(TabUtilFile);
    meCompare = new widgets::TextEditor(TabUtilFile);
    meCompare->setObjectName(QStringLiteral("meCompare"));
    auto *bar = new widgets::TextEditorToolbar(meCompare, TabUtilFile);
    SpeedButton1 = new QToolButton(TabUtilFile);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    bar->addWidget(SpeedButton1);
    column->addWidget(bar);
    column->addWidget(meCompare, 1);
    sbCompare = new QStatusBar(TabUtilFile);
    sbCompare->setSizeGripEnabled(false);
    sbCompareFile = new QLabel(sbCompare);
    sbCompareLine = new QLabel(sbCompare);
    sbCompare->addWidget(sbCompareFile, 1);
    sbCompare->addWidget(sbCompareLine);
    column->addWidget(sbCompare);
    // As on the template page, the filter sits on the viewport, where the mouse events arrive.
    meCompare->viewport()->installEventFilter(this);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmEditPL::SpeedButton1Click);
    return TabUtilFile;
}

// Sets the captions in Slovenian or English. The panel, its three pages and the spDataBase button
// must exist before the call, as their pointers are used unchecked.
void TfmEditPL::setToolsTexts(bool slo)
{
    // The literals are decoded as UTF-8 because some Slovenian texts hold letters outside ASCII.
    auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    spDataBase->setText(t("Tools", "Orodja"));
    spUtilStructure->setText(t("Tables (structure)", "Tabele(strukture)"));
    spUtilTemplate->setText(t("Template", "Predefinirani teksti"));
    spUtilFile->setText(t("Open File", "Odpri datototeko"));
    spUtilBack->setText(t("Close tools", "Zapri orodja"));
    laUsers->setText(t("User:", "Upor.:"));
    laTables->setText(t("Table:", "Tabela:"));
    sgColumns->setHorizontalHeaderLabels({t("Column", "Stolpec"), t("Type", "Tip"), t("Length", "Dolžina")});
    spInsert->setText(t("Import", "Preberi"));
    btConstraints->setText(t("Table construct.", "Konstrainti"));
    btRef->setText(t("Table Ref.", "Reference"));
    laTemplate->setText(t("&Template", "&Predloga"));
    laDesc->setText(t("Description:", "Opis:"));
    dbgTemplate->setHorizontalHeaderLabels({QStringLiteral("TPL_SIFRA"), QStringLiteral("TPL_DESC"),
                                            QStringLiteral("TPL_CONT")});
    btNew->setText(t("&New", "&Nov"));
    btUpdate->setText(t("&Update", "&Popravi"));
    btSaveTemplate->setText(t("&Save", "&Shrani"));
    btCancel->setText(t("C&ancel", "p&Rekini"));
    btCopy->setText(t("&Copy", "&Kopiraj"));
    SpeedButton1->setText(t("Open", "Odpri"));
    nizTplPending = t("The template is kept only when the open transaction is committed.",
                      "Predloga bo shranjena šele, ko bo odprta transakcija potrjena.");
}

// ---- Opening and closing the panel ---------------------------------------------------------------

void TfmEditPL::spDataBaseClick()
{
    if (paPLUtil->isVisible())
        return;
    // The width before widening is remembered so that closing can restore it. With a window of 620
    // and a panel of 480 the window grows to 1100 and returns to 620. A second call while the
    // panel is open would store the widened size, hence the check above.
    SirinaAll = width();
    move(kToolsLeft, y());
    paPLUtil->setFixedWidth(SirinaLeft);
    paPLUtil->show();
    resize(SirinaAll + SirinaLeft, height());
    try {
        lcbUsers->clear();
        lcbUsers->addItems(TEditPLTools::users(main_->osOracle));
        // If the connected user is not in the list, findText gives -1, no owner is selected, and
        // the tables are then asked for with an empty name.
        lcbUsers->setCurrentIndex(lcbUsers->findText(main_->connUser));
    } catch (const EOracleError &e) {
        // The panel stays open after a failed query; only the listing of tables is skipped.
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    // The owner already in the box has its tables listed as if it had just been chosen.
    lcbUsersExit();
}

// Undoes spDataBaseClick: the panel's width is kept for the next opening, and the window returns
// to its stored left position and its width from before the opening. A width the user gave the
// window meanwhile is dropped, while the height stays.
void TfmEditPL::spUtilBackClick()
{
    if (!paPLUtil->isVisible())
        return;
    SirinaLeft = paPLUtil->width();
    paPLUtil->hide();
    move(pozicijaLeft, y());
    resize(SirinaAll, height());
    // Both boxes are emptied; the next opening queries the users and tables afresh.
    lcbUsers->clear();
    lcbTables->clear();
}

// ---- Structure page ----------------------------------------------------------------------------

void TfmEditPL::lcbUsersExit()
{
    // Tables and columns of the previous owner go first, so a failed query leaves empty lists and
    // not those of another user.
    lcbTables->clear();
    sgColumns->setRowCount(0);
    try {
        // Adding to an empty box makes its first item current without sending activated. A table
        // is thus shown as chosen, and openTableWindow can use it, while the column grid stays
        // empty until the user picks one.
        lcbTables->addItems(TEditPLTools::tables(main_->osOracle, lcbUsers->currentText()));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmEditPL::lcbTablesCloseUp()
{
    // Cleared before the query, so that after an error the grid does not show columns of another
    // table.
    sgColumns->setRowCount(0);
    QList<TPlColumn> columns;
    try {
        columns = TEditPLTools::columns(main_->osOracle, lcbUsers->currentText(), lcbTables->currentText());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    sgColumns->setRowCount(static_cast<int>(columns.size()));
    for (int r = 0; r < columns.size(); ++r) {
        // The grid takes ownership of the items and deletes them when the rows are removed.
        sgColumns->setItem(r, 0, new QTableWidgetItem(columns[r].name));
        sgColumns->setItem(r, 1, new QTableWidgetItem(columns[r].dataType));
        sgColumns->setItem(r, 2, new QTableWidgetItem(columns[r].length));
    }
}

// Collects the selected column names in grid order, not in the order they were clicked, and puts
// the list built from them at the caret of the main editor. The clipboard text is handed to
// columnList along with the names. Without a selection the editor is left untouched.
void TfmEditPL::spInsertClick()
{
    QStringList names;
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        if (sgColumns->item(r, 0) && sgColumns->item(r, 0)->isSelected())
            names << sgColumns->item(r, 0)->text();
    if (names.isEmpty())
        return;
    mePLSQL->insertAtCaret(TEditPLTools::columnList(names, getClipboard()));
    mePLSQL->setFocus();
}

// Inserts one column with the clipboard text in front and a comma behind: with "t." on the
// clipboard and the column NAME the editor receives "t.NAME,".
void TfmEditPL::sgColumnsDblClick(int row)
{
    if (!sgColumns->item(row, 0))
        return;
    mePLSQL->insertAtCaret(getClipboard() + sgColumns->item(row, 0)->text() + u',');
    mePLSQL->setFocus();
}

// The construct and references windows take the owner and table from properties set before
// they are shown (cUpor and cTabela, currUser and currTable).
void TfmEditPL::openTableWindow(const QString &className)
{
    if (lcbTables->currentText().isEmpty())
        return;
    // The pointer owns the window for the length of this call, so it is destroyed on return, also
    // when it is not a dialog and was never shown.
    std::unique_ptr<QWidget> w(windowregistry::create(className, main_));
    if (!w)
        return;
    // Both names are set on either window: setting a property the class does not declare only adds
    // a dynamic one, so the window's kind need not be known here.
    for (const char *name : {"cUpor", "currUser"})
        w->setProperty(name, lcbUsers->currentText());
    for (const char *name : {"cTabela", "currTable"})
        w->setProperty(name, lcbTables->currentText());
    if (auto *dialog = qobject_cast<QDialog *>(w.get())) {
        // Closing must not delete the dialog, since the pointer above does so; with the attribute
        // left on it could be deleted twice.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->exec();
    }
}

// ---- Template page -----------------------------------------------------------------------------

void TfmEditPL::btFindTplClick()
{
    try {
        // The list and the grid rows run in parallel, as showTemplate uses the row as index into
        // the list. When the query fails the assignment does not happen, and the earlier result
        // stays in both.
        templates_ = TEditPLTools::findTemplates(main_->osOracle, edTemplate->text());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    dbgTemplate->setRowCount(static_cast<int>(templates_.size()));
    for (int r = 0; r < templates_.size(); ++r) {
        dbgTemplate->setItem(r, 0, new QTableWidgetItem(templates_[r].sifra));
        dbgTemplate->setItem(r, 1, new QTableWidgetItem(templates_[r].desc));
        dbgTemplate->setItem(r, 2, new QTableWidgetItem(templates_[r].cont));
    }
    dbgTemplate->show();
    if (!templates_.isEmpty()) {
        dbgTemplate->setCurrentCell(0, 0);
        // Called directly as well, because setCurrentCell sends no signal if the first cell was
        // already current. After a second search the fields would otherwise keep the template
        // found before.
        showTemplate(0);
    }
}

// Copies the template of a grid row into the two fields and the text box, replacing what they
// held.
void TfmEditPL::showTemplate(int row)
{
    if (row < 0 || row >= templates_.size())
        return;
    edTemplate->setText(templates_[row].sifra);
    edDesc->setText(templates_[row].desc);
    meTemplate->setPlainText(templates_[row].cont);
}

// The common part of New and Update. The search is disabled and the grid hidden because both would
// overwrite the fields being edited. Which of the two is under way is recorded only in the enabled
// state of btNew and btUpdate, so the callers disable the other button.
void TfmEditPL::startTemplateEdit()
{
    btFindTpl->setEnabled(false);
    btSaveTemplate->setEnabled(true);
    meTemplate->setReadOnly(false);
    dbgTemplate->hide();
}

// Leaves btNew enabled, which btSaveTemplateClick reads as a new template. The text box is not
// cleared, so the text last shown serves as a start.
void TfmEditPL::btNewClick()
{
    edTemplate->clear();
    edDesc->clear();
    btUpdate->setEnabled(false);
    startTemplateEdit();
}

// Disabling btNew marks the edit as a change of an existing template. The fields keep their
// contents, the code included, which stays editable.
void TfmEditPL::btUpdateClick()
{
    btNew->setEnabled(false);
    startTemplateEdit();
}

// Back to viewing, after either kind of edit. It enables all three buttons again and so erases the
// record of new or update; btSaveTemplateClick must read that before calling this.
void TfmEditPL::endTemplateEdit()
{
    dbgTemplate->hide();
    btSaveTemplate->setEnabled(false);
    meTemplate->setReadOnly(true);
    for (QPushButton *b : {btNew, btUpdate, btFindTpl})
        b->setEnabled(true);
}

void TfmEditPL::btSaveTemplateClick()
{
    // The code is upper-cased and the text cut to its first 200 characters: of 250 typed, the last
    // 50 are not saved, though the text box still shows them.
    const TPlTemplate tpl{edTemplate->text().toUpper(), edDesc->text(), meTemplate->toPlainText().left(kTemplateLength)};
    try {
        // The last argument is true for a new template and false for an update. A false result is
        // no failure: the user is told that the template depends on the commit of the open
        // transaction, and editing ends as after a full save.
        if (!TEditPLTools::saveTemplate(main_->osOracle, tpl, btNew->isEnabled()))
            ShowMessageDialog(nizTplPending, mtInformation, mbOK);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        // After an error the edit goes on with the texts and the button states intact, so the user
        // can correct and save again.
        return;
    }
    endTemplateEdit();
}

// Ends the edit and empties the code and description. The text box keeps its contents, now
// read-only again.
void TfmEditPL::btCancelClick()
{
    endTemplateEdit();
    edTemplate->clear();
    edDesc->clear();
}

void TfmEditPL::btCopyClick()
{
    // Takes the text from the box and not from the found list, so unsaved changes are inserted
    // too. It passes through the same two preparing steps as a macro in macroClick.
    mePLSQL->insertAtCaret(insertableTemplate(prepareInsertTemplate(main_->macros, true, meTemplate->toPlainText())));
    mePLSQL->setFocus();
}

// ---- File page ---------------------------------------------------------------------------------

void TfmEditPL::SpeedButton1Click()
{
    QString fileName;
    // On the offscreen platform nobody could answer the dialog, so the name stays empty there. A
    // cancelled dialog gives an empty name as well, and in both cases loadCompareFile clears the
    // page.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        fileName = QFileDialog::getOpenFileName(this, {}, win::localPath(main_->TmpCurrentEditInitDir),
                                                QStringLiteral("SQL FILES (*.sql)"));
    loadCompareFile(fileName);
}

// The text and the file name are cleared before anything is read, so the page never shows a name
// with the text of another file. True is returned only when a file was loaded; an empty name and a
// failed read both leave the page empty and give false.
bool TfmEditPL::loadCompareFile(const QString &fileName)
{
    meCompare->clear();
    sbCompareFile->setText(nizFile);
    if (fileName.isEmpty())
        return false;
    try {
        meCompare->setPlainText(win::readTextFile(fileName).text);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    sbCompareFile->setText(nizFile + u' ' + fileName);
    return true;
}

// ---- Macros ------------------------------------------------------------------------------------

void TfmEditPL::buildMacroMenu()
{
    pmMacros = new QMenu(this);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    // The menu's actions must stand in the order of the macros, because macroClick finds the macro
    // by the action's position.
    preberiMacroTipke(main_->macros, this, pmMacros, [this](QAction *item) { macroClick(item); });
    // This policy makes the editor send a signal in place of opening its own context menu. With an
    // empty macro menu a right click therefore opens nothing.
    mePLSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mePLSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!pmMacros->actions().isEmpty())
            pmMacros->popup(mePLSQL->mapToGlobal(at));
    });
}

// Inserts the macro whose number equals the action's place in the menu: the third action has index
// 2 and takes stMacro[2]. An action not in the menu gives -1, and it is ignored, as is a place
// beyond the number of macros. Unlike a template, the macro text goes through brezNL first.
void TfmEditPL::macroClick(QAction *item)
{
    const int n = static_cast<int>(pmMacros->actions().indexOf(item));
    if (n < 0 || n >= main_->macros.nrMacros())
        return;
    mePLSQL->insertAtCaret(
        insertableTemplate(prepareInsertTemplate(main_->macros, true, brezNL(main_->macros.stMacro[n]))));
}
