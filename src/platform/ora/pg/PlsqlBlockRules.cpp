// What a PL/SQL block declares that PL/pgSQL has no words for: record types (TYPE ... IS
// RECORD), collection types (TABLE OF ... [INDEX BY ...], VARRAY), variables of a cursor's
// row type, procedures and functions and exceptions declared inside the block. A record type becomes a
// composite type, a collection an array of its element type (its methods COUNT, FIRST,
// LAST, NEXT, PRIOR, EXISTS and DELETE the array's), a cursor's row a record, and each
// routine a routine of its own, created before the block with the types. An anonymous
// block makes them in the session's temporary schema, under names drawn from its text; a
// stored routine in its owner's schema, named after itself (proc$$inner, pkg$member$$inner),
// which the dictionary does not show as objects of their own. An exception is raised and
// caught by a SQLSTATE of its own, drawn from its name, or by the state of the Oracle error
// that PRAGMA EXCEPTION_INIT gives it.
#include "platform/ora/pg/PlsqlParts.h"

#include <QSet>
#include <algorithm>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

struct Edit {
    int pos;
    int len;
    QString text;
};

// What the declaration section of a block declares.
struct Declarations {
    QString schema; // as written before the names: pg_temp., "owner". or empty
    QString prefix; // lower-case start of the names
    QHash<QString, QString> types;    // Oracle name -> PostgreSQL's type
    QSet<QString> collectionTypes;    // Oracle names of the collection types
    QSet<QString> collections;        // variables of a collection type
    QSet<QString> cursors;
    QHash<QString, QString> routines; // Oracle name -> the routine's PostgreSQL name
    QSet<QString> procedures;         // the routines that are procedures
    std::vector<int> records;         // the TYPE token of each record type, in order
    std::vector<Routine> bodies;      // routines with a body, in order
    QHash<QString, QString> exceptions; // Oracle name -> the SQLSTATE it is raised and caught by
    std::vector<std::pair<int, int>> removed; // token ranges of declarations that leave the block
    bool rowOfCursor = false;

    QString name(const QString &oracle) const { return schema + u'"' + prefix + oracle.toLower() + u'"'; }
    bool any() const { return !types.isEmpty() || !routines.isEmpty() || !exceptions.isEmpty() || rowOfCursor; }
};

// The ";" that ends the declaration starting at token k, or -1.
int declarationEnd(const Src &s, int k)
{
    int depth = 0;
    for (; k < s.n; ++k) {
        if (s.sym(k, u'('))
            ++depth;
        else if (s.sym(k, u')'))
            --depth;
        else if (depth == 0 && s.sym(k, u';'))
            return k;
    }
    return -1;
}

// The token of the ")" that closes the "(" at token k, or -1.
int closing(const Src &s, int k)
{
    int depth = 0;
    for (; k < s.n; ++k) {
        if (s.sym(k, u'('))
            ++depth;
        else if (s.sym(k, u')') && --depth == 0)
            return k;
    }
    return -1;
}

// PostgreSQL's type of an Oracle type written in a declaration: a type the block declares,
// a table's row (table%ROWTYPE), a column's type (table.column%TYPE) or a built-in type.
QString declaredType(const QString &oracle, const Declarations &d, Catalog &catalog)
{
    const QString t = oracle.simplified();
    const QString upper = t.toUpper();
    auto it = d.types.constFind(upper);
    if (it != d.types.constEnd())
        return *it;
    if (upper.endsWith(QStringLiteral("%TYPE"))) {
        const QString column = t.chopped(5).toLower();
        const qsizetype dot = column.lastIndexOf(u'.');
        if (dot > 0) {
            const QString type = catalog.lookup(
                QStringLiteral("select format_type(a.atttypid, a.atttypmod) from pg_attribute a where a.attrelid = "
                               "to_regclass($1) and a.attname = $2 and a.attnum > 0 and not a.attisdropped"),
                {column.left(dot), column.mid(dot + 1)});
            if (!type.isEmpty())
                return type;
        }
    }
    return pgType(t);
}

// True when token k is a word (no quoted name).
bool isWord(const Src &s, int k)
{
    return k < s.n && s.in.tokens[size_t(s.in.significant[size_t(k)])].kind == SqlToken::Word;
}

