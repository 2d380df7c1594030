// SQL object and collection types: CREATE [OR REPLACE] TYPE name AS | IS TABLE OF type,
// VARRAY (n) OF type or OBJECT (attribute type, ...), and DROP TYPE, made by the stand-in's
// oracompat.create_sql_type and drop_sql_type (a collection a domain over jsonb with its
// constructor and its rows for TABLE(), an object a composite type with its constructor).
// Methods, type bodies, subtypes, incomplete types and columns of such types answer ORA-03001
// at the word that names them. Also what the translation of PL/SQL asks of such types.
#include "platform/ora/pg/ConditionalCompilation.h"
#include "platform/ora/pg/PlsqlParts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

// The last significant token of the statement before a closing ";" and "/".
int statementLast(const RuleInput &in)
{
    int last = int(in.significant.size()) - 1;
    while (last > 0 && (isSymbol(in, last, u'/') || isSymbol(in, last, u';')))
        --last;
    return last;
}

// What CREATE TYPE defines.
struct TypeDefinition {
    QString kind; // n, v or o
    QString limit = QStringLiteral("NULL");
    QString elemType, elemPg; // of a collection's elements
    QJsonArray attrs;         // of an object
};

// The type of an element or attribute in tokens a..b, without NOT NULL: as the dictionary
// shows it, and as PostgreSQL names it.
void readElementType(const RuleInput &in, int a, int b, QString &oracle, QString &pg)
{
    if (b > a && in.word(b) == u"NULL"_s && in.word(b - 1) == u"NOT"_s)
        b -= 2;
    const QString written = plainText(in, a, b).simplified();
    oracle = written.toUpper();
    pg = pgType(written);
}

// OBJECT (name type, ...) with the "(" at token open.
void readAttributes(const RuleInput &in, int open, TypeDefinition &def)
{
    static const QStringList methodWords{u"MEMBER"_s,     u"STATIC"_s, u"CONSTRUCTOR"_s, u"MAP"_s,
                                         u"ORDER"_s,      u"FINAL"_s,  u"NOT"_s,         u"OVERRIDING"_s,
                                         u"INSTANTIABLE"_s};
    const int close = closingParen(in, open);
    if (close < 0)
        refuse(907);
    int start = open + 1, depth = 0;
    for (int k = open + 1; k <= close; ++k) {
        if (k < close && isSymbol(in, k, u'('))
            ++depth;
        else if (k < close && isSymbol(in, k, u')'))
            --depth;
        if (k < close && !(depth == 0 && isSymbol(in, k, u',')))
            continue;
        if (methodWords.contains(in.word(start)))
            unimplementedAt(in, start);
        if (!isName(in, start) || k - 1 <= start)
            refuse(902);
        QString oracle, pg;
        readElementType(in, start + 1, k - 1, oracle, pg);
        def.attrs.append(QJsonObject{{u"name"_s, oracleName(in, start).toLower()}, {u"type"_s, oracle}, {u"pg"_s, pg}});
        start = k + 1;
    }
    for (int k = close + 1; k <= statementLast(in); ++k)
        if (in.word(k) != u"FINAL"_s && in.word(k) != u"NOT"_s && in.word(k) != u"INSTANTIABLE"_s)
            unimplementedAt(in, k);
}

// The definition after AS | IS at token k.
void readDefinition(const RuleInput &in, int k, TypeDefinition &def)
{
    const int last = statementLast(in);
    const QString &form = in.word(k);
    if (form == u"OBJECT"_s && isSymbol(in, k + 1, u'(')) {
        def.kind = QStringLiteral("o");
        readAttributes(in, k + 1, def);
        return;
    }
    int of = k + 1;
    if (form == u"TABLE"_s) {
        def.kind = QStringLiteral("n");
    } else if (form == u"VARRAY"_s || (form == u"VARYING"_s && in.word(k + 1) == u"ARRAY"_s)) {
        def.kind = QStringLiteral("v");
        const int open = form == u"VARRAY"_s ? k + 1 : k + 2;
        if (!isSymbol(in, open, u'(') || !isSymbol(in, open + 2, u')'))
            refuse(905);
        def.limit = QString::number(tokenText(in, open + 1).toInt());
        of = open + 3;
    } else {
        unimplementedAt(in, k);
    }
    if (in.word(of) != u"OF"_s || of + 1 > last)
        refuse(905);
    readElementType(in, of + 1, last, def.elemType, def.elemPg);
}

