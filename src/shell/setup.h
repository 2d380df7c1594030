#pragma once

#include "shell/ToolWindow.h"
#include "shell/setupWork.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TfmMain;

// The settings dialog: every setting of the workbench shown and changed, saved to MONITOR.INI
// with the password store; the macro file edited; the tool schema's parameter "OracleVersion"
// set. Opened modal from the menu; the toolbar's Setup opens it with autoSave, which saves
// the settings 500 ms after it opened and closes. Frees itself when closed.
class TFmSetup : public TToolWindow {
    Q_OBJECT
    Q_PROPERTY(bool autoSave MEMBER autoSave)
public:
    explicit TFmSetup(TfmMain *main, QWidget *parent = nullptr);

    bool autoSave = false;

    // "Change": every control into the main form's settings; the date format tried on the
    // session (a wrong one keeps the old). Always true.
    bool applySettings();
    // "&Save ": apply, write MONITOR.INI and the password, close.
    void btSaveToDiskClick();
    // Leaving the descriptor: a "#" must be followed by a number, else the old one comes back.
    void edDescExit();
    // The moment the dialog is activated: the macro file read, the auto-save timer started.
    void FormActivate();

    // ---- Macros -------------------------------------------------------------------------
    void btReadClick();
    void spNewClick();
    void spDeleteClick();
    void spSaveClick();
    // The shortcut grid ("ShortCuts") or the pop-up grid ("Macros-PopUp") in use.
    void showShortcuts();
    void showPopups();
    // A pop-up row moved to another place takes its text along.
    void sgMCRowMoved(int from, int to);
    // The pop-up texts, row n of sgMC holding entry n.
    const QStringList &lPopMemo() const { return lPopMemo_; }

    // ---- Special parameters ---------------------------------------------------------------
    void mmSpecialClick();
    void sysSysSaveClick();
    // Writes a parameter of the tool schema and tells what became of it.
    void saveSystemParameter(const QString &name, const QString &value, const QString &description);

    QMenuBar *mmSetup = nullptr;
    QStackedWidget *pcSetup = nullptr;
    QWidget *TabParam = nullptr;
    QWidget *TabSM = nullptr;
    QWidget *tabTavrSys = nullptr;
    QStackedWidget *pcSM = nullptr;
    QWidget *tab1Short = nullptr;
    QWidget *Tab1Macro = nullptr;

    QLineEdit *edUser = nullptr, *edPassword = nullptr, *edPasswordUtil = nullptr, *edServer = nullptr;
    QCheckBox *cbSavePassword = nullptr;
    QLineEdit *edDateFormat = nullptr, *edTavreloUser = nullptr, *edLanguage = nullptr, *edLastnik = nullptr;
    QComboBox *cbEditPLFont = nullptr;
    QLineEdit *edPLFont = nullptr;
    QComboBox *cbForceOCI = nullptr;
    QLineEdit *edDesc = nullptr, *edMDQDir = nullptr, *edMDQFile = nullptr, *edPartDir = nullptr,
              *edPartFile = nullptr, *edPLDir = nullptr, *edVerUser = nullptr, *edVerFile = nullptr,
              *edVerType = nullptr, *edLastVer = nullptr, *edPrProject = nullptr, *edPrType = nullptr,
              *edScriptDir = nullptr, *edScriptFile = nullptr, *edMacroFile = nullptr, *edRefreshDir = nullptr,
              *edCompareDir = nullptr;
    QCheckBox *cbSmall = nullptr;
    QLineEdit *edTop = nullptr, *edLeft = nullptr, *edComment = nullptr, *edLargeRB = nullptr,
              *edShowLog = nullptr, *edLoader = nullptr, *edTavreloDir = nullptr;
    QCheckBox *cbUnicode = nullptr;
    QComboBox *cbCharSet = nullptr;
    QLineEdit *edCubeCompany = nullptr;
    QPushButton *btChangeParam = nullptr, *btSaveToDisk = nullptr, *btExit = nullptr;

    QTableWidget *sgMacro = nullptr;
    QTableWidget *sgMC = nullptr;
    QPlainTextEdit *meMacro = nullptr;
    QLineEdit *edShortFile = nullptr;
    QLabel *laStat = nullptr;
    QToolButton *spNew = nullptr, *spDelete = nullptr, *spSave = nullptr;
    QPushButton *btRead = nullptr;

    QLineEdit *edSysVersion = nullptr;
    QPushButton *sysSysSave = nullptr;
    QTimer *tiAutoSave = nullptr;

    QString nizTrenDir, nizTrenDat, nizShortcuts, nizMacro, nizMcrOK, nizMcrErr, nizErrNiTabele, nizTabNOK,
        nizParamPending;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct TextField;
    QList<TextField> textFields() const;
    QWidget *buildParamPage();
    QWidget *buildMacroPage();
    QWidget *buildSpecialPage();
    void buildMenu();
    void setLanguageTexts();
    void fillControls();
    void setMacroRows(const TMacroRows &rows);
    TMacroRows macroRows() const;
    void meMacroChange();
    void sgMCCurrentChanged();
    bool popupsInUse() const;

    // A label for a control of a page, set by the language texts.
    QLabel *labelFor(QWidget *control);

    TfmMain *main_;
    QString trenUser;
    QHash<QWidget *, QLabel *> labels_;
    QLabel *laSpecial_ = nullptr;
    QMenu *mmFile_ = nullptr;
    QMenu *mmShortcutsMacros_ = nullptr;
    QAction *mmSave_ = nullptr, *mmParams_ = nullptr, *mmShortcuts_ = nullptr, *mmMacros_ = nullptr,
            *mmSpecial_ = nullptr, *mmExit_ = nullptr;
    QStringList lPopMemo_;
    bool activationQueued_ = false;
    bool showingPopup_ = false;
};

// Registers the settings dialog ("TFmSetup").
void registerSetupWindow();
