#include "WinPath.h"

#include "FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace win {

namespace {

bool startsWithDrive(const QString &path)
{
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter()
           && path.at(0).unicode() < 0x80;
}

// The entry of folder whose name equals name ignoring case, or an empty string.
QString matchEntry(const QString &folder, const QString &name)
{
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// Walks the components and replaces each one that does not exist by the entry that
// matches it ignoring case. Once a component matches nothing, the rest stays as written.
QString resolveCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(u'/');
    const QStringList parts = path.split(u'/');
    QString current = absolute ? QStringLiteral("/") : QString();
    bool resolving = true;
    for (qsizetype i = absolute ? 1 : 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        const QString folder = current.isEmpty() ? QStringLiteral(".") : current;
        if (resolving && !part.isEmpty() && part != u"." && part != u"..") {
            if (!QFileInfo::exists(joinPath(folder, part))) {
                const QString match = matchEntry(folder, part);
                if (match.isEmpty())
                    resolving = false;
                else
                    part = match;
            }
        }
        if (current.isEmpty() || current.endsWith(u'/'))
            current += part;
        else
            current += u'/' + part;
    }
    return current;
}

} // namespace

QString driveFolder(QChar letter)
{
    return QDir::homePath() + QStringLiteral("/tavrelo/") + letter.toLower();
}

QString localPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (startsWithDrive(p)) {
        QString rest = p.mid(2);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        const QString root = driveFolder(p.at(0));
        p = rest.isEmpty() ? root : root + u'/' + rest;
    }
    return resolveCase(p);
}

void ensureParentFolder(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create folder %1 for file %2").arg(folder, filePath));
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString windowsFolder()
{
    return QDir::homePath() + QStringLiteral("/.config/tavrelo");
}

QString folderWithSeparator(const QString &folder)
{
    return folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + u'\\';
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

} // namespace win
