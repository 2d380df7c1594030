#pragma once

#include "platform/ora/OracleError.h"

#include <QStringList>

#include <libpq-fe.h>

namespace ora::pg {

// Oracle's number and text for a server error: the errors that have an Oracle twin get
// Oracle's text; a message the server raised as "ORA-nnnnn: ..." is kept as it is.
struct OracleText {
    int code = 0;
    QString text;
};
// A message the mapping has no Oracle answer for gives ORA-00600 and is reported. A
// "PLS-nnnnn: ..." message the server raised comes back bare with code 6550.
// nameAtError: the dotted name of the caller's text where the server's error points, as
// dottedNameAt() reads it; Oracle names it whole where the server names only its first part.
OracleText oracleText(const PGresult *res, bool dropStatement = false, const QStringList &nameAtError = {});

// The dotted name ("nopkg.proc", "a."B"") that begins at offset of text, part by part as
// Oracle spells them: upper case unless quoted. Empty when no name begins there.
QStringList dottedNameAt(const QString &text, int offset);

// The PL/SQL compiler's text ("PLS-00103: ...", "PL/SQL: ORA-00942: ...") of an error the
// server gave when it compiled a block or unit. A symbol the server met that the caller's
// source does not hold is named as the source's symbol at offset, where the error lies.
QString compileErrorText(const PGresult *res, const QString &source = QString(), int offset = -1);

// Oracle's code for a failed logon, from the client library's message.
int logonErrorCode(const QString &message);

// Records a server message that no mapping turned into Oracle's: appended to the file that
// TAVR_UNMAPPED_SERVER_MESSAGES names, where the test harness finds it; nothing without it.
void reportUnmappedMessage(const QString &state, const QString &message);

// The SQLSTATE of the server's error that is Oracle's error code (positive), or empty.
QString sqlStateOf(int code);
// The Oracle-style message of a code with its standard text.
QString standardMessage(int code);

// The line and column (from 1) of a character offset in a text.
void lineAndColumn(const QString &text, int offset, int &line, int &column);

} // namespace ora::pg
