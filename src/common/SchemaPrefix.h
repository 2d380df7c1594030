#pragma once

#include <QString>

// The table-refresh program's schema-name replacement: every occurrence of old (found
// ignoring case) becomes new when the character before it in the text is one of
// "*", ".", blank, "(", "=", ",", "<" or ">"; an occurrence at the very start of the
// text, or after any other character, stays as it stands.
QString ReplaceSchemaPrefix(const QString &text, const QString &oldText, const QString &newText);
