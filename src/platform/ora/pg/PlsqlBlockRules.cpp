// What a PL/SQL block declares that PL/pgSQL has no words for: record types (TYPE ... IS
// RECORD), collection types (TABLE OF ... [INDEX BY ...], VARRAY), variables of a cursor's
// row type, procedures and functions and exceptions declared inside the block. A record type becomes a
// composite type (a record of a package's record type is jsonb, as the package keeps it and
// its routines take and give it), a collection a jsonb object of its elements by key (oracompat.coll_*: its
// elements, constructors and methods COUNT, FIRST, LAST, LIMIT, NEXT, PRIOR, EXISTS, DELETE,
// EXTEND and TRIM, BULK COLLECT INTO it and FORALL over it), a cursor's row a record, and each
// routine a routine of its own, created before the block with the types. An anonymous
// block makes them in the session's temporary schema, under names drawn from its text; a
// stored routine in its owner's schema, named after itself (proc$$inner, pkg$member$$inner),
// which the dictionary does not show as objects of their own. An exception is raised and
// caught by a SQLSTATE of its own, drawn from its name, or by the state of the Oracle error
// that PRAGMA EXCEPTION_INIT gives it.
#include "platform/ora/pg/PlsqlParts.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace ora::pg {

using namespace Qt::StringLiterals;

namespace {

struct Edit {
    int pos;
    int len;
    QString text;
};

// A collection type the block declares, held as a jsonb object (oracompat.coll_*).
struct CollectionType {
    char kind = 'i'; // 'i' index-by integer, 's' index-by VARCHAR2, 'n' nested table, 'v' varray
    QString element; // PostgreSQL's type of an element
    QString textSize; // the size of an element of a VARCHAR2(n), as textSize(), or empty
    bool record = false; // an element is a composite, whose fields are set one by one
    QString limit = QStringLiteral("NULL"); // a varray's limit
    QString inner; // of a collection of collections: the upper-case name of the elements' type
};

// What a routine declared in the block uses of the variables and parameters around it: they
// come in as parameters of the same names, which a procedure that writes one hands back.
struct Shared {
    QStringList names; // upper-case, in the order of the parameters
    bool writes = false;
};

// What the declaration section of a block declares.
struct Declarations {
    QString schema; // as written before the names: pg_temp., "owner". or empty
    QString prefix; // lower-case start of the names
    QHash<QString, QString> types;    // Oracle name -> PostgreSQL's type
    QHash<QString, CollectionType> collectionTypes; // by Oracle name
    QHash<QString, QString> collections; // variables of a collection type -> the type's Oracle name
    QHash<QString, int> targetVariables; // collections -> the variables of elements a statement writes, where more than one
    QHash<QString, QString> references;  // collections the block sees from outside -> how it names them
    QHash<QString, std::pair<QString, QString>> keptRecords; // records a package keeps as jsonb -> type, reference
    QStringList packageRecordTypes; // record types a package declares, whose records the block keeps as jsonb too
    QHash<int, QString> keptRecordTypes; // the type token of each declaration of such a record -> the type
    QSet<QString> cursors;
    QHash<QString, int> cursorDeclarations; // cursors -> the token of their CURSOR
    QHash<QString, int> cursorRows;         // those whose row is a collection's element, the same
    QHash<QString, QString> routines; // Oracle name -> the routine's PostgreSQL name
    QHash<QString, QString> functionResults; // functions that return a collection (PACKAGE.NAME for a package's) -> its type
    QSet<QString> procedures;         // the routines that are procedures
    std::vector<int> records;         // the TYPE token of each record type, in order
    QHash<QString, QString> recordDefaults; // record types with default values of fields -> ROW(values) in Oracle's words
    QHash<QString, QHash<QString, QString>> fieldSizes; // record types -> their VARCHAR2(n) fields -> size (textSize())
    QHash<QString, QString> subtypes; // subtypes -> their base type as written
    QHash<QString, QString> recordVariables; // variables of those record types -> the type
    std::vector<Routine> bodies;      // routines with a body, in order
    QHash<QString, QString> exceptions; // Oracle name -> the SQLSTATE it is raised and caught by
    std::vector<std::pair<int, int>> removed; // token ranges of declarations that leave the block
    QSet<QString> sqlTypes;    // SQL collection types in collectionTypes, by name as written ([OWNER.]NAME)
    QSet<QString> notSqlTypes; // names looked up that are none
    bool rowOfCursor = false;
    Catalog *catalog = nullptr; // for the texts of dynamic SQL written as one string
    // The variables and parameters its routines may use (upper-case names) and PostgreSQL's
    // type of each; empty for one no parameter can carry.
    QHash<QString, QString> visibleTypes;
    QSet<QString> constants;       // those of them that are constants, which no routine writes
    QHash<QString, Shared> shared; // routines with a body -> what of them each uses

    // Whether a routine of the block hands back the error it ended with.
    bool anyWrites() const
    {
        return std::any_of(shared.begin(), shared.end(), [](const Shared &u) { return u.writes; });
    }

