// The repair and script pages of the multi-installation manager and the installation records,
// against the stand-in server: the recompile of an installation's invalid objects, the counts
// per schema with a 45-character name, the repair from an import log, the audit run, the copy
// of script history, the script overviews and cleanup, and TfmInstUsers. Every page is grabbed.
#include "admin/moreInstall.h"
#include "admin/userInst.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "shell/Main.h"
#include "shell/ScriptMainHost.h"
#include "shell/execScr.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs one statement in the given session. ORA-24344 means that a unit was created but did not
// compile, so it is let through. With any other error the ASSERT fails the test, but it leaves
// only this helper, so the caller's next statements still run.
void run(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        ASSERT_EQ(e.errorCode(), 24344) << sql.toStdString() << ": " << e.message().toStdString();
    }
}

QString status(const QString &owner, const QString &name, const QString &type)
{
    return oratest::admin(QStringLiteral("select coalesce(max(status), '<none>') from oracompat.all_objects where "
                                         "owner = '%1' and object_name = '%2' and object_type = '%3'")
                              .arg(owner, name, type));
}

QString grabFolder()
{
    const QString dir = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tests/grabs");
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // every test that grabs can call this.
    QDir().mkpath(dir);
    return dir;
}

class MoreUsersRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs. That is why TearDown must
        // cope with a null window, a null main and a session that never logged on.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        oratest::admin(QStringLiteral("delete from tavr_util.tavr_exs where script_owner is not null"));
        ClearMessageDialogScript();
        // Taking the messages empties the list, so a test's checks cannot be met by a message left
        // over from an earlier one.
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        // The manager is run by the database's administrator.
        main->connUser = QStringLiteral("SYS");
        main->connServer = standin::demoAlias();
        // Starts as TAVN so that the tests can see it change to IZAS1 once an installation is
        // chosen.
        main->currUserAsTavn = QStringLiteral("TAVN");
        main->currUserAsFaktur = QStringLiteral("FAKTUR");
        oratest::logOnAsSys(*main->osOracle);
        // A second session, apart from the main window's SYS session, so that units created
        // without a schema prefix land in IZAS1.
        oratest::logOn(izas1, QStringLiteral("IZAS1"));
        // Needs the izas1 logon above. Units are not dropped in TearDown, so this also clears what
        // the previous test left.
        dropTestUnits();
    }
    void TearDown() override
    {
        // The window was built on main, so it goes first.
        delete window;
        main.reset();
        izas1.logOff();
        ClearMessageDialogScript();
    }

    void dropTestUnits()
    {
        // Lists the MUT units of IZAS1 and drops them one by one. Package bodies are left out
        // because dropping the package takes its body along, and a second drop would fail. Tables
        // are left out because mut_t is dropped separately below.
        TOracleQuery q(&izas1);
        q.setSql(QStringLiteral("select object_name, object_type from user_objects where object_name like 'MUT%' "
                                "and object_type <> 'PACKAGE BODY' and object_type <> 'TABLE'"));
        q.execute();
        QStringList drops;
        for (; !q.eof(); q.next())
            drops << QStringLiteral("drop %1 %2").arg(q.field(1), q.field(0));
        // The drops start only after the list has been read to its end, so the catalog query is
        // not read while its rows disappear.
        for (const QString &d : drops)
            run(izas1, d);
        // "if exists" covers the tests that never created the table.
        oratest::admin(QStringLiteral("drop table if exists izas1.mut_t cascade"));
    }

    // Call it once per test: a second call would overwrite the pointer that TearDown deletes.
    TfmMoreUsers *open()
    {
        window = new TfmMoreUsers(main.get());
        window->show();
        return window;
    }

    // Moves the dataset's cursor row by row until USERINDEX matches and leaves it there, then
    // calls the click handlers of both installation grids, since moving the cursor in code is not
    // a click. Returns false when no row matches, with the cursor on the last row, so callers
    // assert the result.
    bool selectInstallation(int userIndex)
    {
        for (int row = 0; row < window->quInst->recordCount(); ++row) {
            window->quInst->setCurrentRow(row);
            if (window->quInst->fieldValue(QStringLiteral("USERINDEX")).toInt() == userIndex) {
                window->dbgInstCellClick();
                window->dbgLogCellClick();
                return true;
            }
        }
        return false;
    }

    // Units of IZAS1 that a changed table leaves invalid: a package with its body, a procedure,
    // and one with a name of 45 characters.
    void makeInvalidUnits()
    {
        // The table must exist first, or the units would fail to compile from the start instead of
        // becoming invalid later.
        run(izas1, QStringLiteral("create table mut_t (id number(5))"));
        run(izas1, QStringLiteral("create or replace package mut_pck is\n  function total return number;\nend;"));
        // Only the body reads mut_t, so the package specification stays valid. With the two
        // procedures this makes three invalid objects, the number the tests count on.
        run(izas1, QStringLiteral("create or replace package body mut_pck is\n  function total return number is\n"
                                  "    n number;\n  begin\n    select count(*) into n from mut_t;\n    return n;\n"
                                  "  end;\nend;"));
        run(izas1, QStringLiteral("create or replace procedure mut_a_proc is\n  n number;\nbegin\n"
                                  "  select count(*) into n from mut_t;\nend;"));
        run(izas1, QStringLiteral("create or replace procedure %1 is\n  n number;\nbegin\n"
                                  "  select count(*) into n from mut_t;\nend;")
                       .arg(longName()));
        // Dropping the table invalidates its dependents. Creating it again with the same column
        // does not make them valid, but it does let a recompile succeed, which is what the repair
        // needs.
        run(izas1, QStringLiteral("drop table mut_t"));
        run(izas1, QStringLiteral("create table mut_t (id number(5))"));
    }
    // At 45 characters it is longer than the 40 that DBGrid2 shows, so a repair that took the name
    // from the visible text would miss the unit.
    static QString longName() { return QStringLiteral("MUT_A_PROCEDURE_WITH_A_NAME_OF_FORTY_FIVE_CHR"); }

    std::unique_ptr<TfmMain> main;
    TOracleSession izas1;
    TfmMoreUsers *window = nullptr;
};

