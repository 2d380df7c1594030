#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace xbase {

// The memo file beside a table: FoxPro FPT (big-endian block header with the next free
// block and the block size; each memo a block holding its type and length, then the
// bytes) or, read only, dBase III DBT (512-byte blocks, a memo ends at 0x1A).
// Block 0 stands for "no memo"; an empty memo takes no block.
//
// Memos are read through a window of the file that reads ahead while they are read in the
// order of the file. New memos gather in a buffer and reach the file, followed by the
// header's next free block, when the buffer is full and on flush().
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

    // The memo stored at the block, valid until the next call of this memo file. `recNo`
    // only serves the error message.
    QByteArrayView view(quint32 block, qint64 recNo);
    // Stores the bytes, in place of the memo at `oldBlock` when they fit its blocks,
    // otherwise in new blocks at the end; returns the block, 0 for no bytes.
    quint32 write(QByteArrayView bytes, quint32 oldBlock);
    // The same for a text, stored in Windows-1250.
    quint32 writeText(QStringView text, quint32 oldBlock);
    // Writes the gathered memos and the header's next free block to the file.
    void flush();
    // Removes every memo.
    void zap();

private:
    enum class Fault { None, Beyond, RunsPast };

    [[noreturn]] void fail(const QString &what) const;
    quint32 headerBlocks() const { return (512 + blockSize_ - 1) / blockSize_; }
    qint64 pendingFrom() const { return qint64(flushedNext_) * blockSize_; }
    QByteArrayView stored(quint32 block, Fault &fault);
    QByteArrayView dbtMemo(qint64 offset);
    bool fillWindow(qint64 offset, qint64 atLeast);
    void wrote(qint64 offset, const char *data, qint64 size);
    template<typename Fill>
    quint32 store(qsizetype size, quint32 oldBlock, Fill fill);
    void requireFpt() const;
    void writeHeader();

    QString path_;
    Kind kind_;
    int fd_ = -1;
    quint32 blockSize_ = 64;
    quint32 nextFree_ = 0;    // the next free block, counting the memos not yet written
    quint32 flushedNext_ = 0; // the next free block in the file's header
    qint64 size_ = 0;         // the file's size
    QByteArray pending_;      // memos from block flushedNext_ on, not yet written
    QByteArray window_;       // bytes of the file from windowFrom_ on
    qint64 windowFrom_ = 0;
    QByteArray scratch_;      // a memo rewritten in place, or a memo of a DBT file
};

} // namespace xbase
