// The main window of the table-refresh program, offscreen against the stand-in server: its
// pages and menus, the settings page, the page buttons, the run once per installation, and the
// look of the window and of the logon form.
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "platform/win/WinPath.h"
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
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        monitorini::setRefreshToolPath(dir.file(QStringLiteral("MONITOR.INI")));
        dir.write(QStringLiteral("MONITOR.INI"), ("[RFS]\r\nCURR_SAVE_DIR=" + dir.path() + "/data\r\nCURR_DIR_LOG=" +
                                                  dir.path() + "/log\\\r\nCURR_USER=TAVN\r\nCURR_SERVER=" +
                                                  standin::demoAlias() + "\r\n")
                                                     .toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("log"));
        TakeUnattendedMessages();
        oratest::admin("delete from tavr_util.tavr_rfs");
    }
    void TearDown() override
    {
        w.reset();
        monitorini::setRefreshToolPath(QString());
        ClearMessageDialogScript();
        SetMessageDialogUnattended(false);
    }
    // The window, logged on as TAVN without the start-up steps.
    void openLoggedOn()
    {
        w = std::make_unique<TfmRFS>();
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
    EXPECT_FALSE(w->mmOsvezevanje->isEnabled());
    EXPECT_FALSE(w->mmPriprava->isEnabled());
    // The folders of the settings end with a separator; the data folder shows on the pages.
    EXPECT_EQ(w->ctx.dataFolder, dir.path() + QStringLiteral("/data/"));
    EXPECT_EQ(w->ctx.logFolder, dir.path() + QStringLiteral("/log\\"));
    EXPECT_EQ(w->edPotSKS->text(), w->ctx.dataFolder);
    EXPECT_EQ(w->edNPot->text(), w->ctx.dataFolder);
    w->menuItems.value(QStringLiteral("Nastavitev1"))->trigger();
    EXPECT_EQ(w->pcRFS->currentWidget()->objectName(), QStringLiteral("tabNastavi"));
}

TEST_F(RfsWindow, ArgumentsFiveAndSixOverrideTheFolders)
{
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
    EXPECT_TRUE(w->cbSKSsamoPreverjanje->isChecked());
    EXPECT_EQ(w->pcRFS->currentWidget()->objectName(), QStringLiteral("TabNull"));
}

TEST_F(RfsWindow, PageButtonsReachTheActionsAndTheParameterTriggersAreOffMeanwhile)
{
    openLoggedOn();
    EXPECT_TRUE(w->mmOsvezevanje->isEnabled());
    // The common code lists without their DBF files: the opener tells.
    ScriptMessageDialogAnswers({mrOk});
    w->findChild<QPushButton *>(QStringLiteral("btOsveziSKS"))->click();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("NE MOREM ODPRETI tabele: KA000HED")});

    // A registered routine runs with the parameter triggers off, the menus blocked and the wait
    // cursor shown; its loop keeps the window answering, so "Prekini" stops it.
    QString during;
    bool menusDuring = true;
    bool closedDuring = true;
    bool waitCursor = false;
    int rows = 0;
    registerRfsAction(RfsAction::RefreshParam, [&](TRfsContext &ctx, const TRfsItem &) {
        during = oratest::admin("select status from oracompat.dba_triggers where table_owner='TAVN' and trigger_name='BTPR107PAR'");
        menusDuring = w->menuBar()->isEnabled();
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QCloseEvent close;
        QApplication::sendEvent(w.get(), &close);
        closedDuring = close.isAccepted();
        ctx.abort = false;
        QTimer::singleShot(0, w->findChild<QPushButton *>(QStringLiteral("btParPrekini")), &QPushButton::click);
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
    EXPECT_EQ(oratest::admin("select status from oracompat.dba_triggers where table_owner='TAVN' and trigger_name='BTPR107PAR'"),
              QStringLiteral("ENABLED"));
}

TEST_F(RfsWindow, RunPerInstallationRestoresTheLogon)
{
    openLoggedOn();
    const QString file = dir.write(QStringLiteral("MU_x.txt"),
                                   "CONNECT TAVN 1 TAVRELO\r\nSQL \"insert into tavr_util.tavr_rfs (user_rfs, vrstarfs) "
                                   "values (user, 'MU')\"\r\n");
    w->ctx.params = {u'@' + file, QString(), QString(), QString(), QString(), QString()};
    w->ctx.hasArguments = true;
    w->ctx.multiInstallation = true;
    w->ctx.installations = {{standin::demoAlias(), QStringLiteral("IZAS1"), QStringLiteral("IZAS1"), QStringLiteral("FZAS1"), QStringLiteral("FZAS1")},
                            {standin::demoAlias(), QStringLiteral("IZAS2"), QStringLiteral("IZAS2"), QStringLiteral("FZAS2"), QStringLiteral("FZAS2")}};
    w->tiAutoStartTimer();
    EXPECT_EQ(oratest::admin("select string_agg(user_rfs, ',' order by user_rfs) from tavr_util.tavr_rfs"),
              QStringLiteral("IZAS1,IZAS2"));
    EXPECT_EQ(w->ctx.logonUser, QStringLiteral("TAVN"));
    EXPECT_EQ(w->ctx.logonPassword, QStringLiteral("TAVN"));
    EXPECT_EQ(w->ctx.logonDatabase, standin::demoAlias());
}

TEST_F(RfsWindow, GrabsOfTheMainWindowAndTheLogonForm)
{
    const QString folder = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tests/grabs");
    QDir().mkpath(folder);
    w = std::make_unique<TfmRFS>();
    w->resize(800, 600);
    w->showPage(QStringLiteral("tabNastavi"));
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/tavr_rfs_main.png")));
    w->showPage(QStringLiteral("tabOsveziSKS"));
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/tavr_rfs_refresh_sks.png")));
    TfmConnectOn form(w->ctx, w.get());
    form.FormActivate();
    form.adjustSize();
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/tavr_rfs_connect.png")));
    EXPECT_GT(form.cbDatabases->count(), 0);
    EXPECT_EQ(form.cbDatabases->currentText(), standin::demoAlias());
}

} // namespace
