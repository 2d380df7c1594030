// The disabled-constraint and disabled-trigger windows on the stand-in: the violation query of
// a disabled foreign key (two columns, another owner's key), its rows, the enabling, and
// triggers switched one at a time and all at once.
#include "AdminTestSupport.h"
#include "admin/disRef.h"
#include "admin/disTrigg.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/widgets/DBGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Key columns are paired by position, A with X and B with Y. Each child column gets its own "is
// not null" test, all joined by "and", so a row with any empty key column is not reported, just as
// Oracle leaves such a row unchecked.
TEST(DisabledWork, ViolationQueryTestsEveryKeyColumnAndJoinsThemAll)
{
    const TDisabledForeignKey key{QStringLiteral("FAKTUR"), QStringLiteral("RACUN"), QStringLiteral("FK_RACUN"),
                                  QStringLiteral("TAVN"), QStringLiteral("PK_PARTNER")};
    EXPECT_EQ(TDisabledWork::violationQuery(key, {{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("PARTNER"),
                                                 {QStringLiteral("X"), QStringLiteral("Y")}}),
              "select * from \"FAKTUR\".\"RACUN\" tbl where tbl.\"A\" is not null and tbl.\"B\" is not null and not "
              "exists (select * from \"TAVN\".\"PARTNER\" where \"X\"=tbl.\"A\" and \"Y\"=tbl.\"B\")");
}

class Disabled : public admintest::ServerWindowTest {
protected:
    void SetUp() override
    {
        // The base class comes first because it logs the session on as TAVN, and the statements
        // below run in that session.
        admintest::ServerWindowTest::SetUp();
        run(session, QStringLiteral("create table dr_parent (a number, b number, constraint pk_dr_parent primary key "
                                    "(a, b))"));
        run(session, QStringLiteral("create table dr_child (id number primary key, a number, b number, constraint "
                                    "fk_dr_child foreign key (a, b) references dr_parent(a,b))"));
        // Without this right FAKTUR could not create a foreign key to TAVN's table, as one of the
        // tests does.
        run(session, QStringLiteral("grant references on dr_parent to faktur"));
        run(session, QStringLiteral("insert into dr_parent values (1, 1)"));
        run(session, QStringLiteral("insert into dr_child values (1, 1, 1)"));
        // The key must be disabled before the next rows go in, or the row with id 3 would be
        // refused. Of the three rows only that one violates the key: (1, 1) has its parent, (null,
        // 5) is exempt and (2, 2) has no parent.
        run(session, QStringLiteral("alter table dr_child disable constraint fk_dr_child"));
        // The key's first column empty: no violation; the second: Oracle does not check the key either.
        run(session, QStringLiteral("insert into dr_child values (2, null, 5)"));
        run(session, QStringLiteral("insert into dr_child values (3, 2, 2)"));
        // Other sessions read and change these rows, the administrator's among them, and see them
        // only once they are committed.
        session.commit();
    }
    void TearDown() override
    {
        TOracleSession faktur;
        oratest::logOn(faktur, QStringLiteral("FAKTUR"));
        // Children go before the parent they refer to. fr_child exists after just one of the
        // tests, so its drop usually fails and is run quietly. The base class comes last because
        // it logs off the session used here.
        runQuietly(faktur, QStringLiteral("drop table fr_child"));
        runQuietly(session, QStringLiteral("drop table dr_child"));
        runQuietly(session, QStringLiteral("drop table dr_parent"));
        admintest::ServerWindowTest::TearDown();
    }
    static void run(TOracleSession &s, const QString &sql)
    {
        TOracleQuery q(&s);
        q.setSql(sql);
        q.execute();
    }
    static void runQuietly(TOracleSession &s, const QString &sql)
    {
        // Only database errors are swallowed, which lets the clean-up go on to the next table when
        // one is missing.
        try {
            run(s, sql);
        } catch (const EOracleError &) {
        }
    }
};

TEST_F(Disabled, ViolatingRowsAreListedAndTheKeyEnablesOnceTheyAreGone)
{
    TfmDisRef window(&host);
    window.edUser->setText(QStringLiteral("TAVN"));
    window.btRefrNapClick();
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
    ASSERT_EQ(window.quConsNap->recordCount(), 1);
    EXPECT_EQ(window.laTabela->text(), "TAVN.DR_CHILD");
    // The label puts a space before the first column and after each one, so columns A and B read "
    // A B ".
    EXPECT_EQ(window.laKolone->text(), " A B ");
    window.btNapakeClick();
    ASSERT_EQ(window.quNapake->recordCount(), 1);
    EXPECT_EQ(window.quNapake->fieldText(QStringLiteral("ID")), "3");
    EXPECT_FALSE(window.dbgNapake->isHidden());

    // Row 3 still has no parent, so the database refuses to validate the key. The error goes to
    // the host and the constraint stays in the list.
    window.btEnableClick();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.front().startsWith(QStringLiteral("ORA-02298"))) << host.errors.front().toStdString();
    EXPECT_EQ(window.quConsNap->recordCount(), 1);

    oratest::admin(QStringLiteral("delete from tavn.dr_child where id = 3"));
    window.btEnableClick();
    // The count of 1 is the error from the first attempt; the second click must add none. It also
    // refreshes the list itself, as no refresh is called before the checks.
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_EQ(window.quConsNap->recordCount(), 0);
    EXPECT_TRUE(window.laTabela->text().isEmpty());
}

