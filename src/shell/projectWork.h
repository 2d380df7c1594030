#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TOracleSession;

// One member of a project: a row of TAVR_UTIL.TAVR_PL.
struct TProjectMember {
    QString project;
    QString type;
    int position = 0;
    QString name;
    QString fileDir;
    QString description;
    QString commentLong;
};

// A folder alias of the project "DIRECTORY": its name ("#" + name, upper case) and its folder
// (upper case, "#DRIVE" already resolved).
struct TProjectAlias {
    QString name;
    QString folder;
};

// What a compile of every member of a project left: the files that failed, each followed by
// a carriage return, and the file error that ended the loop, if one did.
struct TCompileAllResult {
    QString failures;
    QString fileError;
    int failed = 0;
};

// The projects of the tool schema: named lists of PL/SQL source files kept in TAVR_UTIL.TAVR_PL,
// their folders stored through the aliases of the project "DIRECTORY" so that a project
// survives a move of its source tree. Reads and writes on the given session.
class TProjectWork {
public:
    // Members with an absolute position of 100 or more take no part in compiles and scripts.
    static constexpr int kPositionLimit = 100;
    // The position of the alias rows of the project "DIRECTORY".
    static constexpr int kAliasPosition = -1000;
    // Compile-all ends after this many members failed.
    static constexpr int kMaxFailures = 6;
    static inline const QString kDirectory = QStringLiteral("DIRECTORY");

    explicit TProjectWork(TOracleSession *session) : session_(session) {}

    // The names of every project, in order.
    QStringList projectNames() const;
    // The members of a project of one type ("ALL": every type) whose name is like the pattern,
    // by position and name: the rows of the project window's list.
    QList<TProjectMember> members(const QString &project, const QString &type, const QString &namePattern) const;

    // Reads the aliases of the project "DIRECTORY" into the alias table.
    void readAliases();
    const QList<TProjectAlias> &dirBuf() const { return dirBuf_; }
    int dirStevec() const { return static_cast<int>(dirBuf_.size()); }
    // Builds the alias table from the rows of "DIRECTORY" (name, folder).
    void setAliases(const QList<QPair<QString, QString>> &rows);

    // The folder upper-cased; a folder that starts with "#" becomes the folder of the alias of
    // that name (the upper-cased text when no alias has that name).
    QString pretvoriDirektorij(const QString &dirName) const;
    // The position of the last "\" in the text, -1 when there is none.
    static int desnaPozicija(const QString &niz);
    // The name of the alias whose folder is exactly this one (ignoring case and the kind of
    // separator); empty when none is.
    QString aliasNameOf(const QString &folder) const;
    // The alias name of a folder when a pair has that folder, else the folder upper-cased.
    QString aliasOf(const QString &folder) const;
    // The member's file as the system writes it: folder with the alias resolved, "\", name, ".SQL".
    QString activeFileOf(const QString &fileDir, const QString &name) const;
    // That file on this machine, found by the path rules (case-insensitive components).
    QString localFileOf(const QString &fileDir, const QString &name) const;
    // Members that take part in compile-all and script creation.
    static bool takesPart(int position) { return position > -kPositionLimit && position < kPositionLimit; }

    // The member row for one chosen file: its folder (by its alias when one has it), its name
    // without the last 4 characters, "desc", the type, position 1.
    TProjectMember memberForFile(const QString &project, const QString &type, const QString &filePath) const;

    // Runs each member's whole file as one statement on the session, committing after each, and
    // calls failed(file) for a statement that fails (also one created with compilation errors).
    // Ends after kMaxFailures failures or at the first file that cannot be read.
    TCompileAllResult compileAll(const QList<TProjectMember> &list,
                                 const std::function<void(const QString &file)> &failed) const;

    // The file's text, upper-cased, holds the search text (an empty search text finds nothing).
    // Throws win::FileError when the file cannot be read.
    static bool fileContains(const QString &localFile, const QString &searchText);

private:
    TOracleSession *session_;
    QList<TProjectAlias> dirBuf_;
};
