/*
 * Moves settings between the INI file and the context, translates between folders as the user
 * writes them and paths on this machine, and reads the installations from the database. Folders
 * stay in the context in the user's writing and pass through win::localPath where the file system
 * is touched. LoadInstallation relies on logonUser, logonDatabase and multiInstallation being set
 * beforehand, and with several installations it also needs a usable session.
 */
#include "RfsSettings.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/FileError.h"
#include "platform/win/IniFile.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"

#include <QDir>
#include <QFileInfo>

namespace rfssettings {

namespace {

const QString kSection = QStringLiteral("RFS");

win::IniFile settingsFile()
{
    return win::IniFile(monitorini::refreshToolPath());
}

// Anything but an exact "N" counts as on, even "n" or an empty text. That is why LoadSettings
// passes "N" as the default for its switches.
bool isOn(const QString &value) { return value != u"N"; }

QString yesNo(bool on) { return on ? QStringLiteral("D") : QStringLiteral("N"); }

bool folderExists(const QString &folder) { return QFileInfo(win::localPath(folder)).isDir(); }

// Creates every level of the folder that does not exist yet; false (and told) at the first
// level that cannot be created.
bool createLevels(const QString &folder)
{
    // A level ends at each separator and at the last character: "d:\a\b" is tried as "d:\",
    // "d:\a\" and "d:\a\b". Going level by level lets the message name the exact one that failed;
    // levels created before it remain.
    for (int i = 0; i < folder.size(); ++i) {
        if (folder[i] != u'\\' && folder[i] != u'/' && i != folder.size() - 1)
            continue;
        const QString level = folder.left(i + 1);
        if (folderExists(level))
            continue;
        if (!QDir().mkpath(win::localPath(level))) {
            rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("Direktorija ") + level +
                                                 QStringLiteral(" NE MOREM KREIRATI!")),
                                   mtError, mbOK);
            return false;
        }
    }
    return true;
}

// Reads the row the query stands on, so the caller must have checked eof() first.
TRfsInstallation installationOf(const TOracleQuery &q)
{
    return {q.field(QStringLiteral("INSTANCE")), q.field(QStringLiteral("USER_TAVN")), q.field(QStringLiteral("PASS_TAVN")),
            q.field(QStringLiteral("USER_FAKTUR")), q.field(QStringLiteral("PASS_FAKTUR"))};
}

} // namespace

void LoadSettings(TRfsContext &ctx)
{
    const win::IniFile ini = settingsFile();
    ctx.logonUser = ini.readString(kSection, QStringLiteral("CURR_USER"));
    ctx.logonDatabase = ini.readString(kSection, QStringLiteral("CURR_SERVER")).toUpper();
    ctx.dataFolder = withSeparator(ini.readString(kSection, QStringLiteral("CURR_SAVE_DIR"), QStringLiteral("d:\\tavrelo\\rfs\\")));
    ctx.logFolder = withSeparator(ini.readString(kSection, QStringLiteral("CURR_DIR_LOG"), QStringLiteral("d:\\tavrelo\\")));
    ctx.replDataFolder =
        withSeparator(ini.readString(kSection, QStringLiteral("CURR_REPL_SAVE_DIR"), QStringLiteral("d:\\tavrelo\\repl\\")));
    ctx.replLogFolder =
        withSeparator(ini.readString(kSection, QStringLiteral("CURR_REPL_DIR_LOG"), QStringLiteral("d:\\tavrelo\\repl\\log\\")));
    ctx.tableOwner = ini.readString(kSection, QStringLiteral("CURR_OWNER"));
    ctx.replication = isOn(ini.readString(kSection, QStringLiteral("CURR_REPLIKACIJA"), QStringLiteral("N")));
    ctx.checkOnly = isOn(ini.readString(kSection, QStringLiteral("CURR_SAMO_PREVERJANJE"), QStringLiteral("N")));
    ctx.largeRbName = ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LARGERB"), QStringLiteral("LARGERB")).toUpper();
    ctx.passwordStore = ini.readString(QStringLiteral("MONITOR"), QStringLiteral("CURR_SHRANI"), QStringLiteral("N"));
    if (ctx.replication) {
        ctx.dataFolder = ctx.replDataFolder;
        ctx.logFolder = ctx.replLogFolder;
    }
    // The store is looked up by database and user, so both must have been read by now. With any
    // other value the context keeps the logon password it already had.
    if (ctx.passwordStore == u"ECM1")
        ctx.logonPassword = win::fromCp1250(
            rfs::TKript::vzemiGeslo(win::toCp1250(ctx.logonDatabase), win::toCp1250(ctx.logonUser)));
}

