// The script window offscreen: the automated flow of a batch run (load, run, close; a run
// stopped on an error; a script already loaded; a load that fails), the interactive paths
// (put into table, run, statistics, marks, resets, deletes, search) and the table
// utilities with the last-script-version record.
#include "ScriptTestSupport.h"
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "platform/win/IniFile.h"
#include "shell/Main.h"
#include "shell/ScriptHost.h"
#include "shell/execScr.h"
#include "shell/tabUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include "platform/ora/OracleDataSet.h"
#include "platform/widgets/DBGrid.h"
#include "shell/CThemedDBGrid.h"

using namespace scripttest;

namespace {

class TestHost : public IScriptHost {
public:
    TOracleSession &session() override { return session_; }
    MainSettings &settings() override { return settings_; }
    QString hostAudit() const override { return QStringLiteral("Z"); }
    // Forwards to TfmMain's own function instead of imitating it, so script texts get the same
    // conversion here as they get from the main window.
    QString venPodpicje(const QString &niz) const override { return TfmMain::f_venPodpicje(niz); }
    bool aliJeVecInstacijNaTrenutniInstanci(const QString &) override { return moreInstalls_; }
    void setExecuteScriptNapaka(bool napaka) override { napaka_ = napaka; }
    bool executeScriptNapaka() const override { return napaka_; }

    TOracleSession session_;
    MainSettings settings_;
    // Outcome flag that the script window sets through setExecuteScriptNapaka. It starts false in
    // a new fixture, so true after a run means the window reported a failure.
    bool napaka_ = false;
    // Answer to the question whether the server hosts several installations. With true a batch run
    // leaves rows of another owner alone; with false it runs them too, as the BatchResume cases
    // show.
    bool moreInstalls_ = false;
};

// Fixture shared by the window tests. Googletest builds a new one for every test, so host and
// folder start afresh, but the script rows live in the database table. A script name that still
// has rows cannot be loaded again, so a new test needs a script name of its own or has to delete
// the old rows first.
class ScriptWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logOn(host.session_);
        host.settings_.connUser = QStringLiteral("TAVN");
        host.settings_.connServer = QStringLiteral("TAVRELO");
        copyScripts(folder);
        // The MONITOR.INI path is a global of the process. Pointing it into the test folder keeps
        // version records and saved settings away from a real file, and TearDown has to clear it
        // because the folder goes away with the fixture.
        monitorini::setWorkbenchPath(folder.file(QStringLiteral("MONITOR.INI")));
        // Scripted dialog answers and collected messages also outlive a test. Both are emptied
        // here, since leftovers from an earlier test could satisfy or break the message checks of
        // this one.
        ClearMessageDialogScript();
        TakeUnattendedMessages();
    }
    void TearDown() override
    {
        // Ends a transaction the test may have left open, so that its uncommitted changes and
        // locks do not outlast the test.
        host.session_.rollback();
        monitorini::setWorkbenchPath(QString());
    }

    // A window as the batch action makes it: script name and folder set, automation on.
    QPointer<TfmScript> batchWindow(const QString &script)
    {
        // Nothing runs yet when the window is returned; the caller starts the run with
        // FormActivate() or exec(). The window has no parent. After a successful run it closes and
        // deletes itself, which the QPointer shows by turning null; a test whose window stays open
        // has to delete it.
        host.settings_.currentScript = script;
        auto *w = new TfmScript(host);
        w->edSkripta->setText(script);
        w->edDir->setText(folder.path());
        w->p_auto = true;
        return w;
    }
    QStringList states(const QString &name)
    {
        // One state letter per stored row of the script, in the order storedRows gives them, which
        // the tests read as counter order. An empty list means that the script has no rows.
        QStringList s;
        for (const Row &r : storedRows(host.session_, name))
            s.append(r.stat);
        return s;
    }

    TestHost host;
    TestFolder folder;
};

TEST_F(ScriptWindowTest, ABatchRunLoadsRunsAndCloses)
{
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_OK"));
    w->FormActivate();
    // Row 3 drops an index that does not exist and is stored as E. The X after it shows that the
    // batch run carried on past this error.
    EXPECT_EQ(states(QStringLiteral("AUTO_OK")),
              (QStringList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("X")}));
    EXPECT_FALSE(host.napaka_);
    // The tolerated error lets the run count as a success: no message in a batch run.
    EXPECT_FALSE(TakeUnattendedMessages().join(QLatin1Char('\n')).contains(QStringLiteral("EXECUTED")));
    // The version entry has the form #server/user/script#. It is checked in the settings and then
    // in MONITOR.INI, read through a new IniFile, so both copies must have been updated.
    EXPECT_EQ(host.settings_.currLastVer, QStringLiteral("#TAVRELO/TAVN/AUTO_OK#"));
    EXPECT_EQ(win::IniFile(folder.file(QStringLiteral("MONITOR.INI"))).readString(QStringLiteral("PL/SQL"), QStringLiteral("VER_LAST")),
              QStringLiteral("#TAVRELO/TAVN/AUTO_OK#"));
    ASSERT_TRUE(w);
    // FormActivate() only starts the close timer, so the window still exists here. It goes away
    // once events are processed, which the waiting check below does.
    EXPECT_TRUE(w->tiClose->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kConditionWaitMs);
}

TEST_F(ScriptWindowTest, AModalBatchWindowRunsWhenActivatedAndCloses)
{
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_MODAL"));
    folder.write(QStringLiteral("AUTO_MODAL.sql"), "create table w_modal (id number(10))\r\n/\r\n");
    // A window that never ran would be closed here, and the rows would show it.
    QTimer::singleShot(20000, w, [w] { w->done(0); });
    // FormActivate() is not called by hand here: exec() runs its own event loop, and the window's
    // activation inside it has to start the run. The closing must also end that loop, and the
    // window must already be deleted when exec() returns.
    w->exec();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(states(QStringLiteral("AUTO_MODAL")), QStringList{QStringLiteral("X")});
    EXPECT_FALSE(host.napaka_);
}

