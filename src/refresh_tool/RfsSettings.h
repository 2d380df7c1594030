#pragma once

#include "refresh_tool/RfsContext.h"

#include <QString>
#include <QStringList>

// The settings of the table-refresh program in section RFS of MONITOR.INI (Windows-1250),
// its working folders and the installations of the logon database.
namespace rfssettings {

// Reads section RFS, CURR_LARGERB of section PL/SQL and CURR_SHRANI of section MONITOR into the
// context. With replication on, the data and log folders are the replication ones; with the
// password store on ("ECM1"), the logon password is the one it keeps for the logon database
// and user.
void LoadSettings(TRfsContext &ctx);
// Writes the ten keys of section RFS in their order; the other sections stay as they are.
void SaveSettings(const TRfsContext &ctx);

// A folder as the settings keep it: ending with a separator ("\" unless the folder is written
// with slashes only). Empty stays empty.
QString withSeparator(const QString &folder);

// A path on this machine (a file dialog's choice) as the user's settings write their folders:
// below the data folder, the data folder's own text followed by the rest; below a folder that
// stands for a drive letter, that letter, when the settings write theirs with letters; any other
// path as it is. Separators follow the data folder's.
QString SettingsPath(const TRfsContext &ctx, const QString &path);
// The folder of a file so written, ending with a separator.
QString SettingsFolderOf(const TRfsContext &ctx, const QString &file);

// True when the folder exists. Otherwise asks whether to create it, and creates it one level
// at a time; a level that cannot be created is told and gives False.
bool CheckFolder(const QString &folder);

// The folder (up to and including the last "\") and the file name of a path.
void SplitPath(const QString &path, QString &fileName, QString &folder);

// True when vecInstalacij of the current folder marks the database as hosting several
// installations: its first line that begins with the database name and "=" (ignoring case)
// holds "TRUE". lines receives the file's lines.
bool IsMultiInstallation(const QString &database, QStringList &lines);

// The current installation: the logon database with TAVN and FAKTUR, or, with several
// installations, the row of TAVR_INSTALATIONS of the logon user.
void LoadInstallation(TRfsContext &ctx);
// Every installation of TAVR_INSTALATIONS in the order of userIndex.
void LoadInstallations(TRfsContext &ctx);

} // namespace rfssettings
