#include "platform/ora/pg/DialectAdapter.h"
#include "platform/ora/pg/ConditionalCompilation.h"

#include "platform/ora/pg/OracleRules.h"
#include "platform/ora/pg/PgErrors.h"
#include "platform/ora/pg/PlsqlParts.h"
#include "platform/ora/pg/SqlOperands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace ora::pg {

using namespace Qt::StringLiterals;

int PositionMap::sourceOffset(int outPos) const
{
    if (anchors_.empty())
        return outPos;
    auto it = std::upper_bound(anchors_.begin(), anchors_.end(), outPos,
                               [](int pos, const std::pair<int, int> &a) { return pos < a.first; });
    if (it == anchors_.begin())
        return anchors_.front().second;
    const auto &a = *(it - 1);
    int src = a.second + (outPos - a.first);
    if (it != anchors_.end() && it->second > a.second)
        src = std::min(src, it->second - 1);
    return src;
}

TokenizedText::TokenizedText(QString text) : sql(std::move(text)), tokens(tokenize(sql))
{
    significant.reserve(tokens.size());
    upper.reserve(tokens.size());
    for (int i = 0; i < int(tokens.size()); ++i)
        if (isSignificant(tokens[size_t(i)])) {
            significant.push_back(i);
            upper.push_back(upperWord(sql, tokens[size_t(i)]));
        }
}

const QString &RuleInput::word(int k) const
{
    static const QString none;
    if (k < 0 || k >= int(significant.size()))
        return none;
    return upper[size_t(k)];
}

namespace {

const QSet<QString> &ddlWords()
{
    static const QSet<QString> s{QStringLiteral("CREATE"),  QStringLiteral("ALTER"),   QStringLiteral("DROP"),
                                 QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),  QStringLiteral("REVOKE"),
                                 QStringLiteral("RENAME"),  QStringLiteral("COMMENT"), QStringLiteral("ANALYZE"),
                                 QStringLiteral("AUDIT"),   QStringLiteral("NOAUDIT"), QStringLiteral("PURGE"),
                                 QStringLiteral("FLASHBACK")};
    return s;
}

const QSet<QString> &dmlWords()
{
    static const QSet<QString> s{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                 QStringLiteral("MERGE"),  QStringLiteral("LOCK"),   QStringLiteral("CALL"),
                                 QStringLiteral("SET")};
    return s;
}

// Words after a subquery in FROM that show it has no alias.
const QSet<QString> &aliasStopWords()
{
    static const QSet<QString> s{
        QStringLiteral("WHERE"),   QStringLiteral("GROUP"),   QStringLiteral("ORDER"),  QStringLiteral("UNION"),
        QStringLiteral("MINUS"),   QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("CONNECT"),
        QStringLiteral("START"),   QStringLiteral("JOIN"),    QStringLiteral("INNER"),  QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),   QStringLiteral("FULL"),    QStringLiteral("CROSS"),  QStringLiteral("NATURAL"),
        QStringLiteral("ON"),      QStringLiteral("HAVING"),  QStringLiteral("FETCH"),  QStringLiteral("OFFSET"),
        QStringLiteral("FOR"),     QStringLiteral("WINDOW"),  QStringLiteral("USING"),  QStringLiteral("LOOP"),
        QStringLiteral("INTO"),    QStringLiteral("RETURNING"), QStringLiteral("LIMIT")};
    return s;
}

// Words that begin a PL/SQL statement and so are never a procedure call.
const QSet<QString> &plsqlStatementWords()
{
    static const QSet<QString> s{
        QStringLiteral("NULL"),   QStringLiteral("IF"),      QStringLiteral("ELSIF"),   QStringLiteral("ELSE"),
        QStringLiteral("END"),    QStringLiteral("LOOP"),    QStringLiteral("WHILE"),   QStringLiteral("FOR"),
        QStringLiteral("EXIT"),   QStringLiteral("RETURN"),  QStringLiteral("RAISE"),   QStringLiteral("OPEN"),
        QStringLiteral("FETCH"),  QStringLiteral("CLOSE"),   QStringLiteral("COMMIT"),  QStringLiteral("ROLLBACK"),
        QStringLiteral("SELECT"), QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),
        QStringLiteral("DECLARE"), QStringLiteral("BEGIN"),  QStringLiteral("EXCEPTION"), QStringLiteral("WHEN"),
        QStringLiteral("CASE"),   QStringLiteral("GOTO"),    QStringLiteral("EXECUTE"), QStringLiteral("MERGE"),
        QStringLiteral("LOCK"),   QStringLiteral("SAVEPOINT"), QStringLiteral("SET"),   QStringLiteral("PRAGMA"),
        QStringLiteral("CONTINUE"), QStringLiteral("FORALL"), QStringLiteral("WITH"),   QStringLiteral("CURSOR"),
        QStringLiteral("TYPE"),   QStringLiteral("PERFORM"), QStringLiteral("CALL")};
    return s;
}

// Oracle's SQL/JSON functions, which the stand-in's server lacks.
const QSet<QString> &jsonFunctions()
{
    static const QSet<QString> s{QStringLiteral("JSON_TABLE"),     QStringLiteral("JSON_VALUE"),
                                 QStringLiteral("JSON_QUERY"),     QStringLiteral("JSON_EXISTS"),
                                 QStringLiteral("JSON_OBJECT"),    QStringLiteral("JSON_ARRAY"),
                                 QStringLiteral("JSON_OBJECTAGG"), QStringLiteral("JSON_ARRAYAGG"),
                                 QStringLiteral("JSON_SERIALIZE"), QStringLiteral("JSON_MERGEPATCH"),
                                 QStringLiteral("JSON_TRANSFORM")};
    return s;
}

// Oracle type names and what PostgreSQL calls them; empty for other words. Compared by
// hand: this runs for every word of every statement.
QString blockType(const QString &upper)
{
    if (upper.size() < 3 || upper.size() > 14)
        return QString();
    auto is = [&upper](const QString &w) { return upper == w; };
    switch (upper.front().unicode()) {
    case u'V': if (is(u"VARCHAR2"_s)) return QStringLiteral("varchar"); break;
    case u'N':
        if (is(u"NUMBER"_s)) return QStringLiteral("numeric");
        if (is(u"NVARCHAR2"_s)) return QStringLiteral("varchar");
        if (is(u"NATURAL"_s)) return QStringLiteral("integer");
        if (is(u"NCLOB"_s)) return QStringLiteral("text");
        break;
    case u'P':
        if (is(u"PLS_INTEGER"_s) || is(u"POSITIVE"_s)) return QStringLiteral("integer");
        break;
    case u'B':
        if (is(u"BINARY_INTEGER"_s)) return QStringLiteral("integer");
        if (is(u"BLOB"_s)) return QStringLiteral("bytea");
        break;
    case u'L': if (is(u"LONG"_s)) return QStringLiteral("text"); break;
    case u'C': if (is(u"CLOB"_s)) return QStringLiteral("text"); break;
    case u'R': if (is(u"RAW"_s)) return QStringLiteral("bytea"); break;
    case u'D': if (is(u"DATE"_s)) return QStringLiteral("oracle.date"); break;
    case u'S': if (is(u"SYS_REFCURSOR"_s)) return QStringLiteral("refcursor"); break;
    default: break;
    }
    return QString();
}

// Oracle's error of that code at an offset of the caller's text.
[[noreturn]] void refuseAt(const QString &sql, int offset, int code)
{
    int line = 0, column = 0;
    lineAndColumn(sql, offset, line, column);
    throw EOracleError(code, standardMessage(code), line, column);
}

} // namespace

[[noreturn]] void refuseCompile(const QString &sql, int offset, const QString &plsError)
{
    int line = 0, column = 0;
    lineAndColumn(sql, offset, line, column);
    throw EOracleError(6550, EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(column).arg(plsError)),
                       line, column);
}

namespace {

// PLS-00201 for a name of the block at an offset of the caller's text.
[[noreturn]] void refuseUndeclared(const QString &sql, int offset, const QString &name)
{
    refuseCompile(sql, offset, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name));
}

// A name for PostgreSQL: as it is when it is a plain lower-case name, else quoted.
QString pgIdentifier(const QString &name)
{
    bool plain = !name.isEmpty() && !name.front().isDigit() && name.front() != u'$';
    for (QChar c : name)
        plain = plain && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$');
    return plain ? name : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool isAllUpperName(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.isLower() || c == u'"')
            return false;
    return true;
}

class Translator {
public:
    Translator(const RuleInput &in, Catalog &catalog, Translation &tr)
        : sql_(in.sql), tok_(in.tokens), sig_(in.significant), in_(in), cat_(catalog), tr_(tr)
    {
        sigOf_.assign(tok_.size(), -1);
        for (int k = 0; k < int(sig_.size()); ++k)
            sigOf_[sig_[k]] = k;
        match_.assign(sig_.size(), -1);
        std::vector<int> stack;
        for (int k = 0; k < int(sig_.size()); ++k) {
            if (isSym(k, u'('))
                stack.push_back(k);
            else if (isSym(k, u')') && !stack.empty()) {
                match_[stack.back()] = k;
                match_[k] = stack.back();
                stack.pop_back();
            }
        }
        skip_.assign(tok_.size(), false);
        suffix_.resize(sig_.size());
        heads_.resize(sig_.size());
        nextKind_.assign(tok_.size() + 1, SqlToken::Space);
        for (int i = int(tok_.size()) - 1; i >= 0; --i)
            nextKind_[i] = isSignificant(tok_[i]) ? tok_[i].kind : nextKind_[i + 1];
    }

    void run(StatementKind kind)
    {
        kind_ = kind;
        block_ = kind == StatementKind::Block;
        bindsAllowed_ = kind != StatementKind::Ddl;
        out_.reserve(sql_.size() + sql_.size() / 4 + 16);
        tr_.map.reserve(tok_.size()); // about one anchor a token
        if (block_)
            prepareBlock();
        else if (kind == StatementKind::Dml)
            prepareReturningInto();
        else if (kind == StatementKind::Query)
            prepareColumnNames();
        if (kind == StatementKind::Query)
            fromDualOnly_ = readsDualOnly();
        prepareOperands();
        clause_.assign(1, QString());
        caseStack_.clear();
        handlerStack_.clear();
        atStart_ = block_;
        for (int i = 0; i < int(tok_.size()); ++i) {
            if (skip_[i]) {
                if (sigOf_[i] >= 0)
                    put(suffix_[sigOf_[i]] + heads_[sigOf_[i]], tok_[i].pos + tok_[i].len);
                continue;
            }
            const SqlToken &t = tok_[i];
            switch (t.kind) {
            case SqlToken::Space:
            case SqlToken::LineComment:
            case SqlToken::BlockComment:
                putGap(i);
                break;
            case SqlToken::String:
                putString(t);
                break;
            case SqlToken::QuotedIdent:
                putQuoted(t);
                atStart_ = false;
                break;
            case SqlToken::Number:
                put(t.text(sql_), t.pos);
                if (i + 1 < int(tok_.size()) && tok_[i + 1].kind == SqlToken::Word)
                    put(u" ", t.pos + t.len);
                atStart_ = false;
                break;
            case SqlToken::Bind:
                putBind(t);
                atStart_ = false;
                break;
            case SqlToken::Word:
                word(i);
                break;
            case SqlToken::Symbol:
                symbol(i);
                break;
            }
            if (isSignificant(t))
                lastKind_ = t.kind;
            if (sigOf_[i] >= 0 && !(suffix_[sigOf_[i]].isEmpty() && heads_[sigOf_[i]].isEmpty())) {
                put(suffix_[sigOf_[i]] + heads_[sigOf_[i]], t.pos + t.len);
                lastKind_ = SqlToken::Symbol;
            }
        }
        tr_.sql = std::move(out_);
        if (block_) {
            const auto *scope = dynamic_cast<const LocalScopeCatalog *>(&cat_);
            keepWorkBeforeErrors(tr_, scope ? scope->handingBack() : QString(), scope && scope->handingBackValue());
        }
    }

private:
    // --- helpers -------------------------------------------------------------------------
    QStringView text(int k) const { return tok_[sig_[k]].text(sql_); }
    bool valid(int k) const { return k >= 0 && k < int(sig_.size()); }
    bool isSym(int k, QStringView s) const
    {
        return valid(k) && tok_[sig_[k]].kind == SqlToken::Symbol && text(k) == s;
    }
    bool isSym(int k, char16_t c) const
    {
        if (!valid(k))
            return false;
        const SqlToken &t = tok_[sig_[k]];
        return t.kind == SqlToken::Symbol && t.len == 1 && sql_[t.pos] == QChar(c);
    }
    bool isWord(int k) const { return valid(k) && tok_[sig_[k]].kind == SqlToken::Word; }
    const QString &up(int k) const { return in_.word(k); }
    bool isWordEq(int k, QLatin1StringView w) const
    {
        return isWord(k) && text(k).compare(w, Qt::CaseInsensitive) == 0;
    }

    // Appends a piece of the translation; a blank keeps it from joining the text before it.
    void put(QStringView s, int src)
    {
        if (s.isEmpty())
            return;
        if (!out_.isEmpty() && wouldJoin(out_.back(), s.front())) {
            tr_.map.add(int(out_.size()), src);
            out_ += u' ';
        }
        tr_.map.add(int(out_.size()), src);
        out_ += s;
    }
    void put(const QString &s, int src) { put(QStringView(s), src); }

    QString &clause() { return clause_.back(); }

    // Lower-case name of a name token (a word or an Oracle-style quoted upper-case name).
    QString nameOf(int k) const
    {
        const SqlToken &t = tok_[sig_[k]];
        if (t.kind == SqlToken::QuotedIdent) {
            QStringView inner = t.text(sql_).mid(1, t.len - 2);
            return isAllUpperName(inner) ? inner.toString().toLower() : inner.toString();
        }
        return t.text(sql_).toString().toLower();
    }

    // --- preparation ----------------------------------------------------------------------
    // Oracle names a column without alias after its expression as written (upper case, no
    // blanks): "COUNT(*)", "SYSDATE". The items of the outermost select list get that name.
    void prepareColumnNames()
    {
        int k = 0;
        int depth = 0;
        for (; valid(k); ++k) {
            if (isSym(k, u'('))
                ++depth;
            else if (isSym(k, u')'))
                --depth;
            else if (depth == 0 && up(k) == u"SELECT"_s)
                break;
        }
        if (!valid(k))
            return;
        ++k;
        if (up(k) == u"DISTINCT"_s || up(k) == u"UNIQUE"_s || up(k) == u"ALL"_s)
            ++k;
        int start = k;
        depth = 0;
        for (; valid(k); ++k) {
            const bool end = depth == 0 && (up(k) == u"FROM"_s || up(k) == u"INTO"_s);
            if (end || (depth == 0 && isSym(k, u','))) {
                nameColumn(start, k - 1);
                start = k + 1;
                if (end)
                    return;
            } else if (isSym(k, u'(')) {
                ++depth;
            } else if (isSym(k, u')')) {
                --depth;
            }
        }
        nameColumn(start, k - 1);
    }

    void nameColumn(int a, int b)
    {
        if (!valid(a) || b < a || isSym(b, u'*'))
            return;
        const SqlToken &last = tok_[sig_[b]];
        const bool nameLast = last.kind == SqlToken::Word || last.kind == SqlToken::QuotedIdent;
        if (nameLast && b > a && up(b) != u"END"_s) {
            const SqlToken &prev = tok_[sig_[b - 1]];
            const bool operatorBefore = prev.kind == SqlToken::Symbol && text(b - 1) != u")"_s;
            if (up(b - 1) == u"AS"_s || !operatorBefore)
                return; // it has an alias
        }
        // A plain column keeps the name the server gives it.
        bool chain = true;
        for (int k = a; k <= b && chain; ++k)
            chain = ((k - a) % 2 == 0) ? (isWord(k) || tok_[sig_[k]].kind == SqlToken::QuotedIdent) : isSym(k, u'.');
        chain = chain && (b - a) % 2 == 0;
        if (chain) {
            const int n = (b - a) / 2 + 1;
            const QString &lastWord = up(b);
            // (seq.NEXTVAL comes back as NEXTVAL, as on Oracle)
            bool rewritten = n == 1 && (lastWord == u"SYSDATE"_s || lastWord == u"SYSTIMESTAMP"_s || lastWord == u"UID"_s);
            if (n == 3)
                rewritten = rewritten || cat_.isPackage(nameOf(a), nameOf(a + 2));
            if (n == 2)
                rewritten = rewritten || (!cat_.isSchema(nameOf(a)) && cat_.isPackage(QString(), nameOf(a)));
            if (!rewritten)
                return;
        }
        QString name;
        for (int k = a; k <= b; ++k)
            name += tok_[sig_[k]].kind == SqlToken::Bind ? u':' + bindName(text(k)) : text(k).toString().toUpper();
        // the server keeps 63 bytes of a name
        QByteArray utf8 = name.toUtf8();
        if (utf8.size() > 63)
            name = QString::fromUtf8(utf8.left(63)).remove(QChar::ReplacementCharacter);
        name.replace(u'"', QStringLiteral("\"\""));
        suffix_[size_t(b)] += QStringLiteral(" AS \"") + name + u'"';
    }

