// Query-set files (".mdq") of the master-detail window: the levels of any file, saved as the
// window saves them and loaded again, are the same levels.
#include "FuzzSupport.h"
#include "devtools/mastDetaWork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> text = fuzz::ansiFileText(QStringLiteral("set.mdq"), data, size);
    if (!text)
        return 0;
    const QList<TLevelDefinition> levels = TMasterDetailWork::parseMdq(*text);
    if (TMasterDetailWork::parseMdq(fuzz::savedAndRead(QStringLiteral("saved.mdq"), TMasterDetailWork::mdqText(levels))) !=
        levels)
        __builtin_trap();
    return 0;
}
