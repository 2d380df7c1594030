// Oracle data definition that PostgreSQL has no statement for. Each becomes a call of a
// procedure of the compatibility schema, which keeps the records the dictionary shows.
#include "platform/ora/pg/OracleRules.h"

#include "platform/ora/OracleError.h"

#include <QSet>

namespace ora::pg {

using namespace Qt::StringLiterals;

int closingParen(const RuleInput &in, int k)
{
    int depth = 0;
    for (int j = k; j < int(in.significant.size()); ++j) {
        if (isSymbol(in, j, u'('))
            ++depth;
        else if (isSymbol(in, j, u')') && --depth == 0)
            return j;
    }
    return -1;
}

namespace {

// Owner as an SQL value: the name, or NULL for the session's user.
QString ownerValue(const QString &owner)
{
    return sqlLiteralOrNull(owner);
}

bool call(Translation &out, const QString &sql, StatementKind kind = StatementKind::Ddl)
{
    out.kind = kind;
    out.sql = sql;
    out.multipleStatements = kind == StatementKind::Ddl;
    return true;
}

// Text of the caller from significant token k to the end (without a closing ";" or "/").
QString restOf(const RuleInput &in, int k)
{
    if (k >= int(in.significant.size()))
        return QString();
    int last = int(in.significant.size()) - 1;
    while (last > k && (isSymbol(in, last, u';') || isSymbol(in, last, u'/')))
        --last;
    const SqlToken &a = in.tokens[size_t(in.significant[size_t(k)])];
    const SqlToken &b = in.tokens[size_t(in.significant[size_t(last)])];
    return in.sql.mid(a.pos, b.pos + b.len - a.pos);
}

// A value token: a string literal without its quotes, a quoted name without its quotes, or
// the word as written.
QString valueOf(const RuleInput &in, int k)
{
    if (k < 0 || k >= int(in.significant.size()))
        return QString();
    const SqlToken &t = in.tokens[size_t(in.significant[size_t(k)])];
    QString v = t.text(in.sql).toString();
    if (t.kind == SqlToken::String)
        return stringValue(v);
    if (t.kind == SqlToken::QuotedIdent && v.size() >= 2)
        return v.mid(1, v.size() - 2);
    return v;
}

[[noreturn]] void missingKeyword()
{
    throw EOracleError(905, EOracleError::format(905, QStringLiteral("missing keyword")));
}

// MAXVALUE or MINVALUE at k with a limit past PostgreSQL's 64-bit range: that range's limit.
void clampLimit(const RuleInput &in, int k, int to, TextEdit &edit)
{
    const bool negative = isSymbol(in, k + 1, u'-');
    const int number = negative ? k + 2 : k + 1;
    if (number >= to || in.tokens[size_t(in.significant[size_t(number)])].kind != SqlToken::Number)
        return;
    bool fits = false;
    (void)tokenText(in, number).toLongLong(&fits);
    if (!fits)
        edit.replace(startOf(in, k + 1), endOf(in, number) - startOf(in, k + 1),
                     negative ? QStringLiteral("-9223372036854775808") : QStringLiteral("9223372036854775807"));
}

// Oracle's sequence options in tokens [from, to) as PostgreSQL words them: NOCACHE,
// NOCYCLE, NOMAXVALUE, NOMINVALUE; ORDER and the like, which a server of its own has no
// use for, go; limits past PostgreSQL's 64-bit range are its limits.
void sequenceOptions(const RuleInput &in, int from, int to, TextEdit &edit)
{
    static const QSet<QString> dropped{QStringLiteral("ORDER"), QStringLiteral("NOORDER"), QStringLiteral("KEEP"),
                                       QStringLiteral("NOKEEP"), QStringLiteral("SCALE"), QStringLiteral("NOSCALE"),
                                       QStringLiteral("SESSION"), QStringLiteral("GLOBAL")};
    auto replaceWord = [&](int k, const QString &text) { edit.replace(startOf(in, k), endOf(in, k) - startOf(in, k), text); };
    for (int k = from; k < to; ++k) {
        const QString &w = in.word(k);
        if (w == u"NOCACHE"_s)
            replaceWord(k, QStringLiteral("CACHE 1"));
        else if (w == u"NOCYCLE"_s || w == u"NOMAXVALUE"_s || w == u"NOMINVALUE"_s)
            replaceWord(k, QStringLiteral("NO ") + w.mid(2));
        else if (dropped.contains(w))
            replaceWord(k, QString());
        else if (w == u"MAXVALUE"_s || w == u"MINVALUE"_s)
            clampLimit(in, k, to, edit);
    }
}

// Names the constraints a table definition gives without a name, as Oracle's server does:
// SYS_C followed by a number. Sees the tokens at the depth of the definition's items, in
// order; names nothing when the server gives no name.
class ConstraintNamer {
public:
    ConstraintNamer(const RuleInput &in, Catalog &catalog) : in_(in), catalog_(catalog) {}

