/*
 * Runs the editor's statement on a worker thread and shows its rows, messages, output and
 * statistics on the pages below. A run goes from spExeClick to startQuery or startStatement,
 * through the worker's run, back to the form by a queued call into selectDone or sqlDone, and ends
 * in finishRun. While a worker is busy the session belongs to it, so the handlers that need the
 * session return early. currDataBase is either the session shared with the main window or the
 * worksheet's own tmpDataBase. The enabled state of the commit button is the form's record of
 * uncommitted work.
 */
#include "devtools/workshet.h"

#include "common/IDialogs.h"
#include "devtools/resultCommit.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "shell/connect.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kOutputChunk = 2000; // DBMS_OUTPUT lines shown per turn of the event loop

// Queues the worker's report to the worksheet. A worker the worksheet has let go (closing
// waited for it and freed it) reports nothing.
void reportDone(TfmWorkSheet *form, const QThread *worker, std::function<void()> report)
{
    // Naming the form as context runs the report on the form's thread and drops the call if the
    // form is destroyed first. The worker pointer is only compared, because the object may be gone
    // by then; report uses the worker and so must come after the check.
    QMetaObject::invokeMethod(
        form, [form, worker, report = std::move(report)] {
            if (form->ownsWorker(worker))
                report();
        },
        Qt::QueuedConnection);
}

} // namespace

// ---- Workers ------------------------------------------------------------------------------

TSelectThread::TSelectThread(TfmWorkSheet *AForm) : formaT(AForm) {}

// Runs on the worker thread and touches no widget: the first rows are read into opening, which
// selectDone hands to the dataset. Exceptions have to end here, since one that leaves a thread's
// run terminates the program.
void TSelectThread::run()
{
    try {
        opening = formaT->quDynWork->readOpening();
    } catch (const EOracleError &e) {
        napakaT = true;
        errorL = e.errorLine();
        errorP = e.errorPosition();
        errorMSG = e.message();
    } catch (const std::exception &e) {
        napakaT = true;
        errorMSG = QString::fromUtf8(e.what());
    }
    reportDone(formaT, this, [this] { deloKoncano(); });
}

void TSelectThread::deloKoncano()
{
    // selectDone takes over the worker and destroys it before it returns, so nothing may use a
    // member after this call.
    formaT->selectDone(this);
}

TSQLThread::TSQLThread(TfmWorkSheet *AForm) : formaT(AForm) {}

void TSQLThread::run()
{
    try {
        formaT->quDynQuery->execute();
        iRowsProcessed = formaT->quDynQuery->rowsProcessed();
    } catch (const EOracleError &e) {
        // A unit created with compilation errors ran: its errors are listed afterwards.
        if (e.errorCode() != 24344) {
            // For code 24344 napakaT stays false, which sends sqlDone down its success path, where
            // the compile errors are looked up.
            napakaT = true;
            errorL = e.errorLine();
            errorP = e.errorPosition();
            errorMSG = e.message();
        }
    } catch (const std::exception &e) {
        napakaT = true;
        errorMSG = QString::fromUtf8(e.what());
    }
    // Read after a failure too, because a block may have written lines before it raised its error.
    // Fetching them here keeps the round trips off the window's thread.
    try {
        outputLines = TWorkSheetWork::outputLines(*formaT->currDataBase);
    } catch (const std::exception &) {
        // The session is gone: there is nothing to show.
    }
    reportDone(formaT, this, [this] { deloKoncano(); });
}

void TSQLThread::deloKoncano()
{
    formaT->sqlDone(this);
}

// ---- Form -----------------------------------------------------------------------------------

