/*
 * Runs an editor window in which SQL text is loaded, saved and compiled through the main window's
 * Oracle session. The text lives in mePLSQL; currCont holds the lines as last loaded or saved, and
 * the two are compared before Load, New or closing may drop the text. A compile passes the
 * editor's lines to TEditPLWork::compile, and finishCompile puts the outcome into the status field
 * and the error panel, where showError moves the caret to the place reported. CurrentFile is the
 * target of Save and changes after a load or Save As has succeeded. The constructor builds the
 * controls before it sets their texts, since the text methods use the widgets directly.
 */
#include "devtools/editpl.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/Zamenjave.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kErrorPanelHeight = 100;
constexpr int kStartWidth = 620;
constexpr int kStartHeight = 480;
// A screen at least this high adds kTallScreenGrowth to the start height: 480 + 300 = 780.
constexpr int kTallScreen = 1024;
constexpr int kTallScreenGrowth = 300;
constexpr int kClosingWidthCut = 140;

QToolButton *speedButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TfmEditPL::TfmEditPL(TfmMain *main, QWidget *parent)
    : TToolWindow(parent, Qt::Window), main_(main), macroKeys_(main->macros)
{
    setObjectName(QStringLiteral("fmEditPL"));
    // The window is deleted after closing, so a pointer kept elsewhere must not be used past that
    // point.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    setLanguageTexts();
    setFormSize();
    // Taken before the user and server are appended, so formCaption stays the plain title.
    formCaption = windowTitle();
    setWindowTitle(formCaption + QStringLiteral("  (%1@%2)").arg(main_->connUser, main_->connServer));
    cbTranslate->setVisible(main_->currMoreInstall);
    cbTranslate->setChecked(main_->currMoreInstall);
    showErrorPanel(false);
    // The first copy matches the fresh editor, so closing it untouched asks nothing.
    takeChangeCopy();
    connect(this, &QDialog::finished, this, &TfmEditPL::editorClosed);
}

TfmEditPL::~TfmEditPL()
{
    // Freed without closing (its parent ends): only the caller is told.
    if (!closedTold_ && onClose_)
        onClose_();
}

// ---- Layout ------------------------------------------------------------------------------------

void TfmEditPL::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(buildTopBar());
    mePLSQL = new widgets::TextEditor(this);
    mePLSQL->setObjectName(QStringLiteral("mePLSQL"));
    // An unknown family is skipped and the editor keeps its default font; the point size stays the
    // same either way.
    if (QFontDatabase::hasFamily(main_->currEditPLFont))
        mePLSQL->setFont(QFont(main_->currEditPLFont, mePLSQL->font().pointSize()));
    // Lets eventFilter see F9, Ctrl+Enter and the macro keys before the editor handles them.
    mePLSQL->installEventFilter(this);
    mePLSQL->viewport()->installEventFilter(this);
    layout->addWidget(new widgets::TextEditorToolbar(mePLSQL, this));
    auto *work = new QHBoxLayout;
    work->addWidget(mePLSQL, 1);
    work->addWidget(buildToolsPanel());
    layout->addLayout(work, 1);
    // Needs mePLSQL, because the list is made a child of the editor in order to lie over it.
    buildHistoryList();
    layout->addWidget(buildErrorPanel());
    sbEdit = new QStatusBar(this);
    sbEdit->setObjectName(QStringLiteral("sbEdit"));
    sbEdit->setSizeGripEnabled(false);
    sbLine = new QLabel(sbEdit);
    sbFile = new QLabel(sbEdit);
    sbEdit->addWidget(sbLine);
    sbEdit->addWidget(sbFile, 1);
    layout->addWidget(sbEdit);
    // Connected after sbLine and sbFile exist, as updateLineStatus writes to both.
    connect(mePLSQL, &QPlainTextEdit::cursorPositionChanged, this, &TfmEditPL::updateLineStatus);
    buildMacroMenu();
}

