#include "TextFile.h"
#include "TextLines.h"

#include "FileError.h"
#include "WinPath.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace win {

namespace {

QByteArray readAnyFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    return bytes;
}

QByteArray textBytes(const QString &path, QByteArray bytes)
{
    if (bytes.contains('\0'))
        throw FileError(QStringLiteral("File %1 is not a text file").arg(path));
    return bytes;
}

QByteArray readFileBytes(const QString &path)
{
    return textBytes(path, readAnyFileBytes(path));
}

// UTF-16 little-endian text: behind its byte-order mark, or an even count of bytes with NUL
// bytes, all of them in odd places (the high bytes of Latin letters).
bool isUtf16Text(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return true;
    if (bytes.size() % 2 != 0 || !bytes.contains('\0'))
        return false;
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        if (bytes[i] == '\0')
            return false;
    return true;
}

QString decodeAnsi(const QByteArray &bytes, TextEncoding *used)
{
    if (startsWithByteOrderMark(bytes) && isValidUtf8(bytes)) {
        *used = TextEncoding::Utf8Bom;
        return fromUtf8WithoutMark(bytes);
    }
    *used = TextEncoding::Cp1250;
    return fromCp1250(withoutByteOrderMark(bytes));
}

} // namespace

TextFileContent readTextFile(const QString &path)
{
    TextFileContent content;
    content.text = decodeText(readFileBytes(path), &content.encoding);
    return content;
}

QString readTextOrUtf16File(const QString &path)
{
    const QByteArray bytes = readAnyFileBytes(path);
    if (isUtf16Text(bytes))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    return decodeText(textBytes(path, bytes));
}

void writeUtf16File(const QString &path, const QString &text)
{
    writeFileBytes(path, QStringEncoder(QStringEncoder::Utf16LE).encode(text));
}

QString readCp1250File(const QString &path)
{
    return fromCp1250(readFileBytes(path));
}

TextFileContent readAnsiFile(const QString &path)
{
    TextFileContent content;
    content.text = decodeAnsi(readFileBytes(path), &content.encoding);
    return content;
}

void writeAnsiFile(const QString &path, const QString &text, TextEncoding readEncoding)
{
    if (readEncoding == TextEncoding::Cp1250) {
        const QByteArray bytes = toCp1250(text);
        TextEncoding used{};
        if (decodeAnsi(bytes, &used) == text) {
            writeFileBytes(path, bytes);
            return;
        }
    }
    writeTextFile(path, text, TextEncoding::Utf8Bom);
}

void rewriteTextFile(const QString &path, const QString &text, TextEncoding readEncoding)
{
    if (readEncoding == TextEncoding::Cp1250) {
        const QByteArray bytes = toCp1250(text);
        if (decodeText(bytes) == text) {
            writeFileBytes(path, bytes);
            return;
        }
    }
    writeTextFile(path, text, TextEncoding::Utf8);
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    ensureParentFolder(path);
    QSaveFile file(path);
    // Unbuffered, so that a write the system cuts short (a full disk, a size limit) is seen
    // here and the old file stays.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit())
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

void writeTextFile(const QString &path, const QString &text, TextEncoding encoding)
{
    writeFileBytes(path, encodeText(text, encoding));
}

bool forEachLine(QStringView text, const std::function<bool(QStringView)> &take)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        if (!take(text.mid(start, i - start)))
            return false;
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    return start >= n || take(text.mid(start));
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    forEachLine(text, [&lines](QStringView line) {
        lines.append(line.toString());
        return true;
    });
    return lines;
}

} // namespace win
