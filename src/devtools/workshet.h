#pragma once

#include "devtools/workshetHist.h"
#include "devtools/workshetTools.h"
#include "devtools/workshetWork.h"
#include "platform/ora/OracleDataSet.h"
#include "shell/Macros.h"
#include "shell/ToolWindow.h"
#include "shell/WindowRegistry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TDataSource;
class TDBMemo;
class TDBNavigator;
class TOracleQuery;
class TOracleSession;
class TThemedDBGrid;
class TfmMain;
class TfmWorkSheet;
namespace widgets {
class TextEditor;
}

// The worker of a query: opens the worksheet's result query (cursor and first page) and
// reports to the worksheet by a queued call.
class TSelectThread : public QThread {
    Q_OBJECT
public:
    explicit TSelectThread(TfmWorkSheet *AForm);
    TfmWorkSheet *formaT;
    bool napakaT = false;
    int errorL = 0;
    int errorP = 0;
    QString errorMSG;
    TOracleDataSet::Opening opening;
    // On the user-interface thread, when the query has been read.
    void deloKoncano();

protected:
    void run() override;
};

// The worker of any other statement: executes it, reads the DBMS_OUTPUT lines it wrote, and
// reports to the worksheet by a queued call.
class TSQLThread : public QThread {
    Q_OBJECT
public:
    explicit TSQLThread(TfmWorkSheet *AForm);
    TfmWorkSheet *formaT;
    bool napakaT = false;
    int errorL = 0;
    int errorP = 0;
    QString errorMSG;
    int iRowsProcessed = 0;
    QStringList outputLines;
    void deloKoncano();

protected:
    void run() override;
};

// The SQL worksheet: one statement or PL/SQL block run in the background, a query's rows in
// an editable grid, any other statement's rows processed, compile errors and DBMS_OUTPUT on
// the output page, errors marked under the failing word; the statement history, the explain
// plan and the session's statistics of a run.
class TfmWorkSheet : public TToolWindow, public IWorkSheetTransaction {
    Q_OBJECT
public:
    explicit TfmWorkSheet(TfmMain *main, QWidget *parent = nullptr);
    ~TfmWorkSheet() override;

    TfmMain *mainForm() const { return main_; }
    int WorkStevec() const { return property("WorkStevec").toInt(); }
    QString sCaption;
    QString ORACLEVersion;
    int ORACLESid = -1;

    bool jeVTransakciji(const QString &ime) override;
    // Changed rows or statements wait for Commit or Rollback.
    bool openWork() const override;
    bool running() const { return selectThread_ || sqlThread_; }
    // The worker is the one of the running statement.
    bool ownsWorker(const QThread *worker) const
    {
        return worker && (worker == selectThread_.get() || worker == sqlThread_.get());
    }

    // ---- Runs -----------------------------------------------------------------------------
    // The execute button: starts a run of the editor's statement, or breaks the running one.
    void spExeClick();
    // F9 and Ctrl+Enter: start a run; nothing while a statement runs.
    void runByKey();
    // Waits (for tests) until the running statement has reported.
    bool waitForRun(int timeoutMs = 60000);
    void btCommitClick();
    void btRollbackClick();

    // ---- Session and files --------------------------------------------------------------
    void mmConnectClick();
    void mmDisconnectClick();
    // Logs the worksheet on to its own session (what the logon dialog does on success).
    void useOwnSession();
    bool loadFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    void mmDBMS_OutputClick();

    // ---- History, explain and statistics -----------------------------------------------
    void loadHistory();
    void spSaveHistClick();
    void spBackClick();
    void spNextClick();
    void mmHistoryClick();
    void spUpdateHistClick();
    void spDeleteHistClick();
    void spExplainClick();
    void mmStatisticsClick();
    void showPage(QWidget *page);
    TWorkSheetHistory &history() { return history_; }
    void mmQueryByExampleClick(bool on);
    // The moment the worksheet is activated: the large rollback segment's tick, the focus.
    void FormActivate();
    // Opens the BLOB viewer on a field of the result grid's current row (double click on a
    // binary or memo cell); the viewer's window sets it when it registers.
    static std::function<void(TfmWorkSheet *, const QString &field)> &blobViewer();

