/*
 * Shows an owner's database objects and their compile errors on two pages of one window, and
 * recompiles or drops objects through work_. A list is read into rows_ and copied to DBGrid1 in
 * the same order, so a grid row is also an index into rows_; compile and drop rely on that.
 * Compiling all objects lets events run between them, so compilingAll_ locks out other actions and
 * cbPrekini carries the wish to stop. The batch action ERRORS drives the same window through its
 * click methods.
 */
#include "devtools/errors.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/batch.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

// Becomes null by itself when the window is deleted, so it must be tested before each use.
QPointer<TfmErrors> fmErrors;

namespace {

QToolButton *toolButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

// Exactly one whole row can be selected and no cell edited, so the current row stands for one
// object or one error.
QTableWidget *listGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The grid takes ownership of the items. Row and column counts must be set beforehand, as an item
// outside them finds no cell.
void setRowTexts(QTableWidget *grid, int row, const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(texts[c]));
}

} // namespace

TfmErrors::TfmErrors(TfmMain *main, QWidget *parent)
    : TToolWindow(parent), main_(main), work_(main->osOracle)
{
    setObjectName(QStringLiteral("fmErrors"));
    // Closing deletes the window, so code that may live through a close has to hold it by a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    // Also sets the column counts of both grids, so it must run before the first list is filled.
    setLanguageTexts();
    currAction.clear();
    tbCompile->setEnabled(false);
    if (edOwner->text().isEmpty())
        edOwner->setText(main->currOwner);
    // A failed first query is shown as a message and the window still opens, with an empty list
    // and Compile still disabled, because tbInvalidClick enables it only after the list was read.
    try {
        tbInvalidClick();
    } catch (const EOracleError &e) {
        showListError(e);
    }
}