TfmWorkSheet::TfmWorkSheet(TfmMain *main, QWidget *parent) : TToolWindow(parent, Qt::Window), main_(main), macroKeys_(main->macros)
{
    setAttribute(Qt::WA_DeleteOnClose);
    currDataBase = main_->osOracle;
    ORACLEVersion = main_->ORACLEVersion;
    quDynWork = new TOracleDataSet(currDataBase, this);
    quDynWork->setReadBuffer(100);
    quDynQuery = new TOracleQuery(currDataBase, this);
    quHistory = new TOracleDataSet(currDataBase, this);
    quHistory->setReadOnly(true);
    quHistory->setSql(TWorkSheetHistory::listSql());
    quHistory->declareVariable(QStringLiteral("lastnik"), otString);
    dsDynWork = new TDataSource(quDynWork, this);
    dsHistory = new TDataSource(quHistory, this);
    // The worksheet's own session, idle until a logon through mmConnectClick succeeds; until then
    // the runs use the shared one.
    tmpDataBase = new TOracleSession(this);
    tmpDataBase->setObjectName(QStringLiteral("ORA_TMP%1").arg(++main_->datasetStevec));
    tiCas = new QTimer(this);
    tiCas->setInterval(1000);
    connect(tiCas, &QTimer::timeout, this, &TfmWorkSheet::tiCasTimer);

    buildControls();
    setLanguageTexts();
    // sCaption keeps the bare title, to which mmDisconnectClick returns. loadFile and saveFile
    // append the file name to sUserCaption, so names of earlier files do not pile up in the title.
    sCaption = windowTitle();
    setProperty("sCaption", sCaption);
    sUserCaption = sCaption + QStringLiteral("  (") + main_->connUser + u'@' + main_->connServer + u')';
    setWindowTitle(sUserCaption);
    setToolTip(sUserCaption);
    edOwner->setText(main_->connUser.toUpper());
    showPage(TabRespError);
    resize(900, 700);

    if (currDataBase && currDataBase->isConnected()) {
        loadHistory();
        try {
            TOracleQuery quTmp(currDataBase);
            quTmp.setSql(QStringLiteral("begin dbms_output.enable(200000); end;"));
            quTmp.execute();
        } catch (const std::exception &) {
            // A session without DBMS_OUTPUT shows no output lines.
        }
        ORACLESid = TWorkSheetWork::sessionId(*currDataBase);
    }
    mmDBMS_OutputClick();
    updateCommitButtons();
    meWork->setFocus();
}

TfmWorkSheet::~TfmWorkSheet()
{
    // The worker uses the query and dataset owned by this form, so it must have stopped before
    // anything is taken apart.
    endRunWorker();
    // The data-aware controls go before the datasets they show.
    delete pcResp;
    delete oNavigator;
}

// ---- Runs -----------------------------------------------------------------------------------

QString TfmWorkSheet::editorText() const
{
    return meWork->lines().join(QStringLiteral("\r\n"));
}

void TfmWorkSheet::runByKey()
{
    // spExeClick treats a call during a run as a break, so without this test the key would stop
    // the statement it had just started.
    if (running())
        return;
    pTipkaF9 = true;
    spExe->setChecked(true);
    spExeClick();
}

// One button starts and breaks a run. Once a statement is found, the old results are cleared, the
// first statistics taken and the widgets that read from the session held back, before a worker
// starts. From then on the run ends in finishRun, or in endRunWorker when the window closes.
void TfmWorkSheet::spExeClick()
{
    if (running()) {
        // The click has released the button, but the run lasts until the worker reports, so it is
        // pressed again; finishRun releases it.
        spExe->setChecked(true);
        breakRun();
        return;
    }
    // Releasing the button while idle does nothing; pTipkaF9 lets a start by key through.
    if (!spExe->isChecked() && !pTipkaF9)
        return;
    spExe->setToolTip(nizSpExeHintBreak);
    pTipkaF9 = false;
    if (mmDBMS_Output->isChecked()) {
        try {
            currDataBase->dbmsOutput().enable(100000);
        } catch (const EOracleError &) {
            // Not connected: the run reports it.
        }
    }
    const QString text = editorText();
    QString trimmed = text;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    // Blank text, or text that holds nothing to run, leaves before the previous results are
    // cleared.
    const TSheetStatement st = TWorkSheetWork::classify(TWorkSheetWork::cleanStatement(text));
    if (trimmed.isEmpty() || st.kind == TSheetStatement::Nothing) {
        spExe->setChecked(false);
        spExe->setToolTip(nizSpExeHint);
        return;
    }
    meRespError->clear();
    // The memo lets go of its field before the dataset behind it is closed and filled with other
    // columns.
    dbmMemo->setDataField(QString());
    dbmMemo->hide();
    quDynWork->setCachedUpdates(false);
    meWork->setFocus();
    statement_ = st;
    pendingOutput_.clear();
    // The counters have to be read before the statement starts, as showStatistics shows
    // differences.
    takeStatistics(false);
    // A run counts as failed until selectDone or sqlDone clears this, so finishRun skips the
    // statistics on every path that ends early.
    lError = true;
    // The grids and the navigator read from the session the statement runs on: they wait.
    run_ = std::make_unique<TToolWork>(*this, QList<QWidget *>{dbgSelect, oNavigator, dbgHist});
    if (st.runsInGrid())
        startQuery(st);
    else
        startStatement(st);
}

