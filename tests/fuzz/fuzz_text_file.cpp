// The common text reader and the two code-page readers: whatever the bytes, a text read and
// written back as the program writes it reads back the same, also after a save that drops
// its last line (which may have been the only one that was not valid UTF-8).
#include "FuzzSupport.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"

#include <functional>

namespace {

void checkRoundTrip(const std::function<win::TextFileContent()> &read,
                    const std::function<void(const QString &, win::TextEncoding)> &write)
{
    win::TextFileContent content = read();
    for (int save = 0; save < 2; ++save) {
        QStringList lines = win::splitLines(content.text);
        if (save == 1 && !lines.isEmpty())
            lines.removeLast();
        const QString text = lines.join(QStringLiteral("\r\n"));
        write(text, content.encoding);
        content = read();
        if (content.text != text)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeFile(QStringLiteral("text.txt"), bytes);
    try {
        checkRoundTrip(
            [&] { return win::readTextFile(path); },
            [&](const QString &text, win::TextEncoding encoding) { win::rewriteTextFile(path, text, encoding); });
        fuzz::writeFile(QStringLiteral("text.txt"), bytes);
        checkRoundTrip(
            [&] { return win::readAnsiFile(path); },
            [&](const QString &text, win::TextEncoding encoding) { win::writeAnsiFile(path, text, encoding); });
        fuzz::writeFile(QStringLiteral("text.txt"), bytes);
        checkRoundTrip(
            [&] { return win::TextFileContent{win::readCp1250File(path), win::TextEncoding::Cp1250}; },
            [&](const QString &text, win::TextEncoding) { win::writeTextFile(path, text, win::TextEncoding::Cp1250); });
    } catch (const win::FileError &) {
        if (!bytes.contains('\0'))
            __builtin_trap(); // only a file with NUL bytes is no text
    }
    return 0;
}
