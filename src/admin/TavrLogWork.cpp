/*
 * Fetches two server-side logs and turns them into rows for display: a month's text log and the
 * log of logins. The server hands out the text log piece by piece, and a static parser then splits
 * the joined text into entries without touching the database. The login log comes through a
 * cursor, and a static method makes grid lines of its rows, one per row or summed over neighbours.
 * Both classes work on a session that is passed in and that they do not delete.
 */
#include "admin/TavrLogWork.h"

#include "admin/JobServerWork.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace {

// The most pieces of one month's log the viewer asks for.
constexpr int kMaxLogPieces = 10000;

// Columns of the login grid.
enum LoginColumn {
    // The five statistics take cells 10 to 14, which is why colConn is 15. colEnd is not a column
    // but the number of cells a line is created with.
    colCount = 0, colUser = 1, colOsUser = 2, colStation = 3, colDateFrom = 4, colDateTo = 5, colStatus = 6,
    colModule = 7, colTime = 8, colLoginFrom = 9, colStatistics = 10, colConn = 15, colCounter = 16, colEnd = 17
};

// a + b as numbers, written as Oracle writes them; false when either is not a number.
bool addNumbers(const QString &a, const QString &b, QString *sum)
{
    // Both texts are converted before the sum is stored, so sum may point at a itself, as it does
    // in buildLines. An empty text is not a number: the call then fails and leaves *sum as it was.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (!okA || !okB)
        return false;
    *sum = QString::number(x + y, 'g', 15);
    return true;
}

} // namespace

QString TTavrLogWork::logDirectory() const
{
    return firstQueryValue(session_, QStringLiteral("select val1_107 from tavn.pr107par where attr_007='LogDirPath'"));
}

// Executes one call repeatedly with unchanged arguments and joins the answers in the order they
// arrive.
TTavrLogText TTavrLogWork::readLog(const QString &year, const QString &month, const QString &kind,
                                   const QString &filter, int duration)
{
    TOracleQuery q(session_);
    q.setSql(QStringLiteral("begin :retNiz:=tavn.pckOsnUtil.TAVR_showLog(:leto,:mesec,:tip,:flt,:cas); end;"));
    for (const char *name : {"retNiz", "leto", "mesec", "tip", "flt"})
        q.declareVariable(QLatin1String(name), otString);
    q.declareVariable(QStringLiteral("cas"), otInteger);
    q.setVariable(QStringLiteral("leto"), year);
    q.setVariable(QStringLiteral("mesec"), month);
    q.setVariable(QStringLiteral("tip"), kind);
    q.setVariable(QStringLiteral("flt"), filter);
    q.setVariable(QStringLiteral("cas"), duration);
    TTavrLogText result;
    for (int piece = 0; piece < kMaxLogPieces; ++piece) {
        q.execute();
        const QString answer = q.getVariable(QStringLiteral("retNiz")).toString();
        // NOK may also follow some pieces; the text gathered until then stays in the result beside
        // missing.
        if (answer == u"NOK") {
            result.missing = true;
            return result;
        }
        // Only an answer that is exactly END closes the log; a piece that merely contains the word
        // is appended like any other.
        if (answer.isEmpty() || answer == u"END")
            return result;
        result.text += answer;
    }
    // Reached only after 10,000 text answers in a row. The limit stops the loop when no end mark
    // comes, and the text read so far is given up with the exception.
    throw EOracleError(20001, QStringLiteral("ORA-20001: the log has more than %1 pieces").arg(kMaxLogPieces));
}

// Walks from the last line to the first, so description lines are met before the entry line they
// belong to. They wait in pending, each put in front to restore their order, until a line starting
// with ## takes them.
QList<TTavrLogEntry> TTavrLogWork::parse(const QString &text, const QString &month, const QString &year)
{
    QStringList lines = text.split(u'\n');
    // split gives at least one element even for an empty text, so there is an element to remove.
    lines.removeLast(); // not ended by a line break (empty when the text ends with one)
    QList<TTavrLogEntry> entries;
    QStringList pending;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = *it;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.startsWith(QStringLiteral("##"))) {
            pending.prepend(line);
            continue;
        }
        TTavrLogEntry e;
        for (const QString &d : pending)
            e.description += d + QStringLiteral("\r\n");
        pending.clear();
        // Counting from 0, the day is in characters 2 and 3 and the time runs from character 5 to
        // the first slash. "##05 12:30:00/ANA/LOGIN" gives day 05, time 12:30:00, user ANA and
        // action LOGIN.
        const int slash = line.indexOf(u'/');
        const QString time = slash < 0 ? line.mid(5) : line.mid(5, slash - 5);
        e.date = u' ' + line.mid(2, 2) + u'.' + month + u'.' + year + QStringLiteral("  ") + time;
        if (slash >= 0) {
            // value gives an empty text for a missing field, so a line with one field still makes
            // a full entry; fields after the second are dropped.
            const QStringList fields = line.mid(slash + 1).split(u'/');
            e.user = QStringLiteral("  ") + fields.value(0);
            e.action = QStringLiteral("  ") + fields.value(1);
        } else {
            e.user = e.action = QStringLiteral("  ");
        }
        entries.append(e);
    }
    return entries;
}

QStringList TTavrLogWork::kinds(const QString &setting)
{
    QStringList result;
    for (const QString &piece : setting.split(u','))
        if (!piece.trimmed().isEmpty())
            result << piece.trimmed();
    return result;
}

