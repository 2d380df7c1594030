/*
 * Queries and prunes the log of executed scripts in tavr_util.tavr_exs. The overview functions
 * keep no state: each one resets the data set it is given, sets a statement chosen by the filter,
 * binds the values and leaves the data set open for the caller to read. The delete filter builds
 * one condition text that serves both the listing and the deletion, so the names shown are picked
 * by the same conditions as the rows removed. Values reach the SQL as binds; only fixed texts are
 * joined into statements.
 */
#include "admin/moreInstallScripts.h"

#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "shell/IFileInfo.h"

namespace {

// The scripts run by any installation since :datum and like :skripte that the owner (%1) has
// not run.
const QString kMissedBy = QStringLiteral(
    "select script_name from tavr_util.tavr_exs\n"
    "       where Script_Date>=:datum  and script_owner is not null and script_name like :skripte\n"
    "       group by script_name\n"
    "      minus\n"
    "      select script_name from tavr_util.tavr_exs\n"
    "       where Script_Date>=:datum  and script_owner=%1  and script_name like :skripte\n"
    "       group by script_name\n");

// The variable has to be declared with its type before a value can be set; bindDate() keeps the
// same order for dates.
template <class Q>
void bindText(Q &q, const QString &name, const QString &value)
{
    q.declareVariable(name, otString);
    q.setVariable(name, value);
}

template <class Q>
void bindDate(Q &q, const QString &name, const QDateTime &value)
{
    q.declareVariable(name, otDate);
    q.setVariable(name, value);
}

// An empty field and a lone "%" both mean no restriction, while "A%" counts as used. where() and
// bind() both decide by this test, which keeps the placeholders in the text and the declared
// variables in step.
bool used(const QString &field)
{
    return !field.isEmpty() && field != u"%";
}

} // namespace

// ---- TScriptOverview ----------------------------------------------------------------

QStringList TScriptOverview::orders()
{
    return {QStringLiteral("INDEX"), QStringLiteral("UPORABNIK"), QStringLiteral("ZADNJA SKRIPTA"),
            QStringLiteral("INSTANCA")};
}

// Name and column are paired by position, so this list must keep the length and order of orders():
// "ZADNJA SKRIPTA" is at index 2 and gives LastScriptDate. A name that is not in the list gives an
// empty string.
QString TScriptOverview::orderColumn(const QString &zaporedje)
{
    static const QStringList columns{QStringLiteral("UserIndex"), QStringLiteral("userName"),
                                     QStringLiteral("LastScriptDate"), QStringLiteral("Instance")};
    const qsizetype i = orders().indexOf(zaporedje);
    return i < 0 ? QString() : columns.at(i);
}

// The result is searched with instr(:status,script_stat), so each letter stands for one accepted
// state. The default filter gives "EN": a row with "E" is found at position 1 and passes, a row
// with "X" gives 0 and is left out.
QString TScriptOverview::states(const TScriptOverviewFilter &f)
{
    return QString(f.izvedeno ? QStringLiteral("X") : QString()) + (f.zNapakami ? QStringLiteral("E") : QString()) +
           (f.neizvedeno ? QStringLiteral("N") : QString());
}

