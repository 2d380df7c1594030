// Oracle data definition that users' upgrade scripts write in forms the other rules do not
// take: each becomes the form they take, or a call of the compatibility schema.
#include "platform/ora/pg/OracleRules.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/pg/PgErrors.h"

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

// The last significant token before a closing ";" or "/".
int lastToken(const RuleInput &in)
{
    int last = int(in.significant.size()) - 1;
    while (last > 0 && (isSymbol(in, last, u';') || isSymbol(in, last, u'/')))
        --last;
    return last;
}

// COMMENT ON TABLE [owner.]name IS 'text': of a table or a view, as Oracle takes both.
bool commentOnTable(const RuleInput &in, Translation &out)
{
    QString owner, name;
    const int k = objectName(in, 3, owner, name);
    if (k < 0 || in.word(k) != u"IS"_s || k + 1 != lastToken(in)
        || in.tokens[size_t(in.significant[size_t(k + 1)])].kind != SqlToken::String)
        return false;
    out.kind = StatementKind::Ddl;
    out.sql = QStringLiteral("CALL oracompat.comment_on_table(%1, %2, %3)")
                  .arg(sqlLiteralOrNull(owner), sqlLiteral(name), sqlLiteralOrNull(stringValue(tokenText(in, k + 1))));
    out.multipleStatements = true;
    return true;
}

// ALTER TABLE t MODIFY column type ... without parentheses: the form in parentheses.
bool modifyWithoutParentheses(const RuleInput &in, Catalog &catalog, Translation &out)
{
    QString owner, table;
    const int k = objectName(in, 2, owner, table);
    static const QStringList notColumns{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                        QStringLiteral("PARTITION"), QStringLiteral("LOB"), QStringLiteral("DEFAULT")};
    if (k < 0 || in.word(k) != u"MODIFY"_s || !isName(in, k + 1) || notColumns.contains(in.word(k + 1))
        || in.word(k + 2) == u"GENERATED"_s || k + 2 > lastToken(in))
        return false;
    TextEdit edit(in.sql);
    edit.insert(startOf(in, k + 1), QStringLiteral("("));
    edit.insert(endOf(in, lastToken(in)), QStringLiteral(")"));
    out = translateEdited(edit, catalog, RewrittenBy::ScriptRule);
    return true;
}

// ALTER TABLE t MODIFY CONSTRAINT c ENABLE | DISABLE [VALIDATE | NOVALIDATE] ...: the form
// ALTER TABLE t ENABLE | DISABLE [VALIDATE | NOVALIDATE] CONSTRAINT c ...
bool modifyConstraint(const RuleInput &in, Catalog &catalog, Translation &out)
{
    QString owner, table;
    const int k = objectName(in, 2, owner, table);
    if (k < 0 || in.word(k) != u"MODIFY"_s || in.word(k + 1) != u"CONSTRAINT"_s || !isName(in, k + 2))
        return false;
    const QString &action = in.word(k + 3);
    if (action != u"ENABLE"_s && action != u"DISABLE"_s)
        return false;
    const bool validation = in.word(k + 4) == u"VALIDATE"_s || in.word(k + 4) == u"NOVALIDATE"_s;
    const int last = validation ? k + 4 : k + 3;
    TextEdit edit(in.sql);
    edit.replace(startOf(in, k), endOf(in, last) - startOf(in, k),
                 action + (validation ? u' ' + in.word(k + 4) : QString()) + QStringLiteral(" CONSTRAINT ")
                     + tokenText(in, k + 2).toString());
    out = translateEdited(edit, catalog, RewrittenBy::ScriptRule);
    return true;
}

// CREATE BITMAP INDEX: an ordinary index.
bool bitmapIndex(const RuleInput &in, Catalog &catalog, Translation &out)
{
    TextEdit edit(in.sql);
    edit.replace(startOf(in, 1), endOf(in, 1) - startOf(in, 1), QString());
    out = translateEdited(edit, catalog, RewrittenBy::ScriptRule);
    return true;
}

// Oracle's ORA-03001 at significant token k, the word that names what the stand-in cannot do.
[[noreturn]] void unimplementedAt(const RuleInput &in, int k)
{
    int line = 0, column = 0;
    lineAndColumn(in.sql, startOf(in, k), line, column);
    throw EOracleError(3001, standardMessage(3001), line, column);
}

// The word of a CREATE statement that names what the stand-in does not make (synonyms,
// dimensions, views made without their base objects); -1 for any other statement.
int unimplementedCreate(const RuleInput &in)
{
    int k = 1;
    if (in.word(k) == u"OR"_s && in.word(k + 1) == u"REPLACE"_s)
        k += 2;
    if (in.word(k) == u"PUBLIC"_s && in.word(k + 1) == u"SYNONYM"_s)
        return k + 1;
    if (in.word(k) == u"SYNONYM"_s || in.word(k) == u"DIMENSION"_s || (in.word(k) == u"FORCE"_s && in.word(k + 1) == u"VIEW"_s))
        return k;
    return -1;
}

// PARTITION BY of CREATE TABLE at depth 0: its index, else -1.
int partitionClause(const RuleInput &in)
{
    int depth = 0;
    for (int k = 2; k < int(in.significant.size()); ++k) {
        if (isSymbol(in, k, u'('))
            ++depth;
        else if (isSymbol(in, k, u')'))
            --depth;
        else if (depth == 0 && in.word(k) == u"PARTITION"_s && in.word(k + 1) == u"BY"_s)
            return k;
    }
    return -1;
}

} // namespace

bool scriptDdlRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const QString &first = in.word(0);
    if (first == u"COMMENT"_s && in.word(1) == u"ON"_s && in.word(2) == u"TABLE"_s)
        return commentOnTable(in, out);
    if (first == u"CREATE"_s && in.word(1) == u"BITMAP"_s && in.word(2) == u"INDEX"_s)
        return bitmapIndex(in, catalog, out);
    if (first == u"CREATE"_s) {
        const int unimplemented = in.word(1) == u"TABLE"_s ? partitionClause(in) : unimplementedCreate(in);
        if (unimplemented >= 0)
            unimplementedAt(in, unimplemented);
    }
    if (first == u"ALTER"_s && in.word(1) == u"TABLE"_s)
        return modifyConstraint(in, catalog, out) || modifyWithoutParentheses(in, catalog, out);
    return false;
}

} // namespace ora::pg