// CREATE [OR REPLACE] TYPE from token k (the word TYPE).
bool createType(const RuleInput &in, int k, bool replace, Catalog &catalog, Translation &out)
{
    if (in.word(k + 1) == u"BODY"_s)
        unimplementedAt(in, k + 1);
    QString owner, name;
    int next = objectName(in, k + 1, owner, name);
    if (next < 0)
        return false;
    if (in.word(next) == u"FORCE"_s)
        ++next;
    if (in.word(next) == u"OID"_s)
        next += 2;
    if (in.word(next) != u"AS"_s && in.word(next) != u"IS"_s)
        unimplementedAt(in, next <= statementLast(in) ? next : k); // UNDER a supertype, or a type without its definition
    TypeDefinition def;
    readDefinition(in, next + 1, def);
    int sourceLast = int(in.significant.size()) - 1; // as Oracle keeps it: without a closing "/"
    while (sourceLast > k && isSymbol(in, sourceLast, u'/'))
        --sourceLast;
    const QString source = beforeConditionalCompilation(catalog, in.sql, startOf(in, k), endOf(in, sourceLast));
    Output o;
    o.add(QStringLiteral("CALL oracompat.create_sql_type(%1, %2, %3, %4, '%5', %6, %7, %8, %9)")
              .arg(sqlLiteralOrNull(owner), sqlLiteral(name), sqlLiteral(source), replace ? u"true"_s : u"false"_s,
                   def.kind, def.limit, sqlLiteralOrNull(def.elemType), sqlLiteralOrNull(def.elemPg),
                   sqlLiteral(QString::fromUtf8(QJsonDocument(def.attrs).toJson(QJsonDocument::Compact))) + u"::jsonb"_s),
          startOf(in, k));
    out = Translation();
    out.kind = StatementKind::Ddl;
    out.sql = o.sql;
    out.map = o.map;
    return true;
}

// DROP TYPE [owner.]name [FORCE | VALIDATE]
bool dropType(const RuleInput &in, Translation &out)
{
    if (in.word(2) == u"BODY"_s)
        unimplementedAt(in, 2);
    QString owner, name;
    const int next = objectName(in, 2, owner, name);
    if (next < 0)
        return false;
    const bool force = in.word(next) == u"FORCE"_s;
    if (next <= statementLast(in) && !force && in.word(next) != u"VALIDATE"_s)
        refuse(933);
    Output o;
    o.add(QStringLiteral("CALL oracompat.drop_sql_type(%1, %2, %3)")
              .arg(sqlLiteralOrNull(owner), sqlLiteral(name), force ? u"true"_s : u"false"_s),
          startOf(in, 0));
    out = Translation();
    out.kind = StatementKind::Ddl;
    out.sql = o.sql;
    out.map = o.map;
    return true;
}

// The words that begin a constraint where a column could be defined.
bool beginsConstraint(const QString &word)
{
    static const QStringList words{u"CONSTRAINT"_s, u"PRIMARY"_s, u"FOREIGN"_s, u"UNIQUE"_s, u"CHECK"_s};
    return words.contains(word);
}

// The type of a column at token type: a SQL type answers ORA-03001 there, which the
// stand-in's tables do not hold as Oracle's.
void refuseTypedColumn(const RuleInput &in, int type, Catalog &catalog)
{
    if (!isName(in, type) || isSymbol(in, type + 1, u'(') || isSymbol(in, type + 1, u'%') || isScalarType(in.word(type)))
        return;
    QString owner, name;
    if (objectName(in, type, owner, name) > 0 && isSqlType(owner, name, catalog))
        unimplementedAt(in, type);
}

