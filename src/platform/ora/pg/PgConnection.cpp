#include "platform/ora/pg/PgConnection.h"

#include "platform/ora/pg/PgCursor.h"
#include "platform/ora/pg/PgErrors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>

namespace ora::pg {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result wrap(PGresult *res)
{
    return Result(res, &PQclear);
}

bool succeeded(const PGresult *res)
{
    const ExecStatusType s = PQresultStatus(res);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// The SQL type of a variable inside a block procedure.
QString blockTypeOf(TOracleType t)
{
    switch (t) {
    case otInteger: return QStringLiteral("bigint");
    case otFloat: return QStringLiteral("numeric");
    case otDate: return QStringLiteral("oracle.date");
    case otBLOB: return QStringLiteral("bytea");
    case otCursor: return QStringLiteral("refcursor");
    case otString:
    case otLong:
    case otCLOB: break;
    }
    return QStringLiteral("text");
}

FieldKind kindOf(TOracleType t)
{
    switch (t) {
    case otInteger: return FieldKind::Number;
    case otFloat: return FieldKind::Number;
    case otDate: return FieldKind::Date;
    case otBLOB: return FieldKind::Binary;
    case otCursor: return FieldKind::Other;
    case otLong:
    case otCLOB: return FieldKind::Memo;
    case otString: break;
    }
    return FieldKind::String;
}

QString firstWord(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z]+)"));
    return re.match(sql).captured(1).toUpper();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Catalogue

void PgCatalog::load()
{
    if (loaded_ || !conn_)
        return;
    loaded_ = true;
    Result res = wrap(PQexec(conn_,
                             "select 's', nspname from pg_namespace "
                             "union all select 'p', n.nspname || '.' || split_part(p.proname, '$', 1) "
                             "from pg_proc p join pg_namespace n on n.oid = p.pronamespace where p.proname like '%$%' "
                             "and p.proname not like '%$$%' "
                             "union all select 'x', unnest(current_schemas(false))"));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        return;
    for (int r = 0; r < PQntuples(res.get()); ++r) {
        const char kind = *PQgetvalue(res.get(), r, 0);
        const QString v = QString::fromUtf8(PQgetvalue(res.get(), r, 1));
        if (kind == 's')
            schemas_.insert(v);
        else if (kind == 'p')
            packages_.insert(v);
        else
            searchPath_ << v;
    }
}

bool PgCatalog::isSchema(const QString &schema)
{
    load();
    return schemas_.contains(schema);
}

bool PgCatalog::isPackage(const QString &schema, const QString &package)
{
    load();
    if (!schema.isEmpty())
        return packages_.contains(schema + u'.' + package);
    for (const QString &s : std::as_const(searchPath_))
        if (packages_.contains(s + u'.' + package))
            return true;
    return false;
}

char PgCatalog::routineKind(const QString &schema, const QString &name)
{
    const QString key = schema + u'.' + name;
    auto it = routines_.constFind(key);
    if (it != routines_.constEnd())
        return *it;
    char kind = 0;
    if (conn_) {
        const QByteArray n = name.toUtf8(), s = schema.toUtf8();
        const char *values[2] = {n.constData(), s.constData()};
        Result res = wrap(PQexecParams(
            conn_,
            "select p.prokind from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
            "where p.proname = $1 and (n.nspname = $2 or ($2 = '' and n.nspname = any(current_schemas(true)))) "
            "order by array_position(current_schemas(true), n.nspname) limit 1",
            2, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1)
            kind = *PQgetvalue(res.get(), 0, 0);
    }
    routines_.insert(key, kind);
    return kind;
}

QString PgCatalog::lookup(const QString &sql, const QStringList &args)
{
    if (!conn_)
        return QString();
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    for (const QString &a : args)
        data.push_back(a.toUtf8());
    for (const QByteArray &d : data)
        values.push_back(d.constData());
    Result res = wrap(PQexecParams(conn_, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) < 1 || PQgetisnull(res.get(), 0, 0))
        return QString();
    return QString::fromUtf8(PQgetvalue(res.get(), 0, 0));
}

std::vector<Catalog::Overload> PgCatalog::routineOverloads(const QString &schema, const QString &name)
{
    const QString key = schema + u'.' + name;
    auto it = overloads_.constFind(key);
    if (it == overloads_.constEnd())
        it = overloads_.insert(key, Catalog::routineOverloads(schema, name));
    return *it;
}

void PgCatalog::invalidate()
{
    loaded_ = false;
    schemas_.clear();
    packages_.clear();
    searchPath_.clear();
    routines_.clear();
    overloads_.clear();
}

// ---------------------------------------------------------------------------------------------
// Parameters

void PgConnection::Params::add(const Variable *var)
{
    QByteArray bytes;
    bool isNull = !var || var->value.isNull() || !var->value.isValid();
    unsigned type = 0;
    int format = 0;
    const TOracleType t = var ? var->type : otString;
    if (!isNull) {
        switch (t) {
        case otString:
        case otLong:
        case otCLOB:
            bytes = var->value.toString().toUtf8();
            isNull = bytes.isEmpty(); // Oracle knows no empty string
            type = 25;
            break;
        case otInteger:
            bytes = QByteArray::number(var->value.toLongLong());
            type = 20;
            break;
        case otFloat:
            bytes = QByteArray::number(var->value.toDouble(), 'g', 17);
            type = 1700;
            break;
        case otDate:
            if (var->value.typeId() == QMetaType::QDateTime || var->value.typeId() == QMetaType::QDate)
                bytes = var->value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
            else
                bytes = var->value.toString().toUtf8();
            isNull = bytes.isEmpty();
            type = dateType;
            break;
        case otBLOB:
            bytes = var->value.toByteArray();
            type = 17;
            format = 1;
            break;
        case otCursor:
            isNull = true;
            type = 1790;
            break;
        }
    }
    data.push_back(bytes);
    values.push_back(nullptr);
    lengths.push_back(int(bytes.size()));
    formats.push_back(format);
    types.push_back(t == otString || t == otLong || t == otCLOB ? 0u : type);
    if (!isNull)
        values.back() = data.back().constData();
}

// ---------------------------------------------------------------------------------------------
// Connection

PgConnection::PgConnection() : catalog_(conn_)
{
}

PgConnection::~PgConnection()
{
    logoff();
}

void PgConnection::logon(const QString &user, const QString &password, const QString &database, TConnectAs mode)
{
    logoff();
    const QByteArray u = user.toUtf8(), p = password.toUtf8(), d = database.toUtf8();
    std::vector<const char *> keys, values;
    if (!d.isEmpty()) {
        keys.push_back("service");
        values.push_back(d.constData());
    }
    keys.push_back("user");
    values.push_back(u.constData());
    if (!p.isEmpty()) {
        keys.push_back("password");
        values.push_back(p.constData());
    }
    keys.push_back("application_name");
    values.push_back("tavrelo");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        const int code = logonErrorCode(msg);
        throw EOracleError(code, standardMessage(code));
    }
    PQsetNoticeReceiver(conn, &PgConnection::receiveNotice, this);
    if (mode == TConnectAs::Normal && user.compare(QStringLiteral("SYS"), Qt::CaseInsensitive) == 0) {
        PQfinish(conn);
        throw EOracleError(28009, standardMessage(28009));
    }
    if (mode == TConnectAs::SysDBA) {
        // SYSDBA is granted to the superuser roles configured for it.
        Result res = wrap(PQexec(conn, "select r.rolsuper and exists (select 1 from oracompat.sysdba_roles s "
                                       "where s.role_name = current_user) from pg_roles r where r.rolname = current_user"));
        const bool allowed = PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1
                             && *PQgetvalue(res.get(), 0, 0) == 't';
        if (!allowed) {
            PQfinish(conn);
            throw EOracleError(1031, standardMessage(1031));
        }
        // The administrator sees the dictionary as the Oracle users do.
        Result path = wrap(PQexec(conn, "set search_path = oracompat, oracle, pg_catalog, public"));
    }
    Result setup = wrap(PQexec(conn, "set DateStyle = 'ISO, DMY'; set IntervalStyle = 'postgres'; "
                                     "set orafce.nls_date_format = 'DD.MM.YYYY'"));
    types_ = TypeMap();
    Result typesRes = wrap(PQexec(conn, "select oid, oid = to_regtype('oracle.date') from pg_type "
                                        "where typname in ('varchar2', 'nvarchar2') or oid = to_regtype('oracle.date')"));
    if (PQresultStatus(typesRes.get()) == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(typesRes.get()); ++r) {
            const unsigned oid = QByteArray(PQgetvalue(typesRes.get(), r, 0)).toUInt();
            if (*PQgetvalue(typesRes.get(), r, 1) == 't')
                types_.oracleDate = oid;
            else
                types_.extraStringTypes.insert(oid);
        }
    types_.systemRelations.clear();
    Result relRes = wrap(PQexec(conn, "select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                      "where c.relkind in ('r', 'p', 'v', 'm', 'f') and (n.nspname in ('pg_catalog', "
                                      "'information_schema', 'oracompat', 'oracle', 'sys', 'utl_file') "
                                      "or n.nspname like 'dbms\\_%' or n.nspname like 'plv%')"));
    if (PQresultStatus(relRes.get()) == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(relRes.get()); ++r)
            types_.systemRelations.insert(QByteArray(PQgetvalue(relRes.get(), r, 0)).toUInt());
    {
        std::lock_guard<std::mutex> guard(cancelLock_);
        conn_ = conn;
        cancel_ = PQgetCancel(conn);
    }
    dates_ = DateFormatter(QStringLiteral("DD.MM.YYYY"));
    written_ = false;
    blocks_.clear();
    pendingBlocks_.clear();
    catalog_.invalidate();
    translations_.clear();
    prepared_.clear();
}

void PgConnection::logoff()
{
    collectReadAhead();
    std::lock_guard<std::mutex> guard(cancelLock_);
    if (cancel_)
        PQfreeCancel(cancel_);
    cancel_ = nullptr;
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    written_ = false;
    blocks_.clear();
    pendingBlocks_.clear();
    catalog_.invalidate();
    translations_.clear();
    prepared_.clear();
}

bool PgConnection::isConnected() const
{
    // While a page is read ahead the connection belongs to that thread, and it was fine.
    return conn_ && (readingAhead_ || PQstatus(conn_) == CONNECTION_OK);
}

void PgConnection::collectReadAhead()
{
    if (readingAhead_)
        readingAhead_->collectReadAhead();
}

void PgConnection::requireConnection()
{
    collectReadAhead();
    if (!conn_)
        throw EOracleError(3114, standardMessage(3114));
}

PGresult *PgConnection::exec(const char *sql)
{
    collectReadAhead();
    return PQexec(conn_, sql);
}

void PgConnection::execOrThrow(const char *sql)
{
    PGresult *res = exec(sql);
    if (!succeeded(res)) {
        const OracleText t = oracleText(res);
        PQclear(res);
        throw EOracleError(t.code, t.text);
    }
    PQclear(res);
}

namespace {

// A statement run once more after an INVALID unit it called was compiled again.
struct Retry {
    int &count;
    explicit Retry(int &c) : count(c) { ++count; }
    ~Retry() { --count; }
    Retry(const Retry &) = delete;
    Retry &operator=(const Retry &) = delete;
};

} // namespace

PGresult *PgConnection::runStatement(const QByteArray &sql, const Params &params, bool needsTransaction,
                                     const Translation *tr, const QString &source, int headerLength)
{
    collectReadAhead();
    const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    const int n = int(params.values.size());
    transactionEnds_.clear();
    startedTransaction_ = false;
    definitionRan_ = false;
    // Statements with binds run again and again (a refresh's lookup and insert per row): the
    // server parses and plans them once.
    const QByteArray prepared = n > 0 && !unprepared_ ? preparedName(sql, params) : QByteArray();
    unprepared_ = false;
    if (idle && !needsTransaction) {
        // Without parameters the simple protocol takes one step less; it would run several
        // statements, so only a text without ";" goes that way.
        PGresult *res = n == 0 && (!sql.contains(';') || (tr && tr->multipleStatements))
                            ? PQexec(conn_, sql.constData())
                        : !prepared.isEmpty()
                            ? PQexecPrepared(conn_, prepared.constData(), n, params.values.data(), params.lengths.data(),
                                             params.formats.data(), 0)
                            : PQexecParams(conn_, sql.constData(), n, params.types.data(), params.values.data(),
                                           params.lengths.data(), params.formats.data(), 0);
        if (!succeeded(res)) {
            if (!prepared.isEmpty() && forgetStalePrepared(res, sql, params)) {
                PQclear(res);
                unprepared_ = true;
                return runStatement(sql, params, needsTransaction, tr, source, headerLength);
            }
            if (recompiledForCall(res)) {
                PQclear(res);
                const Retry retry(recompiles_);
                return runStatement(sql, params, needsTransaction, tr, source, headerLength);
            }
            if (PGresult *again = retryWithTextParameter(res, sql, params, needsTransaction, tr, source, headerLength))
                return again;
            raise(res, tr, source, headerLength);
        }
        return res;
    }
    // One round trip: open the transaction or a savepoint, the statement, whether the
    // transaction has written anything and how PL/SQL in it ended it (a statement prepared
    // once; a refused ending fails the statement), and release.
    const QByteArray writtenCheck = "select pg_current_xact_id_if_assigned() is not null, "
                                    "current_setting('tavr.definition', true) is not distinct from 'on', "
                                    "case when current_setting('tavr.transaction_end', true) <> '' "
                                    "then oracompat.transaction_end_check() end";
    const QByteArray writtenCheckName = preparedName(writtenCheck, Params());
    PQenterPipelineMode(conn_);
    const char *open = idle ? "BEGIN" : "SAVEPOINT tavr$s";
    PQsendQueryParams(conn_, open, 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (prepared.isEmpty())
        PQsendQueryParams(conn_, sql.constData(), n, params.types.data(), params.values.data(), params.lengths.data(),
                          params.formats.data(), 0);
    else
        PQsendQueryPrepared(conn_, prepared.constData(), n, params.values.data(), params.lengths.data(),
                            params.formats.data(), 0);
    // With it, whether a data definition ran, which Oracle commits (DBMS_SQL.PARSE notes one).
    if (writtenCheckName.isEmpty())
        PQsendQueryParams(conn_, writtenCheck.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    else
        PQsendQueryPrepared(conn_, writtenCheckName.constData(), 0, nullptr, nullptr, nullptr, 0);
    if (!idle)
        PQsendQueryParams(conn_, "RELEASE SAVEPOINT tavr$s", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(conn_);
    const int queries = idle ? 3 : 4;
    std::vector<PGresult *> got(size_t(queries), nullptr);
    for (int q = 0; q < queries; ++q) {
        while (PGresult *r = PQgetResult(conn_)) {
            if (!got[size_t(q)])
                got[size_t(q)] = r;
            else
                PQclear(r);
        }
    }
    if (PGresult *sync = PQgetResult(conn_))
        PQclear(sync);
    PQexitPipelineMode(conn_);

    // When opening the transaction or savepoint failed, the statement was skipped: its error
    // is that failure; when the check failed after the statement, its error is the statement's.
    const bool opened = got[0] && succeeded(got[0]);
    const bool ran = opened && got[1] && succeeded(got[1]);
    const size_t failedAt = !opened ? 0 : ran && got[2] && !succeeded(got[2]) ? 2 : 1;
    PGresult *res = got[failedAt];
    got[failedAt] = nullptr;
    const PGresult *check = got[2];
    const bool ok = res && succeeded(res);
    const bool checked = ok && check && PQresultStatus(check) == PGRES_TUPLES_OK;
    const bool wrote = checked && *PQgetvalue(check, 0, 0) == 't';
    definitionRan_ = checked && *PQgetvalue(check, 0, 1) == 't';
    // the ending and how many endings the transaction marked
    const QList<QByteArray> ending = checked ? QByteArray(PQgetvalue(check, 0, 2)).split(':') : QList<QByteArray>();
    transactionEnd_ = ending.size() == 2 ? ending[0].toInt() : 0;
    const qsizetype endingsMarked = ending.size() == 2 ? ending[1].toLongLong() : 0;
    for (PGresult *r : got)
        if (r)
            PQclear(r);
    if (!ok) {
        if (!res)
            throw EOracleError(3113, standardMessage(3113));
        if (idle) {
            PQclear(exec("ROLLBACK"));
            written_ = false;
            afterTransactionEnd(false);
        } else {
            PQclear(exec("ROLLBACK TO SAVEPOINT tavr$s; RELEASE SAVEPOINT tavr$s"));
            endTransactionEndedInside();
        }
        if (!prepared.isEmpty() && forgetStalePrepared(res, sql, params)) {
            PQclear(res);
            unprepared_ = true;
            return runStatement(sql, params, needsTransaction, tr, source, headerLength);
        }
        if (recompiledForCall(res)) {
            PQclear(res);
            const Retry retry(recompiles_);
            return runStatement(sql, params, needsTransaction, tr, source, headerLength);
        }
        if (PGresult *again = retryWithTextParameter(res, sql, params, needsTransaction, tr, source, headerLength))
            return again;
        raise(res, tr, source, headerLength);
    }
    written_ = wrote || (written_ && !idle);
    startedTransaction_ = idle;
    if (qsizetype(transactionEnds_.size()) > endingsMarked) {
        // An ending that an error the PL/SQL handled undid: Oracle's ending stands.
        PQclear(res);
        rollback();
        throw EOracleError(3001, standardMessage(3001));
    }
    return res;
}

namespace {

QByteArray preparedKey(const QByteArray &sql, const std::vector<unsigned> &types)
{
    return sql + '\0' + QByteArray(reinterpret_cast<const char *>(types.data()), qsizetype(types.size() * sizeof(unsigned)));
}

} // namespace

QByteArray PgConnection::preparedName(const QByteArray &sql, const PgConnection::Params &params)
{
    const QByteArray key = preparedKey(sql, params.types);
    const auto found = prepared_.constFind(key);
    if (found != prepared_.constEnd())
        return *found;
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return QByteArray();
    if (prepared_.size() >= 256)
        forgetPrepared();
    const QByteArray name = "tavr$p" + QByteArray::number(++preparedCounter_);
    PGresult *res = PQprepare(conn_, name.constData(), sql.constData(), int(params.types.size()), params.types.data());
    const bool ok = succeeded(res);
    PQclear(res);
    // A statement the server will not prepare is remembered as such (an empty name).
    prepared_.insert(key, ok ? name : QByteArray());
    return prepared_.value(key);
}

bool PgConnection::forgetStalePrepared(const PGresult *res, const QByteArray &sql, const PgConnection::Params &params)
{
    const QByteArray state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const bool stale = state == "26000" // the server has no such prepared statement
                       || (state == "0A000" && QByteArray(PQresultErrorMessage(res)).contains("cached plan"));
    if (!stale)
        return false;
    const QByteArray name = prepared_.take(preparedKey(sql, params.types));
    if (!name.isEmpty() && PQtransactionStatus(conn_) == PQTRANS_IDLE)
        PQclear(exec(("DEALLOCATE " + name).constData()));
    return true;
}

void PgConnection::forgetPrepared()
{
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
        PQclear(exec("DEALLOCATE ALL"));
    prepared_.clear();
}

PGresult *PgConnection::retryWithTextParameter(PGresult *failed, const QByteArray &sql, const Params &params,
                                               bool needsTransaction, const Translation *tr, const QString &source,
                                               int headerLength)
{
    // A string bind whose type the statement does not show (":v is null", "select :v") is
    // Oracle's VARCHAR2: the server is told it is text.
    static const QRegularExpression undetermined(QStringLiteral("^could not determine data type of parameter \\$(\\d+)"));
    const auto m = undetermined.match(QString::fromUtf8(PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY)));
    const size_t n = m.hasMatch() ? size_t(m.captured(1).toUInt()) : 0;
    if (n == 0 || n > params.types.size() || params.types[n - 1] != 0)
        return nullptr;
    PQclear(failed);
    Params typed = params;
    typed.types[n - 1] = 25; // text
    return runStatement(sql, typed, needsTransaction, tr, source, headerLength);
}

namespace {

// PLS-00201 for the name a block's line writes that begins with the schema the server did not
// find, and the column where it begins; empty when the line does not show it.
QString undeclaredName(const PGresult *res, const QString &line, int &column)
{
    static const QRegularExpression schema(QStringLiteral("^schema \"([^\"]+)\""));
    const QString prefix = schema.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY))).captured(1);
    if (prefix.isEmpty())
        return QString();
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(prefix)),
                                  QRegularExpression::CaseInsensitiveOption);
    const auto at = word.match(line);
    if (!at.hasMatch())
        return QString();
    column = int(at.capturedStart()) + 1;
    return QStringLiteral("PLS-00201: identifier '%1' must be declared")
        .arg(dottedNameAt(line, int(at.capturedStart())).join(u'.'));
}

} // namespace

