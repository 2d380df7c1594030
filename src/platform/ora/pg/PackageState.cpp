// The state of a package for the session: the variables and constants its header and body
// declare keep their values from call to call. Each value is a setting of the session
// (tavr_pkg.schema$package$name); a variable is read by the function package$name() and
// written by the procedure package$name$$set(value), which first make sure that the session's
// state of the package is that of its last compile: at first use the initial values are set
// and the body's initialisation part runs (package$$spec_init, package$$body_init). State of
// an earlier compile is discarded with ORA-04068, once (the session clears it when it reads
// that error); DBMS_SESSION.RESET_PACKAGE clears all of it.
#include "platform/ora/pg/PlsqlParts.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

// A variable's value can be kept as text: a scalar type or a table's row or column type.
bool keepsAsText(const QString &oracleType)
{
    return oracleType.contains(u'%') || isScalarType(oracleType);
}

bool isDeclarationWord(const QString &w)
{
    static const QStringList words{u"TYPE"_s, u"SUBTYPE"_s, u"CURSOR"_s, u"PRAGMA"_s, u"PROCEDURE"_s, u"FUNCTION"_s};
    return words.contains(w);
}

QString settingName(const QString &schema, const QString &package, const QString &name = QString())
{
    auto plain = [](QString text) {
        for (QChar &c : text)
            if (!c.isLetterOrNumber() && c != u'_' && c != u'$')
                c = u'_';
        return text.toLower();
    };
    return QStringLiteral("tavr_pkg.") + plain(schema) + u'$' + plain(package) + (name.isEmpty() ? QString() : u'$' + plain(name));
}

// Every word of tokens a..b that names a member or variable of the package, qualified by it.
void qualifyMembers(TextEdit &edit, const Src &s, int a, int b, const QString &packageRef, const QStringList &names)
{
    for (int k = a; k <= b && k < s.n; ++k)
        if (isName(s.in, k) && !s.sym(k - 1, u'.') && !s.sym(k + 1, u'.') && names.contains(s.w(k)))
            edit.insert(s.pos(k), packageRef + u'.');
}

// The statements of a variable's procedure that make its new value v fit the variable's size:
// a text of a size refuses a longer value; a number or a CHAR is first assigned to a variable
// of its size, which refuses a larger value, rounds a number to its scale and pads a CHAR with
// blanks (which the CHAR's text keeps).
QString sizeCheck(const PackageVariable &v)
{
    if (!v.textSize.isEmpty())
        return QStringLiteral("v := %1;\n").arg(fittedText(QStringLiteral("v"), v.textSize));
    if (v.sized.isEmpty())
        return QString();
    const QString fitted = v.sized.startsWith(u"character"_s) ? QStringLiteral("nullif(concat(\"tavr$sized\"), '')")
                                                               : QStringLiteral("\"tavr$sized\"");
    return QStringLiteral("DECLARE \"tavr$sized\" %1;\nBEGIN\n\"tavr$sized\" := v;\nv := %2;\nEND;\n").arg(v.sized, fitted);
}

} // namespace

QString packageReference(const QString &package)
{
    const TokenizedText written(package);
    const bool word = written.tokens.size() == 1 && written.tokens.front().kind == SqlToken::Word && package == package.toUpper();
    return word ? package : u'"' + package + u'"';
}

std::vector<std::pair<int, int>> declarationsIn(const Src &s, int a, int b)
{
    std::vector<std::pair<int, int>> found;
    int depth = 0, start = a;
    for (int k = a; k <= b && k < s.n; ++k) {
        if (s.sym(k, u'('))
            ++depth;
        else if (s.sym(k, u')'))
            --depth;
        if (depth == 0 && s.sym(k, u';')) {
            found.emplace_back(start, k);
            start = k + 1;
        }
    }
    return found;
}

// The tokens of a variable's or constant's declaration from its name (token first) to its
// ";": its type from typeFrom to before typeEnd (without NOT NULL), its default value's
// ":=" or DEFAULT at value (semi when it has none).
struct VariableTypeTokens {
    int typeFrom, typeEnd, value;
};

