/*
 * Shows the member rows of the active project in an editable grid and works on the script files
 * behind them: previewing, editing, compiling and searching. The project and type live in the main
 * window, while reopen() binds them to the query and records the name pattern that compile all,
 * search and script generation reuse, so a changed filter has to pass through reopen() first.
 * Posted rows wait in the data set's cache until applyAndCommit() writes them. The search runs a
 * nested event loop while an editor is open, so closing the window has to wait until that search
 * has unwound.
 */
#include "shell/project.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Must stay equal to the literal 'ALL' in the member query, where this value switches the type
// condition off.
const QString kAll = QStringLiteral("ALL");

} // namespace

// The data set and its data source are created before buildControls(), which binds the grid and
// memo to them and connects their signals. The two reads from the database are guarded separately,
// so when one fails the error is shown and the window still opens.
TfmProject::TfmProject(TfmMain *main, QWidget *parent) : TToolWindow(parent), work(main->osOracle), main_(main)
{
    setObjectName(QStringLiteral("fmProject"));
    // Closing the window deletes the object, which is why closeEvent() refuses to close while
    // spSearchClick() is still running.
    setAttribute(Qt::WA_DeleteOnClose);
    quTAVR_PL = new TOracleDataSet(main->osOracle, this);
    // TIP 'ALL' lets rows of every type through, and a row without a name passes whatever name
    // pattern is bound.
    quTAVR_PL->setSql(QStringLiteral("select proj.*,proj.rowid from TAVR_UTIL.TAVR_PL  PROJ where PROJECT=:PROJECT "
                                     "and (:tip ='ALL'  or TYPE=:TIP) and (name is null   or name like :name) "
                                     "order by position,name"));
    quTAVR_PL->declareVariable(QStringLiteral("PROJECT"), otString);
    quTAVR_PL->declareVariable(QStringLiteral("TIP"), otString);
    quTAVR_PL->declareVariable(QStringLiteral("NAME"), otString);
    // A post stays in the cache until applyUpdates() is called; insertMembers() relies on this to
    // write or drop several rows together.
    quTAVR_PL->setCachedUpdates(true);
    dsTAVR_PL = new TDataSource(quTAVR_PL, this);
    buildControls();
    setLanguageTexts();
    try {
        cbProject->addItems(work.projectNames());
    } catch (const EOracleError &e) {
        showError(e);
    }
    activeFile.clear();
    // Appends to the title set by setLanguageTexts(), so calling that method again later would
    // drop the connection part.
    setWindowTitle(windowTitle() + QStringLiteral("  (") + main_->connUser + u'@' + main_->connServer + u')');
    // The type is set before the project because cbProjectChange() may replace it with ALL.
    // Setting the text from code does not emit textActivated, hence the direct call to
    // cbProjectChange() below.
    cbType->setCurrentText(main_->CurrentActiveType);
    if (!main_->CurrentActiveProject.isEmpty()) {
        cbProject->setCurrentText(main_->CurrentActiveProject);
        cbProjectChange();
    }
    try {
        work.readAliases();
    } catch (const EOracleError &e) {
        showError(e);
    }
}

TfmProject::~TfmProject()
{
    // The controls let go of the rows before the data set goes.
    dbgProject->setDataSource(nullptr);
    dbmComment->setDataSource(nullptr);
}

QToolButton *TfmProject::toolButton(const QString &name)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setAutoRaise(true);
    return b;
}

