#pragma once

// Windows-1250 conversions of whole fields and memos straight into a given buffer, one
// UTF-16 unit per byte, with the characters of win::fromCp1250 and win::toCp1250.

#include <QtGlobal>

namespace xbase::cp1250 {

// Writes the n characters of the bytes to `to`.
void decode(const char *bytes, qsizetype n, char16_t *to);
// Writes the n bytes of the UTF-16 units to `to`; a character the code page lacks is '?'.
void encode(const char16_t *units, qsizetype n, char *to);

} // namespace xbase::cp1250