void TfmErrors::buildControls()
{
    resize(860, 520);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    tbInvalid = toolButton(this, "tbInvalid");
    tbSP = toolButton(this, "tbSP");
    tbErrors = toolButton(this, "tbErrors");
    tbCompile = toolButton(this, "tbCompile");
    tbCompileAll = toolButton(this, "tbCompileAll");
    tbExit = toolButton(this, "tbExit");
    for (QToolButton *b : {tbInvalid, tbSP, tbErrors, tbCompile, tbCompileAll, tbExit})
        bar->addWidget(b);
    laOwner_ = new QLabel(this);
    edOwner = new QLineEdit(this);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    edOwner->setMaximumWidth(160);
    upperCaseEdit(edOwner);
    laOwner_->setBuddy(edOwner);
    cbPrekini = new QCheckBox(this);
    cbPrekini->setObjectName(QStringLiteral("cbPrekini"));
    // Stays hidden until an object is still invalid during a pass over all objects.
    cbPrekini->setVisible(false);
    bar->addSpacing(12);
    bar->addWidget(laOwner_);
    bar->addWidget(edOwner);
    bar->addWidget(cbPrekini);
    bar->addStretch();
    top->addLayout(bar);

    auto *body = new QHBoxLayout;
    PCMain = new QStackedWidget(this);
    tabInvalid = new QWidget(PCMain);
    auto *invalidLayout = new QVBoxLayout(tabInvalid);
    invalidLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = listGrid(tabInvalid, "DBGrid1");
    invalidLayout->addWidget(DBGrid1);
    tabErrors = new QWidget(PCMain);
    auto *errorsLayout = new QVBoxLayout(tabErrors);
    errorsLayout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, tabErrors);
    DBGrid2 = listGrid(split, "DBGrid2");
    DBMemo1 = new QPlainTextEdit(split);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    split->addWidget(DBGrid2);
    split->addWidget(DBMemo1);
    errorsLayout->addWidget(split);
    PCMain->addWidget(tabInvalid);
    PCMain->addWidget(tabErrors);
    body->addWidget(PCMain, 1);

    paDesno = new QWidget(this);
    paDesno->setObjectName(QStringLiteral("paDesno"));
    auto *right = new QVBoxLayout(paDesno);
    gbOrder = new QGroupBox(paDesno);
    auto *order = new QVBoxLayout(gbOrder);
    rbType = new QRadioButton(gbOrder);
    rbObject = new QRadioButton(gbOrder);
    rbLast = new QRadioButton(gbOrder);
    // Gives the state list its first order: the last modification.
    rbLast->setChecked(true);
    cbInvalid = new QCheckBox(gbOrder);
    for (QWidget *w : {static_cast<QWidget *>(rbType), static_cast<QWidget *>(rbObject),
                       static_cast<QWidget *>(rbLast), static_cast<QWidget *>(cbInvalid)})
        order->addWidget(w);
    btDropObject = new QPushButton(paDesno);
    laSearch = new QLabel(paDesno);
    edSearch = new QLineEdit(paDesno);
    upperCaseEdit(edSearch);
    laSearch->setBuddy(edSearch);
    btRefresh = new QPushButton(paDesno);
    btRefresh->setDefault(true);
    right->addWidget(gbOrder);
    right->addWidget(btDropObject);
    right->addSpacing(12);
    right->addWidget(laSearch);
    right->addWidget(edSearch);
    right->addWidget(btRefresh);
    right->addStretch();
    body->addWidget(paDesno);
    top->addLayout(body, 1);

    connect(tbInvalid, &QToolButton::clicked, this, [this] { tbInvalidClick(); });
    connect(tbSP, &QToolButton::clicked, this, [this] { tbSPClick(); });
    connect(tbErrors, &QToolButton::clicked, this, [this] { tbErrorsClick(); });
    connect(tbCompile, &QToolButton::clicked, this, [this] { tbCompileClick(); });
    connect(tbCompileAll, &QToolButton::clicked, this, [this] { tbCompileAllClick(); });
    connect(tbExit, &QToolButton::clicked, this, [this] { close(); });
    // clicked comes from the user's click alone, once for each; toggled would also come from the
    // button being switched off and load the list twice. cbInvalid is not connected, so its tick
    // takes effect with the next click here or on Refresh.
    for (QRadioButton *rb : {rbType, rbObject, rbLast})
        connect(rb, &QRadioButton::clicked, this, [this] { rbTypeClick(); });
    connect(btRefresh, &QPushButton::clicked, this, [this] { btRefreshClick(); });
    connect(btDropObject, &QPushButton::clicked, this, [this] { btDropObjectClick(); });
    // A double click follows the Compile button's state, so it compiles in the list of invalid
    // objects and does nothing in the state list.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        if (tbCompile->isEnabled())
            tbCompileClick();
    });
    // The error text is read from the hidden column 4. Without a current row, the number is -1 and
    // the memo is emptied.
    connect(DBGrid2, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem *text = row >= 0 ? DBGrid2->item(row, 4) : nullptr;
        DBMemo1->setPlainText(text ? text->text() : QString());
    });
}

void TfmErrors::setLanguageTexts()
{
    // Only "SLO" selects the Slovenian texts; any other language value gives the English ones.
    const bool slo = main_->currLanguage == u"SLO";
    const auto t = [slo](const char *en, const char *sl) {
        return slo ? QString::fromUtf8(sl) : QString::fromUtf8(en);
    };
    nizInvalid = t("INVALID OBJECTS", "OBJEKTI Z NAPAKAMI");
    nizState = t("OBJECTS STATE", "OBJEKTI-STANJE,ZADNJI POPRAVKI");
    nizErrors = t("ERRORS", "NAPAKE");
    nizErrDrop = t("ERROR ON DROPPING", "NAPAKA PRI BRISANJE OBJEKTA");
    nizDroped = t("DROPED", "BRISAN");
    const auto button = [](QToolButton *b, const QString &hint) {
        b->setToolTip(hint);
        b->setText(hint);
    };
    button(tbInvalid, t("Invalid objects", "Objekti z napakami"));
    button(tbSP, t("Status of Procedures,Functions,Triggers", "Status objektov"));
    button(tbErrors, t("User Errors", "Napake"));
    button(tbCompile, t("Compile", "Prevedi trenuten objekt"));
    button(tbCompileAll, t("Recompile All", "Prevedi vse objekte"));
    button(tbExit, t("Exit", "Izhod"));
    laOwner_->setText(t("Owner:", "Lastnik:"));
    gbOrder->setTitle(t("Order:", "Vrstni red"));
    rbType->setText(t("type", "Tip"));
    rbObject->setText(t("name", "Ime"));
    rbLast->setText(t("last modification", "Zadnji popravek"));
    cbInvalid->setText(t("Invalid", "z napakami"));
    laSearch->setText(t("Search:", "Išči:"));
    btDropObject->setText(t("&Drop object", "Briši objekt"));
    btRefresh->setText(t("&Refresh", "&Osveži"));
    cbPrekini->setText(t("Cancel", "Prekini"));
    DBGrid1->setColumnCount(6);
    DBGrid1->setHorizontalHeaderLabels({t("Object", "Objekt"), t("Type", "Tip"), t("Status", "Stanje"),
                                        t("Last modification", "Zadnji popravek"), t("Timestamp", "Časovni žig"),
                                        t("Order", "Vrstni red")});
    DBGrid2->setColumnCount(5);
    DBGrid2->setHorizontalHeaderLabels(
        {t("Name", "Ime"), t("Type", "Tip"), t("Line", "Vrstica"), t("Position", "Položaj"), t("Text", "Besedilo")});
    DBGrid2->setColumnHidden(4, true);
}

