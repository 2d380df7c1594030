/*
 * Keeps the recently used files in memory and mirrors them to an INI section. The read method
 * fills the list from numbered keys, parsing each value into name, folder and stamp. Entering or
 * removing a file changes the list in memory, then sorts it and rewrites the whole section, so the
 * key numbers follow the order of use. Nothing is read on construction, so an entry made before
 * the first read replaces the stored list with just what is in memory.
 */
#include "devtools/editplHist.h"

#include "platform/win/IniFile.h"
#include "platform/win/WinPath.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("EDITPL");

QString keyOf(int number)
{
    return QStringLiteral("HFILE%1").arg(number);
}

// The most recent first; among equal stamps the earlier in the list first.
void sortByStamp(QList<Tdatoteke> &entries)
{
    // Plain text comparison gives time order because the stamp has fixed width and runs from year
    // down to second.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Tdatoteke &a, const Tdatoteke &b) { return a.datumUra > b.datumUra; });
}

} // namespace

TEditPLHistory::TEditPLHistory(QString iniPath)
    : path_(iniPath.isEmpty() ? win::joinPath(win::windowsFolder(), QStringLiteral("PL_SQL.INI")) : std::move(iniPath))
{
}

void TEditPLHistory::read()
{
    entries_.clear();
    const win::IniFile ini(path_);
    for (int n = 1; n <= kMaxEntries; ++n) {
        // "X" is the default returned for a missing key, so the first gap in the numbering ends
        // the list.
        const QString value = ini.readString(kSection, keyOf(n), QStringLiteral("X"));
        if (value == u"X")
            break;
        entries_ << parse(value);
    }
    sortByStamp(entries_);
}

Tdatoteke TEditPLHistory::parse(const QString &value)
{
    Tdatoteke entry;
    const qsizetype slash = value.indexOf(u'/');
    if (slash < 0) {
        entry.ime = value;
        return entry;
    }
    // For "a.sql/C:/work/STAMP" the name is "a.sql", the rest "C:/work/STAMP", and its last slash
    // splits off "STAMP", leaving the folder "C:/work".
    entry.ime = value.left(slash);
    // The stamp follows the last "/": a folder may hold "/" itself.
    const QString rest = value.mid(slash + 1);
    const qsizetype last = rest.lastIndexOf(u'/');
    if (last < 0) {
        entry.dir = rest;
        return entry;
    }
    entry.dir = rest.left(last);
    entry.datumUra = rest.mid(last + 1);
    return entry;
}

QString TEditPLHistory::stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

QString TEditPLHistory::listLine(const Tdatoteke &entry)
{
    // Four characters are cut whatever they are: "test.sql" gives "TEST"; a name shorter than four
    // gives an empty one instead of an invalid length.
    return entry.ime.toUpper().chopped(qMin<qsizetype>(4, entry.ime.size())) + QString(9, u' ') + entry.dir;
}

void TEditPLHistory::enter(const QString &ime, const QString &dir, const QDateTime &now)
{
    const QString datumUra = stamp(now);
    // Name and folder are compared case-sensitively.
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Tdatoteke &e) { return e.ime == ime && e.dir == dir; });
    if (same != entries_.end()) {
        same->datumUra = datumUra;
    } else if (entries_.size() >= kMaxEntries) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Tdatoteke &a, const Tdatoteke &b) { return a.datumUra < b.datumUra; });
        *oldest = {ime, dir, datumUra};
    } else {
        entries_ << Tdatoteke{ime, dir, datumUra};
    }
    sortAndWrite();
}

void TEditPLHistory::remove(int i)
{
    if (i < 0 || i >= entries_.size())
        return;
    entries_.removeAt(i);
    sortAndWrite();
}

void TEditPLHistory::sortAndWrite()
{
    sortByStamp(entries_);
    win::IniFile ini(path_);
    ini.writeAll([&] {
        // Erasing first drops leftover keys: after a removal from four entries, HFILE4 would
        // otherwise survive and be read again.
        ini.eraseSection(kSection);
        for (int n = 0; n < entries_.size(); ++n)
            ini.writeString(kSection, keyOf(n + 1),
                            entries_[n].ime + u'/' + entries_[n].dir + u'/' + entries_[n].datumUra);
    });
}