QString PgConnection::wrongArguments(const QString &routine)
{
    const QString plain = QString(routine).remove(u'"');
    const qsizetype dot = plain.lastIndexOf(u'.');
    const QString name = plain.mid(dot + 1);
    const QByteArray schema = (dot < 0 ? QString() : plain.left(dot)).toUtf8(), proname = name.toUtf8();
    const char *values[2] = {schema.constData(), proname.constData()};
    PGresult *res = PQexecParams(conn_,
                                 "select 1 from pg_proc p join pg_namespace n on n.oid = p.pronamespace where p.proname = $2 "
                                 "and (n.nspname = $1 or ($1 = '' and n.nspname = any(current_schemas(true)))) limit 1",
                                 2, nullptr, values, nullptr, nullptr, 0);
    const bool exists = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0;
    PQclear(res);
    if (!exists)
        return QString();
    // a member of a package is the server's package$member
    const qsizetype member = name.indexOf(u'$');
    return QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'")
        .arg((member < 0 ? name : name.mid(member + 1).section(u'$', 0, 0)).toUpper());
}

void PgConnection::clearDiscardedPackageState(const PGresult *res)
{
    static const QRegularExpression invalidated(
        QStringLiteral("ORA-04061: existing state of package body \"([^\"]+)\\.([^\"]+)\""));
    const QRegularExpressionMatch m = invalidated.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)));
    if (!m.hasMatch())
        return;
    const QByteArray schema = m.captured(1).toLower().toUtf8(), package = m.captured(2).toLower().toUtf8();
    const char *values[2] = {schema.constData(), package.constData()};
    PQclear(PQexecParams(conn_, "CALL oracompat.clear_package_state($1, $2)", 2, nullptr, values, nullptr, nullptr, 0));
}

