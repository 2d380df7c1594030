#pragma once

#include <QByteArray>
#include <QString>

namespace win {

// The encodings the programs meet in their files.
enum class TextEncoding { Utf8, Cp1250 };

// Windows-1250 (Central European) conversions. The five bytes the code page leaves
// undefined map to the C1 control characters of the same value, so every byte sequence
// survives a round trip. Characters the code page cannot hold become '?'.
QString fromCp1250(const QByteArray &bytes);
QByteArray toCp1250(const QString &text);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray &bytes);

// Decodes bytes as UTF-8 when they are valid UTF-8 (a leading byte-order mark is
// dropped), otherwise as Windows-1250. Reports which encoding was used.
QString decodeText(const QByteArray &bytes, TextEncoding *used = nullptr);
QByteArray encodeText(const QString &text, TextEncoding encoding);

} // namespace win
