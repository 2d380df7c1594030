#pragma once

#include "platform/ora/OracleDriver.h"
#include "platform/ora/pg/DialectAdapter.h"
#include "platform/ora/pg/PgResult.h"

#include <QHash>
#include <QSet>
#include <libpq-fe.h>
#include <mutex>

namespace ora::pg {

class PgCursor;

// The catalogue as the adapter asks it, cached for the session and forgotten after DDL.
class PgCatalog : public Catalog {
public:
    explicit PgCatalog(PGconn *&conn) : conn_(conn) {}
    bool isSchema(const QString &schema) override;
    bool isPackage(const QString &schema, const QString &package) override;
    char routineKind(const QString &schema, const QString &name) override;
    QString lookup(const QString &sql, const QStringList &args) override;
    std::vector<Overload> routineOverloads(const QString &schema, const QString &name) override;
    void invalidate();

private:
    void load();
    PGconn *&conn_;
    bool loaded_ = false;
    QSet<QString> schemas_;
    QSet<QString> packages_; // "schema.package"
    QStringList searchPath_;
    QHash<QString, char> routines_;
    QHash<QString, std::vector<Overload>> overloads_;
};

// The connection to a PostgreSQL server with orafce that stands in for an Oracle server.
class PgConnection : public Connection {
public:
    PgConnection();
    ~PgConnection() override;

    void logon(const QString &user, const QString &password, const QString &database, TConnectAs mode) override;
    void logoff() override;
    bool isConnected() const override;
    ExecResult execute(const QString &sql, QList<Variable> &vars) override;
    std::unique_ptr<RowCursor> openCursor(const QString &sql, QList<Variable> &vars) override;
    void writeLob(Variable &lob, const QVariant &value) override;
    QVariant readLob(const Variable &lob) override;
    void commit() override;
    void rollback() override;
    void savepoint(const QString &name) override;
    void rollbackToSavepoint(const QString &name) override;
    bool inTransaction() override;
    void breakExecution() override;
    void enableOutput(int bufferSize) override;
    void disableOutput() override;
    QString getOutputLine(int &status) override;
    QStringList getOutputLines(int maxLines) override;
    QString dateFormat() const override;
    QString translate(const QString &sql) override;

    bool executeTogether(QList<TogetherStatement> &statements) override;
    int executeCommitted(QList<QList<TogetherStatement>> &groups) override;

    // Rules for Oracle statements PostgreSQL lacks, tried before the general translation.
    DialectAdapter &adapter() { return adapter_; }

private:
    friend class PgCursor;
    struct Params {
        std::vector<QByteArray> data;
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        std::vector<unsigned> types;
        unsigned dateType = 1114; // of DATE binds: oracle.date where the server has it, else timestamp
        void add(const Variable *var);
    };