void SaveSettings(const TRfsContext &ctx)
{
    win::IniFile ini = settingsFile();
    ini.writeAll([&] {
        ini.writeString(kSection, QStringLiteral("CURR_USER"), ctx.logonUser);
        ini.writeString(kSection, QStringLiteral("CURR_SERVER"), ctx.logonDatabase);
        // The logon password itself is not written: the key gets a fixed text, and LoadSettings
        // does not read it back.
        ini.writeString(kSection, QStringLiteral("CURR_PASSWORD"), QStringLiteral("xxxxx"));
        ini.writeString(kSection, QStringLiteral("CURR_SAVE_DIR"), ctx.dataFolder);
        ini.writeString(kSection, QStringLiteral("CURR_DIR_LOG"), ctx.logFolder);
        ini.writeString(kSection, QStringLiteral("CURR_REPL_SAVE_DIR"), ctx.replDataFolder);
        ini.writeString(kSection, QStringLiteral("CURR_REPL_DIR_LOG"), ctx.replLogFolder);
        ini.writeString(kSection, QStringLiteral("CURR_OWNER"), ctx.tableOwner);
        ini.writeString(kSection, QStringLiteral("CURR_SAMO_PREVERJANJE"), yesNo(ctx.checkOnly));
        ini.writeString(kSection, QStringLiteral("CURR_REPLIKACIJA"), yesNo(ctx.replication));
    });
}

QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'\\') || folder.endsWith(u'/'))
        return folder;
    // "/srv/data" gets a slash and "d:\data" a backslash. A mixed path, or a bare name such as
    // "data", also gets a backslash.
    const bool slashesOnly = folder.contains(u'/') && !folder.contains(u'\\');
    return folder + (slashesOnly ? u'/' : u'\\');
}

namespace {

// The part of path below folder ("" for the folder itself), or a null text when path does not
// lie there; both are paths on this machine.
QString below(const QString &path, const QString &folder)
{
    // Cleaning removes trailing separators, and the slash added to the folder below makes the
    // match end at a whole level: "/srv/data2/x" does not lie below "/srv/data". The comparison
    // respects case.
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    // The empty text must not be a null one, because SettingsPath tells "the folder itself" from
    // "not below it" by isNull().
    if (p == f)
        return QStringLiteral("");
    return p.startsWith(f + u'/') ? p.mid(f.size() + 1) : QString();
}

// The drive letter and the rest of a path below one of the folders that stand for drive letters.
bool onDrive(const QString &path, QChar &letter, QString &rest)
{
    // The drive folders share one parent, found here through the folder of drive a. Below it,
    // "c/data/x" gives the letter c and the rest "data/x", while "cache/x" is refused because its
    // second character is no slash.
    const QString drives = QFileInfo(win::driveFolder(u'a')).path();
    const QString inside = below(path, drives);
    if (inside.isNull() || inside.isEmpty() || !inside.at(0).isLetter() || (inside.size() > 1 && inside.at(1) != u'/'))
        return false;
    letter = inside.at(0);
    rest = inside.mid(2);
    return true;
}

} // namespace

