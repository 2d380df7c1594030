// Refresh files (".RFS") of the table-refresh window: the blocks of any file, read as the
// window reads it; each block runs at a "#" line of the file, in file order.
#include "FuzzSupport.h"
#include "admin/RefreshWork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> text = fuzz::ansiFileText(QStringLiteral("tables.RFS"), data, size);
    if (!text)
        return 0;
    const QStringList lines = win::splitLines(*text);
    int previous = 0;
    for (const TRefreshFileBlock &block : readRefreshFile(lines)) {
        if (block.line <= previous || block.line > lines.size() || !lines[block.line - 1].startsWith(u'#'))
            __builtin_trap();
        previous = block.line;
    }
    return 0;
}