TEST_F(ScriptWindowTest, ABatchRunStoppedByAnErrorStaysOpenUntilActivatedAgain)
{
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_FAIL"));
    w->FormActivate();
    // The run stops at row 2, so row 3 keeps its N. Unlike the missing index in AUTO_OK, the
    // insert into a missing table is not tolerated.
    EXPECT_EQ(states(QStringLiteral("AUTO_FAIL")), (QStringList{QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("N")}));
    EXPECT_TRUE(host.napaka_);
    EXPECT_TRUE(w->p_napaka);
    EXPECT_FALSE(w->tiClose->isActive());
    // The failed row is shown with its error.
    EXPECT_EQ(w->quSkripte->recordCount(), 3);
    // The record shown is the one that failed, not the first or the last, so the editor and the
    // error text beside the grid belong to row 2.
    EXPECT_EQ(w->quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong(), 2);
    EXPECT_TRUE(w->meErr->toPlainText().contains(QStringLiteral("ORA-00942"))) << w->meErr->toPlainText().toStdString();
    const QString shown = TakeUnattendedMessages().join(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(QStringLiteral("ERROR:\n\ninsert into w_no_such_table values (1)"))) << shown.toStdString();
    // Activated again, it finds the rows and closes.
    w->FormActivate();
    EXPECT_FALSE(w->p_napaka);
    EXPECT_TRUE(w->tiClose->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kConditionWaitMs);
    // Row 3 is still N: activating the same window again clears its error flag and closes it, but
    // does not go on with the script. A new batch window on a loaded script does go on, as the
    // BatchResume cases below show.
    EXPECT_EQ(states(QStringLiteral("AUTO_FAIL")), (QStringList{QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("N")}));
}

// One starting point for a batch run on rows that are already stored. The state strings hold one
// letter per row: "XNDN" means row 1 has run, row 3 is marked deleted, and rows 2 and 4 are still
// to run.
struct ResumeCase {
    const char *name;
    bool ownerRows;     // the server hosts several installations
    const char *before; // states of the script's four rows before the run, by counter
    bool tableThere;    // the table that the first row creates exists
    // One letter longer than before: the fifth letter is the state of the extra row with counter
    // 9, which belongs to another owner.
    const char *after;
    bool napaka;        // the run stopped on an error
};

// Googletest finds this overload by the argument's type and uses it to print the parameter.
// Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const ResumeCase &c, std::ostream *os)
{
    *os << c.name;
}

// ScriptWindowTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class BatchResume : public ScriptWindowTest, public ::testing::WithParamInterface<ResumeCase> {};

// A script already loaded (a run killed or cut off from its server) goes on with the rows
// still in "N", in order; rows in "D", of another owner and of another script stay as they are.
TEST_P(BatchResume, ABatchRunOfALoadedScriptRunsTheRowsStillNotExecuted)
{
    const ResumeCase &c = GetParam();
    host.moreInstalls_ = c.ownerRows;
    // The cases all use the same two script names and the same table, so whatever an earlier case
    // left is removed first. Leftover rows would make the load below refuse.
    admin(QStringLiteral("delete from tavr_util.tavr_exs where script_name in ('AUTO_RESUME', 'AUTO_OTHER'); "
                         "drop table if exists tavn.w_auto"));
    {
        // Loads the statements of auto_ok.sql under another name without running them. This window
        // is deleted again, so the batch window further down has nothing but the stored rows to go
        // on.
        auto *w = new TfmScript(host);
        w->edSkripta->setText(QStringLiteral("AUTO_RESUME"));
        w->meVse->setPlainText(QString::fromUtf8(readBytes(folder.file(QStringLiteral("auto_ok.sql")))));
        host.settings_.currentScript.clear();
        ASSERT_TRUE(w->btScriptPutClick());
        delete w;
    }
    // Gives each row the letter at the position of its counter: with "XNDN" the row with counter 3
    // becomes D. This works for counters 1 to 4, so the row with counter 9 must be inserted after
    // this update; otherwise it would get an empty state.
    admin(QStringLiteral("update tavr_util.tavr_exs set script_stat = substr('%1', script_counter::int, 1) "
                         "where script_name = 'AUTO_RESUME'")
              .arg(QString::fromLatin1(c.before)));
    // Creates the table that row 1 would have made and hands it to TAVN, so the later rows can use
    // it. If row 1 is still N, its create statement now fails, which is what StopsAtAFailure
    // needs.
    if (c.tableThere)
        admin(QStringLiteral("create table tavn.w_auto (id numeric); alter table tavn.w_auto owner to \"TAVN\""));
    // Two rows that put the selection to the test: one of the same script but owned by FAKTUR, and
    // one of TAVN but in another script. Both are N, so a run that picks rows too widely would
    // change their state.
    admin(QStringLiteral("insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, script_cont, "
                         "script_owner) values ('AUTO_RESUME', 9, 'N', 'insert into w_auto values (9)', 'FAKTUR'), "
                         "('AUTO_OTHER', 1, 'N', 'insert into w_auto values (10)', 'TAVN')"));
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_RESUME"));
    w->FormActivate();
    EXPECT_EQ(host.napaka_, c.napaka);
    EXPECT_EQ(w->tiClose->isActive(), !c.napaka);
    QString after;
    for (const Row &r : storedRows(host.session_, QStringLiteral("AUTO_RESUME")))
        after += r.stat;
    EXPECT_EQ(after, QString::fromLatin1(c.after));
    EXPECT_EQ(states(QStringLiteral("AUTO_OTHER")), QStringList{QStringLiteral("N")});
    // After a successful run the close timer is still pending. Deleting the window here ends both
    // outcomes the same way, before the table is dropped.
    delete w;
    admin(QStringLiteral("drop table if exists tavn.w_auto"));
}

// FirstRun, traced: "XNNN" skips row 1, runs rows 2 to 4 with the tolerated error in row 3, and
// leaves the other owner's row, giving "XXEXN". StopsAtAFailure: the table exists, so creating it
// in row 1 fails, the run stops and the result is "ENNNN". The names become part of the test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, BatchResume,
    ::testing::Values(
        // The other owner's row (counter 9) belongs to the script only on a single installation.
        ResumeCase{"AllLeft", true, "NNNN", false, "XXEXN", false},
        ResumeCase{"AllLeftOneInstallation", false, "NNNN", false, "XXEXX", false},
        ResumeCase{"FirstRun", true, "XNNN", true, "XXEXN", false},
        ResumeCase{"DeletedStays", true, "XNDN", true, "XXDXN", false},
        ResumeCase{"AllRun", true, "XXXX", true, "XXXXN", false},
        ResumeCase{"ErrorStays", true, "XEDN", true, "XEDXN", false},
        ResumeCase{"StopsAtAFailure", true, "NNNN", true, "ENNNN", true}),
    [](const ::testing::TestParamInfo<ResumeCase> &p) { return std::string(p.param.name); });

