#include "common/SchemaPrefix.h"

#include <gtest/gtest.h>

TEST(ReplaceSchemaPrefix, ReplacesAfterItsSeparatorsOnly)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"select * from tavn.kr031org0", "select * from IZAS3.kr031org0"},
        {"tavn.kr031org0 at the start", "tavn.kr031org0 at the start"},
        {"x=(TAVN.a,TAVN.b)<TAVN.c>TAVN.d*TAVN.e", "x=(IZAS3.a,IZAS3.b)<IZAS3.c>IZAS3.d*IZAS3.e"},
        {"MYTAVN.t 1TAVN.t _TAVN.t", "MYTAVN.t 1TAVN.t _TAVN.t"},
        {"'TAVN.t' /TAVN.t\nTAVN.t", "'TAVN.t' /TAVN.t\nTAVN.t"},
        {" TAVN.TAVN.x", " IZAS3.IZAS3.x"},
        {"no names here", "no names here"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReplaceSchemaPrefix(QString::fromUtf8(c.text), QStringLiteral("TAVN."), QStringLiteral("IZAS3.")),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
    EXPECT_EQ(ReplaceSchemaPrefix(QStringLiteral("CONNECT TAVN 6"), QStringLiteral("TAVN "), QStringLiteral("IZAS3 ")),
              QStringLiteral("CONNECT IZAS3 6"));
}