TEST_F(MoreUsersRepair, InvalidUnitsAreListedInOrderAndRecompiledFromTheirSource)
{
    ASSERT_EQ(longName().size(), 45);
    makeInvalidUnits();
    // Confirms the starting state, since otherwise a VALID status after the repair would prove
    // nothing.
    ASSERT_EQ(status(QStringLiteral("IZAS1"), QStringLiteral("MUT_PCK"), QStringLiteral("PACKAGE BODY")),
              QStringLiteral("INVALID"));
    open();
    window->pcMU->setCurrentWidget(window->tsInvalid);
    ASSERT_TRUE(selectInstallation(1));
    EXPECT_EQ(window->laLastnik->text(), QStringLiteral("IZAS1"));
    EXPECT_EQ(main->currUserAsTavn, QStringLiteral("IZAS1"));
    QStringList listed;
    // Column 3 holds the name and column 1 the type. The expected order is not by name alone:
    // MUT_PCK comes first although MUT_A_PROC sorts before it, because the package body precedes
    // the procedures.
    for (int r = 0; r < window->DBGUserNapake->rowCount(); ++r)
        listed << window->DBGUserNapake->item(r, 3)->text() + u'/' + window->DBGUserNapake->item(r, 1)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("MUT_PCK/PACKAGE BODY"), QStringLiteral("MUT_A_PROC/PROCEDURE"),
                                   longName() + QStringLiteral("/PROCEDURE")}));
    // Row 1 counts from zero, so this is MUT_A_PROC. The unit was created in lower case, so the
    // upper-case "CREATE OR REPLACE" in the text shows that the window puts it in front of the
    // stored source.
    window->DBGUserNapake->setCurrentCell(1, 0);
    window->DBGUserNapakeCellClick();
    EXPECT_TRUE(window->meProcedura->toPlainText().startsWith(QStringLiteral("CREATE OR REPLACE procedure mut_a_proc")))
        << window->meProcedura->toPlainText().toStdString();

    // Set to true beforehand, so that the check after the click shows the handler clearing it.
    main->pAutoG = true;
    window->btPrevediInvalideClick();
    EXPECT_FALSE(main->pAutoG);
    EXPECT_EQ(status(QStringLiteral("IZAS1"), QStringLiteral("MUT_PCK"), QStringLiteral("PACKAGE BODY")),
              QStringLiteral("VALID"));
    EXPECT_EQ(status(QStringLiteral("IZAS1"), longName(), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_EQ(window->DBGUserNapake->rowCount(), 0);
    EXPECT_EQ(main->currUserAsTavn, QStringLiteral("IZAS1"));
    // The temporary session must be closed again once the recompile is over.
    EXPECT_FALSE(window->osOracleTMP->isConnected());
}

TEST_F(MoreUsersRepair, CountsPerSchemaAndTheSchemaCompiledInPlace)
{
    makeInvalidUnits();
    open();
    window->pcMU->setCurrentWidget(window->tsNapake);
    // Other schemas can be in the list too, so the row is searched for by owner, and -1 stands for
    // not found. The loop runs to the end and leaves the cursor on the last row, so it has to be
    // set back afterwards.
    int izas1Row = -1;
    for (int r = 0; r < window->quErrorUpor->recordCount(); ++r) {
        window->quErrorUpor->setCurrentRow(r);
        if (window->quErrorUpor->fieldText(QStringLiteral("OWNER")) == u"IZAS1")
            izas1Row = r;
    }
    ASSERT_GE(izas1Row, 0);
    window->quErrorUpor->setCurrentRow(izas1Row);
    // The package body and the two procedures; the valid package specification is not counted.
    EXPECT_EQ(window->quErrorUpor->fieldText(QStringLiteral("STEVILO")), QStringLiteral("3"));
    window->DBGrid1CellClick();
    // An ASSERT, because item(2, 0) below would be null with fewer rows.
    ASSERT_EQ(window->DBGrid2->rowCount(), 3);
    EXPECT_EQ(window->DBGrid2->item(2, 0)->text().size(), 40); // the list shows the name cut
    window->btPrevediUporClick();
    EXPECT_EQ(window->DBGrid2->rowCount(), 0);
    // The unit whose name was cut to 40 characters in the list is compiled as well, so the repair
    // works with the full name.
    EXPECT_EQ(status(QStringLiteral("IZAS1"), longName(), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
}

TEST_F(MoreUsersRepair, TriggersAreRebuiltFromTheImportLog)
{
    // Both triggers are removed first, so finding them at the end proves that the log repair
    // created them.
    oratest::admin(QStringLiteral("drop trigger if exists btka101 on izas1.ka101pac; "
                                  "drop trigger if exists btka102 on izas1.ka101pac"));
    TestFolder folder;
    QFile::copy(fixturePath(QStringLiteral("admin/IZAS1.log")), folder.file(QStringLiteral("IZAS1.log")));
    open();
    window->pcMU->setCurrentWidget(window->tsLog);
    ASSERT_TRUE(selectInstallation(1));
    EXPECT_EQ(window->laUpor->text(), QStringLiteral("IZAS1"));
    // The field takes the folder with a closing slash, not the file; the log in it carries the
    // name of the chosen installation.
    window->edLogFile->setText(folder.path() + u'/');
    // Loads the log into meLogFile; the repair below is started only after that.
    window->Button1Click();
    EXPECT_TRUE(window->meLogFile->toPlainText().contains(QStringLiteral("BTKA101")));
    window->btIzvediClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(trigger_name, ',' order by trigger_name) from "
                                            "oracompat.all_triggers where owner = 'IZAS1' and trigger_name like 'BTKA10%'")),
              QStringLiteral("BTKA101,BTKA102"));
    // There is no FAKTUR log: that step is skipped and the failures of the TAVN step stay.
    EXPECT_EQ(window->meTrigg->toPlainText(),
              QStringLiteral("NOK:  CREATE OR REPLACE TRIGGER TAVN.BTKA103 BEFORE INSERT ON TAVN.NI_TABELE FOR EACH ROW"));
    // Shows that the rebuilt triggers work and do not merely exist: 'novak' goes in and 'NOVAK' is
    // read back. The read uses the same session because the row is not committed, and the rollback
    // then removes it.
    run(izas1, QStringLiteral("insert into ka101pac (sifra101, ime__101) values (7, 'novak')"));
    EXPECT_EQ(oratest::firstValue(izas1, QStringLiteral("select ime__101 from ka101pac where sifra101 = 7")),
              QStringLiteral("NOVAK"));
    izas1.rollback();
}

