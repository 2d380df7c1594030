/*
 * Builds the fields of the prepare pages and connects them to the routines that export the tables.
 * Fields get object names, and the routines find them again by those names when they run. The
 * registered routines capture nothing and reach the window through owner, which BuildPreparePages
 * sets and the window's destroyed signal clears. A run empties the page's counters, reads the
 * filters and boxes, and passes them on with a callback that fills the counters. Opening a
 * structure file and saving the memo both move ctx.dataFolder, where the file dialogs start.
 */
#include "PreparePages.h"

#include "common/IDialogs.h"
#include "platform/win/CodePage.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/DbfBrowser.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/main.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The window whose pages the registered routines read.
TfmRFS *owner = nullptr;

// Finds a field by type and object name in the whole widget tree below the window. The callers use
// the result without a null test, so a name must match the one given when the page was built,
// letter case included.
template <class T> T *child(const TfmRFS &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Reads the edit at the moment of the call, so a run uses what the page shows when it starts.
QString text(const TfmRFS &w, const char *edit)
{
    return child<QLineEdit>(w, edit)->text();
}

// A read-only counter or filter field with its caption, in the form.
QLineEdit *field(QFormLayout *form, const char *name, const QString &caption, const QString &value, bool readOnly)
{
    auto *edit = new QLineEdit(value);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    form->addRow(caption, edit);
    return edit;
}

// Like field, but the box takes a whole form row, since its caption is part of the box itself.
QCheckBox *check(QFormLayout *form, const char *name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    form->addRow(box);
    return box;
}

// Makes the form of one page and returns it for the caller to fill. The page's layout takes
// ownership of the form, and the hint goes below it as a label of its own; an empty hint adds no
// label.
QFormLayout *form(const std::function<QBoxLayout *(const char *)> &fieldsOf, const char *page, const QString &hint)
{
    auto *f = new QFormLayout;
    fieldsOf(page)->addLayout(f);
    if (!hint.isEmpty())
        fieldsOf(page)->addWidget(new QLabel(hint));
    return f;
}

// Shows each set's counter in its edit, the window answering meanwhile.
TRfsCounter counters(TfmRFS &w, QList<const char *> edits)
{
    // The table number picks the edit by its position in the list, so the names must stand in the
    // order in which the prepare routine numbers its tables: with edGlav and edVred, table 1
    // writes to edVred. The names are string literals, so copying the pointers into the callback
    // is enough; the window is held by reference and must outlive the callback.
    return [&w, edits](int table, int rows) {
        child<QLineEdit>(w, edits.value(table))->setText(QString::number(rows));
        w.ctx.aborted(0);
    };
}

// Run before a prepare starts, so that a table the new run never reports does not go on showing
// the count of the former run.
void clearCounters(const TfmRFS &w, std::initializer_list<const char *> edits)
{
    for (const char *edit : edits)
        child<QLineEdit>(w, edit)->clear();
}

// Prepares one general table, for the page's button or for an item that names its own structure
// file. The file is parsed anew on each run, so changes made to it since it was opened are taken
// in.
bool prepareGeneral(TfmRFS &w, const TRfsItem &item)
{
    // An item's file wins over the page's. With neither there is nothing to prepare, and that
    // counts as success.
    const QString file = item.structureFile.isEmpty() ? text(w, "edSplFile") : item.structureFile;
    if (file.isEmpty())
        return true;
    // The page takes over the item's file, because the DBF browser button later derives its file
    // name from this edit.
    if (!item.structureFile.isEmpty())
        child<QLineEdit>(w, "edSplFile")->setText(file);
    child<QLineEdit>(w, "edPrStevec")->clear();
    // A local copy, because the call below gets the variable itself and the edit is refilled from
    // it afterwards.
    QString filter = w.edSplosnoFilter->text();
    TRfsStructure structure;
    try {
        // A negative result ends the run without a message from here; only exceptions are shown by
        // the handler below.
        if (ParseStructureFile(w.ctx, win::splitLines(win::readCp1250File(win::localPath(file))), structure) < 0)
            return false;
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
        return false;
    }
    const bool ok = PrepareGeneralTable(w.ctx, structure, file, filter, child<QCheckBox>(w, "cbDetail")->isChecked(),
                                        counters(w, {"edPrStevec"}));
    // Written back so that the edit shows the filter as the prepare left it.
    w.edSplosnoFilter->setText(filter);
    // Shown whether or not the prepare succeeded, but not when the parse has already ended the
    // run.
    child<QPushButton>(w, "btDBFPregled")->show();
    return ok;
}

} // namespace