// True when tokens a..b hold a ";" (a header that is none).
bool hasSemicolon(const Src &s, int a, int b)
{
    for (int k = a; k <= b && k < s.n; ++k)
        if (s.sym(k, u';'))
            return true;
    return false;
}

// True when token k is a string or a quoted name: text the translation must keep as written.
bool isLiteral(const Src &s, int k)
{
    const SqlToken::Kind kind = s.in.tokens[size_t(s.in.significant[size_t(k)])].kind;
    return kind == SqlToken::String || kind == SqlToken::QuotedIdent;
}

// True when tokens a..b hold a string or a quoted name.
bool hasLiteral(const Src &s, int a, int b)
{
    for (int k = a; k <= b && k < s.n; ++k)
        if (isLiteral(s, k))
            return true;
    return false;
}

// True when the header of a routine declared at token k, or the name after its END, holds a
// string or quoted name that its translation would lose: any but those of its parameters'
// default values.
bool headerLosesText(const Src &s, int k, const Routine &r)
{
    if (hasLiteral(s, r.end + 1, r.semi)) // END "name";
        return true;
    if (r.params < 0)
        return hasLiteral(s, k, r.is);
    if (hasLiteral(s, k, r.params - 1) || hasLiteral(s, r.paramsEnd + 1, r.is))
        return true;
    bool inDefault = false;
    int depth = 0;
    for (int j = r.params; j <= r.paramsEnd; ++j) {
        if (s.sym(j, u'('))
            ++depth;
        else if (s.sym(j, u')'))
            --depth;
        else if (depth == 0 && s.sym(j, u','))
            inDefault = false;
        else if (s.w(j) == u"DEFAULT"_s || tokenText(s.in, j) == u":="_s)
            inDefault = true;
        else if (!inDefault && isLiteral(s, j))
            return true;
    }
    return false;
}

// TYPE name IS RECORD (...) | TABLE OF ... | VARRAY (n) OF ... from token k to semi. A
// declaration with a string, a quoted name or a ";" inside, and a record with default
// values of its fields, stay as written and fail on the server.
void readType(const Src &s, int k, int semi, Declarations &d, Catalog &catalog)
{
    if (!isWord(s, k + 1) || s.w(k + 2) != u"IS"_s || hasLiteral(s, k, semi) || hasSemicolon(s, k, semi - 1))
        return; // a declaration PL/pgSQL reads as it is, or one that fails there
    const QString name = oracleName(s.in, k + 1);
    if (s.w(k + 3) == u"REF"_s && s.w(k + 4) == u"CURSOR"_s) { // [RETURN type]: any query fits a cursor variable
        d.types.insert(name, QStringLiteral("refcursor"));
        d.removed.emplace_back(k, semi);
        return;
    }
    if (s.w(k + 3) == u"RECORD"_s && s.sym(k + 4, u'(') && closing(s, k + 4) == semi - 1) {
        for (int j = k + 5; j < semi; ++j)
            if (s.w(j) == u"DEFAULT"_s || tokenText(s.in, j) == u":="_s)
                return; // a field's default value, which a composite type cannot hold
        d.types.insert(name, d.name(name));
        d.records.push_back(k);
        d.removed.emplace_back(k, semi);
        return;
    }
    int of = k + 3;
    while (of < semi && s.w(of) != u"OF"_s)
        ++of;
    const bool collection = s.w(k + 3) == u"TABLE"_s || s.w(k + 3) == u"VARRAY"_s || s.w(k + 3) == u"VARYING"_s;
    if (!collection || of >= semi)
        return;
    int stop = of + 1;
    while (stop < semi && s.w(stop) != u"INDEX"_s && s.w(stop) != u"NOT"_s)
        ++stop;
    d.types.insert(name, declaredType(s.text(of + 1, stop - 1), d, catalog) + QStringLiteral("[]"));
    d.collectionTypes.insert(name);
    d.removed.emplace_back(k, semi);
}

// PRAGMA EXCEPTION_INIT(name, -code) from token k to semi: the exception is the Oracle error.
// Other pragmas stay as written.
void readPragma(const Src &s, int k, int semi, Declarations &d)
{
    if (s.w(k + 1) != u"EXCEPTION_INIT"_s || !s.sym(k + 2, u'(') || !isName(s.in, k + 3) || !s.sym(k + 4, u',')
        || semi != k + 8 || !s.sym(k + 5, u'-') || !s.sym(k + 7, u')'))
        return;
    const QString name = oracleName(s.in, k + 3);
    bool number = false;
    const QString state = sqlStateOf(s.text(k + 6, k + 6).toInt(&number));
    if (!number)
        return;
    d.exceptions.insert(name, state.isEmpty() ? userExceptionState(name) : state);
    d.removed.emplace_back(k, semi);
}

