// The main window of the table-refresh program, offscreen against the stand-in server: its
// pages and menus, the settings page, the page buttons, the run once per installation, and the
// look of the window and of the logon form.
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "platform/win/CodePage.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/RefreshPages.h"
#include "refresh_tool/RfsActions.h"
#include "refresh_tool/connectOn.h"
#include "refresh_tool/main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class RfsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but GoogleTest still calls TearDown, which
        // therefore has to cope with a window that was never made.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        monitorini::setRefreshToolPath(dir.file(QStringLiteral("MONITOR.INI")));
        // The two folders are written differently on purpose: data without a closing separator,
        // log with a backslash after a path of slashes. PagesMenusAndTheFoldersOfTheSettings shows
        // that the first gains a slash and the second stays as it is.
        dir.write(QStringLiteral("MONITOR.INI"), ("[RFS]\r\nCURR_SAVE_DIR=" + dir.path() + "/data\r\nCURR_DIR_LOG=" +
                                                  dir.path() + "/log\\\r\nCURR_USER=TAVN\r\nCURR_SERVER=" +
                                                  standin::demoAlias() + "\r\n")
                                                     .toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("log"));
        TakeUnattendedMessages();
        // The per-installation test compares the full list of users in this table, so rows of
        // earlier runs must be gone.
        oratest::admin("delete from tavr_util.tavr_rfs");
    }
    void TearDown() override
    {
        // The window goes first, while the settings path and the folder it worked with are still
        // in place.
        w.reset();
        monitorini::setRefreshToolPath(QString());
        ClearMessageDialogScript();
        SetMessageDialogUnattended(false);
    }
    // The window, logged on as TAVN without the start-up steps.
    void openLoggedOn()
    {
        w = std::make_unique<TfmRFS>();
        // User and database are already in the context from MONITOR.INI; only the password is
        // missing there, so it is supplied before LogOn together with the flag that it is known.
        w->ctx.logonPassword = QStringLiteral("TAVN");
        w->ctx.passwordKnown = true;
        w->LogOn();
        ASSERT_TRUE(w->ctx.osOracle.isConnected());
    }
    TestFolder dir;
    std::unique_ptr<TfmRFS> w;
};

TEST_F(RfsWindow, PagesMenusAndTheFoldersOfTheSettings)
{
    w = std::make_unique<TfmRFS>();
    EXPECT_EQ(w->pcRFS->count(), 19);
    EXPECT_FALSE(w->pcRFS->tabBar()->isVisible());
    EXPECT_EQ(w->menuItems.size(), 27);
    for (const char *name : {"Connect1", "Prijava1", "Nastavitev1", "mmActivateLargeRB", "mmOsvezevanje", "mmOsvSplosne",
                             "mmGrupe023", "mmPriprava", "mmPriprSplosno", "MasterDetailtabele", "mmpriprGrupe0231",
                             "Pomo1", "mmKonec"})
        EXPECT_TRUE(w->menuItems.contains(QString::fromLatin1(name))) << name;
    // Refreshing and preparing need a connection, so both menus stay disabled until the logon; the
    // page button test sees the refresh menu enabled after it.
    EXPECT_FALSE(w->mmOsvezevanje->isEnabled());
    EXPECT_FALSE(w->mmPriprava->isEnabled());
    // The folders of the settings end with a separator; the data folder shows on the pages.
    EXPECT_EQ(w->ctx.dataFolder, dir.path() + QStringLiteral("/data/"));
    EXPECT_EQ(w->ctx.logFolder, dir.path() + QStringLiteral("/log\\"));
    EXPECT_EQ(w->edPotSKS->text(), w->ctx.dataFolder);
    EXPECT_EQ(w->edNPot->text(), w->ctx.dataFolder);
    // The menu item and the page it opens have different names, so this checks the link between
    // them, not only that the item exists.
    w->menuItems.value(QStringLiteral("Nastavitev1"))->trigger();
    EXPECT_EQ(w->pcRFS->currentWidget()->objectName(), QStringLiteral("tabNastavi"));
}