TEST_F(ScriptWindowTest, ABatchRunCutOffFromItsServerReportsTheFailure)
{
    // Writing the first row's outcome fails as it does when the server goes away.
    admin(QStringLiteral("create or replace function tavr_util.lose_server() returns trigger language plpgsql as $$ "
                         "begin if new.script_name = 'AUTO_LOST' then "
                         "raise exception 'ORA-03113: end-of-file on communication channel'; end if; return new; end $$; "
                         "create trigger lose_server before update on tavr_util.tavr_exs for each row "
                         "execute function tavr_util.lose_server()"));
    // The trigger fires on updates, while loading a script inserts rows. So the load succeeds, the
    // first select runs, and the failure appears only when its outcome is to be stored.
    folder.write(QStringLiteral("AUTO_LOST.sql"), "select 1 from dual\r\n/\r\nselect 2 from dual\r\n/\r\n");
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_LOST"));
    w->FormActivate();
    admin(QStringLiteral("drop trigger lose_server on tavr_util.tavr_exs"));
    EXPECT_TRUE(host.napaka_);
    EXPECT_TRUE(w->p_napaka);
    EXPECT_FALSE(w->tiClose->isActive());
    // Row 1 is N although its statement ran, because the state could not be written. Row 2 shows
    // that the run did not go on after that.
    EXPECT_EQ(states(QStringLiteral("AUTO_LOST")), (QStringList{QStringLiteral("N"), QStringLiteral("N")}));
    EXPECT_TRUE(TakeUnattendedMessages().join(QLatin1Char('\n')).contains(QStringLiteral("ORA-03113")));
    delete w;
}

TEST_F(ScriptWindowTest, ABatchRunWithoutItsFileStoresAndRecordsNothingAndCloses)
{
    // An entry for an earlier script is put in place first, so the check further down can tell a
    // record left as it was from one that was cleared or replaced.
    host.settings_.currLastVer = QStringLiteral("#TAVRELO/TAVN/EARLIER#");
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_NO_FILE"));
    w->FormActivate();
    EXPECT_TRUE(host.napaka_);
    EXPECT_TRUE(states(QStringLiteral("AUTO_NO_FILE")).isEmpty());
    EXPECT_EQ(host.settings_.currLastVer, QStringLiteral("#TAVRELO/TAVN/EARLIER#"));
    // The fixture sets the path but does not create the file, so its absence shows that nothing at
    // all was written to it.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("MONITOR.INI"))));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    ASSERT_TRUE(w);
    // With no file to load the batch window reports the failure through the host flag alone and
    // closes by itself. A load that breaks off or a run that stops keeps its window open instead.
    EXPECT_TRUE(w->tiClose->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kConditionWaitMs);
}

TEST_F(ScriptWindowTest, ABatchLoadThatFailsRunsNothingAndReportsTheFailure)
{
    // Refuses the insert of the third row of AUTO_HALF. Rows 1 and 2 are accepted before that, so
    // the load has something to take back.
    admin(QStringLiteral("create or replace function tavr_util.reject_third() returns trigger language plpgsql as $$ "
                         "begin if new.script_name = 'AUTO_HALF' and new.script_counter = 3 then "
                         "raise exception 'ORA-20003: third row refused'; end if; return new; end $$; "
                         "create trigger reject_third before insert on tavr_util.tavr_exs for each row "
                         "execute function tavr_util.reject_third()"));
    folder.write(QStringLiteral("AUTO_HALF.sql"), readBytes(folder.file(QStringLiteral("auto_ok.sql"))));
    QPointer<TfmScript> w = batchWindow(QStringLiteral("AUTO_HALF"));
    w->FormActivate();
    admin(QStringLiteral("drop trigger reject_third on tavr_util.tavr_exs"));
    EXPECT_TRUE(host.napaka_);
    EXPECT_FALSE(w->tiClose->isActive());
    // The load takes back its rows and records no version: the next run loads it whole.
    EXPECT_TRUE(states(QStringLiteral("AUTO_HALF")).isEmpty());
    EXPECT_TRUE(host.settings_.currLastVer.isEmpty());
    const QString shown = TakeUnattendedMessages().join(QLatin1Char('\n'));
    // The message names the row number, then its statement, then the database's own error text, so
    // a person can find the statement in the script.
    EXPECT_TRUE(shown.contains(QStringLiteral("ERROR ON ADDING SCRIPT   Number:3\ndrop index w_no_such_index\nORA-20003: third row refused")))
        << shown.toStdString();
    // The load's wait cursor is gone, and the window may close again.
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
    EXPECT_FALSE(w->working());
    delete w;
}

