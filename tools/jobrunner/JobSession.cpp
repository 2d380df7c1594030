/*
 * Drives one claimed job over a libpq connection, from the record of its start to the record of
 * its end. runJob connects as the administrator and records the start, then becomeUser and
 * runBlock send their statements through exec, and the first failure stops the chain and leaves
 * its text in the error string. The user has to be switched before the block is created and
 * called, and switched back before the end is recorded. While the block runs, noteCommit sets a
 * flag that runJob reads afterwards; the outcome, the start time and the backend's pid outlive the
 * connection, so a second one can finish the work.
 */
#include "JobSession.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/pg/DialectAdapter.h"
#include "platform/ora/pg/PgConnection.h"
#include "platform/ora/pg/PgErrors.h"

#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace jobrunner {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

void report(const ClaimedJob &job, const QString &text)
{
    // A numbered job shows as "job 42", one without a number as "OWNER.NAME".
    const QString who = job.job ? QStringLiteral("job %1").arg(*job.job) : job.owner + u'.' + job.name;
    std::fprintf(stderr, "jobrunner: %s: %s: %s\n", job.database.constData(), who.toUtf8().constData(),
                 text.trimmed().toUtf8().constData());
}

// Runs a statement with text parameters; false (and the server's text in error) on failure.
bool exec(PGconn *conn, const QByteArray &sql, const std::vector<QByteArray> &params, QString *error,
          QByteArray *firstValue = nullptr)
{
    // The pointers lead into the buffers of params, which outlive the call. A null QByteArray is
    // sent as SQL NULL, an empty one as an empty string. No parameter types are given, so the
    // server infers them from the casts in the statement.
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.isNull() ? nullptr : p.constData());
    Result res(PQexecParams(conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
               &PQclear);
    const ExecStatusType status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (error)
            *error = QString::fromUtf8(PQresultErrorMessage(res.get()));
        return false;
    }
    // No row gives a null array and an SQL NULL an empty one, so callers test isEmpty() for both.
    // On failure the target keeps its old value.
    if (firstValue)
        *firstValue = status == PGRES_TUPLES_OK && PQntuples(res.get()) > 0 ? QByteArray(PQgetvalue(res.get(), 0, 0))
                                                                            : QByteArray();
    return true;
}

// Notes a COMMIT of the job's PL/SQL that came after changed rows (the server's notice
// "tavr$end 1:1"); the server's other notices go to the log as they would without it.
void noteCommit(void *committed, const PGresult *notice)
{
    // The receiver replaces libpq's own for the connection, so whatever is not printed here is
    // lost: other "tavr$end " notices, such as "tavr$end 0:1", are dropped on purpose. The 9 is
    // the length of that prefix with its blank.
    if (qstrcmp(PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY), "tavr$end 1:1") == 0)
        *static_cast<bool *>(committed) = true;
    else if (qstrncmp(PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY), "tavr$end ", 9) != 0)
        std::fputs(PQresultErrorMessage(notice), stderr);
}

QByteArray identifier(PGconn *conn, const QString &name)
{
    const QByteArray raw = name.toUtf8();
    // SET SESSION AUTHORIZATION takes no parameters, so the name must be quoted into the text. The
    // result includes its double quotes and is libpq's memory; if quoting fails, the empty name
    // makes the statement a syntax error.
    char *quoted = PQescapeIdentifier(conn, raw.constData(), size_t(raw.size()));
    const QByteArray out(quoted ? quoted : "");
    PQfreemem(quoted);
    return out;
}

QByteArray jobNumber(const ClaimedJob &job)
{
    // Null rather than empty for a job without a number: it reaches the server as NULL, where an
    // empty string would fail the cast to integer.
    return job.job ? QByteArray::number(*job.job) : QByteArray();
}

// Becomes the job's user, as a logon of that user would be set up.
bool becomeUser(PGconn *conn, const ClaimedJob &job, QString *error)
{
    // SET SESSION AUTHORIZATION does not apply the settings stored for a role, so its search_path
    // is read here and set by hand. It stays empty when the role has none, and the session then
    // keeps the path it has. set_config is used because it accepts a parameter, and its false
    // makes the value last beyond the statement's transaction.
    QByteArray path;
    return exec(conn, "SELECT option_value FROM pg_options_to_table((SELECT rolconfig FROM pg_roles WHERE rolname = $1)) "
                      "WHERE option_name = 'search_path'",
                {job.runAs.toUtf8()}, error, &path)
           && exec(conn, "SET SESSION AUTHORIZATION " + identifier(conn, job.runAs), {}, error)
           && (path.isEmpty() || exec(conn, "SELECT set_config('search_path', $1, false)", {path}, error))
           && exec(conn, "SET DateStyle = 'ISO, DMY'", {}, error)
           && exec(conn, "SET IntervalStyle = 'postgres'", {}, error)
           && exec(conn, "SET orafce.nls_date_format = 'DD.MM.YYYY'", {}, error);
}