// Creates the widgets first and connects the signals last, so filling the combo boxes here
// triggers no handler. It needs quTAVR_PL and dsTAVR_PL to exist already.
void TfmProject::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    tbInsert = toolButton(QStringLiteral("tbInsert"));
    tbDelete = toolButton(QStringLiteral("tbDelete"));
    tbCompile = toolButton(QStringLiteral("tbCompile"));
    tbCompileAll = toolButton(QStringLiteral("tbCompileAll"));
    tbEdit = toolButton(QStringLiteral("tbEdit"));
    tbErrors = toolButton(QStringLiteral("tbErrors"));
    tbGenerate = toolButton(QStringLiteral("tbGenerate"));
    tbGrants = toolButton(QStringLiteral("tbGrants"));
    tbCheckVersion = toolButton(QStringLiteral("tbCheckVersion"));
    tbExit = toolButton(QStringLiteral("tbExit"));
    for (QToolButton *b : {tbInsert, tbDelete, tbCompile, tbCompileAll, tbEdit, tbErrors, tbGenerate, tbGrants,
                           tbCheckVersion, tbExit})
        bar->addWidget(b);
    layout->addWidget(bar);

    auto *header = new QHBoxLayout;
    laProject_ = new QLabel(this);
    cbProject = new QComboBox(this);
    cbProject->setObjectName(QStringLiteral("cbProject"));
    cbProject->setEditable(true);
    cbProject->setMinimumWidth(160);
    laType_ = new QLabel(this);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    cbType->addItems({QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("TRIGGER"),
                      QStringLiteral("PACKAGE"), kAll});
    laName_ = new QLabel(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    laSearch_ = new QLabel(this);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    upperCaseEdit(edSearch);
    spSearch = toolButton(QStringLiteral("spSearch"));
    spSearch->setText(QStringLiteral("."));
    for (QWidget *w : QList<QWidget *>{laProject_, cbProject, laType_, cbType, laName_, edName, laSearch_, edSearch,
                                       spSearch})
        header->addWidget(w);
    layout->addLayout(header);

    auto *split = new QSplitter(Qt::Vertical, this);
    dbgProject = new TDBGrid(split);
    dbgProject->setObjectName(QStringLiteral("dbgProject"));
    dbgProject->setDataSource(dsTAVR_PL);
    dbgProject->setContextMenuPolicy(Qt::CustomContextMenu);
    dbmComment = new TDBMemo(split);
    dbmComment->setObjectName(QStringLiteral("dbmComment"));
    dbmComment->setDataSource(dsTAVR_PL);
    dbmComment->setDataField(QStringLiteral("COMMENT_LONG"));
    meFile = new QPlainTextEdit(split);
    meFile->setObjectName(QStringLiteral("meFile"));
    meFile->setReadOnly(true);
    meFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A QPlainTextEdit receives its mouse events on the viewport, so a filter on the edit itself
    // would miss the double click.
    meFile->viewport()->installEventFilter(this);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 3);
    layout->addWidget(split, 1);

    pmProject = new QMenu(this);
    miFindPath = pmProject->addAction(QStringLiteral("Find path"));
    miFindPath->setObjectName(QStringLiteral("miFindPath"));
    resize(900, 640);

    // textActivated and textEdited report user input only. The handlers can therefore write the
    // upper-cased text back without calling themselves again. Typing in edName reopens the query
    // on each keystroke.
    connect(cbProject, &QComboBox::textActivated, this, &TfmProject::cbProjectChange);
    connect(cbType, &QComboBox::textActivated, this, &TfmProject::cbTypeChange);
    connect(edName, &QLineEdit::textEdited, this, &TfmProject::reopen);
    connect(spSearch, &QToolButton::clicked, this, &TfmProject::spSearchClick);
    connect(dbgProject, &QAbstractItemView::clicked, this, &TfmProject::dbgProjectClick);
    // In the directory project a double click opens nothing, as the rows there hold alias names
    // beginning with '#' rather than script files.
    connect(dbgProject, &QAbstractItemView::doubleClicked, this, [this] {
        if (!inDirectory())
            tbEditClick();
    });
    connect(dbgProject, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmProject->popup(dbgProject->viewport()->mapToGlobal(at)); });
    connect(miFindPath, &QAction::triggered, this, &TfmProject::miFindPathClick);
    // Moving to another row empties the preview, so it does not show the text of the row just
    // left; dbgProjectClick() fills it again.
    connect(quTAVR_PL, &TOracleDataSet::afterScroll, meFile, &QPlainTextEdit::clear);
    connect(quTAVR_PL, &TOracleDataSet::afterInsert, this, &TfmProject::setNewRowDefaults);
    connect(quTAVR_PL, &TOracleDataSet::beforePost, this, &TfmProject::applyRowRules);
    // A row edited by hand is written as soon as it is posted. During insertMembers() this is held
    // back, because that method applies the whole batch once at the end.
    connect(quTAVR_PL, &TOracleDataSet::afterPost, this, [this] {
        if (!inserting_)
            applyAndCommit();
    });
    connect(tbInsert, &QToolButton::clicked, this, &TfmProject::tbInsertClick);
    connect(tbDelete, &QToolButton::clicked, this, &TfmProject::tbDeleteClick);
    connect(tbCompile, &QToolButton::clicked, this, &TfmProject::tbCompileClick);
    connect(tbCompileAll, &QToolButton::clicked, this, &TfmProject::tbCompileAllClick);
    connect(tbEdit, &QToolButton::clicked, this, &TfmProject::tbEditClick);
    connect(tbErrors, &QToolButton::clicked, this, [this] { main_->openWindow(QStringLiteral("TfmErrors")); });
    connect(tbGenerate, &QToolButton::clicked, this, &TfmProject::tbGenerateClick);
    connect(tbGrants, &QToolButton::clicked, this, [this] { main_->openWindow(QStringLiteral("TfmGrantAll")); });
    connect(tbCheckVersion, &QToolButton::clicked, this,
            [this] { main_->openWindow(QStringLiteral("TfmCheckVersion")); });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
}

