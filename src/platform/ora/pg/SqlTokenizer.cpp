#include "platform/ora/pg/SqlTokenizer.h"

namespace ora::pg {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Closing character of an Oracle alternative quote q'<c>...<c>'.
QChar closingQuote(QChar open)
{
    switch (open.unicode()) {
    case u'[': return u']';
    case u'(': return u')';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return open;
    }
}

// Where the name of a bind whose colon stands at i begins: Oracle takes blanks between the
// colon and the name.
int bindNameStart(const QChar *s, int n, int i)
{
    ++i;
    while (i < n && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    return i;
}

} // namespace

std::vector<SqlToken> tokenize(const QString &sql)
{
    std::vector<SqlToken> out;
    out.reserve(sql.size() / 3 + 4);
    const int n = int(sql.size());
    const QChar *s = sql.constData();
    int i = 0;
    auto at = [&](int k) { return k < n ? s[k] : QChar(); };
    while (i < n) {
        const int start = i;
        const QChar c = s[i];
        SqlToken::Kind kind;
        bool open = false;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = SqlToken::Space;
        } else if (c == u'-' && at(i + 1) == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            kind = SqlToken::LineComment;
        } else if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(s[i] == u'*' && at(i + 1) == u'/'))
                ++i;
            open = i >= n;
            i = qMin(n, i + 2);
            kind = SqlToken::BlockComment;
        } else if ((c == u'q' || c == u'Q') && at(i + 1) == u'\'' && i + 2 < n) {
            const QChar close = closingQuote(s[i + 2]);
            i += 3;
            while (i < n && !(s[i] == close && at(i + 1) == u'\''))
                ++i;
            open = i >= n;
            i = qMin(n, i + 2);
            kind = SqlToken::String;
        } else if ((c == u'n' || c == u'N') && at(i + 1) == u'\'') {
            ++i;
            continue; // the string token below starts at the N
        } else if (c == u'\'') {
            ++i;
            open = true;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (at(i + 1) == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    open = false;
                    break;
                }
                ++i;
            }
            kind = SqlToken::String;
        } else if (c == u'"') {
            ++i;
            while (i < n && s[i] != u'"')
                ++i;
            open = i >= n;
            i = qMin(n, i + 1);
            kind = SqlToken::QuotedIdent;
        } else if (isDigit(c) || (c == u'.' && isDigit(at(i + 1)))) {
            while (i < n && isDigit(s[i]))
                ++i;
            if (at(i) == u'.' && at(i + 1) != u'.') {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if ((at(i) == u'e' || at(i) == u'E')
                && (isDigit(at(i + 1)) || ((at(i + 1) == u'+' || at(i + 1) == u'-') && isDigit(at(i + 2))))) {
                i += 2;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            kind = SqlToken::Number;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = SqlToken::Word;
        } else if (c == u':' && (isWordStart(at(bindNameStart(s, n, i))) || isDigit(at(bindNameStart(s, n, i))))) {
            i = bindNameStart(s, n, i);
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = SqlToken::Bind;
        } else {
            static const char *const twoChar[] = {":=", "=>", "||", "..", "<=", ">=", "<>", "!=", "^=", "**", "::"};
            i += 1;
            for (const char *op : twoChar) {
                if (c == QLatin1Char(op[0]) && at(start + 1) == QLatin1Char(op[1])) {
                    i = start + 2;
                    break;
                }
            }
            kind = SqlToken::Symbol;
        }
        // An N'...' string began one character earlier.
        int tokenStart = start;
        if (kind == SqlToken::String && start > 0 && (s[start - 1] == u'n' || s[start - 1] == u'N')
            && (out.empty() || out.back().pos + out.back().len <= start - 1))
            tokenStart = start - 1;
        out.push_back(SqlToken{kind, tokenStart, i - tokenStart, open});
    }
    return out;
}

QString stringValue(QStringView token)
{
    if (token.startsWith(u'n') || token.startsWith(u'N'))
        token = token.mid(1);
    if (token.startsWith(u'q') || token.startsWith(u'Q'))
        return token.size() >= 5 ? token.mid(3, token.size() - 5).toString() : QString();
    if (token.size() < 2)
        return QString();
    return token.mid(1, token.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
}

bool wouldJoin(QChar before, QChar after)
{
    // PostgreSQL takes every character past ASCII into a name.
    auto nameChar = [](QChar c) { return isWordChar(c) || c.unicode() > 127; };
    auto operatorChar = [](QChar c) {
        switch (c.unicode()) {
        case u'+': case u'-': case u'*': case u'/': case u'<': case u'>': case u'=': case u'~': case u'!':
        case u'@': case u'#': case u'%': case u'^': case u'&': case u'|': case u'`': case u'?': case u':':
            return true;
        default:
            return false;
        }
    };
    if (nameChar(before))
        return nameChar(after) || after == u'\'' || after == u'"';
    if (before == u'\'' || before == u'"' || before == u'&')
        return after == u'\'' || after == u'"' || nameChar(after);
    // A label's << and >> are the server's own.
    if (before == after && (before == u'<' || before == u'>'))
        return false;
    if (operatorChar(before))
        return operatorChar(after);
    if (before == u'.')
        return isDigit(after) || after == u'.';
    return false;
}

QString bindName(QStringView token)
{
    return token.mid(1).trimmed().toString().toUpper();
}

QString upperWord(const QString &sql, const SqlToken &t)
{
    if (t.kind != SqlToken::Word)
        return QString();
    // ASCII, as nearly every word is, in one pass; other letters by Qt's case mapping
    const QStringView word = t.text(sql);
    QString upper(word.size(), Qt::Uninitialized);
    QChar *out = upper.data();
    for (const QChar c : word) {
        if (c.unicode() >= 0x80)
            return word.toString().toUpper();
        *out++ = c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
    }
    return upper;
}

} // namespace ora::pg
