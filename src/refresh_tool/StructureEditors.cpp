/*
 * Lets the user pick a table, edit its proposed structure in a grid, review the resulting text and
 * save it together with an empty DBF. The common editor owns the widgets, the grid conversion and
 * the saving, while the general and detail editors supply the proposal, composing and loading.
 * Choosing a table fills the grid, "Pripravi" turns the grid into review text and remembers the
 * DBF fields, and "Shrani" writes both. That order matters, since saving takes its fields from the
 * last "Pripravi". The chosen user is held apart from the combo box text and decides which tables
 * and columns are read.
 */
#include "StructureEditors.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/RfsSettings.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kMaxMasters = 3;
const QString kCrLf = QStringLiteral("\r\n");

void tell(const QString &text, TMsgDlgType kind = mtWarning)
{
    rfs::ShowMessageDialog(win::toCp1250(text), kind, mbOK);
}

QString plus(bool on)
{
    return on ? QStringLiteral("+") : QString();
}

// Drops only lines that are quite empty, such as the one after a final line break. Without this a
// trailing Enter in the key field would add an empty key to the KLJUC line.
QStringList nonEmptyLines(const QPlainTextEdit *memo)
{
    QStringList lines = memo->toPlainText().split(u'\n');
    lines.removeAll(QString());
    return lines;
}

// Returns the widget it names, so that creating, naming and assigning fit in one expression.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Letter case is ignored in the comparison. A missing field is told to the user here, so a caller
// that only wants the warning can ignore the result.
bool CheckMasterField(const QStringList &dbfFields, const QString &field)
{
    if (dbfFields.contains(field, Qt::CaseInsensitive))
        return true;
    tell(QStringLiteral("MASTER/DETAIL    polje ") + field + QStringLiteral(" NE OBSTAJA!"));
    return false;
}

// ---- The common editor ----

TStructureEditor::TStructureEditor(TRfsContext &ctx, bool detail, QWidget *parent)
    : QDialog(parent), ctx_(ctx), detail_(detail)
{
    // Sets up only the window and the two file choosers, which are replaceable function members.
    // The widgets come from buildPages, which each derived constructor calls once its own panel is
    // ready.
    setModal(true);
    resize(820, 600);
    chooseSaveFile = [this](const QString &folder, const QString &name) {
        const QString filter = detail_ ? QStringLiteral("Strukture Master/Detail (*.mst)") : QStringLiteral("Strukture (*.str)");
        QString path = QFileDialog::getSaveFileName(this, QString(), folder + name, filter);
        const QString extension = detail_ ? QStringLiteral(".mst") : QStringLiteral(".str");
        // A name typed without a suffix gets the editor's own, so "BTKA007PAR" becomes
        // "BTKA007PAR.str". A cancelled dialog must stay an empty path, since saveWithDbf takes
        // that as the sign to stop.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += extension;
        return path;
    };
    chooseOpenFile = [this](const QString &folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder,
                                            detail_ ? QStringLiteral("Strukture Master/Detail (*.mst)")
                                                    : QStringLiteral("Strukture (*.str)"));
    };
}

