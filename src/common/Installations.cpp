#include "common/Installations.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

namespace {

TInstallation rowOf(const TOracleQuery &q)
{
    TInstallation i;
    i.userIndex = int(q.fieldAsInteger(QStringLiteral("USERINDEX")));
    i.instance = q.field(QStringLiteral("INSTANCE"));
    i.userTavn = q.field(QStringLiteral("USER_TAVN"));
    i.passTavn = q.field(QStringLiteral("PASS_TAVN"));
    i.userFaktur = q.field(QStringLiteral("USER_FAKTUR"));
    i.passFaktur = q.field(QStringLiteral("PASS_FAKTUR"));
    if (q.fieldIndex(QStringLiteral("USERNAME")) >= 0)
        i.userName = q.field(QStringLiteral("USERNAME"));
    if (q.fieldIndex(QStringLiteral("LASTSCRIPTSTATUS")) >= 0)
        i.lastScriptStatus = q.field(QStringLiteral("LASTSCRIPTSTATUS"));
    return i;
}

} // namespace

namespace installations {

QString tavnUser(int n)
{
    return QStringLiteral("IZAS") + QString::number(n);
}

QString fakturUser(int n)
{
    return QStringLiteral("FZAS") + QString::number(n);
}

QString role(const QString &schemaUser)
{
    return u'G' + schemaUser.mid(1);
}

QString copiedUser(int n, const QString &name)
{
    return (u'I' + QString::number(n) + name).toUpper();
}

bool isUserName(const QString &name)
{
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (name.isEmpty() || name.size() > 30 || !letter(name.at(0)))
        return false;
    for (const QChar c : name) {
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'$' && c != u'#')
            return false;
    }
    return true;
}

QString tavnLogName(const QString &tavnUser)
{
    return tavnUser + QStringLiteral(".log");
}

QString fakturLogName(const QString &tavnUser)
{
    return u'f' + tavnUser.mid(1) + QStringLiteral(".log");
}

QList<TInstallation> readAll(TOracleSession *session)
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral("select * from TAVR_UTIL.TAVR_INSTALATIONS order by userIndex"));
    q.execute();
    QList<TInstallation> rows;
    for (; !q.eof(); q.next())
        rows.append(rowOf(q));
    return rows;
}

bool ofUser(TOracleSession *session, const QString &user, TInstallation &installation)
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral("select instance,userIndex,user_TAVN,USER_FAKTUR,pass_tavn,pass_faktur\n"
                            "  from  TAVR_UTIL.TAVR_INSTALATIONS \n"
                            "  where userIndex in\n"
                            "       (select userindex from TAVR_UTIL.TAVR_INST_USERS  where username=:upor )\n"
                            "\nunion\n\n"
                            "select instance,userIndex,user_TAVN,USER_FAKTUR,pass_tavn,pass_faktur\n"
                            "  from  TAVR_UTIL.TAVR_INSTALATIONS\n"
                            "        where (user_tavn=:upor or user_faktur=:upor)\n"
                            "order by 2"));
    q.declareVariable(QStringLiteral("upor"), otString);
    q.setVariable(QStringLiteral("upor"), user);
    q.execute();
    if (q.eof())
        return false;
    installation = rowOf(q);
    return true;
}

void saveRunStatus(TOracleSession *session, int userIndex, const QString &status, const QDateTime &when)
{
    TOracleQuery q(session);
    q.setSql(QStringLiteral("update tavr_util.tavr_instalations\n"
                            "   set  lastScriptStatus=:status, lastScriptDate=:datum\n"
                            "where userIndex=:upor"));
    q.declareVariable(QStringLiteral("status"), otString);
    q.declareVariable(QStringLiteral("datum"), otDate);
    q.declareVariable(QStringLiteral("upor"), otInteger);
    q.setVariable(QStringLiteral("status"), status);
    q.setVariable(QStringLiteral("datum"), when);
    q.setVariable(QStringLiteral("upor"), userIndex);
    q.execute();
    session->commit();
}

} // namespace installations
