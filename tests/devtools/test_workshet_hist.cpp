// The worksheet's statement history: the memory ring stepped through by Previous and Next,
// and the table ring of TAVR_UTIL.TAVR_HIST: saves, a wrapped load, deletes and the repairs
// of a damaged slot 0, checked in the table.
#include "WorkSheetTestSupport.h"

#include "platform/ora/OracleQuery.h"

#include <QAction>
#include <QApplication>

using worksheettest::WorkSheetTest;

namespace {

// Works on the ring alone, without a session. Remembering the same text twice running writes one
// slot, so lastWritten() stays at 1 after the second "a".
TEST(HistoryRing, RemembersARunOnceAndStepsRoundTheRing)
{
    TWorkSheetHistory h;
    h.remember(QStringLiteral("a"));
    h.remember(QStringLiteral("a"));
    EXPECT_EQ(h.lastWritten(), 1);
    h.remember(QStringLiteral("b"));
    EXPECT_EQ(h.lastWritten(), 2);
    EXPECT_EQ(h.previous(), QStringLiteral("a"));
    EXPECT_EQ(h.previous(), QString()); // slot 100 is empty: nothing moves
    EXPECT_EQ(h.lastShown(), 1);
    EXPECT_EQ(h.next(), QStringLiteral("b"));
    // Slot 3 has not been written yet, so a step forward from slot 2 gives the empty string as
    // well.
    EXPECT_EQ(h.next(), QString());
    // Slots 1 and 2 are taken, so "s3" to "s100" fill slots 3 to 100 and "s101" wraps round and
    // overwrites "a" in slot 1.
    for (int i = 3; i <= 101; ++i)
        h.remember(QStringLiteral("s%1").arg(i));
    EXPECT_EQ(h.lastWritten(), 1);
    EXPECT_EQ(h.slot(1), QStringLiteral("s101"));
    EXPECT_EQ(h.previous(), QStringLiteral("s100")); // from slot 1 to slot 100
    EXPECT_EQ(h.lastShown(), 100);
    EXPECT_EQ(h.next(), QStringLiteral("s101"));
}

// Fixture for the table ring. A user's ring is one row with hist_zpst 0, whose text is the number
// of the newest slot, and rows 1 to 100 holding the statements. Tests change it through the
// worksheet's session and check it through the admin connection.
class HistoryTable : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        // A skip raised in the base SetUp leaves that function only, so it has to be asked for
        // here before the table is touched.
        if (IsSkipped())
            return;
        // Clears the rows of all users, so a test that needs a ring has to save or insert its own.
        oratest::admin(QStringLiteral("delete from tavr_util.tavr_hist"));
    }
    // Reads outside the worksheet's session, so it sees committed rows only; several tests use
    // this to tell a pending change from a committed one. A null text comes back as "<null>", and
    // slot 0 comes back as text too.
    static QString slot(int n, const QString &user = QStringLiteral("TAVN"))
    {
        return oratest::admin(QStringLiteral("select coalesce(hist_ukaz, '<null>') from tavr_util.tavr_hist "
                                             "where hist_user='%1' and hist_zpst=%2").arg(user).arg(n));
    }
    // A ring of 100 filled slots ("stmt n") whose last slot is last.
    static void fillRing(const QString &user, const QString &last)
    {
        // The values go in as slot, text, user. Because last is plain text, a caller can also
        // plant a value that is no number, such as "x".
        oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist values (0, '%1', '%2')").arg(last, user));
        oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist select g, 'stmt ' || g, '%1' "
                                      "from generate_series(1, 100) g").arg(user));
    }
};

// The first save inserts 101 rows at once: slot 0, slot 1 with the statement, and the rest with a
// null text.
TEST_F(HistoryTable, FirstSaveCreatesTheRingAndThe101stWrapsToSlotOne)
{
    TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_hist where hist_user='TAVN'")),
              QStringLiteral("101"));
    EXPECT_EQ(slot(0), QStringLiteral("1"));
    EXPECT_EQ(slot(1), QStringLiteral("select 1 from dual"));
    EXPECT_EQ(slot(2), QStringLiteral("<null>"));
    // save() finishes its own transaction, so the session is left as it was found.
    EXPECT_FALSE(main->osOracle->inTransaction());
    // The save for 100 fills slot 100; the next one overwrites slot 1 and slot 0 goes back to "1".
    for (int i = 2; i <= 101; ++i)
        TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select %1 from dual").arg(i));
    EXPECT_EQ(slot(0), QStringLiteral("1"));
    EXPECT_EQ(slot(1), QStringLiteral("select 101 from dual"));
    EXPECT_EQ(slot(100), QStringLiteral("select 100 from dual"));
}