// The list of recent files, shown over the editor by Load.
void TfmEditPL::buildHistoryList()
{
    lbHistFile = new QListWidget(mePLSQL);
    lbHistFile->setObjectName(QStringLiteral("lbHistFile"));
    lbHistFile->hide();
    lbHistFile->setContextMenuPolicy(Qt::ActionsContextMenu);
    miHistFileDelete = new QAction(lbHistFile);
    miHistFileDelete->setObjectName(QStringLiteral("miHistFileDelete"));
    lbHistFile->addAction(miHistFileDelete);
    // The filter hides the list when it loses the focus.
    lbHistFile->installEventFilter(this);
    connect(miHistFileDelete, &QAction::triggered, this, &TfmEditPL::miHistFileDeleteClick);
    // The handler works with row numbers, which match the indexes of history_.entries() because
    // showHistory adds the entries in that order.
    connect(lbHistFile, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { lbHistFileDblClick(lbHistFile->row(item)); });
}

QWidget *TfmEditPL::buildTopBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Buttons made with an empty text get it from setLanguageTexts.
    spCompile = speedButton(bar, QStringLiteral("spCompile"), {});
    spErrors = speedButton(bar, QStringLiteral("spErrors"), {});
    edStatus = new QLineEdit(bar);
    edStatus->setObjectName(QStringLiteral("edStatus"));
    edStatus->setReadOnly(true);
    edStatus->setMaximumWidth(60);
    cbTranslate = new QCheckBox(QStringLiteral("Menja"), bar);
    cbTranslate->setObjectName(QStringLiteral("cbTranslate"));
    spLoad = speedButton(bar, QStringLiteral("spLoad"), {});
    spSave = speedButton(bar, QStringLiteral("spSave"), {});
    spSaveAs = speedButton(bar, QStringLiteral("spSaveAs"), {});
    spNew = speedButton(bar, QStringLiteral("spNew"), {});
    spFindEQ = speedButton(bar, QStringLiteral("spFindEQ"), QStringLiteral("=="));
    spDataBase = speedButton(bar, QStringLiteral("spDataBase"), {});
    spExit = speedButton(bar, QStringLiteral("spExit"), {});
    for (QWidget *w : QList<QWidget *>{spCompile, spErrors, edStatus, cbTranslate, spLoad, spSave, spSaveAs, spNew,
                                        spFindEQ, spDataBase})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(spExit);
    // The button opens a window by its registered name, so TfmErrors has to be registered before
    // this editor is created for the button to be usable.
    spErrors->setEnabled(windowregistry::isRegistered(QStringLiteral("TfmErrors")));
    connect(spCompile, &QToolButton::clicked, this, &TfmEditPL::spCompileClick);
    connect(spErrors, &QToolButton::clicked, this, &TfmEditPL::spErrorsClick);
    connect(spLoad, &QToolButton::clicked, this, &TfmEditPL::spLoadClick);
    connect(spSave, &QToolButton::clicked, this, &TfmEditPL::spSaveClick);
    connect(spSaveAs, &QToolButton::clicked, this, &TfmEditPL::spSaveAsClick);
    connect(spNew, &QToolButton::clicked, this, &TfmEditPL::spNewClick);
    connect(spFindEQ, &QToolButton::clicked, this, &TfmEditPL::spFindEQClick);
    connect(spDataBase, &QToolButton::clicked, this, &TfmEditPL::spDataBaseClick);
    connect(spExit, &QToolButton::clicked, this, &QDialog::close);
    return bar;
}