    void prepareReturningInto()
    {
        int depth = 0;
        bool returning = false;
        for (int k = 0; k < int(sig_.size()); ++k) {
            if (isSym(k, u'('))
                ++depth;
            else if (isSym(k, u')'))
                --depth;
            else if (depth == 0 && isWordEq(k, QLatin1StringView("RETURNING")))
                returning = true;
            else if (depth == 0 && returning && isWordEq(k, QLatin1StringView("INTO"))) {
                suffix_[size_t(k - 1)] = QStringLiteral(", ctid::text");
                int t = up(0) == u"INSERT"_s ? 2 : 1;
                if (valid(t) && up(t) != u"INTO"_s && up(t) != u"FROM"_s) {
                    tr_.returningTable = nameOf(t);
                    for (; isSym(t + 1, u'.') && valid(t + 2); t += 2)
                        tr_.returningTable += u'.' + nameOf(t + 2);
                }
                int j = k + 1;
                while (valid(j) && tok_[sig_[j]].kind == SqlToken::Bind) {
                    tr_.returningInto << bindName(text(j));
                    if (isSym(j + 1, u','))
                        j += 2;
                    else {
                        ++j;
                        break;
                    }
                }
                const int last = valid(j) ? sig_[j] : int(tok_.size());
                for (int i = sig_[k]; i < last; ++i)
                    skip_[i] = true;
                return;
            }
        }
    }

    // Columns set without their table's alias; operands of || as text (a CHAR with its blanks).
    void prepareOperands()
    {
        for (int k : qualifiedSetTargets(in_, match_))
            skip_[size_t(sig_[size_t(k)])] = true;
        for (const auto &[first, last] : concatenatedOperands(in_, match_)) {
            suffix_[size_t(first - 1)] += QStringLiteral("oracompat.text_of(");
            suffix_[size_t(last)].prepend(u')');
        }
    }

    // A query whose only FROM is DUAL: its names are no columns.
    bool readsDualOnly() const
    {
        int from = -1;
        for (int k = 0; k < int(sig_.size()); ++k) {
            if (up(k) != u"FROM"_s)
                continue;
            if (from >= 0)
                return false;
            from = k;
        }
        const QString &next = up(from + 2);
        return from >= 0 && up(from + 1) == u"DUAL"_s
               && (!valid(from + 2) || isSym(from + 2, u';') || next == u"WHERE"_s || next == u"ORDER"_s);
    }

    void prepareBlock()
    {
        // A closing "/" (script style) is not part of the block.
        if (!sig_.empty() && isSym(int(sig_.size()) - 1, u'/'))
            skip_[sig_.back()] = true;
        // The names the block declares: variables, constants, parameters, exceptions, loop
        // records, each written before its type.
        for (int k = 1; k + 1 < int(sig_.size()); ++k) {
            const bool declarationStart = isSym(k - 1, u';') || isSym(k - 1, u'(') || isSym(k - 1, u',')
                                          || up(k - 1) == u"DECLARE"_s || up(k - 1) == u"FOR"_s
                                          || up(k - 1) == u"IS"_s || up(k - 1) == u"AS"_s;
            if (declarationStart && isWord(k) && isWord(k + 1))
                declaredNames_.insert(up(k));
        }
        // and the parameters of the routine whose body it is
        if (const auto *scope = dynamic_cast<const LocalScopeCatalog *>(&cat_))
            for (const LocalScopeCatalog::Enclosing &e : scope->enclosing()) {
                declaredNames_.insert(e.name);
                scalarKinds_.insert(e.name, argumentTypeLetter(e.type));
            }
        // Oracle declares the record of a FOR loop over a query by itself.
        QStringList records;
        for (int k = 0; k + 3 < int(sig_.size()); ++k) {
            if (isWordEq(k, QLatin1StringView("FOR")) && isWord(k + 1) && isWordEq(k + 2, QLatin1StringView("IN"))
                && (isSym(k + 3, u'(') || isWordEq(k + 3, QLatin1StringView("SELECT")))) {
                const QString r = text(k + 1).toString().toLower();
                if (!records.contains(r))
                    records << r;
            }
        }
        // SQL%ROWCOUNT reads a variable that every DML statement of the block sets.
        for (int k = 0; k + 2 < int(sig_.size()) && !rowCount_; ++k)
            rowCount_ = up(k) == u"SQL"_s && isSym(k + 1, u'%') && up(k + 2) == u"ROWCOUNT"_s;
        preparePackageTargets();
        prepareOutFunctionCalls();
        const QString counters = prepareCursors() + outCallRecords_;
        prepareOutConversions();
        prepareTextSizes();
        if (records.isEmpty() && !rowCount_ && counters.isEmpty())
            return;
        QString decl = counters;
        for (const QString &r : records)
            decl += u' ' + r + QStringLiteral(" record;");
        if (rowCount_)
            decl += QStringLiteral(" tavr$rowcount integer;");
        if (isWordEq(0, QLatin1StringView("DECLARE")))
            suffix_[0] = decl;
        else
            prefix_ = QStringLiteral("DECLARE") + decl + u'\n';
        if (!prefix_.isEmpty())
            put(prefix_, 0);
    }

    // --- cursors ---------------------------------------------------------------------------
    // True when significant token k starts a statement of the block.
    bool statementAt(int k) const
    {
        return k == 0 || isSym(k - 1, u';') || (isSym(k - 1, u'>') && isSym(k - 2, u'>')) || up(k - 1) == u"BEGIN"_s
               || up(k - 1) == u"THEN"_s
               || up(k - 1) == u"ELSE"_s || (up(k - 1) == u"LOOP"_s && up(k - 2) != u"END"_s);
    }

    // Text put before the statement at significant token k: after the token before it, or
    // before the label <<name>> that names it; outermost: before the text put there already.
    void beforeStatement(int k, const QString &text, bool outermost = false)
    {
        int at = k - 1;
        if (isSym(at, u'>') && isSym(at - 1, u'>') && isSym(at - 3, u'<') && isSym(at - 4, u'<'))
            at -= 5;
        // after what the statement before put after its end
        QString &before = at < 0 ? prefix_ : heads_[size_t(at)];
        if (outermost)
            before.prepend(text);
        else
            before += text;
    }

    // --- texts of a size ---------------------------------------------------------------------
    // The size of the type of the declaration whose type starts at token type, as textSize(),
    // and the last token of the type: VARCHAR2(n), a SUBTYPE of one, or the %TYPE of a
    // variable or constant declared before with one (sizes: upper-case name -> size).
    std::pair<QString, int> declaredTextSize(int type, const QHash<QString, QString> &sizes) const
    {
        if (isSym(type + 1, u'(') && match_[type + 1] >= 0) {
            const int close = match_[type + 1];
            return {textSize(sql_.mid(tok_[sig_[type]].pos, tok_[sig_[close]].pos + 1 - tok_[sig_[type]].pos)), close};
        }
        if (!isWord(type))
            return {};
        if (isSym(type + 1, u'%') && isWordEq(type + 2, QLatin1StringView("TYPE")))
            return {sizes.value(up(type)), type + 2};
        return {sizes.value(QStringLiteral("SUBTYPE ") + up(type)), type};
    }

    // A VARCHAR2(n) variable of the block is PostgreSQL's text, the type of the routines' text
    // parameters (only a variable of exactly that type receives an OUT parameter). The value
    // given to it by its declaration or an assignment is checked against its size before it is
    // set; one that a SELECT, FETCH or EXECUTE IMMEDIATE INTO gives it is checked after the
    // statement. A call (its OUT arguments, or what a routine declared in the block wrote)
    // works on a text variable of its own, which goes back to the variable when it fits.
    void prepareTextSizes()
    {
        QHash<QString, QString> declared; // variables, constants and "SUBTYPE name" -> size
        for (int k = 1; k + 3 < int(sig_.size()); ++k) {
            const bool declarationStart = isSym(k - 1, u';') || up(k - 1) == u"DECLARE"_s || up(k - 1) == u"IS"_s
                                          || up(k - 1) == u"AS"_s;
            if (!declarationStart || !isWord(k))
                continue;
            if (up(k) == u"SUBTYPE"_s && isWord(k + 1) && isWordEq(k + 2, QLatin1StringView("IS"))) {
                if (const QString size = declaredTextSize(k + 3, declared).first; !size.isEmpty())
                    declared.insert(QStringLiteral("SUBTYPE ") + up(k + 1), size);
                continue;
            }
            const int type = isWordEq(k + 1, QLatin1StringView("CONSTANT")) ? k + 2 : k + 1;
            const auto [size, close] = declaredTextSize(type, declared);
            if (size.isEmpty())
                continue;
            declared.insert(up(k), size);
            if (type == k + 1) // a constant has only its initial value
                textSizes_.insert(up(k), size);
            int value = close + 1;
            while (valid(value) && !isSym(value, u';') && !isSym(value, u":=") && !isWordEq(value, QLatin1StringView("DEFAULT")))
                ++value;
            if (!valid(value + 1) || isSym(value, u';'))
                continue;
            const bool null = isWordEq(value + 1, QLatin1StringView("NULL"))
                              || (tok_[sig_[value + 1]].kind == SqlToken::String && tok_[sig_[value + 1]].len == 2);
            if (!(null && isSym(value + 2, u';'))) // NULL fits any size
                fitValue(value, size);
        }
        if (textSizes_.isEmpty())
            return;
        for (int k = 1; k + 1 < int(sig_.size()); ++k) {
            if (!isWord(k) || isSym(k - 1, u'.'))
                continue;
            if (statementAt(k) && isSym(k + 1, u":=") && textSizes_.contains(up(k))) {
                fitValue(k + 1, textSizes_.value(up(k)));
            } else if (isWordEq(k, QLatin1StringView("INTO")) && !isWordEq(k - 1, QLatin1StringView("COLLECT"))
                       && !isWordEq(k - 1, QLatin1StringView("INSERT")) && !isWordEq(k - 1, QLatin1StringView("MERGE"))) {
                QStringList targets;
                for (int j = k + 1; isWord(j) && !isSym(j + 1, u'.') && !isSym(j + 1, u'('); j += 2) {
                    targets << up(j);
                    if (!isSym(j + 1, u','))
                        break;
                }
                fitAfter(k, targets);
            } else if (statementAt(k) && (!plsqlStatementWords().contains(up(k)) || up(k) == u"CALL"_s)) {
                const int name = up(k) == u"CALL"_s ? k + 1 : k;
                int open = name + 1;
                while (isSym(open, u'.') && valid(open + 1))
                    open += 2;
                if (isSym(open, u'(') && match_[open] > open)
                    fitArguments(k, writtenSizedArguments(name, open));
            }
        }
    }

    // The ";" that ends the statement or declaration from token k on, outside parentheses.
    int semicolonAfter(int k) const
    {
        for (int depth = 0; valid(k) && !(depth == 0 && isSym(k, u';')); ++k)
            depth += isSym(k, u'(') ? 1 : (isSym(k, u')') ? -1 : 0);
        return k;
    }

    // The value after the ":=" or DEFAULT at token at, up to the ";", as it fits the size.
    void fitValue(int at, const QString &size)
    {
        const int semi = semicolonAfter(at + 1);
        bool rewritten = !valid(semi) || semi == at + 1;
        for (int j = at; j < semi && !rewritten; ++j)
            rewritten = skip_[sig_[j]];
        if (rewritten) { // another rule writes the statement: its variable is checked after it
            if (!isSym(at, u":=") || !valid(semi))
                return;
            fitAfter(at - 1, {up(at - 1)});
            return;
        }
        suffix_[size_t(at)].prepend(u' ' + fittedTextBefore());
        suffix_[size_t(semi - 1)] += fittedTextAfter(size);
    }

    // The tokens of the whole arguments of the call whose "(" is at open (of the routine the
    // chain at k names) that are variables of a size given to OUT or IN OUT parameters, or to
    // any parameter of a routine the catalogue does not know (one the block declares).
    std::vector<int> writtenSizedArguments(int k, int open)
    {
        std::vector<int> arguments;
        std::optional<Catalog::Parameters> parameters;
        for (int j = open + 1, position = 0; j < match_[open]; ++j) {
            if (isSym(j, u'(') && match_[j] > j)
                j = match_[j];
            else if (isSym(j, u','))
                ++position;
            const bool whole = (isSym(j - 1, u'(') || isSym(j - 1, u',') || isSym(j - 1, u"=>"))
                               && (isSym(j + 1, u')') || isSym(j + 1, u','));
            if (!isWord(j) || !whole || !textSizes_.contains(up(j)))
                continue;
            if (!parameters) {
                QString schema, routine;
                routineOfChain(k, open, schema, routine);
                parameters = cat_.routineParameters(schema, routine);
            }
            const qsizetype at = isSym(j - 1, u"=>") ? parameters->names.indexOf(nameOf(j - 2)) : position;
            if (parameters->modes.isEmpty() || (at >= 0 && at < parameters->modes.size() && parameters->modes[at] != u'i'))
                arguments.push_back(j);
        }
        return arguments;
    }

    // The call statement at token k works on text variables of its own for the variables of a
    // size given as the arguments at those tokens, which go back to them after it when they fit.
    void fitArguments(int k, const std::vector<int> &arguments)
    {
        const int semi = semicolonAfter(k);
        if (arguments.empty() || !valid(semi))
            return;
        QHash<QString, QString> own; // upper-case name -> the call's variable for it
        QString declarations, back;
        for (int j : arguments) {
            const QString &name = up(j);
            if (!own.contains(name)) {
                own.insert(name, QStringLiteral("\"tavr$ts%1\"").arg(++fittedCount_));
                declarations += QStringLiteral(" %1 text := %2;").arg(own.value(name), name);
                back += QStringLiteral(" %1 := %2;").arg(name, fittedText(own.value(name), textSizes_.value(name)));
            }
            skip_[sig_[j]] = true;
            suffix_[size_t(j)] += own.value(name);
        }
        beforeStatement(k, QStringLiteral(" DECLARE") + declarations + QStringLiteral(" BEGIN"), true);
        suffix_[size_t(semi)] += back + QStringLiteral(" END;");
    }

    // The variables of a size among names (upper case), which the statement that holds token k
    // may have given values, are checked after it.
    void fitAfter(int k, const QStringList &names)
    {
        QString checks;
        for (const QString &name : names)
            if (const auto size = textSizes_.constFind(name); size != textSizes_.constEnd())
                checks += QStringLiteral(" %1 := %2;").arg(name, fittedText(name, *size));
        if (checks.isEmpty())
            return;
        if (const int semi = semicolonAfter(k); valid(semi))
            suffix_[size_t(semi)] += checks;
    }

    // --- package variables written by a statement ----------------------------------------
    // A package's variable is a function and a procedure of the server, which a statement
    // cannot write. Given to an OUT or IN OUT parameter of a procedure called as a statement,
    // or as a target of INTO (SELECT, FETCH, EXECUTE IMMEDIATE, RETURNING), it becomes a
    // variable of the statement that goes back to the package when the statement has
    // succeeded, as Oracle copies OUT arguments back, and after a FETCH only when a row came.
    struct WrittenVariable {
        int first, last;        // its tokens
        QString getter, setter; // as written in the translation
        QString type;
        QString schema, package, name;
    };

    // The package variable named by tokens first..last (pkg.var or owner.pkg.var), or false.
    bool packageVariableAt(int first, int last, WrittenVariable &v)
    {
        const int n = (last - first) / 2 + 1;
        if ((n != 2 && n != 3) || (last - first) % 2 != 0)
            return false;
        for (int j = first; j <= last; j += 2)
            if (!(isWord(j) || tok_[sig_[j]].kind == SqlToken::QuotedIdent) || (j < last && !isSym(j + 1, u'.')))
                return false;
        const QString head = nameOf(first), package = nameOf(last - 2);
        QString schema;
        if (n == 3 && cat_.isPackage(head, package))
            schema = head;
        else if (n != 2 || cat_.isSchema(head) || !cat_.isPackage(QString(), head))
            return false;
        const QString routine = package + u'$' + nameOf(last);
        if (cat_.routineKind(schema, routine + QStringLiteral("$$set")) != 'p')
            return false;
        const QString type = cat_.resultType(schema, routine);
        if (type.isEmpty())
            return false;
        const QString owner = schema.isEmpty() ? QString() : pgIdentifier(schema) + u'.';
        v = {first, last, owner + pgIdentifier(routine) + QStringLiteral("()"),
             owner + pgIdentifier(routine + QStringLiteral("$$set")), type, schema, package, nameOf(last)};
        return true;
    }

    // The package variable found written, unless its package does not let the block write it.
    void written(const WrittenVariable &v, std::vector<WrittenVariable> &found)
    {
        packageMemberFromOutside(sig_[v.first], v.first, v.schema, v.package, v.name, true);
        found.push_back(v);
    }

    // The whole arguments of the call whose "(" is at open that are package variables given
    // to OUT or IN OUT parameters of the procedure the chain at k names.
    void writtenArguments(int k, int open, std::vector<WrittenVariable> &found)
    {
        QString schema, routine;
        routineOfChain(k, open, schema, routine);
        std::optional<Catalog::Parameters> parameters;
        for (int from = open + 1, j = open + 1, position = 0; j <= match_[open]; ++j) {
            if (isSym(j, u'(') && match_[j] > j) {
                j = match_[j];
                continue;
            }
            if (j != match_[open] && !isSym(j, u','))
                continue;
            const bool named = isSym(from + 1, u"=>");
            WrittenVariable v;
            if (packageVariableAt(named ? from + 2 : from, j - 1, v)) {
                if (!parameters)
                    parameters = cat_.routineParameters(schema, routine);
                const qsizetype at = named ? parameters->names.indexOf(nameOf(from)) : position;
                const QChar mode = at >= 0 && at < parameters->modes.size() ? parameters->modes[at] : u'i';
                if (mode == u'o' || mode == u'b')
                    written(v, found);
            }
            ++position;
            from = j + 1;
        }
    }

