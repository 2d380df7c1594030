/*
 * Supplies the server tools with their PL/SQL blocks and queries: finding a folder, reading a file
 * on the server, listing old logins and pipes, and removing a pipe. The functions taking a session
 * execute at once, and those that return text fetch it from an output variable. The two taking a
 * data set only close it and set its SQL and variables, so the caller still has to open it. User
 * input reaches the server as bind variables and never as part of the SQL text.
 */
#include "admin/serverToolsWork.h"

#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"

namespace servertools {

QString serverFolder(TOracleSession *session)
{
    TOracleQuery q(session);
    // A PL/SQL block has no result set, so the function's value comes back through the bind
    // variable retPot, which must be declared before execute.
    q.setSql(QStringLiteral("begin :retPot:=tavn.pckOsnUtil.getPot; end;"));
    q.declareVariable(QStringLiteral("retPot"), otString);
    q.execute();
    return q.getVariable(QStringLiteral("retPot")).toString();
}

QString readServerFile(TOracleSession *session, const QString &folder, const QString &file)
{
    TOracleQuery q(session);
    // Each line is added behind a line break, so lines a and b come back as a break, a, a break,
    // b. A file that cannot be opened raises no error: the text returned is then the message
    // itself. Reading ends at no_data_found or when the text so far plus the next line would reach
    // kMaxText, which adds a closing notice instead of that line. The nvl calls are needed because
    // Oracle treats an empty string as null and its length is null too. The rtrim drops the
    // carriage return of Windows line ends.
    q.setSql(QStringLiteral("declare\n"
                            "  f utl_file.file_type;\n"
                            "  linija varchar2(3000);\n"
                            "  niz varchar2(32767);\n"
                            "  odprta boolean := false;\n"
                            "begin\n"
                            "  niz := '';\n"
                            "  begin\n"
                            "    f := utl_file.fopen(:direktorij, :datoteka, 'r', 3000);\n"
                            "    odprta := true;\n"
                            "  exception\n"
                            "    when others then\n"
                            "      niz := 'NE MOREM ODPRETI DATOTEKE ';\n"
                            "  end;\n"
                            "  while odprta loop\n"
                            "    begin\n"
                            "      utl_file.get_line(f, linija);\n"
                            "    exception\n"
                            "      when no_data_found then\n"
                            "        exit;\n"
                            "    end;\n"
                            "    linija := rtrim(linija, chr(13));\n"
                            "    if nvl(length(niz), 0) + nvl(length(linija), 0) >= %1 then\n"
                            "      niz := niz || chr(13) || chr(10) || chr(13) || chr(10) || 'PREVELIKA DATOTEKA';\n"
                            "      exit;\n"
                            "    end if;\n"
                            "    niz := niz || chr(13) || chr(10) || linija;\n"
                            "  end loop;\n"
                            "  if odprta then\n"
                            "    utl_file.fclose(f);\n"
                            "  end if;\n"
                            "  :retNiz := niz;\n"
                            "end;")
                 .arg(kMaxText));
    q.declareVariable(QStringLiteral("direktorij"), otString);
    q.declareVariable(QStringLiteral("datoteka"), otString);
    q.declareVariable(QStringLiteral("retNiz"), otString);
    q.setVariable(QStringLiteral("direktorij"), folder);
    q.setVariable(QStringLiteral("datoteka"), file);
    q.execute();
    return q.getVariable(QStringLiteral("retNiz")).toString();
}

void prepareLongLogins(TOracleDataSet &dataSet, const QString &date, const QString &hour, const QString &minute)
{
    dataSet.close();
    // Oracle's background processes have no user name and so drop out of the list.
    dataSet.setSql(QStringLiteral(
        "select substr(username,1,15) username,logon_time , sid, status,osUser,program from v$session where username "
        "is not null and osUser is NOT NULL and logon_time<to_date(:datum,'DD.MM.YYYY HH24:MI')"));
    dataSet.declareVariable(QStringLiteral("datum"), otString);
    // The parts must join up to the mask in the query: hour 08 and minute 30 give a text ending in
    // " 08:30".
    dataSet.setVariable(QStringLiteral("datum"), date + u' ' + hour + u':' + minute);
}

void preparePipes(TOracleDataSet &dataSet, const QString &user, const QString &pipe, bool onlyHanging,
                  PipeOrder order)
{
    // Indexed by the numeric value of PipeOrder, so the entries must follow the order of its
    // enumerators. A sort column cannot be a bind variable, so it is chosen from these fixed
    // texts.
    static const char *const orders[] = {"us.username,pi.name", "pi.name", "pi.pipe_size desc"};
    dataSet.close();
    // The outer join keeps pipes whose owner no longer exists. Their user name is null, and
    // comparing null with 'SYS' would drop them, hence the nvl to 'XXX'.
    dataSet.setSql(QStringLiteral(
        "select pi.ownerid,us.username,pi.type,pi.pipe_size,pi.name from V$DB_PIPES pi, all_USERS us\n"
        "where (name like 'LOCK%' or name like 'ALARM%' or name='AUDIT' or name='SEMAPHOR' or name like 'IZAS%')\n"
        "and us.user_id(+)=pi.ownerid and (:upor='*' or us.username like :upor) and (:pipa='*' or pi.name like "
        ":pipa)\n"
        "and nvl(us.username,'XXX')<>'SYS' and (:allPipes='*' or pi.ownerid not in (select user_id from all_users))\n"
        "order by ") + QString::fromLatin1(orders[int(order)]));
    for (const char *name : {"upor", "pipa", "allPipes"})
        dataSet.declareVariable(QString::fromLatin1(name), otString);
    // A star switches the condition off, while a typed text becomes a prefix: "AB" is sent as
    // "AB%" and finds names beginning with AB.
    dataSet.setVariable(QStringLiteral("upor"), user.isEmpty() ? QStringLiteral("*") : user + u'%');
    dataSet.setVariable(QStringLiteral("pipa"), pipe.isEmpty() ? QStringLiteral("*") : pipe + u'%');
    // Any value other than the star activates the last condition, which keeps only pipes whose
    // owner id is not found in all_users.
    dataSet.setVariable(QStringLiteral("allPipes"), onlyHanging ? QStringLiteral("N") : QStringLiteral("*"));
}

void removePipe(TOracleSession *session, const QString &pipe)
{
    TOracleQuery q(session);
    // REMOVE_PIPE is a function, so PL/SQL needs a target for its result even though ret is not
    // read afterwards. Messages still waiting in the pipe are lost with it.
    q.setSql(QStringLiteral("DECLARE BEGIN :ret :=DBMS_PIPE.REMOVE_PIPE(:pipa); END;"));
    q.declareVariable(QStringLiteral("ret"), otInteger);
    q.declareVariable(QStringLiteral("pipa"), otString);
    q.setVariable(QStringLiteral("pipa"), pipe);
    q.execute();
}

} // namespace servertools
