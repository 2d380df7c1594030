#include "CdxReader.h"

#include "platform/xbase/DbfTable.h"

#include "QtPrinters.h"
#include "support/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace xbase;

namespace {

// A table of group links: group code, activity code, a number.
QString linkTable(const TestFolder &dir, const QList<std::pair<QString, QString>> &rows)
{
    const QString path = dir.file("links.dbf");
    DbfTable::create(path, {{"CODE_061", 'C', 6, 0}, {"CODE_060", 'C', 10, 0}, {"N", 'N', 5, 0}});
    DbfTable t(path, OpenMode::Exclusive);
    for (const auto &[group, activity] : rows) {
        t.append();
        t.setText("code_061", group);
        t.setText("code_060", activity);
        t.setInt("n", t.recNo());
    }
    return path;
}

// The record numbers met walking from the current record while the condition holds.
template<typename F>
QList<qint64> walk(DbfTable &t, F holds)
{
    QList<qint64> out;
    for (; !t.eof() && holds(); t.next())
        out << t.recNo();
    return out;
}

QList<qint64> walkAll(DbfTable &t)
{
    t.first();
    return walk(t, [] { return true; });
}

} // namespace

TEST(CdxIndex, WalksInKeyOrderWithDuplicatesByRecordNumber)
{
    TestFolder dir;
    const QString path = linkTable(dir, {{"K12", "A07"}, {"B1", "X"}, {"K12", "A01"}, {"B1", "Y"}, {"Č1", "Z"}, {"A", "Q"}});
    DbfTable t(path, OpenMode::Exclusive);
    t.buildIndex(dir.file("links"), QStringLiteral("code_061"));
    EXPECT_EQ(t.recNo(), 6); // buildIndex stands on the first record in key order
    // Windows-1250 byte order: Č (0xC8) after the ASCII letters.
    EXPECT_EQ(walkAll(t), (QList<qint64>{6, 2, 4, 1, 3, 5}));

    const auto tags = readCdx(dir.file("links.cdx"));
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, QStringLiteral("LINKS"));
    EXPECT_EQ(tags[0].expression, QStringLiteral("CODE_061"));
    EXPECT_EQ(tags[0].keyLength, 6);
    std::vector<std::pair<QByteArray, quint32>> expected = {{"A     ", 6}, {"B1    ", 2}, {"B1    ", 4},
                                                            {"K12   ", 1}, {"K12   ", 3}, {"\xC8" "1    ", 5}};
    EXPECT_EQ(tags[0].entries, expected);
}

TEST(CdxIndex, SeeksExactlyAndByPrefix)
{
    TestFolder dir;
    const QString path = linkTable(dir, {{"K12", "A07"}, {"K1", "B"}, {"K12", "A01"}, {"ČŠŽ", "C"}, {"K123", "D"}});
    DbfTable t(path, OpenMode::Exclusive);
    t.buildIndex(dir.file("links.cdx"), QStringLiteral("CODE_061"));
    const struct {
        const char *key;
        SeekMode mode;
        qint64 lands; // 0: not found
    } cases[] = {
        {"K12", SeekMode::Exact, 1},    // the lowest record number among equal keys
        {"K12   ", SeekMode::Exact, 1}, // the key filled to its length
        {"K1", SeekMode::Exact, 2},
        {"K", SeekMode::Exact, 0},
        {"K", SeekMode::Prefix, 2},
        {"K12", SeekMode::Prefix, 1},
        {"K123", SeekMode::Prefix, 5},
        {"K1234", SeekMode::Prefix, 0},
        {"ČŠŽ", SeekMode::Exact, 4},
        {"K12    too long", SeekMode::Exact, 0},
        {"", SeekMode::Prefix, 2},
    };
    for (const auto &c : cases) {
        const bool found = t.seek(QString::fromUtf8(c.key), c.mode);
        EXPECT_EQ(found, c.lands != 0) << c.key;
        EXPECT_EQ(found ? t.recNo() : 0, c.lands) << c.key;
        EXPECT_EQ(t.eof(), !found) << c.key;
    }
    // After a seek the walk goes on in key order.
    ASSERT_TRUE(t.seek(QStringLiteral("K12")));
    EXPECT_EQ(walk(t, [&] { return t.text("code_061") == u"K12"; }), (QList<qint64>{1, 3}));
    EXPECT_EQ(t.recNo(), 5);
}

