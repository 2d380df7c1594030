// Blocks that name what a package header declares for its callers: its types (pkg.t_rec,
// pkg.t_tab, its REF CURSOR types and subtypes) and its variables of a record or collection type it
// declares (pkg.g_tab(3), pkg.g_rec.field). The header's type declarations are declared in
// the block under names of the block's own (pkg$t_tab), each type is named so, and each
// variable by a name that the block's rule reads as a record or collection the package keeps.
// The block keeps its records of the package's record types as jsonb, as the package's
// routines take and give them.
// A stored function whose result is a SQL collection type is made known the same way when a
// block calls a method of its result (f(...).COUNT).
#include "platform/ora/pg/PlsqlParts.h"

#include <QRegularExpression>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

// A package the block names, with what its header declares.
struct NamedPackage {
    PackageHeaderNames header;
    QStringList typeNames; // upper-case names of its types
    QStringList recordTypeNames; // those of them that are record types
    bool used = false;     // the block names one of its types or variables
};

// The upper-case names of the types in the text of type declarations, or with records only
// those of the record types.
QStringList typeNamesOf(const QString &types, bool records = false)
{
    const TokenizedText tokens(types);
    const RuleInput in = tokens.input();
    if (records) {
        const Src s(in);
        return declaredTypeNames(s, 0, s.n - 1, true);
    }
    QStringList names;
    for (int k = 0; k + 2 < int(in.significant.size()); ++k)
        if ((in.word(k) == u"TYPE"_s || in.word(k) == u"SUBTYPE"_s) && isName(in, k + 1) && in.word(k + 2) == u"IS"_s)
            names << oracleName(in, k + 1);
    return names;
}

// The type declarations with the names of the package's types (names) after prefix.
QString renamedTypes(const QString &types, const QStringList &names, const QString &prefix)
{
    const TokenizedText tokens(types);
    const RuleInput in = tokens.input();
    const Src s(in);
    TextEdit edit(types);
    for (int k = 0; k < s.n; ++k)
        if (isName(in, k) && !s.sym(k - 1, u'.') && names.contains(oracleName(in, k)))
            edit.replace(s.pos(k), s.end(k) - s.pos(k), prefix + oracleName(in, k));
    PositionMap map;
    return edit.apply(map);
}

// The package named by the word at token k before a "." and a name, or null: one the
// catalogue knows whose header declares types.
NamedPackage *namedPackage(const Src &s, int k, Catalog &catalog, QHash<QString, NamedPackage> &packages)
{
    if (s.in.tokens[size_t(s.in.significant[size_t(k)])].kind != SqlToken::Word || s.sym(k - 1, u'.') || !s.sym(k + 1, u'.')
        || !isName(s.in, k + 2))
        return nullptr;
    const QString name = s.w(k);
    auto it = packages.find(name);
    if (it == packages.end()) {
        const QString lower = name.toLower();
        NamedPackage p;
        if (!catalog.isSchema(lower) && catalog.isPackage(QString(), lower) && !catalog.insidePackage(QString(), lower)) {
            p.header = packageHeaderNames(catalog, QString(), lower);
            p.typeNames = typeNamesOf(p.header.types);
            p.recordTypeNames = typeNamesOf(p.header.types, true);
        }
        it = packages.insert(name, p);
    }
    return it->typeNames.isEmpty() ? nullptr : &*it;
}

// The compile error e, found in text (which map leads to the caller's sql), at its place in sql.
EOracleError placedInCaller(const EOracleError &e, const QString &text, const PositionMap &map, const QString &sql)
{
    if (e.errorCode() != 6550 || e.errorLine() < 1 || e.errorPosition() < 1)
        return e;
    qsizetype offset = 0; // the start of its line in text
    for (int line = 1; line < e.errorLine(); ++line) {
        offset = text.indexOf(u'\n', offset) + 1;
        if (offset == 0)
            return e; // a line the text does not have
    }
    int line = 0, column = 0;
    lineAndColumn(sql, map.sourceOffset(int(offset) + e.errorPosition() - 1), line, column);
    static const QRegularExpression place(QStringLiteral("line \\d+, column \\d+:"));
    QString message = e.message();
    const QRegularExpressionMatch m = place.match(message);
    if (m.hasMatch())
        message.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("line %1, column %2:").arg(line).arg(column));
    return EOracleError(6550, message, line, column);
}

