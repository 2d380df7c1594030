#pragma once

#include "refresh_tool/RfsContext.h"

#include <QList>
#include <QString>

// The command lines of the table-refresh program: their grammar, tags, item lists, password
// codes, database placeholders and the schema names of the current installation.

// One command line: the command word and up to three arguments.
struct TRfsCommand {
    QString word;
    QString arg1, arg2, arg3;
};

// The grammar of one line: the word before the first blank (upper-cased); for PREPARE, REFRESH
// and SQL the whole rest, trimmed, is argument 1; otherwise up to three blank-separated,
// upper-cased arguments.
void ParseCommandLine(const QString &line, QString &command, QString &arg1, QString &arg2, QString &arg3);
TRfsCommand parseCommand(const QString &line);

// A line of the command list as the dispatcher takes it: "#" lines and tagged lines the tag
// list does not select are the word "KOMENTAR"; a selected tagged line loses its tag (the text
// up to the first "_" of its command word) and is parsed as an untagged one.
TRfsCommand commandOfLine(const QString &line, const QString &tagList);
// The tag of a line that begins with "/": the text between "/" and a "_" at position 2 to 12,
// otherwise "XXX".
QString tagOfLine(const QString &line);

// The items of a REFRESH list, trimmed; empty items are left out.
QStringList refreshItems(const QString &list);

// One item of a PREPARE list: a fixed set or table name, and the filter in double quotes.
struct TPrepareItem {
    QString name;
    QString filter;
    bool operator==(const TPrepareItem &) const = default;
};
QList<TPrepareItem> prepareItems(const QString &list);

// The logon password of a CONNECT line's password argument: the argument itself when it has two
// or more characters, the remembered password of the user on the database, or one of the four
// built-in passwords of the codes "6" to "9". Returns the password-known flag; the password
// stays as it was when it is not known.
bool ResolvePassword(const QString &database, const QString &user, const QString &argument, QString &password);

// A database word "XXXXXS" is the database given for it, any other word beginning "XXXXX" the
// database given for the others; every other word stays.
QString ReplacePlaceholderDatabase(const QString &word, const QString &databaseS, const QString &databaseOther);

// For the kind "SQL" every "TAVN." and "FAKTUR." become the current installation's users with a
// dot; for any other kind the same with a blank after the names.
QString SubstituteSchemas(const TRfsContext &ctx, const QString &text, const QString &kind);
