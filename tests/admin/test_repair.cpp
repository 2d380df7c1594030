// The table repair on the stand-in: the search for the first damaged row, both ways of saving
// the readable rows, a copy that fails half way, DBMS_REPAIR as SYS, a table without a key
// index, and the stand-in's damaged rows as the window's statements meet them.
#include "AdminTestSupport.h"
#include "admin/AdminWindows.h"
#include "admin/repairTable.h"
#include "admin/valiStru.h"
#include "platform/ora/OracleError.h"
#include "shell/WindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int tableRows = 10000;
// Ids run from 1 to 10000 in insertion order, so row 6001 is also ID 6001. That leaves 6000
// readable rows before the damage and 3999 after it, the numbers behind the counts expected below.
constexpr int damagedRow = 6001;

// Fixture for the window tests. It starts from a fresh TAVN.REP_SRC with one damaged row.
// Statements under test go through the window's session and meet the damage, while oratest::admin
// prepares and inspects the tables beside it.
class RepairTable : public admintest::ServerWindowTest {
protected:
    void SetUp() override
    {
        admintest::ServerWindowTest::SetUp();
        // Tables left by an interrupted run would make the create below fail, so they are dropped
        // before as well as after a test.
        dropTables();
        // The constraint is named so that its index has a known name. The tests expect the window
        // to find PK_REP_SRC, and the hinted count needs that name too.
        query(QStringLiteral(
            "create table REP_SRC (ID number, TXT varchar2(20), constraint PK_REP_SRC primary key (ID))"));
        oratest::admin(QStringLiteral("insert into tavn.rep_src select g, 'row ' || g from generate_series(1, %1) g")
                           .arg(tableRows));
        damage(QStringLiteral("REP_SRC"), QStringLiteral("id = %1").arg(damagedRow));
    }
    void TearDown() override
    {
        // The marks for damaged rows and skipped blocks are kept in oracompat, apart from the
        // tables they describe, so they are deleted here explicitly. Otherwise a later test could
        // start with marks it did not set.
        oratest::admin(
            QStringLiteral("delete from oracompat.damaged_rows; delete from oracompat.skipped_corrupt_blocks"));
        dropTables();
        admintest::ServerWindowTest::TearDown();
    }
    static void dropTables()
    {
        // A test that creates another table must add it to this list. The repair tables appear
        // under both tavn and sys because the DBMS_REPAIR test works as SYS. Raising
        // client_min_messages silences the notice that "if exists" gives for a missing table.
        oratest::admin(QStringLiteral("set client_min_messages = warning; drop table if exists tavn.rep_src, "
                                      "tavn.rep_new, tavn.rep_nokey, tavn.rep_nokey_new, tavn.repair_table, "
                                      "tavn.orphan_key_table, sys.repair_table, "
                                      "sys.orphan_key_table"));
    }
    // The condition is placed between single quotes as it stands, so a quote inside it would have
    // to be doubled by the caller. With "id = 6001" the call becomes damage_rows('TAVN',
    // 'REP_SRC', 'id = 6001').
    static void damage(const QString &table, const QString &condition)
    {
        oratest::admin(QStringLiteral("select oracompat.damage_rows('TAVN', '%1', '%2')").arg(table, condition));
    }
    void query(const QString &sql)
    {
        TOracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }
    // The server's message for the statement of the session, empty when it succeeds.
    QString failure(const QString &sql)
    {
        try {
            query(sql);
            return {};
        } catch (const EOracleError &e) {
            return e.message();
        }
    }
    // Counts through the admin connection, which is not stopped by the damage: it can count
    // REP_SRC with row 6001 still in it, where the same count through the session raises
    // ORA-01578. The number comes back as text.
    static QString rows(const char *table)
    {
        return oratest::admin(QStringLiteral("select count(*) from tavn.%1").arg(QLatin1String(table)));
    }
    // Fills in owner and table and runs the check as the button would, so the window's p_ fields
    // and labels are set on return. The caller deletes the window.
    TfmRepairTable *checked(const QString &table)
    {
        auto *w = new TfmRepairTable(&host);
        w->edUser->setText(QStringLiteral("TAVN"));
        w->edTabela->setText(table);
        w->btOsveziClick();
        return w;
    }
};