TEST_F(MoreUsersRepair, AuditRunCountsTheFailedFileAndNamesAMissingOne)
{
    TestFolder folder;
    const QString scripts = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/app/tavr_sql/MU_proc");
    // The run works on a copy, so a file can be broken or removed without touching the scripts in
    // the build folder.
    for (const QString &file : TMoreUsersRepair::auditFiles())
        ASSERT_TRUE(QFile::copy(scripts + u'/' + file, folder.file(file))) << file.toStdString();
    QFile::remove(folder.file(QStringLiteral("au231con.sql")));
    // NI_FUNKCIJE cannot be resolved, so this function fails to compile. It is the one error that
    // the closing message counts.
    folder.write(QStringLiteral("au231con.sql"), "CREATE OR REPLACE FUNCTION AU231CON RETURN NUMBER IS\n"
                                                 "BEGIN\n  RETURN NI_FUNKCIJE;\nEND;\n/\n");
    open();
    window->pcMU->setCurrentWidget(window->tsLog);
    ASSERT_TRUE(selectInstallation(1));
    window->setAuditFolder(folder.path());
    main->pAutoG = true;
    window->btPrevediSpecialneBlokeClick();
    EXPECT_FALSE(main->pAutoG);
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Prevedene procedure in triggerji za Audit   z 1 napak")));
    // One failing file does not stop the run: the other units are still compiled, and the call
    // below shows that AU267PS0 also returns a result in IZAS1.
    EXPECT_EQ(status(QStringLiteral("IZAS1"), QStringLiteral("PCKAUDITSERVER"), QStringLiteral("PACKAGE BODY")),
              QStringLiteral("VALID"));
    EXPECT_EQ(status(QStringLiteral("IZAS1"), QStringLiteral("AU267PS0"), QStringLiteral("FUNCTION")),
              QStringLiteral("VALID"));
    EXPECT_EQ(oratest::firstValue(izas1, QStringLiteral("select au267ps0('x') from dual")), QStringLiteral("MU IZAS1 x"));
    EXPECT_EQ(main->currUserAsTavn, QStringLiteral("IZAS1"));
    EXPECT_FALSE(window->osOracleTMP->isConnected());

    QFile::remove(folder.file(QStringLiteral("au500lab.sql")));
    window->btPrevediSpecialneBlokeClick();
    const QStringList messages = TakeUnattendedMessages();
    // The first run's messages were already taken, so exactly one is left, and it must name the
    // missing file.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("au500lab.sql"))) << messages.first().toStdString();
    EXPECT_FALSE(window->osOracleTMP->isConnected());
}

