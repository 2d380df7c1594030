// Command lines as the batch mode splits them: every line of the input into its word and
// parameters, and the parameters taken one by one.
#include "FuzzSupport.h"
#include "shell/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::textOf(data, size);
    for (const QString &line : text.split(u'\n')) {
        (void)splitCommandLine(line);
        QString rest = line;
        QString parameter;
        // each step takes text from the front, or leaves rest as it was and stops
        for (int steps = 0; steps <= line.size() && vzemiEnParameter(rest, parameter); ++steps) {
            if (rest.size() > line.size())
                __builtin_trap();
        }
    }
    return 0;
}
