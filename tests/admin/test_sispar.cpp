// The system-parameters window on the stand-in: values checked against their definitions, a
// refused post that leaves the session's other open work alone, and a partner brought up to
// date with the definitions, all or nothing.
#include "AdminTestSupport.h"
#include "admin/sisPar.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBNavigator.h"

#include <QLineEdit>
#include <QTabWidget>

namespace {

// A table drives the check, which needs neither window nor server. Each row compares both the
// returned bool and the message, so an accepted value must also leave the message empty.
TEST(SisParWork, ValuesAreCheckedByTypeAndAllowedList)
{
    // The rows mark the edges of the rules. N takes whole numbers, so 12 fits and 1.5 does not. D
    // needs a real day in day.month.year order: 1.2.2011 fits without leading zeros, 31.02.2011
    // does not. The list is compared by whole entries, so A is refused against AB,C although AB
    // contains it. An empty list allows any value of the type, and an empty value passes even
    // against 1,2.
    const struct {
        const char *value, *type, *allowed;
        bool fits;
        const char *message;
    } cases[] = {
        {"12", "N", "", true, ""},
        {"1.5", "N", "", false, "Vrednost:  '1.5'   ni tipa N!"},
        {"abc", "N", "", false, "Vrednost:  'abc'   ni tipa N!"},
        {"31.12.2011", "D", "", true, ""},
        {"1.2.2011", "D", "", true, ""},
        {"31.02.2011", "D", "", false, "Vrednost:  '31.02.2011'   ni tipa D!"},
        {"2011-12-31", "D", "", false, "Vrednost:  '2011-12-31'   ni tipa D!"},
        {"A", "C", "AB,C", false, "Vrednost:  'A'  ni v definiranih vrednostih!"},
        {"C", "C", "AB,C", true, ""},
        {"AB", "C", "AB,C", true, ""},
        {"anything", "C", "", true, ""},
        {"", "N", "1,2", true, ""},
        {"3", "N", "1,2", false, "Vrednost:  '3'  ni v definiranih vrednostih!"},
    };
    for (const auto &c : cases) {
        // Declared inside the loop, so the text of one refused value cannot reach the next case.
        QString message;
        EXPECT_EQ(TSisParWork::checkValue(QString::fromUtf8(c.value), QLatin1String(c.type), QLatin1String(c.allowed),
                                          &message),
                  c.fits)
            << c.value << " " << c.type;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.value;
    }
}

// The parameters live in committed server rows that outlast a test, so the table is cleared of
// partners both before and after. The rows of SETUP are the definitions the window works from, and
// they stay.
class SystemParameters : public admintest::ServerWindowTest {
protected:
    void SetUp() override
    {
        admintest::ServerWindowTest::SetUp();
        oratest::admin(QStringLiteral("delete from tavr_util.sistemski_parametri where param_partner <> 'SETUP'"));
    }
    void TearDown() override
    {
        // The trigger must go too, because its plain create would fail in a later run if it still
        // existed. Changes to the SETUP rows are not undone here, so a test that alters one has to
        // put it back itself.
        oratest::admin(QStringLiteral("drop trigger if exists refuse_p2 on tavr_util.sistemski_parametri; "
                                      "delete from tavr_util.sistemski_parametri where param_partner <> 'SETUP'"));
        admintest::ServerWindowTest::TearDown();
    }
    // Gives the partner's committed rows in name order as name:type:list:inputs, with a dash for a
    // missing list. The list's own commas stay in, so NACIN_OBRACUNA:C:AB,C:1 is a single row. A
    // partner without rows gives an empty string, since string_agg over nothing is null.
    static QString rows(const char *partner)
    {
        return oratest::admin(QStringLiteral("select string_agg(param_ime || ':' || param_tip || ':' || "
                                             "coalesce(param_nabor, '-') || ':' || param_vnos_vrednosti, ',' order by "
                                             "param_ime) from tavr_util.sistemski_parametri where param_partner = '%1'")
                                  .arg(QLatin1String(partner)));
    }
};

TEST_F(SystemParameters, PartnerIsBroughtUpToDateOnceAndAllOrNothing)
{
    TfmSistemskiParametri window(&host);
    EXPECT_EQ(window.quSisPar->recordCount(), 3);
    window.pcStrani->setCurrentIndex(1);
    window.edPartner->setText(QStringLiteral("P1"));
    window.btNovPartnerClick();
    EXPECT_EQ(rows("P1"), "DATUM_ZACETKA:D:-:12,NACIN_OBRACUNA:C:AB,C:1,ST_DNI_ZAMUDE:N:-:1");
    EXPECT_EQ(window.quSisPar->recordCount(), 3);

    // The partner gets a value of its own and the definition a wider list, so the next click has
    // to bring over the new list without resetting the value.
    oratest::admin(QStringLiteral("update tavr_util.sistemski_parametri set param_vred1 = 'C' where param_partner = "
                                  "'P1' and param_ime = 'NACIN_OBRACUNA'; update tavr_util.sistemski_parametri set "
                                  "param_nabor = 'AB,C,D' where param_partner = 'SETUP' and param_ime = 'NACIN_OBRACUNA'"));
    window.btNovPartnerClick();
    EXPECT_EQ(rows("P1"), "DATUM_ZACETKA:D:-:12,NACIN_OBRACUNA:C:AB,C,D:1,ST_DNI_ZAMUDE:N:-:1");
    // Asked for separately because rows() leaves the value column out.
    EXPECT_EQ(oratest::admin(QStringLiteral("select param_vred1 from tavr_util.sistemski_parametri where "
                                            "param_partner = 'P1' and param_ime = 'NACIN_OBRACUNA'")),
              "C");
    // xmin is the transaction that wrote the current version of a row. An update changes it even
    // when it stores the same values, so equal strings before and after the click prove that no
    // row was rewritten.
    const QString versions = QStringLiteral("select string_agg(xmin::text, ',' order by param_ime) from "
                                            "tavr_util.sistemski_parametri where param_partner = 'P1'");
    const QString before = oratest::admin(versions);
    window.btNovPartnerClick();
    EXPECT_EQ(oratest::admin(versions), before);
    // Puts the shared definition back, since the clean-up leaves SETUP rows as they are.
    oratest::admin(QStringLiteral("update tavr_util.sistemski_parametri set param_nabor = 'AB,C' where param_partner "
                                  "= 'SETUP' and param_ime = 'NACIN_OBRACUNA'"));

    // A refusal half way leaves the partner without any of its rows.
    oratest::admin(QStringLiteral(
        "create or replace function tavr_util.refuse_p2() returns trigger language plpgsql as $$ begin if "
        "new.param_partner = 'P2' and new.param_ime = 'ST_DNI_ZAMUDE' then raise exception 'ORA-20001: zavrnjeno'; "
        "end if; return new; end $$; create trigger refuse_p2 before insert on tavr_util.sistemski_parametri for "
        "each row execute function tavr_util.refuse_p2()"));
    // The trigger refuses only ST_DNI_ZAMUDE, one of the partner's three rows, so rows that were
    // accepted before it have to be taken back as well.
    window.edPartner->setText(QStringLiteral("P2"));
    window.btNovPartnerClick();
    // An ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.front().startsWith(QStringLiteral("ORA-20001: zavrnjeno"))) << host.errors.front().toStdString();
    EXPECT_EQ(rows("P2"), "");
}

TEST_F(SystemParameters, RefusedValueCancelsThePostAndKeepsOtherOpenWork)
{
    oratest::admin(QStringLiteral("insert into tavr_util.sistemski_parametri (param_partner, param_ime, param_tip, "
                                  "param_nabor, param_vnos_vrednosti) values ('P1', 'NACIN_OBRACUNA', 'C', 'AB,C', '1')"));
    TfmSistemskiParametri window(&host);
    window.pcStrani->setCurrentIndex(1);
    window.edPartner->setText(QStringLiteral("P1"));
    window.btVnosOsveziClick();
    ASSERT_EQ(window.quSisPar->recordCount(), 1);
    // The row asks for one input, so only the first value field is offered. isHidden() reads the
    // widget's own state, while isVisible() would also be false whenever the parent is not shown.
    EXPECT_FALSE(window.dbeParVred1->isHidden());
    EXPECT_TRUE(window.dbeParVred2->isHidden());
    EXPECT_TRUE(window.DBEParMemo->isHidden());

    // Open work of another window on the main session.
    TOracleQuery other(&session);
    // Left uncommitted on purpose: it is the open transaction that the refused post must not roll
    // back.
    other.setSql(QStringLiteral("insert into tavn.isec_users (user__id, username) values (950, 'ODPRTO')"));
    other.execute();

    window.quSisPar->edit();
    window.quSisPar->setFieldValue(QStringLiteral("PARAM_VRED1"), QStringLiteral("A"));
    // Drops messages collected so far, so the list compared below holds only what the post
    // reports.
    TakeUnattendedMessages();
    window.DBNVnos->btnClick(nbPost);
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Vrednost:  'A'  ni v definiranih vrednostih!")});
    EXPECT_TRUE(session.inTransaction());
    // Read through the same session, which sees its own uncommitted row. A count of 1 means the
    // insert is still there after the refusal.
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from tavn.isec_users where user__id = 950")),
              "1");
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select nvl(param_vred1, '-') from tavr_util.sistemski_parametri "
                                                          "where param_partner = 'P1'")),
              "-");

    // An accepted value joins the open work and is kept only with it.
    window.quSisPar->edit();
    window.quSisPar->setFieldValue(QStringLiteral("PARAM_VRED1"), QStringLiteral("C"));
    window.DBNVnos->btnClick(nbPost);
    // Posting into a transaction that is already open gives the user one message, although the
    // value is accepted.
    EXPECT_EQ(TakeUnattendedMessages().size(), 1);
    // The admin query sees only committed data, so the dash shows that C is still pending in the
    // session's transaction.
    EXPECT_EQ(oratest::admin(QStringLiteral("select coalesce(param_vred1, '-') from tavr_util.sistemski_parametri "
                                            "where param_partner = 'P1'")),
              "-");
    // Takes back the user row and the value C together, which leaves no open transaction for the
    // last case.
    session.rollback();

    // Without other open work the value is kept at once.
    window.btVnosOsveziClick();
    window.quSisPar->edit();
    window.quSisPar->setFieldValue(QStringLiteral("PARAM_VRED1"), QStringLiteral("AB"));
    window.DBNVnos->btnClick(nbPost);
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    // No commit is made here, so AB can be visible to the admin query only if the post itself
    // committed it.
    EXPECT_EQ(oratest::admin(QStringLiteral("select param_vred1 from tavr_util.sistemski_parametri where param_partner "
                                            "= 'P1'")),
              "AB");
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
}

} // namespace