QString SettingsPath(const TRfsContext &ctx, const QString &path)
{
    const QString base = withSeparator(ctx.dataFolder);
    // A drive colon is enough, so a data folder written "d:/data/" also counts as the Windows form
    // and lets drive letters be used.
    const bool windowsForm = base.contains(u'\\') || (base.size() > 1 && base.at(1) == u':');
    QString head;
    QString rest = below(path, win::localPath(base));
    QChar letter;
    // The data folder is tried first, so a path inside it keeps the user's own text even when it
    // also lies on a drive folder. Otherwise the letter takes the case of the data folder's when
    // they match: with "d:\rfs\", a file on drive d begins with "d:\", and one on drive e with
    // "E:\".
    if (!rest.isNull())
        head = base;
    else if (windowsForm && onDrive(path, letter, rest))
        head = (base.at(0).toLower() == letter ? base.at(0) : letter.toUpper()) + QStringLiteral(":\\");
    else
        return path;
    return head + (windowsForm ? rest.replace(u'/', u'\\') : rest);
}

QString SettingsFolderOf(const TRfsContext &ctx, const QString &file)
{
    return withSeparator(SettingsPath(ctx, QFileInfo(file).path()));
}

bool CheckFolder(const QString &folder)
{
    // The folder is tested again after it was created, so success means that it is really there,
    // not merely that the creation reported no error.
    while (!folderExists(folder)) {
        const int answer = rfs::ShowMessageDialog(
            win::toCp1250(QStringLiteral("Direktorij ") + folder + QStringLiteral(" ne obstaja!       Generiraj ?")),
            mtWarning, mbYes | mbNo);
        // An empty folder is refused even after a Yes: createLevels has no level to create and
        // would report success, and the question would come back without end.
        if (answer != mrYes || folder.isEmpty() || !createLevels(folder))
            return false;
    }
    return true;
}

void SplitPath(const QString &path, QString &fileName, QString &folder)
{
    // Only backslashes split. "d:\rfs\a.str" gives "d:\rfs\" and "a.str"; without a backslash the
    // index is -1, so the folder becomes empty and the whole text is the file name.
    const int at = path.lastIndexOf(u'\\');
    folder = path.left(at + 1);
    fileName = path.mid(at + 1);
}

bool IsMultiInstallation(const QString &database, QStringList &lines)
{
    const QString path = win::localPath(QDir::current().filePath(QStringLiteral("vecInstalacij")));
    // A missing or unreadable file means a single installation, not an error, and leaves lines as
    // the caller passed it.
    if (!QFileInfo(path).isFile())
        return false;
    try {
        lines = win::splitLines(win::readCp1250File(path));
    } catch (const win::FileError &) {
        return false;
    }
    // The "=" belongs to the prefix so that database "TAV" does not match a line for "TAV2". The
    // first matching line decides, and later ones for the same database are not looked at.
    const QString prefix = database + u'=';
    for (const QString &line : std::as_const(lines))
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.contains(QStringLiteral("TRUE"), Qt::CaseInsensitive);
    return false;
}

void LoadInstallation(TRfsContext &ctx)
{
    // Set before the query, so that nothing of an earlier logon remains when the user has no row
    // or the query throws. Both passwords are empty in this default.
    ctx.current = {ctx.logonDatabase, QStringLiteral("TAVN"), QString(), QStringLiteral("FAKTUR"), QString()};
    if (!ctx.multiInstallation)
        return;
    TOracleQuery q(&ctx.osOracle);
    q.setSql(QStringLiteral("select * from TAVR_UTIL.TAVR_INSTALATIONS where userName=:upor"));
    q.declareVariable(QStringLiteral("upor"), otString);
    q.setVariable(QStringLiteral("upor"), ctx.logonUser);
    q.execute();
    // Further rows of the same user are ignored.
    if (!q.eof())
        ctx.current = installationOf(q);
}

void LoadInstallations(TRfsContext &ctx)
{
    // Cleared first so that a repeated call does not double the entries. If the query throws, the
    // list holds just the rows read up to then.
    ctx.installations.clear();
    TOracleQuery q(&ctx.osOracle);
    q.setSql(QStringLiteral("select * from TAVR_UTIL.TAVR_INSTALATIONS order by userIndex"));
    for (q.execute(); !q.eof(); q.next())
        ctx.installations.append(installationOf(q));
}

} // namespace rfssettings
