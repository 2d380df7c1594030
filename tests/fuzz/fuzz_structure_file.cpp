// Structure files of the table-refresh program (".str" and ".mst"): the parser on any text,
// every column taken as existing; and the file as the structure editor loads and saves it
// parses the same again.
#include "FuzzSupport.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "refresh_tool/StructureFile.h"

#include <optional>
#include <stdexcept>

namespace {

bool sameStructure(const TRfsStructure &a, const TRfsStructure &b)
{
    if (a.table != b.table || a.autoColumn != b.autoColumn || a.autoStatement != b.autoStatement ||
        a.keys.size() != b.keys.size() || a.columns.size() != b.columns.size())
        return false;
    for (qsizetype i = 0; i < a.keys.size(); ++i)
        if (a.keys[i].name != b.keys[i].name || a.keys[i].type != b.keys[i].type)
            return false;
    for (qsizetype i = 0; i < a.columns.size(); ++i) {
        const tipKolone &x = a.columns[i];
        const tipKolone &y = b.columns[i];
        if (x.name != y.name || x.update != y.update || x.type != y.type || x.width != y.width ||
            x.decimals != y.decimals || x.position != y.position || x.masterColumn != y.masterColumn ||
            x.masterTable != y.masterTable)
            return false;
    }
    return true;
}

// The structure, or none when the parser refused the text.
std::optional<TRfsStructure> parse(const TRfsContext &ctx, const QStringList &lines)
{
    TRfsStructure s;
    try {
        if (ParseStructureLines(ctx, lines, s, [](const QString &, const QString &) { return true; }) < 0)
            __builtin_trap(); // every column exists
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static TRfsContext ctx;
    const QStringList lines = win::splitLines(win::fromCp1250(fuzz::bytesOf(data, size)));
    const std::optional<TRfsStructure> first = parse(ctx, lines);
    if (first) {
        int position = 1;
        for (const tipKolone &c : first->columns) {
            if (c.width < 0 || c.position != position || c.name.isEmpty())
                __builtin_trap();
            position += c.width;
        }
    }
    // the editor's save: the lines joined with CR LF, in Windows-1250
    const QString saved = win::fromCp1250(win::toCp1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    const std::optional<TRfsStructure> again = parse(ctx, win::splitLines(saved));
    if (first.has_value() != again.has_value() || (first && !sameStructure(*first, *again)))
        __builtin_trap();
    return 0;
}
