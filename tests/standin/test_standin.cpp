// The stand-in server as the programs meet it: Oracle users log on with their passwords
// through the net service aliases, and Oracle's dual and functions resolve.
#include "support/StandinDb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <string>

namespace {

using Conn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Conn logon(const QString &user, const QString &password)
{
    const QString info = QStringLiteral("service=%1 user=%2 password=%3").arg(standin::demoAlias(), user, password);
    return Conn(PQconnectdb(info.toUtf8().constData()), &PQfinish);
}

std::string scalar(PGconn *conn, const char *sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(conn, sql), &PQclear);
    EXPECT_EQ(PQresultStatus(res.get()), PGRES_TUPLES_OK) << PQresultErrorMessage(res.get());
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) != 1)
        return "<error>";
    return PQgetvalue(res.get(), 0, 0);
}

} // namespace

TEST(Standin, ServiceFileLeadsToThisBinarysDatabase)
{
    ASSERT_TRUE(standin::available());
    Conn conn = logon("TAVN", "TAVN");
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    EXPECT_EQ(scalar(conn.get(), "select current_database()"), standin::database().toStdString());
}

TEST(Standin, OracleUsersLogOnAndSeeThemselves)
{
    for (const char *user : {"TAVN", "FAKTUR", "TAVR_UTIL"}) {
        Conn conn = logon(user, user);
        ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
        EXPECT_EQ(scalar(conn.get(), "select user from dual"), user);
        EXPECT_EQ(scalar(conn.get(), "select current_schema()"), QString(user).toLower().toStdString());
    }
}

TEST(Standin, WrongPasswordIsRefused)
{
    Conn conn = logon("TAVN", "tavn");
    EXPECT_NE(PQstatus(conn.get()), CONNECTION_OK);
    EXPECT_NE(std::string(PQerrorMessage(conn.get())).find("password authentication failed"), std::string::npos);
}

TEST(Standin, OracleFunctionsResolveThroughTheSearchPath)
{
    Conn conn = logon("TAVN", "TAVN");
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    EXPECT_EQ(scalar(conn.get(), "select to_char(add_months(to_date('31.01.2020','DD.MM.YYYY'), 1), 'DD.MM.YYYY')"),
              "29.02.2020");
    EXPECT_EQ(scalar(conn.get(), "select nvl(null::text, 'x') || decode(1, 1, 'a', 'b')"), "xa");
    EXPECT_EQ(scalar(conn.get(), "select dummy from dual"), "X");
}

TEST(Standin, UsersOwnTheirSchemasOnly)
{
    Conn conn = logon("FAKTUR", "FAKTUR");
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK);
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(conn.get(), "create table tavn.intruder(x int)"), &PQclear);
    EXPECT_EQ(PQresultStatus(res.get()), PGRES_FATAL_ERROR);
}
