#pragma once
// The server a benchmark of the Oracle access layer runs on, from its command line
// [SERVICE [USER [PASSWORD]]]: the TAVRELO service and TAVN, whose password is its name, unless
// named otherwise.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QString>
#include <cstdio>

struct BenchServer {
    QString service;
    QString user;
    QString password;

    BenchServer(int argc, char **argv)
        : service(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("TAVRELO")),
          user(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("TAVN")),
          password(argc > 3 ? QString::fromLocal8Bit(argv[3]) : user)
    {
    }

    // Logs the session on; on failure tells why under the program's name and returns false.
    bool logOn(TOracleSession &session, const char *program) const
    {
        session.setLogonUsername(user);
        session.setLogonPassword(password);
        session.setLogonDatabase(service);
        try {
            session.logOn();
        } catch (const EOracleError &e) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.message()));
            return false;
        }
        return true;
    }
};

// Runs sql on the session; the ORA code of its error, 0 when none.
inline int runStatement(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        return e.errorCode();
    }
    return 0;
}
