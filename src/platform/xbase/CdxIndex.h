#pragma once

#include <QByteArray>
#include <QString>
#include <set>
#include <vector>

namespace xbase {

// A field as an index key expression sees it: its place in the record.
struct KeyField {
    QString name;
    char type = 'C';
    int offset = 0;
    int width = 0;
};

// One index order of a table: the keys of all records, kept sorted by key and record
// number in memory, and written as a FoxPro compact compound index (CDX) with one tag.
//
// Key expressions: a character field; fields joined by "+" (their full widths, as xBase
// concatenates them); and terms joined by "," — each term (a field or a "+" chain) with its
// trailing blanks removed, the terms put directly after one another and the whole filled
// with blanks to the sum of the widths. So "code_061,code_060" gives the group code
// followed directly by the activity code. Field names are case-insensitive; only
// character fields can be part of a key. Duplicate keys are allowed.
class CdxIndex {
    struct Probe {
        const char *data;
        int size;
    };
    struct Less {
        using is_transparent = void;
        const CdxIndex *index;
        bool operator()(quint32 a, quint32 b) const;
        bool operator()(quint32 a, const Probe &p) const;
        bool operator()(const Probe &p, quint32 b) const;
    };

public:
    using Order = std::set<quint32, Less>;
    using Iterator = Order::const_iterator;

    // Throws DbfError naming the table when the expression does not fit its fields.
    CdxIndex(const QString &indexPath, const QString &tablePath, const QString &expression,
             const std::vector<KeyField> &fields);

    const QString &path() const { return path_; }
    int keyLength() const { return keyLength_; }
    // The expression as written into the index file (upper case, the comma form spelt
    // out in FoxPro functions).
    const QString &storedExpression() const { return stored_; }

    // Filling a new index: the records in order, then one sort.
    void load(quint32 recNo, const char *record);
    void finishLoad();
    // Sets the key of a record after it was appended (the next number) or changed.
    void put(quint32 recNo, const char *record);
    void clear();

    Iterator begin() const { return order_.begin(); }
    Iterator end() const { return order_.end(); }
    Iterator find(quint32 recNo) const { return order_.find(recNo); }
    // The first entry, by key and record number, whose key equals the given one (filled
    // with blanks to the key length) or, with `prefix`, begins with it; end() when none.
    Iterator seek(const QByteArray &key, bool prefix) const;

    bool dirty() const { return dirty_; }
    // Writes the index file (replacing it as a whole). Throws win::FileError.
    void write();

private:
    const char *keyOf(quint32 recNo) const { return keys_.data() + size_t(recNo - 1) * size_t(keyLength_); }
    void makeKey(const char *record, char *out) const;

    QString path_;
    QString stored_;
    QString tagName_;
    std::vector<std::vector<KeyField>> terms_;
    bool trimmedTerms_ = false;
    int keyLength_ = 0;
    std::vector<char> keys_;
    std::vector<char> key_; // the new key of a changed record
    quint32 count_ = 0;
    Order order_;
    bool dirty_ = true;
};

} // namespace xbase