// Builds both pages and connects them; extra is the panel placed beside the table choice, or null
// for none. Must run before a derived constructor touches cbUpor, cbTabele or the grid.
void TStructureEditor::buildPages(QWidget *extra)
{
    pcPages = named(new QTabWidget, "pcPages");
    tabNastavi = named(new QWidget, "tabNastavi");
    tabPregled = named(new QWidget, "tabPregled");
    pcPages->addTab(tabNastavi, QStringLiteral("Kreiranje strukture"));
    pcPages->addTab(tabPregled, QStringLiteral("Pregled strukturne datoteke"));
    (new QVBoxLayout(this))->addWidget(pcPages);

    edStrFile = named(new QLineEdit, "edStrFile");
    spOpenFile = named(new QToolButton, "spOpenFile");
    spOpenFile->setText(QStringLiteral("..."));
    cbUpor = named(new QComboBox, "cbUpor");
    cbUpor->setEditable(true);
    cbTabele = named(new QComboBox, "cbTabele");
    cbTabele->setEditable(true);
    cbTabele->setMinimumWidth(200);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edStrFile);
    fileRow->addWidget(spOpenFile);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Strukturna datoteka:"), fileRow);
    form->addRow(QStringLiteral("Uporabnik:"), cbUpor);
    form->addRow(QStringLiteral("Tabela:"), cbTabele);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    if (extra)
        top->addWidget(extra, 1);

    sgCol = named(new QTableWidget(0, 9), "sgCol");
    sgCol->setHorizontalHeaderLabels({QStringLiteral("PR"), QStringLiteral("UPD"), QStringLiteral("Kolona"), QStringLiteral("Tip"),
                                      QStringLiteral("Dol"), QStringLiteral("Dec"), QStringLiteral("Null"),
                                      QStringLiteral("odv-kolona"), QStringLiteral("odv-tabela")});
    sgCol->verticalHeader()->setDefaultSectionSize(sgCol->fontMetrics().height() + 6);
    for (int c : {colPR, colUPD})
        sgCol->setColumnWidth(c, 40);
    sgCol->horizontalHeader()->setStretchLastSection(true);
    // The columns are hidden, not removed: rows() still reads them, and the hidden decimals decide
    // whether a NUMBER is written as INTEGER.
    if (detail_)
        for (int c : {colDec, colNull, colOdvKolona, colOdvTabela})
            sgCol->setColumnHidden(c, true);

    btPripravi = named(new QPushButton(QStringLiteral("Pripravi")), "btPripravi");
    btIzhod1 = named(new QPushButton(QStringLiteral("Izhod")), "btIzhod1");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btPripravi);
    buttons->addWidget(btIzhod1);
    auto *first = new QVBoxLayout(tabNastavi);
    first->addLayout(top);
    first->addWidget(sgCol, 1);
    first->addLayout(buttons);

    meStr = named(new QPlainTextEdit, "meStr");
    meStr->setLineWrapMode(QPlainTextEdit::NoWrap);
    btShrani = named(new QPushButton(QStringLiteral("Shrani")), "btShrani");
    btIzhod = named(new QPushButton(QStringLiteral("Izhod")), "btIzhod");
    auto *reviewButtons = new QHBoxLayout;
    reviewButtons->addStretch();
    reviewButtons->addWidget(btShrani);
    reviewButtons->addWidget(btIzhod);
    auto *second = new QVBoxLayout(tabPregled);
    second->addWidget(meStr, 1);
    second->addLayout(reviewButtons);

    // The users are loaded before the signals are connected, so filling the list starts no table
    // query. The text is then cleared because a combo box selects its first item by itself.
    TOracleQuery quUser(&ctx_.osOracle);
    quUser.setSql(QStringLiteral("select username from all_users\norder by userName"));
    for (quUser.execute(); !quUser.eof(); quUser.next())
        cbUpor->addItem(quUser.field(QStringLiteral("USERNAME")));
    cbUpor->setCurrentText(QString());

    connect(spOpenFile, &QToolButton::clicked, this, [this] { spOpenFileClick(); });
    // Typing and picking from the list arrive by different signals, and both have to set
    // chosenUser_ before listTables, which reads only that member.
    connect(cbUpor->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        cbUpor->setCurrentText(cbUpor->currentText().toUpper());
        chosenUser_ = cbUpor->currentText();
        listTables();
    });
    connect(cbUpor, &QComboBox::textActivated, this, [this](const QString &user) {
        chosenUser_ = user.toUpper();
        listTables();
    });
    // Fires for each change of the text, typed characters included, and for changes made by code.
    // Every time the grid is proposed anew and edits in it are lost, which is why listTables and
    // spOpenFileClick block this box's signals.
    connect(cbTabele, &QComboBox::currentTextChanged, this, [this] { FillColumnGrid(); });
    connect(cbTabele->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { cbTabele->setCurrentText(cbTabele->currentText().toUpper()); });
    connect(sgCol, &QTableWidget::cellClicked, this, [this](int row, int column) { gridClicked(row, column); });
    // Enter in a field presses no button: "Pripravi" and "Shrani" run only when pressed, and only
    // for a table of the chosen user.
    for (QPushButton *button : {btPripravi, btIzhod1, btShrani, btIzhod})
        button->setAutoDefault(false);
    connect(btPripravi, &QPushButton::clicked, this, [this] {
        if (tableChosen())
            Pripravi();
    });
    connect(btShrani, &QPushButton::clicked, this, [this] {
        if (tableChosen())
            Shrani();
    });
    connect(btIzhod, &QPushButton::clicked, this, &QDialog::reject);
    connect(btIzhod1, &QPushButton::clicked, this, &QDialog::reject);
    pcPages->setCurrentWidget(tabNastavi);
}

