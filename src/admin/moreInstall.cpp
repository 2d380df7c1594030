/*
 * Runs the window that manages the installations hosted in one database. Handlers read the fields
 * and grids, leave the Oracle work to work_, repair_, TInvalidObjects and the script filters, and
 * then reload the lists that the work may have changed. The current row of quInst is the shared
 * selection: the user list, rights, log repair and recompile all take their installation from it,
 * while trenutniLastnik holds the schema whose invalid objects are listed. Master and detail lists
 * are linked by explicit calls, so code that moves a master row must also call the matching
 * cell-click or reload method.
 */
#include "admin/moreInstall.h"

#include "common/IDialogs.h"
#include "devtools/errorsWork.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/execScr.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Clears just the editable flag, so the cell can still be selected and serve as the current cell.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Replaces the whole content: setRowCount drops surplus rows and setItem deletes the item it
// replaces. The first row becomes current so that a following cellText finds a selection; with no
// rows there is no current row and cellText returns an empty string. The strings of a row go to
// columns 0, 1, 2 and so on, which fixes the column numbers the click handlers use.
void fillRows(QTableWidget *grid, const QList<QStringList> &rows)
{
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            grid->setItem(r, c, cell(rows.at(r).at(c)));
    if (!rows.isEmpty())
        grid->setCurrentCell(0, 0);
}

// Returns an empty string both without a current row and for a cell that has no item. Callers take
// that as nothing selected.
QString cellText(const QTableWidget *grid, int column)
{
    const int row = grid->currentRow();
    const QTableWidgetItem *item = row < 0 ? nullptr : grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// Members are initialised in the order the class declares them: osOracleTMP and main_ come before
// work_, which receives both sessions, and work_ comes before repair_, which is built on it.
// Moving these declarations would hand over values that are not set yet.
TfmMoreUsers::TfmMoreUsers(TfmMain *main, QWidget *parent)
    : TToolWindow(parent), osOracleTMP(new TOracleSession(this)), main_(main),
      work_(main->osOracle, osOracleTMP, *main), repair_(work_)
{
    setObjectName(QStringLiteral("fmMoreUsers"));
    setWindowTitle(QStringLiteral("Več uporabnikov-hosting"));
    osOracleTMP->setThreadSafe(true);
    // Must come before FormCreate, which already uses the pages, labels and data sets.
    buildLayout();
    FormCreate();
}

TfmMoreUsers::~TfmMoreUsers()
{
    // osOracleTMP is a child of this window and is deleted only in the QObject base destructor, so
    // the session object still exists while work_ logs off.
    work_.logOff();
    // The grids go before the data sets they show.
    delete pcMU;
}

// Ignoring the event keeps Qt from closing the window, so its data sets, selection and typed
// filters survive until it is shown again.
void TfmMoreUsers::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

// Watches without consuming: each event still goes on to the base class. The cell-click handlers
// run on key release because the grid has handled the key press by then. Pressing Down on row 2 of
// dbgInstall moves to row 3, and the release loads the rows of row 3.
bool TfmMoreUsers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == dbgInst)
        dbgInstEnter();
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
            if (watched == dbgInst || watched == dbgPrevedi)
                dbgInstCellClick();
            else if (watched == dbgInstall)
                dbgInstallCellClick();
        }
    }
    return TToolWindow::eventFilter(watched, event);
}

void TfmMoreUsers::btKonecClick()
{
    hide();
}

QString TfmMoreUsers::auditFolder() const
{
    // A folder given through setAuditFolder wins; an empty one means the default.
    return auditFolder_.isEmpty() ? win::joinPath(win::programFolder(), QStringLiteral("MU_proc")) : auditFolder_;
}

void TfmMoreUsers::showFailure(const std::exception &e)
{
    ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK);
}

// ---- Frame --------------------------------------------------------------------------

