#pragma once
#include "shell/ToolWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QLabel;
class TOracleQuery;
class TOracleSession;
struct MainSettings;

// "Tables-Utilities": row counts of one owner's tables, their last definition changes, and
// the sum of the rows of the business system's two schemas. Beside it the record of the
// last script version put into each server and user's database, kept in MONITOR.INI.
class TfmtableUtil : public TToolWindow {
    Q_OBJECT
public:
    TfmtableUtil(TOracleSession &session, MainSettings &settings, QWidget *parent = nullptr);

    // Records ver as the last script version of the current server and user and writes the
    // record to VER_LAST of section PL/SQL of MONITOR.INI. Throws win::FileError when the
    // file cannot be written.
    static void ShraniLastVer(MainSettings &settings, const QString &ver);
    // The version recorded for the current server and user, or empty.
    static QString GetLastVer(const MainSettings &settings);

    // The refresh of the page shown; each page's refresh on its own.
    void btRefreshClick();
    void refreshReccounts();
    void refreshLastUpdates();
    // "Vseh vrstic": counts every table of TAVN and FAKTUR on the server.
    void btVsehClick();

    QLineEdit *edOwner;
    QLineEdit *edTable;
    QLineEdit *edMin;
    QTabWidget *pcPages;
    QPlainTextEdit *meReccounts;
    QPlainTextEdit *meLastUpdates;
    QPushButton *btVseh;
    QPushButton *btRefresh;
    QPushButton *btExit;

private:
    void setLanguage();

    TOracleSession &session_;
    MainSettings &settings_;
    QString errNumber;
    QLabel *laOwner;
    QLabel *laTable;
    QLabel *laMin;
};

extern TfmtableUtil *fmtableUtil;
