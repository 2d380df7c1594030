#include "CdxIndex.h"

#include "DbfError.h"
#include "FileIo.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace xbase {

namespace {

constexpr int kPage = 512;
constexpr int kHeader = 1024;
constexpr int kLeafSpace = kPage - 24;     // room for keys in an exterior node
constexpr int kInteriorSpace = kPage - 12; // room for keys in an interior node
constexpr int kMaxKey = 240;
constexpr int kTagNameLength = 10;
constexpr quint32 kNone = 0xFFFFFFFF;
constexpr unsigned char kCompactCompound = 0x20 | 0x40;
constexpr unsigned char kTagList = 0x80; // the compound header, whose keys name the tags

// Node attributes.
constexpr quint16 kRoot = 1, kLeaf = 2; // an interior node has neither

using Page = std::array<unsigned char, kPage>;

// The last key of a node, which its parent repeats.
struct NodeRef {
    quint32 offset;
    quint32 recNo;
    const char *key;
};

void writeHeader(unsigned char *h, quint32 root, int keyLength, const QByteArray &expression, unsigned char options)
{
    io::putLe32(h, root);
    io::putLe32(h + 4, 0); // no free nodes
    io::putLe16(h + 12, quint16(keyLength));
    h[14] = options;
    h[15] = 1;
    io::putLe16(h + 502, 0); // ascending
    const auto keyLen = quint16(expression.size() + 1);
    io::putLe16(h + 504, keyLen); // FOR expression: position and length (empty)
    io::putLe16(h + 506, 1);
    io::putLe16(h + 508, 0); // key expression: position and length
    io::putLe16(h + 510, keyLen);
    std::memcpy(h + 512, expression.constData(), size_t(expression.size()));
}

// Exterior nodes: each key as record number, duplicate and trailing counts packed into
// `bytes` bytes at the front, and the key's remaining bytes stored from the node's end.
class LeafWriter {
public:
    LeafWriter(int keyLength, quint32 maxRecNo) : keyLength_(keyLength)
    {
        for (int n = keyLength; n; n >>= 1)
            ++countBits_;
        bytes_ = 3;
        recBits_ = 8 * bytes_ - 2 * countBits_;
        while (recBits_ < 32 && (quint64(1) << recBits_) - 1 < maxRecNo) {
            ++bytes_;
            recBits_ += 8;
        }
    }

    // Adds the key; false when the node is full.
    bool add(Page &page, int &keys, int &used, int &tail, const char *key, const char *previous,
             quint32 recNo) const
    {
        int trail = 0;
        while (trail < keyLength_ && key[keyLength_ - 1 - trail] == ' ')
            ++trail;
        int dup = 0;
        if (previous)
            while (dup < keyLength_ - trail && key[dup] == previous[dup])
                ++dup;
        const int stored = keyLength_ - dup - trail;
        if (used + bytes_ + stored > kLeafSpace)
            return false;
        const quint64 packed = quint64(recNo) | quint64(dup) << recBits_
                               | quint64(trail) << (recBits_ + countBits_);
        unsigned char *info = page.data() + 24 + keys * bytes_;
        for (int i = 0; i < bytes_; ++i)
            info[i] = uchar(packed >> (8 * i));
        tail -= stored;
        std::memcpy(page.data() + tail, key + dup, size_t(stored));
        used += bytes_ + stored;
        ++keys;
        return true;
    }

