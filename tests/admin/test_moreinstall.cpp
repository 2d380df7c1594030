// The multi-installation manager against the stand-in server: installations with their Oracle
// users, roles and passwords; user rows and the copy from ISEC_USERS; deleting an installation;
// the recompile of invalid objects, the counts per schema, the repair from an import log, the
// audit run and the copy of script history; the script overviews and the script cleanup.
#include "admin/moreInstall.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBGrid.h"
#include "platform/win/TextFile.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Removes an Oracle user of the stand-in with whatever it owns, when it exists.
void dropOracleUser(const QString &name)
{
    oratest::admin(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                  "EXECUTE 'DROP SCHEMA IF EXISTS %2 CASCADE'; EXECUTE 'DROP OWNED BY \"%1\" CASCADE'; "
                                  "EXECUTE 'DROP ROLE \"%1\"'; END IF; END $$; "
                                  "DELETE FROM oracompat.sys_privs WHERE grantee = '%1'")
                       .arg(name, name.toLower()));
}

bool userExists(const QString &name)
{
    return oratest::admin(QStringLiteral("select count(*) from pg_roles where rolname = '%1'").arg(name)) == u"1";
}

bool memberOf(const QString &user, const QString &role)
{
    return oratest::admin(QStringLiteral("select count(*) from pg_auth_members m join pg_roles r on r.oid = m.roleid "
                                         "join pg_roles u on u.oid = m.member where u.rolname = '%1' and r.rolname = '%2'")
                              .arg(user, role)) == u"1";
}

// True when the user logs on with the password.
bool logsOn(const QString &user, const QString &password)
{
    TOracleSession s;
    s.setLogonDatabase(standin::demoAlias());
    s.setLogonUsername(user);
    s.setLogonPassword(password);
    try {
        s.logOn();
    } catch (const EOracleError &) {
        return false;
    }
    s.logOff();
    return true;
}

void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

class MoreUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        for (const char *user : {"IZAS3", "FZAS3", "GZAS3", "IZAS4", "FZAS4", "I2ADMIN", "I2JANEZ", "I2TEST"})
            dropOracleUser(QString::fromLatin1(user));
        oratest::admin(QStringLiteral("delete from tavr_util.tavr_instalations where userindex > 2; "
                                      "delete from tavr_util.tavr_inst_users where userindex <> 1; "
                                      "delete from tavr_util.tavr_exs where script_owner is not null"));
        ClearMessageDialogScript();
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        // The manager is run by the database's administrator, who creates and drops users.
        main->connUser = QStringLiteral("SYS");
        main->connServer = standin::demoAlias();
        main->currUserAsTavn = QStringLiteral("TAVN");
        main->currUserAsFaktur = QStringLiteral("FAKTUR");
        oratest::logOnAsSys(*main->osOracle);
    }
    void TearDown() override
    {
        delete window;
        main.reset();
        ClearMessageDialogScript();
    }

    TfmMoreUsers *open()
    {
        window = new TfmMoreUsers(main.get());
        window->show();
        return window;
    }

    // Inserts an installation with the navigator's insert, as a person fills it.
    void insertInstallation(const QString &passTavn, const QString &passFaktur, const QString &userTavn = QString())
    {
        window->quInstal->insert();
        if (!userTavn.isEmpty())
            window->quInstal->setFieldValue(QStringLiteral("USER_TAVN"), userTavn);
        window->quInstal->setFieldValue(QStringLiteral("PASS_TAVN"), passTavn);
        window->quInstal->setFieldValue(QStringLiteral("PASS_FAKTUR"), passFaktur);
        window->quInstal->post();
    }

    bool moveInstalTo(int userIndex)
    {
        window->quInstal->first();
        for (int row = 0; row < window->quInstal->recordCount(); ++row) {
            window->quInstal->setCurrentRow(row);
            if (window->quInstal->fieldValue(QStringLiteral("USERINDEX")).toInt() == userIndex)
                return true;
        }
        return false;
    }

    bool selectInstallation(int userIndex)
    {
        for (int row = 0; row < window->quInst->recordCount(); ++row) {
            window->quInst->setCurrentRow(row);
            if (window->quInst->fieldValue(QStringLiteral("USERINDEX")).toInt() == userIndex) {
                window->dbgInstCellClick();
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<TfmMain> main;
    TfmMoreUsers *window = nullptr;
};

TEST_F(MoreUsers, NewInstallationGetsItsUsersRoleAndGrants)
{
    open();
    insertInstallation(QStringLiteral("tajno3"), QStringLiteral("faktur3"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select username || '/' || user_tavn || '/' || user_faktur || '/' || "
                                            "instance from tavr_util.tavr_instalations where userindex = 3")),
              QStringLiteral("IZAS3/IZAS3/FZAS3/TAVRELO"));
    EXPECT_TRUE(TakeUnattendedMessages().filter(QStringLiteral("NAPAKA")).isEmpty());
    EXPECT_TRUE(logsOn(QStringLiteral("IZAS3"), QStringLiteral("tajno3")));
    EXPECT_TRUE(logsOn(QStringLiteral("FZAS3"), QStringLiteral("faktur3")));
    EXPECT_TRUE(memberOf(QStringLiteral("IZAS3"), QStringLiteral("GZAS3")));
    EXPECT_TRUE(memberOf(QStringLiteral("FZAS3"), QStringLiteral("GZAS3")));
    EXPECT_TRUE(memberOf(QStringLiteral("IZAS3"), QStringLiteral("IGRUPA")));
    EXPECT_FALSE(memberOf(QStringLiteral("IZAS3"), QStringLiteral("ZDR")));
    EXPECT_FALSE(memberOf(QStringLiteral("FZAS3"), QStringLiteral("ZDR")));
    EXPECT_TRUE(memberOf(QStringLiteral("IZAS3"), QStringLiteral("DBA")));

    // Its tables are granted to its group by "Nastavi pravice".
    TOracleSession izas3;
    izas3.setLogonDatabase(standin::demoAlias());
    izas3.setLogonUsername(QStringLiteral("IZAS3"));
    izas3.setLogonPassword(QStringLiteral("tajno3"));
    izas3.logOn();
    run(izas3, QStringLiteral("create table ka_pravice (id number(5))"));
    izas3.logOff();
    window->btRfsUporClick();
    ASSERT_TRUE(selectInstallation(3));
    window->BtPraviceClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("PRAVICE nastavljene")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from oracompat.dba_tab_privs where grantee = 'GZAS3' "
                                            "and table_name = 'KA_PRAVICE' and privilege = 'SELECT'")),
              QStringLiteral("1"));
}

TEST_F(MoreUsers, EmptyPasswordGivesTheRowOnlyAndBadNamesSendNothing)
{
    open();
    insertInstallation(QString(), QString());
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_instalations where userindex = 3")),
              QStringLiteral("1"));
    EXPECT_FALSE(userExists(QStringLiteral("IZAS3")));
    EXPECT_FALSE(userExists(QStringLiteral("FZAS3")));

    // A name with a blank and a password with a quote give no statement and no message.
    TakeUnattendedMessages();
    insertInstallation(QStringLiteral("geslo"), QStringLiteral("ge\"slo"), QStringLiteral("IZ AS4"));
    EXPECT_FALSE(userExists(QStringLiteral("IZ AS4")));
    EXPECT_FALSE(userExists(QStringLiteral("FZAS4")));
    EXPECT_TRUE(TakeUnattendedMessages().filter(QStringLiteral("NAPAKA")).isEmpty());
}

