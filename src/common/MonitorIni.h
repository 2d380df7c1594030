#pragma once

#include <QString>

// Where the programs find their settings file "MONITOR.INI".
namespace monitorini {

// The workbench's file: "MONITOR.INI" in the program's folder, matched ignoring case.
QString workbenchPath();
// The table-refresh program's file: opened by its bare name, so the copy in the
// Windows folder (~/.config/tavrelo).
QString refreshToolPath();

// Points the workbench at another file (empty: back to the program's folder). The
// tests and a second installation of the program use it.
void setWorkbenchPath(const QString &path);
void setRefreshToolPath(const QString &path);

} // namespace monitorini
