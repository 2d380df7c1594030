#pragma once

#include "platform/ora/pg/PgConnection.h"

namespace ora::pg {

// A query read in pages through a cursor declared on the server. The cursor lives in a
// transaction (opened for it when none is open; ended again once the last such cursor is done
// and nothing was written). When that transaction ends before all rows were read, the next
// page declares the cursor again and passes the rows already delivered.
class PgCursor : public RowCursor {
public:
    PgCursor(PgConnection &conn, const QString &source, const Translation &tr, const PgConnection::Params &params);
    ~PgCursor() override;

    void declare();
    std::shared_ptr<ResultSet> fetch(int count) override;
    bool atEnd() const override { return done_; }
    int rowsProcessed() const override { return delivered_; }
    void close() override;

private:
    bool isOpenOnServer() const;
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
    bool done_ = false;
    int delivered_ = 0;
    QStringList names_;
    std::vector<FieldKind> kinds_;
};

} // namespace ora::pg