// The columns defined in the parentheses from token open on (CREATE TABLE name (...), ALTER
// TABLE name ADD (...)).
void refuseTypedColumns(const RuleInput &in, int open, Catalog &catalog)
{
    const int close = closingParen(in, open);
    int depth = 0;
    for (int k = open; k < close; ++k) {
        if (isSymbol(in, k, u'('))
            ++depth;
        else if (isSymbol(in, k, u')'))
            --depth;
        if (depth == 1 && (isSymbol(in, k, u'(') || isSymbol(in, k, u',')) && !beginsConstraint(in.word(k + 1)))
            refuseTypedColumn(in, k + 2, catalog);
    }
}

// CREATE [GLOBAL TEMPORARY] TABLE name (...) and ALTER TABLE name ADD [(]...[)] with a column
// of a SQL type.
void tableColumns(const RuleInput &in, Catalog &catalog)
{
    const int table = in.word(1) == u"GLOBAL"_s ? 3 : 1;
    if (in.word(table) != u"TABLE"_s)
        return;
    QString owner, name;
    int next = objectName(in, table + 1, owner, name);
    if (next > 0 && in.word(0) == u"ALTER"_s && in.word(next) == u"ADD"_s) {
        ++next;
        if (!isSymbol(in, next, u'(') && !beginsConstraint(in.word(next)))
            refuseTypedColumn(in, next + 1, catalog);
    }
    if (next > 0 && isSymbol(in, next, u'(') && closingParen(in, next) > next)
        refuseTypedColumns(in, next, catalog);
}

} // namespace

// True when owner.name is a SQL type (owner empty: the session's user's).
bool isSqlType(const QString &owner, const QString &name, Catalog &catalog)
{
    return !catalog
                .lookup(QStringLiteral("select 'Y' from oracompat.sql_types where owner = coalesce(nullif($1, ''), "
                                       "session_user::text) and type_name = $2"),
                        {owner, name})
                .isEmpty();
}

bool sqlTypeRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const QString &first = in.word(0);
    if (first == u"DROP"_s && in.word(1) == u"TYPE"_s)
        return dropType(in, out);
    if (first == u"CREATE"_s || first == u"ALTER"_s)
        tableColumns(in, catalog);
    if (first != u"CREATE"_s)
        return false;
    int k = 1;
    const bool replace = in.word(k) == u"OR"_s && in.word(k + 1) == u"REPLACE"_s;
    if (replace)
        k += 2;
    if (in.word(k) == u"EDITIONABLE"_s || in.word(k) == u"NONEDITIONABLE"_s)
        ++k;
    return in.word(k) == u"TYPE"_s && createType(in, k, replace, catalog, out);
}

bool sqlCollectionType(const QString &owner, const QString &name, Catalog &catalog, SqlCollectionType &type)
{
    // the type of that name, else the one a synonym of that name (the user's, then a public one) names
    const QString found = catalog.lookup(
        QStringLiteral("with named(owner, name) as (select coalesce(nullif($1, ''), session_user::text), $2::text) "
                       "select t.kind || '|' || coalesce(t.upper_bound::text, 'NULL') || '|' || t.elem_record || '|' "
                       "|| case when t.type_name <> n.name or t.owner <> n.owner "
                       "then format('%I.%I', lower(t.owner), lower(t.type_name)) else '' end || '|' || t.elem_pg "
                       "from named n join oracompat.sql_types t on t.kind <> 'o' and ((t.owner, t.type_name) = (n.owner, n.name) "
                       "or (t.owner, t.type_name) in (select s.table_owner, s.table_name from oracompat.synonyms s "
                       "where s.synonym_name = n.name and (s.owner = n.owner or (s.owner = 'PUBLIC' and $1 = '')))) "
                       "order by (t.owner, t.type_name) = (n.owner, n.name) desc, "
                       "exists (select 1 from oracompat.synonyms s where s.owner = n.owner and s.synonym_name = n.name "
                       "and (s.table_owner, s.table_name) = (t.owner, t.type_name)) desc limit 1"),
        {owner, name});
    const QStringList parts = found.split(u'|');
    if (parts.size() < 5)
        return false;
    type.kind = parts[0].front().toLatin1();
    type.limit = parts[1];
    type.record = parts[2] == u"true"_s;
    type.synonymOf = parts[3];
    type.element = parts.mid(4).join(u'|');
    return true;
}