QWidget *TfmEditPL::buildErrorPanel()
{
    paPLSQLError = new QWidget(this);
    paPLSQLError->setObjectName(QStringLiteral("paPLSQLError"));
    auto *row = new QHBoxLayout(paPLSQLError);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    laError = new QLabel(paPLSQLError);
    laError->setObjectName(QStringLiteral("laError"));
    meError = new QPlainTextEdit(paPLSQLError);
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    left->addWidget(laError);
    left->addWidget(meError, 1);
    row->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    auto *counts = new QHBoxLayout;
    laStErr = new QLabel(paPLSQLError);
    laAllErr = new QLabel(paPLSQLError);
    laAllErr->setObjectName(QStringLiteral("laAllErr"));
    counts->addWidget(laStErr);
    counts->addWidget(laAllErr);
    right->addLayout(counts);
    auto *steps = new QHBoxLayout;
    spbNazaj = speedButton(paPLSQLError, QStringLiteral("spbNazaj"), QStringLiteral("<"));
    btErrCodeNr = new QPushButton(paPLSQLError);
    btErrCodeNr->setObjectName(QStringLiteral("btErrCodeNr"));
    spbNaprej = speedButton(paPLSQLError, QStringLiteral("spbNaprej"), QStringLiteral(">"));
    spDebug = speedButton(paPLSQLError, QStringLiteral("spDebug"), QStringLiteral("Debug"));
    // The button only holds a state; spCompileClick reads it when a compile starts.
    spDebug->setCheckable(true);
    steps->addWidget(spbNazaj);
    steps->addWidget(btErrCodeNr);
    steps->addWidget(spbNaprej);
    steps->addWidget(spDebug);
    right->addLayout(steps);
    btCloseErrorScreen = new QPushButton(paPLSQLError);
    btCloseErrorScreen->setObjectName(QStringLiteral("btCloseErrorScreen"));
    right->addWidget(btCloseErrorScreen);
    row->addLayout(right);
    connect(spbNazaj, &QToolButton::clicked, this, &TfmEditPL::spbNazajClick);
    connect(spbNaprej, &QToolButton::clicked, this, &TfmEditPL::spbNaprejClick);
    // Shows the current error again, which brings the caret back to it after the user has moved
    // away.
    connect(btErrCodeNr, &QPushButton::clicked, this, [this] { showError(trenutnaNapaka); });
    connect(btCloseErrorScreen, &QPushButton::clicked, this, &TfmEditPL::btCloseErrorScreenClick);
    return paPLSQLError;
}

void TfmEditPL::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    // Picks Slovenian for "SLO" and English for any other language. The literals hold letters such
    // as ž, hence the conversion from UTF-8.
    auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Edit PL/SQL", "PL/SQL Urejevalnik"));
    spCompile->setToolTip(t("Compile", "Prevedi") + QStringLiteral(" (F9)"));
    spCompile->setText(t("Compile", "Prevedi"));
    spErrors->setToolTip(t("Status of objects", "Napake"));
    spErrors->setText(t("Errors", "Napake"));
    laStErr->setText(t("Errors:", "Napake"));
    btCloseErrorScreen->setText(t("&Close Errors", "Zapri napake"));
    spLoad->setText(t("Load", "Naloži"));
    spSave->setText(t("Save", "Shrani"));
    spSaveAs->setText(t("Save As", "Shrani kot"));
    spNew->setText(t("New", "Nova datoteka"));
    spExit->setText(t("Exit", "Izhod"));
    miHistFileDelete->setText(t("Delete", "Briši"));
    setToolsTexts(slo);
    spFindEQ->setToolTip(QStringLiteral("Išči \"dvojčka\" - pri BEGIN.LOOP dodaj še nekaj unikatnega v vrstici"));
    nizVTrans = t("Open transaction. Compiling is not available!", "Odprta transakcija. Prevajanje ni možno!");
    nizNoActive = t("NO ACTIVE FILE!  USE \"SAVE AS\" OPTION", "Ni aktivne datoteke!  Izberi \"SHRANI KOT\" OPCIJO");
    neObstaja = t("File does not exists", "Datoteka ne obstaja");
    nizLine = t("Line:", "Vrsta:");
    nizFile = t("File Name:", "Datoteka:");
    // Comes after nizLine is set, because the status line begins with that text.
    updateLineStatus();
}

// Takes the remembered height when a width above 0 was stored, otherwise the start height, raised
// on a tall screen. The width starts at kStartWidth in either case.
void TfmEditPL::setFormSize()
{
    int height = kStartHeight;
    if (main_->currEditWidth > 0)
        height = main_->currEditHeight;
    else if (screen() && screen()->geometry().height() >= kTallScreen)
        height += kTallScreenGrowth;
    resize(kStartWidth, height);
    pozicijaLeft = x();
}

// ---- Compile -----------------------------------------------------------------------------------

