#pragma once

#include "shell/ToolWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBNavigator;
class TDataSource;
class TOracleDataSet;
class TfmMain;

// "Users Instalation Parameters": the register of the business system's installations at its
// users in TAVR_UTIL.TAVR_INST: description, Oracle instance and version, operating system,
// parameter files, archiving, the Oracle initialisation file and installation hints. Changes
// begin with the navigator's edit or insert. Modeless; it frees itself when closed.
class TfmInstUsers : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmInstUsers(TfmMain *main, QWidget *parent = nullptr);

    // The form an empty operating-system page is filled with.
    static QString osTemplate();

    TOracleDataSet *quInstUsers = nullptr;
    TDataSource *dsInstUsers = nullptr;
    TDBGrid *dbgInstUsers = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QLineEdit *edUporabnik = nullptr;
    QPushButton *btRetry = nullptr;
    QTabWidget *pcInst = nullptr;
    QWidget *tsFiles = nullptr;
    QWidget *tsInit = nullptr;
    QWidget *tsOS = nullptr;
    QWidget *tsSave = nullptr;
    QWidget *tsHints = nullptr;
    TDBMemo *meFiles = nullptr;
    TDBMemo *meInit = nullptr;
    TDBMemo *meOS = nullptr;
    TDBMemo *meSave = nullptr;
    TDBMemo *meHints = nullptr;
    QLabel *laDesc = nullptr;
    QLabel *laInstance = nullptr;
    QLabel *laVersion = nullptr;
    QLabel *laLast = nullptr;
    QLabel *laCurrent = nullptr;

    // Reopens the list for the filter, unless the main session holds an open transaction.
    void btRetryClick();
    // Showing a page: the operating-system page of a record being edited gets the form when
    // its text is empty.
    void pcInstChange();
    void setLanguageTexts();

private:
    void buildLayout();
    void open(const QString &pattern);
    void beforeChange();
    void afterPost();

    TfmMain *main_;
    bool openBefore_ = false;
};