    QString name(const QString &oracle) const { return schema + u'"' + prefix + oracle.toLower() + u'"'; }
    bool any() const
    {
        return !types.isEmpty() || !routines.isEmpty() || !exceptions.isEmpty() || !sqlTypes.isEmpty() || rowOfCursor;
    }
    // The collection type of a variable, or null.
    const CollectionType *collection(const QString &variable) const
    {
        const auto it = collections.constFind(variable);
        if (it == collections.constEnd())
            return nullptr;
        const auto type = collectionTypes.constFind(*it);
        return type == collectionTypes.constEnd() ? nullptr : &*type;
    }
    // A variable the block declares, hiding one of that name from outside.
    void declareVariable(const QString &name, const QString &type)
    {
        references.remove(name);
        keptRecords.remove(name);
        if (collectionTypes.contains(type))
            collections.insert(name, type);
        else
            collections.remove(name);
    }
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

// Calls f(first, semi) for each declaration in tokens a..b: its first token and its ";".
template<typename F>
void forEachDeclaration(const Src &s, int a, int b, F f)
{
    for (int k = a; k <= b && k < s.n;) {
        const int semi = declarationEnd(s, k);
        if (semi < 0)
            return;
        f(k, semi);
        k = semi + 1;
    }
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

// Calls f(first, last) with the first and last token of each field of the record type whose
// fields are inside the parentheses open..close.
template<typename F>
void forEachField(const Src &s, int open, int close, F f)
{
    int start = open + 1, depth = 0;
    for (int j = open + 1; j <= close; ++j) {
        if (s.sym(j, u'('))
            ++depth;
        else if (s.sym(j, u')') && j < close)
            --depth;
        if (j < close && !(depth == 0 && s.sym(j, u',')))
            continue;
        f(start, j - 1);
        start = j + 1;
    }
}

// The token of a field's DEFAULT or ":=" among tokens a..b, or -1.
int fieldDefault(const Src &s, int a, int b)
{
    for (int j = a; j <= b; ++j)
        if (s.w(j) == u"DEFAULT"_s || tokenText(s.in, j) == u":="_s)
            return j;
    return -1;
}

// ROW(values) of the record type whose fields are inside the parentheses open..close, each
// field's default value or NULL; empty when no field has one.
QString recordDefaultValues(const Src &s, int open, int close)
{
    QStringList values;
    bool any = false;
    forEachField(s, open, close, [&](int first, int last) {
        const int value = fieldDefault(s, first, last);
        any = any || value >= 0;
        values << (value >= 0 ? s.text(value + 1, last) : QStringLiteral("NULL"));
    });
    return any ? QStringLiteral("ROW(%1)").arg(values.join(QStringLiteral(", "))) : QString();
}

// A type as written, or the base type of the subtype it names.
QString baseOf(const QString &written, const Declarations &d)
{
    return d.subtypes.value(written.simplified().toUpper(), written);
}

// The VARCHAR2(n) fields of the record type whose fields are inside the parentheses
// open..close: upper-case name -> size (as textSize()).
QHash<QString, QString> recordFieldSizes(const Src &s, int open, int close, const Declarations &d)
{
    QHash<QString, QString> sizes;
    forEachField(s, open, close, [&](int first, int last) {
        const int value = fieldDefault(s, first, last);
        int typeEnd = first + 1;
        while (typeEnd <= last && s.w(typeEnd) != u"NOT"_s && typeEnd != value)
            ++typeEnd;
        if (const QString size = textSize(baseOf(s.text(first + 1, typeEnd - 1), d)); !size.isEmpty())
            sizes.insert(oracleName(s.in, first), size);
    });
    return sizes;
}

// True when the type declaration from token k to semi holds a string or quoted name that its
// translation would lose: any but those of the default values of a record's fields.
bool losesLiteral(const Src &s, int k, int semi)
{
    if (s.w(k + 3) != u"RECORD"_s || !s.sym(k + 4, u'(') || closing(s, k + 4) != semi - 1)
        return hasLiteral(s, k, semi);
    bool loses = false;
    forEachField(s, k + 4, semi - 1, [&](int first, int last) {
        const int value = fieldDefault(s, first, last);
        loses = loses || hasLiteral(s, first, value >= 0 ? value : last);
    });
    return loses;
}

// TYPE name IS RECORD (...) | TABLE OF ... | VARRAY (n) OF ... from token k to semi. A
// declaration with a string or a quoted name (outside the default values of a record's
// fields) or a ";" inside stays as written and fails on the server.
void readType(const Src &s, int k, int semi, Declarations &d, Catalog &catalog)
{
    if (!isWord(s, k + 1) || s.w(k + 2) != u"IS"_s || losesLiteral(s, k, semi) || hasSemicolon(s, k, semi - 1))
        return; // a declaration PL/pgSQL reads as it is, or one that fails there
    const QString name = oracleName(s.in, k + 1);
    if (s.w(k + 3) == u"REF"_s && s.w(k + 4) == u"CURSOR"_s) { // [RETURN type]: any query fits a cursor variable
        d.types.insert(name, QStringLiteral("refcursor"));
        d.removed.emplace_back(k, semi);
        return;
    }
    if (s.w(k + 3) == u"RECORD"_s && s.sym(k + 4, u'(') && closing(s, k + 4) == semi - 1) {
        if (const QString values = recordDefaultValues(s, k + 4, semi - 1); !values.isEmpty())
            d.recordDefaults.insert(name, values);
        if (const QHash<QString, QString> sizes = recordFieldSizes(s, k + 4, semi - 1, d); !sizes.isEmpty())
            d.fieldSizes.insert(name, sizes);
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
    int index = stop;
    while (index < semi && s.w(index) != u"INDEX"_s)
        ++index;
    const QString written = baseOf(s.text(of + 1, stop - 1), d);
    const QString element = written.simplified().toUpper();
    CollectionType c;
    c.element = declaredType(written, d, catalog);
    c.textSize = textSize(written);
    if (const QString sized = sizedType(written); sized.startsWith(u"numeric"_s))
        c.element = sized; // a number of a size: its value rounded and checked as it is set
    if (const QString cursor = oracleName(s.in, of + 1);
        stop == of + 4 && s.sym(of + 2, u'%') && s.w(of + 3) == u"ROWTYPE"_s && d.cursors.contains(cursor)) {
        c.element = d.name(cursor + QStringLiteral("%ROWTYPE")); // a type of the cursor's columns
        d.cursorRows.insert(cursor, d.cursorDeclarations.value(cursor));
    }
    c.record = element.endsWith(u"%ROWTYPE"_s) || (d.types.contains(element) && !d.collectionTypes.contains(element));
    if (d.collectionTypes.contains(element))
        c.inner = element;
    if (s.w(k + 3) != u"TABLE"_s) {
        c.kind = 'v';
        if (s.sym(of - 3, u'(') && s.sym(of - 1, u')'))
            c.limit = s.text(of - 2, of - 2);
    } else if (index >= semi) {
        c.kind = 'n';
    } else if (s.w(index + 1) == u"BY"_s) {
        const QString key = declaredType(s.text(index + 2, semi - 1), d, catalog);
        c.kind = key == u"text"_s || key.startsWith(u"character"_s) ? 's' : 'i';
    }
    d.types.insert(name, QStringLiteral("jsonb"));
    d.collectionTypes.insert(name, c);
    d.removed.emplace_back(k, semi);
}

// The type name [OWNER.]NAME as a collection type of the block when it is a SQL collection type
// (an object type a synonym names: that type).
void knowSqlType(const QString &name, Declarations &d, Catalog &catalog)
{
    if (d.collectionTypes.contains(name) || d.types.contains(name) || d.notSqlTypes.contains(name) || isScalarType(name))
        return;
    const qsizetype dot = name.indexOf(u'.');
    SqlCollectionType sql;
    if (!sqlCollectionType(dot < 0 ? QString() : name.left(dot), name.mid(dot + 1), catalog, sql)) {
        d.notSqlTypes.insert(name);
        if (const QString object = sqlTypeOfSynonym(name, catalog); !object.isEmpty())
            d.types.insert(name, object);
        return;
    }
    CollectionType c;
    c.kind = sql.kind;
    c.element = sql.element;
    c.record = sql.record;
    c.limit = sql.limit;
    d.collectionTypes.insert(name, c);
    d.sqlTypes.insert(name);
    if (!sql.synonymOf.isEmpty())
        d.types.insert(name, sql.synonymOf);
}

// The type named at token k ([owner.]name) as a collection type of the block when it is a SQL
// collection type; its name as the block's collections name it.
QString typeAt(const Src &s, int k, Declarations &d, Catalog &catalog)
{
    QString name = oracleName(s.in, k);
    if (s.sym(k + 1, u'%') || (s.sym(k + 1, u'.') && s.sym(k + 3, u'%')))
        return name;
    if (s.sym(k + 1, u'.') && isName(s.in, k + 2))
        name += u'.' + oracleName(s.in, k + 2);
    knowSqlType(name, d, catalog);
    return name;
}

// The base type of SUBTYPE name IS type [NOT NULL] [RANGE ...] from token k to semi, as
// written; empty for another declaration.
QString subtypeBase(const Src &s, int k, int semi)
{
    if (s.w(k) != u"SUBTYPE"_s || !isWord(s, k + 1) || s.w(k + 2) != u"IS"_s || hasLiteral(s, k, semi))
        return QString();
    int end = k + 3;
    while (end < semi && s.w(end) != u"NOT"_s && s.w(end) != u"RANGE"_s)
        ++end;
    return s.text(k + 3, end - 1);
}

// SUBTYPE name IS type ... from token k to semi: the name stands for its base type (a
// collection's subtype is that collection type).
void readSubtype(const Src &s, int k, int semi, Declarations &d, Catalog &catalog)
{
    const QString base = subtypeBase(s, k, semi);
    if (base.isEmpty())
        return;
    const QString name = oracleName(s.in, k + 1);
    const QString upper = base.simplified().toUpper();
    if (const auto c = d.collectionTypes.constFind(upper); c != d.collectionTypes.constEnd())
        d.collectionTypes.insert(name, *c);
    d.types.insert(name, declaredType(base, d, catalog));
    d.subtypes.insert(name, base.simplified());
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

// PostgreSQL's type of a variable whose type starts at token `type` of its declaration (which
// ends at semi), as a parameter can carry it; empty for a row of a cursor.
QString variableType(const Src &s, int type, int semi, const Declarations &d, Catalog &catalog)
{
    int end = type;
    while (end < semi && s.w(end) != u"DEFAULT"_s && tokenText(s.in, end) != u":="_s
           && !(s.w(end) == u"NOT"_s && s.w(end + 1) == u"NULL"_s))
        ++end;
    const QString name = oracleName(s.in, type);
    if (end == type + 3 && s.sym(type + 1, u'%')) {
        if (s.w(type + 2) == u"ROWTYPE"_s && d.cursors.contains(name))
            return QString();
        if (s.w(type + 2) == u"TYPE"_s && d.visibleTypes.contains(name))
            return d.visibleTypes.value(name);
    }
    return declaredType(s.text(type, end - 1), d, catalog);
}

// name EXCEPTION; from token k to semi; false for other declarations.
bool readException(const Src &s, int k, int semi, Declarations &d)
{
    if (!isName(s.in, k) || s.w(k + 1) != u"EXCEPTION"_s || semi != k + 2)
        return false;
    const QString name = oracleName(s.in, k);
    if (!d.exceptions.contains(name))
        d.exceptions.insert(name, userExceptionState(name));
    return true;
}

// The first FUNCTION of tokens a..b that is PIPELINED, -1 when none is: only a unit's and a
// package's own functions may be.
int pipelinedFunction(const Src &s, int a, int b)
{
    for (int k = a; k <= b && k < s.n; ++k) {
        if (s.w(k) != u"FUNCTION"_s || !isName(s.in, k + 1))
            continue;
        Routine r;
        readRoutine(s, k, r);
        if (r.pipelined)
            return k;
    }
    return -1;
}

QString pgVariable(const QString &name);

// The variable declared at token k with its type at token `type`: when the type is a record
// type of a package, the variable is kept as jsonb, as the package's routines take and give it.
void declareKeptRecord(const Src &s, int k, int type, Declarations &d)
{
    const QString typeName = oracleName(s.in, type);
    if (!isWord(s, k) || !d.packageRecordTypes.contains(typeName) || s.sym(type + 1, u'.') || s.sym(type + 1, u'%'))
        return;
    const QString name = oracleName(s.in, k);
    d.keptRecords.insert(name, {typeName, pgVariable(name)});
    d.keptRecordTypes.insert(type, typeName);
    d.visibleTypes.insert(name, QStringLiteral("jsonb"));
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
            if (const int piped = pipelinedFunction(s, k, body ? r.end : r.semi); piped >= 0)
                refuseCompile(s.in.sql, s.pos(piped),
                              QStringLiteral("PLS-00653: aggregate/table functions are not allowed in PL/SQL scope"));
            if ((!body && r.is >= 0) || r.semi < k || hasSemicolon(s, k, body ? r.is : r.semi - 1)
                || (!body && hasLiteral(s, k, r.semi)) || (body && headerLosesText(s, k, r)))
                return false; // a header that is none, or a declaration that would lose its text
            d.routines.insert(r.name, d.name(r.name));
            if (!r.function)
                d.procedures.insert(r.name);
            else if (d.collectionTypes.contains(r.returns.toUpper()))
                d.functionResults.insert(r.name, r.returns.toUpper());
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
        } else if (w == u"SUBTYPE"_s) {
            readSubtype(s, k, semi, d, catalog);
        } else if (w == u"PRAGMA"_s) {
            readPragma(s, k, semi, d);
        } else if (readException(s, k, semi, d)) {
            d.removed.emplace_back(k, semi);
        } else if (w == u"CURSOR"_s) {
            if (isName(s.in, k + 1)) {
                d.cursors.insert(oracleName(s.in, k + 1));
                d.cursorDeclarations.insert(oracleName(s.in, k + 1), k);
            }
        } else if (isName(s.in, k)) {
            const int type = s.w(k + 1) == u"CONSTANT"_s ? k + 2 : k + 1;
            if (isName(s.in, type)) {
                const QString typeName = typeAt(s, type, d, catalog);
                d.declareVariable(oracleName(s.in, k), typeName);
                if (d.fieldSizes.contains(typeName))
                    d.recordVariables.insert(oracleName(s.in, k), typeName);
                else
                    d.recordVariables.remove(oracleName(s.in, k));
                if (s.sym(type + 1, u'%') && s.w(type + 2) == u"ROWTYPE"_s && d.cursors.contains(typeName))
                    d.rowOfCursor = true;
                d.visibleTypes.insert(oracleName(s.in, k), variableType(s, type, semi, d, catalog));
                declareKeptRecord(s, k, type, d);
                if (type == k + 2)
                    d.constants.insert(oracleName(s.in, k));
            }
        }
        k = semi + 1;
    }
    return false;
}

// True when token k starts a statement of the block.
bool statementStart(const Src &s, int k)
{
    const QString &before = s.w(k - 1);
    return k == 0 || s.sym(k - 1, u';') || (s.sym(k - 1, u'>') && s.sym(k - 2, u'>')) || before == u"BEGIN"_s
           || before == u"THEN"_s || before == u"ELSE"_s || (before == u"LOOP"_s && s.w(k - 2) != u"END"_s);
}

// True when token k is the type of a variable or constant the declaration before it names.
bool declaresVariable(const Src &s, int k)
{
    const int name = s.w(k - 1) == u"CONSTANT"_s ? k - 2 : k - 1;
    const QString &before = s.w(name - 1);
    return name > 0 && isName(s.in, name)
           && (s.sym(name - 1, u';') || before == u"DECLARE"_s || before == u"IS"_s || before == u"AS"_s);
}

// The first token of the statement that holds token k.
int statementOf(const Src &s, int k)
{
    while (k > 0 && !statementStart(s, k))
        --k;
    return k;
}

// True when the name at token k is a whole argument of a procedure called as a statement,
// which may be an OUT argument (not one of DBMS_OUTPUT or RAISE_APPLICATION_ERROR, which only read).
bool procedureArgument(const Src &s, int k, int after)
{
    const bool alone = (s.sym(k - 1, u'(') || s.sym(k - 1, u',') || tokenText(s.in, k - 1) == u"=>"_s)
                       && (s.sym(after, u',') || s.sym(after, u')'));
    const int start = statementOf(s, k);
    if (!alone || !isName(s.in, start) || s.w(start) == u"DBMS_OUTPUT"_s || s.w(start) == u"RAISE_APPLICATION_ERROR"_s)
        return false;
    static const QStringList words{u"IF"_s, u"ELSIF"_s, u"WHILE"_s, u"RETURN"_s, u"SELECT"_s, u"INSERT"_s, u"UPDATE"_s,
                                   u"DELETE"_s, u"MERGE"_s, u"FOR"_s, u"FORALL"_s, u"CASE"_s, u"WHEN"_s, u"EXIT"_s,
                                   u"CLOSE"_s, u"RAISE"_s, u"PIPE"_s, u"WITH"_s, u"LOCK"_s, u"NULL"_s};
    if (words.contains(s.w(start)))
        return false;
    for (int j = start; j < k; ++j)
        if (tokenText(s.in, j) == u":="_s)
            return false;
    return true;
}

// The records of a package's record type and the collections of a type the block knows that
// the blocks inside the block declare (DECLARE ... BEGIN as a statement), kept as jsonb as the
// block's own are. (A name the block declares itself keeps its own meaning.)
void declareInnerVariables(const Src &s, Declarations &d)
{
    for (int k = 1; k < s.n; ++k) {
        if (s.w(k) != u"DECLARE"_s || !statementStart(s, k))
            continue;
        for (int j = k + 1; j < s.n && s.w(j) != u"BEGIN"_s;) {
            const int semi = declarationEnd(s, j);
            if (semi < 0)
                return;
            const int type = s.w(j + 1) == u"CONSTANT"_s ? j + 2 : j + 1;
            if (isName(s.in, j))
                declareKeptRecord(s, j, type, d);
            const QString name = isName(s.in, j) ? oracleName(s.in, j) : QString();
            const bool plainType = type + 1 == semi || s.w(type + 1) == u"DEFAULT"_s || tokenText(s.in, type + 1) == u":="_s;
            if (!name.isEmpty() && !d.visibleTypes.contains(name) && isName(s.in, type) && plainType
                && d.collectionTypes.contains(oracleName(s.in, type))) {
                d.collections.insert(name, oracleName(s.in, type));
                d.visibleTypes.insert(name, QStringLiteral("jsonb"));
            }
            j = semi + 1;
        }
    }
}

// True when the name at token k is one of the targets of an INTO.
bool intoTargetAt(const Src &s, int k)
{
    int before = k - 1; // back over the targets before it to INTO
    while (s.sym(before, u',')) {
        int j = before - 1;
        while (isName(s.in, j) && s.sym(j - 1, u'.'))
            j -= 2;
        if (!isName(s.in, j))
            break;
        before = j - 1;
    }
    return s.w(before) == u"INTO"_s;
}

// True when the name at token k is written there: assigned (also an element or a field of
// it), changed by a collection's method, a target of INTO, a cursor variable opened, an OUT
// bind of dynamic SQL, or an argument that may be an OUT argument.
bool writtenAt(const Src &s, int k)
{
    int after = k + 1; // past its elements and fields
    for (bool more = true; more;) {
        more = false;
        if (s.sym(after, u'(')) {
            const int close = closing(s, after);
            if (close < 0)
                return true;
            after = close + 1;
            more = true;
        } else if (s.sym(after, u'.') && isName(s.in, after + 1)) {
            const QString &member = s.w(after + 1);
            if (member == u"EXTEND"_s || member == u"TRIM"_s || member == u"DELETE"_s)
                return true;
            after += 2;
            more = true;
        }
    }
    if (tokenText(s.in, after) == u":="_s || s.w(k - 1) == u"OPEN"_s || s.w(k - 1) == u"OUT"_s)
        return true;
    return intoTargetAt(s, k) || procedureArgument(s, k, after);
}

// Fills d.shared: what each routine with a body uses of the names visible to it, also through
// the routines of the block it calls. A use that no parameter can carry and one hidden by a
// name of the caller's own are ORA-03001.
void findShared(const Src &s, Declarations &d)
{
    QHash<QString, QStringList> calls, own;
    for (const Routine &r : d.bodies) {
        Shared &used = d.shared[r.name];
        own[r.name] = localNames(s, r);
        for (int k = r.is + 1; k < r.end; ++k) {
            if (!isWord(s, k) || s.sym(k - 1, u'.'))
                continue;
            const QString name = oracleName(s.in, k);
            if (own[r.name].contains(name))
                continue;
            if (d.routines.contains(name)) {
                calls[r.name] << name;
            } else if (d.visibleTypes.contains(name)) {
                if (!used.names.contains(name))
                    used.names << name;
                used.writes = used.writes || (!d.constants.contains(name) && writtenAt(s, k));
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const Routine &r : d.bodies) {
            for (const QString &callee : std::as_const(calls[r.name])) {
                const Shared c = d.shared.value(callee);
                Shared &used = d.shared[r.name];
                for (const QString &name : c.names) {
                    if (used.names.contains(name))
                        continue;
                    if (own[r.name].contains(name))
                        refuse(3001);
                    used.names << name;
                    changed = true;
                }
                if (c.writes && !used.writes)
                    used.writes = changed = true;
            }
        }
    }
    for (const Routine &r : d.bodies) {
        const Shared &used = d.shared[r.name];
        const bool untyped = std::any_of(used.names.begin(), used.names.end(),
                                         [&](const QString &name) { return d.visibleTypes.value(name).isEmpty(); });
        if (untyped)
            refuse(3001);
    }
}

// A name of the block's as PostgreSQL reads it.
QString pgVariable(const QString &name)
{
    const QString lower = name.toLower();
    const bool plain = std::all_of(lower.begin(), lower.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
    });
    return plain ? lower : u'"' + lower + u'"';
}

// The variable that brings back the error a routine of the block ended with.
const QString kHandedBackError = QStringLiteral("\"tavr$err\"");

// The record a function of the block that writes names around it comes back in: those names,
// the error it ended with, and its value.
const QString kFunctionResult = QStringLiteral("\"tavr$fr\"");
const QString kResultValue = QStringLiteral("\"tavr$result\"");

// The variables of a block whose routines write names around them: what their calls hand back.
QString handedBackDeclarations(const Declarations &d)
{
    return d.anyWrites() ? kHandedBackError + QStringLiteral(" text[]; ") + kFunctionResult + QStringLiteral(" record; ")
                         : QString();
}

// The arguments that carry what a routine of the block uses of the names around it.
QString sharedArguments(const Shared &used)
{
    QStringList args;
    for (const QString &name : used.names)
        args << pgVariable(name) + QStringLiteral(" => ") + pgVariable(name);
    if (used.writes)
        args << kHandedBackError + QStringLiteral(" => ") + kHandedBackError;
    return args.join(QStringLiteral(", "));
}

// The pieces of the calls of oracompat.coll_* for a collection of type c.
struct CollectionCall {
    explicit CollectionCall(const CollectionType &type) : c(type) {}
    const CollectionType &c;
    bool text() const { return c.kind == 's'; }
    QString keyType() const { return text() ? QStringLiteral("text") : QStringLiteral("numeric"); }
    // kind and limit, the last arguments of most calls
    QString kindArgs() const { return QStringLiteral("'%1', %2").arg(QChar::fromLatin1(c.kind), c.limit); }
    QString kind() const { return QStringLiteral("'%1'").arg(QChar::fromLatin1(c.kind)); }
    // an argument converted to the key's type: argOpen() + expression + argClose()
    static QString argOpen() { return QStringLiteral("CAST(("); }
    QString argClose() const { return QStringLiteral(") AS %1)").arg(keyType()); }
    // the key an index names
    static QString keyOpen() { return QStringLiteral("oracompat.coll_key(CAST(("); }
    QString keyClose() const { return argClose() + u')'; }
    // an element's value as jsonb
    QString valueOpen() const { return c.record ? QStringLiteral("to_jsonb((") : QStringLiteral("to_jsonb(CAST(("); }
    QString valueClose() const { return c.record ? QStringLiteral("))") : QStringLiteral(") AS %1))").arg(c.element); }
    // a key of the collection as the key's PL/SQL type
    QString keyResult(const QString &call) const
    {
        return text() ? call : QStringLiteral("CAST(%1 AS integer)").arg(call);
    }
};

// The variable that holds a record element while one of its fields is set.
QString recordScratch(const QString &collection)
{
    return QStringLiteral("\"tavr$r_%1\"").arg(collection.toLower());
}

// The variable that holds an element of a collection of scalars while a FETCH adds it; with
// n from 2 the n-th of those a statement writes in place of its targets.
QString elementScratch(const QString &collection, int n = 1)
{
    return n > 1 ? QStringLiteral("\"tavr$v_%1$%2\"").arg(collection.toLower()).arg(n)
                 : QStringLiteral("\"tavr$v_%1\"").arg(collection.toLower());
}

// The variables of the block's own that its statements on collections need.
QString scratchDeclarations(const Declarations &d)
{
    QString text;
    for (auto it = d.collections.constBegin(); it != d.collections.constEnd(); ++it)
        if (const CollectionType *c = d.collection(it.key())) {
            text += QStringLiteral("%1 %2; ").arg(c->record ? recordScratch(it.key()) : elementScratch(it.key()), c->element);
            if (c->record) // (what a statement writes into a record element or a field of one)
                text += QStringLiteral("%1 %2; ").arg(elementScratch(it.key()), c->element);
            for (int n = 2; n <= d.targetVariables.value(it.key()); ++n)
                text += QStringLiteral("%1 %2; ").arg(elementScratch(it.key(), n), c->element);
        }
    for (auto it = d.keptRecords.constBegin(); it != d.keptRecords.constEnd(); ++it)
        if (const QString type = d.types.value(it->first); !type.isEmpty())
            text += QStringLiteral("%1 %2; ").arg(recordScratch(it.key()), type);
    return text.isEmpty() ? text : text + QStringLiteral("\"tavr$k\" text; ");
}

// "r.field := value;" at token k, of a field of a size of a record the block declares: the
// value as it fits the field.
void fittedField(const Src &s, int k, const Declarations &d, std::vector<Edit> &edits)
{
    const auto type = d.recordVariables.constFind(oracleName(s.in, k));
    if (type == d.recordVariables.constEnd() || !statementStart(s, k) || !isWord(s, k + 2) || tokenText(s.in, k + 3) != u":="_s)
        return;
    const QString size = d.fieldSizes.value(*type).value(oracleName(s.in, k + 2));
    const int semi = declarationEnd(s, k + 4);
    if (size.isEmpty() || semi < 0)
        return;
    edits.push_back({s.pos(k + 3), 2, QStringLiteral(":= ") + fittedTextBefore()});
    edits.push_back({s.pos(semi), 1, fittedTextAfter(size) + u';'});
}

// "... INTO r ...;" at token k, of a record whose type the block declares with fields of a
// size: each such field is checked after the statement.
void fittedRecordFields(const Src &s, int k, const Declarations &d, std::vector<Edit> &edits)
{
    const auto type = d.recordVariables.constFind(oracleName(s.in, k));
    if (type == d.recordVariables.constEnd() || s.sym(k + 1, u',') || s.sym(k + 1, u'('))
        return;
    const QHash<QString, QString> sizes = d.fieldSizes.value(*type);
    const int semi = declarationEnd(s, k);
    if (sizes.isEmpty() || semi < 0)
        return;
    QString checks;
    QStringList fields = sizes.keys();
    fields.sort();
    for (const QString &field : fields) // (its name as the record's type has it)
        checks += QStringLiteral(" PERFORM oracompat.fit_text(%1.\"%2\"%3);")
                      .arg(plainText(s.in, k, k), field == field.toUpper() ? field.toLower() : field, sizes.value(field));
    edits.push_back({s.pos(semi), 1, u';' + checks});
}

// Replaces the commas between the arguments inside the parentheses open..close by text.
void replaceArgumentCommas(const Src &s, int open, int close, const QString &text, std::vector<Edit> &edits)
{
    int depth = 0;
    for (int j = open + 1; j < close; ++j) {
        if (s.sym(j, u'('))
            ++depth;
        else if (s.sym(j, u')'))
            --depth;
        else if (depth == 0 && s.sym(j, u','))
            edits.push_back({s.pos(j), 1, text});
    }
}

// A collection's method (v.COUNT, v.NEXT(i), v.DELETE(m, n), ...) at token k (the variable,
// or the last token of what gives the collection, which starts at token first), which ref
// names; false for others.
bool collectionMethod(const Src &s, int k, const QString &ref, const CollectionType &type, std::vector<Edit> &edits,
                      int first = -1)
{
    const CollectionCall c(type);
    const QString &method = s.w(k + 2);
    const bool args = s.sym(k + 3, u'(');
    const int close = args ? closing(s, k + 3) : -1;
    if (args && close < 0)
        return false;
    const int from = s.pos(first < 0 ? k : first);
    auto replaceTo = [&](int last, const QString &text) { edits.push_back({from, s.end(last) - from, text}); };
    auto call = [&](const QString &fn) { return QStringLiteral("oracompat.coll_%1(%2, %3)").arg(fn, ref, c.kind()); };
    if (method == u"COUNT"_s) {
        replaceTo(k + 2, call(QStringLiteral("count")));
    } else if (method == u"FIRST"_s || method == u"LAST"_s) {
        replaceTo(k + 2, c.keyResult(call(method.toLower())));
    } else if (method == u"LIMIT"_s) {
        replaceTo(k + 2, QStringLiteral("CAST(%1 AS integer)").arg(type.limit));
    } else if ((method == u"NEXT"_s || method == u"PRIOR"_s || method == u"EXISTS"_s) && args) {
        replaceTo(k + 3, QStringLiteral("oracompat.coll_%1(%2, ").arg(method.toLower(), ref) + c.argOpen());
        edits.push_back({s.pos(close), 1, c.argClose() + QStringLiteral(", ") + c.kind() + u')'});
    } else if (method == u"DELETE"_s && statementStart(s, first < 0 ? k : first)) {
        if (!args) {
            replaceTo(k + 2, ref + QStringLiteral(" := ") + call(QStringLiteral("delete")));
            return true;
        }
        replaceTo(k + 3, ref + QStringLiteral(" := oracompat.coll_delete(%1, %2, ").arg(ref, c.kind()) + c.argOpen());
        replaceArgumentCommas(s, k + 3, close, c.argClose() + QStringLiteral(", ") + c.argOpen(), edits);
        edits.push_back({s.pos(close), 1, c.argClose() + u')'});
    } else if ((method == u"EXTEND"_s || method == u"TRIM"_s) && statementStart(s, first < 0 ? k : first)) {
        const QString fn = QStringLiteral("oracompat.coll_%1(%2, %3").arg(method.toLower(), ref, c.kind())
                           + (method == u"EXTEND"_s ? QStringLiteral(", ") + type.limit : QString());
        if (args)
            replaceTo(k + 3, ref + QStringLiteral(" := ") + fn + QStringLiteral(", "));
        else
            replaceTo(k + 2, ref + QStringLiteral(" := ") + fn + u')');
    } else {
        return false;
    }
    return true;
}

// An element v(i) of a collection at token k (the variable), which ref names: read, set by
// "v(i) := value;", or a field of it set by "v(i).field := value;"; false for other forms.
bool collectionElement(const Src &s, int k, const QString &ref, const CollectionType &type, std::vector<Edit> &edits)
{
    const CollectionCall c(type);
    const int close = closing(s, k + 1);
    if (close < 0)
        return false;
    const bool start = statementStart(s, k);
    const int field = s.sym(close + 1, u'.') && tokenText(s.in, close + 3) == u":="_s ? close + 2 : -1;
    const int assign = tokenText(s.in, close + 1) == u":="_s ? close + 1 : (field > 0 ? close + 3 : -1);
    const int semi = assign > 0 ? declarationEnd(s, assign + 1) : -1;
    auto replace = [&](int token, const QString &text) { edits.push_back({s.pos(token), s.end(token) - s.pos(token), text}); };
    if (start && assign > 0 && semi > 0 && field < 0) {
        replace(k, ref + QStringLiteral(" := oracompat.coll_put(%1, ").arg(ref) + c.keyOpen());
        replace(k + 1, QString());
        replace(close, c.keyClose() + QStringLiteral(", "));
        if (type.textSize.isEmpty()) {
            replace(assign, c.valueOpen());
            replace(semi, c.valueClose() + QStringLiteral(", ") + c.kindArgs() + QStringLiteral(");"));
        } else { // a text of a size: the value as it fits
            replace(assign, c.valueOpen() + fittedTextBefore());
            replace(semi, fittedTextAfter(type.textSize) + c.valueClose() + QStringLiteral(", ") + c.kindArgs() + QStringLiteral(");"));
        }
    } else if (start && semi > 0 && field > 0 && type.record) {
        const QString scratch = recordScratch(s.text(k, k));
        replace(k, QStringLiteral("\"tavr$k\" := ") + c.keyOpen());
        replace(k + 1, QString());
        const QString slot = QStringLiteral("oracompat.coll_slot(%1, \"tavr$k\", %2)").arg(ref, c.kindArgs());
        replace(close, c.keyClose()
                           + QStringLiteral("; %1 := jsonb_populate_record(CAST(NULL AS %2), %3); %1")
                                 .arg(scratch, type.element, slot));
        replace(semi, QStringLiteral("; %1 := oracompat.coll_put(%1, \"tavr$k\", to_jsonb(%2), %3);")
                          .arg(ref, scratch, c.kindArgs()));
    } else if (field < 0 && assign < 0) {
        const QString get = QStringLiteral("oracompat.coll_%1(%2, ").arg(type.record ? u"get" : u"text", ref) + c.keyOpen();
        replace(k, type.record ? QStringLiteral("(jsonb_populate_record(CAST(NULL AS %1), %2").arg(type.element, get)
                               : QStringLiteral("(CAST(") + get);
        replace(k + 1, QString());
        replace(close, c.keyClose() + QStringLiteral(", ") + c.kindArgs()
                           + (type.record ? QStringLiteral(")))") : QStringLiteral(") AS %1))").arg(type.element)));
    } else {
        return false;
    }
    return true;
}

// An element v(i)(j) of a collection of collections at token k (the ")" of i at close), which
// ref names: read, or set by "v(i)(j) := value;", which puts the inner collection back in
// its place (an associative array's new element an empty one). ORA-03001 for a record of
// the inner collection and a method of an element.
bool nestedElement(const Src &s, int k, int close, const QString &ref, const CollectionType &outer,
                   const CollectionType &inner, std::vector<Edit> &edits)
{
    const int innerClose = closing(s, close + 1);
    if (innerClose < 0)
        return false;
    if (inner.record || s.sym(innerClose + 1, u'.') || s.sym(innerClose + 1, u'('))
        unimplementedAt(s.in, innerClose + 1);
    const CollectionCall o(outer), i(inner);
    auto replace = [&](int token, const QString &text) { edits.push_back({s.pos(token), s.end(token) - s.pos(token), text}); };
    const int assign = statementStart(s, k) && tokenText(s.in, innerClose + 1) == u":="_s ? innerClose + 1 : -1;
    const int semi = assign > 0 ? declarationEnd(s, assign + 1) : -1;
    replace(k + 1, QString());
    replace(close + 1, QString());
    if (semi > 0) {
        replace(k, QStringLiteral("\"tavr$k\" := ") + CollectionCall::keyOpen());
        replace(close, o.keyClose()
                           + QStringLiteral("; %1 := oracompat.coll_put(%1, \"tavr$k\", oracompat.coll_put("
                                            "nullif(oracompat.coll_slot(%1, \"tavr$k\", %2), 'null'), ")
                                 .arg(ref, o.kindArgs())
                           + CollectionCall::keyOpen());
        replace(innerClose, i.keyClose() + QStringLiteral(", "));
        replace(assign, i.valueOpen());
        replace(semi, i.valueClose() + QStringLiteral(", %1), %2);").arg(i.kindArgs(), o.kindArgs()));
        return true;
    }
    replace(k, QStringLiteral("CAST(oracompat.coll_text(nullif(oracompat.coll_get(%1, ").arg(ref) + CollectionCall::keyOpen());
    replace(close, o.keyClose() + QStringLiteral(", %1), 'null'), ").arg(o.kindArgs()) + CollectionCall::keyOpen());
    replace(innerClose, i.keyClose() + QStringLiteral(", %1) AS %2)").arg(i.kindArgs(), inner.element));
    return true;
}

// The statement "v(i).EXTEND(n);", TRIM or DELETE at token k (the ")" of i at close) that
// changes an inner collection: it changes a copy (the variable of v's elements), which goes
// back in its place. method: the edits of the method on the copy, from token k.
void elementChange(const Src &s, int k, int close, const QString &ref, const CollectionType &outer,
                   const std::vector<Edit> &method, std::vector<Edit> &edits)
{
    const CollectionCall o(outer);
    const QString copy = elementScratch(oracleName(s.in, k));
    edits.push_back({s.pos(k), s.end(k + 1) - s.pos(k), QStringLiteral("\"tavr$k\" := ") + CollectionCall::keyOpen()});
    const int from = s.pos(close);
    edits.push_back({from, method.front().pos + method.front().len - from,
                     o.keyClose()
                         + QStringLiteral("; %1 := nullif(oracompat.coll_get(%2, \"tavr$k\", %3), 'null'); ").arg(copy, ref, o.kindArgs())
                         + method.front().text});
    edits.insert(edits.end(), method.begin() + 1, method.end());
    edits.push_back({s.end(declarationEnd(s, close + 1)), 0,
                     QStringLiteral(" %1 := oracompat.coll_put(%1, \"tavr$k\", %2, %3);").arg(ref, copy, o.kindArgs())});
}

// A method of an element v(i) of a collection of collections at token k (the ")" of i at
// close), which ref names: one that reads the inner collection, v(i).COUNT or v(i).EXISTS(j),
// as the method's text around the element; one that changes it as elementChange() has it.
// ORA-03001 for LIMIT.
bool elementMethod(const Src &s, int k, int close, const QString &ref, const CollectionType &outer,
                   const CollectionType &inner, std::vector<Edit> &edits)
{
    std::vector<Edit> method;
    const QString &word = s.w(close + 2);
    if (statementStart(s, k) && (word == u"EXTEND"_s || word == u"TRIM"_s || word == u"DELETE"_s)
        && collectionMethod(s, close, elementScratch(oracleName(s.in, k)), inner, method, k) && declarationEnd(s, close + 1) > 0) {
        elementChange(s, k, close, ref, outer, method, edits);
        return true;
    }
    const QString mark(QChar(1)); // where the method's text names the collection
    method.clear();
    const qsizetype at = collectionMethod(s, close, mark, inner, method) ? method.front().text.indexOf(mark) : -1;
    if (at < 0)
        unimplementedAt(s.in, close + 2);
    const CollectionCall o(outer);
    edits.push_back({s.pos(k), s.end(k + 1) - s.pos(k),
                     method.front().text.left(at) + QStringLiteral("nullif(oracompat.coll_get(%1, ").arg(ref)
                         + CollectionCall::keyOpen()});
    edits.push_back({method.front().pos, method.front().len,
                     o.keyClose() + QStringLiteral(", %1), 'null')").arg(o.kindArgs()) + method.front().text.mid(at + 1)});
    edits.insert(edits.end(), method.begin() + 1, method.end());
    return true;
}

// A constructor t(a, b, ...) of the nested table or varray type at token k.
void collectionConstructor(const Src &s, int k, const CollectionType &type, std::vector<Edit> &edits)
{
    const CollectionCall c(type);
    const int close = closing(s, k + 1);
    const bool empty = close == k + 2;
    edits.push_back({s.pos(k), s.end(k + 1) - s.pos(k),
                     QStringLiteral("oracompat.coll_of(CAST(ARRAY[") + (empty ? QString() : c.valueOpen())});
    replaceArgumentCommas(s, k + 1, close, c.valueClose() + QStringLiteral(", ") + c.valueOpen(), edits);
    edits.push_back(
        {s.pos(close), 1, (empty ? QString() : c.valueClose()) + QStringLiteral("] AS jsonb[]), %1)").arg(type.limit)});
}

// The ";" of the SELECT ... INTO or FETCH ... INTO whose targets hold the name at token k
// (a record, or a field of it), or -1.
int intoTarget(const Src &s, int k)
{
    const QString &first = s.w(statementOf(s, k));
    return (first == u"SELECT"_s || first == u"FETCH"_s) && intoTargetAt(s, k) ? declarationEnd(s, k) : -1;
}

// The upper-case name of the type of the field of the record type the block declares, as
// written when it is one name; else empty.
QString fieldType(const Src &s, const Declarations &d, const QString &recordType, const QString &field)
{
    QString type;
    for (int k : d.records) {
        if (oracleName(s.in, k + 1) != recordType)
            continue;
        forEachField(s, k + 4, closing(s, k + 4), [&](int first, int last) {
            if (oracleName(s.in, first) == field && first + 1 <= last && isWord(s, first + 1))
                type = oracleName(s.in, first + 1);
        });
    }
    return type;
}

// A record a package keeps as jsonb at token k: a field of it, set whole by "r := value;" or
// field by field by "r.field := value;", a target of SELECT or FETCH INTO, and else the jsonb
// itself, as the package's routines take it; false for others.
bool keptRecordUse(const Src &s, int k, const QString &name, const Declarations &d, std::vector<Edit> &edits)
{
    const auto it = d.keptRecords.constFind(name);
    const QString type = it == d.keptRecords.constEnd() ? QString() : d.types.value(it->first);
    if (type.isEmpty())
        return false;
    const QString &ref = it->second;
    const QString value = QStringLiteral("jsonb_populate_record(CAST(NULL AS %1), %2)").arg(type, ref);
    auto replace = [&](int token, const QString &text) { edits.push_back({s.pos(token), s.end(token) - s.pos(token), text}); };
    const bool start = statementStart(s, k);
    if (start && s.sym(k + 1, u'.') && tokenText(s.in, k + 3) == u":="_s && declarationEnd(s, k + 4) > 0) {
        const QString scratch = recordScratch(s.text(k, k));
        const int semi = declarationEnd(s, k + 4);
        // a field of a package's record type takes the record as jsonb, or as a composite
        const bool record = d.packageRecordTypes.contains(fieldType(s, d, it->first, oracleName(s.in, k + 2)));
        replace(k, QStringLiteral("%1 := %2; %1").arg(scratch, value));
        if (record)
            replace(k + 3, QStringLiteral(":= jsonb_populate_record(%1.%2, to_jsonb((").arg(scratch, s.text(k + 2, k + 2)));
        replace(semi, QStringLiteral("%1; %2 := to_jsonb(%3);").arg(record ? QStringLiteral(")))") : QString(), ref, scratch));
    } else if (start && tokenText(s.in, k + 1) == u":="_s && declarationEnd(s, k + 2) > 0) {
        const int semi = declarationEnd(s, k + 2);
        replace(k, ref);
        if (semi == k + 3 && s.w(k + 2) == u"NULL"_s)
            return true;
        replace(k + 1, QStringLiteral(":= to_jsonb(("));
        replace(semi, QStringLiteral("));"));
    } else if (const int semi = intoTarget(s, k); semi > 0) {
        // the statement fills the record's scratch (set first when it fills fields of it)
        const QString scratch = recordScratch(s.text(k, k));
        const int statement = statementOf(s, k);
        if (s.sym(k + 1, u'.'))
            edits.push_back({s.pos(statement), 0, QStringLiteral("%1 := %2; ").arg(scratch, value)});
        replace(k, scratch);
        const QString kept = s.w(statement) == u"FETCH"_s ? QStringLiteral(" IF FOUND THEN %1 := to_jsonb(%2); END IF;")
                                                           : QStringLiteral(" %1 := to_jsonb(%2);");
        edits.push_back({s.end(semi), 0, kept.arg(ref, scratch)});
    } else {
        replace(k, s.sym(k + 1, u'.') ? u'(' + value + u')' : ref);
    }
    return true;
}

// The collections BULK COLLECT INTO names from token `from`, with the token of the last; empty
// when one of them is no collection.
QStringList bulkTargets(const Src &s, int from, const Declarations &d, int &last)
{
    QStringList names;
    for (int k = from; isWord(s, k) && d.collection(oracleName(s.in, k)); k += 2) {
        names << oracleName(s.in, k);
        last = k;
        if (!s.sym(k + 1, u','))
            return names;
    }
    return {};
}

// The collections given the empty value of their type: "v := ...; w := ...; ".
QString emptyCollections(const QStringList &targets, const Declarations &d)
{
    QString text;
    for (const QString &target : targets)
        text += QStringLiteral("%1 := oracompat.coll_of(CAST(ARRAY[] AS jsonb[]), %2); ")
                    .arg(d.references.value(target, target), d.collection(target)->limit);
    return text;
}

// The elements of the targets from the columns of a query q(tavr$c1, ...): one aggregate each
// (a target of records takes the whole row).
QStringList bulkAggregates(const QStringList &targets, const Declarations &d)
{
    QStringList aggregates;
    for (const QString &target : targets) {
        const CollectionType &c = *d.collection(target);
        const QString element = c.record ? QStringLiteral("CAST(ROW(q.*) AS %1)").arg(c.element)
                                         : QStringLiteral("CAST(q.tavr$c%1 AS %2)").arg(aggregates.size() + 1).arg(c.element);
        aggregates << QStringLiteral("oracompat.coll_of(coalesce(array_agg(to_jsonb(%1)), '{}'), %2)").arg(element, c.limit);
    }
    return aggregates;
}

// The end of the query of the rows the aggregates read: ") q", or with the names of its
// columns when it fills scalars.
QString bulkRows(const QStringList &targets, const Declarations &d)
{
    if (d.collection(targets.front())->record)
        return QStringLiteral(") q");
    QStringList columns;
    for (int i = 1; i <= targets.size(); ++i)
        columns << QStringLiteral("tavr$c%1").arg(i);
    return QStringLiteral(") q(%1)").arg(columns.join(QStringLiteral(", ")));
}

// SELECT ... BULK COLLECT INTO v [, w ...] FROM ... as one query of the rows' elements.
void bulkSelect(const Src &s, int start, int b, int last, int semi, const QStringList &targets, const Declarations &d,
                std::vector<Edit> &edits)
{
    const QStringList aggregates = bulkAggregates(targets, d);
    if (targets.size() == 1)
        edits.push_back({s.pos(start), s.end(start) - s.pos(start),
                         QStringLiteral("%1 := (SELECT %2 FROM (SELECT").arg(d.references.value(targets.front(), targets.front()),
                                                                            aggregates.front())});
    else
        edits.push_back({s.pos(start), s.end(start) - s.pos(start),
                         QStringLiteral("SELECT %1 INTO %2 FROM (SELECT")
                             .arg(aggregates.join(QStringLiteral(", ")), targets.join(QStringLiteral(", ")))});
    edits.push_back({s.pos(b), s.end(last) - s.pos(b), QStringLiteral(" ")});
    edits.push_back({s.pos(semi), 1, bulkRows(targets, d) + (targets.size() == 1 ? QStringLiteral(");") : QStringLiteral(";"))});
}

// FETCH c BULK COLLECT INTO v [, w ...] [LIMIT n] as a loop of FETCH that adds each row.
void bulkFetch(const Src &s, int start, int last, int semi, const QStringList &targets, const Declarations &d,
               std::vector<Edit> &edits)
{
    QStringList scratch;
    QString appends;
    for (const QString &target : targets) {
        const CollectionType &c = *d.collection(target);
        const QString ref = d.references.value(target, target);
        scratch << (c.record ? recordScratch(target) : elementScratch(target));
        appends += QStringLiteral(" %1 := oracompat.coll_append(%1, to_jsonb(%2));").arg(ref, scratch.back());
    }
    edits.push_back({s.pos(start), s.end(last) - s.pos(start),
                     emptyCollections(targets, d)
                         + QStringLiteral("LOOP FETCH %1 INTO %2; EXIT WHEN NOT FOUND;")
                               .arg(s.text(start + 1, start + 1), scratch.join(QStringLiteral(", ")))
                         + appends});
    if (last + 1 == semi) {
        edits.push_back({s.pos(semi), 1, QStringLiteral(" END LOOP;")});
        return;
    }
    const CollectionCall first(*d.collection(targets.front()));
    edits.push_back({s.pos(last + 1), s.end(last + 1) - s.pos(last + 1),
                     QStringLiteral("EXIT WHEN oracompat.coll_count(%1, %2) >= (")
                         .arg(d.references.value(targets.front(), targets.front()), first.kind())});
    edits.push_back({s.pos(semi), 1, QStringLiteral("); END LOOP;")});
}

// The DML statement of the FORALL at token k, which ends at semi: its first token, or -1.
int forallStatement(const Src &s, int k, int semi)
{
    static const QStringList dml{u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s, u"MERGE"_s, u"EXECUTE"_s};
    int statement = k + 3;
    while (statement < semi && !dml.contains(s.w(statement)))
        ++statement;
    return statement < semi ? statement : -1;
}

// The first token from first to end (not counted) that is the word outside parentheses, or -1.
int topLevelWord(const Src &s, int first, int end, QStringView word)
{
    int depth = 0;
    for (int j = first; j < end; ++j) {
        if (s.sym(j, u'('))
            ++depth;
        else if (s.sym(j, u')'))
            --depth;
        else if (depth == 0 && s.w(j) == word)
            return j;
    }
    return -1;
}

// The token of RETURNING ... BULK COLLECT INTO's BULK in the statement from token first to
// semi, or -1.
int returningBulk(const Src &s, int first, int semi)
{
    const int returning = topLevelWord(s, first, semi, u"RETURNING");
    const int bulk = returning < 0 ? -1 : topLevelWord(s, returning + 1, semi, u"BULK");
    return bulk > 0 && s.w(bulk + 1) == u"COLLECT"_s && s.w(bulk + 2) == u"INTO"_s ? bulk : -1;
}

// An element of a collection that a statement writes, v(i) or a field of a record element
// v(i).f: its tokens first..last, the ")" of its index at close.
struct ElementTarget {
    QString collection; // upper-case name
    int first = -1, close = -1, last = -1;
    bool field() const { return last > close; }
};

// Whether the tokens from a start with an element of a collection.
bool startsWithElement(const Src &s, int a, const Declarations &d)
{
    return isWord(s, a) && s.sym(a + 1, u'(') && d.collection(oracleName(s.in, a));
}

// Whether tokens a..b are one element target as a whole; ORA-03001 for another form that
// starts with an element (an element of an element, a method).
bool elementTarget(const Src &s, int a, int b, const Declarations &d, ElementTarget &t)
{
    if (!startsWithElement(s, a, d))
        return false;
    const int close = closing(s, a + 1);
    const bool field = d.collection(oracleName(s.in, a))->record && close + 2 == b && s.sym(close + 1, u'.') && isWord(s, b);
    if (close != b && !field)
        unimplementedAt(s.in, a);
    t = {oracleName(s.in, a), a, close, b};
    return true;
}

// The variable of the block's own that a statement writes in place of the target: one of the
// elements of its collection (a field of it for a field of a record element), the first that
// the statement does not write for another target yet (taken: what it writes).
QString targetVariable(const Src &s, const ElementTarget &t, QStringList &taken)
{
    for (int n = 1;; ++n) {
        const QString whole = t.collection + u'.' + QString::number(n) + u'.';
        const QString key = t.field() ? whole + s.w(t.last) : whole;
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const QString &other) {
            return other == key || (t.field() ? other == whole : other.startsWith(whole));
        });
        if (!free)
            continue;
        taken << key;
        return elementScratch(t.collection, n) + (t.field() ? u'.' + s.text(t.last, t.last) : QString());
    }
}

// The token that ends the targets of the INTO at token into: FROM, USING or the ";" at semi.
int intoEnd(const Src &s, int into, int semi)
{
    int end = semi;
    for (const char16_t *word : {u"FROM", u"USING"})
        if (const int j = topLevelWord(s, into + 1, semi, word); j > 0 && j < end)
            end = j;
    return end;
}

// The INTO of the statement at token start (its ";" at semi) that sets its targets: of SELECT,
// FETCH and EXECUTE IMMEDIATE, or of the RETURNING clause of INSERT, UPDATE and DELETE; -1
// when it has none.
int targetsInto(const Src &s, int start, int semi)
{
    const QString &word = s.w(start);
    if (word == u"SELECT"_s || word == u"WITH"_s || word == u"FETCH"_s || word == u"EXECUTE"_s)
        return topLevelWord(s, start, semi, u"INTO");
    if (word != u"INSERT"_s && word != u"UPDATE"_s && word != u"DELETE"_s)
        return -1;
    int returning = topLevelWord(s, start, semi, u"RETURNING");
    if (returning < 0)
        returning = topLevelWord(s, start, semi, u"RETURN");
    return returning < 0 ? -1 : topLevelWord(s, returning + 1, semi, u"INTO");
}

// SELECT, FETCH, EXECUTE IMMEDIATE or DML's RETURNING ... INTO at token start (its ";" at
// semi) with element targets: each target's variable in its place, and the elements set from
// them after the statement (after FETCH when it fetched a row, after DML when it changed
// one).
void intoElements(const Src &s, int start, int semi, const Declarations &d, std::vector<Edit> &edits)
{
    const QString &word = s.w(start);
    const int into = targetsInto(s, start, semi);
    if (into < 0 || s.w(into - 1) == u"COLLECT"_s)
        return;
    QStringList taken;
    QString writes;
    forEachField(s, into, intoEnd(s, into, semi), [&](int a, int b) {
        ElementTarget t;
        if (!elementTarget(s, a, b, d, t))
            return;
        const QString variable = targetVariable(s, t, taken);
        edits.push_back({s.pos(a), s.end(b) - s.pos(a), variable});
        writes += QStringLiteral(" %1 := %2;").arg(s.text(a, b), variable);
    });
    if (writes.isEmpty())
        return;
    if (word == u"FETCH"_s) // a FETCH past the last row leaves its targets as they were
        writes = QStringLiteral(" IF %1%FOUND THEN%2 END IF;").arg(s.text(start + 1, into - 1), writes);
    else if (word != u"SELECT"_s && word != u"WITH"_s && word != u"EXECUTE"_s) // and so does DML that changed no row
        writes = QStringLiteral(" IF SQL%ROWCOUNT > 0 THEN%1 END IF;").arg(writes);
    edits.push_back({s.end(semi), 0, writes});
}

// The routine a call statement names by the words first..last (name, package.name,
// schema.name or schema.package.name): its schema (empty for the search path) and its name
// on the server, lower case; false for a name of another form.
bool calledRoutine(const Src &s, int first, int last, Catalog &catalog, QString &schema, QString &routine)
{
    QStringList names;
    for (int j = first; j <= last; j += 2) {
        if (!isWord(s, j) || (j < last && !s.sym(j + 1, u'.')))
            return false;
        names << s.w(j).toLower();
    }
    if (names.size() > 3)
        return false;
    schema = names.size() == 3 || (names.size() == 2 && !catalog.isPackage(QString(), names[0])) ? names[0] : QString();
    routine = names.size() > 1 && catalog.isPackage(schema, names[names.size() - 2]) ? names[names.size() - 2] + u'$' + names.back()
                                                                                      : names.back();
    return true;
}

// A procedure called at token start (its ";" at semi) with elements as OUT or IN OUT
// arguments: each argument's variable in its place, set first from the element for IN OUT
// (for OUT: NULL, after a check that a nested table or varray has the place), and the
// elements set from them after the call.
void outArgumentElements(const Src &s, int start, int semi, const Declarations &d, Catalog &catalog,
                         std::vector<Edit> &edits)
{
    int open = start;
    while (isWord(s, open) && s.sym(open + 1, u'.'))
        open += 2;
    open += 1;
    if (!isWord(s, start) || !s.sym(open, u'(') || closing(s, open) != semi - 1 || d.routines.contains(s.w(start)))
        return;
    std::vector<std::pair<int, int>> args;
    forEachField(s, open, semi - 1, [&](int a, int b) { args.emplace_back(a, b); });
    ElementTarget t;
    auto argumentValue = [&](const std::pair<int, int> &arg) {
        return tokenText(s.in, arg.first + 1) == u"=>"_s ? arg.first + 2 : arg.first;
    };
    if (std::none_of(args.begin(), args.end(), [&](const auto &arg) { return startsWithElement(s, argumentValue(arg), d); }))
        return;
    QString schema, routine;
    if (!calledRoutine(s, start, open - 1, catalog, schema, routine))
        return;
    const Catalog::Parameters parameters = catalog.routineParameters(schema, routine);
    QStringList taken;
    QString before, after;
    for (qsizetype i = 0; i < qsizetype(args.size()); ++i) {
        const int a = argumentValue(args[size_t(i)]), b = args[size_t(i)].second;
        const qsizetype at = a == args[size_t(i)].first ? i : parameters.names.indexOf(s.w(a - 2).toLower());
        const QChar mode = at >= 0 && at < parameters.modes.size() ? parameters.modes[at] : u'i';
        if ((mode != u'o' && mode != u'b') || !elementTarget(s, a, b, d, t))
            continue;
        const QString variable = targetVariable(s, t, taken);
        const CollectionType &c = *d.collection(t.collection);
        const QString element = s.text(a, b);
        if (mode == u'b')
            before += QStringLiteral("%1 := %2; ").arg(variable, element);
        else
            before += variable + QStringLiteral(" := NULL; ");
        if (mode == u'o' && (c.kind == 'n' || c.kind == 'v'))
            before += QStringLiteral("%1 := oracompat.coll_slot_checked(%1, ").arg(s.text(a, a)) + CollectionCall::keyOpen()
                      + s.text(a + 2, t.close - 1) + CollectionCall(c).keyClose() + QStringLiteral(", %1); ").arg(CollectionCall(c).kindArgs());
        edits.push_back({s.pos(a), s.end(b) - s.pos(a), variable});
        after += QStringLiteral(" %1 := %2;").arg(element, variable);
    }
    if (after.isEmpty())
        return;
    edits.push_back({s.pos(start), 0, before});
    edits.push_back({s.end(semi), 0, after});
}

// The variables of elements that statements write in place of their targets, numbered from 2
// (elementScratch()), counted by collection in d.targetVariables.
void countTargetVariables(const Src &s, Declarations &d)
{
    for (int k = 0; k < s.n; ++k) {
        const QStringView text = tokenText(s.in, k);
        const qsizetype number = text.lastIndexOf(u'$');
        bool ok = false;
        const int n = isLiteral(s, k) && text.startsWith(u"\"tavr$v_") ? int(text.mid(number + 1).chopped(1).toInt(&ok)) : 0;
        if (!ok || n < 2)
            continue;
        for (auto it = d.collections.constBegin(); it != d.collections.constEnd(); ++it)
            if (elementScratch(it.key(), n) == text)
                d.targetVariables[it.key()] = std::max(n, d.targetVariables.value(it.key()));
    }
}

// The statements of the block that write elements of collections as targets of INTO or as
// OUT arguments, rewritten to write variables of the block's own (see intoElements and
// outArgumentElements): the edits of the caller's text.
std::vector<Edit> elementTargets(const Src &s, const Declarations &d, Catalog &catalog)
{
    std::vector<Edit> edits;
    for (int k = 1; k < s.n; ++k) {
        if (!isWord(s, k) || !statementStart(s, k))
            continue;
        const int semi = declarationEnd(s, k);
        if (semi < 0)
            break;
        intoElements(s, k, semi, d, edits);
        outArgumentElements(s, k, semi, d, catalog, edits);
    }
    return edits;
}

// EXECUTE IMMEDIATE text BULK COLLECT INTO v [, w ...] [USING ...]; from token start: the rows
// of the text's query gathered in one query that EXECUTE runs. A text written as one string
// is translated now, any other when it runs. A package's collection is set from a variable of
// the statement's own.
void bulkExecute(const Src &s, int start, int b, int last, int semi, const QStringList &targets, const Declarations &d,
                 std::vector<Edit> &edits)
{
    QStringList variables;
    QString declared, back;
    for (const QString &target : targets) {
        if (!d.references.contains(target)) {
            variables << target;
            continue;
        }
        variables << QStringLiteral("\"tavr$b%1\"").arg(variables.size() + 1);
        declared += variables.back() + QStringLiteral(" jsonb; ");
        back += QStringLiteral(" %1 := %2;").arg(d.references.value(target), variables.back());
    }
    const QString block = declared.isEmpty() ? QString() : QStringLiteral("DECLARE %1BEGIN ").arg(declared);
    const QString open = sqlLiteral(QStringLiteral("SELECT %1 FROM (").arg(bulkAggregates(targets, d).join(QStringLiteral(", "))));
    const QString close = sqlLiteral(bulkRows(targets, d));
    const QString into = QStringLiteral(" INTO ") + variables.join(QStringLiteral(", "));
    DynamicText dynamic;
    bool now = false;
    if (b == start + 3 && d.catalog && s.in.tokens[size_t(s.in.significant[size_t(start + 2)])].kind == SqlToken::String) {
        try {
            now = translateDynamicText(stringValue(tokenText(s.in, start + 2)), *d.catalog, dynamic)
                  && !dynamic.definition;
        } catch (const EOracleError &) {
            now = false; // Oracle's error for the text when it runs
        }
    }
    if (now) {
        edits.push_back({s.pos(start), s.end(last) - s.pos(start),
                         block + QStringLiteral("EXECUTE %1 || %2 || %3").arg(open, sqlLiteral(dynamic.sql), close) + into});
    } else {
        edits.push_back({s.pos(start), s.end(start + 1) - s.pos(start),
                         block + QStringLiteral("EXECUTE %1 || oracompat.dynamic_sql(").arg(open)});
        edits.push_back({s.pos(b), s.end(last) - s.pos(b), QStringLiteral(") || %1").arg(close) + into});
    }
    edits.push_back({s.pos(semi), 1,
                     QStringLiteral("; SQL%ROWCOUNT := oracompat.coll_count(%1, %2);")
                             .arg(variables.front(), CollectionCall(*d.collection(targets.front())).kind())
                         + back + (block.isEmpty() ? QString() : QStringLiteral(" END;"))});
}

// INSERT, UPDATE or DELETE ... RETURNING ... BULK COLLECT INTO v [, w ...]; with its first token
// at dml, as a loop over the rows it returns that adds each to the collections and counts it
// (SQL%ROWCOUNT). Inside a FORALL (forall) the collections, emptied before its first run,
// gather the rows of every run.
void bulkReturning(const Src &s, int dml, int b, int last, const QStringList &targets, const Declarations &d, bool forall,
                   std::vector<Edit> &edits)
{
    QStringList scratch;
    QString appends;
    for (const QString &target : targets) {
        const QString ref = d.references.value(target, target);
        scratch << (d.collection(target)->record ? recordScratch(target) : elementScratch(target));
        appends += QStringLiteral(" %1 := oracompat.coll_append(%1, to_jsonb(%2));").arg(ref, scratch.back());
    }
    const bool deleteWithoutFrom = s.w(dml) == u"DELETE"_s && s.w(dml + 1) != u"FROM"_s;
    edits.push_back({s.pos(dml), s.end(dml) - s.pos(dml),
                     (forall ? QString() : emptyCollections(targets, d))
                         + QStringLiteral("SQL%ROWCOUNT := 0; FOR %1 IN %2").arg(scratch.join(QStringLiteral(", ")), s.w(dml))
                         + (deleteWithoutFrom ? QStringLiteral(" FROM") : QString())});
    edits.push_back({s.pos(b), s.end(last) - s.pos(b),
                     QStringLiteral("LOOP") + appends + QStringLiteral(" SQL%ROWCOUNT := SQL%ROWCOUNT + 1; END LOOP")});
}

// SELECT, FETCH, EXECUTE IMMEDIATE or DML's RETURNING with BULK COLLECT INTO at token b: the
// token of its last target, or -1 when the statement is not translated (and fails on the
// server).
int bulkCollect(const Src &s, int b, const Declarations &d, std::vector<Edit> &edits)
{
    int start = b;
    while (start > 0 && !statementStart(s, start))
        --start;
    int last = -1;
    const QStringList targets = bulkTargets(s, b + 3, d, last);
    const int semi = declarationEnd(s, b);
    if (targets.isEmpty() || semi < 0)
        return -1;
    auto outside = [&](const QString &t) { return d.references.contains(t); };
    auto ofRecords = [&](const QString &t) { return d.collection(t)->record; };
    const bool outsideTarget = std::any_of(targets.begin(), targets.end(), outside);
    const bool record = std::any_of(targets.begin(), targets.end(), ofRecords);
    if (s.w(start) == u"SELECT"_s && s.w(last + 1) == u"FROM"_s && (targets.size() == 1 || (!outsideTarget && !record))) {
        bulkSelect(s, start, b, last, semi, targets, d, edits);
        return last;
    }
    if (s.w(start) == u"FETCH"_s && b == start + 2 && (last + 1 == semi || s.w(last + 1) == u"LIMIT"_s)) {
        bulkFetch(s, start, last, semi, targets, d, edits);
        return last;
    }
    if (s.w(start) == u"EXECUTE"_s && s.w(start + 1) == u"IMMEDIATE"_s && b > start + 2
        && (last + 1 == semi || s.w(last + 1) == u"USING"_s) && (targets.size() == 1 || !record)) {
        bulkExecute(s, start, b, last, semi, targets, d, edits);
        return last;
    }
    const bool inForall = s.w(start) == u"FORALL"_s;
    const int dml = inForall ? forallStatement(s, start, semi) : start;
    const QString word = dml < 0 ? QString() : s.w(dml);
    // (Oracle returns no rows of INSERT ... SELECT)
    const bool returns = word == u"INSERT"_s ? topLevelWord(s, dml, b, u"VALUES") > 0 : word == u"UPDATE"_s || word == u"DELETE"_s;
    if (returns && last + 1 == semi
        && returningBulk(s, dml, semi) == b && (targets.size() == 1 || !record)) {
        bulkReturning(s, dml, b, last, targets, d, inForall, edits);
        return last;
    }
    return -1;
}

// FORALL i IN m .. n | INDICES OF v [BETWEEN m AND n] | VALUES OF v [SAVE EXCEPTIONS]
// <statement>; at token k as a loop that counts the rows of each run of the statement
// (SQL%BULK_ROWCOUNT) and their total (SQL%ROWCOUNT). With SAVE EXCEPTIONS each run that fails
// is undone alone and kept in SQL%BULK_EXCEPTIONS, and the FORALL fails with ORA-24381 after
// the last; the collections of RETURNING ... BULK COLLECT INTO gather the rows of every run.
// The last token the loop's head replaced, or -1 for other forms, which stay as written and
// fail on the server.
int forall(const Src &s, int k, const Declarations &d, std::vector<Edit> &edits)
{
    const int semi = declarationEnd(s, k);
    const int statement = semi < 0 ? -1 : forallStatement(s, k, semi);
    if (statement < 0 || !isWord(s, k + 1) || s.w(k + 2) != u"IN"_s)
        return -1;
    const bool save = s.w(statement - 2) == u"SAVE"_s && s.w(statement - 1) == u"EXCEPTIONS"_s;
    const int headEnd = save ? statement - 3 : statement - 1; // the last token of the bounds
    const QString index = s.text(k + 1, k + 1);
    const QString counts = QStringLiteral("\"tavr$bulk\"");
    QString head = counts + QStringLiteral(" := '{}'; \"tavr$bulkerr\" := '[]'; \"tavr$n\" := 0; ");
    if (const int bulk = returningBulk(s, statement, semi); bulk > 0) {
        int last = -1;
        const QStringList targets = bulkTargets(s, bulk + 3, d, last);
        if (targets.isEmpty())
            return -1;
        head = emptyCollections(targets, d) + head;
    }
    const QString runStart = save ? QStringLiteral(" \"tavr$n\" := \"tavr$n\" + 1; BEGIN") : QString();
    int last = k;
    QString loopEnd = QStringLiteral(" END LOOP;");
    if (s.w(k + 3) == u"INDICES"_s || s.w(k + 3) == u"VALUES"_s) {
        // INDICES OF v BETWEEN m AND n: the indices from m to n
        const int between = s.w(k + 3) == u"INDICES"_s && s.w(k + 6) == u"BETWEEN"_s ? k + 6 : -1;
        const int upTo = between < 0 ? -1 : topLevelWord(s, between + 1, headEnd + 1, u"AND");
        const bool bounds = headEnd == k + 5 || (upTo > between + 1 && upTo < headEnd);
        const CollectionType *c = s.w(k + 4) == u"OF"_s && bounds ? d.collection(oracleName(s.in, k + 5)) : nullptr;
        if (!c)
            return -1;
        const CollectionCall call(*c);
        const QString ref = d.references.value(oracleName(s.in, k + 5), s.text(k + 5, k + 5));
        const QString values = s.w(k + 3) == u"INDICES"_s ? QStringLiteral("indices") : QStringLiteral("values");
        const QString loop = QStringLiteral("DECLARE %1 integer; BEGIN FOREACH %1 IN ARRAY oracompat.coll_%2(%3, %4")
                                 .arg(index, values, ref, call.kind());
        last = between < 0 ? k + 5 : between;
        if (between < 0) {
            edits.push_back({s.pos(k), s.end(k + 5) - s.pos(k), head + loop + QStringLiteral(") LOOP")});
        } else {
            edits.push_back({s.pos(k), s.end(between) - s.pos(k), head + loop + QStringLiteral(", ") + call.argOpen()});
            edits.push_back({s.pos(upTo), s.end(upTo) - s.pos(upTo), call.argClose() + QStringLiteral(", ") + call.argOpen()});
            edits.push_back({s.end(headEnd), 0, call.argClose() + QStringLiteral(") LOOP")});
        }
        loopEnd += QStringLiteral(" END;");
        if (save)
            edits.push_back({s.pos(statement - 2), s.end(statement - 1) - s.pos(statement - 2), runStart});
    } else {
        edits.push_back({s.pos(k), s.end(k) - s.pos(k), head + QStringLiteral("FOR")});
        if (save)
            edits.push_back({s.pos(statement - 2), s.end(statement - 1) - s.pos(statement - 2), QStringLiteral("LOOP") + runStart});
        else
            edits.push_back({s.pos(statement), 0, QStringLiteral("LOOP ")});
    }
    QString runEnd = QStringLiteral("; %1 := oracompat.bulk_count(%1, %2, SQL%ROWCOUNT);").arg(counts, index);
    if (save)
        runEnd += QStringLiteral(" EXCEPTION WHEN OTHERS THEN %1 := oracompat.bulk_count(%1, %2, 0); "
                                 "\"tavr$bulkerr\" := oracompat.bulk_error(\"tavr$bulkerr\", \"tavr$n\", SQLCODE); END;")
                      .arg(counts, index);
    edits.push_back({s.pos(semi), 1,
                     runEnd + loopEnd + QStringLiteral(" tavr$rowcount := oracompat.bulk_total(%1);").arg(counts)
                         + (save ? QStringLiteral(" \"tavr$bulkerr\" := oracompat.bulk_errors_raise(\"tavr$bulkerr\");")
                                 : QString())});
    return last;
}

// SQL%BULK_EXCEPTIONS.COUNT, or (i).ERROR_INDEX or (i).ERROR_CODE of it, at token k (SQL); the
// last token replaced, or -1 for another form.
int bulkExceptions(const Src &s, int k, std::vector<Edit> &edits)
{
    const QString errors = QStringLiteral("\"tavr$bulkerr\"");
    if (s.sym(k + 3, u'.') && s.w(k + 4) == u"COUNT"_s) {
        edits.push_back({s.pos(k), s.end(k + 4) - s.pos(k), QStringLiteral("oracompat.bulk_error_count(%1)").arg(errors)});
        return k + 4;
    }
    const int close = s.sym(k + 3, u'(') ? closing(s, k + 3) : -1;
    const QString &field = s.w(close + 2);
    if (close < 0 || !s.sym(close + 1, u'.') || (field != u"ERROR_INDEX"_s && field != u"ERROR_CODE"_s))
        return -1;
    edits.push_back({s.pos(k), s.end(k + 3) - s.pos(k), QStringLiteral("oracompat.bulk_error_field(%1, ").arg(errors)});
    edits.push_back({s.pos(close), s.end(close + 2) - s.pos(close),
                     field == u"ERROR_INDEX"_s ? QStringLiteral(", 'index')") : QStringLiteral(", 'code')")});
    return k + 3;
}

// The SQLSTATE of Oracle's predefined exception of collections, or empty (oracompat.coll_*
// raise them so).
QString collectionExceptionState(const QString &name)
{
    static const QHash<QString, QString> states{{u"COLLECTION_IS_NULL"_s, u"CO531"_s},
                                                {u"SUBSCRIPT_OUTSIDE_LIMIT"_s, u"CO532"_s},
                                                {u"SUBSCRIPT_BEYOND_COUNT"_s, u"CO533"_s}};
    return states.value(name);
}

// The variables of FORALL, SQL%BULK_ROWCOUNT and SQL%BULK_EXCEPTIONS when tokens a..b use
// them: the rows of each run, the runs that failed and the number of the run.
QString bulkDeclarations(const Src &s, int a, int b)
{
    for (int k = a; k <= b && k < s.n; ++k)
        if (s.w(k) == u"FORALL"_s || s.w(k) == u"BULK_ROWCOUNT"_s || s.w(k) == u"BULK_EXCEPTIONS"_s)
            return QStringLiteral("\"tavr$bulk\" jsonb; \"tavr$bulkerr\" jsonb; \"tavr$n\" integer; ");
    return QString();
}

// A collection variable at token k; false when it is not one or its form is not translated.
bool collectionUse(const Src &s, int k, const QString &name, const Declarations &d, std::vector<Edit> &edits)
{
    const CollectionType *type = d.collection(name);
    if (!type)
        return false;
    const QString ref = d.references.value(name, s.text(k, k));
    if (s.sym(k + 1, u'.') && isWord(s, k + 2))
        return collectionMethod(s, k, ref, *type, edits);
    if (s.sym(k + 1, u'(')) {
        const auto inner = d.collectionTypes.constFind(type->inner);
        const int close = closing(s, k + 1);
        if (inner == d.collectionTypes.constEnd() || close < 0)
            return collectionElement(s, k, ref, *type, edits);
        if (s.sym(close + 1, u'.'))
            return elementMethod(s, k, close, ref, *type, *inner, edits);
        if (s.sym(close + 1, u'('))
            return nestedElement(s, k, close, ref, *type, *inner, edits);
        return collectionElement(s, k, ref, *type, edits);
    }
    const QStringView op = tokenText(s.in, k + 1);
    if ((op == u"="_s || op == u"<>"_s || op == u"!="_s) && isWord(s, k + 2) && d.collection(oracleName(s.in, k + 2))
        && !s.sym(k + 3, u'(') && !s.sym(k + 3, u'.')) {
        // nested tables compared as Oracle compares them: by their elements in any order
        const QString other = d.references.value(oracleName(s.in, k + 2), s.text(k + 2, k + 2));
        const QString negation = op == u"="_s ? QString() : QStringLiteral("NOT ");
        edits.push_back(
            {s.pos(k), s.end(k + 2) - s.pos(k), QStringLiteral("(%1oracompat.coll_equal(%2, %3))").arg(negation, ref, other)});
        return true;
    }
    if (!d.references.contains(name))
        return false;
    edits.push_back({s.pos(k), s.end(k) - s.pos(k), ref});
    return true;
}

// The call at token k (its ")" at close, or -1 without arguments) of a routine of the block,
// written as written, with the arguments that carry what it uses of the names around it.
void routineCall(const Src &s, int k, int close, const QString &written, const Shared &used, std::vector<Edit> &edits)
{
    const QString shared = sharedArguments(used);
    if (close > 0 && !shared.isEmpty())
        edits.push_back({s.pos(close), 1, (close == k + 2 ? QString() : QStringLiteral(", ")) + shared + u')'});
    edits.push_back({s.pos(k), s.end(k) - s.pos(k), written + (close > 0 ? QString() : u'(' + shared + u')')});
}

// The statement that raises again the error that error holds, if any.
QString raisedAgain(const QString &error)
{
    return QStringLiteral("IF %1 IS NOT NULL THEN oracompat.raise_again(%1); END IF;").arg(error);
}

// True when a CASE opens before token k in its statement (or in the part of an IF or a loop
// it is in), whose branches run at times.
bool insideCase(const Src &s, int k)
{
    for (int j = k - 1; j >= 0 && !s.sym(j, u';') && s.w(j) != u"BEGIN"_s && s.w(j) != u"LOOP"_s; --j)
        if (s.w(j) == u"CASE"_s)
            return true;
    return false;
}

// True when tokens a..b hold a word the block's statements rewrite, or one that evaluates
// what follows it only at times (AND, OR, CASE, COALESCE, DECODE, NVL2).
bool rewrittenOrConditional(const Src &s, int a, int b, const Declarations &d)
{
    static const QStringList conditional{u"AND"_s, u"OR"_s, u"CASE"_s, u"COALESCE"_s, u"DECODE"_s, u"NVL2"_s};
    for (int j = a; j <= b; ++j) {
        const QString name = isWord(s, j) ? oracleName(s.in, j) : QString();
        if (!name.isEmpty()
            && (conditional.contains(name) || d.collection(name) || d.routines.contains(name) || d.keptRecords.contains(name)
                || d.types.contains(name) || d.references.contains(name)))
            return true;
    }
    return false;
}

// The call at token k (its last token at last) of a function of the block that writes names
// around it, which PostgreSQL cannot give back from inside an expression: its record comes
// back first, then the names it wrote and the error it ended with, and its value stands for
// the call. Standing alone after "name :=" it stays where it is; in an IF condition, a RETURN,
// an assignment or a procedure call it runs before the statement, once a statement, when
// nothing before it in the statement decides whether it runs. Elsewhere ORA-03001. The last
// token done.
int writingFunctionCall(const Src &s, int k, int last, const QString &routine, const Shared &used, const Declarations &d,
                        std::vector<Edit> &edits, QSet<int> &hoisted)
{
    QString back; // the names it wrote, then its error raised again
    for (const QString &name : used.names)
        if (!d.constants.contains(name))
            back += QStringLiteral(" %1 := %2.%1;").arg(pgVariable(name), kFunctionResult);
    back += u' ' + raisedAgain(kFunctionResult + u'.' + kHandedBackError);
    const int close = last > k ? last : -1;
    const int target = k - 2;
    const QString targetName = target >= 0 ? oracleName(s.in, target) : QString();
    if (target >= 0 && tokenText(s.in, k - 1) == u":="_s && statementStart(s, target) && isWord(s, target)
        && s.sym(last + 1, u';') && !d.collection(targetName) && !d.keptRecords.contains(targetName)) {
        edits.push_back({s.pos(target), s.end(target) - s.pos(target), kFunctionResult});
        routineCall(s, k, close, routine, used, edits);
        edits.push_back({s.pos(last + 1), 1,
                         u';' + back + QStringLiteral(" %1 := %2.%3;").arg(s.text(target, target), kFunctionResult, kResultValue)});
        return k;
    }
    const int start = statementOf(s, k);
    const QString &first = s.w(start);
    static const QStringList notHoisted{u"ELSIF"_s, u"WHILE"_s, u"EXIT"_s, u"FOR"_s, u"FORALL"_s, u"CASE"_s, u"WHEN"_s,
                                        u"SELECT"_s, u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s, u"MERGE"_s, u"OPEN"_s,
                                        u"FETCH"_s, u"EXECUTE"_s, u"PIPE"_s, u"RAISE"_s, u"WITH"_s, u"LOOP"_s};
    const bool bind = s.in.tokens[size_t(s.in.significant[size_t(start)])].kind == SqlToken::Bind;
    if (start == k || hoisted.contains(start) || !(isWord(s, start) || bind) || notHoisted.contains(first)
        || insideCase(s, k) || rewrittenOrConditional(s, start + 1, k - 1, d) || rewrittenOrConditional(s, k + 1, last, d))
        refuse(3001);
    hoisted.insert(start);
    const QString shared = sharedArguments(used);
    const QString args = close > 0 ? s.text(k + 2, close - 1) : QString();
    edits.push_back({s.pos(start), 0,
                     QStringLiteral("%1 := %2(%3);").arg(kFunctionResult, routine,
                                                         args + (args.isEmpty() ? QString() : QStringLiteral(", ")) + shared)
                         + back + u' '});
    edits.push_back({s.pos(k), s.end(last) - s.pos(k), kFunctionResult + u'.' + kResultValue});
    return last;
}

// The RETURN statements of a function in tokens a..b outside the routines declared in it: in
// one that writes names around it (intoResult) its value is set, and the values of the names
// come back with it; a record of a package's type comes back as jsonb.
void returnsIntoResult(const Src &s, int a, int b, std::vector<Edit> &edits, bool intoResult, bool record)
{
    for (int k = a; k <= b; ++k) {
        if ((s.w(k) == u"PROCEDURE"_s || s.w(k) == u"FUNCTION"_s) && isName(s.in, k + 1)) {
            Routine inner;
            readRoutine(s, k, inner);
            k = std::max(k, inner.semi);
            continue;
        }
        const int semi = s.w(k) == u"RETURN"_s && statementStart(s, k) ? declarationEnd(s, k) : -1;
        if (semi < 0)
            continue;
        const QString open = record ? QStringLiteral(" to_jsonb((") : QString();
        const QString close = record ? QStringLiteral("))") : QString();
        edits.push_back({s.pos(k), s.end(k) - s.pos(k), (intoResult ? kResultValue + QStringLiteral(" :=") : s.text(k, k)) + open});
        edits.push_back({s.pos(semi), 1, close + (intoResult ? QStringLiteral("; RETURN;") : QStringLiteral(";"))});
        k = semi;
    }
}

// The initial value " := ROW(...)" that a variable declared at token k - 1 of a record type
// whose fields have default values takes when its declaration gives it none; else empty.
QString recordInitialValue(const Src &s, int k, const Declarations &d, const QString &type)
{
    const QString values = d.recordDefaults.value(type);
    const QString &before = s.w(k - 2);
    const bool declaration = isName(s.in, k - 1) && s.sym(k + 1, u';')
                             && (s.sym(k - 2, u';') || before == u"DECLARE"_s || before == u"IS"_s || before == u"AS"_s);
    return values.isEmpty() || !declaration ? QString() : QStringLiteral(" := %1::%2").arg(values, d.types.value(type));
}

// The type of the record or collection that the whole argument at token k names, without the
// name of the package (upper case) before it, or empty for another argument.
QString argumentType(const Src &s, int k, const Declarations &d, const QString &package)
{
    if (!isWord(s, k))
        return QString();
    const QString name = oracleName(s.in, k);
    const QString type = d.keptRecords.contains(name) ? d.keptRecords.value(name).first
                                                      : (d.collection(name) ? d.collections.value(name) : QString());
    const QString prefix = package + u'$';
    return type.startsWith(prefix) ? type.mid(prefix.size()) : type;
}

// Refuses with PLS-00306 the call at token k (package.member(...)) of a package's routine that
// takes a record or collection of one of the package's types where the argument is a record
// or collection of another type, which the server would take all the same.
void checkPackageArguments(const Src &s, int k, const Declarations &d)
{
    const int open = k + 3, close = closing(s, open);
    if (close < 0 || !d.catalog)
        return;
    const QString package = oracleName(s.in, k);
    struct Argument {
        int position;
        QString name; // in named notation
        QString type;
    };
    std::vector<Argument> args;
    int position = 0;
    forEachField(s, open, close, [&](int first, int last) { // (the arguments, as a record's fields)
        const bool named = tokenText(s.in, first + 1) == u"=>"_s;
        const int value = named ? first + 2 : first;
        if (const QString type = argumentType(s, value, d, package); value == last && !type.isEmpty())
            args.push_back({position, named ? oracleName(s.in, first) : QString(), type});
        ++position;
    });
    if (args.empty() || !d.catalog->isPackage(QString(), package.toLower()))
        return;
    const QString member = oracleName(s.in, k + 2);
    const PackageHeaderNames header = packageHeaderNames(*d.catalog, QString(), package.toLower());
    const auto params = header.memberParameters.constFind(member);
    if (params == header.memberParameters.constEnd())
        return;
    for (const Argument &a : args) {
        const auto p = a.name.isEmpty() ? params->begin() + std::ptrdiff_t(std::min(size_t(a.position), params->size()))
                                         : std::find_if(params->begin(), params->end(),
                                                        [&](const auto &param) { return param.first == a.name; });
        if (p != params->end() && !p->second.isEmpty() && p->second != a.type)
            refuseCompile(s.in.sql, s.pos(k),
                          QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(member));
    }
}

// A method of the collection a function returns at token k, f(...).COUNT or pkg.f(...).FIRST:
// true with last the last token done; false for other forms and where a collection of the
// block's has the function's name. ORA-03001 for a method that changes the collection,
// arguments the block's rules rewrite, and a function of the block's own that uses the names
// around it.
bool functionResultMethod(const Src &s, int k, const Declarations &d, std::vector<Edit> &edits, int &last)
{
    const int nameEnd = s.sym(k + 1, u'.') && isWord(s, k + 2) ? k + 2 : k;
    const QString function = oracleName(s.in, k) + (nameEnd > k ? u'.' + oracleName(s.in, nameEnd) : QString());
    const auto type = d.collection(function) ? d.functionResults.constEnd() : d.functionResults.constFind(function);
    const int close = type != d.functionResults.constEnd() && s.sym(nameEnd + 1, u'(') ? closing(s, nameEnd + 1) : -1;
    const auto c = close > 0 ? d.collectionTypes.constFind(*type) : d.collectionTypes.constEnd();
    if (c == d.collectionTypes.constEnd() || !s.sym(close + 1, u'.') || !isWord(s, close + 2))
        return false;
    if (statementStart(s, k) || rewrittenOrConditional(s, nameEnd + 2, close - 1, d) || !d.shared.value(function).names.isEmpty())
        unimplementedAt(s.in, k);
    const auto routine = d.routines.constFind(function);
    const QString call = routine == d.routines.constEnd() ? s.text(k, close)
                                                          : *routine + u'(' + s.text(nameEnd + 2, close - 1) + u')';
    if (!collectionMethod(s, close, u'(' + call + u')', *c, edits, k))
        unimplementedAt(s.in, close + 2);
    last = s.sym(close + 3, u'(') ? close + 3 : close + 2;
    return true;
}

// The names the block declares, as PostgreSQL knows them, in tokens a..b; in the block's
// own text (outside) not in the declarations that leave it.
void renameDeclared(const Src &s, int a, int b, const Declarations &d, std::vector<Edit> &edits, bool outside)
{
    QSet<int> hoisted; // statements a call of a function that writes names around it is hoisted from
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
        if (d.keptRecordTypes.contains(k + 1) || (s.w(k + 1) == u"CONSTANT"_s && d.keptRecordTypes.contains(k + 2)))
            continue; // a record kept as jsonb, where it is declared
        if (s.sym(k + 1, u'.') && isName(s.in, k + 2) && s.sym(k + 3, u'('))
            checkPackageArguments(s, k, d);
        if (name == u"FORALL"_s && statementStart(s, k)) {
            if (const int last = forall(s, k, d, edits); last > 0)
                k = last;
            continue;
        }
        if (name == u"SQL"_s && s.sym(k + 1, u'%') && s.w(k + 2) == u"BULK_EXCEPTIONS"_s) {
            if (const int last = bulkExceptions(s, k, edits); last > 0)
                k = last;
            continue;
        }
        if (name == u"SQL"_s && s.sym(k + 1, u'%') && s.w(k + 2) == u"BULK_ROWCOUNT"_s && s.sym(k + 3, u'(')) {
            edits.push_back({s.pos(k), s.end(k + 3) - s.pos(k), QStringLiteral("oracompat.bulk_rowcount(\"tavr$bulk\", ")});
            k += 3;
            continue;
        }
        if (name == u"BULK"_s && s.w(k + 1) == u"COLLECT"_s && s.w(k + 2) == u"INTO"_s) {
            if (const int last = bulkCollect(s, k, d, edits); last > 0)
                k = last;
            continue;
        }
        if (int last = -1; functionResultMethod(s, k, d, edits, last)) {
            k = last;
            continue;
        }
        if (const auto kept = d.keptRecordTypes.constFind(k); kept != d.keptRecordTypes.constEnd()) {
            // its fields' default values, or none
            const QString initial = recordInitialValue(s, k, d, *kept);
            edits.push_back({s.pos(k), len,
                             QStringLiteral("jsonb")
                                 + (initial.isEmpty() ? QString() : QStringLiteral(" := to_jsonb(%1)").arg(initial.mid(4)))});
        } else if (s.sym(k + 1, u'%') && s.w(k + 2) == u"ROWTYPE"_s && d.cursors.contains(name)) {
            edits.push_back({s.pos(k), s.end(k + 2) - s.pos(k), QStringLiteral("record")});
            k += 2;
        } else if (collectionUse(s, k, name, d, edits) || keptRecordUse(s, k, name, d, edits)) {
            continue;
        } else if (s.sym(k + 1, u'.')) {
            fittedField(s, k, d, edits);
            continue;
        } else if (s.w(k - 1) == u"INTO"_s && s.w(k - 2) != u"COLLECT"_s) {
            fittedRecordFields(s, k, d, edits);
        } else if (auto c = d.collectionTypes.constFind(name);
                   c != d.collectionTypes.constEnd() && (c->kind == 'n' || c->kind == 'v') && !d.sqlTypes.contains(name)
                   && s.sym(k + 1, u'(')
                   && closing(s, k + 1) > 0) {
            collectionConstructor(s, k, *c, edits);
        } else if (const QString state = collectionExceptionState(name);
                   !state.isEmpty() && !d.exceptions.contains(name) && (s.w(k - 1) == u"WHEN"_s || s.w(k - 1) == u"OR"_s)) {
            edits.push_back({s.pos(k), len, QStringLiteral("SQLSTATE '%1'").arg(state)});
        } else if (auto e = d.exceptions.constFind(name);
                   e != d.exceptions.constEnd() && (s.w(k - 1) == u"RAISE"_s || s.w(k - 1) == u"WHEN"_s || s.w(k - 1) == u"OR"_s)) {
            edits.push_back({s.pos(k), len, QStringLiteral("SQLSTATE '%1'").arg(*e)});
        } else if (auto base = d.subtypes.constFind(name);
                   base != d.subtypes.constEnd() && (!textSize(*base).isEmpty() || !sizedType(*base).isEmpty())
                   && declaresVariable(s, k)) {
            edits.push_back({s.pos(k), len, *base}); // a type of a size: its variable keeps the size
        } else if (auto type = d.types.constFind(name); type != d.types.constEnd()) {
            edits.push_back({s.pos(k), len, *type + recordInitialValue(s, k, d, name)});
        } else if (auto routine = d.routines.constFind(name); routine != d.routines.constEnd()) {
            // a procedure is called by CALL, a function without arguments with "()"; what it
            // uses of the names around it comes as arguments, and an error it hands back is
            // raised again
            const bool call = d.procedures.contains(name) && statementStart(s, k);
            const Shared used = d.shared.value(name);
            const int close = s.sym(k + 1, u'(') ? closing(s, k + 1) : -1;
            if (!call && used.writes) {
                k = writingFunctionCall(s, k, close > 0 ? close : k, *routine, used, d, edits, hoisted);
                continue;
            }
            routineCall(s, k, close, (call ? QStringLiteral("CALL ") : QString()) + *routine, used, edits);
            if (const int semi = declarationEnd(s, k); call && used.writes && semi > 0)
                edits.push_back({s.pos(semi), 1, QStringLiteral("; ") + raisedAgain(kHandedBackError)});
        }
    }
}