TEST_F(ScriptWindowTest, TheExecutionPageRunsMarksResetsAndDeletes)
{
    auto *w = new TfmScript(host);
    w->resize(1000, 640);
    w->spOpenFileClick();
    w->edSkripta->setText(QStringLiteral("WIN_RUN"));
    w->edDir->setText(folder.path());
    // Four statements, separated by a line holding just a slash. The third one fails because its
    // table does not exist; the fourth shows whether the run went on.
    w->meVse->setPlainText(QStringLiteral("create table w_run (id number(10))\n/\ninsert into w_run values (1)\n/\n"
                                          "drop table w_no_such_table\n/\ninsert into w_run values (3)\n/\n"));
    host.settings_.currentScript.clear();
    EXPECT_TRUE(w->btScriptPutClick());
    EXPECT_EQ(w->pcMain->currentWidget(), w->tabExec);
    EXPECT_EQ(w->quSkripte->recordCount(), 4);
    EXPECT_EQ(w->meLong->toPlainText(), QStringLiteral("create table w_run (id number(10))"));
    // The grid's columns carry captions, not field names.
    const int counterCol = w->quSkripte->fieldIndex(QStringLiteral("SCRIPT_COUNTER"));
    const int statCol = w->quSkripte->fieldIndex(QStringLiteral("SCRIPT_STAT"));
    EXPECT_EQ(w->dbgSkripte->titleCaption(counterCol), QStringLiteral("COUNTER"));
    EXPECT_EQ(w->dbgSkripte->titleCaption(statCol), QStringLiteral("Stat"));
    // Loading it again is refused.
    EXPECT_FALSE(w->btScriptPutClick());
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("SCRIPT IS NOT EMPTY :4 RECORDS")));

    // The row shown in the grid and the text beside it, before the run.
    w->show();
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The pictures are meant for looking at. The result of save() is not checked, so a home folder
    // that cannot be written to does not fail the test.
    shot.save(QDir::home().filePath(QStringLiteral("fmScript_rows.png")));
    int shownColumns = 0;
    // The dataset has more fields than the grid is to show; counting the columns that are not
    // hidden must give 2, the counter and the state.
    for (int i = 0; i < w->quSkripte->fieldCount(); ++i)
        shownColumns += w->dbgSkripte->isColumnHidden(i) ? 0 : 1;
    EXPECT_EQ(shownColumns, 2);

    // With the box unchecked the run continues after the failed row 3 and reaches row 4. The
    // closing message still says NOK because of that one error, but the host's failure flag stays
    // false.
    w->cbBreakOnError->setChecked(false);
    w->spExecAllScriptClick();
    EXPECT_EQ(states(QStringLiteral("WIN_RUN")),
              (QStringList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("X")}));
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("SCRIPTS EXECUTED NOK")));
    EXPECT_FALSE(host.napaka_);
    EXPECT_EQ(w->quSkripte->recordCount(), 4);
    EXPECT_EQ(w->quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong(), 4);
    // The grid shows the states the run wrote.
    QStringList shownStates;
    // Reads the letters through the model behind the grid rather than from the table, so rows that
    // were not refreshed after the run would show up here as N.
    for (int r = 0; r < w->quSkripte->recordCount(); ++r)
        shownStates << w->quSkripte->index(r, statCol).data().toString();
    EXPECT_EQ(shownStates, (QStringList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("X")}));
    // The run ended on row 4, so one step back selects row 3, and the second picture shows the
    // failed row.
    w->quSkripte->prior();
    QApplication::processEvents();
    w->grab().save(QDir::home().filePath(QStringLiteral("fmScript_after_run.png")));

    // Statistics: the totals of each state.
    w->spStatClick();
    ASSERT_GE(w->sgStat->rowCount(), 1);
    int row = -1;
    for (int r = 0; r < w->sgStat->rowCount(); ++r)
        if (w->sgStat->item(r, 0)->text() == QLatin1String("WIN_RUN"))
            row = r;
    ASSERT_GE(row, 0);
    // Column 3 counts the rows in X and column 5 those in E. For X, X, E, X that gives 3 and 1.
    EXPECT_EQ(w->sgStat->item(row, 3)->text(), QStringLiteral("3"));
    EXPECT_EQ(w->sgStat->item(row, 5)->text(), QStringLiteral("1"));
    // Now only scripts with rows still in N are listed. WIN_RUN has none left after the run, so it
    // must have disappeared from the page.
    w->cbStatN->setChecked(true);
    w->btStatRefreshClick();
    for (int r = 0; r < w->sgStat->rowCount(); ++r)
        EXPECT_NE(w->sgStat->item(r, 0)->text(), QStringLiteral("WIN_RUN"));

    // Mark the first row deleted and back; reset the script; delete it with the Delete key.
    w->cbAllScripts->setEditText(QStringLiteral("WIN_RUN"));
    w->cbAllScriptsClick();
    w->quSkripte->first();
    // The button toggles, but it does not remember the earlier state: row 1 goes from X to D and
    // then to N, so a row that had already run would run again.
    w->spDeletedClick();
    EXPECT_EQ(states(QStringLiteral("WIN_RUN")).first(), QStringLiteral("D"));
    w->spDeletedClick();
    EXPECT_EQ(states(QStringLiteral("WIN_RUN")).first(), QStringLiteral("N"));
    // Resets all rows of the script, not just the current one. The stored error of row 3 has to go
    // as well, or a row waiting to run would still carry the text of its last failure.
    w->spNotExecutedClick();
    w->btCommitClick();
    EXPECT_EQ(states(QStringLiteral("WIN_RUN")),
              (QStringList{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")}));
    EXPECT_TRUE(storedRows(host.session_, QStringLiteral("WIN_RUN"))[2].err.isEmpty());

    // The list has to be filled again so that it holds the script as an item to select. The Delete
    // key then removes the rows from the table and the entry from the list.
    w->fillScriptList();
    w->cbAllScripts->setCurrentIndex(w->cbAllScripts->findText(QStringLiteral("WIN_RUN")));
    QTest::keyClick(w->cbAllScripts, Qt::Key_Delete);
    EXPECT_TRUE(states(QStringLiteral("WIN_RUN")).isEmpty());
    EXPECT_EQ(w->cbAllScripts->findText(QStringLiteral("WIN_RUN")), -1);
    delete w;
}

TEST_F(ScriptWindowTest, SearchFindsRowsOfEveryScriptAndShowsTheFoundRow)
{
    {
        auto *w = new TfmScript(host);
        w->edSkripta->setText(QStringLiteral("WIN_FIND"));
        w->meVse->setPlainText(QStringLiteral("select 'one' from dual\n/\nselect 'Needle' from dual\n/\nselect 'three' from dual\n/\n"));
        host.settings_.currentScript.clear();
        ASSERT_TRUE(w->btScriptPutClick());
        delete w;
    }
    auto *w = new TfmScript(host);
    // Lower case on purpose of the check: the stored text says 'Needle', so one hit shows that the
    // search ignores case. The rows were loaded by a window that no longer exists, so the search
    // works on the table.
    w->edFindText->setText(QStringLiteral("needle"));
    w->spSearchClick();
    ASSERT_EQ(w->quFind->recordCount(), 1);
    // The result grid shows its three columns whole, under captions.
    w->show();
    QApplication::processEvents();
    const int statCol = w->quFind->fieldIndex(QStringLiteral("SCRIPT_STAT"));
    EXPECT_EQ(w->dbgFind->titleCaption(statCol), QStringLiteral("Stat"));
    EXPECT_EQ(w->dbgFind->titleCaption(w->quFind->fieldIndex(QStringLiteral("SCRIPT_NAME"))), QStringLiteral("Script"));
    // The state column's left edge plus its width must not exceed the visible width, otherwise the
    // column would be cut off or need scrolling.
    EXPECT_LE(w->dbgFind->columnViewportPosition(statCol) + w->dbgFind->columnWidth(statCol),
              w->dbgFind->viewport()->width());
    w->grab().save(QDir::home().filePath(QStringLiteral("fmScript_search.png")));
    // Double-clicking a hit opens its whole script, all 3 rows, and moves to the row that was
    // found, number 2, rather than to the first one.
    w->dbgFindDblClick();
    EXPECT_EQ(w->pcMain->currentWidget(), w->tabExec);
    EXPECT_EQ(w->quSkripte->recordCount(), 3);
    EXPECT_EQ(w->quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong(), 2);
    EXPECT_EQ(w->meLong->toPlainText(), QStringLiteral("select 'Needle' from dual"));

    // The delete page removes the chosen scripts.
    w->spDeleteClick();
    const auto found = w->lbDelete->findItems(QStringLiteral("WIN_FIND"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.first()->setSelected(true);
    w->btDeleteChosenClick();
    EXPECT_TRUE(states(QStringLiteral("WIN_FIND")).isEmpty());
    delete w;
}

TEST_F(ScriptWindowTest, ExecuteCurrentRunsTheEditedStatementAndTheHeaderFiltersScripts)
{
    auto *w = new TfmScript(host);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("EXECUTE SCRIPT  (TAVN@TAVRELO)"));
    w->edSkripta->setText(QStringLiteral("WIN_ONE"));
    w->meVse->setPlainText(QStringLiteral("select * from w_missing_one\n/\nselect 2 from dual\n/\n"));
    host.settings_.currentScript.clear();
    ASSERT_TRUE(w->btScriptPutClick());
    w->quSkripte->first();
    // An edit not yet written back is what runs.
    w->meLong->setPlainText(QStringLiteral("select 1 from dual"));
    // The stored statement reads from a missing table and would fail, so the OK message shows that
    // the text in the editor was run. Running it does not save it: the row gets the new state X
    // but keeps its old statement.
    w->spExecOneClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("SCRIPT EXECUTED OK")));
    QList<Row> rows = storedRows(host.session_, QStringLiteral("WIN_ONE"));
    EXPECT_EQ(rows[0].stat, QStringLiteral("X"));
    EXPECT_TRUE(rows[0].err.isEmpty());
    // The row run stays in the grid, with its new state.
    EXPECT_EQ(w->quSkripte->recordCount(), 2);
    EXPECT_EQ(w->quSkripte->fieldText(QStringLiteral("SCRIPT_STAT")), QStringLiteral("X"));
    EXPECT_EQ(rows[0].cont, QStringLiteral("select * from w_missing_one"));
    // Leaving the editor writes the statement to its row.
    w->cbShowType->setCurrentIndex(4);
    // Row 1 is in X since the run above, so the rows are fetched again under the show type just
    // chosen; first() has to land on that row for the edit below.
    w->btRefreshClick();
    w->quSkripte->first();
    w->meLong->setPlainText(QStringLiteral("select 3 from dual"));
    // Called directly in place of moving the focus away. Unlike running the current row, this
    // stores the edited text.
    w->meLongExit();
    rows = storedRows(host.session_, QStringLiteral("WIN_ONE"));
    EXPECT_EQ(rows[0].cont, QStringLiteral("select 3 from dual"));

    // The header's filter lists the scripts that have a row in the chosen state and shows those rows.
    w->cbAllScripts->setEditText(QStringLiteral("WIN_O"));
    w->cbStat->setCurrentIndex(1); // X - EXECUTED
    // The text selects scripts by a part of the name, "WIN_O" finding WIN_ONE, and the state
    // narrows it further. Row 1 is X and row 2 is N, so one script and one row remain. With E
    // chosen below, no row fits and the list is empty.
    w->spFltScriptClick();
    ASSERT_EQ(w->cbAllScripts->count(), 1);
    EXPECT_EQ(w->cbAllScripts->itemText(0), QStringLiteral("WIN_ONE"));
    EXPECT_EQ(w->quSkripte->recordCount(), 1);
    EXPECT_EQ(w->quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong(), 1);
    w->cbAllScripts->setEditText(QStringLiteral("WIN_O"));
    w->cbStat->setCurrentIndex(3); // E - ERRORS
    w->spFltScriptClick();
    EXPECT_EQ(w->cbAllScripts->count(), 0);
    delete w;

    // The language is set before a new window is built, and the captions are checked on that
    // window; the earlier one is already deleted.
    host.settings_.currLanguage = QStringLiteral("SLO");
    auto *slo = new TfmScript(host);
    EXPECT_EQ(slo->windowTitle(), QStringLiteral("IZVAJANJE SKRIPT"));
    EXPECT_EQ(slo->btScriptPut->text(), QStringLiteral("Shrani v tabelo"));
    EXPECT_EQ(slo->cbShowType->itemText(4), QStringLiteral("A - VSI"));
    delete slo;
}

TEST_F(ScriptWindowTest, TheWindowRefusesToCloseWhileAWorkerRuns)
{
    auto *w = new TfmScript(host);
    QPointer<TfmScript> guard = w;
    w->edSkripta->setText(QStringLiteral("WIN_THREAD"));
    // The statement sleeps for 0.3 seconds, so it is still running when the timer below tries to
    // close the window.
    w->meVse->setPlainText(QStringLiteral("select pg_sleep(0.3) from dual\n/\n"));
    host.settings_.currentScript.clear();
    ASSERT_TRUE(w->btScriptPutClick());
    w->cbThread->setChecked(true);
    bool refused = false;
    // the first events the run lets through, while its statement runs
    QTimer::singleShot(0, w, [&] { refused = !w->close(); });
    // Returns only when the run is over, but lets events through meanwhile, which is how the
    // timer's close attempt gets in. A refused close() returns false and so sets the flag.
    w->spExecAllScriptClick();
    EXPECT_TRUE(refused);
    ASSERT_TRUE(guard);
    // A row that ran without an error stores the text NO ERRORS, not an empty one, so the run was
    // finished despite the close attempt.
    EXPECT_EQ(storedRows(host.session_, QStringLiteral("WIN_THREAD")).first().err, QStringLiteral("NO ERRORS"));
    EXPECT_TRUE(w->close());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kConditionWaitMs);
}

