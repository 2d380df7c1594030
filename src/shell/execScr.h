#pragma once
#include "shell/ScriptLock.h"
#include "shell/ScriptRunner.h"
#include "shell/ToolWindow.h"

#include <QString>

class IScriptHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class TDataSource;
class TOracleDataSet;
class TThemedDBGrid;

// "EXECUTE SCRIPT": opens a script file, puts it into TAVR_UTIL.TAVR_EXS, runs it row by row,
// and shows, filters, searches, resets, marks and deletes the stored rows of any script, with
// statistics per script. A batch run sets p_auto and shows it modally: on activation it
// loads and runs the script by itself and closes.
class TfmScript : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmScript(IScriptHost &host, QWidget *parent = nullptr);
    ~TfmScript() override;

    // Batch run: load, run and close without a person.
    bool p_auto = false;
    // The last run stopped on an error; cleared on each activation.
    bool p_napaka = false;

    // ---- Entry points --------------------------------------------------------------
    // The moment the window is activated: the batch flow when p_auto is set. It loads the
    // script when it has no rows yet and runs the rows still in "N"; a file that cannot be
    // loaded stores and records nothing, sets the main form's pExecuteScriptNapaka and closes.
    void FormActivate();
    // Takes the script list's text as the current script and shows its rows.
    void cbAllScriptsClick();

    // ---- Open-file page -----------------------------------------------------------
    void spOpenFileClick();
    // The "." button: loads folder + name + ".sql", else asks for a file. True when loaded.
    bool btOpenClick();
    void btSaveClick();
    // "Put into Table": true when the script was loaded now.
    bool btScriptPutClick();
    // Loads the editor's lines under the name edit's text; false when an insert failed.
    bool shraniVTabelo();

    // ---- Execution page -----------------------------------------------------------
    void spExecClick();
    void btRefreshClick();
    void spExecAllScriptClick();
    void spExecOneClick();
    bool ExecScript();
    void napolniSkriptoIzTabele();
    void btStopClick();
    void btCommitClick();
    void btRollbackClick();
    void spNotExecutedClick();
    void spDeletedClick();
    void spDelAllClick();
    // The Delete key in the script list.
    void deleteSelectedScript();
    void spFltScriptClick();
    void fillScriptList();
    void enDisButtons(bool on);
    // Writes an edited statement back to its row.
    void meLongExit();

    // ---- Delete, search and statistics pages -------------------------------------
    void spDeleteClick();
    void btDeleteChosenClick();
    void spSearchClick();
    void btFindClick();
    void dbgFindDblClick();
    void spStatClick();
    void btStatRefreshClick();
    void btShowScriptClick();

    // The runner's worker is idle.
    bool threadNadaljuj() const { return runner_.threadNadaljuj(); }
    // A run, or a worker of the runner, is under way.
    bool working() const override { return TToolWindow::working() || running_ || !threadNadaljuj(); }
    ScriptRunner &runner() { return runner_; }
    // Why the last load or run did not start: another session loads or runs the script.
    QString lockRefusal() const { return lockRefusal_; }
    bool ownerRows() const { return p_owner; }

    // Controls other windows and the tests reach.
    QComboBox *cbAllScripts;
    QComboBox *cbStat;
    QLineEdit *edFilter;
    QLineEdit *edNapaka;
    QLineEdit *edSkripta;
    QLineEdit *edDir;
    QPlainTextEdit *meVse;
    QPushButton *btScriptPut;
    QPushButton *btSave;
    QPlainTextEdit *meLong;
    QPlainTextEdit *meErr;
    QComboBox *cbShowType;
    QCheckBox *cbBreakOnError;
    QCheckBox *cbThread;
    QCheckBox *cbMess;
    QPushButton *btCommit;
    QPushButton *btRollback;
    QPushButton *btStop;
    QLabel *laVerzija;
    QLabel *laLargeRBStat;
    QLabel *laCurrent;
    QLabel *laToExecute;
    QLabel *laScriptNumber;
    QLabel *laErrors;
    QListWidget *lbDelete;
    QLineEdit *edFindScript;
    QLineEdit *edFindText;
    QLineEdit *edFindErr;
    QComboBox *cbFIndStat;
    QTableWidget *sgStat;
    QCheckBox *cbStatN;
    QCheckBox *cbStatE;
    QCheckBox *cbStatD;
    QLineEdit *edStatFilter;
    QStackedWidget *pcMain;
    QWidget *tabEmpty;
    QWidget *tabOpenFile;
    QWidget *tabExec;
    QWidget *TabDeleteMore;
    QWidget *TabSearch;
    QWidget *tabStat;
    TOracleDataSet *quSkripte;
    TOracleDataSet *quFind;
    TThemedDBGrid *dbgSkripte;
    TThemedDBGrid *dbgFind;
    QTimer *tiClose;

