#pragma once

#include "devtools/editplHist.h"
#include "devtools/editplTools.h"
#include "devtools/editplWork.h"
#include "shell/Macros.h"
#include "shell/ToolWindow.h"
#include "shell/WindowRegistry.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QStackedWidget;
class QTableWidget;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class TfmMain;
namespace widgets {
class TextEditor;
}

// The PL/SQL editor: the source of stored units, or whole script files of them, edited and
// compiled block by block into the shared session; the compile errors listed with the caret
// on the failing line and column; files loaded and saved with the change question.
class TfmEditPL : public TToolWindow, public IPlSqlEditor {
    Q_OBJECT
public:
    explicit TfmEditPL(TfmMain *main, QWidget *parent = nullptr);
    ~TfmEditPL() override;

    // ---- What the project window uses ----------------------------------------------------
    bool naloziFile(const QString &imeF) override;
    void setAutoCompile(bool on) override { AutoCompile = on; }
    // Compiles the editor text (F9, Ctrl+Enter, the compile button).
    void spCompileClick() override;
    bool compileFailed() const override { return lastFailed_; }
    void setOnClose(std::function<void()> onClose) override { onClose_ = std::move(onClose); }

    // ---- Errors ---------------------------------------------------------------------------
    // Shows error n (from 1) and puts the caret on it.
    void showError(int n);
    void spbNazajClick() { showError(trenutnaNapaka - 1); }
    void spbNaprejClick() { showError(trenutnaNapaka + 1); }
    void btCloseErrorScreenClick();
    void spErrorsClick();
    const QList<TNapake> &ListaNapak() const { return ListaNapak_; }
    int stNapak() const { return static_cast<int>(ListaNapak_.size()); }

    // ---- Files ----------------------------------------------------------------------------
    void spLoadClick();
    void spSaveClick();
    void spSaveAsClick();
    void spNewClick();
    // Loads a chosen file: the editor, its name in the caption, the dialogs' folder.
    bool openChosenFile(const QString &fileName);
    // A double click on an entry of the history list: its file loaded, its stamp renewed.
    void lbHistFileDblClick(int row);
    void miHistFileDeleteClick();
    TEditPLHistory &history() { return history_; }
    // Save As to the chosen file: the editor's file and caption become it; the history stays.
    bool saveAs(const QString &fileName);
    // Writes the editor to the file (a failed write leaves the old file whole); told on failure.
    bool saveTo(const QString &fileName);
    // The editor's lines differ from the copy taken at the last load or save.
    bool changed() const;
    // The finder of the word closing the selected block word.
    void spFindEQClick();
    // The moment the editor is activated: the focus goes to the editor.
    void FormActivate();

    // ---- Tools panel ----------------------------------------------------------------------
    void spDataBaseClick();
    void spUtilBackClick();
    // Leaving the user list: the tables of the chosen user.
    void lcbUsersExit();
    // Closing the table list: the columns of the chosen table.
    void lcbTablesCloseUp();
    void spInsertClick();
    void sgColumnsDblClick(int row);
    void btFindTplClick();
    void btNewClick();
    void btUpdateClick();
    void btSaveTemplateClick();
    void btCancelClick();
    void btCopyClick();
    void SpeedButton1Click();
    // Loads the second file (empty: clears it).
    bool loadCompareFile(const QString &fileName);
    void macroClick(QAction *item);

    bool AutoCompile = false;
    QString CurrentFile;
    QString currFName;
    QString formCaption;