void PgConnection::raise(const PGresult *res, const Translation *tr, const QString &source, int headerLength)
{
    clearDiscardedPackageState(res);
    const bool block = tr && tr->kind == StatementKind::Block;
    const bool blockCompileFailed = block && headerLength > 0;
    const char *posText = PQresultErrorField(res, PG_DIAG_STATEMENT_POSITION);
    int line = 0, column = 0;
    int src = -1;
    QStringList nameAtError;
    if (posText && (!block || blockCompileFailed)) {
        const int outOffset = QByteArray(posText).toInt() - 1 - headerLength;
        src = tr ? tr->map.sourceOffset(outOffset) : outOffset;
        lineAndColumn(source, src, line, column);
        nameAtError = dottedNameAt(source, src);
    }
    OracleText t = blockCompileFailed ? OracleText{6550, QString()}
                                      : oracleText(res, firstWord(source) == u"DROP", nameAtError);
    if (blockCompileFailed) {
        if (line == 0)
            line = column = 1;
        t.text = EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(column).arg(compileErrorText(res, source, src)));
    } else if (block) {
        // A runtime error: the context names the line of the procedure, which is the line of the block.
        const QString context = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_CONTEXT));
        static const QRegularExpression re(QStringLiteral("tavr_blk_\\d+\\([^\\n]*\\) line (\\d+)"));
        const auto m = re.match(context);
        if (m.hasMatch()) {
            const int bodyLine = m.captured(1).toInt();
            int offset = 0;
            for (int l = 1; l < bodyLine && offset >= 0; ++l) {
                offset = int(tr->sql.indexOf(u'\n', offset));
                if (offset >= 0)
                    ++offset;
            }
            lineAndColumn(source, tr->map.sourceOffset(qMax(0, offset)), line, column);
            column = 0;
            const QString state = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
            // (not those of dynamic SQL, which Oracle meets when the statement runs)
            const bool dynamic = context.contains(QLatin1StringView(" at EXECUTE"));
            if (!dynamic && (state == u"42883" || state == u"42P01" || state == u"42703" || state == u"3F000")) {
                // Oracle finds unknown names when it compiles the block; an SQL statement's
                // error is PL/SQL's.
                QString inner = t.text.startsWith(QStringLiteral("PLS-")) ? t.text : QStringLiteral("PL/SQL: ") + t.text;
                if (state == u"42883") {
                    static const QRegularExpression name(QStringLiteral("^(?:procedure|function) ([^(]+)\\("));
                    const auto n = name.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)));
                    if (n.hasMatch()) {
                        inner = wrongArguments(n.captured(1));
                        if (inner.isEmpty())
                            inner = QStringLiteral("PLS-00201: identifier '%1' must be declared")
                                        .arg(n.captured(1).toUpper().replace(u'$', u'.'));
                    }
                }
                // The statement of that line begins at its first non-blank character.
                const QStringList lines = source.split(u'\n');
                column = 1;
                if (line >= 1 && line <= lines.size())
                    while (column <= lines[line - 1].size() && lines[line - 1][column - 1].isSpace())
                        ++column;
                if (state == u"3F000" && line >= 1 && line <= lines.size()) {
                    const QString undeclared = undeclaredName(res, lines[line - 1], column);
                    if (!undeclared.isEmpty())
                        inner = undeclared;
                }
                t.text = EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(column).arg(inner));
                t.code = 6550;
            } else {
                t.text += QStringLiteral("\nORA-06512: at line %1").arg(line);
            }
        }
    }
    if (t.text.startsWith(QStringLiteral("PLS-")))
        t.text = EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(qMax(line, 1)).arg(qMax(column, 1)).arg(t.text));
    // A COMMIT in PL/SQL kept rows that the error has rolled back with the transaction.
    if (committedBeforeError() && t.code != 3001)
        t.text += u'\n' + standardMessage(3001);
    transactionEnds_.clear();
    const QString text = t.text;
    const int code = t.code;
    PQclear(const_cast<PGresult *>(res));
    throw EOracleError(code, text, line, column);
}

