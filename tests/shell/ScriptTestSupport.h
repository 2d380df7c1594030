#pragma once
// What the script tests share: a logged-on session of TAVN, the settings of the main form,
// statements run as the administrator, and script fixtures copied into a test folder.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/TextFile.h"
#include "shell/MainSettings.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>

namespace scripttest {

// Runs SQL as the administrator; returns the first value of the first row ("" when none).
inline QString admin(const QString &sql)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(standin::adminConninfo().toUtf8().constData()),
                                                   &PQfinish);
    EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
    const auto st = PQresultStatus(r.get());
    EXPECT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << PQresultErrorMessage(r.get()) << sql.toStdString();
    if (st == PGRES_TUPLES_OK && PQntuples(r.get()) > 0)
        return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    return {};
}

inline void logOn(TOracleSession &session, const QString &user = QStringLiteral("TAVN"))
{
    session.setLogonUsername(user);
    session.setLogonPassword(user);
    session.setLogonDatabase(standin::demoAlias());
    session.logOn();
}

// The fixture folder's script files copied into the folder, "@DIR@" in them replaced by it.
inline void copyScripts(const TestFolder &folder)
{
    const QDir src(fixturePath(QStringLiteral("shell/scripts")));
    for (const QString &name : src.entryList(QDir::Files)) {
        QByteArray bytes = readBytes(src.filePath(name));
        bytes.replace("@DIR@", folder.path().toUtf8());
        folder.write(name, bytes);
    }
}

inline QStringList scriptLines(const QString &path)
{
    return win::splitLines(win::readTextFile(path).text);
}

// One row of TAVR_EXS: state, error text and statement.
struct Row {
    QString stat, err, cont;
};

inline QList<Row> storedRows(TOracleSession &session, const QString &script)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select script_stat, script_err, script_cont from tavr_util.tavr_exs "
                            "where script_name = :n order by script_counter"));
    q.declareVariable(QStringLiteral("n"), otString);
    q.setVariable(QStringLiteral("n"), script);
    q.execute();
    QList<Row> rows;
    for (; !q.eof(); q.next())
        rows.append({q.field(0), q.field(1), q.field(2)});
    return rows;
}

} // namespace scripttest
