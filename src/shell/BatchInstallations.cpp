/*
 * Runs a batch once for each installation in the list, logging on to each in turn, and records "X"
 * for a clean pass or "E" for a failed one. The loop sets the current installation in the main
 * form's settings, swaps in that installation's user, password and server for the pass, and puts
 * the previous logon settings back before the next one. The functions at the end do the settings
 * part of this work and can be called without a batch run. The first logon is kept from the start,
 * because it is needed to record a status when an installation can't be reached.
 */
#include "shell/BatchInstallations.h"

#include "common/IDialogs.h"
#include "common/Installations.h"
#include "platform/ora/OracleSession.h"
#include "shell/BatchRun.h"
#include "shell/Main.h"

#include <QDateTime>
#include <QStringList>

namespace {

void tell(const QString &text)
{
    printBatchLine(stderr, text);
}

} // namespace

// ---- The run over the installations ---------------------------------------------------------

bool TBatchRun::runPerInstallation()
{
    // Taken before the loop, since each pass replaces the session's logon with the installation's
    // own.
    firstLogon_ = TRunLogon::of(*main_.osOracle);
    // The list is read once: an installation added during the run is not run.
    const QList<TInstallation> list = installations::readAll(main_.osOracle);
    bool succeeded = true;
    for (const TInstallation &installation : list) {
        installation_ = &installation;
        const QStringList lines = passLines();
        QString status;
        if (!runInstallation(installation, lines, status))
            return false;
        // One failed installation makes the whole result false but doesn't stop the loop. A status
        // of "X" isn't enough by itself: uspeh_ must be true as well.
        succeeded = succeeded && status == u"X" && uspeh_;
    }
    installation_ = nullptr;
    // An empty list counts as failure, as nothing was run.
    return succeeded && !list.isEmpty();
}

// Returns false only when alive() or runPass() ends the whole run; a failed logon or an exception
// in the pass still returns true, with status "E".
bool TBatchRun::runInstallation(const TInstallation &installation, const QStringList &lines, QString &status)
{
    setCurrentInstallation(main_, installation);
    // Kept because the user is mapped by name: with "TAVN" restored, the next installation maps it
    // to its own userTavn, while the previous installation's user name might match nothing there.
    const QString user = main_.connUser, password = main_.connPassword, server = main_.connServer;
    const bool automatic = main_.pAutoG;
    main_.connServer = installation.instance;
    useInstallationUser(main_, installation);
    server_ = QStringLiteral("%1 installation %2").arg(installation.instance).arg(installation.userIndex);
    // These flags belong to one pass, so a stop or failure in one installation doesn't carry over
    // to the next.
    stop_ = false;
    uspeh_ = false;
    scriptFailed_ = false;
    // The installation's logon replaces the session's.
    main_.pAutoG = true;
    logon();
    if (!alive())
        return false;
    if (main_.currMinimizedMain == u"D")
        main_.setCompactWindow(true);
    startPass();
    const bool connected = main_.osOracle->isConnected();
    // Stays "E" unless the pass and its summary both finish without a script error.
    status = QStringLiteral("E");
    if (connected) {
        main_.pExecuteScriptNapaka = false;
        try {
            if (!runPass(lines))
                return false;
            summary(true);
            if (!main_.pExecuteScriptNapaka && !scriptFailed_)
                status = QStringLiteral("X");
        } catch (const std::exception &e) {
            // One installation's failure must not hide the others' outcome: it gets "E".
            tell(server_ + QStringLiteral(": ") + batchErrorText(e) + QStringLiteral("; the run goes on"));
            uspeh_ = false;
        }
    } else {
        summary(false);
    }
    if (!alive())
        return false;
    saveStatus(installation, status);
    printBatchLine(status == u"X" ? stdout : stderr,
                   server_ + QStringLiteral(" (") + installation.userTavn + QStringLiteral("): status ") + status);
    main_.connUser = user;
    main_.connPassword = password;
    main_.connServer = server;
    main_.pAutoG = automatic;
    return true;
}

void TBatchRun::saveStatus(const TInstallation &installation, const QString &status)
{
    if (main_.osOracle->isConnected()) {
        shraniMUStatus(main_, installation.userIndex, status);
        return;
    }
    // The installation's logon failed: the run's first logon records it.
    TOracleSession session;
    // Uses a separate local session, so the main form's session is left as the failed logon left
    // it.
    firstLogon_.logOn(session);
    installations::saveRunStatus(&session, installation.userIndex, status, QDateTime::currentDateTime());
}

BatchOutcome TBatchRun::connectInstallationLine(const TCommandLine &l)
{
    // A line without a user keeps the current one. Either way the name is then mapped to the
    // installation being run, so installation_ must be set.
    if (!l.p1.isEmpty())
        main_.connUser = l.p1.toUpper();
    useInstallationUser(main_, *installation_);
    return logonOutcome();
}

bool TBatchRun::notPerInstallation(const QString &word)
{
    // The comparison is case-sensitive, so the word must arrive in upper case.
    return word == u"COMPARE" || word == u"CHECK_TABLES" || word == u"SHOWLOG";
}

// ---- The main form's services -------------------------------------------------------------

bool IzvediCeloSkriptoVecUserjev(TfmMain &main)
{
    TBatchRun run(main);
    return run.runPerInstallation();
}

void registerPerInstallationRun()
{
    setPerInstallationRun(IzvediCeloSkriptoVecUserjev);
}

void shraniMUStatus(TfmMain &main, int currUserIndex, const QString &stat)
{
    installations::saveRunStatus(main.osOracle, currUserIndex, stat, QDateTime::currentDateTime());
}

void najdiglavnegaUserja(TfmMain &main)
{
    // If no installation is found for the user, the current settings stay as they are; a failed
    // lookup is shown to the person and not passed on.
    if (!main.currMoreInstall || !main.osOracle->isConnected())
        return;
    TInstallation installation;
    try {
        if (installations::ofUser(main.osOracle, main.connUser, installation))
            setCurrentInstallation(main, installation);
    } catch (const std::exception &e) {
        ShowMessageDialog(batchErrorText(e), mtError, mbOK);
    }
}

void setCurrentInstallation(MainSettings &settings, const TInstallation &installation)
{
    settings.currUserIndex = installation.userIndex;
    settings.currInstanceAs = installation.instance;
    settings.currUserAsTavn = installation.userTavn;
    settings.currPassAsTavn = installation.passTavn;
    settings.currUserAsFaktur = installation.userFaktur;
    settings.currPassAsFaktur = installation.passFaktur;
}

// Accepts either the general name or the installation's own, in any case, and sets user and
// password together. Any other user keeps both unchanged.
void useInstallationUser(MainSettings &settings, const TInstallation &installation)
{
    const QString user = settings.connUser.toUpper();
    if (user == u"TAVN" || user == installation.userTavn.toUpper()) {
        settings.connUser = installation.userTavn;
        settings.connPassword = installation.passTavn;
    } else if (user == u"FAKTUR" || user == installation.userFaktur.toUpper()) {
        settings.connUser = installation.userFaktur;
        settings.connPassword = installation.passFaktur;
    }
}

QString installationGrantee(const QString &owner, const QString &grantee)
{
    if (grantee != u"ZDR")
        return grantee;
    // Only the exact name "ZDR" becomes a role, built from at most the first 11 characters of the
    // owner; other grantees pass through.
    return installations::role(owner.left(11));
}
