// Replace files (".rpl") of the replace-procedure generator: the lists of any file, saved as
// the window saves them and read again, are the same lists.
#include "FuzzSupport.h"
#include "admin/GenReplWork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> text = fuzz::ansiFileText(QStringLiteral("TAVN_T.rpl"), data, size);
    if (!text)
        return 0;
    const TReplaceLists lists = TGenReplWork::readReplaceFile(*text);
    const TReplaceLists again =
        TGenReplWork::readReplaceFile(fuzz::savedAndRead(QStringLiteral("saved.rpl"), TGenReplWork::replaceFileText(lists)));
    if (again.exclusions != lists.exclusions || again.additions != lists.additions)
        __builtin_trap();
    return 0;
}