TEST(CdxIndex, KeyExpressions)
{
    TestFolder dir;
    const QString path = linkTable(dir, {{"K12", "A07"}, {"K1", "B01"}, {"K12", "A01"}, {"K123", "X"}});
    DbfTable t(path, OpenMode::Exclusive);

    // a+b: the fields at their full widths, so a seek fills each code to its width.
    t.buildIndex(dir.file("plus"), QStringLiteral("code_061 + CODE_060"));
    EXPECT_TRUE(t.seek(QStringLiteral("K12   A01")));
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_FALSE(t.seek(QStringLiteral("K12A01")));
    EXPECT_EQ(readCdx(dir.file("plus.cdx"))[0].expression, QStringLiteral("CODE_061+CODE_060"));

    // a,b: the codes joined without their filling blanks; "K12A01" and the prefix "K12".
    t.buildIndex(dir.file("comma"), QStringLiteral("code_061,code_060"));
    EXPECT_TRUE(t.seek(QStringLiteral("K12A01")));
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_TRUE(t.seek(QStringLiteral("K12A07")));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_FALSE(t.seek(QStringLiteral("K12   A01")));
    ASSERT_TRUE(t.seek(QStringLiteral("K12"), SeekMode::Prefix));
    // K123X, K12A01, K12A07: the unfilled key also matches the longer group code K123.
    EXPECT_EQ(walk(t, [&] { return t.text("code_061").startsWith(u"K12"); }), (QList<qint64>{4, 3, 1}));
    const auto tag = readCdx(dir.file("comma.cdx"))[0];
    EXPECT_EQ(tag.expression, QStringLiteral("PADR(RTRIM(CODE_061)+RTRIM(CODE_060),16)"));
    EXPECT_EQ(tag.entries.front(), std::make_pair(QByteArray("K123X           "), quint32(4)));

    const struct {
        const char *expression;
        const char *why;
    } bad[] = {
        {"code_999", "the table has no field code_999"},
        {"code_061+n", "field N is not a character field"},
        {"code_061+", "a field name is missing"},
    };
    for (const auto &b : bad) {
        try {
            t.buildIndex(dir.file("bad"), QString::fromLatin1(b.expression));
            ADD_FAILURE() << b.expression;
        } catch (const DbfError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot build index %1 on table %2 with the key \"%3\": %4")
                                       .arg(dir.file("bad.cdx"), path, QLatin1String(b.expression), QLatin1String(b.why)));
        }
    }
    EXPECT_FALSE(QFile::exists(dir.file("bad.cdx")));
}

TEST(CdxIndex, KeptCurrentWhileAppendingAndChanging)
{
    TestFolder dir;
    const QString path = linkTable(dir, {{"M", "1"}, {"C", "2"}});
    DbfTable t(path, OpenMode::Exclusive);
    t.buildIndex(dir.file("links"), QStringLiteral("code_061"));
    // Seek before each append, as an export does to skip what it holds already.
    for (const char *code : {"Z", "A", "M", "C", "A"}) {
        if (t.seek(QString::fromLatin1(code)) && t.text("code_060") == u"new")
            continue;
        t.append();
        t.setText("code_061", QString::fromLatin1(code));
        t.setText("code_060", QStringLiteral("new"));
    }
    EXPECT_EQ(t.recordCount(), 6); // the second "A" was found
    EXPECT_EQ(walkAll(t), (QList<qint64>{4, 2, 6, 1, 5, 3}));
    // Changing a key moves the record.
    t.goTo(3);
    t.setText("code_061", QStringLiteral("B"));
    EXPECT_EQ(walkAll(t), (QList<qint64>{4, 3, 2, 6, 1, 5}));
    t.commit();

    std::vector<quint32> onDisk;
    const auto tags = readCdx(dir.file("links.cdx"));
    for (const auto &[key, rec] : tags[0].entries)
        onDisk.push_back(rec);
    EXPECT_EQ(onDisk, (std::vector<quint32>{4, 3, 2, 6, 1, 5}));

    t.zap();
    t.first();
    EXPECT_TRUE(t.eof());
    EXPECT_FALSE(t.seek(QStringLiteral("A")));
    t.close();
    EXPECT_TRUE(readCdx(dir.file("links.cdx"))[0].entries.empty());
}

TEST(CdxIndex, LargeIndexHasAValidTree)
{
    // Enough records for interior levels and for record numbers past 16 bits.
    TestFolder dir;
    const QString path = dir.file("big.dbf");
    DbfTable::create(path, {{"KEY", 'C', 12, 0}});
    const int n = 70000;
    std::vector<std::pair<QByteArray, quint32>> expected;
    {
        DbfTable t(path, OpenMode::Exclusive);
        for (int i = 1; i <= n; ++i) {
            // Duplicates, shared prefixes and trailing blanks of every length.
            const QByteArray key = QByteArray::number((i * 7919) % 9973).rightJustified(5, '0')
                                   + QByteArray((i % 7), 'x');
            t.append();
            t.setText("key", QString::fromLatin1(key));
            expected.emplace_back(key.leftJustified(12, ' '), quint32(i));
        }
        t.buildIndex(dir.file("big"), QStringLiteral("key"));
        // More rows after the build reach the file on close.
        for (int i = n + 1; i <= n + 100; ++i) {
            t.append();
            t.setText("key", QStringLiteral("00000"));
            expected.emplace_back(QByteArray("00000       "), quint32(i));
        }
    }
    std::sort(expected.begin(), expected.end());
    const auto tags = readCdx(dir.file("big.cdx"));
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].entries, expected);
}
