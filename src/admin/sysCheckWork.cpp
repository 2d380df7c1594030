/*
 * Searches drives for the newest backup history, queries the Oracle dictionary and the drives'
 * space, and turns the findings into two text files. backupStep comes first, because it clears
 * stop_; report then runs its sections in a fixed order, since oracleSection fills the drive list
 * that diskSection needs. The sections append lines to one list in memory, and two of them can set
 * problem_, which decides the file name, so the list is saved at the very end. A stop asked for
 * from another thread is seen between two table counts, and report then writes nothing.
 */
#include "admin/sysCheckWork.h"

#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {

const qint64 kMegabyte = 1048576;
// Free megabytes below which a drive holding data files counts as full: 49 does, 50 does not.
const qint64 kFullDriveMb = 50;
const QString kTab = QStringLiteral("\t");

// A section ends with three empty lines.
void endSection(QStringList &out)
{
    out << QString() << QString() << QString();
}

// Names both output files, so that namesUsable compares exactly what backupStep and report will
// write: "SH1" gives SH1.txt, or SH1!.txt when marked.
QString textFileName(const QString &name, bool marked)
{
    return win::localPath(name + (marked ? QStringLiteral("!") : QString()) + QStringLiteral(".txt"));
}

// Both files are read as the product's other result files are: Windows-1250.
void save(const QString &path, const QStringList &lines)
{
    // No line break follows the last line. An entry of the list may itself hold a break, as the
    // headings do.
    win::writeTextFile(path, lines.join(QStringLiteral("\r\n")), win::TextEncoding::Cp1250);
}

// The folder of the drive, or its nearest parent that exists.
QString existingFolderOf(const QString &folder)
{
    QDir dir(folder);
    // Climbs one parent at a time. The root ends the loop even when it does not exist either, so
    // the loop cannot run forever.
    while (!dir.exists() && !dir.isRoot())
        dir = QFileInfo(dir.absolutePath()).dir();
    return dir.absolutePath();
}

// The total size of the files of a folder, without its subfolders.
qint64 filesSize(const QString &folder)
{
    qint64 total = 0;
    // Hidden files must be asked for, or their size would be missing from the sum. A folder that
    // does not exist gives an empty list and so 0.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files)
        total += f.size();
    return total;
}

} // namespace