// The job's block through the dialect adapter, called outside a transaction.
bool runBlock(PGconn *conn, const ClaimedJob &job, QString *error)
{
    PGconn *catalogConn = conn;
    ora::pg::PgCatalog catalog(catalogConn);
    ora::pg::Translation tr;
    try {
        tr = ora::pg::DialectAdapter().translate(job.block, catalog);
    } catch (const EOracleError &e) {
        *error = e.message();
        return false;
    }
    // A block with binds is refused too, since the CALL below has no values to give them.
    if (tr.kind != ora::pg::StatementKind::Block || !tr.binds.isEmpty()) {
        *error = QStringLiteral("ORA-06550: the job's text is no PL/SQL block");
        return false;
    }
    // The body is dollar-quoted with a tag made for this text. The newline before the closing tag
    // keeps a trailing "--" comment in the block from swallowing it. In pg_temp the procedure
    // belongs to this session alone and goes away with it.
    const QString tag = ora::pg::DialectAdapter::dollarTag(tr.sql);
    const QString create = QStringLiteral("CREATE PROCEDURE pg_temp.tavr_job(INOUT ")
                           + ora::pg::DialectAdapter::blockTransactionParameter()
                           + u' ' + ora::pg::DialectAdapter::blockTransactionType()
                           + QStringLiteral(") LANGUAGE plpgsql AS ") + tag + tr.sql + u'\n' + tag;
    return exec(conn, create.toUtf8(), {}, error) && exec(conn, "CALL pg_temp.tavr_job(NULL::integer)", {}, error);
}

} // namespace

QByteArray databaseConninfo(const QByteArray &adminConninfo, const QByteArray &database, const char *applicationName)
{
    QByteArray quoted = database;
    // Backslashes are doubled first; the other way round, the ones added before quotes would be
    // doubled as well. A database it's becomes dbname='it\'s'.
    quoted.replace('\\', "\\\\").replace('\'', "\\'");
    return adminConninfo + " dbname='" + quoted + "' application_name='" + applicationName + "'";
}

void runJob(const QByteArray &adminConninfo, const ClaimedJob &job)
{
    const QByteArray conninfo = databaseConninfo(adminConninfo, job.database);
    PGconn *conn = PQconnectdb(conninfo.constData());
    QString error;
    QByteArray started;
    // The session that carries the run once it is recorded; 0 until then.
    QByteArray session = "0";
    bool ok = PQstatus(conn) == CONNECTION_OK && exec(conn, "SELECT clock_timestamp()::text", {}, &error, &started)
              && exec(conn, "CALL oracompat.job_started($1::integer, $2, $3, pg_backend_pid())",
                      {jobNumber(job), job.owner.toUtf8(), job.name.toUtf8()}, &error);
    if (ok)
        session = QByteArray::number(PQbackendPID(conn));
    // The job runs in one transaction of the server: what a COMMIT in it kept goes with its error.
    bool committed = false;
    PQsetNoticeReceiver(conn, &noteCommit, &committed);
    ok = ok && becomeUser(conn, job, &error) && runBlock(conn, job, &error);
    // A connection that never opened ran no statement, so only libpq can tell the reason.
    if (PQstatus(conn) != CONNECTION_OK && error.isEmpty())
        error = QString::fromUtf8(PQerrorMessage(conn));
    if (!ok && committed)
        error = error.trimmed() + u'\n' + ora::pg::standardMessage(3001);
    if (!ok)
        report(job, error);
    // A session that a forced stop ended cannot record the end: a new one does.
    if (PQstatus(conn) != CONNECTION_OK || !exec(conn, "RESET SESSION AUTHORIZATION", {}, nullptr)) {
        // The RESET doubles as a probe, since a dropped connection can still look good until it is
        // used. It restores the administrator but not the search path, so the calls below name
        // their schema.
        PQfinish(conn);
        conn = PQconnectdb(conninfo.constData());
    }
    // Without a start time from the server, "now" is resolved by the server when it reads the
    // parameter.
    if (started.isEmpty())
        started = "now";
    QString finishError;
    if (!exec(conn, "CALL oracompat.job_finished($1::integer, $2, $3, $4::integer, $5::boolean, $6::timestamptz)",
              {jobNumber(job), job.owner.toUtf8(), job.name.toUtf8(), session, ok ? "true" : "false", started},
              &finishError))
        report(job, finishError);
    // The waiting session is answered after the end is recorded, and also when that recording
    // failed, so it is not left waiting for that reason.
    if (!job.reply.isEmpty() && !exec(conn, "SELECT oracompat.answer_run_request($1, $2::boolean)",
                                      {job.reply, ok ? "true" : "false"}, &finishError))
        report(job, finishError);
    PQfinish(conn);
}

} // namespace jobrunner