void TfmEditPL::spCompileClick()
{
    // Oracle commits the open transaction when it runs DDL such as CREATE, so a compile now would
    // also commit the user's pending work.
    if (main_->SessionInTransaction()) {
        ShowMessageDialog(nizVTrans, mtWarning, mbOK);
        return;
    }
    // F9 and Ctrl+Enter call this method without going through the button, and processEvents below
    // can deliver them during a run, so the check is made here.
    if (working())
        return;
    TToolWork work(*this, {spCompile, spLoad, spNew, spExit});
    // The results of the previous compile go first, so that none of its errors stay on view beside
    // the new outcome.
    edStatus->clear();
    ListaNapak_.clear();
    showErrorPanel(false);
    markErrorLine(false);
    edStatus->setText(QStringLiteral("COMP"));
    // Lets the window paint "COMP" before the compile call holds up the event loop.
    QCoreApplication::processEvents();
    // Has to precede the compile, which reads its lines from the editor and so gets the translated
    // text.
    if (cbTranslate->isChecked())
        translateForInstallation();
    TCompileHooks hooks;
    hooks.rejected = [](const QString &message) { ShowMessageDialog(message, mtError, mbOK); };
    if (spDebug->isChecked())
        hooks.beforeExecute = [](const QString &text) { ShowMessageDialog(text, mtInformation, mbOK); };
    const TCompileResult result = TEditPLWork::compile(main_->osOracle, mePLSQL->lines(), main_->connUser, hooks);
    // Debug lasts for one compile that was not rejected; after a rejected one it stays pressed for
    // the next try.
    if (spDebug->isChecked() && result.rejected.isEmpty())
        spDebug->setChecked(false);
    finishCompile(result);
}

// The schema names of the business system become those of the current installation. The
// translation is no change of the user's: when the text was as loaded or saved, the translated
// text becomes the copy of the change question, so closing (an unattended compile's close
// above all) never writes the translation over the source file.
void TfmEditPL::translateForInstallation()
{
    // Asked before the text is replaced, because afterwards changed() would take the translation
    // itself for an edit.
    const bool unchanged = !changed();
    mePLSQL->setPlainText(zamenjave(*main_, mePLSQL->toPlainText(), QStringLiteral("SKRIPTA")));
    if (unchanged)
        takeChangeCopy();
}

// Errors in the list open the panel at the first one and end the method, so an automatic compile
// with errors leaves the window open. A failure without listed errors shows NOK and the panel
// stays closed.
void TfmEditPL::finishCompile(const TCompileResult &result)
{
    ListaNapak_ = result.errors;
    lastFailed_ = result.failed();
    edStatus->setText(lastFailed_ ? QStringLiteral("NOK") : QStringLiteral("OK"));
    if (!ListaNapak_.isEmpty()) {
        laAllErr->setText(QString::number(stNapak()));
        showErrorPanel(true);
        showError(1);
        if (cbTranslate->isChecked())
            writeZorvak();
        return;
    }
    if (AutoCompile && !lastFailed_) {
        // Cleared so that a later compile by hand does not close the window. The close is queued
        // because it leads to deletion, and spCompileClick with its TToolWork is still on the
        // stack here.
        AutoCompile = false;
        QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
    }
}