    widgets::TextEditor *mePLSQL = nullptr;
    QToolButton *spCompile = nullptr;
    QToolButton *spErrors = nullptr;
    QLineEdit *edStatus = nullptr;
    QCheckBox *cbTranslate = nullptr;
    QToolButton *spLoad = nullptr;
    QToolButton *spSave = nullptr;
    QToolButton *spSaveAs = nullptr;
    QToolButton *spNew = nullptr;
    QToolButton *spExit = nullptr;
    QToolButton *spFindEQ = nullptr;
    QWidget *paPLSQLError = nullptr;
    QPlainTextEdit *meError = nullptr;
    QLabel *laError = nullptr;
    QLabel *laStErr = nullptr;
    QLabel *laAllErr = nullptr;
    QPushButton *btErrCodeNr = nullptr;
    QToolButton *spbNazaj = nullptr;
    QToolButton *spbNaprej = nullptr;
    QToolButton *spDebug = nullptr;
    QPushButton *btCloseErrorScreen = nullptr;
    QToolButton *spDataBase = nullptr;
    QWidget *paPLUtil = nullptr;
    QPushButton *spUtilStructure = nullptr;
    QPushButton *spUtilTemplate = nullptr;
    QPushButton *spUtilFile = nullptr;
    QPushButton *spUtilBack = nullptr;
    QStackedWidget *pcUtil = nullptr;
    QWidget *tabUtilTable = nullptr;
    QWidget *tabUtilTemplate = nullptr;
    QWidget *TabUtilFile = nullptr;
    QLabel *laUsers = nullptr;
    QLabel *laTables = nullptr;
    QComboBox *lcbUsers = nullptr;
    QComboBox *lcbTables = nullptr;
    QTableWidget *sgColumns = nullptr;
    QPushButton *spInsert = nullptr;
    QPushButton *btConstraints = nullptr;
    QPushButton *btRef = nullptr;
    QLabel *laTemplate = nullptr;
    QLabel *laDesc = nullptr;
    QLineEdit *edTemplate = nullptr;
    QLineEdit *edDesc = nullptr;
    QPushButton *btFindTpl = nullptr;
    QTableWidget *dbgTemplate = nullptr;
    QPlainTextEdit *meTemplate = nullptr;
    QPushButton *btNew = nullptr;
    QPushButton *btUpdate = nullptr;
    QPushButton *btSaveTemplate = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btCopy = nullptr;
    widgets::TextEditor *meCompare = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QStatusBar *sbCompare = nullptr;
    QLabel *sbCompareFile = nullptr;
    QLabel *sbCompareLine = nullptr;
    QMenu *pmMacros = nullptr;
    int SirinaLeft = 480;
    int SirinaAll = 620;
    int pozicijaLeft = 0;
    QListWidget *lbHistFile = nullptr;
    QAction *miHistFileDelete = nullptr;
    QStatusBar *sbEdit = nullptr;
    QLabel *sbLine = nullptr;
    QLabel *sbFile = nullptr;

    // The texts of the editor's messages.
    QString nizVTrans, nizNoActive, neObstaja, nizLine, nizFile, nizTplPending;

protected:
    bool queryClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    QWidget *buildTopBar();
    QWidget *buildErrorPanel();
    void setLanguageTexts();
    void setFormSize();
    void showErrorPanel(bool open);
    void markErrorLine(bool on);
    void translateForInstallation();
    void finishCompile(const TCompileResult &result);
    void writeZorvak();
    void takeChangeCopy();
    bool askSaveChanges();
    void updateCaption();
    void updateLineStatus();
    void editorClosed();
    QString chooseFile(bool save);

    bool macroKeyPress(const QKeyEvent *key);
    void macroKeyRelease(const QKeyEvent *key);
    void insertMacroText(const QString &text);
    void buildHistoryList();
    QWidget *buildToolsPanel();
    QWidget *buildStructurePage();
    QWidget *buildTemplatePage();
    QWidget *buildFilePage();
    void setToolsTexts(bool slo);
    void buildMacroMenu();
    void openTableWindow(const QString &className);
    void showTemplate(int row);
    void startTemplateEdit();
    void endTemplateEdit();
    void showHistory();

    TfmMain *main_;
    TMacroKeys macroKeys_;
    TEditPLHistory history_;
    QList<TNapake> ListaNapak_;
    QList<TPlTemplate> templates_;
    int trenutnaNapaka = 0;
    bool lastFailed_ = false;
    QStringList currCont;
    std::function<void()> onClose_;
    bool closedTold_ = false;
};

// Registers the PL/SQL editor window.
void registerEditPLWindow();
