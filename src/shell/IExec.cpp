#include "shell/IExec.h"

#include "platform/win/WinPath.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The program of a command line: a Windows path is found through the path rules; a bare
// name is looked up in PATH as the shell would.
QString programPath(const QString &program)
{
    if (program.contains(u'/') || program.contains(u'\\') || (program.size() > 1 && program[1] == u':'))
        return win::localPath(program);
    return program;
}

} // namespace

int runProcessAndWait(const QString &commandLine, const QByteArray &input)
{
    const QString startError = QStringLiteral("Ne morem štartati procesa. ") + QStringLiteral("\r\n\r\n") + commandLine;
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        throw EExecError(startError);
    const QString program = programPath(args.takeFirst());

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A process group of its own, as a console program started in a new group; it ends with
    // this program (also when this one was killed before the child could ask).
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
    });

    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start();
    if (!failedToStart && process.state() != QProcess::NotRunning) {
        process.write(input);
        process.closeWriteChannel();
        loop.exec();
    }
    if (failedToStart || process.error() == QProcess::FailedToStart)
        throw EExecError(startError);
    if (process.exitStatus() != QProcess::NormalExit)
        throw EExecError(QStringLiteral("Dostop do procesa onemogočen."));
    return process.exitCode();
}