// STOP ends the run before the next row, with or without "Thread": pressed before the first row
// nothing runs; pressed once the first row has run, the row under way ends (with the thread the
// second row may be under way) and no other starts. The message says that the run was stopped
// and how many rows are left, never that the scripts ran.
TEST_F(ScriptWindowTest, StopEndsTheRunAndSaysHowManyRowsAreLeft)
{
    constexpr int kRows = 4;
    const struct {
        const char *name;
        bool thread;
        bool beforeFirstRow;
        // Bounds for the rows left in N out of 4. Without the thread the stop is noticed after row
        // 1, leaving exactly 3. With it row 2 may already have started and is allowed to end,
        // leaving 2 or 3.
        int fewestLeft;
        int mostLeft;
    } cases[] = {
        {"WIN_STOP_T", true, false, 2, 3},
        {"WIN_STOP", false, false, 3, 3},
        {"WIN_STOP_T0", true, true, kRows, kRows},
        {"WIN_STOP_0", false, true, kRows, kRows},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        QPointer<TfmScript> w = new TfmScript(host);
        w->edSkripta->setText(name);
        // each row longer than the run's pause between two looks at the window's events
        w->meVse->setPlainText(QStringLiteral("select pg_sleep(0.6) from dual\n/\n").repeated(kRows));
        host.settings_.currentScript.clear();
        ASSERT_TRUE(w->btScriptPutClick());
        w->cbThread->setChecked(c.thread);
        TakeUnattendedMessages();
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, w, [&] {
            // The timer starts ticking before the run does. While STOP is disabled a click would
            // have no effect, so this tick is skipped and a later one tries again.
            if (!w->btStop->isEnabled())
                return;
            if (!c.beforeFirstRow) {
                // Looks in the table for the first row stored as X instead of relying on time, so
                // the moment of the click does not depend on the speed of the machine.
                const QString run = oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where "
                                                                  "script_name = '%1' and script_stat = 'X'").arg(name));
                if (run == u"0")
                    return;
            }
            w->btStop->click();
            stopper.stop();
        });
        // An interval of 0 fires as soon as the run first lets events through, before row 1.
        // Otherwise the table is looked at about every 5 milliseconds.
        stopper.start(c.beforeFirstRow ? 0 : 5);
        w->spExecAllScriptClick();
        const QStringList after = states(name);
        const int left = int(after.count(QStringLiteral("N")));
        EXPECT_GE(left, c.fewestLeft);
        EXPECT_LE(left, c.mostLeft);
        // The rows that ran must be the first ones, without gaps: with 3 left, the list has to
        // begin with one X.
        EXPECT_EQ(after.mid(0, kRows - left), QStringList(kRows - left, QStringLiteral("X")));
        // Compares the whole list, so a second message, such as one saying that the scripts were
        // executed, would fail here.
        EXPECT_EQ(TakeUnattendedMessages(),
                  QStringList{QStringLiteral("EXECUTION STOPPED, SCRIPTS LEFT: %1").arg(left)});
        delete w.data();
    }
}