TEST_F(Disabled, AKeyOfAnotherOwnerIsLookedUpInItsOwnSchema)
{
    TOracleSession faktur;
    oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    run(faktur, QStringLiteral("create table fr_child (id number primary key, a number, b number, constraint "
                               "fk_fr_child foreign key (a, b) references tavn.dr_parent(a,b))"));
    // Disabled before the insert, because (9, 9) is not in dr_parent and an active key would
    // refuse the row.
    run(faktur, QStringLiteral("alter table fr_child disable constraint fk_fr_child"));
    run(faktur, QStringLiteral("insert into fr_child values (7, 9, 9)"));
    // The window works in TAVN's session, which needs this right to show the violating rows of
    // FAKTUR's table.
    run(faktur, QStringLiteral("grant select on fr_child to tavn"));
    faktur.commit();

    TfmDisRef window(&host);
    window.edUser->clear(); // every owner
    window.btRefrNapClick();
    ASSERT_EQ(window.quConsNap->recordCount(), 2);
    // Rows count from 0, so this is the second constraint, FAKTUR's. The test then calls the click
    // handler itself to bring the labels in line with the row.
    window.quConsNap->setCurrentRow(1);
    window.dbgDisabledCellClick();
    EXPECT_EQ(window.laTabela->text(), "FAKTUR.FR_CHILD");
    window.btNapakeClick();
    ASSERT_EQ(window.quNapake->recordCount(), 1);
    // Finding row 7 without an error shows that the parent was looked up as TAVN.DR_PARENT and not
    // under FAKTUR, the child's owner, which has no such table.
    EXPECT_EQ(window.quNapake->fieldText(QStringLiteral("ID")), "7");
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
}

TEST_F(Disabled, TriggersSwitchOneAtATimeAndAll)
{
    // Reads the state from the PostgreSQL catalog and not from the window. The value D means
    // disabled and any other counts as enabled; trigger names are given in lower case, as the
    // catalog stores them.
    const auto status = [](const char *trigger) {
        return oratest::admin(QStringLiteral("select case tgenabled when 'D' then 'DISABLED' else 'ENABLED' end from "
                                             "pg_trigger t join pg_class c on c.oid = t.tgrelid where c.relnamespace = 'tavn'::regnamespace and "
                                             "t.tgname = '%1'")
                                  .arg(QLatin1String(trigger)));
    };
    // The owner must be known before FormActivate, which fills the list for it.
    host.settings.currOwner = QStringLiteral("TAVN");
    TfmDisTrigg window(&host);
    window.FormActivate();
    ASSERT_EQ(window.quTrigg->recordCount(), 1);
    EXPECT_EQ(window.quTrigg->fieldText(QStringLiteral("TRIGGER_NAME")), "AUDIT_ARTIKEL");
    window.btEnableClick();
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    EXPECT_EQ(status("audit_artikel"), "ENABLED");
    EXPECT_EQ(window.quTrigg->recordCount(), 1); // listed until the next refresh

    window.rbEnabled->setChecked(true);
    window.btRefreshClick();
    // The number is remembered, not fixed, because the schema may hold other triggers; at least
    // the two audit triggers must be there.
    const int enabled = window.quTrigg->recordCount();
    ASSERT_GE(enabled, 2);
    window.cbAll->setChecked(true);
    window.btDisableClick();
    // With the box for all checked the list is empty straight after the click, whereas switching a
    // single trigger left its row in place.
    EXPECT_EQ(window.quTrigg->recordCount(), 0);
    EXPECT_EQ(status("audit_partner"), "DISABLED");
    window.rbDisabled->setChecked(true);
    window.btRefreshClick();
    // As many disabled triggers as were enabled before shows that the click reached every listed
    // row, not just the current one.
    EXPECT_EQ(window.quTrigg->recordCount(), enabled);
    // The box for all is still checked, so this one click enables the whole list again.
    window.btEnableClick();
    EXPECT_EQ(status("audit_partner"), "ENABLED");
    EXPECT_EQ(status("audit_artikel"), "ENABLED");
    window.btDisableClick(); // nothing listed
    // This fixture does not restore trigger states, so the one that is disabled at the start is
    // switched back here for the tests that count on it.
    oratest::admin(QStringLiteral("alter table tavn.artikel disable trigger audit_artikel"));
}

} // namespace
