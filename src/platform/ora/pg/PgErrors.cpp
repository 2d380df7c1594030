#include "platform/ora/pg/PgErrors.h"
#include "platform/ora/pg/PlsqlParts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cstring>
#include <mutex>

namespace ora::pg {

namespace {

QString field(const PGresult *res, int code)
{
    const char *v = PQresultErrorField(res, code);
    return v ? QString::fromUtf8(v) : QString();
}

QString upperName(const QString &schema, const QString &name)
{
    return schema.isEmpty() ? name.toUpper() : schema.toUpper() + u'.' + name.toUpper();
}

// The first name between double quotes in a server message.
QString quotedName(const QString &message)
{
    static const QRegularExpression re(QStringLiteral("\"([^\"]*)\""));
    return re.match(message).captured(1);
}

// What the server said about an error.
struct Diagnostics {
    QString state;   // SQLSTATE; empty for an error of the client library (a lost connection)
    QString message; // the primary message, or the client library's text
    QString detail;
    QString schema, table, column, constraint;
    QString context; // where in a routine the error arose, innermost first
    bool dropStatement = false;
    QStringList nameAtError;
};

// Where a mapping applies: any statement, or only a DROP.
enum class Statement { Any, Drop };

// One server error and Oracle's answer to it. The state is a SQLSTATE or, with two
// characters, its class; the pattern, when given, is a regular expression the server's
// message matches.
struct Mapping {
    const char *state;
    const char *pattern;
    int code;
    QString (*text)(const Diagnostics &); // nullptr: the standard text of the code
    Statement statement = Statement::Any;
    const char *context = nullptr; // a regular expression the innermost place of the error matches
    const char *detail = nullptr;  // a regular expression the server's detail matches
};

// Oracle's "name": invalid identifier, each part of a dotted name in quotes.
QString invalidIdentifier(const QStringList &parts)
{
    QStringList quoted;
    for (const QString &p : parts)
        quoted << u'"' + p + u'"';
    return QStringLiteral("%1: invalid identifier").arg(quoted.join(u'.'));
}

// The name where the error points when it begins as the name the server gave, else that name.
QString invalidIdentifier(const Diagnostics &d, const QString &serverName)
{
    const QStringList parts = serverName.toUpper().split(u'.');
    if (!d.nameAtError.isEmpty() && d.nameAtError.front().compare(parts.front(), Qt::CaseInsensitive) == 0)
        return invalidIdentifier(d.nameAtError);
    return invalidIdentifier(parts);
}

QString invalidIdentifier(const Diagnostics &d)
{
    return invalidIdentifier(d, quotedName(d.message));
}

// A column the server did not find: quoted, or qualified without quotes ("column t.c does not exist").
QString unknownColumn(const Diagnostics &d)
{
    static const QRegularExpression qualified(QStringLiteral("^column ([^\\s\"]+) does not exist"));
    const auto m = qualified.match(d.message);
    return invalidIdentifier(d, m.hasMatch() ? m.captured(1) : quotedName(d.message));
}

// A routine the server did not find: its quoted name, or the name before its argument list.
QString unknownRoutine(const Diagnostics &d)
{
    QString name = quotedName(d.message);
    if (name.isEmpty()) {
        static const QRegularExpression fn(QStringLiteral("(?:function|procedure) ([^(\\s]+)\\("));
        name = fn.match(d.message).captured(1);
    }
    return invalidIdentifier(d, name.replace(u'$', u'.'));
}

// A dotted name the server took for a reference into another database: Oracle's names one
// by one in quotes.
QString dottedIdentifier(const Diagnostics &d)
{
    static const QRegularExpression name(QStringLiteral(": ([^\\s]+)$"));
    return invalidIdentifier(d, name.match(d.message).captured(1));
}

QString missingObject(const Diagnostics &d)
{
    return QStringLiteral("object %1 does not exist").arg(quotedName(d.message).toUpper());
}

QString triggerDoesNotExist(const Diagnostics &d)
{
    return QStringLiteral("trigger '%1' does not exist").arg(quotedName(d.message).toUpper());
}

QString userOrRoleDoesNotExist(const Diagnostics &d)
{
    return QStringLiteral("user or role '%1' does not exist").arg(quotedName(d.message).toUpper());
}

QString uniqueViolated(const Diagnostics &d)
{
    return QStringLiteral("unique constraint (%1) violated").arg(upperName(d.schema, d.constraint));
}

QString cannotInsertNull(const Diagnostics &d)
{
    return QStringLiteral("cannot insert NULL into (\"%1\".\"%2\".\"%3\")")
        .arg(d.schema.toUpper(), d.table.toUpper(), d.column.toUpper());
}

// A NOT NULL set on a column that holds NULLs: Oracle names the owner and no constraint.
QString nullValuesFound(const Diagnostics &d)
{
    return QStringLiteral("cannot enable (%1.) - null values found").arg(d.schema.toUpper());
}

QString childRecordFound(const Diagnostics &d)
{
    return QStringLiteral("integrity constraint (%1) violated - child record found").arg(upperName(d.schema, d.constraint));
}

QString parentKeyNotFound(const Diagnostics &d)
{
    return QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(upperName(d.schema, d.constraint));
}

QString checkViolated(const Diagnostics &d)
{
    return QStringLiteral("check constraint (%1) violated").arg(upperName(d.schema, d.constraint));
}

QString valueTooLarge(const Diagnostics &d)
{
    static const QRegularExpression max(QStringLiteral("\\((\\d+)\\)"));
    return QStringLiteral("value too large for column (maximum: %1)").arg(max.match(d.message).captured(1));
}

// The routine is named as Oracle names it: a package's member (the server's package$member)
// by its own name, a function with OUT parameters without the suffix of its server name.
QString tooManyDeclarations(const Diagnostics &d)
{
    static const QRegularExpression fn(QStringLiteral("(?:function|procedure) (?:[^(\\s]+\\.)?\"?([^(\\s\"]+)\"?\\("));
    QString name = fn.match(d.message).captured(1);
    if (name.endsWith(outFunctionSuffix))
        name.chop(outFunctionSuffix.size());
    return QStringLiteral("PLS-307: too many declarations of '%1' match this call").arg(name.mid(name.lastIndexOf(u'$') + 1).toUpper());
}

// DBMS_OUTPUT's buffer is full: Oracle's package raises ORU-10027 with the buffer's limit.
QString outputBufferOverflow(const Diagnostics &d)
{
    static const QRegularExpression limit(QStringLiteral("limit of (\\d+) bytes"));
    return QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(limit.match(d.detail).captured(1));
}

// Memory the server could not give: the shared area of pipe and alert messages (ORA-04031) or
// the session's own (ORA-04030), with the size asked for where the server says it.
QString memoryExhausted(const Diagnostics &d)
{
    static const QRegularExpression size(QStringLiteral("(?:block|size) (\\d+)"));
    const QString bytes = size.match(d.detail).captured(1);
    if (d.detail.contains(QLatin1String("shared memory")))
        return QStringLiteral("unable to allocate %1 bytes of shared memory").arg(bytes.isEmpty() ? QStringLiteral("?") : bytes);
    return QStringLiteral("out of process memory when trying to allocate %1 bytes").arg(bytes.isEmpty() ? QStringLiteral("?") : bytes);
}

// A value that does not fit the PL/SQL variable it is assigned to.
QString bufferTooSmall(const Diagnostics &)
{
    return QStringLiteral("PL/SQL: numeric or value error: character string buffer too small");
}

QString precisionTooLarge(const Diagnostics &)
{
    return QStringLiteral("PL/SQL: numeric or value error: number precision too large");
}

QString notANumber(const Diagnostics &)
{
    return QStringLiteral("PL/SQL: numeric or value error: character to number conversion error");
}

// A procedural statement of PL/SQL (an assignment, a condition, a variable's initial value,
// the values of a row or of OUT parameters given to variables), where Oracle's errors are
// PL/SQL's own; in its SQL statements they are SQL's. An error of one that a routine declared
// inside another handed back is raised again by oracompat.raise_again_procedural.
const char *const assignment = "^PL/pgSQL assignment | at (?:assignment|IF|CASE|WHILE|EXIT|RETURN)$"
                               "|^PL/pgSQL function .* at (?:SQL statement|FETCH|CALL)$"
                               "|during statement block local variable initialization$"
                               "|^PL/pgSQL function (?:oracompat\\.)?raise_again_procedural\\(";

// Oracle's answers to the server's errors, the first that fits.
const Mapping mappings[] = {
    {"22003", "^(?:smallint|integer|bigint) out of range", 1426, nullptr},
    {"22001", nullptr, 6502, bufferTooSmall, Statement::Any, assignment},
    {"22003", nullptr, 6502, precisionTooLarge, Statement::Any, assignment},
    {"22P02", nullptr, 6502, notANumber, Statement::Any, assignment},
    {"22004", "^(?:lower|upper) bound of FOR loop cannot be null|^BY value of FOR loop cannot be null", 6502, nullptr},
    {"42P03", "^cursor .* already in use", 6511, nullptr},
    {"34000", nullptr, 1001, nullptr}, // a cursor that is not open (its transaction has ended)
    {"23505", nullptr, 1, uniqueViolated},
    {"55P03", nullptr, 54, nullptr},
    {"42703", nullptr, 904, unknownColumn},
    {"42883", "^operator does not exist", 932, nullptr},
    {"42883", nullptr, 4043, missingObject, Statement::Drop},
    {"42883", nullptr, 904, unknownRoutine},
    {"0A000", "^cross-database references are not implemented", 904, dottedIdentifier},
    {"42P01", "^missing FROM-clause entry", 904, invalidIdentifier}, // owner.package.member of no package
    {"42P01", "in FOR UPDATE clause not found", 904, invalidIdentifier},
    {"42P01", nullptr, 942, nullptr},
    {"42704", "^index \".*\" does not exist", 1418, nullptr},
    {"42704", "^constraint \".*\" of relation \".*\" does not exist", 2443, nullptr},
    {"42704", "^trigger \".*\" for table \".*\" does not exist", 4080, triggerDoesNotExist},
    {"42704", "^type \".*\" does not exist", 902, nullptr},
    {"42704", "^role \".*\" does not exist", 1917, userOrRoleDoesNotExist},
    {"3F000", nullptr, 904, invalidIdentifier}, // the prefix of a routine names no schema
    {"42P07", nullptr, 955, nullptr},
    {"42723", nullptr, 955, nullptr},
    {"42P06", nullptr, 955, nullptr},
    {"42710", nullptr, 955, nullptr},
    {"57014", nullptr, 1013, nullptr},
    {"57P01", nullptr, 28, nullptr}, // the session was ended by the administrator
    {"57P05", nullptr, 2396, nullptr},
    {"28P01", nullptr, 1017, nullptr},
    {"28000", nullptr, 1017, nullptr},
    {"42501", nullptr, 1031, nullptr},
    {"23502", "contains null values$", 2296, nullValuesFound},
    {"23502", nullptr, 1400, cannotInsertNull},
    {"428C9", nullptr, 32795, nullptr}, // a value for an identity column GENERATED ALWAYS
    {"44000", nullptr, 1402, nullptr},  // a row outside a view WITH CHECK OPTION
    {"P0002", nullptr, 1403, nullptr},
    {"P0003", nullptr, 1422, nullptr},
    {"21000", nullptr, 1427, nullptr},
    {"42701", "specified more than once$", 957, nullptr},
    {"42701", nullptr, 1430, nullptr},
    {"22012", nullptr, 1476, nullptr},
    {"72000", nullptr, 1555, nullptr},
    {"22P02", nullptr, 1722, nullptr},
    {"22007", nullptr, 1861, nullptr},
    {"22008", nullptr, 1861, nullptr},
    {"23503", "^update or delete", 2292, childRecordFound},
    {"23503", nullptr, 2291, parentKeyNotFound},
    {"22001", nullptr, 12899, valueTooLarge},
    {"0A000", "^cached plan", 4068, nullptr},
    {"0A000", "^FOR (?:NO KEY |KEY )?(?:UPDATE|SHARE) is not allowed", 1786, nullptr},
    {"0A000", nullptr, 3001, nullptr}, // what the server cannot do
    {"42P20", nullptr, 30483, nullptr},
    {"42P17", "^functions in index (?:expression|predicate) must be marked IMMUTABLE", 1743, nullptr},
    {"42601", "^syntax error at end of input", 921, nullptr},
    // a package variable as an OUT or IN OUT argument, which the server cannot write back
    {"42601", "is an output parameter but corresponding argument is not writable$", 3001, nullptr},
    {"42601", "^subquery has too many columns", 913, nullptr},
    {"42601", "^INSERT has more expressions than target columns", 913, nullptr},
    {"42601", "^INSERT has more target columns than expressions", 947, nullptr},
    {"42601", "^subquery has too few columns", 947, nullptr},
    {"42601", "^each \\w+ query must have the same number of columns", 1789, nullptr},
    {"2201B", "parentheses \\(\\) not balanced", 12725, nullptr},
    {"2201B", "brackets \\[\\] not balanced", 12726, nullptr},
    {"2201B", "invalid backreference", 12727, nullptr},
    {"2201B", "invalid character range", 12728, nullptr},
    {"2201B", "invalid character class", 12729, nullptr},
    {"42601", nullptr, 900, nullptr},
    {"42725", nullptr, 6553, tooManyDeclarations},
    {"42804", nullptr, 932, nullptr},
    // a row made an object of a type with other attributes
    {"42846", "^cannot cast type record to", 913, nullptr, Statement::Any, nullptr, "^Input has too many columns"},
    {"42846", "^cannot cast type record to", 947, nullptr, Statement::Any, nullptr, "^Input has too few columns"},
    {"42846", nullptr, 932, nullptr}, // a cast between types that do not convert
    {"42P16", "^multiple primary keys", 2260, nullptr},
    {"2BP01", "^cannot drop index .* because constraint .* requires it", 2429, nullptr},
    // dropping what a view uses: the server cannot keep the view INVALID as Oracle does
    {"2BP01", "^cannot drop (?:column|table|view|materialized view) .* because other objects depend on it", 3001, nullptr},
    {"42830", "^there is no unique constraint matching", 2270, nullptr},
    {"42P10", "^for SELECT DISTINCT, ORDER BY expressions must appear", 1791, nullptr},
    {"25006", nullptr, 1456, nullptr},
    {"40001", nullptr, 8177, nullptr},
    {"42702", nullptr, 918, nullptr},
    {"42712", nullptr, 918, nullptr}, // one alias for two tables
    {"55000", "^cannot (?:insert into|update|delete from) view", 1732, nullptr},
    {"22023", nullptr, 1428, nullptr},
    {"2201E", nullptr, 1428, nullptr},
    {"2201F", nullptr, 1428, nullptr},
    {"42803", nullptr, 979, nullptr},
    {"22003", nullptr, 1438, nullptr},
    {"23514", nullptr, 2290, checkViolated},
    {"40P01", nullptr, 60, nullptr},
    {"53000", "^buffer overflow", 20000, outputBufferOverflow},
    {"53200", nullptr, 4031, memoryExhausted, Statement::Any, nullptr, "shared memory"},
    {"53200", nullptr, 4030, memoryExhausted},
    // UTL_FILE's exceptions
    {"P0001", "^UTL_FILE_INVALID_PATH", 29280, nullptr},
    {"P0001", "^UTL_FILE_INVALID_MODE", 29281, nullptr},
    {"P0001", "^UTL_FILE_INVALID_FILEHANDLE", 29282, nullptr},
    {"P0001", "^UTL_FILE_INVALID_OPERATION", 29283, nullptr},
    {"P0001", "^UTL_FILE_READ_ERROR", 29284, nullptr},
    {"P0001", "^UTL_FILE_WRITE_ERROR", 29285, nullptr},
    {"P0001", "^UTL_FILE_INVALID_MAXLINESIZE", 29287, nullptr},
    {"P0001", "^UTL_FILE_VALUE_ERROR", 6502, nullptr},
    {"UE", nullptr, 6510, nullptr}, // a user-defined exception, raised by the SQLSTATE of its name
    {"BU381", nullptr, 24381, nullptr}, // FORALL ... SAVE EXCEPTIONS after statements that failed
    {"08", nullptr, 3113, nullptr},
    {"", "^server closed the connection unexpectedly", 3113, nullptr},
    {"", "^could not (?:send|receive) data (?:to|from) server", 3113, nullptr},
    {"", "^lost synchronization with server", 3113, nullptr},
    {"", "^no connection to the server", 3114, nullptr},
};

// A symbol where the parser expected another.
QString encounteredSymbol(const Diagnostics &d)
{
    const QString symbol = d.message.startsWith(QLatin1String("syntax error at end of input")) ? QStringLiteral("end-of-file")
                                                                                                : quotedName(d.message).toUpper();
    return QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following:").arg(symbol);
}

// A name the compile did not know, as the user wrote it: the member of a package (the
// server's package$member) is a component the package lacks; a message without a name is of
// a type that could not be made out.
QString mustBeDeclared(const Diagnostics &d)
{
    const QString name = quotedName(d.message);
    if (name.isEmpty())
        return QStringLiteral("PLS-00320: the declaration of the type of this expression is incomplete or malformed");
    const qsizetype member = name.lastIndexOf(u'$');
    if (member > 0)
        return QStringLiteral("PLS-00302: component '%1' must be declared").arg(name.mid(member + 1).toUpper());
    return QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.toUpper());
}

// What the PL/SQL compiler says where the server's compile of a block or unit failed.
const Mapping compileMappings[] = {
    {"42601", "^syntax error", 6550, encounteredSymbol},
    {"42601", "is not a known variable$", 6550, mustBeDeclared},
    {"42704", "^type ", 6550, mustBeDeclared},
};

bool fits(const Mapping &m, const Diagnostics &d)
{
    const QLatin1String state(m.state);
    if (state.size() == 2 ? !d.state.startsWith(state) : d.state != state)
        return false;
    if (m.pattern && !QRegularExpression(QLatin1String(m.pattern)).match(d.message).hasMatch())
        return false;
    if (m.context && !QRegularExpression(QLatin1String(m.context)).match(d.context.section(u'\n', 0, 0)).hasMatch())
        return false;
    if (m.detail && !QRegularExpression(QLatin1String(m.detail)).match(d.detail).hasMatch())
        return false;
    return m.statement == Statement::Any || d.dropStatement;
}

template <size_t N>
const Mapping *firstFitting(const Mapping (&table)[N], const Diagnostics &d)
{
    for (const Mapping &m : table)
        if (fits(m, d))
            return &m;
    return nullptr;
}

Diagnostics diagnostics(const PGresult *res, bool dropStatement, const QStringList &nameAtError)
{
    Diagnostics d;
    d.state = field(res, PG_DIAG_SQLSTATE);
    d.message = field(res, PG_DIAG_MESSAGE_PRIMARY);
    if (d.message.isEmpty())
        d.message = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    d.detail = field(res, PG_DIAG_MESSAGE_DETAIL);
    d.context = field(res, PG_DIAG_CONTEXT);
    d.schema = field(res, PG_DIAG_SCHEMA_NAME);
    d.table = field(res, PG_DIAG_TABLE_NAME);
    d.column = field(res, PG_DIAG_COLUMN_NAME);
    d.constraint = field(res, PG_DIAG_CONSTRAINT_NAME);
    d.dropStatement = dropStatement;
    d.nameAtError = nameAtError;
    return d;
}

} // namespace