Variable *PgConnection::findVariable(QList<Variable> &vars, const QString &name)
{
    for (Variable &v : vars)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

PgConnection::Params PgConnection::bindParams(const Translation &tr, QList<Variable> &vars)
{
    Params params;
    params.dateType = types_.oracleDate;
    for (const QString &name : tr.binds) {
        const Variable *v = findVariable(vars, name);
        if (!v)
            throw EOracleError(1008, standardMessage(1008));
        params.add(v);
    }
    return params;
}

std::shared_ptr<const Translation> PgConnection::translation(const QString &sql)
{
    requireConnection();
    // Statements run again and again are translated once (until the next DDL).
    auto cached = translations_.constFind(sql);
    if (cached == translations_.constEnd()) {
        if (translations_.size() >= 256)
            translations_.clear();
        cached = translations_.insert(sql, std::make_shared<const Translation>(adapter_.translate(sql, catalog_)));
    }
    const std::shared_ptr<const Translation> held = *cached;
    return *cached;
}

bool PgConnection::togetherStatements(QList<TogetherStatement> &statements, bool prepare, std::vector<Sent> &out)
{
    for (TogetherStatement &s : statements) {
        std::shared_ptr<const Translation> tr;
        try {
            tr = translation(s.sql);
        } catch (const EOracleError &) {
            return false; // the usual way tells why
        }
        if (tr->kind != StatementKind::Dml || !tr->returningInto.isEmpty() || tr->multipleStatements
            || firstWord(s.sql) == u"LOCK")
            return false;
        Sent one{tr->sql.toUtf8(), QByteArray(), bindParams(*tr, s.vars)};
        if (!one.params.values.empty() && prepare)
            one.prepared = preparedName(one.sql, one.params);
        out.push_back(std::move(one));
    }
    return true;
}

void PgConnection::sendPipelined(const char *sql)
{
    PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
}

void PgConnection::sendPipelined(const Sent &s)
{
    const int n = int(s.params.values.size());
    if (s.prepared.isEmpty())
        PQsendQueryParams(conn_, s.sql.constData(), n, s.params.types.data(), s.params.values.data(),
                          s.params.lengths.data(), s.params.formats.data(), 0);
    else
        PQsendQueryPrepared(conn_, s.prepared.constData(), n, s.params.values.data(), s.params.lengths.data(),
                            s.params.formats.data(), 0);
}

bool PgConnection::readPipelined(int commands)
{
    bool ok = true;
    for (int q = 0; q < commands; ++q) {
        bool answered = false;
        while (PGresult *r = PQgetResult(conn_)) {
            answered = true;
            ok = ok && succeeded(r);
            PQclear(r);
        }
        ok = ok && answered;
    }
    return ok;
}

void PgConnection::endPipeline()
{
    PGresult *sync = PQgetResult(conn_);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    PQexitPipelineMode(conn_);
    if (!synced || PQstatus(conn_) != CONNECTION_OK)
        throw EOracleError(3113, standardMessage(3113));
    startedTransaction_ = false;
    definitionRan_ = false;
}

bool PgConnection::executeTogether(QList<TogetherStatement> &statements)
{
    requireConnection();
    const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    std::vector<Sent> sent;
    if (!togetherStatements(statements, idle, sent))
        return false;
    PQenterPipelineMode(conn_);
    sendPipelined(idle ? "BEGIN" : "SAVEPOINT tavr$t");
    for (const Sent &s : sent)
        sendPipelined(s);
    if (!idle)
        sendPipelined("RELEASE SAVEPOINT tavr$t");
    PQpipelineSync(conn_);
    const bool ok = readPipelined(int(sent.size()) + (idle ? 1 : 2));
    endPipeline();
    if (!ok) {
        // Back to where the session was: its open work stays, the statements' work is gone.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(exec(idle ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT tavr$t; RELEASE SAVEPOINT tavr$t"));
        if (idle)
            afterTransactionEnd(false);
        return false;
    }
    written_ = true;
    return true;
}

int PgConnection::executeCommitted(QList<QList<TogetherStatement>> &groups)
{
    requireConnection();
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return 0;
    std::vector<std::vector<Sent>> sent;
    for (QList<TogetherStatement> &g : groups) {
        std::vector<Sent> one;
        if (!togetherStatements(g, true, one))
            break;
        sent.push_back(std::move(one));
    }
    if (sent.empty())
        return 0;
    // Each group in a transaction of its own: after a failure the server skips everything up to
    // the sync, so the groups after the failed one do not run.
    PQenterPipelineMode(conn_);
    for (const std::vector<Sent> &g : sent) {
        sendPipelined("BEGIN");
        for (const Sent &s : g)
            sendPipelined(s);
        sendPipelined("COMMIT");
    }
    PQpipelineSync(conn_);
    int committed = 0;
    bool failed = false;
    for (const std::vector<Sent> &g : sent) {
        const bool ok = readPipelined(int(g.size()) + 2);
        failed = failed || !ok;
        if (!failed)
            ++committed;
    }
    endPipeline();
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        PQclear(exec("ROLLBACK"));
    written_ = false;
    afterTransactionEnd(committed > 0);
    return committed;
}

ExecResult PgConnection::execute(const QString &sql, QList<Variable> &vars)
{
    requireConnection();
    // Statements run again and again are translated once (until the next DDL).
    const std::shared_ptr<const Translation> held = translation(sql);
    const Translation &tr = *held;
    ExecResult out;
    switch (tr.kind) {
    case StatementKind::Empty:
        throw EOracleError(900, standardMessage(900));
    case StatementKind::Commit:
        commit();
        return out;
    case StatementKind::Rollback:
        rollback();
        return out;
    case StatementKind::Savepoint:
        savepoint(tr.argument);
        return out;
    case StatementKind::RollbackTo:
        rollbackToSavepoint(tr.argument);
        return out;
    case StatementKind::SessionSetting: {
        // The stand-in answers in one language and territory: their settings are taken as they are.
        if (tr.argument == u"NLS_LANGUAGE" || tr.argument == u"NLS_TERRITORY")
            return out;
        if (tr.argument == u"PLSQL_CCFLAGS") {
            // the flags of conditional compilation, which the texts translated so far did not have
            const QByteArray flags = tr.value.toUtf8();
            const char *flagValues[1] = {flags.constData()};
            Result res = wrap(PQexecParams(conn_, "select set_config('tavr.plsql_ccflags', $1, false)", 1, nullptr,
                                           flagValues, nullptr, nullptr, 0));
            translations_.clear();
            return out;
        }
        if (tr.argument != u"NLS_DATE_FORMAT")
            throw EOracleError(2248, standardMessage(2248));
        if (!DateFormatter::recognized(tr.value))
            throw EOracleError(1821, standardMessage(1821));
        const QByteArray v = tr.value.toUtf8();
        const char *values[1] = {v.constData()};
        Result res = wrap(PQexecParams(conn_, "select set_config('orafce.nls_date_format', $1, false)", 1, nullptr,
                                       values, nullptr, nullptr, 0));
        dates_ = DateFormatter(tr.value);
        return out;
    }
    case StatementKind::Ddl: {
        // A data definition statement commits what was open, and itself.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
            commit();
        catalog_.invalidate();
        translations_.clear();
        if (!tr.failureSql.isEmpty()) {
            executeUnit(tr, sql);
            return out;
        }
        PGresult *res = runStatement(tr.sql.toUtf8(), Params(), false, &tr, sql);
        PQclear(res);
        return out;
    }
    case StatementKind::Block:
        return executeBlock(tr, sql, vars);
    case StatementKind::Query:
    case StatementKind::Dml:
        break;
    }

    Params params = bindParams(tr, vars);
    const bool lock = tr.kind == StatementKind::Dml && firstWord(sql) == u"LOCK";
    PGresult *res = nullptr;
    try {
        res = runStatement(tr.sql.toUtf8(), params, tr.kind == StatementKind::Dml, &tr, sql);
    } catch (const EOracleError &e) {
        // A string bind whose type nothing around it decides (":v is null") is text.
        if (e.errorCode() != 0 || !e.message().contains(QStringLiteral("could not determine data type of parameter")))
            throw;
        for (unsigned &type : params.types)
            if (type == 0)
                type = 25;
        res = runStatement(tr.sql.toUtf8(), params, tr.kind == StatementKind::Dml, &tr, sql);
    }
    if (lock)
        written_ = true;
    else if (startedTransaction_ && !written_)
        endReadOnlyTransaction();
    if (PQresultStatus(res) == PGRES_TUPLES_OK && tr.returningInto.isEmpty()) {
        out.rows = std::make_shared<PgResultSet>(res, types_, dates_);
        out.rowsProcessed = out.rows->rowCount();
        return out;
    }
    if (PQresultStatus(res) == PGRES_TUPLES_OK) {
        out.rowsProcessed = PQntuples(res);
        const int ctid = PQnfields(res) - 1;
        for (int c = 0; c < tr.returningInto.size() && c < ctid; ++c) {
            if (Variable *v = findVariable(vars, tr.returningInto[c])) {
                v->value = out.rowsProcessed > 0 ? convertValue(res, 0, c, kindOf(v->type)) : QVariant();
                v->lobTable = tr.returningTable;
                v->lobColumn = QString::fromUtf8(PQfname(res, c));
                v->lobRowid = out.rowsProcessed > 0 ? QString::fromUtf8(PQgetvalue(res, 0, ctid)) : QString();
            }
        }
    } else {
        out.rowsProcessed = QByteArray(PQcmdTuples(res)).toInt();
    }
    PQclear(res);
    return out;
}

ExecResult PgConnection::executeBlock(const Translation &tr, const QString &source, QList<Variable> &vars)
{
    QList<Variable *> bound;
    QString signature, callArgs, key = tr.sql;
    Params params;
    params.dateType = types_.oracleDate;
    for (const QString &name : tr.binds) {
        Variable *v = findVariable(vars, name);
        if (!v)
            throw EOracleError(1008, standardMessage(1008));
        bound << v;
        const QString type = blockTypeOf(v->type);
        signature += QStringLiteral("INOUT ") + DialectAdapter::blockParameter(name) + u' ' + type + QStringLiteral(", ");
        callArgs += u'$' + QString::number(bound.size()) + QStringLiteral("::") + type + QStringLiteral(", ");
        key += u'\x1f' + type;
        params.add(v);
    }
    QString proc = blocks_.value(key);
    if (proc.isEmpty()) {
        proc = QStringLiteral("tavr_blk_") + QString::number(++blockCounter_);
        const QString tag = DialectAdapter::dollarTag(tr.sql);
        const QString header = QStringLiteral("CREATE PROCEDURE pg_temp.") + proc + u'(' + signature + QStringLiteral("INOUT ")
                               + DialectAdapter::blockTransactionParameter() + u' ' + DialectAdapter::blockTransactionType()
                               + QStringLiteral(") LANGUAGE plpgsql AS ") + tag;
        const bool inTx = PQtransactionStatus(conn_) != PQTRANS_IDLE;
        for (const Translation &piece : tr.prelude)
            runPrelude(piece, source);
        PQclear(runStatement((header + tr.sql + u'\n' + tag).toUtf8(), Params(), false, &tr, source,
                             int(header.size())));
        blocks_.insert(key, proc);
        if (inTx)
            pendingBlocks_ << key;
    }
    const QByteArray call = (QStringLiteral("CALL pg_temp.") + proc + u'(' + callArgs + QStringLiteral("NULL::integer)")).toUtf8();
    PGresult *res = runStatement(call, params, true, &tr, source);
    ExecResult out;
    out.rowsProcessed = 1;
    const int end = transactionEnd_;
    if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1) {
        for (int i = 0; i < bound.size(); ++i) {
            Variable *v = bound[i];
            v->value = convertValue(res, 0, i, kindOf(v->type));
            v->cursor.reset();
        }
    }
    PQclear(res);
    for (Variable *v : bound)
        if (v->type == otCursor)
            fetchCursor(*v);
    if (end == 1 || (end == 0 && definitionRan_))
        commit();
    else if (end == 2)
        rollback();
    else if (startedTransaction_ && !written_)
        endReadOnlyTransaction();
    return out;
}

