// Command files: the input as the file named by "@name", read into the lines to run, and
// each line split as the batch mode splits it.
#include "FuzzSupport.h"
#include "platform/win/FileError.h"
#include "shell/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("commands.txt"), fuzz::bytesOf(data, size));
    try {
        const QStringList lines = buildCommandList({u'@' + path});
        for (const QString &line : lines)
            (void)splitCommandLine(line);
    } catch (const win::FileError &) {
        // a file that cannot be read is told to the user
    }
    return 0;
}
