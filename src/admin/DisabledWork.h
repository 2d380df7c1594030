#pragma once

#include <QString>
#include <QStringList>

class TOracleSession;

// A disabled foreign key as the constraints window works with it.
struct TDisabledForeignKey {
    QString owner, table, constraint;
    QString rOwner, rConstraint;
};

// What the violation query of a foreign key needs: its columns and the referenced key's table
// and columns, each in position order.
struct TForeignKeyColumns {
    QStringList columns;
    QString rTable;
    QStringList rColumns;
};

// The work of the disabled-constraint and disabled-trigger windows without their widgets, on
// the shared main session.
class TDisabledWork {
public:
    explicit TDisabledWork(TOracleSession *session) : session_(session) {}

    // The columns of the key and of the key it refers to.
    TForeignKeyColumns columnsOf(const TDisabledForeignKey &key) const;
    // The rows of the key's table that the key would refuse: every key column filled and no
    // row of the referenced table with those values.
    static QString violationQuery(const TDisabledForeignKey &key, const TForeignKeyColumns &columns);
    // ENABLE of the key; throws EOracleError (ORA-02298 while rows violate it).
    void enableConstraint(const TDisabledForeignKey &key);
    // ALTER TRIGGER owner.trigger ENABLE or DISABLE; throws EOracleError.
    void switchTrigger(const QString &owner, const QString &trigger, bool enable);

private:
    TOracleSession *session_;
};