    // The routine the chain at k before the "(" at open names: its schema (empty for the search
    // path) and its name on the server (package$member for a member of a package).
    void routineOfChain(int k, int open, QString &schema, QString &routine)
    {
        QStringList names{nameOf(k)};
        for (int j = k; isSym(j + 1, u'.') && j + 2 < open; j += 2)
            names << nameOf(j + 2);
        schema.clear();
        routine = names.back();
        if (names.size() == 3 || (names.size() == 2 && cat_.isSchema(names[0]) && !cat_.isPackage(QString(), names[0])))
            schema = names[0];
        if (names.size() > 1 && cat_.isPackage(schema, names[names.size() - 2]))
            routine = names[names.size() - 2] + u'$' + routine;
    }

    // --- functions with OUT parameters ---------------------------------------------------
    // Such a function's value comes back beside its OUT values, as the last field of its record.
    bool isOutFunction(const QString &schema, const QString &routine)
    {
        return cat_.routineKind(schema, routine + outFunctionSuffix.toString()) == 'f';
    }

    // The calls of functions with OUT parameters in the block. "target := f(...);" becomes
    // SELECT * INTO its OUT arguments and the target FROM the function called with its other
    // arguments, which sets them all once the function has returned, as Oracle copies OUT
    // arguments back. In an IF condition, a RETURN or an assignment the call runs before the
    // statement where it is simple (see hoistOutFunctionCall); elsewhere it is refused when
    // it is translated (refuseOutFunction).
    void prepareOutFunctionCalls()
    {
        for (int k = 1; k + 2 < int(sig_.size()); ++k) {
            if (!isNameToken(k) || isSym(k - 1, u'.'))
                continue;
            int open = k + 1;
            while (isSym(open, u'.') && isNameToken(open + 1))
                open += 2;
            if (!isSym(open, u'(') || match_[open] < 0)
                continue;
            QString schema, routine;
            routineOfChain(k, open, schema, routine);
            if (!isOutFunction(schema, routine))
                continue;
            int target = k - 2;
            while (isSym(target - 1, u'.') && isNameToken(target - 2))
                target -= 2;
            if (isSym(k - 1, u":=") && isNameToken(target) && statementAt(target) && isSym(match_[open] + 1, u';'))
                outFunctionCall(target, k - 1, open, schema, routine);
            else
                hoistOutFunctionCall(k, open, schema, routine);
            k = match_[open];
        }
        for (const auto &[start, condition] : guarded_)
            guardOperands(start, condition);
    }

    // An argument of a call of a function with OUT parameters.
    struct OutFunctionArgument {
        int first, last, comma; // its tokens (the value's from first), and the "," after it (-1 for the last)
        qsizetype at;           // its parameter's place
        QChar mode;             // as Catalog::Parameters
    };

    // The arguments of the call whose "(" is at open of the function (schema, routine), and its
    // parameters.
    std::vector<OutFunctionArgument> outFunctionArguments(int open, const QString &schema, const QString &routine,
                                                          Catalog::Parameters &params)
    {
        params = cat_.routineParameters(schema, routine);
        if (params.modes.isEmpty())
            params = cat_.routineParameters(schema, routine + outFunctionSuffix.toString());
        std::vector<OutFunctionArgument> args;
        const int close = match_[open];
        for (const CallArgument &a : callArguments(open)) {
            const qsizetype at = a.name.isEmpty() ? qsizetype(args.size()) : params.names.indexOf(a.name);
            const QChar mode = at >= 0 && at < params.modes.size() ? params.modes[at] : u'i';
            args.push_back({a.first, a.last, a.last + 1 == close ? -1 : a.last + 1, at, mode});
        }
        return args;
    }

    // A word or a quoted name.
    bool isNameToken(int k) const { return isWord(k) || (valid(k) && tok_[sig_[k]].kind == SqlToken::QuotedIdent); }

    // The source text of tokens first..last.
    QString sourceText(int first, int last) const
    {
        return sql_.mid(tok_[sig_[first]].pos, tok_[sig_[last]].pos + tok_[sig_[last]].len - tok_[sig_[first]].pos);
    }

    // The server's name of the function (schema, routine) with OUT parameters.
    static QString outFunctionName(const QString &schema, const QString &routine)
    {
        return (schema.isEmpty() ? QString() : pgIdentifier(schema) + u'.') + pgIdentifier(routine + outFunctionSuffix.toString());
    }

    void outFunctionCall(int target, int assign, int open, const QString &schema, const QString &routine)
    {
        Catalog::Parameters params;
        const std::vector<OutFunctionArgument> args = outFunctionArguments(open, schema, routine, params);
        QMap<qsizetype, QString> outs; // by the parameter's place
        for (size_t a = 0; a < args.size(); ++a) {
            const OutFunctionArgument &arg = args[a];
            const bool kept = arg.mode != u'o';
            const bool keptAfter = std::any_of(args.begin() + qsizetype(a) + 1, args.end(),
                                               [](const OutFunctionArgument &x) { return x.mode != u'o'; });
            if (arg.mode != u'i')
                outs.insert(arg.at, sourceText(arg.first, arg.last));
            // an OUT argument is not given: its tokens (with the name before "=>") and its ","
            const int from = isSym(arg.first - 1, u"=>") ? arg.first - 2 : arg.first;
            for (int j = from; !kept && j <= arg.last; ++j)
                skip_[sig_[j]] = true;
            if (arg.comma >= 0 && !(kept && keptAfter))
                skip_[sig_[arg.comma]] = true;
        }
        for (int j = target; j < open; ++j)
            skip_[sig_[j]] = true;
        suffix_[size_t(open - 1)] = QStringLiteral("SELECT * INTO %1 FROM %2")
                                        .arg((QStringList(outs.values()) << sourceText(target, assign - 1)).join(QStringLiteral(", ")),
                                             outFunctionName(schema, routine));
    }

    // The call at k (its "(" at open) of a function with OUT parameters inside an IF condition,
    // a RETURN or an assignment: it runs before the statement into a record of its own, its OUT
    // values go to their arguments and the record's value stands for the call. Only where it
    // runs once and surely (no AND, OR, CASE, COALESCE, DECODE, NVL2 or query in the statement,
    // no other such call) with arguments of one name, number or text each, or in its operand of
    // an IF condition that AND or OR join (see guardedCondition); else it is left to
    // refuseOutFunction.
    void hoistOutFunctionCall(int k, int open, const QString &schema, const QString &routine)
    {
        static const QStringList conditional{u"AND"_s, u"OR"_s, u"CASE"_s, u"COALESCE"_s, u"DECODE"_s, u"NVL2"_s, u"SELECT"_s};
        const int start = statementStartOf(k);
        if (GuardedCondition *condition = statementAt(start) ? guardedCondition(start) : nullptr) {
            runInOperand(*condition, k, open, schema, routine);
            return;
        }
        int assign = start;
        while (isNameToken(assign) && isSym(assign + 1, u'.'))
            assign += 2;
        if (!statementAt(start) || hoistedStatements_.contains(start)
            || !(isWordEq(start, QLatin1StringView("IF")) || isWordEq(start, QLatin1StringView("RETURN"))
                 || (isNameToken(assign) && isSym(assign + 1, u":="))))
            return;
        for (int j = start; valid(j) && !isSym(j, u';') && !isWordEq(j, QLatin1StringView("THEN")); ++j)
            if (isWord(j) && conditional.contains(up(j)))
                return;
        const QString run = outCallRun(k, open, schema, routine);
        if (run.isEmpty())
            return;
        hoistedStatements_.insert(start);
        beforeStatement(start, run);
    }

    // The statements that run the call at k (its "(" at open) of a function with OUT
    // parameters before its place: SELECT * INTO a record of its own, then its OUT values to
    // their arguments; the record's value stands for the call. Empty, and the call left as it
    // is, unless each argument is one name, (signed) number or text.
    QString outCallRun(int k, int open, const QString &schema, const QString &routine)
    {
        Catalog::Parameters params;
        const std::vector<OutFunctionArgument> args = outFunctionArguments(open, schema, routine, params);
        for (const OutFunctionArgument &arg : args) {
            const SqlToken::Kind kind = tok_[sig_[arg.last]].kind;
            const bool variable = kind == SqlToken::Word && (declaredNames_.contains(up(arg.last)) || up(arg.last) == u"NULL"_s);
            const bool negative = arg.last == arg.first + 1 && isSym(arg.first, u'-') && kind == SqlToken::Number;
            if ((arg.first != arg.last && !negative) || arg.at < 0 || arg.at >= params.names.size()
                || !(variable || kind == SqlToken::Number || kind == SqlToken::String))
                return QString();
        }
        const QString record = QStringLiteral("\"tavr$of%1\"").arg(++outCallCount_);
        outCallRecords_ += u' ' + record + QStringLiteral(" record;");
        QStringList given;
        QString back;
        for (const OutFunctionArgument &arg : args) {
            const QString value = sourceText(arg.first, arg.last);
            if (arg.mode != u'o')
                given << pgIdentifier(params.names.value(arg.at)) + QStringLiteral(" => ") + value;
            if (arg.mode != u'i')
                back += QStringLiteral(" %1 := %2.%3;").arg(value, record, pgIdentifier(params.names.value(arg.at)));
        }
        for (int j = k; j <= match_[open]; ++j)
            skip_[sig_[j]] = true;
        suffix_[size_t(match_[open])] = record + u'.' + u'"' + outFunctionResult.toString() + u'"';
        return QStringLiteral(" SELECT * INTO %1 FROM %2(%3);%4 ")
            .arg(record, outFunctionName(schema, routine), given.join(QStringLiteral(", ")), back);
    }

    // --- IF and ELSIF conditions -------------------------------------------------------------
    // In IF a AND b AND c THEN, Oracle evaluates b only when a is not FALSE (with OR, not
    // TRUE): a function with OUT parameters in b runs only then. Such a condition becomes a
    // boolean of the block built operand by operand, each after the first under the guard of
    // the value so far, with the calls of an operand run first; the IF then asks the boolean.
    // ELSIF c THEN becomes ELSIF true THEN, the boolean built, IF boolean THEN, the rest of the
    // chain its branches, and one more END IF after the chain's.
    struct GuardedCondition {
        QString flag;            // the boolean
        bool orJoined = false;   // joined by OR, else by AND
        bool elsif = false;      // the condition of an ELSIF
        std::vector<int> joins;  // the AND or OR tokens between the operands
        int then = -1;           // the THEN
        std::vector<QString> runs; // the calls each operand runs first
    };

    // The condition of the IF at start when AND or OR join its operands, or of the ELSIF at
    // start, when no CASE, COALESCE, DECODE, NVL2, BETWEEN, query or AND and OR both are in
    // it; null for any other.
    GuardedCondition *guardedCondition(int start)
    {
        if (auto it = guarded_.find(start); it != guarded_.end())
            return &it->second;
        static const QStringList refused{u"CASE"_s, u"COALESCE"_s, u"DECODE"_s, u"NVL2"_s, u"SELECT"_s, u"BETWEEN"_s};
        if (!isWordEq(start, QLatin1StringView("IF")) && !isWordEq(start, QLatin1StringView("ELSIF")))
            return nullptr;
        GuardedCondition c;
        c.elsif = isWordEq(start, QLatin1StringView("ELSIF"));
        int depth = 0, j = start + 1;
        for (; valid(j) && !isSym(j, u';') && !(depth == 0 && isWordEq(j, QLatin1StringView("THEN"))); ++j) {
            depth += isSym(j, u'(') ? 1 : (isSym(j, u')') ? -1 : 0);
            if (isWord(j) && refused.contains(up(j)))
                return nullptr;
            const bool orWord = isWordEq(j, QLatin1StringView("OR"));
            if (depth != 0 || !(orWord || isWordEq(j, QLatin1StringView("AND"))))
                continue;
            if (!c.joins.empty() && orWord != c.orJoined)
                return nullptr; // AND and OR mixed
            c.orJoined = orWord;
            c.joins.push_back(j);
        }
        if ((c.joins.empty() && !c.elsif) || !isWordEq(j, QLatin1StringView("THEN")))
            return nullptr;
        c.then = j;
        c.flag = QStringLiteral("\"tavr$if%1\"").arg(++outCallCount_);
        c.runs.resize(c.joins.size() + 1);
        outCallRecords_ += u' ' + c.flag + QStringLiteral(" boolean;");
        return &guarded_.emplace(start, std::move(c)).first->second;
    }

    // The call at k of a function with OUT parameters runs first in its operand of the
    // condition, which must hold no AND or OR of its own; else it is left to refuseOutFunction.
    void runInOperand(GuardedCondition &c, int k, int open, const QString &schema, const QString &routine)
    {
        const size_t operand = size_t(std::count_if(c.joins.begin(), c.joins.end(), [k](int join) { return join < k; }));
        const int first = operand == 0 ? statementStartOf(k) + 1 : c.joins[operand - 1] + 1;
        const int last = operand == c.joins.size() ? c.then - 1 : c.joins[operand] - 1;
        for (int j = first; j <= last; ++j)
            if (isWordEq(j, QLatin1StringView("AND")) || isWordEq(j, QLatin1StringView("OR")))
                return;
        c.runs[operand] += outCallRun(k, open, schema, routine);
    }

    // The IF at start asks the boolean its guarded operands build.
    void guardOperands(int start, const GuardedCondition &c)
    {
        const QString join = c.orJoined ? QStringLiteral("OR") : QStringLiteral("AND");
        const QString guard = c.orJoined ? QStringLiteral("IS NOT TRUE") : QStringLiteral("IS NOT FALSE");
        suffix_[size_t(start)] += QStringLiteral(" true THEN%1 %2 :=").arg(c.runs[0], c.flag);
        for (size_t i = 0; i < c.joins.size(); ++i) {
            skip_[sig_[c.joins[i]]] = true;
            suffix_[size_t(c.joins[i])] += QStringLiteral("; IF %1 %2 THEN%3 %1 := %1 %4")
                                               .arg(c.flag, guard, c.runs[i + 1], join);
        }
        suffix_[size_t(c.then - 1)] += u';' + QStringLiteral(" END IF;").repeated(qsizetype(c.joins.size() + (c.elsif ? 0 : 1)))
                                        + QStringLiteral(" IF ") + c.flag;
        if (const int end = c.elsif ? ifChainEnd(start) : -1; end >= 0)
            suffix_[size_t(end)] += QStringLiteral(" END IF;");
    }

    // The ";" after the END IF of the IF statement whose ELSIF is at elsif; -1 when none.
    int ifChainEnd(int elsif) const
    {
        for (int j = elsif + 1, depth = 0; valid(j + 2); ++j) {
            if (isWordEq(j, QLatin1StringView("END")) && isWordEq(j + 1, QLatin1StringView("IF"))) {
                if (depth == 0)
                    return isSym(j + 2, u';') ? j + 2 : -1;
                --depth;
                ++j;
            } else if (isWordEq(j, QLatin1StringView("IF")) && statementAt(j)) {
                ++depth;
            }
        }
        return -1;
    }

    // True inside an expression of a PL/SQL statement (not of its SQL).
    bool inPlsqlExpression()
    {
        return block_ && clause().isEmpty() && !dmlWords().contains(statementWord_) && statementWord_ != u"SELECT"_s
               && statementWord_ != u"OPEN"_s && statementWord_ != u"FOR"_s && statementWord_ != u"CURSOR"_s;
    }

    // A function with OUT parameters called where its value alone is wanted (the chain at k
    // before the "(" at open): Oracle refuses it in SQL (ORA-06572); in PL/SQL other than as
    // "target := f(...);" the stand-in does not give it (ORA-03001).
    void refuseOutFunction(int k, int open)
    {
        QString schema, routine;
        routineOfChain(k, open, schema, routine);
        if (!isOutFunction(schema, routine))
            return;
        if (inPlsqlExpression())
            unimplementedAt(in_, k);
        throw EOracleError(6572, EOracleError::format(6572, QStringLiteral("Function %1 has out arguments").arg(up(open - 1))));
    }

    // The package variables among the targets after INTO at token into (not its records and
    // collections, which a row does not fill as a whole).
    void writtenTargets(int into, std::vector<WrittenVariable> &found)
    {
        for (int from = into + 1;;) {
            int j = from;
            while (isSym(j + 1, u'.') && valid(j + 2))
                j += 2;
            WrittenVariable v;
            if (packageVariableAt(from, j, v) && v.type != u"jsonb"_s)
                written(v, found);
            if (!isSym(j + 1, u','))
                return;
            from = j + 2;
        }
    }

    // The first token of the statement that holds token k, past the CASE expressions and
    // parentheses before it.
    int statementStartOf(int k) const
    {
        for (int depth = 0; k > 0; --k) {
            if (isSym(k, u')') || isWordEq(k, QLatin1StringView("END")))
                ++depth;
            else if (isSym(k, u'(') || isWordEq(k, QLatin1StringView("CASE")))
                --depth;
            if (depth <= 0 && statementAt(k)) // (below 0: k was inside parentheses)
                break;
        }
        return k;
    }

    // The statements that write package variables: the calls and the INTO clauses of the block.
    void preparePackageTargets()
    {
        for (int k = 1; k + 1 < int(sig_.size()); ++k) {
            std::vector<WrittenVariable> found;
            int start = k;
            if (isWordEq(k, QLatin1StringView("INTO")) && !isWordEq(k - 1, QLatin1StringView("COLLECT"))
                && !isWordEq(k - 1, QLatin1StringView("INSERT")) && !isWordEq(k - 1, QLatin1StringView("MERGE"))) {
                start = statementStartOf(k);
                writtenTargets(k, found);
            } else if (statementAt(k) && isWord(k)
                       && (!plsqlStatementWords().contains(up(k)) || (up(k) == u"CALL"_s && isNameToken(k + 1)))) {
                // (CALL: a routine the block declares, as its rules write the call)
                const int chain = up(k) == u"CALL"_s ? k + 1 : k;
                int open = chain + 1;
                while (isSym(open, u'.') && valid(open + 1))
                    open += 2;
                if (isSym(open, u'(') && match_[open] > open && isSym(match_[open] + 1, u';'))
                    writtenArguments(chain, open, found);
            }
            if (!found.empty())
                writeBackAfter(start, found);
        }
    }

