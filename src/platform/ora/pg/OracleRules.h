#pragma once

// The statement rules of the Oracle dialect that the general translation leaves to others:
// Oracle data definition PostgreSQL lacks, PL/SQL units, outer joins written with (+),
// ROWNUM, CONNECT BY and name@link. Rules that rewrite a statement hand the rewritten
// Oracle text to the rules after them and the general translation, so positions still lead
// to the caller's text; no rule sees a text it wrote itself.
#include "platform/ora/pg/DialectAdapter.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace ora::pg {

// Adds the rules, in the order they are tried, to the rules of a new adapter.
void addOracleRules(std::vector<StatementRule> &rules);

// The rules of each concern (OracleDdlRules.cpp, PlsqlUnitRules.cpp, QueryRules.cpp).
bool oracleDdlRule(const RuleInput &in, Catalog &catalog, Translation &out);
// Data definition of users' scripts in forms the other rules do not take (ScriptDdlRules.cpp).
bool scriptDdlRule(const RuleInput &in, Catalog &catalog, Translation &out);
bool plsqlUnitRule(const RuleInput &in, Catalog &catalog, Translation &out);
bool queryRewriteRule(const RuleInput &in, Catalog &catalog, Translation &out);
// Types, collections and routines declared in a PL/SQL block (PlsqlBlockRules.cpp).
bool plsqlBlockRule(const RuleInput &in, Catalog &catalog, Translation &out);
// CREATE and DROP of SQL object and collection types (SqlTypeRules.cpp).
bool sqlTypeRule(const RuleInput &in, Catalog &catalog, Translation &out);
// The types and the record and collection variables of package headers that a PL/SQL block
// names (PackageTypes.cpp): in an anonymous block, and in the block of a stored or declared
// routine (the routines' rules make).
bool packageTypesRule(const RuleInput &in, Catalog &catalog, Translation &out);
bool routinePackageTypesRule(const RuleInput &in, Catalog &catalog, Translation &out);
// Gives the exception handlers of a translated block Oracle's meaning: an error undoes only
// the statement that failed, not what the block did before it (HandlerBlocks.cpp). routine:
// the procedure or function whose body the block is, which hands back its error to a caller
// that asks (value: a function that returns a value, which then gives NULL).
void keepWorkBeforeErrors(Translation &tr, const QString &routine = QString(), bool value = false);

// Edits of a text: ranges replaced in increasing order, the rest kept. The result remembers
// where each piece came from; a blank goes between a piece and its neighbour wherever the
// two could be read as one token or as the start of a comment or a quote.
class TextEdit {
public:
    explicit TextEdit(const QString &source) : source_(source) {}
    // Replaces [pos, pos + len) by text; ranges must not overlap and come in increasing order
    // (apply() refuses the statement with ORA-00933 when they do).
    void replace(int pos, int len, const QString &text);
    void insert(int pos, const QString &text) { replace(pos, 0, text); }
    bool isEmpty() const { return edits_.empty(); }
    // The edited text and, in map, the place in the source of each offset of it.
    QString apply(PositionMap &map) const;

private:
    struct Edit {
        int pos;
        int len;
        QString text;
    };
    const QString &source_;
    std::vector<Edit> edits_;
};

// The items of the select list of the query at token select that name a value other than a
// column: their text becomes VARCHAR2 (not the server's unbounded text, which reads as a
// CLOB), as the columns CREATE TABLE ... AS SELECT makes of them are on Oracle.
void textItemsAsVarchar2(const RuleInput &in, int select, TextEdit &edit);

// The rule that rewrote a text.
enum class RewrittenBy { UnitRule, BlockRule, ScriptRule, DdlRule, QueryRule };

// Translates an Oracle text that a rule rewrote by the rules after that rule and the general
// translation; map leads from the text to the caller's text, and the translation's map is
// made to lead there too.
Translation translateAgain(const QString &text, const PositionMap &map, Catalog &catalog, RewrittenBy by);

