#pragma once

#include "shell/ToolWindow.h"
#include "shell/createScript.h"
#include "shell/projectWork.h"

#include <QString>

class IPlSqlEditor;
class QAction;
class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TDataSource;
class TDBGrid;
class TDBMemo;
class TOracleDataSet;
class TfmMain;

// The projects window: the members of a project (PL/SQL source files kept in
// TAVR_UTIL.TAVR_PL with folder aliases), a member's file shown, opened in the PL/SQL editor,
// compiled one or all, the members' files searched, members added and removed, and the
// script creation, the invalid objects, the grants and the version check opened. Frees
// itself when closed.
class TfmProject : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmProject(TfmMain *main, QWidget *parent = nullptr);
    ~TfmProject() override;

    TProjectWork work;
    // The full file name of the current member: its folder with the alias resolved, "\",
    // its name, ".SQL".
    QString activeFile;
    // The PL/SQL editor the search opened has closed.
    bool nadaljuj = false;

    QString pretvoriDirektorij(const QString &dirName) const { return work.pretvoriDirektorij(dirName); }
    static int desnaPozicija(const QString &niz) { return TProjectWork::desnaPozicija(niz); }

    // The rows of the project and type (cached updates).
    TOracleDataSet *quTAVR_PL = nullptr;
    TDataSource *dsTAVR_PL = nullptr;

    QComboBox *cbProject = nullptr;
    QComboBox *cbType = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edSearch = nullptr;
    QToolButton *spSearch = nullptr;
    TDBGrid *dbgProject = nullptr;
    QPlainTextEdit *meFile = nullptr;
    TDBMemo *dbmComment = nullptr;
    QMenu *pmProject = nullptr;
    QAction *miFindPath = nullptr;
    QToolButton *tbInsert = nullptr;
    QToolButton *tbDelete = nullptr;
    QToolButton *tbCompile = nullptr;
    QToolButton *tbCompileAll = nullptr;
    QToolButton *tbEdit = nullptr;
    QToolButton *tbErrors = nullptr;
    QToolButton *tbGenerate = nullptr;
    QToolButton *tbGrants = nullptr;
    QToolButton *tbCheckVersion = nullptr;
    QToolButton *tbExit = nullptr;

    // The project or the type chosen: upper-cased, kept in the main form, the list reopened.
    void cbProjectChange();
    void cbTypeChange();
    void reopen();
    // A click on the list: the current member's file shown when it exists.
    void dbgProjectClick();
    // The current member's file in a new PL/SQL editor (Edit/Compile Script, double clicks).
    void tbEditClick();
    // The same with its compile started, the editor closing when the compile is clean.
    void tbCompileClick();
    void tbCompileAllClick();
    // "." beside the search text: every member's file holding it offered for editing.
    void spSearchClick();
    void tbInsertClick();
    // Inserts one member per file, applies and commits; a row that cannot be posted cancels
    // them all.
    void insertMembers(const QStringList &files);
    void tbDeleteClick();
    void miFindPathClick();
    void tbGenerateClick();
    // What the script creation reads of this window.
    TProjectMemberSource memberSource() const;
    // The search is waiting for the editor it opened.
    bool waitingForEditor() const { return waitLoop_ != nullptr; }

    QString nizActiveProject, nizActiveType, nizDefine, nizChooseType, nizEdit;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QToolButton *toolButton(const QString &name);
    void setLanguageTexts();
    bool inDirectory() const;
    void setNewRowDefaults();
    void applyRowRules();
    void applyAndCommit();
    void showError(const std::exception &e) const;
    // A new PL/SQL editor on the file; nullptr when no editor window is registered.
    IPlSqlEditor *openEditor(const QString &file, bool autoCompile);
    // Runs the window's event loop until the editor closes or the window is closed.
    void waitForEditor(IPlSqlEditor *editor);
    QString currentLocalFile() const;

    TfmMain *main_;
    QString lastPattern_;
    bool inserting_ = false;
    bool searching_ = false;
    bool searchEnded_ = false;
    bool closeAfterSearch_ = false;
    QEventLoop *waitLoop_ = nullptr;
    QLabel *laProject_ = nullptr;
    QLabel *laType_ = nullptr;
    QLabel *laName_ = nullptr;
    QLabel *laSearch_ = nullptr;
};

// Registers the projects window ("TfmProject").
void registerProjectWindow();
