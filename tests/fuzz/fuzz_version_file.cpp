// Version files: the input as a file read into its lines, and each line's version marker.
#include "FuzzSupport.h"
#include "platform/win/FileError.h"
#include "shell/checkVerWork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("objects.VER"), fuzz::bytesOf(data, size));
    try {
        for (const TVerFileLine &line : TVersionCheck::readVersionFile(path)) {
            (void)TVersionCheck::markerVersion(line.version);
            (void)TVersionCheck::triggerVersion(line.name);
        }
    } catch (const win::FileError &) {
        // not a text file
    }
    const QString text = fuzz::textOf(data, size);
    (void)TVersionCheck::markerVersion(text);
    (void)TVersionCheck::triggerVersion(text);
    (void)TVersionCheck::typeListed(TVersionCheck::effectiveTypes(text), QStringLiteral("PACKAGE"));
    return 0;
}
