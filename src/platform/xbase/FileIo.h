#pragma once

// Small helpers over POSIX file descriptors for the table, memo and index code.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace xbase::io {

// Opens the file; returns -1 and leaves errno set on failure.
int openFile(const QString &path, bool writable, bool create = false);
void closeFile(int fd);
qint64 fileSize(int fd, const QString &path);

// Reads up to `size` bytes at `offset`; returns how many were read (fewer at the end).
qint64 readAt(int fd, const QString &path, char *buffer, qint64 size, qint64 offset);
void writeAt(int fd, const QString &path, const char *data, qint64 size, qint64 offset);
void truncateTo(int fd, const QString &path, qint64 size);
// Puts a file holding the bytes in the place of the file at `path`, or creates it: written
// beside it under another name and renamed over it, so that a failure leaves the old file.
void replaceFile(const QString &path, const QByteArray &bytes);

// The system's text for errno.
QString lastError();

inline quint32 getLe32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
inline quint16 getLe16(const unsigned char *p) { return quint16(p[0] | p[1] << 8); }
inline quint64 getLe64(const unsigned char *p) { return getLe32(p) | quint64(getLe32(p + 4)) << 32; }
inline quint32 getBe32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
inline quint16 getBe16(const unsigned char *p) { return quint16(p[0] << 8 | p[1]); }
inline void putLe32(unsigned char *p, quint32 v)
{
    p[0] = uchar(v), p[1] = uchar(v >> 8), p[2] = uchar(v >> 16), p[3] = uchar(v >> 24);
}
inline void putLe16(unsigned char *p, quint16 v) { p[0] = uchar(v), p[1] = uchar(v >> 8); }
inline void putBe32(unsigned char *p, quint32 v)
{
    p[0] = uchar(v >> 24), p[1] = uchar(v >> 16), p[2] = uchar(v >> 8), p[3] = uchar(v);
}
inline void putBe16(unsigned char *p, quint16 v) { p[0] = uchar(v >> 8), p[1] = uchar(v); }

} // namespace xbase::io