QList<TLoginLogRow> TShowLogWork::fetch(const TLoginLogQuery &query) const
{
    TOracleQuery call(session_);
    TOracleQuery rows(session_);
    call.setSql(QStringLiteral("begin tavn.pckTavrLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,"
                               ":notEQ,:ord,:curs); end;"));
    // Names and values are paired by index, so the two lists must keep the same order.
    const QStringList names{QStringLiteral("terminate"), QStringLiteral("dateFrom"), QStringLiteral("userIpl"),
                            QStringLiteral("postaja"),   QStringLiteral("modul"),    QStringLiteral("notEQ"),
                            QStringLiteral("ord")};
    const QStringList values{query.status, query.dateFrom, query.user,  query.station,
                             query.module, query.notEq,    query.order};
    for (int i = 0; i < names.size(); ++i) {
        call.declareVariable(names[i], otString);
        call.setVariable(names[i], values[i]);
    }
    call.declareVariable(QStringLiteral("curs"), otCursor);
    call.setComplexVariable(QStringLiteral("curs"), &rows);
    // The block must run first, since it opens the cursor that rows reads afterwards.
    call.execute();
    rows.execute();
    QList<TLoginLogRow> result;
    for (; !rows.eof(); rows.next()) {
        const auto f = [&rows](const char *name) { return rows.field(QLatin1String(name)); };
        // The fields are assigned by position and must follow the member order of TLoginLogRow.
        // Nearly all are plain texts, so a swapped pair would still compile.
        result.append({f("LOG_TERMINATE"), f("LOG_IPLUSER"), f("LOG_STATION"), f("LOG_OSUSER"), f("LOG_DATEFROM"),
                       f("LOG_DATETO"), f("LOG_TIME"), f("LOG_LOGINFROM"), f("LOG_CONN"), f("LOG_COUNTER"),
                       f("LOG_MODULE"), f("LOG_VERSION"),
                       {f("LOG_BLOCK_GETS"), f("LOG_BLOCK_CHANGES"), f("LOG_CONSISTENT_GETS"),
                        f("LOG_CONSISTENT_CHANGES"), f("LOG_PHYSICAL_READS")}});
    }
    return result;
}

TShowLogLines TShowLogWork::buildLines(const QList<TLoginLogRow> &rows, QChar mode)
{
    TShowLogLines out;
    for (const TLoginLogRow &row : rows) {
        // Skipped before the comparison below, so such a row does not split the group around it.
        if (mode != u'X' && row.status == u"P")
            continue;
        // Only the last line is compared. In mode U the users ANA, ANA, BOR give two lines with
        // counts 2 and 1, while ANA, BOR, ANA give three lines.
        const bool startsLine = mode == u'X' || out.lines.isEmpty()
                                || (mode == u'U' && out.lines.last()[colUser] != row.user)
                                || (mode == u'P' && out.lines.last()[colStation] != row.station);
        if (startsLine) {
            TShowLogLine line(colEnd);
            line[colCount] = QStringLiteral("1");
            line[colDateFrom] = row.dateFrom;
            line[colDateTo] = row.dateTo;
            line[colTime] = row.time;
            line[colLoginFrom] = row.loginFrom;
            line[colConn] = row.conn;
            line[colCounter] = row.counter;
            if (mode == u'X') {
                line[colStatus] = row.status;
                line[colUser] = row.user;
                line[colOsUser] = row.osUser;
                line[colStation] = row.station;
                line[colModule] = row.module + QStringLiteral("  ") + row.version;
            } else if (mode == u'U') {
                line[colUser] = row.user;
                line[colOsUser] = row.osUser;
            } else {
                line[colStation] = row.station;
            }
            out.lines.append(line);
        }
        // Taken after the append, because appending can move the list's elements and would leave
        // an earlier reference dangling.
        TShowLogLine &line = out.lines.last();
        // Only mode X gets here with status P; its statistics cells stay empty.
        if (row.status == u"P") {
            for (int c = colStatistics; c < colConn; ++c)
                line[c].clear();
        } else if (!startsLine) {
            line[colCount] = QString::number(line[colCount].toInt() + 1);
            line[colDateTo] = row.dateTo;
            // The start date, connection and counter stay those of the group's first row, while
            // the end date moves on. addNumbers stands before "&& ok" so that the remaining cells
            // are still summed after one has failed; a failed cell keeps its old text.
            bool ok = addNumbers(line[colTime], row.time, &line[colTime]);
            for (int i = 0; i < 5; ++i)
                ok = addNumbers(line[colStatistics + i], row.statistics.value(i), &line[colStatistics + i]) && ok;
            if (!ok)
                out.additionErrors.append(int(out.lines.size()));
        } else {
            for (int i = 0; i < 5; ++i)
                line[colStatistics + i] = row.statistics.value(i);
        }
    }
    return out;
}

bool TShowLogWork::sessionExists(const QString &sid, const QString &userName, const QString &logonTime) const
{
    // A session id is reused after a logout, so user and logon time must match too. The time text
    // has to follow the mask exactly to the second.
    return firstQueryValue(session_,
                           QStringLiteral("select count(*) obstaja from v$session where sid=:povezava and "
                                          "userName=:userName and logon_time=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')"),
                           {QStringLiteral("povezava"), QStringLiteral("userName"), QStringLiteral("datum")},
                           {sid, userName, logonTime})
               .toInt()
           > 0;
}

void TShowLogWork::logOut(int counter, const QString &status)
{
    TOracleQuery q(session_);
    // The function's answer ends in the local variable rez and is not passed back, so the caller
    // learns of a failure only through an exception.
    q.setSql(QStringLiteral("declare rez VARCHAR2(100); begin rez:=tavn.pckTavrLog.logOut(:stevec,:status); end;"));
    q.declareVariable(QStringLiteral("stevec"), otInteger);
    q.declareVariable(QStringLiteral("status"), otString);
    q.setVariable(QStringLiteral("stevec"), counter);
    q.setVariable(QStringLiteral("status"), status);
    q.execute();
}