    // The name given to the constraint that starts at token k, else an empty text.
    QString visit(int k, TextEdit &edit)
    {
        if (isSymbol(in_, k, u','))
            foreignKey_ = false;
        const QString &w = in_.word(k);
        const bool constraint = (w == u"PRIMARY"_s && in_.word(k + 1) == u"KEY"_s) || w == u"UNIQUE"_s
                                || (w == u"CHECK"_s && isSymbol(in_, k + 1, u'('))
                                || (w == u"FOREIGN"_s && in_.word(k + 1) == u"KEY"_s) || (w == u"REFERENCES"_s && !foreignKey_);
        foreignKey_ = foreignKey_ || w == u"FOREIGN"_s;
        if (!constraint || in_.word(k - 2) == u"CONSTRAINT"_s || exhausted_)
            return {};
        const QString name = catalog_.lookup(QStringLiteral("select oracompat.next_constraint_name()"), {});
        exhausted_ = name.isEmpty();
        if (!exhausted_)
            edit.insert(startOf(in_, k), QStringLiteral("CONSTRAINT ") + name + u' ');
        return name;
    }

private:
    const RuleInput &in_;
    Catalog &catalog_;
    bool foreignKey_ = false; // the item began FOREIGN KEY: its REFERENCES belongs to it
    bool exhausted_ = false;
};

// Statements to run after a data definition: added to its translation.
void appendStatements(Translation &out, const QStringList &statements)
{
    if (statements.isEmpty())
        return;
    out.sql += QStringLiteral("; ") + statements.join(QStringLiteral("; "));
    out.multipleStatements = true;
}

// The statement the edits make of the caller's text, translated by the rules after this one.
bool retranslate(Catalog &catalog, const TextEdit &edit, Translation &out)
{
    out = translateEdited(edit, catalog, RewrittenBy::DdlRule);
    return true;
}

// ALTER TRIGGER [owner.]name ENABLE | DISABLE
bool alterTrigger(const RuleInput &in, Translation &out)
{
    QString owner, name;
    const int k = objectName(in, 2, owner, name);
    if (k < 0)
        return false;
    const QString action = in.word(k);
    if (action != u"ENABLE"_s && action != u"DISABLE"_s)
        return false; // COMPILE belongs to the PL/SQL units
    return call(out, QStringLiteral("CALL oracompat.alter_trigger(%1, %2, %3)")
                         .arg(ownerValue(owner), sqlLiteral(name), action == u"ENABLE"_s ? u"true" : u"false"));
}

// ALTER TABLE t MODIFY [(] column GENERATED [ALWAYS | BY DEFAULT [ON NULL]] AS IDENTITY
// [(START WITH n INCREMENT BY n ...)] [)]: an identity column's generation.
bool modifyIdentity(const RuleInput &in, const QString &owner, const QString &table, int k, Translation &out)
{
    const int c = isSymbol(in, k + 1, u'(') ? k + 2 : k + 1;
    if (!isName(in, c) || in.word(c + 1) != u"GENERATED"_s)
        return false;
    int j = c + 2;
    QString generated = QStringLiteral("ALWAYS");
    if (in.word(j) == u"ALWAYS"_s) {
        ++j;
    } else if (in.word(j) == u"BY"_s && in.word(j + 1) == u"DEFAULT"_s) {
        generated = QStringLiteral("BY DEFAULT");
        j += 2;
    }
    const bool onNull = in.word(j) == u"ON"_s && in.word(j + 1) == u"NULL"_s;
    if (onNull)
        j += 2;
    if (in.word(j) != u"AS"_s || in.word(j + 1) != u"IDENTITY"_s)
        missingKeyword();
    // START WITH and INCREMENT BY: a number, signed or not
    QString start = QStringLiteral("NULL"), increment = QStringLiteral("NULL");
    const int open = j + 2;
    const int close = isSymbol(in, open, u'(') ? closingParen(in, open) : -1;
    for (int t = open + 1; t + 2 < close; ++t) {
        QString *value = in.word(t) == u"START"_s && in.word(t + 1) == u"WITH"_s       ? &start
                         : in.word(t) == u"INCREMENT"_s && in.word(t + 1) == u"BY"_s ? &increment
                                                                                   : nullptr;
        const bool minus = isSymbol(in, t + 2, u'-');
        const int number = minus ? t + 3 : t + 2;
        if (value && number < close && in.tokens[size_t(in.significant[size_t(number)])].kind == SqlToken::Number)
            *value = (minus ? QStringLiteral("-") : QString()) + tokenText(in, number).toString();
    }
    return call(out, QStringLiteral("CALL oracompat.modify_identity(%1, %2, %3, %4, %5, %6, %7)")
                         .arg(ownerValue(owner), sqlLiteral(table), sqlLiteral(oracleName(in, c)), sqlLiteral(generated),
                              onNull ? u"true" : u"false", start, increment));
}

// Words of an index's physical attributes after USING INDEX (no index name).
bool isIndexAttribute(const QString &w)
{
    static const QSet<QString> words{QStringLiteral("TABLESPACE"), QStringLiteral("PCTFREE"),  QStringLiteral("INITRANS"),
                                     QStringLiteral("MAXTRANS"),   QStringLiteral("STORAGE"),  QStringLiteral("LOGGING"),
                                     QStringLiteral("NOLOGGING"),  QStringLiteral("COMPUTE"),  QStringLiteral("LOCAL"),
                                     QStringLiteral("GLOBAL"),     QStringLiteral("REVERSE"),  QStringLiteral("COMPRESS"),
                                     QStringLiteral("NOCOMPRESS"), QStringLiteral("PARALLEL"), QStringLiteral("NOPARALLEL"),
                                     QStringLiteral("ENABLE"),     QStringLiteral("DISABLE"),  QStringLiteral("VALIDATE"),
                                     QStringLiteral("NOVALIDATE"), QStringLiteral("ONLINE"),   QStringLiteral("VISIBLE"),
                                     QStringLiteral("INVISIBLE"),  QStringLiteral("NOSORT"),   QStringLiteral("SORT")};
    return words.contains(w);
}

// ALTER TABLE t ADD CONSTRAINT c PRIMARY KEY | UNIQUE (columns) [USING INDEX [index]]: an
// existing unique index of the key's name (or the one named) on these columns becomes the
// key's index, as Oracle adopts it. Other keys added without a name get Oracle's name.
bool addConstraint(const RuleInput &in, Catalog &catalog, const QString &owner, const QString &table, int k, Translation &out)
{
    TextEdit edit(in.sql);
    const bool primary = in.word(k + 3) == u"PRIMARY"_s && in.word(k + 4) == u"KEY"_s;
    const int open = primary ? k + 5 : k + 4;
    const int close = in.word(k + 1) == u"CONSTRAINT"_s && isName(in, k + 2) && (primary || in.word(k + 3) == u"UNIQUE"_s)
                              && isSymbol(in, open, u'(')
                          ? closingParen(in, open)
                          : -1;
    if (close > 0) {
        QStringList columns;
        for (int j = open + 1; j < close; j += 2)
            columns << oracleName(in, j);
        int indexToken = k + 2;
        if (in.word(close + 1) == u"USING"_s && in.word(close + 2) == u"INDEX"_s && isName(in, close + 3)
            && !isIndexAttribute(in.word(close + 3))) {
            QString indexOwner, index;
            indexToken = objectName(in, close + 3, indexOwner, index) - 1;
        }
        // the index's attributes and the key's state go with the index
        int last = int(in.significant.size()) - 1;
        while (last > close && isSymbol(in, last, u';'))
            --last;
        if (catalog.lookup(QStringLiteral("select oracompat.adoptable_key_index($1, $2, $3, $4)"),
                           {owner, table, oracleName(in, indexToken), columns.join(u',')})
            == u"Y"_s) {
            edit.replace(startOf(in, open), endOf(in, last) - startOf(in, open),
                         QStringLiteral("USING INDEX ") + tokenText(in, indexToken).toString());
            return retranslate(catalog, edit, out);
        }
    }
    ConstraintNamer namer(in, catalog);
    int depth = 0;
    for (int j = k + 1; j < int(in.significant.size()); ++j) {
        if (isSymbol(in, j, u'('))
            ++depth;
        else if (isSymbol(in, j, u')'))
            --depth;
        else if (depth == 0)
            namer.visit(j, edit);
    }
    if (edit.isEmpty())
        return false;
    return retranslate(catalog, edit, out);
}

// The constraint a table definition's item is at: its name (given or Oracle's), whether it
// is a NOT NULL, which the server keeps with its column, and whether the server can leave
// the rows there are unchecked (a check or a foreign key).
struct ItemConstraint {
    QString name;
    bool notNull = false;
    bool uncheckable = false;

