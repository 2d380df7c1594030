#pragma once

#include "devtools/mastDetaWork.h"
#include "shell/ToolWindow.h"

#include <QList>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class TDataSource;
class TOracleDataSet;
class TOracleSession;
class TThemedDBGrid;
class TfmMain;

// "Browse (Master-Detail)": a master query and two levels of detail queries whose rows follow
// the current row of the level above through the primary key of its table, on the shared
// session. Each level's query is built from an owner and a table or typed freely; the master
// may have up to three input variables; the set is saved to and loaded from .mdq files.
class TfmMasterDetail : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmMasterDetail(TfmMain *main, QWidget *parent = nullptr);
    ~TfmMasterDetail() override;

    // Opens the definition page of a level (1 master, 2 and 3 details); a detail level only
    // when the level above is open.
    void openLevel(int level);
    // The tables of the owner, listed when the table box is entered on the master level.
    void cbTabelaEnter();
    // A detail's master table chosen: the level is linked to it and the tables having its
    // first key column are listed.
    void cbMasterChange();
    // A table chosen: the query can be built.
    void chooseTable(const QString &table);
    // The query of the chosen table and its column grid.
    void BtKoloneClick();
    // A column of the grid added to or removed from the query's column list.
    void sgMastColClick(int row);
    // Runs the level's query; false when it did not open.
    bool btMastExecuteClick();
    // The master query again with the values typed for its variables.
    void btRefreshClick();
    void tbCloseQueryClick();
    void tbClearClick();
    void spCommitClick();
    void spRollbackClick();
    void spLiveClick();
    bool saveToFile(const QString &fileName);
    bool loadFromFile(const QString &fileName);
    bool levelOpen(int level) const;
    int currentLevel() const { return currAction; }
    const QList<TLevelDefinition> &definitions() const { return aQuerry; }

    std::array<TOracleDataSet *, 3> quD{};
    std::array<TDataSource *, 3> dsD{};
    std::array<TThemedDBGrid *, 3> dbgD{};
    QWidget *paD1Ost = nullptr;
    QWidget *paD2Ost = nullptr;
    QStackedWidget *pcGlavni = nullptr;
    QWidget *tabGrid = nullptr;
    QWidget *tabMakeQuery = nullptr;
    QWidget *TabNull = nullptr;
    QPlainTextEdit *tabHelp = nullptr;
    QComboBox *cbUser = nullptr;
    QComboBox *cbMaster = nullptr;
    QLabel *laMaster = nullptr;
    QComboBox *cbTabela = nullptr;
    QPushButton *BtKolone = nullptr;
    QTableWidget *sgMastCol = nullptr;
    QPlainTextEdit *meMastQuery = nullptr;
    QToolButton *spLive = nullptr;
    QPushButton *btMastExecute = nullptr;
    QPushButton *tbCloseQuery = nullptr;
    QWidget *paBott = nullptr;
    std::array<QLabel *, 3> laGet{};
    std::array<QLineEdit *, 3> edGet{};
    QPushButton *btRefresh = nullptr;
    QToolButton *spCommit = nullptr;
    QToolButton *spRollback = nullptr;
    QString nizErrVar, nizTooManyVar;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildToolBar();
    QWidget *buildGridPage();
    QWidget *buildQueryPage();
    QWidget *buildBottomPanel();
    void setLanguageTexts();
    void fillColumnGrid(const QString &owner, const QString &table);
    // The master's variables declared from its query; false when one is refused.
    bool declareMasterVariables();
    // Links a detail level to its master table's key.
    void linkLevel(int level, const QString &masterTable, int masterLevel);
    void closeLevel(int level);
    void updateGrids();
    void setCommitButtons(bool enabled);
    void showError(const QString &message);
    TOracleDataSet *current() const { return quD[size_t(currAction - 1)]; }
    QString owner() const;

    TfmMain *main_;
    TOracleSession *session_;
    QList<TLevelDefinition> aQuerry;
    QStringList aQVariables;
    int currAction = 1;
    QString currMastCol = QStringLiteral("*");
    QString currWherePogoj;
};

// Registers the master-detail window.
void registerMasterDetailWindow();
