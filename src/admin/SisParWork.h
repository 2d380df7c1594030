#pragma once

#include <QString>

class TOracleSession;

// The work of the system-parameters window without its widgets: the check of a typed value
// against its definition, and bringing a partner's parameters up to date with the
// definitions of partner SETUP.
class TSisParWork {
public:
    explicit TSisParWork(TOracleSession *session) : session_(session) {}

    // Whether a value fits its definition: of the type ("N" an integer, "D" a date
    // "DD.MM.YYYY", anything else any text) and among the allowed values (separated by ",";
    // none allows any); an empty value always fits. The refusal's message in *message.
    static bool checkValue(const QString &value, const QString &type, const QString &allowed, QString *message);
    // For every definition of SETUP the partner gets a row of that name, or its row gets the
    // definition's type, allowed values and entry definition where they differ; values are
    // never copied. One statement: all of it or nothing; then the session commits. Throws
    // EOracleError.
    void syncPartner(const QString &partner);

private:
    TOracleSession *session_;
};
