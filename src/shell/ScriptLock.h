#pragma once
#include "platform/ora/OracleDriver.h"

#include <QString>

class TOracleSession;

// Lets one session at a time load and run a script: a named lock of DBMS_LOCK on the script's
// name (and its owner, where a script is the rows of one owner). The lock is held across
// commits and ends with the session, so a run that is killed leaves the script free. The
// script window and the batch flow take it around their loads and runs; a session that
// already holds it takes it again at once and leaves it to the outer holder.
class ScriptLock {
public:
    ScriptLock(TOracleSession &session, const QString &script, const QString &owner, bool slovenian);
    // Gives the lock back when this object took it.
    ~ScriptLock();
    ScriptLock(const ScriptLock &) = delete;
    ScriptLock &operator=(const ScriptLock &) = delete;

    // Takes the lock, waiting up to the given seconds for the session that holds it. False
    // when another session still holds it: refusal() names the script and that session.
    // Taking the lock commits, as DBMS_LOCK.ALLOCATE_UNIQUE does.
    bool acquire(int waitSeconds = kWaitSeconds);
    QString refusal() const { return refusal_; }

    // How long a run waits for another run of its script.
    static constexpr int kWaitSeconds = 10;

private:
    QString holder();
    void release();
    // The handle ALLOCATE_UNIQUE gave, as a bind variable.
    ora::Variable handle() const;

    TOracleSession &session_;
    QString script_;
    QString name_;
    bool slovenian_;
    QString handle_;
    bool owned_ = false;
    QString refusal_;
};
