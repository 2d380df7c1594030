#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class TOracleSession;

// The installations of the business system that one database hosts: each row of
// TAVR_UTIL.TAVR_INSTALATIONS names the Oracle users that take the places of the schemas TAVN
// and FAKTUR for it. The users of an installation are in TAVR_UTIL.TAVR_INST_USERS.
struct TInstallation {
    int userIndex = 0;
    QString userName;
    QString instance;
    QString userTavn;
    QString passTavn;
    QString userFaktur;
    QString passFaktur;
    QString lastScriptStatus; // "X" no error, "E" an error, empty: not run yet
};

namespace installations {

// The default TAVN user of installation n: "IZAS" + n.
QString tavnUser(int n);
// The default FAKTUR user of installation n: "FZAS" + n.
QString fakturUser(int n);
// The installation's role, which takes the place of ZDR: "G" + the schema user's name without
// its first letter.
QString role(const QString &schemaUser);
// A business-system user copied into installation n: "I" + n + the name, upper case.
QString copiedUser(int n, const QString &name);
// A name that can stand in DDL as an Oracle user: a letter, then letters, digits, "_", "$" or
// "#", at most 30 characters.
bool isUserName(const QString &name);

// The import log files of an installation: the TAVN user's name + ".log", and "f" + that name
// without its first letter + ".log" for the FAKTUR schema.
QString tavnLogName(const QString &tavnUser);
QString fakturLogName(const QString &tavnUser);

// Every installation in the order of USERINDEX.
QList<TInstallation> readAll(TOracleSession *session);
// The installation of a logon user: the row whose index has a user row of that name, or whose
// TAVN or FAKTUR user it is; the first such row. False when none.
bool ofUser(TOracleSession *session, const QString &user, TInstallation &installation);
// Records the end of an installation's batch run: its status ("X" or "E") and the time, then
// commits.
void saveRunStatus(TOracleSession *session, int userIndex, const QString &status, const QDateTime &when);

} // namespace installations
