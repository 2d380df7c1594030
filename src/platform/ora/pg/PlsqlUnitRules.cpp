// PL/SQL units: CREATE [OR REPLACE] PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY and TRIGGER
// are kept in the unit registry with their source and made into PL/pgSQL routines by the
// translation of PL/SQL blocks (a package member as owner.package$member, a trigger body as
// a trigger function). A unit that does not compile is kept INVALID with its errors at the
// line and position of its Oracle source, also for the tables, columns and routines its SQL
// names (checked once it is created). ALTER ... COMPILE translates the kept source again;
// ALTER VIEW ... COMPILE compiles the INVALID units a view uses.
#include "platform/ora/pg/PlsqlParts.h"
#include "platform/ora/pg/ConditionalCompilation.h"
#include "platform/ora/pg/OracleRules.h"

#include "platform/ora/OracleError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

struct Unit {
    QString type;  // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER
    QString owner; // as written; empty for the session's user
    QString name;
    int typeToken = -1; // the word PROCEDURE, PACKAGE, ...
    int nameEnd = -1;   // first token after the name
};

QString ownerSql(const QString &owner)
{
    return owner.isEmpty() ? QStringLiteral("session_user::text") : sqlLiteral(owner);
}

QString schemaPrefix(const QString &owner)
{
    return owner.isEmpty() ? QString() : u'"' + owner.toLower() + QStringLiteral("\".");
}

} // namespace

