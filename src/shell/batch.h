#pragma once

#include "common/Unattended.h"

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class TOracleSession;
class TfmMain;

// The command-line batch mode of the workbench: the command lines taken from the program's
// arguments or a command file, the start-up lines and the first CONNECT line, and the
// dispatcher that runs the lines once or once per server of instance.txt.

// ---- Command lines ------------------------------------------------------------------------

// One command line split into its word and up to three parameters (empty when absent).
struct TCommandLine {
    QString ukaz;
    QString p1, p2, p3;
};

// Takes one parameter from the front of rest: a parameter that starts with a double quote runs
// to the next double quote, any other to the next blank; it is trimmed and upper-cased unless
// keepCase. rest keeps the text after the end character, without leading blanks. True when
// text remains. Without a closing quote or blank the parameter is empty and rest stays whole.
bool vzemiEnParameter(QString &rest, QString &parameter, bool keepCase = false);
// The command word (trimmed, upper-cased) and the three parameters of a line; the parameters
// keep their case when keepCase (IMPORT's, which go to the loader as written).
TCommandLine splitCommandLine(const QString &line, bool keepCase = false);

// The password code set: a password word that occurs within it is a code.
inline const QString kPasswordCodes = QStringLiteral("67890QZ");
bool isPasswordCode(const QString &word);
// The built-in default password of a one-character code ("Z": the tool schema's password),
// empty for "Q" and for codes of more than one character.
QString defaultPasswordOfCode(const QString &code, const QString &connPasswordUtil);

// The program's arguments (without the program itself), given by main() before the main form
// is created. Empty unless set.
void setProgramArguments(const QStringList &arguments);
QStringList programArguments();

// The command file named by a first argument "@name" (as a path on this machine), or empty.
QString commandFileOf(const QString &firstArgument);
// The lines to run for the arguments: the lines of the command file, or the one line made of
// the arguments. Throws win::FileError when a command file is named but cannot be read.
QStringList buildCommandList(const QStringList &arguments);

// The main form's creation step that reads the command line: the four arguments,
// declRunParam, the lines in meVhodParam, the start-up lines, the first CONNECT line with
// its password word, and the multi-installation request of an "@MU_" command file (the file
// vecInstalacij of the current folder into meVhod, and currMoreInstall, when the
// per-installation run is registered).
// A command file that cannot be read is told and makes the run fail.
void readCommandLine(TfmMain &main, const QStringList &arguments);

// The password word of a CONNECT line: the audit prefix, a code resolved to the stored or
// built-in password, a plain password, or (empty) the remembered login. saveBefore and
// useBefore tell whether SAVELOGINDATA / USELOGINDATA apply.
void applyPasswordWord(TfmMain &main, QString word, bool saveBefore, bool useBefore);

// ---- Batch run ----------------------------------------------------------------------------

// The result files of COMPARE, SISTEM and IZVEDISQL: folder := the path up to its last
// backslash or slash ("a:\" without one); the name is folder + prefix + the organisation's
// identifier, with "!.txt" for the prefix "DF".
QString outputFileName(TfmMain &main, const QString &path, QString &folder, const QString &prefix);

// ---- Batch actions ------------------------------------------------------------------------
//
// The dispatcher runs its own words itself: LARGERB, RESTRICTEDLOGIN, CONNECT, OWNER,
// LASTVERSIONCHECK and IMPORT. Every other word of its table opens a tool window (SCRIPT,
// GRANT, VERSION, COMPARE, CHECK_TABLES, SISTEM, IZVEDISQL, REFRESH, ERRORS, SHOWLOG) and is
// run by a handler that the window's registration function registers together with the
// window's factory, so the shell never includes the window:
//
//     void registerErrorsWindows()
//     {
//         windowregistry::registerWindow(QStringLiteral("TfmErrors"), ...);
//         registerBatchAction(QStringLiteral("ERRORS"),
//                             {[](TfmMain &main, const TCommandLine &line) {
//                                  ... open the window with the line's parameters, read back ...
//                                  return invalid == 0 ? BatchOutcome::done(QStringLiteral("no invalid objects"))
//                                                      : BatchOutcome::failed(QStringLiteral("%1 invalid objects left")
//                                                                                 .arg(invalid));
//                              }});
//     }
//
// A word of the table with no handler registered is "not available" and fails its line. The
// handler runs within the dispatcher, on the main form: it creates its window through the
// window registry, sets the fields the word fills in, shows it (modal windows through
// runBatchWindow below), reads the result back where the word needs it and says how the line
// ended. Done and Failed both carry a text for the line the run prints when the line ends (one
// line: what the line did, or what failed); Failed also fails the pass, so the exit status is 1.
// An exception the handler throws ends the run as an error. A word that leaves a modeless window
// working (CHECK_TABLES) returns at once and gives windowsWorking: the closing timer asks every
// handler, and the program does not close while one says true.