// Both combo boxes accept free text, so the pair is looked up in the database instead of in the
// lists. The check sits in the button handlers, so a direct call of Pripravi or Shrani does not
// pass through it.
bool TStructureEditor::tableChosen() const
{
    const QString user = cbUpor->currentText().trimmed().toUpper();
    if (user.isEmpty() || chosenTable().isEmpty()) {
        tell(QStringLiteral("Izberi uporabnika in tabelo"), mtWarning);
        return false;
    }
    TOracleQuery quTables(&ctx_.osOracle);
    quTables.setSql(QStringLiteral("select table_name from all_tables where owner=:upor and table_name=:tabela"));
    quTables.declareVariable(QStringLiteral("upor"), otString);
    quTables.declareVariable(QStringLiteral("tabela"), otString);
    quTables.setVariable(QStringLiteral("upor"), user);
    quTables.setVariable(QStringLiteral("tabela"), chosenTable());
    quTables.execute();
    if (quTables.eof()) {
        tell(QStringLiteral("Tabela ") + user + u'.' + chosenTable() + QStringLiteral(" ne obstaja"), mtWarning);
        return false;
    }
    return true;
}

QString TStructureEditor::chosenTable() const
{
    return cbTabele->currentText().trimmed().toUpper();
}

void TStructureEditor::listTables()
{
    // Leaving the field without a change also ends an edit, so the same user is not queried again.
    if (chosenUser_ == listedUser_)
        return;
    listedUser_ = chosenUser_;
    // Clearing, filling and restoring the text would each run FillColumnGrid. With the signals
    // blocked, the typed table name survives the new list and the grid stays as it was until the
    // table text changes.
    const QSignalBlocker block(cbTabele);
    const QString current = cbTabele->currentText();
    cbTabele->clear();
    TOracleQuery quTables(&ctx_.osOracle);
    quTables.setSql(QStringLiteral("select table_name from all_tables where owner=:upor\norder by table_name"));
    quTables.declareVariable(QStringLiteral("upor"), otString);
    quTables.setVariable(QStringLiteral("upor"), chosenUser_);
    for (quTables.execute(); !quTables.eof(); quTables.next())
        cbTabele->addItem(quTables.field(QStringLiteral("TABLE_NAME")));
    cbTabele->setCurrentText(current);
}

void TStructureEditor::gridClicked(int row, int column)
{
    if (column != colPR && column != colUPD)
        return;
    // The whole grid is read and written back, so texts typed into other cells are kept.
    QList<TStructureRow> all = rows();
    TStructureRow &r = all[row];
    if (column == colPR) {
        // An updated column must also be transferred. Clicking PR on a row with both marks clears
        // both, and clicking UPD on a row with none sets both; clearing UPD alone leaves PR set.
        r.transfer = !r.transfer;
        r.update = r.update && r.transfer;
    } else {
        r.update = !r.update;
        r.transfer = r.transfer || r.update;
    }
    setRows(all);
}

// The reverse of setRows: only an exact "+" counts as set, and a cell without an item reads as
// empty. The type is upper-cased because the composing compares it with names such as "NUMBER".
QList<TStructureRow> TStructureEditor::rows() const
{
    QList<TStructureRow> all;
    auto cell = [this](int row, int column) {
        const QTableWidgetItem *item = sgCol->item(row, column);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < sgCol->rowCount(); ++r)
        all.append({cell(r, colPR) == u"+", cell(r, colUPD) == u"+", cell(r, colKolona), cell(r, colTip).toUpper(),
                    cell(r, colDol), cell(r, colDec), cell(r, colNull), cell(r, colOdvKolona), cell(r, colOdvTabela)});
    return all;
}