    TOracleSession *currDataBase = nullptr;
    TOracleSession *tmpDataBase = nullptr;
    TOracleDataSet *quDynWork = nullptr;
    TOracleQuery *quDynQuery = nullptr;
    TOracleDataSet *quHistory = nullptr;
    TDataSource *dsDynWork = nullptr;
    TDataSource *dsHistory = nullptr;

    widgets::TextEditor *meWork = nullptr;
    QStackedWidget *pcResp = nullptr;
    QWidget *TabRespGrid = nullptr;
    QWidget *TabRespSQL = nullptr;
    QWidget *TabRespError = nullptr;
    QWidget *tabExplain = nullptr;
    QWidget *tabSesStat = nullptr;
    QWidget *tabHist = nullptr;
    TThemedDBGrid *dbgSelect = nullptr;
    TDBMemo *dbmMemo = nullptr;
    TThemedDBGrid *dbgHist = nullptr;
    QPlainTextEdit *meRespSQL = nullptr;
    QPlainTextEdit *meRespError = nullptr;
    QPlainTextEdit *meExplain = nullptr;
    QWidget *paSQLLeft = nullptr;
    QToolButton *spExe = nullptr;
    QToolButton *spExplain = nullptr;
    QToolButton *spBack = nullptr;
    QToolButton *spNext = nullptr;
    QToolButton *spSaveHist = nullptr;
    QToolButton *spClearMemo = nullptr;
    QToolButton *spDeleteHist = nullptr;
    QToolButton *spUpdateHist = nullptr;
    QToolButton *spRefreshHist = nullptr;
    QLineEdit *edOwner = nullptr;
    QLabel *laTime = nullptr;
    QLabel *laStatistics = nullptr;
    QLabel *laBlocks = nullptr;
    QLabel *laConsGets = nullptr;
    QLabel *laPhReads = nullptr;
    QLabel *laConsChanges = nullptr;
    QLabel *laBlockChanges = nullptr;
    QPushButton *btCommit = nullptr;
    QPushButton *btRollback = nullptr;
    TDBNavigator *oNavigator = nullptr;
    QTimer *tiCas = nullptr;
    QAction *mmStatistics = nullptr;
    QAction *mmStatisticsView = nullptr;
    QAction *mmQueryAllRecords = nullptr;
    QAction *mmQueryByExample = nullptr;
    QAction *mmDBMS_Output = nullptr;
    QAction *mmClearOutputON = nullptr;
    QAction *mmEchoON = nullptr;

    // ---- Writing tools: call builder, select builder, converter, text export, help ----------
    // The call builder's page: on its first showing the owner and the tree are filled.
    void showCallBuilder();
    // The objects tree of the owner and name filters.
    void btRefreshClick();
    // A tree node chosen: the grid of its arguments.
    void tvSQLClick(QTreeWidgetItem *node);
    // The block calling the chosen routine replaces the editor's text.
    void btInsertClick();
    void showSelectBuilder();
    // The tables of the owner and filter, listed when the table box is entered.
    void cbTabelaEnter();
    // A table chosen: the grid of its columns.
    void cbTabelaChange(const QString &table);
    // A click on a cell of the column grid: the Show column toggles.
    void sgColumnsClick(int row, int column);
    // The select statement replaces the editor's text.
    void btStavekClick();
    // The program string literal in the editor becomes plain SQL.
    void convertDelphiString();
    // The result grid as text on the output page.
    void spConvertToAsciiClick();
    // The editor's query made editable (the row id added).
    void btLiveClick();
    // The help page with the optimizer hints or the select examples.
    void showHelp(bool hints);
    // Inserts pop-up macro n (from 0), framed by line breaks.
    void macroClick(int n);

