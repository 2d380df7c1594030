#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A process that could not be started or whose exit code cannot be read.
class EExecError : public std::runtime_error {
public:
    explicit EExecError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Starts the command line (program and arguments separated by blanks, an argument in double
// quotes may hold blanks) in a process group of its own, with the program's environment and
// current folder, and waits until it ends while the user interface keeps processing its
// events. The process reads input on its standard input (a password it asks for stays off its
// command line), which then ends; it is stopped when this program ends first, so that a killed
// run leaves nothing working on. Returns the process's exit code; there is no time-out.
// Throws EExecError "Ne morem štartati procesa. " + CR LF CR LF + the command line when the
// process cannot start, and "Dostop do procesa onemogočen." when it ended without an exit
// code of its own (killed by a signal).
int runProcessAndWait(const QString &commandLine, const QByteArray &input = QByteArray());
