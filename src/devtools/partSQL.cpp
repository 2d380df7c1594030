/*
 * Runs SQL text one statement at a time on the main window's Oracle session and shows rows in a
 * grid or messages in a memo. Clicks, keys and the menu lead to spExeClick() or spAllClick(),
 * which hold run_ while they work; runCurrent() picks the statement with TSQLPartWork and
 * runStatement() sends it through quDyn. Since runCurrent() processes events, running() turns away
 * a second run, a commit or a rollback, and a close waits for endRun(). For a batch run,
 * izvediSqlAction() sets pAuto and the file names before the timer starts, then reports from
 * AutoRun.
 */
#include "devtools/partSQL.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "devtools/resultCommit.h"
#include "devtools/workshetTools.h"
#include "devtools/workshetWork.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/batch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kOutputBuffer = 100000;

// The object name is the key setLanguageTexts() searches by, so it must match the table there.
// NoFocus leaves the keyboard in the editor after a click, so Up, Down and F9 still reach
// eventFilter().
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(hint);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The order matters: the dataset and its source exist before buildControls() binds the grid and
// navigator to them, setLanguageTexts() sets the title to which the connection is then added, and
// loadFile() needs mePart.
TfmSQLPart::TfmSQLPart(TfmMain *main, QWidget *parent)
    : TToolWindow(parent, Qt::Window), main_(main), session_(main->osOracle)
{
    setObjectName(QStringLiteral("fmSQLPart"));
    setAttribute(Qt::WA_DeleteOnClose);
    quDyn = new TOracleDataSet(session_, this);
    quDyn->setReadBuffer(50);
    dsDyn = new TDataSource(quDyn, this);
    tiStart = new QTimer(this);
    // The timer repeats, so tiStartTimer() has to stop it itself. FormActivate() starts it, and
    // just for an automatic run.
    tiStart->setInterval(1000);
    connect(tiStart, &QTimer::timeout, this, &TfmSQLPart::tiStartTimer);
    buildControls();
    setLanguageTexts();
    setWindowTitle(windowTitle() + QStringLiteral("  (") + main_->connUser + u'@' + main_->connServer + u')');
    pcPart->setCurrentWidget(tabMemo);
    if (!main_->CurrentPartFile.isEmpty())
        loadFile(win::joinPath(win::localPath(main_->CurrentPartInitDir), main_->CurrentPartFile));
    spEdit->setChecked(true);
    // setChecked() emits toggled only when the state changes; the direct call applies the edit
    // state to the editor in either case.
    spEditClick(true);
    updateCommitButtons();
    resize(900, 700);
}

TfmSQLPart::~TfmSQLPart()
{
    // The data-aware controls go before the dataset they show.
    delete pcPart;
    // The navigator sits in the bottom bar and not under pcPart, so it needs its own delete. Left
    // to QObject, the children would go in the order they were added, with quDyn before the
    // controls.
    delete oNavigator;
}

// ---- Layout ------------------------------------------------------------------------------------

void TfmSQLPart::buildControls()
{
    // The layout has to exist before buildMenu(), which attaches the menu bar to layout().
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    buildMenu();
    auto *split = new QSplitter(Qt::Vertical, this);
    auto *upper = new QWidget(split);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(buildLeftBar());
    mePart = new widgets::TextEditor(upper);
    mePart->setObjectName(QStringLiteral("mePart"));
    mePart->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Key presses arrive at the editor itself and mouse events at its viewport, so the filter goes
    // on both.
    mePart->installEventFilter(this);
    mePart->viewport()->installEventFilter(this);
    upperLayout->addWidget(mePart, 1);
    split->addWidget(upper);
    split->addWidget(buildPages());
    top->addWidget(split, 1);
    top->addWidget(buildBottomBar());
}