// A method of the collection a stored function returns at token k, f(...).COUNT: the
// function's result made known to the scope when it is a SQL collection type; false else.
bool storedFunctionResult(const Src &s, int k, Catalog &catalog, LocalScopeCatalog &scope)
{
    static const QStringList methods{u"COUNT"_s, u"FIRST"_s, u"LAST"_s, u"LIMIT"_s, u"EXISTS"_s, u"NEXT"_s, u"PRIOR"_s};
    const bool word = s.in.tokens[size_t(s.in.significant[size_t(k)])].kind == SqlToken::Word;
    const int close = word && !s.sym(k - 1, u'.') && s.sym(k + 1, u'(') ? closingParen(s.in, k + 1) : -1;
    if (close < 0 || !s.sym(close + 1, u'.') || !methods.contains(s.w(close + 2)) || scope.functionResults().contains(s.w(k)))
        return false;
    const QString type = catalog.lookup(
        QStringLiteral("select upper(format_type(p.prorettype, null)) from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                       "where p.proname = $1 and n.nspname = any(current_schemas(false)) "
                       "order by array_position(current_schemas(false), n.nspname) limit 1"),
        {s.w(k).toLower()});
    const qsizetype dot = type.indexOf(u'.');
    SqlCollectionType sql;
    if (type.isEmpty() || !sqlCollectionType(dot < 0 ? QString() : type.left(dot), type.mid(dot + 1), catalog, sql))
        return false;
    scope.addFunctionResult(s.w(k), type);
    return true;
}

} // namespace

bool routinePackageTypesRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    return dynamic_cast<LocalScopeCatalog *>(&catalog) && packageTypesRule(in, catalog, out);
}

bool packageTypesRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const QString &first = in.word(0);
    if (first != u"DECLARE"_s && first != u"BEGIN"_s)
        return false;
    const Src s(in);
    QHash<QString, NamedPackage> packages;
    auto *outer = dynamic_cast<LocalScopeCatalog *>(&catalog);
    LocalScopeCatalog scope(catalog, outer ? outer->schema() : QStringLiteral("pg_temp."),
                            outer ? outer->prefix() : QStringLiteral("tavr") + QString::number(qHash(in.sql), 16) + QStringLiteral("$$"));
    bool scoped = false; // the block names what the scope makes known: a package's variables or record types
    std::vector<std::pair<int, QString>> names; // token of the package's name -> the name in the block
    for (int k = 0; k + 2 < s.n; ++k) {
        if (storedFunctionResult(s, k, catalog, scope)) {
            scoped = true;
            continue;
        }
        NamedPackage *p = namedPackage(s, k, catalog, packages);
        if (!p)
            continue;
        const QString member = oracleName(s.in, k + 2);
        const QString prefix = s.w(k) + u'$';
        if (p->typeNames.contains(member) && !s.sym(k + 3, u'.')) {
            names.emplace_back(k, prefix + member);
        } else if (auto v = std::find_if(p->header.vars.begin(), p->header.vars.end(),
                                         [&](const PackageVariable &var) { return var.name.toUpper() == member; });
                   v != p->header.vars.end()) {
            names.emplace_back(k, prefix + member);
            scope.addCollection(prefix + member, {prefix + v->declaredType, s.text(k, k + 2), v->record});
            scoped = true;
        } else if (const QString result = p->header.functionResults.value(member);
                   !result.isEmpty() && !scope.functionResults().contains(s.w(k) + u'.' + member) && s.sym(k + 3, u'(')
                   && closingParen(s.in, k + 3) > 0 && s.sym(closingParen(s.in, k + 3) + 1, u'.')) {
            scope.addFunctionResult(s.w(k) + u'.' + member, prefix + result); // the call stays as written
            scoped = true;
        } else {
            continue;
        }
        p->used = true;
        k += 2;
    }
    if (names.empty() && !scoped)
        return false;
    QString declarations;
    for (auto it = packages.constBegin(); it != packages.constEnd(); ++it) {
        if (!it->used)
            continue;
        declarations += renamedTypes(it->header.types, it->typeNames, it.key() + u'$');
        for (const QString &type : it->recordTypeNames) // its records are kept as jsonb, as its routines take them
            scope.addPackageRecordType(it.key() + u'$' + type);
        scoped = scoped || !it->recordTypeNames.isEmpty();
    }
    TextEdit edit(in.sql);
    if (first == u"DECLARE"_s)
        edit.insert(s.end(0), u' ' + declarations);
    else
        edit.insert(s.pos(0), QStringLiteral("DECLARE ") + declarations);
    for (const auto &[k, name] : names)
        edit.replace(s.pos(k), s.end(k + 2) - s.pos(k), name);
    PositionMap map;
    const QString text = edit.apply(map);
    try {
        out = translateAgain(text, map, scoped ? static_cast<Catalog &>(scope) : catalog, RewrittenBy::UnitRule);
    } catch (const EOracleError &e) {
        throw placedInCaller(e, text, map, in.sql);
    }
    return true;
}

} // namespace ora::pg
