// The script loader's directives: the input's lines loaded as a script with a session that
// has no server, so that #DECLARE, variable references and #IF ranges are evaluated up to the
// first row that would be stored (its insert then fails, as on a lost connection).
#include "FuzzSupport.h"
#include "platform/ora/OracleSession.h"
#include "shell/MainSettings.h"
#include "shell/ScriptLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static TOracleSession session;
    static const MainSettings settings;
    const QStringList lines = fuzz::textOf(data, size).split(u'\n');
    ScriptLoader loader(session, settings);
    if (!loader.load(lines, QStringLiteral("FUZZ")) && loader.stored() != 0)
        __builtin_trap();
    if (loader.variableNames().size() != loader.variableValues().size())
        __builtin_trap();
    (void)trimControl(fuzz::textOf(data, size));
    return 0;
}