void TfmProject::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    // The literals hold non-ASCII letters, so they are decoded as UTF-8.
    auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("PROJECT", "PROJEKTI"));
    const struct {
        QToolButton *button;
        const char *en;
        const char *sl;
        const char *text;
    } hints[] = {
        {tbInsert, "Insert records into project", "Dodaj v projekt", "Insert"},
        {tbDelete, "Delete record from project", "Briši iz projekta", "Delete"},
        {tbCompile, "Compile Current Script", "Prevedi izbrani PL/SQL blok", "Compile"},
        {tbCompileAll, "Compile All Scripts", "Prevedi vse", "Compile all"},
        {tbEdit, "Edit/Compile Script", "Ažuriranje", "Edit"},
        {tbErrors, "Errors", "Napake", "Errors"},
        {tbGenerate, "Generate Script", "Kreiranje skripte", "Script"},
        {tbGrants, "Grants", "Pravice", "Grants"},
        {tbCheckVersion, "Check Version of PL/SQL blocks", "Testiranje verzij PL/SQL blokov", "Version"},
        {tbExit, "Exit", "Izhod", "Exit"},
    };
    for (const auto &h : hints) {
        h.button->setToolTip(t(h.en, h.sl));
        // English has a short caption apart from the tooltip; in Slovene the tooltip text serves
        // as the caption too.
        h.button->setText(t(h.text, h.sl));
    }
    laProject_->setText(t("PROJECT", "PROJEKT"));
    laType_->setText(t("Type:", "Tip:"));
    laName_->setText(t("Name:", "Ime:"));
    laSearch_->setText(t("Search:", "Išči:"));
    // The trailing blanks matter: tbInsertClick() joins these texts directly, giving for example
    // "DEFINE ACTIVE PROJECT  ACTIVE TYPE ".
    nizActiveProject = t("ACTIVE PROJECT  ", "AKTIVNI PROJEKT  ");
    nizActiveType = t("ACTIVE TYPE ", "AKTIVNI TIP  ");
    nizDefine = t("DEFINE ", "DEFINIRAJ ");
    nizChooseType = t("Choose Type", "Izberi tip");
    nizEdit = t("EDIT : ", "AŽURIRAJ : ");
}

// Looks at the project last activated, not at the combo box, so a name typed but not yet confirmed
// has no effect here.
bool TfmProject::inDirectory() const
{
    return main_->CurrentActiveProject == TProjectWork::kDirectory;
}

// Takes the base class so that a single method serves both kinds: an Oracle error supplies its own
// message(), while other exceptions fall back to what().
void TfmProject::showError(const std::exception &e) const
{
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        ShowMessageDialog(ora->message(), mtError, mbOK);
    else
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
}

// Stores the upper-cased name in the main window before reopen(), which reads it from there.
// Choosing the directory project also forces the type to ALL, so a type left over from another
// project cannot hide its rows.
void TfmProject::cbProjectChange()
{
    const QString project = cbProject->currentText().toUpper();
    cbProject->setCurrentText(project);
    main_->CurrentActiveProject = project;
    if (project == TProjectWork::kDirectory) {
        cbType->setCurrentText(kAll);
        main_->CurrentActiveType = kAll;
    }
    miFindPath->setEnabled(project != TProjectWork::kDirectory);
    reopen();
}

void TfmProject::cbTypeChange()
{
    const QString type = cbType->currentText().toUpper();
    cbType->setCurrentText(type);
    main_->CurrentActiveType = type;
    reopen();
}

