#pragma once

#include "platform/ora/OracleError.h"
#include "platform/ora/pg/PgConnection.h"

#include <deque>
#include <future>
#include <optional>

namespace ora::pg {

// A query read in pages through a cursor declared on the server. The cursor lives in a
// transaction (opened for it when none is open; ended again once the last such cursor is done
// and nothing was written). When that transaction ends before all rows were read, the next
// page declares the cursor again and passes the rows already taken from the server.
//
// While the session has written nothing, the rows after the reader's page are read ahead on
// another thread, in blocks twice as large each time (up to 10,000 rows), and the reader's pages
// come from them; every other use of the connection first waits for the block being read.
class PgCursor : public RowCursor {
public:
    PgCursor(PgConnection &conn, const QString &source, const Translation &tr, const PgConnection::Params &params);
    ~PgCursor() override;

    void declare();
    std::shared_ptr<ResultSet> fetch(int count) override;
    bool atEnd() const override { return done_; }
    int rowsProcessed() const override { return delivered_; }
    void close() override;

    // Waits for the block being read ahead and keeps it for the reader (PgConnection calls it).
    void collectReadAhead();

private:
    bool isOpenOnServer() const;
    void reopenIfEnded();
    // Up to count rows (count <= 0: all that are left) straight from the server.
    std::shared_ptr<ResultSet> fetchFromServer(int count);
    // Starts reading the next block, twice as large as the last (at least pageSize rows).
    void readAhead(int pageSize);
    void rememberFields(const ResultSet &rows);
    void closeOnServer();

    PgConnection &conn_;
    std::weak_ptr<char> connAlive_; // empty once the connection is gone
    QString source_;
    Translation tr_;
    PgConnection::Params params_;
    QByteArray name_;
    PGconn *declaredOn_ = nullptr;
    quint64 generation_ = 0;
    bool open_ = false;
    bool serverDone_ = false; // the server has no row left
    bool done_ = false;       // nor has the reader
    int taken_ = 0;           // rows taken from the server
    int delivered_ = 0;       // rows handed to the reader
    QStringList names_;
    std::vector<FieldKind> kinds_;

    std::future<PGresult *> pending_; // the block being read ahead
    int pendingCount_ = 0;
    int blockSize_ = 0;                             // of the last block read ahead
    std::deque<std::shared_ptr<ResultSet>> ahead_; // blocks read ahead, the first from row aheadFrom_ on
    int aheadFrom_ = 0;
    std::optional<EOracleError> aheadError_; // reading ahead failed: the next fetch reports it
};

} // namespace ora::pg
