#pragma once

#include <QString>
#include <QStringList>
#include <functional>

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
// to the next double quote, any other to the next blank; it is trimmed and upper-cased. rest
// keeps the text after the end character, without leading blanks. True when text remains.
// Without a closing quote or blank the parameter is empty and rest stays whole.
bool vzemiEnParameter(QString &rest, QString &parameter);
// The command word (trimmed, upper-cased) and the three parameters of a line.
TCommandLine splitCommandLine(const QString &line);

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
// backslash ("a:\" without one); the name is folder + prefix + the organisation's
// identifier, with "!.txt" for the prefix "DF".
QString outputFileName(TfmMain &main, const QString &path, QString &folder, const QString &prefix);

// The actions whose windows belong to other parts of the workbench: COMPARE, CHECK_TABLES,
// SISTEM, IZVEDISQL, REFRESH, ERRORS and SHOWLOG. Those parts register one implementation.
class IBatchActions {
public:
    enum Result { Done, Failed, NotAvailable };
    virtual ~IBatchActions() = default;
    // Runs one line whose word is one of the actions above. Failed clears the pass's success.
    virtual Result run(TfmMain &main, const TCommandLine &line) = 0;
    // A window an action started (CHECK_TABLES) is still working: the program must not close.
    virtual bool windowsWorking() const { return false; }
};
void setBatchActions(IBatchActions *actions);
IBatchActions *batchActions();

// The run once per installation of an "@MU_" command file, which the installation tools
// register. Without it such a file runs as an ordinary one.
using PerInstallationRun = std::function<void(TfmMain &main)>;
void setPerInstallationRun(PerInstallationRun run);

// True when nobody can answer: the program runs without a display.
bool batchUnattended();

// The dispatcher: runs the command lines once, or once per server of instance.txt, and
// starts the closing timer when the run succeeded; with currMoreInstall it hands the run to
// the per-installation run. Called at the main form's first activation
// when a command line was given (also when the logon failed: the run then fails).
void IzvediCeloSkripto(TfmMain &main);

// The outcome of the batch run for the program's exit status: 0 when no command line was
// given or the run succeeded, 1 otherwise.
int batchExitStatus();
// Forgets the outcome (a new main form starts a new run).
void resetBatchState();