// Reads the declaration section of the block (DECLARE ... BEGIN); false when it cannot be
// read, or declares a routine under a quoted name (which the routine's own name would lose).
bool readDeclarations(const Src &s, Declarations &d, Catalog &catalog)
{
    int k = 1;
    while (k < s.n) {
        const QString &w = s.w(k);
        if (w == u"BEGIN"_s)
            return true;
        if ((w == u"PROCEDURE"_s || w == u"FUNCTION"_s) && isName(s.in, k + 1)) {
            if (!isWord(s, k + 1))
                return false;
            Routine r;
            const bool body = readRoutine(s, k, r);
            if ((!body && r.is >= 0) || r.semi < k || hasSemicolon(s, k, body ? r.is : r.semi - 1)
                || (!body && hasLiteral(s, k, r.semi)) || (body && headerLosesText(s, k, r)))
                return false; // a header that is none, or a declaration that would lose its text
            d.routines.insert(r.name, d.name(r.name));
            if (!r.function)
                d.procedures.insert(r.name);
            if (body)
                d.bodies.push_back(r);
            d.removed.emplace_back(k, r.semi);
            k = r.semi + 1;
            continue;
        }
        const int semi = declarationEnd(s, k);
        if (semi < 0)
            return false;
        if (w == u"TYPE"_s) {
            readType(s, k, semi, d, catalog);
        } else if (w == u"PRAGMA"_s) {
            readPragma(s, k, semi, d);
        } else if (isName(s.in, k) && s.w(k + 1) == u"EXCEPTION"_s && semi == k + 2) {
            const QString name = oracleName(s.in, k);
            if (!d.exceptions.contains(name))
                d.exceptions.insert(name, userExceptionState(name));
            d.removed.emplace_back(k, semi);
        } else if (w == u"CURSOR"_s) {
            if (isName(s.in, k + 1))
                d.cursors.insert(oracleName(s.in, k + 1));
        } else if (isName(s.in, k)) {
            const int type = s.w(k + 1) == u"CONSTANT"_s ? k + 2 : k + 1;
            if (isName(s.in, type)) {
                const QString typeName = oracleName(s.in, type);
                if (d.collectionTypes.contains(typeName))
                    d.collections.insert(oracleName(s.in, k));
                if (s.sym(type + 1, u'%') && s.w(type + 2) == u"ROWTYPE"_s && d.cursors.contains(typeName))
                    d.rowOfCursor = true;
            }
        }
        k = semi + 1;
    }
    return false;
}

// A collection's method (v.COUNT, v.NEXT(i), ...) at token k (the variable); false for others.
bool collectionMethod(const Src &s, int k, std::vector<Edit> &edits)
{
    const QString v = s.text(k, k);
    const QString &method = s.w(k + 2);
    const int from = s.pos(k);
    auto replaceTo = [&](int last, const QString &text) { edits.push_back({from, s.end(last) - from, text}); };
    if (method == u"COUNT"_s)
        replaceTo(k + 2, QStringLiteral("coalesce(array_length(%1, 1), 0)").arg(v));
    else if (method == u"FIRST"_s)
        replaceTo(k + 2, QStringLiteral("array_lower(%1, 1)").arg(v));
    else if (method == u"LAST"_s)
        replaceTo(k + 2, QStringLiteral("array_upper(%1, 1)").arg(v));
    else if ((method == u"NEXT"_s || method == u"PRIOR"_s || method == u"EXISTS"_s) && s.sym(k + 3, u'('))
        replaceTo(k + 3, QStringLiteral("oracompat.index_%1(%2, ").arg(method.toLower(), v));
    else if (method == u"DELETE"_s && !s.sym(k + 3, u'('))
        replaceTo(k + 2, v + QStringLiteral(" := '{}'"));
    else
        return false;
    return true;
}

