#include "FileIo.h"

#include "platform/win/FileError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase::io {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

int openFile(const QString &path, bool writable, bool create)
{
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

qint64 fileSize(int fd, const QString &path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw win::FileError(QStringLiteral("Cannot read file %1: %2").arg(path, lastError()));
    return st.st_size;
}

qint64 readAt(int fd, const QString &path, char *buffer, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw win::FileError(QStringLiteral("Cannot read file %1: %2").arg(path, lastError()));
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void writeAt(int fd, const QString &path, const char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw win::FileError(QStringLiteral("Cannot write file %1: %2").arg(path, lastError()));
        }
        done += n;
    }
}

void truncateTo(int fd, const QString &path, qint64 size)
{
    if (::ftruncate(fd, off_t(size)) != 0)
        throw win::FileError(QStringLiteral("Cannot write file %1: %2").arg(path, lastError()));
}

void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".%1~").arg(::getpid());
    const QByteArray name = QFile::encodeName(temporary);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw win::FileError(QStringLiteral("Cannot write file %1: %2").arg(path, lastError()));
    try {
        writeAt(fd, path, bytes.constData(), bytes.size(), 0);
        if (::close(fd) != 0) {
            fd = -1;
            throw win::FileError(QStringLiteral("Cannot write file %1: %2").arg(path, lastError()));
        }
        fd = -1;
        if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
            throw win::FileError(QStringLiteral("Cannot write file %1: %2").arg(path, lastError()));
    } catch (...) {
        closeFile(fd);
        ::unlink(name.constData());
        throw;
    }
}

} // namespace xbase::io
