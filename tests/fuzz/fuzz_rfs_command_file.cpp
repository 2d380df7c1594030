// Command files of the table-refresh program: every line as the dispatcher takes it (comments,
// tags, the command word and its arguments), and the item lists of REFRESH and PREPARE.
#include "FuzzSupport.h"
#include "refresh_tool/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::textOf(data, size);
    const QStringList lines = text.split(u'\n');
    const QString tagList = lines.value(0).left(20);
    for (const QString &line : lines) {
        const TRfsCommand c = commandOfLine(line, tagList);
        // every part comes from the line
        if (c.word.size() > line.size() + 8 || c.arg1.size() > line.size() || c.arg2.size() > line.size() ||
            c.arg3.size() > line.size())
            __builtin_trap();
        for (const QString &item : refreshItems(c.arg1))
            if (item.isEmpty() || item != item.trimmed() || item.contains(u','))
                __builtin_trap();
        for (const TPrepareItem &item : prepareItems(c.arg1))
            if (item.filter.contains(u'"') || item.name.contains(u'"') || item.name != item.name.trimmed())
                __builtin_trap();
    }
    return 0;
}