// The names the block declares, as PostgreSQL knows them, in tokens a..b; in the block's
// own text (outside) not in the declarations that leave it.
void renameDeclared(const Src &s, int a, int b, const Declarations &d, std::vector<Edit> &edits, bool outside)
{
    size_t next = outside ? 0 : d.removed.size();
    for (int k = a; k <= b && k < s.n; ++k) {
        while (next < d.removed.size() && d.removed[next].second < k)
            ++next;
        if (next < d.removed.size() && d.removed[next].first <= k) {
            k = d.removed[next].second;
            continue;
        }
        if (!isWord(s, k) || (k > 0 && s.sym(k - 1, u'.')))
            continue; // (a quoted name is left as written)
        const QString name = oracleName(s.in, k);
        const int len = s.end(k) - s.pos(k);
        if (s.sym(k + 1, u'%') && s.w(k + 2) == u"ROWTYPE"_s && d.cursors.contains(name)) {
            edits.push_back({s.pos(k), s.end(k + 2) - s.pos(k), QStringLiteral("record")});
            k += 2;
        } else if (s.sym(k + 1, u'.')) {
            if (d.collections.contains(name) && collectionMethod(s, k, edits))
                k += 2;
        } else if (auto e = d.exceptions.constFind(name);
                   e != d.exceptions.constEnd() && (s.w(k - 1) == u"RAISE"_s || s.w(k - 1) == u"WHEN"_s || s.w(k - 1) == u"OR"_s)) {
            edits.push_back({s.pos(k), len, QStringLiteral("SQLSTATE '%1'").arg(*e)});
        } else if (auto type = d.types.constFind(name); type != d.types.constEnd()) {
            edits.push_back({s.pos(k), len, *type});
        } else if (auto routine = d.routines.constFind(name); routine != d.routines.constEnd()) {
            // a procedure is called by CALL, a function without arguments with "()"
            const QString &before = s.w(k - 1);
            const bool call = d.procedures.contains(name)
                              && (s.sym(k - 1, u';') || before == u"BEGIN"_s || before == u"THEN"_s || before == u"ELSE"_s
                                  || before == u"LOOP"_s);
            edits.push_back({s.pos(k), len, (call ? QStringLiteral("CALL ") : QString()) + *routine
                                                 + (s.sym(k + 1, u'(') ? QString() : QStringLiteral("()"))});
        } else if (d.collections.contains(name) && s.sym(k + 1, u'(')) {
            const int close = closing(s, k + 1);
            if (close > 0) {
                edits.push_back({s.pos(k + 1), 1, QStringLiteral("[")});
                edits.push_back({s.pos(close), 1, QStringLiteral("]")});
            }
        }
    }
}

// The text with the edits, from 0 to the end, starting with head in place of [0, headEnd)
// and with tail in place of everything from tailStart on.
QString edited(const Src &s, std::vector<Edit> edits, PositionMap &map, int headEnd = 0, const QString &head = QString(),
               int tailStart = -1, const QString &tail = QString())
{
    std::sort(edits.begin(), edits.end(), [](const Edit &x, const Edit &y) { return x.pos < y.pos; });
    TextEdit edit(s.in.sql);
    if (headEnd > 0 || !head.isEmpty())
        edit.replace(0, headEnd, head);
    for (const Edit &e : edits)
        edit.replace(e.pos, e.len, e.text);
    if (tailStart >= 0)
        edit.replace(tailStart, int(s.in.sql.size()) - tailStart, tail);
    return edit.apply(map);
}

// A statement of the prelude.
Translation preludeStatement(const Output &o)
{
    Translation t;
    t.kind = StatementKind::Ddl;
    t.sql = o.sql;
    t.map = o.map;
    return t;
}

// A statement of our own for the prelude, leading to src.
Translation preludeStatement(const QString &sql, int src)
{
    Output o;
    o.add(sql, src);
    return preludeStatement(o);
}

