#pragma once

#include <QList>
#include <QString>

class TOracleSession;

// One object of an owner's list: the name cut to 40 characters as the list shows it, the full
// name that compile and drop use, the type, the status, the last change as the list shows it
// ("DD.MM.YYYY  HH:MI"), the data dictionary's TIMESTAMP text and the ordering key.
struct TErrObject {
    QString name;
    QString fullName;
    QString type;
    QString status;
    QString lastModification;
    QString timestamp;
    QString poz;
};

// One compile error of an owner's unit.
struct TErrLine {
    QString name;
    QString type;
    QString line;
    QString position;
    QString text;
};

// How a compile of one object ended: it compiled, it is still invalid (its errors are in the
// error list), or the statement failed with the message told.
struct TObjectCompileResult {
    enum Outcome { Compiled, StillInvalid, Failed };
    Outcome outcome = Compiled;
    QString message;
};

// The work of the invalid-object list: lists an owner's stored units and views (the invalid
// ones or all), their compile errors, compiles one object and drops one. Owner and names
// reach ALTER and DROP as checked, quoted identifiers.
class TInvalidObjects {
public:
    explicit TInvalidObjects(TOracleSession *session) : session_(session) {}

    // The order of the full list, chosen by the radio buttons.
    enum Order { ByType, ByName, ByLastModification };
    // The ordering line of a list: the invalid list by its key ("@" GETSEQUENCE, "A" package
    // headers, "B" bodies, "C" the rest), the full list by the chosen order.
    static QString orderLine(bool invalidList, Order order);
    // The compile statement of an object: a package header compiles with the suffix
    // PACKAGE, a body with BODY, every other type without one. Throws EOracleError for an
    // owner or name that no identifier can hold.
    static QString compileStatement(const QString &owner, const QString &name, const QString &type);
    static QString dropStatement(const QString &owner, const QString &name, const QString &type);
    // The owner edit holds a name that an identifier can hold (no quote, 1 to 128 characters).
    static bool validOwner(const QString &owner);

    // The owner's objects: "INVALID" lists only invalid ones, "ALL" every one; namePattern is a
    // LIKE pattern on the name (empty: all names).
    QList<TErrObject> list(const QString &owner, const QString &stat, const QString &namePattern,
                           const QString &orderLine) const;
    // The owner's compile errors, by name and line sequence.
    QList<TErrLine> errors(const QString &owner) const;
    // Compiles one object by its full name and type.
    TObjectCompileResult compile(const QString &owner, const QString &name, const QString &type) const;
    // Drops one object. Throws EOracleError when the server refuses.
    void drop(const QString &owner, const QString &name, const QString &type) const;
    // The owner's object of that name and type is INVALID.
    bool stillInvalid(const QString &owner, const QString &name, const QString &type) const;

private:
    TOracleSession *session_;
};