void TfmErrors::showListError(const std::exception &e)
{
    ShowMessageDialog(QString::fromUtf8(e.what()), mtError, TMsgDlgButtons(mbOK));
}

TInvalidObjects::Order TfmErrors::chosenOrder() const
{
    if (rbType->isChecked())
        return TInvalidObjects::ByType;
    if (rbLast->isChecked())
        return TInvalidObjects::ByLastModification;
    // Covers rbObject and also the case that no button is checked.
    return TInvalidObjects::ByName;
}

void TfmErrors::showList(const QString &kind, const QString &stat, const QString &pattern)
{
    const bool invalidList = kind == u"INVALID";
    // Emptied and drawn before the query, so if the query throws, grid and rows_ are both empty
    // and no row of the former list can be compiled or dropped.
    rows_.clear();
    fillObjectGrid();
    rows_ = work_.list(edOwner->text(), stat, pattern, TInvalidObjects::orderLine(invalidList, chosenOrder()));
    fillObjectGrid();
    // btRefreshClick later reads the visibility of gbOrder to tell which of the two lists is on
    // show.
    for (QWidget *w : {static_cast<QWidget *>(gbOrder), static_cast<QWidget *>(btDropObject),
                       static_cast<QWidget *>(laSearch), static_cast<QWidget *>(edSearch)})
        w->setVisible(!invalidList);
    PCMain->setCurrentWidget(tabInvalid);
}

void TfmErrors::fillObjectGrid()
{
    DBGrid1->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const TErrObject &o = rows_[r];
        setRowTexts(DBGrid1, r, {o.name, o.type, o.status, o.lastModification, o.timestamp, o.poz});
    }
    // Selecting the first row gives Compile and Drop an object to work on at once.
    if (!rows_.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
    DBGrid1->resizeColumnsToContents();
}

void TfmErrors::fillErrorGrid(const QList<TErrLine> &errors)
{
    DBGrid2->setRowCount(int(errors.size()));
    for (int r = 0; r < errors.size(); ++r) {
        const TErrLine &e = errors[r];
        setRowTexts(DBGrid2, r, {e.name, e.type, e.line, e.position, e.text});
    }
    DBGrid2->resizeColumnsToContents();
    // Without errors there is no cell to select and no change of row to refill the memo, so it is
    // cleared directly.
    if (!errors.isEmpty())
        DBGrid2->setCurrentCell(0, 0);
    else
        DBMemo1->clear();
}

// Gives -1 when no row is current or the row lies outside rows_; callers must test for it before
// indexing.
int TfmErrors::currentObject() const
{
    const int row = DBGrid1->currentRow();
    return row >= 0 && row < rows_.size() ? row : -1;
}

void TfmErrors::tbInvalidClick()
{
    showList(QStringLiteral("INVALID"), QStringLiteral("INVALID"), QStringLiteral("%"));
    // Set after showList, so a failed query leaves the action, the title and the Compile button as
    // they were.
    currAction = QStringLiteral("INVALID");
    setWindowTitle(nizInvalid);
    tbCompile->setEnabled(true);
}