TEST_F(MoreUsersRepair, HistoryIsCopiedOnceAndAFailingCopyKeepsBothTables)
{
    // IZAS1 gets three rows that fit the target. In IZAS2 script_name is widened to 60 so that it
    // can hold a 34-character name, which is too long for the column in tavr_util.
    oratest::admin(QStringLiteral(
        "create table if not exists izas1.tavr_exs (like tavr_util.tavr_exs); alter table izas1.tavr_exs owner to \"IZAS1\"; "
        "delete from izas1.tavr_exs; insert into izas1.tavr_exs (script_name, script_counter, script_stat) values "
        "('UPG0701', 1, 'X'), ('UPG0701', 2, 'E'), ('UPG0702', 1, 'X'); "
        "alter table izas2.tavr_exs alter column script_name type varchar(60); delete from izas2.tavr_exs; "
        "insert into izas2.tavr_exs (script_name, script_counter, script_stat) values ('UPG0701', 1, 'X'), "
        "('UPG_WITH_A_NAME_LONGER_THAN_THIRTY', 1, 'X')"));
    open();
    ASSERT_TRUE(selectInstallation(1));
    window->btTavrEXSClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Tabela TAVR_EXS prepisana")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_owner = 'IZAS1'")),
              QStringLiteral("3"));
    // The source table is dropped after a successful copy. The catalog queried here keeps unquoted
    // names in lower case.
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from pg_tables where schemaname = 'izas1' and "
                                            "tablename = 'tavr_exs'")),
              QStringLiteral("0"));
    // A second copy is refused because rows for IZAS1 already exist, so the history cannot be
    // doubled.
    window->btTavrEXSClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Podatki že obstajajo v TAVR_UTIL.TAVR_EXS !!!")));

    ASSERT_TRUE(selectInstallation(2));
    window->btTavrEXSClick();
    // The messages are joined because contains() on the list wants a whole message, while the
    // error code is only part of one.
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(QStringLiteral("ORA-12899")));
    // The short UPG0701 row would have fitted, yet none arrived: the copy goes through as a whole
    // or not at all, and the source keeps its two rows.
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavr_util.tavr_exs where script_owner = 'IZAS2'")),
              QStringLiteral("0"));
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from izas2.tavr_exs")), QStringLiteral("2"));
}

