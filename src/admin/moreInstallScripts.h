#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TOracleDataSet;
class TOracleQuery;
class TOracleSession;

// What the page "Izvedene skripte" shows: the script rows of TAVR_UTIL.TAVR_EXS since a date
// whose names are like a pattern, in the chosen states ("X" run, "E" with errors, "N" not
// run), per installation; or, with missing, the scripts some installation ran and another not.
struct TScriptOverviewFilter {
    QDateTime datum;
    QString skripte = QStringLiteral("%");
    bool izvedeno = false;
    bool zNapakami = true;
    bool neizvedeno = true;
    bool manjkajoce = false;
    QString zaporedje = QStringLiteral("INDEX");
};

// The overviews of executed scripts, as data sets on the main session.
class TScriptOverview {
public:
    // The orders of "Zaporedje:" and the column each one sorts by.
    static QStringList orders();
    static QString orderColumn(const QString &zaporedje);
    // The states of the ticked boxes: "X", then "E", then "N".
    static QString states(const TScriptOverviewFilter &f);
    // A date typed as the session writes dates (none for an empty text); throws ORA-01858 when
    // it is no date.
    static QDateTime parseDate(TOracleSession *session, const QString &text);

    // The day of the latest script row of an installation, as the session writes dates.
    static QString lastDay(TOracleSession *session);
    // The names of the scripts run since the date (quSkripte).
    static void openScripts(TOracleDataSet &ds, const TScriptOverviewFilter &f);
    // The installations with rows in the states, or missing a script (quSCR_Pregled1/2).
    static void openInstallations(TOracleDataSet &ds, const TScriptOverviewFilter &f);
    // The rows of one installation, or the scripts it misses (quNapake1/2).
    static void openRows(TOracleDataSet &ds, const TScriptOverviewFilter &f, const QString &upor);
};

// The filter of page "Brisi skripte": names up to a name, names beginning with a text, rows
// run up to a date; a field that is empty or "%" adds nothing. Values are binds.
struct TScriptDeleteFilter {
    QString manjse = QStringLiteral("%");
    QString enaka = QStringLiteral("%");
    QString od = QStringLiteral("%");

    bool isEmpty() const;
    // " where " + the conditions joined by " and ", or empty.
    QString where() const;
    // Declares and sets the binds of where() (the date converted with the session's format).
    void bind(TOracleQuery &q) const;

    // The script names the filter selects.
    QStringList names(TOracleSession *session) const;
    // Deletes the rows the filter selects and commits; nothing when the filter is empty.
    // Returns the rows deleted.
    int deleteRows(TOracleSession *session) const;
};