void PgConnection::receiveNotice(void *self, const PGresult *notice)
{
    // "tavr$end <ending>:<rows changed before it>" of a COMMIT or ROLLBACK in PL/SQL; the
    // server's other notices are not the user's
    static const QRegularExpression mark(QStringLiteral("^tavr\\$end ([12]):(\\d+)$"));
    const auto m = mark.match(QString::fromUtf8(PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY)));
    if (!m.hasMatch())
        return;
    TransactionEnd end;
    end.commit = m.captured(1) == u"1";
    end.changedBefore = m.captured(2).toLongLong() > 0;
    static_cast<PgConnection *>(self)->transactionEnds_.push_back(end);
}

bool PgConnection::committedBeforeError() const
{
    return std::any_of(transactionEnds_.begin(), transactionEnds_.end(),
                       [](const TransactionEnd &e) { return e.commit && e.changedBefore; });
}

void PgConnection::endTransactionEndedInside()
{
    if (!transactionEnds_.empty())
        rollback();
}

void PgConnection::runPrelude(const Translation &piece, const QString &source)
{
    try {
        PQclear(runStatement(piece.sql.toUtf8(), Params(), false, &piece, source));
    } catch (const EOracleError &e) {
        // What the block declares did not compile: the block does not compile.
        if (e.errorCode() == 6550)
            throw;
        int line = e.errorLine(), column = e.errorPosition();
        if (line == 0) // the declaration the statement comes from
            lineAndColumn(source, piece.map.sourceOffset(0), line, column);
        const QString inner = e.errorCode() != 0 ? QStringLiteral("PL/SQL: ") + e.message().section(u'\n', 0, 0)
                                                 : QStringLiteral("PLS-00103: ") + e.message();
        throw EOracleError(6550, EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(column).arg(inner)),
                           line, column);
    }
}