// CREATE TYPE of the record type declared at token k.
void recordType(const Src &s, int k, const Declarations &d, Catalog &catalog, std::vector<Translation> &prelude)
{
    const QString name = d.types.value(oracleName(s.in, k + 1));
    const int open = k + 4, close = closing(s, open);
    QStringList fields;
    int start = open + 1;
    int depth = 0;
    for (int j = open + 1; j <= close; ++j) {
        if (s.sym(j, u'('))
            ++depth;
        else if (s.sym(j, u')') && j < close)
            --depth;
        if (j < close && !(depth == 0 && s.sym(j, u',')))
            continue;
        int typeEnd = start + 1;
        while (typeEnd < j && s.w(typeEnd) != u"NOT"_s)
            ++typeEnd;
        fields << plainText(s.in, start, start) + u' ' + declaredType(s.text(start + 1, typeEnd - 1), d, catalog);
        start = j + 1;
    }
    prelude.push_back(preludeStatement(QStringLiteral("DROP TYPE IF EXISTS %1 CASCADE").arg(name), s.pos(k)));
    prelude.push_back(preludeStatement(QStringLiteral("CREATE TYPE %1 AS (%2)").arg(name, fields.join(QStringLiteral(", "))),
                                       s.pos(k)));
}

// The parameters of a routine declared in the block whose type is a collection type of the block.
void addCollectionParameters(const Src &s, const Routine &r, Declarations &d)
{
    if (r.params < 0)
        return;
    int start = r.params;
    for (int k = r.params; k <= r.paramsEnd + 1; ++k) {
        if (k <= r.paramsEnd && !s.sym(k, u','))
            continue;
        int type = start + 1;
        while (type < k && (s.w(type) == u"IN"_s || s.w(type) == u"OUT"_s || s.w(type) == u"NOCOPY"_s))
            ++type;
        if (type < k && isName(s.in, type) && d.collectionTypes.contains(oracleName(s.in, type)))
            d.collections.insert(oracleName(s.in, start));
        start = k + 1;
    }
}

// The routine declared in the block, created as a routine of its own after what its body needs.
void nestedRoutine(const Src &s, const Routine &r, const Declarations &block, Catalog &catalog,
                   std::vector<Translation> &prelude)
{
    Declarations d = block;
    addCollectionParameters(s, r, d);
    std::vector<Edit> edits;
    renameDeclared(s, r.is + 1, r.end - 1, d, edits, false);
    if (const int pragma = autonomousPragma(s, r); pragma >= 0)
        edits.push_back({s.pos(pragma), s.end(pragma + 2) - s.pos(pragma), QString()});
    PositionMap map;
    const QString text = edited(s, edits, map, s.end(r.is), QStringLiteral("DECLARE "), s.end(r.end), QStringLiteral(";"));
    LocalScopeCatalog scope(catalog, d.schema, d.prefix + r.name.toLower() + QStringLiteral("$$"));
    Translation body = translateAgain(text, map, scope, RewrittenBy::UnitRule);
    for (Translation &piece : body.prelude)
        prelude.push_back(std::move(piece));
    body.prelude.clear();
    Routine header = r;
    header.returns = d.types.value(r.returns.toUpper(), r.returns);
    Output o;
    routineStatement(o, s, header, d.schema, u'"' + d.prefix + r.name.toLower() + u'"', body, d.types);
    o.sql.chop(2); // the ";" and line break after the statement
    prelude.push_back(preludeStatement(o));
}

} // namespace

bool plsqlBlockRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    if (in.word(0) != u"DECLARE"_s)
        return false;
    const Src s(in);
    Declarations d;
    if (auto *scope = dynamic_cast<LocalScopeCatalog *>(&catalog)) {
        d.schema = scope->schema();
        d.prefix = scope->prefix();
    } else {
        d.schema = QStringLiteral("pg_temp.");
        d.prefix = QStringLiteral("tavr") + QString::number(qHash(in.sql), 16) + QStringLiteral("$$");
    }
    if (!readDeclarations(s, d, catalog) || !d.any())
        return false;
    std::vector<Translation> prelude;
    for (int k : d.records)
        recordType(s, k, d, catalog, prelude);
    for (const Routine &r : d.bodies)
        nestedRoutine(s, r, d, catalog, prelude);
    std::vector<Edit> edits;
    for (const auto &[from, to] : d.removed)
        edits.push_back({s.pos(from), s.end(to) - s.pos(from), QString()});
    renameDeclared(s, 0, s.n - 1, d, edits, true);
    PositionMap map;
    const QString text = edited(s, edits, map);
    out = translateAgain(text, map, catalog, RewrittenBy::BlockRule);
    for (Translation &piece : out.prelude)
        prelude.push_back(std::move(piece));
    out.prelude = std::move(prelude);
    return true;
}

} // namespace ora::pg