void TfmErrors::tbSPClick()
{
    currAction = QStringLiteral("ALL");
    showList(QStringLiteral("ALL"), QStringLiteral("ALL"), QStringLiteral("%"));
    setWindowTitle(nizState);
    tbCompile->setEnabled(false);
    // The errors page hides this panel, so it has to be shown again here.
    paDesno->setVisible(true);
}

// Reads the errors without touching rows_ or currAction: the object list stays as it was behind
// this page.
void TfmErrors::tbErrorsClick()
{
    paDesno->setVisible(false);
    fillErrorGrid(work_.errors(edOwner->text()));
    PCMain->setCurrentWidget(tabErrors);
    setWindowTitle(nizErrors);
    tbCompile->setEnabled(false);
}

// The row must be a valid index of rows_. lNapaka tells the caller that the object compiled but is
// still invalid; a failed attempt shows its message instead and leaves lNapaka false.
void TfmErrors::compileRow(int row)
{
    lNapaka = false;
    const TErrObject &o = rows_[row];
    const TObjectCompileResult r = work_.compile(edOwner->text(), o.fullName, o.type);
    if (r.outcome == TObjectCompileResult::StillInvalid)
        lNapaka = true;
    else if (r.outcome == TObjectCompileResult::Failed)
        ShowMessageDialog(r.message, mtCustom, TMsgDlgButtons(mbOK));
}

// The list is not read again afterwards, so the row shows its former status until the next
// refresh.
void TfmErrors::tbCompileClick()
{
    const int row = currentObject();
    if (row < 0 || compilingAll_)
        return;
    TToolWork busy(*this);
    compileRow(row);
}

void TfmErrors::tbCompileAllClick()
{
    if (compilingAll_)
        return;
    // Set before any event can run, because the handlers for closing, compiling, ordering,
    // refreshing and dropping test it.
    compilingAll_ = true;
    {
        // The inner block ends busy before the close further down. The disabled controls matter
        // because compileRow indexes rows_, which must stay the same for the whole pass.
        TToolWork busy(*this, {tbInvalid, tbSP, tbErrors, tbCompile, tbCompileAll, btRefresh, btDropObject, gbOrder,
                               DBGrid1});
        const QList<TErrObject> listed = rows_;
        for (int row = 0; row < listed.size() && !cbPrekini->isChecked(); ++row) {
            // Lets a tick of cbPrekini or a close request arrive between two objects, which is why
            // the box is tested again right after.
            QApplication::processEvents();
            if (cbPrekini->isChecked())
                break;
            DBGrid1->setCurrentCell(row, 0);
            compileRow(row);
            // The first object left invalid brings up the cancel box, unticked, so the pass goes
            // on unless the user ticks it.
            if (lNapaka) {
                cbPrekini->setVisible(true);
                cbPrekini->setChecked(false);
            }
        }
        // Reading the list again removes the objects that are now valid; what remains is what
        // errorsAction counts.
        tbInvalidClick();
        cbPrekini->setVisible(false);
        cbPrekini->setChecked(false);
    }
    // Must be false before close is called, or closeEvent would refuse the close once more.
    compilingAll_ = false;
    if (closeAfterPass_)
        close();
}

void TfmErrors::rbTypeClick()
{
    if (compilingAll_ || currAction != u"ALL")
        return;
    // The search text "ABC" becomes "%ABC%", found anywhere in the name; an empty one becomes "%%"
    // and excludes no name.
    showList(QStringLiteral("ALL"), cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"),
             QStringLiteral("%") + edSearch->text() + QStringLiteral("%"));
}

void TfmErrors::btRefreshClick()
{
    if (compilingAll_)
        return;
    // A hidden order box means the list of invalid objects is on show, so that one is read again,
    // without the search text.
    if (!gbOrder->isVisible() || !paDesno->isVisible()) {
        tbInvalidClick();
        return;
    }
    showList(QStringLiteral("ALL"), cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"),
             QStringLiteral("%") + edSearch->text() + QStringLiteral("%"));
}

