#include "platform/ora/pg/PgErrors.h"

#include <QHash>
#include <QRegularExpression>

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

} // namespace

QString standardMessage(int code)
{
    static const QHash<int, QString> texts{
        {1, QStringLiteral("unique constraint violated")},
        {54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")},
        {900, QStringLiteral("invalid SQL statement")},
        {904, QStringLiteral("invalid identifier")},
        {911, QStringLiteral("invalid character")},
        {903, QStringLiteral("invalid table name")},
        {923, QStringLiteral("FROM keyword not found where expected")},
        {933, QStringLiteral("SQL command not properly ended")},
        {936, QStringLiteral("missing expression")},
        {942, QStringLiteral("table or view does not exist")},
        {955, QStringLiteral("name is already used by an existing object")},
        {1002, QStringLiteral("fetch out of sequence")},
        {1008, QStringLiteral("not all variables bound")},
        {1013, QStringLiteral("user requested cancel of current operation")},
        {1017, QStringLiteral("invalid username/password; logon denied")},
        {1027, QStringLiteral("bind variables not allowed for data definition operations")},
        {1031, QStringLiteral("insufficient privileges")},
        {1035, QStringLiteral("ORACLE only available to users with RESTRICTED SESSION privilege")},
        {1400, QStringLiteral("cannot insert NULL")},
        {1403, QStringLiteral("no data found")},
        {1422, QStringLiteral("exact fetch returns more than requested number of rows")},
        {1427, QStringLiteral("single-row subquery returns more than one row")},
        {1430, QStringLiteral("column being added already exists in table")},
        {1476, QStringLiteral("divisor is equal to zero")},
        {1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN")},
        {1740, QStringLiteral("missing double quote in identifier")},
        {1741, QStringLiteral("illegal zero-length identifier")},
        {1742, QStringLiteral("comment not properly terminated")},
        {1756, QStringLiteral("quoted string not properly terminated")},
        {1555, QStringLiteral("snapshot too old: rollback segment number  with name \"\" too small")},
        {1722, QStringLiteral("invalid number")},
        {1861, QStringLiteral("literal does not match format string")},
        {2248, QStringLiteral("invalid option for ALTER SESSION")},
        {3001, QStringLiteral("unimplemented feature")},
        {3113, QStringLiteral("end-of-file on communication channel")},
        {3114, QStringLiteral("not connected to ORACLE")},
        {4043, QStringLiteral("object does not exist")},
        {4068, QStringLiteral("existing state of packages has been discarded")},
        {12154, QStringLiteral("TNS:could not resolve the connect identifier specified")},
        {12541, QStringLiteral("TNS:no listener")},
        {24344, QStringLiteral("success with compilation error")},
    };
    return EOracleError::format(code, texts.value(code, QStringLiteral("error")));
}

OracleText oracleText(const PGresult *res, bool dropStatement)
{
    const QString state = field(res, PG_DIAG_SQLSTATE);
    const QString primary = field(res, PG_DIAG_MESSAGE_PRIMARY);
    const QString schema = field(res, PG_DIAG_SCHEMA_NAME);
    const QString table = field(res, PG_DIAG_TABLE_NAME);
    const QString column = field(res, PG_DIAG_COLUMN_NAME);
    const QString constraint = field(res, PG_DIAG_CONSTRAINT_NAME);

    static const QRegularExpression raised(QStringLiteral("^ORA-(\\d{5}): "));
    const auto m = raised.match(primary);
    if (m.hasMatch())
        return {m.captured(1).toInt(), primary};

    auto make = [](int code, const QString &text) { return OracleText{code, EOracleError::format(code, text)}; };
    if (state == u"23505")
        return make(1, QStringLiteral("unique constraint (%1) violated").arg(upperName(schema, constraint)));
    if (state == u"55P03")
        return make(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (state == u"42703")
        return make(904, QStringLiteral("\"%1\": invalid identifier").arg(quotedName(primary).toUpper()));
    if (state == u"42883" && primary.startsWith(QStringLiteral("operator does not exist")))
        return make(932, QStringLiteral("inconsistent datatypes"));
    if (state == u"42883") {
        if (dropStatement)
            return make(4043, QStringLiteral("object %1 does not exist").arg(quotedName(primary).toUpper()));
        QString name = quotedName(primary);
        if (name.isEmpty()) {
            static const QRegularExpression fn(QStringLiteral("function ([^(\\s]+)\\("));
            name = fn.match(primary).captured(1);
        }
        return make(904, QStringLiteral("\"%1\": invalid identifier").arg(name.toUpper()));
    }
    if (state == u"3F000") // the prefix of a routine names no schema
        return make(904, QStringLiteral("\"%1\": invalid identifier").arg(quotedName(primary).toUpper()));
    if (state == u"42P01")
        return make(942, QStringLiteral("table or view does not exist"));
    if (state == u"42P07" || state == u"42723" || state == u"42P06" || state == u"42710")
        return make(955, QStringLiteral("name is already used by an existing object"));
    if (state == u"57014")
        return make(1013, QStringLiteral("user requested cancel of current operation"));
    if (state == u"28P01" || state == u"28000")
        return make(1017, QStringLiteral("invalid username/password; logon denied"));
    if (state == u"42501")
        return make(1031, QStringLiteral("insufficient privileges"));
    if (state == u"23502")
        return make(1400, QStringLiteral("cannot insert NULL into (\"%1\".\"%2\".\"%3\")")
                              .arg(schema.toUpper(), table.toUpper(), column.toUpper()));
    if (state == u"P0002")
        return make(1403, QStringLiteral("no data found"));
    if (state == u"P0003")
        return make(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
    if (state == u"21000")
        return make(1427, QStringLiteral("single-row subquery returns more than one row"));
    if (state == u"42701")
        return make(1430, QStringLiteral("column being added already exists in table"));
    if (state == u"22012")
        return make(1476, QStringLiteral("divisor is equal to zero"));
    if (state == u"72000")
        return make(1555, QStringLiteral("snapshot too old: rollback segment number  with name \"\" too small"));
    if (state == u"22P02")
        return make(1722, QStringLiteral("invalid number"));
    if (state == u"22007" || state == u"22008")
        return make(1861, QStringLiteral("literal does not match format string"));
    if (state == u"23503") {
        const QString name = upperName(schema, constraint);
        if (primary.startsWith(QStringLiteral("update or delete")))
            return make(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(name));
        return make(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(name));
    }
    if (state == u"22001") {
        static const QRegularExpression max(QStringLiteral("\\((\\d+)\\)"));
        return make(12899, QStringLiteral("value too large for column (maximum: %1)").arg(max.match(primary).captured(1)));
    }
    if (state == u"0A000" && primary.contains(QStringLiteral("cached plan")))
        return make(4068, QStringLiteral("existing state of packages has been discarded"));
    if (state == u"42601")
        return make(900, QStringLiteral("invalid SQL statement"));
    if (state == u"42725") {
        static const QRegularExpression fn(QStringLiteral("function ([^(\\s]+)\\("));
        return make(6553, QStringLiteral("PLS-307: too many declarations of '%1' match this call")
                              .arg(fn.match(primary).captured(1).toUpper()));
    }
    if (state == u"42804")
        return make(932, QStringLiteral("inconsistent datatypes"));
    if (state == u"42702")
        return make(918, QStringLiteral("column ambiguously defined"));
    if (state == u"42803")
        return make(979, QStringLiteral("not a GROUP BY expression"));
    if (state == u"22003")
        return make(1438, QStringLiteral("value larger than specified precision allowed for this column"));
    if (state == u"23514")
        return make(2290, QStringLiteral("check constraint (%1) violated").arg(upperName(schema, constraint)));
    if (state == u"428C9")
        return make(32795, QStringLiteral("cannot insert into a generated always identity column"));
    if (state == u"44000")
        return make(1402, QStringLiteral("view WITH CHECK OPTION where-clause violation"));
    if (state == u"40P01")
        return make(60, QStringLiteral("deadlock detected while waiting for resource"));
    if (state.startsWith(QStringLiteral("08")))
        return make(3113, QStringLiteral("end-of-file on communication channel"));
    return {0, primary.isEmpty() ? QString::fromUtf8(PQresultErrorMessage(res)).trimmed() : primary};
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