// Needs no server: a lambda plays the part of the read. The search relies on the probe being
// monotone, meaning that once a read of the first p rows fails, longer reads fail too. For 6001,
// probe 6000 passes and 6001 fails.
TEST(RepairBisect, FindsTheSmallestFailingProbe)
{
    const struct {
        int rows;
        int failsFrom; // 0: no probe fails
        int found;
        // The expected values fit (rows + 1) / 2 in whole numbers: 10000 gives 5000, 7 gives 4, 2
        // gives 1 and 1 gives 1.
        int firstProbe;
    } cases[] = {{10000, 6001, 6001, 5000}, {10000, 1, 1, 5000},  {10000, 10000, 10000, 5000}, {10000, 0, 0, 5000},
                 {7, 4, 4, 4},              {7, 5, 5, 4},          {1, 1, 1, 1},                 {1, 0, 0, 1},
                 {2, 2, 2, 1},              {0, 0, 0, 0}};
    for (const auto &c : cases) {
        QList<int> probes;
        const int found = TRepairTableWork::bisect(c.rows, [&](int p) {
            probes << p;
            return c.failsFrom > 0 && p >= c.failsFrom;
        });
        EXPECT_EQ(found, c.found) << c.rows << " rows failing from " << c.failsFrom;
        // value(0) gives 0 for an empty list, so the case without rows passes when nothing was
        // probed.
        EXPECT_EQ(probes.value(0), c.firstProbe) << c.rows;
        // Halving 10000 rows takes about 14 steps, since 2 to the 14th is 16384. The bound leaves
        // a little room but fails a search that walks row by row.
        EXPECT_LE(probes.size(), 16) << c.rows;
    }
}

TEST_F(RepairTable, DamagedRowFailsReadsThatReachIt)
{
    const QString corrupt = QStringLiteral("ORA-01578: ORACLE data block corrupted");
    // the owner reading its own table
    EXPECT_TRUE(failure(QStringLiteral("select count(*) from REP_SRC")).startsWith(corrupt));
    // The boundary pair: reading 6001 rows reaches the damaged one, while the read of 6000 rows
    // further down must succeed.
    EXPECT_TRUE(failure(QStringLiteral("select count(*) from REP_SRC where rownum<=6001")).startsWith(corrupt));
    EXPECT_TRUE(failure(QStringLiteral("select * from REP_SRC where ID=6001")).startsWith(corrupt));
    EXPECT_TRUE(failure(QStringLiteral("delete REP_SRC where rownum<7000")).startsWith(corrupt));
    // Ends any transaction the failed delete left open, so that the next reads do not run inside
    // it.
    session.rollback();
    EXPECT_EQ(failure(QStringLiteral("select count(*) from REP_SRC where rownum<=6000")), QString());
    // A lookup by key goes straight to its row, so a row behind the damage is still readable.
    // Saving the rows after 6001 depends on this.
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select TXT from REP_SRC where ID=7000")),
              QStringLiteral("row 7000"));
    const QString hinted = QStringLiteral("select /*+INDEX(REP_SRC,PK_REP_SRC)*/ count(*) from REP_SRC");
    // The count is answered from the key index without touching the table's blocks, so it includes
    // the damaged row and gives the full 10000.
    EXPECT_EQ(oratest::firstValue(session, hinted), QString::number(tableRows));
    // a hint for another table reads the blocks
    const QString otherTable = QStringLiteral("select /*+INDEX(REP_SRC2,PK_REP_SRC)*/ count(*) from REP_SRC");
    EXPECT_TRUE(failure(otherTable).startsWith(corrupt));
    // another user granted the table meets the damage as well
    oratest::admin(QStringLiteral("grant select on tavn.rep_src to \"FAKTUR\""));
    TOracleSession faktur;
    oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    TOracleQuery q(&faktur);
    q.setSql(QStringLiteral("select count(*) from TAVN.REP_SRC"));
    try {
        q.execute();
        // Without this the test would pass when no exception is thrown, as the check on the
        // message sits in the handler.
        ADD_FAILURE() << "FAKTUR read the damaged row";
    } catch (const EOracleError &e) {
        EXPECT_TRUE(e.message().startsWith(corrupt)) << e.message().toStdString();
    }
    faktur.logOff();
}

