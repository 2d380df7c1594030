// Oracle data definition that users' upgrade scripts write in forms the other rules do not
// take: each becomes the form they take, or a call of the compatibility schema.
#include "platform/ora/pg/OracleRules.h"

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

} // namespace

bool scriptDdlRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const QString &first = in.word(0);
    if (first == u"COMMENT"_s && in.word(1) == u"ON"_s && in.word(2) == u"TABLE"_s)
        return commentOnTable(in, out);
    if (first == u"ALTER"_s && in.word(1) == u"TABLE"_s)
        return modifyConstraint(in, catalog, out) || modifyWithoutParentheses(in, catalog, out);
    return false;
}

} // namespace ora::pg
