#include "shell/MainSettings.h"
#include "shell/Zamenjave.h"

#include <gtest/gtest.h>

namespace {

const QString U = QStringLiteral("IZAS3");
const QString F = QStringLiteral("FZAS3");

struct Case {
    const char *text;
    const char *expected;
};

} // namespace

TEST(Zamenjave, ScriptText)
{
    const Case cases[] = {
        {"select * from tavn.kr031org0", "select * from IZAS3.kr031org0"},
        {"TAVN.kr031org0 at the start", "TAVN.kr031org0 at the start"},
        {"x (TAVN.a,TAVN.b)", "x (IZAS3.a,IZAS3.b)"},
        {"x\tTAVN.a\r\nTAVN.b\n+TAVN.c*TAVN.d=TAVN.e<TAVN.f>TAVN.g/TAVN.h",
         "x\tIZAS3.a\r\nIZAS3.b\n+IZAS3.c*IZAS3.d=IZAS3.e<IZAS3.f>IZAS3.g/IZAS3.h"},
        {"x MYTAVN.a 1TAVN.b _TAVN.c", "x MYTAVN.a 1TAVN.b _TAVN.c"},
        {"x TAVN.TAVN.a", "x IZAS3.TAVN.a"},
        {"where owner='TAVN' or owner = 'faktur'", "where owner='IZAS3' or owner = 'FZAS3'"},
        {"insert into faktur.racun select * from tavn.t", "insert into FZAS3.racun select * from IZAS3.t"},
        {"grant select on x to zdr", "grant select on x TO GZAS3"},
        {"grant select on x TO ZDR;", "grant select on x TO GZAS3;"},
        {"grant select on x to zdravnik", "grant select on x to zdravnik"},
        {"grant select on x to ZDR_ADMIN", "grant select on x to ZDR_ADMIN"},
        {"no names here", "no names here"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zamenjave(QString::fromUtf8(c.text), QStringLiteral("SKRIPTA"), U, F), QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(Zamenjave, CommandLine)
{
    const Case cases[] = {
        {"CONNECT TAVN 6 PROD", "CONNECT IZAS3 6 PROD"},
        {"CONNECT FAKTUR 6 PROD", "CONNECT FZAS3 6 PROD"},
        {"OWNER TAVN", "OWNER TAVN"},
        {"SCRIPT X.SQL TAVN.", "SCRIPT X.SQL TAVN."},
    };
    MainSettings settings;
    settings.currUserAsTavn = U;
    settings.currUserAsFaktur = F;
    for (const Case &c : cases) {
        EXPECT_EQ(zamenjave(settings, QString::fromUtf8(c.text), QStringLiteral("UKAZ")), QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(Zamenjave, LongTextIsRewrittenWhole)
{
    const QString line = QStringLiteral("update tavn.t set a=1 where b in (select b from faktur.s);\n");
    const QString text = line.repeated(30000);  // well over a million characters
    const QString expected = QStringLiteral("update IZAS3.t set a=1 where b in (select b from FZAS3.s);\n").repeated(30000);
    EXPECT_EQ(zamenjave(text, QStringLiteral("SKRIPTA"), U, F), expected);
}

TEST(Zamenjave, EmptyNamesReplaceByNothing)
{
    EXPECT_EQ(zamenjave(QStringLiteral("x tavn.t"), QStringLiteral("SKRIPTA"), QString(), QString()),
              QStringLiteral("x .t"));
    EXPECT_EQ(zamenjaj(QStringLiteral("a Tavn b"), QStringLiteral("tavn"), QStringLiteral("X")), QStringLiteral("a X b"));
}