    void finish(Page &page, quint16 attributes, int keys, int used) const
    {
        io::putLe16(page.data(), attributes);
        io::putLe16(page.data() + 2, quint16(keys));
        io::putLe16(page.data() + 12, quint16(kLeafSpace - used));
        io::putLe32(page.data() + 14, recBits_ >= 32 ? kNone : quint32((quint64(1) << recBits_) - 1));
        page[18] = uchar((1 << countBits_) - 1);
        page[19] = uchar((1 << countBits_) - 1);
        page[20] = uchar(recBits_);
        page[21] = uchar(countBits_);
        page[22] = uchar(countBits_);
        page[23] = uchar(bytes_);
    }

private:
    int keyLength_;
    int countBits_ = 0;
    int bytes_ = 3;
    int recBits_ = 0;
};

// Writes the nodes of one tag from `first`, leaves then the interior levels; returns the
// root's offset.
template<typename Next>
quint32 writeTree(std::vector<Page> &pages, quint32 first, int keyLength, quint32 maxRecNo, Next next)
{
    const LeafWriter leaf(keyLength, maxRecNo);
    std::vector<NodeRef> level;
    Page page{};
    int keys = 0, used = 0, tail = kPage;
    const char *previous = nullptr;
    quint32 lastRec = 0;
    auto close = [&] {
        const auto offset = quint32(first + pages.size() * kPage);
        leaf.finish(page, kLeaf, keys, used);
        pages.push_back(page);
        level.push_back({offset, lastRec, previous});
        page = Page{};
        keys = used = 0;
        tail = kPage;
        previous = nullptr;
    };
    quint32 recNo;
    const char *key;
    while (next(recNo, key)) {
        if (!leaf.add(page, keys, used, tail, key, previous, recNo)) {
            close();
            leaf.add(page, keys, used, tail, key, nullptr, recNo);
        }
        previous = key;
        lastRec = recNo;
    }
    close();
    auto link = [&](size_t from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            Page &p = pages[from + i];
            io::putLe32(p.data() + 4, i == 0 ? kNone : quint32(first + (from + i - 1) * kPage));
            io::putLe32(p.data() + 8, i + 1 == count ? kNone : quint32(first + (from + i + 1) * kPage));
        }
    };
    link(0, level.size());
    if (level.size() == 1) {
        io::putLe16(pages[0].data(), kRoot | kLeaf);
        return first;
    }
    const size_t perNode = size_t(kInteriorSpace / (keyLength + 8));
    while (level.size() > 1) {
        std::vector<NodeRef> upper;
        const size_t from = pages.size();
        for (size_t i = 0; i < level.size(); i += perNode) {
            Page p{};
            const size_t n = std::min(perNode, level.size() - i);
            io::putLe16(p.data() + 2, quint16(n));
            unsigned char *entry = p.data() + 12;
            for (size_t j = 0; j < n; ++j, entry += keyLength + 8) {
                const NodeRef &child = level[i + j];
                std::memcpy(entry, child.key, size_t(keyLength));
                io::putBe32(entry + keyLength, child.recNo);
                io::putBe32(entry + keyLength + 4, child.offset);
            }
            upper.push_back({quint32(first + pages.size() * kPage), level[i + n - 1].recNo, level[i + n - 1].key});
            pages.push_back(p);
        }
        link(from, upper.size());
        level = std::move(upper);
    }
    io::putLe16(pages.back().data(), kRoot);
    return level.front().offset;
}

} // namespace

bool CdxIndex::Less::operator()(quint32 a, quint32 b) const
{
    const int c = std::memcmp(index->keyOf(a), index->keyOf(b), size_t(index->keyLength_));
    return c < 0 || (c == 0 && a < b);
}

bool CdxIndex::Less::operator()(quint32 a, const Probe &p) const
{
    return std::memcmp(index->keyOf(a), p.data, size_t(p.size)) < 0;
}

bool CdxIndex::Less::operator()(const Probe &p, quint32 b) const
{
    return std::memcmp(p.data, index->keyOf(b), size_t(p.size)) < 0;
}