TEST_F(RepairTable, FindCreateAndAddSaveEveryReadableRow)
{
    TfmRepairTable *w = checked(QStringLiteral("REP_SRC"));
    EXPECT_EQ(w->p_trenTabela, QStringLiteral("TAVN.REP_SRC"));
    EXPECT_EQ(w->laStatus->text(), QStringLiteral("POKVARJENA TABELA"));
    EXPECT_EQ(w->P_nizPK, QStringLiteral("PK_REP_SRC"));
    EXPECT_EQ(w->p_nizPKKljuc, QStringLiteral(" ID"));
    EXPECT_EQ(w->p_zapisov, tableRows);
    EXPECT_FALSE(w->p_tabelaOK);
    // Creating the copy needs the row where the damage starts, so the button stays disabled until
    // the search has found one.
    EXPECT_FALSE(w->btCreateNew->isEnabled());

    w->btFindErrorClick();
    EXPECT_EQ(w->p_napaka, damagedRow);
    EXPECT_EQ(w->edRownum->text(), QString::number(damagedRow));
    EXPECT_EQ(w->laNapaka->text(), QString::fromUtf8("Napaka se začne pri zapisu : 6001"));
    EXPECT_TRUE(w->btCreateNew->isEnabled());

    w->edNewTable->setText(QStringLiteral("REP_NEW"));
    // Empties the message queue, so that the comparison after the click sees just what the click
    // produced.
    TakeUnattendedMessages();
    w->btCreateNewClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("End of creating table")});
    EXPECT_EQ(oratest::admin(QStringLiteral("select min(id) || '-' || max(id) || '/' || count(*) from tavn.rep_new")),
              QStringLiteral("1-6000/6000"));
    // No id is in both tables: the create step moves the rows, deleting from the source what it
    // copied. The source keeps 10000 - 6000 = 4000 rows, the damaged one among them.
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.rep_src s join tavn.rep_new n using (id)")),
              QStringLiteral("0"));
    EXPECT_EQ(rows("rep_src"), QStringLiteral("4000"));

    w->btAddRecClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("End of copying records")});
    // The 3999 rows behind the damage join the 6000 already saved, which makes 9999. The source is
    // left with row 6001 alone.
    EXPECT_EQ(rows("rep_new"), QString::number(tableRows - 1));
    EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(id::text, ',') from tavn.rep_src")),
              QString::number(damagedRow));
    // A second run must change nothing: the one row left cannot be read, and the rows already
    // saved must not be added twice.
    w->btAddRecClick();
    EXPECT_EQ(rows("rep_new"), QString::number(tableRows - 1));
    EXPECT_EQ(rows("rep_src"), QStringLiteral("1"));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
    EXPECT_EQ(host.errorsUnderOverrideCursor, 0);

    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    // The picture is taken on request, when the variable names a folder; an ordinary run skips it.
    if (!dir.isEmpty()) {
        w->show();
        w->pcMetode->setCurrentWidget(w->tsCopy);
        w->grab().save(dir + QStringLiteral("/fmRepairTable.png"));
    }
    delete w;
}

TEST_F(RepairTable, CreateThatFailsHalfWayLosesNoRow)
{
    // The trigger lets deletes through until id 3000 and then raises, so the failure comes after
    // the rows were copied and while they are being removed from the source.
    oratest::admin(QStringLiteral(
        "create function tavn.rep_stop() returns trigger language plpgsql as $$ begin "
        "if old.id = 3000 then raise exception 'ORA-20001: stopped'; end if; return old; end $$; "
        "create trigger rep_stop before delete on tavn.rep_src for each row execute function tavn.rep_stop()"));
    TfmRepairTable *w = checked(QStringLiteral("REP_SRC"));
    w->btFindErrorClick();
    w->edNewTable->setText(QStringLiteral("REP_NEW"));
    w->btCreateNewClick();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains(QStringLiteral("ORA-20001: stopped"))) << host.errors[0].toStdString();
    // The partial delete is undone while the copy stays, so ids 1 to 6000 are in both tables for
    // now and none is lost. The session must also be left without an open transaction.
    EXPECT_EQ(rows("rep_src"), QString::number(tableRows));
    EXPECT_EQ(rows("rep_new"), QStringLiteral("6000"));
    EXPECT_FALSE(session.inTransaction());
    // missing parameters
    TakeUnattendedMessages();
    w->edNewTable->clear();
    w->btCreateNewClick();
    w->btAddRecClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList(2, QStringLiteral("No parameters")));
    delete w;
    // dropTables does not cover the function, so it is removed here; cascade takes the trigger
    // with it.
    oratest::admin(QStringLiteral("drop function tavn.rep_stop() cascade"));
}