void TfmErrors::btDropObjectClick()
{
    const int row = currentObject();
    if (row < 0 || compilingAll_)
        return;
    // Object and owner are held as copies, so the drop and the message after it name the same ones
    // whatever happens to the list or the field.
    const TErrObject o = rows_[row];
    const QString owner = edOwner->text();
    // busy lives inside the try block, so it has ended before either message opens.
    try {
        TToolWork busy(*this);
        work_.drop(owner, o.fullName, o.type);
    } catch (const EOracleError &) {
        ShowMessageDialog(nizErrDrop + u' ' + owner + u'.' + o.name + u' ' + o.type, mtCustom, TMsgDlgButtons(mbOK));
        return;
    }
    ShowMessageDialog(owner + u'.' + o.name + u' ' + o.type + QStringLiteral("  ") + nizDroped, mtCustom,
                      TMsgDlgButtons(mbOK));
}

void TfmErrors::closeEvent(QCloseEvent *event)
{
    if (compilingAll_) {
        // The pass stops before its next object and the window closes after it.
        closeAfterPass_ = true;
        // Uses the same stop signal as the user's tick. The close is refused for now because
        // tbCompileAllClick is still running on this window.
        cbPrekini->setChecked(true);
        event->ignore();
        return;
    }
    TToolWindow::closeEvent(event);
}

QString errorsBatchOwner(const TfmMain &main, const QString &word)
{
    // The installation's names replace the result, not just the word: with currMoreInstall set, an
    // empty word and the connected user TAVN also give currUserAsTavn.
    const QString owner = word.isEmpty() || word == u"AUDIT" ? main.connUser : word;
    if (main.currMoreInstall && owner == u"TAVN")
        return main.currUserAsTavn;
    if (main.currMoreInstall && owner == u"FAKTUR")
        return main.currUserAsFaktur;
    return owner;
}

namespace {

// The batch action ERRORS (owner): lists the owner's invalid objects and compiles them all up
// to three times; fails when invalid objects are left. The window closes when none are left,
// and always when nobody can look at it or the run goes on with the next installation.
BatchOutcome errorsAction(TfmMain &main, const TCommandLine &l)
{
    // Checked first, so an unknown owner ends the action without opening a window.
    const QString missing = missingUserError(*main.osOracle, errorsBatchOwner(main, l.p1));
    if (!missing.isEmpty())
        return BatchOutcome::failed(missing);
    // A window already open is reused, and its owner field is overwritten below.
    TfmErrors *w = fmErrors;
    if (!w) {
        w = qobject_cast<TfmErrors *>(windowregistry::create(QStringLiteral("TfmErrors"), &main));
        if (!w)
            return BatchOutcome::failed(QStringLiteral("the invalid-object window is not available"));
        fmErrors = w;
    }
    w->show();
    // The passes let events run, and a close among them deletes the window; the guard then turns
    // null and the loop ends.
    const QPointer<TfmErrors> window(w);
    w->edOwner->setText(errorsBatchOwner(main, l.p1));
    w->tbInvalidClick();
    // An object that depends on another invalid one may compile only after that one is valid, so a
    // later pass can succeed where the first did not.
    for (int pass = 0; pass < 3 && window && !window->objects().isEmpty(); ++pass) {
        QApplication::processEvents();
        if (window && !window->objects().isEmpty())
            window->tbCompileAllClick();
    }
    if (!window)
        return BatchOutcome::failed(QStringLiteral("the invalid-object window was closed"));
    // Count and owner are read before the close, while the window surely exists.
    const qsizetype left = window->objects().size();
    const QString owner = window->edOwner->text();
    if (left == 0 || batchUnattended() || main.currMoreInstall)
        window->close();
    if (left == 0)
        return BatchOutcome::done(QStringLiteral("no invalid objects of ") + owner);
    return BatchOutcome::failed(QStringLiteral("%1 invalid objects of %2 left").arg(left).arg(owner));
}

} // namespace

void registerErrorsWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmErrors"), [](TfmMain *main) -> QWidget * {
        // The main window is the parent and so the owner. Storing the pointer here lets
        // errorsAction find a window however it was opened.
        auto *w = new TfmErrors(main, main);
        fmErrors = w;
        return w;
    });
    registerBatchAction(QStringLiteral("ERRORS"), {errorsAction, {}});
}