QString pipedRowType(const QString &returns, Catalog &catalog)
{
    const QString name = returns.toUpper();
    const qsizetype dot = name.indexOf(u'.');
    SqlCollectionType type;
    return sqlCollectionType(dot < 0 ? QString() : name.left(dot), name.mid(dot + 1), catalog, type) ? type.element
                                                                                                   : QString();
}

QStringList sqlCollectionTypeNames(const Src &s, int a, int b, Catalog &catalog)
{
    QStringList names, others;
    for (const auto &[start, k] : declarationsIn(s, a, b)) {
        static const QStringList declarationWords{u"TYPE"_s, u"SUBTYPE"_s, u"CURSOR"_s, u"PRAGMA"_s};
        const bool variable = !declarationWords.contains(s.w(start));
        const int type = s.w(start + 1) == u"CONSTANT"_s ? start + 2 : start + 1;
        if (!variable || type >= k || !isName(s.in, type) || s.sym(type + 1, u'%') || s.sym(type + 1, u'.'))
            continue;
        const QString name = oracleName(s.in, type);
        if (names.contains(name) || others.contains(name) || isScalarType(name))
            continue;
        SqlCollectionType found;
        (sqlCollectionType(QString(), name, catalog, found) ? names : others) << name;
    }
    return names;
}

QString sqlTypeOfSynonym(const QString &name, Catalog &catalog)
{
    const QString upper = name.simplified().toUpper();
    const qsizetype dot = upper.indexOf(u'.');
    static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_$#]*(\\.[A-Z][A-Z0-9_$#]*)?$"));
    if (!plainName.match(upper).hasMatch() || isScalarType(upper))
        return QString();
    // the user's synonym, else a public one, when no type of the user has the name
    return catalog.lookup(
        QStringLiteral("with named(owner, name) as (select coalesce(nullif($1, ''), session_user::text), $2::text) "
                       "select format('%I.%I', lower(t.owner), lower(t.type_name)) from named n "
                       "join oracompat.synonyms s on s.synonym_name = n.name "
                       "and (s.owner = n.owner or (s.owner = 'PUBLIC' and $1 = '')) "
                       "join oracompat.sql_types t on (t.owner, t.type_name) = (s.table_owner, s.table_name) "
                       "where not exists (select 1 from oracompat.sql_types x where (x.owner, x.type_name) = (n.owner, n.name)) "
                       "order by s.owner = 'PUBLIC' limit 1"),
        {dot < 0 ? QString() : upper.left(dot), upper.mid(dot + 1)});
}

void addTypeSynonyms(QHash<QString, QString> &types, const Src &s, const Routine &r, Catalog &catalog)
{
    QStringList named{r.returns.toUpper()};
    for (const Parameter &p : r.params >= 0 ? parameterList(s, r.params, r.paramsEnd) : std::vector<Parameter>())
        named << p.type.toUpper();
    for (const QString &name : std::as_const(named)) {
        if (types.contains(name))
            continue;
        if (const QString type = sqlTypeOfSynonym(name, catalog); !type.isEmpty())
            types.insert(name, type);
    }
}

QString sqlTypePgName(const QString &name, Catalog &catalog)
{
    const QString synonymOf = sqlTypeOfSynonym(name, catalog);
    return synonymOf.isEmpty() ? pgType(name) : synonymOf;
}

void keepAsSqlTypes(std::vector<PackageVariable> &vars, const QStringList &sqlTypes, Catalog &catalog)
{
    for (PackageVariable &v : vars)
        if (sqlTypes.contains(v.declaredType))
            v.type = sqlTypePgName(v.declaredType, catalog);
}

} // namespace ora::pg
