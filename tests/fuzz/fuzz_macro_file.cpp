// The macro file: the input as the file read into its lines and parsed into key and pop-up
// macros, each macro's text filled as a template.
#include "FuzzSupport.h"
#include "platform/win/FileError.h"
#include "shell/Macros.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("macros.txt"), fuzz::bytesOf(data, size));
    MacroTables tables;
    try {
        tables.currMacros = readMacroFile(path);
    } catch (const win::FileError &) {
        return 0; // not a text file
    }
    tables.parse();
    if (tables.mcKeys.size() != tables.mcUkaz() || tables.mcMacroHeader.size() != tables.nrMacros())
        __builtin_trap();
    for (QChar key : std::as_const(tables.mcKeys)) {
        bool found = false;
        const QString text = tables.keyMacro(key, &found);
        if (!found && !key.isNull()) // a "#" line without a key character has no key
            __builtin_trap();
        (void)prepareInsertTemplate(tables, true, text, QStringLiteral("clip"));
        (void)brezNL(text);
    }
    for (const QString &text : std::as_const(tables.stMacro))
        (void)prepareInsertTemplate(tables, false, text, QString());
    return 0;
}
