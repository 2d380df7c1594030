/*
 * Builds the counter fields of the refresh pages and registers the routines that start the
 * refreshes. The four fixed sets are driven by row tables: the same lists of edit names build the
 * grids and later tell the callback where each count goes. The general table has its own page and
 * its own path: a structure file is loaded, its key and numbering are shown, and refreshGeneral
 * parses it again and runs the refresh inside SetTableTriggers. As on the prepare pages, the
 * routines reach the window through owner, which must be set before an action runs.
 */
#include "RefreshPages.h"

#include "common/IDialogs.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/DbfRefresh.h"
#include "refresh_tool/GeneralRefresh.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/RunRecords.h"
#include "refresh_tool/StructureFile.h"
#include "refresh_tool/main.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The window whose pages the registered routines read.
TfmRFS *owner = nullptr;

// Takes a QString, since many of the names come from the row tables. The callers do not test for
// null, so each name must belong to a field that has been built.
template <class T> T *child(const TfmRFS &w, const QString &name)
{
    return w.findChild<T *>(name);
}

bool checked(const TfmRFS &w, const char *box)
{
    return child<QCheckBox>(w, QString::fromLatin1(box))->isChecked();
}

// Returned without a parent; the layout it is added to gives it one, and only then does child find
// it by its name.
QLineEdit *counterEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMaximumWidth(90);
    return edit;
}

// A fixed set's counters: one row per table, the columns Števec, Novih, changed and Napak (an
// empty name leaves the cell out).
struct TCounterRow {
    // Caption of the row, and no more than that: the counts are matched to rows by position, not
    // by this name.
    const char *table;
    // Object names in the order rows, inserted, changed, failed. An empty string, never a null
    // pointer, marks a missing cell, because the first character is tested without a null check.
    const char *edits[4];
};

// Grid row 0 holds the captions and column 0 the table names, so the counter of row r and kind c
// stands at r + 1, c + 1. For example, the failed count (c = 3) of the second table (r = 1) is at
// row 2, column 4.
void counterGrid(QBoxLayout *layout, std::initializer_list<TCounterRow> rows, const char *changedCaption)
{
    auto *grid = new QGridLayout;
    const QStringList captions = {QStringLiteral("Števec"), QStringLiteral("Novih"), QString::fromUtf8(changedCaption),
                                  QStringLiteral("Napak")};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(captions[c]), 0, c + 1);
    int r = 1;
    for (const TCounterRow &row : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(row.table)), r, 0);
        // A left-out cell keeps its column empty, so the later counters still stand under their
        // own captions.
        for (int c = 0; c < 4; ++c)
            if (row.edits[c][0] != '\0')
                grid->addWidget(counterEdit(QString::fromLatin1(row.edits[c])), r, c + 1);
        ++r;
    }
    // Column 5 holds nothing and takes the spare width, which keeps the counters together at the
    // left.
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
}