    QWidget *tabProcFunc = nullptr;
    QWidget *tabTabela = nullptr;
    QWidget *TabHelp = nullptr;
    QLineEdit *edUser = nullptr;
    QLineEdit *edFilter = nullptr;
    QPushButton *btRefresh = nullptr;
    QPushButton *btInsert = nullptr;
    QTreeWidget *tvSQL = nullptr;
    QTreeWidgetItem *tnProc = nullptr;
    QTreeWidgetItem *tnFunc = nullptr;
    QTreeWidgetItem *tnPck = nullptr;
    QTableWidget *sgParams = nullptr;
    QLineEdit *edUserTabela = nullptr;
    QLineEdit *edFilterTabela = nullptr;
    QComboBox *cbTabela = nullptr;
    QCheckBox *cbLive = nullptr;
    QPushButton *btStavek = nullptr;
    QTableWidget *sgColumns = nullptr;
    QToolButton *btLive = nullptr;
    QToolButton *spConvertToAscii = nullptr;
    QPlainTextEdit *meHelp = nullptr;
    QMenu *pmWorkMacros = nullptr;
    QString nizErrStr;

    // The texts of the worksheet's messages.
    QString nizErrStat, nizErrHist, nizErrExp, nizErrOn, nizCloseForm, nizComCur, nizSpExeHint, nizSpExeHintBreak;
    // Told when a logon of the worksheet is cancelled while it works on the main session.
    QString nizKeepMain;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TSelectThread;
    friend class TSQLThread;
    void buildControls();
    QWidget *buildLeftBar();
    QWidget *buildPages();
    QWidget *buildBottomBar();
    void buildMenu();
    void buildToolPages();
    void buildToolMenu(QMenuBar *bar);
    void buildMacroMenu();
    QWidget *buildCallBuilderPage();
    QWidget *buildSelectBuilderPage();
    QWidget *buildHelpPage();
    void setToolTexts(bool slo);
    void insertMacroText(const QString &text);
    // The editor's whole text replaced by the text.
    void replaceEditorText(const QString &text);
    void setLanguageTexts();
    QString editorText() const;
    void startQuery(const TSheetStatement &st);
    void startStatement(const TSheetStatement &st);
    void breakRun();
    void tiCasTimer();
    void showError(int line, int position, const QString &message);
    void finishRun();
    void selectDone(TSelectThread *t);
    void sqlDone(TSQLThread *t);
    void listCompileErrors(bool &failed);
    // The DBMS_OUTPUT lines of a run, added to the memo a piece at a time.
    void showOutput(QPlainTextEdit *memo, const QStringList &lines);
    void drainOutput();
    void setCommitButtons(bool enabled);
    void updateCommitButtons();
    void takeStatistics(bool after);
    void showStatistics();
    void endRunWorker();
    void titleClicked(int column);

    TfmMain *main_;
    TMacroKeys macroKeys_;
    // Ctrl+D or Ctrl+T pressed in the editor, acted on when its letter is released; 0 when none.
    int editorShortcut_ = 0;
    bool firstTimeFunc = true;
    QString helpHints_, helpExamples_;
    TWorkSheetHistory history_;
    TSheetStatement statement_;
    bool lError = false;
    bool pTipkaF9 = false;
    bool openingHistory_ = false;
    QDateTime dtOra;
    QElapsedTimer currdt;
    QString zadnjiEkran;
    QString currentFile;
    QString sUserCaption;
    TSessionIo before_, after_;
    std::unique_ptr<TToolWork> run_; // wait cursor and no closing while a statement runs
    std::unique_ptr<TSelectThread> selectThread_;
    std::unique_ptr<TSQLThread> sqlThread_;
    QStringList pendingOutput_;
    QPointer<QPlainTextEdit> pendingMemo_;
};

// Registers the worksheet window.
void registerWorkSheetWindow();
