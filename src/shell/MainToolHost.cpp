#include "shell/MainToolHost.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/allGrant.h"
#include "shell/checkVer.h"

#include <QObject>
#include <memory>

namespace {

// Keeps the host as long as its main form lives.
class HostHolder : public QObject {
public:
    explicit HostHolder(TfmMain *main) : QObject(main), host(main) { setObjectName(QStringLiteral("mainToolHost")); }
    TMainToolHost host;
};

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
}
