#pragma once

#include <QString>
#include <QStringList>

class TOracleQuery;
class TOracleSession;

// What to grant or revoke: on the objects of owner whose name is like filter and whose
// type occurs in the text of types; rights for tables, EXECUTE for the other objects.
struct TGrantChoice {
    QString owner;
    QString filter = QStringLiteral("%");
    QString types = QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY");
    QString rights = QStringLiteral("ALL");
    QString grantee = QStringLiteral("ZDR");
    bool grant = true;
};

// The outcome of one run.
struct TGrantResult {
    bool ok = false;        // every statement succeeded
    QString text;           // "OK", the failed names one per line, or the message of a failed run
    QStringList failed;     // every object whose statement failed
};

// Grants or revokes rights on all objects of an owner in one anonymous PL/SQL block on the
// session. When the owner is the logged-on user the block runs each statement through
// DBMS_SQL; for another owner it hands each statement to the owner's DODELIPRAVICE, which
// runs it with the owner's rights.
class TGrantAll {
public:
    explicit TGrantAll(TOracleSession *session);
    ~TGrantAll();

    // Oracle identifiers without quotes: a letter, then letters, digits, _ $ #; 30 at most.
    static bool isIdentifier(const QString &name);
    // A rights list: privilege words separated by commas.
    static bool isRightsList(const QString &rights);
    // The blocks as sent; the second holds "XXXXX" where the owner's name goes.
    static QString blockText();
    static QString blockTextOtherOwner();

    // True when the owner is not the logged-on user, so the second block runs.
    bool throughOwner(const QString &owner) const;
    // Runs the block for the choice; the owner and grantee must be identifiers (checked by
    // the caller). A block that fails gives the message of its kind.
    TGrantResult run(const TGrantChoice &choice);

    TOracleQuery *quPravice = nullptr;
    TOracleQuery *quPraviceRazlicenUser = nullptr;

private:
    TOracleSession *session_;
};
