#pragma once

#include <QString>

class TOracleSession;

// Typed calls of the business system's own database objects that several windows use.
// Every call runs on the given session and lets its Oracle error (EOracleError) reach the
// caller; callers that ignore errors say so themselves.
namespace tavn {

// TAVN.pckLogParam.initParam: sets the business-system user of the session.
void initParam(TOracleSession &session, const QString &userCode);
// TAVN.pckLogParam.getUser: the session's business-system user; empty when none is set.
QString getUser(TOracleSession &session);
// TAVN.pckLogParam.CanUseLargeRB: "D" when the large rollback segment may be switched.
QString canUseLargeRB(TOracleSession &session);
// TAVR_UTIL.activateLARGERB: brings the segment "ONLINE" or "OFFLINE".
void activateLargeRB(TOracleSession &session, const QString &segment, const QString &mode);
// TAVN.getSequence: the next free identifier for a new row of the table (upper case).
qlonglong getSequence(TOracleSession &session, const QString &table);
// VAL1_107 of the row of TAVN.PR107PAR with that ATTR_007; found tells whether there is one.
QString param107(TOracleSession &session, const QString &name, bool *found = nullptr);

// The row of TAVN.ISEC_USERS of a logon name (compared ignoring case).
struct IsecUser {
    bool found = false;
    QString userDef1;
    bool admin = false; // USERADMI reads as true
    bool valid = false; // TAVN.PCKTAVRLOG.USERISVALID(USERDEF1)
};
IsecUser isecUser(TOracleSession &session, const QString &username);

// A flag column as the business system writes it: "T", "Y", "D" or a number other than 0.
bool readsAsTrue(const QString &value);

} // namespace tavn
