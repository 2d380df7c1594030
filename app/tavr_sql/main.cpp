#include "admin/AdminWindows.h"
#include "devtools/DevtoolsWindows.h"
#include "shell/BatchInstallations.h"
#include "platform/win/LocalTimeZone.h"
#include "shell/Main.h"
#include "shell/MainToolHost.h"
#include "shell/ScriptMainHost.h"
#include "shell/batch.h"
#include "shell/project.h"
#include "shell/setup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    chooseOffscreenWithoutDisplay(argc, argv);
    quietenPlatformNotices(argc);
    win::readLocalTimeZoneOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavr_sql"));
    setProgramArguments(QApplication::arguments().mid(1));
    registerVersionAndGrantWindows();
    registerScriptWindows();
    registerPerInstallationRun();
    registerProjectWindow();
    registerSetupWindow();
    registerAdminWindows();
    registerDevtoolsWindows();
    fmMain = new TfmMain;
    fmMain->setAttribute(Qt::WA_DeleteOnClose);
    fmMain->show();
    const int status = QApplication::exec();
    // A batch run that did not succeed ends with a non-zero status.
    return status != 0 ? status : finishBatchRun();
}