// The text with the edits, from 0 to the end, starting with head in place of [0, headEnd)
// and with tail in place of everything from tailStart on.
QString edited(const Src &s, std::vector<Edit> edits, PositionMap &map, int headEnd = 0, const QString &head = QString(),
               int tailStart = -1, const QString &tail = QString())
{
    // (what is put before a token comes before what replaces it)
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &x, const Edit &y) { return x.pos < y.pos || (x.pos == y.pos && x.len == 0 && y.len > 0); });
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
    forEachField(s, open, close, [&](int first, int last) {
        const int value = fieldDefault(s, first, last);
        int typeEnd = first + 1;
        while (typeEnd <= last && s.w(typeEnd) != u"NOT"_s && typeEnd != value)
            ++typeEnd;
        const QString sized = sizedType(baseOf(s.text(first + 1, typeEnd - 1), d)); // a number of a size rounds and refuses
        fields << plainText(s.in, first, first) + u' '
                      + (sized.startsWith(u"numeric"_s) ? sized : declaredType(s.text(first + 1, typeEnd - 1), d, catalog));
    });
    prelude.push_back(preludeStatement(QStringLiteral("DROP TYPE IF EXISTS %1 CASCADE").arg(name), s.pos(k)));
    prelude.push_back(preludeStatement(QStringLiteral("CREATE TYPE %1 AS (%2)").arg(name, fields.join(QStringLiteral(", "))),
                                       s.pos(k)));
}

