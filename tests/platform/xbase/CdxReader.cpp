#include "CdxReader.h"

#include "support/TestFiles.h"

#include <stdexcept>

namespace {

using Entries = std::vector<std::pair<QByteArray, quint32>>;

quint32 le32(const QByteArray &f, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(f.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const QByteArray &f, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(f.constData() + at);
    return quint16(p[0] | p[1] << 8);
}
quint32 be32(const QByteArray &f, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(f.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

void check(bool ok, const std::string &what)
{
    if (!ok)
        throw std::runtime_error("CDX fault: " + what);
}

Entries readLeaf(const QByteArray &f, quint32 node, int keyLength)
{
    const int keys = le16(f, node + 2);
    const quint32 recMask = le32(f, node + 14);
    const int dupMask = uchar(f[node + 18]), trlMask = uchar(f[node + 19]);
    const int recBits = uchar(f[node + 20]), dupBits = uchar(f[node + 21]);
    const int bytes = uchar(f[node + 23]);
    check(bytes >= 3 && bytes <= 8, "packed entry size");
    check(recBits + dupBits + uchar(f[node + 22]) == 8 * bytes, "bit counts");
    Entries out;
    qint64 tail = node + 512;
    int used = 0;
    QByteArray previous;
    for (int i = 0; i < keys; ++i) {
        quint64 packed = 0;
        for (int b = 0; b < bytes; ++b)
            packed |= quint64(uchar(f[node + 24 + i * bytes + b])) << (8 * b);
        const quint32 rec = quint32(packed & recMask);
        const int dup = int(packed >> recBits) & dupMask;
        const int trl = int(packed >> (recBits + dupBits)) & trlMask;
        const int stored = keyLength - dup - trl;
        check(stored >= 0 && dup <= previous.size(), "duplicate and trailing counts");
        tail -= stored;
        used += bytes + stored;
        const QByteArray key = previous.left(dup) + f.mid(tail, stored) + QByteArray(trl, ' ');
        out.emplace_back(key, rec);
        previous = key;
    }
    check(le16(f, node + 12) == 488 - used, "free space of a leaf");
    return out;
}

Entries readNode(const QByteArray &f, quint32 node, int keyLength, bool root, std::vector<std::vector<quint32>> &levels,
                 size_t depth)
{
    check(node % 512 == 0 && node + 512 <= quint32(f.size()), "node offset");
    const int attr = le16(f, node);
    check(((attr & 1) != 0) == root, "root mark");
    if (levels.size() <= depth)
        levels.resize(depth + 1);
    levels[depth].push_back(node);
    if (attr & 2)
        return readLeaf(f, node, keyLength);
    const int keys = le16(f, node + 2);
    check(keys > 0 && keys * (keyLength + 8) <= 500, "key count of an interior node");
    Entries out;
    for (int i = 0; i < keys; ++i) {
        const qint64 at = node + 12 + qint64(i) * (keyLength + 8);
        const QByteArray key = f.mid(at, keyLength);
        const quint32 rec = be32(f, at + keyLength);
        const Entries below = readNode(f, be32(f, at + keyLength + 4), keyLength, false, levels, depth + 1);
        check(!below.empty() && below.back().first == key && below.back().second == rec,
              "an interior key is not the last key below it");
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

Entries readTree(const QByteArray &f, quint32 header, int &keyLength, QString *expression)
{
    check(header + 1024 <= quint32(f.size()), "header offset");
    keyLength = le16(f, header + 12);
    check((uchar(f[header + 14]) & 0x60) == 0x60, "compact compound options");
    check(uchar(f[header + 15]) == 1, "index signature");
    if (expression)
        *expression = QString::fromLatin1(f.mid(header + 512 + le16(f, header + 508), le16(f, header + 510) - 1));
    std::vector<std::vector<quint32>> levels;
    Entries entries = readNode(f, le32(f, header), keyLength, true, levels, 0);
    // Nodes of one level are linked left to right.
    for (const auto &level : levels)
        for (size_t i = 0; i < level.size(); ++i) {
            check(le32(f, level[i] + 4) == (i == 0 ? 0xFFFFFFFF : level[i - 1]), "left link");
            check(le32(f, level[i] + 8) == (i + 1 == level.size() ? 0xFFFFFFFF : level[i + 1]), "right link");
        }
    return entries;
}

} // namespace

std::vector<CdxTagContents> readCdx(const QString &path)
{
    const QByteArray f = readBytes(path);
    check(f.size() >= 1024 + 512 && f.size() % 512 == 0, "file size");
    check(uchar(f[14]) == 0xE0, "options of the compound header");
    int nameLength = 0;
    const Entries tags = readTree(f, 0, nameLength, nullptr);
    check(nameLength == 10, "tag name length");
    std::vector<CdxTagContents> out;
    for (const auto &[name, offset] : tags) {
        CdxTagContents tag;
        tag.name = QString::fromLatin1(name).trimmed();
        tag.entries = readTree(f, offset, tag.keyLength, &tag.expression);
        out.push_back(tag);
    }
    return out;
}
