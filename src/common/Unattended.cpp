#include "Unattended.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <cstdio>

bool batchUnattended()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void chooseOffscreenWithoutDisplay(int argc, char *argv[])
{
    if (argc < 2 || qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform")
            return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

namespace {

QtMessageHandler g_platformHandler = nullptr;

// Notices of the offscreen platform that say nothing about the run.
void dropPlatformNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == u"This plugin does not support propagateSizeHints()" ||
        message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    if (g_platformHandler) {
        g_platformHandler(type, context, message);
        return;
    }
    const QByteArray bytes = (qFormatLogMessage(type, context, message) + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace

void quietenPlatformNotices(int argc)
{
    if (argc >= 2)
        g_platformHandler = qInstallMessageHandler(dropPlatformNotices);
}

void printRunLine(FILE *stream, const QString &program, const QString &text)
{
    const QByteArray bytes = (program + QStringLiteral(": ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