// The query of the cursor declared at token k as a text of its own, with NULL for the
// cursor's parameters and the block's variables it names.
QString cursorQueryAlone(const Src &s, int k, const Declarations &d)
{
    const int semi = declarationEnd(s, k);
    const int is = semi < 0 ? -1 : topLevelWord(s, k + 2, semi, u"IS");
    if (is < 0)
        unimplementedAt(s.in, k);
    QStringList parameters;
    if (s.sym(k + 2, u'('))
        forEachField(s, k + 2, closing(s, k + 2), [&](int first, int) { parameters << oracleName(s.in, first); });
    QString text;
    for (int j = is + 1; j < semi; ++j) {
        const QString name = isWord(s, j) && !s.sym(j - 1, u'.') && !s.sym(j + 1, u'.') && !s.sym(j + 1, u'(')
                                 ? oracleName(s.in, j)
                                 : QString();
        const bool variable = parameters.contains(name) || d.visibleTypes.contains(name);
        text += (j > is + 1 ? s.in.sql.mid(s.end(j - 1), s.pos(j) - s.end(j - 1)) : QString())
                + (variable ? QStringLiteral("NULL") : s.text(j, j));
    }
    return text;
}

// CREATE TYPE of the row of the cursor (declared at token k) that a collection's elements
// are: the columns of its query as the server describes them. ORA-03001 when it cannot.
void cursorRowType(const Src &s, const QString &cursor, int k, const Declarations &d, Catalog &catalog,
                   std::vector<Translation> &prelude)
{
    PositionMap map;
    map.add(0, s.pos(k));
    const Translation query = translateAgain(cursorQueryAlone(s, k, d), map, catalog, RewrittenBy::BlockRule);
    const QString fields = query.prelude.empty() && query.kind == StatementKind::Query
                               ? catalog.lookup(QStringLiteral("select oracompat.query_fields($1)"), {query.sql})
                               : QString();
    if (fields.isEmpty())
        unimplementedAt(s.in, k);
    const QString name = d.name(cursor + QStringLiteral("%ROWTYPE"));
    prelude.push_back(preludeStatement(QStringLiteral("DROP TYPE IF EXISTS %1 CASCADE").arg(name), s.pos(k)));
    prelude.push_back(preludeStatement(QStringLiteral("CREATE TYPE %1 AS (%2)").arg(name, fields), s.pos(k)));
}

