// Oracle's DATE arithmetic, its numbers' digits and ROWNUM limits with binds, run through the
// access layer on the stand-in server as the programs run them: differences of dates are exact
// to the second, a date moved by a fraction of a day lands on the second, a number has no more
// than 38 digits, ROWNUM compares with binds as with numbers, and TO_CHAR writes RR as the year.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Bind {
    const char *name;
    TOracleType type;
    const char *value;
};

struct Case {
    const char *name;
    const char *sql; // one row of one column
    std::vector<Bind> binds;
    const char *text; // the value as the programs read it
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

#define D0 "to_date('01.03.2024 00:00:00', 'DD.MM.YYYY HH24:MI:SS')"
#define D(t) "to_date('01.03.2024 " t "', 'DD.MM.YYYY HH24:MI:SS')"

const Case cases[] = {
    {"TimestampKeepsTheFractionOfFF",
     "select to_char(to_timestamp('2024-01-02 10:11:12.123', 'YYYY-MM-DD HH24:MI:SS.FF'), 'HH24:MI:SS.FF3') from dual", {},
     "10:11:12.123"},
    {"TimestampWithTheZoneOfItsText",
     "select to_char(to_timestamp_tz('2024-01-02 10:11:12 +02:00', 'YYYY-MM-DD HH24:MI:SS TZH:TZM') at time zone 'UTC', "
     "'DD.MM.YYYY HH24:MI:SS') from dual",
     {}, "02.01.2024 08:11:12"},
    {"TimestampPutInAnOffsetAndARegion",
     "select to_char(from_tz(timestamp '2024-01-02 10:00:00', '+02:00') at time zone 'UTC', 'HH24:MI') || ' ' "
     "|| to_char(from_tz(timestamp '2024-07-02 10:00:00', 'Europe/Ljubljana') at time zone 'UTC', 'HH24:MI') from dual",
     {}, "08:00 08:00"},
    {"DateWithNlsParameters",
     "select to_char(" D("10:05:00") ", 'Dy, DD Mon YYYY HH24:MI', 'NLS_DATE_LANGUAGE = AMERICAN') from dual", {},
     "Fri, 01 Mar 2024 10:05"},
    {"TimeInUtc",
     "select to_char(sys_extract_utc(to_timestamp_tz('2024-01-02 10:00 +02:00', 'YYYY-MM-DD HH24:MI TZH:TZM')), "
     "'DD.MM.YYYY HH24:MI') from dual",
     {}, "02.01.2024 08:00"},
    {"TwoSecondsInSeconds", "select (" D("00:00:02") " - " D0 ") * 86400 from dual", {}, "2"},
    {"NinetySecondsInMinutes", "select (" D("00:01:30") " - " D0 ") * 24 * 60 from dual", {}, "1.5"},
    {"OneSecondInSecondsStepByStep", "select (" D("00:00:01") " - " D0 ") * 24 * 60 * 60 from dual", {}, "1"},
    {"SevenSecondsTimesABind", "select (" D("00:00:07") " - " D0 ") * :f from dual", {{"F", otInteger, "86400"}}, "7"},
    {"HalfADay", "select " D("12:00:00") " - " D0 " from dual", {}, "0.5"},
    {"WholeDaysBack", "select " D0 " - to_date('01.02.2024', 'DD.MM.YYYY') from dual", {}, "29"},
    {"DifferenceOfAMovedDate", "select (" D0 " + 1) - " D0 " from dual", {}, "1"},
    {"AnHourBefore", "select to_char(" D0 " - 1/24, 'DD.MM.YYYY HH24:MI:SS') from dual", {}, "29.02.2024 23:00:00"},
    {"HalfADayAfterTheTruncatedDate", "select to_char(trunc(" D("17:45:10") ") + 0.5, 'HH24:MI:SS') from dual", {}, "12:00:00"},
    {"AThirdOfADayLandsOnTheSecond", "select to_char(" D0 " + 1/3, 'HH24:MI:SS') from dual", {}, "08:00:00"},
    {"SecondsByABind", "select to_char(" D0 " + :s / 86400, 'HH24:MI:SS') from dual", {{"S", otInteger, "59"}}, "00:00:59"},
    {"FractionOfASecondRounds", "select to_char(" D0 " + 0.6 / 86400, 'HH24:MI:SS') from dual", {}, "00:00:01"},
    {"MinutesBackByAFloatBind", "select to_char(" D0 " - :m / 1440, 'DD HH24:MI:SS') from dual", {{"M", otFloat, "90"}},
     "29 22:30:00"},
    {"DateBindsApartInMinutes", "select (:d2 - :d1) * 24 * 60 from dual",
     {{"D2", otDate, "2024-03-01 10:00:00"}, {"D1", otDate, "2024-03-01 08:45:00"}}, "75"},
    {"DateBindToADateInSeconds", "select (" D("00:00:03") " - :d) * 86400 from dual", {{"D", otDate, "2024-03-01 00:00:00"}}, "3"},
    {"DateBindADayOn", "select to_char(:d + 1, 'DD.MM.YYYY HH24:MI:SS') from dual", {{"D", otDate, "2024-02-28 23:59:59"}},
     "29.02.2024 23:59:59"},
    {"TimeOfDayInHours", "select (" D("10:30:00") " - trunc(" D("10:30:00") ")) * 24 from dual", {}, "10.5"},
    {"MonthLaterInDays", "select add_months(" D("10:00:00") ", 1) - " D("10:00:00") " from dual", {}, "31"},
    {"LastDayKeepsTheTime", "select to_char(last_day(" D("10:00:00") "), 'DD.MM.YYYY HH24:MI:SS') from dual", {},
     "31.03.2024 10:00:00"},
    {"TruncatedToTheMonthInDays", "select " D("12:00:00") " - trunc(" D("12:00:00") ", 'MM') from dual", {}, "0.5"},
    {"MonthsBetweenCountsTheTime",
     "select months_between(to_date('15.02.2020 12:00', 'DD.MM.YYYY HH24:MI'), to_date('01.01.2020', 'DD.MM.YYYY')) * 31 "
     "from dual",
     {}, "45.5"},
    {"MonthsBetweenBackwards",
     "select months_between(:a, to_date('15.02.2020 12:00', 'DD.MM.YYYY HH24:MI')) * 31 from dual", {{"A", otDate, "2020-01-01 00:00:00"}},
     "-45.5"},
    {"MonthsBetweenSameDays",
     "select months_between(to_date('15.03.2020 08:00', 'DD.MM.YYYY HH24:MI'), to_date('15.01.2020 20:00', 'DD.MM.YYYY HH24:MI')) "
     "from dual",
     {}, "2"},
    {"MonthsBetweenLastDays",
     "select months_between(to_date('31.03.2020 10:00', 'DD.MM.YYYY HH24:MI'), to_date('29.02.2020', 'DD.MM.YYYY')) from dual",
     {}, "1"},
    // a TIMESTAMP WITH TIME ZONE moved by days is a DATE
    {"SystimestampAnHourBackIsADate", "select round((sysdate - (systimestamp - 1/24)) * 24, 3) from dual", {}, "1"},
    {"TimestampWithTimeZoneAnHourBefore",
     "select to_char(cast(timestamp '2024-03-01 00:00:00' as timestamp with time zone) - 1/24, 'DD.MM.YYYY HH24:MI:SS') "
     "from dual",
     {}, "29.02.2024 23:00:00"},
    // TO_CHAR writes RR and RRRR as the year
    {"YearOfRR", "select to_char(" D0 ", 'DD-MON-RR') from dual", {}, "01-MAR-24"},
    {"YearOfRRRRInSmallLetters", "select to_char(" D0 ", 'rrrr.mm') from dual", {}, "2024.03"},
    {"RRInQuotesIsText", "select to_char(" D0 ", '\"RR\" RR') from dual", {}, "RR 24"},
    {"WithoutFormatByNlsDateFormat", "select to_char(" D0 ") from dual", {}, "01.03.2024"},
    // numbers of more digits than Oracle keeps read rounded to its 38
    {"NinesRoundUpToTheNextWhole", "select 9.99999999999999999999999999999999999999999 from dual", {}, "10"},
    {"SmallNegativeRoundsAtItsLastDigit", "select -0.000123456789012345678901234567890123456789555 from dual", {},
     "-0.00012345678901234567890123456789012345679"},
    {"ThirtyEightDigitsStay", "select 0.12345678901234567890123456789012345678 from dual", {},
     "0.12345678901234567890123456789012345678"},
    {"RownumEqualsOneByBind", "select count(*) from (select 1 from all_users where rownum = :x)", {{"X", otInteger, "1"}}, "1"},
    {"RownumEqualsTwoByBind", "select count(*) from (select 1 from all_users where rownum = :x)", {{"X", otInteger, "2"}}, "0"},
    {"RownumEqualsTwo", "select count(*) from (select 1 from all_users where rownum = 2)", {}, "0"},
    {"RownumAtMostByBind", "select count(*) from (select 1 from all_users where rownum <= :n)", {{"N", otInteger, "2"}}, "2"},
    {"RownumBelowByBind", "select count(*) from (select 1 from all_users where rownum < :n)", {{"N", otInteger, "2"}}, "1"},
    {"RownumEqualsOneInExists", "select 1 from dual where exists (select 1 from all_users where rownum = :x)",
     {{"X", otInteger, "1"}}, "1"},
};

class DateArithmetic : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { oratest::logOn(session); }
    TOracleSession session;
};

TEST_P(DateArithmetic, GivesOraclesValue)
{
    const Case &c = GetParam();
    TOracleQuery q(&session);
    q.setSql(QString::fromUtf8(c.sql));
    for (const Bind &b : c.binds) {
        q.declareVariable(QString::fromLatin1(b.name), b.type);
        q.setVariable(QString::fromLatin1(b.name), QString::fromUtf8(b.value));
    }
    q.execute();
    ASSERT_EQ(q.fieldCount(), 1);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).toStdString(), std::string(c.text));
    // a number reads as the same value as a number
    bool number = false;
    const double expected = QString::fromUtf8(c.text).toDouble(&number);
    if (number) {
        EXPECT_EQ(q.fieldValue(0).toDouble(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateArithmetic, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &c) { return std::string(c.param.name); });

} // namespace