TEST_F(HistoryTable, SaveButtonIsRefusedInATransaction)
{
    TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select 6 from dual"));
    TfmWorkSheet *ws = open();
    // Setting the column to itself changes no text but leaves a transaction open, which is the
    // state the button must refuse.
    run(ws, QStringLiteral("update tavr_util.tavr_hist set hist_ukaz = hist_ukaz"));
    ws->meWork->setPlainText(QStringLiteral("select 7 from dual"));
    // Empties the message list, so the comparison after the click sees the button's message alone.
    TakeUnattendedMessages();
    QTest::mouseClick(ws->spSaveHist, Qt::LeftButton);
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!")});
    // With the transaction gone the same click saves. "select 6" already holds slot 1, so the
    // editor's text lands in slot 2.
    QTest::mouseClick(ws->btRollback, Qt::LeftButton);
    QTest::mouseClick(ws->spSaveHist, Qt::LeftButton);
    EXPECT_EQ(slot(2), QStringLiteral("select 7 from dual"));
}

// Loading turns the ring so that the newest statement sits in memory slot 100 and older ones go
// down from there. With newest 3, table slots 3, 2, 1 go to 100, 99, 98, then table slot 100 goes
// to 97, and so on down to table slot 4 in memory slot 1.
TEST_F(HistoryTable, WrappedRingLoadsNewestIntoSlot100AndKeysStepThroughIt)
{
    fillRing(QStringLiteral("TAVN"), QStringLiteral("3"));
    TfmWorkSheet *ws = open();
    EXPECT_EQ(ws->history().slot(100), QStringLiteral("stmt 3"));
    EXPECT_EQ(ws->history().slot(98), QStringLiteral("stmt 1"));
    EXPECT_EQ(ws->history().slot(97), QStringLiteral("stmt 100"));
    EXPECT_EQ(ws->history().slot(1), QStringLiteral("stmt 4"));
    ws->meWork->setFocus();
    QTest::keyClick(ws->meWork, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("stmt 2"));
    QTest::keyClick(ws->meWork, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("stmt 3"));
    // The position is at memory slot 100, so Next wraps to slot 1. In a full ring that is the
    // oldest statement, "stmt 4".
    QTest::keyClick(ws->meWork, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("stmt 4"));
}

// The load walks back from the newest: slots 2 and 1 are filled, then slot 100 is empty and the
// walk ends, so the text in slot 5 is not reached.
TEST_F(HistoryTable, RingNotWrappedStopsAtTheFirstEmptySlot)
{
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist values (0, '2', 'TAVN')"));
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist select g, case when g <= 2 or g = 5 then 'stmt ' || g end, "
                                  "'TAVN' from generate_series(1, 100) g"));
    TWorkSheetHistory h;
    // The user is passed in lower case while the rows carry "TAVN", and the rows must still be
    // found.
    ASSERT_EQ(h.load(*main->osOracle, QStringLiteral("tavn")), TWorkSheetHistory::LoadResult::Loaded);
    EXPECT_EQ(h.slot(100), QStringLiteral("stmt 2"));
    EXPECT_EQ(h.slot(99), QStringLiteral("stmt 1"));
    EXPECT_EQ(h.slot(3), QString()); // slot 5 lies after the first empty slot
}

// Running a statement remembers it in the memory ring. Two equal runs in a row share slot 1, so
// three runs end at slot 2.
TEST_F(HistoryTable, RunsRememberTheirTextOnce)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select 1 from dual"));
    run(ws, QStringLiteral("select 1 from dual"));
    run(ws, QStringLiteral("select 2 from dual"));
    EXPECT_EQ(ws->history().lastWritten(), 2);
    EXPECT_EQ(ws->history().slot(1), QStringLiteral("select 1 from dual"));
}

TEST_F(HistoryTable, HistoryPageShowsTheFirstLineInItsGridAndTheWholeMemoInTheEditor)
{
    // The statement has letters outside ASCII in its first line and grows past 5000 characters
    // over many lines, so a cut or a wrong encoding would show in the final comparison.
    QString statement = QStringLiteral("select 'čšž' as note,\n");
    while (statement.size() < 5000)
        statement += QStringLiteral("       'a long line of the statement' ||\n");
    statement += QStringLiteral("       'end' from dual");
    TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select 1 from dual"));
    TWorkSheetHistory::save(*main->osOracle, statement);
    TfmWorkSheet *ws = open();
    ws->findChild<QAction *>(QStringLiteral("mmHistory"))->trigger();
    ASSERT_EQ(ws->quHistory->recordCount(), 2);
    // Rows count from 0, so row 1 is the long statement saved second. Moving to it also loads its
    // text into the editor.
    ASSERT_TRUE(ws->quHistory->setCurrentRow(1));
    const int sql = ws->quHistory->fieldIndex(QStringLiteral("SQL"));
    const int ukaz = ws->quHistory->fieldIndex(QStringLiteral("HIST_UKAZ"));
    EXPECT_EQ(ws->quHistory->fieldKind(sql), ora::FieldKind::String);
    EXPECT_EQ(ws->quHistory->fieldKind(ukaz), ora::FieldKind::Memo);
    // The SQL column is a short form: the first line, comma included, followed by "  ..." for the
    // lines left out.
    EXPECT_EQ(ws->quHistory->data(ws->quHistory->index(1, sql), Qt::DisplayRole).toString(),
              QStringLiteral("select 'čšž' as note,  ..."));
    EXPECT_EQ(ws->meWork->toPlainText(), statement);
}

