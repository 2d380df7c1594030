#include "MemoFile.h"

#include "DbfError.h"
#include "FileIo.h"

#include <QSaveFile>
#include <cerrno>
#include <vector>

namespace xbase {

namespace {

constexpr qint64 kHeaderSize = 512;
constexpr quint32 kDbtBlock = 512;

} // namespace

void MemoFile::create(const QString &path, int blockSize)
{
    QByteArray header(kHeaderSize, '\0');
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    const quint32 first = quint32((kHeaderSize + blockSize - 1) / blockSize);
    io::putBe32(h, first);
    io::putBe16(h + 6, quint16(blockSize));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() || !file.commit())
        throw win::FileError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

MemoFile::MemoFile(const QString &path, Kind kind, bool writable) : path_(path), kind_(kind)
{
    fd_ = io::openFile(path, writable);
    if (fd_ < 0) {
        if (errno == ENOENT)
            throw DbfError(QStringLiteral("Memo file %1 does not exist").arg(path));
        throw win::FileError(QStringLiteral("Cannot open memo file %1: %2").arg(path, io::lastError()));
    }
    try {
        size_ = io::fileSize(fd_, path);
        if (kind_ == Kind::Dbt) {
            blockSize_ = kDbtBlock;
            return;
        }
        unsigned char h[8];
        if (size_ < kHeaderSize || io::readAt(fd_, path, reinterpret_cast<char *>(h), 8, 0) != 8)
            fail(QStringLiteral("its header is incomplete"));
        nextFree_ = io::getBe32(h);
        blockSize_ = io::getBe16(h + 6);
        if (blockSize_ == 0)
            fail(QStringLiteral("its header gives a block size of 0"));
        if (nextFree_ < headerBlocks())
            fail(QStringLiteral("its header gives the next free block %1 inside the header").arg(nextFree_));
    } catch (...) {
        io::closeFile(fd_);
        throw;
    }
}

MemoFile::~MemoFile()
{
    io::closeFile(fd_);
}

void MemoFile::fail(const QString &what) const
{
    throw DbfError(QStringLiteral("Memo file %1 is damaged: %2").arg(path_, what));
}

QByteArray MemoFile::read(quint32 block, qint64 recNo) const
{
    if (block == 0)
        return {};
    const qint64 offset = qint64(block) * blockSize_;
    if (kind_ == Kind::Dbt) {
        if (block * qint64(blockSize_) >= size_ || offset < kHeaderSize)
            fail(QStringLiteral("record %1 points to block %2, beyond the end of the file").arg(recNo).arg(block));
        QByteArray out;
        char buf[kDbtBlock];
        for (qint64 at = offset; at < size_; at += kDbtBlock) {
            const qint64 n = io::readAt(fd_, path_, buf, kDbtBlock, at);
            for (qint64 i = 0; i < n; ++i)
                if (buf[i] == '\x1A')
                    return out.append(buf, i);
            out.append(buf, n);
        }
        return out;
    }
    if (block < headerBlocks() || offset + 8 > size_)
        fail(QStringLiteral("record %1 points to block %2, beyond the end of the file").arg(recNo).arg(block));
    unsigned char h[8];
    io::readAt(fd_, path_, reinterpret_cast<char *>(h), 8, offset);
    const quint32 length = io::getBe32(h + 4);
    if (offset + 8 + qint64(length) > size_)
        fail(QStringLiteral("the memo of record %1 at block %2 runs past the end of the file").arg(recNo).arg(block));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    io::readAt(fd_, path_, out.data(), length, offset + 8);
    return out;
}

quint32 MemoFile::write(const QByteArray &bytes, quint32 oldBlock)
{
    if (kind_ == Kind::Dbt)
        throw DbfError(QStringLiteral("Memo file %1 is a dBase III memo file, which can only be read").arg(path_));
    if (bytes.isEmpty())
        return 0;
    const qint64 need = (8 + bytes.size() + blockSize_ - 1) / blockSize_;
    quint32 block = 0;
    if (oldBlock >= headerBlocks() && qint64(oldBlock) * blockSize_ + 8 <= size_) {
        unsigned char h[8];
        io::readAt(fd_, path_, reinterpret_cast<char *>(h), 8, qint64(oldBlock) * blockSize_);
        const qint64 had = (8 + qint64(io::getBe32(h + 4)) + blockSize_ - 1) / blockSize_;
        if (had >= need)
            block = oldBlock;
    }
    const bool atEnd = block == 0;
    if (atEnd)
        block = nextFree_;
    // The memo fills whole blocks, so the file always ends on a block boundary.
    std::vector<char> data(size_t(need * blockSize_), '\0');
    auto *h = reinterpret_cast<unsigned char *>(data.data());
    io::putBe32(h, 1);
    io::putBe32(h + 4, quint32(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data.begin() + 8);
    const qint64 offset = qint64(block) * blockSize_;
    io::writeAt(fd_, path_, data.data(), qint64(data.size()), offset);
    size_ = std::max(size_, offset + qint64(data.size()));
    if (atEnd) {
        nextFree_ = block + quint32(need);
        writeHeader();
    }
    return block;
}

void MemoFile::zap()
{
    if (kind_ == Kind::Dbt)
        throw DbfError(QStringLiteral("Memo file %1 is a dBase III memo file, which can only be read").arg(path_));
    io::truncateTo(fd_, path_, kHeaderSize);
    size_ = kHeaderSize;
    nextFree_ = headerBlocks();
    writeHeader();
}

void MemoFile::writeHeader()
{
    unsigned char h[4];
    io::putBe32(h, nextFree_);
    io::writeAt(fd_, path_, reinterpret_cast<char *>(h), 4, 0);
}

} // namespace xbase