// Rebuilds the pattern from the name field and runs the query again: "PKG" becomes "%PKG%", and an
// empty field gives "%%", which matches any name. A '%' or '_' typed by the user acts as a LIKE
// wildcard. The pattern is recorded even when opening fails, so later member lists use the new
// one.
void TfmProject::reopen()
{
    lastPattern_ = u'%' + edName->text() + u'%';
    try {
        quTAVR_PL->close();
        quTAVR_PL->setVariable(QStringLiteral("PROJECT"), main_->CurrentActiveProject);
        quTAVR_PL->setVariable(QStringLiteral("TIP"), main_->CurrentActiveType);
        quTAVR_PL->setVariable(QStringLiteral("NAME"), lastPattern_);
        quTAVR_PL->open();
    } catch (const EOracleError &e) {
        showError(e);
    }
}

// Works on the data set's current row, so callers check first that the set is not empty.
QString TfmProject::currentLocalFile() const
{
    return work.localFileOf(quTAVR_PL->fieldText(QStringLiteral("FILE_DIR")),
                            quTAVR_PL->fieldText(QStringLiteral("NAME")));
}

// Does nothing while a row is being edited, since its folder and name may be unfinished.
// activeFile is set before the check on disk, so it follows the clicked row even when the file is
// not there. A file that cannot be read leaves the preview empty, without a message.
void TfmProject::dbgProjectClick()
{
    if (quTAVR_PL->isEditing() || quTAVR_PL->isEmpty())
        return;
    activeFile = work.activeFileOf(quTAVR_PL->fieldText(QStringLiteral("FILE_DIR")),
                                   quTAVR_PL->fieldText(QStringLiteral("NAME")));
    const QString file = currentLocalFile();
    if (!QFileInfo(file).isFile())
        return;
    try {
        meFile->setPlainText(win::readTextFile(file).text);
    } catch (const win::FileError &) {
        meFile->clear();
    }
}

// Creates the editor through the window registry, loads the file and shows the window; with
// autoCompile it also starts the compile, after the load and the show. Returns null when the
// registry gives no window or one that is not an IPlSqlEditor, so callers that use the result must
// check it.
IPlSqlEditor *TfmProject::openEditor(const QString &file, bool autoCompile)
{
    QWidget *w = windowregistry::create(QStringLiteral("TfmEditPL"), main_);
    auto *editor = dynamic_cast<IPlSqlEditor *>(w);
    if (!editor) {
        delete w;
        return nullptr;
    }
    w->setWindowTitle(file);
    editor->naloziFile(file);
    // Runs pending events, so other slots, even this window's closeEvent(), may execute before the
    // next line.
    QCoreApplication::processEvents();
    editor->setAutoCompile(autoCompile);
    w->show();
    if (autoCompile)
        editor->spCompileClick();
    return editor;
}

void TfmProject::tbEditClick()
{
    if (!quTAVR_PL->isEmpty())
        openEditor(currentLocalFile(), false);
}

void TfmProject::tbCompileClick()
{
    if (!quTAVR_PL->isEmpty())
        openEditor(currentLocalFile(), true);
}

// Compiles the members read afresh from the database with the last pattern, not the rows held by
// the grid. The callback opens an auto-compiling editor for a file passed to it.
void TfmProject::tbCompileAllClick()
{
    if (cbType->currentText().isEmpty()) {
        ShowMessageDialog(nizChooseType, mtWarning, mbOK);
        return;
    }
    if (working())
        return;
    // Declared outside the block so the result outlives the busy guard, which ends before the
    // message box appears.
    TCompileAllResult result;
    {
        TToolWork busy(*this, {tbCompile, tbCompileAll, tbEdit, spSearch});
        try {
            result = work.compileAll(work.members(main_->CurrentActiveProject, main_->CurrentActiveType, lastPattern_),
                                     [this](const QString &file) { openEditor(file, true); });
        } catch (const EOracleError &e) {
            showError(e);
            return;
        }
    }
    // Compile failures and a file error are told in one message; when both are empty nothing is
    // shown.
    const QString told = result.fileError.isEmpty() ? result.failures : result.failures + result.fileError;
    if (!told.isEmpty())
        ShowMessageDialog(told, mtWarning, mbOK);
}