// The ways a person closes a window.
enum class CloseBy { Escape, FrameButton, Exit, Done };

void tryToClose(TfmScript *w, CloseBy by)
{
    switch (by) {
    case CloseBy::Escape:
        // A key press goes to the widget that has the focus, so Escape is sent there and has to
        // find its way up to the window. Without a focus widget the window gets it directly.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
        break;
    case CloseBy::FrameButton:
        // Closes through the native window, as the frame's button does. windowHandle() is null
        // until the window has been shown, so the caller has to show it first.
        w->windowHandle()->close();
        break;
    case CloseBy::Exit:
        w->findChild<QToolButton *>(QStringLiteral("spExit"))->click();
        break;
    case CloseBy::Done:
        w->done(0);
        break;
    }
}

struct CloseDuringRun {
    const char *name;
    bool thread;
    CloseBy by;
};

class ScriptWindowCloseTest : public ScriptWindowTest, public ::testing::WithParamInterface<CloseDuringRun> {};

// Every way of closing is refused while "Execute All" runs, with or without "Thread": the
// window stays, the run writes every row, the cursor shows the run and is restored after it.
// Idle again, the same way closes the window.
TEST_P(ScriptWindowCloseTest, ClosingDuringARunIsRefusedAndTheRunEnds)
{
    const CloseDuringRun c = GetParam();
    // Every case gets its own script name, for example WIN_CLOSE_ESCAPE_THREAD, because loading is
    // refused when rows of that name are already stored.
    const QString name = QStringLiteral("WIN_CLOSE_") + QString::fromLatin1(c.name).toUpper();
    QPointer<TfmScript> w = new TfmScript(host);
    w->edSkripta->setText(name);
    w->meVse->setPlainText(QStringLiteral("select pg_sleep(0.2) from dual\n/\n").repeated(3));
    host.settings_.currentScript.clear();
    ASSERT_TRUE(w->btScriptPutClick());
    w->cbThread->setChecked(c.thread);
    // The window must be on the screen and active: the frame button needs a native window and
    // Escape needs a focus.
    toolwindowtest::showActive(w);
    std::optional<Qt::CursorShape> cursorDuring;
    bool openDuring = false;
    QTimer::singleShot(0, w, [&] {
        cursorDuring = toolwindowtest::overrideShape();
        tryToClose(w, c.by);
        // A closed window may be waiting for its deferred deletion, which a nested event loop does
        // not carry out by itself. Forcing it here makes a window that was wrongly closed
        // disappear at once, so openDuring would be false.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openDuring = !w.isNull() && w->isVisible();
    });
    w->spExecAllScriptClick();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(openDuring);
    EXPECT_TRUE(w->isVisible());
    // With the thread the window still responds, shown by the busy cursor; without it the plain
    // wait cursor appears. An empty value would mean that the timer never fired or no cursor was
    // set.
    EXPECT_EQ(cursorDuring, c.thread ? Qt::BusyCursor : Qt::WaitCursor);
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
    EXPECT_EQ(states(name), QStringList(3, QStringLiteral("X")));
    // The run is over, so the same action that was refused before must now close the window. This
    // also proves that the action itself reaches the window.
    tryToClose(w, c.by);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kConditionWaitMs);
}

INSTANTIATE_TEST_SUITE_P(Ways, ScriptWindowCloseTest,
                         ::testing::Values(CloseDuringRun{"escape", false, CloseBy::Escape},
                                           CloseDuringRun{"escape_thread", true, CloseBy::Escape},
                                           CloseDuringRun{"frame", false, CloseBy::FrameButton},
                                           CloseDuringRun{"frame_thread", true, CloseBy::FrameButton},
                                           CloseDuringRun{"exit", false, CloseBy::Exit},
                                           CloseDuringRun{"exit_thread", true, CloseBy::Exit},
                                           CloseDuringRun{"done", false, CloseBy::Done},
                                           CloseDuringRun{"done_thread", true, CloseBy::Done}),
                         [](const ::testing::TestParamInfo<CloseDuringRun> &run) { return std::string(run.param.name); });

// Escape on an edited script asks "Save Changes": Cancel keeps the window and the edit, No
// closes without writing the file, Yes writes it and closes. An unedited script closes
// without a question.
TEST_F(ScriptWindowTest, EscapeOnAnEditedScriptAsks)
{
    struct Case {
        int answer;
        bool stays;
        bool written;
    };
    // The script EDITED.sql opened from its file in a window on the screen.
    const auto openEdited = [&] {
        QPointer<TfmScript> w = new TfmScript(host);
        w->spOpenFileClick();
        w->edSkripta->setText(QStringLiteral("EDITED"));
        w->edDir->setText(folder.path());
        EXPECT_TRUE(w->btOpenClick());
        toolwindowtest::showActive(w);
        return w;
    };
    for (const Case &c : {Case{mrCancel, true, false}, Case{mrNo, false, false}, Case{mrYes, false, true}}) {
        SCOPED_TRACE(c.answer);
        // Writes the file anew for each answer, so every round starts with one statement and the
        // written check cannot be met by an earlier round.
        const QString file = folder.write(QStringLiteral("EDITED.sql"), "select 1 from dual\r\n/\r\n");
        QPointer<TfmScript> w = openEdited();
        w->meVse->setFocus();
        w->meVse->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->meVse, QStringLiteral("select 2 from dual"));
        TakeUnattendedMessages();
        // The answer has to be queued before Escape is pressed, because the question is asked and
        // answered within that key press.
        ScriptMessageDialogAnswers({c.answer});
        QTest::keyClick(w->meVse, Qt::Key_Escape);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList asked = TakeUnattendedMessages();
        // Stops the test if no question was asked, since first() on an empty list is not allowed.
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first(), QStringLiteral("Save Changes"));
        EXPECT_EQ(!w.isNull() && w->isVisible(), c.stays);
        EXPECT_EQ(QString::fromUtf8(readBytes(file)).contains(QStringLiteral("select 2 from dual")), c.written);
        if (w) {
            EXPECT_TRUE(w->meVse->toPlainText().contains(QStringLiteral("select 2 from dual")));
        }
        delete w.data();
    }
    // Opened but not edited. No answer is queued this time, and the empty message list shows that
    // the window closed without asking.
    QPointer<TfmScript> w = openEdited();
    QTest::keyClick(w->meVse, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kConditionWaitMs);
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
}

