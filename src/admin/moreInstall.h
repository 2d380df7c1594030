#pragma once

#include "admin/moreInstallRepair.h"
#include "admin/moreInstallScripts.h"
#include "admin/moreInstallWork.h"
#include "shell/ToolWindow.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBNavigator;
class TDataSource;
class TOracleDataSet;
class TOracleSession;
class TfmMain;

// "Več uporabnikov-hosting": the manager of the installations a database hosts. Seven pages:
// executed scripts per installation, invalid objects per schema, the installations with their
// Oracle users, the repair from import logs (with the audit objects and the script history),
// the recompile of an installation's invalid objects, its users and rights, and the cleanup of
// script rows. Modeless; closing only hides it.
class TfmMoreUsers : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmMoreUsers(TfmMain *main, QWidget *parent = nullptr);
    ~TfmMoreUsers() override;

    // The schema user whose invalid objects are shown.
    QString trenutniLastnik;
    // "NONE", "INSERT" or "EDIT": the last change begun on the installations grid.
    QString trenStateUser = QStringLiteral("NONE");
    QString trenStaroGesloTavn;
    QString trenStaroGesloFaktur;
    int trenUserIndex = 0;

    TOracleSession *osOracleTMP = nullptr;
    TOracleDataSet *quInstal = nullptr;
    TOracleDataSet *quInst = nullptr;
    TOracleDataSet *quInstUpor = nullptr;
    TOracleDataSet *quErrorUpor = nullptr;
    TOracleDataSet *quScrInstall = nullptr;
    TOracleDataSet *quNapake = nullptr;
    TOracleDataSet *quSkripte = nullptr;

    QTabWidget *pcMU = nullptr;
    QWidget *tsIzvedene = nullptr;
    QWidget *tsNapake = nullptr;
    QWidget *tsNastavitev = nullptr;
    QWidget *tsLog = nullptr;
    QWidget *tsInvalid = nullptr;
    QWidget *tsUporabniki = nullptr;
    QWidget *tsBrisi = nullptr;

    // "Izvedene skripte"
    TDBGrid *dbgInstall = nullptr;
    TDBGrid *dbgNapake = nullptr;
    TDBGrid *dbgSkripte = nullptr;
    TDBMemo *meScriptCont = nullptr;
    TDBMemo *meScriptErr = nullptr;
    QLineEdit *edUporabnik = nullptr;
    QComboBox *cbZap = nullptr;
    QLineEdit *edSkripte = nullptr;
    QLineEdit *eddatumOD = nullptr;
    QCheckBox *cbIzvedeno = nullptr;
    QCheckBox *cbZNapakami = nullptr;
    QCheckBox *cbNeizvedeno = nullptr;
    QRadioButton *rbManjkajoce = nullptr;
    QPushButton *btOsvezi = nullptr;

    // "Napake"
    TDBGrid *DBGrid1 = nullptr;
    QTableWidget *DBGrid2 = nullptr;
    QTableWidget *DBGrid3 = nullptr;
    QPushButton *btErrorUporOsvezi = nullptr;
    QPushButton *btPrevediUpor = nullptr;

    // "Nastavitev instalacij"
    TDBGrid *dbgInstal = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    TDBEdit *dbeTavn = nullptr;
    TDBEdit *DBEGesloTavn = nullptr;
    TDBEdit *dbeFaktur = nullptr;
    TDBEdit *DBEGesloFaktur = nullptr;
    QPushButton *brBrisanje = nullptr;

    // "Popravi napake iz LOG datoteke"
    TDBGrid *dbgLog = nullptr;
    QPlainTextEdit *meLogFile = nullptr;
    QPlainTextEdit *meTrigg = nullptr;
    QLabel *laUpor = nullptr;
    QLineEdit *edLogFile = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btIzvedi = nullptr;
    QPushButton *btPrevediSpecialneBloke = nullptr;
    QPushButton *btTavrEXS = nullptr;

    // "Invalidni objekti"
    TDBGrid *dbgPrevedi = nullptr;
    QTableWidget *DBGUserNapake = nullptr;
    QPlainTextEdit *meProcedura = nullptr;
    QLabel *laLastnik = nullptr;
    QToolButton *spInvalidTavn = nullptr;
    QToolButton *spInvalidFaktur = nullptr;
    QCheckBox *cbSamoInvalidni = nullptr;
    QPushButton *btInvalidRefresh = nullptr;
    QPushButton *btPrevediInvalide = nullptr;

    // "Uporabniki"
    TDBGrid *dbgInst = nullptr;
    QLineEdit *edInst = nullptr;
    QPushButton *btRfsUpor = nullptr;
    TDBGrid *dbgUpor = nullptr;
    TDBNavigator *DBNavigator2 = nullptr;
    QPushButton *btPrepisi = nullptr;
    QPushButton *BtPravice = nullptr;
    QPushButton *btBrisi = nullptr;

    // "Brisi skripte"
    QListWidget *sbBrisaneSkripte = nullptr;
    QLineEdit *edBrisiSkripteManjse = nullptr;
    QLineEdit *edBrisiSkripteLike = nullptr;
    QLineEdit *edBrisiSkripteOd = nullptr;
    QPushButton *btPrikazSkriptZaBrisanje = nullptr;
    QPushButton *btBrisanjeSkript = nullptr;

    TMoreUsersWork &work() { return work_; }
    TMoreUsersRepair &repair() { return repair_; }
    // The selected installation: the current row of quInst.
    TInstallation selectedInstallation() const;

    // ---- Frame ---------------------------------------------------------------------
    void FormCreate();
    void pcMUChange();
    // Loads quInst (only installations with invalid objects when "samoInvalidni" is ticked).
    void naloziInstalacije();
    // The current row of quInst becomes the main form's current installation.
    void izberiInstalacijo();
    void reloadUsers();

    // ---- "Nastavitev instalacij" -----------------------------------------------------
    void quInstalAfterInsert();
    void quInstalAfterEdit();
    void quInstalAfterPost();
    void quInstalAfterDelete();
    void brBrisanjeClick();

    // ---- "Uporabniki" ----------------------------------------------------------------
    void btRfsUporClick();
    void dbgInstCellClick();
    void dbgInstEnter();
    // A new user row belongs to the selected installation.
    void quInstUporAfterInsert();
    void quInstUporBeforePost();
    // The navigator's question before a user row is deleted: its Oracle user is dropped.
    bool quInstUporBeforeDelete();
    void btPrepisiClick();
    void BtPraviceClick();

    // ---- "Invalidni objekti" ----------------------------------------------------------
    void spInvalidTavnClick();
    void spInvalidFakturClick();
    void DBGUserNapakeCellClick();
    void btPrevediInvalideClick();
    void btInvalidRefreshClick();

    // ---- "Napake" --------------------------------------------------------------------
    void btErrorUporOsveziClick();
    void DBGrid1CellClick();
    void DBGrid2CellClick();
    void btPrevediUporClick();

    // ---- "Popravi napake iz LOG datoteke" --------------------------------------------
    void dbgLogCellClick();
    void Button1Click();
    void btIzvediClick();
    void btPrevediSpecialneBlokeClick();
    void btTavrEXSClick();
    // The folder of the audit scripts: the program's folder + "MU_proc".
    QString auditFolder() const;
    void setAuditFolder(const QString &folder) { auditFolder_ = folder; }

    // ---- "Izvedene skripte" ----------------------------------------------------------
    TScriptOverviewFilter overviewFilter() const;
    void btOsveziClick();
    void dbgInstallCellClick();
    void rbManjkajoceClick();
    // Opens the script window on the current row's script.
    QWidget *dbgNapakeDblClick();

    // ---- "Brisi skripte" -------------------------------------------------------------
    TScriptDeleteFilter deleteFilter() const;
    void btPrikazSkriptZaBrisanjeClick();
    void btBrisanjeSkriptClick();
    void edBrisiSkripteManjseExit();
    void sbBrisaneSkripteDblClick();

    void btKonecClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The installation grids follow the keys Page Up, Page Down, Up and Down as a cell click,
    // and entering the users page's installation grid reloads the user list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildIzvedene();
    QWidget *buildNapake();
    QWidget *buildNastavitev();
    QWidget *buildLog();
    QWidget *buildInvalid();
    QWidget *buildUporabniki();
    QWidget *buildBrisi();
    QPushButton *konecButton(QWidget *page, const QString &caption);
    void openInvalid(const QString &owner);
    TInstallation installationOf(const TOracleDataSet &ds) const;
    // Commits a change of the installations or user rows when the main session held no other
    // open work when it began; otherwise says it stays in that transaction.
    void keepSmallWrite(bool openBefore);
    void showFailure(const std::exception &e);

    TfmMain *main_;
    TMoreUsersWork work_;
    TMoreUsersRepair repair_;
    QString auditFolder_;
    bool instalOpenBefore_ = false;
    bool userOpenBefore_ = false;
};
