#pragma once

#include "CodePage.h"

#include <QString>
#include <QStringList>

namespace win {

struct TextFileContent {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Reads a text file as UTF-8, falling back to Windows-1250 when the bytes are not valid
// UTF-8. Throws FileError when the file cannot be read or holds NUL bytes (not text).
TextFileContent readTextFile(const QString &path);

// Reads a text file as readTextFile does, or as UTF-16 (little-endian) when its bytes are:
// a byte-order mark, or NUL bytes all in the odd places of an even count (Latin letters' high
// bytes). Throws FileError as readTextFile does.
QString readTextOrUtf16File(const QString &path);
// Writes the text as UTF-16 little-endian without a byte-order mark. Throws FileError on failure.
void writeUtf16File(const QString &path, const QString &text);

// Reads a file in Windows-1250. Throws FileError as readTextFile does.
QString readCp1250File(const QString &path);

// Reads a file of a kind that the programs of the system write and read one another
// (settings, structure and difference files, query sets, replace files): Windows-1250, the
// system's ANSI code page, unless it begins with a UTF-8 byte-order mark and is valid
// UTF-8. Throws FileError as readTextFile does.
TextFileContent readAnsiFile(const QString &path);
// Writes such a file in Windows-1250, unless it was read as UTF-8 or those bytes would not
// read back as the text (characters the code page lacks): then as UTF-8 behind a byte-order
// mark. readAnsiFile gives the text back unchanged.
void writeAnsiFile(const QString &path, const QString &text, TextEncoding readEncoding = TextEncoding::Cp1250);

// Writes a file that readTextFile read back in the encoding it was read in, unless those
// bytes would read back as other text (Windows-1250 bytes that are valid UTF-8 too, or
// characters the code page lacks): then as UTF-8.
void rewriteTextFile(const QString &path, const QString &text, TextEncoding readEncoding);

// Replaces the file's contents atomically (a temporary file renamed over it), creating
// the parent folder when needed. Throws FileError on failure; the old file then stays.
void writeTextFile(const QString &path, const QString &text, TextEncoding encoding);
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitLines(const QString &text);

} // namespace win
