#include "MemoFile.h"

#include "Cp1250.h"
#include "DbfError.h"
#include "FileIo.h"

#include <cerrno>
#include <cstring>

namespace xbase {

namespace {

constexpr qint64 kHeaderSize = 512;
constexpr quint32 kDbtBlock = 512;
// New memos reach the file in pieces of about this size.
constexpr qint64 kFlushBytes = 1 << 20;
// What the window reads while memos are read in the order of the file, and otherwise.
constexpr qint64 kReadAhead = 1 << 18;
constexpr qint64 kRandomRead = 1 << 14;

} // namespace

void MemoFile::create(const QString &path, int blockSize)
{
    QByteArray header(kHeaderSize, '\0');
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    const quint32 first = quint32((kHeaderSize + blockSize - 1) / blockSize);
    io::putBe32(h, first);
    io::putBe16(h + 6, quint16(blockSize));
    io::replaceFile(path, header);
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
        nextFree_ = flushedNext_ = io::getBe32(h);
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

void MemoFile::requireFpt() const
{
    if (kind_ == Kind::Dbt)
        throw DbfError(QStringLiteral("Memo file %1 is a dBase III memo file, which can only be read").arg(path_));
}

// Reading.

QByteArrayView MemoFile::view(quint32 block, qint64 recNo)
{
    if (block == 0)
        return {};
    if (kind_ == Kind::Dbt) {
        const qint64 offset = qint64(block) * blockSize_;
        if (offset >= size_ || offset < kHeaderSize)
            fail(QStringLiteral("record %1 points to block %2, beyond the end of the file").arg(recNo).arg(block));
        return dbtMemo(offset);
    }
    Fault fault = Fault::None;
    const QByteArrayView memo = stored(block, fault);
    if (fault == Fault::Beyond)
        fail(QStringLiteral("record %1 points to block %2, beyond the end of the file").arg(recNo).arg(block));
    if (fault == Fault::RunsPast)
        fail(QStringLiteral("the memo of record %1 at block %2 runs past the end of the file").arg(recNo).arg(block));
    return memo;
}

// The FPT memo at the block: from the memos not yet written or from the window, which is
// moved when the memo lies outside it. Sets `fault` when the block does not hold a memo.
QByteArrayView MemoFile::stored(quint32 block, Fault &fault)
{
    const qint64 offset = qint64(block) * blockSize_;
    const bool pending = !pending_.isEmpty() && offset >= pendingFrom();
    const qint64 end = pending ? pendingFrom() + pending_.size() : size_;
    if (block < headerBlocks() || offset + 8 > end) {
        fault = Fault::Beyond;
        return {};
    }
    const bool inWindow = offset >= windowFrom_ && offset + 8 <= windowFrom_ + window_.size();
    if (!pending && !inWindow && !fillWindow(offset, 8)) {
        fault = Fault::Beyond;
        return {};
    }
    const char *at = pending ? pending_.constData() + (offset - pendingFrom()) : window_.constData() + (offset - windowFrom_);
    const qint64 length = io::getBe32(reinterpret_cast<const unsigned char *>(at) + 4);
    if (offset + 8 + length > end) {
        fault = Fault::RunsPast;
        return {};
    }
    if (!pending && offset + 8 + length > windowFrom_ + window_.size()) {
        if (!fillWindow(offset, 8 + length)) {
            fault = Fault::RunsPast;
            return {};
        }
        at = window_.constData();
    }
    return QByteArrayView(at + 8, length);
}

// Reads the file from the offset into the window: ahead while memos are read in the order
// of the file, little otherwise, and always at least `atLeast` bytes. False when the file
// holds fewer.
bool MemoFile::fillWindow(qint64 offset, qint64 atLeast)
{
    const bool forward = !window_.isEmpty() && offset >= windowFrom_
                         && offset <= windowFrom_ + window_.size() + kReadAhead;
    const qint64 size = std::min(std::max(atLeast, forward ? kReadAhead : kRandomRead), size_ - offset);
    if (size < atLeast)
        return false;
    window_.resize(0); // keeps the memory, copies nothing
    window_.resize(size);
    windowFrom_ = offset;
    const qint64 got = io::readAt(fd_, path_, window_.data(), size, offset);
    window_.resize(got);
    return got >= atLeast;
}

QByteArrayView MemoFile::dbtMemo(qint64 offset)
{
    scratch_.resize(0);
    char buf[kDbtBlock];
    for (qint64 at = offset; at < size_; at += kDbtBlock) {
        const qint64 n = io::readAt(fd_, path_, buf, kDbtBlock, at);
        const void *end = std::memchr(buf, '\x1A', size_t(n));
        if (end) {
            scratch_.append(buf, static_cast<const char *>(end) - buf);
            break;
        }
        scratch_.append(buf, n);
    }
    return scratch_;
}

// Writing.

quint32 MemoFile::write(QByteArrayView bytes, quint32 oldBlock)
{
    return store(bytes.size(), oldBlock, [&bytes](char *to) { std::memcpy(to, bytes.data(), size_t(bytes.size())); });
}

quint32 MemoFile::writeText(QStringView text, quint32 oldBlock)
{
    return store(text.size(), oldBlock, [&text](char *to) { cp1250::encode(text.utf16(), text.size(), to); });
}

// Stores a memo of `size` bytes that `fill` writes: in place of the old memo when it fits
// its blocks, otherwise at the end among the memos not yet written.
template<typename Fill>
quint32 MemoFile::store(qsizetype size, quint32 oldBlock, Fill fill)
{
    requireFpt();
    if (size == 0)
        return 0;
    const qint64 bytes = (8 + size + blockSize_ - 1) / blockSize_ * blockSize_;
    // The memo fills whole blocks, so the file always ends on a block boundary.
    const auto put = [&](char *to) {
        auto *h = reinterpret_cast<unsigned char *>(to);
        io::putBe32(h, 1); // a text memo
        io::putBe32(h + 4, quint32(size));
        fill(to + 8);
        std::memset(to + 8 + size, 0, size_t(bytes - 8 - size));
    };
    if (oldBlock != 0) {
        Fault fault = Fault::None;
        const QByteArrayView old = stored(oldBlock, fault);
        const qint64 offset = qint64(oldBlock) * blockSize_;
        if (fault == Fault::None && (8 + old.size() + blockSize_ - 1) / blockSize_ * blockSize_ >= bytes) {
            if (!pending_.isEmpty() && offset >= pendingFrom()) {
                put(pending_.data() + (offset - pendingFrom()));
            } else {
                scratch_.resize(bytes);
                put(scratch_.data());
                io::writeAt(fd_, path_, scratch_.constData(), bytes, offset);
                wrote(offset, scratch_.constData(), bytes);
            }
            return oldBlock;
        }
    }
    if (!pending_.isEmpty() && pending_.size() + bytes > kFlushBytes)
        flush();
    if (qint64(nextFree_) + bytes / blockSize_ > 0xFFFFFFFFLL)
        throw DbfError(QStringLiteral("Memo file %1 cannot hold more memos").arg(path_));
    if (pending_.capacity() < kFlushBytes)
        pending_.reserve(kFlushBytes);
    const qsizetype at = pending_.size();
    pending_.resize(at + bytes);
    put(pending_.data() + at);
    const quint32 block = nextFree_;
    nextFree_ += quint32(bytes / blockSize_);
    return block;
}

// Keeps the window equal to the file after a write.
void MemoFile::wrote(qint64 offset, const char *data, qint64 size)
{
    size_ = std::max(size_, offset + size);
    const qint64 from = std::max(offset, windowFrom_), to = std::min(offset + size, windowFrom_ + window_.size());
    if (from < to)
        std::memcpy(window_.data() + (from - windowFrom_), data + (from - offset), size_t(to - from));
}

void MemoFile::flush()
{
    if (!pending_.isEmpty()) {
        io::writeAt(fd_, path_, pending_.constData(), pending_.size(), pendingFrom());
        wrote(pendingFrom(), pending_.constData(), pending_.size());
        pending_.resize(0);
    }
    if (flushedNext_ != nextFree_) {
        flushedNext_ = nextFree_;
        writeHeader();
    }
}

void MemoFile::zap()
{
    requireFpt();
    io::truncateTo(fd_, path_, kHeaderSize);
    size_ = kHeaderSize;
    pending_.resize(0);
    window_.resize(0);
    nextFree_ = flushedNext_ = headerBlocks();
    writeHeader();
}

void MemoFile::writeHeader()
{
    unsigned char h[4];
    io::putBe32(h, flushedNext_);
    io::writeAt(fd_, path_, reinterpret_cast<char *>(h), 4, 0);
}

} // namespace xbase