// Sets the path and the data folder first and parses afterwards. The title, the buttons and the
// key fields are reached only when reading and parsing threw nothing; otherwise the error is shown
// and they keep their state.
void OpenStructureFile(TfmRFS &w, const QString &path)
{
    // The edit holds the path in the form SettingsPath gives it, which is why readers of the edit
    // pass it through localPath before opening the file.
    child<QLineEdit>(w, "edSplFile")->setText(rfssettings::SettingsPath(w.ctx, path));
    w.ctx.dataFolder = rfssettings::SettingsFolderOf(w.ctx, path);
    try {
        TRfsStructure structure;
        ParseStructureFile(w.ctx, win::splitLines(win::readCp1250File(win::localPath(path))), structure);
        child<QGroupBox>(w, "gbSplosni")->setTitle(structure.table);
        // The button starts disabled; this is the step that makes a prepare by hand possible.
        child<QPushButton>(w, "btPrSplosno")->setEnabled(true);
        w.laSplosne->setText(QStringLiteral("Priprava splošnih tabel"));
        QStringList keys;
        for (const tipKljuc &k : structure.keys)
            keys.append(k.name);
        // The key columns are joined without blanks: ID and CODE show as "ID,CODE".
        child<QLineEdit>(w, "edKljuc")->setText(keys.join(u','));
        child<QLineEdit>(w, "edAutoPolje")->setText(structure.autoColumn);
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
    }
    // Cleared after an error too, since the filter and the count belong to the table shown before.
    w.edSplosnoFilter->clear();
    child<QLineEdit>(w, "edPrStevec")->clear();
}

