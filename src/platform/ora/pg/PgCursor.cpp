/*
 * Serves a statement's rows to the reader page by page. openCursor runs anything that is no query
 * at once and wraps its result; a query is bound, declared as a server cursor and then read
 * through fetch. A fetch uses up the blocks already held in ahead_, waits for the pending one,
 * asks the server directly only when these fall short, and finally starts the next block in the
 * background. The server side (taken_, serverDone_) and the reader's side (delivered_, done_) are
 * counted apart, because the server may be finished while rows still wait here. The connection is
 * shared with a background thread, so a pending block has to be collected before anything else is
 * sent on it.
 */
#include "platform/ora/pg/PgCursor.h"

#include "platform/ora/pg/PgErrors.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>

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
    // The page size is ignored: the first call hands over the whole result, later ones an empty
    // set without fields.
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

// Rows of more than one page seen as one: the rest of the page read ahead and the rows read
// after it.
class JoinedRows : public ResultSet {
public:
    struct Part {
        std::shared_ptr<ResultSet> rows;
        int from = 0;
        int count = 0;
    };
    // Needs at least one part, since the field methods ask the first one; fetch builds this only
    // from a non-empty list.
    explicit JoinedRows(std::vector<Part> parts) : parts_(std::move(parts))
    {
        for (const Part &p : parts_)
            rows_ += p.count;
    }
    int rowCount() const override { return rows_; }
    int fieldCount() const override { return parts_.front().rows->fieldCount(); }
    QString fieldName(int col) const override { return parts_.front().rows->fieldName(col); }
    FieldKind fieldKind(int col) const override { return parts_.front().rows->fieldKind(col); }
    bool isNull(int row, int col) const override
    {
        const Part &p = locate(row);
        return p.rows->isNull(row, col);
    }
    QString text(int row, int col) const override
    {
        const Part &p = locate(row);
        return p.rows->text(row, col);
    }
    QVariant value(int row, int col) const override
    {
        const Part &p = locate(row);
        return p.rows->value(row, col);
    }
    void appendText(int row, int col, std::string &out) const override
    {
        const Part &p = locate(row);
        p.rows->appendText(row, col, out);
    }

private:
    // The part holding row; row becomes its index there.
    const Part &locate(int &row) const
    {
        // With parts of 50 rows from index 150 and 50 rows from index 0, row 10 becomes 160 in the
        // first part, and row 60 becomes 10 in the second. A row past the last part ends in
        // ORA-01002.
        for (const Part &p : parts_) {
            if (row < p.count) {
                row += p.from;
                return p;
            }
            row -= p.count;
        }
        throw EOracleError(1002, standardMessage(1002));
    }

    std::vector<Part> parts_;
    int rows_ = 0;
};

// Shared by the cursors of all connections and atomic, so that sessions on different threads never
// draw the same number.
std::atomic<int> cursorCounter{0};

// The most rows read ahead at once.
const int kLargestBlock = 10000;

bool undeterminedParameter(const EOracleError &e)
{
    return e.errorCode() == 0 && e.message().contains(QStringLiteral("could not determine data type of parameter"));
}

// A count of 100 gives FETCH FORWARD 100; zero or less gives FETCH ALL, which reads to the end.
QByteArray fetchStatement(const QByteArray &cursor, int count)
{
    return count > 0 ? "FETCH FORWARD " + QByteArray::number(count) + " FROM \"" + cursor + '"'
                     : "FETCH ALL FROM \"" + cursor + '"';
}

} // namespace

// Keeps its own copies of the translation and the parameters: openCursor's are gone by the time a
// later page has to declare the cursor again. Null entries in values stay null, which libpq sends
// as SQL NULL.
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
    // The server drops such a cursor with its transaction, so open_ alone proves nothing. A new
    // logon changes the connection pointer and an ended transaction the generation; both must
    // still be those declare() noted.
    return open_ && conn_.conn_ && conn_.conn_ == declaredOn_ && conn_.txGeneration_ == generation_;
}

void PgCursor::declare()
{
    conn_.requireConnection();
    // This prefix moves every position in the translated query along by head.size(), so that
    // length is passed on with the statement.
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
    // Noted only after the statement succeeded; isOpenOnServer compares against these two.
    declaredOn_ = conn_.conn_;
    generation_ = conn_.txGeneration_;
    ++conn_.openCursors_;
}