    void visit(const RuleInput &in, int k, const QString &given)
    {
        const QString &w = in.word(k);
        if (w == u"CONSTRAINT"_s && isName(in, k + 1))
            *this = ItemConstraint{oracleName(in, k + 1)};
        else if (!given.isEmpty())
            name = given;
        if (w == u"NULL"_s && in.word(k - 1) == u"NOT"_s)
            notNull = true;
        else if (w == u"CHECK"_s || w == u"FOREIGN"_s || w == u"REFERENCES"_s)
            uncheckable = true;
    }
};

// A constraint's state (ENABLE | DISABLE [VALIDATE | NOVALIDATE], RELY | NORELY) from token k:
// the words go, and a disabled constraint is disabled once the statement has run. On a table
// with rows a check or foreign key that is disabled or not validated leaves them unchecked.
// Gives the state's last token.
int constraintState(const RuleInput &in, int k, const ItemConstraint &constraint, bool rows, TextEdit &edit,
                    QStringList &disabled)
{
    const QString &w = in.word(k);
    int last = k;
    if ((w == u"ENABLE"_s || w == u"DISABLE"_s)
        && (in.word(k + 1) == u"VALIDATE"_s || in.word(k + 1) == u"NOVALIDATE"_s))
        last = k + 1;
    if (w == u"DISABLE"_s) {
        // a NOT NULL of the server cannot be set aside, nor a constraint without a name
        if (constraint.notNull || constraint.name.isEmpty())
            unimplementedAt(in, k);
        disabled << constraint.name;
    }
    const bool unchecked = w == u"DISABLE"_s || in.word(last) == u"NOVALIDATE"_s;
    edit.replace(startOf(in, k), endOf(in, last) - startOf(in, k),
                 rows && unchecked && constraint.uncheckable ? QStringLiteral("NOT VALID") : QString());
    return last;
}

QString disableConstraintCall(const QString &owner, const QString &table, const QString &constraint)
{
    return QStringLiteral("CALL oracompat.disable_constraint(coalesce(%1, session_user::text), %2, %3)")
        .arg(ownerValue(owner), sqlLiteral(table), sqlLiteral(constraint));
}

bool isConstraintState(const QString &w)
{
    return w == u"ENABLE"_s || w == u"DISABLE"_s || w == u"VALIDATE"_s || w == u"NOVALIDATE"_s || w == u"RELY"_s
           || w == u"NORELY"_s;
}

// ALTER TABLE t ADD | MODIFY ... with constraint states: the statement without them, and the
// constraints added DISABLE disabled after it. Takes the items at the clause's own depth (in
// its parentheses, or without them), so a CHECK's condition is not read.
bool alterWithConstraintStates(const RuleInput &in, Catalog &catalog, const QString &owner, const QString &table, int k,
                               Translation &out)
{
    const int n = int(in.significant.size());
    const int base = isSymbol(in, k + 1, u'(') ? 1 : 0;
    TextEdit edit(in.sql);
    ItemConstraint constraint;
    QStringList disabled;
    int depth = 0;
    int item = k + 1;
    for (int j = k + 1; j < n; ++j) {
        if (isSymbol(in, j, u'('))
            ++depth;
        else if (isSymbol(in, j, u')'))
            --depth;
        if (depth != base || isSymbol(in, j, u')'))
            continue;
        if (isSymbol(in, j, u'(') || isSymbol(in, j, u',')) {
            item = j + 1;
            constraint = ItemConstraint();
            continue;
        }
        constraint.visit(in, j, QString());
        if (j > item && isConstraintState(in.word(j)))
            j = constraintState(in, j, constraint, true, edit, disabled);
    }
    if (edit.isEmpty())
        return false;
    out = translateEdited(edit, catalog, RewrittenBy::ScriptRule);
    QStringList after;
    for (const QString &c : std::as_const(disabled))
        after << disableConstraintCall(owner, table, c);
    appendStatements(out, after);
    return true;
}

// One column of ALTER TABLE t MODIFY (...), from its name at token k up to the item's end
// (a comma or the closing parenthesis at close): its type, DEFAULT, and NULL or NOT NULL each
// become a clause of PostgreSQL's ALTER COLUMN. A NOT NULL's name is not kept, as the server
// keeps none; other constraints of the column are not taken here.
void modifyColumn(const RuleInput &in, int k, int close, TextEdit &edit)
{
    const QString column = tokenText(in, k).toString();
    bool first = true; // "ALTER COLUMN c" stands before the column's first clause already
    auto clause = [&](int j, int last, const QString &text) {
        edit.replace(startOf(in, j), last < j ? 0 : endOf(in, last) - startOf(in, j),
                     (first ? QString() : QStringLiteral(", ALTER COLUMN ") + column + u' ') + text);
        first = false;
    };
    static const QSet<QString> clauses{QStringLiteral("DEFAULT"), QStringLiteral("NOT"), QStringLiteral("NULL"),
                                       QStringLiteral("CONSTRAINT")};
    int depth = 0;
    for (int j = k + 1; j < close && !(depth == 0 && isSymbol(in, j, u',')); ++j) {
        if (isSymbol(in, j, u'('))
            ++depth;
        else if (isSymbol(in, j, u')'))
            --depth;
        if (depth > 0 || isSymbol(in, j, u')'))
            continue;
        const QString &w = in.word(j);
        if (w == u"CHECK"_s || w == u"UNIQUE"_s || w == u"PRIMARY"_s || w == u"REFERENCES"_s)
            unimplementedAt(in, j);
        if (j == k + 1 && !clauses.contains(w))
            clause(j, j - 1, QStringLiteral("TYPE "));
        else if (w == u"DEFAULT"_s)
            clause(j, j - 1, QStringLiteral("SET "));
        else if (w == u"NOT"_s && in.word(j + 1) == u"NULL"_s) {
            clause(j, j + 1, QStringLiteral("SET NOT NULL"));
            ++j;
        }
        else if (w == u"NULL"_s && in.word(j - 1) != u"DEFAULT"_s)
            clause(j, j, QStringLiteral("DROP NOT NULL"));
        else if (w == u"CONSTRAINT"_s && isName(in, j + 1)) {
            edit.replace(startOf(in, j), endOf(in, j + 1) - startOf(in, j), QString());
            ++j;
        }
    }
}

// ALTER TABLE [owner.]t DISABLE | ENABLE [VALIDATE | NOVALIDATE] CONSTRAINT c [CASCADE] [KEEP INDEX],
// ALTER TABLE t DISABLE | ENABLE ALL TRIGGERS
bool alterTable(const RuleInput &in, Catalog &catalog, Translation &out)
{
    QString owner, table;
    int k = objectName(in, 2, owner, table);
    if (k < 0)
        return false;
    const QString action = in.word(k);
    if (action == u"DISABLE"_s || action == u"ENABLE"_s) {
        int c = k + 1;
        if (in.word(c) == u"VALIDATE"_s || in.word(c) == u"NOVALIDATE"_s)
            ++c;
        if (in.word(c) == u"ALL"_s && in.word(c + 1) == u"TRIGGERS"_s)
            return call(out, QStringLiteral("CALL oracompat.alter_table_triggers(%1, %2, %3)")
                                 .arg(ownerValue(owner), sqlLiteral(table), action == u"ENABLE"_s ? u"true" : u"false"));
        if (in.word(c) != u"CONSTRAINT"_s || !isName(in, c + 1))
            return false;
        // ENABLE NOVALIDATE leaves the rows there are unchecked
        const bool novalidate = action == u"ENABLE"_s && in.word(k + 1) == u"NOVALIDATE"_s;
        return call(out, QStringLiteral("CALL oracompat.%1_constraint(coalesce(%2, session_user::text), %3, %4%5)")
                             .arg(action.toLower(), ownerValue(owner), sqlLiteral(table), sqlLiteral(oracleName(in, c + 1)),
                                  novalidate ? QStringLiteral(", false") : QString()));
    }
    if ((action == u"ADD"_s || action == u"MODIFY"_s) && alterWithConstraintStates(in, catalog, owner, table, k, out))
        return true;
    if (action == u"DROP"_s && in.word(k + 1) == u"CONSTRAINT"_s && isName(in, k + 2))
        return call(out, QStringLiteral("CALL oracompat.drop_constraint(%1, %2, %3, %4)")
                             .arg(ownerValue(owner), sqlLiteral(table), sqlLiteral(oracleName(in, k + 2)),
                                  in.word(k + 3) == u"CASCADE"_s ? u"true" : u"false"));
    if (action == u"MODIFY"_s && modifyIdentity(in, owner, table, k, out))
        return true;
    if (action == u"ADD"_s && !isSymbol(in, k + 1, u'('))
        return addConstraint(in, catalog, owner, table, k, out);
    // ADD ( ... ) and MODIFY ( ... ): one clause per column, as PostgreSQL writes it.
    if ((action == u"ADD"_s || action == u"MODIFY"_s) && isSymbol(in, k + 1, u'(')) {
        TextEdit edit(in.sql);
        int depth = 0;
        int close = -1;
        for (int j = k + 1; j < int(in.significant.size()); ++j) {
            if (isSymbol(in, j, u'('))
                ++depth;
            else if (isSymbol(in, j, u')') && --depth == 0) {
                close = j;
                break;
            }
        }
        if (close < 0)
            return false;
        auto pos = [&](int j) { return in.tokens[size_t(in.significant[size_t(j)])].pos; };
        const bool modify = action == u"MODIFY"_s;
        const QString lead = modify ? QStringLiteral("ALTER COLUMN ") : QStringLiteral("ADD ");
        ConstraintNamer namer(in, catalog);
        edit.replace(pos(k), pos(k + 2) - pos(k), lead);
        depth = 0;
        bool columnStart = false;
        for (int j = k + 2; j < close; ++j) {
            if (columnStart) {
                edit.insert(pos(j), lead);
                columnStart = false;
            }
            if (modify && depth == 0 && isName(in, j) && isName(in, j - 1) == false && (j == k + 2 || isSymbol(in, j - 1, u',')))
                modifyColumn(in, j, close, edit);
            if (!modify && depth == 0)
                namer.visit(j, edit);
            if (depth == 0 && in.word(j) == u"ROWID"_s && (j == k + 3 || isSymbol(in, j - 2, u',')))
                edit.replace(pos(j), endOf(in, j) - pos(j), QStringLiteral("oracompat.ora_rowid"));
            if (isSymbol(in, j, u'('))
                ++depth;
            else if (isSymbol(in, j, u')'))
                --depth;
            else if (depth == 0 && isSymbol(in, j, u','))
                columnStart = true;
        }
        edit.replace(pos(close), 1, QString());
        return retranslate(catalog, edit, out);
    }
    return false;
}

// CREATE USER u IDENTIFIED BY p [...], ALTER USER u IDENTIFIED BY p [...], DROP USER u [CASCADE]
bool user(const RuleInput &in, Translation &out)
{
    const QString verb = in.word(0);
    if (!isName(in, 2))
        return false;
    const QString name = oracleName(in, 2);
    if (verb == u"DROP"_s)
        return call(out, QStringLiteral("CALL oracompat.drop_user(%1, %2)")
                             .arg(sqlLiteral(name), in.word(3) == u"CASCADE"_s ? u"true" : u"false"));
    QString password;
    for (int k = 3; k + 2 < int(in.significant.size()) + 1; ++k)
        if (in.word(k) == u"IDENTIFIED"_s && in.word(k + 1) == u"BY"_s)
            password = valueOf(in, k + 2);
    if (verb == u"CREATE"_s && password.isEmpty())
        missingKeyword();
    if (password.isEmpty())
        return call(out, QStringLiteral("select oracompat.user_exists(%1)").arg(sqlLiteral(name)));
    return call(out, QStringLiteral("CALL oracompat.%1_user(%2, %3)")
                         .arg(verb.toLower(), sqlLiteral(name), sqlLiteral(password)));
}

// GRANT / REVOKE of system privileges and roles, and of object privileges to upper-case users.
bool grantOrRevoke(const RuleInput &in, Translation &out)
{
    const bool grant = in.word(0) == u"GRANT"_s;
    const int n = int(in.significant.size());
    int on = -1, to = -1;
    for (int k = 1; k < n; ++k) {
        if (on < 0 && to < 0 && in.word(k) == u"ON"_s)
            on = k;
        if (in.word(k) == (grant ? u"TO" : u"FROM")) {
            to = k;
            break;
        }
    }
    if (to < 0)
        return false;
    // The privileges: comma-separated phrases.
    QStringList privileges;
    QString current;
    for (int k = 1; k < (on >= 0 ? on : to); ++k) {
        if (isSymbol(in, k, u',')) {
            privileges << current;
            current.clear();
        } else if (isSymbol(in, k, u'(')) {
            return false; // column privileges: PostgreSQL's own statement
        } else {
            current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + oracleName(in, k);
        }
    }
    privileges << current;
    // Grantees, then WITH ADMIN / GRANT OPTION.
    QStringList grantees;
    bool option = false;
    bool cascade = false;
    for (int k = to + 1; k < n; ++k) {
        if (in.word(k) == u"WITH"_s) {
            option = true;
            break;
        }
        if (in.word(k) == u"CASCADE"_s) {
            cascade = true;
            break;
        }
        if (isName(in, k))
            grantees << oracleName(in, k);
    }
    if (grantees.isEmpty())
        return false;
    QStringList calls;
    if (on >= 0) {
        QString owner, object;
        if (objectName(in, on + 1, owner, object) < 0)
            return false;
        for (const QString &g : std::as_const(grantees))
            calls << QStringLiteral("CALL oracompat.%1_object(%2, %3, %4, %5, %6)")
                         .arg(grant ? u"grant" : u"revoke", sqlLiteral(privileges.join(u',')), ownerValue(owner),
                              sqlLiteral(object), sqlLiteral(g), grant ? (option ? u"true" : u"false") : (cascade ? u"true" : u"false"));
    } else {
        for (const QString &p : std::as_const(privileges))
            for (const QString &g : std::as_const(grantees)) {
                const bool role = !p.contains(u' ');
                if (grant)
                    calls << QStringLiteral("CALL oracompat.grant_%1(%2, %3, %4)")
                                 .arg(role ? u"role" : u"sys_priv", role ? sqlLiteral(p) : sqlLiteral(g),
                                      role ? sqlLiteral(g) : sqlLiteral(p), option ? u"true" : u"false");
                else if (role)
                    calls << QStringLiteral("CALL oracompat.revoke_role(%1, %2)").arg(sqlLiteral(p), sqlLiteral(g));
                else
                    calls << QStringLiteral("CALL oracompat.revoke_sys_priv(%1, %2)").arg(sqlLiteral(g), sqlLiteral(p));
            }
    }
    return call(out, calls.join(QStringLiteral("; ")));
}

// ALTER SYSTEM SET name = value [SCOPE = ...], ALTER SYSTEM ENABLE | DISABLE RESTRICTED SESSION
bool alterSystem(const RuleInput &in, Translation &out)
{
    const QString what = in.word(2);
    if ((what == u"ENABLE"_s || what == u"DISABLE"_s) && in.word(3) == u"RESTRICTED"_s && in.word(4) == u"SESSION"_s)
        return call(out, QStringLiteral("CALL oracompat.set_restricted_session(%1)").arg(what == u"ENABLE"_s ? u"true" : u"false"));
    if (what == u"SET"_s && isName(in, 3) && isSymbol(in, 4, u'=')) {
        QStringList values;
        for (int k = 5; k < int(in.significant.size()) && in.word(k) != u"SCOPE"_s && in.word(k) != u"SID"_s
                        && in.word(k) != u"COMMENT"_s && !isSymbol(in, k, u';');
             ++k)
            if (!isSymbol(in, k, u','))
                values << valueOf(in, k);
        return call(out, QStringLiteral("CALL oracompat.alter_system_set(%1, %2)")
                             .arg(sqlLiteral(oracleName(in, 3).toLower()), sqlLiteral(values.join(QStringLiteral(", ")))));
    }
    return false;
}

// EXPLAIN PLAN [SET STATEMENT_ID = 'id'] [INTO [owner.]table] FOR statement
bool explainPlan(const RuleInput &in, Catalog &catalog, Translation &out)
{
    int k = 2;
    QString id, owner, table = QStringLiteral("PLAN_TABLE");
    if (in.word(k) == u"SET"_s && in.word(k + 1) == u"STATEMENT_ID"_s && isSymbol(in, k + 2, u'=')) {
        id = valueOf(in, k + 3);
        k += 4;
    }
    if (in.word(k) == u"INTO"_s) {
        k = objectName(in, k + 1, owner, table);
        if (k < 0)
            missingKeyword();
    }
    if (in.word(k) != u"FOR"_s)
        missingKeyword();
    const QString statement = restOf(in, k + 1);
    DialectAdapter adapter;
    const Translation inner = adapter.translate(statement, catalog);
    // The plan of a statement with binds: the binds as unknown values.
    QString sql;
    const std::vector<SqlToken> tokens = tokenize(inner.sql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool parameter = tokens[i].kind == SqlToken::Symbol && tokens[i].text(inner.sql) == u"$"_s && i + 1 < tokens.size()
                               && tokens[i + 1].kind == SqlToken::Number;
        if (parameter)
            ++i;
        sql += parameter ? QStringLiteral("NULL") : tokens[i].text(inner.sql).toString();
    }
    return call(out, QStringLiteral("CALL oracompat.explain_plan(%1, %2, %3, %4)")
                         .arg(sqlLiteralOrNull(id), ownerValue(owner), sqlLiteral(table), sqlLiteral(sql)),
                StatementKind::Dml);
}

// ANALYZE TABLE [owner.]t VALIDATE STRUCTURE [CASCADE] | COMPUTE | ESTIMATE | DELETE STATISTICS
bool analyze(const RuleInput &in, Translation &out)
{
    if (in.word(1) != u"TABLE"_s && in.word(1) != u"INDEX"_s)
        return false;
    QString owner, table;
    const int k = objectName(in, 2, owner, table);
    if (k < 0)
        return false;
    const QString what = in.word(k);
    QString kind = in.word(1);
    if (what == u"VALIDATE"_s)
        return call(out, QStringLiteral("CALL oracompat.analyze_validate(%1, %2, %3)")
                             .arg(ownerValue(owner), sqlLiteral(table), sqlLiteral(kind)));
    if (what == u"COMPUTE"_s || what == u"ESTIMATE"_s || what == u"DELETE"_s)
        return call(out, QStringLiteral("CALL oracompat.analyze_statistics(%1, %2, %3, %4)")
                             .arg(ownerValue(owner), sqlLiteral(table), sqlLiteral(kind), what == u"DELETE"_s ? u"true" : u"false"));
    return false;
}

// CREATE [PUBLIC] DATABASE LINK l CONNECT TO u IDENTIFIED BY p USING 'host';
// DROP [PUBLIC] DATABASE LINK l
bool databaseLink(const RuleInput &in, Translation &out)
{
    const bool isPublic = in.word(1) == u"PUBLIC"_s;
    int k = isPublic ? 2 : 1;
    if (in.word(k) != u"DATABASE"_s || in.word(k + 1) != u"LINK"_s)
        return false;
    k += 2;
    // the link's name may carry a domain: TAVRAUDT.WORLD
    QString link;
    while (isName(in, k)) {
        link += oracleName(in, k);
        if (!isSymbol(in, k + 1, u'.'))
            break;
        link += u'.';
        k += 2;
    }
    ++k;
    if (in.word(0) == u"DROP"_s)
        return call(out, QStringLiteral("CALL oracompat.drop_db_link(%1, %2)")
                             .arg(sqlLiteral(link), isPublic ? u"true" : u"false"));
    QString username, password, host;
    for (; k < int(in.significant.size()); ++k) {
        if (in.word(k) == u"TO"_s)
            username = oracleName(in, k + 1);
        else if (in.word(k) == u"BY"_s)
            password = valueOf(in, k + 1);
        else if (in.word(k) == u"USING"_s)
            host = valueOf(in, k + 1);
    }
    return call(out, QStringLiteral("CALL oracompat.create_db_link(%1, %2, %3, %4, %5)")
                         .arg(sqlLiteral(link), sqlLiteralOrNull(username), sqlLiteralOrNull(password),
                              sqlLiteralOrNull(host), isPublic ? u"true" : u"false"));
}

// A column of a table definition that is an identity column: its type becomes one that
// PostgreSQL numbers, ON NULL is noted (a statement after the table's does it) and the
// sequence options are PostgreSQL's. k is GENERATED, item the column's name; the last
// token of the clause is returned.
int identityColumn(const RuleInput &in, int item, int k, TextEdit &edit, QStringList &onNull)
{
    static const QSet<QString> numberTypes{QStringLiteral("NUMBER"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
                                           QStringLiteral("SMALLINT"), QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL")};
    if (k - 1 > item && numberTypes.contains(in.word(item + 1)))
        edit.replace(startOf(in, item + 1), endOf(in, k - 1) - startOf(in, item + 1), QStringLiteral("bigint"));
    int j = k + 1;
    if (in.word(j) == u"ALWAYS"_s)
        ++j;
    else if (in.word(j) == u"BY"_s && in.word(j + 1) == u"DEFAULT"_s)
        j += 2;
    if (in.word(j) == u"ON"_s && in.word(j + 1) == u"NULL"_s) {
        edit.replace(startOf(in, j), endOf(in, j + 1) - startOf(in, j), QString());
        onNull << oracleName(in, item);
        j += 2;
    }
    if (in.word(j) != u"AS"_s || in.word(j + 1) != u"IDENTITY"_s)
        return k;
    const int close = isSymbol(in, j + 2, u'(') ? closingParen(in, j + 2) : -1;
    if (close < 0)
        return j + 1;
    sequenceOptions(in, j + 3, close, edit);
    return close;
}

// Oracle's storage clauses of CREATE TABLE / INDEX, which PostgreSQL has no use for, and
// Oracle's types that PostgreSQL names otherwise. In a table definition also constraints
// without a name, identity columns, ROWID columns and ORGANIZATION INDEX | HEAP (a table
// on the stand-in is a heap with an index for its key).
bool createTable(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const int n = int(in.significant.size());
    auto pos = [&](int j) { return startOf(in, j); };
    auto end = [&](int j) { return endOf(in, j); };
    const bool temporary = in.word(1) == u"GLOBAL"_s;
    const bool table = in.word(temporary ? 3 : 1) == u"TABLE"_s;
    QString owner, name;
    const int tableOpen = table ? objectName(in, temporary ? 4 : 2, owner, name) : -1;
    ConstraintNamer namer(in, catalog);
    ItemConstraint constraint;
    QStringList onNull, disabled;
    TextEdit edit(in.sql);
    int depth = 0;
    int item = -1; // first token of the table definition's current item
    bool query = false;
    for (int k = 3; k < n; ++k) {
        const QString &w = in.word(k);
        if (isSymbol(in, k, u'('))
            ++depth;
        else if (isSymbol(in, k, u')'))
            --depth;
        if (w == u"SELECT"_s && !query) {
            query = true; // CREATE TABLE ... AS SELECT: the query is translated as any other
            textItemsAsVarchar2(in, k, edit);
        }
        if (query)
            continue;
        if (table && depth == 1 && (k == tableOpen || isSymbol(in, k, u','))) {
            item = k + 1;
            constraint = ItemConstraint();
            continue;
        }
        if (table && depth == 1)
            constraint.visit(in, k, namer.visit(k, edit));
        const bool qualified = isSymbol(in, k - 1, u'.');
        if (table && depth == 1 && item >= 0 && k > item && isConstraintState(w)) {
            k = constraintState(in, k, constraint, false, edit, disabled);
        } else if (table && depth == 1 && w == u"GENERATED"_s && item >= 0) {
            k = identityColumn(in, item, k, edit, onNull);
        } else if (table && depth == 1 && k == item + 1 && w == u"ROWID"_s) {
            edit.replace(pos(k), end(k) - pos(k), QStringLiteral("oracompat.ora_rowid"));
        } else if (table && depth == 0 && w == u"ORGANIZATION"_s && (in.word(k + 1) == u"INDEX"_s || in.word(k + 1) == u"HEAP"_s)) {
            edit.replace(pos(k), end(k + 1) - pos(k), QString());
            ++k;
        } else if (!qualified && w == u"LONG"_s && in.word(k + 1) == u"RAW"_s) {
            edit.replace(pos(k), end(k + 1) - pos(k), QStringLiteral("oracompat.long_raw"));
            ++k;
        } else if (!qualified && w == u"LONG"_s) {
            edit.replace(pos(k), end(k) - pos(k), QStringLiteral("oracompat.long"));
        } else if (!qualified && w == u"RAW"_s) {
            int last = k;
            if (isSymbol(in, k + 1, u'(') && isSymbol(in, k + 3, u')'))
                last = k + 3;
            edit.replace(pos(k), end(last) - pos(k), QStringLiteral("oracompat.raw"));
            k = last;
        } else if ((w == u"CHAR"_s || w == u"BYTE"_s) && isSymbol(in, k + 1, u')') && k > 0
                   && in.tokens[size_t(in.significant[size_t(k - 1)])].kind == SqlToken::Number) {
            edit.replace(pos(k), end(k) - pos(k), QString());
        } else if ((w == u"TABLESPACE"_s || w == u"PCTFREE"_s || w == u"PCTUSED"_s || w == u"INITRANS"_s
                    || w == u"MAXTRANS"_s || (depth == 0 && (w == u"PCTTHRESHOLD"_s || w == u"INCLUDING"_s))) && k + 1 < n) {
            edit.replace(pos(k), end(k + 1) - pos(k), QString());
            ++k;
        } else if (w == u"STORAGE"_s && isSymbol(in, k + 1, u'(')) {
            int j = k + 1, d = 0;
            for (; j < n; ++j) {
                if (isSymbol(in, j, u'('))
                    ++d;
                else if (isSymbol(in, j, u')') && --d == 0)
                    break;
            }
            edit.replace(pos(k), end(std::min(j, n - 1)) - pos(k), QString());
            k = j;
        } else if (depth == 0 && (w == u"LOGGING"_s || w == u"NOLOGGING"_s || w == u"NOCOMPRESS"_s || w == u"NOCACHE"_s
                                  || w == u"MONITORING"_s || w == u"NOMONITORING"_s || w == u"NOPARALLEL"_s
                                  || w == u"OVERFLOW"_s)) {
            edit.replace(pos(k), end(k) - pos(k), QString());
        } else if (w == u"USING"_s && in.word(k + 1) == u"INDEX"_s) {
            edit.replace(pos(k), end(k + 1) - pos(k), QString());
            ++k;
        }
    }
    if (edit.isEmpty())
        return false;
    retranslate(catalog, edit, out);
    QStringList after;
    for (const QString &column : std::as_const(onNull))
        after << QStringLiteral("CALL oracompat.modify_identity(%1, %2, %3, 'BY DEFAULT', true)")
                          .arg(ownerValue(owner), sqlLiteral(name), sqlLiteral(column));
    for (const QString &c : std::as_const(disabled))
        after << disableConstraintCall(owner, name, c);
    appendStatements(out, after);
    return true;
}

// CREATE | ALTER SEQUENCE with Oracle's options.
bool sequence(const RuleInput &in, Catalog &catalog, Translation &out)
{
    TextEdit edit(in.sql);
    sequenceOptions(in, 3, int(in.significant.size()), edit);
    if (edit.isEmpty())
        return false;
    return retranslate(catalog, edit, out);
}

// CREATE [OR REPLACE] ... VIEW v ... WITH READ ONLY | WITH CHECK OPTION [CONSTRAINT c]: a
// check option as PostgreSQL words it, a read-only view refusing changes of its rows.
bool createView(const RuleInput &in, Catalog &catalog, Translation &out)
{
    int view = 1;
    while (view < 6 && in.word(view) != u"VIEW"_s)
        ++view;
    QString owner, name;
    if (view == 6 || objectName(in, view + 1, owner, name) < 0)
        return false;
    int last = int(in.significant.size()) - 1;
    while (last > 0 && isSymbol(in, last, u';'))
        --last;
    int with = last;
    if (in.word(last - 1) == u"CONSTRAINT"_s)
        with -= 2;
    const bool readOnly = in.word(with - 1) == u"READ"_s && in.word(with) == u"ONLY"_s;
    const bool checkOption = in.word(with - 1) == u"CHECK"_s && in.word(with) == u"OPTION"_s;
    with -= 2;
    if ((!readOnly && !checkOption) || in.word(with) != u"WITH"_s)
        return false;
    TextEdit edit(in.sql);
    const int from = readOnly ? with : with + 3;
    if (from <= last)
        edit.replace(startOf(in, from), endOf(in, last) - startOf(in, from), QString());
    if (edit.isEmpty())
        return false;
    retranslate(catalog, edit, out);
    if (readOnly)
        appendStatements(out, {QStringLiteral("CALL oracompat.make_view_read_only(%1, %2)").arg(ownerValue(owner), sqlLiteral(name))});
    return true;
}

// DROP TABLE [owner.]t [CASCADE CONSTRAINTS] [PURGE]
bool dropTable(const RuleInput &in, Translation &out)
{
    QString owner, table;
    int k = objectName(in, 2, owner, table);
    if (k < 0)
        return false;
    const bool cascade = in.word(k) == u"CASCADE"_s && (in.word(k + 1) == u"CONSTRAINTS"_s || in.word(k + 1) == u"CONSTRAINT"_s);
    if (cascade)
        k += 2;
    if (in.word(k) == u"PURGE"_s)
        ++k;
    if (k != int(in.significant.size()))
        return false;
    return call(out, QStringLiteral("CALL oracompat.drop_table(%1, %2, %3)")
                         .arg(ownerValue(owner), sqlLiteral(table), cascade ? u"true" : u"false"));
}

} // namespace

bool oracleDdlRule(const RuleInput &in, Catalog &catalog, Translation &out)
{
    const QString &first = in.word(0);
    const QString &second = in.word(1);
    if (first == u"ALTER"_s) {
        if (second == u"TRIGGER"_s)
            return alterTrigger(in, out);
        if (second == u"TABLE"_s)
            return alterTable(in, catalog, out);
        if (second == u"USER"_s)
            return user(in, out);
        if (second == u"SYSTEM"_s)
            return alterSystem(in, out);
        if (second == u"SEQUENCE"_s)
            return sequence(in, catalog, out);
        if (second == u"ROLLBACK"_s && in.word(2) == u"SEGMENT"_s && isName(in, 3))
            return call(out, QStringLiteral("CALL oracompat.alter_rollback_segment(%1, %2)")
                                 .arg(sqlLiteral(oracleName(in, 3)), sqlLiteral(in.word(4))));
        return false;
    }
    if (first == u"CREATE"_s) {
        if (second == u"USER"_s)
            return user(in, out);
        if (second == u"TABLE"_s || (second == u"GLOBAL"_s && in.word(2) == u"TEMPORARY"_s) || second == u"INDEX"_s
            || (second == u"UNIQUE"_s && in.word(2) == u"INDEX"_s))
            return createTable(in, catalog, out);
        if (second == u"SEQUENCE"_s)
            return sequence(in, catalog, out);
        if (createView(in, catalog, out))
            return true;
        return databaseLink(in, out);
    }
    if (first == u"DROP"_s) {
        if (second == u"USER"_s)
            return user(in, out);
        if (second == u"TABLE"_s)
            return dropTable(in, out);
        return databaseLink(in, out);
    }
    if (first == u"GRANT"_s || first == u"REVOKE"_s)
        return grantOrRevoke(in, out);
    if (first == u"SET"_s && second == u"TRANSACTION"_s) {
        if (in.word(2) == u"USE"_s && in.word(3) == u"ROLLBACK"_s && in.word(4) == u"SEGMENT"_s && isName(in, 5))
            return call(out, QStringLiteral("select oracompat.use_rollback_segment(%1)").arg(sqlLiteral(oracleName(in, 5))),
                        StatementKind::Dml);
        return call(out, QStringLiteral("select 1"), StatementKind::Dml);
    }
    if (first == u"EXPLAIN"_s && second == u"PLAN"_s)
        return explainPlan(in, catalog, out);
    if (first == u"ANALYZE"_s)
        return analyze(in, out);
    return false;
}

} // namespace ora::pg
