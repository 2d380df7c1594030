#pragma once

#include "platform/ora/pg/SqlTokenizer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace ora::pg {

// What the adapter needs to know of the server's objects: schemas, packages (routines named
// package$member) and whether a routine is a function or a procedure. The driver answers
// from the catalogue with a cache; tests answer from a table.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Schema names are given in lower case.
    virtual bool isSchema(const QString &schema) = 0;
    // A package of that schema, or of a schema on the search path when schema is empty.
    virtual bool isPackage(const QString &schema, const QString &package) = 0;
    // 'f' function, 'p' procedure, 0 unknown; schema empty means the search path.
    virtual char routineKind(const QString &schema, const QString &name) = 0;
    // One value the server answers to a query of the rules (first column of the first row,
    // empty when there is none); the query must not fail. The default knows nothing.
    virtual QString lookup(const QString &sql, const QStringList &args)
    {
        (void)sql;
        (void)args;
        return QString();
    }
    // Whether the text being translated is part of that package's body, which alone names
    // its private members and sets its constants (schema lower case, empty for the session's).
    virtual bool insidePackage(const QString &schema, const QString &package)
    {
        (void)schema;
        (void)package;
        return false;
    }
    // The parameters of a routine (schema as for routineKind): their modes in order, one
    // letter each ('i' IN, 'o' OUT, 'b' IN OUT), and their lower-case names; none when the
    // routine is not known. The default asks the server.
    struct Parameters {
        QString modes;
        QStringList names;
    };
    virtual Parameters routineParameters(const QString &schema, const QString &name);
    // A routine of that name (schema as for routineKind; without one, those of the first schema
    // of the search path that has one), as the conversion of its arguments reads it.
    struct Overload {
        QString schema;     // where it is
        bool function = false;
        QString modes;      // as Parameters
        QStringList names;  // as Parameters
        QString types;      // one letter each: 't' text, 'n' number, 'i' integer, 'd' date, '-' another
        int defaults = 0;   // how many of the last parameters have a default
    };
    // The routines of that name; none when there is none. The default asks the server.
    virtual std::vector<Overload> routineOverloads(const QString &schema, const QString &name);
    // The type of the value a function without arguments returns (that of a package's
    // variable), empty when it is not known. The default asks the server.
    virtual QString resultType(const QString &schema, const QString &name);
};

enum class StatementKind {
    Query,        // SELECT / WITH
    Dml,          // INSERT, UPDATE, DELETE, MERGE, LOCK TABLE, SELECT ... FOR UPDATE, CALL
    Ddl,          // commits before and after
    Block,        // PL/SQL anonymous block: sql holds the body of a procedure
    Commit,
    Rollback,
    Savepoint,    // name in argument
    RollbackTo,   // name in argument
    SessionSetting, // ALTER SESSION SET name = value: argument and value
    Empty
};

// Offsets of the translated text back to the caller's text.
class PositionMap {
public:
    void add(int outPos, int srcPos) { anchors_.emplace_back(outPos, srcPos); }
    void reserve(size_t anchors) { anchors_.reserve(anchors); }
    // The caller's offset of a translated offset (0-based).
    int sourceOffset(int outPos) const;
    bool isEmpty() const { return anchors_.empty(); }

private:
    std::vector<std::pair<int, int>> anchors_;
};

struct Translation {
    StatementKind kind = StatementKind::Empty;
    // The text for the server: a statement with $1.. parameters, or for a block the body of a
    // PL/pgSQL procedure whose parameters are the binds.
    QString sql;
    // Bind names (upper case, without the colon) in parameter order.
    QStringList binds;
    // DML ... RETURNING ... INTO :a, :b: the binds that receive the returned columns.
    QStringList returningInto;
    // Its target table: the returned columns are followed by the row's ctid, so that a LOB
    // locator bound to one of them can write the value afterwards.
    QString returningTable;
    // Set by a statement rule whose sql holds several statements separated by ";" (it then
    // runs without binds, on its own, by the simple protocol).
    bool multipleStatements = false;
    // Set by the rule of a PL/SQL unit: when the statement fails to compile, this statement
    // runs in its place with $1 line, $2 column (in the caller's text) and $3 the server's
    // message, and the caller gets ORA-24344 (success with compilation error). The line and
    // column are those of argument when it is set (a unit's kept source compiled again).
    QString failureSql;
    // Set with failureSql: when the unit was created, checkSql lists what the compile checks
    // found in its routines (source, lineno, sqlstate, message); checkFailedSql then keeps the
    // unit INVALID with $1 its errors (a JSON array of line, position, text in the caller's text).
    QString checkSql;
    QString checkFailedSql;
    // ALTER ... COMPILE by a user who may not create the unit: checks its owner's last
    // compile again and lists what it finds as checkSql does.
    QString revalidateSql;
    // Savepoint name, session setting name.
    QString argument;
    QString value;
    PositionMap map;
    // For a block or a stored routine: the statements, one each, that create what its body
    // uses (the record types and the routines declared in it), to run before it is created.
    std::vector<Translation> prelude;
};

// Input of a statement rule: the caller's text, its tokens and the indexes of the significant ones.
struct RuleInput {
    const QString &sql;
    const std::vector<SqlToken> &tokens;
    const std::vector<int> &significant;
    const std::vector<QString> &upper; // per significant token: its word upper-cased, else empty
    // Upper-cased word of significant token k; empty for other tokens and past the end.
    const QString &word(int k) const;
};

// A text with its tokens, the indexes of the significant ones and their upper-cased words.
struct TokenizedText {
    explicit TokenizedText(QString text);
    RuleInput input() const { return RuleInput{sql, tokens, significant, upper}; }

    QString sql;
    std::vector<SqlToken> tokens;
    std::vector<int> significant;
    std::vector<QString> upper;
};

// A statement rule takes a whole statement the general translation cannot (Oracle DDL that
// PostgreSQL lacks, session settings) and fills the translation; false leaves it to the next.
using StatementRule = std::function<bool(const RuleInput &, Catalog &, Translation &)>;

// Rewrites Oracle SQL and PL/SQL into what PostgreSQL with orafce runs, token by token and
// never inside string literals or quoted names. Every text ends in time linear in its length,
// translated or refused with Oracle's error (EOracleError); a translation keeps every string
// literal and quoted name as written and adds no statement, comment or quote boundary.
class DialectAdapter {
public:
    DialectAdapter();

    Translation translate(const QString &sql, Catalog &catalog) const;

    // Rules tried in order before the general translation.
    void addStatementRule(StatementRule rule);
    // A rule for the adapters of every session created from now on (register at start-up).
    static void registerStatementRule(StatementRule rule);

    // Parameter name of a bind inside a block procedure (quoted when the bind's name holds "#").
    static QString blockParameter(const QString &bind);
    // Name of the transaction marker of PL/SQL, a parameter of a block's procedure and a variable
    // of a routine: a COMMIT assigns it 1, a ROLLBACK 2.
    static QString blockTransactionParameter();
    // Its type, which marks how the transaction ends when it is assigned.
    static QString blockTransactionType();
    // The tag of a dollar quote around body: $tavr$, or $tavrN$ when the body holds that.
    static QString dollarTag(QStringView body);

private:
    Translation translateUnlabelled(const QString &sql, Catalog &catalog) const;
    std::vector<StatementRule> rules_;
};

// ALTER SESSION SET NLS_DATE_FORMAT = '...': the session's date format.
bool alterSessionRule(const RuleInput &in, Catalog &catalog, Translation &out);

} // namespace ora::pg
