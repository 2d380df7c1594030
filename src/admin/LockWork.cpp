/*
 * Reads and changes the server's semaphores, alarms, request log and locking parameters, and turns
 * log rows into printouts and a list of locks still open. The log methods rest on one message
 * layout: fields separated by '#', with the request code first. history fetches such rows,
 * printoutLine formats one of them, and openLocks replays a list of them in the order given. The
 * database methods share one session and issue no commit of their own, and only alarmTableExists
 * catches exceptions. The formatting and parsing methods run no query.
 */
#include "admin/LockWork.h"

#include "admin/JobServerWork.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>

namespace {

// Gives the first column of the first row as text, empty when there is no row; callers that need a
// number convert it themselves.
QString count(TOracleSession *session, const QString &sql)
{
    TOracleQuery q(session);
    q.setSql(sql);
    q.execute();
    return q.eof() ? QString() : q.field(0);
}

// The printout's text of a request code.
QString codeText(const QString &code)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Z"), QStringLiteral("Lock ")},
        {QStringLiteral("O"), QStringLiteral("Unlock ")},
        {QStringLiteral("D"), QStringLiteral("Unlock Immediate")},
        {QStringLiteral("F"), QStringLiteral("Unlock all")},
        {QStringLiteral("S"), QStringLiteral("Semaphor Check ")},
        {QStringLiteral("P"), QStringLiteral("Semaphor SHOW")},
        {QStringLiteral("K"), QStringLiteral("Semaphor END")},
        {QStringLiteral("AI"), QStringLiteral("Notify Interest")},
        {QStringLiteral("AB"), QStringLiteral("Notify Delete")},
        {QStringLiteral("AE"), QStringLiteral("Notify Enable")},
        {QStringLiteral("AD"), QStringLiteral("Notify Disable")},
        {QStringLiteral("AS"), QStringLiteral("Notify SHOW")},
    };
    // An unknown code gives an empty text, so its printout line keeps its columns but has no type.
    return texts.value(code);
}

} // namespace