TEST_F(HistoryTable, DeletingTheNewestMakesTheOneBeforeItTheNewest)
{
    for (int i = 1; i <= 3; ++i)
        TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select %1 from dual").arg(i));
    TfmWorkSheet *ws = open();
    ws->findChild<QAction *>(QStringLiteral("mmHistory"))->trigger();
    EXPECT_EQ(ws->pcResp->currentWidget(), ws->tabHist);
    ASSERT_EQ(ws->quHistory->recordCount(), 3);
    // Row 2 is slot 3, the newest.
    ASSERT_TRUE(ws->quHistory->setCurrentRow(2));
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("select 3 from dual"));
    QTest::mouseClick(ws->spDeleteHist, Qt::LeftButton);
    // The delete is pending in the worksheet's session, so Commit becomes available while the grid
    // already shows two rows.
    EXPECT_TRUE(ws->btCommit->isEnabled());
    EXPECT_EQ(ws->quHistory->recordCount(), 2);
    QTest::mouseClick(ws->btCommit, Qt::LeftButton);
    // No later statement has to move: slot 3 is emptied and slot 0 steps from 3 to 2.
    EXPECT_EQ(slot(0), QStringLiteral("2"));
    EXPECT_EQ(slot(3), QStringLiteral("<null>"));
    EXPECT_EQ(slot(2), QStringLiteral("select 2 from dual"));
}

TEST_F(HistoryTable, DeleteBelowTheNewestClosesTheGap)
{
    for (int i = 1; i <= 3; ++i)
        TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select %1 from dual").arg(i));
    // The shift is made in the session's transaction and the caller commits it. Slots 2 and 3 move
    // down to 1 and 2, slot 3 is emptied and slot 0 goes from 3 to 2.
    TWorkSheetHistory::deleteSlot(*main->osOracle, 1);
    main->osOracle->commit();
    EXPECT_EQ(slot(0), QStringLiteral("2"));
    EXPECT_EQ(slot(1), QStringLiteral("select 2 from dual"));
    EXPECT_EQ(slot(2), QStringLiteral("select 3 from dual"));
    EXPECT_EQ(slot(3), QStringLiteral("<null>"));
}

// The gap is closed in the order of age, across the end of the ring. With newest 2 and slot 99
// deleted, 100 moves to 99, 1 to 100 and 2 to 1; slot 2 is emptied and the newest becomes 1. Slot
// 98 is older than the gap and stays.
TEST_F(HistoryTable, DeleteInAWrappedRingWalksRoundToTheNewest)
{
    fillRing(QStringLiteral("TAVN"), QStringLiteral("2"));
    TWorkSheetHistory::deleteSlot(*main->osOracle, 99);
    main->osOracle->commit();
    EXPECT_EQ(slot(99), QStringLiteral("stmt 100"));
    EXPECT_EQ(slot(100), QStringLiteral("stmt 1"));
    EXPECT_EQ(slot(1), QStringLiteral("stmt 2"));
    EXPECT_EQ(slot(2), QStringLiteral("<null>"));
    EXPECT_EQ(slot(0), QStringLiteral("1"));
    EXPECT_EQ(slot(98), QStringLiteral("stmt 98"));
}

TEST_F(HistoryTable, UpdateWritesTheEditorIntoTheChosenSlotUntilCommit)
{
    TWorkSheetHistory::save(*main->osOracle, QStringLiteral("select 1 from dual"));
    TfmWorkSheet *ws = open();
    ws->meWork->setPlainText(QStringLiteral("select 'changed' from dual"));
    ws->mmHistoryClick();
    ASSERT_EQ(ws->quHistory->recordCount(), 1);
    EXPECT_EQ(ws->meWork->toPlainText(), QStringLiteral("select 'changed' from dual")); // opening keeps the editor
    QTest::mouseClick(ws->spUpdateHist, Qt::LeftButton);
    // The update is still inside the worksheet's transaction, so the admin connection reads the
    // old text until Commit.
    EXPECT_EQ(slot(1), QStringLiteral("select 1 from dual"));
    QTest::mouseClick(ws->btCommit, Qt::LeftButton);
    EXPECT_EQ(slot(1), QStringLiteral("select 'changed' from dual"));
}

