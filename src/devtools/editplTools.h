#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TOracleSession;

// A column of a table, as the structure page lists it.
struct TPlColumn {
    QString name;
    QString dataType;
    QString length;
};

// A text template of the tool schema (TAVR_UTIL.TAVR_PL_TPL).
struct TPlTemplate {
    QString sifra; // code, upper case
    QString desc;  // description
    QString cont;  // the text
};

// The lists of the PL/SQL editor's tools panel, read on the shared session: users, their
// tables and a table's columns; and the text templates, found, added and changed.
class TEditPLTools {
public:
    static QStringList users(TOracleSession *session);
    static QStringList tables(TOracleSession *session, const QString &owner);
    static QList<TPlColumn> columns(TOracleSession *session, const QString &owner, const QString &table);
    // The text inserted for the chosen columns: each name after the prefix (an alias and its
    // point), joined with ", ".
    static QString columnList(const QStringList &names, const QString &prefix);

    // The templates whose code begins with the text.
    static QList<TPlTemplate> findTemplates(TOracleSession *session, const QString &prefix);
    // Adds (insert) or changes a template. It is committed at once when the session held no
    // other open work; otherwise it stays in that transaction and false is returned. Throws
    // EOracleError (a code already taken: ORA-00001).
    static bool saveTemplate(TOracleSession *session, const TPlTemplate &tpl, bool insert);
};
