#include "MonitorIni.h"

#include "platform/win/WinPath.h"

namespace monitorini {

namespace {
QString g_workbench;
QString g_refreshTool;
const QString kFileName = QStringLiteral("MONITOR.INI");
} // namespace

QString workbenchPath()
{
    if (!g_workbench.isEmpty())
        return g_workbench;
    return win::localPath(win::joinPath(win::programFolder(), kFileName));
}

QString refreshToolPath()
{
    if (!g_refreshTool.isEmpty())
        return g_refreshTool;
    return win::localPath(win::joinPath(win::windowsFolder(), kFileName));
}

void setWorkbenchPath(const QString &path) { g_workbench = path; }

void setRefreshToolPath(const QString &path) { g_refreshTool = path; }

} // namespace monitorini
