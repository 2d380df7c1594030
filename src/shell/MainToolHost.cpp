#include "shell/MainToolHost.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/win/FileError.h"
#include "platform/win/WinPath.h"
#include "shell/BatchInstallations.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/allGrant.h"
#include "shell/batch.h"
#include "shell/checkVer.h"

#include <QFile>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <memory>

namespace {

// Keeps the host as long as its main form lives.
class HostHolder : public QObject {
public:
    explicit HostHolder(TfmMain *main) : QObject(main), host(main) { setObjectName(QStringLiteral("mainToolHost")); }
    TMainToolHost host;
};

// The batch action GRANT (owner, grantee): grants the grantee the rights on every object of
// the owner (per installation ZDR is the installation's role); fails when the grants did not
// run or one failed.
BatchOutcome grantAction(TfmMain &main, const TCommandLine &l)
{
    auto *w = qobject_cast<TfmGrantAll *>(windowregistry::create(QStringLiteral("TfmGrantAll"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the grant window is not available"));
    fmGrantAll = w;
    w->edFilter->setText(QStringLiteral("%"));
    w->rbGrant->setChecked(true);
    w->edOwner->setText(l.p1);
    w->edUporabnik->setText(main.currMoreInstall ? installationGrantee(l.p1, l.p2) : l.p2);
    w->pAuto = true;
    bool finished = false, ok = false;
    QStringList failed;
    QObject::connect(w, &TfmGrantAll::grantsFinished, w, [&, w](bool result) {
        finished = true;
        ok = result;
        failed = w->failedNames;
    });
    QPointer<TfmMain> self(&main);
    w->exec();
    if (!self || main.terminating())
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    if (!finished)
        return BatchOutcome::failed(QStringLiteral("the grants did not run"));
    if (!ok)
        return BatchOutcome::failed(QStringLiteral("grants failed on ") +
                                    (failed.isEmpty() ? QStringLiteral("the owner or grantee")
                                                      : failed.join(QStringLiteral(", "))));
    return BatchOutcome::done();
}

// The batch action VERSION (version file without extension, owner, object types): compares
// the owner's objects with the file; when they agree the file p1.VER becomes p1.COP.
BatchOutcome versionAction(TfmMain &main, const TCommandLine &l)
{
    main.VersionOK = false;
    // A file that cannot be read fails the line with what happened, before the database is read.
    try {
        TVersionCheck::readVersionFile(l.p1 + QStringLiteral(".VER"));
    } catch (const win::FileError &e) {
        return BatchOutcome::failed(e.message());
    }
    auto *w = qobject_cast<TfmCheckVersion *>(windowregistry::create(QStringLiteral("TfmCheckVersion"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the version check window is not available"));
    fmCheckVersion = w;
    w->pFile = l.p1 + QStringLiteral(".VER");
    w->pUser = l.p2;
    w->pObjects = l.p3.isEmpty() ? QStringLiteral("ALL") : l.p3;
    w->pAuto = true;
    QPointer<TfmCheckVersion> window(w);
    if (!runBatchWindow(
            main, w, [window] { window->FormActivate(); }, [window] { return window->tiEnd->isActive(); }))
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    if (!main.VersionOK)
        return BatchOutcome::failed(QStringLiteral("the versions do not agree"));
    const QString ver = win::localPath(l.p1 + QStringLiteral(".VER"));
    const QString cop = win::localPath(l.p1 + QStringLiteral(".COP"));
    QFile::remove(cop);
    if (!QFile::rename(ver, cop))
        throw win::FileError(QStringLiteral("Cannot rename ") + ver + QStringLiteral(" to ") + cop);
    return BatchOutcome::done(QStringLiteral("the versions agree; ") + cop + QStringLiteral(" written"));
}

} // namespace

TOracleSession *TMainToolHost::mainSession()
{
    return main_->osOracle;
}

MainSettings &TMainToolHost::mainSettings()
{
    return *main_;
}

void TMainToolHost::setVersionOK()
{
    main_->VersionOK = true;
}

QString TMainToolHost::startText() const
{
    return main_->nizStart;
}

QString TMainToolHost::exitText() const
{
    return main_->nizExit;
}

void TMainToolHost::showError(const std::exception &e)
{
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        ShowMessageDialog(ora->message(), mtError, mbOK);
    else
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
}

IToolHost *mainToolHost(TfmMain *main)
{
    auto *holder = main->findChild<HostHolder *>(QStringLiteral("mainToolHost"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new HostHolder(main);
    return &holder->host;
}

void registerVersionAndGrantWindows()
{
    windowregistry::registerWindow(QStringLiteral("TfmCheckVersion"), [](TfmMain *main) -> QWidget * {
        return new TfmCheckVersion(mainToolHost(main), main);
    });
    windowregistry::registerWindow(QStringLiteral("TfmGrantAll"), [](TfmMain *main) -> QWidget * {
        return new TfmGrantAll(mainToolHost(main), main);
    });
    registerBatchAction(QStringLiteral("VERSION"), {versionAction, {}});
    registerBatchAction(QStringLiteral("GRANT"), {grantAction, {}});
}