// How one action line ended: Done or Failed, and the text the printed line shows after it.
struct BatchOutcome {
    enum Result { Done, Failed };
    Result result = Done;
    QString text;
    static BatchOutcome done(const QString &text = QString()) { return {Done, text}; }
    static BatchOutcome failed(const QString &text) { return {Failed, text}; }
};

// Oracle's error for a word that names no user: "ORA-01918: user 'X' does not exist" (or the
// error that kept the user from being looked up); empty when the user exists. For the words
// whose parameter is an owner.
QString missingUserError(TOracleSession &session, const QString &user);

// The handler of one command word.
struct BatchAction {
    // Runs one line whose command word is the handler's word.
    std::function<BatchOutcome(TfmMain &main, const TCommandLine &line)> run;
    // Optional: a window the word opened is still working, so the program must not close yet.
    std::function<bool()> windowsWorking;
};

// Registers the handler of a command word (upper case), replacing an earlier one. The
// dispatcher's own words and the start-up words cannot be taken over.
void registerBatchAction(const QString &word, BatchAction action);
// Forgets the handler of a word: the word is "not available" again.
void unregisterBatchAction(const QString &word);

// Runs a window a handler opened, modally. Without a display its activation runs at once, and
// a window that would stay open waiting for a person is closed instead. True when the main form
// is still there afterwards and the program is not ending; otherwise the handler reads nothing
// back and returns at once.
bool runBatchWindow(TfmMain &main, QDialog *window, const std::function<void()> &activate,
                    const std::function<bool()> &closesItself);

// The run once per installation of an "@MU_" command file (registerPerInstallationRun of
// BatchInstallations.h). Without it such a file runs as an ordinary one. It returns true when
// the run succeeded.
using PerInstallationRun = std::function<bool(TfmMain &main)>;
void setPerInstallationRun(PerInstallationRun run);


// The dispatcher: runs the command lines once, or once per server of instance.txt, and
// starts the closing timer when the run succeeded (unattended, also when it failed; the
// timer closes the program once no window the run opened is working); with currMoreInstall it
// hands the run to the per-installation run, after which the program stays open unless nobody
// can look at it. Called at the main form's first activation
// when a command line was given (also when the logon failed: the run then fails).
// Each action line prints one line when it ends, and each pass one summary line for its server:
//     Tavr_sql: TAVRELO line 4: SCRIPT UPGRADE C:\SQL: done: rows 12 run, 1 tolerated, 0 failed, 0 left
//     Tavr_sql: TAVRELO: succeeded: 6 lines done, 0 failed
// (CONNECT's password word and the password of IMPORT's USERID= shown as "****"). Lines that
// did their work and the summary of a pass that succeeded go to standard output; failed lines
// (a word that matches no action among them: a step that did not happen) and the summary of a
// pass that did not succeed go to standard error.
void IzvediCeloSkripto(TfmMain &main);

// True while the dispatcher runs its passes: a logon of a pass that fails leaves that pass
// without lines, and the dispatcher, not the logon, decides when the program ends.
bool batchPassesRunning();

// The outcome of the batch run for the program's exit status: 0 when no command line was
// given or the run succeeded, 1 otherwise.
int batchExitStatus();
// The end of the program's batch run: tells, with the server's summary line, when the program
// ended before the dispatcher could run (the first logon did not succeed), and gives the
// exit status as batchExitStatus does. Called by main() after the event loop.
int finishBatchRun();
// Forgets the outcome (a new main form starts a new run).
void resetBatchState();
