#include "platform/ora/pg/PgCursor.h"

#include "platform/ora/pg/PgErrors.h"

#include <atomic>

namespace ora::pg {

namespace {

// The fields of a query without rows.
class NoRows : public ResultSet {
public:
    NoRows(QStringList names, std::vector<FieldKind> kinds) : names_(std::move(names)), kinds_(std::move(kinds)) {}
    int rowCount() const override { return 0; }
    int fieldCount() const override { return int(names_.size()); }
    QString fieldName(int col) const override { return names_[col]; }
    FieldKind fieldKind(int col) const override { return kinds_[size_t(col)]; }
    bool isNull(int, int) const override { return true; }
    QString text(int, int) const override { return {}; }
    QVariant value(int, int) const override { return {}; }

private:
    QStringList names_;
    std::vector<FieldKind> kinds_;
};

// A statement that is no query: it ran when opened; its rows, if any, come in one page.
class RanStatement : public RowCursor {
public:
    explicit RanStatement(ExecResult result) : result_(std::move(result)) {}
    std::shared_ptr<ResultSet> fetch(int) override
    {
        if (done_ || !result_.rows)
            return std::make_shared<NoRows>(QStringList(), std::vector<FieldKind>());
        done_ = true;
        return result_.rows;
    }
    bool atEnd() const override { return done_ || !result_.rows; }
    int rowsProcessed() const override { return result_.rowsProcessed; }
    void close() override { done_ = true; }

private:
    ExecResult result_;
    bool done_ = false;
};

std::atomic<int> cursorCounter{0};

bool undeterminedParameter(const EOracleError &e)
{
    return e.errorCode() == 0 && e.message().contains(QStringLiteral("could not determine data type of parameter"));
}

} // namespace

PgCursor::PgCursor(PgConnection &conn, const QString &source, const Translation &tr, const PgConnection::Params &params)
    : conn_(conn), connAlive_(conn.alive_), source_(source), tr_(tr), params_(params),
      name_("tavr$c" + QByteArray::number(++cursorCounter))
{
    // The copied parameter texts are the same shared buffers; point at them again all the same.
    for (size_t i = 0; i < params_.values.size(); ++i)
        if (params_.values[i])
            params_.values[i] = params_.data[i].constData();
}

PgCursor::~PgCursor()
{
    close();
}

bool PgCursor::isOpenOnServer() const
{
    return open_ && conn_.conn_ && conn_.conn_ == declaredOn_ && conn_.txGeneration_ == generation_;
}

void PgCursor::declare()
{
    conn_.requireConnection();
    const QByteArray head = "DECLARE \"" + name_ + "\" NO SCROLL CURSOR FOR ";
    const QByteArray sql = head + tr_.sql.toUtf8();
    PGresult *res = nullptr;
    try {
        res = conn_.runStatement(sql, params_, true, &tr_, source_, int(head.size()));
    } catch (const EOracleError &e) {
        if (!undeterminedParameter(e))
            throw;
        for (unsigned &type : params_.types)
            if (type == 0)
                type = 25;
        res = conn_.runStatement(sql, params_, true, &tr_, source_, int(head.size()));
    }
    PQclear(res);
    open_ = true;
    declaredOn_ = conn_.conn_;
    generation_ = conn_.txGeneration_;
    ++conn_.openCursors_;
}

std::shared_ptr<ResultSet> PgCursor::fetch(int count)
{
    if (done_)
        return std::make_shared<NoRows>(names_, kinds_);
    if (connAlive_.expired())
        throw EOracleError(3114, standardMessage(3114));
    conn_.requireConnection();
    if (!isOpenOnServer()) {
        // The transaction of the cursor ended: open it again where the reader stopped.
        open_ = false;
        declare();
        if (delivered_ > 0) {
            const QByteArray move = "MOVE FORWARD " + QByteArray::number(delivered_) + " IN \"" + name_ + '"';
            PQclear(conn_.runStatement(move, PgConnection::Params(), true, nullptr, QString()));
        }
    }
    const QByteArray sql = count > 0 ? "FETCH FORWARD " + QByteArray::number(count) + " FROM \"" + name_ + '"'
                                     : "FETCH ALL FROM \"" + name_ + '"';
    PGresult *res = nullptr;
    try {
        if (conn_.written_) {
            // A failure must undo only itself.
            res = conn_.runStatement(sql, PgConnection::Params(), true, nullptr, QString());
        } else {
            // Nothing written: a failure may end the transaction, which holds only cursors.
            res = conn_.exec(sql.constData());
            if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                PQclear(conn_.exec("ROLLBACK"));
                conn_.afterTransactionEnd(false);
                conn_.raise(res, nullptr, QString(), 0);
            }
        }
    } catch (const EOracleError &) {
        open_ = false; // a failed cursor cannot be read on
        done_ = true;
        throw;
    }
    auto rows = std::make_shared<PgResultSet>(res, conn_.types_, conn_.dates_);
    if (names_.isEmpty())
        for (int c = 0; c < rows->fieldCount(); ++c) {
            names_ << rows->fieldName(c);
            kinds_.push_back(rows->fieldKind(c));
        }
    delivered_ += rows->rowCount();
    if (count <= 0 || rows->rowCount() < count) {
        done_ = true;
        closeOnServer();
    }
    return rows;
}

void PgCursor::closeOnServer()
{
    if (!isOpenOnServer()) {
        open_ = false;
        return;
    }
    open_ = false;
    PQclear(conn_.exec(("CLOSE \"" + name_ + '"').constData()));
    if (--conn_.openCursors_ <= 0 && !conn_.written_ && PQtransactionStatus(conn_.conn_) == PQTRANS_INTRANS)
        conn_.endReadOnlyTransaction();
}

void PgCursor::close()
{
    done_ = true;
    if (!connAlive_.expired())
        closeOnServer();
}

std::unique_ptr<RowCursor> PgConnection::openCursor(const QString &sql, QList<Variable> &vars)
{
    requireConnection();
    const Translation tr = adapter_.translate(sql, catalog_);
    if (tr.kind != StatementKind::Query)
        return std::make_unique<RanStatement>(execute(sql, vars));
    const Params params = bindParams(tr, vars);
    auto cursor = std::make_unique<PgCursor>(*this, sql, tr, params);
    cursor->declare();
    return cursor;
}

} // namespace ora::pg
