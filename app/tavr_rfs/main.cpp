#include "common/Unattended.h"
#include "platform/win/LocalTimeZone.h"
#include "refresh_tool/CommandRunner.h"
#include "refresh_tool/main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    chooseOffscreenWithoutDisplay(argc, argv);
    quietenPlatformNotices(argc);
    win::readLocalTimeZoneOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavr_rfs"));
    fmRFS = new TfmRFS(QApplication::arguments().mid(1));
    fmRFS->setAttribute(Qt::WA_DeleteOnClose);
    fmRFS->show();
    const int status = QApplication::exec();
    // A command-line run with a line that did not succeed ends with a non-zero status.
    return status != 0 ? status : (TCommandRunner::failures() > 0 ? 1 : 0);
}