void TStructureEditor::setRows(const QList<TStructureRow> &rows)
{
    sgCol->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TStructureRow &row = rows[r];
        // The order must match the column constants, the header labels and the fields that rows()
        // fills; a new column has to be added in all of them.
        const QStringList texts = {plus(row.transfer), plus(row.update), row.column,      row.type,        row.width,
                                   row.decimals,       row.nullable,     row.masterColumn, row.masterTable};
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // The two marks cannot be typed into, so they change only through gridClicked, which
            // keeps them consistent.
            if (c == colPR || c == colUPD) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setTextAlignment(Qt::AlignCenter);
            }
            // The table widget takes ownership of the item and deletes the one it replaces.
            sgCol->setItem(r, c, item);
        }
    }
}

void TStructureEditor::showReview(const QStringList &lines)
{
    meStr->setPlainText(lines.join(u'\n'));
    pcPages->setCurrentWidget(tabPregled);
}

// Writes the structure file first and the DBF second. False means that nothing was saved or the
// structure file could not be written, and the dialog stays open. True also covers the case where
// the user kept an existing DBF.
bool TStructureEditor::saveWithDbf(const QString &tableDbf, const QList<tipDBFStruktura> &fields)
{
    const QString path = chooseSaveFile(win::localPath(ctx_.dataFolder), chosenTable());
    if (path.isEmpty())
        return false;
    // Set before the DBF path is built, so the DBF goes with the folder just chosen and not the
    // earlier one.
    ctx_.dataFolder = rfssettings::SettingsFolderOf(ctx_, path);
    try {
        // The text is taken from the review field as it stands, hand edits included, while the DBF
        // is made from the fields passed in. Each line ends with CR LF, the last one too.
        win::writeFileBytes(path, win::toCp1250(meStr->toPlainText().split(u'\n').join(kCrLf) + kCrLf));
    } catch (const win::FileError &e) {
        tell(e.message(), mtError);
        return false;
    }
    const QString dbf = win::localPath(ctx_.dataFolder + tableDbf + QStringLiteral(".dbf"));
    // A missing or empty DBF is written without a question; only one that holds records needs the
    // user's consent.
    bool replace = true;
    if (QFileInfo::exists(dbf)) {
        try {
            // The temporary table object ends with this condition, before the question is shown
            // and before CreateDbf writes to the same path.
            if (xbase::DbfTable(dbf, xbase::OpenMode::Shared).recordCount() > 0)
                replace = rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("Datoteka ") + dbf
                                                               + QStringLiteral(" že vsebuje zapise. Jo zamenjam s prazno?")),
                                                 mtConfirmation, mbYes | mbNo)
                          == mrYes;
        } catch (const std::exception &) {
            // A file that is no readable table is replaced.
        }
    }
    if (replace)
        CreateDbf(dbf, fields);
    accept();
    return true;
}

void TStructureEditor::spOpenFileClick()
{
    const QString path = chooseOpenFile(win::localPath(ctx_.dataFolder));
    if (!path.isEmpty()) {
        edStrFile->setText(rfssettings::SettingsPath(ctx_, path));
        ctx_.dataFolder = rfssettings::SettingsFolderOf(ctx_, path);
        try {
            const QString text = win::readCp1250File(path);
            meStr->setPlainText(win::splitLines(text).join(u'\n'));
            // loadFile sets both boxes. Unblocked, the table's change would run FillColumnGrid,
            // which queries the dictionary and puts its proposal in the grid.
            const QSignalBlocker blockUser(cbUpor);
            const QSignalBlocker blockTable(cbTabele);
            loadFile(ReadStructureRows(win::splitLines(text)));
        } catch (const win::FileError &e) {
            tell(e.message(), mtError);
        }
    }
    // Reached after a cancelled choice or a failed read as well; a cancelled choice passes false
    // because the path is empty.
    if (!detail_ && detailOpened)
        detailOpened(path.toUpper().contains(QStringLiteral(".MST")));
}

// ---- General tables ----