QWidget *TfmSQLPart::buildLeftBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("paLeft"));
    auto *l = new QVBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    spExe = toolButton(bar, QStringLiteral("spExe"), QStringLiteral("Execute Current Statement"));
    spBack = toolButton(bar, QStringLiteral("spBack"), QStringLiteral("Previous"));
    spNext = toolButton(bar, QStringLiteral("spNext"), QStringLiteral("Next"));
    spClearMemo = toolButton(bar, QStringLiteral("spClearMemo"), QStringLiteral("Clear Text"));
    spEdit = toolButton(bar, QStringLiteral("spEdit"), QStringLiteral("Edit SQL Statements"));
    spEdit->setCheckable(true);
    spAll = toolButton(bar, QStringLiteral("spAll"), QStringLiteral("Execute all scripts"));
    for (QToolButton *b : {spExe, spBack, spNext, spClearMemo, spEdit, spAll})
        l->addWidget(b);
    l->addStretch();
    connect(spExe, &QToolButton::clicked, this, &TfmSQLPart::spExeClick);
    connect(spBack, &QToolButton::clicked, this, &TfmSQLPart::spBackClick);
    connect(spNext, &QToolButton::clicked, this, &TfmSQLPart::spNextClick);
    connect(spClearMemo, &QToolButton::clicked, this, &TfmSQLPart::spClearMemoClick);
    // Connected to toggled rather than clicked, so that setChecked(false) in runCurrent(),
    // spNextClick() and spBackClick() also reaches spEditClick().
    connect(spEdit, &QToolButton::toggled, this, &TfmSQLPart::spEditClick);
    connect(spAll, &QToolButton::clicked, this, &TfmSQLPart::spAllClick);
    return bar;
}

