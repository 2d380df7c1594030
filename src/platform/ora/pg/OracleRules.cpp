#include "platform/ora/pg/OracleRules.h"

namespace ora::pg {

void addOracleRules(std::vector<StatementRule> &rules)
{
    rules.push_back(&plsqlUnitRule);
    rules.push_back(&oracleDdlRule);
    rules.push_back(&queryRewriteRule);
}

void TextEdit::replace(int pos, int len, const QString &text)
{
    edits_.push_back(Edit{pos, len, text});
}

QString TextEdit::apply(PositionMap &map) const
{
    QString out;
    out.reserve(source_.size() + 64);
    int at = 0;
    for (const Edit &e : edits_) {
        if (e.pos > at) {
            map.add(int(out.size()), at);
            out += QStringView(source_).mid(at, e.pos - at);
        }
        map.add(int(out.size()), e.pos);
        out += e.text;
        at = std::max(at, e.pos + e.len);
    }
    if (at < source_.size()) {
        map.add(int(out.size()), at);
        out += QStringView(source_).mid(at);
    }
    return out;
}

void appendMap(PositionMap &target, const PositionMap &piece, int length, int outShift, int srcShift)
{
    int previous = -2;
    for (int o = 0; o <= length; ++o) {
        const int s = piece.sourceOffset(o) + srcShift;
        if (s != previous + 1)
            target.add(o + outShift, s);
        previous = s;
    }
}

Translation translateAgain(const QString &text, const PositionMap &map, Catalog &catalog)
{
    DialectAdapter adapter;
    Translation tr = adapter.translate(text, catalog);
    PositionMap composed;
    int previous = -2;
    for (int o = 0; o <= tr.sql.size(); ++o) {
        const int s = map.sourceOffset(tr.map.sourceOffset(o));
        if (s != previous + 1)
            composed.add(o, s);
        previous = s;
    }
    tr.map = composed;
    return tr;
}

QString sqlLiteral(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

QString sqlLiteralOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : sqlLiteral(text);
}

QStringView tokenText(const RuleInput &in, int k)
{
    if (k < 0 || k >= int(in.significant.size()))
        return QStringView();
    return in.tokens[size_t(in.significant[size_t(k)])].text(in.sql);
}

bool isName(const RuleInput &in, int k)
{
    if (k < 0 || k >= int(in.significant.size()))
        return false;
    const SqlToken::Kind kind = in.tokens[size_t(in.significant[size_t(k)])].kind;
    return kind == SqlToken::Word || kind == SqlToken::QuotedIdent;
}

bool isSymbol(const RuleInput &in, int k, QChar c)
{
    if (k < 0 || k >= int(in.significant.size()))
        return false;
    const SqlToken &t = in.tokens[size_t(in.significant[size_t(k)])];
    return t.kind == SqlToken::Symbol && t.len == 1 && in.sql[t.pos] == c;
}

QString oracleName(const RuleInput &in, int k)
{
    if (!isName(in, k))
        return QString();
    const SqlToken &t = in.tokens[size_t(in.significant[size_t(k)])];
    if (t.kind == SqlToken::QuotedIdent)
        return t.text(in.sql).mid(1, t.len - 2).toString();
    return in.word(k);
}

int objectName(const RuleInput &in, int k, QString &owner, QString &name)
{
    owner.clear();
    name.clear();
    if (!isName(in, k))
        return -1;
    if (isSymbol(in, k + 1, u'.') && isName(in, k + 2)) {
        owner = oracleName(in, k);
        name = oracleName(in, k + 2);
        return k + 3;
    }
    name = oracleName(in, k);
    return k + 1;
}

} // namespace ora::pg