void TfmWorkSheet::startQuery(const TSheetStatement &st)
{
    zadnjiEkran = QStringLiteral("GRID");
    quDynWork->close();
    // Variables of an earlier DESCRIBE would not occur in the new text, so they go before it is
    // set.
    quDynWork->deleteVariables();
    quDynWork->setSql(st.text);
    if (st.kind == TSheetStatement::Describe) {
        // The owner is declared only when the statement named one.
        if (!st.owner.isEmpty()) {
            quDynWork->declareVariable(QStringLiteral("lastnik"), otString);
            quDynWork->setVariable(QStringLiteral("lastnik"), st.owner);
        }
        quDynWork->declareVariable(QStringLiteral("tabela"), otString);
        quDynWork->setVariable(QStringLiteral("tabela"), st.table);
    }
    currdt.start();
    // Called once by hand, because the timer first fires after a second and the label would show
    // the previous run's time until then.
    tiCasTimer();
    tiCas->start();
    // Changes in the grid are cached only when the text mentions ROWID, as in "select rowid, t.*
    // from t"; btCommitClick then applies them. The test looks at the whole text, so the word in a
    // literal or a comment counts too.
    if (st.text.toUpper().contains(QStringLiteral("ROWID")))
        quDynWork->setCachedUpdates(true);
    selectThread_ = std::make_unique<TSelectThread>(this);
    selectThread_->start();
}

void TfmWorkSheet::startStatement(const TSheetStatement &st)
{
    zadnjiEkran = QStringLiteral("MEMO");
    if (mmClearOutputON->isChecked())
        meRespSQL->clear();
    else
        meRespSQL->appendPlainText(QString());
    quDynQuery->setSql(st.text);
    currdt.start();
    try {
        // The server's clock is read before the statement starts, and listCompileErrors passes it
        // on once the statement is done.
        dtOra = TWorkSheetWork::serverTime(*currDataBase);
    } catch (const EOracleError &e) {
        // No worker exists yet, so no report will follow: finishRun has to be called here or the
        // button would stay pressed and the grids held back.
        showError(e.errorLine(), e.errorPosition(), e.message());
        showPage(TabRespError);
        finishRun();
        return;
    }
    tiCasTimer();
    tiCas->start();
    sqlThread_ = std::make_unique<TSQLThread>(this);
    sqlThread_->start();
}

// Only asks the server to stop. The worker stays in place until its execute returns, usually with
// an error, and the run then ends through selectDone or sqlDone like any other.
void TfmWorkSheet::breakRun()
{
    tiCas->stop();
    laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), true));
    currDataBase->breakExecution();
    spExe->setToolTip(nizSpExeHint);
    pTipkaF9 = false;
}

// Handles events while it waits, because the worker's report and the remaining output pieces
// arrive through the event loop; a plain wait would block both. False means the time ran out, and
// the run goes on.
bool TfmWorkSheet::waitForRun(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while ((running() || !pendingOutput_.isEmpty()) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !running() && pendingOutput_.isEmpty();
}

void TfmWorkSheet::tiCasTimer()
{
    laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), false));
}