void PgConnection::fetchCursor(Variable &var)
{
    const QByteArray portal = var.value.toString().toUtf8();
    if (portal.isEmpty())
        return;
    char *quoted = PQescapeIdentifier(conn_, portal.constData(), size_t(portal.size()));
    const QByteArray name(quoted);
    PQfreemem(quoted);
    PGresult *res = exec(("FETCH ALL FROM " + name).constData());
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        raise(res, nullptr, QString(), 0);
    var.cursor = std::make_shared<PgResultSet>(res, types_, dates_);
    PQclear(exec(("CLOSE " + name).constData()));
}

void PgConnection::writeLob(Variable &lob, const QVariant &value)
{
    requireConnection();
    if (lob.lobTable.isEmpty() || lob.lobRowid.isEmpty())
        throw EOracleError(22275, EOracleError::format(22275, QStringLiteral("invalid LOB locator specified")));
    Variable v;
    v.type = lob.type;
    v.value = value;
    Params params;
    params.add(&v);
    Variable rowid;
    rowid.value = lob.lobRowid;
    params.add(&rowid);
    const QByteArray sql = (QStringLiteral("update ") + lob.lobTable + QStringLiteral(" set ") + lob.lobColumn
                            + QStringLiteral(" = $1 where ctid = $2::tid returning ctid::text")).toUtf8();
    PGresult *res = runStatement(sql, params, true, nullptr, QString());
    if (PQntuples(res) == 1)
        lob.lobRowid = QString::fromUtf8(PQgetvalue(res, 0, 0));
    const int rows = PQntuples(res);
    PQclear(res);
    if (rows != 1)
        throw EOracleError(22275, EOracleError::format(22275, QStringLiteral("invalid LOB locator specified")));
    lob.value = value;
}