CdxIndex::CdxIndex(const QString &indexPath, const QString &tablePath, const QString &expression,
                   const std::vector<KeyField> &fields)
    : path_(indexPath), order_(Less{this})
{
    auto fail = [&](const QString &why) {
        throw DbfError(QStringLiteral("Cannot build index %1 on table %2 with the key \"%3\": %4")
                           .arg(indexPath, tablePath, expression, why));
    };
    const QStringList terms = expression.split(u',');
    trimmedTerms_ = terms.size() > 1;
    QStringList storedTerms;
    for (const QString &term : terms) {
        std::vector<KeyField> parts;
        QStringList names;
        for (const QString &part : term.split(u'+')) {
            const QString name = part.trimmed();
            if (name.isEmpty())
                fail(QStringLiteral("a field name is missing"));
            const auto it = std::find_if(fields.begin(), fields.end(), [&](const KeyField &f) {
                return f.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == fields.end())
                fail(QStringLiteral("the table has no field %1").arg(name));
            if (it->type != 'C')
                fail(QStringLiteral("field %1 is not a character field").arg(it->name));
            parts.push_back(*it);
            names << it->name;
            keyLength_ += it->width;
        }
        terms_.push_back(parts);
        storedTerms << (trimmedTerms_ ? QStringLiteral("RTRIM(%1)").arg(names.join(u'+')) : names.join(u'+'));
    }
    if (keyLength_ > kMaxKey)
        fail(QStringLiteral("the key is %1 characters long, more than %2").arg(keyLength_).arg(kMaxKey));
    stored_ = trimmedTerms_ ? QStringLiteral("PADR(%1,%2)").arg(storedTerms.join(u'+')).arg(keyLength_)
                            : storedTerms.join(u'+');
    tagName_ = QFileInfo(indexPath).completeBaseName().toUpper().left(kTagNameLength);
}

void CdxIndex::makeKey(const char *record, char *out) const
{
    char *p = out;
    for (const auto &term : terms_) {
        char *start = p;
        for (const KeyField &f : term) {
            std::memcpy(p, record + f.offset, size_t(f.width));
            p += f.width;
        }
        if (trimmedTerms_)
            while (p > start && p[-1] == ' ')
                --p;
    }
    std::memset(p, ' ', size_t(out + keyLength_ - p));
}

void CdxIndex::load(quint32 recNo, const char *record)
{
    Q_ASSERT(recNo == count_ + 1);
    keys_.resize(size_t(recNo) * size_t(keyLength_));
    makeKey(record, keys_.data() + size_t(count_) * size_t(keyLength_));
    count_ = recNo;
}

void CdxIndex::finishLoad()
{
    std::vector<quint32> sorted(count_);
    std::iota(sorted.begin(), sorted.end(), 1u);
    std::sort(sorted.begin(), sorted.end(), Less{this});
    order_.clear();
    for (quint32 r : sorted)
        order_.insert(order_.end(), r);
    dirty_ = true;
}

void CdxIndex::put(quint32 recNo, const char *record)
{
    if (recNo <= count_) {
        key_.resize(size_t(keyLength_));
        makeKey(record, key_.data());
        if (std::memcmp(key_.data(), keyOf(recNo), size_t(keyLength_)) == 0)
            return;
        order_.erase(recNo);
        std::memcpy(keys_.data() + size_t(recNo - 1) * size_t(keyLength_), key_.data(), size_t(keyLength_));
    } else {
        load(recNo, record);
    }
    order_.insert(recNo);
    dirty_ = true;
}

void CdxIndex::clear()
{
    order_.clear();
    keys_.clear();
    count_ = 0;
    dirty_ = true;
}

CdxIndex::Iterator CdxIndex::seek(const QByteArray &key, bool prefix) const
{
    QByteArray probe = key;
    if (probe.size() > keyLength_) {
        for (qsizetype i = keyLength_; i < probe.size(); ++i)
            if (probe[i] != ' ')
                return end();
        probe.truncate(keyLength_);
    }
    if (!prefix && probe.size() < keyLength_)
        probe.append(QByteArray(keyLength_ - probe.size(), ' '));
    const Probe p{probe.constData(), int(probe.size())};
    const auto it = order_.lower_bound(p);
    if (it == order_.end() || std::memcmp(keyOf(*it), p.data, size_t(p.size)) != 0)
        return end();
    return it;
}

void CdxIndex::write()
{
    // Layout: the compound header, the one node of the tag list, the tag's header, then the
    // tag's nodes.
    constexpr quint32 tagListRoot = kHeader;
    constexpr quint32 tagHeader = kHeader + kPage;
    constexpr quint32 firstNode = tagHeader + kHeader;

    std::vector<Page> tagList;
    QByteArray name = tagName_.toLatin1().leftJustified(kTagNameLength, ' ');
    bool tagDone = false;
    writeTree(tagList, tagListRoot, kTagNameLength, tagHeader, [&](quint32 &recNo, const char *&key) {
        if (tagDone)
            return false;
        tagDone = true;
        recNo = tagHeader;
        key = name.constData();
        return true;
    });

    std::vector<Page> nodes;
    auto it = order_.begin();
    const quint32 root = writeTree(nodes, firstNode, keyLength_, count_, [&](quint32 &recNo, const char *&key) {
        if (it == order_.end())
            return false;
        recNo = *it++;
        key = keyOf(recNo);
        return true;
    });

    QByteArray file(qsizetype(firstNode + nodes.size() * kPage), '\0');
    auto *base = reinterpret_cast<unsigned char *>(file.data());
    writeHeader(base, tagListRoot, kTagNameLength, QByteArray(), kCompactCompound | kTagList);
    std::memcpy(base + tagListRoot, tagList.front().data(), kPage);
    writeHeader(base + tagHeader, root, keyLength_, stored_.toLatin1(), kCompactCompound);
    for (size_t i = 0; i < nodes.size(); ++i)
        std::memcpy(base + firstNode + i * kPage, nodes[i].data(), kPage);

    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        throw win::FileError(QStringLiteral("Cannot write index file %1: %2").arg(path_, out.errorString()));
    dirty_ = false;
}

} // namespace xbase