void TfmEditPL::writeZorvak()
{
    // The file holds the editor's text after translation and goes to the process's current folder,
    // not to the folder of CurrentFile. A failed write shows a message and leaves the compile
    // result as it is.
    try {
        win::writeTextFile(QDir::current().filePath(QStringLiteral("ZORVAK")), mePLSQL->toPlainText(),
                           win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmEditPL::showErrorPanel(bool open)
{
    paPLSQLError->setVisible(open);
    paPLSQLError->setFixedHeight(open ? kErrorPanelHeight : 0);
}

void TfmEditPL::showError(int n)
{
    // Errors are counted from 1 for the user, and a number outside the list changes nothing. This
    // also covers an empty list, where stNapak() is 0.
    if (n < 1 || n > stNapak())
        return;
    trenutnaNapaka = n;
    const TNapake &e = ListaNapak_[n - 1];
    meError->setPlainText(QStringLiteral("%1/%2   %3").arg(e.vrsta).arg(e.kolona).arg(e.napaka));
    laError->setText(e.objekt);
    btErrCodeNr->setText(QString::number(n));
    // With three errors and n = 3, back is enabled and forward is not, since 3 < 3 is false.
    spbNazaj->setEnabled(n > 1);
    spbNaprej->setEnabled(n < stNapak());
    // The caret must be placed before markErrorLine, which takes the line to colour from the
    // editor's cursor.
    mePLSQL->setCaretPosition(TEditPLWork::caretPosition(mePLSQL->lines(), e.vrsta, e.kolona));
    mePLSQL->centerCursor();
    markErrorLine(true);
    mePLSQL->setFocus();
}

// The line of the error shown stands out until the errors are closed or compiled again.
void TfmEditPL::markErrorLine(bool on)
{
    // The list passed at the end replaces the former marks, so an empty one removes the colour.
    // Extra selections leave the text and its undo history untouched.
    QList<QTextEdit::ExtraSelection> marks;
    if (on) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(QColor(255, 224, 224));
        // With the selection cleared below, this property colours the whole line across the view
        // instead of a few characters.
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = mePLSQL->textCursor();
        mark.cursor.clearSelection();
        marks << mark;
    }
    mePLSQL->setExtraSelections(marks);
}

void TfmEditPL::btCloseErrorScreenClick()
{
    showErrorPanel(false);
    markErrorLine(false);
}

void TfmEditPL::spErrorsClick()
{
    main_->openWindow(QStringLiteral("TfmErrors"));
}

// ---- Files -------------------------------------------------------------------------------------

bool TfmEditPL::naloziFile(const QString &imeF)
{
    if (!QFileInfo::exists(imeF)) {
        ShowMessageDialog(neObstaja, mtError, mbOK);
        return false;
    }
    try {
        // The file is read completely before the editor is cleared, so a failed read keeps the old
        // text and the old CurrentFile.
        const win::TextFileContent content = win::readTextFile(imeF);
        mePLSQL->clear();
        mePLSQL->setPlainText(content.text);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    CurrentFile = imeF;
    // Must follow setPlainText, otherwise the loaded text would count as changed at once.
    takeChangeCopy();
    updateLineStatus();
    return true;
}

// The folder and the history are updated after the load has succeeded, so a file that cannot be
// read does not enter the list of recent files.
bool TfmEditPL::openChosenFile(const QString &fileName)
{
    if (!naloziFile(fileName))
        return false;
    const QFileInfo info(fileName);
    currFName = info.fileName();
    main_->TmpCurrentEditInitDir = info.absolutePath();
    history_.enter(currFName, info.absolutePath());
    updateCaption();
    return true;
}

// The file dialog; without a display nobody chooses.
QString TfmEditPL::chooseFile(bool save)
{
    // An empty name is also what a cancelled dialog returns, so callers handle both cases alike.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    const QString folder = win::localPath(main_->CurrentEditInitDir);
    if (!save)
        return QFileDialog::getOpenFileName(this, {}, folder, QStringLiteral("SQL FILES (*.sql)"));
    QString fileName = QFileDialog::getSaveFileName(this, {}, folder, QStringLiteral("SQL Files (*.sql)"));
    // "test" becomes "test.sql", while "test.txt" keeps its own extension.
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".sql");
    return fileName;
}

// Load: the list of recent files, or the load dialog when there is none or the list shows.
void TfmEditPL::spLoadClick()
{
    if (!askSaveChanges())
        return;
    history_.read();
    // The first click shows the list; a click while it is visible leads to the file dialog, which
    // gives access to files outside the history.
    if (history_.entries().isEmpty() || lbHistFile->isVisible()) {
        lbHistFile->hide();
        const QString fileName = chooseFile(false);
        if (!fileName.isEmpty())
            openChosenFile(fileName);
        return;
    }
    showHistory();
}

void TfmEditPL::showHistory()
{
    lbHistFile->clear();
    for (const Tdatoteke &entry : history_.entries())
        lbHistFile->addItem(TEditPLHistory::listLine(entry));
    // The list is a child of mePLSQL, so the viewport's geometry applies to it directly and the
    // list covers exactly the text area.
    lbHistFile->setGeometry(mePLSQL->viewport()->geometry());
    lbHistFile->show();
    lbHistFile->raise();
    lbHistFile->setCurrentRow(0);
    // The focus lets the arrow keys work in the list, and losing it later is what hides the list.
    lbHistFile->setFocus();
}

void TfmEditPL::lbHistFileDblClick(int row)
{
    if (row < 0 || row >= history_.entries().size())
        return;
    // A copy, because history_.enter below works on the same list the entry comes from.
    const Tdatoteke entry = history_.entries()[row];
    lbHistFile->hide();
    if (!naloziFile(QDir(entry.dir).filePath(entry.ime)))
        return;
    currFName = entry.ime;
    history_.enter(entry.ime, entry.dir);
    updateCaption();
}

void TfmEditPL::miHistFileDeleteClick()
{
    history_.remove(lbHistFile->currentRow());
    // Hidden before the call, since spLoadClick would otherwise find the list visible and open the
    // file dialog. When the last entry has been removed, the dialog opens all the same.
    lbHistFile->hide();
    spLoadClick();
}

// Writes the text and, on success, makes it the new unchanged state. After a failure the old copy
// stays, so the text still counts as changed. CurrentFile is left to the caller.
bool TfmEditPL::saveTo(const QString &fileName)
{
    try {
        win::writeTextFile(fileName, mePLSQL->toPlainText(), win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    takeChangeCopy();
    return true;
}

void TfmEditPL::spSaveClick()
{
    if (CurrentFile.isEmpty()) {
        ShowMessageDialog(nizNoActive, mtWarning, mbOK);
        return;
    }
    saveTo(CurrentFile);
}

void TfmEditPL::spSaveAsClick()
{
    const QString fileName = chooseFile(true);
    if (!fileName.isEmpty())
        saveAs(fileName);
}

bool TfmEditPL::saveAs(const QString &fileName)
{
    if (!saveTo(fileName))
        return false;
    const QFileInfo info(fileName);
    main_->TmpCurrentEditInitDir = info.absolutePath();
    // Set after the write has succeeded, so a failed Save As leaves Save pointing at the former
    // file.
    CurrentFile = info.absoluteFilePath();
    currFName = info.fileName();
    updateCaption();
    return true;
}

void TfmEditPL::spNewClick()
{
    if (!askSaveChanges())
        return;
    CurrentFile.clear();
    mePLSQL->clear();
    currFName.clear();
    // Taken after the clear, so the emptied editor counts as unchanged.
    takeChangeCopy();
    updateCaption();
}

bool TfmEditPL::changed() const
{
    // Compares contents rather than an edit flag, so an edit that is undone by hand counts as no
    // change.
    return mePLSQL->lines() != currCont;
}

void TfmEditPL::takeChangeCopy()
{
    currCont = mePLSQL->lines();
}

// The change question: false when a wanted save failed (the text stays).
bool TfmEditPL::askSaveChanges()
{
    // The question appears when there is something to save. True tells the caller to go on,
    // whether nothing changed or the user declined.
    if (!changed() || ShowMessageDialog(QStringLiteral("Save Changes"), mtConfirmation, mbYes | mbNo) != mrYes)
        return true;
    if (!CurrentFile.isEmpty())
        return saveTo(CurrentFile);
    // A Save As given up goes on without saving, as a No would.
    const QString fileName = chooseFile(true);
    return fileName.isEmpty() || saveAs(fileName);
}

void TfmEditPL::updateCaption()
{
    setWindowTitle(currFName);
    updateLineStatus();
}

void TfmEditPL::updateLineStatus()
{
    // caretLine() counts from 0, so the first line is shown as 1.
    sbLine->setText(nizLine + QStringLiteral(" %1").arg(mePLSQL->caretLine() + 1));
    sbFile->setText(QStringLiteral("File: ") + CurrentFile);
}

// ---- Closing word ------------------------------------------------------------------------------

void TfmEditPL::spFindEQClick()
{
    const QStringList lines = mePLSQL->lines();
    TEditPLWork::Match match;
    if (!TEditPLWork::findClosingWord(lines, mePLSQL->caretLine(), mePLSQL->selectedText(), match))
        return;
    // Turns line and column into a position in the whole text, adding one for each line end. With
    // earlier lines of 5 and 3 characters and column 4, it is 6 + 4 + 4 = 14.
    int start = 0;
    for (int i = 0; i < match.line; ++i)
        start += static_cast<int>(lines[i].size()) + 1;
    mePLSQL->setSelection(start + match.column, match.length);
    mePLSQL->setFocus();
}

// ---- Keys and closing --------------------------------------------------------------------------

bool TfmEditPL::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the history list hides it (not for its own pop-up menu).
    if (lbHistFile && watched == lbHistFile && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        lbHistFile->hide();
    // The filter on the editor is installed before buildToolsPanel runs, so the pointer is tested
    // before its viewport is used.
    if (meTemplate && watched == meTemplate->viewport() && event->type() == QEvent::MouseButtonDblClick)
        dbgTemplate->hide();
    // Mouse events go to the viewport, not to the editor widget itself, so the viewport is what is
    // compared here.
    if (meCompare && watched == meCompare->viewport() && event->type() == QEvent::MouseButtonRelease)
        sbCompareLine->setText(nizLine + QStringLiteral(" %1").arg(meCompare->caretLine() + 1));
    if (watched == mePLSQL && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Qt reports the main key as Key_Return and the keypad key as Key_Enter; both count.
        const bool ctrlEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                               && key->modifiers().testFlag(Qt::ControlModifier);
        if (key->key() == Qt::Key_F9 || ctrlEnter) {
            spCompileClick();
            // True consumes the key, so Ctrl+Enter compiles without also reaching the text.
            return true;
        }
        return macroKeyPress(key);
    }
    if (watched == mePLSQL && event->type() == QEvent::KeyRelease)
        macroKeyRelease(static_cast<QKeyEvent *>(event));
    return TToolWindow::eventFilter(watched, event);
}

// A macro key is held back until it is released or repeated; other keys go on as usual.
bool TfmEditPL::macroKeyPress(const QKeyEvent *key)
{
    const TMacroKeys::Press press = macroKeys_.keyPressEvent(key);
    // Runs before the editor handles the key, so when the key is not swallowed its own character
    // lands after the inserted text.
    insertMacroText(press.insert);
    return press.swallow;
}

void TfmEditPL::macroKeyRelease(const QKeyEvent *key)
{
    insertMacroText(macroKeys_.keyReleaseEvent(key));
}

void TfmEditPL::insertMacroText(const QString &text)
{
    // An empty text means there is nothing to insert, so both key methods can pass their result on
    // unchecked.
    if (!text.isEmpty())
        mePLSQL->insertAtCaret(insertableTemplate(prepareInsertTemplate(main_->macros, false, text)));
}

void TfmEditPL::changeEvent(QEvent *event)
{
    // Qt sends this event for losing activation too; isActiveWindow() picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    TToolWindow::changeEvent(event);
}

void TfmEditPL::FormActivate()
{
    mePLSQL->setFocus();
}

bool TfmEditPL::queryClose()
{
    // False comes from a wanted save that failed, so unsaved text is not dropped in that case.
    return askSaveChanges();
}

void TfmEditPL::editorClosed()
{
    // Works together with the destructor: whichever comes first calls onClose_, and the flag keeps
    // the caller from being told twice.
    if (closedTold_)
        return;
    closedTold_ = true;
    main_->currEditHeight = height();
    // A window 760 wide is remembered as 620. setFormSize reads this value as the sign that a
    // height was stored.
    main_->currEditWidth = width() - kClosingWidthCut;
    if (onClose_)
        onClose_();
}

void registerEditPLWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmEditPL"), [](TfmMain *main) -> QWidget * {
        // Each call makes a new editor with the main window as Qt parent, so an editor still open
        // when the main window is destroyed is deleted with it and takes the destructor's path.
        return new TfmEditPL(main, main);
    });
}
