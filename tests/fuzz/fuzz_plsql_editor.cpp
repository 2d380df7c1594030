// The PL/SQL editor's text handling: the editor text cut into the blocks it sends, the
// editor lines of the sent lines, the caret of an error and the closing word of a block
// word, on any text; every position found lies inside the text.
#include "FuzzSupport.h"
#include "devtools/editplWork.h"
#include "platform/win/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = win::splitLines(fuzz::textOf(data, size));
    const QList<TPlBlock> blocks = TEditPLWork::splitBlocks(lines);
    int previous = 0;
    for (const TPlBlock &block : blocks) {
        if (block.text.count(QStringLiteral("\r\n")) != block.sentLines.size() ||
            block.triggerOffset > block.sentLines.size() || block.triggerOffset < 0)
            __builtin_trap();
        for (int i = 0; i < block.sentLines.size(); ++i) {
            const int line = block.sentLines[i];
            if (line <= previous || line > lines.size() || block.editorLine(i + 1) != line)
                __builtin_trap();
            previous = line;
        }
    }
    int total = 0;
    for (const QString &line : lines)
        total += int(line.size()) + 1;
    for (int vrsta : {-1, 0, 1, 2, 1000})
        for (int kolona : {-5, 0, 1, 3, 4000}) {
            const int caret = TEditPLWork::caretPosition(lines, vrsta, kolona);
            if (caret < 0 || caret > total)
                __builtin_trap();
        }
    for (const char *word : {"IF", "OPEN", "LOOP", "FOR", "BEGIN", "("}) {
        TEditPLWork::Match match;
        if (!TEditPLWork::findClosingWord(lines, 0, QString::fromLatin1(word), match))
            continue;
        if (match.line <= 0 || match.line >= lines.size() || match.column < 0 || match.length <= 0 ||
            match.column + match.length > lines[match.line].size())
            __builtin_trap();
    }
    (void)TEditPLWork::lastnikOf(lines, QStringLiteral("TAVN"));
    return 0;
}