// The parameters of a routine declared in the block whose type is a collection type or a
// package's record type.
void addCollectionParameters(const Src &s, const Routine &r, Declarations &d, Catalog &catalog)
{
    for (const auto &[name, type] : parameterTypeNames(s, r)) {
        knowSqlType(type, d, catalog);
        d.declareVariable(name, type);
        if (d.packageRecordTypes.contains(type))
            d.keptRecords.insert(name, {type, pgVariable(name)});
    }
}

// The variables of a collection type, and the records of a package's record type, that a routine
// declared in the block declares itself.
void addCollectionLocals(const Src &s, const Routine &r, Declarations &d, Catalog &catalog)
{
    for (int k = r.is + 1; k < r.end && s.w(k) != u"BEGIN"_s && s.w(k) != u"PROCEDURE"_s && s.w(k) != u"FUNCTION"_s;) {
        const int semi = declarationEnd(s, k);
        if (semi < 0)
            return;
        const int type = s.w(k + 1) == u"CONSTANT"_s ? k + 2 : k + 1;
        if (isName(s.in, k) && isName(s.in, type) && s.w(k) != u"TYPE"_s && s.w(k) != u"CURSOR"_s) {
            d.declareVariable(oracleName(s.in, k), typeAt(s, type, d, catalog));
            declareKeptRecord(s, k, type, d);
        }
        k = semi + 1;
    }
}

