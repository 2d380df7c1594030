#pragma once

#include "platform/ora/OracleError.h"

#include <libpq-fe.h>

namespace ora::pg {

// Oracle's number and text for a server error: the errors that have an Oracle twin get
// Oracle's text; a message the server raised as "ORA-nnnnn: ..." is kept as it is.
struct OracleText {
    int code = 0;
    QString text;
};
OracleText oracleText(const PGresult *res, bool dropStatement = false);

// The Oracle-style message of a code with its standard text.
QString standardMessage(int code);

// The line and column (from 1) of a character offset in a text.
void lineAndColumn(const QString &text, int offset, int &line, int &column);

} // namespace ora::pg
