// Dynamic SQL of PL/SQL whose text is written as one string: the text gets the meaning Oracle
// gives it, translated as a statement sent alone would be, once, when the block or unit is.
#include "platform/ora/pg/OracleRules.h"

#include "platform/ora/OracleError.h"

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

// Grants, revokes and roles keep the meaning the server's EXECUTE IMMEDIATE gives them.
bool isRightsStatement(const RuleInput &in)
{
    const QString &first = in.word(0);
    return first == u"GRANT"_s || first == u"REVOKE"_s
           || ((first == u"CREATE"_s || first == u"DROP"_s) && in.word(1) == u"ROLE"_s);
}

// The number of bind places of the text (Oracle binds USING values to them in order).
int bindPlaces(const RuleInput &in)
{
    int n = 0;
    for (int i : in.significant)
        if (in.tokens[size_t(i)].kind == SqlToken::Bind)
            ++n;
    return n;
}

} // namespace

bool translateDynamicText(const QString &text, Catalog &catalog, DynamicText &out)
{
    const TokenizedText tokens(text);
    const RuleInput in = tokens.input();
    if (in.significant.empty() || isRightsStatement(in))
        return false;
    Translation tr;
    try {
        tr = DialectAdapter().translate(text, catalog);
    } catch (const EOracleError &) {
        return false; // Oracle's error comes when the statement runs
    }
    if (!tr.prelude.empty() || !tr.failureSql.isEmpty() || !tr.returningInto.isEmpty())
        return false;
    if (tr.kind == StatementKind::Ddl) {
        out.sql = tr.sql;
        out.definition = true;
        return tr.binds.isEmpty();
    }
    if ((tr.kind != StatementKind::Query && tr.kind != StatementKind::Dml) || tr.multipleStatements
        || bindPlaces(in) != int(tr.binds.size()))
        return false;
    out.sql = tr.sql;
    out.definition = false;
    return true;
}

} // namespace ora::pg