// The translated body between head and tail, text of our own at the place at.
Translation enclosed(const Translation &body, const QString &head, const QString &tail, int at)
{
    Output o;
    o.add(head, at);
    o.addTranslated(body);
    o.add(tail, at);
    Translation out = body;
    out.sql = o.sql;
    out.map = o.map;
    return out;
}

// The body of a routine that writes names around it, which hands back to its caller the
// error it ends with (the caller raises it again), with what it wrote.
Translation handingBackErrors(const Translation &body, int at)
{
    // the fields of the error, in the order oracompat.raise_again takes them
    static const QStringList items{u"RETURNED_SQLSTATE"_s, u"MESSAGE_TEXT"_s,    u"PG_EXCEPTION_DETAIL"_s,
                                   u"PG_EXCEPTION_HINT"_s, u"COLUMN_NAME"_s,     u"CONSTRAINT_NAME"_s,
                                   u"PG_DATATYPE_NAME"_s,  u"TABLE_NAME"_s,      u"SCHEMA_NAME"_s,
                                   u"PG_EXCEPTION_CONTEXT"_s};
    QStringList fields, gets;
    for (int i = 1; i <= int(items.size()); ++i) {
        fields << QStringLiteral("\"tavr$e%1\"").arg(i);
        gets << fields.back() + QStringLiteral(" = ") + items[i - 1];
    }
    return enclosed(body, kHandedBackError + QStringLiteral(" := NULL;\nBEGIN\n"),
                    QStringLiteral("\nEXCEPTION WHEN OTHERS THEN\nDECLARE %1 text;\nBEGIN\nGET STACKED DIAGNOSTICS %2;\n"
                                   "%3 := ARRAY[%4];\nEND;\nEND;")
                        .arg(fields.join(QStringLiteral(" text; ")), gets.join(QStringLiteral(", ")), kHandedBackError,
                             fields.join(QStringLiteral(", "))),
                    at);
}

