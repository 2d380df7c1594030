#include "platform/ora/OraclePackage.h"

#include "platform/ora/OracleQuery.h"

TOraclePackage::TOraclePackage(QObject *parent) : QObject(parent)
{
}

void TOraclePackage::callProcedure(const QString &name, const QVariantList &parameters)
{
    call(name, parameters, false);
}

QString TOraclePackage::callStringFunction(const QString &name, const QVariantList &parameters)
{
    return call(name, parameters, true);
}

QString TOraclePackage::call(const QString &name, const QVariantList &parameters, bool function)
{
    TOracleQuery q(session_);
    QStringList args;
    for (int i = 0; i < parameters.size(); ++i) {
        const QString var = QStringLiteral("P%1").arg(i + 1);
        q.declareVariable(var, otString);
        q.setVariable(var, parameters[i].toString());
        args << u':' + var;
    }
    const QString member = packageName_ + u'.' + name + (args.isEmpty() ? QString() : u'(' + args.join(u',') + u')');
    if (function) {
        q.declareVariable(QStringLiteral("RESULT$"), otString);
        q.setSql(QStringLiteral("begin :result$ := ") + member + QStringLiteral("; end;"));
    } else {
        q.setSql(QStringLiteral("begin ") + member + QStringLiteral("; end;"));
    }
    q.execute();
    return function ? q.getVariable(QStringLiteral("RESULT$")).toString() : QString();
}