// Builds the two result pages: runStatement() brings up tabResult for a query and tabMemo for
// other statements and for errors.
QWidget *TfmSQLPart::buildPages()
{
    pcPart = new QStackedWidget(this);
    pcPart->setObjectName(QStringLiteral("pcPart"));
    tabResult = new QWidget(pcPart);
    tabResult->setObjectName(QStringLiteral("tabResult"));
    auto *result = new QHBoxLayout(tabResult);
    result->setContentsMargins(0, 0, 0, 0);
    spShraniVText = toolButton(tabResult, QStringLiteral("spShraniVText"), QStringLiteral("Txt"));
    spShraniVText->setToolTip(QStringLiteral("Convert select results into string"));
    dgResult = new TThemedDBGrid(tabResult);
    dgResult->setObjectName(QStringLiteral("dgResult"));
    dgResult->setDataSource(dsDyn);
    dgResult->setDeleteQuestion([] { return ShowMessageDialog(QStringLiteral("Delete record?"), mtConfirmation, mbYes | mbNo) == mrYes; });
    connect(dgResult, &TDBGrid::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    result->addWidget(spShraniVText, 0, Qt::AlignTop);
    result->addWidget(dgResult, 1);
    connect(spShraniVText, &QToolButton::clicked, this, &TfmSQLPart::spShraniVTextClick);
    tabMemo = new QWidget(pcPart);
    tabMemo->setObjectName(QStringLiteral("tabMemo"));
    auto *memo = new QVBoxLayout(tabMemo);
    memo->setContentsMargins(0, 0, 0, 0);
    MeResult = new QPlainTextEdit(tabMemo);
    MeResult->setObjectName(QStringLiteral("MeResult"));
    MeResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    MeResult->setFont(courier);
    memo->addWidget(MeResult);
    pcPart->addWidget(tabResult);
    pcPart->addWidget(tabMemo);
    return pcPart;
}

QWidget *TfmSQLPart::buildBottomBar()
{
    auto *bar = new QWidget(this);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    oNavigator = new TDBNavigator(bar);
    oNavigator->setObjectName(QStringLiteral("oNavigator"));
    oNavigator->setDataSource(dsDyn);
    oNavigator->setVisibleButtons({nbInsert, nbDelete, nbEdit, nbRefresh});
    oNavigator->setDeleteQuestion([] { return ShowMessageDialog(QStringLiteral("Delete record?"), mtConfirmation, mbYes | mbNo) == mrYes; });
    btCommit = new QPushButton(QStringLiteral("&Commit"), bar);
    btCommit->setObjectName(QStringLiteral("btCommit"));
    btCommit->setDefault(true);
    btRollback = new QPushButton(QStringLiteral("&Rollback"), bar);
    btRollback->setObjectName(QStringLiteral("btRollback"));
    l->addWidget(oNavigator);
    l->addStretch();
    l->addWidget(btCommit);
    l->addWidget(btRollback);
    connect(btCommit, &QPushButton::clicked, this, &TfmSQLPart::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmSQLPart::btRollbackClick);
    // The first callback takes the state it is given; the second works it out again from the
    // dataset and the session.
    connectCommitButtons(this, oNavigator, dsDyn, [this](bool on) { setCommitButtons(on); },
                         [this] { updateCommitButtons(); });
    return bar;
}

void TfmSQLPart::buildMenu()
{
    auto *bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->menuAction()->setObjectName(QStringLiteral("mmFile"));
    // The slot may be a lambda or a member function pointer. The name becomes the action's object
    // name, by which setLanguageTexts() finds it.
    auto item = [this](QMenu *m, const QString &name, const QString &text, auto slot) {
        QAction *a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    const QString filter = QStringLiteral("*.SQL (*.sql *.SQL);;* (*)");
    item(file, QStringLiteral("mmLoad"), QStringLiteral("&Load"), [this, filter] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), win::localPath(main_->CurrentPartInitDir), filter);
        if (!f.isEmpty())
            loadFile(f);
    });
    item(file, QStringLiteral("mmSaveAs"), QStringLiteral("&Save As"), [this, filter] {
        QString f = QFileDialog::getSaveFileName(this, QString(), win::localPath(main_->CurrentPartInitDir), filter);
        if (f.isEmpty())
            return;
        // A name without an extension gets one: "report" is saved as "report.sql", while
        // "report.txt" stays as it is.
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".sql");
        saveFile(f);
    });
    item(file, QStringLiteral("mmNew"), QStringLiteral("&New"), &TfmSQLPart::newFile);
    QAction *execute = bar->addAction(QStringLiteral("&Execute"));
    execute->setObjectName(QStringLiteral("mmExecute"));
    connect(execute, &QAction::triggered, this, &TfmSQLPart::spExeClick);
    QAction *exit = bar->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mmExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

// Must follow buildControls(), since it looks the widgets up by object name. The builders have
// already set the English button and menu texts, which is why English returns early.
void TfmSQLPart::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    setWindowTitle(QStringLiteral("WorkSheet-SCRIPT"));
    nizClear = slo ? QStringLiteral("Brisanje teksta ?") : QStringLiteral("Clear text buffer?");
    nizCommit = slo ? QStringLiteral("Potrdi transakcijo?") : QStringLiteral("Commit current transaction?");
    nizEnd = slo ? QStringLiteral("KONEC") : QStringLiteral("END");
    nizDone = slo ? QStringLiteral("Narejeno.") : QStringLiteral("Done");
    if (!slo)
        return;
    static const char *const hints[][2] = {{"spExe", "Izvedi"},           {"spBack", "Prejšnji ukaz"},
                                           {"spNext", "Naslednji ukaz"},   {"spClearMemo", "Brisanje"},
                                           {"spEdit", "Ažuriranje"},       {"spAll", "Izvajanje vseh ukazov"}};
    for (const auto &h : hints)
        if (auto *b = findChild<QToolButton *>(QString::fromLatin1(h[0])))
            b->setToolTip(QString::fromUtf8(h[1]));
    static const char *const captions[][2] = {{"mmFile", "&Datoteka"}, {"mmLoad", "Naloži"}, {"mmSaveAs", "Shrani kot"},
                                              {"mmNew", "Nova"},       {"mmExecute", "&Izvedi"}};
    for (const auto &c : captions)
        if (QAction *a = findChild<QAction *>(QString::fromLatin1(c[0])))
            a->setText(QString::fromUtf8(c[1]));
    if (QAction *exit = findChild<QAction *>(QStringLiteral("mmExit")))
        exit->setText(main_->nizExit);
    btCommit->setText(main_->nizCommit);
    btRollback->setText(main_->nizRollback);
}

