#pragma once

class TOracleSession;

// Whether the current user may save business-system parameters: the business system's
// session user is known, or can be set from the logon user's row of TAVN.ISEC_USERS.
class TdmUsers {
public:
    explicit TdmUsers(TOracleSession *session) : session_(session) {}

    // Errors of its statements pass to the caller.
    bool CanSaveParam();

private:
    TOracleSession *session_;
};
