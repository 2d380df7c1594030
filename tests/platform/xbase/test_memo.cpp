// Memos written and read back around block boundaries, across the pieces in which new memos
// reach the file, and after commits and reopening.
#include "platform/xbase/DbfTable.h"

#include "QtPrinters.h"
#include "platform/win/CodePage.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace xbase;

namespace {

constexpr int kBlock = 64;

quint32 be32(const QByteArray &b, int at)
{
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8
           | quint32(uchar(b[at + 3]));
}

// A memo of n characters, with letters of the code page's upper half among them.
QString memoText(int n, int seed)
{
    static const QString letters = QStringLiteral("abcčdefghijklmnoprsštuvzžČŠŽ 0123456789.");
    QString s(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        s[i] = letters[(i * 7 + seed) % letters.size()];
    return s;
}

qint64 blocksOf(qsizetype bytes)
{
    return bytes == 0 ? 0 : (8 + bytes + kBlock - 1) / kBlock;
}

// The memo file's size agrees with the blocks of the memos and its header's next free block.
void expectMemoFileHolds(const QString &fpt, const QList<QString> &memos)
{
    qint64 blocks = 512 / kBlock;
    for (const QString &m : memos)
        blocks += blocksOf(m.size());
    const QByteArray bytes = readBytes(fpt);
    EXPECT_EQ(bytes.size(), blocks * kBlock);
    EXPECT_EQ(be32(bytes, 0), quint32(blocks));
}

void expectMemos(DbfTable &t, const QList<QString> &memos, bool backwards)
{
    ASSERT_EQ(t.recordCount(), memos.size());
    for (qsizetype i = 0; i < memos.size(); ++i) {
        const qsizetype r = backwards ? memos.size() - 1 - i : i;
        t.goTo(r + 1);
        ASSERT_EQ(t.text("NOTE"), memos[r]) << "record " << r + 1 << (backwards ? " read backwards" : "");
        ASSERT_EQ(t.text("ID"), QString::number(r + 1));
    }
}

} // namespace

TEST(Memo, RoundTripsAroundBlockBoundariesFlushesAndReopening)
{
    TestFolder dir;
    const QString path = dir.file("m.dbf");
    DbfTable::create(path, {{"ID", 'N', 6, 0}, {"NOTE", 'M', 10, 0}});
    // Lengths at the edges of one, two and many blocks (8 header bytes per memo), memos
    // larger than what is read or written at once, and enough of them to reach the file in
    // several pieces.
    QList<QString> memos;
    for (int n : {0, 1, 55, 56, 57, 119, 120, 121, 1000, 300000, 1500000, 0, 56})
        memos << memoText(n, int(memos.size()));
    for (int i = 0; i < 6000; ++i)
        memos << memoText(i % 500, i);
    {
        DbfTable t(path, OpenMode::Exclusive);
        for (qsizetype i = 0; i < memos.size(); ++i) {
            t.append();
            t.setInt("ID", i + 1);
            t.setText("NOTE", memos[i]);
            ASSERT_EQ(t.text("NOTE"), memos[i]);
        }
        // Before and after a commit, those still waiting and those in the file.
        expectMemos(t, memos, true);
        t.commit();
        expectMemoFileHolds(dir.file("m.fpt"), memos);
        expectMemos(t, memos, false);
    }
    expectMemoFileHolds(dir.file("m.fpt"), memos);
    DbfTable t(path, OpenMode::Shared);
    expectMemos(t, memos, false);
    expectMemos(t, memos, true);
}

TEST(Memo, ChangedMemosStayInTheirBlocksOrMoveToTheEnd)
{
    TestFolder dir;
    const QString path = dir.file("c.dbf");
    DbfTable::create(path, {{"ID", 'N', 6, 0}, {"NOTE", 'M', 10, 0}});
    QList<QString> memos;
    for (int i = 0; i < 40; ++i)
        memos << memoText(100 + i, i);
    {
        DbfTable t(path, OpenMode::Exclusive);
        for (int i = 0; i < 20; ++i) {
            t.append();
            t.setInt("ID", i + 1);
            t.setText("NOTE", memos[i]);
        }
        t.commit();
        for (int i = 20; i < 40; ++i) {
            t.append();
            t.setInt("ID", i + 1);
            t.setText("NOTE", memos[i]);
        }
        // A memo in the file and one still waiting, each shorter (same blocks) and longer
        // (new blocks at the end), then read in and out of order.
        for (int r : {5, 30}) {
            t.goTo(r);
            memos[r - 1] = memoText(10, r);
            t.setText("NOTE", memos[r - 1]);
            t.goTo(r + 1);
            memos[r] = memoText(5000, r);
            t.setText("NOTE", memos[r]);
        }
        expectMemos(t, memos, true);
    }
    const QByteArray fpt = readBytes(dir.file("c.fpt"));
    qint64 blocks = 512 / kBlock;
    for (int i = 0; i < 40; ++i)
        blocks += blocksOf(100 + i);
    blocks += 2 * blocksOf(5000);
    EXPECT_EQ(fpt.size(), blocks * kBlock);
    EXPECT_EQ(be32(fpt, 0), quint32(blocks));
    DbfTable t(path, OpenMode::Shared);
    expectMemos(t, memos, false);
}

TEST(Memo, BytesComeBackAsStoredAndTextDecodesEveryByte)
{
    TestFolder dir;
    const QString path = dir.file("b.dbf");
    DbfTable::create(path, {{"ID", 'N', 6, 0}, {"NOTE", 'M', 10, 0}});
    QByteArray all;
    for (int i = 0; i < 4 * 256 + 3; ++i)
        all.append(char((i * 101) % 256));
    {
        DbfTable t(path, OpenMode::Exclusive);
        t.append();
        t.setBytes("NOTE", all);
        t.append();
        t.setInt("NOTE", -42);
    }
    DbfTable t(path, OpenMode::Shared);
    EXPECT_EQ(t.bytes("NOTE"), all);
    EXPECT_EQ(t.text("NOTE"), win::fromCp1250(all));
    t.next();
    EXPECT_EQ(t.text("NOTE"), QStringLiteral("-42"));
}
