/*
 * Reads projects and their members from TAVR_UTIL.TAVR_PL, turns a member's stored folder and name
 * into a file path, and runs or searches those files. The path methods share the alias table
 * dirBuf_, which readAliases fills from the database by way of setAliases; until then a folder
 * that starts with "#" comes back only upper-cased. Paths go two ways: memberForFile swaps a
 * chosen file's folder for an alias, and activeFileOf swaps the alias back for its folder.
 * compileAll finds each file it runs through localFileOf.
 */
#include "shell/projectWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"

#include <QFileInfo>

namespace {

const QString kDrive = QStringLiteral("#DRIVE");

// A folder as compared with an alias's: upper case, "/" for "\", no final separator.
QString comparableFolder(const QString &folder)
{
    QString f = folder.toUpper().replace(u'\\', u'/');
    // The size test keeps the root "/" from shrinking to an empty text. "C:\Src\" and "c:/src"
    // both end as "C:/SRC".
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}

} // namespace

QStringList TProjectWork::projectNames() const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select project from tavr_util.tavr_pl group by project order by project  "));
    q.execute();
    QStringList names;
    for (; !q.eof(); q.next())
        names.append(q.field(0));
    return names;
}

QList<TProjectMember> TProjectWork::members(const QString &project, const QString &type,
                                            const QString &namePattern) const
{
    TOracleQuery q(session_);
    // Oracle ignores the case of bind names, so the one variable TIP serves both places. Rows
    // without a name pass whatever the pattern is, and an empty pattern, which Oracle takes as
    // null, leaves only those.
    q.addSqlLine(QStringLiteral("select proj.*,proj.rowid from TAVR_UTIL.TAVR_PL  PROJ where PROJECT=:PROJECT and "
                                "(:tip ='ALL'  or TYPE=:TIP) and (name is null   or name like :name) order by "
                                "position,name"));
    q.declareVariable(QStringLiteral("PROJECT"), otString);
    q.declareVariable(QStringLiteral("TIP"), otString);
    q.declareVariable(QStringLiteral("NAME"), otString);
    q.setVariable(QStringLiteral("PROJECT"), project);
    q.setVariable(QStringLiteral("TIP"), type);
    q.setVariable(QStringLiteral("NAME"), namePattern);
    q.execute();
    QList<TProjectMember> list;
    for (; !q.eof(); q.next()) {
        TProjectMember m;
        m.project = q.field(QStringLiteral("PROJECT"));
        m.type = q.field(QStringLiteral("TYPE"));
        m.position = static_cast<int>(q.fieldAsInteger(QStringLiteral("POSITION")));
        m.name = q.field(QStringLiteral("NAME"));
        m.fileDir = q.field(QStringLiteral("FILE_DIR"));
        m.description = q.field(QStringLiteral("DESCRIPTION"));
        m.commentLong = q.field(QStringLiteral("COMMENT_LONG"));
        list.append(m);
    }
    return list;
}

void TProjectWork::readAliases()
{
    TOracleQuery q(session_);
    // The literals repeat kAliasPosition and kDirectory and must change with them. At -1000 the
    // alias rows also fall outside takesPart, so compileAll skips them.
    q.setSql(QStringLiteral("select * from tavr_util.tavr_pl where position=-1000 and project='DIRECTORY'"));
    q.execute();
    QList<QPair<QString, QString>> rows;
    for (; !q.eof(); q.next())
        rows.append({q.field(QStringLiteral("NAME")), q.field(QStringLiteral("FILE_DIR"))});
    setAliases(rows);
}

