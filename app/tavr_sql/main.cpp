#include "shell/Main.h"
#include "shell/MainToolHost.h"
#include "shell/ScriptMainHost.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavr_sql"));
    registerVersionAndGrantWindows();
    registerScriptWindows();
    fmMain = new TfmMain;
    fmMain->setAttribute(Qt::WA_DeleteOnClose);
    fmMain->show();
    return QApplication::exec();
}