// ---- Runs --------------------------------------------------------------------------------------

void TfmSQLPart::spExeClick()
{
    // A second click can arrive while a run is still on the stack, because runCurrent() processes
    // events.
    if (running())
        return;
    run_ = std::make_unique<TToolWork>(*this);
    runCurrent();
    endRun();
}

// With the caret at 0, "A\n/\nB" first runs "A\n"; the separator at 2 gives next 4, where "B" is
// selected and run. No separator follows "B", so nextStatementCaret() returns -1 and the loop
// ends. A failed statement does not stop the loop, because runStatement() catches the Oracle error
// and runCurrent() still returns true.
void TfmSQLPart::spAllClick()
{
    if (running())
        return;
    run_ = std::make_unique<TToolWork>(*this);
    lIzvediVse = true;
    lLastPoz = -1;
    while (runCurrent()) {
        const QString text = mePart->toPlainText();
        const int next = TSQLPartWork::nextStatementCaret(text, mePart->caretPosition());
        // Stops when no separator follows, when the caret would land where it did last time, which
        // would repeat one statement for ever, or when nothing comes after the separator line.
        if (next < 0 || next == lLastPoz || text.size() <= next)
            break;
        // Blank text after a separator, such as the last line break of "A\n/\n\n", ends the run
        // instead of being sent.
        const TPartRange rest = TSQLPartWork::statementAt(text, next);
        if (text.mid(rest.start, rest.length).trimmed().isEmpty())
            break;
        lLastPoz = next;
        // The selection is how the statement reaches the next runCurrent(). One of 17 characters
        // or fewer is worked out again there from the caret.
        selectStatementAt(next);
    }
    lIzvediVse = false;
    endRun();
    // An automatic run goes straight on to write its result file, so it must not wait for an
    // answer here.
    if (!pAuto)
        ShowMessageDialog(nizEnd, mtInformation, mbOK);
}

