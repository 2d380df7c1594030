#pragma once
// A small libpq client for the stand-in server tests: logs on as an Oracle user (or as
// the administrator) to this test binary's database and runs statements, returning the
// rows as text.
#include "support/StandinDb.h"

#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin_test {

using Row = std::vector<std::optional<std::string>>;

struct Result {
    bool ok = false;
    std::string error;
    std::vector<std::string> columns;
    std::vector<Row> rows;

    // The value of a column of a row, "<null>" for NULL.
    std::string at(std::size_t row, std::size_t column) const
    {
        if (row >= rows.size() || column >= rows[row].size())
            return "<missing>";
        return rows[row][column].value_or("<null>");
    }
};

class PgClient
{
public:
    // Logs on through the demo alias as user/password.
    static PgClient logon(const std::string &user, const std::string &password)
    {
        const QString info = QStringLiteral("service=%1 user=%2 password=%3")
                                 .arg(standin::demoAlias(), QString::fromStdString(user), QString::fromStdString(password));
        return PgClient(PQconnectdb(info.toUtf8().constData()));
    }

    // Logs on as the administrator to this binary's database.
    static PgClient admin() { return PgClient(PQconnectdb(standin::adminConninfo().toUtf8().constData())); }

    bool connected() const { return PQstatus(m_conn.get()) == CONNECTION_OK; }
    std::string connectError() const { return PQerrorMessage(m_conn.get()); }

    // Runs one statement with optional text parameters ($1, $2, ...).
    Result run(const std::string &sql, const std::vector<std::optional<std::string>> &params = {}) const
    {
        std::vector<const char *> values;
        for (const auto &p : params)
            values.push_back(p ? p->c_str() : nullptr);
        std::unique_ptr<PGresult, decltype(&PQclear)> res(
            PQexecParams(m_conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                         nullptr, 0),
            &PQclear);
        Result r;
        const ExecStatusType status = PQresultStatus(res.get());
        r.ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (!r.ok) {
            const char *primary = PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY);
            r.error = primary ? primary : PQerrorMessage(m_conn.get());
            return r;
        }
        for (int c = 0; c < PQnfields(res.get()); ++c)
            r.columns.emplace_back(PQfname(res.get(), c));
        for (int i = 0; i < PQntuples(res.get()); ++i) {
            Row row;
            for (int c = 0; c < PQnfields(res.get()); ++c)
                row.push_back(PQgetisnull(res.get(), i, c) ? std::nullopt
                                                           : std::optional<std::string>(PQgetvalue(res.get(), i, c)));
            r.rows.push_back(std::move(row));
        }
        return r;
    }

    // The single value of a one-row, one-column query; "<error: ...>" when it fails.
    std::string value(const std::string &sql, const std::vector<std::optional<std::string>> &params = {}) const
    {
        const Result r = run(sql, params);
        // Appended in order: a text put before a temporary string trips GCC 12's -Wrestrict.
        std::string text = "<";
        if (!r.ok)
            return text.append("error: ").append(r.error).append(">");
        if (r.rows.size() != 1 || r.columns.size() != 1)
            return text.append(std::to_string(r.rows.size())).append(" rows>");
        return r.at(0, 0);
    }

    PGconn *get() const { return m_conn.get(); }

private:
    explicit PgClient(PGconn *conn) : m_conn(conn, &PQfinish) {}
    std::unique_ptr<PGconn, decltype(&PQfinish)> m_conn;
};

} // namespace standin_test
