#pragma once

#include "admin/RefreshWork.h"
#include "shell/ToolWindow.h"
#include "shell/batch.h"

#include <QPoint>

class IToolHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// "Refresh Tables": brings a table up to date from another one (over a database link when
// chosen) by a generated PL/SQL block that runs on the window's own session, while the
// counters and row errors arrive through a pipe; the user then commits or rolls back. Runs
// refresh files block by block; the batch action REFRESH runs one unattended. Modeless; it
// frees itself when closed.
class TfmRefresh : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmRefresh(IToolHost *host, QWidget *parent = nullptr);
    ~TfmRefresh() override;

    // A refresh file to run once the window is shown (batch REFRESH); cleared once it ran.
    QString runSkripta;
    // After a run, commit when it succeeded and roll back when it failed (COMMIT= of a file).
    bool commitStat = false;
    // The current run comes from a refresh file.
    bool runScript = false;
    // The last run failed, and its message.
    bool SQLNapaka = false;
    QString SQLErr;

    // Of the last file run: it could be read, and the blocks that were refused or failed.
    bool fileRead = false;
    int scriptFailures = 0;
    int scriptBlocks = 0;

    TOracleSession *osOracleThread = nullptr;

    QComboBox *cbUserSource = nullptr;
    QComboBox *cbTableSource = nullptr;
    QComboBox *cbDBLDest = nullptr;
    QComboBox *cbUserDest = nullptr;
    QComboBox *cbTableDest = nullptr;
    QListWidget *lbUnique = nullptr;
    QListWidget *lbDestColType = nullptr;
    QTableWidget *sgSelCol = nullptr;
    QCheckBox *cbUpdate = nullptr;
    QCheckBox *cbDelete = nullptr;
    QCheckBox *cbPipe = nullptr;
    QCheckBox *cbSequence = nullptr;
    QWidget *paSequence = nullptr;
    QLineEdit *edSeqField = nullptr;
    QComboBox *cbSeqName = nullptr;
    QCheckBox *cbProc = nullptr;
    QLineEdit *edProcedure = nullptr;
    QCheckBox *cbErrorON = nullptr;
    QTabWidget *pcPages = nullptr;
    QWidget *tsRefresh = nullptr;
    QWidget *tsErrors = nullptr;
    QWidget *tsBlock = nullptr;
    QWidget *tsScriptErr = nullptr;
    QLabel *laStatus = nullptr;
    QLabel *laCounter = nullptr;
    QLabel *laUpdated = nullptr;
    QLabel *laInserted = nullptr;
    QLabel *laDeleted = nullptr;
    QPushButton *btRefresh = nullptr;
    QPushButton *btCommit = nullptr;
    QPushButton *btRollback = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btRunSkript = nullptr;
    QPushButton *btSkript = nullptr;
    QPlainTextEdit *meErr = nullptr;
    QPlainTextEdit *meBlock = nullptr;
    QPlainTextEdit *meScriptErr = nullptr;
    QPlainTextEdit *meHelp = nullptr;
    QTimer *tmColumns = nullptr;

    void FormCreate();
    // The window's activation: runs runSkripta when it is set.
    void FormActivate();
    void btRefreshClick();
    void btSkriptClick();
    void btRunSkriptClick();
    void btCommitClick();
    void btRollbackClick();
    void cbUserSourceChange();
    void cbUserDestChange();
    void cbDBLDestChange();
    void tmColumnsTimer();
    // Leaving the destination table upper-cases the source table's text.
    void cbTableDestExit();
    void cbSequenceClick();
    void sgSelColClick(int row, int column);
    void lbUniqueDblClick();
    // Dragging a column name from the second column of sgSelCol: the key list turns white while
    // a drag is over it and silver again when the drag ends; a drop on it adds the column and its
    // data type, a drop on the sequence field sets the sequence column.
    void lbUniqueDragOver(bool over);
    void lbUniqueDragDrop(int row);
    void edSeqFieldDragDrop(int row);
    // The drag data of a column: its row in sgSelCol.
    static QMimeData *columnDragData(int row);

    // The parameters the controls hold, with the pipe as given.
    TRefreshParams params(bool pipe) const;
    // Builds the text (guard messages shown); empty when refused.
    QString build(bool pipe);
    // Runs a built text and follows it to its end; true when it ended without error.
    bool runText(const QString &text);
    // Runs a refresh file block by block.
    void runFile(const QString &path);

protected:
    bool queryClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void setLanguageTexts();
    void showCounters();
    // Commit and Rollback enabled exactly while the run session holds work; true when it does.
    bool setCommitButtons();
    // The same, and the counters and status cleared when the session holds no work.
    void updateCommitButtons();
    void applyBlock(const TRefreshFileBlock &block);
    void addScriptError(const QString &text);
    void setUpColumnDragging();
    // The row a drag carries, -1 when it carries no column.
    static int draggedRow(const QMimeData *data);
    bool columnDragEvent(QObject *watched, QEvent *event);

    IToolHost *host_;
    TRefreshDictionary dictionary_;
    TRefreshRun *run_ = nullptr;
    QString pipeName_ = QStringLiteral("REFRESH");
    int dragRow_ = -1;
    QPoint dragStart_;
};

// The batch action REFRESH (refresh file): opens the window, runs the file and returns when it
// has run. It fails when the file cannot be read or a block is refused or ends in ERROR. The
// window stays open; without a display, work a block left open is rolled back and the window
// closes.
BatchOutcome refreshBatchAction(TfmMain &main, const TCommandLine &line);
