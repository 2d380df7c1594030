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
// each, count as text of the translation.
QString boundaryFault(const QString &oracle, const ora::pg::Translation &tr);

} // namespace adaptertest