bool TLockWork::alarmTableExists()
{
    // Running the query is the whole test and no row is read. An error for another reason, such as
    // a missing grant, also gives false.
    try {
        executeStatement(session_, QStringLiteral("select * from tavn.tavr_alm"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TLockWork::showCall(bool alarms)
{
    executeStatement(session_, alarms ? QStringLiteral("begin tavn.pcksemaphor.notifyShow; end;")
                                      : QStringLiteral("begin tavn.pcksemaphor.showAllSemaphor; end;"));
}

QList<QStringList> TLockWork::currentList(bool alarmsOfNewServer, const QString &connection, const QString &user,
                                          const QString &type, const QString &value)
{
    // Blanks around the number are ignored, and text that is not a number gives 0, which both
    // queries treat as every connection.
    const int conn = connection.trimmed().toInt();
    TOracleQuery q(session_);
    if (alarmsOfNewServer) {
        // Pipe names here are "ALARM" plus the connection: 12 is sought as ALARM12, 0 becomes the
        // ALARM0 that lifts the filter, and substr from position 6 returns the bare number. These
        // rows have three columns and the semaphore rows five, and the user filter is not applied
        // to alarms.
        q.setSql(QStringLiteral("select substr(pipename,6) conn ,tip__alm,vred_alm from tavn.tavr_alm where "
                                "(:conn='ALARM0' or pipename=:conn) and tip__alm like :tip and vred_alm like :vred"));
        q.declareVariable(QStringLiteral("conn"), otString);
        q.setVariable(QStringLiteral("conn"), QStringLiteral("ALARM") + QString::number(conn));
    } else {
        q.setSql(QStringLiteral("select conn_sem,user_sem, tip__sem,datumsem,vred_sem from tavn.tavrSemaphor where "
                                "user_sem like :upor and (:conn=0 or conn_sem=:conn) and tip__sem like :tip and "
                                "vred_sem like :vred"));
        q.declareVariable(QStringLiteral("conn"), otInteger);
        q.setVariable(QStringLiteral("conn"), conn);
        // Declared only in this branch because the alarm query has no :upor, and Oracle rejects a
        // bind that the statement does not name.
        q.declareVariable(QStringLiteral("upor"), otString);
        q.setVariable(QStringLiteral("upor"), user + u'%');
    }
    q.declareVariable(QStringLiteral("tip"), otString);
    // The filters match from the start of the column, so an empty one becomes "%". A % or _ typed
    // by the user acts as a wildcard.
    q.setVariable(QStringLiteral("tip"), type + u'%');
    q.declareVariable(QStringLiteral("vred"), otString);
    q.setVariable(QStringLiteral("vred"), value + u'%');
    q.execute();
    QList<QStringList> rows;
    for (; !q.eof(); q.next()) {
        QStringList row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row << q.fieldDisplayText(c);
        rows << row;
    }
    return rows;
}

int TLockWork::stableSemaphorCount()
{
    QElapsedTimer clock;
    clock.start();
    int previous = 0;
    int current = 0;
    // Reads until two readings in a row agree: 7, 5, 5 ends at the third with 5. Because previous
    // starts at 0, a first reading of 0 is accepted at once. After 20 readings or 5 seconds the
    // latest reading is returned even if it is still changing. The time is checked only between
    // readings, so a slow query can exceed it.
    for (int reading = 1; reading <= 20; ++reading) {
        current = count(session_, QStringLiteral("select count(*) stevilo from tavn.tavrSemaphor")).toInt();
        if (current == previous || clock.elapsed() >= 5000)
            break;
        previous = current;
    }
    return current;
}

QList<QPair<QString, QString>> TLockWork::connectionCounts(bool newServer, bool alarms)
{
    QString sql;
    // Alarms are counted only for the new server; otherwise the flag has no effect and semaphores
    // are counted, with the table chosen by newServer.
    if (newServer && alarms)
        sql = QStringLiteral("select * from (select substr(pipename,6) conn,count(*) stevilo from tavn.tavr_alm group by "
                             "substr(pipename,6))order by stevilo desc");
    else
        sql = QStringLiteral("select * from (select conn_sem conn,count(*) stevilo from %1 group by conn_sem)order by "
                             "stevilo desc")
                  .arg(newServer ? QStringLiteral("tavn.tavr_sem") : QStringLiteral("tavn.tavrSemaphor"));
    TOracleQuery q(session_);
    q.setSql(sql);
    q.execute();
    QList<QPair<QString, QString>> out;
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1)});
    return out;
}

QString TLockWork::total(bool alarms)
{
    // Both tables are the ones connectionCounts uses for the new server.
    return count(session_, alarms ? QStringLiteral("select count(*) stevilo from tavn.tavr_alm")
                                  : QStringLiteral("select count(*) stevilo from tavn.tavr_sem"));
}

void TLockWork::closeAllConn(int connection)
{
    TOracleQuery q(session_);
    // The procedure's second argument is an output, so it needs a variable to write to; its text
    // stays in the block and is not returned.
    q.setSql(QStringLiteral("DECLARE RETVRED VARCHAR2(200):='' ; begin tavn.PCKSEMAPHOR.CLOSEALLCONN(:conn,RETVRED); "
                            "end;"));
    q.declareVariable(QStringLiteral("conn"), otInteger);
    q.setVariable(QStringLiteral("conn"), connection);
    q.execute();
}

QList<THistoryRow> TLockWork::history(const THistoryFilter &filter)
{
    // The added '#' on both sides makes the text match a whole field, so 12 does not find 123. The
    // value filter below goes without them and matches any part of the message. "*" switches a
    // filter off.
    auto hashed = [](const QString &text) { return text.isEmpty() ? QStringLiteral("*") : u'#' + text + u'#'; };
    TOracleQuery q(session_);
    // The duration is compared in days, so 30 seconds becomes 30/86400. A row without a response
    // date has no duration and passes only when :traja is 0. Ascending dates suit the replay in
    // openLocks, and the descending message order puts a "Z" before an "O" of the same moment, so
    // a lock comes before its release.
    q.setSql(QStringLiteral(
        "select lockDate,lockMess,lockResp, (lockrespdate-lockdate)* (24*60*60) durationInSec from tavr_util.tavr_lock "
        "where (:vrsta='*' or instr(:vrsta,substr(lockmess,1,:dol))>0 ) and (:conn ='*' or instr(lockmess,:conn)>0 ) "
        "and (:tip='*' or instr(lockmess,:tip)>0 ) and (:vred='*' or instr(lockmess,:vred)>0) and "
        "lockDate>to_date(:datum) and (:traja=0 or lockrespdate-lockdate>=:traja/(24*60*60)) order by "
        "LockDate,lockmess desc"));
    const struct {
        const char *name;
        QVariant value;
        TOracleType type;
    } binds[] = {
        {"vrsta", kindList(filter.checkedCodes), otString},
        {"dol", filter.alarms ? 3 : 2, otInteger},
        {"conn", hashed(filter.connection), otString},
        {"tip", hashed(filter.type), otString},
        {"vred", filter.value.isEmpty() ? QStringLiteral("*") : filter.value, otString},
        {"datum", filter.date.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) : filter.date,
         otString},
        {"traja", filter.duration.trimmed().toInt(), otInteger},
    };
    for (const auto &b : binds) {
        q.declareVariable(QLatin1String(b.name), b.type);
        q.setVariable(QLatin1String(b.name), b.value);
    }
    q.execute();
    QList<THistoryRow> rows;
    for (; !q.eof(); q.next())
        rows.append({q.fieldDisplayText(0), q.field(1), q.field(2), q.field(3)});
    return rows;
}