    // A statement of executeTogether as it is sent: its text, prepared name and parameters.
    struct Sent {
        QByteArray sql;
        QByteArray prepared;
        Params params;
    };
    // The statements translated for sending together (prepared where asked); false when one
    // cannot go together.
    bool togetherStatements(QList<TogetherStatement> &statements, bool prepare, std::vector<Sent> &out);
    // Pipelined sending: a command, a statement, the answers of that many commands (true when
    // all succeeded), and the end of the pipeline at its sync (ORA-03113 when it broke).
    void sendPipelined(const char *sql);
    void sendPipelined(const Sent &s);
    bool readPipelined(int commands);
    void endPipeline();
    // Throws ORA-03114 without a connection; waits for a page read ahead first, so that the
    // connection is free.
    void requireConnection();
    void collectReadAhead();
    PGresult *exec(const char *sql);
    void execOrThrow(const char *sql);
    // Runs one statement: on its own when it needs no transaction and none is open, else in
    // the transaction (opened first when needed) inside a savepoint that undoes only it.
    PGresult *runStatement(const QByteArray &sql, const Params &params, bool needsTransaction,
                           const Translation *tr, const QString &source, int headerLength = 0);
    // The name of the server-side prepared statement of sql with the params' types, prepared
    // now when none is and no transaction is open (a failed prepare must not end one); empty
    // when the statement goes unprepared.
    QByteArray preparedName(const QByteArray &sql, const Params &params);
    // A prepared statement the server no longer has or whose plan's result changed: it is
    // forgotten, and true tells that the statement should run again unprepared.
    bool forgetStalePrepared(const PGresult *res, const QByteArray &sql, const Params &params);
    void forgetPrepared();
    // Runs the statement again with the string bind the server could not type as text; null
    // when the failure was another.
    PGresult *retryWithTextParameter(PGresult *failed, const QByteArray &sql, const Params &params,
                                     bool needsTransaction, const Translation *tr, const QString &source,
                                     int headerLength);
    // The session's package state as text, and that state set again after a rollback: Oracle's
    // package state is not part of a transaction.
    QByteArray packageState();
    void restorePackageState(const QByteArray &state);
    // After ORA-04068 the package state it names is cleared: the next call starts it afresh.
    void clearDiscardedPackageState(const PGresult *res);
    // PLS-00306 for a call of a routine that the server has (name as its message writes it,
    // with or without the schema), given arguments that none of its forms takes; empty when
    // the server has no routine of that name.
    QString wrongArguments(const QString &routine);
    [[noreturn]] void raise(const PGresult *res, const Translation *tr, const QString &source, int headerLength);
    // The notice of each COMMIT or ROLLBACK that PL/SQL marked in the statement in hand.
    static void receiveNotice(void *self, const PGresult *notice);
    // Whether a COMMIT in the statement that failed came after rows changed in the transaction.
    bool committedBeforeError() const;
    // After the statement that failed was undone: the transaction rolled back whole when PL/SQL
    // in it marked an ending (Oracle's ROLLBACK undid the work before the statement too).
    void endTransactionEndedInside();
    ExecResult executeBlock(const Translation &tr, const QString &source, QList<Variable> &vars);
    // A PL/SQL unit: created, or kept INVALID with its errors (PgUnitCompile.cpp).
    void executeUnit(const Translation &tr, const QString &source);
    // The errors the compile checks find in a unit that was created: none, or the unit is kept
    // INVALID with them and ORA-24344 is thrown.
    void checkUnit(const Translation &tr, const QString &text);
    // The errors of a unit from what the checks found (rows of source, lineno, sqlstate, message).
    void reportFindings(const Translation &tr, const QString &text, const PGresult *found);
    // A unit the user may not create: its owner's last compile checked again, as checkUnit.
    void revalidateUnit(const Translation &tr, const QString &text);
    // A statement failed because it called an INVALID unit: whether that unit compiled again
    // without errors, so that the statement may run once more.
    bool recompiledForCall(const PGresult *res);
    // ALTER ... COMPILE of a unit: whether it is VALID afterwards.
    bool recompileUnit(const QString &owner, const QString &name, const QString &type);
    // Runs a statement of a block's prelude; its failure is the block's compile error.
    void runPrelude(const Translation &piece, const QString &source);
    void fetchCursor(Variable &var);
    void afterTransactionEnd(bool committed);
    void endReadOnlyTransaction();
    Variable *findVariable(QList<Variable> &vars, const QString &name);
    // The translation of a statement, kept for statements run again and again (until the next DDL).
    std::shared_ptr<const Translation> translation(const QString &sql);
    // The values of a translated statement's binds, in their order; ORA-01008 when one is missing.
    Params bindParams(const Translation &tr, QList<Variable> &vars);

    PGconn *conn_ = nullptr;
    PGcancel *cancel_ = nullptr;
    std::mutex cancelLock_;
    DialectAdapter adapter_;
    PgCatalog catalog_;
    TypeMap types_;
    DateFormatter dates_;
    bool written_ = false;
    bool startedTransaction_ = false; // the last statement opened the transaction
    bool definitionRan_ = false;      // the last statement ran a data definition, to be committed
    int transactionEnd_ = 0;          // how PL/SQL in the last statement ended the transaction: 1 COMMIT, 2 ROLLBACK
    struct TransactionEnd {
        bool commit = false;
        bool changedBefore = false; // rows of the transaction were changed before it
    };
    std::vector<TransactionEnd> transactionEnds_; // those marked in the statement in hand
    QHash<QString, std::shared_ptr<const Translation>> translations_;
    QHash<QByteArray, QByteArray> prepared_; // statement text and bind types -> prepared name, empty: never
    bool unprepared_ = false;                // the statement in hand runs unprepared
    quint64 preparedCounter_ = 0;
    QHash<QString, QString> blocks_;   // block key -> procedure name
    QStringList pendingBlocks_;        // created in the open transaction
    int blockCounter_ = 0;
    int recompiles_ = 0;      // statements run again after an INVALID unit they called compiled
    QSet<QString> compiling_; // units being compiled, with those they call compiled first
    quint64 txGeneration_ = 0; // counts ended transactions: paged cursors end with them
    int openCursors_ = 0;      // paged cursors open in the current transaction
    PgCursor *readingAhead_ = nullptr; // the cursor whose next page is being read on another thread
    std::shared_ptr<char> alive_ = std::make_shared<char>(0); // paged cursors outliving us see it go
};

} // namespace ora::pg