TEST_F(RepairTable, DamagedFirstRowGivesAnEmptyCopy)
{
    // This adds to the damage at 6001 from SetUp, so the search has two damaged rows and must
    // report the first. No row precedes row 1, hence an empty new table and an untouched source.
    damage(QStringLiteral("REP_SRC"), QStringLiteral("id = 1"));
    TfmRepairTable *w = checked(QStringLiteral("REP_SRC"));
    EXPECT_EQ(w->p_trenTabela, QStringLiteral("TAVN.REP_SRC"));
    EXPECT_EQ(w->p_zapisov, tableRows);
    w->btFindErrorClick();
    EXPECT_EQ(w->p_napaka, 1);
    w->edNewTable->setText(QStringLiteral("REP_NEW"));
    w->btCreateNewClick();
    EXPECT_EQ(rows("rep_new"), QStringLiteral("0"));
    EXPECT_EQ(rows("rep_src"), QString::number(tableRows));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
    delete w;
}

TEST_F(RepairTable, DbmsRepairFindsAndFixesAsSys)
{
    // Another user has no repair tables: the search is disabled, the fix fails with Oracle's message.
    TfmRepairTable *plain = checked(QStringLiteral("REP_SRC"));
    EXPECT_FALSE(plain->btFIndErrorRepair->isEnabled());
    EXPECT_EQ(plain->pcMetode->currentWidget(), plain->tsRepair);
    // The fix asks for confirmation, so the answer is queued before the click.
    ScriptMessageDialogAnswers({mrYes});
    plain->btFixClick();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("ORA-00942: table or view does not exist\n")))
        << host.errors[0].toStdString();
    delete plain;
    host.errors.clear();

    TOracleSession sys;
    oratest::logOnAsSys(sys);
    // The repair table is there from before; the orphan-key table is still created.
    admintest::call(sys, QStringLiteral("Dbms_Repair.Admin_Tables('REPAIR_TABLE', Dbms_Repair.Repair_Table, "
                                        "Dbms_Repair.Create_Action)"));
    // Windows reach the server through the host's session, so it is switched before the window is
    // built. It is set back before sys logs off, as sys is local to this test.
    host.session = &sys;
    TfmRepairTable *w = checked(QStringLiteral("REP_SRC"));
    EXPECT_TRUE(w->btFIndErrorRepair->isEnabled());
    w->btFIndErrorRepairClick();
    EXPECT_EQ(w->laNapaka->text(), QStringLiteral("1"));
    // No answers the question: nothing is fixed.
    ScriptMessageDialogAnswers({mrNo});
    w->btFixClick();
    EXPECT_EQ(w->laPoprZap->text(), QString());
    ScriptMessageDialogAnswers({mrYes});
    w->btFixClick();
    EXPECT_EQ(w->laPoprZap->text(), QStringLiteral("1"));
    EXPECT_EQ(w->laPoprIndex->text(), QStringLiteral("Some of indexes are broken !"));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
    // the marked block is passed over by every reader
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select count(*) from REP_SRC")),
              QString::number(tableRows - 1));
    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        w->show();
        w->grab().save(dir + QStringLiteral("/fmRepairTableDbmsRepair.png"));
    }
    // The block was already marked by the first fix, so a repeated fix finds nothing left to do
    // and reports 0.
    ScriptMessageDialogAnswers({mrYes});
    w->btFixClick();
    EXPECT_EQ(w->laPoprZap->text(), QStringLiteral("0"));
    delete w;
    host.session = &session;
    sys.logOff();
}

TEST_F(RepairTable, TableWithoutKeyIndexIsCountedAndCopiedByRownum)
{
    query(QStringLiteral("create table REP_NOKEY (ID number, TXT varchar2(20))"));
    oratest::admin(QStringLiteral("insert into tavn.rep_nokey select g, 'row ' || g from generate_series(1, 10) g"));
    TfmRepairTable *w = checked(QStringLiteral("REP_NOKEY"));
    EXPECT_EQ(w->P_nizPK, QString());
    EXPECT_EQ(w->p_zapisov, 10);
    EXPECT_TRUE(w->p_tabelaOK);
    w->btFindErrorClick();
    EXPECT_EQ(w->laNapaka->text(), QStringLiteral("No damaged row found"));
    EXPECT_FALSE(w->btCreateNew->isEnabled());

    damage(QStringLiteral("REP_NOKEY"), QStringLiteral("id = 6"));
    // The same window is refreshed instead of opening a new one. Without a key index the rows must
    // be counted from the table itself, which now fails, so the earlier count of 10 is what the
    // search has to work with.
    w->btOsveziClick();
    EXPECT_EQ(w->laStatus->text(), QStringLiteral("POKVARJENA TABELA"));
    EXPECT_EQ(w->p_zapisov, 10); // kept from the last count
    w->btFindErrorClick();
    EXPECT_EQ(w->p_napaka, 6);
    w->edNewTable->setText(QStringLiteral("REP_NOKEY_NEW"));
    TakeUnattendedMessages();
    w->btCreateNewClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("End of creating table")});
    EXPECT_EQ(rows("rep_nokey_new"), QStringLiteral("5"));
    // Rows 1 to 5 were moved, so 10 - 5 = 5 remain, the damaged row 6 included.
    EXPECT_EQ(rows("rep_nokey"), QStringLiteral("5"));
    TakeUnattendedMessages();
    w->btAddRecClick();
    // The new table's name is filled in, yet the step refuses: the rows behind the damage are
    // fetched by key, and this table has no key index.
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("No parameters")});
    delete w;
}

