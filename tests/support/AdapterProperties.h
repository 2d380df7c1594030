#pragma once
// What every translation of the dialect adapter keeps of the caller's text, checked by the
// tests and the fuzz target alike.
#include "platform/ora/pg/DialectAdapter.h"

#include <QString>

namespace adaptertest {

// The first way the translation breaks the caller's text, empty when it keeps it: the text
// for the server reads as PostgreSQL without an unterminated quote or comment, with no
// comment, escape string, bit string, Unicode string or string continuation, and with no
// statement boundary the caller's text lacked; every string literal of the caller's text
// is a string of the translation with the same characters, and every quoted name a quoted
// name or string of it (PostgreSQL's case of an upper-case Oracle name allowed, a package's
// member as the routine package$member). The statements of a block's prelude, one statement
// each, count as text of the translation. A dynamic SQL text written as one string (after
// EXECUTE IMMEDIATE or OPEN ... FOR) may instead be a string of the translation that is the
// text's own translation in catalog, which keeps the text's literals in turn.
QString boundaryFault(const QString &oracle, const ora::pg::Translation &tr, ora::pg::Catalog *catalog = nullptr);

} // namespace adaptertest