QCheckBox *checkBox(QBoxLayout *layout, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// Skips the cells the grid left out, for which no edit exists to be found. A count of 0 empties
// the edit and 3 shows as "3".
void setCounter(const TfmRFS &w, const char *edit, int value)
{
    if (edit[0] != '\0')
        child<QLineEdit>(w, QString::fromLatin1(edit))->setText(refresh::CounterText(value));
}

// Shows a fixed set's counters in the page's edits.
std::function<void(const QList<refresh::TRefreshTable> &)> showCounters(TfmRFS &w, QList<TCounterRow> rows)
{
    // The rows are copied into the callback, while the window is held by reference and has to
    // outlive the refresh.
    return [&w, rows](const QList<refresh::TRefreshTable> &tables) {
        // Stops at the shorter list, so a result with fewer tables leaves the remaining rows
        // untouched.
        for (qsizetype i = 0; i < tables.size() && i < rows.size(); ++i) {
            const refresh::TRefreshTable &t = tables[i];
            // Must keep the order of TCounterRow::edits, as the two are paired by index.
            const int values[4] = {t.rows, t.inserted, t.changed, t.errors};
            for (int c = 0; c < 4; ++c)
                setCounter(w, rows[i].edits[c], values[c]);
        }
    };
}

// The order of the rows must be the order of the tables in the refresh's result, because
// showCounters pairs them by index. BuildRefreshPages takes the rows for the grid from the same
// lists.
const QList<TCounterRow> kSksRows = {{"KA000HED", {"edStGlSKS", "edInsGlSKS", "edUpdGlSKS", "edErrGlSKS"}},
                                     {"KG000SS0", {"edStVrSKS", "edInsVrSKS", "edUpdVrSKS", "edErrVrSKS"}}};
const QList<TCounterRow> kObrRows = {{"KA900REP", {"edSt900", "edIns900", "edUp900", "edErr900"}},
                                     {"KA901RAT", {"edSt901", "edIns901", "edUp901", "edErr901"}},
                                     {"KA902RPR", {"edSt902", "edIns902", "edUp902", "edErr902"}}};
// The third name is empty in each row: this set has no edit for changed rows, and its grid is
// built with an empty caption there.
const QList<TCounterRow> kParRows = {{"KA007PAR", {"edSt007", "edIns007", "", "edErr007"}},
                                     {"PR107PAR", {"edSt107", "edIns107", "", "edErr107"}},
                                     {"PR207EXT", {"edSt207", "edIns207", "", "edErr207"}}};
const QList<TCounterRow> kAhcRows = {{"PR908CXR", {"ed908Vseh", "ed908Novih", "ed908Popr", "ed908Nap"}},
                                     {"I_XML_X03", {"edXMLVseh", "edXMLNovih", "edXMLPopr", "edXMLNap"}}};

// Paired by index with the captions in buildGeneralPage and the values in showGeneral; a change of
// order has to be made in all three.
const char *const kGeneralCounters[] = {"edOsSplStevec", "edOsSplNovih",  "edOsSplPopr",
                                        "edOsSplInsert", "edOsSplUpdate", "edOsSplError"};

// Found rows and written rows are separate counts: fresh and different come second and third,
// inserted and updated after them.
void showGeneral(const TfmRFS &w, const TGeneralCounters &c)
{
    const int values[6] = {c.rows, c.fresh, c.different, c.inserted, c.updated, c.errors};
    for (int i = 0; i < 6; ++i)
        setCounter(w, kGeneralCounters[i], values[i]);
}

// A set's options from its page: the check-only box, the path field of its files (none: the data
// folder) and the code lists' "brez sporočil".
TFixedSetOptions fixedOptions(TfmRFS &w, const QList<TCounterRow> &rows, bool checkOnly, const QLineEdit *path,
                              bool quiet = false)
{
    // Filled by position, so the order must follow the members of TFixedSetOptions. A null path
    // field becomes an empty text.
    return {checkOnly, path ? path->text() : QString(), quiet, showCounters(w, rows)};
}

// Puts the button beside the edit in the form row that holds the edit, under the caption.
void placeBeside(QBoxLayout *fields, QWidget *edit, QWidget *button, const QString &caption)
{
    // Items that are not forms give a null cast and leave row at -1, as does a form that does not
    // hold the edit; both are passed over.
    for (int i = 0; i < fields->count(); ++i) {
        auto *form = qobject_cast<QFormLayout *>(fields->itemAt(i)->layout());
        int row = -1;
        QFormLayout::ItemRole role{};
        if (form)
            form->getWidgetPosition(edit, &row, &role);
        if (row < 0)
            continue;
        // takeRow removes the row but deletes nothing, so the parts have to be cleaned up here.
        const QFormLayout::TakeRowResult taken = form->takeRow(row);
        // The old caption is replaced, so its widget goes too. For the field only the layout item
        // is deleted, which leaves the edit itself alive to be placed again.
        if (taken.labelItem)
            delete taken.labelItem->widget();
        delete taken.labelItem;
        delete taken.fieldItem;
        auto *line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(button);
        // Inserted at the old index, so the row keeps its place among the others.
        form->insertRow(row, caption, line);
        return;
    }
}

// Expects w.edOsvFile to stand in a form of the page already, because placeBeside looks for its
// row to add the file button.
void buildGeneralPage(TfmRFS &w, QBoxLayout *fields, QBoxLayout *buttons)
{
    auto *sbOsvGetStr = new QPushButton(QStringLiteral("..."));
    sbOsvGetStr->setObjectName(QStringLiteral("sbOsvGetStr"));
    w.edOsvFile->setReadOnly(true);
    placeBeside(fields, w.edOsvFile, sbOsvGetStr, QStringLiteral("Strukturna datoteka:"));
    fields->addWidget(new QLabel(QStringLiteral("Osveževanje splošnih tabel:")));
    auto *gbOsvOst = new QGroupBox;
    gbOsvOst->setObjectName(QStringLiteral("gbOsvOst"));
    auto *form = new QFormLayout(gbOsvOst);
    auto add = [form](const char *name, const QString &caption) {
        QLineEdit *edit = counterEdit(QString::fromLatin1(name));
        form->addRow(caption, edit);
        return edit;
    };
    // Column names need more room than a number, so the narrow limit set by counterEdit is lifted
    // for these two.
    add("edOsvKljuc", QStringLiteral("Ključ:"))->setMaximumWidth(QWIDGETSIZE_MAX);
    add("edOsvAuto", QStringLiteral("Auto polje"))->setMaximumWidth(QWIDGETSIZE_MAX);
    const QStringList captions = {QStringLiteral("Zapisov:"), QStringLiteral("Novih:"), QStringLiteral("Različnih:"),
                                  QStringLiteral("Dodanih:"), QStringLiteral("Popravljenih :"), QStringLiteral("Napak:")};
    for (int i = 0; i < 6; ++i)
        add(kGeneralCounters[i], captions[i]);
    fields->addWidget(gbOsvOst);
    auto *btOsSplosno = new QPushButton(QStringLiteral("Osveži"));
    btOsSplosno->setObjectName(QStringLiteral("btOsSplosno"));
    // Stays disabled until LoadGeneralStructure has parsed a file.
    btOsSplosno->setEnabled(false);
    // Position 0 puts it before the buttons the page already has.
    buttons->insertWidget(0, btOsSplosno);
    QObject::connect(sbOsvGetStr, &QPushButton::clicked, &w, [&w] {
        const QString path = QFileDialog::getOpenFileName(&w, QString(), win::localPath(w.ctx.dataFolder),
                                                          QStringLiteral("Strukture (*.str)"));
        if (!path.isEmpty())
            LoadGeneralStructure(w, path);
    });
    QObject::connect(btOsSplosno, &QPushButton::clicked, &w, [&w] { w.pressItem(RfsAction::RefreshGeneral); });
}

// The structure's owner and table: the part before the first "." or the logon user.
QPair<QString, QString> ownerAndTable(const TRfsContext &ctx, const QString &table)
{
    // With a dot, "demo.items" gives DEMO and ITEMS; without one, "items" gives the logon user and
    // ITEMS. Only the first dot divides, and both parts are put in upper case.
    const qsizetype dot = table.indexOf(u'.');
    if (dot < 0)
        return {ctx.logonUser.toUpper(), table.toUpper()};
    return {table.left(dot).toUpper(), table.mid(dot + 1).toUpper()};
}

// Runs the general refresh for the page's button or for an item with its own structure file.
// Returns false when there is no file, when parsing fails and when the refresh itself reports
// failure.
bool refreshGeneral(TfmRFS &w, const TRfsItem &item)
{
    // An item's file is used for this run only; the page's edit is not changed.
    const QString file = item.structureFile.isEmpty() ? w.edOsvFile->text() : item.structureFile;
    if (file.isEmpty()) {
        w.ShowMessageUnlessQuiet(QStringLiteral("Izberi strukturno datoteko"));
        return false;
    }
    TRfsStructure structure;
    try {
        if (ParseStructureFile(w.ctx, win::splitLines(win::readCp1250File(win::localPath(file))), structure) < 0)
            return false;
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
        return false;
    }
    // Emptied only after a good parse, so a file that cannot be read leaves the last counts
    // visible.
    for (const char *edit : kGeneralCounters)
        child<QLineEdit>(w, QString::fromLatin1(edit))->clear();
    const auto [tableOwner, table] = ownerAndTable(w.ctx, structure.table);
    bool ok = false;
    // The button is usable only while the refresh is running.
    auto *prekini = child<QPushButton>(w, QStringLiteral("btOsvPrekini"));
    prekini->setEnabled(true);
    // The refresh is handed over as a callback, so that it runs within the trigger handling of
    // this owner and table. Its result comes back through ok, which stays false if the callback
    // never runs.
    runrecords::SetTableTriggers(w.ctx, tableOwner, table, [&] {
        ok = RefreshGeneralTable(w.ctx, structure, win::localPath(file),
                                 {w.cbSamoPregled->isChecked(), [&w](const TGeneralCounters &c) { showGeneral(w, c); }});
    });
    prekini->setEnabled(false);
    return ok;
}

} // namespace

