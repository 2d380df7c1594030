// Schema structure files (".sfg") and difference files (".dfr") of the structure comparison:
// a structure text saved and loaded again is the same text and compares the same, the
// comparison keeps its limit, and a difference file reads back as it was written.
#include "FuzzSupport.h"
#include "devtools/cmpstruWork.h"

namespace {

bool sameDifferences(const TStruComparison &a, const TStruComparison &b)
{
    if (a.end != b.end || a.differences.size() != b.differences.size())
        return false;
    for (qsizetype i = 0; i < a.differences.size(); ++i)
        if (a.differences[i].tip != b.differences[i].tip || a.differences[i].ime != b.differences[i].ime ||
            a.differences[i].napaka != b.differences[i].napaka)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> read = fuzz::ansiFileText(QStringLiteral("source.sfg"), data, size);
    if (!read)
        return 0;
    const QString &text = *read;
    qsizetype half = text.size() / 2;
    if (half < text.size() && text.at(half).isLowSurrogate())
        ++half; // not inside a character
    const QString source = text.left(half);
    const QString dest = text.mid(half);
    const TStruComparison first = TStructureCompare().compare(source, dest);
    if (first.differences.size() > TStructureCompare::kMaxDifferences)
        __builtin_trap();
    if (fuzz::savedAndRead(QStringLiteral("saved.sfg"), source) != source)
        __builtin_trap();
    if (!sameDifferences(first, TStructureCompare().compare(source, dest)))
        __builtin_trap();
    const QString differences =
        TStructureCompare::differenceLines(win::splitLines(source).mid(0, 3), first.differences).join(QStringLiteral("\r\n"));
    if (fuzz::savedAndRead(QStringLiteral("saved.dfr"), differences) != differences)
        __builtin_trap();
    return 0;
}