namespace {

// Oracle's scalar types and PostgreSQL's names of them.
const QHash<QString, QString> &scalarTypes()
{
    static const QHash<QString, QString> types{
        {QStringLiteral("VARCHAR2"), QStringLiteral("text")},    {QStringLiteral("VARCHAR"), QStringLiteral("text")},
        {QStringLiteral("NVARCHAR2"), QStringLiteral("text")},   {QStringLiteral("CHAR"), QStringLiteral("text")},
        {QStringLiteral("NCHAR"), QStringLiteral("text")},       {QStringLiteral("STRING"), QStringLiteral("text")},
        {QStringLiteral("LONG"), QStringLiteral("text")},        {QStringLiteral("CLOB"), QStringLiteral("text")},
        {QStringLiteral("NCLOB"), QStringLiteral("text")},       {QStringLiteral("NUMBER"), QStringLiteral("numeric")},
        {QStringLiteral("FLOAT"), QStringLiteral("numeric")},    {QStringLiteral("DECIMAL"), QStringLiteral("numeric")},
        {QStringLiteral("REAL"), QStringLiteral("numeric")},     {QStringLiteral("INTEGER"), QStringLiteral("integer")},
        {QStringLiteral("INT"), QStringLiteral("integer")},      {QStringLiteral("SMALLINT"), QStringLiteral("integer")},
        {QStringLiteral("PLS_INTEGER"), QStringLiteral("integer")}, {QStringLiteral("BINARY_INTEGER"), QStringLiteral("integer")},
        {QStringLiteral("NATURAL"), QStringLiteral("integer")},  {QStringLiteral("POSITIVE"), QStringLiteral("integer")},
        {QStringLiteral("BOOLEAN"), QStringLiteral("boolean")},  {QStringLiteral("DATE"), QStringLiteral("oracle.date")},
        {QStringLiteral("TIMESTAMP"), QStringLiteral("timestamp")}, {QStringLiteral("BLOB"), QStringLiteral("bytea")},
        {QStringLiteral("TIMESTAMP WITH TIME ZONE"), QStringLiteral("timestamptz")},
        {QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE"), QStringLiteral("timestamptz")},
        {QStringLiteral("INTERVAL DAY TO SECOND"), QStringLiteral("interval")},
        {QStringLiteral("INTERVAL YEAR TO MONTH"), QStringLiteral("interval")},
        {QStringLiteral("RAW"), QStringLiteral("bytea")},        {QStringLiteral("LONG RAW"), QStringLiteral("bytea")},
        {QStringLiteral("SYS_REFCURSOR"), QStringLiteral("refcursor")}};
    return types;
}

// The type without its sizes: TIMESTAMP(6) WITH TIME ZONE is TIMESTAMP WITH TIME ZONE.
QString baseType(const QString &oracle)
{
    static const QRegularExpression sizes(QStringLiteral("\\([^()]*\\)"));
    return QString(oracle).replace(sizes, QStringLiteral(" ")).simplified().toUpper();
}

} // namespace

QChar argumentTypeLetter(const QString &pgType)
{
    static const QHash<QString, QChar> letters{{QStringLiteral("text"), u't'},
                                               {QStringLiteral("numeric"), u'n'},
                                               {QStringLiteral("integer"), u'i'},
                                               {QStringLiteral("oracle.date"), u'd'}};
    return letters.value(pgType, u'-');
}

bool isScalarType(const QString &oracle)
{
    return scalarTypes().contains(baseType(oracle));
}

QString pgType(const QString &oracle)
{
    const QString t = oracle.simplified().toUpper();
    if (t.endsWith(QStringLiteral("%ROWTYPE"))) // a table's row: the table's composite type
        return oracle.simplified().chopped(8).toLower();
    if (t.contains(u'%'))
        return oracle.simplified().toLower();
    return scalarTypes().value(baseType(oracle), oracle.simplified().toLower());
}

namespace {

// The parts of an Oracle type with a size: its name, its size, CHAR or BYTE, and its scale.
struct TypeSize {
    QString base, size, unit, scale;
};

bool readTypeSize(const QString &oracle, TypeSize &t)
{
    static const QRegularExpression sized(
        QStringLiteral("^(N?VARCHAR2?|N?CHAR|NUMBER|DECIMAL)\\s*\\(\\s*(\\d+)\\s*(?:(CHAR|BYTE)|,\\s*(-?\\d+))?\\s*\\)$"));
    const QRegularExpressionMatch m = sized.match(oracle.simplified().toUpper());
    if (!m.hasMatch())
        return false;
    t = {m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    const bool number = t.base == u"NUMBER"_s || t.base == u"DECIMAL"_s;
    return number ? t.unit.isEmpty() : t.scale.isEmpty();
}

} // namespace

QString sizedType(const QString &oracle)
{
    TypeSize t;
    if (!readTypeSize(oracle, t) || t.base.contains(u"VARCHAR"_s))
        return QString();
    if (t.base.endsWith(u"CHAR"_s))
        return QStringLiteral("character(%1)").arg(t.size);
    return QStringLiteral("numeric(%1)").arg(t.scale.isEmpty() ? t.size : t.size + u',' + t.scale);
}

QString textSize(const QString &oracle)
{
    TypeSize t;
    if (!readTypeSize(oracle, t) || !t.base.contains(u"VARCHAR"_s))
        return QString();
    const bool bytes = !t.base.startsWith(u'N') && t.unit != u"CHAR"_s;
    return QStringLiteral(", %1, %2").arg(t.size, bytes ? u"true"_s : u"false"_s);
}

QString fittedTextBefore()
{
    return QStringLiteral("oracompat.fit_text(CAST((");
}

QString fittedTextAfter(const QString &size)
{
    return QStringLiteral(") AS text)") + size + u')';
}

QString userExceptionState(const QString &name)
{
    // FNV-1a of the name, as three base-36 digits after the class
    quint32 hash = 2166136261u;
    for (const QChar c : name.toUpper())
        hash = (hash ^ c.unicode()) * 16777619u;
    QString state = QStringLiteral("UE");
    for (int i = 0; i < 3; ++i, hash /= 36)
        state += QChar::fromLatin1("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[hash % 36]);
    return state;
}

std::vector<Parameter> parameterList(const Src &s, int a, int b, const QHash<QString, QString> &types,
                                     const QHash<QString, QString> &values)
{
    std::vector<Parameter> out;
    int start = a, depth = 0;
    for (int k = a; k <= b + 1; ++k) {
        if (k <= b && s.sym(k, u'('))
            ++depth;
        else if (k <= b && s.sym(k, u')'))
            --depth;
        if (k <= b && !(depth == 0 && s.sym(k, u',')))
            continue;
        // one parameter: start..k-1
        int j = start;
        const QString name = plainText(s.in, j, j);
        ++j;
        bool in = false, outMode = false;
        for (; j < k; ++j) {
            if (s.w(j) == u"IN"_s)
                in = true;
            else if (s.w(j) == u"OUT"_s)
                outMode = true;
            else if (s.w(j) != u"NOCOPY"_s)
                break;
        }
        int typeEnd = j;
        while (typeEnd < k && s.w(typeEnd) != u"DEFAULT"_s && !isSymbol(s.in, typeEnd, u':') && tokenText(s.in, typeEnd) != u":="_s)
            ++typeEnd;
        const QString type = plainText(s.in, j, typeEnd - 1);
        Parameter param{name, !outMode || in, outMode, QString(), types.value(type.trimmed().toUpper(), pgType(type))};
        QString &p = param.text;
        p = (outMode ? (in ? QStringLiteral("INOUT ") : QStringLiteral("OUT ")) : QString()) + name + u' ' + param.type;
        if (typeEnd < k) {
            QString def = values.isEmpty() ? plainText(s.in, typeEnd + 1, k - 1).trimmed() : QString();
            for (int v = typeEnd + 1; !values.isEmpty() && v < k; ++v) {
                const QString dotted = isName(s.in, v) && s.sym(v + 1, u'.') && isName(s.in, v + 2) && !s.sym(v - 1, u'.')
                                           ? values.value(s.w(v) + u'.' + s.w(v + 2)) // pkg.name of the package itself
                                           : QString();
                def += (def.isEmpty() ? QString() : QStringLiteral(" "))
                       + (!dotted.isEmpty() ? dotted
                          : isName(s.in, v) && !s.sym(v - 1, u'.') && !s.sym(v + 1, u'.') ? values.value(s.w(v), s.text(v, v))
                                                                                          : s.text(v, v));
                if (!dotted.isEmpty())
                    v += 2;
            }
            if (def.compare(QStringLiteral("sysdate"), Qt::CaseInsensitive) == 0)
                def = QStringLiteral("date_trunc('second', localtimestamp)::oracle.date");
            p += QStringLiteral(" DEFAULT ") + def;
            param.defaulted = true;
        }
        out.push_back(std::move(param));
        start = k + 1;
    }
    return out;
}

namespace {

// The table and column of a type that is a column's %TYPE ([owner.]table.column%TYPE); false
// for another type, a variable's %TYPE among them.
bool columnOfType(const QString &type, QString &table, QString &column)
{
    if (!type.endsWith(u"%type"_s, Qt::CaseInsensitive))
        return false;
    const QString written = type.chopped(5);
    const qsizetype dot = written.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    table = written.left(dot);
    column = written.mid(dot + 1);
    return true;
}

} // namespace

void addColumnTypes(QHash<QString, QString> &types, const Src &s, const Routine &r, Catalog &catalog)
{
    for (const Parameter &p : r.params >= 0 ? parameterList(s, r.params, r.paramsEnd) : std::vector<Parameter>()) {
        QString table, column;
        if (types.contains(p.type.toUpper()) || !columnOfType(p.type, table, column))
            continue;
        const QString type = catalog.lookup(QStringLiteral("select format_type(atttypid, atttypmod) from pg_attribute "
                                                           "where attrelid = to_regclass($1) and attname = $2 and attnum > 0 "
                                                           "and not attisdropped"),
                                            {table, column});
        if (!type.isEmpty())
            types.insert(p.type.toUpper(), type);
    }
}

namespace {

// A NULL of the parameter's type (a column's %TYPE, when the catalogue did not know it, read as
// the field of a NULL row of its table).
QString nullOfType(const QString &type)
{
    QString table, column;
    return columnOfType(type, table, column) ? u"(NULL::"_s + table + u")."_s + column : u"NULL::"_s + type;
}

// The default value of a parameter without one after parameters with one: the server needs a
// default there, and this one answers the call that leaves the argument out as Oracle does.
QString missingArgument(const Parameter &p, const QString &routine, bool outOnly)
{
    return QStringLiteral(" DEFAULT oracompat.%1(%2, %3)")
        .arg(outOnly ? u"missing_out_argument"_s : u"missing_argument"_s, nullOfType(p.type), sqlLiteral(routine));
}

} // namespace

QStringList parameterTexts(const std::vector<Parameter> &params, const QString &routine, QStringList *outAfterDefaults)
{
    QStringList out;
    bool defaulted = false;
    for (const Parameter &p : params) {
        const bool required = defaulted && !p.defaulted;
        defaulted = defaulted || p.defaulted;
        if (!required || (p.out && !p.in && !outAfterDefaults)) { // (a function's OUT parameter takes no argument)
            out << p.text;
        } else if (p.out && !p.in) {
            out << u"INOUT"_s + p.text.mid(3) + missingArgument(p, routine, true);
            *outAfterDefaults << p.name;
        } else {
            out << p.text + missingArgument(p, routine, false);
        }
    }
    return out;
}

QString parameters(const Src &s, int a, int b, const QString &routine, const QHash<QString, QString> &types,
                   const QHash<QString, QString> &values, QStringList *outAfterDefaults)
{
    return parameterTexts(parameterList(s, a, b, types, values), routine, outAfterDefaults).join(QStringLiteral(", "));
}

// The END that closes the block opened at or after token k (BEGIN ... END, CASE ... END
// inside it; routines declared before its BEGIN are passed over); the index of that END, or -1.
static int blockEnd(const Src &s, int k)
{
    int depth = 0;
    bool begun = false;
    for (; k < s.n; ++k) {
        const QString &w = s.w(k);
        if (!begun && depth == 0 && (w == u"PROCEDURE"_s || w == u"FUNCTION"_s) && isName(s.in, k + 1)) {
            Routine r;
            if (!readRoutine(s, k, r) && r.is >= 0)
                return -1; // a routine inside that does not end: neither does the block
            if (r.semi > k) {
                k = r.semi;
                continue;
            }
        }
        if (w == u"BEGIN"_s || w == u"CASE"_s) {
            ++depth;
            begun = true;
        } else if (w == u"END"_s) {
            const QString &next = s.w(k + 1);
            if (next == u"IF"_s || next == u"LOOP"_s)
                continue;
            if (next == u"CASE"_s)
                ++k; // END CASE closes the CASE statement; its CASE opens nothing
            if (--depth == 0 && begun)
                return k;
        }
    }
    return -1;
}

bool readRoutine(const Src &s, int k, Routine &r)
{
    r.function = s.w(k) == u"FUNCTION"_s;
    r.name = oracleName(s.in, k + 1);
    int j = k + 2;
    if (s.sym(j, u'(')) {
        int depth = 0, close = j;
        for (; close < s.n; ++close) {
            if (s.sym(close, u'('))
                ++depth;
            else if (s.sym(close, u')') && --depth == 0)
                break;
        }
        r.params = j + 1;
        r.paramsEnd = close - 1;
        j = close + 1;
    }
    if (s.w(j) == u"RETURN"_s) {
        int t = j + 1;
        while (t < s.n && s.w(t) != u"IS"_s && s.w(t) != u"AS"_s && !s.sym(t, u';') && s.w(t) != u"DETERMINISTIC"_s
               && s.w(t) != u"PIPELINED"_s && s.w(t) != u"PARALLEL_ENABLE"_s && s.w(t) != u"RESULT_CACHE"_s)
            ++t;
        r.returns = pgType(plainText(s.in, j + 1, t - 1));
        j = t;
    }
    for (; j < s.n && s.w(j) != u"IS"_s && s.w(j) != u"AS"_s && !s.sym(j, u';'); ++j)
        r.pipelined = r.pipelined || s.w(j) == u"PIPELINED"_s;
    if (j >= s.n || s.sym(j, u';')) {
        r.semi = j;
        return false;
    }
    r.is = j;
    r.end = blockEnd(s, j + 1);
    if (r.end < 0)
        return false;
    r.semi = s.sym(r.end + 1, u';') ? r.end + 1 : (s.sym(r.end + 2, u';') ? r.end + 2 : r.end);
    return true;
}

bool hasOutParameters(const Src &s, const Routine &r)
{
    if (!r.function || r.params < 0)
        return false;
    const std::vector<Parameter> params = parameterList(s, r.params, r.paramsEnd);
    return std::any_of(params.begin(), params.end(), [](const Parameter &p) { return p.out; });
}

Catalog::Parameters parametersOf(const Src &s, const Routine &r)
{
    Catalog::Parameters p;
    for (const Parameter &param : r.params >= 0 ? parameterList(s, r.params, r.paramsEnd) : std::vector<Parameter>()) {
        p.modes += param.out ? (param.in ? u'b' : u'o') : u'i';
        p.names << param.name.toLower();
    }
    return p;
}

namespace {

// Catalogue of the rules while a unit is compiled: the package of the unit is known with the
// kinds of its members, before the server has them.
class UnitCatalog : public Catalog {
public:
    UnitCatalog(Catalog &base, const QString &schema, const QString &package, const QHash<QString, char> &members)
        : base_(base), schema_(schema), package_(package), members_(members)
    {
    }
    bool isSchema(const QString &schema) override { return base_.isSchema(schema); }
    bool isPackage(const QString &schema, const QString &package) override
    {
        if (!package_.isEmpty() && package == package_ && (schema.isEmpty() || schema == schema_))
            return true;
        return base_.isPackage(schema, package);
    }
    char routineKind(const QString &schema, const QString &name) override
    {
        auto it = members_.constFind(name);
        if (it != members_.constEnd() && (schema.isEmpty() || schema == schema_))
            return *it;
        return base_.routineKind(schema, name);
    }
    QString lookup(const QString &sql, const QStringList &args) override { return base_.lookup(sql, args); }
    bool insidePackage(const QString &schema, const QString &package) override
    {
        return (!package_.isEmpty() && package == package_ && (schema.isEmpty() || schema_.isEmpty() || schema == schema_))
               || base_.insidePackage(schema, package);
    }
    Parameters routineParameters(const QString &schema, const QString &name) override
    {
        auto it = parameters_.constFind(name);
        if (it != parameters_.constEnd() && (schema.isEmpty() || schema == schema_))
            return *it;
        return base_.routineParameters(schema, name);
    }
    std::vector<Overload> routineOverloads(const QString &schema, const QString &name) override
    {
        auto it = overloads_.constFind(name);
        if (it != overloads_.constEnd() && (schema.isEmpty() || schema == schema_))
            return *it;
        return base_.routineOverloads(schema, name);
    }
    QString resultType(const QString &schema, const QString &name) override
    {
        auto it = types_.constFind(name);
        if (it != types_.constEnd() && (schema.isEmpty() || schema == schema_))
            return *it;
        return base_.resultType(schema, name);
    }
    // The package's members and variables as the body declares them, before the server has them.
    void knowMembers(const Src &s, const std::vector<Routine> &members, const std::vector<PackageVariable> &vars)
    {
        for (const Routine &r : members) {
            const QString key = package_ + u'$' + r.name.toLower();
            const Parameters p = parametersOf(s, r);
            parameters_[key] = p;
            Overload &o = overloads_[key].emplace_back();
            o.schema = schema_;
            o.function = r.function;
            // as the server will hold it: every parameter from the first with a default value on
            // has one (see parameterTexts())
            for (const Parameter &param : r.params >= 0 ? parameterList(s, r.params, r.paramsEnd) : std::vector<Parameter>()) {
                o.types += argumentTypeLetter(param.type);
                o.defaults = param.defaulted || o.defaults > 0 ? o.defaults + 1 : 0;
            }
            o.modes = p.modes;
            o.names = p.names;
        }
        for (const PackageVariable &v : vars)
            types_.insert(package_ + u'$' + v.name.toLower(), v.type);
    }

private:
    Catalog &base_;
    QString schema_, package_;
    QHash<QString, char> members_;
    QHash<QString, Parameters> parameters_;
    QHash<QString, std::vector<Overload>> overloads_;
    QHash<QString, QString> types_;
};

// The declarations of a package body outside its members: first and last token of each.
using Declarations = std::vector<std::pair<int, int>>;

// Makes the text up to end (a member's IS / AS) a DECLARE of the package's declarations: those
// before the member stay where the caller wrote them, so that what is found in them is shown
// there; those after it follow.
void declarePackageItems(TextEdit &edit, const Src &s, const Declarations &decls, int end, const QString &headerTypes)
{
    QString before = QStringLiteral("DECLARE ") + headerTypes;
    QString after;
    int kept = 0;
    for (const auto &[first, last] : decls) {
        if (s.end(last) > end) {
            after += s.text(first, last) + u' ';
            continue;
        }
        edit.replace(kept, s.pos(first) - kept, before);
        before = QStringLiteral(" ");
        kept = s.end(last);
    }
    edit.replace(kept, end - kept, before + after);
}

// The declarations without the variables whose values the session keeps.
Declarations keptVariablesApart(const Declarations &decls, const std::vector<PackageVariable> &vars)
{
    Declarations rest;
    for (const auto &[first, last] : decls) {
        int from = first;
        for (const PackageVariable &v : vars) {
            if (v.first < first || v.semi > last)
                continue;
            if (v.first > from)
                rest.emplace_back(from, v.first - 1);
            from = v.semi + 1;
        }
        if (from <= last)
            rest.emplace_back(from, last);
    }
    return rest;
}

// The records and collections a member of a package body names without declaring them: the
// package's variables of a record or collection type it declares that the member does not hide
// (which then stay out of its siblings), and the member's parameters of a collection or record
// type of the package.
// The parameters' types, those the package names with its own name (PKG.T_TYPE) as its body
// names them.
std::vector<std::pair<QString, QString>> ownTypeNames(std::vector<std::pair<QString, QString>> parameters,
                                                      const QString &package)
{
    const QString own = package.toUpper() + u'.';
    for (auto &[name, type] : parameters)
        if (type.startsWith(own))
            type = type.mid(own.size());
    return parameters;
}

void addMemberCollections(LocalScopeCatalog &scope, QStringList &siblings, const std::vector<PackageVariable> &vars,
                          const QString &package, const std::vector<std::pair<QString, QString>> &parameters,
                          const QStringList &collectionTypes, const QStringList &recordTypes = {})
{
    for (const PackageVariable &v : vars) {
        if (v.declaredType.isEmpty() || !siblings.contains(v.name.toUpper()))
            continue;
        siblings.removeAll(v.name.toUpper());
        scope.addCollection(v.name, {v.declaredType, packageReference(package) + u'.' + v.name, v.record});
    }
    for (const auto &[name, type] : parameters)
        if (collectionTypes.contains(type) || !isScalarType(type)) // a package's type, or a SQL collection type
            scope.addCollection(name, {type, name, recordTypes.contains(type)});
}

// What a package header declares that its body needs: its type declarations, and its
// variables of a record or collection type it declares.
struct HeaderDeclarations {
    QString types;
    QStringList collectionTypes, recordTypes, cursorTypes;
    QStringList sqlTypes; // the SQL collection types of its variables
    QHash<QString, QString> subtypes; // as declaredSubtypes()
    QHash<QString, QString> elements; // as collectionElementTypes()
    std::vector<PackageVariable> vars;
};

// The text of the declarations of cursors in tokens a..b, each with its ";": of those named
// (upper-case), or of all when none is named.
QString cursorDeclarations(const Src &s, int a, int b, const QStringList &names = {})
{
    QString text;
    for (const auto &[first, semi] : declarationsIn(s, a, b))
        if (s.w(first) == u"CURSOR"_s && isName(s.in, first + 1)
            && (names.isEmpty() || names.contains(oracleName(s.in, first + 1))))
            text += s.text(first, semi) + u' ';
    return text;
}

// The declarations of the header in tokens a..b (between its IS and END); its cursors come
// with its types into each routine of the body, which opens, fetches and closes them.
HeaderDeclarations headerDeclarations(const Src &s, int a, int b, Catalog &catalog)
{
    HeaderDeclarations h;
    h.types = typeDeclarations(s, a, b) + cursorDeclarations(s, a, b);
    h.collectionTypes = declaredTypeNames(s, a, b, false);
    h.recordTypes = declaredTypeNames(s, a, b, true);
    h.sqlTypes = sqlCollectionTypeNames(s, a, b, catalog);
    h.collectionTypes << h.sqlTypes;
    h.cursorTypes = refCursorTypeNames(s, a, b);
    h.subtypes = declaredSubtypes(s, a, b);
    h.elements = collectionElementTypes(s, a, b);
    h.vars = packageVariables(s, a, b, h.collectionTypes, h.recordTypes, h.subtypes);
    keepAsSqlTypes(h.vars, h.sqlTypes, catalog);
    return h;
}

// The declarations of a package header from token `from` on: first, the token after its IS / AS,
// and end, its closing END.
void headerRange(const Src &s, int from, int &first, int &end)
{
    int is = from;
    while (is < s.n && s.w(is) != u"IS"_s && s.w(is) != u"AS"_s)
        ++is;
    end = s.n - 1;
    while (end > is && s.w(end) != u"END"_s)
        --end;
    first = is + 1;
}

// The kept source of the package's header (owner as written, empty for the session's user).
QString headerSource(const QString &owner, const QString &package, Catalog &catalog)
{
    return catalog.lookup(QStringLiteral("select source from oracompat.plsql_units where owner = coalesce(nullif($1, ''), "
                                         "session_user::text) and name = $2 and type = 'PACKAGE'"),
                          {owner, package});
}

// The header's declarations as its kept source has them, for the body of the package.
HeaderDeclarations headerOf(const QString &owner, const QString &package, Catalog &catalog)
{
    const QString source = headerSource(owner, package, catalog);
    const TokenizedText tokens(source);
    const RuleInput in = tokens.input();
    const Src header(in);
    if (header.n == 0)
        return {};
    int first = 0, end = 0;
    headerRange(header, 0, first, end);
    HeaderDeclarations h = headerDeclarations(header, first, end - 1, catalog);
    std::erase_if(h.vars, [](const PackageVariable &v) { return v.declaredType.isEmpty(); });
    return h;
}

// The parameters of the routines declared once in tokens a..b, as PackageHeaderNames has them;
// types: the upper-case names of the header's record and collection types.
QHash<QString, std::vector<std::pair<QString, QString>>> memberParameters(const Src &s, int a, int b,
                                                                          const QStringList &types)
{
    QHash<QString, QString> ownTypes; // as parameterList() names them: the type itself
    for (const QString &type : types)
        ownTypes.insert(type, type);
    QHash<QString, std::vector<std::pair<QString, QString>>> members;
    QStringList overloaded;
    for (int k = a; k <= b; ++k) {
        Routine r;
        if ((s.w(k) != u"PROCEDURE"_s && s.w(k) != u"FUNCTION"_s) || !isName(s.in, k + 1) || readRoutine(s, k, r))
            continue;
        if (members.contains(r.name))
            overloaded << r.name;
        std::vector<std::pair<QString, QString>> &params = members[r.name];
        params.clear();
        for (const Parameter &p : r.params < 0 ? std::vector<Parameter>() : parameterList(s, r.params, r.paramsEnd, ownTypes))
            params.emplace_back(p.name.toUpper(), types.contains(p.type) ? p.type : QString());
        k = std::max(k, r.semi);
    }
    for (const QString &name : std::as_const(overloaded))
        members.remove(name);
    return members;
}

// The declarations of the cursors in tokens a..b whose row is the element of a collection
// type declared there (TABLE OF c%ROWTYPE): the package's variables of that type need them.
QString rowTypeCursors(const Src &s, int a, int b)
{
    QStringList rows;
    for (int k = a; k + 3 <= b; ++k)
        if (s.w(k) == u"OF"_s && isName(s.in, k + 1) && s.sym(k + 2, u'%') && s.w(k + 3) == u"ROWTYPE"_s)
            rows << oracleName(s.in, k + 1);
    return rows.isEmpty() ? QString() : cursorDeclarations(s, a, b, rows);
}

// The functions declared or defined in tokens a..b (not those inside their bodies) that
// return one of the collection types: upper-case name -> the type's.
void addFunctionResults(const Src &s, int a, int b, const QStringList &collectionTypes, QHash<QString, QString> &results)
{
    for (int k = a; k <= b && k < s.n; ++k) {
        if ((s.w(k) != u"FUNCTION"_s && s.w(k) != u"PROCEDURE"_s) || !isName(s.in, k + 1))
            continue;
        Routine r;
        readRoutine(s, k, r);
        if (r.function && collectionTypes.contains(r.returns.toUpper()))
            results.insert(r.name, r.returns.toUpper());
        k = std::max(k, r.semi);
    }
}

} // namespace

PackageHeaderNames packageHeaderNames(Catalog &catalog, const QString &schema, const QString &package)
{
    const QString source = headerSource(schema.toUpper(), package.toUpper(), catalog);
    const TokenizedText tokens(source);
    const RuleInput in = tokens.input();
    const Src header(in);
    PackageHeaderNames names;
    if (header.n == 0)
        return names;
    int first = 0, end = 0;
    headerRange(header, 0, first, end);
    const HeaderDeclarations declarations = headerDeclarations(header, first, end - 1, catalog);
    names.types = declarations.types;
    std::copy_if(declarations.vars.begin(), declarations.vars.end(), std::back_inserter(names.vars),
                 [](const PackageVariable &v) { return !v.declaredType.isEmpty(); });
    names.exceptions = declaredExceptions(header, first, end - 1);
    names.constants = declaredConstants(header, first, end - 1);
    names.memberParameters = memberParameters(header, first, end - 1,
                                              declarations.collectionTypes + declarations.recordTypes);
    addFunctionResults(header, first, end - 1, declarations.collectionTypes, names.functionResults);
    return names;
}

namespace {

// Refuses with ORA-03001 a routine declared in a trigger's body (r) that names the trigger's
// row (:NEW, :OLD or their REFERENCING names), which the stand-in does not give it.
void refuseRowInDeclaredRoutines(const Src &s, const Routine &r, const QHash<QString, QString> &rowNames)
{
    for (int k = r.is; k < r.end; ++k) {
        Routine declared;
        if ((s.w(k) != u"PROCEDURE"_s && s.w(k) != u"FUNCTION"_s) || !readRoutine(s, k, declared))
            continue;
        for (int j = k; j < declared.semi; ++j) {
            const SqlToken &t = s.in.tokens[size_t(s.in.significant[size_t(j)])];
            const QString b = t.kind == SqlToken::Bind ? bindName(t.text(s.in.sql)) : QString();
            if (b == u"NEW"_s || b == u"OLD"_s || rowNames.contains(b))
                unimplementedAt(s.in, j);
        }
        k = declared.semi;
    }
}

// Whether the routine hands back its error to a caller that handles it, keeping the work it did
// before the error (an autonomous one's work is its own transaction's; a pipelined function's
// rows are called for by a query, whose work goes with its error).
bool handsBackErrors(const Src &s, const Routine &r)
{
    return !r.pipelined && autonomousPragma(s, r) < 0;
}

// The RETURN statements of the routine's own body (not those of routines declared in it): the
// token of each RETURN and of the ";" that ends it.
QSet<int> ownReturnStatements(const Src &s, const Routine &r)
{
    QSet<int> tokens;
    static const QStringList before{u"BEGIN"_s, u"THEN"_s, u"ELSE"_s, u"LOOP"_s};
    for (int k = r.is + 1; k < r.end; ++k) {
        Routine inner;
        if ((s.w(k) == u"PROCEDURE"_s || s.w(k) == u"FUNCTION"_s) && isName(s.in, k + 1)) {
            readRoutine(s, k, inner);
            k = std::max(k, inner.semi);
            continue;
        }
        if (s.w(k) != u"RETURN"_s || !(s.sym(k - 1, u';') || s.sym(k - 1, u'>') || before.contains(s.w(k - 1))))
            continue;
        int semi = k + 1;
        for (int depth = 0; semi < r.end && !(depth == 0 && s.sym(semi, u';')); ++semi)
            depth += s.sym(semi, u'(') ? 1 : (s.sym(semi, u')') ? -1 : 0);
        tokens << k << semi;
        k = semi;
    }
    return tokens;
}

// The SQL statements and queries of tokens a..b: from their first word to their ";", or to the
// ")" of a query in parentheses (FOR r IN (SELECT ...)).
std::vector<std::pair<int, int>> sqlStatements(const Src &s, int a, int b)
{
    static const QSet<QString> starts{u"SELECT"_s, u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s, u"MERGE"_s, u"WITH"_s};
    std::vector<std::pair<int, int>> found;
    for (int k = a; k < b; ++k) {
        if (!starts.contains(s.w(k)) || isSymbol(s.in, k - 1, u'.'))
            continue;
        int end = isSymbol(s.in, k - 1, u'(') ? closingParen(s.in, k - 1) : -1;
        if (end < 0) {
            end = k;
            while (end < b && !s.sym(end, u';'))
                ++end;
        }
        found.emplace_back(k, end);
        k = end;
    }
    return found;
}

// The words of a SQL statement (tokens a..b-1) that name the tables it reads or writes: those
// after FROM, JOIN, UPDATE, INTO and USING and after a comma of a FROM list, as owner.name.
QStringList statementTables(const Src &s, int a, int b)
{
    static const QSet<QString> before{u"FROM"_s, u"JOIN"_s, u"UPDATE"_s, u"INTO"_s, u"USING"_s};
    QStringList tables;
    bool fromList = false;
    for (int k = a; k < b; ++k) {
        if (isName(s.in, k) && !s.sym(k + 1, u'(') && (before.contains(s.w(k - 1)) || (fromList && s.sym(k - 1, u',')))) {
            QString owner, name;
            if (objectName(s.in, k, owner, name) > 0)
                tables << (owner.isEmpty() ? name : owner + u'.' + name).toLower();
        }
        if (s.w(k) == u"FROM"_s)
            fromList = true;
        else if (s.w(k) == u"WHERE"_s || s.w(k) == u"GROUP"_s || s.w(k) == u"ORDER"_s || s.sym(k, u'(') || s.sym(k, u')'))
            fromList = false;
    }
    return tables;
}

// The tokens INTO names as targets in a SQL statement (tokens a..b-1): SELECT ... INTO x, y
// FROM and RETURNING ... INTO x, y.
QSet<int> intoTargets(const Src &s, int a, int b)
{
    QSet<int> targets;
    bool returning = false;
    for (int k = a; k < b; ++k) {
        returning = returning || s.w(k) == u"RETURNING"_s || s.w(k) == u"RETURN"_s;
        if (s.w(k) != u"INTO"_s || (s.w(a) != u"SELECT"_s && s.w(a) != u"WITH"_s && !returning))
            continue;
        for (++k; k < b && s.w(k) != u"FROM"_s; ++k)
            targets.insert(k);
    }
    return targets;
}

// The tokens of the routine's SQL (tokens a..b) that name, unqualified, a column of a table the
// statement names and a member of the package besides: in SQL the column wins, as in Oracle.
QSet<int> columnsNamedLikeMembers(const Src &s, int a, int b, const QStringList &siblings, Catalog &catalog)
{
    QSet<int> columns;
    for (const auto &[first, end] : sqlStatements(s, a, b)) {
        const QSet<int> targets = intoTargets(s, first, end);
        QStringList tables;
        for (int k = first; k < end; ++k) {
            if (!isName(s.in, k) || !siblings.contains(s.w(k)) || isSymbol(s.in, k - 1, u'.') || isSymbol(s.in, k + 1, u'.')
                || s.sym(k + 1, u'(') || targets.contains(k))
                continue;
            if (tables.isEmpty())
                tables = statementTables(s, first, end);
            if (catalog.lookup(QStringLiteral("select 'Y' from pg_attribute where attrelid = any (select to_regclass(t) from "
                                              "unnest(string_to_array($1, E'\\n')) t) and attname = $2 and attnum > 0 "
                                              "and not attisdropped limit 1"),
                               {tables.join(u'\n'), s.w(k).toLower()})
                == u"Y"_s)
                columns.insert(k);
        }
    }
    return columns;
}

// Translates the PL/SQL block made of the routine's declarations and body. siblings: members
// of its package called without the package's name; trigger: :new, :old and INSERTING etc.;
// recordResult: a function whose record comes back as jsonb.
Translation routineBody(const Src &s, const Routine &r, const Declarations &packageDecls, const QString &package,
                        const QStringList &siblings, bool trigger, Catalog &catalog,
                        const QHash<QString, QString> &rowNames = {}, const QString &headerTypes = QString(),
                        bool recordResult = false, const QStringList &ownTypes = {})
{
    TextEdit edit(s.in.sql);
    const int from = r.is; // IS / AS, or for a trigger the first token of DECLARE / BEGIN
    if (trigger)
        edit.replace(0, s.pos(from), QString());
    else
        declarePackageItems(edit, s, packageDecls, s.end(from), headerTypes);
    const QString packageRef = packageReference(package);
    const int pragma = autonomousPragma(s, r);
    const QString rowType = r.pipelined ? pipedRowType(r.returns, catalog) : QString();
    int pipeClose = -1; // the ")" of the PIPE ROW being read
    const QSet<int> resultReturns = hasOutParameters(s, r) ? ownReturnStatements(s, r) : QSet<int>();
    const QSet<int> recordReturns = recordResult ? ownReturnStatements(s, r) : QSet<int>();
    const QSet<int> columns = package.isEmpty() ? QSet<int>() : columnsNamedLikeMembers(s, from, r.end, siblings, catalog);
    for (int k = from + (trigger ? 0 : 1); k < r.end; ++k) {
        const SqlToken &t = s.in.tokens[size_t(s.in.significant[size_t(k)])];
        // RETURN record; gives the record as jsonb
        const QString asJsonb = !recordReturns.contains(k) ? QString()
                                : s.sym(k, u';')           ? QStringLiteral("))")
                                                           : QStringLiteral(" to_jsonb((");
        if (resultReturns.contains(k)) { // RETURN value; sets the result that comes back beside the OUT values
            edit.replace(t.pos, t.len, s.sym(k, u';') ? asJsonb + QStringLiteral("; RETURN;")
                                                      : u'"' + outFunctionResult.toString() + QStringLiteral("\" :=") + asJsonb);
        } else if (!asJsonb.isEmpty()) {
            edit.insert(s.sym(k, u';') ? t.pos : t.pos + t.len, asJsonb);
        } else if (k == pipeClose) { // the row joins the function's result
            edit.replace(t.pos, t.len, rowType.isEmpty() ? QStringLiteral(")))") : QStringLiteral(") AS %1)))").arg(rowType));
        } else if (r.pipelined && s.w(k) == u"PIPE"_s && s.w(k + 1) == u"ROW"_s && s.sym(k + 2, u'(')
                   && closingParen(s.in, k + 2) > 0) {
            pipeClose = closingParen(s.in, k + 2);
            edit.replace(t.pos, s.end(k + 2) - t.pos,
                         QStringLiteral("\"tavr$pipe\" := oracompat.coll_append(\"tavr$pipe\", to_jsonb(")
                             + (rowType.isEmpty() ? QStringLiteral("(") : QStringLiteral("CAST((")));
            k += 2;
        } else if (r.pipelined && s.w(k) == u"RETURN"_s && s.sym(k + 1, u';')) {
            edit.insert(s.end(k), QStringLiteral(" \"tavr$pipe\""));
        } else if (k == pragma) { // the routine that runs the work in a transaction of its own says it
            edit.replace(t.pos, s.end(k + 2) - t.pos, QString());
            k += 2;
        } else if (trigger && t.kind == SqlToken::Bind) {
            const QString b = bindName(t.text(s.in.sql));
            if (rowNames.contains(b))
                edit.replace(t.pos, t.len, rowNames.value(b));
            else if (b == u"NEW"_s || b == u"OLD"_s)
                edit.replace(t.pos, t.len, b.toLower());
        } else if (trigger && (s.w(k) == u"INSERTING"_s || s.w(k) == u"UPDATING"_s || s.w(k) == u"DELETING"_s)) {
            edit.replace(t.pos, t.len, QStringLiteral("(TG_OP = '%1')").arg(s.w(k).chopped(3)));
        } else if (t.kind == SqlToken::Word && !isSymbol(s.in, k - 1, u'.') && isSymbol(s.in, k + 1, u'.')
                   && s.w(k) == package.toUpper() && ownTypes.contains(s.w(k + 2))) {
            edit.replace(t.pos, s.end(k + 1) - t.pos, QString()); // the package's type, as its body names it
            ++k;
        } else if (!package.isEmpty() && t.kind == SqlToken::Word && !isSymbol(s.in, k - 1, u'.')
                   && siblings.contains(s.w(k)) && !isSymbol(s.in, k + 1, u'.') && !columns.contains(k)) {
            edit.insert(t.pos, packageRef + u'.');
        }
    }
    // END [name]; : the name goes, PL/pgSQL takes it for a label
    edit.replace(s.end(r.end), int(s.in.sql.size()) - s.end(r.end), QStringLiteral(";"));
    PositionMap map;
    const QString text = edit.apply(map);
    if (auto *scope = dynamic_cast<LocalScopeCatalog *>(&catalog); scope && !trigger && handsBackErrors(s, r))
        scope->handBackErrorsOf(scope->prefix().chopped(2), r.function && !hasOutParameters(s, r));
    return translateAgain(text, map, catalog, RewrittenBy::UnitRule);
}

} // namespace

// The domain over jsonb that a pipelined member of a package returns, made anew, so that TABLE()
// in SQL finds the rows function of its elements (at: the member's place).
static QString pipedRowsDomain(Output &out, int at, const QString &domain)
{
    out.add(QStringLiteral("DROP DOMAIN IF EXISTS %1 CASCADE;\nCREATE DOMAIN %1 AS jsonb;\n").arg(domain), at);
    return domain;
}

// The rows function of the domain a pipelined member (its IS at token is) returns, whose
// elements are of type element: the fields of a record type of the package (the member's own
// composite type ownRecord), of a table's %ROWTYPE or of a SQL object type, or COLUMN_VALUE of a
// scalar type. Elements of another type are ORA-03001.
static void pipedRows(Output &out, const Src &s, int is, const QString &domain, const QString &element,
                      const QString &ownRecord, Catalog &catalog)
{
    const QString upper = element.toUpper();
    const qsizetype dot = upper.indexOf(u'.');
    const QString owner = dot < 0 ? QString() : upper.left(dot), name = upper.mid(dot + 1);
    const bool object = !upper.contains(u'%') && isSqlType(owner, name, catalog);
    SqlCollectionType collection;
    if (object && sqlCollectionType(owner, name, catalog, collection))
        unimplementedAt(s.in, is); // a collection of collections
    const bool record = !ownRecord.isEmpty() || object || upper.endsWith(u"%ROWTYPE"_s);
    if (!record && !isScalarType(element))
        unimplementedAt(s.in, is);
    const QString type = !ownRecord.isEmpty() ? ownRecord : object ? sqlTypePgName(element, catalog) : pgType(element);
    out.add(QStringLiteral("CALL oracompat.make_piped_rows(%1::regtype, %2::regtype, %3);\n")
                .arg(sqlLiteral(domain), sqlLiteral(type), record ? u"true" : u"false"),
            s.pos(is));
}

// Adds the statements of the body's prelude (the types and routines it declares; at: their place).
static void addPrelude(Output &out, const Translation &body, int at)
{
    for (const Translation &piece : body.prelude) {
        out.addTranslated(piece);
        out.add(QStringLiteral(";\n"), at);
    }
}

void routineStatement(Output &out, const Src &s, const Routine &r, const QString &schemaName, const QString &pgName,
                      const Translation &body, const QHash<QString, QString> &types, const QHash<QString, QString> &values,
                      const QStringList &enclosing)
{
    const int at = s.pos(r.is);
    const bool autonomous = autonomousPragma(s, r) >= 0;
    const bool outValues = hasOutParameters(s, r);
    if (autonomous && (schemaName.startsWith(QStringLiteral("pg_temp")) || !enclosing.isEmpty() || outValues))
        refuse(3001); // the second session cannot reach the routines and variables of this session's block
    addPrelude(out, body, at);
    const QStringList result{u"OUT \""_s + outFunctionResult.toString() + QStringLiteral("\" ") + r.returns};
    QStringList outAfterDefaults; // of a procedure
    const QString parameterText =
        r.params >= 0 ? parameters(s, r.params, r.paramsEnd, r.name, types, values, r.function ? nullptr : &outAfterDefaults)
                      : QString();
    out.add(QStringLiteral("CREATE OR REPLACE %1 %2%3(%4)")
                .arg(r.function ? u"FUNCTION" : u"PROCEDURE", schemaName,
                     autonomous ? autonomousWorkName(pgName)
                                : (outValues ? pgName.chopped(1) + outFunctionSuffix.toString() + u'"' : pgName),
                     ((r.params >= 0 ? QStringList{parameterText} : QStringList()) + enclosing
                      + (outValues ? result : QStringList()))
                         .join(QStringLiteral(", "))),
            at);
    if (r.function && !outValues)
        out.add(QStringLiteral(" RETURNS ") + r.returns, at);
    const QString tag = DialectAdapter::dollarTag(body.sql);
    // in its SQL a column wins over a variable of its name that comes from around it, as in Oracle
    const bool piped = r.function && r.pipelined;
    out.add(QStringLiteral(" LANGUAGE plpgsql AS %1\n%3DECLARE tavr$tx %2;%4\nBEGIN\n")
                .arg(tag, autonomous ? QStringLiteral("oracompat.autonomous_transaction") : DialectAdapter::blockTransactionType(),
                     enclosing.isEmpty() ? QString() : QStringLiteral("#variable_conflict use_column\n"),
                     piped ? QStringLiteral(" \"tavr$pipe\" jsonb := '{\"\": 0}';") : QString()),
            at);
    for (const QString &name : std::as_const(outAfterDefaults))
        out.add(name + QStringLiteral(" := NULL;\n"), at);
    out.addTranslated(body);
    out.add(QStringLiteral("\n%1END\n%2;\n").arg(piped ? QStringLiteral("RETURN \"tavr$pipe\";\n") : QString(), tag),
            s.pos(r.end));
    if (autonomous)
        autonomousRoutine(out, s, r, schemaName, pgName, types, values);
}

namespace {

void lineColumn(const QString &text, int offset, int &line, int &column)
{
    line = 1;
    column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// The unit's source as Oracle keeps it: from its type word to its end, without a closing "/".
QString unitSource(const Src &s, const Unit &u, Catalog &catalog)
{
    int last = s.n - 1;
    while (last > u.typeToken && s.sym(last, u'/'))
        --last;
    return beforeConditionalCompilation(catalog, s.in.sql, s.pos(u.typeToken), s.end(last));
}

// The overloads (by the token of their IS) that the server cannot tell apart from one declared
// before them, their parameters being of types it holds alike (VARCHAR2 and CHAR, TIMESTAMP
// WITH TIME ZONE and WITH LOCAL TIME ZONE), and that do not do what that one does: one
// routine of the server cannot be both. Those with the same body are that one routine.
QSet<int> indistinctOverloads(const Src &s, const std::vector<Routine> &members)
{
    QHash<QString, QString> bodies; // name and parameter types -> the body of the first
    QSet<int> indistinct;
    for (const Routine &r : members) {
        QStringList types;
        if (r.params >= 0)
            for (const Parameter &p : parameterList(s, r.params, r.paramsEnd))
                types << p.type + (p.out ? (p.in ? u" inout"_s : u" out"_s) : QString());
        const QString key = r.name + u'(' + types.join(u',') + u')';
        const QString body = s.text(r.is + 1, r.end).simplified();
        if (const auto first = bodies.constFind(key); first == bodies.constEnd())
            bodies.insert(key, body);
        else if (*first != body)
            indistinct.insert(r.is);
    }
    return indistinct;
}

// Adds the statements of a routine that make adds; for one whose PL/SQL the stand-in cannot
// give Oracle's meaning (ORA-03001 while it is translated) or that the PL/SQL compiler refuses
// (a PLS- error while it is translated) a statement that fails with that error instead, which
// keeps the unit INVALID with it (at: the routine's place).
template <typename Make>
void routineOrUnimplemented(Output &out, int at, Make make)
{
    Output made;
    try {
        make(made);
    } catch (const EOracleError &e) {
        const QString compiler = e.errorCode() == 6550 ? e.message().section(u'\n', 1) : QString();
        // the detail tells where in the unit's text the routine is
        if (compiler.startsWith(u"PLS-"_s)) {
            out.add(QStringLiteral("DO $tavr$BEGIN RAISE EXCEPTION USING MESSAGE = %1, DETAIL = 'tavr$at %2'; END$tavr$;\n")
                        .arg(sqlLiteral(compiler))
                        .arg(at),
                    at);
            return;
        }
        if (e.errorCode() != 3001)
            throw;
        out.add(QStringLiteral("DO $tavr$BEGIN RAISE SQLSTATE '0A000' USING MESSAGE = 'unimplemented feature', "
                               "DETAIL = 'tavr$at %1'; END$tavr$;\n")
                    .arg(at),
                at);
        return;
    }
    Translation routine;
    routine.sql = made.sql;
    routine.map = made.map;
    out.addTranslated(routine);
}

// Fills the translation of a CREATE of a unit.
bool compileUnit(const Src &s, const Unit &u, Catalog &catalog, Translation &tr)
{
    const QString source = unitSource(s, u, catalog);
    const QString schemaName = schemaPrefix(u.owner);
    const QString lowerName = u.name.toLower();
    Output out;
    QString tableOwner = QStringLiteral("NULL"), tableName = QStringLiteral("NULL");
    int is = u.nameEnd;
    int linesFrom = u.typeToken; // line 1 of the unit's errors: its type word, a trigger's block
    if (u.type == u"PROCEDURE"_s || u.type == u"FUNCTION"_s) {
        Routine r;
        if (!readRoutine(s, u.typeToken, r))
            return false;
        out.add(QStringLiteral("CALL oracompat.drop_unit_routines(%1, %2, false);\n").arg(ownerSql(u.owner), sqlLiteral(lowerName)),
                s.pos(u.typeToken));
        routineOrUnimplemented(out, s.pos(r.is), [&](Output &made) {
            LocalScopeCatalog scope(catalog, schemaName, lowerName + QStringLiteral("$$"));
            addEnclosingParameters(scope, s, r);
            for (const auto &[name, type] : parameterTypeNames(s, r)) // those of a SQL collection type
                if (!isScalarType(type))
                    scope.addCollection(name, {type, name});
            const Translation body = routineBody(s, r, {}, QString(), QStringList(), false, scope);
            QHash<QString, QString> synonyms; // the types that synonyms name
            addTypeSynonyms(synonyms, s, r, catalog);
            addColumnTypes(synonyms, s, r, catalog);
            Routine header = r;
            header.returns = synonyms.value(r.returns.toUpper(), r.returns);
            routineStatement(made, s, header, schemaName, u'"' + lowerName + u'"', body, synonyms);
        });
    } else if (u.type == u"PACKAGE BODY"_s) {
        while (is < s.n && s.w(is) != u"IS"_s && s.w(is) != u"AS"_s)
            ++is;
        // the members first, to know them all before any body is translated
        std::vector<Routine> members;
        QHash<QString, char> kinds;
        QStringList siblings;
        Declarations decls;
        PackageStateUnit state(u.owner, u.name, u.typeToken, true);
        int k = is + 1;
        int declStart = k;
        auto flushDecls = [&](int until) {
            if (until > declStart)
                decls.emplace_back(declStart, until - 1);
        };
        while (k < s.n) {
            const QString &w = s.w(k);
            if (w == u"PROCEDURE"_s || w == u"FUNCTION"_s) {
                flushDecls(k);
                Routine r;
                if (readRoutine(s, k, r)) {
                    members.push_back(r);
                    kinds.insert(lowerName + u'$' + r.name.toLower(), r.function ? 'f' : 'p');
                    if (hasOutParameters(s, r))
                        kinds.insert(lowerName + u'$' + r.name.toLower() + outFunctionSuffix.toString(), 'f');
                    if (!siblings.contains(r.name.toUpper()))
                        siblings << r.name.toUpper();
                } else if (r.is >= 0) {
                    return false; // a member without its end
                }
                k = std::max(k, r.semi) + 1;
                declStart = k;
            } else if (w == u"BEGIN"_s || w == u"END"_s) {
                flushDecls(k);
                if (w == u"BEGIN"_s) {
                    state.initBegin = k;
                    state.initEnd = blockEnd(s, k);
                    if (state.initEnd < 0)
                        return false; // an initialisation part without its end
                }
                break; // the initialisation part, or the end of the package
            } else {
                ++k;
            }
        }
        // the constants of the package header, named without the package's name in the body
        const QString constants = catalog.lookup(
            QStringLiteral("select string_agg(upper(substr(p.proname, length($1) + 2)), ',') from pg_proc p "
                           "where p.proname like $1 || '$%' and obj_description(p.oid, 'pg_proc') = 'package constant' "
                           "and p.pronamespace = (select oid from pg_namespace where nspname = coalesce(nullif($2, ''), "
                           "current_schema()))"),
            {lowerName, u.owner.toLower()});
        QHash<QString, QString> values; // what a parameter's default value may name: the package's constants and variables
        for (const QString &c : constants.split(u',', Qt::SkipEmptyParts)) {
            if (!siblings.contains(c))
                siblings << c;
            values.insert(c, schemaName + u'"' + lowerName + u'$' + c.toLower() + QStringLiteral("\"()"));
        }
        const HeaderDeclarations packageHeader = headerOf(u.owner, u.name, catalog);
        QStringList collectionTypes = packageHeader.collectionTypes, recordTypes = packageHeader.recordTypes,
                    cursorTypes = packageHeader.cursorTypes;
        QHash<QString, QString> subtypes = packageHeader.subtypes, elements = packageHeader.elements;
        state.types = packageHeader.types;
        state.headerVars = packageHeader.vars;
        QStringList sqlTypes;
        for (const auto &[first, last] : decls) {
            collectionTypes << declaredTypeNames(s, first, last, false);
            recordTypes << declaredTypeNames(s, first, last, true);
            cursorTypes << refCursorTypeNames(s, first, last);
            subtypes.insert(declaredSubtypes(s, first, last));
            elements.insert(collectionElementTypes(s, first, last));
            state.types += rowTypeCursors(s, first, last) + typeDeclarations(s, first, last);
            sqlTypes << sqlCollectionTypeNames(s, first, last, catalog);
        }
        collectionTypes << sqlTypes;
        for (const auto &[first, last] : decls) {
            std::vector<PackageVariable> vars = packageVariables(s, first, last, collectionTypes, recordTypes, subtypes);
            keepAsSqlTypes(vars, sqlTypes, catalog);
            state.vars.insert(state.vars.end(), vars.begin(), vars.end());
        }
        decls = keptVariablesApart(decls, state.vars);
        addPackageVariableKinds(kinds, lowerName, state.vars);
        siblings << packageVariableNames(state.vars);
        for (const PackageVariable &v : state.vars)
            values.insert(v.name.toUpper(), schemaName + u'"' + lowerName + u'$' + v.name.toLower() + QStringLiteral("\"()"));
        for (const QString &name : values.keys()) // also named with the package's name
            values.insert(u.name.toUpper() + u'.' + name, values.value(name));
        state.names = siblings;
        UnitCatalog unitCatalog(catalog, u.owner.isEmpty() ? QString() : u.owner.toLower(), lowerName, kinds);
        unitCatalog.knowMembers(s, members, state.vars);
        out.add(QStringLiteral("CALL oracompat.drop_unit_routines(%1, %2, true);\n").arg(ownerSql(u.owner), sqlLiteral(lowerName)),
                s.pos(u.typeToken));
        // the header's state routine shows that it declares variables
        if (!state.vars.empty() || state.initBegin >= 0 || siblings.contains(QStringLiteral("$STATE")))
            packageState(out, s, state, unitCatalog);
        QHash<QString, QString> collectionPgTypes; // the package's collection types, held as jsonb
        for (const QString &type : std::as_const(collectionTypes))
            collectionPgTypes.insert(type, QStringLiteral("jsonb"));
        for (const QString &type : std::as_const(cursorTypes)) // and its REF CURSOR types, cursor variables
            collectionPgTypes.insert(type, QStringLiteral("refcursor"));
        for (const QString &type : std::as_const(recordTypes)) // and its record types, as the package keeps them
            collectionPgTypes.insert(type, QStringLiteral("jsonb"));
        for (auto t = subtypes.constBegin(); t != subtypes.constEnd(); ++t) // its subtypes, their base types
            collectionPgTypes.insert(t.key(), collectionPgTypes.value(t.value().toUpper(), pgType(t.value())));
        for (const QString &type : packageHeader.sqlTypes + sqlTypes) // SQL types are their own types
            collectionPgTypes.insert(type, sqlTypePgName(type, catalog));
        for (const Routine &r : members) { // the SQL types that synonyms name, the columns' types of %TYPE
            addTypeSynonyms(collectionPgTypes, s, r, catalog);
            addColumnTypes(collectionPgTypes, s, r, catalog);
        }
        for (const QString &type : collectionPgTypes.keys()) // also named with the package's name
            if (!type.contains(u'.'))
                collectionPgTypes.insert(u.name.toUpper() + u'.' + type, collectionPgTypes.value(type));
        QHash<QString, QString> functionResults;
        addFunctionResults(s, is + 1, s.n - 1, collectionTypes, functionResults);
        const QSet<int> indistinct = indistinctOverloads(s, members);
        for (const Routine &r : members) {
            routineOrUnimplemented(out, s.pos(r.is), [&](Output &made) {
                if (indistinct.contains(r.is))
                    unimplementedAt(s.in, r.is);
                LocalScopeCatalog scope(unitCatalog, schemaName, lowerName + u'$' + r.name.toLower() + QStringLiteral("$$"));
                addEnclosingParameters(scope, s, r, collectionPgTypes);
                QStringList memberSiblings = siblings;
                for (const QString &local : localNames(s, r))
                    memberSiblings.removeAll(local);
                addMemberCollections(scope, memberSiblings, state.vars, u.name, ownTypeNames(parameterTypeNames(s, r), u.name),
                                     collectionTypes,
                                     recordTypes);
                addMemberCollections(scope, memberSiblings, packageHeader.vars, u.name, {}, {});
                for (const QString &type : std::as_const(recordTypes))
                    scope.addPackageRecordType(type);
                for (auto f = functionResults.constBegin(); f != functionResults.constEnd(); ++f)
                    if (memberSiblings.contains(f.key()))
                        scope.addFunctionResult(u.name.toUpper() + u'.' + f.key(), f.value());
                const Translation body = routineBody(s, r, decls, u.name, memberSiblings, false, scope, {}, packageHeader.types,
                                                     r.function && recordTypes.contains(r.returns.toUpper()),
                                                     collectionTypes + recordTypes + cursorTypes + subtypes.keys());
                Routine header = r;
                header.returns = collectionPgTypes.value(r.returns.toUpper(), r.returns);
                const QString memberName = lowerName + u'$' + r.name.toLower();
                const QString element = r.function && r.pipelined ? elements.value(r.returns.toUpper()) : QString();
                if (!element.isEmpty())
                    header.returns = pipedRowsDomain(made, s.pos(r.is), schemaName + u'"' + memberName + QStringLiteral("$$rows\""));
                routineStatement(made, s, header, schemaName, u'"' + memberName + u'"', body, collectionPgTypes, values);
                if (!element.isEmpty()) // the package's record type is the routine's own composite type
                    pipedRows(made, s, r.is, header.returns, element,
                              recordTypes.contains(element.toUpper())
                                  ? schemaName + u'"' + memberName + QStringLiteral("$$") + element.toLower() + u'"'
                                  : QString(),
                              catalog);
            });
        }
    } else if (u.type == u"PACKAGE"_s) {
        // The package header declares; the routines come with the body. Its constants are
        // functions without arguments, as the callers write them: pck.c_name.
        out.add(QStringLiteral("SELECT 1;\n"), s.pos(u.typeToken));
        int first = 0, last = 0;
        headerRange(s, is, first, last);
        is = first - 1;
        PackageStateUnit state(u.owner, u.name, u.typeToken, false);
        const HeaderDeclarations header = headerDeclarations(s, first, last - 1, catalog);
        state.vars = header.vars;
        state.types = header.types;
        state.names = packageVariableNames(state.vars);
        if (!state.vars.empty()) {
            QHash<QString, char> kinds;
            addPackageVariableKinds(kinds, lowerName, state.vars);
            UnitCatalog unitCatalog(catalog, u.owner.isEmpty() ? QString() : u.owner.toLower(), lowerName, kinds);
            packageState(out, s, state, unitCatalog);
        }
        // Its exceptions are known as functions of its own, which make the package known to
        // the callers that name them.
        const QHash<QString, QString> exceptions = declaredExceptions(s, first, last - 1);
        for (auto e = exceptions.constBegin(); e != exceptions.constEnd(); ++e)
            out.add(QStringLiteral("DROP FUNCTION IF EXISTS %1\"%2$%3\"();\nCREATE FUNCTION %1\"%2$%3\"() RETURNS text LANGUAGE sql "
                                   "IMMUTABLE AS $tavr$ SELECT '%4'::text $tavr$;\n"
                                   "COMMENT ON FUNCTION %1\"%2$%3\"() IS 'package constant';\n")
                        .arg(schemaName, lowerName, e.key().toLower(), e.value()),
                    s.pos(u.typeToken));
        for (const auto &[start, k] : declarationsIn(s, is + 1, s.n - 1)) {
            // one declaration: start .. k-1; a constant the session keeps is made above
            const int declStart = start;
            const bool kept = std::any_of(state.vars.begin(), state.vars.end(), [declStart](const PackageVariable &v) { return v.first == declStart; });
            if (!kept && isName(s.in, start) && s.w(start + 1) == u"CONSTANT"_s) {
                int value = start + 2;
                while (value < k && s.w(value) != u"DEFAULT"_s && tokenText(s.in, value) != u":="_s)
                    ++value;
                int typeEnd = value;
                if (s.w(typeEnd - 1) == u"NULL"_s && s.w(typeEnd - 2) == u"NOT"_s)
                    typeEnd -= 2;
                if (value < k) {
                    const QString type = pgType(plainText(s.in, start + 2, typeEnd - 1));
                    DialectAdapter adapter;
                    const Translation expr = adapter.translate(QStringLiteral("SELECT ") + s.text(value + 1, k - 1)
                                                                   + QStringLiteral(" FROM dual"),
                                                               catalog);
                    const QString fn = schemaName + u'"' + lowerName + u'$' + oracleName(s.in, start).toLower() + u'"';
                    out.add(QStringLiteral("DROP FUNCTION IF EXISTS %1();\nCREATE FUNCTION %1() RETURNS %2 LANGUAGE sql "
                                           "STABLE AS %5 SELECT (%3)::%2 FROM (%4) tavr_c(v) %5;\n"
                                           "COMMENT ON FUNCTION %1() IS 'package constant';\n")
                                .arg(fn, type, QStringLiteral("v"), expr.sql, DialectAdapter::dollarTag(expr.sql)),
                            s.pos(start));
                }
            }
        }
    } else { // TRIGGER
        int k = u.nameEnd;
        int on = k;
        while (on < s.n && s.w(on) != u"ON"_s)
            ++on;
        QString tOwner, table;
        int after = objectName(s.in, on + 1, tOwner, table);
        if (after < 0)
            return false;
        const QString timing = plainText(s.in, k, on - 1);
        bool eachRow = false;
        QString when;
        QHash<QString, QString> rowNames; // REFERENCING NEW AS n OLD AS o
        int body = after;
        while (body < s.n && s.w(body) != u"DECLARE"_s && s.w(body) != u"BEGIN"_s) {
            if ((s.w(body) == u"NEW"_s || s.w(body) == u"OLD"_s) && s.w(body - 1) != u"FOR"_s) {
                const int alias = s.w(body + 1) == u"AS"_s ? body + 2 : body + 1;
                if (isName(s.in, alias) && s.w(alias) != u"FOR"_s && s.w(alias) != u"WHEN"_s)
                    rowNames.insert(s.w(alias), s.w(body).toLower());
            }
            if (s.w(body) == u"FOR"_s && s.w(body + 1) == u"EACH"_s && s.w(body + 2) == u"ROW"_s)
                eachRow = true;
            if (s.w(body) == u"WHEN"_s && s.sym(body + 1, u'(')) {
                int depth = 0, close = body + 1;
                for (; close < s.n; ++close) {
                    if (s.sym(close, u'('))
                        ++depth;
                    else if (s.sym(close, u')') && --depth == 0)
                        break;
                }
                when = plainText(s.in, body + 1, std::min(close, s.n - 1));
                body = close;
            }
            ++body;
        }
        Routine r;
        r.is = body;
        linesFrom = body;
        r.end = blockEnd(s, body);
        if (r.end < 0)
            return false;
        r.semi = s.sym(r.end + 1, u';') ? r.end + 1 : (s.sym(r.end + 2, u';') ? r.end + 2 : r.end);
        // (a failing statement first keeps the trigger INVALID with the error)
        routineOrUnimplemented(out, s.pos(body), [&](Output &) { refuseRowInDeclaredRoutines(s, r, rowNames); });
        LocalScopeCatalog scope(catalog, schemaName, QStringLiteral("tavr_trg_") + lowerName + QStringLiteral("$$"));
        const Translation bodyTr = routineBody(s, r, {}, QString(), QStringList(), true, scope, rowNames);
        addPrelude(out, bodyTr, s.pos(body));
        const QString fn = schemaName + QStringLiteral("\"tavr_trg_") + lowerName + u'"';
        const QString tableSql = (tOwner.isEmpty() ? QString() : u'"' + tOwner.toLower() + QStringLiteral("\".")) + u'"'
                                 + table.toLower() + u'"';
        if (autonomousPragma(s, r) >= 0) {
            autonomousTrigger(out, s.pos(body), fn, tableSql, bodyTr);
        } else {
            const QString tag = DialectAdapter::dollarTag(bodyTr.sql);
            out.add(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS %2\n"
                                   "DECLARE tavr$tx %3;\nBEGIN\n").arg(fn, tag, DialectAdapter::blockTransactionType()),
                    s.pos(body));
            out.addTranslated(bodyTr);
            out.add(QStringLiteral("\nIF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\nRETURN NEW;\nEND\n%1;\n").arg(tag),
                    s.pos(u.typeToken));
        }
        out.add(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\" ON %2;\nCREATE TRIGGER \"%1\" %3 ON %2%4%5 EXECUTE FUNCTION %6();\n")
                    .arg(lowerName, tableSql, timing, eachRow ? QStringLiteral(" FOR EACH ROW") : QString(),
                         when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when, fn),
                s.pos(u.typeToken));
        tableOwner = tOwner.isEmpty() ? ownerSql(u.owner) : sqlLiteral(tOwner);
        tableName = sqlLiteral(table);
    }
    const QString record = QStringLiteral("CALL oracompat.record_plsql_unit(%1, %2, %3, %4, '[]', %5, %6)")
                               .arg(ownerSql(u.owner), sqlLiteral(u.name), sqlLiteral(u.type),
                                    QStringLiteral("convert_from(decode('%1', 'base64'), 'UTF8')")
                                        .arg(QString::fromLatin1(source.toUtf8().toBase64())),
                                    tableOwner, tableName);
    out.add(record, s.pos(u.typeToken));
    int startLine = 0, startColumn = 0;
    lineColumn(s.in.sql, s.pos(linesFrom), startLine, startColumn);
    tr = Translation();
    tr.kind = StatementKind::Ddl;
    tr.sql = out.sql;
    tr.map = out.map;
    tr.multipleStatements = true;
    tr.failureSql = QStringLiteral("CALL oracompat.plsql_unit_failed(%1, %2, %3, "
                                   "convert_from(decode('%4', 'base64'), 'UTF8'), $1::integer, $2::integer, $3, %5, %6, %7, %8)")
                        .arg(ownerSql(u.owner), sqlLiteral(u.name), sqlLiteral(u.type),
                             QString::fromLatin1(source.toUtf8().toBase64()), QString::number(startLine),
                             QString::number(startColumn), tableOwner, tableName);
    tr.checkSql = QStringLiteral("SELECT * FROM oracompat.check_unit(%1, %2, %3)")
                      .arg(ownerSql(u.owner), sqlLiteral(u.name), sqlLiteral(u.type));
    tr.checkFailedSql = QStringLiteral("CALL oracompat.unit_check_failed(%1, %2, %3, $1::jsonb, %4, %5)")
                            .arg(ownerSql(u.owner), sqlLiteral(u.name), sqlLiteral(u.type), QString::number(startLine),
                                 QString::number(startColumn));
    return true;
}

// PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER [owner.]name from token k.
bool readUnit(const RuleInput &in, int k, Unit &u)
{
    const QString &w = in.word(k);
    if (w == u"PACKAGE"_s && in.word(k + 1) == u"BODY"_s) {
        u.type = QStringLiteral("PACKAGE BODY");
        u.typeToken = k;
        ++k;
    } else if (w == u"PROCEDURE"_s || w == u"FUNCTION"_s || w == u"PACKAGE"_s || w == u"TRIGGER"_s) {
        u.type = w;
        u.typeToken = k;
    } else {
        return false;
    }
    u.nameEnd = objectName(in, k + 1, u.owner, u.name);
    return u.nameEnd >= 0;
}

// CREATE OR REPLACE of a unit with its name qualified by owner when it is not (and owner is set).
QString ownedBy(QString text, const QString &owner)
{
    if (owner.isEmpty())
        return text;
    const TokenizedText tokens(text);
    const RuleInput in = tokens.input();
    int k = 3;
    if (in.word(k) == u"EDITIONABLE"_s || in.word(k) == u"NONEDITIONABLE"_s)
        ++k;
    Unit u;
    if (!readUnit(in, k, u) || !u.owner.isEmpty())
        return text;
    const int name = u.typeToken + (u.type == u"PACKAGE BODY"_s ? 2 : 1);
    text.insert(in.tokens[size_t(in.significant[size_t(name)])].pos, u'"' + owner + QStringLiteral("\"."));
    return text;
}

// The flags of PLSQL_CCFLAGS = 'text' among the compiler's settings from token k, or a null
// text (the session's flags).
QString compileFlags(const RuleInput &in, int k)
{
    for (; k + 2 < int(in.significant.size()); ++k)
        if (in.word(k) == u"PLSQL_CCFLAGS"_s && tokenText(in, k + 1) == u"="_s
            && in.tokens[size_t(in.significant[size_t(k + 2)])].kind == SqlToken::String)
            return stringValue(tokenText(in, k + 2));
    return QString();
}

// ALTER PROCEDURE | FUNCTION | PACKAGE | TRIGGER [owner.]name COMPILE [BODY | SPEC... | PACKAGE]: a
// package's BODY, its header alone (Oracle's keyword beginning SPEC), or both
bool alterCompile(const RuleInput &in, Catalog &catalog, Translation &out)
{
    Unit u;
    if (!readUnit(in, 1, u) || u.type == u"PACKAGE BODY"_s || in.word(u.nameEnd) != u"COMPILE"_s)
        return false;
    const QString part = in.word(u.nameEnd + 1);
    QStringList types;
    if (u.type == u"PACKAGE"_s)
        types = part == u"BODY"_s ? QStringList{QStringLiteral("PACKAGE BODY")}
                : part.startsWith(u"SPEC"_s) ? QStringList{QStringLiteral("PACKAGE")}
                                           : QStringList{QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY")};
    else
        types << u.type;
    const QString me = catalog.lookup(QStringLiteral("select session_user::text"), {});
    const QString owner = u.owner.isEmpty() ? me : u.owner;
    CompilationCatalog compilation(catalog, compileFlags(in, u.nameEnd + 1), QString());
    for (const QString &type : std::as_const(types)) {
        const QString source = catalog.lookup(
            QStringLiteral("select source from oracompat.plsql_units where owner = $1 and name = $2 and type = $3"),
            {owner, u.name, type});
        if (source.isEmpty())
            continue; // a unit the registry does not know is compiled already
        // The kept source, created again (in its owner's schema).
        const QString text = ownedBy(QStringLiteral("CREATE OR REPLACE ") + source, owner == me ? QString() : owner);
        DialectAdapter adapter;
        Translation tr = adapter.translate(text, compilation);
        if (tr.failureSql.isEmpty())
            continue;
        if (types.size() == 1 || type == u"PACKAGE BODY"_s) {
            out = tr;
            out.argument = text; // the positions of its errors are in this text
            out.revalidateSql = QStringLiteral("SELECT * FROM oracompat.revalidate_unit(%1, %2, %3)")
                                    .arg(sqlLiteral(owner), sqlLiteral(u.name), sqlLiteral(type));
            return true;
        }
    }
    // nothing to translate: the unit exists or Oracle's error that it does not
    out.kind = StatementKind::Ddl;
    out.sql = QStringLiteral("CALL oracompat.require_unit(%1, %2, %3)")
                  .arg(sqlLiteralOrNull(u.owner), sqlLiteral(u.name), sqlLiteral(u.type));
    out.multipleStatements = true;
    return true;
}

// ALTER VIEW [owner.]name COMPILE
bool alterViewCompile(const RuleInput &in, Translation &out)
{
    QString owner, name;
    const int k = objectName(in, 2, owner, name);
    if (k < 0 || in.word(k) != u"COMPILE"_s || !in.word(k + 1).isEmpty())
        return false;
    out.kind = StatementKind::Ddl;
    out.sql = QStringLiteral("CALL oracompat.compile_view(%1, %2)").arg(sqlLiteralOrNull(owner), sqlLiteral(name));
    out.multipleStatements = true;
    return true;
}

} // namespace

bool plsqlUnitRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const QString &first = in.word(0);
    if (first == u"ALTER"_s && in.word(1) == u"VIEW"_s)
        return alterViewCompile(in, out);
    if (first == u"ALTER"_s)
        return alterCompile(in, catalog, out);
    if (first == u"DROP"_s) {
        Unit u;
        if (!readUnit(in, 1, u))
            return false;
        out.kind = StatementKind::Ddl;
        out.sql = QStringLiteral("CALL oracompat.drop_unit(%1, %2, %3)")
                      .arg(sqlLiteralOrNull(u.owner), sqlLiteral(u.name), sqlLiteral(u.type));
        out.multipleStatements = true;
        return true;
    }
    if (first != u"CREATE"_s)
        return false;
    int k = 1;
    if (in.word(k) == u"OR"_s && in.word(k + 1) == u"REPLACE"_s)
        k += 2;
    if (in.word(k) == u"EDITIONABLE"_s || in.word(k) == u"NONEDITIONABLE"_s)
        ++k;
    Unit u;
    if (!readUnit(in, k, u))
        return false;
    const Src s(in);
    if (!compileUnit(s, u, catalog, out)) {
        // A unit whose structure cannot be read at all: kept INVALID with Oracle's message at
        // the end of its text, where the server's reader stops too.
        int line = 0, column = 0;
        lineColumn(in.sql, s.pos(u.typeToken), line, column);
        Output eof;
        eof.add(QStringLiteral("SELECT ("), s.end(s.n - 1));
        out = Translation();
        out.kind = StatementKind::Ddl;
        out.sql = eof.sql;
        out.map = eof.map;
        out.multipleStatements = true;
        out.failureSql = QStringLiteral("CALL oracompat.plsql_unit_failed(%1, %2, %3, convert_from(decode('%4', 'base64'), 'UTF8'), "
                                        "$1::integer, $2::integer, $3, %5, %6, NULL, NULL)")
                             .arg(ownerSql(u.owner), sqlLiteral(u.name), sqlLiteral(u.type),
                                  QString::fromLatin1(unitSource(s, u, catalog).toUtf8().toBase64()), QString::number(line),
                                  QString::number(column));
    }
    return true;
}

} // namespace ora::pg