// The path, the data folder and the emptied counters are set before parsing. When the parse throws
// or returns a negative number the function ends there, and the title, key fields and button keep
// their state.
void LoadGeneralStructure(TfmRFS &w, const QString &path)
{
    w.edOsvFile->setText(rfssettings::SettingsPath(w.ctx, path));
    w.ctx.dataFolder = rfssettings::SettingsFolderOf(w.ctx, path);
    // The counts belong to the table loaded before and would be misread beside the new one.
    for (const char *edit : kGeneralCounters)
        child<QLineEdit>(w, QString::fromLatin1(edit))->clear();
    TRfsStructure structure;
    try {
        if (ParseStructureFile(w.ctx, win::splitLines(win::readCp1250File(win::localPath(path))), structure) < 0)
            return;
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
        return;
    }
    child<QGroupBox>(w, QStringLiteral("gbOsvOst"))->setTitle(structure.table);
    child<QPushButton>(w, QStringLiteral("btOsSplosno"))->setEnabled(true);
    QStringList keys;
    for (const tipKljuc &k : structure.keys)
        keys.append(k.name);
    child<QLineEdit>(w, QStringLiteral("edOsvKljuc"))->setText(keys.join(QStringLiteral(", ")));
    // Shows the column and its statement together: column ID with statement S.NEXTVAL gives " ID,
    // S.NEXTVAL". Without an AUTO column the edit is emptied, which removes the text of the former
    // structure.
    child<QLineEdit>(w, QStringLiteral("edOsvAuto"))
        ->setText(structure.autoColumn.isEmpty() ? QString()
                                                 : u' ' + structure.autoColumn + QStringLiteral(",  ") + structure.autoStatement);
}