VariableTypeTokens variableTypeTokens(const Src &s, int first, int semi)
{
    const int typeFrom = s.w(first + 1) == u"CONSTANT"_s ? first + 2 : first + 1;
    int value = typeFrom;
    while (value < semi && s.w(value) != u"DEFAULT"_s && tokenText(s.in, value) != u":="_s)
        ++value;
    int typeEnd = value;
    if (s.w(typeEnd - 1) == u"NULL"_s && s.w(typeEnd - 2) == u"NOT"_s)
        typeEnd -= 2;
    return {typeFrom, typeEnd, value};
}

QHash<QString, QString> declaredVariableTypes(const Src &s, int a, int b)
{
    QHash<QString, QString> types;
    for (const auto &[first, semi] : declarationsIn(s, a, b)) {
        if (!isName(s.in, first) || isDeclarationWord(s.w(first)) || s.w(first + 1) == u"EXCEPTION"_s)
            continue;
        if (const auto [typeFrom, typeEnd, value] = variableTypeTokens(s, first, semi); typeEnd > typeFrom)
            types.insert(oracleName(s.in, first), plainText(s.in, typeFrom, typeEnd - 1).simplified());
    }
    return types;
}

std::vector<PackageVariable> packageVariables(const Src &s, int a, int b, const QStringList &collectionTypes,
                                              const QStringList &recordTypes, const QHash<QString, QString> &subtypes)
{
    std::vector<PackageVariable> vars;
    for (const auto &[first, k] : declarationsIn(s, a, b)) {
        if (!isName(s.in, first) || isDeclarationWord(s.w(first)) || s.w(first + 1) == u"EXCEPTION"_s)
            continue;
        PackageVariable v;
        v.name = oracleName(s.in, first);
        v.first = first;
        v.semi = k;
        v.constant = s.w(first + 1) == u"CONSTANT"_s;
        const auto [typeFrom, typeEnd, value] = variableTypeTokens(s, first, k);
        const bool subtype = typeEnd == typeFrom + 1 && subtypes.contains(oracleName(s.in, typeFrom));
        const QString type = subtype ? subtypes.value(oracleName(s.in, typeFrom)) : plainText(s.in, typeFrom, typeEnd - 1);
        const QString typeName = subtype ? type.toUpper() : oracleName(s.in, typeFrom);
        if ((subtype || typeEnd == typeFrom + 1) && (collectionTypes.contains(typeName) || recordTypes.contains(typeName))) {
            v.declaredType = typeName; // kept as jsonb
            v.record = recordTypes.contains(typeName);
            v.type = QStringLiteral("jsonb");
        } else if (keepsAsText(type)) {
            v.type = pgType(type);
            v.sized = sizedType(type);
            v.textSize = textSize(type);
            v.lob = type.compare(u"CLOB"_s, Qt::CaseInsensitive) == 0 || type.compare(u"NCLOB"_s, Qt::CaseInsensitive) == 0;
        } else {
            continue; // a variable of a type the package declares otherwise stays a variable of each call
        }
        v.value = value < k ? value + 1 : -1;
        vars.push_back(v);
    }
    return vars;
}

QStringList localNames(const Src &s, const Routine &r)
{
    QStringList names;
    for (int k = r.params, depth = 0; k >= 0 && k <= r.paramsEnd; ++k) {
        if ((k == r.params || (depth == 0 && s.sym(k - 1, u','))) && isName(s.in, k))
            names << s.w(k);
        if (s.sym(k, u'('))
            ++depth;
        else if (s.sym(k, u')'))
            --depth;
    }
    int k = r.is + 1;
    while (k < r.end && s.w(k) != u"BEGIN"_s) {
        Routine inner;
        if ((s.w(k) == u"PROCEDURE"_s || s.w(k) == u"FUNCTION"_s) && isName(s.in, k + 1)) {
            readRoutine(s, k, inner);
            if (inner.semi <= k)
                break;
            names << s.w(k + 1);
            k = inner.semi + 1;
            continue;
        }
        if (isName(s.in, k) && !isDeclarationWord(s.w(k)))
            names << s.w(k);
        else if (isDeclarationWord(s.w(k)) && isName(s.in, k + 1))
            names << s.w(k + 1);
        int depth = 0;
        while (k < r.end && !(depth == 0 && s.sym(k, u';'))) {
            if (s.sym(k, u'('))
                ++depth;
            else if (s.sym(k, u')'))
                --depth;
            ++k;
        }
        ++k;
    }
    return names;
}