bool TSystemCheck::namesUsable(const QString &shName, const QString &siName)
{
    if (shName.trimmed().isEmpty() || siName.trimmed().isEmpty())
        return false;
    // Whether a name gets its "!" is known only after the step has run, so all four pairs are
    // compared. SH name "A" and SI name "a!" are refused: the marked A!.txt and the plain a!.txt
    // are one file on Windows. The SH name is upper-cased here because backupStep does the same.
    for (const bool shMarked : {false, true})
        for (const bool siMarked : {false, true})
            if (textFileName(shName.toUpper(), shMarked).compare(textFileName(siName, siMarked), Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

QString sysCheckHeading(const QString &title)
{
    return title + QStringLiteral("\r\n") + QString(74, u'_');
}

TSystemCheck::TSystemCheck(TOracleSession *session) : session_(session), driveSpace_(&TSystemCheck::driveSpaceOf)
{
}

// Without a progress function the steps run silently. The function is called on the thread that
// runs the step, so a receiver that touches widgets has to hand the call over to the
// user-interface thread.
void TSystemCheck::tellStep(TSysCheckStep step, const QString &status, bool good, bool running) const
{
    if (progress_)
        progress_(step, status, good, running);
}

// ---- Backup history --------------------------------------------------------------------------

QList<TBackupHistory> TSystemCheck::findBackupHistories(const QStringList &roots)
{
    QList<TBackupHistory> found;
    for (const QString &root : roots) {
        QDirIterator it(root, {QStringLiteral("SHRANI.HST")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            if (f.fileName().compare(QStringLiteral("SHRANI.HST"), Qt::CaseInsensitive) == 0)
                found.append({f.lastModified(), f.absoluteFilePath()});
        }
    }
    // Newest first, so that backupStep can take the first entry. The sort is stable: of two files
    // with the same time, the one from the earlier root stays ahead.
    std::stable_sort(found.begin(), found.end(),
                     [](const TBackupHistory &a, const TBackupHistory &b) { return a.lastWrite > b.lastWrite; });
    return found;
}

TBackupStepResult TSystemCheck::backupStep(const QString &shName, const QString &header)
{
    // The one place where a stop is taken back. report leaves the flag alone, so a stop asked for
    // during this step still ends the report that follows.
    stop_ = false;
    tellStep(TSysCheckStep::Backup, QString(), true, true);
    const QStringList roots = backupRoots_.isEmpty()
                                  ? QStringList{win::driveFolder(u'C'), win::driveFolder(u'D')}
                                  : backupRoots_;
    const QList<TBackupHistory> histories = findBackupHistories(roots);
    QStringList buffer = win::splitLines(header);
    TBackupStepResult result;
    if (!histories.isEmpty()) {
        const QString path = histories.first().path;
        const QString text = win::readTextFile(path).text;
        buffer << win::splitLines(text);
        result.status = path;
        // The search is case-sensitive and covers the whole history, so one failed backup anywhere
        // in the file marks the step as failed, even if later ones went well.
        if (text.contains(QStringLiteral("NEUSPEŠNO"))) {
            result.status += QStringLiteral("  NAPAKE pri shranjevanjih !");
            result.failed = true;
        }
    } else {
        buffer << QStringLiteral("SHRANI.HST datoteke ni na C in D disku!");
        result.status = QStringLiteral("NI NASEL");
        result.failed = true;
    }
    // The name depends on the outcome, so the file can be named only now. A missing history still
    // produces a file, with the "!" and the line saying that none was found.
    result.file = textFileName(shName.toUpper(), result.failed);
    save(result.file, buffer);
    tellStep(TSysCheckStep::Backup, result.status, !result.failed, false);
    return result;
}

// ---- Report ----------------------------------------------------------------------------------

QString TSystemCheck::thousands(qint64 n)
{
    // The sign is set aside while the dots go in from the right. 1234567 becomes 1234.567 and then
    // 1.234.567. With the sign left in, -123456 would end as -.123.456.
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u'.');
    return n < 0 ? u'-' + digits : digits;
}

QString TSystemCheck::driveList(const QStringList &fileNames, const QString &oracleHome)
{
    QString list;
    // A start value that matches no drive, so the first file name is listed. Only neighbours are
    // compared, so the names must come sorted: C:\A, C:\B, D:\X give "  C  D", while the order C,
    // D, C would list C twice.
    QString previous = QStringLiteral("#");
    for (const QString &name : fileNames) {
        if (name.left(2) != previous.left(2) && !name.isEmpty())
            list += QStringLiteral("  ") + name.at(0);
        previous = name;
    }
    if (!oracleHome.isEmpty() && !list.contains(oracleHome.at(0)))
        list += QStringLiteral("  ") + oracleHome.at(0);
    return list;
}

TDriveSpace TSystemCheck::driveSpaceOf(QChar letter)
{
    const QStorageInfo storage(existingFolderOf(win::driveFolder(letter)));
    if (!storage.isValid() || !storage.isReady())
        return {};
    // Whole megabytes, rounded down. bytesAvailable is what the current user may still use, which
    // can be less than all the free space.
    return {storage.bytesAvailable() / kMegabyte, storage.bytesTotal() / kMegabyte};
}

QList<TSystemCheck::TableCount> TSystemCheck::byCountDescending(QList<TableCount> counts)
{
    // Tables that could not be counted hold -1 and so end up last, behind the empty ones: 5, -1, 0
    // becomes 5, 0, -1.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const TableCount &a, const TableCount &b) { return a.count > b.count; });
    return counts;
}

QString TSystemCheck::parameter(const QString &name) const
{
    try {
        TOracleQuery q(session_);
        q.setSql(QStringLiteral("select value from v$parameter where name=:name"));
        q.declareVariable(QStringLiteral("name"), otString);
        q.setVariable(QStringLiteral("name"), name);
        q.execute();
        return q.eof() ? QString() : q.field(0);
    } catch (const std::exception &) {
        // A parameter the server does not have reads as empty.
        return QString();
    }
}

// Gives the first field of each row. Unlike parameter, it lets an Oracle error through, which ends
// the whole report without a file.
QStringList TSystemCheck::column(const QString &sql) const
{
    TOracleQuery q(session_);
    q.setSql(sql);
    q.execute();
    QStringList values;
    for (; !q.eof(); q.next())
        values << q.field(0);
    return values;
}

void TSystemCheck::oracleSection(QStringList &out, QString &drives)
{
    tellStep(TSysCheckStep::Oracle, QString(), true, true);
    const QString oracleHome = qEnvironmentVariable("ORACLE_HOME").toUpper();
    const QString archiveStart = parameter(QStringLiteral("log_archive_start"));
    const QString standbyDest = parameter(QStringLiteral("standby_archive_dest"));
    // Drops the first 13 characters of the destination and puts the rest behind the Oracle home. A
    // value of 13 characters or fewer leaves the Oracle home alone.
    const QString archivePath = oracleHome + standbyDest.mid(13, 100).toUpper();
    const qint64 archiveSize =
        archiveStart.toUpper() == u"TRUE" ? filesSize(win::localPath(QStringLiteral("c:\\prenos"))) : 0;
    drives = driveList(column(QStringLiteral("select file_name from dba_data_files order by file_name")), oracleHome);
    out << sysCheckHeading(QStringLiteral("ORACLE - SPLOŠNO   "))
        << QStringLiteral("ORACLE UPORABLJA DISKE: ") + drives << QStringLiteral("ARHIVIRANJE : ") + archiveStart
        << QStringLiteral("POT ZA ARHIVIRANJE : ") + archivePath
        << QStringLiteral("ARHIVIRANJE ZASEDE : ") + thousands(archiveSize / kMegabyte) + QStringLiteral(" Mb");
    endSection(out);
    // Archiving that is off turns the label bad but leaves problem_ as it is, so it does not put
    // "!" in the file name.
    if (archiveStart == u"FALSE")
        tellStep(TSysCheckStep::Oracle, QStringLiteral("ARHIVIRANJE NI VKLOPLJENO"), false, false);
    else
        tellStep(TSysCheckStep::Oracle, QStringLiteral("VKLOPLJENO"), true, false);
}

void TSystemCheck::diskSection(QStringList &out, const QString &drives)
{
    tellStep(TSysCheckStep::Disks, QString(), true, true);
    out << sysCheckHeading(QStringLiteral("ZASEDENOST (DISKI) "));
    QString full;
    for (const QChar letter : {u'C', u'D', u'E'}) {
        const TDriveSpace space = driveSpace_(letter);
        // A low drive counts only when oracleSection listed it as used by Oracle. A drive that
        // reports 0 and 0 is below the limit too, but gets no size line.
        if (space.freeMb < kFullDriveMb && drives.contains(letter)) {
            problem_ = true;
            full += QStringLiteral("  ") + letter;
        }
        if (space.totalMb > 0)
            out << QStringLiteral("DISK ") + letter + QStringLiteral(" :  ") + QStringLiteral("  VELIKOST: ") +
                       thousands(space.totalMb) + QStringLiteral(" Mb") + QStringLiteral("    PROSTO: ") +
                       thousands(space.freeMb) + QStringLiteral(" Mb");
    }
    endSection(out);
    if (full.isEmpty())
        tellStep(TSysCheckStep::Disks, QStringLiteral("OK"), true, false);
    else
        tellStep(TSysCheckStep::Disks, QStringLiteral("ZASEDENI DISKI ") + full, false, false);
}

// Has no step of its own: it tells no progress, and its figures do not affect problem_. The sizes
// come from the server as formatted text and are written unchanged.
void TSystemCheck::tablespaceSection(QStringList &out)
{
    out << sysCheckHeading(QStringLiteral("ZASEDENOST (TABLESPACE) ) "));
    TOracleQuery q(session_);
    q.setSql(QStringLiteral(
        "select a.tablespace_name tablespace, to_char(df.bytes,'999,999.99') velikost, "
        "to_char(f.freeSpace,'999,999.99') prosto from dba_tablespaces a,(select tablespace_name,"
        "sum(bytes)/(1024*1024) freeSpace from dba_free_space group by tablespace_name) f,(select "
        "tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files group by tablespace_name) df where "
        "a.tablespace_name like 'TAVN%' and a.tablespace_name=df.tablespace_name(+) and "
        "f.tablespace_name=df.tablespace_name order by prosto"));
    q.execute();
    for (; !q.eof(); q.next())
        out << q.field(0) + QStringLiteral("    ") + kTab + q.field(1) + QStringLiteral(" velikost(M)") + kTab +
                   q.field(2) + QStringLiteral(" prosto(M)");
    endSection(out);
}

void TSystemCheck::constraintSection(QStringList &out)
{
    tellStep(TSysCheckStep::Constraints, QString(), true, true);
    out << sysCheckHeading(QStringLiteral("IZKLOPLJENI KOSTRAINTI "));
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select table_name,constraint_name,r_constraint_name from dba_constraints where owner "
                            "in ('TAVN','FAKTUR') and status='DISABLED' and constraint_type='R' order by table_name"));
    q.execute();
    bool disabled = false;
    // One row is enough to mark the report. Each line gives the table, its disabled foreign key
    // and the key that it refers to.
    for (; !q.eof(); q.next()) {
        disabled = true;
        out << q.field(0) + QStringLiteral("    ") + kTab + q.field(1) + QStringLiteral("    ") + kTab + q.field(2);
    }
    endSection(out);
    if (disabled)
        problem_ = true;
    tellStep(TSysCheckStep::Constraints, disabled ? QStringLiteral("NOK") : QStringLiteral("OK"), !disabled, false);
}

void TSystemCheck::scriptSection(QStringList &out)
{
    out << sysCheckHeading(QStringLiteral("IZVEDENE SKRIPTE "))
        << column(QStringLiteral(
               "select script_name from tavr_util.tavr_exs group by script_name order by script_name desc"));
    endSection(out);
}

void TSystemCheck::countSection(QStringList &out)
{
    tellStep(TSysCheckStep::Counts, QString(), true, true);
    out << sysCheckHeading(QStringLiteral("ŠTEVILO ZAPISOV V TABELAH"));
    TOracleQuery tables(session_);
    tables.setSql(QStringLiteral(
        "select owner,table_name from dba_tables where owner in ('TAVN','FAKTUR') order by table_name"));
    tables.execute();
    QList<TableCount> counts;
    // The flag is looked at between tables, so a count under way is finished first. The outer
    // query stays open while each table is counted by a query of its own on the same session.
    for (; !tables.eof() && !stop_; tables.next()) {
        TableCount c;
        c.name = tables.field(0) + u'.' + tables.field(1);
        tellStep(TSysCheckStep::Counts, c.name, true, true);
        try {
            TOracleQuery q(session_);
            q.setSql(QStringLiteral("select count(*) stevec from ") + qualifiedName(tables.field(0), tables.field(1)));
            q.execute();
            // Assigned last, so an error in any line before leaves the -1 that is written as
            // "NOK", and the loop goes on with the next table.
            c.count = q.fieldValue(0).toLongLong();
        } catch (const std::exception &) {
            // A table that cannot be counted is listed as such; the problem flag tells only of
            // full drives and disabled foreign keys.
        }
        counts.append(c);
    }
    for (const TableCount &c : byCountDescending(counts))
        out << c.name + QStringLiteral("     ") + kTab + kTab + kTab +
                   (c.count < 0 ? QStringLiteral("NOK") : QString::number(c.count));
    tellStep(TSysCheckStep::Counts, QStringLiteral("OK"), true, false);
}

TSysReportResult TSystemCheck::report(const QString &siName, const QString &header)
{
    problem_ = false;
    QStringList out = win::splitLines(header);
    QString drives;
    oracleSection(out, drives);
    diskSection(out, drives);
    tablespaceSection(out);
    constraintSection(out);
    scriptSection(out);
    countSection(out);
    TSysReportResult result;
    // The list may be incomplete after a stop, so it is dropped. The empty file name tells the
    // caller that nothing was written.
    if (stop_)
        return result;
    result.problem = problem_;
    result.file = textFileName(siName, problem_);
    save(result.file, out);
    return result;
}