void BuildRefreshPages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf,
                       const std::function<QBoxLayout *(const char *page)> &buttonsOf)
{
    checkBox(fieldsOf("tabOsveziSKS"), "cbBrez", QStringLiteral("brez sporočil"));
    counterGrid(fieldsOf("tabOsveziSKS"), {kSksRows[0], kSksRows[1]}, "Popravkov");
    counterGrid(fieldsOf("tabOsveziOBR"), {kObrRows[0], kObrRows[1], kObrRows[2]}, "Popravkov");
    checkBox(fieldsOf("tabOsveziParametri"), "cbOsveziParametri", QStringLiteral("samo preveri"));
    // The empty caption goes with the empty third names in kParRows: the column stays blank and
    // the failed count remains in the fourth.
    counterGrid(fieldsOf("tabOsveziParametri"), {kParRows[0], kParRows[1], kParRows[2]}, "");
    checkBox(fieldsOf("tabOsveziAnaMedHC"), "cbAHCTest", QStringLiteral("samo preveri"));
    counterGrid(fieldsOf("tabOsveziAnaMedHC"), {kAhcRows[0], kAhcRows[1]}, "Popr");
    buildGeneralPage(w, fieldsOf("tabOsSplosno"), buttonsOf("tabOsSplosno"));

    // Boxes and path are read when the action runs, so changes made after the pages were built
    // count. Only this set passes the quiet flag; the others keep its default of false.
    registerRfsAction(RfsAction::RefreshSKS, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        return RefreshSks(ctx, fixedOptions(fm, kSksRows, fm.cbSKSsamoPreverjanje->isChecked(), fm.edPotSKS, checked(fm, "cbBrez")));
    });
    registerRfsAction(RfsAction::RefreshOBR, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        return RefreshObr(ctx, fixedOptions(fm, kObrRows, fm.cbOBRsamoPreverjanje->isChecked(), fm.edPotOBR));
    });
    registerRfsAction(RfsAction::RefreshParam, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        return RefreshPar(ctx, fixedOptions(fm, kParRows, checked(fm, "cbOsveziParametri"), fm.edPotOBR));
    });
    // This page has no path field, hence the null pointer.
    registerRfsAction(RfsAction::RefreshAnalyses, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        return RefreshAhc(ctx, fixedOptions(fm, kAhcRows, checked(fm, "cbAHCTest"), nullptr));
    });
    registerRfsAction(RfsAction::RefreshGeneral, [](TRfsContext &, const TRfsItem &item) { return refreshGeneral(*owner, item); });
    owner = &w;
    // The captured address is used only for comparison, as the window is already being destroyed.
    // If another window has become the owner, its registrations are left alone.
    QObject::connect(&w, &QObject::destroyed, [window = &w] {
        if (owner != window)
            return;
        owner = nullptr;
        for (RfsAction action : {RfsAction::RefreshSKS, RfsAction::RefreshOBR, RfsAction::RefreshParam,
                                 RfsAction::RefreshAnalyses, RfsAction::RefreshGeneral})
            unregisterRfsAction(action);
    });
}
