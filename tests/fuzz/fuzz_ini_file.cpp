// INI files: the input as a file, every section and key read, a value written and the file
// read again.
#include "FuzzSupport.h"
#include "platform/win/FileError.h"
#include "platform/win/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("settings.ini"), fuzz::bytesOf(data, size));
    try {
        win::IniFile ini(path);
        const QStringList sections = ini.sections();
        for (const QString &section : sections) {
            for (const QString &key : ini.keys(section)) {
                bool valid = false;
                (void)ini.readInteger(section, key, 0, &valid);
                (void)ini.readBool(section, key, false);
                if (!ini.valueExists(section, key))
                    __builtin_trap();
            }
            (void)ini.sectionValues(section);
        }
        ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"));
        if (win::IniFile(path).readString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != u"value")
            __builtin_trap();
        for (const QString &section : sections)
            if (!win::IniFile(path).sectionExists(section))
                __builtin_trap();
    } catch (const win::FileError &) {
        // not a text file
    }
    return 0;
}