std::shared_ptr<ResultSet> PgCursor::fetch(int count)
{
    if (done_)
        return std::make_shared<NoRows>(names_, kinds_);
    // The block being read ahead is waited for only when its rows are needed.
    if (connAlive_.expired() || !conn_.conn_)
        throw EOracleError(3114, standardMessage(3114));
    std::vector<JoinedRows::Part> parts;
    // When all rows are asked for, the limit is just a number no block reaches, so the loop
    // empties everything held or pending.
    int wanted = count > 0 ? count : std::numeric_limits<int>::max();
    while (wanted > 0) {
        if (ahead_.empty())
            collectReadAhead();
        if (ahead_.empty())
            break;
        const std::shared_ptr<ResultSet> &block = ahead_.front();
        const int taken = std::min(wanted, block->rowCount() - aheadFrom_);
        parts.push_back({block, aheadFrom_, taken});
        wanted -= taken;
        aheadFrom_ += taken;
        // A block is dropped once its last row is taken. Otherwise aheadFrom_ remembers where the
        // next page goes on: after 100 rows of a 200-row block it is 100.
        if (aheadFrom_ == block->rowCount()) {
            ahead_.pop_front();
            aheadFrom_ = 0;
        }
    }
    if (aheadError_) {
        // The rows before the failure come first; the next page reports it.
        if (parts.empty()) {
            done_ = true;
            const EOracleError e = *aheadError_;
            aheadError_.reset();
            throw e;
        }
    } else if (wanted > 0 && !serverDone_) {
        // Only the shortfall is fetched: a page of 100 with 40 rows from a block asks for 60. For
        // "all rows" the count must go back to 0, as wanted is then no real number of rows.
        std::shared_ptr<ResultSet> rows = fetchFromServer(count > 0 ? wanted : 0);
        parts.push_back({rows, 0, rows->rowCount()});
    }
    // A stored error keeps the cursor from being at its end, so that the reader comes back once
    // more and receives it.
    done_ = serverDone_ && ahead_.empty() && !aheadError_;
    std::shared_ptr<ResultSet> rows;
    if (parts.empty())
        rows = std::make_shared<NoRows>(names_, kinds_);
    else if (parts.size() == 1 && parts[0].from == 0 && parts[0].count == parts[0].rows->rowCount())
        rows = parts[0].rows;
    else
        rows = std::make_shared<JoinedRows>(std::move(parts));
    delivered_ += rows->rowCount();
    // Started last, when this page no longer needs the connection; a request for all rows leaves
    // nothing to read ahead.
    if (count > 0 && !done_)
        readAhead(count);
    return rows;
}

void PgCursor::reopenIfEnded()
{
    if (isOpenOnServer())
        return;
    // The transaction of the cursor ended: open it again where the reading stopped.
    open_ = false;
    declare();
    // Counts what the server gave, not what the reader received. With 150 rows delivered and 50
    // more waiting in ahead_, taken_ is 200, and moving only 150 would hand out those 50 twice.
    if (taken_ > 0) {
        const QByteArray move = "MOVE FORWARD " + QByteArray::number(taken_) + " IN \"" + name_ + '"';
        PQclear(conn_.runStatement(move, PgConnection::Params(), true, nullptr, QString()));
    }
}

std::shared_ptr<ResultSet> PgCursor::fetchFromServer(int count)
{
    reopenIfEnded();
    const QByteArray sql = fetchStatement(name_, count);
    PGresult *res = nullptr;
    try {
        if (conn_.written_) {
            // A failure must undo only itself.
            res = conn_.runStatement(sql, PgConnection::Params(), true, nullptr, QString());
        } else {
            // Nothing written: a failure may end the transaction, which holds only cursors.
            res = conn_.exec(sql.constData());
            if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                // The result carries its own error fields, so they can still be read after the
                // ROLLBACK has gone over the same connection. raise does not return.
                PQclear(conn_.exec("ROLLBACK"));
                conn_.afterTransactionEnd(false);
                conn_.raise(res, nullptr, QString(), 0);
            }
        }
    } catch (const EOracleError &) {
        open_ = false; // a failed cursor cannot be read on
        done_ = serverDone_ = true;
        throw;
    }
    auto rows = std::make_shared<PgResultSet>(res, conn_.types_, conn_.dates_);
    rememberFields(*rows);
    taken_ += rows->rowCount();
    // A short page proves the end. A query of exactly 200 rows read in pages of 100 shows it only
    // with a further, empty fetch.
    if (count <= 0 || rows->rowCount() < count) {
        serverDone_ = true;
        closeOnServer();
    }
    return rows;
}