void BuildPreparePages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf,
                       const std::function<QBoxLayout *(const char *page)> &buttonsOf)
{
    // Common code lists, print forms, parameters, analyses.
    QFormLayout *sks = form(fieldsOf, "tabPripravaSKS", QStringLiteral("primer:    Z%,P1%,G34"));
    // The object names given here are the ones the routines registered below ask for, so a renamed
    // field must be changed in both places. The "%" is the start value of each page's filter.
    field(sks, "edFilterSKS", QStringLiteral("Filter:"), QStringLiteral("%"), false);
    field(sks, "edGlav", QStringLiteral("Glave:"), QString(), true);
    field(sks, "edVred", QStringLiteral("Vrednosti:"), QString(), true);
    QFormLayout *obr = form(fieldsOf, "tabPripravaObr", QStringLiteral("40,41,42,43,44    ali % za VSE"));
    field(obr, "edFilterObr", QStringLiteral("Filter:"), QStringLiteral("%"), false);
    field(obr, "ed900PrObr", QStringLiteral("KA900REP:"), QString(), true);
    field(obr, "ed901PrObr", QStringLiteral("KA901RAT:"), QString(), true);
    field(obr, "ed902PrObr", QStringLiteral("KA902RPR:"), QString(), true);
    QFormLayout *par = form(fieldsOf, "tabPripravaParametri", QStringLiteral("% za VSE, ali  pa cel WHERE pogoj "));
    field(par, "edFilterPar", QStringLiteral("Filter (007):"), QStringLiteral("%"), false);
    field(par, "edFIlter107", QStringLiteral("Filter(107):"), QStringLiteral("%"), false);
    check(par, "cbSamoDef", QStringLiteral("Samo default podatki iz PR107PAR"), false);
    field(par, "ed007PrPar", QStringLiteral("KA007PAR:"), QString(), true);
    field(par, "ed107PrPar", QStringLiteral("PR107PAR:"), QString(), true);
    field(par, "ed207PrPar", QStringLiteral("PR207EXT:"), QString(), true);
    QFormLayout *ahc = form(fieldsOf, "tabPrAnaMedHC", QStringLiteral("'POR','AND','BOD'    ali % za VSE"));
    field(ahc, "edAHCFilter", QStringLiteral("Filter:"), QStringLiteral("%"), false);
    check(ahc, "cbAHCUpdate", QStringLiteral("tudi update"), true);
    field(ahc, "edAHC908", QStringLiteral("PR908CXR:"), QString(), true);
    field(ahc, "edAHCXML", QStringLiteral("I_XML_X03:"), QString(), true);

    // General tables.
    QFormLayout *gen = form(fieldsOf, "tabPrSplosne", QString());
    // Built by hand because field gives an edit a row of its own, while this one shares its row
    // with the button that chooses the file.
    auto *fileRow = new QHBoxLayout;
    auto *edSplFile = new QLineEdit;
    edSplFile->setObjectName(QStringLiteral("edSplFile"));
    edSplFile->setReadOnly(true);
    auto *spGetStr = new QPushButton(QStringLiteral("..."));
    spGetStr->setObjectName(QStringLiteral("spGetStr"));
    fileRow->addWidget(edSplFile);
    fileRow->addWidget(spGetStr);
    gen->addRow(QStringLiteral("Strukturna datoteka:"), fileRow);
    auto *gbSplosni = new QGroupBox;
    gbSplosni->setObjectName(QStringLiteral("gbSplosni"));
    auto *inner = new QFormLayout(gbSplosni);
    field(inner, "edKljuc", QStringLiteral("Ključ:"), QString(), true);
    field(inner, "edAutoPolje", QStringLiteral("Auto polje"), QString(), true);
    field(inner, "edPrStevec", QStringLiteral("Zapisov:"), QString(), true);
    gen->addRow(gbSplosni);
    // This edit belongs to the window and exists before the pages are built; only its hints are
    // set here.
    w.edSplosnoFilter->setPlaceholderText(QStringLiteral("WHERE ....    ORDER BY  ...."));
    w.edSplosnoFilter->setToolTip(QStringLiteral("WHERE ....    ORDER BY  ...."));
    auto *cbDetail = check(gen, "cbDetail", QStringLiteral("Detail tabela"), false);
    auto *btPrSplosno = new QPushButton(QStringLiteral("Priprava"));
    btPrSplosno->setObjectName(QStringLiteral("btPrSplosno"));
    btPrSplosno->setEnabled(false); // until a structure file is chosen
    auto *btDBFPregled = new QPushButton(QStringLiteral("Pregled DBF"));
    btDBFPregled->setObjectName(QStringLiteral("btDBFPregled"));
    // Hidden until prepareGeneral has run a prepare, as there may be no DBF file to look at before
    // that.
    btDBFPregled->hide();
    buttonsOf("tabPrSplosne")->addWidget(btPrSplosno);
    buttonsOf("tabPrSplosne")->addWidget(btDBFPregled);

    // The detail box is read at each click, so it decides between the .mst and .str files without
    // the page being rebuilt.
    QObject::connect(spGetStr, &QPushButton::clicked, &w, [&w, cbDetail] {
        const bool detail = cbDetail->isChecked();
        const QString path = QFileDialog::getOpenFileName(
            &w, QString(), win::localPath(w.ctx.dataFolder),
            detail ? QStringLiteral("Strukture (*.mst)") : QStringLiteral("Strukture (*.str)"));
        if (!path.isEmpty())
            OpenStructureFile(w, path);
    });
    // Goes through pressItem and does not call prepareGeneral itself, so the button starts the
    // action by the window's common way.
    QObject::connect(btPrSplosno, &QPushButton::clicked, &w, [&w] { w.pressItem(RfsAction::PrepareGeneral); });
    QObject::connect(btDBFPregled, &QPushButton::clicked, &w, [&w, cbDetail] {
        // Cuts the four characters of ".str" or ".mst" to get the base name, so "abc.str" gives
        // "abc"; DbfNameOf makes the DBF name from it and the detail box.
        const QString file = DbfNameOf(win::localPath(child<QLineEdit>(w, "edSplFile")->text()).chopped(4),
                                       cbDetail->isChecked());
        ShowDbfBrowser(&w, file);
    });

    // The same edit names are passed twice, once to be emptied and once as the targets of the
    // callback; in the second list their order decides which table fills which edit.
    registerRfsAction(RfsAction::PrepareSKS, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        clearCounters(fm, {"edGlav", "edVred"});
        return PrepareSks(ctx, text(fm, "edFilterSKS"), counters(fm, {"edGlav", "edVred"}));
    });
    registerRfsAction(RfsAction::PrepareOBR, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        clearCounters(fm, {"ed900PrObr", "ed901PrObr", "ed902PrObr"});
        return PrepareObr(ctx, text(fm, "edFilterObr"), counters(fm, {"ed900PrObr", "ed901PrObr", "ed902PrObr"}));
    });
    // Two filters go in, for the 007 and the 107 table, and three tables are counted.
    registerRfsAction(RfsAction::PrepareParam, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        clearCounters(fm, {"ed007PrPar", "ed107PrPar", "ed207PrPar"});
        return PreparePar(ctx, text(fm, "edFilterPar"), text(fm, "edFIlter107"), child<QCheckBox>(fm, "cbSamoDef")->isChecked(),
                          counters(fm, {"ed007PrPar", "ed107PrPar", "ed207PrPar"}));
    });
    registerRfsAction(RfsAction::PrepareAnalyses, [](TRfsContext &ctx, const TRfsItem &) {
        TfmRFS &fm = *owner;
        clearCounters(fm, {"edAHC908", "edAHCXML"});
        return PrepareAhc(ctx, text(fm, "edAHCFilter"), child<QCheckBox>(fm, "cbAHCUpdate")->isChecked(),
                          counters(fm, {"edAHC908", "edAHCXML"}));
    });
    // The only routine here that uses the item, since a general prepare may bring its own
    // structure file.
    registerRfsAction(RfsAction::PrepareGeneral, [](TRfsContext &, const TRfsItem &item) { return prepareGeneral(*owner, item); });
    // The routines read owner when they run, not when they are registered, so it is enough to set
    // it here, before the first action is started.
    owner = &w;
    // When destroyed is emitted the window's own part is already gone, so the captured pointer is
    // only compared and never followed.
    QObject::connect(&w, &QObject::destroyed, [window = &w] {
        // A window built later has taken over owner and the registrations; the end of the older
        // one must not remove them.
        if (owner != window)
            return;
        owner = nullptr;
        for (RfsAction action : {RfsAction::PrepareSKS, RfsAction::PrepareOBR, RfsAction::PrepareParam,
                                 RfsAction::PrepareAnalyses, RfsAction::PrepareGeneral})
            unregisterRfsAction(action);
    });
}