// Slot 0 holds "x", which is no slot number, so load() has to find the newest itself. The first
// empty slot is 6, so it writes 5.
TEST_F(HistoryTable, RepairWritesTheSlotBeforeTheFirstEmptyOne)
{
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist values (0, 'x', 'TAVN')"));
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist select g, case when g <= 5 then 'stmt ' || g end, "
                                  "'TAVN' from generate_series(1, 100) g"));
    TWorkSheetHistory h;
    EXPECT_EQ(h.load(*main->osOracle, QStringLiteral("TAVN")), TWorkSheetHistory::LoadResult::Loaded);
    EXPECT_EQ(slot(0), QStringLiteral("5"));
    // No transaction was open before the load, so the repair is committed by load() and nothing is
    // left pending.
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_EQ(h.slot(100), QStringLiteral("stmt 5"));
    EXPECT_EQ(h.slot(96), QStringLiteral("stmt 1"));
}

// With slot 1 empty there is no slot before the first empty one. Slot 0 becomes null, not "0", and
// the load still counts as done, with an empty ring.
TEST_F(HistoryTable, RepairOfAnEmptyFirstSlotEmptiesSlotZero)
{
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist values (0, 'x', 'TAVN')"));
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist select g, null, 'TAVN' from generate_series(1, 100) g"));
    TWorkSheetHistory h;
    EXPECT_EQ(h.load(*main->osOracle, QStringLiteral("TAVN")), TWorkSheetHistory::LoadResult::Loaded);
    EXPECT_EQ(slot(0), QStringLiteral("<null>"));
    EXPECT_EQ(h.slot(100), QString());
}

TEST_F(HistoryTable, RepairInsideAnOpenTransactionStaysInIt)
{
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist values (0, 'x', 'TAVN')"));
    oratest::admin(QStringLiteral("insert into tavr_util.tavr_hist select g, case when g <= 2 then 'stmt ' || g end, "
                                  "'TAVN' from generate_series(1, 100) g"));
    // A write that changes nothing opens the transaction the load will find.
    TOracleQuery w(main->osOracle);
    w.setSql(QStringLiteral("update tavr_util.tavr_hist set hist_user = hist_user where hist_zpst = 50"));
    w.execute();
    ASSERT_TRUE(main->osOracle->inTransaction());
    TWorkSheetHistory h;
    // The repair joins the caller's transaction and is not committed, which the result Repaired
    // tells the caller in place of Loaded.
    EXPECT_EQ(h.load(*main->osOracle, QStringLiteral("TAVN")), TWorkSheetHistory::LoadResult::Repaired);
    EXPECT_EQ(slot(0), QStringLiteral("x")); // not committed
    main->osOracle->commit();
    EXPECT_EQ(slot(0), QStringLiteral("2"));
}

// No slot is empty, so the newest cannot be told. The texts are then taken slot for slot, without
// turning the ring, and slot 0 is left as it is.
TEST_F(HistoryTable, RingFullOfTextLoadsFromSlotOne)
{
    fillRing(QStringLiteral("TAVN"), QStringLiteral("x"));
    TWorkSheetHistory h;
    EXPECT_EQ(h.load(*main->osOracle, QStringLiteral("TAVN")), TWorkSheetHistory::LoadResult::Loaded);
    EXPECT_EQ(h.slot(1), QStringLiteral("stmt 1"));
    EXPECT_EQ(h.slot(100), QStringLiteral("stmt 100"));
    EXPECT_EQ(slot(0), QStringLiteral("x"));
}

TEST_F(HistoryTable, MissingTableIsReportedOnceWhenTheWorksheetOpens)
{
    oratest::admin(QStringLiteral("alter table tavr_util.tavr_hist rename to tavr_hist_away"));
    TakeUnattendedMessages();
    open();
    const QStringList shown = TakeUnattendedMessages();
    // The table gets its name back before the result is compared, since the other tests here need
    // it.
    oratest::admin(QStringLiteral("alter table tavr_util.tavr_hist_away rename to tavr_hist"));
    // Comparing the whole list also shows that the message came once.
    EXPECT_EQ(shown, QStringList{QStringLiteral("NO HISTORY TABLE (TAVR_UTIL.TAVR_HIST) DEFINED")});
}

} // namespace