protected:
    // Leaving the window writes an edited statement back, as leaving its editor does, and
    // asks whether to save an edited script file.
    bool queryClose() override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar(QWidget *bar);
    void buildHeader(QWidget *header);
    void buildOpenFilePage();
    void buildExecPage();
    void buildDeletePage();
    void buildSearchPage();
    void buildStatPage();
    void setLanguage();
    void showPage(QWidget *page);
    void setRunningLook(bool running);
    // The cursor of a run: the wait cursor, or the busy arrow while a worker runs the rows.
    Qt::CursorShape runCursor() const;
    // The rows of the filter still to run; 0 when they cannot be counted.
    int rowsLeft(const ScriptFilter &filter);
    void readLargeRB();
    int countScript(const QString &script);
    QString stateOf(const QComboBox *combo) const;
    void setStateFilter(QComboBox *combo, QChar state);
    QString errorFilter() const;
    QString textFilter() const;
    ScriptRow currentRow() const;
    void deleteCurrentScript();
    void showFindRow();
    void showRunRows(qlonglong counter);
    bool loadFile(const QString &path);
    // The lock that keeps a load or a run of the script to this session.
    ScriptLock scriptLock(const QString &script);
    // Takes the lock, waiting a while for another session that holds it; false, after telling
    // why, when that session still holds it.
    bool lockScript(ScriptLock &lock);
    // The batch flow's one pass: load when nothing is stored, run, start the close timer.
    void runBatch();
    int message(const QString &text, int kind, int buttons);
    bool slo() const;

    IScriptHost &host_;
    ScriptRunner runner_;
    TDataSource *dsSkripte;
    TDataSource *dsFind;
    QWidget *paGlava;
    QWidget *paProgress;
    QPlainTextEdit *meCurrent;
    QPlainTextEdit *meFindCont;
    QPlainTextEdit *meFindErr;
    QList<QWidget *> runControls_;
    QString currFile;
    // The script file opened without putting it into the editor (an unattended batch run).
    QString unshownFile_;
    bool brezVprasanja = false;
    bool p_owner = false;
    bool p_scriptDateOwner = false;
    QString zadnjaSkripta;
    QString tekocaScr;
    QString p_zadVnosFilterSkripta;
    bool activating_ = false;
    // The batch flow ran; later activations only close the window.
    bool batchDone_ = false;
    bool running_ = false;
    // STOP was pressed during the current run.
    bool stopAsked_ = false;
    bool shown_ = false;
    // The filters of the last refresh of the rows.
    ScriptFilter lastFilter_;
    QString lockRefusal_;
    // Language texts.
    QString nizErrorAdd, nizActScript, nizSkrPrazna, nizRec, nizdelPerm, nizUspesno, nizNeuspesno, nizEnaUspesno,
        nizEnaNeUspesno, nizChange, nizNi, nizDelete, nizAll, nizNoFile, nizDoesntExist, nizError, nizDone,
        nizNoneChosen, nizDeleteChosen, nizSaveChanges, nizStopped;
};

extern TfmScript *fmScript;