TEST_F(MoreUsersRepair, ScriptOverviewsByStateAndDate)
{
    oratest::admin(QStringLiteral(
        "insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, script_owner, script_date) values "
        "('UPG0801', 1, 'X', 'IZAS1', timestamp '2026-03-02 10:00:00'), "
        "('UPG0801', 2, 'E', 'IZAS1', timestamp '2026-03-02 10:00:00'), "
        "('UPG0801', 1, 'X', 'IZAS2', timestamp '2026-03-03 10:00:00'), "
        "('UPG0802', 1, 'X', 'IZAS2', timestamp '2026-03-04 10:00:00'), "
        "('UPG0701', 1, 'E', 'IZAS2', timestamp '2026-01-04 10:00:00')"));
    open();
    window->pcMU->setCurrentWidget(window->tsIzvedene);
    // The proposed start date matches the newest script_date in the rows above, 4 March.
    EXPECT_EQ(window->eddatumOD->text(), QStringLiteral("04.03.2026"));
    window->eddatumOD->setText(QStringLiteral("01.03.2026"));
    window->btOsveziClick(); // "z napakami" and "neizvedeno": only IZAS1 has a row in error since the date
    ASSERT_EQ(window->quScrInstall->recordCount(), 1);
    EXPECT_EQ(window->quScrInstall->fieldText(QStringLiteral("USERNAME")), QStringLiteral("IZAS1"));
    EXPECT_EQ(window->quNapake->recordCount(), 1);
    EXPECT_EQ(window->quSkripte->recordCount(), 2);

    window->cbIzvedeno->setChecked(true);
    window->cbZap->setCurrentText(QStringLiteral("UPORABNIK"));
    window->btOsveziClick();
    EXPECT_EQ(window->quScrInstall->recordCount(), 2);
    // Both installations have two rows since 1 March, so the count holds whichever of them is
    // current.
    EXPECT_EQ(window->quNapake->recordCount(), 2);

    window->eddatumOD->setText(QStringLiteral("01.01.2026")); // IZAS2's older error is in the range now
    window->cbIzvedeno->setChecked(false);
    window->btOsveziClick();
    EXPECT_EQ(window->quScrInstall->recordCount(), 2);

    // Missing scripts: IZAS1 has not run UPG0802 nor UPG0701.
    window->rbManjkajoce->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand.
    window->rbManjkajoceClick();
    EXPECT_FALSE(window->meScriptCont->isVisible());
    window->btOsveziClick();
    // IZAS2 has run all three scripts, so nothing is missing there and it is not listed.
    ASSERT_EQ(window->quScrInstall->recordCount(), 1);
    EXPECT_EQ(window->quScrInstall->fieldText(QStringLiteral("USERNAME")), QStringLiteral("IZAS1"));
    QStringList missing;
    for (int r = 0; r < window->quNapake->recordCount(); ++r) {
        window->quNapake->setCurrentRow(r);
        missing << window->quNapake->fieldText(QStringLiteral("SCRIPT_NAME"));
    }
    // Sorted because the test does not depend on the order of the rows.
    missing.sort();
    EXPECT_EQ(missing, (QStringList{QStringLiteral("UPG0701"), QStringLiteral("UPG0802")}));

    // A double click on a row opens the script window on its script, run by a person.
    registerScriptWindows();
    window->rbManjkajoce->setChecked(false);
    window->rbManjkajoceClick();
    window->btOsveziClick();
    ASSERT_GE(window->quNapake->recordCount(), 1);
    const QString script = window->quNapake->fieldText(QStringLiteral("SCRIPT_NAME"));
    // The handler returns the window it opened. The unique_ptr owns it from here and deletes it
    // when the test body ends, before TearDown deletes the manager and main.
    std::unique_ptr<QWidget> opened(window->dbgNapakeDblClick());
    auto *fmScript = qobject_cast<TfmScript *>(opened.get());
    ASSERT_NE(fmScript, nullptr);
    EXPECT_FALSE(fmScript->p_auto);
    EXPECT_TRUE(fmScript->isVisible());
    EXPECT_EQ(fmScript->cbAllScripts->currentText(), script);
}

