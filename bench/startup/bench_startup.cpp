// Speed of the workbench's start and of an unattended run, on a running stand-in server:
//   1. from the start of the program to its logon dialog on the screen (goal under 300 ms):
//      a child process of this benchmark starts the workbench as tavr_sql does, without a
//      display, and says when the dialog shows;
//   2. an unattended run of a command file with one CONNECT: tavr_sql started and waited for
//      (goal: the 1 s closing timer plus under 500 ms).
// Best and median of 7 rounds each.
//
//   bench_startup [SERVICE [USER [PASSWORD]]]      (PGSERVICEFILE names the service file)
#include "../BenchServer.h"
#include "shell/Main.h"
#include "shell/MainToolHost.h"
#include "shell/ScriptMainHost.h"
#include "shell/batch.h"
#include "shell/connect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char *const kToDialog = "--to-dialog";
const int kRounds = 7;

// The child: the workbench started as tavr_sql starts it; one line on standard output when
// the logon dialog shows, then the process ends at once.
int runToDialog(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavr_sql"));
    setProgramArguments({});
    registerVersionAndGrantWindows();
    registerScriptWindows();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (fmConnect && fmConnect->isVisible()) {
            std::fputs("dialog\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
    });
    poll.start();
    fmMain = new TfmMain;
    fmMain->show();
    return QApplication::exec();
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Milliseconds from the start of the child to its dialog line; negative when it failed.
double toDialog(const QString &self)
{
    QProcess p;
    p.setProcessEnvironment(offscreen());
    QElapsedTimer t;
    t.start();
    p.start(self, {QString::fromLatin1(kToDialog)});
    if (!p.waitForReadyRead(30000))
        return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(30000);
    return ms;
}

// Milliseconds of a whole unattended run of the command file; negative when it failed.
double unattendedRun(const QString &commandFile, const BenchServer &server, QString &error)
{
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.setWorkingDirectory(QFileInfo(commandFile).path());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TAVR_SQL_BINARY), {u'@' + commandFile, server.user, server.password, server.service});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QString::fromUtf8(p.readAllStandardError());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, std::vector<double> ms, const char *goal)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s best %7.1f ms, median %7.1f ms (goal: %s)\n", what, ms.front(), ms[ms.size() / 2], goal);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kToDialog) == 0)
        return runToDialog(argc, argv);

    QCoreApplication app(argc, argv);
    const BenchServer server(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> dialog;
    for (int i = 0; i < kRounds; ++i) {
        const double ms = toDialog(self);
        if (ms < 0) {
            std::fprintf(stderr, "bench_startup: the logon dialog did not show\n");
            return 1;
        }
        dialog.push_back(ms);
    }
    report("start to the logon dialog:", dialog, "< 300 ms");

    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("connect.txt"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QStringLiteral("CONNECT %1 %2 %3\r\n").arg(server.user, server.password, server.service).toUtf8()) < 0)
        return 1;
    f.close();
    std::vector<double> runs;
    for (int i = 0; i < kRounds; ++i) {
        QString error;
        const double ms = unattendedRun(file, server, error);
        if (ms < 0) {
            std::fprintf(stderr, "bench_startup: the run of one CONNECT failed: %s\n", qPrintable(error));
            return 1;
        }
        runs.push_back(ms);
    }
    report("unattended run of one CONNECT:", runs, "< 1500 ms, the closing timer's 1000 ms included");
    return 0;
}
