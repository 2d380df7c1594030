/*
 * Decides whether parameters may be saved, trying the cheapest evidence first: a session user that
 * is already set, then a row for the logon name in TAVN.ISEC_USERS. It is more than a query, since
 * in the second case it also sets the session user.
 */
#include "admin/dmUsers.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

bool TdmUsers::CanSaveParam()
{
    TOracleQuery quUser(session_);
    quUser.setSql(QStringLiteral("select tavn.pckLogParam.getUser from dual"));
    quUser.execute();
    if (!quUser.eof() && !quUser.fieldIsNull(0))
        return true;

    // Asks the dictionary first, because selecting from a table that is missing would raise an
    // error instead of giving false.
    TOracleQuery quExistsISEC_USERS(session_);
    quExistsISEC_USERS.setSql(QStringLiteral("SELECT * FROM all_tables where table_name = 'ISEC_USERS' and owner = 'TAVN'"));
    quExistsISEC_USERS.execute();
    if (quExistsISEC_USERS.eof())
        return false;

    TOracleQuery quExistUserInISEC_USERS(session_);
    quExistUserInISEC_USERS.setSql(QStringLiteral("select USER__ID, USERNAME, USERDEF1 from TAVN.ISEC_USERS where "
                                                  "UPPER(USERNAME)=UPPER(:USERNAME)"));
    quExistUserInISEC_USERS.declareVariable(QStringLiteral("USERNAME"), otString);
    quExistUserInISEC_USERS.setVariable(QStringLiteral("USERNAME"), session_->logonUsername());
    quExistUserInISEC_USERS.execute();
    if (quExistUserInISEC_USERS.eof() || quExistUserInISEC_USERS.fieldIsNull(QStringLiteral("USER__ID")))
        return false;

    // Registers the user through the row's USERDEF1; true is returned only if this block runs
    // without an error.
    TOracleQuery quUserLogin(session_);
    quUserLogin.setSql(QStringLiteral("BEGIN tavn.pckLogParam.initParam(:USERDEF1); END;"));
    quUserLogin.declareVariable(QStringLiteral("USERDEF1"), otString);
    quUserLogin.setVariable(QStringLiteral("USERDEF1"), quExistUserInISEC_USERS.field(QStringLiteral("USERDEF1")));
    quUserLogin.execute();
    return true;
}
