#pragma once

#include <QString>

class TfmMain;
struct MainSettings;
struct TInstallation;

// The batch run once per installation of an "@MU_" command file: the lines run for every row of
// TAVR_UTIL.TAVR_INSTALATIONS, logged on as the installation's users, with TAVN and FAKTUR of
// every line and script standing for them, and each installation's outcome recorded as "X"
// (no script failed) or "E".
//
// Differences from a run over servers: one pass per installation on its server; the command
// file is read again for each installation; COMPARE, CHECK_TABLES and SHOWLOG do nothing;
// CONNECT takes only its user word (TAVN and FAKTUR, or the installation's users they became,
// log on with the installation's passwords); a SCRIPT already loaded for the owner is not run
// again unless rows of it are left to run; GRANT to ZDR grants to the installation's role; ERRORS
// always closes its window. An action that throws, or a logon that fails, gives its installation
// "E" and the run goes on with the next one. Without a display the program ends after the last
// installation, with status 0 only when every installation got "X" and no line failed (a failed
// VERSION or IMPORT, invalid objects left after ERRORS); with a display it stays open.

// Runs the lines for every installation; true when every installation got "X" and no line failed.
bool IzvediCeloSkriptoVecUserjev(TfmMain &main);
// Makes "@MU_" command files run per installation (given the file vecInstalacij).
void registerPerInstallationRun();

// Records the end of an installation's run on the main session and commits.
void shraniMUStatus(TfmMain &main, int currUserIndex, const QString &stat);
// The installation of the logged-on user becomes the current one (in a multi-installation
// database only; without one the current installation stays).
void najdiglavnegaUserja(TfmMain &main);

// The current installation fields from an installation row.
void setCurrentInstallation(MainSettings &settings, const TInstallation &installation);
// The logon user TAVN or FAKTUR, or the installation's user of that schema, becomes that user
// with the installation's password; another user stays.
void useInstallationUser(MainSettings &settings, const TInstallation &installation);
// The grantee of a GRANT per installation: ZDR stands for the role of the owner's installation,
// "G" followed by the owner without its first character (at most 10 characters).
QString installationGrantee(const QString &owner, const QString &grantee);
