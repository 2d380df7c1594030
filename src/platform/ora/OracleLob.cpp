#include "platform/ora/OracleLob.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"

TLOBLocator::TLOBLocator(TOracleSession *session, TOracleType type) : session_(session)
{
    var_.type = type;
}

void TLOBLocator::assign(const ora::Variable &var)
{
    const TOracleType type = var_.type;
    var_ = var;
    var_.type = type;
}

void TLOBLocator::write(const QString &text)
{
    TSessionGuard guard(session_->lock());
    session_->connection().writeLob(var_, text);
}

void TLOBLocator::write(const QByteArray &bytes)
{
    TSessionGuard guard(session_->lock());
    session_->connection().writeLob(var_, bytes);
}

QString TLOBLocator::asString()
{
    TSessionGuard guard(session_->lock());
    return session_->connection().readLob(var_).toString();
}

QByteArray TLOBLocator::asBytes()
{
    TSessionGuard guard(session_->lock());
    return session_->connection().readLob(var_).toByteArray();
}
