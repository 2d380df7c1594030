#pragma once

#include <QHash>
#include <QList>
#include <QString>

class TOracleSession;

// One database object of the version check: type, name, version (6 characters, 6 blanks
// when no marker was found), flag ("O" found only in the database so far, "B" also named
// by the version file) and the data dictionary's TIMESTAMP text.
struct TVerObject {
    QString type;
    QString name;
    QString version;
    QString flag;
    QString timestamp;
};

// One line of a version file: type # name # version # time stamp #.
struct TVerFileLine {
    QString type;
    QString name;
    QString version;
    QString timestamp;
};

// One reported row: type, name, the file's side and the database's side.
struct TVerRow {
    QString type;
    QString name;
    QString expected;
    QString actual;
};

// The work of the version check: reads the objects of one owner with the version markers
// of their source from the server, compares them with a version file, lists them and
// writes a new version file. The object table has no fixed limit.
class TVersionCheck {
public:
    explicit TVersionCheck(TOracleSession *session) : session_(session) {}

    static QString defaultTypes();
    // The type list to use: "ALL" or an empty list stands for the default one.
    static QString effectiveTypes(const QString &types);
    // A type is in the list when type + "," occurs in list + ",".
    static bool typeListed(const QString &types, const QString &type);
    // The version of a marker line: the 6 characters from the "V" of the first "'V", or
    // the line's first 6 characters when it holds no "'V".
    static QString markerVersion(const QString &line);
    // The version of a trigger body holding "TAVR_VERSION": looked for in the 50
    // characters from its first "TAVR_VERSION".
    static QString triggerVersion(const QString &body);
    static bool blankVersion(const QString &version) { return version.trimmed().isEmpty(); }

    // Reads a version file (a Windows or Linux path). Throws win::FileError when it
    // cannot be read.
    static QList<TVerFileLine> readVersionFile(const QString &fileName);

    // Rebuilds the object table from the server: objects of a listed type, then their
    // markers (the last marker line of a source decides), then the markers of triggers.
    void readDatabase(const QString &owner, const QString &types);
    const QList<TVerObject> &objects() const { return objects_; }

    // Compares the object table with the file's lines; marks the objects the file names.
    // notExist is the language's text for an object the file does not name.
    QList<TVerRow> compare(const QList<TVerFileLine> &lines, const QString &types, bool compareTimestamp,
                           const QString &notExist);
    // The objects of a listed type with their versions; the type only on the first row of
    // each type.
    QList<TVerRow> versionList(const QString &types) const;
    // Writes one line per object of the table. Throws win::FileError when it cannot.
    void writeVersionFile(const QString &fileName) const;

private:
    TVerObject *find(const QString &type, const QString &name);

    TOracleSession *session_;
    QList<TVerObject> objects_;
    QHash<QString, int> index_; // type + '\n' + name -> first object
};