    // The statement at start works on variables of its own for the package variables found.
    void writeBackAfter(int start, const std::vector<WrittenVariable> &found)
    {
        int semi = start;
        for (int depth = 0; valid(semi) && !(depth == 0 && isSym(semi, u';')); ++semi)
            depth += isSym(semi, u'(') ? 1 : (isSym(semi, u')') ? -1 : 0);
        if (!valid(semi))
            return;
        // a routine of the block that hands back its error has it raised again first, as
        // Oracle copies no OUT value back from a call that failed
        if (isWordEq(semi + 1, QLatin1StringView("IF")) && valid(semi + 2) && text(semi + 2) == u"\"tavr$err\""_s)
            for (int j = semi + 3; valid(j + 2) && semi < j; ++j)
                if (isWordEq(j, QLatin1StringView("END")) && isWordEq(j + 1, QLatin1StringView("IF")) && isSym(j + 2, u';'))
                    semi = j + 2;
        QString declarations, back;
        for (const WrittenVariable &v : found) {
            const QString name = QStringLiteral("\"tavr$pv%1\"").arg(++writtenCount_);
            declarations += QStringLiteral(" %1 %2 := %3;").arg(name, v.type, v.getter);
            back += QStringLiteral(" CALL %1(%2);").arg(v.setter, name);
            for (int j = v.first; j <= v.last; ++j)
                skip_[sig_[j]] = true;
            suffix_[size_t(v.last)] += name;
        }
        beforeStatement(start, QStringLiteral(" DECLARE") + declarations + QStringLiteral(" BEGIN"));
        const bool fetch = isWordEq(start, QLatin1StringView("FETCH"));
        suffix_[size_t(semi)] += (fetch ? QStringLiteral(" IF FOUND THEN") + back + QStringLiteral(" END IF;") : back)
                                 + QStringLiteral(" END;");
    }

    // The variable that counts the rows fetched from a cursor (cursor%ROWCOUNT).
    static QString rowCounter(const QString &cursor) { return QStringLiteral("\"tavr$rc_%1\"").arg(cursor.toLower()); }

    // The scratch variable of a FETCH that holds the row until it is known that one came.
    QString fetchScratch(int k, bool &known) const
    {
        const QString &name = up(k);
        known = known && scalarNames_.contains(name) != recordNames_.contains(name);
        return recordNames_.contains(name) ? QStringLiteral("record") : text(k).toString() + QStringLiteral("%TYPE");
    }

    // FETCH c INTO a [, b ...]; at significant token k: Oracle keeps the variables' values
    // when no row comes (PL/pgSQL would set them to NULL), so the row goes to variables of
    // their types first; a cursor whose %ROWCOUNT the block reads counts the row.
    void prepareFetch(int k)
    {
        const int into = k + 2;
        if (!isWord(k + 1) || !isWordEq(into, QLatin1StringView("INTO")))
            return;
        QStringList scratch, declarations;
        QString assignments;
        bool known = true;
        int e = into + 1;
        for (; isWord(e) && !text(e).contains(u'#'); e += 2) {
            scratch << QStringLiteral("\"tavr$f%1\"").arg(scratch.size() + 1);
            declarations << scratch.back() + u' ' + fetchScratch(e, known);
            assignments += QStringLiteral(" %1 := %2;").arg(text(e), scratch.back());
            if (!isSym(e + 1, u','))
                break;
        }
        const bool kept = isSym(e + 1, u';') && known && !scratch.isEmpty();
        const bool counted = countedCursors_.contains(up(k + 1));
        int semi = into + 1;
        while (valid(semi) && !isSym(semi, u';'))
            ++semi;
        if (!valid(semi) || (!kept && !counted))
            return;
        QString found = counted ? QStringLiteral(" %1 := %1 + 1;").arg(rowCounter(up(k + 1))) : QString();
        if (kept) {
            beforeStatement(k, QStringLiteral(" DECLARE ") + declarations.join(QStringLiteral("; ")) + QStringLiteral("; BEGIN"));
            for (int t = into + 1, n = 0; t <= e; t += 2, ++n) {
                skip_[size_t(sig_[size_t(t)])] = true;
                suffix_[size_t(t)] = scratch[n];
            }
            found = assignments + found;
        }
        suffix_[size_t(semi)] += QStringLiteral(" IF FOUND THEN") + found + QStringLiteral(" END IF;")
                                 + (kept ? QStringLiteral(" END;") : QString());
    }

    // True when the name declared at significant token k has a row type: RECORD, a %ROWTYPE,
    // or a type named with its schema.
    bool declaresRow(int k) const
    {
        int j = k + 1;
        while (isSym(j + 1, u'.') && valid(j + 2))
            j += 2;
        if (isSym(j + 1, u'%'))
            return isWordEq(j + 2, QLatin1StringView("ROWTYPE"));
        return j > k + 1 || isWordEq(k + 1, QLatin1StringView("RECORD")) || tok_[sig_[k + 1]].kind == SqlToken::QuotedIdent;
    }

    // The cursors whose %ROWCOUNT the block reads count their rows: from 0 at OPEN and at the
    // start of a cursor FOR loop, one more for each row a FETCH or the loop takes. FETCH keeps
    // its variables when no row comes. The declarations of the counters.
    QString prepareCursors()
    {
        for (int k = 0; k + 2 < int(sig_.size()); ++k)
            if (isWord(k) && up(k) != u"SQL"_s && isSym(k + 1, u'%') && up(k + 2) == u"ROWCOUNT"_s && !isSym(k - 1, u'.'))
                countedCursors_.insert(up(k));
        for (int k = 1; k + 1 < int(sig_.size()); ++k) {
            const bool declarationStart = isSym(k - 1, u';') || up(k - 1) == u"DECLARE"_s || up(k - 1) == u"IS"_s
                                          || up(k - 1) == u"AS"_s;
            const bool typed = isWord(k + 1) || (valid(k + 1) && tok_[sig_[k + 1]].kind == SqlToken::QuotedIdent);
            if (declarationStart && isWord(k) && typed) {
                (declaresRow(k) ? recordNames_ : scalarNames_).insert(up(k));
                if (!declaresRow(k))
                    scalarKinds_.insert(up(k), argumentTypeLetter(pgType(up(k + 1))));
            }
        }
        for (int k = 0; k + 1 < int(sig_.size()); ++k) {
            if (!isWord(k) || !statementAt(k))
                continue;
            const QString &w = up(k);
            if (w == u"FETCH"_s) {
                prepareFetch(k);
            } else if (w == u"OPEN"_s && countedCursors_.contains(up(k + 1))) {
                beforeStatement(k, QStringLiteral(" %1 := 0;").arg(rowCounter(up(k + 1))));
            } else if (w == u"FOR"_s && isWordEq(k + 2, QLatin1StringView("IN")) && countedCursors_.contains(up(k + 3))) {
                const int loop = isSym(k + 4, u'(') && match_[k + 4] > 0 ? match_[k + 4] + 1 : k + 4;
                if (!isWordEq(loop, QLatin1StringView("LOOP")))
                    continue;
                beforeStatement(k, QStringLiteral(" %1 := 0;").arg(rowCounter(up(k + 3))));
                suffix_[size_t(loop)] += QStringLiteral(" %1 := %1 + 1;").arg(rowCounter(up(k + 3)));
            }
        }
        QString decl;
        for (const QString &cursor : std::as_const(countedCursors_))
            decl += QStringLiteral(" %1 integer := 0;").arg(rowCounter(cursor));
        return decl;
    }