// Goes through the files of the filtered members and asks about each one that holds the search
// text: Yes opens it and waits for its editor to close, No moves on, Cancel ends the search. The
// flag and the disabled button keep a second search from starting while events are processed
// during that wait.
void TfmProject::spSearchClick()
{
    if (searching_)
        return;
    searching_ = true;
    searchEnded_ = false;
    spSearch->setEnabled(false);
    // Brings lastPattern_ up to date before members() uses it below.
    reopen();
    QList<TProjectMember> list;
    try {
        list = work.members(main_->CurrentActiveProject, main_->CurrentActiveType, lastPattern_);
    } catch (const EOracleError &e) {
        // The list stays empty after this error, so the loop is skipped and the flags are still
        // reset at the end.
        showError(e);
    }
    for (const TProjectMember &m : list) {
        const QString file = work.localFileOf(m.fileDir, m.name);
        bool holds = false;
        try {
            holds = TProjectWork::fileContains(file, edSearch->text());
        } catch (const win::FileError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
            // A file that cannot be read ends the whole search, not just this member.
            break;
        }
        if (!holds)
            continue;
        const int answer = ShowMessageDialog(nizEdit + m.name, mtInformation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel)
            break;
        if (answer == mrYes) {
            nadaljuj = false;
            waitForEditor(openEditor(file, false));
        }
        // closeEvent() may have set this while the editor was open; without the check the next
        // question would appear for a window already hidden.
        if (searchEnded_)
            break;
    }
    // Must be cleared before close() below, or closeEvent() would put the closing off once more.
    searching_ = false;
    spSearch->setEnabled(true);
    if (closeAfterSearch_)
        close();
}

// Blocks the search in a local event loop while the application stays usable. The loop ends when
// the editor closes or when closeEvent() quits it through waitLoop_; nadaljuj then tells whether
// the editor really closed.
void TfmProject::waitForEditor(IPlSqlEditor *editor)
{
    if (!editor)
        return;
    QEventLoop loop;
    bool closed = false;
    // The callback captures two locals by reference, so it must not outlive this call.
    editor->setOnClose([&closed, &loop] {
        closed = true;
        loop.quit();
    });
    waitLoop_ = &loop;
    // A close request may already have arrived while openEditor() processed events. No loop was
    // there to quit then, so entering one now would keep the search waiting for the editor.
    if (!searchEnded_)
        loop.exec();
    waitLoop_ = nullptr;
    // An editor still open would later call back into dead locals, so its handler is removed. One
    // that has closed may already be gone and is not touched.
    if (!closed)
        editor->setOnClose({});
    nadaljuj = closed;
}

void TfmProject::closeEvent(QCloseEvent *event)
{
    // Closing while the search waits ends the search; the window closes once it has ended.
    if (searching_) {
        searchEnded_ = true;
        closeAfterSearch_ = true;
        if (waitLoop_)
            waitLoop_->quit();
        // The window disappears at once, but ignoring the event keeps the object alive for
        // spSearchClick(), which is still on the call stack and makes the final close().
        hide();
        event->ignore();
        return;
    }
    TToolWindow::closeEvent(event);
}

bool TfmProject::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meFile->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        tbEditClick();
        // Swallows the double click, so the text edit does not select a word as well.
        return true;
    }
    return TToolWindow::eventFilter(watched, event);
}

// Both project and type are needed because they go into each new row; the warning names just the
// missing ones. Cancelling the file dialog returns an empty list and inserts nothing.
void TfmProject::tbInsertClick()
{
    const QString project = cbProject->currentText();
    const QString type = cbType->currentText();
    if (project.isEmpty() || type.isEmpty()) {
        QString text = nizDefine;
        if (project.isEmpty())
            text += nizActiveProject;
        if (type.isEmpty())
            text += nizActiveType;
        ShowMessageDialog(text, mtWarning, mbOK);
        return;
    }
    const QStringList files = QFileDialog::getOpenFileNames(this, {}, win::localPath(main_->CurrentEditInitDir),
                                                            QStringLiteral("*.sql"));
    if (!files.isEmpty())
        insertMembers(files);
}

// Adds one row per file and applies them together, so three files mean three posts but a single
// applyAndCommit(). inserting_ switches off the new-row defaults and the apply after each post,
// while applyRowRules() still runs before every post.
void TfmProject::insertMembers(const QStringList &files)
{
    inserting_ = true;
    try {
        for (const QString &file : files) {
            const TProjectMember m = work.memberForFile(cbProject->currentText(), cbType->currentText(), file);
            quTAVR_PL->append();
            quTAVR_PL->setFieldValue(QStringLiteral("PROJECT"), m.project);
            quTAVR_PL->setFieldValue(QStringLiteral("FILE_DIR"), m.fileDir);
            quTAVR_PL->setFieldValue(QStringLiteral("NAME"), m.name);
            quTAVR_PL->setFieldValue(QStringLiteral("DESCRIPTION"), m.description);
            quTAVR_PL->setFieldValue(QStringLiteral("TYPE"), m.type);
            quTAVR_PL->setFieldValue(QStringLiteral("POSITION"), m.position);
            quTAVR_PL->setFieldValue(QStringLiteral("COMMENT_LONG"), QString());
            quTAVR_PL->post();
        }
    } catch (const EOracleError &e) {
        // Reset on this path too, otherwise rows added by hand later would get no defaults and
        // would not be applied. The unfinished row and those already posted are then dropped, so a
        // failed batch adds none of its files.
        inserting_ = false;
        quTAVR_PL->cancel();
        quTAVR_PL->cancelUpdates();
        showError(e);
        return;
    }
    inserting_ = false;
    applyAndCommit();
}