// The statistics page: one row per script, newest first, with the number of its rows in each
// state whenever they were stored; a checked box keeps the scripts with rows in that state.
TEST_F(ScriptWindowTest, StatisticsCountTheRowsOfEachStatePerScript)
{
    // STAT_A has rows from two different times and STAT_B has one without a date; both must still
    // give a single line each. Counted by hand, STAT_A has X in rows 1, 2 and 4 and one each of N,
    // E and D.
    admin(QStringLiteral(
        "insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, script_cont, script_date) values "
        "('STAT_A', 1, 'X', 'x', '2026-01-02 10:00:00'), ('STAT_A', 2, 'X', 'x', '2026-01-02 10:00:00'), "
        "('STAT_A', 3, 'N', 'x', '2026-01-02 10:00:00'), ('STAT_A', 4, 'X', 'x', '2026-01-02 10:00:05'), "
        "('STAT_A', 5, 'E', 'x', '2026-01-02 10:00:05'), ('STAT_A', 6, 'D', 'x', '2026-01-02 10:00:05'), "
        "('STAT_B', 1, 'N', 'x', '2026-01-01 09:00:00'), ('STAT_B', 2, 'N', 'x', '2026-01-01 09:00:00'), "
        "('STAT_B', 3, 'X', 'x', null), "
        "('STAT_C', 1, 'X', 'x', '2025-12-31 08:00:00'), ('STAT_C', 2, 'X', 'x', '2025-12-31 08:00:00')"));
    const QStringList a = {QStringLiteral("STAT_A"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("1")};
    // A state without rows is shown as an empty cell, not as 0. The dateless row is the 1 under X.
    const QStringList b = {QStringLiteral("STAT_B"), QStringLiteral("1"), QStringLiteral("2"), QString(), QString()};
    const QStringList cRow = {QStringLiteral("STAT_C"), QStringLiteral("2"), QString(), QString(), QString()};
    struct Case {
        bool n, e, d;
        QList<QStringList> rows;
    };
    // Several checked boxes widen the choice: with N, E and D all checked STAT_B stays because of
    // its N rows alone. STAT_C has nothing but X, so it shows up only when no box is checked.
    const QList<Case> cases = {
        {false, false, false, {a, b, cRow}}, {true, false, false, {a, b}}, {false, true, false, {a}},
        {false, false, true, {a}},           {true, true, true, {a, b}},
    };
    auto *w = new TfmScript(host);
    w->edStatFilter->setText(QStringLiteral("STAT_"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("N %1 E %2 D %3").arg(c.n).arg(c.e).arg(c.d).toStdString());
        w->cbStatN->setChecked(c.n);
        w->cbStatE->setChecked(c.e);
        w->cbStatD->setChecked(c.d);
        w->btStatRefreshClick();
        QList<QStringList> rows;
        for (int r = 0; r < w->sgStat->rowCount(); ++r) {
            QStringList row;
            // Name, then the counts of X, N, E and D. A cell may have no item at all, which is
            // read as an empty text here.
            for (int col : {0, 3, 4, 5, 6})
                row << (w->sgStat->item(r, col) ? w->sgStat->item(r, col)->text() : QString());
            rows << row;
        }
        EXPECT_EQ(rows, c.rows);
    }
    EXPECT_FALSE(w->sgStat->item(0, 2)->text().isEmpty());
    w->cbStatN->setChecked(false);
    w->cbStatE->setChecked(false);
    w->cbStatD->setChecked(false);
    w->spStatClick();
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir::home().filePath(QStringLiteral("fmScript_stat.png")));
    delete w;
    // The backslash makes the underscore literal; unescaped, LIKE would let it stand for any
    // single character and the delete could reach other scripts.
    admin(QStringLiteral("delete from tavr_util.tavr_exs where script_name like 'STAT\\_%'"));
}

TEST(LastScriptVersion, OneEntryPerServerAndUserAtTheEndWrittenOnlyWhenItChanges)
{
    TestFolder folder;
    const QString ini = folder.file(QStringLiteral("MONITOR.INI"));
    monitorini::setWorkbenchPath(ini);
    MainSettings s;
    s.connServer = QStringLiteral("tavrelo");
    s.connUser = QStringLiteral("tavn");
    EXPECT_TRUE(TfmtableUtil::GetLastVer(s).isEmpty());
    // An entry of another server and user with a version 300 characters long. It must come through
    // uncut, both in the settings and when read back from the file.
    const QString longEntry = QStringLiteral("#OTHER/FAKTUR/") + QString(300, QLatin1Char('v')) + QLatin1Char('#');
    s.currLastVer = QStringLiteral("#TAVRELO/TAVN/V1#") + longEntry;
    TfmtableUtil::ShraniLastVer(s, QStringLiteral("V2"));
    // The old V1 entry of this server and user is taken out and the new one is added at the end,
    // behind the foreign entry. The settings hold the names in lower case, while the entry has
    // them in upper case.
    EXPECT_EQ(s.currLastVer, longEntry + QStringLiteral("#TAVRELO/TAVN/V2#"));
    EXPECT_EQ(TfmtableUtil::GetLastVer(s), QStringLiteral("V2"));
    EXPECT_EQ(win::IniFile(ini).readString(QStringLiteral("PL/SQL"), QStringLiteral("VER_LAST")), s.currLastVer);
    // The same version again writes nothing.
    QFile::remove(ini);
    // The file was just removed, so a write would bring it back. That makes its absence proof that
    // the unchanged version was not saved again.
    TfmtableUtil::ShraniLastVer(s, QStringLiteral("V2"));
    EXPECT_FALSE(QFile::exists(ini));
    // There is an entry for FAKTUR, but on the server OTHER. Server and user must both match, so
    // nothing is found.
    s.connUser = QStringLiteral("FAKTUR");
    EXPECT_TRUE(TfmtableUtil::GetLastVer(s).isEmpty());
    monitorini::setWorkbenchPath(QString());
}

