#pragma once

#include "devtools/partSQLWork.h"
#include "shell/ToolWindow.h"

#include <QString>
#include <memory>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TDataSource;
class TDBNavigator;
class TOracleDataSet;
class TOracleSession;
class TThemedDBGrid;
class TfmMain;
namespace widgets {
class TextEditor;
}

// "WorkSheet-SCRIPT": a file of SQL statements and PL/SQL blocks separated by lines beginning
// with "/", run one at a time at the caret, stepping through the file, or all from the caret
// to the end, on the shared session. A query shows its rows in the grid, any other statement
// its DBMS_OUTPUT lines or "Done", an error the message and the statement. Unattended
// (IZVEDISQL) it loads a statement file, runs it all, writes the results with the report
// header into the result file and closes.
class TfmSQLPart : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmSQLPart(TfmMain *main, QWidget *parent = nullptr);
    ~TfmSQLPart() override;

    // Set before the window is shown for an automatic run.
    bool pAuto = false;
    QString pFile;
    QString pShraniFile;

    // What the last automatic run did.
    struct AutoRun {
        bool fileRead = false;
        bool resultWritten = false;
        QString fileError; // why the statement file or the result file failed
        int statements = 0;
        int failed = 0;
    };
    const AutoRun &autoRun() const { return autoRun_; }

    // Runs the statement at the caret (or the selection of more than 17 characters).
    void spExeClick();
    void spBackClick();
    void spNextClick();
    // Runs every statement from the caret to the end.
    void spAllClick();
    void spEditClick(bool on);
    void spClearMemoClick();
    // The grid's rows as text into the result memo.
    void spShraniVTextClick();
    void btCommitClick();
    void btRollbackClick();
    bool loadFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    void newFile();
    // The moment the window is activated: an automatic run starts its timer.
    void FormActivate();
    // The automatic run, at the timer's first tick.
    void tiStartTimer();
    bool running() const { return run_ != nullptr; }
    bool editMode() const;

    widgets::TextEditor *mePart = nullptr;
    TOracleDataSet *quDyn = nullptr;
    TDataSource *dsDyn = nullptr;
    TThemedDBGrid *dgResult = nullptr;
    TDBNavigator *oNavigator = nullptr;
    QStackedWidget *pcPart = nullptr;
    QWidget *tabResult = nullptr;
    QWidget *tabMemo = nullptr;
    QToolButton *spShraniVText = nullptr;
    QPlainTextEdit *MeResult = nullptr;
    QToolButton *spExe = nullptr;
    QToolButton *spBack = nullptr;
    QToolButton *spNext = nullptr;
    QToolButton *spClearMemo = nullptr;
    QToolButton *spEdit = nullptr;
    QToolButton *spAll = nullptr;
    QPushButton *btCommit = nullptr;
    QPushButton *btRollback = nullptr;
    QTimer *tiStart = nullptr;
    QString nizClear, nizCommit, nizEnd, nizDone;

signals:
    // An automatic run has written its result file (or failed to) and the window closes.
    void autoRunEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    QWidget *buildLeftBar();
    QWidget *buildPages();
    QWidget *buildBottomBar();
    void buildMenu();
    void setLanguageTexts();
    // Runs the current statement; false when there was none to run.
    bool runCurrent();
    // The end of a run: a close asked for meanwhile happens now.
    void endRun();
    void runStatement(const QString &statement);
    // Moves the caret to a statement and selects it.
    void selectStatementAt(int caret);
    void setCommitButtons(bool enabled);
    void updateCommitButtons();
    void addResult(const QStringList &lines);
    void closeTransaction();

    TfmMain *main_;
    TOracleSession *session_;
    QString currentFile;
    int lLastPoz = -1;
    bool lIzvediVse = false;
    bool autoStarted_ = false;
    bool closeAsked_ = false;
    AutoRun autoRun_;
    std::unique_ptr<TToolWork> run_;
};

// Registers the runner window and the IZVEDISQL batch word.
void registerSQLPartWindow();
