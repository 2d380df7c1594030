// Names and values put into SQL text where a statement takes no binds.
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleNames.h"

#include <gtest/gtest.h>

namespace {

int errorOf(const QString &name)
{
    try {
        quotedIdentifier(name);
    } catch (const EOracleError &e) {
        return e.errorCode();
    }
    return 0;
}

} // namespace

TEST(OracleNames, IdentifiersAreQuotedAsSpelt)
{
    EXPECT_EQ(quotedIdentifier(QStringLiteral("EMP")), QStringLiteral("\"EMP\""));
    EXPECT_EQ(quotedIdentifier(QStringLiteral("Mixed Case$1")), QStringLiteral("\"Mixed Case$1\""));
    EXPECT_EQ(qualifiedName(QStringLiteral("TAVN"), QStringLiteral("Emp")), QStringLiteral("\"TAVN\".\"Emp\""));
    EXPECT_EQ(quotedIdentifier(QString(128, u'A')).size(), 130);
}

TEST(OracleNames, NamesNoIdentifierHoldsAreRefused)
{
    EXPECT_EQ(errorOf(QString()), 1741);
    EXPECT_EQ(errorOf(QString(129, u'A')), 972);
    EXPECT_EQ(errorOf(QStringLiteral("EMP\" where 1=1 --")), 904);
    EXPECT_EQ(errorOf(QStringLiteral("EMP") + QChar(u'\0')), 904);
    EXPECT_THROW(qualifiedName(QStringLiteral("TAVN"), QString()), EOracleError);
}

TEST(OracleNames, LiteralsDoubleTheirQuotes)
{
    EXPECT_EQ(quotedLiteral(QStringLiteral("DD.MM.YYYY")), QStringLiteral("'DD.MM.YYYY'"));
    EXPECT_EQ(quotedLiteral(QStringLiteral("DD \"o'clock\"")), QStringLiteral("'DD \"o''clock\"'"));
    EXPECT_EQ(quotedLiteral(QString()), QStringLiteral("''"));
}
