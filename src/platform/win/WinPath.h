#pragma once

#include <QString>

namespace win {

// Turns a path as the programs' settings, command lines and files write it into a path
// on this machine: backslashes become slashes; a leading drive letter "C:" stands for the
// user's folder ~/tavrelo/c; each component that does not exist as written is matched
// case-insensitively against the entries that exist. Linux paths that exist stay as they are.
QString localPath(const QString &path);

// The folder that stands for a drive letter: ~/tavrelo/ plus the letter in lower case.
QString driveFolder(QChar letter);

// Creates the folder that will hold the file. Throws FileError when it cannot.
void ensureParentFolder(const QString &filePath);

// The folder of the running program's executable.
QString programFolder();

// The per-user folder that stands for the Windows folder (~/.config/tavrelo).
QString windowsFolder();

// Joins a folder and a file name with exactly one slash between them.
QString joinPath(const QString &folder, const QString &name);

// A folder as the settings write it before a file name: as it stands when it already ends in
// a separator (a backslash or a slash), else followed by a backslash.
QString folderWithSeparator(const QString &folder);

} // namespace win
