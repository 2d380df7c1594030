/*
 * Runs the dictionary queries and template statements behind the editor's tool lists, each on a
 * TOracleQuery built for that one call on the caller's session. The reading methods share one
 * shape: add the SQL lines, bind the values, execute, then walk the rows to eof into a plain list,
 * so nothing is kept between calls. saveTemplate is the one method that writes, and it alone
 * decides about a commit.
 */
#include "devtools/editplTools.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

QStringList TEditPLTools::users(TOracleSession *session)
{
    TOracleQuery q(session);
    q.addSqlLine(QStringLiteral("SELECT USERNAME FROM ALL_USERS"));
    q.addSqlLine(QStringLiteral("order by USERNAME"));
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.field(QStringLiteral("USERNAME"));
    return out;
}

QStringList TEditPLTools::tables(TOracleSession *session, const QString &owner)
{
    TOracleQuery q(session);
    q.addSqlLine(QStringLiteral("SELECT OWNER,TABLE_NAME FROM ALL_TABLES"));
    // The owner is compared exactly as given, so it must have the case the dictionary stores;
    // another case gives an empty list, not an error.
    q.addSqlLine(QStringLiteral(" WHERE OWNER=:UPOR"));
    q.addSqlLine(QStringLiteral("ORDER BY TABLE_NAME"));
    q.declareVariable(QStringLiteral("UPOR"), otString);
    q.setVariable(QStringLiteral("UPOR"), owner);
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.field(QStringLiteral("TABLE_NAME"));
    return out;
}

QList<TPlColumn> TEditPLTools::columns(TOracleSession *session, const QString &owner, const QString &table)
{
    TOracleQuery q(session);
    q.addSqlLine(QStringLiteral("SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH "));
    q.addSqlLine(QStringLiteral(" FROM  ALL_TAB_COLUMNS"));
    q.addSqlLine(QStringLiteral("WHERE OWNER=:upor AND TABLE_NAME=:tabela"));
    // column_id is the order of definition, so the list follows the table and not the alphabet.
    q.addSqlLine(QStringLiteral("order by column_id"));
    q.declareVariable(QStringLiteral("upor"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("upor"), owner);
    q.setVariable(QStringLiteral("tabela"), table);
    q.execute();
    QList<TPlColumn> out;
    for (; !q.eof(); q.next())
        out << TPlColumn{q.field(QStringLiteral("COLUMN_NAME")), q.field(QStringLiteral("DATA_TYPE")),
                         q.field(QStringLiteral("DATA_LENGTH"))};
    return out;
}

// Names ID and NAZIV with the prefix "a." give "a.ID, a.NAZIV"; no names give an empty text.
QString TEditPLTools::columnList(const QStringList &names, const QString &prefix)
{
    QStringList parts;
    for (const QString &name : names)
        parts << prefix + name;
    return parts.join(QStringLiteral(", "));
}

QList<TPlTemplate> TEditPLTools::findTemplates(TOracleSession *session, const QString &prefix)
{
    TOracleQuery q(session);
    q.addSqlLine(QStringLiteral("select * from tavr_util.tavr_pl_tpl"));
    q.addSqlLine(QStringLiteral("where tpl_sifra like :template"));
    q.declareVariable(QStringLiteral("template"), otString);
    // The text "AB" becomes the pattern "AB%"; an empty text becomes "%" and lists the templates
    // of every code.
    q.setVariable(QStringLiteral("template"), prefix + u'%');
    q.execute();
    QList<TPlTemplate> out;
    for (; !q.eof(); q.next())
        out << TPlTemplate{q.field(QStringLiteral("TPL_SIFRA")), q.field(QStringLiteral("TPL_DESC")),
                           q.field(QStringLiteral("TPL_CONT"))};
    return out;
}

bool TEditPLTools::saveTemplate(TOracleSession *session, const TPlTemplate &tpl, bool insert)
{
    // Asked before the statement runs, because the insert or update opens a transaction itself and
    // the answer afterwards would say nothing about earlier work.
    const bool openBefore = session->inTransaction();
    TOracleQuery q(session);
    if (insert) {
        q.addSqlLine(QStringLiteral("insert into tavr_util.tavr_pl_tpl (tpl_sifra,tpl_desc,tpl_cont)"));
        q.addSqlLine(QStringLiteral(" values(:sifra,:desc,:cont)"));
    } else {
        q.addSqlLine(QStringLiteral("update tavr_util.tavr_pl_tpl set tpl_desc=:desc,tpl_cont=:cont "));
        q.addSqlLine(QStringLiteral(" where tpl_sifra=:sifra"));
    }
    // Both statements use the same three bind names, so one binding serves either branch.
    for (const char *name : {"sifra", "desc", "cont"})
        q.declareVariable(QString::fromLatin1(name), otString);
    q.setVariable(QStringLiteral("sifra"), tpl.sifra);
    q.setVariable(QStringLiteral("desc"), tpl.desc);
    q.setVariable(QStringLiteral("cont"), tpl.cont);
    q.execute();
    // A commit here would also commit the caller's earlier changes, so that decision stays with
    // the caller.
    if (openBefore)
        return false;
    session->commit();
    return true;
}
