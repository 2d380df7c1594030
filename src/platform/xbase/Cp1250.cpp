#include "Cp1250.h"

#include "platform/win/CodePage.h"

#include <QByteArray>
#include <QString>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xbase::cp1250 {

namespace {

// The characters of the bytes 0x80..0xFF.
const char16_t *highCharacters()
{
    static const QString table = [] {
        QByteArray high(128, '\0');
        for (int i = 0; i < 128; ++i)
            high[i] = char(0x80 + i);
        return win::fromCp1250(high);
    }();
    static const char16_t *const characters = reinterpret_cast<const char16_t *>(table.constData());
    return characters;
}

// The byte of every UTF-16 unit.
const char *bytesOfUnits()
{
    static const QByteArray table = [] {
        QString all(0x10000, Qt::Uninitialized);
        for (int u = 0; u < 0x10000; ++u)
            all[u] = QChar(char16_t(u));
        return win::toCp1250(all);
    }();
    return table.constData();
}

} // namespace

void decode(const char *bytes, qsizetype n, char16_t *to)
{
    const char16_t *high = highCharacters();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, then eight, widened to units; the few of 0x80 and above then
    // looked up.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8), _mm_unpackhi_epi8(v, zero));
        for (unsigned mask = unsigned(_mm_movemask_epi8(v)); mask != 0; mask &= mask - 1) {
            const int k = __builtin_ctz(mask);
            to[i + k] = high[uchar(bytes[i + k]) - 0x80];
        }
    }
    if (i + 8 <= n) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_unpacklo_epi8(v, zero));
        for (unsigned mask = unsigned(_mm_movemask_epi8(v)) & 0xFF; mask != 0; mask &= mask - 1) {
            const int k = __builtin_ctz(mask);
            to[i + k] = high[uchar(bytes[i + k]) - 0x80];
        }
        i += 8;
    }
#endif
    for (; i < n; ++i) {
        const auto b = uchar(bytes[i]);
        to[i] = b < 0x80 ? char16_t(b) : high[b - 0x80];
    }
}

void encode(const char16_t *units, qsizetype n, char *to)
{
    const char *table = bytesOfUnits();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time narrowed to bytes; the few of 0x80 and above then looked up.
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to + i), _mm_packus_epi16(v, v));
        const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero)));
        for (unsigned mask = ~ascii & 0x5555; mask != 0; mask &= mask - 1) {
            const int k = __builtin_ctz(mask) / 2;
            to[i + k] = table[units[i + k]];
        }
    }
#endif
    for (; i < n; ++i)
        to[i] = units[i] < 0x80 ? char(units[i]) : table[units[i]];
}

} // namespace xbase::cp1250
