#include "platform/win/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace win;

namespace {

// Decodes one byte with the C library's own Windows-1250 converter; -1 when it has none.
int iconvDecode(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1250");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -2;
    char in[1] = {static_cast<char>(byte)};
    char out[4] = {};
    char *pin = in;
    char *pout = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &pin, &inLeft, &pout, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return -1;
    return static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8);
}

} // namespace

TEST(CodePage, EveryByteDecodesAsTheSystemConverterDoes)
{
    ASSERT_NE(iconvDecode('A'), -2) << "iconv has no CP1250";
    for (int b = 0; b < 256; ++b) {
        const QString ours = fromCp1250(QByteArray(1, static_cast<char>(b)));
        ASSERT_EQ(ours.size(), 1);
        const int theirs = iconvDecode(static_cast<unsigned char>(b));
        if (theirs == -1) // undefined in the code page: kept as the C1 control of that value
            EXPECT_EQ(ours.at(0).unicode(), b) << "byte " << b;
        else
            EXPECT_EQ(ours.at(0).unicode(), theirs) << "byte " << b;
    }
}

TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toCp1250(fromCp1250(all)), all);
}

TEST(CodePage, SlovenianLettersAndUnmappableCharacters)
{
    EXPECT_EQ(toCp1250(QStringLiteral("čšžČŠŽ")), QByteArray("\xE8\x9A\x9E\xC8\x8A\x8E"));
    EXPECT_EQ(fromCp1250("\xE8\x9A\x9E\xC8\x8A\x8E"), QStringLiteral("čšžČŠŽ"));
    EXPECT_EQ(toCp1250(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_EQ(toCp1250(QString(QChar(0))), QByteArray(1, '\0'));
}

TEST(CodePage, DecodeTextPrefersUtf8AndFallsBack)
{
    struct Case {
        QByteArray bytes;
        QString text;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("plain"), TextEncoding::Utf8},
        {"\xC4\x8D\x65", QStringLiteral("če"), TextEncoding::Utf8},
        {"\xEF\xBB\xBFx", QStringLiteral("x"), TextEncoding::Utf8},
        {"\xE8\x65", QStringLiteral("če"), TextEncoding::Cp1250},
        {"ok \x8A", QStringLiteral("ok Š"), TextEncoding::Cp1250},
        {"", QString(), TextEncoding::Utf8},
    };
    for (const Case &c : cases) {
        TextEncoding used{};
        EXPECT_EQ(decodeText(c.bytes, &used), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(used, c.encoding) << c.bytes.toHex().constData();
    }
}

TEST(CodePage, EncodeTextUsesTheGivenEncoding)
{
    EXPECT_EQ(encodeText(QStringLiteral("č"), TextEncoding::Utf8), QByteArray("\xC4\x8D"));
    EXPECT_EQ(encodeText(QStringLiteral("č"), TextEncoding::Cp1250), QByteArray("\xE8"));
}