void TfmMoreUsers::FormCreate()
{
    trenStateUser = QStringLiteral("NONE");
    laUpor->clear();
    // A failed open is reported and the start goes on, so the window still comes up with its other
    // pages.
    try {
        quInstal->open();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    pcMU->setCurrentWidget(tsIzvedene);
    // Called directly because setCurrentWidget emits no change signal when the page is already
    // current.
    pcMUChange();
    // Set before naloziInstalacije, which shows this name and lists its invalid objects.
    // izberiInstalacijo then replaces it with the schema of the selected row; without a row this
    // start value stays.
    trenutniLastnik = main_->currUserAsTavn;
    naloziInstalacije();
    izberiInstalacijo();
    trenUserIndex = 0;
    trenStaroGesloTavn.clear();
    trenStaroGesloFaktur.clear();
}

// Loads a page's data when the page is entered. The settings, log and invalid-object pages have no
// branch here, since their lists are filled by FormCreate and by their own handlers.
void TfmMoreUsers::pcMUChange()
{
    QWidget *page = pcMU->currentWidget();
    try {
        if (page == tsIzvedene) {
            // The date goes in first because btOsveziClick reads it back through overviewFilter. A
            // date typed earlier is therefore replaced on every visit to this page.
            eddatumOD->setText(TScriptOverview::lastDay(main_->osOracle));
            btOsveziClick();
        } else if (page == tsBrisi) {
            btPrikazSkriptZaBrisanjeClick();
        } else if (page == tsNapake) {
            btErrorUporOsveziClick();
        } else if (page == tsUporabniki) {
            reloadUsers();
        }
    } catch (const EOracleError &e) {
        showFailure(e);
    }
}

// Serves both quInstal and quInst. USERINDEX and USERNAME are read unconditionally, so a data set
// passed here must have them; the other five columns are copied only if the query returned them.
// Without a current row the result is a default TInstallation.
TInstallation TfmMoreUsers::installationOf(const TOracleDataSet &ds) const
{
    TInstallation i;
    if (ds.currentRow() < 0)
        return i;
    i.userIndex = ds.fieldValue(QStringLiteral("USERINDEX")).toInt();
    i.userName = ds.fieldText(QStringLiteral("USERNAME"));
    const QList<std::pair<QString, QString *>> texts{
        {QStringLiteral("INSTANCE"), &i.instance},       {QStringLiteral("USER_TAVN"), &i.userTavn},
        {QStringLiteral("PASS_TAVN"), &i.passTavn},      {QStringLiteral("USER_FAKTUR"), &i.userFaktur},
        {QStringLiteral("PASS_FAKTUR"), &i.passFaktur}};
    for (const auto &[field, target] : texts)
        if (ds.fieldIndex(field) >= 0)
            *target = ds.fieldText(field);
    return i;
}

TInstallation TfmMoreUsers::selectedInstallation() const
{
    return installationOf(*quInst);
}

void TfmMoreUsers::naloziInstalacije()
{
    quInst->close();
    // The two queries differ in their variables: :inst exists only in the LIKE text. Dropping it
    // here keeps a variable from the previous load from being bound to a statement that has no
    // place for it.
    quInst->deleteVariables();
    // When ticked, the name pattern in edInst plays no part: an installation is listed if its
    // userName owns at least one invalid object of the listed types.
    if (cbSamoInvalidni->isChecked()) {
        quInst->setSql(QStringLiteral(
            "select * from tavr_util.tavr_instalations where userName in \n"
            "   ( select owner userName from all_objects \n"
            "     where  status='INVALID'   and\n"
            "            object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
            "     group by owner  )\n"
            "order by userIndex"));
    } else {
        quInst->setSql(QStringLiteral(
            "select * from tavr_util.tavr_instalations where userName like :inst  order by userIndex"));
        quInst->declareVariable(QStringLiteral("inst"), otString);
        // The text is used as a LIKE pattern as typed: TAV% finds the names beginning with TAV,
        // while a text without wildcards finds just that name.
        quInst->setVariable(QStringLiteral("inst"), edInst->text());
    }
    try {
        quInst->open();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    laLastnik->setText(trenutniLastnik);
    // Reloading does not change trenutniLastnik. The label and the object list stay on the schema
    // chosen last, even if quInst now stands on another row, until izberiInstalacijo runs.
    openInvalid(trenutniLastnik);
}

// Fills the grid with name, type, last modification and full name. DBGUserNapakeCellClick depends
// on this order, as it reads the type from column 1 and the full name from column 3. If the query
// fails, rows is still empty and the previous owner's objects disappear from the grid.
void TfmMoreUsers::openInvalid(const QString &owner)
{
    QList<QStringList> rows;
    try {
        const TInvalidObjects objects(main_->osOracle);
        for (const TErrObject &o : objects.list(owner, QStringLiteral("INVALID"), QString(),
                                                TInvalidObjects::orderLine(true, TInvalidObjects::ByType)))
            rows << QStringList{o.name, o.type, o.lastModification, o.fullName};
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    fillRows(DBGUserNapake, rows);
}

void TfmMoreUsers::izberiInstalacijo()
{
    if (quInst->currentRow() < 0)
        return;
    // select returns the schema name that belongs to the chosen side of the installation, and that
    // name drives both the label and the object list below.
    trenutniLastnik = work_.select(selectedInstallation(),
                                   spInvalidFaktur->isChecked() ? TMoreUsersWork::Faktur : TMoreUsersWork::Tavn);
    laLastnik->setText(trenutniLastnik);
    openInvalid(trenutniLastnik);
}

// The user list does not follow quInst by itself: the index is bound while the data set is closed
// and takes effect with the next open. Call this after each change of the selected installation.
void TfmMoreUsers::reloadUsers()
{
    quInstUpor->close();
    quInstUpor->setVariable(QStringLiteral("userIndex"), selectedInstallation().userIndex);
    try {
        quInstUpor->open();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
}

// Example: with no transaction open before the edit, openBefore is false, the post opens one and
// it is committed here. If other work was already pending, a commit would also make that work
// permanent, so the user only gets a notice that the change waits for the open transaction.
void TfmMoreUsers::keepSmallWrite(bool openBefore)
{
    TOracleSession *s = main_->osOracle;
    if (!s->inTransaction())
        return;
    if (!openBefore) {
        s->commit();
        return;
    }
    ShowMessageDialog(QStringLiteral("Sprememba bo shranjena šele ob potrditvi odprte transakcije."), mtWarning, mbOK);
}

// ---- "Nastavitev instalacij" ---------------------------------------------------------

void TfmMoreUsers::quInstalAfterInsert()
{
    // Read before the new row is filled or posted, so that quInstalAfterPost can tell this change
    // from work that was already pending.
    instalOpenBefore_ = main_->osOracle->inTransaction();
    try {
        const TInstallation n = work_.newInstallation();
        quInstal->setFieldValue(QStringLiteral("USERINDEX"), n.userIndex);
        quInstal->setFieldValue(QStringLiteral("INSTANCE"), n.instance);
        quInstal->setFieldValue(QStringLiteral("USERNAME"), n.userName);
        quInstal->setFieldValue(QStringLiteral("USER_TAVN"), n.userTavn);
        quInstal->setFieldValue(QStringLiteral("USER_FAKTUR"), n.userFaktur);
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    // Set even if the suggested values could not be fetched, so that a row completed by hand is
    // still handled as new after the post.
    trenStateUser = QStringLiteral("INSERT");
}

void TfmMoreUsers::quInstalAfterEdit()
{
    instalOpenBefore_ = main_->osOracle->inTransaction();
    trenStateUser = QStringLiteral("EDIT");
    // Once the row is posted the fields hold the new passwords. These copies are the only way for
    // quInstalAfterPost to pass the old ones to editedInstallation.
    trenStaroGesloTavn = quInstal->fieldText(QStringLiteral("PASS_TAVN"));
    trenStaroGesloFaktur = quInstal->fieldText(QStringLiteral("PASS_FAKTUR"));
}

void TfmMoreUsers::quInstalAfterPost()
{
    // The values are copied first, so the steps below do not depend on where quInstal stands. The
    // row is then settled by keepSmallWrite before work_ acts on it.
    const TInstallation row = installationOf(*quInstal);
    keepSmallWrite(instalOpenBefore_);
    if (trenStateUser == u"INSERT")
        work_.createdInstallation(row);
    else if (trenStateUser == u"EDIT")
        work_.editedInstallation(row, trenStaroGesloTavn, trenStaroGesloFaktur);
    // Back to NONE, so a post without a newly begun insert or edit does not repeat the work for
    // the last one.
    trenStateUser = QStringLiteral("NONE");
    naloziInstalacije();
}

void TfmMoreUsers::quInstalAfterDelete()
{
    trenStateUser = QStringLiteral("NONE");
}

void TfmMoreUsers::brBrisanjeClick()
{
    if (quInstal->currentRow() < 0)
        return;
    if (ShowDestructiveQuestion(QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!"), mtWarning) != mrYes)
        return;
    work_.deleteInstallation(installationOf(*quInstal).userIndex);
    try {
        // The row is deleted through work_ and not through this data set, so only a new query
        // makes it vanish from the grid. The two calls at the end do the same for quInst and the
        // user list.
        quInstal->close();
        quInstal->open();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    naloziInstalacije();
    reloadUsers();
}

// ---- "Uporabniki" -----------------------------------------------------------------------

void TfmMoreUsers::btRfsUporClick()
{
    naloziInstalacije();
    reloadUsers();
}

void TfmMoreUsers::dbgInstCellClick()
{
    // The shown source text belongs to the previously selected schema, so it goes before the
    // selection moves.
    meProcedura->clear();
    izberiInstalacijo();
    reloadUsers();
}

void TfmMoreUsers::dbgInstEnter()
{
    reloadUsers();
}

void TfmMoreUsers::quInstUporAfterInsert()
{
    quInstUpor->setFieldValue(QStringLiteral("USERINDEX"), selectedInstallation().userIndex);
}

// Every post, of a new or a changed row, rewrites USERINDEX from the selected installation and
// turns the name into upper case: user1 is checked and stored as USER1. If userRowPosting returns
// false, the name goes into the row empty.
void TfmMoreUsers::quInstUporBeforePost()
{
    userOpenBefore_ = main_->osOracle->inTransaction();
    const int index = selectedInstallation().userIndex;
    quInstUpor->setFieldValue(QStringLiteral("USERINDEX"), index);
    const QString name = quInstUpor->fieldText(QStringLiteral("USERNAME")).toUpper();
    // A row being inserted has no ROWID yet, so an empty one is passed for it.
    const QString rowid = quInstUpor->state() == dsInsert ? QString() : quInstUpor->fieldText(QStringLiteral("ROWID"));
    if (work_.userRowPosting(index, name, rowid))
        quInstUpor->setFieldValue(QStringLiteral("USERNAME"), name);
    else
        quInstUpor->setFieldValue(QStringLiteral("USERNAME"), QString());
}

// Runs while the row still exists, so an Oracle error can be answered with false before the row is
// gone.
bool TfmMoreUsers::quInstUporBeforeDelete()
{
    try {
        work_.userRowDeleting(quInstUpor->fieldText(QStringLiteral("USERNAME")));
        return true;
    } catch (const EOracleError &e) {
        showFailure(e);
        return false;
    }
}

void TfmMoreUsers::btPrepisiClick()
{
    // The guard lasts until the method ends, by return or by exception, so it also covers the
    // reload after the copying.
    const TToolWork running(*this);
    work_.copyIsecUsers(selectedInstallation());
    reloadUsers();
}

void TfmMoreUsers::BtPraviceClick()
{
    const TToolWork running(*this);
    work_.setRights(selectedInstallation());
}

// ---- "Invalidni objekti" ------------------------------------------------------------------

void TfmMoreUsers::spInvalidTavnClick()
{
    // The button state must be set before izberiInstalacijo, which derives the schema from it.
    // That method looks only at spInvalidFaktur, so the two buttons have to exclude each other.
    spInvalidTavn->setChecked(true);
    izberiInstalacijo();
}

void TfmMoreUsers::spInvalidFakturClick()
{
    spInvalidFaktur->setChecked(true);
    izberiInstalacijo();
}

// Column 3 holds the full name that ddlText needs and column 1 the object type. An empty name
// means no object is selected, and the text of the last one is cleared.
void TfmMoreUsers::DBGUserNapakeCellClick()
{
    const QString name = cellText(DBGUserNapake, 3);
    if (name.isEmpty()) {
        meProcedura->clear();
        return;
    }
    try {
        meProcedura->setPlainText(repair_.ddlText(laLastnik->text(), name, cellText(DBGUserNapake, 1)));
    } catch (const EOracleError &e) {
        showFailure(e);
    }
}

void TfmMoreUsers::btPrevediInvalideClick()
{
    const TToolWork running(*this);
    const TInstallation inst = selectedInstallation();
    // The side comes from the schema whose objects are listed, not from the buttons: any owner
    // other than the main form's currUserAsTavn counts as Faktur.
    const auto schema = trenutniLastnik != main_->currUserAsTavn ? TMoreUsersWork::Faktur : TMoreUsersWork::Tavn;
    repair_.recompileInvalid(inst, schema);
    main_->pAutoG = false;
    try {
        quInstal->close();
        quInstal->open();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    openInvalid(trenutniLastnik);
    meProcedura->clear();
}

void TfmMoreUsers::btInvalidRefreshClick()
{
    naloziInstalacije();
}

// ---- "Napake" ------------------------------------------------------------------------

void TfmMoreUsers::btErrorUporOsveziClick()
{
    try {
        quErrorUpor->close();
        quErrorUpor->open();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
    // Starts the chain from owner to objects to error lines. It also runs after a failed open, so
    // the lower grids do not keep rows from the earlier state.
    DBGrid1CellClick();
}

// Shows the invalid objects of the current owner. The rows have one more column than those of
// openInvalid, which puts the full name in column 4. Without an owner the empty list still passes
// through fillRows and DBGrid2CellClick, and both lower grids are emptied.
void TfmMoreUsers::DBGrid1CellClick()
{
    QList<QStringList> rows;
    if (quErrorUpor->currentRow() >= 0) {
        try {
            const TInvalidObjects objects(main_->osOracle);
            for (const TErrObject &o : objects.list(quErrorUpor->fieldText(QStringLiteral("OWNER")),
                                                    QStringLiteral("INVALID"), QString(),
                                                    TInvalidObjects::orderLine(true, TInvalidObjects::ByType)))
                rows << QStringList{o.name, o.type, o.lastModification, o.poz, o.fullName};
        } catch (const EOracleError &e) {
            showFailure(e);
        }
    }
    fillRows(DBGrid2, rows);
    DBGrid2CellClick();
}

void TfmMoreUsers::DBGrid2CellClick()
{
    QList<QStringList> rows;
    const QString name = cellText(DBGrid2, 4);
    if (!name.isEmpty()) {
        try {
            const TInvalidObjects objects(main_->osOracle);
            // errors returns the lines of the whole owner, and the comparison with the full name
            // keeps those of one object: of 15 lines for three objects with 5 each, 5 are shown.
            for (const TErrLine &l : objects.errors(quErrorUpor->fieldText(QStringLiteral("OWNER"))))
                if (l.name == name)
                    rows << QStringList{l.line, l.position, l.text};
        } catch (const EOracleError &e) {
            showFailure(e);
        }
    }
    fillRows(DBGrid3, rows);
}

void TfmMoreUsers::btPrevediUporClick()
{
    const TToolWork running(*this);
    const QString owner = quErrorUpor->currentRow() < 0 ? QString() : quErrorUpor->fieldText(QStringLiteral("OWNER"));
    const TInvalidObjects objects(main_->osOracle);
    // Compiles the objects in the order of the grid. The items can be used without a null check
    // because DBGrid1CellClick gives every row all five columns.
    for (int row = 0; row < DBGrid2->rowCount(); ++row)
        objects.compile(owner, DBGrid2->item(row, 4)->text(), DBGrid2->item(row, 1)->text());
    // Queries the list again, so objects that have become valid drop out and the rest show their
    // current errors.
    DBGrid1CellClick();
}

// ---- "Popravi napake iz LOG datoteke" ------------------------------------------------

void TfmMoreUsers::dbgLogCellClick()
{
    if (quInst->currentRow() < 0)
        return;
    // This page always selects the Tavn schema, whatever the buttons on the invalid-objects page
    // say. The label is set afterwards because select makes this installation the main form's
    // current one.
    trenutniLastnik = work_.select(selectedInstallation(), TMoreUsersWork::Tavn);
    laUpor->setText(main_->currUserAsTavn);
}

void TfmMoreUsers::Button1Click()
{
    // edLogFile holds a folder; the file name is derived from the main form's current Tavn user,
    // so the installation has to be selected first.
    const QString path =
        win::localPath(win::joinPath(edLogFile->text(), installations::tavnLogName(main_->currUserAsTavn)));
    // A log that cannot be read leaves the text in meLogFile as it was and shows no message.
    try {
        meLogFile->setPlainText(win::readTextFile(path).text);
    } catch (const win::FileError &) {
    }
}

void TfmMoreUsers::btIzvediClick()
{
    const TToolWork running(*this);
    // Cleared before the run so that failures of an earlier repair are not taken for new ones;
    // afterwards the box gets one failure per line.
    meTrigg->clear();
    const TLogRepair done = repair_.repairFromLog(edLogFile->text(), selectedInstallation());
    meLogFile->setPlainText(done.logText);
    meTrigg->setPlainText(done.failures.join(u'\n'));
    ShowMessageDialog(QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"), mtInformation, mbOK);
}

void TfmMoreUsers::btPrevediSpecialneBlokeClick()
{
    const TToolWork running(*this);
    repair_.runAuditScripts(auditFolder(), selectedInstallation());
    main_->pAutoG = false;
    naloziInstalacije();
}

void TfmMoreUsers::btTavrEXSClick()
{
    const TToolWork running(*this);
    repair_.copyHistory(selectedInstallation());
}

// ---- "Izvedene skripte" -----------------------------------------------------------------

TScriptOverviewFilter TfmMoreUsers::overviewFilter() const
{
    TScriptOverviewFilter f;
    // The date is parsed through the Oracle session, so building the filter can raise
    // EOracleError. Callers do it inside their try block.
    f.datum = TScriptOverview::parseDate(main_->osOracle, eddatumOD->text());
    f.skripte = edSkripte->text();
    f.izvedeno = cbIzvedeno->isChecked();
    f.zNapakami = cbZNapakami->isChecked();
    f.neizvedeno = cbNeizvedeno->isChecked();
    f.manjkajoce = rbManjkajoce->isChecked();
    f.zaporedje = cbZap->currentText();
    return f;
}

void TfmMoreUsers::btOsveziClick()
{
    try {
        // Read once, so the script list and the installation list are opened with the same
        // conditions. dbgInstallCellClick comes last because it needs the current row of the
        // installation list.
        const TScriptOverviewFilter f = overviewFilter();
        TScriptOverview::openScripts(*quSkripte, f);
        dbgSkripte->show();
        TScriptOverview::openInstallations(*quScrInstall, f);
        dbgInstallCellClick();
    } catch (const EOracleError &e) {
        showFailure(e);
    }
}

// Loads the rows of the installation that is current in quScrInstall, reading the filter fields
// afresh. Without one the query still runs, with an empty user name.
void TfmMoreUsers::dbgInstallCellClick()
{
    try {
        const QString upor =
            quScrInstall->currentRow() < 0 ? QString() : quScrInstall->fieldText(QStringLiteral("USERNAME"));
        TScriptOverview::openRows(*quNapake, overviewFilter(), upor);
    } catch (const EOracleError &e) {
        showFailure(e);
    }
}

// Switches just the two memos: in the missing-scripts mode they are hidden and detached from their
// columns, otherwise shown and bound again. The lists are not queried here.
void TfmMoreUsers::rbManjkajoceClick()
{
    const bool missing = rbManjkajoce->isChecked();
    meScriptCont->setVisible(!missing);
    meScriptErr->setVisible(!missing);
    meScriptCont->setDataField(missing ? QString() : QStringLiteral("SCRIPT_CONT"));
    meScriptErr->setDataField(missing ? QString() : QStringLiteral("SCRIPT_ERR"));
}

QWidget *TfmMoreUsers::dbgNapakeDblClick()
{
    if (quNapake->currentRow() < 0)
        return nullptr;
    // The cast gives null if the registry returns no window or one of another class, and the
    // method then returns null like it does without a current row.
    auto *script = qobject_cast<TfmScript *>(windowregistry::create(QStringLiteral("TfmScript"), main_));
    if (!script)
        return nullptr;
    script->p_auto = false;
    script->cbAllScripts->setCurrentText(quNapake->fieldText(QStringLiteral("SCRIPT_NAME")));
    // Called explicitly because setting the text from code does not count as a user's pick in the
    // combo box. It must follow setCurrentText, whose script it loads.
    script->cbAllScriptsClick();
    script->show();
    return script;
}

// ---- "Brisi skripte" -------------------------------------------------------------------

TScriptDeleteFilter TfmMoreUsers::deleteFilter() const
{
    // The values are matched by position, so their order must stay the one TScriptDeleteFilter
    // expects.
    return {edBrisiSkripteManjse->text(), edBrisiSkripteLike->text(), edBrisiSkripteOd->text()};
}

// The preview uses the same filter as the deletion, so it shows which scripts the current fields
// select. It is cleared first, so a failed query leaves it empty.
void TfmMoreUsers::btPrikazSkriptZaBrisanjeClick()
{
    sbBrisaneSkripte->clear();
    try {
        sbBrisaneSkripte->addItems(deleteFilter().names(main_->osOracle));
    } catch (const EOracleError &e) {
        showFailure(e);
    }
}

void TfmMoreUsers::btBrisanjeSkriptClick()
{
    // The filter is taken before the question and the deletion uses this copy. An empty filter
    // ends here without asking.
    const TScriptDeleteFilter filter = deleteFilter();
    if (filter.isEmpty())
        return;
    if (ShowDestructiveQuestion(QStringLiteral("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!"), mtWarning)
        != mrYes)
        return;
    try {
        filter.deleteRows(main_->osOracle);
    } catch (const EOracleError &e) {
        // After a failure the fields keep their values, so the same deletion can be tried again.
        showFailure(e);
        return;
    }
    ShowMessageDialog(QStringLiteral("Skripte so brisane"), mtInformation, mbOK);
    for (QLineEdit *e : {edBrisiSkripteManjse, edBrisiSkripteLike, edBrisiSkripteOd})
        e->setText(QStringLiteral("%"));
    btPrikazSkriptZaBrisanjeClick();
}

// Narrows the pattern to the first character of the limit: ABC12 gives A%, and an empty limit
// gives % alone.
void TfmMoreUsers::edBrisiSkripteManjseExit()
{
    edBrisiSkripteLike->setText(edBrisiSkripteManjse->text().left(1) + u'%');
}

// Puts the exact script name into the pattern field; the preview changes only with the next
// refresh.
void TfmMoreUsers::sbBrisaneSkripteDblClick()
{
    if (const QListWidgetItem *item = sbBrisaneSkripte->currentItem())
        edBrisiSkripteLike->setText(item->text());
}
