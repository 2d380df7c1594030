#include "refresh_tool/main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavr_rfs"));
    fmRFS = new TfmRFS;
    fmRFS->setAttribute(Qt::WA_DeleteOnClose);
    fmRFS->show();
    return QApplication::exec();
}