void TfmWorkSheet::showError(int line, int position, const QString &message)
{
    meRespError->appendPlainText(TWorkSheetWork::errorLines(meWork->lines(), line, position, message).join(u'\n'));
}

void TfmWorkSheet::selectDone(TSelectThread *t)
{
    tiCas->stop();
    // The report is queued from inside run, so the thread may still be finishing; a QThread must
    // not be destroyed before it has ended.
    t->wait();
    // Moving the worker into a local empties the member, so the form is idle for what follows,
    // while the results live until the end of this method.
    const std::unique_ptr<TSelectThread> done = std::move(selectThread_);
    // Releases the grids and the navigator before the rows are shown in them.
    run_.reset();
    if (done->napakaT) {
        showError(done->errorL, done->errorP, done->errorMSG);
        showPage(TabRespError);
    } else {
        quDynWork->showOpening(std::move(done->opening));
        laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), true));
        lError = false;
        showPage(TabRespGrid);
    }
    finishRun();
}

// Handles the end of a statement without a result grid. A run fails in two ways: the worker
// reports an error, or the statement ran but left compile errors, which listCompileErrors signals
// by setting failed. That is why failed is tested a second time after the first branch.
void TfmWorkSheet::sqlDone(TSQLThread *t)
{
    tiCas->stop();
    t->wait();
    const std::unique_ptr<TSQLThread> done = std::move(sqlThread_);
    run_.reset();
    bool failed = done->napakaT;
    if (failed) {
        showError(done->errorL, done->errorP, done->errorMSG);
        showPage(TabRespError);
    } else {
        // An update creates no program unit, so the lookup of compile errors is skipped for it.
        if (!statement_.lUpdate)
            listCompileErrors(failed);
        updateCommitButtons();
    }
    if (!failed) {
        lError = false;
        laTime->setText(TWorkSheetWork::elapsedText(currdt.elapsed(), true));
        meRespSQL->appendPlainText(main_->nizDone);
        if (mmEchoON->isChecked()) {
            for (const QString &line : meWork->lines())
                meRespSQL->appendPlainText(u'>' + line);
            meRespSQL->appendPlainText(QString());
        }
        // The count is shown only for insert, update and delete; for a block or a create it would
        // say nothing useful.
        if (statement_.lInsert || statement_.lUpdate || statement_.lDelete)
            meRespSQL->appendPlainText(QString::number(done->iRowsProcessed) + QStringLiteral(" rows processed"));
        showPage(TabRespSQL);
    }
    if (meRespSQL->document()->isEmpty())
        meRespSQL->appendPlainText(QStringLiteral("Statement processed"));
    // The output goes to the memo of the page now in front, so lines printed before an error stand
    // below its message.
    showOutput(failed ? meRespError : meRespSQL, done->outputLines);
    finishRun();
}

// Sets failed only when errors were found. If the lookup itself is refused, a warning is shown and
// the run still counts as done.
void TfmWorkSheet::listCompileErrors(bool &failed)
{
    QStringList errors;
    try {
        errors = TWorkSheetWork::compileErrors(*currDataBase, ORACLEVersion, dtOra);
    } catch (const EOracleError &) {
        ShowMessageDialog(QStringLiteral("SELECT ANY DICTIONARY privileg is missing"), mtWarning, mbOK);
        return;
    }
    if (errors.isEmpty())
        return;
    meRespError->setPlainText(errors.join(u'\n'));
    showPage(TabRespError);
    failed = true;
}

void TfmWorkSheet::showOutput(QPlainTextEdit *memo, const QStringList &lines)
{
    // Shown piece by piece so that a large output never holds the window up.
    pendingMemo_ = memo;
    pendingOutput_ = lines;
    drainOutput();
}

