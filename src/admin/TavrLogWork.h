#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TOracleSession;

// One entry of the business system's log as the log viewer lists it.
struct TTavrLogEntry {
    QString date;        // " " + day + "." + month + "." + year + "  " + time
    QString user;        // "  " + the first field after the first "/"
    QString action;      // "  " + the next field
    QString description; // the lines after the entry line, each followed by CR LF
    bool operator==(const TTavrLogEntry &) const = default;
};

// How reading a month of the log ended.
struct TTavrLogText {
    bool missing = false; // the server answered "NOK": the file cannot be read
    QString text;
};

// The work of the log viewer without its widgets: the log folder, the month's log read
// piece by piece from the server, and the entries of its text.
class TTavrLogWork {
public:
    explicit TTavrLogWork(TOracleSession *session) : session_(session) {}

    // The folder of the business system's log (PR107PAR's LogDirPath).
    QString logDirectory() const;
    // The month's log of a kind: the server's pieces until "END", or missing on "NOK"; an
    // empty or null answer also ends it. Throws EOracleError, and after 10,000 pieces an
    // error of its own.
    TTavrLogText readLog(const QString &year, const QString &month, const QString &kind, const QString &filter,
                         int duration);
    // The entries of a log text, the newest (last in the text) first. Only lines ended by a
    // line break count; description lines before the first entry line are dropped.
    static QList<TTavrLogEntry> parse(const QString &text, const QString &month, const QString &year);
    // The kinds of the setting CURR_SHOWLOGTYPE: split at ",", trimmed, empty ones left out.
    static QStringList kinds(const QString &setting);

private:
    TOracleSession *session_;
};

// One row of the business system's login log, as PCKTAVRLOG.GETTERMINATE gives it.
struct TLoginLogRow {
    QString status, user, station, osUser, dateFrom, dateTo, time, loginFrom, conn, counter, module, version;
    QStringList statistics; // block gets, block changes, consistent gets, consistent changes, physical reads
};

// The arguments of GETTERMINATE.
struct TLoginLogQuery {
    QString status = QStringLiteral("A");
    QString dateFrom;
    QString user, station, module; // patterns, "ALL" for any
    QString notEq = QStringLiteral("N");
    QString order = QStringLiteral("UPORABNIK");
};

// The 17 cells of one line of the login grid, and the lines of a fetch.
using TShowLogLine = QStringList;
struct TShowLogLines {
    QList<TShowLogLine> lines;
    QList<int> additionErrors; // line numbers (from 1) where a sum could not be made
};

// The work of the login-log window without its widgets.
class TShowLogWork {
public:
    explicit TShowLogWork(TOracleSession *session) : session_(session) {}

    // The rows of the login log for the query. Throws EOracleError.
    QList<TLoginLogRow> fetch(const TLoginLogQuery &query) const;
    // The grid lines of the rows in a mode: 'X' one line per row, 'U' summed per user, 'P' per
    // workstation (consecutive rows only; logged-in rows are left out when summing).
    static TShowLogLines buildLines(const QList<TLoginLogRow> &rows, QChar mode);
    // The Oracle session of a line still exists: its session id, user and logon time.
    bool sessionExists(const QString &sid, const QString &userName, const QString &logonTime) const;
    // Marks a row of the log as logged out with a status; no commit.
    void logOut(int counter, const QString &status);

private:
    TOracleSession *session_;
};