// Fills in a row the user adds in the grid; insertMembers() sets the fields itself and is left
// alone.
void TfmProject::setNewRowDefaults()
{
    if (inserting_)
        return;
    quTAVR_PL->setFieldValue(QStringLiteral("PROJECT"), cbProject->currentText());
    quTAVR_PL->setFieldValue(QStringLiteral("TYPE"), cbType->currentText());
    if (inDirectory())
        quTAVR_PL->setFieldValue(QStringLiteral("POSITION"), TProjectWork::kAliasPosition);
}

// Runs before each post, whichever way the row was changed. In the directory project it fixes the
// position, upper-cases the folder and makes the name start with '#': "SRC" becomes "#SRC", while
// "#SRC" stays as it is. Elsewhere a folder with a known alias is stored as that alias, and one
// without keeps its text.
void TfmProject::applyRowRules()
{
    const QString folder = quTAVR_PL->fieldText(QStringLiteral("FILE_DIR"));
    if (inDirectory()) {
        quTAVR_PL->setFieldValue(QStringLiteral("POSITION"), TProjectWork::kAliasPosition);
        quTAVR_PL->setFieldValue(QStringLiteral("FILE_DIR"), folder.toUpper());
        const QString name = quTAVR_PL->fieldText(QStringLiteral("NAME"));
        if (!name.startsWith(u'#'))
            quTAVR_PL->setFieldValue(QStringLiteral("NAME"), u'#' + name);
        return;
    }
    const QString alias = work.aliasNameOf(folder);
    if (!alias.isEmpty())
        quTAVR_PL->setFieldValue(QStringLiteral("FILE_DIR"), alias);
}

// Shows a failure and swallows it, so callers cannot tell whether the rows were written.
void TfmProject::applyAndCommit()
{
    try {
        quTAVR_PL->applyUpdates(true);
    } catch (const EOracleError &e) {
        showError(e);
    }
}

void TfmProject::tbDeleteClick()
{
    if (quTAVR_PL->isEmpty())
        return;
    try {
        quTAVR_PL->deleteRecord();
    } catch (const EOracleError &e) {
        showError(e);
        return;
    }
    // Called directly because the automatic apply is tied to afterPost, which belongs to posted
    // rows and not to deleted ones.
    applyAndCommit();
}

// Replaces the row's folder with what aliasOf() returns for it. No apply is needed here, since
// post() sets off applyRowRules() and then applyAndCommit() through the connected signals.
void TfmProject::miFindPathClick()
{
    if (inDirectory() || quTAVR_PL->isEmpty())
        return;
    try {
        quTAVR_PL->edit();
        quTAVR_PL->setFieldValue(QStringLiteral("FILE_DIR"),
                                 work.aliasOf(quTAVR_PL->fieldText(QStringLiteral("FILE_DIR"))));
        quTAVR_PL->post();
    } catch (const EOracleError &e) {
        showError(e);
    }
}

// Bundles the current filter with a pointer to this window's work object, so the result must not
// be used after the window is gone. The pattern is the one from the last reopen().
TProjectMemberSource TfmProject::memberSource() const
{
    return {&work, main_->CurrentActiveProject, cbType->currentText(), lastPattern_};
}

void TfmProject::tbGenerateClick()
{
    TfmCreateScript script(memberSource(), main_->currLanguage, this);
    // exec() blocks until the dialog is closed, so the borrowed work object stays valid for as
    // long as the dialog uses it.
    script.exec();
}

// Has to run before the window is requested by this name from the registry. The main window serves
// both as the source of session and settings and as the parent.
void registerProjectWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmProject"),
                                   [](TfmMain *main) -> QWidget * { return new TfmProject(main, main); });
}
