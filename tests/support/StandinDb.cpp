#include "StandinDb.h"
#include "Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace standin {

namespace {

QString standinDir()
{
    return qEnvironmentVariable("TAVR_STANDIN_DIR");
}

QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("stand-in server: cannot read " + path.toStdString()
                                 + " (was scripts/standin start run?)");
    return QString::fromUtf8(f.readAll());
}

// The value of key= in a service file's first service.
QString serviceValue(const QString &text, const QString &key)
{
    const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(text).captured(1).trimmed();
}

QString quoteIdentifier(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

struct Connection {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn{nullptr, &PQfinish};
};

QString adminConninfoFor(const QString &dbname)
{
    const QString text = readFile(standinDir() + QStringLiteral("/admin_service.conf"));
    return QStringLiteral("host='%1' port=%2 user=%3 dbname='%4'")
        .arg(serviceValue(text, QStringLiteral("host")), serviceValue(text, QStringLiteral("port")),
             serviceValue(text, QStringLiteral("user")), dbname);
}

// Runs one administrative statement; retries while the template is busy being copied.
void adminExec(const QString &sql)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Connection c;
        c.conn.reset(PQconnectdb(adminConninfoFor(QStringLiteral("postgres")).toUtf8().constData()));
        if (PQstatus(c.conn.get()) != CONNECTION_OK)
            throw std::runtime_error(std::string("stand-in server: ") + PQerrorMessage(c.conn.get()));
        PGresult *res = PQexec(c.conn.get(), sql.toUtf8().constData());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const std::string error = PQresultErrorMessage(res);
        PQclear(res);
        if (ok)
            return;
        if (waited.elapsed() > kConditionWaitMs || error.find("being accessed by other users") == std::string::npos)
            throw std::runtime_error("stand-in server: " + error);
        QThread::msleep(100);
    }
}

} // namespace

bool available()
{
    return !standinDir().isEmpty() && !database().isEmpty();
}

QString database()
{
    return qEnvironmentVariable("TAVR_TEST_DB");
}

QString serviceFile()
{
    return standinDir() + u'/' + database() + QStringLiteral(".pg_service.conf");
}

QString demoAlias()
{
    return QStringLiteral("TAVRELO");
}

QString adminConninfo()
{
    return adminConninfoFor(database());
}

void prepare()
{
    const QString db = quoteIdentifier(database());
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavr_template").arg(db));

    QString services = readFile(standinDir() + QStringLiteral("/pg_service.conf"));
    services.replace(QRegularExpression(QStringLiteral("^dbname=.*$"), QRegularExpression::MultilineOption),
                     QStringLiteral("dbname=") + database());
    QFile out(serviceFile());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(services.toUtf8()) < 0)
        throw std::runtime_error("stand-in server: cannot write " + serviceFile().toStdString());
    out.close();
    qputenv("PGSERVICEFILE", serviceFile().toUtf8());
}

void release()
{
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(database())));
    QFile::remove(serviceFile());
}

} // namespace standin