QDateTime TScriptOverview::parseDate(TOracleSession *session, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The session's own format goes first, because lastDay() delivers its text in that form.
    QDateTime when = QDateTime::fromString(trimmed, oracleToQtDateFormat(session->dateFormat()));
    // Second try: a plain day such as 24.12.2023 becomes midnight of that day, whatever format the
    // session uses.
    if (!when.isValid())
        when = QDateTime(QDate::fromString(trimmed, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
    if (!when.isValid())
        throw EOracleError(1858, QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
    return when;
}

// The aggregate returns one row even when nothing matches, so the field can be read without
// testing for the end. trunc cuts the time off, which makes the result the start of the last day.
QString TScriptOverview::lastDay(TOracleSession *session)
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral("select trunc(max(script_date))  datum from tavr_util.tavr_exs\n"
                            "where script_owner is not null"));
    q.execute();
    return q.field(0);
}

void TScriptOverview::openScripts(TOracleDataSet &ds, const TScriptOverviewFilter &f)
{
    ds.close();
    ds.deleteVariables();
    ds.setSql(QStringLiteral("select script_name from tavr_util.tavr_exs where Script_Date>=:datum \n"
                             "   and script_owner is not null and script_name like :skripte\n"
                             "group by script_name"));
    bindDate(ds, QStringLiteral("datum"), f.datum);
    // The added "%" turns the text into a prefix search: "ABC" finds "ABC1". The default "%"
    // becomes "%%", which still matches any name.
    bindText(ds, QStringLiteral("skripte"), f.skripte + u'%');
    ds.open();
}

void TScriptOverview::openInstallations(TOracleDataSet &ds, const TScriptOverviewFilter &f)
{
    ds.close();
    // The two statements below use different binds (:status occurs in only one), so variables left
    // from an earlier opening are removed before new ones are declared.
    ds.deleteVariables();
    const QString order = QStringLiteral("order by ") + orderColumn(f.zaporedje);
    // The subquery is tied to the outer row through inst.userName. If A and B were run since the
    // date and this installation has only A, the minus leaves B and the installation is listed.
    // The states play no part here.
    if (f.manjkajoce) {
        ds.setSql(QStringLiteral("select userindex,userName from tavr_util.tavr_instalations inst \n"
                                 "where exists \n    ( ") +
                  kMissedBy.arg(QStringLiteral("inst.userName")) + QStringLiteral(")\n") + order);
    } else {
        ds.setSql(QStringLiteral("select * from  tavr_util.tavr_instalations inst\n"
                                 "where exists \n"
                                 "    ( select * from tavr_util.tavr_exs where Script_Date>=:datum  and \n"
                                 "        script_owner=inst.userName  and instr(:status,script_stat )>0   and "
                                 "script_name like :skripte)\n") +
                  order);
        bindText(ds, QStringLiteral("status"), states(f));
    }
    bindDate(ds, QStringLiteral("datum"), f.datum);
    bindText(ds, QStringLiteral("skripte"), f.skripte + u'%');
    ds.open();
}

void TScriptOverview::openRows(TOracleDataSet &ds, const TScriptOverviewFilter &f, const QString &upor)
{
    ds.close();
    ds.deleteVariables();
    if (f.manjkajoce) {
        // Here the owner comes from the bind :upor instead of an outer row, so the same text
        // yields the missing names of one installation.
        ds.setSql(kMissedBy.arg(QStringLiteral(":upor")));
    } else {
        ds.setSql(QStringLiteral("select * from tavr_util.tavr_exs where \n"
                                 "        Script_Date>=:datum  and \n"
                                 "        script_owner=:upor  and \n"
                                 "         instr(:status,script_stat )>0  and\n"
                                 "        script_name like :skripte\n"
                                 "order by script_name,script_counter"));
        bindText(ds, QStringLiteral("status"), states(f));
    }
    bindDate(ds, QStringLiteral("datum"), f.datum);
    bindText(ds, QStringLiteral("skripte"), f.skripte + u'%');
    bindText(ds, QStringLiteral("upor"), upor);
    ds.open();
}

// ---- TScriptDeleteFilter ------------------------------------------------------------

bool TScriptDeleteFilter::isEmpty() const
{
    return where().isEmpty();
}

QString TScriptDeleteFilter::where() const
{
    QStringList conditions;
    if (used(manjse))
        conditions << QStringLiteral("script_name <=:manjse");
    if (used(enaka))
        conditions << QStringLiteral(" script_name like :enaka");
    if (used(od))
        conditions << QStringLiteral(" script_date <= :od");
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

void TScriptDeleteFilter::bind(TOracleQuery &q) const
{
    // Repeats the tests of where() one by one; a condition added there needs its bind here. A date
    // that cannot be read throws before the caller executes anything.
    if (used(manjse))
        bindText(q, QStringLiteral("manjse"), manjse);
    if (used(enaka))
        bindText(q, QStringLiteral("enaka"), enaka + u'%');
    if (used(od))
        bindDate(q, QStringLiteral("od"), TScriptOverview::parseDate(q.session(), od));
}

// Grouping returns each name once, however many rows it has. With an empty filter the condition
// disappears and all names are listed, unlike in deleteRows().
QStringList TScriptDeleteFilter::names(TOracleSession *session) const
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral(" select script_name from tavr_util.tavr_exs ") + where() +
             QStringLiteral(" group by script_name order by script_name"));
    bind(q);
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.field(0);
    return out;
}

int TScriptDeleteFilter::deleteRows(TOracleSession *session) const
{
    // where() is empty in this case, and the statement without it would delete the whole table.
    if (isEmpty())
        return 0;
    TOracleQuery q(session);
    q.setSql(QStringLiteral(" delete tavr_util.tavr_exs ") + where());
    bind(q);
    q.execute();
    // Ends the session's whole transaction, including changes made on it before this call.
    session->commit();
    return q.rowsProcessed();
}