TEST_F(RfsWindow, ArgumentsFiveAndSixOverrideTheFolders)
{
    // Arguments are counted from 1: param(4) is "ALL", and the fifth and sixth are the data and
    // log folders. They win over the folders in MONITOR.INI and gain a closing backslash, so c:\p5
    // becomes c:\p5\.
    w = std::make_unique<TfmRFS>(QStringList{QStringLiteral("@x"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                             QStringLiteral("ALL"), QStringLiteral("c:\\p5"), QStringLiteral("c:\\p6")});
    EXPECT_EQ(w->ctx.dataFolder, QStringLiteral("c:\\p5\\"));
    EXPECT_EQ(w->ctx.logFolder, QStringLiteral("c:\\p6\\"));
    EXPECT_TRUE(w->ctx.hasArguments);
    EXPECT_EQ(w->ctx.param(4), QStringLiteral("ALL"));
}

TEST_F(RfsWindow, SettingsPageSavesItsFoldersAndOwner)
{
    w = std::make_unique<TfmRFS>();
    // Neither "nova" nor "a" exists yet, so saving asks whether to create the folder; the one
    // scripted Yes covers both levels. The field has no closing separator, but the stored value
    // ends with one.
    w->edNPot->setText(dir.path() + QStringLiteral("/nova/a"));
    w->edNPotLog->setText(dir.path() + QStringLiteral("/log/"));
    w->edOwner->setText(QStringLiteral("FAKTUR"));
    w->cbNSamoPreverjanje->setChecked(true);
    ScriptMessageDialogAnswers({mrYes});
    w->btNShrani->click();
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("nova/a"))).isDir());
    const QByteArray ini = readBytes(dir.file(QStringLiteral("MONITOR.INI")));
    EXPECT_TRUE(ini.contains("CURR_SAVE_DIR=" + dir.path().toUtf8() + "/nova/a/\r\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("CURR_OWNER=FAKTUR\r\n"));
    EXPECT_TRUE(ini.contains("CURR_SAMO_PREVERJANJE=D\r\n"));
    // The check-only choice made on the settings page is carried over to the box of the code lists
    // page at once, without reopening the window.
    EXPECT_TRUE(w->cbSKSsamoPreverjanje->isChecked());
    EXPECT_EQ(w->pcRFS->currentWidget()->objectName(), QStringLiteral("TabNull"));
}

TEST_F(RfsWindow, PageButtonsReachTheActionsAndTheParameterTriggersAreOffMeanwhile)
{
    openLoggedOn();
    EXPECT_TRUE(w->mmOsvezevanje->isEnabled());
    // The common code lists without their DBF files: the check of the page's path tells.
    ScriptMessageDialogAnswers({mrOk});
    w->findChild<QPushButton *>(QStringLiteral("btOsveziSKS"))->click();
    EXPECT_EQ(TakeUnattendedMessages(),
              QStringList{QStringLiteral("Datoteka ") + w->ctx.dataFolder + QStringLiteral("KA000HED.dbf ne obstaja")});

    // A registered routine runs with the parameter triggers off, the menus blocked and the wait
    // cursor shown; its loop keeps the window answering, so "Prekini" stops it.
    QString during;
    bool menusDuring = true;
    bool closedDuring = true;
    bool waitCursor = false;
    int rows = 0;
    // The lambda takes the place of the real refresh and records the state of the window from
    // inside the run. It holds references to locals of this test, so it has to be unregistered
    // before they go out of scope.
    registerRfsAction(RfsAction::RefreshParam, [&](TRfsContext &ctx, const TRfsItem &) {
        during = oratest::admin("select status from oracompat.dba_triggers where table_owner='TAVN' and trigger_name='BTPR107PAR'");
        menusDuring = w->menuBar()->isEnabled();
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // A new close event starts out accepted, so finding it not accepted means that the window
        // itself refused to close during the run.
        QCloseEvent close;
        QApplication::sendEvent(w.get(), &close);
        closedDuring = close.isAccepted();
        ctx.abort = false;
        // The click is queued, not made: it can only arrive once the loop lets Qt process events.
        // That proves that aborted() keeps the window answering, since nothing else in the loop
        // does.
        QTimer::singleShot(0, w->findChild<QPushButton *>(QStringLiteral("btParPrekini")), &QPushButton::click);
        // The upper limit only ends the loop should the click never arrive. The stop is expected
        // at row 100: the click is due from the start, yet rows 1 to 99 pass before aborted()
        // reports it.
        for (rows = 1; rows < 100000 && !ctx.aborted(rows); ++rows) {
        }
        return true;
    });
    w->findChild<QPushButton *>(QStringLiteral("btOsveziParam"))->click();
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    unregisterRfsAction(RfsAction::RefreshParam);
    EXPECT_EQ(during, QStringLiteral("DISABLED"));
    EXPECT_FALSE(menusDuring);
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(w->menuBar()->isEnabled());
    // The same query as inside the run, so DISABLED then and ENABLED now shows that the trigger
    // was switched off for the run and back on after it.
    EXPECT_EQ(oratest::admin("select status from oracompat.dba_triggers where table_owner='TAVN' and trigger_name='BTPR107PAR'"),
              QStringLiteral("ENABLED"));
}

// Where the grabs of the windows go.
QString grabFile(const char *name)
{
    // The folder is created on each call, so callers can save straight into the returned path. An
    // unset TAVR_BINARY_DIR reads as an empty string, which makes the folder /tests/grabs.
    const QString folder = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tests/grabs");
    QDir().mkpath(folder);
    return folder + u'/' + QString::fromLatin1(name);
}

// What the tables hold: a digest of their rows, and the last identifier drawn.
QString tablesState(const char *tables)
{
    // For "ka000hed,kg000ss0" the result is two digests and the sequence value, separated by
    // spaces. Rows are sorted by their text, so their physical order does not matter, and an empty
    // table gives the digest of an empty string instead of null. The sequence value is included
    // because a drawn identifier stays drawn even when the insert is rolled back.
    QString state;
    for (const QString &table : QString::fromLatin1(tables).split(u','))
        state += oratest::admin(QStringLiteral("select md5(coalesce(string_agg(t::text, '|' order by t::text), '')) from tavn.%1 t")
                                    .arg(table)) + u' ';
    return state + oratest::admin("select last_value from tavn.getsequence_seq");
}

// Sets a field of the DBF rows whose key field holds the key.
void setDbfField(const QString &file, const char *key, const char *keyValue, const char *field, const char *value)
{
    // Opened exclusively and closed when the function returns, so the refresh that follows can
    // open the file.
    xbase::DbfTable t(file, xbase::OpenMode::Exclusive);
    int found = 0;
    // Every row with the key is changed, and the key field itself may be the one changed, as in
    // the parameter case where ATTR_007 is both. The count guards against a key that is not there:
    // the file would stay as prepared and the test would have no difference to find.
    for (t.first(); !t.eof(); t.next())
        if (t.text(QString::fromLatin1(key)) == QString::fromLatin1(keyValue)) {
            t.setText(QString::fromLatin1(field), QString::fromUtf8(value));
            ++found;
        }
    ASSERT_GT(found, 0) << file.toStdString() << ' ' << keyValue;
}

// Every page with a check-only box: its box ticked, its own "Osveži" lists what a writing run
// would change and writes nothing, and the box stays as the person set it.
TEST_F(RfsWindow, CheckOnlyPressesWriteNothing)
{
    openLoggedOn();
    TRfsContext &ctx = w->ctx;
    // Each case prepares the DBF files from the tables, then changes one row so that there is
    // something to report. A changed description of Z02 is listed as a correction (POPR), while
    // the changed description of form 41 and the renamed parameter are listed as new (NOVO). The
    // last case expects no line for its change.
    const struct {
        const char *button;
        const char *box;
        std::function<bool()> prepare;
        const char *dbf, *key, *keyValue, *field, *value;
        const char *tables;
        const char *resultFile;
        const char *listed; // a line of the result file, or none
    } cases[] = {
        {"btOsveziSKS", "cbSKSsamoPreverjanje", [&] { return PrepareSks(ctx, QStringLiteral("%")); }, "KA000HED", "SIFRA000",
         "Z02", "DESC_000", "Spremenjen opis", "ka000hed,kg000ss0", "SKS.rez", "POPR: Z02"},
        {"btOsveziOBR", "cbOBRsamoPreverjanje", [&] { return PrepareObr(ctx, QStringLiteral("%")); }, "KA900REP", "SIFRA900",
         "41", "DESC_900", "Nov obrazec", "ka900rep,ka901rat,ka902rpr", "OBR.rez", "NOVO(900): Nov obrazec"},
        {"btOsveziParam", "cbOsveziParametri",
         [&] { return PreparePar(ctx, QStringLiteral("%"), QStringLiteral("%"), false); }, "KA007PAR", "ATTR_007",
         "aiOrganizationName", "ATTR_007", "rfsNovParameter", "ka007par,pr107par,pr207ext", "OBR.rez",
         "NOVO(007): rfsNovParameter  ORG"},
        {"btAHCOsvezi", "cbAHCTest", [&] { return PrepareAhc(ctx, QStringLiteral("%"), true); }, "PR908CXR", "CODE_908",
         "POR", "DESC_908", "Spremenjena analiza", "pr908cxr,i_xml_x03", "OBR.rez", nullptr},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.prepare()) << c.button;
        setDbfField(dir.file(QStringLiteral("data/%1.dbf").arg(QString::fromLatin1(c.dbf))), c.key, c.keyValue, c.field, c.value);
        // Taken after the preparation and the edit, so that only what the button press does can
        // make a difference.
        const QString before = tablesState(c.tables);
        auto *box = w->findChild<QCheckBox *>(QString::fromLatin1(c.box));
        box->setChecked(true);
        w->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(tablesState(c.tables), before) << c.button;
        EXPECT_TRUE(box->isChecked()) << c.button;
        // Three of the cases share the name OBR.rez, so the file is read right after its own
        // press, before the next case writes it again.
        const QString result = win::fromCp1250(readBytes(dir.file(QStringLiteral("data/rezultati/") + QString::fromLatin1(c.resultFile))));
        if (c.listed)
            EXPECT_TRUE(result.contains(QString::fromUtf8(c.listed))) << c.button << ' ' << result.toStdString();
        else
            EXPECT_EQ(result.count(QStringLiteral("\r\n")), 1) << c.button << ' ' << result.toStdString();
    }
    TakeUnattendedMessages();
}

