#pragma once

#include <QString>

// Pieces of SQL text built from names and values that a statement cannot take as binds
// (names of tables and owners, values of ALTER SESSION).

// The name as an Oracle quoted identifier, "NAME", exactly as the data dictionary spells it.
// Throws EOracleError for a name that no identifier can hold: ORA-01741 when it is empty,
// ORA-00972 when it is longer than 128 characters, ORA-00904 when it holds a double quote or
// a NUL character.
QString quotedIdentifier(const QString &name);

// owner.name with both parts quoted identifiers.
QString qualifiedName(const QString &owner, const QString &name);

// The text as an SQL string literal: in single quotes, each single quote doubled.
QString quotedLiteral(const QString &text);
