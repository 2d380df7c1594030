/*
 * Turns the text values of a libpq result into what an Oracle client expects to see. PgResultSet
 * takes over a PGresult and fixes each column's name and kind once, in its constructor, with the
 * kind coming from TypeMap. The cell methods then read straight from the PGresult and branch on
 * that kind. text() and appendText() shape numbers through oracleNumberView(), and text() renders
 * dates through parseIsoDate() and DateFormatter, while value() goes through convertValue() for
 * typed variants. The rule that a blank string counts as null is applied separately in isNull()
 * and convertValue(), so the two must change together.
 */
#include "platform/ora/pg/PgResult.h"

#include <algorithm>
#include <cstring>

namespace ora::pg {

// Compiles the format once into a list of parts, so that format() only has to walk it for each
// cell. "DD.MM.YYYY" becomes Day, ".", Month, ".", Year4. Matching ignores case, and a longer
// element is tried before its own prefix: HH24 after HH would never match.
DateFormatter::DateFormatter(const QString &oracleFormat) : format_(oracleFormat)
{
    auto parts = std::make_shared<std::vector<Part>>();
    std::vector<Part> &list = *parts;
    const QString f = oracleFormat.toUpper();
    int i = 0;
    auto starts = [&](const char *s) { return f.mid(i).startsWith(QLatin1String(s)); };
    while (i < f.size()) {
        if (starts("YYYY") || starts("RRRR")) {
            list.push_back({Part::Year4, {}});
            i += 4;
        } else if (starts("YY") || starts("RR")) {
            list.push_back({Part::Year2, {}});
            i += 2;
        } else if (starts("MM")) {
            list.push_back({Part::Month, {}});
            i += 2;
        } else if (starts("MI")) {
            list.push_back({Part::Minute, {}});
            i += 2;
        } else if (starts("DD")) {
            list.push_back({Part::Day, {}});
            i += 2;
        } else if (starts("HH24")) {
            list.push_back({Part::Hour24, {}});
            i += 4;
        } else if (starts("HH12") || starts("HH")) {
            list.push_back({Part::Hour12, {}});
            i += starts("HH12") ? 4 : 2;
        } else if (starts("SS")) {
            list.push_back({Part::Second, {}});
            i += 2;
        } else {
            // Neighbouring literal characters gather in one part, so a new one is opened only
            // after an element or at the start.
            if (list.empty() || list.back().kind != Part::Literal)
                list.push_back({Part::Literal, {}});
            // Taken from the caller's text and not from the upper-cased copy, so literals keep
            // their case. The quote marks themselves are dropped.
            if (oracleFormat[i] != u'"')
                list.back().literal += oracleFormat[i];
            ++i;
        }
    }
    // An upper bound on the output, since no element writes more than 4 characters: "DD.MM.YYYY"
    // counts 4+1+4+1+4 = 14 and writes 10. format() writes without bounds checks, so a part that
    // writes more must raise this figure.
    maxLength_ = 0;
    for (const Part &p : list)
        maxLength_ += p.kind == Part::Literal ? int(p.literal.size()) : 4;
    parts_ = std::move(parts);
}

// Consumes the format from left to right and accepts it only if nothing is left unexplained:
// "DD.MM" passes, "DDX" fails at the X. The longest match is taken without going back to try a
// shorter one.
bool DateFormatter::recognized(const QString &oracleFormat)
{
    // Longer elements first, so that the longest one matches.
    static const QStringList elements{
        QStringLiteral("SYYYY"), QStringLiteral("SYEAR"), QStringLiteral("SSSSS"), QStringLiteral("MONTH"),
        QStringLiteral("Y,YYY"), QStringLiteral("THSP"), QStringLiteral("SPTH"), QStringLiteral("YEAR"),
        QStringLiteral("IYYY"), QStringLiteral("RRRR"), QStringLiteral("YYYY"), QStringLiteral("HH24"),
        QStringLiteral("HH12"), QStringLiteral("A.D."), QStringLiteral("B.C."), QStringLiteral("A.M."),
        QStringLiteral("P.M."), QStringLiteral("DAY"), QStringLiteral("DDD"), QStringLiteral("MON"),
        QStringLiteral("IYY"), QStringLiteral("YYY"), QStringLiteral("SCC"), QStringLiteral("FM"),
        QStringLiteral("FX"), QStringLiteral("AD"), QStringLiteral("BC"), QStringLiteral("AM"),
        QStringLiteral("PM"), QStringLiteral("CC"), QStringLiteral("DD"), QStringLiteral("DL"),
        QStringLiteral("DS"), QStringLiteral("DY"), QStringLiteral("EE"), QStringLiteral("HH"),
        QStringLiteral("IW"), QStringLiteral("IY"), QStringLiteral("MI"), QStringLiteral("MM"),
        QStringLiteral("RM"), QStringLiteral("RR"), QStringLiteral("SS"), QStringLiteral("WW"),
        QStringLiteral("YY"), QStringLiteral("TS"), QStringLiteral("TH"), QStringLiteral("SP"),
        QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("I"), QStringLiteral("J"),
        QStringLiteral("Q"), QStringLiteral("W"), QStringLiteral("Y")};
    static const QString punctuation = QStringLiteral("-/,.;: ");
    const QString f = oracleFormat.toUpper();
    // Blanks count as punctuation below, so without this test an empty or blank format would be
    // accepted.
    if (f.trimmed().isEmpty())
        return false;
    int i = 0;
    while (i < f.size()) {
        if (punctuation.contains(f[i])) {
            ++i;
        } else if (f[i] == u'"') {
            // Quoted text is skipped unchecked, but a quote that is never closed rejects the whole
            // format.
            const qsizetype close = f.indexOf(u'"', i + 1);
            if (close < 0)
                return false;
            i = int(close) + 1;
        } else {
            const auto element = std::find_if(elements.begin(), elements.end(),
                                              [&](const QString &e) { return f.mid(i).startsWith(e); });
            if (element == elements.end())
                return false;
            i += int(element->size());
        }
    }
    return true;
}

QString DateFormatter::format(int year, int month, int day, int hour, int minute, int second) const
{
    // The buffer starts uninitialized at its largest possible size and is filled through a raw
    // pointer; the truncate() at the end cuts off the part never written.
    QString out(maxLength_, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = d;
    // Writes exactly two digits, with a leading zero, and expects a value that is not negative. A
    // four-digit year takes two calls: 2024 gives 20 and 24.
    auto two = [&d](int v) {
        d[0] = char16_t(u'0' + (v / 10) % 10);
        d[1] = char16_t(u'0' + v % 10);
        d += 2;
    };
    for (const Part &p : *parts_) {
        switch (p.kind) {
        case Part::Literal:
            for (QChar c : p.literal)
                *d++ = c.unicode();
            break;
        case Part::Year4:
            two(year / 100);
            two(year % 100);
            break;
        case Part::Year2: two(year % 100); break;
        case Part::Month: two(month); break;
        case Part::Day: two(day); break;
        case Part::Hour24: two(hour); break;
        // Midnight and noon both show as 12, and 13 shows as 01.
        case Part::Hour12: two(hour % 12 == 0 ? 12 : hour % 12); break;
        case Part::Minute: two(minute); break;
        case Part::Second: two(second); break;
        }
    }
    out.truncate(int(d - begin));
    return out;
}

FieldKind TypeMap::kind(unsigned oid, unsigned table) const
{
    switch (oid) {
    // The one type whose kind depends on the column's origin: a column read directly from a table
    // outside systemRelations is a Memo, while a computed one, which has no table, is a String and
    // so loses its trailing blanks.
    case 25: return table != InvalidOid && !systemRelations.contains(table) ? FieldKind::Memo : FieldKind::String;
    case 1043: case 1042: case 19: case 18: return FieldKind::String;
    case 20: case 21: case 23: case 26: case 1700: return FieldKind::Number;
    case 700: case 701: return FieldKind::Float;
    case 1082: case 1114: case 1184: return FieldKind::Date;
    case 17: return FieldKind::Binary;
    default: return extraStringTypes.contains(oid) ? FieldKind::String : FieldKind::Other;
    }
}

namespace {

// Oracle keeps a NUMBER to 38 significant digits; the server's quotients carry more.
constexpr int numberDigits = 38;

// Drops the zeros after the point and the point itself when nothing follows it.
void trimFraction(const char *&text, int &len)
{
    // The text must contain a point, or the zeros of a whole number would go too: "100" would
    // become "1". "12.500" gives "12.5" and "3.000" gives "3".
    while (len > 0 && text[len - 1] == '0')
        --len;
    if (len > 0 && text[len - 1] == '.')
        --len;
    // "-0.00" has shrunk to "-0" here; stepping past the sign leaves "0" without copying.
    if (len == 2 && text[0] == '-' && text[1] == '0') {
        len = 1;
        ++text;
    }
}

// Where the digit after the first numberDigits significant digits of a fraction stands;
// -1 when the number has no more digits than that or they end before the point.
int roundingPlace(const char *text, int len, const char *dot)
{
    // The point takes one character, so a text of up to 39 characters cannot hold more than 38
    // digits.
    if (len <= numberDigits + 1)
        return -1;
    int digits = 0;
    for (int i = 0; i < len; ++i) {
        // Sign, point and leading zeros are not significant: 0.00123 has three digits. Zeros after
        // the first other digit do count.
        if (text[i] < '0' || text[i] > '9' || (digits == 0 && text[i] == '0'))
            continue;
        // A 39th digit before the point gives -1, so whole digits are never rounded away.
        if (++digits > numberDigits)
            return text + i > dot ? i : -1;
    }
    return -1;
}

// text[0, place) rounded half up at place, into out.
void roundAt(const char *text, int place, std::string &out)
{
    out.assign(text, size_t(place));
    if (text[place] < '5')
        return;
    // Carries leftwards over nines and the point: "1.996" cut before the 6 is "1.99", which
    // becomes "2.00".
    int i = place - 1;
    for (; i >= 0 && (out[size_t(i)] == '9' || out[size_t(i)] == '.'); --i) {
        if (out[size_t(i)] == '9')
            out[size_t(i)] = '0';
    }
    // When the carry runs past the first digit, a 1 is put in front of it but behind a sign:
    // "-9.96" cut before the 6 becomes "-10.0".
    if (i >= 0 && out[size_t(i)] >= '0' && out[size_t(i)] <= '8')
        ++out[size_t(i)];
    else
        out.insert(size_t(i + 1), 1, '1');
}

} // namespace

// The view points into text or, after rounding, into scratch, so both must outlive it and scratch
// must not be altered meanwhile. Numbers that need no rounding are not copied.
std::string_view oracleNumberView(const char *text, int len, std::string &scratch)
{
    const char *dot = static_cast<const char *>(std::memchr(text, '.', size_t(len)));
    // Without a point there is no fraction to trim, and with an exponent the last zeros belong to
    // the exponent; both come back unchanged.
    if (!dot || std::memchr(text, 'e', size_t(len)) || std::memchr(text, 'E', size_t(len)))
        return {text, size_t(len)};
    const int place = roundingPlace(text, len, dot);
    if (place >= 0) {
        roundAt(text, place, scratch);
        text = scratch.data();
        len = int(scratch.size());
    }
    trimFraction(text, len);
    return {text, size_t(len)};
}

QString oracleNumberText(const char *text, int len)
{
    // scratch ends with this call, which is why the result is a copy and not the view.
    std::string scratch;
    const std::string_view v = oracleNumberView(text, len, scratch);
    return QString::fromLatin1(v.data(), qsizetype(v.size()));
}

// Reads fixed positions, as in "2024-03-05 14:07:09"; anything after the seconds is ignored. Only
// digits are checked, not ranges, and on false the outputs may be partly set. "infinity" is too
// short and fails.
bool parseIsoDate(const char *t, int len, int &y, int &mo, int &d, int &h, int &mi, int &s)
{
    auto num = [&](int pos, int n, int &v) {
        v = 0;
        for (int i = 0; i < n; ++i) {
            const char c = t[pos + i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    if (len < 10 || !num(0, 4, y) || t[4] != '-' || !num(5, 2, mo) || t[7] != '-' || !num(8, 2, d))
        return false;
    // A date without a full time part means midnight.
    h = mi = s = 0;
    if (len >= 19 && !(num(11, 2, h) && num(14, 2, mi) && num(17, 2, s)))
        return false;
    return true;
}

QVariant convertValue(PGresult *res, int row, int col, FieldKind kind)
{
    if (PQgetisnull(res, row, col))
        return QVariant();
    const char *v = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (kind) {
    case FieldKind::String: {
        int n = len;
        // Trailing blanks are dropped, and a string of nothing but blanks becomes null. A Memo
        // keeps its blanks and is null only when empty.
        while (n > 0 && v[n - 1] == ' ')
            --n;
        if (n == 0)
            return QVariant();
        return QString::fromUtf8(v, n);
    }
    case FieldKind::Memo:
        return len == 0 ? QVariant() : QVariant(QString::fromUtf8(v, len));
    case FieldKind::Number: {
        bool ok = false;
        // Whole numbers that fit 64 bits stay exact; fractions and larger values fall back to
        // double and may lose digits.
        const qlonglong i = QByteArray::fromRawData(v, len).toLongLong(&ok);
        if (ok)
            return i;
        return QByteArray::fromRawData(v, len).toDouble();
    }
    case FieldKind::Float:
        return QByteArray::fromRawData(v, len).toDouble();
    case FieldKind::Date: {
        int y, mo, d, h, mi, s;
        // A date that cannot be parsed is handed on as the server's text, so callers may get a
        // string from a Date column.
        if (!parseIsoDate(v, len, y, mo, d, h, mi, s))
            return QString::fromUtf8(v, len);
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }
    case FieldKind::Binary: {
        size_t n = 0;
        // libpq allocates this buffer, so it is copied into the QByteArray first and then released
        // with PQfreemem().
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return out;
    }
    case FieldKind::Other:
        break;
    }
    return QString::fromUtf8(v, len);
}

// Takes ownership of res, which the destructor clears; the caller must not clear it as well.
PgResultSet::PgResultSet(PGresult *res, const TypeMap &types, const DateFormatter &dates)
    : res_(res), rows_(PQntuples(res)), cols_(PQnfields(res)), dates_(dates)
{
    names_.reserve(size_t(cols_));
    kinds_.reserve(size_t(cols_));
    for (int c = 0; c < cols_; ++c) {
        // A name holding an upper-case letter must have been quoted, so "MyCol" stays as it is
        // while "mycol" becomes "MYCOL".
        QString name = QString::fromUtf8(PQfname(res, c));
        // An unquoted name comes back folded to lower case; Oracle folds to upper case.
        if (name == name.toLower())
            name = name.toUpper();
        names_.push_back(name);
        kinds_.push_back(types.kind(PQftype(res, c), PQftable(res, c)));
    }
}

PgResultSet::~PgResultSet()
{
    PQclear(res_);
}

bool PgResultSet::isNull(int row, int col) const
{
    if (PQgetisnull(res_, row, col))
        return true;
    if (kinds_[col] == FieldKind::String) {
        // Oracle knows no empty string.
        const char *v = PQgetvalue(res_, row, col);
        // Searches from the end for a character other than a blank; finding none makes the value
        // null.
        for (int n = PQgetlength(res_, row, col); n > 0; --n)
            if (v[n - 1] != ' ')
                return false;
        return true;
    }
    return kinds_[col] == FieldKind::Memo && PQgetlength(res_, row, col) == 0;
}

// Appends UTF-8 bytes directly for strings, memos and numbers, without building a QString; the
// other kinds are left to the base class. A null has length 0 and adds nothing in these direct
// cases.
void PgResultSet::appendText(int row, int col, std::string &out) const
{
    const char *v = PQgetvalue(res_, row, col);
    int len = PQgetlength(res_, row, col);
    switch (kinds_[col]) {
    case FieldKind::String:
        // The server's text is UTF-8 already.
        while (len > 0 && v[len - 1] == ' ')
            --len;
        out.append(v, size_t(len));
        return;
    case FieldKind::Memo:
        out.append(v, size_t(len));
        return;
    case FieldKind::Number: {
        std::string scratch;
        out.append(oracleNumberView(v, len, scratch));
        return;
    }
    case FieldKind::Date:
    case FieldKind::Binary:
    case FieldKind::Float:
    case FieldKind::Other:
        break;
    }
    ResultSet::appendText(row, col, out);
}

QString PgResultSet::text(int row, int col) const
{
    const char *v = PQgetvalue(res_, row, col);
    int len = PQgetlength(res_, row, col);
    // Nulls also have length 0, so they and empty values both give a null QString.
    if (len == 0)
        return QString();
    switch (kinds_[col]) {
    case FieldKind::String:
        while (len > 0 && v[len - 1] == ' ')
            --len;
        return QString::fromUtf8(v, len);
    case FieldKind::Memo:
        break;
    case FieldKind::Number:
        return oracleNumberText(v, len);
    case FieldKind::Date: {
        int y, mo, d, h, mi, s;
        if (parseIsoDate(v, len, y, mo, d, h, mi, s))
            return dates_.format(y, mo, d, h, mi, s);
        break;
    }
    case FieldKind::Binary: {
        // The server's hex form loses its prefix and is upper-cased: "\x0aff" gives "0AFF". Any
        // other form is returned as it came.
        if (len >= 2 && v[0] == '\\' && v[1] == 'x')
            return QString::fromLatin1(v + 2, len - 2).toUpper();
        break;
    }
    case FieldKind::Float:
    case FieldKind::Other:
        break;
    }
    return QString::fromUtf8(v, len);
}

QVariant PgResultSet::value(int row, int col) const
{
    return convertValue(res_, row, col, kinds_[col]);
}

} // namespace ora::pg