// The catalogue of an anonymous block's statements: it knows the routines the block declares
// in the session's temporary schema, which the server has only once the block runs.
class BlockRoutinesCatalog : public BlockRoutinesScope {
public:
    explicit BlockRoutinesCatalog(Catalog &base) : BlockRoutinesScope(base) {}
    bool isSchema(const QString &schema) override { return schema == u"pg_temp"_s || base_.isSchema(schema); }
};

// The kind and parameters of the routine r of the block as the server will have it: a
// function with OUT parameters under its name$$out, with its value last; the names around it
// that it uses are IN parameters after its own.
void knowBlockRoutine(const Src &s, const Routine &r, const Declarations &d, BlockRoutines &known)
{
    Catalog::Parameters parameters = parametersOf(s, r);
    const Shared used = d.shared.value(r.name);
    for (const QString &name : used.names) {
        parameters.modes += used.writes && !d.constants.contains(name) ? u'b' : u'i';
        parameters.names << name.toLower();
    }
    const QString name = d.prefix + r.name.toLower();
    if (!hasOutParameters(s, r)) {
        known.know(name, r.function ? 'f' : 'p', parameters);
        return;
    }
    parameters.modes += u'o';
    parameters.names << outFunctionResult.toString();
    known.know(name + outFunctionSuffix.toString(), 'f', parameters);
}

