// The groups' and pallets' settings of the table-refresh program (xg_grupe.str, xp_palet.str)
// and the groups 023 typed into their page: the blocks of any text, each found by its code
// in the list of all codes, each taking the activities it lists. (The page saves its text as
// it stands, in Windows-1250: fuzz_text_file checks that such a file reads back the same.)
#include "FuzzSupport.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "refresh_tool/GroupFiles.h"

namespace {

void checkSettings(const TGroupSettings &settings)
{
    for (const tipGrupaStr &block : settings.blocks) {
        const tipGrupaStr *found = settings.blockOf(block.code);
        if (!found || found->code != block.code)
            __builtin_trap();
        if (!block.code.isEmpty() && !block.code.contains(u',') && !settings.allCodes.contains(u',' + block.code + u','))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = win::splitLines(win::fromCp1250(fuzz::bytesOf(data, size)));
    const TGroupSettings groups = ParseGroupSettings(lines);
    const TGroupSettings pallets = ParsePalletSettings(lines);
    checkSettings(groups);
    checkSettings(pallets);
    const QString codes = ReadGroup023Codes(lines);
    if (!codes.isEmpty() && (!codes.startsWith(u',') || !codes.endsWith(u',')))
        __builtin_trap();
    for (const tipGrupaStr &block : groups.blocks)
        for (const QString &item : block.items)
            if (!BlockTakesActivity(block, item))
                __builtin_trap();
    return 0;
}
