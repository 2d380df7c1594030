#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class TOracleSession;

// Calls members of a stored package: procedures with string parameters and string functions.
class TOraclePackage : public QObject {
    Q_OBJECT
public:
    explicit TOraclePackage(QObject *parent = nullptr);

    TOracleSession *session() const { return session_; }
    void setSession(TOracleSession *session) { session_ = session; }
    // "OWNER.PACKAGE" or "PACKAGE".
    QString packageName() const { return packageName_; }
    void setPackageName(const QString &name) { packageName_ = name; }

    void callProcedure(const QString &name, const QVariantList &parameters);
    QString callStringFunction(const QString &name, const QVariantList &parameters);

private:
    QString call(const QString &name, const QVariantList &parameters, bool function);

    TOracleSession *session_ = nullptr;
    QString packageName_;
};
