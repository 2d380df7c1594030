#pragma once

#include <QByteArray>
#include <QString>

namespace win {

// The encodings the programs meet in their files.
enum class TextEncoding {
    Utf8,
    Utf8Bom, // UTF-8 behind a byte-order mark, which marks the encoding in the file
    Cp1250,
};

// Windows-1250 (Central European) conversions. The five bytes the code page leaves
// undefined map to the C1 control characters of the same value, so every byte sequence
// survives a round trip. Characters the code page cannot hold become '?'.
QString fromCp1250(QByteArrayView bytes);
QByteArray toCp1250(const QString &text);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray &bytes);

bool startsWithByteOrderMark(const QByteArray &bytes);
// The bytes after one leading UTF-8 byte-order mark.
QByteArrayView withoutByteOrderMark(const QByteArray &bytes);
// UTF-8 bytes as text: one leading byte-order mark is dropped, any further one is text.
QString fromUtf8WithoutMark(const QByteArray &bytes);

// Decodes bytes as UTF-8 when they are valid UTF-8, otherwise as Windows-1250; one leading
// byte-order mark is dropped either way. Reports which encoding was used.
QString decodeText(const QByteArray &bytes, TextEncoding *used = nullptr);
// The bytes of the text. UTF-8 goes behind a byte-order mark when asked so, and also when
// the text itself begins with U+FEFF, so that the reader, which drops one mark, gives the
// text back whole.
QByteArray encodeText(const QString &text, TextEncoding encoding);

} // namespace win
