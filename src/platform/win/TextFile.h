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

// Reads a file in Windows-1250. Throws FileError as readTextFile does.
QString readCp1250File(const QString &path);

// Replaces the file's contents atomically (a temporary file renamed over it), creating
// the parent folder when needed. Throws FileError on failure; the old file then stays.
void writeTextFile(const QString &path, const QString &text, TextEncoding encoding);
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitLines(const QString &text);

} // namespace win