TEST_F(MoreUsers, EditedPasswordLogsOnAndAnUnchangedEditSendsNothing)
{
    open();
    insertInstallation(QStringLiteral("prvo"), QStringLiteral("prvo"));
    ASSERT_TRUE(logsOn(QStringLiteral("IZAS3"), QStringLiteral("prvo")));
    ASSERT_TRUE(moveInstalTo(3));
    window->quInstal->edit();
    window->quInstal->setFieldValue(QStringLiteral("PASS_TAVN"), QStringLiteral("drugo"));
    window->quInstal->post();
    EXPECT_TRUE(logsOn(QStringLiteral("IZAS3"), QStringLiteral("drugo")));
    EXPECT_FALSE(logsOn(QStringLiteral("IZAS3"), QStringLiteral("prvo")));
    EXPECT_TRUE(logsOn(QStringLiteral("FZAS3"), QStringLiteral("prvo")));

    // The server's password changed behind the row: an edit of the name alone keeps it.
    oratest::admin(QStringLiteral("alter role \"IZAS3\" password 'zunaj'"));
    ASSERT_TRUE(moveInstalTo(3));
    window->quInstal->edit();
    window->quInstal->setFieldValue(QStringLiteral("FULLNAME"), QStringLiteral("Tretja"));
    window->quInstal->post();
    EXPECT_TRUE(logsOn(QStringLiteral("IZAS3"), QStringLiteral("zunaj")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select fullname from tavr_util.tavr_instalations where userindex = 3")),
              QStringLiteral("Tretja"));
}

TEST_F(MoreUsers, UserRowsRefuseDuplicatesKeepTheirNameAndDropTheirUser)
{
    open();
    ASSERT_TRUE(selectInstallation(2));
    // A name another installation lists is refused and emptied.
    window->quInstUpor->insert();
    window->quInstUpor->setFieldValue(QStringLiteral("USERNAME"), QStringLiteral("i1janez"));
    EXPECT_THROW(window->quInstUpor->post(), EOracleError);
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Izbrani uporabnik že obstaja ! Index: 2  I1JANEZ")));
    window->quInstUpor->cancel();

    // A new name gets its Oracle user, whose password is its name.
    window->quInstUpor->insert();
    window->quInstUpor->setFieldValue(QStringLiteral("USERNAME"), QStringLiteral("i2test"));
    window->quInstUpor->post();
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_inst_users where userindex = 2 "
                                            "and username = 'I2TEST'")),
              QStringLiteral("1"));
    EXPECT_TRUE(logsOn(QStringLiteral("I2TEST"), QStringLiteral("I2TEST")));

    // Editing the row keeps its name.
    window->quInstUpor->edit();
    window->quInstUpor->setFieldValue(QStringLiteral("USERNAME"), QStringLiteral("I2TEST"));
    window->quInstUpor->post();
    EXPECT_FALSE(TakeUnattendedMessages().join(u' ').contains(QStringLiteral("že obstaja")));
    EXPECT_EQ(window->quInstUpor->fieldText(QStringLiteral("USERNAME")), QStringLiteral("I2TEST"));

    // Deleting the row drops the Oracle user.
    ASSERT_TRUE(window->quInstUporBeforeDelete());
    window->quInstUpor->deleteRecord();
    EXPECT_FALSE(userExists(QStringLiteral("I2TEST")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_inst_users where username = 'I2TEST'")),
              QStringLiteral("0"));
}

TEST_F(MoreUsers, IsecUsersAreCopiedAndAFailingOneIsUndoneAlone)
{
    const QString longName = QStringLiteral("ABCDEFGHIJABCDEFGHIJABCDEFGHI"); // 29: "I2" + it is too long
    oratest::admin(QStringLiteral("delete from izas2.isec_users where user__id = 99; "
                                  "update izas2.isec_users set username = substr(username, 3) where username like 'I2%'; "
                                  "insert into izas2.isec_users (user__id, username) values (99, '%1')")
                       .arg(longName));
    open();
    ASSERT_TRUE(selectInstallation(2));
    window->btPrepisiClick();
    const QStringList messages = TakeUnattendedMessages();
    EXPECT_TRUE(messages.join(u'\n').contains(longName)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(username, ',' order by username) from "
                                            "tavr_util.tavr_inst_users where userindex = 2")),
              QStringLiteral("I2ADMIN,I2JANEZ"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(username, ',' order by username) from izas2.isec_users")),
              longName + QStringLiteral(",I2ADMIN,I2JANEZ,TAVN"));
    EXPECT_TRUE(logsOn(QStringLiteral("I2JANEZ"), QStringLiteral("I2JANEZ")));
    EXPECT_EQ(window->quInstUpor->recordCount(), 2);
    EXPECT_FALSE(window->osOracleTMP->isConnected());
}