// The statement the edits make of the caller's text, translated by the rules after the rule
// that made them (translateAgain).
Translation translateEdited(const TextEdit &edit, Catalog &catalog, RewrittenBy by);

// Translates a text by the rules given, in order, then by the general translation; a text
// Oracle's reader stops in is refused with Oracle's error.
Translation translateWithRules(const QString &sql, Catalog &catalog, const std::vector<StatementRule> &rules);

// The statement a dynamic SQL text runs as: a query or DML whose binds are $1.. in the order
// of their places, or a definition (run through the server's EXECUTE IMMEDIATE, which commits
// it as Oracle does).
struct DynamicText {
    QString sql;
    bool definition = false;
    int inputs = 0;  // bind places that take a value (the $1.. of sql)
    int outputs = 0; // bind places of the RETURNING clause's INTO (with returningInto)
};
// False when the text is left to run as it is (a block, a PL/SQL unit, grants and roles);
// a text Oracle refuses (a definition with binds too) throws its error. With returningInto
// the INTO of the text's RETURNING clause goes, its values returned as a query's row
// (EXECUTE IMMEDIATE ... RETURNING INTO).
bool translateDynamicText(const QString &text, Catalog &catalog, DynamicText &out, bool returningInto = false);

// A PL/SQL block as a dynamic SQL text: the body of a procedure whose parameters are its binds
// (each name once, in the order of its first place), and the statements that create what the
// block declares, to run before it.
struct DynamicBlock {
    QString body;
    QStringList binds;
    QStringList prelude;
};
// False when the text is no PL/SQL block; a block Oracle refuses throws its error.
bool translateDynamicBlock(const QString &text, Catalog &catalog, DynamicBlock &out);

// Throws Oracle's error of that code with its standard text.
[[noreturn]] void refuse(int code);
// Oracle's ORA-03001 at significant token k, the word that names what the stand-in cannot do.
[[noreturn]] void unimplementedAt(const RuleInput &in, int k);
// The PL/SQL compiler's error (PLS-nnnnn: text) at an offset of the caller's text.
[[noreturn]] void refuseCompile(const QString &sql, int offset, const QString &plsError);

// A map of offsets 0..length that leads through inner, then through outer.
PositionMap composeMaps(const PositionMap &outer, const PositionMap &inner, int length);

// The offsets a map gives for offsets 0..length, as a map of its own shifted by outShift and
// srcShift (for pieces put into a larger text).
void appendMap(PositionMap &target, const PositionMap &piece, int length, int outShift, int srcShift);

// An SQL string literal.
QString sqlLiteral(const QString &text);
// An SQL string literal, or NULL for an empty text.
QString sqlLiteralOrNull(const QString &text);
// Tokens a..b (significant token indexes) as PostgreSQL reads them: comments and line breaks
// as blanks, strings in standard form (Oracle's empty string NULL), names holding "#" quoted.
QString plainText(const RuleInput &in, int a, int b);

// A name of the statement: NAME of a word (upper-cased) or of a quoted name (as written).
QString oracleName(const RuleInput &in, int k);
// True when significant token k is a word or a quoted name.
bool isName(const RuleInput &in, int k);
// True when significant token k is the one-character symbol c.
bool isSymbol(const RuleInput &in, int k, QChar c);
// Where significant token k begins and ends in the caller's text.
int startOf(const RuleInput &in, int k);
int endOf(const RuleInput &in, int k);
// The text of significant token k.
QStringView tokenText(const RuleInput &in, int k);
// The significant token that closes the parenthesis at k, -1 when none does.
int closingParen(const RuleInput &in, int k);
// [owner.]name from token k: sets owner (empty when not given) and name; the next token
// index, or -1 when there is no name.
int objectName(const RuleInput &in, int k, QString &owner, QString &name);

} // namespace ora::pg
