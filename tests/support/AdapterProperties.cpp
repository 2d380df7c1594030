#include "support/AdapterProperties.h"

#include "platform/ora/pg/OracleRules.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

namespace adaptertest {

namespace {

using ora::pg::SqlToken;

bool pgSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool pgNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() > 127;
}

bool pgNameChar(QChar c)
{
    return pgNameStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// What a PostgreSQL text holds: its strings and quoted names, its statement separators.
struct PgContent {
    QHash<QString, int> strings;
    QHash<QString, int> names; // lower case
    int separators = 0;        // ";" outside of quotes
    QString fault;
};

void scanPg(const QString &sql, PgContent &out, int depth);

// A string of the text, and the texts it carries: a dollar-quoted body is PL/pgSQL or SQL of
// its own, a base64 string the source of a unit.
void addString(const QString &value, PgContent &out, int depth, bool body)
{
    out.strings[value] += 1;
    if (body) {
        PgContent inner;
        scanPg(value, inner, depth + 1);
        if (!inner.fault.isEmpty() && out.fault.isEmpty())
            out.fault = QStringLiteral("in a dollar-quoted body: ") + inner.fault;
        for (auto it = inner.strings.cbegin(); it != inner.strings.cend(); ++it)
            out.strings[it.key()] += it.value();
        for (auto it = inner.names.cbegin(); it != inner.names.cend(); ++it)
            out.names[it.key()] += it.value();
        return;
    }
    if (depth < 3 && value.contains(u'\'')) {
        // a statement carried as a string (EXPLAIN PLAN): its own strings count too
        PgContent inner;
        scanPg(value, inner, depth + 1);
        for (auto it = inner.strings.cbegin(); it != inner.strings.cend(); ++it)
            out.strings[it.key()] += it.value();
    }
    const auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (value.size() < 8 || !decoded)
        return;
    const QString source = QString::fromUtf8(*decoded);
    for (const SqlToken &t : ora::pg::tokenize(source)) {
        if (t.kind == SqlToken::String)
            out.strings[ora::pg::stringValue(t.text(source))] += 1;
        else if (t.kind == SqlToken::QuotedIdent)
            out.names[t.text(source).mid(1, t.len - 2).toString().toLower()] += 1;
    }
}

void scanPg(const QString &sql, PgContent &out, int depth)
{
    const int n = int(sql.size());
    auto at = [&](int k) { return k < n ? sql[k] : QChar(); };
    int i = 0;
    bool lastString = false; // the last token was a string, with only blanks after it
    bool newlineSince = false;
    while (i < n && out.fault.isEmpty()) {
        const QChar c = sql[i];
        if (pgSpace(c)) {
            newlineSince = newlineSince || c == u'\n' || c == u'\r';
            ++i;
            continue;
        }
        const bool afterString = lastString;
        lastString = false;
        if ((c == u'-' && at(i + 1) == u'-') || (c == u'/' && at(i + 1) == u'*')) {
            out.fault = QStringLiteral("a comment at %1").arg(i);
        } else if (c == u'\'') {
            if (i > 0 && (pgNameChar(sql[i - 1]) || sql[i - 1] == u'&'))
                out.fault = QStringLiteral("a prefixed string at %1").arg(i);
            else if (afterString && newlineSince)
                out.fault = QStringLiteral("a string continued at %1").arg(i);
            QString value;
            int k = i + 1;
            for (;; ++k) {
                if (k >= n) {
                    out.fault = QStringLiteral("an unterminated string at %1").arg(i);
                    break;
                }
                if (sql[k] == u'\'') {
                    if (at(k + 1) != u'\'')
                        break;
                    ++k;
                }
                value += sql[k];
            }
            addString(value, out, depth, false);
            i = k + 1;
            lastString = true;
            newlineSince = false;
        } else if (c == u'"') {
            if (i > 0 && sql[i - 1] == u'&')
                out.fault = QStringLiteral("a Unicode name at %1").arg(i);
            QString name;
            int k = i + 1;
            for (;; ++k) {
                if (k >= n) {
                    out.fault = QStringLiteral("an unterminated quoted name at %1").arg(i);
                    break;
                }
                if (sql[k] == u'"') {
                    if (at(k + 1) != u'"')
                        break;
                    ++k;
                }
                name += sql[k];
            }
            out.names[name.toLower()] += 1;
            i = k + 1;
        } else if (c == u'$' && (i == 0 || !pgNameChar(sql[i - 1])) && !at(i + 1).isDigit()) {
            int k = i + 1;
            while (k < n && pgNameChar(sql[k]) && sql[k] != u'$')
                ++k;
            if (at(k) != u'$') {
                out.fault = QStringLiteral("a dollar sign at %1").arg(i);
                break;
            }
            const QString tag = sql.mid(i, k + 1 - i);
            const qsizetype close = sql.indexOf(tag, k + 1);
            if (close < 0) {
                out.fault = QStringLiteral("an unterminated dollar quote at %1").arg(i);
                break;
            }
            if (tag.size() == 2)
                out.fault = QStringLiteral("a dollar quote without a tag at %1").arg(i);
            addString(sql.mid(k + 1, close - k - 1), out, depth, depth < 3);
            i = int(close + tag.size());
        } else if (pgNameStart(c) || c.isDigit() || c == u'$') {
            ++i;
            while (i < n && pgNameChar(sql[i]))
                ++i;
        } else {
            if (c == u';')
                ++out.separators;
            ++i;
        }
        if (!lastString)
            newlineSince = false;
    }
}

// A package member is the routine package$member.
bool isMemberName(const PgContent &pg, const QString &name)
{
    const QString suffix = u'$' + name.toLower();
    for (auto it = pg.names.cbegin(); it != pg.names.cend(); ++it)
        if (it.key().endsWith(suffix))
            return true;
    return false;
}

bool isAllUpper(const QString &s)
{
    for (QChar c : s)
        if (c.isLower())
            return false;
    return true;
}

} // namespace

namespace {

// A dynamic text that the translation holds as the string of its own translation, which
// keeps the text's literals: empty, else how it fails.
QString dynamicTextFault(const QString &text, PgContent &pg, ora::pg::Catalog &catalog)
{
    ora::pg::DynamicText dynamic;
    const bool translated = ora::pg::translateDynamicText(text, catalog, dynamic)
                            || ora::pg::translateDynamicText(text, catalog, dynamic, true);
    if (!translated || pg.strings.value(dynamic.sql) <= 0)
        return QStringLiteral("the dynamic text %1 missing").arg(text);
    pg.strings[dynamic.sql] -= 1;
    return boundaryFault(text, ora::pg::DialectAdapter().translate(text, catalog), &catalog);
}

} // namespace

QString boundaryFault(const QString &oracle, const ora::pg::Translation &tr, ora::pg::Catalog *catalog)
{
    PgContent pg;
    using ora::pg::StatementKind;
    if (tr.kind == StatementKind::Block) {
        // the body as the connection makes it a procedure
        const QString tag = ora::pg::DialectAdapter::dollarTag(tr.sql);
        scanPg(QStringLiteral("CREATE PROCEDURE p() LANGUAGE plpgsql AS ") + tag + tr.sql + u'\n' + tag, pg, 0);
    } else {
        scanPg(tr.sql, pg, 0);
    }
    if (!pg.fault.isEmpty())
        return pg.fault + QStringLiteral(" of ") + tr.sql;
    if (!tr.failureSql.isEmpty()) {
        // the statement that records a unit that does not compile, with its source
        PgContent failure;
        scanPg(tr.failureSql, failure, 0);
        if (!failure.fault.isEmpty() || failure.separators > 0)
            return failure.fault + QStringLiteral(" of ") + tr.failureSql;
        for (auto it = failure.strings.cbegin(); it != failure.strings.cend(); ++it)
            pg.strings[it.key()] += it.value();
        for (auto it = failure.names.cbegin(); it != failure.names.cend(); ++it)
            pg.names[it.key()] += it.value();
    }
    for (const ora::pg::Translation &piece : tr.prelude) {
        // a statement that makes what a block declares, with the text of its declaration
        PgContent made;
        scanPg(piece.sql, made, 0);
        if (!made.fault.isEmpty() || made.separators > 0)
            return made.fault + QStringLiteral(" of ") + piece.sql;
        for (auto it = made.strings.cbegin(); it != made.strings.cend(); ++it)
            pg.strings[it.key()] += it.value();
        for (auto it = made.names.cbegin(); it != made.names.cend(); ++it)
            pg.names[it.key()] += it.value();
    }
    const std::vector<SqlToken> tokens = ora::pg::tokenize(oracle);
    int separators = 0;
    for (const SqlToken &t : tokens)
        separators += t.kind == SqlToken::Symbol && t.text(oracle) == u";";
    const bool plain = tr.kind == StatementKind::Query || tr.kind == StatementKind::Dml
                       || (tr.kind == StatementKind::Ddl && !tr.multipleStatements);
    if (plain && pg.separators > separators)
        return QStringLiteral("a statement boundary of its own in ") + tr.sql;
    if (!plain && tr.kind != StatementKind::Block && tr.kind != StatementKind::Ddl)
        return QString(); // the statement runs without text of its own
    if (tr.kind == StatementKind::SessionSetting)
        return QString();
    // The texts of EXECUTE IMMEDIATE and OPEN ... FOR may be translated: they are looked at
    // after the other strings have taken their places in the translation.
    QStringList dynamicTexts;
    const SqlToken *previous = nullptr; // the significant token before t
    for (const SqlToken &t : tokens) {
        const SqlToken *before = previous;
        if (ora::pg::isSignificant(t))
            previous = &t;
        if (t.kind == SqlToken::String) {
            const QString value = ora::pg::stringValue(t.text(oracle));
            const bool dynamic = before && before->kind == SqlToken::Word
                                 && (before->text(oracle).compare(u"IMMEDIATE", Qt::CaseInsensitive) == 0
                                     || before->text(oracle).compare(u"FOR", Qt::CaseInsensitive) == 0);
            if (!value.isEmpty() && dynamic && catalog) {
                dynamicTexts << value;
                continue;
            }
            if (!value.isEmpty() && pg.strings.value(value) <= 0)
                return QStringLiteral("the string %1 missing from %2").arg(t.text(oracle), tr.sql);
            pg.strings[value] -= 1;
        } else if (t.kind == SqlToken::QuotedIdent) {
            const QString name = t.text(oracle).mid(1, t.len - 2).toString();
            if (pg.names.value(name.toLower()) <= 0 && pg.strings.value(name) <= 0
                && !(isAllUpper(name) && pg.strings.value(name.toLower()) > 0) && !isMemberName(pg, name))
                return QStringLiteral("the name %1 missing from %2").arg(t.text(oracle), tr.sql);
        }
    }
    for (const QString &value : std::as_const(dynamicTexts)) {
        if (pg.strings.value(value) > 0) {
            pg.strings[value] -= 1;
            continue;
        }
        const QString fault = dynamicTextFault(value, pg, *catalog);
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

} // namespace adaptertest
