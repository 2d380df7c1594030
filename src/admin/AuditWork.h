#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

class TOracleSession;

// The work of the audit window without its widgets: the audit user of the session, the
// audited tables with their triggers, the counts of the audit triggers, switching them, and
// the parameter "Auditing".
class TAuditWork {
public:
    explicit TAuditWork(TOracleSession *session) : session_(session) {}

    // Sets the audit user of the session (a database with several installations).
    void setAuditUser(const QString &user);
    // The audit tables of TAVR_AUDIT, each with the first audit trigger of its table.
    QStringList tableLines();
    // Enabled and disabled audit triggers (empty when there are none of a kind).
    QPair<QString, QString> triggerCounts();
    // Switches every audit trigger not yet in the state; returns how many were switched. A
    // failing ALTER TRIGGER ends the switching at that trigger and raises.
    int switchTriggers(bool enable);
    QString auditingParameter();
    // Writes the parameter and commits.
    void saveAuditingParameter(const QString &value);

    // The audited table's name in an audit table's name: characters 5 to 14.
    static QString baseName(const QString &auditTable);

private:
    TOracleSession *session_;
};