// The lines are joined with CR LF between them and none after the last. The data folder moves only
// after a successful write, so a failure leaves it as it was.
bool SaveRunMemo(TRfsContext &ctx, const QString &path)
{
    try {
        win::writeTextFile(path, ctx.meDyn.join(QStringLiteral("\r\n")), win::TextEncoding::Cp1250);
    } catch (const win::FileError &e) {
        rfs::ShowMessageDialog(win::toCp1250(e.message()), mtError, mbOK);
        return false;
    }
    // A relative path is made absolute first, so that the folder taken from it does not depend on
    // the current directory.
    ctx.dataFolder = rfssettings::SettingsFolderOf(ctx, QFileInfo(path).absoluteFilePath());
    return true;
}

void SaveRunMemoClick(TfmRFS &w, QPushButton *button, const QString &fileName, bool disable, bool tellSaved)
{
    // Without a display nobody chooses a file.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // The name is appended directly, so dataFolder has to end with its separator. A cancelled
    // dialog gives an empty path, and then the button stays enabled and nothing is told.
    const QString path = QFileDialog::getSaveFileName(&w, QString(), win::localPath(w.ctx.dataFolder + fileName));
    if (path.isEmpty() || !SaveRunMemo(w.ctx, path))
        return;
    if (disable)
        button->setEnabled(false);
    if (tellSaved)
        rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("USPEŠNO SHRANJENO")), mtInformation, mbOK);
}