void TfmWorkSheet::drainOutput()
{
    // With 5000 lines the memo gets 2000, 2000 and 1000. Each further piece is queued with a zero
    // timer, so painting and input get their turn in between. waitForRun takes the empty list as
    // the sign that all is shown.
    if (pendingOutput_.isEmpty())
        return;
    const QStringList piece = pendingOutput_.mid(0, kOutputChunk);
    pendingOutput_.remove(0, piece.size());
    pendingMemo_->appendPlainText(piece.join(u'\n'));
    if (!pendingOutput_.isEmpty())
        QTimer::singleShot(0, this, &TfmWorkSheet::drainOutput);
}

void TfmWorkSheet::finishRun()
{
    // Already released after a worker's report; this covers the run that ended in startStatement,
    // and a second reset has no effect.
    run_.reset();
    if (!lError) {
        takeStatistics(true);
        showStatistics();
    }
    history_.remember(editorText());
    // The next statement typed replaces this one.
    meWork->selectAll();
    spExe->setChecked(false);
    spExe->setToolTip(nizSpExeHint);
}

// Stops a run because the window is going away. closeEvent and the destructor both call it; the
// second call finds no worker and returns. The break comes before the wait, which could otherwise
// last as long as the statement.
void TfmWorkSheet::endRunWorker()
{
    QThread *worker = selectThread_ ? static_cast<QThread *>(selectThread_.get()) : sqlThread_.get();
    if (!worker)
        return;
    tiCas->stop();
    currDataBase->breakExecution();
    worker->wait();
    // Its report is dropped: the queued call finds no running worker.
    selectThread_.reset();
    sqlThread_.reset();
    run_.reset();
}

// ---- Transactions ---------------------------------------------------------------------------

bool TfmWorkSheet::jeVTransakciji(const QString &ime)
{
    // True only for the database this worksheet is logged on to, compared without regard to case,
    // and only while it has work to commit.
    return currDataBase && currDataBase->logonDatabase().compare(ime, Qt::CaseInsensitive) == 0 && btCommit->isEnabled();
}

bool TfmWorkSheet::openWork() const { return btCommit->isEnabled(); }

// Both buttons change together. Beyond the display, openWork, jeVTransakciji and closeEvent read
// the commit button to learn whether work is open, so each method that writes to the session
// without committing has to turn them on.
void TfmWorkSheet::setCommitButtons(bool enabled)
{
    btCommit->setEnabled(enabled);
    btRollback->setEnabled(enabled);
}

void TfmWorkSheet::updateCommitButtons()
{
    setCommitButtons(resultWorkOpen(*quDynWork, *currDataBase));
}