void TfmSQLPart::endRun()
{
    // Released first, because closeEvent() refuses a close while running() is true. The close is
    // then posted to the event loop instead of being made inside the run's own call stack.
    run_.reset();
    if (closeAsked_) {
        closeAsked_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool TfmSQLPart::runCurrent()
{
    QString statement = mePart->selectedText();
    // A selection of 18 characters runs exactly as marked; one of 17 or fewer, or none, is
    // replaced by the statement around the caret.
    if (statement.size() <= TSQLPartWork::kSelectionRule) {
        selectStatementAt(mePart->caretPosition());
        statement = mePart->selectedText();
    }
    // Leading blanks must go before isQuery() compares the first six characters: "\n select 1 from
    // dual" would otherwise not count as a query.
    statement = TSQLPartWork::statementToSend(statement);
    if (statement.trimmed().isEmpty())
        return false;
    runStatement(statement);
    // Lets the window repaint between statements. Clicks and close requests are delivered here
    // too, which is why the run and transaction methods test running().
    QApplication::processEvents();
    updateCommitButtons();
    // Leaves edit mode by way of spEditClick(), so Up and Down now step through statements and a
    // double click runs one.
    spEdit->setChecked(false);
    // The memo is what tiStartTimer() writes to the result file, so the dataset's rows are added
    // to it as text after each statement.
    if (pAuto) {
        spShraniVTextClick();
        MeResult->appendPlainText(QStringLiteral("\n"));
    }
    return true;
}

// Oracle errors end here as text in the memo and are not passed on; in an automatic run
// autoRun_.failed counts them.
void TfmSQLPart::runStatement(const QString &statement)
{
    // The echo comes before execution, so a failing statement appears in the results too. The
    // counter holds attempts: five sent with two errors gives statements 5 and failed 2.
    if (pAuto) {
        addResult(TSQLPartWork::echoBlock(statement));
        ++autoRun_.statements;
    }
    try {
        // Output has to be enabled before the statement runs, or the lines it puts to DBMS_OUTPUT
        // are not kept.
        session_->dbmsOutput().enable(kOutputBuffer);
        quDyn->close();
        quDyn->setSql(statement);
        quDyn->open();
        // The first six characters decide: "select" in any case goes to the grid, while a
        // statement beginning with WITH takes the memo path. A query returns before DBMS_OUTPUT is
        // read.
        if (TSQLPartWork::isQuery(statement)) {
            pcPart->setCurrentWidget(tabResult);
            return;
        }
        pcPart->setCurrentWidget(tabMemo);
        // Run by hand, the memo shows just the latest statement; an automatic run keeps adding to
        // what is there.
        if (!pAuto)
            MeResult->clear();
        const QStringList output = TWorkSheetWork::outputLines(*session_);
        addResult(output.isEmpty() ? QStringList{nizDone} : output);
    } catch (const EOracleError &e) {
        if (!pAuto)
            MeResult->clear();
        if (pAuto)
            ++autoRun_.failed;
        addResult(TSQLPartWork::errorBlock(e.message(), statement));
        pcPart->setCurrentWidget(tabMemo);
    }
}

void TfmSQLPart::addResult(const QStringList &lines)
{
    MeResult->appendPlainText(lines.join(u'\n'));
}

// Reads the dataset and not the grid widget, so it does not depend on which page is in front.
void TfmSQLPart::spShraniVTextClick()
{
    try {
        addResult(TWorkSheetTools::gridText(*quDyn, main_->pretvoriDescriptor()));
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// toPlainText() has one character per line break, as caret positions do, so the offsets from
// statementAt() serve for the selection unchanged.
void TfmSQLPart::selectStatementAt(int caret)
{
    const TPartRange range = TSQLPartWork::statementAt(mePart->toPlainText(), caret);
    mePart->setSelection(range.start, range.length);
}

// Without a following separator the caret stays where it is, but edit mode is left in both cases.
void TfmSQLPart::spNextClick()
{
    const int next = TSQLPartWork::nextStatementCaret(mePart->toPlainText(), mePart->caretPosition());
    if (next >= 0)
        selectStatementAt(next);
    spEdit->setChecked(false);
}

void TfmSQLPart::spBackClick()
{
    const QString text = mePart->toPlainText();
    // A selection's caret may stand at its far end, so its start is used. In "A\n/\nB" with "B"
    // selected, from is 4, the separator is at 2 and the new caret is 1, which selects "A\n".
    const int from = mePart->textCursor().hasSelection() ? mePart->selectionStart() : mePart->caretPosition();
    const int previous = TSQLPartWork::previousStatementCaret(text, from);
    if (previous >= 0)
        selectStatementAt(previous);
    spEdit->setChecked(false);
}

// ---- Edit mode and files -----------------------------------------------------------------------

bool TfmSQLPart::editMode() const
{
    return spEdit->isChecked();
}

void TfmSQLPart::spEditClick(bool on)
{
    // A direct call with a differing state sets the button first; its toggled signal re-enters
    // here with equal states, so the nesting ends after one step.
    if (spEdit->isChecked() != on)
        spEdit->setChecked(on);
    mePart->setReadOnly(!on);
    spClearMemo->setVisible(on);
}

void TfmSQLPart::spClearMemoClick()
{
    if (ShowMessageDialog(nizClear, mtInformation, mbYes | mbNo) == mrYes)
        mePart->clear();
}

// The file is read before anything is changed, so after a read error the editor, currentFile and
// the names in main_ keep their old values.
bool TfmSQLPart::loadFile(const QString &fileName)
{
    try {
        mePart->setPlainText(win::readTextFile(win::localPath(fileName)).text);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    currentFile = fileName;
    TfmMain::FileDirName(fileName, main_->CurrentPartFile, main_->CurrentPartInitDir);
    return true;
}

bool TfmSQLPart::saveFile(const QString &fileName)
{
    try {
        win::writeTextFile(win::localPath(fileName), mePart->toPlainText(), win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the former file as the
    // current one.
    currentFile = fileName;
    TfmMain::FileDirName(fileName, main_->CurrentPartFile, main_->CurrentPartInitDir);
    return true;
}

// CurrentPartInitDir is kept, so the next file dialog still opens in that folder, while the
// cleared file name makes a new window start empty.
void TfmSQLPart::newFile()
{
    mePart->clear();
    currentFile.clear();
    main_->CurrentPartFile.clear();
}

// ---- Transactions ------------------------------------------------------------------------------

void TfmSQLPart::setCommitButtons(bool enabled)
{
    btCommit->setEnabled(enabled);
    btRollback->setEnabled(enabled);
}

// Worked out from the dataset and session each time, since the session comes from main_ and may
// hold work begun elsewhere.
void TfmSQLPart::updateCommitButtons()
{
    setCommitButtons(resultWorkOpen(*quDyn, *session_));
}

void TfmSQLPart::btCommitClick()
{
    if (running())
        return;
    try {
        // A row still being edited is posted first so that it is part of the commit. If post()
        // fails, nothing is committed and the buttons stay as they were.
        if (quDyn->isEditing())
            quDyn->post();
        session_->commit();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(false);
}

void TfmSQLPart::btRollbackClick()
{
    if (running())
        return;
    try {
        // The edit is dropped before the session rolls back, so no half-typed row is left to be
        // posted into a later transaction.
        if (quDyn->isEditing())
            quDyn->cancel();
        session_->rollback();
    } catch (const EOracleError &) {
        // A session that is gone has nothing to roll back.
    }
    setCommitButtons(false);
}

// ---- Keys, activation, automatic run, closing --------------------------------------------------

bool TfmSQLPart::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the event. In edit mode the test fails and the double click selects
    // text as usual.
    if (watched == mePart->viewport() && event->type() == QEvent::MouseButtonDblClick && !editMode()) {
        spExeClick();
        return true;
    }
    if (watched == mePart && event->type() == QEvent::KeyPress && !editMode()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
        // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
        // tested.
        if (key->key() == Qt::Key_F9 || (ctrl && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))) {
            spExeClick();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            key->key() == Qt::Key_Down ? spNextClick() : spBackClick();
            return true;
        }
    }
    return TToolWindow::eventFilter(watched, event);
}

void TfmSQLPart::changeEvent(QEvent *event)
{
    // ActivationChange is also sent when activation is lost; isActiveWindow() picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    TToolWindow::changeEvent(event);
}

// Reached from changeEvent() and from the callback given to runBatchWindow(), so autoStarted_
// keeps the timer from being started twice.
void TfmSQLPart::FormActivate()
{
    if (pAuto && !autoStarted_) {
        autoStarted_ = true;
        tiStart->start();
    }
}

// Works in a fixed order: statement file, header, run, result file, signal, close. If the
// statement file cannot be read, the header is still written to the result file.
void TfmSQLPart::tiStartTimer()
{
    // Stopped before anything else, because the run processes events and a further tick would
    // enter this method again.
    tiStart->stop();
    try {
        mePart->setPlainText(win::readTextFile(win::localPath(pFile)).text);
        autoRun_.fileRead = true;
    } catch (const win::FileError &e) {
        autoRun_.fileError = e.message();
    }
    main_->userVhodniParametri();
    MeResult->appendPlainText(main_->meVhod->toPlainText());
    if (autoRun_.fileRead) {
        // spAllClick() works from the caret onwards, so the caret must stand at 0 to begin with
        // the first statement.
        mePart->setCaretPosition(0);
        spAllClick();
    }
    try {
        win::writeTextFile(win::localPath(pShraniFile), MeResult->toPlainText(), win::TextEncoding::Utf8);
        autoRun_.resultWritten = true;
    } catch (const win::FileError &e) {
        autoRun_.fileError = e.message();
    }
    // Emitted before close(), since the window is deleted on closing and a listener still has to
    // read autoRun().
    emit autoRunEnded();
    close();
}

void TfmSQLPart::closeTransaction()
{
    try {
        if (!session_->isConnected() || !session_->inTransaction())
            return;
        // One failure is enough: with five statements and one error, open work of the other four
        // is rolled back as well. What has already been committed, as Oracle does with DDL, is not
        // undone.
        if (pAuto && autoRun_.failed > 0) {
            session_->rollback();
            printRunLine(stderr, QStringLiteral("Tavr_sql"),
                         QStringLiteral("IZVEDISQL %1: a statement failed; the work left open was rolled back").arg(pFile));
            return;
        }
        if (ShowMessageDialog(nizCommit, mtConfirmation, mbYes | mbNo) == mrYes)
            session_->commit();
        else
            session_->rollback();
    } catch (const EOracleError &) {
        // Errors of the closing transaction are not shown.
    }
}

void TfmSQLPart::closeEvent(QCloseEvent *event)
{
    if (running()) {
        // The window closes once the run has ended.
        closeAsked_ = true;
        event->ignore();
        return;
    }
    closeTransaction();
    TToolWindow::closeEvent(event);
}

// ---- Registration ------------------------------------------------------------------------------

namespace {

BatchOutcome izvediSqlAction(TfmMain &main, const TCommandLine &line)
{
    QString folder;
    const QString result = outputFileName(main, line.p1, folder, QStringLiteral("QU")) + QStringLiteral(".txt");
    // The window deletes itself on close, so w must not be used after runBatchWindow(); what is
    // needed later is copied into outcome by the signal.
    auto *w = qobject_cast<TfmSQLPart *>(windowregistry::create(QStringLiteral("TfmSQLPart"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the statement runner is not available"));
    // Has to be set before the window is activated, because FormActivate() tests it.
    w->pAuto = true;
    w->pFile = line.p1;
    w->pShraniFile = result;
    TfmSQLPart::AutoRun outcome;
    bool ended = false;
    QObject::connect(w, &TfmSQLPart::autoRunEnded, w, [&, w] {
        ended = true;
        outcome = w->autoRun();
    });
    if (!runBatchWindow(main, w, [w] { w->FormActivate(); }, [] { return true; }))
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    // Tested before outcome is looked at: without the signal it holds its defaults, and fileRead
    // false would be reported as an unreadable file.
    if (!ended)
        return BatchOutcome::failed(QStringLiteral("the statements were not run"));
    if (!outcome.fileRead)
        return BatchOutcome::failed(QStringLiteral("the statement file cannot be read: ") + outcome.fileError);
    if (!outcome.resultWritten)
        return BatchOutcome::failed(QStringLiteral("the result file cannot be written: ") + outcome.fileError);
    // The path is added after arg() has run, so a "%1" inside it is not taken for a placeholder.
    // Two errors in five give "2 of 5 statements failed, results in " and the path.
    if (outcome.failed > 0)
        return BatchOutcome::failed(QStringLiteral("%1 of %2 statements failed, results in ")
                                        .arg(outcome.failed)
                                        .arg(outcome.statements)
                                    + result);
    return BatchOutcome::done(QStringLiteral("%1 statements run, results in ").arg(outcome.statements) + result);
}

} // namespace

// izvediSqlAction() creates its window through the registry, so the name here and the one it asks
// for must stay the same.
void registerSQLPartWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmSQLPart"), [](TfmMain *main) -> QWidget * {
        return new TfmSQLPart(main, main);
    });
    registerBatchAction(QStringLiteral("IZVEDISQL"), {izvediSqlAction, {}});
}