QStringList packageVariableNames(const std::vector<PackageVariable> &vars)
{
    QStringList names;
    for (const PackageVariable &v : vars)
        names << v.name.toUpper();
    return names;
}

void addPackageVariableKinds(QHash<QString, char> &kinds, const QString &lowerName, const std::vector<PackageVariable> &vars)
{
    for (const PackageVariable &v : vars) {
        kinds.insert(lowerName + u'$' + v.name.toLower(), 'f');
        kinds.insert(lowerName + u'$' + v.name.toLower() + QStringLiteral("$$set"), 'p');
    }
}

QString packageMemberComment(Catalog &catalog, const QString &schema, const QString &routine)
{
    return catalog.lookup(
        QStringLiteral("select obj_description(p.oid, 'pg_proc') from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                       "where p.proname = $1 and (n.nspname = $2 or ($2 = '' and n.nspname = any(current_schemas(true)))) "
                       "order by array_position(current_schemas(true), n.nspname) limit 1"),
        {routine, schema});
}

void packageState(Output &out, const Src &s, const PackageStateUnit &unit, Catalog &catalog)
{
    const QString schema = unit.owner.isEmpty() ? catalog.lookup(QStringLiteral("select current_schema()::text"), {})
                                                     : unit.owner.toLower();
    const QString qualified = u'"' + schema + QStringLiteral("\".");
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch(), 36)
                          + QString::number(QRandomGenerator::global()->generate(), 36);
    const QString stateFn = qualified + u'"' + unit.lowerName + QStringLiteral("$$state\"");
    const int at = s.pos(unit.typeToken);
    const QString comment = unit.body ? QStringLiteral("package variable") : QStringLiteral("package constant");
    out.add(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS void LANGUAGE plpgsql AS $tavr$\nBEGIN\n"
                           "IF current_setting('%2', true) IS DISTINCT FROM '%3' THEN\n"
                           "CALL oracompat.start_package_state(%4, %5, '%3');\nEND IF;\nEND\n$tavr$;\n"
                           "COMMENT ON FUNCTION %1() IS 'package constant';\n")
                .arg(stateFn, settingName(schema, unit.lowerName), stamp, sqlLiteral(schema), sqlLiteral(unit.lowerName)),
            at);
    for (const PackageVariable &v : unit.vars) {
        const QString fn = qualified + u'"' + unit.lowerName + u'$' + v.name.toLower();
        const QString key = settingName(schema, unit.lowerName, v.name);
        // an empty setting is NULL; a CLOB's value follows a "v", as its empty value is none; a
        // column's %TYPE, which names no type in an expression, takes the text as RETURN converts it
        const QString read = v.lob ? QStringLiteral("pg_catalog.substr(nullif(current_setting('%1', true), ''), 2)").arg(key)
                             : v.type.endsWith(u"%type"_s, Qt::CaseInsensitive)
                                 ? QStringLiteral("nullif(current_setting('%1', true), '')").arg(key)
                                 : QStringLiteral("nullif(current_setting('%1', true), '')::%2").arg(key, v.type);
        const QString written = v.lob ? QStringLiteral("CASE WHEN v IS NULL THEN '' ELSE pg_catalog.textcat('v', v) END") : QStringLiteral("v::text");
        const QString sized = sizeCheck(v);
        out.add(QStringLiteral("CREATE OR REPLACE FUNCTION %1\"() RETURNS %2 LANGUAGE plpgsql AS $tavr$\nBEGIN\n"
                               "PERFORM %3();\nRETURN %6;\nEND\n$tavr$;\n"
                               "COMMENT ON FUNCTION %1\"() IS '%5';\n"
                               "CREATE OR REPLACE PROCEDURE %1$$set\"(v %2) LANGUAGE plpgsql AS $tavr$\nBEGIN\n"
                               // not while an error a function of its value handed back waits for the caller
                               "IF current_setting('tavr.handed_back', true) <> '' THEN RETURN; END IF;\n"
                               "PERFORM %3();\n%8PERFORM set_config('%4', %7, false);\nEND\n$tavr$;\n"
                               "COMMENT ON PROCEDURE %1$$set\"(%2) IS '%5';\n")
                    .arg(fn, v.type, stateFn, key, comment, read, written, sized),
                s.pos(v.first));
    }
    // The initial values, then the initialisation part, as a PL/SQL block of the package. A
    // value is given by its declaration, kept as written in a block of its own, so that what
    // is wrong in it is found there.
    // Collections are named by the block rule, with the package's types declared.
    TextEdit edit(s.in.sql);
    const QString packageRef = packageReference(unit.package);
    LocalScopeCatalog scope(catalog, qualified, unit.lowerName + QStringLiteral("$$init$$"));
    QStringList names = unit.names;
    std::vector<PackageVariable> all = unit.vars;
    all.insert(all.end(), unit.headerVars.begin(), unit.headerVars.end());
    for (const PackageVariable &v : all) {
        if (v.declaredType.isEmpty() || !names.contains(v.name.toUpper()))
            continue;
        names.removeAll(v.name.toUpper());
        scope.addCollection(v.name, {v.declaredType, packageRef + u'.' + v.name, v.record});
    }
    // the package's types are declared where its collections or its types are named
    const bool declares = names.size() < unit.names.size() || !unit.types.isEmpty();
    const TokenizedText typeTokens(unit.types);
    const RuleInput typeInput = typeTokens.input();
    const Src types(typeInput);
    int kept = 0;
    QString next = (declares ? QStringLiteral("DECLARE ") + unit.types : QString()) + QStringLiteral("BEGIN NULL;\n");
    for (const PackageVariable &v : unit.vars) {
        const QString target = packageRef + u'.' + v.name;
        if (v.value >= 0 && !v.declaredType.isEmpty()) {
            edit.replace(kept, s.pos(v.value) - kept, next + target + QStringLiteral(" := "));
            qualifyMembers(edit, s, v.value, v.semi - 1, packageRef, names);
            next = QStringLiteral("\n");
        } else if (v.value < 0) {
            // a record starts with the default values of its type's fields
            const QString defaults = v.record ? recordDefaults(types, v.declaredType) : QString();
            const QString initial = defaults.isEmpty() ? target + QStringLiteral(" := NULL")
                                                       : QStringLiteral("%1 := to_jsonb(CAST(%2 AS %3))").arg(target, defaults, v.declaredType);
            edit.replace(kept, s.pos(v.first) - kept, next);
            edit.replace(s.pos(v.first), s.pos(v.semi) - s.pos(v.first), initial);
            next = QStringLiteral("\n");
        } else {
            edit.replace(kept, s.pos(v.first) - kept, next + QStringLiteral("DECLARE "));
            qualifyMembers(edit, s, v.value, v.semi - 1, packageRef, names);
            next = QStringLiteral(" BEGIN %1 := %2; END;\n").arg(target, s.text(v.first, v.first));
        }
        kept = s.end(v.semi);
    }
    if (unit.initBegin >= 0) {
        edit.replace(kept, s.pos(unit.initBegin) - kept, next);
        qualifyMembers(edit, s, unit.initBegin + 1, unit.initEnd - 1, packageRef, names);
        edit.replace(s.end(unit.initEnd), int(s.in.sql.size()) - s.end(unit.initEnd), QStringLiteral("; END;"));
    } else {
        edit.replace(kept, int(s.in.sql.size()) - kept, next + QStringLiteral("END;"));
    }
    const Translation body = translateEdited(edit, declares ? static_cast<Catalog &>(scope) : catalog, RewrittenBy::UnitRule);
    Routine init;
    init.name = unit.lowerName + (unit.body ? QStringLiteral("$$body_init") : QStringLiteral("$$spec_init"));
    init.is = unit.typeToken;
    init.end = unit.initEnd >= 0 ? unit.initEnd : s.n - 1;
    routineStatement(out, s, init, qualified, u'"' + init.name + u'"', body);
    out.add(QStringLiteral("COMMENT ON PROCEDURE %1\"%2\"() IS '%3';\n").arg(qualified, init.name, comment), at);
}

} // namespace ora::pg