QVariant PgConnection::readLob(const Variable &lob)
{
    requireConnection();
    if (lob.lobTable.isEmpty() || lob.lobRowid.isEmpty())
        throw EOracleError(22275, EOracleError::format(22275, QStringLiteral("invalid LOB locator specified")));
    const QByteArray rowid = lob.lobRowid.toUtf8();
    const char *values[1] = {rowid.constData()};
    const QByteArray sql = (QStringLiteral("select ") + lob.lobColumn + QStringLiteral(" from ") + lob.lobTable
                            + QStringLiteral(" where ctid = $1::tid")).toUtf8();
    PGresult *res = PQexecParams(conn_, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        raise(res, nullptr, QString(), 0);
    const QVariant v = PQntuples(res) == 1 ? convertValue(res, 0, 0, kindOf(lob.type)) : QVariant();
    PQclear(res);
    return v;
}

void PgConnection::afterTransactionEnd(bool committed)
{
    ++txGeneration_;
    openCursors_ = 0;
    if (!committed)
        for (const QString &key : std::as_const(pendingBlocks_))
            blocks_.remove(key);
    pendingBlocks_.clear();
}

void PgConnection::endReadOnlyTransaction()
{
    // A statement that opened a transaction and wrote nothing ends it again, so that it holds
    // no locks: for Oracle nothing began.
    if (PQtransactionStatus(conn_) == PQTRANS_INTRANS)
        PQclear(exec("COMMIT"));
    afterTransactionEnd(true);
}

void PgConnection::commit()
{
    requireConnection();
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        execOrThrow("COMMIT");
    written_ = false;
    afterTransactionEnd(true);
}

QByteArray PgConnection::packageState()
{
    Result res = wrap(exec("SELECT oracompat.package_state()"));
    return PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1 ? QByteArray(PQgetvalue(res.get(), 0, 0))
                                                                                      : QByteArray();
}

void PgConnection::restorePackageState(const QByteArray &state)
{
    if (state.isEmpty() || state == "{}")
        return;
    const char *values[1] = {state.constData()};
    PQclear(PQexecParams(conn_, "CALL oracompat.restore_package_state($1)", 1, nullptr, values, nullptr, nullptr, 0));
}

void PgConnection::rollback()
{
    requireConnection();
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        const QByteArray state = packageState();
        execOrThrow("ROLLBACK");
        restorePackageState(state);
    }
    written_ = false;
    afterTransactionEnd(false);
}