void TLockWork::deleteLogBefore(const QString &date)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("delete tavr_util.tavr_lock where lockDate<:datum"));
    q.declareVariable(QStringLiteral("datum"), otString);
    q.setVariable(QStringLiteral("datum"), date);
    q.execute();
}

void TLockWork::truncateLog()
{
    // TRUNCATE is DDL: Oracle commits the session's open work with it, and the removed rows cannot
    // be rolled back.
    executeStatement(session_, QStringLiteral("truncate table tavr_util.tavr_lock"));
}

QList<TMinuteCount> TLockWork::statistics(const QString &from, const QString &to, bool alarms, bool semaphores,
                                          bool atLeast, int number)
{
    TOracleQuery q(session_);
    // Counts requests per minute, telling alarms by a code that starts with 'A'. With both kinds
    // switched off no row qualifies. A minute without requests forms no group, so it is missing
    // even when the lowest counts are asked for.
    q.setSql(QStringLiteral(
        "select to_char(lockDate,'DD.MM.YYYY HH24:MI') cas, count(*) stevilo from tavr_util.tavr_lock where "
        "to_char(lockdate,'DD.MM.YYYY HH24:MI')>=:datumOd and to_char(lockDate,'DD.MM.YYYY HH24:MI')<=:datumDo and "
        "( (:tipAlarm='D' and substr(lockmess,1,1)='A' ) or (:tipSem='D' and substr(lockmess,1,1)<>'A' ) ) group by "
        "to_char(lockDate,'DD.MM.YYYY HH24:MI') having (:tip='VECJE' and count(*)>=:stev) or (:tip='MANJSE' and "
        "count(*)<=:stev)"));
    const QString yes = QStringLiteral("D"), no = QStringLiteral("N");
    const QList<QPair<QString, QVariant>> binds = {
        {QStringLiteral("datumOd"), from},
        {QStringLiteral("datumDo"), to},
        {QStringLiteral("tipAlarm"), alarms ? yes : no},
        {QStringLiteral("tipSem"), semaphores ? yes : no},
        {QStringLiteral("tip"), atLeast ? QStringLiteral("VECJE") : QStringLiteral("MANJSE")},
    };
    for (const auto &b : binds) {
        q.declareVariable(b.first, otString);
        q.setVariable(b.first, b.second);
    }
    q.declareVariable(QStringLiteral("stev"), otInteger);
    q.setVariable(QStringLiteral("stev"), number);
    q.execute();
    QList<TMinuteCount> out;
    for (; !q.eof(); q.next())
        out.append({q.field(0), q.field(1).toInt()});
    return out;
}

QString TLockWork::parameter(const QString &name)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select val1_107 from tavn.pr107par where attr_007=:attr and stat_107='1'"));
    q.declareVariable(QStringLiteral("attr"), otString);
    q.setVariable(QStringLiteral("attr"), name);
    q.execute();
    // A parameter that is missing and one with an empty value look the same to the caller.
    return q.eof() ? QString() : q.field(0);
}

