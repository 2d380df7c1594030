// PL_SQL.INI, the PL/SQL editor's list of recent files: the entries of any file, written as
// the editor writes them and read again, are the same entries, save after save; a value
// written reads back to the entry it was written from.
#include "FuzzSupport.h"
#include "devtools/editplHist.h"
#include "platform/win/FileError.h"

namespace {

bool sameEntries(const QList<Tdatoteke> &a, const QList<Tdatoteke> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].ime != b[i].ime || a[i].dir != b[i].dir || a[i].datumUra != b[i].datumUra)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("PL_SQL.INI"), fuzz::bytesOf(data, size));
    try {
        TEditPLHistory history(path);
        history.read();
        if (history.entries().size() > TEditPLHistory::kMaxEntries)
            __builtin_trap();
        // a file used again gets a stamp the list compares as the newest, and is written
        const QList<Tdatoteke> before = history.entries();
        if (before.isEmpty())
            return 0;
        const Tdatoteke first = before.first();
        history.enter(first.ime, first.dir, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
        for (int save = 0; save < 2; ++save) {
            TEditPLHistory back(path);
            back.read();
            if (!sameEntries(back.entries(), history.entries()))
                __builtin_trap();
            back.remove(int(back.entries().size()) - 1);
            history = back;
        }
    } catch (const win::FileError &) {
        // not a text file
    }
    return 0;
}