void PgConnection::savepoint(const QString &name)
{
    requireConnection();
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
        execOrThrow("BEGIN");
    const QByteArray n = name.toLower().toUtf8();
    char *quoted = PQescapeIdentifier(conn_, n.constData(), size_t(n.size()));
    const QByteArray sql = "SAVEPOINT " + QByteArray(quoted);
    PQfreemem(quoted);
    execOrThrow(sql.constData());
}

void PgConnection::rollbackToSavepoint(const QString &name)
{
    requireConnection();
    const QString message = EOracleError::format(
        1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(name.toUpper()));
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
        throw EOracleError(1086, message);
    const QByteArray n = name.toLower().toUtf8();
    char *quoted = PQescapeIdentifier(conn_, n.constData(), size_t(n.size()));
    const QByteArray sql = "ROLLBACK TO SAVEPOINT " + QByteArray(quoted);
    PQfreemem(quoted);
    const QByteArray state = packageState();
    Result res = wrap(exec(sql.constData()));
    if (!succeeded(res.get()))
        throw EOracleError(1086, message);
    restorePackageState(state);
}

bool PgConnection::inTransaction()
{
    return conn_ && written_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

void PgConnection::breakExecution()
{
    std::lock_guard<std::mutex> guard(cancelLock_);
    if (!cancel_)
        return;
    char error[256];
    PQcancel(cancel_, error, int(sizeof error));
}

void PgConnection::enableOutput(int bufferSize)
{
    requireConnection();
    const QByteArray size = QByteArray::number(qBound(2000, bufferSize, 1000000));
    const char *values[1] = {size.constData()};
    Result res = wrap(PQexecParams(conn_, "select dbms_output.enable($1::integer)", 1, nullptr, values, nullptr, nullptr, 0));
    if (!succeeded(res.get()))
        raise(res.release(), nullptr, QString(), 0);
}

void PgConnection::disableOutput()
{
    requireConnection();
    Result res = wrap(exec("select dbms_output.disable()"));
    if (!succeeded(res.get()))
        raise(res.release(), nullptr, QString(), 0);
}

QString PgConnection::getOutputLine(int &status)
{
    requireConnection();
    Result res = wrap(exec("select line, status from dbms_output.get_line()"));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        raise(res.release(), nullptr, QString(), 0);
    status = QByteArray(PQgetvalue(res.get(), 0, 1)).toInt();
    return status == 0 ? QString::fromUtf8(PQgetvalue(res.get(), 0, 0)) : QString();
}

QStringList PgConnection::getOutputLines(int maxLines)
{
    requireConnection();
    const QByteArray count = QByteArray::number(qMax(0, maxLines));
    const char *values[1] = {count.constData()};
    Result res = wrap(PQexecParams(conn_, "select unnest(lines) from dbms_output.get_lines($1::integer)", 1, nullptr,
                                   values, nullptr, nullptr, 0));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        raise(res.release(), nullptr, QString(), 0);
    QStringList lines;
    const int n = PQntuples(res.get());
    lines.reserve(n);
    for (int r = 0; r < n; ++r)
        lines << QString::fromUtf8(PQgetvalue(res.get(), r, 0));
    return lines;
}

QString PgConnection::dateFormat() const
{
    return dates_.oracleFormat();
}

QString PgConnection::translate(const QString &sql)
{
    requireConnection();
    const Translation tr = adapter_.translate(sql, catalog_);
    switch (tr.kind) {
    case StatementKind::Empty: return QString();
    case StatementKind::Commit: return QStringLiteral("COMMIT");
    case StatementKind::Rollback: return QStringLiteral("ROLLBACK");
    case StatementKind::Savepoint: return QStringLiteral("SAVEPOINT ") + tr.argument.toLower();
    case StatementKind::RollbackTo: return QStringLiteral("ROLLBACK TO SAVEPOINT ") + tr.argument.toLower();
    case StatementKind::SessionSetting: return QStringLiteral("-- session setting %1 = %2").arg(tr.argument, tr.value);
    case StatementKind::Block: {
        QString params;
        for (const QString &b : tr.binds)
            params += QStringLiteral("INOUT ") + DialectAdapter::blockParameter(b) + QStringLiteral(" ..., ");
        return QStringLiteral("CREATE PROCEDURE pg_temp.tavr_blk_n(") + params + QStringLiteral("INOUT ")
               + DialectAdapter::blockTransactionParameter() + u' ' + DialectAdapter::blockTransactionType()
               + QStringLiteral(") LANGUAGE plpgsql AS ")
               + DialectAdapter::dollarTag(tr.sql) + tr.sql + u'\n' + DialectAdapter::dollarTag(tr.sql);
    }
    case StatementKind::Query:
    case StatementKind::Dml:
    case StatementKind::Ddl: break;
    }
    QString text = tr.sql;
    if (!tr.returningInto.isEmpty())
        text += QStringLiteral("\n-- returning into: ") + tr.returningInto.join(QStringLiteral(", "));
    return text;
}

} // namespace ora::pg

// ---------------------------------------------------------------------------------------------

namespace ora {

std::unique_ptr<Connection> createConnection()
{
    return std::make_unique<pg::PgConnection>();
}

QStringList serviceAliases()
{
    QStringList files;
    const QString own = qEnvironmentVariable("PGSERVICEFILE");
    files << (own.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf") : own);
    const QString sysconf = qEnvironmentVariable("PGSYSCONFDIR");
    if (!sysconf.isEmpty())
        files << sysconf + QStringLiteral("/pg_service.conf");
    QStringList aliases;
    static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*$"));
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const auto m = section.match(QString::fromUtf8(line));
            if (m.hasMatch() && !aliases.contains(m.captured(1).trimmed().toUpper()))
                aliases << m.captured(1).trimmed().toUpper();
        }
    }
    return aliases;
}

} // namespace ora