void TLockWork::saveParameter(const QString &name, const QString &value)
{
    TOracleQuery q(session_);
    // Only an existing row with stat_107 '1' changes; for an unknown name nothing is inserted and
    // no error is raised.
    q.setSql(QStringLiteral("update tavn.pr107par set val1_107=:val where attr_007=:attr and stat_107='1'"));
    q.declareVariable(QStringLiteral("val"), otString);
    q.declareVariable(QStringLiteral("attr"), otString);
    q.setVariable(QStringLiteral("val"), value);
    q.setVariable(QStringLiteral("attr"), name);
    q.execute();
}

void TLockWork::saveLockingMode(const QString &sifra107, const QString &value)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("update tavn.pr107par set val1_107=:val where stat_107='1' and sifra107 = :sifra107"));
    q.declareVariable(QStringLiteral("val"), otString);
    q.declareVariable(QStringLiteral("sifra107"), otString);
    q.setVariable(QStringLiteral("val"), value);
    q.setVariable(QStringLiteral("sifra107"), sifra107);
    q.execute();
}

QList<QStringList> TLockWork::lockingModes()
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("select rowid, sifra007, app__007, userdef1, wksid107, sifrax31, val1_107, sifra107 from "
                            "TAVN.PR107PAR where ATTR_007 = 'aiLockingMode'"));
    q.execute();
    QList<QStringList> rows;
    // The first entry of each row is the SIFRA107 that saveLockingMode expects as its key.
    for (; !q.eof(); q.next())
        rows << QStringList{q.field(QStringLiteral("SIFRA107")), q.field(QStringLiteral("APP__007")),
                            q.field(QStringLiteral("USERDEF1")), q.field(QStringLiteral("VAL1_107"))};
    return rows;
}

// Builds the list that history searches for a message's leading code: Z and O give "Z#O#", in
// which "O#" is found at position 3. No checked code gives "*", which means every kind, not none.
QString TLockWork::kindList(const QStringList &checkedCodes)
{
    if (checkedCodes.isEmpty())
        return QStringLiteral("*");
    QString list;
    for (const QString &code : checkedCodes)
        list += code + u'#';
    return list;
}

// Fields are numbered from 1, so n must be at least 1. A field the message does not have gives an
// empty text, and a longer one is cut to 200 characters.
QString TLockWork::field(const QString &message, int n)
{
    return message.section(u'#', n - 1, n - 1).left(200);
}

// Returns the last closed field and the one before it, in that order. Text after the final '#' is
// not counted: both "A#B#C#" and "A#B#C#x" give C and B. A message with one '#', such as "A#x",
// gives A and an empty text, and one without any gives two empty texts.
QPair<QString, QString> TLockWork::lastFields(const QString &message)
{
    const int cut = int(message.lastIndexOf(u'#'));
    if (cut < 0)
        return {};
    const QString rest = message.left(cut);
    const int before = int(rest.lastIndexOf(u'#'));
    const QString last = rest.mid(before + 1);
    if (before < 0)
        return {last, QString()};
    const QString earlier = rest.left(before);
    return {last, earlier.mid(earlier.lastIndexOf(u'#') + 1)};
}

QString TLockWork::printoutHeader()
{
    return QStringLiteral("DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE");
}

QString TLockWork::printoutLine(const THistoryRow &row)
{
    const QString pipe = field(row.lockMess, 2);
    // Drops the name part of the pipe to leave the connection: five characters for names that
    // start with "ALA", so ALARM12 gives 12, and four for others.
    const QString connection = pipe.mid(pipe.startsWith(QStringLiteral("ALA")) ? 5 : 4);
    const QString tabbed = QStringLiteral(" \t");
    const QString text = codeText(field(row.lockMess, 1)) + tabbed + connection + tabbed + field(row.lockMess, 3)
                         + tabbed + field(row.lockMess, 5) + tabbed + field(row.lockMess, 6) + tabbed;
    return row.lockDate + QStringLiteral("\t\t") + text + QStringLiteral(" \t\t") + row.lockResp;
}

