#pragma once
// What the fuzz targets share: the input as a file in a folder of the process's own, and the
// input as text.
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString textOf(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(bytesOf(data, size));
}

// A folder removed when the process ends.
inline const QTemporaryDir &folder()
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavr-fuzz-XXXXXX"));
    return dir;
}

// Writes the bytes to a file of that name in the folder; its path.
inline QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = folder().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// The input as a file of that name read as the programs read their own files (readAnsiFile),
// or none when it is no text file.
inline std::optional<QString> ansiFileText(const QString &name, const uint8_t *data, size_t size)
{
    try {
        return win::readAnsiFile(writeFile(name, bytesOf(data, size))).text;
    } catch (const win::FileError &) {
        return std::nullopt;
    }
}

// The text written into a file of that name as the programs write their own files
// (writeAnsiFile) and read again.
inline QString savedAndRead(const QString &name, const QString &text)
{
    const QString path = folder().filePath(name);
    win::writeAnsiFile(path, text);
    return win::readAnsiFile(path).text;
}

// A core application for the code that needs one (settings, text codecs).
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tavr_fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace fuzz