QString sqlStateOf(int code)
{
    for (const Mapping &m : mappings)
        if (m.code == code && std::strlen(m.state) == 5 && !m.pattern)
            return QString::fromLatin1(m.state);
    for (const Mapping &m : mappings)
        if (m.code == code && std::strlen(m.state) == 5)
            return QString::fromLatin1(m.state);
    return QString();
}

QString standardMessage(int code)
{
    static const QHash<int, QString> texts{
        {1, QStringLiteral("unique constraint violated")},
        {20, QStringLiteral("maximum number of processes exceeded")},
        {28, QStringLiteral("your session has been killed")},
        {54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")},
        {60, QStringLiteral("deadlock detected while waiting for resource")},
        {600, QStringLiteral("internal error code, arguments")},
        {900, QStringLiteral("invalid SQL statement")},
        {904, QStringLiteral("invalid identifier")},
        {905, QStringLiteral("missing keyword")},
        {906, QStringLiteral("missing left parenthesis")},
        {907, QStringLiteral("missing right parenthesis")},
        {911, QStringLiteral("invalid character")},
        {902, QStringLiteral("invalid datatype")},
        {903, QStringLiteral("invalid table name")},
        {913, QStringLiteral("too many values")},
        {918, QStringLiteral("column ambiguously defined")},
        {921, QStringLiteral("unexpected end of SQL command")},
        {923, QStringLiteral("FROM keyword not found where expected")},
        {932, QStringLiteral("inconsistent datatypes")},
        {933, QStringLiteral("SQL command not properly ended")},
        {936, QStringLiteral("missing expression")},
        {942, QStringLiteral("table or view does not exist")},
        {947, QStringLiteral("not enough values")},
        {955, QStringLiteral("name is already used by an existing object")},
        {957, QStringLiteral("duplicate column name")},
        {979, QStringLiteral("not a GROUP BY expression")},
        {1002, QStringLiteral("fetch out of sequence")},
        {1008, QStringLiteral("not all variables bound")},
        {1013, QStringLiteral("user requested cancel of current operation")},
        {1017, QStringLiteral("invalid username/password; logon denied")},
        {1027, QStringLiteral("bind variables not allowed for data definition operations")},
        {1031, QStringLiteral("insufficient privileges")},
        {1033, QStringLiteral("ORACLE initialization or shutdown in progress")},
        {1035, QStringLiteral("ORACLE only available to users with RESTRICTED SESSION privilege")},
        {1400, QStringLiteral("cannot insert NULL")},
        {1403, QStringLiteral("no data found")},
        {1422, QStringLiteral("exact fetch returns more than requested number of rows")},
        {1427, QStringLiteral("single-row subquery returns more than one row")},
        {1418, QStringLiteral("specified index does not exist")},
        {1430, QStringLiteral("column being added already exists in table")},
        {1438, QStringLiteral("value larger than specified precision allowed for this column")},
        {1426, QStringLiteral("numeric overflow")},
        {1428, QStringLiteral("argument is out of range")},
        {1476, QStringLiteral("divisor is equal to zero")},
        {1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN")},
        {1732, QStringLiteral("data manipulation operation not legal on this view")},
        {1740, QStringLiteral("missing double quote in identifier")},
        {1741, QStringLiteral("illegal zero-length identifier")},
        {1743, QStringLiteral("only pure functions can be indexed")},
        {1742, QStringLiteral("comment not properly terminated")},
        {1756, QStringLiteral("quoted string not properly terminated")},
        {1555, QStringLiteral("snapshot too old: rollback segment number  with name \"\" too small")},
        {1722, QStringLiteral("invalid number")},
        {1786, QStringLiteral("FOR UPDATE of this query expression is not allowed")},
        {1456, QStringLiteral("may not perform insert/delete/update operation inside a READ ONLY transaction")},
        {1791, QStringLiteral("not a SELECTed expression")},
        {2260, QStringLiteral("table can have only one primary key")},
        {2270, QStringLiteral("no matching unique or primary key for this column-list")},
        {8177, QStringLiteral("can't serialize access for this transaction")},
        {1789, QStringLiteral("query block has incorrect number of result columns")},
        {1821, QStringLiteral("date format not recognized")},
        {1861, QStringLiteral("literal does not match format string")},
        {2396, QStringLiteral("exceeded maximum idle time, please connect again")},
        {2443, QStringLiteral("Cannot drop constraint  - nonexistent constraint")},
        {2429, QStringLiteral("cannot drop index used for enforcement of unique/primary key")},
        {2248, QStringLiteral("invalid option for ALTER SESSION")},
        {3001, QStringLiteral("unimplemented feature")},
        {1402, QStringLiteral("view WITH CHECK OPTION where-clause violation")},
        {32795, QStringLiteral("cannot insert into a generated always identity column")},
        {3113, QStringLiteral("end-of-file on communication channel")},
        {3114, QStringLiteral("not connected to ORACLE")},
        {4043, QStringLiteral("object does not exist")},
        {4068, QStringLiteral("existing state of packages has been discarded")},
        {12725, QStringLiteral("unmatched parentheses in regular expression")},
        {12726, QStringLiteral("unmatched bracket in regular expression")},
        {12727, QStringLiteral("invalid back reference in regular expression")},
        {12728, QStringLiteral("invalid range in regular expression")},
        {12729, QStringLiteral("invalid character class in regular expression")},
        {29280, QStringLiteral("invalid directory path")},
        {29281, QStringLiteral("invalid mode")},
        {29282, QStringLiteral("invalid file ID")},
        {29283, QStringLiteral("invalid file operation")},
        {29284, QStringLiteral("file read error")},
        {29285, QStringLiteral("file write error")},
        {29287, QStringLiteral("invalid maximum line size")},
        {30483, QStringLiteral("window  functions are not allowed here")},
        {6502, QStringLiteral("PL/SQL: numeric or value error")},
        {6510, QStringLiteral("PL/SQL: unhandled user-defined exception")},
        {6511, QStringLiteral("PL/SQL: cursor already open")},
        {1001, QStringLiteral("invalid cursor")},
        {12154, QStringLiteral("TNS:could not resolve the connect identifier specified")},
        {12541, QStringLiteral("TNS:no listener")},
        {22907, QStringLiteral("invalid CAST to a type that is not a nested table or VARRAY")},
        {24344, QStringLiteral("success with compilation error")},
        {24381, QStringLiteral("error(s) in array DML")},
        {28000, QStringLiteral("the account is locked")},
        {28009, QStringLiteral("connection as SYS should be as SYSDBA or SYSOPER")},
    };
    return EOracleError::format(code, texts.value(code, QStringLiteral("error")));
}

OracleText oracleText(const PGresult *res, bool dropStatement, const QStringList &nameAtError)
{
    if (!res) // the client library had no connection to send the statement on
        return {3114, standardMessage(3114)};
    const Diagnostics d = diagnostics(res, dropStatement, nameAtError);
    // The stand-in's own routines raise Oracle's errors as they are; a PL/SQL compiler's error
    // stays bare for the caller to place (ORA-06550 with its line and column).
    static const QRegularExpression raised(QStringLiteral("^(ORA|PLS)-(\\d{5}): "));
    const auto m = raised.match(d.message);
    if (m.hasMatch())
        return {m.captured(1) == u"PLS" ? 6550 : m.captured(2).toInt(), d.message};
    if (const Mapping *mapping = firstFitting(mappings, d))
        return {mapping->code, mapping->text ? EOracleError::format(mapping->code, mapping->text(d))
                                             : standardMessage(mapping->code)};
    reportUnmappedMessage(d.state, d.message);
    return {600, EOracleError::format(600, QStringLiteral("internal error code, arguments: [%1]").arg(d.state))};
}

namespace {

// PLS-00103 names the symbol of the caller's source at offset (a word or one character, the
// end of the source at its end) when the symbol the server met is not in that source.
QString encounteredInSource(const QString &text, const QString &source, int offset)
{
    static const QRegularExpression symbol(QStringLiteral("Encountered the symbol \"(.*)\" when"));
    const QRegularExpressionMatch m = symbol.match(text);
    if (!m.hasMatch() || offset < 0 || m.captured(1) == u"end-of-file"
        || source.contains(m.captured(1), Qt::CaseInsensitive))
        return text;
    qsizetype at = offset;
    while (at < source.size() && source[at].isSpace())
        ++at;
    qsizetype end = at;
    while (end < source.size() && (source[end].isLetterOrNumber() || source[end] == u'_' || source[end] == u'$'))
        ++end;
    const QString found = at >= source.size() ? QStringLiteral("end-of-file")
                                              : source.mid(at, std::max<qsizetype>(end - at, 1)).toUpper();
    return QString(text).replace(m.capturedStart(1), m.capturedLength(1), found);
}

} // namespace

QString compileErrorText(const PGresult *res, const QString &source, int offset)
{
    const Diagnostics d = diagnostics(res, false, {});
    if (const Mapping *mapping = firstFitting(compileMappings, d))
        return encounteredInSource(mapping->text(d), source, offset);
    const QString text = oracleText(res).text;
    return text.startsWith(QStringLiteral("PLS-")) ? text : QStringLiteral("PL/SQL: ") + text;
}

int logonErrorCode(const QString &message)
{
    static const struct {
        const char *phrase;
        int code;
    } logonErrors[] = {
        {"authentication failed", 1017},
        {"does not exist", 1017},
        {"no password supplied", 1017},
        {"permission denied for database", 1035}, // the database is in restricted session
        {"is not permitted to log in", 28000},
        {"the database system is starting up", 1033},
        {"the database system is shutting down", 1033},
        {"too many clients", 20},
        {"remaining connection slots are reserved", 20},
        {"service", 12154},
        {"No such file or directory", 12541},
        {"Connection refused", 12541},
    };
    for (const auto &e : logonErrors)
        if (message.contains(QLatin1String(e.phrase)))
            return e.code;
    reportUnmappedMessage(QString(), message);
    return 12541;
}

void reportUnmappedMessage(const QString &state, const QString &message)
{
    static const QString log = qEnvironmentVariable("TAVR_UNMAPPED_SERVER_MESSAGES");
    if (log.isEmpty())
        return;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    QFile file(log);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QStringLiteral("%1: %2\n").arg(state, QString(message).replace(u'\n', u' ')).toUtf8());
}

QStringList dottedNameAt(const QString &text, int offset)
{
    static const QRegularExpression name(QStringLiteral("\\G\\s*(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$#]*)\\s*(\\.)?"));
    QStringList parts;
    qsizetype at = qMax(0, offset);
    while (at < text.size()) {
        const auto m = name.match(text, at);
        if (!m.hasMatch())
            break;
        const QString part = m.captured(1);
        parts << (part.startsWith(u'"') ? part.mid(1, part.size() - 2) : part.toUpper());
        if (m.captured(2).isEmpty())
            break;
        at = m.capturedEnd();
    }
    return parts;
}

void lineAndColumn(const QString &text, int offset, int &line, int &column)
{
    line = 1;
    column = 1;
    offset = qBound(0, offset, int(text.size()));
    for (int i = 0; i < offset; ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

} // namespace ora::pg
