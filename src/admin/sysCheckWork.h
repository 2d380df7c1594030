#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class TOracleSession;

// A backup history file of the backup tool (SHRANI.HST) found on a drive.
struct TBackupHistory {
    QDateTime lastWrite;
    QString path;
};

// A drive's space in megabytes (0 and 0 for a drive that is not there).
struct TDriveSpace {
    qint64 freeMb = 0;
    qint64 totalMb = 0;
};

// The steps of the system check, each with its status label.
enum class TSysCheckStep { Backup, Oracle, Disks, Constraints, Counts };

// What the backup step did: the status text, whether it found a problem (no history file, or one
// telling of a failed backup) and the file it wrote.
struct TBackupStepResult {
    QString status;
    bool failed = false;
    QString file;
};

// What the report did: whether it found something that needs attention and the file it wrote.
struct TSysReportResult {
    bool problem = false;
    QString file;
};

// The system check of the database server and the business system's database: copies the newest
// backup history (the SH file), then writes the report (the SI file) of the Oracle settings and
// archiving, the disks, the tablespaces, the disabled foreign keys of TAVN and FAKTUR, the scripts
// executed and the row count of every table. Either file gets "!" in its name when its step found
// a problem. Both files are written in Windows-1250. Runs on any thread; it tells its progress
// through the progress function.
class TSystemCheck {
public:
    // A step starts (status empty) or ends with its status text, good or bad.
    using Progress = std::function<void(TSysCheckStep step, const QString &status, bool good, bool running)>;
    using DriveSpace = std::function<TDriveSpace(QChar letter)>;

    explicit TSystemCheck(TOracleSession *session);

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    // How the free and total space of a drive is found; by default from the drive's folder.
    void setDriveSpace(DriveSpace driveSpace) { driveSpace_ = std::move(driveSpace); }
    // The folders searched for SHRANI.HST; by default those of the drives C and D.
    void setBackupRoots(const QStringList &roots) { backupRoots_ = roots; }
    // Asks a running report to stop after the table it counts.
    void requestStop() { stop_ = true; }

    // The backup step: the newest SHRANI.HST, copied under the report header to the SH name
    // (upper-cased) + "!" when the step failed + ".txt". Throws win::FileError when a file
    // cannot be read or written.
    TBackupStepResult backupStep(const QString &shName, const QString &header);
    // The report, written under the header to the SI name + "!" when something needs attention +
    // ".txt". Throws EOracleError or win::FileError when a step cannot run or the file cannot be
    // written; returns with the file empty when asked to stop. Something needs attention when a
    // drive that holds data files has less than 50 MB free or a foreign key is disabled.
    TSysReportResult report(const QString &siName, const QString &header);
    // Both names are given and none of the files the two steps may write (with or without "!")
    // is the other's, as Windows compares names.
    static bool namesUsable(const QString &shName, const QString &siName);

    // Every SHRANI.HST under the folders (without following links), newest first.
    static QList<TBackupHistory> findBackupHistories(const QStringList &roots);
    // The free and total megabytes of the file system of a drive's folder, or of its nearest
    // existing parent.
    static TDriveSpace driveSpaceOf(QChar letter);
    // A whole number with "." between thousands.
    static QString thousands(qint64 n);
    // The drives of the data files ("  C  D"): the first letter of every file name whose first
    // two characters differ from the previous one's, then the Oracle home's drive when not yet
    // listed.
    static QString driveList(const QStringList &fileNames, const QString &oracleHome);
    // The rows counted, largest first, equal counts in the order they came.
    struct TableCount {
        QString name;
        qint64 count = -1; // -1: the table could not be counted
    };
    static QList<TableCount> byCountDescending(QList<TableCount> counts);

private:
    void tellStep(TSysCheckStep step, const QString &status, bool good, bool running) const;
    QString parameter(const QString &name) const;
    QStringList column(const QString &sql) const;
    void oracleSection(QStringList &out, QString &drives);
    void diskSection(QStringList &out, const QString &drives);
    void tablespaceSection(QStringList &out);
    void constraintSection(QStringList &out);
    void scriptSection(QStringList &out);
    void countSection(QStringList &out);

    TOracleSession *session_;
    Progress progress_;
    DriveSpace driveSpace_;
    QStringList backupRoots_;
    std::atomic<bool> stop_{false};
    bool problem_ = false;
};

// A section heading: the title, a line break and a line of 74 "_".
QString sysCheckHeading(const QString &title);