void PgCursor::readAhead(int pageSize)
{
    // Only a transaction that holds nothing but cursors: a failure then ends no one's work.
    if (serverDone_ || pending_.valid() || conn_.written_ || conn_.readingAhead_ || !isOpenOnServer())
        return;
    // For pages of 100 the blocks grow 100, 200, 400 and so on to 6400, then stay at 10000. A page
    // size above that limit becomes the block size itself.
    blockSize_ = std::clamp(blockSize_ * 2, pageSize, std::max(pageSize, kLargestBlock));
    PGconn *pg = conn_.conn_;
    const QByteArray sql = fetchStatement(name_, blockSize_);
    pendingCount_ = blockSize_;
    try {
        // The thread gets copies of the pointer and the text and touches no member of the cursor.
        // The result it returns goes through the future to collectReadAhead.
        pending_ = std::async(std::launch::async, [pg, sql]() -> PGresult * {
            if (!PQsendQuery(pg, sql.constData()))
                return nullptr;
            PGresult *first = nullptr;
            // libpq accepts no new command until PQgetResult has returned null, so all results are
            // drained although only the first is kept.
            while (PGresult *r = PQgetResult(pg)) {
                if (!first)
                    first = r;
                else
                    PQclear(r);
            }
            return first;
        });
    } catch (const std::system_error &) {
        return; // no thread to spare: the reader's pages come straight from the server
    }
    // Set only once the thread is running; through it the connection finds the cursor it has to
    // wait for.
    conn_.readingAhead_ = this;
}

void PgCursor::collectReadAhead()
{
    if (!pending_.valid())
        return;
    // get() blocks until the block is there and leaves pending_ invalid, so a second call returns
    // at once.
    PGresult *res = pending_.get();
    conn_.readingAhead_ = nullptr;
    if (res && PQresultStatus(res) == PGRES_TUPLES_OK) {
        auto rows = std::make_shared<PgResultSet>(res, conn_.types_, conn_.dates_);
        // Counted on arrival, before the reader sees the rows, so that a reopened cursor skips
        // them.
        taken_ += rows->rowCount();
        if (rows->rowCount() > 0)
            ahead_.push_back(rows);
        if (rows->rowCount() < pendingCount_) {
            serverDone_ = true;
            closeOnServer();
        }
        return;
    }
    // Nothing was written: the failed transaction held only cursors.
    PQclear(conn_.exec("ROLLBACK"));
    conn_.afterTransactionEnd(false);
    open_ = false;
    serverDone_ = true;
    if (!res) {
        // Failures are stored and not thrown here, because the caller may be another statement
        // that merely waits for the connection. The next fetch that finds no rows left reports
        // them.
        aheadError_ = EOracleError(3113, standardMessage(3113));
        return;
    }
    try {
        conn_.raise(res, nullptr, QString(), 0);
    } catch (const EOracleError &e) {
        aheadError_ = e;
    }
}

void PgCursor::rememberFields(const ResultSet &rows)
{
    // The first page comes straight from the server, so the fields are known before any block is
    // read ahead; later empty pages are built from them.
    if (!names_.isEmpty())
        return;
    for (int c = 0; c < rows.fieldCount(); ++c) {
        names_ << rows.fieldName(c);
        kinds_.push_back(rows.fieldKind(c));
    }
}

void PgCursor::closeOnServer()
{
    if (!isOpenOnServer()) {
        open_ = false;
        return;
    }
    open_ = false;
    PQclear(conn_.exec(("CLOSE \"" + name_ + '"').constData()));
    // The transaction is ended only when this was its last cursor, nothing was written and it is
    // open and not failed; otherwise it still holds someone's work or rows.
    if (--conn_.openCursors_ <= 0 && !conn_.written_ && PQtransactionStatus(conn_.conn_) == PQTRANS_INTRANS)
        conn_.endReadOnlyTransaction();
}

void PgCursor::close()
{
    done_ = true;
    // conn_ is a plain reference, so nothing may go through it once the connection object is gone.
    if (connAlive_.expired())
        return;
    // The pending block comes first, since CLOSE cannot be sent while the thread uses the
    // connection; its rows and any error are then discarded.
    collectReadAhead();
    ahead_.clear();
    aheadFrom_ = 0;
    aheadError_.reset();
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
    // Declared before it is returned, so that an error in the query surfaces on opening and not at
    // the first fetch.
    cursor->declare();
    return cursor;
}

} // namespace ora::pg
