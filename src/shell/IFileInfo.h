#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

// The version information of a program file. On this platform only the running program
// carries one: the project's version compiled in. Every other file has none and answers
// "No file info." for each text.
class TIFileInfo {
public:
    explicit TIFileInfo(const QString &AFileName);
    // A file with the given version texts (keys "CompanyName", "FileVersion", ...); an
    // empty map stands for a file without version information.
    TIFileInfo(const QString &AFileName, const QMap<QString, QString> &strings);

    QString aiCompanyName() const { return FsCompanyName; }
    QString aiFileDescription() const { return FsFileDescription; }
    QString aiFileVersion() const { return FsFileVersion; }
    QString aiInternalName() const { return FsInternalName; }
    QString aiLegalCopyright() const { return FsLegalCopyright; }
    QString aiLegalTrademarks() const { return FsLegalTrademarks; }
    QString aiOriginalFilename() const { return FsOriginalFilename; }
    QString aiProductName() const { return FsProductName; }
    QString aiProductVersion() const { return FsProductVersion; }
    QString aiComments() const { return FsComments; }

    // Parts 0 and 1 of the file version ("6.01"), part 2 and part 3.
    QString aiVersion() const;
    QString aiRelease() const;
    QString aiBuild() const;
    QDateTime aiFileDate() const;
    QString aiFileDateString() const;
    QString aiFileTimeString() const;

    // The version texts of the running program.
    static QMap<QString, QString> programVersionInfo();

private:
    void fill(const QMap<QString, QString> &strings);
    QString part(int index) const;

    QString FsFileName;
    QString FsCompanyName;
    QString FsFileDescription;
    QString FsFileVersion;
    QString FsInternalName;
    QString FsLegalCopyright;
    QString FsLegalTrademarks;
    QString FsOriginalFilename;
    QString FsProductName;
    QString FsProductVersion;
    QString FsComments;
};

// The program's short date format (Qt notation), which follows the session's date format
// once the main form has set it.
QString shortDateFormat();
void setShortDateFormat(const QString &qtFormat);
// Oracle's date format ("DD.MM.YYYY HH24:MI:SS") in Qt notation ("dd.MM.yyyy HH:mm:ss").
QString oracleToQtDateFormat(const QString &oracleFormat);
