#pragma once

#include "shell/Macros.h"
#include "shell/MainSettings.h"
#include "shell/connect.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class TOracleQuery;
class TOracleSession;

// The workbench's main window: it owns the one shared session osOracle, holds the settings
// and the state of the logged-on user in its public fields (MainSettings and the fields
// below), builds its menus and toolbar in the interface language, logs on, opens the tool
// windows and offers them the services below.
class TfmMain : public QMainWindow, public MainSettings {
    Q_OBJECT
public:
    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // ---- Session and state -------------------------------------------------------------
    TOracleSession *osOracle = nullptr;
    bool pAutoG = false; // the next logon presses Connect by itself

    QString ORACLEVersion = QStringLiteral("8");
    QString ORACLEVersionDod;
    QString ORACLEVersionAll;

    // "0" at start; "D" while a batch line has switched the large rollback segment on; "N" otherwise.
    QString currLargeRB = QStringLiteral("0");
    int workSheetStevec = 0;
    int datasetStevec = 0;
    bool VersionOK = false;
    bool pExecuteScriptNapaka = false;

    // Audit run.
    QString p_hostAudit;
    QString p_hostAuditUpor;
    QString p_hostAuditHost;
    bool p_ScriptAudit = false;

    // Start-up flags of the command line.
    bool bSaveLoginData = false;
    bool bUseLoginData = false;
    bool bClearLoginData = false;
    // Filled from the command line: a command line was given, its first four arguments and
    // the command lines to run.
    bool declRunParam = false;
    QString runParamType;
    QString runParamValue1;
    QString runParamValue2;
    QString runParamValue3;
    bool bHaveToSaveLoginData = false;

    // The object list of the logon: owner n and its object names each followed by ";" (from 1).
    static constexpr int kMaxOwners = 200;
    QString p_objektiLastnik[kMaxOwners + 1];
    QString p_objektiNiz[kMaxOwners + 1];
    int p_objektiStevec = 0;

    // Macros of the macro file.
    MacroTables macros;

    // Language texts.
    QString nizError, nizErrorRB, nizDone, nizStop, nizCommit, nizRollback, nizExit, nizStart, nizSave,
        nizRefresh, nizWrongVer, nizWrongVerLast, nizWrongVerAll, nizMissingRights;
    QString mainString;

    // Hidden buffers: the report header / instance list, the command lines, the
    // multi-installation file.
    QPlainTextEdit *meVhod = nullptr;
    QPlainTextEdit *meVhodParam = nullptr;
    QPlainTextEdit *meMU = nullptr;
    QTimer *tiCloseForm = nullptr;

    // Tool forms kept by the main form (created once).
    QPointer<QWidget> FfmLockOra19, FfmAuditOra19, fmLock, fmAudit;

    // ---- Activation, logon and shutdown -----------------------------------------------
    // The moment the form is activated: logon when not connected, caption, macros, ...
    // Runs once at a time; the window's activation queues it.
    void FormActivate();
    // The logon sequence around the logon dialog. Returns false when the main form was
    // closed or the application is ending.
    bool tbConnectClick();
    // The dialog currently open on the main session, if any.
    TfmConnect *connectDialog() const { return connectDialog_; }
    // The logon dialog's Exit on the main session: once the dialog has closed, every window
    // closes and the program ends.
    void terminateApplication();
    bool terminating() const { return terminating_; }
    bool firstActivation() const { return prvicNaFormi; }

    // Collects the object list of the logged-on session.
    void loadObjectList();
    // "Z", "L" or "N".
    QString probeAuditDatabase(const QString &user);
    // Enables the menus and buttons that need a session.
    void enableConnectedMenus(bool connected);
    void setLanguageTexts();
    void setCompactWindow(bool force);
    bool compact() const;
    QString captionText() const;

    // ---- Services for the tool windows ------------------------------------------------
    static void FileDirName(const QString &niz, QString &fileName, QString &FileDir);
    // Throws std::invalid_argument when a "#" descriptor holds no number.
    QString pretvoriDescriptor() const;
    static QString f_venPodpicje(const QString &niz);
    static bool sporocilo(const QString &niz);

    QString GetParam107(const QString &ime);
    void userVhodniParametri();

    bool execDyn(const QString &niz);
    bool changeDateFormat(TOracleSession *ds, const QString &dateFormat);
    bool SessionInTransaction();
    bool tableExists(const QString &owner, const QString &table);
    void BeriParameter(const QString &sprem, QString &vrednost, QString &opis);
    QString getOracleVersion(TOracleSession *oracleSession, QString &versionDod);
    void NastaviUserIPL();
    bool lastVersionRan(const QString &dovoljeno);
    bool aliJeVecInstacijNaTrenutniInstanci(const QString &instanca);

    // The large rollback segment switch (the menu item "Large RB Online").
    void mmActivateLargeRBClick();
    bool largeRBOnline() const;
    void setRestrictedSession(const QString &mode);
    QString listUnrestrictedSessions(const QString &mode);

    QString postaviLiveQuery(QObject *Sender, const QString &tekst);
    QString NajdiLastnika(const QString &niz) const;
    QString NajdiLastnikPred(const QString &niz, bool delimiter, int &pozicija) const;

    // ---- Windows -----------------------------------------------------------------------
    // Opens a new instance of a registered window class; modal ones run with exec().
    QWidget *openWindow(const QString &className, bool modal = false);
    // The window list of a toolbar button: returns true when the caller must create a new
    // window (no window of that kind is open); otherwise pops up the list with "New".
    bool offerOpenWindows(const QString &prefix, int left, const std::function<void()> &create);
    // The windows listed by the last window list (from 0), and the menu itself.
    QList<QWidget *> listedWindows() const { return aTrenOkna; }
    QMenu *windowListMenu() const { return pmOkna; }
    void tbOknaClick();

    QAction *menuAction(const QString &objectName) const;
    QToolButton *toolButton(const QString &objectName) const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addWindowListEntry(QWidget *w);
    void buildMenus();
    void buildToolBar();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QString &windowClass,
                     bool modal = false);
    void queueActivation();
    void FormClose();
    void openOnce(QPointer<QWidget> &keep, const QString &className);
    void mmMonitorClick();
    void mmTableLengthClick();
    void showError(const std::exception &e) const;
    void updateWindowItems();

    bool prvicNaFormi = true;
    bool activating_ = false;
    bool activationQueued_ = false;
    bool terminating_ = false;
    QString nizMain;
    QString p_verzijaPLSQL;
    QString napakaRestricted;
    QString nizRestricted;
    QString nizEnd;
    QString captionMarker_;
    int visinaCela = 0;
    int visinaSlika = 0;
    QLabel *paMain = nullptr;
    QToolBar *toolBar_ = nullptr;
    QMenu *pmOkna = nullptr;
    QMenu *popMain = nullptr;
    QList<QWidget *> aTrenOkna;
    QPointer<TfmConnect> connectDialog_;
    QHash<QString, QString> windowOfAction_; // action name -> window class
    QList<QMenu *> connectedMenus_;
    QList<QToolButton *> connectedButtons_;
    QHash<QString, QAction *> actions_;
    QHash<QString, QToolButton *> buttons_;

public:
    // Scratch statements on the main session.
    TOracleQuery *quDyn = nullptr;
    TOracleQuery *quDynSistem = nullptr;
    TOracleQuery *quTemporary = nullptr;
    QAction *miVersion = nullptr;
    QAction *miServer = nullptr;
    QAction *miUser = nullptr;
};

extern TfmMain *fmMain;
