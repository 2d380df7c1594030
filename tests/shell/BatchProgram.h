#pragma once
// A program binary run as administrators run it: a copy in a folder of its own (the
// workbench's MONITOR.INI and instance.txt lie beside it), started on a command line with no
// person to answer, its exit status and what it printed read back.
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace batchprogram {

struct RunResult {
    int status = -1; // -1 when the program did not start, crashed or had to be stopped
    QString out;
    QString err;
};

class Program {
public:
    // Copies the built program (tavr_sql or tavr_rfs); copied() tells whether that worked.
    explicit Program(const QString &name = QStringLiteral("tavr_sql")) : name_(name)
    {
        const QString built = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/app/") + name + u'/' + name;
        copied_ = QFile::copy(built, binary());
    }
    bool copied() const { return copied_; }
    // A file beside the program.
    QString file(const QString &name) const { return folder_.file(name); }
    QString binary() const { return file(name_); }
    // Writes a file beside the program and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const { return folder_.write(name, bytes); }

    // Starts the program in the work folder; false when it does not start.
    bool start(QProcess &p, const QString &workFolder, const QStringList &args,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) const
    {
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(workFolder);
        p.start(binary(), args);
        return p.waitForStarted(30000);
    }

    // Runs the program to its end. A run still going after the time-out (one waiting for a
    // person) is stopped and reported with status -1.
    RunResult run(const QString &workFolder, const QStringList &args,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  int timeoutMs = 600000) const
    {
        QProcess p;
        RunResult r;
        if (!start(p, workFolder, args, environment)) {
            r.err = QStringLiteral("did not start");
            return r;
        }
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(10000);
            r.err = QStringLiteral("still running; stderr: ") + QString::fromUtf8(p.readAllStandardError());
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private:
    QString name_;
    TestFolder folder_;
    bool copied_ = false;
};

} // namespace batchprogram
