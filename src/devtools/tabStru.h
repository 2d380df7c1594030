#pragma once

#include "devtools/tabDataWork.h"
#include "devtools/tabStruRefs.h"
#include "devtools/tabStruWork.h"
#include "shell/ToolWindow.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDBMemo;
class TDBNavigator;
class TDataSource;
class TOracleDataSet;
class TThemedDBGrid;
class TfmMain;

// The table structure browser: an owner's tables (also over a database link) and, for the
// current table, its columns with comments, indexes, constraints, triggers, the trees of
// referenced and referencing tables, the views that mention it, its data and the scripts
// that disable or drop and restore the foreign keys pointing at it; with saved selections
// kept in the settings file. Opened modeless, a new instance each time; freed when closed.
class TfmTableStru : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmTableStru(TfmMain *main, QWidget *parent = nullptr);

    TTableStructure stru;
    TTableData tableData;
    TReferenceTree refTree;

    QString currOwner;
    QString currTableName;
    // How the last change of the columns grid came about: "SPACE", "NE" or empty.
    QString statTastGrCol;
    // The view search by text is available.
    bool p_viewAll = true;
    // The user name of each database link, by its position in the link box (after the empty item).
    QStringList bDbaLinks_user;
    // The texts of the reference page.
    QString nizDrop, nizCreate, nizDisable, nizEnable, nizBack, nizSucc;
    // Asked on closing while the data page holds open work.
    QString nizCommitQuestion;

    void btStruClick();
    void cbColClick();
    // The table list moved to the row / a cell of it was clicked.
    void tablesRowChanged(int row);
    void dbgTablesCellClick(int row);
    // Return in the table edit runs the search.
    void edTabelaEnter();
    void edTabelaExit();
    void columnsRowChanged(int row);
    void pcTableChange();
    void btRefreshClick();
    void cbColOrderChange();
    void cbDBLinkChange();
    void cbUserChange();
    void SpeedButton1Click();
    // Switches the index and constraint grids between whole-row selection and cell editing.
    void spUpdateClick();

    // Column marks.
    void sgColumnsClick(int row, int column);
    void sgColumnsKeyDown(int key);
    void sgColumnsExit();
    QStringList markedColumns() const;

    // Pop-up actions of the pages on a row of their grids.
    void pmEnDisClick(int row);
    void pmDeleteClick(int row);
    void pmDropClick(int row);
    void mmDisableTriggerClick(int row);
    void mmEnableTriggerClick(int row);
    // The caption of the constraints pop-up's second item for a row.
    QString enDisCaption(int row) const;
    void cbMaterlaizedViewClick();

    // Saved selections.
    void spInsertClick();
    void dbgKoloneDblClick(int row);
    void spDeleteClick();
    void tvSelectedClick(QTreeWidgetItem *item);
    void btSaveSelectedClick();
    QList<TSavedSelection> selections() const;

    // Runs one statement; the error is shown and false returned when it fails.
    bool execDyn(const QString &sql);

    // Data page.
    void loadDataPage();
    void btWhereClick();
    void dbgDataTitleClick(int column);
    void edFilterEnter();
    // The work of the data page on the shared session: Commit posts a row being edited and
    // commits; Rollback undoes it and reads the rows again. Commit answers whether it succeeded.
    bool btCommitClick();
    void btRollbackClick();
    // Rows of the data page were changed and not yet committed or rolled back.
    bool openWork() const override;
    // The cell memo: a double click hides it; while it has the focus it is taller.
    void dbCelMemoDblClick();
    void dbCelMemoEnter();
    void dbCelMemoExit();
    // Reference scripts.
    void btPrepareClick();
    void btDisableClick();
    void btEnableClick();
    void cbDropClick();
    QString lastScriptFile() const { return scriptFile_; }

    QComboBox *cbUser = nullptr;
    QLineEdit *edTabela = nullptr;
    QLineEdit *edKolona = nullptr;
    QCheckBox *cbCol = nullptr;
    QComboBox *cbDBLink = nullptr;
    QPushButton *btStru = nullptr;
    QPushButton *btRefresh = nullptr;
    QPushButton *btExit = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *spUpdate = nullptr;
    QLabel *laCurrTable = nullptr;
    QTabWidget *pcTable = nullptr;
    QWidget *tabTables = nullptr, *tabData = nullptr, *TabColumns = nullptr, *tabIndexs = nullptr,
            *tabConstr = nullptr, *tabTrigg = nullptr, *tabRef = nullptr, *tabDep = nullptr, *tabEnDis = nullptr,
            *tabView = nullptr;
    QTableWidget *dbgTables = nullptr;
    QTableWidget *dbgKolone = nullptr;
    QTableWidget *sgColumns = nullptr;
    QComboBox *cbColOrder = nullptr;
    QTableWidget *sgIndex = nullptr;
    QTableWidget *sgConstraint = nullptr;
    QTableWidget *dbgTrigger = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QTreeWidget *tvRef = nullptr;
    QTreeWidget *tvDep = nullptr;
    QTableWidget *dbgViews = nullptr;
    QPlainTextEdit *DBMemo2 = nullptr;
    QCheckBox *cbMaterlaizedView = nullptr;
    QWidget *paSelected = nullptr;
    QTreeWidget *tvSelected = nullptr;
    QToolButton *spInsert = nullptr;
    QToolButton *spDelete = nullptr;
    QPushButton *btSaveSelected = nullptr;
    TOracleDataSet *quData = nullptr;
    TDataSource *dsData = nullptr;
    TThemedDBGrid *dbgData = nullptr;
    TDBNavigator *OracleNavigator1 = nullptr;
    QPushButton *btCommit = nullptr;
    QPushButton *btRollback = nullptr;
    QLineEdit *edFilter = nullptr;
    QPushButton *btWhere = nullptr;
    TDBMemo *dbCelMemo = nullptr;
    QPlainTextEdit *meBrisi = nullptr;
    QPlainTextEdit *meNazaj = nullptr;
    QCheckBox *cbDrop = nullptr;
    QPushButton *btPrepare = nullptr;
    QPushButton *btDisable = nullptr;
    QPushButton *btEnable = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // With open work on the data page: Yes commits, No rolls back, Cancel keeps the window.
    bool queryClose() override;

