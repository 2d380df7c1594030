#pragma once

#include <QByteArray>
#include <QString>

namespace xbase {

// The memo file beside a table: FoxPro FPT (big-endian block header with the next free
// block and the block size; each memo a block holding its type and length, then the
// bytes) or, read only, dBase III DBT (512-byte blocks, a memo ends at 0x1A).
// Block 0 stands for "no memo"; an empty memo takes no block.
class MemoFile {
public:
    enum class Kind { Fpt, Dbt };

    // Writes an empty FPT file with the given block size.
    static void create(const QString &path, int blockSize = 64);

    MemoFile(const QString &path, Kind kind, bool writable);
    ~MemoFile();
    MemoFile(const MemoFile &) = delete;
    MemoFile &operator=(const MemoFile &) = delete;

    const QString &path() const { return path_; }
    Kind kind() const { return kind_; }
    int blockSize() const { return int(blockSize_); }

    // The memo stored at the block. `recNo` only serves the error message.
    QByteArray read(quint32 block, qint64 recNo) const;
    // Stores the bytes, in place of the memo at `oldBlock` when they fit its blocks,
    // otherwise in new blocks at the end; returns the block, 0 for no bytes.
    quint32 write(const QByteArray &bytes, quint32 oldBlock);
    // Removes every memo.
    void zap();

private:
    [[noreturn]] void fail(const QString &what) const;
    quint32 headerBlocks() const { return (512 + blockSize_ - 1) / blockSize_; }
    void writeHeader();

    QString path_;
    Kind kind_;
    int fd_ = -1;
    quint32 blockSize_ = 64;
    quint32 nextFree_ = 0;
    qint64 size_ = 0;
};

} // namespace xbase
