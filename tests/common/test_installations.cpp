// The installations a database hosts: the naming rules of their users, roles and log files,
// and the statements that read the rows and record a run's status, against the stand-in.
#include "common/Installations.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <gtest/gtest.h>

namespace {

TEST(Installations, NamesFollowTheInstallationNumber)
{
    EXPECT_EQ(installations::tavnUser(3), QStringLiteral("IZAS3"));
    EXPECT_EQ(installations::fakturUser(3), QStringLiteral("FZAS3"));
    EXPECT_EQ(installations::role(QStringLiteral("IZAS3")), QStringLiteral("GZAS3"));
    EXPECT_EQ(installations::role(QStringLiteral("FZAS12")), QStringLiteral("GZAS12"));
    EXPECT_EQ(installations::copiedUser(3, QStringLiteral("ana")), QStringLiteral("I3ANA"));
    EXPECT_EQ(installations::tavnLogName(QStringLiteral("IZAS3")), QStringLiteral("IZAS3.log"));
    EXPECT_EQ(installations::fakturLogName(QStringLiteral("IZAS3")), QStringLiteral("fZAS3.log"));
}

class InstallationRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        oratest::logOn(session);
        oratest::admin("delete from tavr_util.tavr_inst_users where username = 'I2ANA'");
    }
    TOracleSession session;
};

TEST_F(InstallationRows, AreReadInTheirOrderAndFoundByTheirUsers)
{
    const QList<TInstallation> all = installations::readAll(&session);
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all[0].userIndex, 1);
    EXPECT_EQ(all[0].userTavn, QStringLiteral("IZAS1"));
    EXPECT_EQ(all[0].userFaktur, QStringLiteral("FZAS1"));
    EXPECT_EQ(all[1].userIndex, 2);
    EXPECT_EQ(all[1].passTavn, QStringLiteral("IZAS2"));

    struct Case {
        const char *user;
        int index; // 0: no installation
    };
    oratest::admin("insert into tavr_util.tavr_inst_users (userindex, username) values (2, 'I2ANA')");
    for (const Case c : {Case{"FZAS2", 2}, Case{"IZAS1", 1}, Case{"I2ANA", 2}, Case{"NOBODY", 0}}) {
        TInstallation found;
        found.userIndex = -1;
        const bool has = installations::ofUser(&session, QString::fromLatin1(c.user), found);
        EXPECT_EQ(has, c.index != 0) << c.user;
        EXPECT_EQ(found.userIndex, c.index == 0 ? -1 : c.index) << c.user;
    }
}

TEST_F(InstallationRows, RecordTheStatusAndTimeOfARun)
{
    installations::saveRunStatus(&session, 2, QStringLiteral("E"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(oratest::admin("select lastscriptstatus || ' ' || to_char(lastscriptdate, 'YYYY-MM-DD HH24:MI:SS') "
                             "from tavr_util.tavr_instalations where userindex = 2"),
              QStringLiteral("E 2026-03-04 05:06:07"));
    EXPECT_FALSE(session.inTransaction());
}

} // namespace
