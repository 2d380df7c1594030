/*
 * Reads an owner's stored units, views and compile errors from the data dictionary, and builds and
 * runs the ALTER and DROP statements that act on them. The static functions work on text alone and
 * need no session; the others each run a local query on the shared session and copy what they read
 * into plain structs. Dictionary queries take owner and names as bind variables, while DDL, where
 * an identifier cannot be bound, gets them through qualifiedName. Of the methods that run SQL,
 * compile alone turns the error of its statement into a result; list, errors, stillInvalid and
 * drop let EOracleError reach the caller.
 */
#include "devtools/errorsWork.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"

namespace {

// Oracle's "success with compilation error": ALTER ... COMPILE left the object invalid.
constexpr int kCompiledWithErrors = 24344;

// The text ends after the where clause with a line break, so an orderLine can be appended. With
// :stat 'ALL' the status test is bypassed; an empty :ime is null to Oracle and switches the name
// test off. A timestamp of 2024-03-05:14:30:00 is rearranged to 05.03.2024  14:30.
const QString kInvalidSql = QStringLiteral(
    "select substr(object_name,1,40) object_name,object_type||'     ' object_type,status,\n"
    "          substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)||'  '||substr(timestamp,12,5)||\n"
    "           '                ' last_modification ,timestamp,\n"
    "          decode(object_Name,'GETSEQUENCE','@',\n"
    "          decode(object_type,'PACKAGE','A',\n"
    "          decode(object_type,'PACKAGE BODY','B','C'))) poz, object_name full_name\n"
    "from all_objects\n"
    "where  owner=:lastnik and \n"
    "   (:stat like 'ALL' or status='INVALID' )  and (:ime is null  or object_name like :ime) and \n"
    "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n");

void bind(TOracleQuery &q, const QString &name, const QString &value)
{
    q.declareVariable(name, otString);
    q.setVariable(name, value);
}

} // namespace

QString TInvalidObjects::orderLine(bool invalidList, Order order)
{
    // The chosen order is ignored here: a pass from the top of this list must reach a package
    // header before its body.
    if (invalidList)
        return QStringLiteral("order by Poz,object_type,object_name");
    switch (order) {
    case ByType:
        return QStringLiteral("order by object_type,object_name");
    case ByLastModification:
        // Sorted by the raw text, which starts with the year, so text order is time order; the
        // displayed day-first form would not sort that way.
        return QStringLiteral("order by timestamp desc");
    case ByName:
        break;
    }
    return QStringLiteral("order by object_name");
}

QString TInvalidObjects::compileStatement(const QString &owner, const QString &name, const QString &type)
{
    QString statementType = type;
    QString suffix;
    // Both package types share the first seven letters and the length tells them apart: "PACKAGE
    // BODY" gives ALTER PACKAGE ... COMPILE BODY.
    if (type.left(7) == u"PACKAGE") {
        statementType = QStringLiteral("PACKAGE");
        suffix = type.size() == 7 ? QStringLiteral("PACKAGE") : QStringLiteral("BODY");
    }
    return QStringLiteral("ALTER ") + statementType + u' ' + qualifiedName(owner, name) + QStringLiteral(" COMPILE ") +
           suffix;
}

QString TInvalidObjects::dropStatement(const QString &owner, const QString &name, const QString &type)
{
    // The type goes in unchanged: DROP PACKAGE BODY leaves the header in place, DROP PACKAGE
    // removes both.
    return QStringLiteral("DROP ") + type + u' ' + qualifiedName(owner, name);
}

bool TInvalidObjects::validOwner(const QString &owner)
{
    try {
        // The quoted text is thrown away; what counts is whether quoting throws.
        quotedIdentifier(owner);
        return true;
    } catch (const EOracleError &) {
        return false;
    }
}

QList<TErrObject> TInvalidObjects::list(const QString &owner, const QString &stat, const QString &namePattern,
                                        const QString &orderLine) const
{
    TOracleQuery q(session_);
    q.setSql(kInvalidSql + orderLine);
    bind(q, QStringLiteral("lastnik"), owner);
    bind(q, QStringLiteral("stat"), stat);
    bind(q, QStringLiteral("ime"), namePattern);
    q.execute();
    QList<TErrObject> rows;
    // The type loses its padding here because compileStatement measures its length and
    // stillInvalid compares it with object_type.
    for (; !q.eof(); q.next())
        rows.append({q.field(QStringLiteral("OBJECT_NAME")), q.field(QStringLiteral("FULL_NAME")),
                     q.field(QStringLiteral("OBJECT_TYPE")).trimmed(), q.field(QStringLiteral("STATUS")),
                     q.field(QStringLiteral("LAST_MODIFICATION")).trimmed(), q.field(QStringLiteral("TIMESTAMP")),
                     q.field(QStringLiteral("POZ"))});
    return rows;
}

QList<TErrLine> TInvalidObjects::errors(const QString &owner) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select * from all_errors where owner=:lastnik\n order by name,sequence"));
    bind(q, QStringLiteral("lastnik"), owner);
    q.execute();
    QList<TErrLine> rows;
    for (; !q.eof(); q.next())
        rows.append({q.field(QStringLiteral("NAME")), q.field(QStringLiteral("TYPE")), q.field(QStringLiteral("LINE")),
                     q.field(QStringLiteral("POSITION")), q.field(QStringLiteral("TEXT"))});
    return rows;
}

bool TInvalidObjects::stillInvalid(const QString &owner, const QString &name, const QString &type) const
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select status from all_objects where owner=:upor and object_name=:ime "
                            "and object_type=:tip and status='INVALID'"));
    bind(q, QStringLiteral("upor"), owner);
    bind(q, QStringLiteral("ime"), name);
    bind(q, QStringLiteral("tip"), type);
    q.execute();
    // An object that does not exist gives no row either and so counts as not invalid.
    return !q.eof();
}

TObjectCompileResult TInvalidObjects::compile(const QString &owner, const QString &name, const QString &type) const
{
    try {
        TOracleQuery q(session_);
        q.setSql(compileStatement(owner, name, type));
        q.execute();
    } catch (const EOracleError &e) {
        // The statement did run in this case, so it is told apart from a real failure such as a
        // missing privilege.
        if (e.errorCode() == kCompiledWithErrors)
            return {TObjectCompileResult::StillInvalid, e.message()};
        return {TObjectCompileResult::Failed, e.message()};
    }
    // A statement that ended without an error is checked against the dictionary too; the message
    // is then empty.
    if (stillInvalid(owner, name, type))
        return {TObjectCompileResult::StillInvalid, QString()};
    return {};
}

// DROP is DDL, so Oracle also commits whatever the session has pending.
void TInvalidObjects::drop(const QString &owner, const QString &name, const QString &type) const
{
    TOracleQuery q(session_);
    q.setSql(dropStatement(owner, name, type));
    q.execute();
}
