#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// A recently edited file of the PL/SQL editor.
struct Tdatoteke {
    QString ime;      // the file name without folder
    QString dir;      // the folder
    QString datumUra; // the last use, "yyyy.MM.dd hh:mm:ss", so that stamps compare as text
};

// The list of recently edited files, kept in PL_SQL.INI (section EDITPL, keys HFILE1 to
// HFILE25, each "ime/dir/datumUra"), the most recently used first.
class TEditPLHistory {
public:
    static constexpr int kMaxEntries = 25;

    // The file in the per-user Windows folder, unless another is named.
    explicit TEditPLHistory(QString iniPath = {});

    // Reads the entries (keys from HFILE1 on until one is missing) and sorts them.
    void read();
    const QList<Tdatoteke> &entries() const { return entries_; }
    // Enters a file used now: an entry of the same name and folder gets the new stamp; else
    // the least recently used of 25 entries is replaced, or the entry is added. Sorted and
    // written.
    void enter(const QString &ime, const QString &dir, const QDateTime &now = QDateTime::currentDateTime());
    // Removes entry i (from 0); sorted and written.
    void remove(int i);
    // The line of the history list: the name upper-cased without its extension, nine blanks,
    // the folder.
    static QString listLine(const Tdatoteke &entry);
    // A value read back: the name up to the first "/", the stamp after the last "/", the
    // folder what lies between; what is written reads back the same.
    static Tdatoteke parse(const QString &value);
    static QString stamp(const QDateTime &time);

private:
    void sortAndWrite();
    QString path_;
    QList<Tdatoteke> entries_;
};