    // --- tokens ---------------------------------------------------------------------------
    // Blanks and comments: blanks as written (those PostgreSQL does not know as blanks
    // become spaces), an optimizer hint (/*+ ... */) as written, another comment a space.
    // Between two strings a space alone: PostgreSQL would join strings that only blanks with
    // a line break separate.
    void putGap(int i)
    {
        const SqlToken &t = tok_[i];
        if (t.kind == SqlToken::BlockComment && t.text(sql_).startsWith(u"/*+")) {
            put(t.text(sql_), t.pos);
            return;
        }
        if (t.kind != SqlToken::Space || (lastKind_ == SqlToken::String && nextKind_[i] == SqlToken::String)) {
            put(u" ", t.pos);
            return;
        }
        auto kept = [](QChar c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f'; };
        const QStringView written = t.text(sql_);
        if (std::all_of(written.begin(), written.end(), kept)) {
            put(written, t.pos);
            return;
        }
        QString gap = written.toString();
        for (QChar &c : gap)
            if (!kept(c))
                c = u' ';
        put(gap, t.pos);
    }

    // A string in PostgreSQL's standard form; Oracle's empty string is NULL.
    void putString(const SqlToken &t)
    {
        put(sqlLiteralOrNull(stringValue(t.text(sql_))), t.pos);
        atStart_ = false;
    }

    // A name as PostgreSQL reads it: a quoted upper-case name in lower case, a word that
    // holds "#" (no name character there) quoted.
    QString pgName(const SqlToken &t) const
    {
        if (t.kind == SqlToken::QuotedIdent) {
            QStringView inner = t.text(sql_).mid(1, std::max(0, t.len - 2));
            return isAllUpperName(inner) ? u'"' + inner.toString().toLower() + u'"' : t.text(sql_).toString();
        }
        if (t.text(sql_).contains(u'#'))
            return u'"' + t.text(sql_).toString().toLower() + u'"';
        return t.text(sql_).toString();
    }

    void putQuoted(const SqlToken &t) { put(pgName(t), t.pos); }

    // A word as pgName gives it, without a copy when it stays as written.
    void putWord(const SqlToken &t)
    {
        const QStringView written = t.text(sql_);
        if (written.contains(u'#'))
            put(pgName(t), t.pos);
        else
            put(written, t.pos);
    }

    void putBind(const SqlToken &t)
    {
        if (!bindsAllowed_)
            refuseAt(sql_, t.pos, 1027); // bind variables not allowed for data definition
        put(bindReference(bindName(t.text(sql_))), t.pos);
    }

    // --- arguments of stored routines ---------------------------------------------------
    // An argument of a call (the value's tokens) and the parameter name it is given to, if any.
    struct CallArgument {
        int first, last;
        QString name;
    };

    // The arguments of the call whose "(" is at open.
    std::vector<CallArgument> callArguments(int open) const
    {
        std::vector<CallArgument> args;
        const int close = match_[open];
        for (int from = open + 1, j = open + 1; j <= close && from < close; ++j) {
            if (isSym(j, u'(') && match_[j] > j) {
                j = match_[j];
                continue;
            }
            if (j != close && !isSym(j, u','))
                continue;
            const bool named = isSym(from + 1, u"=>");
            args.push_back({named ? from + 2 : from, j - 1, named ? nameOf(from) : QString()});
            from = j + 1;
        }
        return args;
    }

    // The parameter of the routine each argument is given to; empty when the arguments do not
    // fit the routine (too many or too few, an unknown or repeated name, a variadic list, a
    // function whose OUT parameters the call does not give).
    static std::vector<qsizetype> parameterPlaces(const Catalog::Overload &o, const std::vector<CallArgument> &args)
    {
        if (o.modes.contains(u'v') || (o.function && (o.modes.contains(u'o') || o.modes.contains(u't'))))
            return {};
        const qsizetype count = o.modes.size();
        std::vector<bool> given(size_t(count), false);
        std::vector<qsizetype> places;
        for (const CallArgument &a : args) {
            const qsizetype at = a.name.isEmpty() ? qsizetype(places.size()) : o.names.indexOf(a.name);
            if (at < 0 || at >= count || given[size_t(at)] || a.first > a.last)
                return {};
            given[size_t(at)] = true;
            places.push_back(at);
        }
        for (qsizetype p = 0; p < count - o.defaults; ++p)
            if (!given[size_t(p)])
                return {};
        return places;
    }

    // The routine of that name whose parameters the arguments fit, when exactly one does, with
    // the parameter each argument is given to; a function of the server's own named without a
    // schema (bare) is left to the server.
    const Catalog::Overload *calledOverload(const std::vector<Catalog::Overload> &overloads,
                                            const std::vector<CallArgument> &args, bool bare, std::vector<qsizetype> &places)
    {
        static const QStringList serverSchemas{u"pg_catalog"_s, u"oracle"_s, u"oracompat"_s, u"public"_s,
                                               u"information_schema"_s};
        const Catalog::Overload *called = nullptr;
        for (const Catalog::Overload &o : overloads) {
            std::vector<qsizetype> fitting = parameterPlaces(o, args);
            if (fitting.empty())
                continue;
            if (called)
                return nullptr; // overloads: the server chooses by the arguments' types
            called = &o;
            places = std::move(fitting);
        }
        return called && !(bare && serverSchemas.contains(called->schema)) ? called : nullptr;
    }

    // The arguments given to IN parameters of another scalar type of the stored routine called
    // with the parenthesis at significant token open are converted as Oracle converts them
    // (a number or a date to text, a text to a number or a date).
    void convertArguments(const QString &schema, const QString &routine, int open, bool bare)
    {
        const std::vector<CallArgument> args = callArguments(open);
        if (args.empty())
            return;
        std::vector<qsizetype> places;
        const std::vector<Catalog::Overload> overloads = cat_.routineOverloads(schema, routine);
        const Catalog::Overload *called = calledOverload(overloads, args, bare, places);
        for (size_t a = 0; called && a < args.size(); ++a)
            if (called->modes[places[a]] == u'i')
                convertArgument(args[a], called->types[places[a]]);
    }

    // The call statements of the block that give a variable of one scalar type to an OUT or IN
    // OUT parameter of another: the call works on a variable of the parameter's type, set from
    // the variable's value for IN OUT, whose value goes back to the variable converted when
    // the call has returned.
    void prepareOutConversions()
    {
        for (int k = 0; k + 1 < int(sig_.size()); ++k) {
            if (!statementAt(k) || !isWord(k) || plsqlStatementWords().contains(up(k)) || declaredNames_.contains(up(k)))
                continue;
            int open = k + 1;
            while (isSym(open, u'.') && valid(open + 1))
                open += 2;
            if (!isSym(open, u'(') || match_[open] <= open || !isSym(match_[open] + 1, u';'))
                continue;
            QString schema, routine;
            routineOfChain(k, open, schema, routine);
            const std::vector<CallArgument> args = callArguments(open);
            std::vector<qsizetype> places;
            const std::vector<Catalog::Overload> overloads = cat_.routineOverloads(schema, routine);
            const Catalog::Overload *called = calledOverload(overloads, args, open == k + 1, places);
            QString declarations, back;
            for (size_t a = 0; called && a < args.size(); ++a) {
                const QChar mode = called->modes[places[a]], type = called->types[places[a]];
                const QChar own = args[a].first == args[a].last ? scalarKinds_.value(up(args[a].first), u'-') : u'-';
                if (mode == u'i' || type == u'-' || own == u'-' || own == type)
                    continue;
                const QString name = QStringLiteral("\"tavr$cv%1\"").arg(++writtenCount_);
                const QString variable = pgName(tok_[sig_[args[a].first]]);
                declarations += QStringLiteral(" %1 %2%3;").arg(name, typeOfLetter(type),
                                                               mode == u'b' ? u" := "_s + converted(type, variable) : QString());
                back += QStringLiteral(" %1 := %2;").arg(variable, converted(own, name));
                skip_[sig_[args[a].first]] = true;
                suffix_[size_t(args[a].first)] += name;
            }
            if (declarations.isEmpty())
                continue;
            beforeStatement(k, QStringLiteral(" DECLARE") + declarations + QStringLiteral(" BEGIN"));
            suffix_[size_t(match_[open] + 1)].prepend(back + QStringLiteral(" END;"));
        }
    }

    // PostgreSQL's name of a type as Catalog::Overload writes it.
    static QString typeOfLetter(QChar type)
    {
        return type == u't' ? u"text"_s : type == u'n' ? u"numeric"_s : type == u'i' ? u"integer"_s : u"oracle.date"_s;
    }

    // What goes before and after a value to convert it to the type (a letter as
    // Catalog::Overload writes it). A text that is no number fails as in PL/SQL (ORA-06502),
    // or with sql as in SQL (ORA-01722).
    static std::pair<QString, QString> conversion(QChar type, bool sql = false)
    {
        if (type == u't')
            return {u"oracompat.argument_text("_s, u")"_s};
        if (type == u'd')
            return {u"oracompat.argument_date("_s, u")"_s};
        return {sql ? u"oracompat.text_number("_s : u"oracompat.argument_number("_s, type == u'i' ? u")::integer"_s : u")"_s};
    }

    // The value converted to the type in PL/SQL.
    static QString converted(QChar type, const QString &value)
    {
        const auto [before, after] = conversion(type);
        return before + value + after;
    }

    // The argument passed through the conversion of its parameter's type.
    void convertArgument(const CallArgument &a, QChar type)
    {
        const QChar kind = argumentKind(a);
        if (type == u'-' || kind == type || (type == u'n' && kind == u'i') || kind == u'0')
            return;
        const auto [before, after] = conversion(type, !inPlsqlExpression());
        suffix_[size_t(a.first - 1)].prepend(before);
        suffix_[size_t(a.last)] += after;
    }

    // The type of an argument as Catalog::Overload writes it, where its one token tells it: a
    // string, a number, or a scalar variable the block declares; '0' for NULL, '-' for another.
    QChar argumentKind(const CallArgument &a) const
    {
        if (a.first != a.last)
            return u'-';
        const SqlToken &t = tok_[sig_[a.first]];
        if (t.kind == SqlToken::String)
            return u't';
        if (t.kind == SqlToken::Number)
            return t.text(sql_).contains(u'.') || t.text(sql_).contains(u'e', Qt::CaseInsensitive) ? u'n' : u'i';
        if (t.kind != SqlToken::Word)
            return u'-';
        return up(a.first) == u"NULL"_s ? u'0' : scalarKinds_.value(up(a.first), u'-');
    }

    // The translation's reference to the bind of that name: a parameter of the statement or
    // of the block procedure.
    QString bindReference(const QString &name)
    {
        qsizetype n = tr_.binds.indexOf(name);
        if (n < 0) {
            tr_.binds << name;
            n = tr_.binds.size() - 1;
        }
        return block_ ? DialectAdapter::blockParameter(name) : u'$' + QString::number(n + 1);
    }

    void symbol(int i)
    {
        const SqlToken &t = tok_[i];
        const int k = sigOf_[i];
        const QStringView s = t.text(sql_);
        if (s == u"("_s) {
            maybeAliasSubquery(k);
            clause_.push_back(QString());
            put(s, t.pos);
            atStart_ = false;
            return;
        }
        if (s == u")"_s) {
            if (clause_.size() > 1)
                clause_.pop_back();
            if (callBefore_.contains(k) && !QStringView(out_).trimmed().endsWith(u')')) // unless the name became a call already
                put(u"()", t.pos);
            put(s, t.pos);
            return;
        }
        if (s == u";"_s) {
            clause() = QString();
            put(s, t.pos);
            if (rowCount_ && (statementWord_ == u"INSERT"_s || statementWord_ == u"UPDATE"_s || statementWord_ == u"DELETE"_s
                              || statementWord_ == u"MERGE"_s || statementWord_ == u"SELECT"_s || statementWord_ == u"EXECUTE"_s))
                put(u" GET DIAGNOSTICS tavr$rowcount = ROW_COUNT;", t.pos + 1);
            statementWord_.clear();
            atStart_ = block_;
            return;
        }
        if (s == u"/"_s) {
            put(u"*1.0/", t.pos);
            return;
        }
        if (s == u"@"_s && i > 0
            && (tok_[i - 1].kind == SqlToken::Word || tok_[i - 1].kind == SqlToken::QuotedIdent)
            && i + 1 < int(tok_.size()) && tok_[i + 1].kind == SqlToken::Word) {
            // name@link: the stand-in holds the linked objects in this database.
            int j = i + 1;
            while (j < int(tok_.size()) && (tok_[j].kind == SqlToken::Word
                                            || (tok_[j].kind == SqlToken::Symbol && tok_[j].text(sql_) == u"."_s)))
                skip_[j++] = true;
            return;
        }
        put(s, t.pos);
        atStart_ = false;
    }

    void maybeAliasSubquery(int k)
    {
        if (!valid(k) || match_[k] < 0)
            return;
        const QString &next = up(k + 1);
        if (next != u"SELECT"_s && next != u"WITH"_s)
            return;
        const QString &prev = up(k - 1);
        const bool inFrom = prev == u"FROM"_s || prev == u"JOIN"_s || (isSym(k - 1, u',') && clause() == u"FROM"_s);
        if (!inFrom)
            return;
        const int close = match_[k];
        const int after = close + 1;
        bool hasAlias = false;
        if (valid(after)) {
            const SqlToken &a = tok_[sig_[after]];
            if (a.kind == SqlToken::QuotedIdent)
                hasAlias = true;
            else if (a.kind == SqlToken::Word)
                hasAlias = !aliasStopWords().contains(up(after));
        }
        if (!hasAlias)
            suffix_[close] = QStringLiteral(" tavr_sq") + QString::number(++aliasCount_);
    }

    void word(int i)
    {
        const SqlToken &t = tok_[i];
        const int k = sigOf_[i];
        const QString &w = up(k);
        const bool start = atStart_;
        atStart_ = false;
        const bool qualified = isSym(k - 1, u'.');
        if (start)
            statementWord_ = w;
        put(rowidPrefix(k), t.pos);

        // Statement kinds and clauses.
        if (!qualified) {
            if (w == u"SELECT"_s || w == u"FROM"_s || w == u"WHERE"_s || w == u"GROUP"_s || w == u"ORDER"_s
                || w == u"HAVING"_s || w == u"INSERT"_s || w == u"UPDATE"_s || w == u"SET"_s || w == u"VALUES"_s
                || w == u"FETCH"_s || w == u"RETURNING"_s || w == u"CONNECT"_s || w == u"START"_s) {
                clause() = w;
            } else if (w == u"JOIN"_s) {
                clause() = QStringLiteral("FROM");
            } else if (w == u"UNION"_s || w == u"INTERSECT"_s) {
                clause() = QString();
            }
        }

        if ((k == 0 || (block_ && start)) && w == u"DELETE"_s && !isWordEq(k + 1, QLatin1StringView("FROM"))) {
            put(t.text(sql_), t.pos);
            put(u" FROM", t.pos + t.len);
            clause() = QStringLiteral("FROM");
            return;
        }
        if (!qualified && w == u"MINUS"_s) {
            put(u"EXCEPT", t.pos);
            clause() = QString();
            return;
        }
        if (!qualified && w == u"SYSTIMESTAMP"_s && !declaredNames_.contains(w)) {
            put(block_ ? QStringLiteral("clock_timestamp()") : QStringLiteral("statement_timestamp()"), t.pos);
            return;
        }
        // TIMESTAMP WITH LOCAL TIME ZONE: the server keeps the instant and shows it in the session's zone
        if (w == u"LOCAL"_s && isWordEq(k - 1, QLatin1StringView("WITH")) && isWordEq(k + 1, QLatin1StringView("TIME"))
            && isWordEq(k + 2, QLatin1StringView("ZONE")))
            return;
        // INTERVAL DAY(p) TO SECOND(s), INTERVAL YEAR(p) TO MONTH: the server's intervals have no
        // leading precision (they hold any number of days or years)
        if ((w == u"DAY"_s || w == u"YEAR"_s) && isWordEq(k - 1, QLatin1StringView("INTERVAL")) && isSym(k + 1, u'(')
            && match_[k + 1] == k + 3 && isWordEq(k + 4, QLatin1StringView("TO"))) {
            put(t.text(sql_), t.pos);
            for (int j = k + 1; j <= k + 3; ++j)
                skip_[size_t(sig_[size_t(j)])] = true;
            return;
        }
        if (!qualified && w == u"SYSDATE"_s) {
            put(block_ ? QStringLiteral("date_trunc('second', clock_timestamp()::timestamp)::oracle.date")
                       : QStringLiteral("date_trunc('second', statement_timestamp()::timestamp)::oracle.date"),
                t.pos);
            return;
        }
        if (!qualified && !isSym(k + 1, u'.') && oracleOnlyWord(i, k, w))
            return;
        if (w == u"ROWID"_s) {
            rowid(t, k, qualified);
            return;
        }
        if (!qualified && w == u"TRIM"_s && isSym(k + 1, u'(') && match_[k + 1] > k + 2) {
            trimCall(t, k);
            return;
        }
        if (!qualified && w == u"CAST"_s && isSym(k + 1, u'(') && (up(k + 2) == u"MULTISET"_s || up(k + 2) == u"COLLECT"_s)
            && isSym(k + 3, u'(') && castCollection(t, k))
            return;

        // A named argument: the routine's parameter, also when PostgreSQL takes its name for a keyword.
        if (!qualified && isSym(k + 1, u"=>")) {
            put(u'"' + w.toLower() + u'"', t.pos);
            return;
        }
        if (block_ && blockWord(i, k, w, start))
            return;
        // Oracle types in a table definition or a CAST (they are reserved words, so never names).
        if (!qualified && !isSym(k + 1, u'.')) {
            const QString type = blockType(w);
            if (!type.isEmpty() && !(w == u"DATE"_s && valid(k + 1) && tok_[sig_[k + 1]].kind == SqlToken::String)) {
                put(type, t.pos);
                return;
            }
        }

        // cursor%NOTFOUND, cursor%FOUND, SQL%ROWCOUNT
        if (block_ && isSym(k + 1, u'%')) {
            const QString attr = up(k + 2);
            if (attr == u"ROWCOUNT"_s && w == u"SQL"_s) {
                put(u"tavr$rowcount", t.pos);
                skip_[sig_[k + 1]] = true;
                skip_[sig_[k + 2]] = true;
                return;
            }
            if (attr == u"ROWCOUNT"_s && countedCursors_.contains(w)) { // INVALID_CURSOR when it is not open
                put(QStringLiteral("oracompat.cursor_rowcount(%1::text, %2)").arg(t.text(sql_), rowCounter(w)), t.pos);
                skip_[sig_[k + 1]] = true;
                skip_[sig_[k + 2]] = true;
                return;
            }
            if (attr == u"NOTFOUND"_s || attr == u"FOUND"_s) {
                put(attr == u"NOTFOUND"_s ? QStringLiteral("NOT FOUND") : QStringLiteral("FOUND"), t.pos);
                skip_[sig_[k + 1]] = true;
                skip_[sig_[k + 2]] = true;
                return;
            }
            if (attr == u"ISOPEN"_s) { // SQL's own cursor is closed when a statement ends
                put(w == u"SQL"_s ? QStringLiteral("FALSE")
                                  : QStringLiteral("oracompat.cursor_isopen(%1::text)").arg(t.text(sql_)),
                    t.pos);
                skip_[sig_[k + 1]] = true;
                skip_[sig_[k + 2]] = true;
                return;
            }
        }

        if (isSym(k + 1, u'(') && valid(k + 3) && tok_[sig_[k + 2]].kind == SqlToken::String && isSym(k + 3, u')'))
            typedConstructorLiteral(k, qualified);
        if (!qualified && w == u"TABLE"_s && clause() == u"FROM"_s && isSym(k + 1, u'(') && match_[k + 1] > k + 2) {
            tableCollection(i, k);
            return;
        }
        if (!qualified && nameChain(i, k, start))
            return;

        putWord(t);
    }

    // TRIM(...), which the server reads as its own function of a text: the trimmed value (after
    // FROM, or the whole argument) is made text as Oracle converts it, and a text of no
    // characters is NULL.
    void trimCall(const SqlToken &t, int k)
    {
        const int open = k + 1;
        const int close = match_[open];
        int source = open;
        for (int j = open + 1; j < close; ++j) {
            if (isSym(j, u'(') && match_[j] > j)
                j = match_[j];
            else if (isWordEq(j, QLatin1StringView("FROM")))
                source = j;
        }
        put(u"nullif(", t.pos);
        putWord(t);
        suffix_[size_t(source)] += u'(';
        suffix_[size_t(close - 1)] += QStringLiteral(")::text");
        suffix_[size_t(close)].prepend(QStringLiteral(", '')"));
    }

    // CAST(MULTISET(subquery) AS [owner.]type) and CAST(COLLECT([DISTINCT | UNIQUE] expr [ORDER
    // BY ...]) AS [owner.]type) at k: the type's constructor of the list of the subquery's values,
    // or of the values the aggregate gathers but NULLs (as aggregates do); false when the tokens
    // are no such CAST.
    bool castCollection(const SqlToken &t, int k)
    {
        const int close = match_[k + 1];
        const int queryEnd = match_[k + 3];
        const int type = queryEnd + 2;
        const bool owned = isSym(type + 1, u'.');
        const bool collect = up(k + 2) == u"COLLECT"_s;
        if (close < 0 || queryEnd < 0 || up(queryEnd + 1) != u"AS"_s || close != (owned ? type + 3 : type + 1))
            return false;
        SqlCollectionType collection;
        if (!sqlCollectionType(owned ? oracleName(in_, type) : QString(), oracleName(in_, owned ? type + 2 : type), cat_,
                               collection))
            refuse(22907);
        const QString name = owned ? pgName(tok_[sig_[type]]) + u'.' + pgName(tok_[sig_[type + 2]]) : pgName(tok_[sig_[type]]);
        // the columns of the query's rows are the attributes of the objects, in their order
        const bool attributes = !collect && collection.record && manyColumns(k + 3);
        put(name
                + (collect        ? QStringLiteral("(VARIADIC array_remove(array_agg")
                   : attributes ? QStringLiteral("(VARIADIC ARRAY(SELECT ROW(\"tavr$row\".*)::%1 FROM ").arg(collection.element)
                                : QStringLiteral("(VARIADIC ARRAY")),
            t.pos);
        skip_[sig_[k + 1]] = true;
        skip_[sig_[k + 2]] = true;
        if (collect && up(k + 4) == u"UNIQUE"_s) {
            skip_[sig_[k + 4]] = true;
            suffix_[size_t(k + 3)] += QStringLiteral("DISTINCT ");
        }
        for (int j = queryEnd + 1; j <= close; ++j)
            skip_[sig_[j]] = true;
        // the values are of the element's type: ORA-00932 where they do not convert
        suffix_[size_t(queryEnd)] += (collect ? QStringLiteral(", NULL)") : QString())
                                     + (attributes ? QStringLiteral(" \"tavr$row\")") : QString())
                                     + QStringLiteral("::%1[]").arg(collection.element) + u')';
        return true;
    }

    // True when the query in the parentheses at open gives more than one column or all the
    // columns of its tables (*), as its first select list (after its WITH clause) says.
    bool manyColumns(int open) const
    {
        int k = open + 1;
        if (up(k) == u"WITH"_s) {
            k += up(k + 1) == u"RECURSIVE"_s ? 2 : 1;
            for (bool more = true; more;) { // name [(columns)] AS (query), ...
                if (isSym(k + 1, u'(') && match_[k + 1] > k)
                    k = match_[k + 1];
                if (up(k + 1) != u"AS"_s || !isSym(k + 2, u'(') || match_[k + 2] < 0)
                    return false;
                k = match_[k + 2] + 1;
                more = isSym(k, u',');
                k += more ? 1 : 0;
            }
        }
        if (up(k) != u"SELECT"_s)
            return false;
        ++k;
        if (up(k) == u"DISTINCT"_s || up(k) == u"UNIQUE"_s || up(k) == u"ALL"_s)
            ++k;
        const int first = k;
        for (; k < match_[open] && up(k) != u"FROM"_s; ++k) {
            if (isSym(k, u',') || (isSym(k, u'*') && (k == first || isSym(k - 1, u'.'))))
                return true;
            if (isSym(k, u'(') && match_[k] > k)
                k = match_[k];
        }
        return false;
    }

    // A constructor of a SQL type with one string: the string is given the type of an element
    // (of the first attribute), so that the server does not read it as the type's own value.
    void typedConstructorLiteral(int k, bool qualified)
    {
        const QString owner = qualified && isWord(k - 2) ? up(k - 2) : QString();
        const QString key = owner + u'.' + up(k);
        auto it = constructorTypes_.constFind(key);
        if (it == constructorTypes_.constEnd())
            it = constructorTypes_.insert(
                key, cat_.lookup(QStringLiteral("select coalesce(elem_pg, attrs -> 0 ->> 'pg') from oracompat.sql_types "
                                                "where owner = coalesce(nullif($1, ''), session_user::text) and type_name = $2"),
                                 {owner, up(k)}));
        if (!it->isEmpty())
            suffix_[size_t(k + 2)] += QStringLiteral("::") + *it;
    }

    // TABLE(collection) in a FROM clause: the rows of the collection, which the function of its
    // type gives; a function named without arguments there is called.
    void tableCollection(int i, int k)
    {
        put(u"\"tavr$$rows\"", tok_[i].pos);
        const int close = match_[k + 1];
        int j = k + 2;
        while (j < close && (isWord(j) || tok_[sig_[j]].kind == SqlToken::QuotedIdent || isSym(j, u'.')))
            ++j;
        if (j < close)
            return;
        const bool function = close == k + 3 ? cat_.routineKind(QString(), nameOf(k + 2)) == 'f'
                                              : cat_.isPackage(QString(), nameOf(k + 2)) || cat_.isSchema(nameOf(k + 2));
        if (function)
            callBefore_.insert(close);
    }

    // --- ROWID ----------------------------------------------------------------------------
    // ROWID = :bind finds the row by its place, which the bind's ROWID names.
    bool rowidFindsBind(int k)
    {
        return clause() != u"SELECT"_s && isSym(k + 1, u'=') && valid(k + 2) && tok_[sig_[k + 2]].kind == SqlToken::Bind;
    }
    // Word k names the table of a ROWID that follows it (x.ROWID): what goes before the name.
    QString rowidPrefix(int k)
    {
        if (isSym(k - 1, u'.') || !isSym(k + 1, u'.') || up(k + 2) != u"ROWID"_s || (block_ && clause().isEmpty()))
            return QString();
        return rowidFindsBind(k + 2) ? QStringLiteral("(") : QStringLiteral("oracompat.rowid_text(");
    }
    // ROWID: Oracle's text of the row's place; the type of a PL/SQL item; the row's place where
    // it is compared with a bind.
    void rowid(const SqlToken &t, int k, bool qualified)
    {
        if (block_ && !qualified && clause().isEmpty() && isWord(k - 1)) {
            put(u"text", t.pos);
            return;
        }
        const QString table = qualified ? pgName(tok_[sig_[k - 2]]) + u'.' : QString();
        if (rowidFindsBind(k)) {
            put(qualified ? QStringLiteral("ctid = oracompat.rowid_tid(") : QStringLiteral("(ctid = oracompat.rowid_tid("),
                t.pos);
            skip_[sig_[k + 1]] = true;
            const SqlToken &bind = tok_[sig_[k + 2]];
            suffix_[size_t(k + 2)] += QStringLiteral(") AND ") + table + QStringLiteral("tableoid = oracompat.rowid_object(")
                                      + bindReference(bindName(bind.text(sql_))) + QStringLiteral("))");
            return;
        }
        put(qualified ? QStringLiteral("tableoid, ") + table + QStringLiteral("ctid)")
                      : QStringLiteral("oracompat.rowid_text(tableoid, ctid)"),
            t.pos);
        const int before = qualified ? k - 3 : k - 1; // the ROWID alone is the item, not part of an expression
        const bool listItem = clause() == u"SELECT"_s && (isSym(k + 1, u',') || isWordEq(k + 1, QLatin1StringView("FROM")))
                              && (isSym(before, u',') || isWordEq(before, QLatin1StringView("SELECT"))
                                  || isWordEq(before, QLatin1StringView("DISTINCT")) || isWordEq(before, QLatin1StringView("UNIQUE")));
        if (listItem)
            put(u" AS rowid", t.pos + t.len);
    }

    // Oracle's words of SQL that PostgreSQL names otherwise or lacks; true when handled.
    bool oracleOnlyWord(int i, int k, const QString &w)
    {
        if (w.size() < 2 || w.size() > 15)
            return false;
        const SqlToken &t = tok_[i];
        const bool call = isSym(k + 1, u'(');
        switch (w.front().unicode()) {
        case u'U':
            if (w == u"UID"_s && !call) {
                put(u"oracompat.uid()", t.pos);
                return true;
            }
            break;
        case u'G':
            if (w == u"GROUPING_ID"_s && call) {
                put(u"GROUPING", t.pos);
                return true;
            }
            break;
        case u'L':
            if (w == u"LISTAGG"_s && call && match_[k + 1] > 0 && isWithinGroup(match_[k + 1] + 1)) {
                listagg(i, k);
                return true;
            }
            break;
        case u'I':
            // IS [NOT] JSON: no condition of the stand-in's server
            if (w == u"IS"_s && (up(k + 1) == u"JSON"_s || (up(k + 1) == u"NOT"_s && up(k + 2) == u"JSON"_s)))
                refuseAt(sql_, t.pos, 3001);
            break;
        case u'J':
            if (call && w.startsWith(u"JSON_") && jsonFunctions().contains(w))
                refuseAt(sql_, t.pos, 3001);
            break;
        default:
            break;
        }
        return false;
    }

    // WITHIN GROUP ( ORDER BY at significant token k.
    bool isWithinGroup(int k) const
    {
        return up(k) == u"WITHIN"_s && up(k + 1) == u"GROUP"_s && isSym(k + 2, u'(') && up(k + 3) == u"ORDER"_s;
    }

    // LISTAGG([DISTINCT] value [, separator] [ON OVERFLOW ...]) WITHIN GROUP (ORDER BY ...)
    //   ->  string_agg([DISTINCT] (value)::text, separator ORDER BY ...)
    // Text has no length limit on the stand-in, so the overflow clause has nothing to do
    // (its indicator is kept as a literal that adds nothing).
    void listagg(int i, int k)
    {
        const int open = k + 1;
        const int close = match_[open];
        const int within = close + 1;
        if (match_[within + 2] > 0 && up(match_[within + 2] + 1) == u"OVER"_s)
            refuseAt(sql_, tok_[i].pos, 3001); // aggregate ORDER BY in a window
        const bool distinct = up(open + 1) == u"DISTINCT"_s;
        int valueEnd = close, overflow = close;
        for (int j = open + 1; j < close; ++j) {
            if (isSym(j, u'(') && match_[j] > j)
                j = match_[j];
            else if (isSym(j, u',') && valueEnd == close)
                valueEnd = j;
            else if (up(j) == u"ON"_s && up(j + 1) == u"OVERFLOW"_s) {
                overflow = j;
                break;
            }
        }
        valueEnd = std::min(valueEnd, overflow);
        put(u"string_agg", tok_[i].pos);
        if (!distinct) {
            suffix_[size_t(open)] += u'(';
            suffix_[size_t(valueEnd - 1)] += QStringLiteral(")::text");
        }
        if (valueEnd == overflow)
            suffix_[size_t(valueEnd - 1)] += QStringLiteral(", ''");
        // the truncation indicator stays in the text, adding nothing to the separator
        for (int j = overflow; j < close; ++j)
            if (tok_[size_t(sig_[size_t(j)])].kind == SqlToken::String)
                suffix_[size_t(overflow - 1)] += QStringLiteral(" || left(%1, 0)").arg(sqlLiteral(stringValue(text(j))));
        // the overflow clause, the closing parenthesis and WITHIN GROUP (
        for (int j = overflow; j <= within + 2; ++j)
            skip_[size_t(sig_[size_t(j)])] = true;
    }

    // SQLCODE, SQLERRM and DBMS_UTILITY.FORMAT_ERROR_STACK: Oracle's code and text of the
    // error an exception handler caught, from the SQLSTATE and message PL/pgSQL gives the
    // handler; outside a handler, those of success (no stack). SQLERRM(code) is the standard
    // text of a code. True when handled.
    bool errorWord(int k, const QString &w)
    {
        const bool handler = std::find(handlerStack_.begin(), handlerStack_.end(), true) != handlerStack_.end();
        if (w == u"DBMS_UTILITY"_s && isSym(k + 1, u'.') && isWordEq(k + 2, QLatin1StringView("FORMAT_ERROR_STACK"))
            && !isSym(k - 1, u'.')) {
            // the error stack of the error the handler caught: its text and a new line
            put(handler ? u"(oracompat.sqlerrm(SQLSTATE, SQLERRM) || chr(10))" : u"CAST(NULL AS text)", tok_[sig_[k]].pos);
            const int last = isSym(k + 3, u'(') && isSym(k + 4, u')') ? k + 4 : k + 2;
            for (int j = k + 1; j <= last; ++j)
                skip_[size_t(sig_[size_t(j)])] = true;
            return true;
        }
        if ((w != u"SQLCODE"_s && w != u"SQLERRM"_s) || isSym(k - 1, u'.') || declaredNames_.contains(w))
            return false;
        const SqlToken &t = tok_[sig_[k]];
        if (w == u"SQLERRM"_s && isSym(k + 1, u'('))
            put(u"oracompat.sqlerrm", t.pos);
        else if (handler)
            put(w == u"SQLCODE"_s ? u"oracompat.sqlcode(SQLSTATE, SQLERRM)" : u"oracompat.sqlerrm(SQLSTATE, SQLERRM)", t.pos);
        else
            put(w == u"SQLCODE"_s ? u"0" : u"'ORA-0000: normal, successful completion'", t.pos);
        return true;
    }

    // --- dynamic SQL -------------------------------------------------------------------------
    // The end of the text of EXECUTE IMMEDIATE or OPEN ... FOR that begins at significant token
    // k: the first INTO, USING, RETURNING, BULK or ";" outside parentheses (-1 when none).
    int dynamicTextEnd(int k) const
    {
        int depth = 0;
        for (int j = k; valid(j); ++j) {
            if (isSym(j, u'('))
                ++depth;
            else if (isSym(j, u')'))
                --depth;
            else if (depth == 0
                     && (isSym(j, u';') || isWordEq(j, QLatin1StringView("INTO")) || isWordEq(j, QLatin1StringView("USING"))
                         || isWordEq(j, QLatin1StringView("RETURNING")) || isWordEq(j, QLatin1StringView("BULK"))))
                return j;
        }
        return -1;
    }

    // The statement of a dynamic text written as the one string at significant token k, ending
    // at end; false when the server translates the text when it runs (a text Oracle refuses
    // gets its error then, as on Oracle).
    bool dynamicText(int k, int end, bool returningInto, DynamicText &out)
    {
        if (end != k + 1 || tok_[sig_[k]].kind != SqlToken::String)
            return false;
        try {
            return translateDynamicText(stringValue(text(k)), cat_, out, returningInto);
        } catch (const EOracleError &) {
            return false;
        }
    }

    // EXECUTE IMMEDIATE text [INTO ...] [USING ...] [RETURNING INTO ...]: a text written as one
    // string is translated now; any other text is translated by the server when it runs
    // (oracompat.dynamic_sql), a statement alone through its EXECUTE IMMEDIATE, which also runs
    // grants and roles and commits definitions. True when handled.
    bool dynamicExecute(int k)
    {
        const int end = dynamicTextEnd(k + 2);
        if (end <= k + 2 || isWordEq(end, QLatin1StringView("BULK")))
            return false;
        int returning = end;
        while (valid(returning) && !isSym(returning, u';') && !isWordEq(returning, QLatin1StringView("RETURNING")))
            ++returning;
        // RETURNING INTO takes the row the statement returns, if any (not STRICT: none leaves
        // the variables null)
        const bool returningInto = isWordEq(returning, QLatin1StringView("RETURNING"))
                                   && isWordEq(returning + 1, QLatin1StringView("INTO"));
        if (returningInto) {
            skip_[sig_[returning]] = true;
            skip_[sig_[returning + 1]] = true;
            suffix_[returning - 1] += QStringLiteral(" INTO");
        }
        const bool alone = isSym(end, u';');
        const int at = tok_[sig_[k]].pos;
        skip_[sig_[k + 1]] = true;
        const int usingAt = usingOf(end);
        const std::vector<UsingArgument> arguments = usingArguments(usingAt);
        const bool outBinds = std::any_of(arguments.begin(), arguments.end(), [](const UsingArgument &a) { return a.mode != u'i'; });
        DynamicText dynamic;
        const bool now = !outBinds && dynamicText(k + 2, end, returningInto, dynamic);
        if (!returningInto && !arguments.empty() && (outBinds || !now) && dynamicCall(k, end, usingAt, arguments))
            return true;
        for (const UsingArgument &a : arguments)
            if (a.modeWords > 0)
                skip_[sig_[a.first - 1]] = true; // IN
        if (now && (alone || !dynamic.definition)) {
            skip_[sig_[k + 2]] = true;
            if (dynamic.definition) {
                put(QStringLiteral("CALL oracompat.execute_immediate(") + sqlLiteral(dynamic.sql)
                        + (rowCount_ ? QStringLiteral(", tavr$rowcount)") : QStringLiteral(")")),
                    at);
                statementWord_ = QStringLiteral("CALL"); // the call sets SQL%ROWCOUNT itself
            } else {
                put(QStringLiteral("EXECUTE ") + sqlLiteral(dynamic.sql), at);
            }
            return true;
        }
        if (alone) {
            put(u"CALL oracompat.execute_dynamic(", at);
            suffix_[end - 1] += rowCount_ ? QStringLiteral(", tavr$rowcount)") : QStringLiteral(")");
            statementWord_ = QStringLiteral("CALL"); // the call sets SQL%ROWCOUNT itself
        } else {
            put(u"EXECUTE oracompat.dynamic_sql(", at);
            suffix_[end - 1] += returningInto ? QStringLiteral(", true)") : QStringLiteral(")");
        }
        return true;
    }

    // An argument of USING: its mode ('i' IN, 'o' OUT, 'b' IN OUT), the number of words that
    // give it, and its first and last token.
    struct UsingArgument {
        QChar mode;
        int modeWords;
        int first;
        int last;
    };

    // The USING of EXECUTE IMMEDIATE from significant token k (the end of its text) to the end
    // of the statement; -1 when there is none.
    int usingOf(int k) const
    {
        int depth = 0;
        for (int j = k; valid(j) && !(depth == 0 && isSym(j, u';')); ++j) {
            if (isSym(j, u'('))
                ++depth;
            else if (isSym(j, u')'))
                --depth;
            else if (depth == 0 && isWordEq(j, QLatin1StringView("USING")))
                return j;
        }
        return -1;
    }

    // The arguments of the USING at significant token k, up to RETURNING or the end of the
    // statement; none when k is -1.
    std::vector<UsingArgument> usingArguments(int k) const
    {
        std::vector<UsingArgument> out;
        if (k < 0)
            return out;
        int depth = 0;
        for (int j = k + 1; valid(j); ++j) {
            const bool atTop = depth == 0;
            if (atTop && (isSym(j, u';') || isWordEq(j, QLatin1StringView("RETURNING"))))
                break;
            if (out.empty() || (atTop && isSym(j - 1, u','))) {
                UsingArgument a{u'i', 0, j, j};
                if (isWordEq(j, QLatin1StringView("IN")) && isWordEq(j + 1, QLatin1StringView("OUT")))
                    a = UsingArgument{u'b', 2, j + 2, j + 2};
                else if (isWordEq(j, QLatin1StringView("IN")))
                    a = UsingArgument{u'i', 1, j + 1, j + 1};
                else if (isWordEq(j, QLatin1StringView("OUT")))
                    a = UsingArgument{u'o', 1, j + 1, j + 1};
                out.push_back(a);
                j = a.first;
            }
            if (isSym(j, u'('))
                ++depth;
            else if (isSym(j, u')'))
                --depth;
            if (!(depth == 0 && isSym(j, u',')))
                out.back().last = j;
        }
        return out;
    }

    // The translation of an argument of USING that is one variable, bind or literal; empty for
    // other expressions.
    QString usingValue(const UsingArgument &a)
    {
        if (a.first != a.last)
            return QString();
        const SqlToken &t = tok_[sig_[a.first]];
        if (t.kind == SqlToken::Bind)
            return bindReference(t.text(sql_).mid(1).toString().toUpper());
        if (t.kind == SqlToken::Word || t.kind == SqlToken::Number || t.kind == SqlToken::String)
            return t.text(sql_).toString();
        return QString();
    }

    // The Oracle type the block declares the variable name (upper case) of, empty when none.
    QString declaredTypeOf(const QString &name) const
    {
        for (int k = 1; k + 1 < int(sig_.size()); ++k) {
            const bool declarationStart = isSym(k - 1, u';') || isSym(k - 1, u'(') || isSym(k - 1, u',')
                                          || up(k - 1) == u"DECLARE"_s || up(k - 1) == u"IS"_s || up(k - 1) == u"AS"_s;
            if (declarationStart && up(k) == name && isWord(k + 1))
                return up(isWordEq(k + 1, QLatin1StringView("CONSTANT")) ? k + 2 : k + 1);
        }
        return QString();
    }

    // The type of the value of an IN expression of USING (tokens first..last), as far as its
    // words tell it: a concatenation, text or a text function is text, a number or arithmetic
    // on one numeric, a variable its declared type; "unknown" (the value passed as text) when
    // they do not tell.
    QString usingExpressionType(int first, int last) const
    {
        static const QSet<QString> textFunctions{u"TO_CHAR"_s, u"SUBSTR"_s, u"UPPER"_s,  u"LOWER"_s,   u"TRIM"_s,
                                                 u"LTRIM"_s,   u"RTRIM"_s,  u"LPAD"_s,   u"RPAD"_s,    u"REPLACE"_s,
                                                 u"CHR"_s,     u"INITCAP"_s, u"CONCAT"_s, u"TRANSLATE"_s};
        static const QSet<QString> numberFunctions{u"TO_NUMBER"_s, u"LENGTH"_s, u"INSTR"_s, u"ABS"_s,  u"ROUND"_s,
                                                   u"MOD"_s,       u"FLOOR"_s,  u"CEIL"_s,  u"POWER"_s, u"SQRT"_s,
                                                   u"SIGN"_s,      u"ASCII"_s};
        for (int j = first, depth = 0; j <= last; ++j) {
            depth += isSym(j, u'(') ? 1 : (isSym(j, u')') ? -1 : 0);
            if (depth == 0 && isSym(j, u"||"))
                return QStringLiteral("text");
        }
        int k = first;
        while (k < last && (isSym(k, u'(') || isSym(k, u'-') || isSym(k, u'+')))
            ++k;
        const SqlToken::Kind kind = tok_[sig_[k]].kind;
        if (kind == SqlToken::String)
            return QStringLiteral("text");
        if (kind == SqlToken::Number)
            return QStringLiteral("numeric");
        if (kind != SqlToken::Word || isSym(k + 1, u'.'))
            return QStringLiteral("unknown");
        if (isSym(k + 1, u'('))
            return textFunctions.contains(up(k))     ? QStringLiteral("text")
                   : numberFunctions.contains(up(k)) ? QStringLiteral("numeric")
                   : up(k) == u"TO_DATE"_s           ? QStringLiteral("oracle.date")
                                                     : QStringLiteral("unknown");
        if (up(k) == u"SYSDATE"_s && !declaredNames_.contains(up(k)))
            return QStringLiteral("oracle.date");
        const QString declared = declaredTypeOf(up(k));
        return isScalarType(declared) ? pgType(declared) : QStringLiteral("unknown");
    }

    // EXECUTE IMMEDIATE with USING whose text the server translates when it runs (a PL/SQL
    // block is run as a procedure of the session), or whose binds are OUT or IN OUT: the
    // server's statement for the text, its binds' modes and the types of their values
    // (oracompat.dynamic_call), run with the IN and IN OUT values; the OUT and IN OUT ones
    // take its row. An IN value that is an expression is given with the type its words tell
    // (usingExpressionType). Refused with ORA-03001 where an OUT or IN OUT argument is more
    // than one variable or bind. True when handled.
    bool dynamicCall(int k, int end, int usingAt, const std::vector<UsingArgument> &arguments)
    {
        QStringList types, targets;
        QString modes;
        for (const UsingArgument &a : arguments) {
            const QString value = usingValue(a);
            if (value.isEmpty() && a.mode != u'i')
                refuseAt(sql_, tok_[sig_[a.first]].pos, 3001);
            types << (value.isEmpty() ? QStringLiteral("'%1'::regtype").arg(usingExpressionType(a.first, a.last))
                                      : QStringLiteral("pg_typeof(%1)").arg(value));
            modes += a.mode;
            if (a.mode != u'i')
                targets << value;
        }
        if (!targets.isEmpty() && usingAt != end)
            refuseAt(sql_, tok_[sig_[end]].pos, 3001); // INTO with OUT binds
        put(u"EXECUTE oracompat.dynamic_call(", tok_[sig_[k]].pos);
        suffix_[end - 1] += QStringLiteral(", ARRAY[%1]::regtype[], '%2')").arg(types.join(QStringLiteral(", ")), modes);
        if (!targets.isEmpty())
            suffix_[usingAt - 1] += QStringLiteral(" INTO ") + targets.join(QStringLiteral(", "));
        // the USING keeps the IN and IN OUT values, without their modes and commas
        const int given = int(std::count_if(arguments.begin(), arguments.end(), [](const UsingArgument &a) { return a.mode != u'o'; }));
        int kept = 0;
        for (const UsingArgument &a : arguments) {
            for (int j = a.first - a.modeWords; j < a.first; ++j)
                skip_[sig_[j]] = true;
            if (a.mode == u'o')
                skip_[sig_[a.first]] = true;
            if (isSym(a.last + 1, u','))
                skip_[sig_[a.last + 1]] = true;
            if (a.mode != u'o' && ++kept < given)
                suffix_[a.last] += QStringLiteral(", ");
        }
        if (given == 0)
            skip_[sig_[usingAt]] = true;
        return true;
    }

    // OPEN cursor FOR text [USING ...]: the query of a text, translated now when written as one
    // string, else by the server when the cursor opens. True when handled.
    bool dynamicOpen(int i, int k)
    {
        if (isWordEq(k + 1, QLatin1StringView("SELECT")) || isWordEq(k + 1, QLatin1StringView("WITH"))
            || isSym(k + 1, u'(') || !valid(k + 1))
            return false;
        put(tok_[i].text(sql_), tok_[i].pos);
        put(u" EXECUTE", tok_[i].pos + tok_[i].len);
        const int end = dynamicTextEnd(k + 1);
        if (end <= k + 1)
            return true;
        DynamicText dynamic;
        if (dynamicText(k + 1, end, false, dynamic) && !dynamic.definition) {
            skip_[sig_[k + 1]] = true;
            put(u' ' + sqlLiteral(dynamic.sql), tok_[sig_[k + 1]].pos);
        } else {
            put(u" oracompat.dynamic_sql(", tok_[sig_[k + 1]].pos);
            suffix_[end - 1] += u')';
        }
        return true;
    }

    // PL/SQL words that differ in PL/pgSQL; true when handled.
    bool blockWord(int i, int k, const QString &w, bool start)
    {
        const SqlToken &t = tok_[i];
        if (w == u"EXECUTE"_s && isWordEq(k + 1, QLatin1StringView("IMMEDIATE"))
            && dynamicExecute(k))
            return true;
        if (w == u"FOR"_s && statementWord_ == u"OPEN"_s && dynamicOpen(i, k))
            return true;
        if (w == u"BEGIN"_s || w == u"LOOP"_s || w == u"DECLARE"_s) {
            if (w == u"BEGIN"_s)
                handlerStack_.push_back(false);
            put(t.text(sql_), t.pos);
            atStart_ = !(w == u"LOOP"_s && up(k - 1) == u"END"_s); // END LOOP [label]
            return true;
        }
        if (w == u"EXCEPTION"_s && start && isWordEq(k + 1, QLatin1StringView("WHEN")) && !handlerStack_.empty())
            handlerStack_.back() = true;
        if (errorWord(k, w))
            return true;
        if (w == u"CASE"_s) {
            if (up(k - 1) != u"END"_s) // not the CASE of END CASE
                caseStack_.push_back(start);
            put(t.text(sql_), t.pos);
            return true;
        }
        if (w == u"THEN"_s || w == u"ELSE"_s) {
            put(t.text(sql_), t.pos);
            atStart_ = caseStack_.empty() || caseStack_.back();
            return true;
        }
        if (w == u"END"_s) {
            const QString next = up(k + 1);
            const bool caseEnd = !caseStack_.empty()
                                 && (next == u"CASE"_s ? caseStack_.back()
                                                       : (!caseStack_.back() && next != u"IF"_s && next != u"LOOP"_s));
            if (caseEnd)
                caseStack_.pop_back();
            else if (next != u"IF"_s && next != u"LOOP"_s && next != u"CASE"_s && !handlerStack_.empty())
                handlerStack_.pop_back();
            put(t.text(sql_), t.pos);
            return true;
        }
        if (start && (w == u"COMMIT"_s || (w == u"ROLLBACK"_s && !isWordEq(k + 1, QLatin1StringView("TO"))
                                         && !(isWordEq(k + 1, QLatin1StringView("WORK"))
                                              && isWordEq(k + 2, QLatin1StringView("TO")))))) {
            put(DialectAdapter::blockTransactionParameter() + (w == u"COMMIT"_s ? QStringLiteral(" := 1") : QStringLiteral(" := 2")), t.pos);
            if (isWordEq(k + 1, QLatin1StringView("WORK")))
                skip_[sig_[k + 1]] = true;
            return true;
        }
        // Oracle's names of predefined exceptions
        if (isWordEq(k - 1, QLatin1StringView("WHEN")) || isWordEq(k - 1, QLatin1StringView("OR"))) {
            static const std::pair<const char16_t *, const char16_t *> names[] = {
                {u"DUP_VAL_ON_INDEX", u"unique_violation"}, {u"ZERO_DIVIDE", u"division_by_zero"},
                {u"INVALID_NUMBER", u"invalid_text_representation"}, {u"VALUE_ERROR", u"data_exception"},
                {u"TIMEOUT_ON_RESOURCE", u"lock_not_available"}, {u"INVALID_CURSOR", u"invalid_cursor_state"},
                {u"CURSOR_ALREADY_OPEN", u"duplicate_cursor"}};
            for (const auto &n : names)
                if (w == QStringView(n.first)) {
                    put(QStringView(n.second), t.pos);
                    return true;
                }
        }
        if (w == u"IMMEDIATE"_s && isWordEq(k - 1, QLatin1StringView("EXECUTE"))) {
            put(u" ", t.pos);
            return true;
        }
        if (w == u"INTO"_s && (clause() == u"SELECT"_s || statementWord_ == u"EXECUTE"_s)) {
            put(t.text(sql_), t.pos);
            put(u" STRICT", t.pos + t.len);
            clause() = QStringLiteral("INTO");
            return true;
        }
        if (w == u"CURSOR"_s && isWord(k + 1)
            && (isWordEq(k + 2, QLatin1StringView("IS")) || isSym(k + 2, u'('))) {
            // cursor c [(params)] is select ...  ->  c cursor [(params)] for select ...
            put(text(k + 1).toString(), t.pos);
            put(u" CURSOR", t.pos);
            skip_[sig_[k + 1]] = true;
            int j = k + 2;
            if (isSym(j, u'(') && match_[j] > 0)
                j = match_[j] + 1;
            if (isWordEq(j, QLatin1StringView("IS")))
                cursorIs_ = sig_[j];
            return true;
        }
        if (sig_[k] == cursorIs_) {
            put(u"FOR", t.pos);
            return true;
        }
        if ((w == u"CHAR"_s || w == u"BYTE"_s) && isSym(k + 1, u')') && valid(k - 1)
            && tok_[sig_[k - 1]].kind == SqlToken::Number) {
            put(u" ", t.pos);
            return true;
        }
        if ((w == u"VARCHAR2"_s || w == u"NVARCHAR2"_s || w == u"VARCHAR"_s) && valid(k - 1) && up(k - 1) != u"AS"_s
            && (isWord(k - 1) || tok_[sig_[k - 1]].kind == SqlToken::QuotedIdent)) {
            // A declared text is PostgreSQL's text, the type of the routines' text parameters:
            // only a variable of exactly that type can receive an OUT parameter. Its length
            // (n [CHAR | BYTE]) goes with it.
            const int close = isSym(k + 1, u'(') ? match_[k + 1] : -1;
            const bool length = close > k + 2 && close <= k + 4 && tok_[sig_[k + 2]].kind == SqlToken::Number
                                && (close == k + 3 || isWordEq(k + 3, QLatin1StringView("CHAR"))
                                    || isWordEq(k + 3, QLatin1StringView("BYTE")));
            if (close < 0 || length) {
                put(u"text", t.pos);
                for (int j = k + 1; j <= close; ++j)
                    skip_[sig_[j]] = true;
                return true;
            }
        }
        if (w == u"RAW"_s && isSym(k + 1, u'(') && match_[k + 1] == k + 3 && tok_[sig_[k + 2]].kind == SqlToken::Number) {
            // a declared RAW(n) is the server's byte string, which has no length
            put(u"bytea", t.pos);
            for (int j = k + 1; j <= k + 3; ++j)
                skip_[sig_[j]] = true;
            return true;
        }
        if (!isSym(k - 1, u'.')) {
            const QString type = blockType(w);
            if (!type.isEmpty() && !(w == u"DATE"_s && valid(k + 1) && tok_[sig_[k + 1]].kind == SqlToken::String)
                && !isSym(k + 1, u'.') && !isSym(k - 1, u'%')) {
                put(type, t.pos);
                return true;
            }
        }
        return false;
    }

    // In a PL/SQL expression (no SQL statement's), or in a query of DUAL alone, a name that is
    // no name the block declares but a function of the search path: Oracle calls it without
    // parentheses.
    bool functionWithoutParentheses(int k)
    {
        static const QSet<QString> values{QStringLiteral("NULL"),     QStringLiteral("TRUE"),   QStringLiteral("FALSE"),
                                          QStringLiteral("SQLCODE"),  QStringLiteral("SQLERRM"), QStringLiteral("USER"),
                                          QStringLiteral("SYSTIMESTAMP"), QStringLiteral("UID"), QStringLiteral("ROWNUM"),
                                          QStringLiteral("LEVEL"),    QStringLiteral("CURRENT_DATE"),
                                          QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP")};
        static const QSet<QString> before{QStringLiteral("RETURN"), QStringLiteral("IF"),  QStringLiteral("ELSIF"),
                                          QStringLiteral("WHILE"),  QStringLiteral("AND"), QStringLiteral("OR"),
                                          QStringLiteral("NOT"),    QStringLiteral("SELECT"), QStringLiteral("WHERE")};
        static const QSet<QString> after{QStringLiteral("THEN"), QStringLiteral("LOOP"), QStringLiteral("AND"),
                                         QStringLiteral("OR"),   QStringLiteral("IS"),   QStringLiteral("FROM"),
                                         QStringLiteral("AS")};
        const bool plsql = inPlsqlExpression();
        const bool sql = fromDualOnly_ && (clause() == u"SELECT"_s || clause() == u"WHERE"_s);
        if ((!plsql && !sql) || !isWord(k) || values.contains(up(k)) || declaredNames_.contains(up(k)))
            return false;
        const bool symbolBefore = valid(k - 1) && tok_[sig_[k - 1]].kind == SqlToken::Symbol && !isSym(k - 1, u'.')
                                  && !isSym(k - 1, u'%');
        if (!symbolBefore && !before.contains(up(k - 1)))
            return false;
        const bool symbolAfter = valid(k + 1) && tok_[sig_[k + 1]].kind == SqlToken::Symbol && !isSym(k + 1, u'(')
                                 && !isSym(k + 1, u'.') && !isSym(k + 1, u'%') && !isSym(k + 1, u":=")
                                 && !isSym(k + 1, u"=>");
        if (!symbolAfter && !after.contains(up(k + 1)))
            return false;
        return cat_.routineKind(QString(), nameOf(k)) == 'f';
    }

    // pck.variable := value; (the ":=" at token assign): the variable's procedure that sets it.
    // A value with a query, which CALL does not take, is first that of a variable of the
    // statement (of the type the variable's function gives).
    void packageVariableAssignment(int i, int assign, const QString &setter, const std::function<QString()> &type)
    {
        skip_[sig_[assign]] = true;
        int depth = 0, k = assign + 1;
        bool query = false;
        for (; valid(k) && !(depth == 0 && isSym(k, u';')); ++k) {
            if (isSym(k, u'('))
                ++depth;
            else if (isSym(k, u')'))
                --depth;
            query = query || isWordEq(k, QLatin1StringView("SELECT"));
        }
        const QString valueType = query ? type() : QString();
        if (valueType.isEmpty()) {
            put(QStringLiteral("CALL ") + setter + u'(', tok_[i].pos);
            suffix_[size_t(k - 1)] += u')';
            return;
        }
        put(QStringLiteral("DECLARE \"tavr$value\" %1 := ").arg(valueType), tok_[i].pos);
        suffix_[size_t(k - 1)] += QStringLiteral("; BEGIN CALL %1(\"tavr$value\"); END").arg(setter);
    }

    // A member of a package named with the package's name (at token k, written at i) in
    // PL/SQL: an exception after RAISE or WHEN is the SQLSTATE it is raised and caught by (true:
    // written). A variable of the package's body is PLS-00302 outside the body, and a constant
    // of its header is PLS-00363 as the target of an assignment.
    bool packageMemberFromOutside(int i, int k, const QString &schema, const QString &package, const QString &name,
                                  bool assigned)
    {
        const QString &before = up(k - 1);
        if (before == u"RAISE"_s || before == u"WHEN"_s || before == u"OR"_s) {
            const QString state = packageHeaderNames(cat_, schema, package).exceptions.value(name.toUpper());
            if (!state.isEmpty()) {
                put(QStringLiteral("SQLSTATE '%1'").arg(state), tok_[i].pos);
                return true;
            }
        }
        if (cat_.insidePackage(schema, package))
            return false;
        const QString routine = package + u'$' + name;
        if (cat_.routineKind(schema, routine) == 'f' && packageMemberComment(cat_, schema, routine) == u"package variable"_s)
            refuseCompile(sql_, tok_[i].pos, QStringLiteral("PLS-00302: component '%1' must be declared").arg(name.toUpper()));
        if (assigned && packageHeaderNames(cat_, schema, package).constants.contains(name.toUpper()))
            refuseCompile(sql_, tok_[i].pos,
                          QStringLiteral("PLS-00363: expression '%1.%2' cannot be used as an assignment target")
                              .arg(package.toUpper(), name.toUpper()));
        return false;
    }

    // Dotted names: package members, sequences, and procedure calls at the start of a
    // PL/SQL statement. True when the chain was written here.
    bool nameChain(int i, int k, bool start)
    {
        QVarLengthArray<int, 4> parts{k};
        while (isSym(parts.back() + 1, u'.') && valid(parts.back() + 2)
               && (tok_[sig_[parts.back() + 2]].kind == SqlToken::Word
                   || tok_[sig_[parts.back() + 2]].kind == SqlToken::QuotedIdent))
            parts.push_back(parts.back() + 2);
        const int n = int(parts.size());
        const int next = parts.back() + 1;
        const QString &lastUp = up(parts.back());
        if (isSym(next, u'(')) {
            refuseOutFunction(k, next);
            if (n <= 3 && !(n == 1 && declaredNames_.contains(lastUp))) {
                QString schema, routine;
                routineOfChain(k, next, schema, routine);
                convertArguments(schema, routine, next, n == 1);
            }
        }

        auto skipChain = [&] {
            for (int p = sig_[k]; p <= sig_[parts.back()]; ++p)
                skip_[p] = true;
        };

        if (n >= 2 && (lastUp == u"NEXTVAL"_s || lastUp == u"CURRVAL"_s)) {
            QStringList names;
            for (int p = 0; p < n - 1; ++p)
                names << nameOf(parts[p]);
            // a sequence named by a synonym: the sequence itself
            const QString target = cat_.lookup(QStringLiteral("select oracompat.synonym_sequence($1)"), {names.join(u'.')});
            put(lastUp.toLower() + u'(' + sqlLiteral(target.isEmpty() ? names.join(u'.') : target) + u')', tok_[i].pos);
            skipChain();
            return true;
        }
        if (n > 3)
            return false;

        const QString head = n >= 2 ? nameOf(parts[0]) : QString(); // the first name of a chain
        QString schema, routine, written;
        if (n == 3 && cat_.isPackage(head, nameOf(parts[1]))) {
            schema = head;
            routine = nameOf(parts[1]) + u'$' + nameOf(parts[2]);
            written = pgIdentifier(schema) + u'.' + pgIdentifier(routine);
        } else if (n == 2 && !cat_.isSchema(head) && cat_.isPackage(QString(), head)) {
            routine = head + u'$' + nameOf(parts[1]);
            written = pgIdentifier(routine);
        } else if (n == 2 && block_ && !start && clause() != u"FROM"_s && !isSym(next, u'(') && !isSym(next, u":=")
                   && cat_.isSchema(head) && cat_.routineKind(head, nameOf(parts[1])) == 'f') {
            // in PL/SQL, a function of a schema named without parentheses: a package constant
            // (dbms_repair.repair_table) or a function without arguments (dbms_sql.open_cursor)
            schema = head;
            routine = nameOf(parts[1]);
            written = pgIdentifier(schema) + u'.' + pgIdentifier(routine);
        } else if (n == 3 && !(block_ && start && (isSym(next, u'(') || isSym(next, u';')))) {
            return false;
        } else if (n == 3) {
            // owner.package.member of a package the catalogue does not know: called as such,
            // so that the server names what is missing.
            schema = head;
            routine = nameOf(parts[1]) + u'$' + nameOf(parts[2]);
            written = pgIdentifier(schema) + u'.' + pgIdentifier(routine);
        }
        const bool member = !written.isEmpty();
        if (member && block_ && n >= 2
            && packageMemberFromOutside(i, k, schema, nameOf(parts[n - 2]), nameOf(parts[n - 1]), start && isSym(next, u":="))) {
            skipChain();
            return true;
        }
        if (member && block_ && start && isSym(next, u":=")
            && cat_.routineKind(schema, routine + QStringLiteral("$$set")) == 'p') {
            packageVariableAssignment(i, next,
                                      (schema.isEmpty() ? QString() : pgIdentifier(schema) + u'.')
                                          + pgIdentifier(routine + QStringLiteral("$$set")),
                                      [&] { return cat_.resultType(schema, routine); });
            skipChain();
            return true;
        }

        // A procedure call as a statement of a block.
        if (block_ && start && (isSym(next, u'(') || isSym(next, u';'))
            && !(n == 1 && plsqlStatementWords().contains(up(k)))) {
            if (!member) {
                if (n == 2) {
                    schema = head;
                    routine = nameOf(parts[1]);
                } else {
                    routine = nameOf(parts[0]);
                }
            }
            // A routine the catalogue does not know is called all the same: the server then
            // names it when the block runs. Only a routine of a known schema that has none of
            // that name is refused at once, as Oracle's compiler of an anonymous block refuses
            // it, also where the block would catch the error of the call.
            const char kind = cat_.routineKind(schema, routine);
            if (kind == 0 && !member && n == 2 && !dynamic_cast<LocalScopeCatalog *>(&cat_) && cat_.isSchema(schema))
                refuseUndeclared(sql_, tok_[i].pos, up(parts[0]) + u'.' + up(parts[1]));
            {
                put(kind == 'f' ? u"PERFORM " : u"CALL ", tok_[i].pos);
                if (member) {
                    put(written, tok_[i].pos);
                } else {
                    QStringList names;
                    for (int p : parts)
                        names << pgName(tok_[sig_[p]]);
                    put(names.join(u'.'), tok_[i].pos);
                }
                if (!isSym(next, u'('))
                    put(u"()", tok_[sig_[parts.back()]].pos + tok_[sig_[parts.back()]].len);
                skipChain();
                return true;
            }
        }
        if (!member && n == 1 && functionWithoutParentheses(k)) {
            put(text(k).toString() + QStringLiteral("()"), tok_[i].pos);
            return true;
        }
        if (!member)
            return false;
        put(written, tok_[i].pos);
        if (!isSym(next, u'(') && !isSym(next, u":="))
            put(u"()", tok_[sig_[parts.back()]].pos + tok_[sig_[parts.back()]].len);
        skipChain();
        return true;
    }

    const QString &sql_;
    const std::vector<SqlToken> &tok_;
    const std::vector<int> &sig_;
    const RuleInput &in_;
    Catalog &cat_;
    Translation &tr_;
    std::vector<int> sigOf_;
    std::vector<int> match_;
    std::vector<bool> skip_;
    std::vector<QString> suffix_;
    std::vector<QString> heads_; // after a token's suffix: the texts put before the statement after it
    std::vector<SqlToken::Kind> nextKind_; // kind of the first significant token from each token on
    SqlToken::Kind lastKind_ = SqlToken::Space; // kind of the last significant token written
    std::vector<QString> clause_;
    std::vector<bool> caseStack_;
    std::vector<bool> handlerStack_; // per open BEGIN: whether its exception handlers have begun
    QString out_;
    QSet<int> callBefore_; // the ")" of TABLE() before which the function named there is called
    QHash<QString, QString> constructorTypes_; // OWNER.NAME of a SQL type -> the type its one string is given
    QString prefix_;
    StatementKind kind_ = StatementKind::Empty;
    bool block_ = false;
    bool bindsAllowed_ = true;
    bool atStart_ = false;
    int cursorIs_ = -1;
    bool rowCount_ = false;    // the block reads SQL%ROWCOUNT
    QSet<QString> countedCursors_; // upper-case names of the cursors whose %ROWCOUNT the block reads
    QSet<QString> scalarNames_, recordNames_; // upper-case names the block declares of a scalar, a row type
    QHash<QString, QChar> scalarKinds_; // of those of a scalar: its type's letter as Catalog::Overload writes it
    QSet<QString> declaredNames_; // upper-case names the block declares
    QHash<QString, QString> textSizes_; // those of them of a VARCHAR2(n): upper-case name -> its size (textSize())
    int fittedCount_ = 0; // text variables of calls that give values to variables of a size
    bool fromDualOnly_ = false;   // a query of DUAL alone
    QString statementWord_;    // first word of the current PL/SQL statement
    int aliasCount_ = 0;
    int writtenCount_ = 0; // variables of statements that write package variables
    int outCallCount_ = 0; // records of calls of functions with OUT parameters run before their statement
    QString outCallRecords_; // their declarations
    QSet<int> hoistedStatements_; // the statements they run before
    std::map<int, GuardedCondition> guarded_; // IF conditions built operand by operand, by their IF
};

StatementKind classify(const RuleInput &in)
{
    const QString &first = in.word(0);
    if (first.isEmpty())
        return in.significant.empty() ? StatementKind::Empty : StatementKind::Query;
    if (first == u"DECLARE"_s || first == u"BEGIN"_s)
        return StatementKind::Block;
    if (first == u"SELECT"_s || first == u"WITH"_s) {
        // SELECT ... FOR UPDATE locks rows: it belongs to a transaction.
        int depth = 0;
        for (int k = 0; k < int(in.significant.size()); ++k) {
            const SqlToken &t = in.tokens[in.significant[k]];
            if (t.kind == SqlToken::Symbol && t.text(in.sql) == u"("_s)
                ++depth;
            else if (t.kind == SqlToken::Symbol && t.text(in.sql) == u")"_s)
                --depth;
            else if (depth == 0 && in.word(k) == u"FOR"_s && in.word(k + 1) == u"UPDATE"_s)
                return StatementKind::Dml;
        }
        return StatementKind::Query;
    }
    if (first == u"COMMIT"_s)
        return StatementKind::Commit;
    if (first == u"ROLLBACK"_s) {
        const int to = in.word(1) == u"WORK"_s ? 2 : 1;
        return in.word(to) == u"TO"_s ? StatementKind::RollbackTo : StatementKind::Rollback;
    }
    if (first == u"SAVEPOINT"_s)
        return StatementKind::Savepoint;
    if (ddlWords().contains(first))
        return StatementKind::Ddl;
    if (dmlWords().contains(first))
        return StatementKind::Dml;
    return StatementKind::Dml;
}

} // namespace

Catalog::Parameters Catalog::routineParameters(const QString &schema, const QString &name)
{
    const QString answer = lookup(
        QStringLiteral("select coalesce(array_to_string(p.proargmodes, ''), repeat('i', p.pronargs)) || ':' "
                       "|| coalesce(array_to_string(p.proargnames, ','), '') from pg_proc p "
                       "join pg_namespace n on n.oid = p.pronamespace where p.proname = $1 "
                       "and (n.nspname = $2 or ($2 = '' and n.nspname = any(current_schemas(true)))) "
                       "order by array_position(current_schemas(true), n.nspname), p.pronargs desc limit 1"),
        {name, schema});
    const qsizetype colon = answer.indexOf(u':');
    if (colon < 0)
        return {};
    return {answer.left(colon), answer.mid(colon + 1).split(u',')};
}

std::vector<Catalog::Overload> Catalog::routineOverloads(const QString &schema, const QString &name)
{
    std::vector<Overload> overloads;
    const QJsonArray found =
        QJsonDocument::fromJson(lookup(QStringLiteral("select oracompat.routine_overloads($1, $2)"), {schema, name}).toUtf8()).array();
    for (const QJsonValue &v : found) {
        const QJsonObject o = v.toObject();
        const QString names = o.value(u"names"_s).toString();
        overloads.push_back({o.value(u"schema"_s).toString(), o.value(u"kind"_s).toString() == u"f"_s,
                             o.value(u"modes"_s).toString(), names.isEmpty() ? QStringList() : names.split(u','),
                             o.value(u"types"_s).toString(), o.value(u"defaults"_s).toInt()});
    }
    return overloads;
}

QString Catalog::resultType(const QString &schema, const QString &name)
{
    return lookup(QStringLiteral("select format_type(p.prorettype, null) from pg_proc p "
                                 "join pg_namespace n on n.oid = p.pronamespace where p.proname = $1 and p.pronargs = 0 "
                                 "and (n.nspname = $2 or ($2 = '' and n.nspname = any(current_schemas(true)))) "
                                 "order by array_position(current_schemas(true), n.nspname) limit 1"),
                  {name, schema});
}

bool alterSessionRule(const RuleInput &in, Catalog &, Translation &out)
{
    if (in.word(0) != u"ALTER"_s || in.word(1) != u"SESSION"_s || in.word(2) != u"SET"_s)
        return false;
    const QString name = in.word(3);
    if (name.isEmpty() || in.significant.size() < 6)
        return false;
    const SqlToken &eq = in.tokens[in.significant[4]];
    const SqlToken &value = in.tokens[in.significant[5]];
    if (eq.text(in.sql) != u"="_s)
        return false;
    out.kind = StatementKind::SessionSetting;
    out.argument = name;
    QString v = value.text(in.sql).toString();
    if (value.kind == SqlToken::String && v.size() >= 2)
        v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    else if (value.kind == SqlToken::QuotedIdent && v.size() >= 2)
        v = v.mid(1, v.size() - 2); // Oracle takes the format in double quotes too
    out.value = v;
    return true;
}

namespace {

std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<StatementRule> &registeredRules()
{
    static std::vector<StatementRule> rules;
    return rules;
}

} // namespace

void DialectAdapter::registerStatementRule(StatementRule rule)
{
    std::lock_guard<std::mutex> guard(registryLock());
    registeredRules().push_back(std::move(rule));
}

DialectAdapter::DialectAdapter()
{
    rules_.push_back(&alterSessionRule);
    {
        std::lock_guard<std::mutex> guard(registryLock());
        for (const StatementRule &rule : registeredRules())
            rules_.push_back(rule);
    }
    addOracleRules(rules_);
}

void DialectAdapter::addStatementRule(StatementRule rule)
{
    rules_.push_back(std::move(rule));
}

QString DialectAdapter::blockParameter(const QString &bind)
{
    return pgIdentifier(QStringLiteral("b$") + bind.toLower());
}

QString DialectAdapter::blockTransactionParameter()
{
    return QStringLiteral("tavr$tx");
}

QString DialectAdapter::blockTransactionType()
{
    return QStringLiteral("oracompat.transaction_end");
}

QString DialectAdapter::dollarTag(QStringView body)
{
    // Of the tags $tavr$, $tavr1$, ... one of the first (occurrences of "$tavr" + 1) is free.
    static const QString stem = QStringLiteral("$tavr");
    std::vector<bool> used(size_t(body.count(stem)) + 1, false);
    for (qsizetype at = body.indexOf(stem); at >= 0; at = body.indexOf(stem, at + 1)) {
        qsizetype end = at + stem.size();
        while (end < body.size() && body[end].isDigit() && end - at - stem.size() < 9)
            ++end;
        if (end >= body.size() || body[end] != u'$')
            continue;
        const qsizetype n = end == at + stem.size() ? 0 : body.mid(at + stem.size(), end - at - stem.size()).toLongLong();
        if (n < qsizetype(used.size()) && (n != 0 || end == at + stem.size()))
            used[size_t(n)] = true;
    }
    size_t n = 0;
    while (used[n])
        ++n;
    return n == 0 ? stem + u'$' : stem + QString::number(n) + u'$';
}

namespace {

// Oracle's error for a text its reader stops in: an unterminated string, quoted name or
// comment, an empty quoted name, or a character that is no part of the language (among them
// "$", which PostgreSQL would read as the start of a dollar quote or a parameter).
void refuseUnreadable(const QString &sql, const std::vector<SqlToken> &tokens)
{
    for (const SqlToken &t : tokens) {
        if (t.open)
            refuseAt(sql, t.pos, t.kind == SqlToken::String ? 1756 : t.kind == SqlToken::QuotedIdent ? 1740 : 1742);
        if (t.kind == SqlToken::QuotedIdent && t.len == 2)
            refuseAt(sql, t.pos, 1741);
        if (t.kind == SqlToken::Symbol) {
            const QChar c = sql[t.pos];
            if (c == u'$' || c.unicode() < 0x20 || c.unicode() > 0x7e)
                refuseAt(sql, t.pos, 911);
        }
    }
    const qsizetype nul = sql.indexOf(QChar(0));
    if (nul >= 0)
        refuseAt(sql, int(nul), 911);
}

} // namespace

Translation translateWithRules(const QString &sql, Catalog &catalog, const std::vector<StatementRule> &rules)
{
    Translation tr;
    const TokenizedText text(sql);
    refuseUnreadable(sql, text.tokens);
    const RuleInput in = text.input();
    for (const StatementRule &rule : rules)
        if (rule(in, catalog, tr))
            return tr;

    tr.kind = classify(in);
    switch (tr.kind) {
    case StatementKind::Empty:
    case StatementKind::Commit:
    case StatementKind::Rollback:
        return tr;
    case StatementKind::Savepoint:
        tr.argument = in.word(1);
        return tr;
    case StatementKind::RollbackTo: {
        int k = in.word(1) == u"WORK"_s ? 3 : 2;
        if (in.word(k) == u"SAVEPOINT"_s)
            ++k;
        tr.argument = in.word(k);
        return tr;
    }
    default:
        break;
    }
    Translator(in, catalog, tr).run(tr.kind);
    return tr;
}

namespace {

// True for a PL/SQL block or a CREATE of a PL/SQL unit, the texts whose statements end in ";".
bool isPlsqlText(const RuleInput &in)
{
    const QString &first = in.word(0);
    if (first == u"DECLARE"_s || first == u"BEGIN"_s)
        return true;
    if (first != u"CREATE"_s)
        return false;
    int k = 1;
    if (in.word(k) == u"OR"_s && in.word(k + 1) == u"REPLACE"_s)
        k += 2;
    if (in.word(k) == u"EDITIONABLE"_s || in.word(k) == u"NONEDITIONABLE"_s)
        ++k;
    static const QSet<QString> units{QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
                                     QStringLiteral("TRIGGER"),   QStringLiteral("TYPE"),     QStringLiteral("LIBRARY"),
                                     QStringLiteral("JAVA")};
    return units.contains(in.word(k));
}

// Oracle's SQL statement has no ";": it answers ORA-00911 at the first one, as it does for
// any character that is no part of the statement.
void refuseStatementEnd(const QString &sql)
{
    const TokenizedText text(sql);
    const RuleInput in = text.input();
    if (isPlsqlText(in))
        return;
    for (int k = 0; k < int(in.significant.size()); ++k) {
        const SqlToken &t = in.tokens[size_t(in.significant[size_t(k)])];
        if (t.kind == SqlToken::Symbol && t.text(in.sql) == u";"_s)
            refuseAt(sql, t.pos, 911);
    }
}

// The end of "<<name>>" before the DECLARE or BEGIN that starts an anonymous block; 0 when the
// text starts otherwise.
qsizetype blockLabelEnd(const QString &sql)
{
    if (!sql.trimmed().startsWith(u"<<"_s))
        return 0;
    const TokenizedText text(sql);
    const RuleInput in = text.input();
    const bool label = isSymbol(in, 0, u'<') && isSymbol(in, 1, u'<') && isSymbol(in, 3, u'>') && isSymbol(in, 4, u'>')
                       && in.significant.size() > 5 && in.tokens[size_t(in.significant[2])].kind == SqlToken::Word
                       && (in.word(5) == u"DECLARE"_s || in.word(5) == u"BEGIN"_s);
    if (!label)
        return 0;
    const SqlToken &last = in.tokens[size_t(in.significant[4])];
    return last.pos + last.len;
}

} // namespace

Translation DialectAdapter::translate(const QString &sql, Catalog &catalog) const
{
    // A label before an anonymous block: the block is read without it, and PL/pgSQL, which
    // takes the label where Oracle has it, gets it back in its place.
    if (const qsizetype labelEnd = blockLabelEnd(sql); labelEnd > 0) {
        Translation tr = translateUnlabelled(QString(labelEnd, u' ') + sql.mid(labelEnd), catalog);
        if (tr.kind == StatementKind::Block && tr.sql.left(labelEnd).trimmed().isEmpty()) {
            tr.sql.replace(0, labelEnd, sql.left(labelEnd));
            return tr;
        }
    }
    return translateUnlabelled(sql, catalog);
}

Translation DialectAdapter::translateUnlabelled(const QString &sql, Catalog &catalog) const
{
    if (sql.contains(u';'))
        refuseStatementEnd(sql);
    Preprocessed pre;
    if (!conditionalCompilation(sql, catalog, pre))
        return translateWithRules(sql, catalog, rules_);
    auto *given = dynamic_cast<CompilationCatalog *>(&catalog);
    CompilationCatalog compilation(catalog, given ? given->flags() : QString(), sql);
    Translation tr = translateWithRules(pre.text, compilation, rules_);
    tr.map = composeMaps(pre.map, tr.map, int(tr.sql.size()));
    return tr;
}

} // namespace ora::pg
