#pragma once

#include "refresh_tool/CommandRunner.h"
#include "refresh_tool/RfsActions.h"
#include "refresh_tool/RfsContext.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TfmConnectOn;

// The table-refresh program's main window: its pages (reached only through the menu), the
// settings page, the logon at start-up and the run of a command line or command file. It owns
// the program's state, which every routine reads through ctx.
class TfmRFS : public QMainWindow, public TRfsHost {
    Q_OBJECT
public:
    // arguments: the program's command line without the program, P1 to P6.
    explicit TfmRFS(const QStringList &arguments = {}, QWidget *parent = nullptr);

    TRfsContext ctx;

    QTabWidget *pcRFS = nullptr;
    QTimer *tiAutoStart = nullptr;
    QPointer<TfmConnectOn> fmConnectOn;

    // The menu items by their names (Connect1, Prijava1, mmActivateLargeRB, ...).
    QHash<QString, QAction *> menuItems;
    QAction *mmActivateLargeRB = nullptr;
    QAction *mmOsvezevanje = nullptr;
    QAction *mmPriprava = nullptr;

    // The settings page and the fields that show the settings on the other pages.
    QLineEdit *edNPot = nullptr;
    QLineEdit *edNPotLog = nullptr;
    QCheckBox *cbNSamoPreverjanje = nullptr;
    QCheckBox *cbReplikacija = nullptr;
    QLineEdit *edNReplPot = nullptr;
    QLineEdit *edNReplPotLog = nullptr;
    QLineEdit *edOwner = nullptr;
    QPushButton *btNShrani = nullptr;
    QLineEdit *edPotSKS = nullptr;
    QLineEdit *edPotOBR = nullptr;
    QCheckBox *cbSamoPregled = nullptr;
    QCheckBox *cbSKSsamoPreverjanje = nullptr;
    QCheckBox *cbOBRsamoPreverjanje = nullptr;
    QLineEdit *edOsvFile = nullptr;
    QLineEdit *edSplosnoFilter = nullptr;
    QLabel *laSplosne = nullptr;
    QPlainTextEdit *meGrupInit = nullptr;
    QPlainTextEdit *mePalInit = nullptr;

    // The page of the given name ("TabNull", "tabNastavi", ...).
    QWidget *page(const QString &name) const;
    void showPage(const QString &name);

    void LoadSettings();
    void SaveSettings();
    bool CheckSettingsFolders();
    void EnableWorkMenus(bool enabled);
    void ShowMessageUnlessQuiet(const QString &text);
    // The logon through a new logon form, shown modally.
    void LogOn();
    // The start-up steps of the first activation.
    void FormActivate();
    void tiAutoStartTimer();
    void btNShraniClick();
    void mmActivateLargeRBClick();
    // The page's button: runs its prepare or refresh with what the page shows, telling a
    // failure to the person.
    void pressItem(RfsAction action);

    // TRfsHost
    bool logOnFromLine() override;
    // A command line's item: its page set as the line asks, then the shared run.
    bool runItem(RfsAction action, const TRfsItem &item, QString &failure) override;
    void setLargeRbMark(bool checked) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QStringList &arguments);
    void buildPages();
    void buildMenus();
    QWidget *addPage(const QString &name);
    void showFolders();
    void startUp();
    bool takeCommandFile();
    void setLogonCaption(bool withUser);
    void setRunning(bool running);
    // The work a press and a command line share: the logging set up for a refresh, the
    // parameter triggers off around theirs, the action's routine.
    bool runAction(RfsAction action, const TRfsItem &item, QString &failure);
    // The page and the button of an action, for the command lines that open the page and press it.
    QString pageOf(RfsAction action) const;

    QHash<QString, QWidget *> pages_;
    bool startUpDone_ = false;
    bool running_ = false;
};

extern TfmRFS *fmRFS;
