#pragma once

// Pieces of PL/SQL that the rules of stored units and of blocks both read: the tokens of a
// statement, routine headers and bodies, parameter lists and types, and the statements they
// become with the place in the caller's text of each part.
#include "platform/ora/pg/OracleRules.h"
#include "platform/ora/pg/PgErrors.h"

#include <QHash>

namespace ora::pg {

// Tokens and places of a statement.
struct Src {
    const RuleInput &in;
    int n;
    explicit Src(const RuleInput &input) : in(input), n(int(input.significant.size())) {}
    const QString &w(int k) const { return in.word(k); }
    int pos(int k) const { return k >= n ? int(in.sql.size()) : in.tokens[size_t(in.significant[size_t(k)])].pos; }
    int end(int k) const
    {
        const SqlToken &t = in.tokens[size_t(in.significant[size_t(k)])];
        return t.pos + t.len;
    }
    QString text(int a, int b) const { return a > b ? QString() : in.sql.mid(pos(a), end(b) - pos(a)); }
    bool sym(int k, QChar c) const { return isSymbol(in, k, c); }
};

// PostgreSQL's name of an Oracle parameter or result type.
QString pgType(const QString &oracle);

// The letter of a type (PostgreSQL's name) as Catalog::Overload writes it.
QChar argumentTypeLetter(const QString &pgType);

// Whether the type is one of Oracle's scalar types (VARCHAR2(n), NUMBER, DATE, BOOLEAN...).
bool isScalarType(const QString &oracle);

// PostgreSQL's type of a PL/SQL variable of the Oracle type that holds only values of the
// type's size: NUMBER(p[, s]) rounds to its scale and refuses more digits, CHAR(n) pads with
// blanks and refuses a longer value. Empty for another type.
QString sizedType(const QString &oracle);

// The size of a text of the Oracle type VARCHAR2(n [BYTE | CHAR]), VARCHAR(n) or NVARCHAR2(n),
// as the arguments after the value of oracompat.fit_text (", n, bytes"); empty for another type.
QString textSize(const QString &oracle);

// The text before and after an expression that gives its value as text, refused with
// ORA-06502 when it does not fit the text size (as textSize()); and that of an expression.
QString fittedTextBefore();
QString fittedTextAfter(const QString &size);
inline QString fittedText(const QString &expression, const QString &size)
{
    return fittedTextBefore() + expression + fittedTextAfter(size);
}

// The parameter list (tokens a..b inside the parentheses) in PostgreSQL's words; types
// holds PostgreSQL's names of types the block declares (upper-case Oracle name -> name),
// values what names in a default value stand for (upper-case Oracle name -> expression).
// routine is the routine's name; with outAfterDefaults, as parameterTexts().
QString parameters(const Src &s, int a, int b, const QString &routine, const QHash<QString, QString> &types = {},
                   const QHash<QString, QString> &values = {}, QStringList *outAfterDefaults = nullptr);

// A parameter of a routine: its name as PostgreSQL reads it, its mode, and its declaration
// in PostgreSQL's words.
struct Parameter {
    QString name;
    bool in = true;
    bool out = false;
    QString text;
    QString type; // PostgreSQL's
    bool defaulted = false; // has a default value
};

// The declarations of the parameters of the routine named routine. The server wants a default
// value for every parameter after one with a default, which Oracle does not: an IN or IN OUT
// parameter there gets one that answers PLS-00306 when the call leaves it out. With
// outAfterDefaults (a procedure's), an OUT parameter there is INOUT with such a default, and its
// name is added to it (the procedure sets it to NULL where it starts, as Oracle's OUT parameter
// starts).
QStringList parameterTexts(const std::vector<Parameter> &params, const QString &routine, QStringList *outAfterDefaults);

// The parameters of the list, as for parameters().
std::vector<Parameter> parameterList(const Src &s, int a, int b, const QHash<QString, QString> &types = {},
                                     const QHash<QString, QString> &values = {});

// The SQLSTATE a user-defined exception is raised and caught by: the same for the same name
// in every unit, in a class of its own that reaches the caller as ORA-06510.
QString userExceptionState(const QString &name);

// A SQL collection type (CREATE TYPE ... AS TABLE OF | VARRAY), which PL/SQL holds as it
// holds its own collections: kind 'n' nested table or 'v' varray, a varray's limit (or
// NULL), PostgreSQL's type of an element, and whether an element is an object; the type
// as PostgreSQL names it when a synonym names it.
struct SqlCollectionType {
    char kind = 'n';
    QString limit;
    QString element;
    bool record = false;
    QString synonymOf;
};

// The SQL collection type owner.name (owner empty: the session's user's, or the type its
// synonym or a public synonym of that name names); false when there is none.
bool sqlCollectionType(const QString &owner, const QString &name, Catalog &catalog, SqlCollectionType &type);

// True when owner.name is a SQL type (owner empty: the session's user's).
bool isSqlType(const QString &owner, const QString &name, Catalog &catalog);

// The PostgreSQL type the rows of PIPE ROW are cast to in a pipelined function that returns
// the type (PostgreSQL's name), or empty when it is no SQL collection type.
QString pipedRowType(const QString &returns, Catalog &catalog);

// The upper-case names of the SQL collection types of the variables declared in tokens a..b.
QStringList sqlCollectionTypeNames(const Src &s, int a, int b, Catalog &catalog);

// PostgreSQL's name of the SQL type (object or collection) that the synonym [OWNER.]NAME
// names (the user's synonym, else a public one); empty when the name is no such synonym.
QString sqlTypeOfSynonym(const QString &name, Catalog &catalog);

// PostgreSQL's name of the SQL type NAME or of the one its synonym names.
QString sqlTypePgName(const QString &name, Catalog &catalog);

// A routine: the tokens of its header and body.
struct Routine {
    bool function = false;
    QString name;
    int params = -1, paramsEnd = -1; // inside the parentheses
    QString returns;
    int is = -1;   // IS / AS
    int end = -1;  // the closing END
    int semi = -1; // the ";" after it
    bool pipelined = false; // a PIPELINED function: the rows of PIPE ROW are its result
};

// Reads PROCEDURE | FUNCTION name [(...)] [RETURN type ...] IS | AS ... END [name]; from token k.
// Returns false for a forward declaration (its end in semi).
bool readRoutine(const Src &s, int k, Routine &r);

// A function with OUT or IN OUT parameters: on the server its value comes back beside them, as
// the last field of its record, and its name ends in outFunctionSuffix.
bool hasOutParameters(const Src &s, const Routine &r);

// Adds to types (upper-case Oracle name -> PostgreSQL's) the SQL types that synonyms name as
// the types of the routine's parameters and result, but for names types already has.
void addTypeSynonyms(QHash<QString, QString> &types, const Src &s, const Routine &r, Catalog &catalog);
// Adds to types the types of the columns the routine's parameters take by %TYPE, as the server
// makes them of them (a default value that names the type then names no table).
void addColumnTypes(QHash<QString, QString> &types, const Src &s, const Routine &r, Catalog &catalog);
// The modes and names of the routine's parameters, as the catalogue gives them.
Catalog::Parameters parametersOf(const Src &s, const Routine &r);
inline constexpr QStringView outFunctionSuffix = u"$$out";
inline constexpr QStringView outFunctionResult = u"tavr$result";

// The statements being built, with the place in the caller's text of each part.
struct Output {
    QString sql;
    PositionMap map;
    // Text of our own: every offset of it leads to src.
    void add(const QString &text, int src)
    {
        for (int i = 0; i < text.size(); ++i)
            map.add(int(sql.size()) + i, src);
        sql += text;
    }
    void addTranslated(const Translation &tr)
    {
        appendMap(map, tr.map, int(tr.sql.size()), int(sql.size()), 0);
        sql += tr.sql;
    }
};

// Adds CREATE OR REPLACE of the routine as schemaName + pgName with the translated body,
// after the statements of the body's prelude; types and values as for parameters(), enclosing
// the parameters that carry the enclosing routine's variables it uses, in PostgreSQL's words.
void routineStatement(Output &out, const Src &s, const Routine &r, const QString &schemaName, const QString &pgName,
                      const Translation &body, const QHash<QString, QString> &types = {},
                      const QHash<QString, QString> &values = {}, const QStringList &enclosing = {});

// PRAGMA AUTONOMOUS_TRANSACTION among the routine's own declarations: its token, or -1.
int autonomousPragma(const Src &s, const Routine &r);

// The name of the routine that does the work of the autonomous routine named pgName (quoted).
QString autonomousWorkName(const QString &pgName);

// Adds CREATE OR REPLACE of the autonomous routine as schemaName + pgName: it runs its work
// routine in a transaction of its own; types and values as for parameters().
void autonomousRoutine(Output &out, const Src &s, const Routine &r, const QString &schemaName, const QString &pgName,
                       const QHash<QString, QString> &types, const QHash<QString, QString> &values);

// Adds CREATE OR REPLACE of the trigger function fn of an autonomous trigger of the table
// (at: the place of its body in the caller's text): the body runs in a transaction of its
// own, with the rows of the trigger as arguments, and a row it changes comes back.
void autonomousTrigger(Output &out, int at, const QString &fn, const QString &table, const Translation &body);

// The package as the caller wrote it, to name its members by: a name of another form only in
// double quotes.
QString packageReference(const QString &package);

// The declarations in tokens a..b (up to the end of the text), each as the tokens of its first
// word and of its ";".
std::vector<std::pair<int, int>> declarationsIn(const Src &s, int a, int b);

// A variable or constant a package declares, whose value the session keeps (tokens of its
// name, of its initial value or -1, and of its ";").
struct PackageVariable {
    QString name;
    QString type; // PostgreSQL's
    QString declaredType; // upper-case name of its record or collection type, for one the package declares
    bool record = false;  // of a record type the package declares
    bool constant = false;
    bool lob = false; // a CLOB, whose empty value is not NULL
    QString sized;    // PostgreSQL's type of a value of its size (NUMBER(p, s), CHAR(n)), or empty
    QString textSize; // the size of a VARCHAR2(n), as textSize(), or empty
    int first = -1, value = -1, semi = -1;
};

// The variables and constants declared in tokens a..b: upper-case name -> its type as written.
QHash<QString, QString> declaredVariableTypes(const Src &s, int a, int b);

// The variables among the declarations in tokens a..b whose value can be kept: those of a
// scalar type, a table's row or column type, or one of the collection or record types named,
// also through one of the subtypes (as declaredSubtypes()).
std::vector<PackageVariable> packageVariables(const Src &s, int a, int b, const QStringList &collectionTypes = {},
                                              const QStringList &recordTypes = {},
                                              const QHash<QString, QString> &subtypes = {});

// The variables of the SQL collection types named keep their values as those types (as the
// type a synonym names).
void keepAsSqlTypes(std::vector<PackageVariable> &vars, const QStringList &sqlTypes, Catalog &catalog);

// The upper-case names of the collection types (TABLE OF, VARRAY) declared in tokens a..b, or
// with records set of the record types.
QStringList declaredTypeNames(const Src &s, int a, int b, bool records);

// The element types as written of the nested table and varray types declared in tokens a..b:
// the type's upper-case name -> its element's type (without NOT NULL).
QHash<QString, QString> collectionElementTypes(const Src &s, int a, int b);

// ROW(values) of the default values of the fields of the record type (upper-case name)
// declared in the type declarations s, NULL for a field without one; empty when none has one.
QString recordDefaults(const Src &s, const QString &type);

// The upper-case names of the REF CURSOR types declared in tokens a..b.
QStringList refCursorTypeNames(const Src &s, int a, int b);

// The subtypes declared in tokens a..b: upper-case name -> its base type as written.
QHash<QString, QString> declaredSubtypes(const Src &s, int a, int b);

// The text of the type declarations (TYPE ... ; and SUBTYPE ... ;) in tokens a..b, each with its ";".
QString typeDeclarations(const Src &s, int a, int b);

// The routine's parameters whose type is written as one name: the upper-case names of each
// and of its type.
std::vector<std::pair<QString, QString>> parameterTypeNames(const Src &s, const Routine &r);

// The upper-case names a routine declares for itself: its parameters and its declarations.
QStringList localNames(const Src &s, const Routine &r);

// The upper-case names of the variables.
QStringList packageVariableNames(const std::vector<PackageVariable> &vars);

// The kinds of the variables' routines (package$name, package$name$$set) for a catalogue.
void addPackageVariableKinds(QHash<QString, char> &kinds, const QString &lowerName, const std::vector<PackageVariable> &vars);

// The exceptions declared in tokens a..b (name EXCEPTION; with its PRAGMA EXCEPTION_INIT):
// upper-case name -> the SQLSTATE it is raised and caught by.
QHash<QString, QString> declaredExceptions(const Src &s, int a, int b);

// The upper-case names of the constants declared in tokens a..b.
QStringList declaredConstants(const Src &s, int a, int b);

// What a package header declares that others name with the package's name.
struct PackageHeaderNames {
    QHash<QString, QString> exceptions; // as declaredExceptions()
    QStringList constants;              // upper-case names
    QString types;                      // its type declarations, as typeDeclarations()
    std::vector<PackageVariable> vars;  // its variables of a record or collection type it declares
    // The parameters of each routine it declares once (by upper-case name): the upper-case name
    // of each, and of its type when that is one of the header's record or collection types.
    QHash<QString, std::vector<std::pair<QString, QString>>> memberParameters;
    QHash<QString, QString> functionResults; // its functions that return a collection type it declares -> the type
};

// The names the header of the package declares, read from its kept source (schema lower case,
// empty for the session's user); empty for a package without a kept header.
PackageHeaderNames packageHeaderNames(Catalog &catalog, const QString &schema, const QString &package);

// The comment of the server's routine (name lower case, schema empty for the search path):
// "package constant" for one of a package header, "package variable" for a body's variable.
QString packageMemberComment(Catalog &catalog, const QString &schema, const QString &routine);

// A package header or body whose state the session keeps.
struct PackageStateUnit {
    PackageStateUnit(const QString &owner_, const QString &package_, int typeToken_, bool body_)
        : owner(owner_), package(package_), lowerName(package_.toLower()), typeToken(typeToken_), body(body_)
    {
    }
    QString owner;      // as written; empty for the session's user
    QString package;    // the package's name as written
    QString lowerName;  // its routines' prefix
    int typeToken; // the word PACKAGE
    bool body;
    std::vector<PackageVariable> vars;
    QStringList names;  // upper-case names of the members and variables, named without the package's
    int initBegin = -1, initEnd = -1; // BEGIN and END of the body's initialisation part
    QString types; // the package's type declarations, which collection variables need
    std::vector<PackageVariable> headerVars; // of a body: the header's records and collections
};

// Adds the routines that keep the unit's variables for the session and set them at first use.
void packageState(Output &out, const Src &s, const PackageStateUnit &unit, Catalog &catalog);

// The routines a block declares, known before the server has them: their kinds and
// parameters by their names on the server, without schema; a catalogue asks them first.
class BlockRoutines {
public:
    void know(const QString &name, char kind, const Catalog::Parameters &parameters) { routines_.insert(name, {kind, parameters}); }
    char kind(Catalog &base, const QString &schema, const QString &name) const
    {
        const auto it = routines_.constFind(name);
        return it != routines_.constEnd() ? it->first : base.routineKind(schema, name);
    }
    Catalog::Parameters parameters(Catalog &base, const QString &schema, const QString &name) const
    {
        const auto it = routines_.constFind(name);
        return it != routines_.constEnd() ? it->second : base.routineParameters(schema, name);
    }

private:
    QHash<QString, std::pair<char, Catalog::Parameters>> routines_;
};

// A catalogue that knows the routines a block declares and asks its base for the rest.
class BlockRoutinesScope : public Catalog {
public:
    explicit BlockRoutinesScope(Catalog &base) : base_(base) {}
    bool isSchema(const QString &schema) override { return base_.isSchema(schema); }
    bool isPackage(const QString &schema, const QString &package) override { return base_.isPackage(schema, package); }
    char routineKind(const QString &schema, const QString &name) override { return routines_.kind(base_, schema, name); }
    QString lookup(const QString &sql, const QStringList &args) override { return base_.lookup(sql, args); }
    bool insidePackage(const QString &schema, const QString &package) override { return base_.insidePackage(schema, package); }
    Parameters routineParameters(const QString &schema, const QString &name) override
    {
        return routines_.parameters(base_, schema, name);
    }
    std::vector<Overload> routineOverloads(const QString &schema, const QString &name) override
    {
        return base_.routineOverloads(schema, name);
    }
    QString resultType(const QString &schema, const QString &name) override { return base_.resultType(schema, name); }
    // The routines declared in the scope's block.
    BlockRoutines &routines() { return routines_; }

protected:
    Catalog &base_;

private:
    BlockRoutines routines_;
};

// The catalogue of the rules inside a stored routine: routines and types declared in its
// body are made as schema + prefix + their name.
class LocalScopeCatalog : public BlockRoutinesScope {
public:
    LocalScopeCatalog(Catalog &base, const QString &schema, const QString &prefix)
        : BlockRoutinesScope(base), schema_(schema), prefix_(prefix)
    {
        if (auto *outer = dynamic_cast<LocalScopeCatalog *>(&base)) {
            collections_ = outer->collections_;
            packageRecordTypes_ = outer->packageRecordTypes_;
            functionResults_ = outer->functionResults_;
        }
    }
    // A collection or record the scope sees without declaring it: a parameter or a package variable.
    struct Collection {
        QString type;      // upper-case name of its collection or record type
        QString reference; // how statements name it
        bool record = false; // a record the package keeps as jsonb
    };
    void addCollection(const QString &name, const Collection &c) { collections_.insert(name.toUpper(), c); }
    // A function the scope calls whose result is a collection of a type it knows: its name as
    // calls name it (upper-case; PACKAGE.NAME for a package's) -> the type's upper-case name.
    void addFunctionResult(const QString &function, const QString &type) { functionResults_.insert(function, type); }
    const QHash<QString, QString> &functionResults() const { return functionResults_; }
    // A parameter of the routine whose body the scope is: routines declared in it may use it.
    struct Enclosing {
        QString name; // upper-case
        QString type; // PostgreSQL's
    };
    void addEnclosing(const QString &name, const QString &type) { enclosing_.push_back({name.toUpper(), type}); }
    const std::vector<Enclosing> &enclosing() const { return enclosing_; }
    // By upper-case name.
    const QHash<QString, Collection> &collections() const { return collections_; }
    // A record type a package declares (upper-case name as the scope names it): its records
    // are kept as jsonb, as they cross the package's routines and are kept for the session.
    void addPackageRecordType(const QString &name) { packageRecordTypes_ << name.toUpper(); }
    const QStringList &packageRecordTypes() const { return packageRecordTypes_; }
    // The procedure or function (its name on the server, without schema) whose body is
    // translated in the scope, when it hands back its error to a caller that asks for it;
    // else empty. value: a function that returns a value (not by OUT parameters).
    void handBackErrorsOf(const QString &routine, bool value = false)
    {
        handingBack_ = routine;
        handingBackValue_ = value;
    }
    const QString &handingBack() const { return handingBack_; }
    bool handingBackValue() const { return handingBackValue_; }
    // As written before a name: "owner". or empty.
    const QString &schema() const { return schema_; }
    // Lower-case start of the names: the routine's own name and "$$".
    const QString &prefix() const { return prefix_; }

private:
    QString schema_, prefix_, handingBack_;
    bool handingBackValue_ = false;
    QHash<QString, Collection> collections_;
    QStringList packageRecordTypes_;
    QHash<QString, QString> functionResults_;
    std::vector<Enclosing> enclosing_;
};

// Makes the parameters of the routine known to the routines declared in its body; types as
// for parameters().
void addEnclosingParameters(LocalScopeCatalog &scope, const Src &s, const Routine &r,
                            const QHash<QString, QString> &types = {});

} // namespace ora::pg
