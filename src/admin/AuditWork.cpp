/*
 * Reads and changes the audit setup through short-lived queries on one session that the caller
 * supplies. The trigger counts and the switching select by the same name pattern across all
 * owners, while the table list looks at triggers of TAVN alone, so the two views can differ.
 * Oracle errors are not caught here and reach the caller.
 */
#include "admin/AuditWork.h"

#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

void TAuditWork::setAuditUser(const QString &user)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("begin tavn.pckAuditKlient.setAuditUser(:upor); end;"));
    q.declareVariable(QStringLiteral("upor"), otString);
    q.setVariable(QStringLiteral("upor"), user);
    q.execute();
}

// The offset 4 skips a four-character prefix and at most ten characters follow: "AUD_ORDERS" gives
// "ORDERS". A name of four characters or fewer gives an empty string.
QString TAuditWork::baseName(const QString &auditTable)
{
    return auditTable.mid(4, 10);
}

QStringList TAuditWork::tableLines()
{
    TOracleQuery tables(session_);
    tables.setSql(QStringLiteral("select * from all_tables where owner='TAVR_AUDIT'"));
    tables.execute();
    // One trigger query serves all tables: its text and bind are set up once, and each pass of the
    // loop only changes the value and executes again.
    TOracleQuery triggers(session_);
    triggers.setSql(QStringLiteral("select * from all_triggers where owner='TAVN' and table_name=:tabela and "
                                   "trigger_name like 'AUDIT%'"));
    triggers.declareVariable(QStringLiteral("tabela"), otString);
    QStringList lines;
    for (; !tables.eof(); tables.next()) {
        const QString owner = tables.field(QStringLiteral("OWNER"));
        const QString table = tables.field(QStringLiteral("TABLE_NAME"));
        const QString base = baseName(table);
        triggers.setVariable(QStringLiteral("tabela"), base);
        triggers.execute();
        // A table without a matching trigger still gets a line, with its name alone. With several
        // triggers the first fetched row is shown, and as the query has no order, Oracle decides
        // which one that is.
        if (triggers.eof())
            lines << owner + u'.' + table;
        else
            lines << owner + u'.' + table + QStringLiteral("\t\t") + base + QStringLiteral("\t\ttrigger:")
                         + triggers.field(QStringLiteral("TRIGGER_NAME")) + QStringLiteral(" (")
                         + triggers.field(QStringLiteral("STATUS")) + u')';
    }
    return lines;
}

QPair<QString, QString> TAuditWork::triggerCounts()
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select status,count(*) stevilo from all_triggers where trigger_name like 'AUDIT_%' group "
                            "by status"));
    q.execute();
    // Grouping by status gives at most one row for each status. A status without triggers has no
    // row, so its text stays empty and does not become "0".
    QPair<QString, QString> counts;
    for (; !q.eof(); q.next()) {
        if (q.field(0) == u"ENABLED")
            counts.first = q.field(1);
        else if (q.field(0) == u"DISABLED")
            counts.second = q.field(1);
    }
    return counts;
}

int TAuditWork::switchTriggers(bool enable)
{
    TOracleQuery list(session_);
    list.setSql(QStringLiteral("select owner, trigger_name from all_triggers where trigger_name like 'AUDIT_%' and "
                               "status <> :triggStatus"));
    list.declareVariable(QStringLiteral("triggStatus"), otString);
    list.setVariable(QStringLiteral("triggStatus"), enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
    list.execute();
    int switched = 0;
    TOracleQuery alter(session_);
    for (; !list.eof(); list.next()) {
        // DDL takes no bind variables for names, so the statement is built anew for each trigger.
        // Oracle commits around every ALTER TRIGGER: triggers switched before a failure stay
        // switched, and other open work of the session is committed too.
        alter.setSql(QStringLiteral("ALTER TRIGGER ") + qualifiedName(list.field(0), list.field(1))
                     + (enable ? QStringLiteral(" ENABLE") : QStringLiteral(" DISABLE")));
        alter.execute();
        ++switched;
    }
    return switched;
}

QString TAuditWork::auditingParameter()
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select val1_107 from tavn.pr107par where attr_007 ='Auditing' and stat_107='1'"));
    q.execute();
    return q.eof() ? QString() : q.field(0);
}

// This is an update without an insert: when no row matches, nothing is stored and no error is
// raised. The commit also covers whatever else is open in the session.
void TAuditWork::saveAuditingParameter(const QString &value)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("update tavn.pr107par set val1_107=:val where attr_007='Auditing' and stat_107='1'"));
    q.declareVariable(QStringLiteral("val"), otString);
    q.setVariable(QStringLiteral("val"), value);
    q.execute();
    session_->commit();
}