TEST_F(MoreUsersRepair, ScriptCleanupDeletesOnlyWhatTheFilterNames)
{
    // The doubled quote stores one, so the names are A'B1 and A'B2. The quote checks that the
    // filter text reaches the query intact.
    oratest::admin(QStringLiteral(
        "insert into tavr_util.tavr_exs (script_name, script_counter, script_stat, script_owner, script_date) values "
        "('A''B1', 1, 'X', 'IZAS1', timestamp '2026-03-02 10:00:00'), "
        "('A''B2', 1, 'X', 'IZAS2', timestamp '2026-05-02 10:00:00'), "
        "('AXB', 1, 'X', 'IZAS1', timestamp '2026-03-02 10:00:00'), "
        "('S10', 1, 'X', 'IZAS1', timestamp '2026-03-02 10:00:00')"));
    open();
    window->pcMU->setCurrentWidget(window->tsBrisi);
    // The text matches the start of a name without a wildcard, which leaves out AXB. The date
    // keeps only earlier scripts: A'B1 of 2 March is listed, A'B2 of 2 May is not.
    window->edBrisiSkripteLike->setText(QStringLiteral("A'B"));
    window->edBrisiSkripteOd->setText(QStringLiteral("01.04.2026"));
    window->btPrikazSkriptZaBrisanjeClick();
    ASSERT_EQ(window->sbBrisaneSkripte->count(), 1);
    EXPECT_EQ(window->sbBrisaneSkripte->item(0)->text(), QStringLiteral("A'B1"));
    // The answer must be queued before the click, because the question is asked inside the
    // handler.
    ScriptMessageDialogAnswers({mrYes});
    window->btBrisanjeSkriptClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Skripte so brisane")));
    EXPECT_EQ(oratest::admin(QStringLiteral("select string_agg(script_name, ',' order by script_name) from "
                                            "tavr_util.tavr_exs where script_owner is not null")),
              QStringLiteral("A'B2,AXB,S10"));
    // After the deletion the name filter goes back to matching everything.
    EXPECT_EQ(window->edBrisiSkripteLike->text(), QStringLiteral("%"));

    // Leaving "Skripte manjše od:" proposes its first letter; names compare as text.
    window->edBrisiSkripteManjse->setText(QStringLiteral("S9"));
    window->edBrisiSkripteManjseExit();
    EXPECT_EQ(window->edBrisiSkripteLike->text(), QStringLiteral("S%"));
    window->btPrikazSkriptZaBrisanjeClick();
    ASSERT_EQ(window->sbBrisaneSkripte->count(), 1);
    EXPECT_EQ(window->sbBrisaneSkripte->item(0)->text(), QStringLiteral("S10"));
}

TEST_F(MoreUsersRepair, EveryPageIsGrabbed)
{
    open();
    window->resize(1100, 650);
    for (int i = 0; i < window->pcMU->count(); ++i) {
        window->pcMU->setCurrentIndex(i);
        // Lets the newly chosen page lay itself out and paint before it is grabbed.
        QApplication::processEvents();
        // The pictures are numbered by tab position, so moving a tab changes which page a file
        // shows.
        EXPECT_TRUE(window->grab().save(grabFolder() + QStringLiteral("/moreinstall_%1.png").arg(i)));
    }
}

class InstUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // Removes only the rows these tests add; the server's own installations stay and are
        // counted below.
        oratest::admin(QStringLiteral("delete from tavr_util.tavr_inst where inst_desc like 'TEST%'"));
        ClearMessageDialogScript();
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        // The session is logged on before the window is built, as the window reads its rows
        // through it.
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        window = new TfmInstUsers(main.get());
        window->show();
    }
    void TearDown() override
    {
        // The QPointer becomes null if the window has already been destroyed, so it cannot be
        // deleted twice.
        delete window.data();
        main.reset();
    }
    std::unique_ptr<TfmMain> main;
    QPointer<TfmInstUsers> window;
};

TEST_F(InstUsers, InsertTemplateFilterAndOpenTransaction)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Users Instalation Parameters"));
    EXPECT_EQ(window->pcInst->currentWidget(), window->tsFiles);
    EXPECT_EQ(window->quInstUsers->recordCount(), 2);

    // Browsing, the operating-system page stays empty; inserting, it gets the form.
    window->pcInst->setCurrentWidget(window->tsOS);
    EXPECT_FALSE(window->quInstUsers->isEditing());
    // The form is filled in on the change to the operating-system page, and a tab widget reports
    // no change when the page is already current. So the test goes back first and enters the page
    // again while inserting.
    window->pcInst->setCurrentWidget(window->tsFiles);
    window->quInstUsers->insert();
    window->quInstUsers->setFieldValue(QStringLiteral("INST_DESC"), QStringLiteral("TEST BOLNICA"));
    window->quInstUsers->setFieldValue(QStringLiteral("INST_INSTANCE"), QStringLiteral("TB"));
    window->pcInst->setCurrentWidget(window->tsOS);
    EXPECT_EQ(window->quInstUsers->fieldText(QStringLiteral("INST_OS")), TfmInstUsers::osTemplate());
    window->quInstUsers->post();
    // Posting also commits: no transaction is left open, and the administrator's separate
    // connection can read the row.
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_EQ(oratest::admin(QStringLiteral("select inst_os from tavr_util.tavr_inst where inst_desc = 'TEST BOLNICA'")),
              QStringLiteral("OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n"));

    // Lower case on purpose: it still finds TEST BOLNICA, so the filter ignores case. Clearing it
    // brings back the two original rows and the new one.
    window->edUporabnik->setText(QStringLiteral("test"));
    window->btRetryClick();
    EXPECT_EQ(window->quInstUsers->recordCount(), 1);
    window->edUporabnik->clear();
    window->btRetryClick();
    EXPECT_EQ(window->quInstUsers->recordCount(), 3);

    // With an open transaction the refresh only shows the first page.
    TOracleQuery q(main->osOracle);
    // Sets the column to its own value, which opens a transaction without changing any data.
    q.setSql(QStringLiteral("update tavr_util.tavr_inst set inst_version = inst_version where inst_desc = 'TEST BOLNICA'"));
    q.execute();
    // Starts from another page, so that the jump back to the first one can be seen.
    window->pcInst->setCurrentWidget(window->tsHints);
    window->edUporabnik->setText(QStringLiteral("TEST"));
    window->btRetryClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Finish Transaction!")));
    EXPECT_EQ(window->pcInst->currentWidget(), window->tsFiles);
    // The filter TEST would have left one row; three show that the query was not run again.
    EXPECT_EQ(window->quInstUsers->recordCount(), 3);
    // Ends the transaction and releases the lock on the updated row.
    main->osOracle->rollback();

    main->currLanguage = QStringLiteral("SLO");
    // The texts are set again only by this call, so the language has to be changed before it.
    window->setLanguageTexts();
    QApplication::processEvents();
    EXPECT_EQ(window->pcInst->tabText(window->pcInst->indexOf(window->tsOS)), QStringLiteral("Operacijski sistem"));
    EXPECT_TRUE(window->grab().save(grabFolder() + QStringLiteral("/userinst.png")));
}

} // namespace