// The general table's page runs its refresh with the structure file it shows: checked only while
// "Samo preverjanje" is ticked, written once it is not; neither press clears the page.
TEST_F(RfsWindow, GeneralRefreshRunsFromItsWindow)
{
    openLoggedOn();
    const QString str = dir.write(QStringLiteral("data/KA062VRS.str"), "TABELA=TAVN.KA062VRS\r\n"
                                                                        "KLJUC=SIFRA062 INTEGER\r\n"
                                                                        "STRUKTURA\r\n"
                                                                        "SIFRA062,,INTEGER,10,,,,\r\n"
                                                                        "CODE_062,U,VARCHAR2,10,,,,\r\n"
                                                                        "DESC_062,U,VARCHAR2,60,,,,\r\n");
    const QString dbf = dir.file(QStringLiteral("data/KA062VRS.dbf"));
    // The columns after POPRAVI have the names and lengths given in the structure file above. The
    // rows below are filled by position, so their values must keep this order.
    xbase::DbfTable::create(dbf, {{"POPRAVI", 'C', 1, 0}, {"SIFRA062", 'C', 10, 0}, {"CODE_062", 'C', 10, 0}, {"DESC_062", 'C', 60, 0}});
    {
        // The inner block closes the table before the refresh is started; it is open exclusively
        // until then.
        xbase::DbfTable t(dbf, xbase::OpenMode::Exclusive);
        // Row 701 is already in the table as "Vrsta ena" and differs only in its description, so
        // it must be reported as a correction; 799 is not there and must be reported as new.
        for (const QStringList &row : {QStringList{QStringLiteral("*"), QStringLiteral("701"), QStringLiteral("V1"), QStringLiteral("Vrsta ena - nova")},
                                       QStringList{QStringLiteral("*"), QStringLiteral("799"), QStringLiteral("V9"), QStringLiteral("Vrsta devet")}}) {
            t.append();
            for (int f = 0; f < 4; ++f)
                t.setText(f, row[f]);
        }
    }
    w->menuItems.value(QStringLiteral("mmOsvSplosne"))->trigger();
    LoadGeneralStructure(*w, str);
    w->cbSamoPregled->setChecked(true);
    const QString before = tablesState("ka062vrs");
    auto *osvezi = w->findChild<QPushButton *>(QStringLiteral("btOsSplosno"));
    osvezi->click();
    EXPECT_EQ(tablesState("ka062vrs"), before);
    EXPECT_EQ(w->edOsvFile->text(), str);
    EXPECT_TRUE(w->cbSamoPregled->isChecked());
    // Only the first four lines are compared: the table, the corrected key with the old and new
    // description, and the new key. CODE_062 is not listed, because only differing columns are.
    EXPECT_EQ(win::fromCp1250(readBytes(dir.file(QStringLiteral("data/rezultati/KA062VRS.rez")))).split(QStringLiteral("\r\n")).mid(0, 4),
              (QStringList{QStringLiteral("TABELA :TAVN.KA062VRS"), QStringLiteral("POPR:  SIFRA062  701"),
                           QStringLiteral("             DESC_062  staro:Vrsta ena  novo:Vrsta ena - nova"),
                           QStringLiteral("NOVO:  SIFRA062  799")}));
    EXPECT_FALSE(TakeUnattendedMessages().contains(QStringLiteral("Izberi strukturno datoteko")));

    // The structure file is not loaded again: the second press works from what the page kept after
    // the first, and with the box cleared the same two differences are now written.
    w->cbSamoPregled->setChecked(false);
    osvezi->click();
    EXPECT_EQ(oratest::admin("select string_agg(sifra062 || ':' || desc_062, ',' order by sifra062) from tavn.ka062vrs "
                             "where sifra062 in (701, 799)"),
              QStringLiteral("701:Vrsta ena - nova,799:Vrsta devet"));
    EXPECT_EQ(w->edOsvFile->text(), str);
    EXPECT_TRUE(w->grab().save(grabFile("tavr_rfs_refresh_general.png")));
    // Puts the table back as it was, without 799 and with the old text of 701; a repeated run
    // would otherwise find no differences to list.
    oratest::admin("delete from tavn.ka062vrs where sifra062=799; update tavn.ka062vrs set desc_062='Vrsta ena' where sifra062=701");
}

