#include "shell/ScriptLock.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/ora/OracleTogether.h"

namespace {
// DBMS_LOCK.REQUEST's answers.
constexpr int kTaken = 0;
constexpr int kAlreadyHeld = 4;

// The answer of a DBMS_LOCK function.
ora::Variable result()
{
    return ora::bindVariable(QStringLiteral("rezultat"), otInteger, QVariant());
}
} // namespace

ora::Variable ScriptLock::handle() const
{
    return ora::bindVariable(QStringLiteral("lockhandle"), otString, handle_);
}

ScriptLock::ScriptLock(TOracleSession &session, const QString &script, const QString &owner, bool slovenian)
    : session_(session), script_(script), slovenian_(slovenian)
{
    name_ = QStringLiteral("TAVR_EXS.") + script;
    if (!owner.isEmpty())
        name_ += u'.' + owner;
}

ScriptLock::~ScriptLock()
{
    if (!owned_)
        return;
    try {
        release();
    } catch (const EOracleError &) {
        // The lock ends with the session all the same.
    }
}

bool ScriptLock::acquire(int waitSeconds)
{
    TOracleQuery allocate(&session_);
    allocate.setSql(QStringLiteral("begin dbms_lock.allocate_unique(:lockname, :lockhandle); end;"));
    ora::setVariables(allocate, {ora::bindVariable(QStringLiteral("lockname"), otString, name_),
                                 ora::bindVariable(QStringLiteral("lockhandle"), otString, QVariant())});
    allocate.execute();
    session_.commit();
    handle_ = allocate.getVariable(QStringLiteral("lockhandle")).toString();

    TOracleQuery request(&session_);
    request.setSql(QStringLiteral(
        "begin :rezultat := dbms_lock.request(:lockhandle, dbms_lock.x_mode, :cakaj, false); end;"));
    ora::setVariables(request, {result(), handle(), ora::bindVariable(QStringLiteral("cakaj"), otInteger, waitSeconds)});
    request.execute();
    const int result = request.getVariable(QStringLiteral("rezultat")).toInt();
    if (result == kTaken) {
        owned_ = true;
        return true;
    }
    if (result == kAlreadyHeld)
        return true;
    const QString who = holder();
    refusal_ = slovenian_
                   ? QStringLiteral("Skripto %1 nalaga ali izvaja druga seja (%2); ni bila naložena ne izvedena. "
                                    "Poženite jo znova, ko ta seja konča.")
                         .arg(script_, who)
                   : QStringLiteral("Script %1 is being loaded or run by another session (%2); it was neither "
                                    "loaded nor run here. Run it again when that session has finished.")
                         .arg(script_, who);
    return false;
}

QString ScriptLock::holder()
{
    TOracleQuery q(&session_);
    q.setSql(QStringLiteral(
        "select s.sid, s.username, s.machine, s.program, to_char(s.logon_time, 'DD.MM.YYYY HH24:MI:SS') prijava "
        "from sys.dbms_lock_allocated a, v$lock l, v$session s "
        "where a.name = :lockname and l.type = 'UL' and l.id1 = a.lockid and l.lmode > 0 and s.sid = l.sid"));
    q.declareVariable(QStringLiteral("lockname"), otString);
    q.setVariable(QStringLiteral("lockname"), name_);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        return e.message();
    }
    if (q.eof())
        return slovenian_ ? QStringLiteral("seja je pravkar končala") : QStringLiteral("a session that has just ended");
    return (slovenian_ ? QStringLiteral("SID %1, uporabnik %2, program %3 na %4, prijava %5")
                       : QStringLiteral("SID %1, user %2, program %3 on %4, logged on %5"))
        .arg(q.field(0), q.field(1), q.field(3), q.field(2), q.field(4));
}

void ScriptLock::release()
{
    TOracleQuery q(&session_);
    q.setSql(QStringLiteral("begin :rezultat := dbms_lock.release(:lockhandle); end;"));
    ora::setVariables(q, {result(), handle()});
    q.execute();
}
