// The pure rules of the multi-installation manager: the statements that create and change the
// Oracle users of an installation, the walk over an import log, the text of an audit script,
// the orders and states of the script overview and the filter of the script cleanup.
#include "admin/moreInstallRepair.h"
#include "admin/moreInstallScripts.h"
#include "admin/moreInstallWork.h"
#include "common/Installations.h"
#include "platform/win/TextFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct UserNameCase {
    const char *name;
    bool valid;
};

class UserNames : public ::testing::TestWithParam<UserNameCase> {};

TEST_P(UserNames, OnlyOracleUserNamesReachTheStatements)
{
    const UserNameCase c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(installations::isUserName(name), c.valid) << c.name;
    EXPECT_EQ(TInstallDdl::createSchemaUser(name, QStringLiteral("geslo")).isEmpty(), !c.valid);
    EXPECT_EQ(TInstallDdl::alterPassword(name, QStringLiteral("geslo")).isEmpty(), !c.valid);
    EXPECT_EQ(TInstallDdl::createBusinessUser(name).isEmpty(), !c.valid);
    EXPECT_EQ(TInstallDdl::dropUser(name).isEmpty(), !c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UserNames,
    ::testing::Values(UserNameCase{"IZAS3", true}, UserNameCase{"i3janez_$#", true},
                      UserNameCase{"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", true},
                      UserNameCase{"ABCDEFGHIJABCDEFGHIJABCDEFGHIJK", false}, UserNameCase{"", false},
                      UserNameCase{"3IZAS", false}, UserNameCase{"IZ AS", false}, UserNameCase{"IZ\"AS", false},
                      UserNameCase{"IZAS;DROP", false}, UserNameCase{"ČRT", false}, UserNameCase{"_IZAS", false}));

TEST(InstallDdl, SchemaUserGetsRolesAndPrivilegesWithItsPasswordQuoted)
{
    const QStringList ddl = TInstallDdl::createSchemaUser(QStringLiteral("IZAS3"), QStringLiteral("tajno 1"));
    ASSERT_EQ(ddl.size(), 3);
    EXPECT_EQ(ddl.at(0), QStringLiteral("CREATE USER IZAS3 IDENTIFIED BY \"tajno 1\" default tablespace tavn_pr  "
                                        "temporary tablespace temp"));
    EXPECT_EQ(ddl.at(1), QStringLiteral("GRANT CONNECT,ZDR,DBA TO IZAS3"));
    EXPECT_TRUE(ddl.at(2).startsWith(QStringLiteral("GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY")));
    EXPECT_TRUE(ddl.at(2).endsWith(QStringLiteral(" TO IZAS3")));
    EXPECT_EQ(TInstallDdl::alterPassword(QStringLiteral("FZAS3"), QStringLiteral("novo")),
              QStringLiteral("ALTER USER FZAS3 IDENTIFIED BY \"novo\""));
    EXPECT_EQ(TInstallDdl::createBusinessUser(QStringLiteral("I3JANEZ")),
              (QStringList{QStringLiteral("create user I3JANEZ identified by \"I3JANEZ\" default tablespace tavn_pr  "
                                          "temporary tablespace temp"),
                           QStringLiteral("grant connect to I3JANEZ")}));
}

TEST(InstallDdl, PasswordsWithAQuoteOrEmptyAreRefusedAndMaskedInMessages)
{
    EXPECT_TRUE(TInstallDdl::createSchemaUser(QStringLiteral("IZAS3"), QStringLiteral("a\"b")).isEmpty());
    EXPECT_TRUE(TInstallDdl::createSchemaUser(QStringLiteral("IZAS3"), QString()).isEmpty());
    EXPECT_TRUE(TInstallDdl::alterPassword(QStringLiteral("IZAS3"), QStringLiteral("\"")).isEmpty());
    const QString sql = TInstallDdl::alterPassword(QStringLiteral("IZAS3"), QStringLiteral("skrito"));
    EXPECT_EQ(TInstallDdl::masked(sql, QStringLiteral("skrito")), QStringLiteral("ALTER USER IZAS3 IDENTIFIED BY \"***\""));
    EXPECT_EQ(TInstallDdl::masked(QStringLiteral("GRANT CONNECT,ZDR,DBA TO IZAS3"), QStringLiteral("IZAS3")),
              QStringLiteral("GRANT CONNECT,ZDR,DBA TO IZAS3"));
}

TEST(LogWalk, FixtureLogGivesItsTriggerStatements)
{
    const QStringList lines = win::splitLines(win::readTextFile(fixturePath(QStringLiteral("admin/IZAS1.log"))).text);
    const QList<TLogTrigger> found = TLogWalk::triggers(lines);
    ASSERT_EQ(found.size(), 3);
    // The statement begins at CREATE, without the double quotes of the log.
    EXPECT_EQ(found.at(0).firstLine,
              QStringLiteral("CREATE TRIGGER TAVN.BTKA101 BEFORE INSERT OR UPDATE ON TAVN.KA101PAC "));
    // A line of 77 characters or more is continued by the next one directly, without the line
    // break and the leading blanks.
    EXPECT_EQ(found.at(0).statement,
              QStringLiteral("CREATE TRIGGER TAVN.BTKA101 BEFORE INSERT OR UPDATE ON TAVN.KA101PAC \r\n"
                             " FOR EACH ROW WHEN (NEW.SIFRA101 > 0)\r\n BEGIN\r\n"
                             "    :NEW.IME__101 := UPPER(SUBSTR(:NEW.IME__101, 1, 40));  :NEW.SIFRA101 := ABS(:NEW.SI"
                             "FRA101);\r\n END;"));
    // Nested blocks end with the outer END; a "CREATE TRIGGER" met inside starts nothing.
    EXPECT_TRUE(found.at(1).statement.startsWith(QStringLiteral("CREATE TRIGGER TAVN.BTKA102 ")));
    EXPECT_TRUE(found.at(1).statement.contains(QStringLiteral("CREATE TRIGGER inside a comment")));
    EXPECT_TRUE(found.at(1).statement.endsWith(QStringLiteral("  END;\r\n END;")));
    EXPECT_TRUE(found.at(1).statement.contains(QStringLiteral("DELETE FROM TAVN.KA102OBR WHERE")));
    // OR REPLACE is taken too; the text of the log around the statements is not.
    EXPECT_TRUE(found.at(2).statement.startsWith(QStringLiteral("CREATE OR REPLACE TRIGGER TAVN.BTKA103")));
    for (const TLogTrigger &t : found) {
        EXPECT_FALSE(t.statement.contains(u'"')) << t.statement.toStdString();
        EXPECT_FALSE(t.statement.contains(QStringLiteral("IMP-"))) << t.statement.toStdString();
    }
}

TEST(LogWalk, TriggerWithoutBeginNeverEnds)
{
    const QStringList lines{QStringLiteral(" \"CREATE TRIGGER TAVN.T1 BEFORE INSERT ON X FOR EACH ROW\""),
                            QStringLiteral(" \"  CALL TAVN.P;\""), QStringLiteral(" \"END;\"")};
    EXPECT_TRUE(TLogWalk::triggers(lines).isEmpty());
}

TEST(AuditScript, FinalSlashLineIsDropped)
{
    EXPECT_EQ(TMoreUsersRepair::scriptStatement(QStringLiteral("CREATE X\nBEGIN NULL; END;\n/\n\n")),
              QStringLiteral("CREATE X\r\nBEGIN NULL; END;"));
    EXPECT_EQ(TMoreUsersRepair::scriptStatement(QStringLiteral("A / B\n")), QStringLiteral("A / B"));
    EXPECT_EQ(TMoreUsersRepair::auditFiles().size(), 14);
    EXPECT_EQ(TMoreUsersRepair::auditFiles().first(), QStringLiteral("bt107par.sql"));
}

TEST(ScriptOverview, OrdersAndStates)
{
    EXPECT_EQ(TScriptOverview::orders(), (QStringList{QStringLiteral("INDEX"), QStringLiteral("UPORABNIK"),
                                                      QStringLiteral("ZADNJA SKRIPTA"), QStringLiteral("INSTANCA")}));
    EXPECT_EQ(TScriptOverview::orderColumn(QStringLiteral("ZADNJA SKRIPTA")), QStringLiteral("LastScriptDate"));
    EXPECT_EQ(TScriptOverview::orderColumn(QStringLiteral("INSTANCA")), QStringLiteral("Instance"));
    EXPECT_TRUE(TScriptOverview::orderColumn(QStringLiteral("X; drop")).isEmpty());
    TScriptOverviewFilter f;
    EXPECT_EQ(TScriptOverview::states(f), QStringLiteral("EN"));
    f.izvedeno = true;
    f.neizvedeno = false;
    EXPECT_EQ(TScriptOverview::states(f), QStringLiteral("XE"));
    f = {};
    f.zNapakami = f.neizvedeno = false;
    EXPECT_TRUE(TScriptOverview::states(f).isEmpty());
}

TEST(ScriptDeleteFilter, ConditionsOnlyForFilledFields)
{
    TScriptDeleteFilter f;
    EXPECT_TRUE(f.isEmpty());
    f.enaka = QString();
    EXPECT_TRUE(f.isEmpty());
    f.manjse = QStringLiteral("S9");
    EXPECT_EQ(f.where(), QStringLiteral(" where script_name <=:manjse"));
    f.enaka = QStringLiteral("A'B");
    f.od = QStringLiteral("01.01.2024");
    EXPECT_EQ(f.where(),
              QStringLiteral(" where script_name <=:manjse and  script_name like :enaka and  script_date <= :od"));
    EXPECT_FALSE(f.where().contains(u'\''));
}

} // namespace