// Replays the requests in a table of slots, one per open lock, and returns the slots still filled.
// Suppose 12 locks V and then 15 locks V: slot 1 keeps 12 and notes 15 as its second connection,
// and slot 2 opens for 15. A release by 15 clears slot 2, while slot 1 stays in the result because
// a slot with a second connection is no longer released. The rows must therefore come in time
// order.
QList<TOpenLock> TLockWork::openLocks(const QList<THistoryRow> &rows)
{
    QList<TOpenLock> table;
    // Highest slot in use, though 1 at the start and possibly 0 after a release. Slots above it
    // are empty.
    int counter = 1;
    // Grows the table on demand. Appending can move the entries, so a reference obtained earlier
    // must not be used after another call.
    auto slotAt = [&table](int number) -> TOpenLock & {
        while (table.size() < number)
            table.append(TOpenLock());
        return table[number - 1];
    };
    for (const THistoryRow &row : rows) {
        const int pipeStart = int(row.lockMess.indexOf(u'#')) + 1;
        // Skips the four-character start of the pipe name and takes ten characters:
        // "Z#PIPE12#ANA#K#T#V#" gives "12#ANA#K#T", hence connection 12 and user ANA. The user
        // stays empty when no second '#' lies within the ten.
        const QString ten = row.lockMess.mid(pipeStart + 4, 10);
        const int hash = int(ten.indexOf(u'#'));
        const QString connection = hash < 0 ? ten : ten.left(hash);
        const int nextHash = hash < 0 ? -1 : int(ten.indexOf(u'#', hash + 1));
        const QString user = nextHash < 0 ? QString() : ten.mid(hash + 1, nextHash - hash - 1);
        const QString value = lastFields(row.lockMess).first;
        const QChar code = row.lockMess.isEmpty() ? QChar() : row.lockMess.at(0);
        if (code == u'Z') {
            int use = 0;
            // Going one past counter always reaches an empty slot, so a place is found for every
            // lock.
            for (int s = 1; s <= counter + 1; ++s) {
                TOpenLock &slot = slotAt(s);
                if (!slot.value.isEmpty() && slot.value == value && slot.connection2.isEmpty()) {
                    if (slot.connection == connection) {
                        // The same connection locking the value again takes over its own slot,
                        // even if an empty one was found earlier; the slot then gets the new date.
                        use = s;
                        break;
                    }
                    // Another connection now has the value. The search goes on, since the new lock
                    // still needs its own slot.
                    slot.connection2 = connection;
                    slot.user2 = user;
                    slot.date2 = row.lockDate;
                } else if (slot.value.isEmpty() && use == 0) {
                    use = s;
                }
            }
            if (use > 0) {
                counter = qMax(counter, use);
                slotAt(use) = TOpenLock{row.lockDate, connection, user, value, {}, {}, {}};
            }
        } else if (code == u'O' || code == u'D') {
            // The size test matters when a release comes before any lock: counter is 1 while the
            // table is still empty.
            for (int s = 1; s <= counter && s <= table.size(); ++s) {
                TOpenLock &slot = table[s - 1];
                if (!slot.value.isEmpty() && slot.value == value && slot.connection == connection
                    && slot.connection2.isEmpty()) {
                    slot = TOpenLock();
                    // Only the top slot lowers counter. A gap further down stays and is filled by
                    // the next lock, which takes the lowest empty slot.
                    if (s == counter)
                        --counter;
                    break;
                }
            }
        }
    }
    // Cleared slots are dropped; the rest keep slot order, which can differ from date order once a
    // gap was reused.
    QList<TOpenLock> open;
    for (const TOpenLock &slot : std::as_const(table))
        if (!slot.value.isEmpty())
            open.append(slot);
    return open;
}

QStringList TLockWork::openLockLines(const QList<TOpenLock> &locks)
{
    QStringList lines;
    // A lock without a second connection still prints the empty brackets "()" of that part.
    for (const TOpenLock &l : locks)
        lines << l.date + QStringLiteral(" \t") + l.user + u'(' + l.connection + QStringLiteral(")  \t") + l.value
                     + QStringLiteral("  \t") + l.user2 + u'(' + l.connection2 + QStringLiteral(")  ") + l.date2;
    return lines;
}

QStringList TLockWork::statisticsLines(const QList<TMinuteCount> &minutes)
{
    QStringList lines;
    int sum = 0;
    for (int i = 0; i < minutes.size(); ++i) {
        lines << minutes[i].minute + QStringLiteral("\t\t\t") + QString::number(minutes[i].count);
        sum += minutes[i].count;
        // A blank line follows every tenth minute, so 20 minutes give 22 lines before the three
        // closing ones. An empty list still gives the closing lines, with the sum 0.
        if ((i + 1) % 10 == 0)
            lines << QString();
    }
    lines << QString() << QString(42, u'_') << QStringLiteral("  SKUPAJ : ") + QString::number(sum);
    return lines;
}