// The path fields of the code lists and the print forms name the folder of their files; a
// missing file is told before any opening, and the refusal is the run's result file.
TEST_F(RfsWindow, FixedSetsReadTheirPathFields)
{
    openLoggedOn();
    // The files are prepared in the data folder while the page is then pointed at an empty one. If
    // the run ignored the path field it would find them and no message would come.
    ASSERT_TRUE(PrepareSks(w->ctx, QStringLiteral("%")));
    QDir(dir.path()).mkpath(QStringLiteral("drugje"));
    const QString elsewhere = dir.file(QStringLiteral("drugje")) + u'/';
    w->edPotSKS->setText(elsewhere);
    w->findChild<QPushButton *>(QStringLiteral("btOsveziSKS"))->click();
    const QString told = QStringLiteral("Datoteka ") + elsewhere + QStringLiteral("KA000HED.dbf ne obstaja");
    EXPECT_TRUE(TakeUnattendedMessages().contains(told));
    // The folder "rezultati" was not made by this test, so the run creates it beside the files it
    // was told to read, even when it stops at once. The heading comes first, then the same text as
    // in the dialog.
    EXPECT_EQ(win::fromCp1250(readBytes(elsewhere + QStringLiteral("rezultati/SKS.rez"))),
              QStringLiteral("Skupni Šifranti\r\n") + told + QStringLiteral("\r\n"));

    // The files moved there are read from there.
    const QDir data(dir.file(QStringLiteral("data")));
    // The patterns take along any companion files that share the name of a DBF file, so that each
    // table arrives complete.
    for (const QString &file : data.entryList({QStringLiteral("KA000HED.*"), QStringLiteral("KG000SS0.*")}, QDir::Files))
        ASSERT_TRUE(QFile::rename(data.filePath(file), elsewhere + file));
    w->cbSKSsamoPreverjanje->setChecked(true);
    w->findChild<QPushButton *>(QStringLiteral("btOsveziSKS"))->click();
    // The heading alone: the files were prepared from these same tables, so there is nothing to
    // report, and the earlier refusal is gone from the file.
    EXPECT_EQ(win::fromCp1250(readBytes(elsewhere + QStringLiteral("rezultati/SKS.rez"))), QStringLiteral("Skupni Šifranti\r\n"));
    w->showPage(QStringLiteral("tabOsveziSKS"));
    EXPECT_TRUE(w->grab().save(grabFile("tavr_rfs_refresh_sks_check.png")));
    TakeUnattendedMessages();
}