TfmNastavi::TfmNastavi(TRfsContext &ctx, QWidget *parent) : TStructureEditor(ctx, false, parent)
{
    setWindowTitle(QStringLiteral("Nastavi strukturo prenosa"));
    auto *panel = new QWidget;
    meKljuc = named(new QPlainTextEdit, "meKljuc");
    meKljuc->setMaximumHeight(70);
    cbAuto = named(new QComboBox, "cbAuto");
    cbAuto->setEditable(true);
    laSekvenca = named(new QLabel(QStringLiteral("Sekvenca")), "laSekvenca");
    meAuto = named(new QPlainTextEdit, "meAuto");
    meAuto->setMaximumHeight(80);
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Ključ:   (polje tip)"), meKljuc);
    form->addRow(new QLabel(QStringLiteral("Auto številčenje :")));
    form->addRow(QStringLiteral("Polje:"), cbAuto);
    form->addRow(laSekvenca, meAuto);
    buildPages(panel);

    connect(cbAuto, &QComboBox::currentTextChanged, this, [this] { showNumbering(); });
    connect(cbAuto->lineEdit(), &QLineEdit::editingFinished, this, [this] { cbAutoExit(); });
    // Setting the text by code raises neither of the user box's connected signals, so the chosen
    // user and the table list are brought up to date by hand.
    if (!ctx.tableOwner.isEmpty()) {
        cbUpor->setCurrentText(ctx.tableOwner.toUpper());
        chosenUser_ = cbUpor->currentText();
        listTables();
    }
    showNumbering();
}

// The statement matters only with an AUTO column, since ComposeStructure writes no AUTO line
// without one; its label and field are hidden until a column is named.
void TfmNastavi::showNumbering()
{
    const bool shown = !cbAuto->currentText().trimmed().isEmpty();
    laSekvenca->setVisible(shown);
    meAuto->setVisible(shown);
}

// Keeps the numbered column out of the key, the same rule ProposeStructure applies to its own
// proposal. Clearing the box also hides the statement through its text signal.
void TfmNastavi::cbAutoExit()
{
    const QString column = cbAuto->currentText().trimmed();
    if (column.isEmpty() || !meKljuc->toPlainText().contains(column))
        return;
    tell(QStringLiteral("Polje za automatsko številčenje ne sme biti v ključu !"));
    cbAuto->setCurrentText(QString());
}

// An unknown or half-typed table gives an empty proposal, which empties the grid, the key and the
// numbering alike.
void TfmNastavi::FillColumnGrid()
{
    const TStructureProposal p = ProposeStructure(ctx_, chosenUser_, chosenTable(), ctx_.replication);
    cbAuto->clear();
    for (const TStructureRow &row : p.rows)
        cbAuto->addItem(row.column);
    // Adding to an empty combo box selects the first column, so the proposed column must be set
    // afterwards, even when it is empty.
    cbAuto->setCurrentText(p.autoColumn);
    setRows(p.rows);
    meKljuc->setPlainText(p.key);
    meAuto->setPlainText(p.autoStatement.join(u'\n'));
    showNumbering();
}

void TfmNastavi::Pripravi()
{
    // Works on a copy: if a width or decimals is no integer, the grid and the remembered fields
    // stay as they were. On success the copy goes back to the grid, showing the marks that the key
    // lines changed.
    QList<TStructureRow> all = rows();
    TStructureText t;
    try {
        t = ComposeStructure(cbUpor->currentText(), cbTabele->currentText(), nonEmptyLines(meKljuc),
                             cbAuto->currentText().trimmed(), nonEmptyLines(meAuto), all);
    } catch (const std::exception &e) {
        tell(QString::fromUtf8(e.what()), mtError);
        return;
    }
    setRows(all);
    masters_ = t.masters;
    fields_ = t.fields;
    for (const TStructureRow &row : std::as_const(all)) {
        if (!row.transfer || row.masterTable.isEmpty())
            continue;
        std::unique_ptr<xbase::DbfTable> tmpDataSet;
        // A master's fields can be checked only in its own DBF, so that has to be prepared first.
        // A DBF that cannot be opened is told and its row skipped; neither this nor a missing
        // field stops the review.
        if (!OpenDbf(ctx_, tmpDataSet, DbfNameOf(row.masterTable, false), QString())) {
            tell(QStringLiteral("Pripravi tabelo ") + row.masterTable + QStringLiteral(" s poljem ") + row.masterColumn);
            continue;
        }
        QStringList names;
        for (const xbase::FieldDef &f : tmpDataSet->fields())
            names.append(f.name);
        // The detail row's column and the master column it names are both looked up in the
        // master's DBF.
        CheckMasterField(names, row.column);
        CheckMasterField(names, row.masterColumn);
    }
    if (masters_.size() > kMaxMasters)
        tell(QStringLiteral("PREVEČ MASTER/DETAIL polj (>2)"));
    showReview(t.lines);
    // In replication the save dialog follows at once, without a press of "Shrani".
    if (ctx_.replication)
        Shrani();
}

