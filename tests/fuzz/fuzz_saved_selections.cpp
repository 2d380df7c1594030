// The saved selections of the table structure browser (section SELECTED of MONITOR.INI): the
// selections of any file, as many as its count says but none beyond its keys, saved and
// loaded again are the same selections.
#include "FuzzSupport.h"
#include "devtools/tabDataWork.h"
#include "platform/win/FileError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("MONITOR.INI"), fuzz::bytesOf(data, size));
    try {
        const QList<TSavedSelection> loaded = savedselections::load(path);
        if (loaded.size() > qsizetype(size))
            __builtin_trap(); // no more than the keys that exist
        savedselections::save(path, loaded);
        QList<TSavedSelection> kept;
        for (const TSavedSelection &s : loaded)
            if (!s.text().isEmpty())
                kept << s;
        const QList<TSavedSelection> again = savedselections::load(path);
        if (again.size() != kept.size())
            __builtin_trap();
        for (qsizetype i = 0; i < kept.size(); ++i)
            if (again[i].text() != kept[i].text() || again[i].columns != kept[i].columns ||
                again[i].filter != kept[i].filter)
                __builtin_trap();
    } catch (const win::FileError &) {
        // not a text file
    }
    return 0;
}