TEST_F(RepairTable, TextsOfBothLanguages)
{
    const struct {
        // A pointer to member lets one table of cases read the same text from both windows.
        QString TfmRepairTable::*text;
        const char *english;
        const char *slovenian;
    } cases[] = {
        {&TfmRepairTable::nizNotExists, "Table does not exists", "Tabela ne obstaja"},
        {&TfmRepairTable::nizCount, "Counting", "Štetje zapisov"},
        {&TfmRepairTable::nizDel, "Deleting records", "Brisanje zapisov"},
        {&TfmRepairTable::nizNiNi, "No parameters", "Pomanjkljivi podatki"},
        {&TfmRepairTable::nizCopy, "Copying records", "Kopiranje ostalih zapisov"},
        {&TfmRepairTable::nizCopyEnd, "End of copying records", "Kopiranje zapisov končano"},
        {&TfmRepairTable::nizCrEnd, "End of creating table", "Tabela je kreirana"},
        {&TfmRepairTable::nizPoprIndex, "Some of indexes are broken !", "Nekateri indexi na tabeli so pokvarjeni !"},
    };
    TfmRepairTable english(&host);
    // The texts are chosen when a window is built, so the language is changed between the two
    // constructions and the first window keeps its English.
    host.settings.currLanguage = QStringLiteral("SLO");
    TfmRepairTable slovenian(&host);
    for (const auto &c : cases) {
        EXPECT_EQ(english.*c.text, QString::fromUtf8(c.english));
        EXPECT_EQ(slovenian.*c.text, QString::fromUtf8(c.slovenian));
    }
}

TEST_F(RepairTable, MissingTableAndSlovenianTexts)
{
    host.settings.currLanguage = QStringLiteral("SLO");
    TfmRepairTable *w = checked(QStringLiteral("NO_SUCH_TABLE"));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Tabela ne obstaja")});
    EXPECT_EQ(w->p_trenTabela, QString());
    // The window is not shown in this test, so isVisible would be false in either case; isHidden
    // tells whether the tabs were hidden explicitly.
    EXPECT_TRUE(w->pcMetode->isHidden());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Popravi tabelo"));
    EXPECT_EQ(w->btFindError->text(), QString::fromUtf8("Išči napake"));
    // a typed name enters SQL only as an identifier
    w->edTabela->setText(QStringLiteral("REP_SRC WHERE 1=1"));
    w->btOsveziClick();
    // REP_SRC exists, so the typed text pasted into a statement would have found it. The message
    // shows that the whole text was taken as one name.
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Tabela ne obstaja")});
    delete w;
}

TEST_F(RepairTable, StructureValidationOpensItForTheSelectedTable)
{
    // The validation window opens the repair window through the registry, so registration has to
    // come before the click.
    registerAdminWindows();
    ASSERT_TRUE(windowregistry::isRegistered(QStringLiteral("TfmRepairTable")));
    auto *valid = new TfmValiStru(&host);
    EXPECT_FALSE(valid->btRepair->isHidden());
    valid->edUser->setText(QStringLiteral("TAVN"));
    valid->edTabFilter->setText(QStringLiteral("REP_SRC"));
    valid->btRefreshClick();
    valid->btRepairClick();
    // The repair window is a child of the validation window, so deleting valid at the end removes
    // both.
    auto *repair = valid->findChild<TfmRepairTable *>();
    ASSERT_NE(repair, nullptr);
    EXPECT_TRUE(repair->isVisible());
    EXPECT_EQ(repair->edUser->text(), QStringLiteral("TAVN"));
    EXPECT_EQ(repair->edTabela->text(), QStringLiteral("REP_SRC"));
    delete valid;
}

} // namespace
