#include "TavnServices.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace tavn {
namespace {

QString selectOne(TOracleSession &session, const QString &sql, const QString &bind = {},
                  const QString &value = {}, bool *found = nullptr)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    if (!bind.isEmpty()) {
        q.declareVariable(bind, otString);
        q.setVariable(bind, value);
    }
    q.execute();
    if (found)
        *found = !q.eof();
    return q.eof() ? QString() : q.field(0);
}

void run(TOracleSession &session, const QString &sql, const QStringList &binds, const QStringList &values)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    for (qsizetype i = 0; i < binds.size(); ++i) {
        q.declareVariable(binds[i], otString);
        q.setVariable(binds[i], values[i]);
    }
    q.execute();
}

} // namespace

void initParam(TOracleSession &session, const QString &userCode)
{
    run(session, QStringLiteral("begin\n  tavn.pckLogParam.InitParam(:usr);\nend;"), {QStringLiteral("usr")},
        {userCode});
}

QString getUser(TOracleSession &session)
{
    return selectOne(session, QStringLiteral("select TAVN.PCKLogParam.getUser usr from dual"));
}

QString canUseLargeRB(TOracleSession &session)
{
    return selectOne(session, QStringLiteral(" select TAVN.PCKLogParam.CanUseLargeRB largeRB from dual"));
}

void activateLargeRB(TOracleSession &session, const QString &segment, const QString &mode)
{
    run(session, QStringLiteral("begin\ntavr_util.activateLARGERB(:segment,:mode);\nend;"),
        {QStringLiteral("segment"), QStringLiteral("mode")}, {segment, mode});
}

qlonglong getSequence(TOracleSession &session, const QString &table)
{
    return selectOne(session, QStringLiteral("select TAVN.getSequence(:tabela) id from dual"), QStringLiteral("tabela"),
                     table)
        .toLongLong();
}

QString param107(TOracleSession &session, const QString &name, bool *found)
{
    return selectOne(session, QStringLiteral("select val1_107 value from tavn.pr107par where attr_007=:ime"),
                     QStringLiteral("ime"), name, found);
}

bool readsAsTrue(const QString &value)
{
    const QString v = value.trimmed().toUpper();
    if (v.isEmpty())
        return false;
    bool number = false;
    const double d = v.toDouble(&number);
    if (number)
        return d != 0;
    return v.startsWith(u'T') || v.startsWith(u'Y') || v.startsWith(u'D');
}

IsecUser isecUser(TOracleSession &session, const QString &username)
{
    TOracleQuery q(&session);
    q.addSqlLine(QStringLiteral("select ROWID,USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, "
                                "USERENAB,USERADMI, TAVN.PCKTAVRLOG.USERISVALID(USERDEF1) as UserIsValid "));
    q.addSqlLine(QStringLiteral("from TAVN.ISEC_USERS "));
    q.addSqlLine(QStringLiteral("where UPPER(USERNAME)=UPPER(:USERNAME)"));
    q.declareVariable(QStringLiteral("USERNAME"), otString);
    q.setVariable(QStringLiteral("USERNAME"), username);
    q.execute();
    IsecUser user;
    if (q.eof())
        return user;
    user.found = true;
    user.userDef1 = q.field(QStringLiteral("USERDEF1"));
    user.admin = readsAsTrue(q.field(QStringLiteral("USERADMI")));
    user.valid = readsAsTrue(q.field(QStringLiteral("USERISVALID")));
    return user;
}

} // namespace tavn