private:
    QWidget *buildSearchBar();
    QWidget *buildSelectionPanel();
    void buildPages();
    QWidget *buildDataPage();
    QWidget *buildEnDisPage();
    void connectControls();
    void setLanguageTexts();
    void loadSelections();
    void fillOwners();
    void fillLinks();
    void showPopup(QTableWidget *grid, const QPoint &pos);
    // Builds a statement and runs it; a name that is no identifier or a failure is shown.
    bool runDdl(const std::function<QString()> &statement);

    // The current table became owner.table by a move of the user.
    void setCurrentTable(const QString &table);
    void clearCaches();
    // The text of a grid cell, empty when it has none.
    static QString cellText(const QTableWidget *grid, int row, int column);
    // What a page's cache entry holds: owner.table of the current table.
    QString cacheKey() const;
    // Runs a reload unless one runs already; an error is shown.
    void reload(const std::function<void()> &load);
    void loadPage(QWidget *page);
    void loadColumns(const QString &sortItem);
    void loadIndexes();
    void loadConstraints();
    void loadTriggers();
    void loadReferences();
    void loadDependencies();
    void loadViews();
    void showTrigger(int row);
    void showView(int row);
    QTreeWidgetItem *chosenSelection() const;
    // Stores the text as child n of the chosen selection when it is the current table.
    void storeInSelection(int child, const QString &text);
    void setCaptionForTable(const QString &table);
    void runScript(QPushButton *button, const QString &script, bool disabling);
    bool openData();
    void setCommitButtons(bool enabled);

    TfmMain *main_;
    // The table each page last loaded (ctTabCol, ctIndexes, ... ctData).
    QHash<QWidget *, QString> cache_;
    QList<TStruTrigger> triggers_;
    QList<TStruView> views_;
    QList<TStruIndex> indexes_;
    QString scriptFile_;
    // The select statement the data page shows, without its filter.
    QString dataStatement_;
    QString sortItem_ = QStringLiteral("Column_id");
    int memoHeight_ = 0;
    bool loading_ = false;
};

extern QPointer<TfmTableStru> fmTableStru;

void registerTableStruWindow();