TEST_F(RfsWindow, RunPerInstallationRestoresTheLogon)
{
    openLoggedOn();
    // The script records the database user it runs as. It names TAVN in its CONNECT line, so rows
    // with other users can only come from the installations set below.
    const QString file = dir.write(QStringLiteral("MU_x.txt"),
                                   "CONNECT TAVN 1 TAVRELO\r\nSQL \"insert into tavr_util.tavr_rfs (user_rfs, vrstarfs) "
                                   "values (user, 'MU')\"\r\n");
    w->ctx.params = {u'@' + file, QString(), QString(), QString(), QString(), QString()};
    w->ctx.hasArguments = true;
    w->ctx.multiInstallation = true;
    // Both installations are on the same server and differ in their users, which makes each run
    // recognisable by the one row it inserts.
    w->ctx.installations = {{standin::demoAlias(), QStringLiteral("IZAS1"), QStringLiteral("IZAS1"), QStringLiteral("FZAS1"), QStringLiteral("FZAS1")},
                            {standin::demoAlias(), QStringLiteral("IZAS2"), QStringLiteral("IZAS2"), QStringLiteral("FZAS2"), QStringLiteral("FZAS2")}};
    // Called directly, so the test does not depend on the timer; the run has finished when the
    // call returns.
    w->tiAutoStartTimer();
    EXPECT_EQ(oratest::admin("select string_agg(user_rfs, ',' order by user_rfs) from tavr_util.tavr_rfs"),
              QStringLiteral("IZAS1,IZAS2"));
    // After the last installation the context must hold the person's own logon again, otherwise
    // later work in the window would go on as IZAS2.
    EXPECT_EQ(w->ctx.logonUser, QStringLiteral("TAVN"));
    EXPECT_EQ(w->ctx.logonPassword, QStringLiteral("TAVN"));
    EXPECT_EQ(w->ctx.logonDatabase, standin::demoAlias());
}

TEST_F(RfsWindow, GrabsOfTheMainWindowAndTheLogonForm)
{
    // An empty name gives the folder with a closing slash, and path() cuts that off; the call also
    // creates the folder.
    const QString folder = QFileInfo(grabFile("")).path();
    w = std::make_unique<TfmRFS>();
    w->resize(800, 600);
    w->showPage(QStringLiteral("tabNastavi"));
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/tavr_rfs_main.png")));
    w->showPage(QStringLiteral("tabOsveziSKS"));
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/tavr_rfs_refresh_sks.png")));
    // Made on the stack with the window as parent, so the form is destroyed at the end of the
    // test, before TearDown deletes the window.
    TfmConnectOn form(w->ctx, w.get());
    // The form is never shown, so its activation step is called by hand. The checks below expect
    // the list of databases to be filled after it, with the one from MONITOR.INI selected.
    form.FormActivate();
    form.adjustSize();
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/tavr_rfs_connect.png")));
    EXPECT_GT(form.cbDatabases->count(), 0);
    EXPECT_EQ(form.cbDatabases->currentText(), standin::demoAlias());
}

} // namespace
