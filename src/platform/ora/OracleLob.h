#pragma once

#include "platform/ora/OracleDriver.h"
#include "platform/ora/OracleTypes.h"

#include <QByteArray>
#include <QString>

class TOracleSession;

// A LOB locator: bound to the RETURNING ... INTO variable of an insert or update, it points
// to the CLOB or BLOB of the row afterwards, and writing it stores the value in that row.
class TLOBLocator {
public:
    explicit TLOBLocator(TOracleSession *session, TOracleType type = otCLOB);

    TOracleType type() const { return var_.type; }
    // True until a statement has returned the LOB.
    bool isNull() const { return var_.lobRowid.isEmpty(); }

    void write(const QString &text);
    void write(const QByteArray &bytes);
    QString asString();
    QByteArray asBytes();

    // Called by the query that returned the LOB.
    void assign(const ora::Variable &var);

private:
    TOracleSession *session_;
    ora::Variable var_;
};
