// The log viewers' parser: the entries of any log text, newest first; every whole line of the
// text is an entry line, a line of an entry's description, or a line before the first entry.
#include "FuzzSupport.h"
#include "admin/TavrLogWork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::textOf(data, size);
    const QList<TTavrLogEntry> entries = TTavrLogWork::parse(text, QStringLiteral("05"), QStringLiteral("2010"));
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    qsizetype entryLines = 0;
    qsizetype beforeFirst = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("##"))) {
            ++entryLines;
            if (beforeFirst < 0)
                beforeFirst = i;
        }
    }
    if (entries.size() != entryLines)
        __builtin_trap();
    qsizetype described = 0;
    for (const TTavrLogEntry &e : entries) {
        if (!e.date.startsWith(u' ') || !e.user.startsWith(QStringLiteral("  ")) || !e.action.startsWith(QStringLiteral("  ")))
            __builtin_trap();
        described += e.description.count(QStringLiteral("\r\n"));
    }
    if (entryLines > 0 && described != lines.size() - entryLines - beforeFirst)
        __builtin_trap();
    (void)TTavrLogWork::kinds(text);
    return 0;
}