void TProjectWork::setAliases(const QList<QPair<QString, QString>> &rows)
{
    dirBuf_.clear();
    QString drive;
    for (const auto &[name, folder] : rows) {
        if (name.toUpper() == kDrive)
            drive = folder.toUpper();
        else
            dirBuf_.append({name.toUpper(), folder.toUpper()});
    }
    // A second pass, because the "#DRIVE" row may come after rows that use it. With "#SRC" =
    // "#DRIVE\APP" and "#DRIVE" = "D:", "#SRC" ends as "D:\APP". The "#DRIVE" row itself gets no
    // entry in the table.
    for (TProjectAlias &alias : dirBuf_)
        if (alias.folder.startsWith(kDrive))
            alias.folder = drive + alias.folder.mid(kDrive.size());
}

QString TProjectWork::pretvoriDirektorij(const QString &dirName) const
{
    const QString upper = dirName.toUpper();
    if (!upper.startsWith(u'#'))
        return upper;
    // The whole text must equal an alias name: "#SRC" is resolved, "#SRC\SUB" is not. The first
    // entry wins when a name occurs twice.
    for (const TProjectAlias &alias : dirBuf_)
        if (alias.name == upper)
            return alias.folder;
    return upper;
}

int TProjectWork::desnaPozicija(const QString &niz)
{
    return static_cast<int>(niz.lastIndexOf(u'\\'));
}

QString TProjectWork::aliasNameOf(const QString &folder) const
{
    const QString wanted = comparableFolder(folder);
    for (const TProjectAlias &alias : dirBuf_)
        if (comparableFolder(alias.folder) == wanted)
            return alias.name;
    return {};
}

QString TProjectWork::aliasOf(const QString &folder) const
{
    const QString name = aliasNameOf(folder);
    return name.isEmpty() ? folder.toUpper() : name;
}

QString TProjectWork::activeFileOf(const QString &fileDir, const QString &name) const
{
    return win::folderWithSeparator(pretvoriDirektorij(fileDir)) + name + QStringLiteral(".SQL");
}

QString TProjectWork::localFileOf(const QString &fileDir, const QString &name) const
{
    return win::localPath(activeFileOf(fileDir, name));
}

TProjectMember TProjectWork::memberForFile(const QString &project, const QString &type, const QString &filePath) const
{
    const QFileInfo info(filePath);
    TProjectMember m;
    m.project = project;
    m.type = type;
    m.position = 1;
    m.fileDir = aliasOf(info.absolutePath());
    // "pkg.sql" gives "pkg". chopped needs a count within the text's length, hence the minimum: a
    // name of three characters gives an empty text.
    m.name = info.fileName().chopped(qMin<qsizetype>(4, info.fileName().size()));
    m.description = QStringLiteral("desc");
    return m;
}

TCompileAllResult TProjectWork::compileAll(const QList<TProjectMember> &list,
                                           const std::function<void(const QString &file)> &failed) const
{
    TCompileAllResult result;
    for (const TProjectMember &m : list) {
        // Tested before each member, so the sixth failure is still recorded and reported before
        // the loop ends.
        if (result.failed >= kMaxFailures)
            break;
        if (!takesPart(m.position))
            continue;
        const QString file = localFileOf(m.fileDir, m.name);
        QString text;
        try {
            text = win::readTextFile(file).text;
        } catch (const win::FileError &e) {
            // An unreadable file ends the run, while a failing statement lets it go on. Members
            // already run stay committed.
            result.fileError = e.message();
            break;
        }
        TOracleQuery q(session_);
        q.setSql(text);
        try {
            q.execute();
        } catch (const EOracleError &) {
            ++result.failed;
            // The result lists the path as the project stores it; the callback gets the path found
            // on this machine.
            result.failures += activeFileOf(m.fileDir, m.name) + u'\r';
            if (failed)
                failed(file);
        }
        session_->commit();
    }
    return result;
}

bool TProjectWork::fileContains(const QString &localFile, const QString &searchText)
{
    // Only the file's text is upper-cased here, so the caller must pass the search text in upper
    // case. The file is read first, so an unreadable one throws even when the search text is
    // empty.
    const QString text = win::readTextFile(localFile).text;
    return !searchText.isEmpty() && text.toUpper().contains(searchText);
}