// The script folder edit holds upper case however the text reaches it: keys typed one by one
// (the last one lower case too) or text an input method commits, with or without a composing
// step first. The folder the settings save to MONITOR.INI is that upper-case text.
TEST_F(ScriptWindowTest, TheScriptFolderIsSavedInUpperCaseHoweverItWasTyped)
{
    const auto commit = [](QLineEdit *edit, const QString &preedit, const QString &text) {
        if (!preedit.isEmpty()) {
            // The composing text is shown in the edit but is not yet part of its contents. The
            // commit string sent afterwards replaces it, so "l" composed and then committed gives
            // one letter, not two.
            QInputMethodEvent composing(preedit, {});
            QApplication::sendEvent(edit, &composing);
        }
        QInputMethodEvent committed;
        committed.setCommitString(text);
        QApplication::sendEvent(edit, &committed);
    };
    const struct {
        const char *typed;
        const char *preedit;
        const char *committed;
        const char *saved;
    } cases[] = {
        {"c:\\sql\\trig\\SQl", "", "", "C:\\SQL\\TRIG\\SQL"},
        {"c:\\sql\\", "", "sql", "C:\\SQL\\SQL"},
        {"c:\\Sq", "l", "l", "C:\\SQL"},
        {"", "š", "čš", "ČŠ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<TfmScript> w(new TfmScript(host));
        // Empties the edit first, because the window may start with a folder already filled in,
        // and the typed text would be added to it.
        w->edDir->clear();
        QTest::keyClicks(w->edDir, QString::fromUtf8(c.typed));
        if (*c.committed)
            commit(w->edDir, QString::fromUtf8(c.preedit), QString::fromUtf8(c.committed));
        EXPECT_EQ(w->edDir->text(), QString::fromUtf8(c.saved));
        win::IniFile ini(monitorini::workbenchPath());
        // Saves from host.settings_, not from the edit, so the upper-case text must already have
        // reached the settings while it was being entered.
        writeMonitorIni(host.settings_, ini, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("ANG"));
        EXPECT_EQ(win::IniFile(monitorini::workbenchPath()).readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SCRIPT_DIR")),
                  QString::fromUtf8(c.saved));
    }
}

TEST_F(ScriptWindowTest, TableUtilitiesCountRowsAndRefuseABadMinimum)
{
    TOracleQuery q(&host.session_);
    for (const char *sql : {"create table u_counted (id number(10))", "insert into u_counted values (1)",
                            "create table u_counted_more (id number(10))", "insert into u_counted_more values (1)",
                            "insert into u_counted_more values (2)"}) {
        q.setSql(QLatin1String(sql));
        q.execute();
    }
    host.session_.commit();
    TfmtableUtil u(host.session_, host.settings_);
    u.edOwner->setText(QStringLiteral("TAVN"));
    u.edTable->setText(QStringLiteral("U_COUNTED"));
    // A minimum that is not a number gives a message and leaves the list empty, instead of being
    // taken as 0 and listing everything.
    u.edMin->setText(QStringLiteral("x"));
    u.refreshReccounts();
    EXPECT_TRUE(u.meReccounts->toPlainText().isEmpty());
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Number is incorrect")));
    // In columns, in a fixed-pitch font: the names padded past the longest, the counts right-aligned.
    // Every character takes the same width, so the columns line up.
    for (const QWidget *list : {static_cast<QWidget *>(u.meReccounts), static_cast<QWidget *>(u.meLastUpdates)}) {
        const QFontMetrics metrics(list->font());
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiiiiiii")), metrics.horizontalAdvance(QStringLiteral("WWWWWWWW")));
    }
    u.edMin->setText(QStringLiteral("1"));
    std::optional<Qt::CursorShape> cursorDuring;
    // Fires only if the refresh lets events through while it works, and then notes the cursor
    // shown at that moment. It is queued beforehand because the call below does not return until
    // the list is ready.
    QTimer::singleShot(0, &u, [&] { cursorDuring = toolwindowtest::overrideShape(); });
    u.refreshReccounts();
    EXPECT_EQ(cursorDuring, Qt::WaitCursor);
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
    EXPECT_EQ(u.meReccounts->toPlainText(), QStringLiteral("U_COUNTED                 1\n"
                                                           "U_COUNTED_MORE            2"));
    // The minimum is inclusive: with 2 the table with two rows stays and the one with a single row
    // drops out. With 3 below, none is left. The table name U_COUNTED also finds U_COUNTED_MORE,
    // so it is matched as a beginning.
    u.edMin->setText(QStringLiteral("2"));
    u.refreshReccounts();
    EXPECT_EQ(u.meReccounts->toPlainText(), QStringLiteral("U_COUNTED_MORE            2"));
    u.edMin->setText(QStringLiteral("3"));
    u.refreshReccounts();
    EXPECT_TRUE(u.meReccounts->toPlainText().isEmpty());
    // The minimum still stands at 3, yet both tables are expected: it applies to the row counts,
    // not to the list of last updates.
    u.refreshLastUpdates();
    const QStringList updates = u.meLastUpdates->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(updates.size(), 2);
    for (const QString &line : updates) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("U_COUNTED"))) << line.toStdString();
        // The longest name has 14 characters and is followed by 3 spaces, so in both lines the
        // second column must begin at position 17.
        EXPECT_NE(line.at(17), QLatin1Char(' ')) << line.toStdString();
        EXPECT_EQ(line.mid(14, 3), QStringLiteral("   ")) << line.toStdString();
    }
    u.edMin->setText(QStringLiteral("1"));
    u.refreshReccounts();
    u.show();
    QApplication::processEvents();
    u.grab().save(QDir::home().filePath(QStringLiteral("fmtableUtil.png")));
}

} // namespace

namespace {

TEST_F(ScriptWindowTest, AllRowsSumsTheTablesOfBothSchemas)
{
    const int tables = admin(QStringLiteral("select count(*) from pg_tables where schemaname in ('tavn','faktur')")).toInt();
    // Counts the rows of every table exactly: query_to_xml runs a count for each table name and
    // xpath takes the number out of the result. coalesce gives 0 when there are no tables.
    const long long rows = admin(QStringLiteral(
        "select coalesce(sum((xpath('/row/c/text()', query_to_xml(format('select count(*) as c from %I.%I', schemaname, "
        "tablename), false, true, '')))[1]::text::bigint), 0) from pg_tables where schemaname in ('tavn','faktur')")).toLongLong();
    TfmtableUtil u(host.session_, host.settings_);
    u.btVsehClick();
    // The expected record total is the real number of rows plus one per table: 3 tables with 10
    // rows together would show 13.
    EXPECT_EQ(u.meReccounts->toPlainText(), QStringLiteral("Tabel   : %1\nZapisov : %2").arg(tables).arg(rows + tables))
        << TakeUnattendedMessages().join(QLatin1Char('\n')).toStdString();
}

} // namespace