// Missing master DBFs are listed in one warning that does not prevent saving. The check uses the
// data folder as it is before saveWithDbf lets the user choose another.
void TfmNastavi::Shrani()
{
    QStringList missing;
    for (const QString &name : std::as_const(masters_))
        if (!QFileInfo::exists(win::localPath(ctx_.dataFolder + DbfNameOf(name, false) + QStringLiteral(".dbf"))))
            missing.append(name + kCrLf + kCrLf);
    if (!missing.isEmpty())
        tell(QStringLiteral("OPOZORILO :") + kCrLf + kCrLf + QStringLiteral("Potrebno je kreirati Master/Detail tabele :") + kCrLf
             + kCrLf + missing.join(QString()));
    saveWithDbf(chosenTable(), fields_);
}

// Relies on the caller having blocked the signals of both boxes. The list of tables is not
// reloaded here, so it still belongs to the user last listed until the next choice or finished
// edit of the user.
void TfmNastavi::loadFile(const TLoadedStructure &s)
{
    cbUpor->setCurrentText(s.owner);
    chosenUser_ = s.owner;
    cbTabele->setCurrentText(s.table);
    meKljuc->setPlainText(s.keyLines.join(u'\n'));
    cbAuto->setCurrentText(s.autoColumn);
    meAuto->setPlainText(s.autoStatement);
    setRows(s.rows);
    showNumbering();
}

// ---- Detail tables ----

TfmNastMast::TfmNastMast(TRfsContext &ctx, QWidget *parent) : TStructureEditor(ctx, true, parent)
{
    setWindowTitle(QStringLiteral("Nastavi strukturo prenosa za Master/Detail"));
    buildPages(nullptr);
}

void TfmNastMast::FillColumnGrid()
{
    const TStructureProposal p = ProposeStructureMD(ctx_, chosenUser_, chosenTable());
    // A name still being typed matches no table, so the grid keeps its rows until a real table is
    // found; the general editor empties its grid instead.
    if (!p.rows.isEmpty())
        setRows(p.rows);
}

// Fields and review are replaced only when composing succeeds; after an error the earlier ones
// remain. Master columns are not checked, as a detail structure writes none.
void TfmNastMast::Pripravi()
{
    try {
        const TStructureText t = ComposeStructureMD(cbUpor->currentText(), cbTabele->currentText(), rows());
        fields_ = t.fields;
        showReview(t.lines);
    } catch (const std::exception &e) {
        tell(QString::fromUtf8(e.what()), mtError);
    }
}

// Only the DBF gets the detail name from DbfNameOf; the structure file is still offered under the
// plain table name.
void TfmNastMast::Shrani()
{
    saveWithDbf(DbfNameOf(chosenTable(), true), fields_);
}

void TfmNastMast::loadFile(const TLoadedStructure &s)
{
    cbUpor->setCurrentText(s.owner);
    chosenUser_ = s.owner;
    cbTabele->setCurrentText(s.table);
    // A ".mst" file keeps no decimals: the dictionary gives them, so a NUMBER stays one.
    const TStructureProposal dictionary = ProposeStructureMD(ctx_, s.owner, s.table);
    // The file's widths and marks are kept, and only decimals and "Null" are filled in. A NUMBER
    // with 2 decimals would otherwise load with an empty cell and be written as INTEGER next time.
    // A column the dictionary no longer has keeps its empty cells.
    QList<TStructureRow> loaded = s.rows;
    for (TStructureRow &row : loaded)
        for (const TStructureRow &known : dictionary.rows)
            if (known.column == row.column) {
                row.decimals = known.decimals;
                row.nullable = known.nullable;
            }
    setRows(loaded);
}