// Makes the block's routines known to the catalogue of its statements: catalog itself when it
// is a routine's scope, else known (the catalogue returned).
Catalog &knowingBlockRoutines(const Src &s, const Declarations &d, Catalog &catalog, std::optional<BlockRoutinesCatalog> &known)
{
    auto *scope = dynamic_cast<LocalScopeCatalog *>(&catalog);
    if (!scope)
        known.emplace(catalog);
    BlockRoutines &routines = scope ? scope->routines() : known->routines();
    for (const Routine &r : d.bodies)
        knowBlockRoutine(s, r, d, routines);
    return scope ? catalog : static_cast<Catalog &>(*known);
}

// The routine declared in the block, created as a routine of its own after what its body needs.
void nestedRoutine(const Src &s, const Routine &r, const Declarations &block, Catalog &catalog,
                   std::vector<Translation> &prelude)
{
    const Shared used = block.shared.value(r.name);
    const bool outValues = hasOutParameters(s, r);
    if (outValues && used.writes)
        refuse(3001); // its OUT values and the names it writes around it would not both come back
    Declarations d = block;
    addCollectionParameters(s, r, d, catalog);
    addCollectionLocals(s, r, d, catalog);
    std::vector<Edit> edits;
    renameDeclared(s, r.is + 1, r.end - 1, d, edits, false);
    const bool recordResult = d.packageRecordTypes.contains(r.returns.toUpper());
    if (r.function && (used.writes || outValues || recordResult))
        returnsIntoResult(s, r.is + 1, r.end - 1, edits, used.writes || outValues, recordResult);
    if (const int pragma = autonomousPragma(s, r); pragma >= 0)
        edits.push_back({s.pos(pragma), s.end(pragma + 2) - s.pos(pragma), QString()});
    PositionMap map;
    const QString counts = bulkDeclarations(s, r.is + 1, r.end - 1);
    const QString text = edited(s, edits, map, s.end(r.is), QStringLiteral("DECLARE ") + scratchDeclarations(d) + counts,
                                s.end(r.end), QStringLiteral(";"));
    LocalScopeCatalog scope(catalog, d.schema, d.prefix + r.name.toLower() + QStringLiteral("$$"));
    QHash<QString, QString> types = d.types; // of its parameters and result: a package's records as jsonb
    for (const QString &type : std::as_const(d.packageRecordTypes))
        types.insert(type, QStringLiteral("jsonb"));
    addEnclosingParameters(scope, s, r, types);
    addColumnTypes(types, s, r, catalog);
    QStringList shared;
    for (const QString &name : used.names) {
        scope.addEnclosing(name, block.visibleTypes.value(name));
        const bool handedBack = used.writes && !block.constants.contains(name);
        shared << (handedBack ? QStringLiteral("INOUT ") : QString()) + pgVariable(name) + u' '
                      + block.visibleTypes.value(name) + QStringLiteral(" DEFAULT NULL");
    }
    if (used.writes)
        shared << QStringLiteral("INOUT ") + kHandedBackError + QStringLiteral(" text[] DEFAULT NULL");
    Translation body = translateAgain(text, map, scope, RewrittenBy::UnitRule);
    for (Translation &piece : body.prelude)
        prelude.push_back(std::move(piece));
    body.prelude.clear();
    if (const QString handedBack = handedBackDeclarations(block); !handedBack.isEmpty())
        body = enclosed(body, QStringLiteral("DECLARE ") + handedBack + QStringLiteral("\nBEGIN\n"), QStringLiteral("\nEND;"),
                        s.pos(r.is));
    if (used.writes)
        body = handingBackErrors(body, s.pos(r.is));
    Routine header = r;
    header.returns = types.value(r.returns.toUpper(), r.returns);
    if (r.function && used.writes) { // its value comes back beside the names it wrote
        shared << QStringLiteral("OUT ") + kResultValue + u' ' + header.returns;
        header.returns = QStringLiteral("record");
    }
    Output o;
    routineStatement(o, s, header, d.schema, u'"' + d.prefix + r.name.toLower() + u'"', body, types, {}, shared);
    o.sql.chop(2); // the ";" and line break after the statement
    prelude.push_back(preludeStatement(o));
}

} // namespace

void addEnclosingParameters(LocalScopeCatalog &scope, const Src &s, const Routine &r, const QHash<QString, QString> &types)
{
    if (r.params < 0)
        return;
    for (const Parameter &p : parameterList(s, r.params, r.paramsEnd, types))
        scope.addEnclosing(p.name, p.type);
}

std::vector<std::pair<QString, QString>> parameterTypeNames(const Src &s, const Routine &r)
{
    std::vector<std::pair<QString, QString>> names;
    if (r.params < 0)
        return names;
    int start = r.params, depth = 0;
    for (int k = r.params; k <= r.paramsEnd + 1; ++k) {
        if (k <= r.paramsEnd && s.sym(k, u'('))
            ++depth;
        else if (k <= r.paramsEnd && s.sym(k, u')'))
            --depth;
        if (k <= r.paramsEnd && !(depth == 0 && s.sym(k, u',')))
            continue;
        int type = start + 1;
        while (type < k && (s.w(type) == u"IN"_s || s.w(type) == u"OUT"_s || s.w(type) == u"NOCOPY"_s))
            ++type;
        const bool dotted = s.sym(type + 1, u'.') && isName(s.in, type + 2) && !s.sym(type + 3, u'%'); // pkg.t_type
        if (type < k && isName(s.in, start) && isName(s.in, type))
            names.emplace_back(oracleName(s.in, start),
                               oracleName(s.in, type) + (dotted ? u'.' + oracleName(s.in, type + 2) : QString()));
        start = k + 1;
    }
    return names;
}

QStringList declaredTypeNames(const Src &s, int a, int b, bool records)
{
    QStringList names;
    for (int k = a; k <= b && k < s.n; ++k) {
        const int semi = declarationEnd(s, k);
        if (semi < 0)
            break;
        const QString &form = s.w(k + 3);
        const bool collection = form == u"TABLE"_s || form == u"VARRAY"_s || form == u"VARYING"_s;
        if (s.w(k) == u"TYPE"_s && isName(s.in, k + 1) && s.w(k + 2) == u"IS"_s
            && (records ? form == u"RECORD"_s : collection))
            names << oracleName(s.in, k + 1);
        k = semi;
    }
    return names;
}

QHash<QString, QString> collectionElementTypes(const Src &s, int a, int b)
{
    QHash<QString, QString> elements;
    forEachDeclaration(s, a, b, [&](int k, int semi) {
        const bool collection = s.w(k + 3) == u"TABLE"_s || s.w(k + 3) == u"VARRAY"_s || s.w(k + 3) == u"VARYING"_s;
        if (s.w(k) != u"TYPE"_s || !isName(s.in, k + 1) || s.w(k + 2) != u"IS"_s || !collection
            || topLevelWord(s, k + 3, semi, u"INDEX") >= 0)
            return;
        const int of = topLevelWord(s, k + 3, semi, u"OF");
        int end = semi;
        if (s.w(end - 1) == u"NULL"_s && s.w(end - 2) == u"NOT"_s)
            end -= 2;
        if (of >= 0 && end > of + 1)
            elements.insert(oracleName(s.in, k + 1), s.text(of + 1, end - 1).simplified());
    });
    return elements;
}

QString recordDefaults(const Src &s, const QString &type)
{
    QString values;
    forEachDeclaration(s, 0, s.n - 1, [&](int k, int semi) {
        if (s.w(k) == u"TYPE"_s && isName(s.in, k + 1) && oracleName(s.in, k + 1) == type && s.w(k + 2) == u"IS"_s
            && s.w(k + 3) == u"RECORD"_s && s.sym(k + 4, u'(') && closing(s, k + 4) == semi - 1)
            values = recordDefaultValues(s, k + 4, semi - 1);
    });
    return values;
}

QStringList refCursorTypeNames(const Src &s, int a, int b)
{
    QStringList names;
    forEachDeclaration(s, a, b, [&](int k, int) {
        if (s.w(k) == u"TYPE"_s && isName(s.in, k + 1) && s.w(k + 2) == u"IS"_s && s.w(k + 3) == u"REF"_s
            && s.w(k + 4) == u"CURSOR"_s)
            names << oracleName(s.in, k + 1);
    });
    return names;
}

// SUBTYPE name IS variable%TYPE from token k to semi.
bool subtypeOfVariable(const Src &s, int k, int semi)
{
    return semi >= k + 6 && isName(s.in, k + 3) && s.sym(k + 4, u'%') && s.w(k + 5) == u"TYPE"_s;
}

QHash<QString, QString> declaredSubtypes(const Src &s, int a, int b)
{
    const QHash<QString, QString> variableTypes = declaredVariableTypes(s, a, b);
    QHash<QString, QString> subtypes;
    forEachDeclaration(s, a, b, [&](int k, int semi) {
        const QString base = subtypeBase(s, k, semi);
        if (base.isEmpty())
            return;
        subtypes.insert(oracleName(s.in, k + 1), subtypeOfVariable(s, k, semi)
                                                     ? variableTypes.value(oracleName(s.in, k + 3), base.simplified())
                                                     : base.simplified());
    });
    return subtypes;
}

QStringList declaredConstants(const Src &s, int a, int b)
{
    QStringList names;
    forEachDeclaration(s, a, b, [&](int k, int) {
        if (isName(s.in, k) && s.w(k + 1) == u"CONSTANT"_s)
            names << oracleName(s.in, k);
    });
    return names;
}

QHash<QString, QString> declaredExceptions(const Src &s, int a, int b)
{
    Declarations d;
    forEachDeclaration(s, a, b, [&](int k, int semi) {
        if (s.w(k) == u"PRAGMA"_s)
            readPragma(s, k, semi, d);
        else
            readException(s, k, semi, d);
    });
    return d.exceptions;
}

QString typeDeclarations(const Src &s, int a, int b)
{
    const QHash<QString, QString> variableTypes = declaredVariableTypes(s, a, b);
    QString text;
    for (int k = a; k <= b && k < s.n; ++k) {
        const int semi = declarationEnd(s, k);
        if (semi < 0)
            break;
        if (s.w(k) == u"SUBTYPE"_s && subtypeOfVariable(s, k, semi) && variableTypes.contains(oracleName(s.in, k + 3)))
            // the variable's own type, as the routines that name the subtype do not declare the variable
            text += s.text(k, k + 2) + u' ' + variableTypes.value(oracleName(s.in, k + 3)) + u' ' + s.text(k + 6, semi) + u' ';
        else if (s.w(k) == u"TYPE"_s || s.w(k) == u"SUBTYPE"_s)
            text += s.text(k, semi) + u' ';
        k = semi;
    }
    return text;
}

bool plsqlBlockRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    if (in.word(0) != u"DECLARE"_s)
        return false;
    const Src s(in);
    Declarations d;
    d.catalog = &catalog;
    if (auto *scope = dynamic_cast<LocalScopeCatalog *>(&catalog)) {
        d.schema = scope->schema();
        d.prefix = scope->prefix();
        for (auto it = scope->collections().constBegin(); it != scope->collections().constEnd(); ++it) {
            if (it->record) {
                d.keptRecords.insert(it.key(), {it->type, it->reference});
                continue;
            }
            knowSqlType(it->type, d, catalog);
            d.collections.insert(it.key(), it->type);
            if (it->reference.compare(it.key(), Qt::CaseInsensitive) != 0)
                d.references.insert(it.key(), it->reference);
        }
    } else {
        d.schema = QStringLiteral("pg_temp.");
        d.prefix = QStringLiteral("tavr") + QString::number(qHash(in.sql), 16) + QStringLiteral("$$");
    }
    if (auto *scope = dynamic_cast<LocalScopeCatalog *>(&catalog)) {
        for (const LocalScopeCatalog::Enclosing &e : scope->enclosing())
            d.visibleTypes.insert(e.name, e.type);
        d.packageRecordTypes = scope->packageRecordTypes();
        d.functionResults = scope->functionResults();
    }
    const bool read = readDeclarations(s, d, catalog);
    for (const QString &type : std::as_const(d.functionResults)) // a stored function's SQL collection type
        knowSqlType(type, d, catalog);
    if (!read || !d.any())
        return false;
    declareInnerVariables(s, d);
    countTargetVariables(s, d);
    if (const std::vector<Edit> targets = elementTargets(s, d, catalog); !targets.empty()) {
        PositionMap map;
        const QString text = edited(s, targets, map);
        out = translateAgain(text, map, catalog, RewrittenBy::UnitRule);
        return true;
    }
    findShared(s, d);
    std::optional<BlockRoutinesCatalog> known;
    Catalog &statements = knowingBlockRoutines(s, d, catalog, known);
    std::vector<Translation> prelude;
    for (int k : d.records)
        recordType(s, k, d, catalog, prelude);
    for (auto it = d.cursorRows.constBegin(); it != d.cursorRows.constEnd(); ++it)
        cursorRowType(s, it.key(), it.value(), d, catalog, prelude);
    for (const Routine &r : d.bodies)
        nestedRoutine(s, r, d, statements, prelude);
    std::vector<Edit> edits;
    const QString counts = bulkDeclarations(s, 0, s.n - 1);
    if (const QString scratch = scratchDeclarations(d) + counts + handedBackDeclarations(d); !scratch.isEmpty())
        edits.push_back({s.end(0), 0, u' ' + scratch});
    for (const auto &[from, to] : d.removed)
        edits.push_back({s.pos(from), s.end(to) - s.pos(from), QString()});
    renameDeclared(s, 0, s.n - 1, d, edits, true);
    PositionMap map;
    const QString text = edited(s, edits, map);
    out = translateAgain(text, map, statements, RewrittenBy::BlockRule);
    for (Translation &piece : out.prelude)
        prelude.push_back(std::move(piece));
    out.prelude = std::move(prelude);
    return true;
}

} // namespace ora::pg
