#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace win {
class IniFile;
}

// The public fields of the workbench's main form that tool windows read and write: the
// settings of MONITOR.INI (sections "PL/SQL", "MONITOR" and "ALIAS"), the logon and the
// current installation. A plain object, so that windows and tests use it without a GUI;
// the main form owns one.
struct MainSettings {
    // Section "PL/SQL".
    QString CurrentEditInitDir;
    QString TmpCurrentEditInitDir;
    QString currentDateFormat = QStringLiteral("DD.MM.YYYY");
    QString CurrentPartFile;
    QString CurrentPartInitDir;
    QString CurrentMDQInitDir;
    QString CurrentMDQLast;
    QString CurrentCheckInitDir;
    QString CurrentActiveProject;
    QString CurrentActiveType;
    QString currentScript;
    QString currentScriptDir;
    QString currentRefreshDir;
    QString CurrStructureSelected = QStringLiteral("D");
    QString CurrentUserIpl;
    QString currVerOwner;
    QString currLastVer;
    QString currVerFile;
    QString currVerType = QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    QString currForceOCI = QStringLiteral("No");
    QString currLargeRBName = QStringLiteral("LARGERB");
    QString currDescriptor = QStringLiteral(",");
    QString currMacroFile = QStringLiteral("TAVR_SQL.MCR");
    QString currEditPLFont = QStringLiteral("Ms Sans Serif");
    QString currMinimizedMain = QStringLiteral("N");
    int currMinTop = 0;
    int currMinLeft = 0;
    QString currCommentsFile;
    QString currShowLogType = QStringLiteral("LONG");
    QString currOwner;
    QString currOwnerFile;
    QString currLoader = QStringLiteral("IMP80");
    QString currLanguage = QStringLiteral("ANG");
    int currEditWidth = 0;
    int currEditHeight = 0;
    bool currUnicode = false;
    QString currCharset = QStringLiteral("EASTEUROPE_CHARSET");
    QString currCubeCompany;
    // Section "MONITOR".
    QString currShrani = QStringLiteral("N");
    // Section "ALIAS": the folder of TNSNAMES.INI, ending with its separator.
    QString currTAVRELODir;

    // Logon: user (upper case), passwords and alias.
    QString connUser;
    QString connPassword;
    QString connPasswordUtil;
    QString connServer;

    // The current installation of a run per installation.
    bool currMoreInstall = false;
    int currUserIndex = -1;
    QString currInstanceAs;
    QString currUserAsTavn;
    QString currPassAsTavn;
    QString currUserAsFaktur;
    QString currPassAsFaktur;
};

// Reads MONITOR.INI into the settings, every key with its default and conversion. The
// compact form's position is clamped to the screen (screen size, main form width).
// A key that must be a whole number but holds other text keeps its default; the texts
// telling which keys were wrong, in the interface language read, are returned.
// With CURR_SHRANI "ECM1" the passwords remembered in the workbench's MONITOR.INI for
// CURR_SERVER fill connPassword and connPasswordUtil. Throws win::FileError when the file cannot be read.
QStringList readMonitorIni(MainSettings &settings, const win::IniFile &ini, QSize screen, int mainFormWidth);

// Reads the workbench's MONITOR.INI, shows the texts of wrong keys in the message dialog
// and sets the message dialog's language.
void loadMonitorIni(MainSettings &settings, QSize screen, int mainFormWidth);

// Writes every key of the three sections from the settings, in the order of the settings
// dialog's save; CURR_MIN_TOP, CURR_MIN_LEFT and CURR_LANGUAGE are written as given (the
// dialog's edits). Lines the program does not own stay. The file is replaced once, as a
// whole; when it cannot be written it stays as it was and win::FileError is thrown.
void writeMonitorIni(const MainSettings &settings, win::IniFile &ini, const QString &minTop,
                     const QString &minLeft, const QString &language);