TEST_F(MoreUsers, DeletingAnInstallationDropsItsUsersAndKeepsItsSchemaUsers)
{
    open();
    insertInstallation(QStringLiteral("geslo3"), QStringLiteral("geslo3"));
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, "
                                  "script_owner) values ('S1', 1, 'X', 'IZAS3'), ('S1', 1, 'X', 'IZAS1')"));
    ASSERT_TRUE(selectInstallation(3));
    window->quInstUpor->insert();
    window->quInstUpor->setFieldValue(QStringLiteral("USERNAME"), QStringLiteral("I3PETER"));
    window->quInstUpor->post();
    ASSERT_TRUE(userExists(QStringLiteral("I3PETER")));

    ASSERT_TRUE(moveInstalTo(3));
    // The warning's default is No: without an answer nothing is deleted.
    TakeUnattendedMessages();
    window->brBrisanjeClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!")});
    EXPECT_TRUE(userExists(QStringLiteral("I3PETER")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_instalations where userindex = 3")),
              QStringLiteral("1"));
    ScriptMessageDialogAnswers({mrYes});
    window->brBrisanjeClick();
    EXPECT_FALSE(userExists(QStringLiteral("I3PETER")));
    EXPECT_TRUE(userExists(QStringLiteral("IZAS3")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_instalations where userindex = 3")),
              QStringLiteral("0"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_inst_users where userindex = 3")),
              QStringLiteral("0"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(script_owner, ',') from tavr_util.tavr_exs "
                                            "where script_owner is not null")),
              QStringLiteral("IZAS1"));
}

TEST_F(MoreUsers, AFailingInstallationDeleteChangesNoRow)
{
    oratest::admin(QStringLiteral(
        "insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, script_owner) values "
        "('S1', 1, 'X', 'IZAS2'); "
        "create or replace function tavr_util.ne_brisi() returns trigger language plpgsql as "
        "$$ begin raise exception 'ORA-20001: instalacija je zaklenjena'; end $$; "
        "create trigger ne_brisi before delete on tavr_util.tavr_instalations for each row "
        "execute function tavr_util.ne_brisi()"));
    open();
    ASSERT_TRUE(moveInstalTo(2));
    ScriptMessageDialogAnswers({mrYes});
    window->brBrisanjeClick();
    oratest::admin(QStringLiteral("drop trigger ne_brisi on tavr_util.tavr_instalations"));
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("ORA-20001")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_instalations where userindex = 2")),
              QStringLiteral("1"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_owner = 'IZAS2'")),
              QStringLiteral("1"));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(MoreUsers, KeysInAnInstallationGridSelectTheInstallation)
{
    open();
    ASSERT_EQ(window->quInst->recordCount(), 2);
    window->quInst->setCurrentRow(1);
    QKeyEvent letter(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(window->dbgInst, &letter);
    EXPECT_EQ(main->currUserAsTavn, QStringLiteral("IZAS1"));
    QKeyEvent down(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(window->dbgInst, &down);
    EXPECT_EQ(main->currUserAsTavn, QStringLiteral("IZAS2"));
    EXPECT_EQ(main->currPassAsFaktur, QStringLiteral("FZAS2"));
    EXPECT_EQ(window->laLastnik->text(), QStringLiteral("IZAS2"));
    EXPECT_EQ(window->quInstUpor->getVariable(QStringLiteral("userIndex")).toInt(), 2);
    // The speed button FAKTUR shows the installation's FAKTUR user's objects.
    window->spInvalidFakturClick();
    EXPECT_EQ(window->trenutniLastnik, QStringLiteral("FZAS2"));
    EXPECT_EQ(window->laLastnik->text(), QStringLiteral("FZAS2"));
    EXPECT_EQ(main->currUserAsTavn, QStringLiteral("IZAS2"));
}

} // namespace