void TfmWorkSheet::btCommitClick()
{
    if (running())
        return;
    // The order matters: the row being edited is posted first, then the cached rows are sent to
    // the server, then all of it is committed. On an error the buttons stay enabled, so the user
    // can correct the row and commit again, or roll back.
    try {
        if (quDynWork->isEditing())
            quDynWork->post();
        if (quDynWork->cachedUpdates())
            quDynWork->applyUpdates(true);
        currDataBase->commit();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(false);
}

void TfmWorkSheet::btRollbackClick()
{
    if (running())
        return;
    // Local changes are dropped first, in a try of their own, so that a failure there does not
    // keep the server's rollback from running.
    try {
        if (quDynWork->isEditing())
            quDynWork->cancel();
        quDynWork->cancelUpdates();
    } catch (const EOracleError &) {
        // Nothing cached is left to cancel.
    }
    try {
        currDataBase->rollback();
    } catch (const EOracleError &) {
        // A session that is gone has nothing to roll back.
    }
    setCommitButtons(false);
}

void TfmWorkSheet::titleClicked(int column)
{
    const QString field = quDynWork->fieldName(column);
    // A click on any column title while the memo is open closes it; showing another column takes a
    // second click.
    if (dbmMemo->isVisible()) {
        dbmMemo->setDataField(QString());
        dbmMemo->hide();
        return;
    }
    dbmMemo->setDataField(field);
    dbmMemo->show();
}

// ---- Session ---------------------------------------------------------------------------------

void TfmWorkSheet::mmConnectClick()
{
    if (running())
        return;
    // The open transaction is settled before the logon, because afterwards the worksheet may work
    // on another session and could no longer end it from here.
    try {
        if (currDataBase->isConnected() && currDataBase->inTransaction()) {
            if (ShowMessageDialog(nizComCur, mtInformation, mbYes | mbNo) == mrYes)
                currDataBase->commit();
            else
                currDataBase->rollback();
        }
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    main_->connPassword.clear();
    auto *dlg = new TfmConnect(this);
    // The worker threads will execute on this session while the window's thread can break it.
    tmpDataBase->setThreadSafe(true);
    dlg->doaOracle = tmpDataBase;
    dlg->connForm = this;
    dlg->exec();
    if (!tmpDataBase->isConnected()) {
        // The shared session serves every window: a cancelled logon leaves the worksheet on it.
        if (currDataBase == main_->osOracle) {
            ShowMessageDialog(nizKeepMain, mtInformation, mbOK);
            return;
        }
        // The worksheet was already on its own session and the new logon failed, so it is left in
        // the disconnected state.
        mmDisconnectClick();
        return;
    }
    useOwnSession();
}

void TfmWorkSheet::useOwnSession()
{
    ORACLEVersion = main_->getOracleVersion(tmpDataBase, main_->ORACLEVersionDod);
    main_->changeDateFormat(tmpDataBase, main_->currentDateFormat);
    setToolTip(QString());
    loadHistory();
    // The datasets are closed before they change session, as their open rows belong to the old
    // one.
    quDynWork->close();
    quHistory->close();
    quDynWork->setSession(tmpDataBase);
    quDynQuery->setSession(tmpDataBase);
    quHistory->setSession(tmpDataBase);
    currDataBase = tmpDataBase;
    paSQLLeft->setEnabled(true);
    showPage(TabRespError);
    // The id belongs to the session, so takeStatistics needs the new one to read the right
    // counters.
    ORACLESid = TWorkSheetWork::sessionId(*currDataBase);
    if (mmDBMS_Output->isChecked())
        mmDBMS_OutputClick();
}

void TfmWorkSheet::mmDisconnectClick()
{
    if (running())
        return;
    if (currDataBase->isConnected()) {
        currDataBase->logOff();
        // Other windows work on the shared session too, so logging it off also disables the main
        // window's menus that need a connection.
        if (currDataBase == main_->osOracle)
            main_->enableConnectedMenus(false);
    }
    paSQLLeft->setEnabled(false);
    setWindowTitle(sCaption);
    setToolTip(sCaption);
    showPage(TabRespError);
}

void TfmWorkSheet::mmDBMS_OutputClick()
{
    if (!currDataBase || !currDataBase->isConnected()) {
        mmDBMS_Output->setChecked(!mmDBMS_Output->isChecked());
        return;
    }
    try {
        if (mmDBMS_Output->isChecked())
            currDataBase->dbmsOutput().disable();
        else
            currDataBase->dbmsOutput().enable(100000);
        // The mark changes only after the server call went through; a failed call leaves it as it
        // was.
        mmDBMS_Output->setChecked(!mmDBMS_Output->isChecked());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

bool TfmWorkSheet::loadFile(const QString &fileName)
{
    try {
        // The file is read completely before the editor is cleared, so a failed read keeps the
        // statement.
        const QString text = win::readTextOrUtf16File(fileName);
        meWork->clear();
        meWork->setPlainText(text);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    currentFile = fileName;
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + QFileInfo(fileName).fileName().toLower());
    return true;
}

bool TfmWorkSheet::saveFile(const QString &fileName)
{
    // With the focus in the result memo its text is saved, in every other case the statement.
    const QPlainTextEdit *source = meRespSQL->hasFocus() ? meRespSQL : static_cast<QPlainTextEdit *>(meWork);
    try {
        // CURR_UNICODE: the worksheets' files are Unicode text.
        if (main_->currUnicode)
            win::writeUtf16File(fileName, source->toPlainText());
        else
            win::writeTextFile(fileName, source->toPlainText(), win::TextEncoding::Utf8);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return false;
    }
    currentFile = fileName;
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + QFileInfo(fileName).fileName().toLower());
    return true;
}

// ---- Closing -----------------------------------------------------------------------------------

void TfmWorkSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the worksheet and lose the statement; it does nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TToolWindow::keyPressEvent(event);
}

void TfmWorkSheet::closeEvent(QCloseEvent *event)
{
    // Comes first because btCommitClick and btRollbackClick return without doing anything while a
    // run is active.
    endRunWorker();
    // The counter goes back only when this worksheet holds the highest number, so a number still
    // in use is not given out again.
    if (main_->workSheetStevec == WorkStevec())
        --main_->workSheetStevec;
    try {
        if (currDataBase && currDataBase->isConnected() && (currDataBase->inTransaction() || btCommit->isEnabled())) {
            if (ShowMessageDialog(nizComCur, mtInformation, mbYes | mbNo) == mrYes) {
                btCommitClick();
            } else {
                btRollbackClick();
            }
        }
        // Only a session of the worksheet's own is logged off; the shared one keeps serving the
        // other windows.
        if (currDataBase && currDataBase != main_->osOracle && currDataBase->isConnected())
            currDataBase->logOff();
    } catch (const std::exception &) {
        ShowMessageDialog(nizCloseForm, mtError, mbOK);
    }
    QDialog::closeEvent(event);
}

// ---- History, explain, statistics --------------------------------------------------------------

void TfmWorkSheet::showPage(QWidget *page)
{
    pcResp->setCurrentWidget(page);
}

void TfmWorkSheet::loadHistory()
{
    switch (history_.load(*currDataBase, edOwner->text())) {
    case TWorkSheetHistory::LoadResult::NoTable:
        ShowMessageDialog(nizErrHist, mtError, mbOK);
        break;
    case TWorkSheetHistory::LoadResult::Repaired:
        ShowMessageDialog(QStringLiteral("The repaired history is kept only when the current transaction is committed."),
                          mtInformation, mbOK);
        // The repair was written in the current transaction, so the buttons must offer to keep or
        // undo it.
        setCommitButtons(true);
        break;
    case TWorkSheetHistory::LoadResult::Loaded:
        break;
    }
}

void TfmWorkSheet::spSaveHistClick()
{
    if (running())
        return;
    try {
        // A new history entry is refused while a transaction is open, whereas updating or deleting
        // one joins the transaction and turns the commit buttons on.
        if (currDataBase->inTransaction()) {
            ShowMessageDialog(nizErrExp, mtError, mbOK);
            return;
        }
        TWorkSheetHistory::save(*currDataBase, editorText());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmWorkSheet::spBackClick()
{
    const QString text = history_.previous();
    // An empty text means there is no earlier statement, and the editor keeps what it has.
    if (!text.isEmpty())
        meWork->setPlainText(text);
}

void TfmWorkSheet::spNextClick()
{
    const QString text = history_.next();
    if (!text.isEmpty())
        meWork->setPlainText(text);
}

void TfmWorkSheet::mmHistoryClick()
{
    if (running())
        return;
    quHistory->close();
    quHistory->setVariable(QStringLiteral("lastnik"), edOwner->text().toUpper());
    // Marks the time in which the history opens and its columns are set; it must be cleared on the
    // error path as well.
    openingHistory_ = true;
    try {
        quHistory->open();
    } catch (const EOracleError &e) {
        openingHistory_ = false;
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    dbgHist->showColumns({{QStringLiteral("SQL"), QStringLiteral("SQL")}});
    openingHistory_ = false;
    showPage(tabHist);
}

void TfmWorkSheet::spUpdateHistClick()
{
    // A selected row is needed, since its HIST_ZPST value tells which entry is rewritten.
    if (running() || !quHistory->isActive() || quHistory->currentRow() < 0)
        return;
    try {
        TWorkSheetHistory::update(*currDataBase, quHistory->fieldValue(QStringLiteral("HIST_ZPST")).toInt(), editorText());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(true);
}

void TfmWorkSheet::spDeleteHistClick()
{
    if (running() || !quHistory->isActive() || quHistory->currentRow() < 0)
        return;
    try {
        TWorkSheetHistory::deleteSlot(*currDataBase, quHistory->fieldValue(QStringLiteral("HIST_ZPST")).toInt());
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    setCommitButtons(true);
    // Reads the list again so that the deleted entry disappears from the grid.
    mmHistoryClick();
}

// Refuses while a transaction is open and enables the commit buttons, so the user can end the
// transaction and try again.
void TfmWorkSheet::spExplainClick()
{
    if (running())
        return;
    try {
        if (currDataBase->inTransaction()) {
            ShowMessageDialog(nizErrExp, mtError, mbOK);
            setCommitButtons(true);
            return;
        }
        showPage(tabExplain);
        const QStringList plan = TWorkSheetWork::explainPlan(*currDataBase, meWork->lines());
        meExplain->setPlainText(plan.join(u'\n'));
        meExplain->setFocus();
    } catch (const TExplainError &e) {
        ShowMessageDialog(nizErrOn + u' ' + e.statement + QStringLiteral("\r\n") + e.message, mtError, mbOK);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// Reads the session's counters before or after a run. The first failure disables both statistics
// actions, so later runs return at once instead of repeating the message.
void TfmWorkSheet::takeStatistics(bool after)
{
    if (!mmStatisticsView->isEnabled())
        return;
    TSessionIo &io = after ? after_ : before_;
    try {
        io = TWorkSheetWork::sessionIo(*currDataBase, ORACLESid);
    } catch (const EOracleError &) {
        ShowMessageDialog(nizErrStat, mtError, mbOK);
        mmStatisticsView->setEnabled(false);
        mmStatistics->setEnabled(false);
        mmStatistics->setChecked(false);
        io = TSessionIo();
    }
}

// The counters grow over the life of the session, so the run's share is the difference: 1200 block
// gets before and 1450 after show as 250.
void TfmWorkSheet::showStatistics()
{
    laBlocks->setText(QString::number(after_.blockGets - before_.blockGets));
    laConsGets->setText(QString::number(after_.consistentGets - before_.consistentGets));
    laPhReads->setText(QString::number(after_.physicalReads - before_.physicalReads));
    laConsChanges->setText(QString::number(after_.consistentChanges - before_.consistentChanges));
    laBlockChanges->setText(QString::number(after_.blockChanges - before_.blockChanges));
    if (mmStatistics->isChecked())
        showPage(tabSesStat);
}

// When switched off, a statistics page in front gives way to the page of the last run, remembered
// in zadnjiEkran. If another page is in front, the statistics are shown instead.
void TfmWorkSheet::mmStatisticsClick()
{
    if (mmStatistics->isChecked()) {
        showPage(tabSesStat);
        return;
    }
    if (pcResp->currentWidget() != tabSesStat) {
        showPage(tabSesStat);
        return;
    }
    if (zadnjiEkran == u"GRID")
        showPage(TabRespGrid);
    else if (zadnjiEkran == u"MEMO")
        showPage(TabRespSQL);
    else
        showPage(TabRespError);
}

// One viewer for all worksheets, returned by reference so that it can be assigned. It is empty
// until then, and calling an empty std::function throws, so test it first.
std::function<void(TfmWorkSheet *, const QString &)> &TfmWorkSheet::blobViewer()
{
    static std::function<void(TfmWorkSheet *, const QString &)> viewer;
    return viewer;
}

void TfmWorkSheet::changeEvent(QEvent *event)
{
    // The event arrives on losing activation as well, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    TToolWindow::changeEvent(event);
}

void TfmWorkSheet::FormActivate()
{
    // The action is looked up by name and skipped when the form has none.
    if (auto *largeRB = findChild<QAction *>(QStringLiteral("LargeRBONLINE")))
        largeRB->setChecked(main_->largeRBOnline());
    if (!running())
        meWork->setFocus();
}

void registerWorkSheetWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmWorkSheet"), [](TfmMain *main) -> QWidget * {
        return new TfmWorkSheet(main, main);
    });
}
