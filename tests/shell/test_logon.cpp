// The main form's logon through its dialog and the services it offers the tool windows,
// against the stand-in server.
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/IniFile.h"
#include "shell/IFileInfo.h"
#include "shell/Main.h"
#include "shell/TavnServices.h"
#include "shell/WindowRegistry.h"
#include "shell/connect.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Drives the logon dialog that the next exec() opens.
void whenDialogOpens(const std::function<void(TfmConnect *)> &drive)
{
    // The dialog's exec() blocks the caller in its own event loop, so the drive has to be armed
    // beforehand and run from a timer inside that loop. One call serves one dialog: arm it right
    // before the exec() it is meant for, because a timer that finds no dialog keeps polling and
    // would drive a later one.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // poll and drive are captured by value, since this function has returned long before the timer
    // fires. Whatever drive itself holds by reference must live until the exec() returns.
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        // Until the dialog is on screen the timer just tries again 5 ms later; a dialog that
        // exists but is not yet shown may not have its prefill.
        if (fmConnect.isNull() || !fmConnect->isVisible())
            return;
        // The timer stops before drive runs: a button press can spin another event loop, and a
        // live timer would then drive the same dialog a second time. It is freed with
        // deleteLater() because this lambda is still being called by it.
        poll->stop();
        poll->deleteLater();
        drive(fmConnect.data());
    });
    poll->start();
}

// An empty alias leaves the database the dialog has prefilled. click() returns only after the
// logon attempt is over, so a caller can look at isVisible() right afterwards: still visible means
// refused, hidden means accepted.
void fillAndConnect(TfmConnect *d, const QString &user, const QString &password, const QString &alias = {})
{
    d->edUser->setText(user);
    d->edPassword->setText(password);
    if (!alias.isEmpty())
        d->cbDatabases->setEditText(alias);
    d->btConnect->click();
}

class Logon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // After a skip the test body does not run but TearDown() does, with main still null.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // The path is set before the form is created, so settings read in its constructor already
        // come from the test folder. Fetching the messages also empties the list, which keeps
        // leftovers of an earlier test out of the counts below.
        monitorini::setWorkbenchPath(dir.file(QStringLiteral("MONITOR.INI")));
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connServer = standin::demoAlias();
    }
    void TearDown() override
    {
        // The form goes first, while the INI path still points to the test folder, in case its
        // destruction touches the settings.
        main.reset();
        monitorini::setWorkbenchPath(QString());
        ClearMessageDialogScript();
    }
    // Logs the main form on automatically through its dialog.
    void autoLogon(const QString &user)
    {
        // The demo users have their own name as password. With pAutoG set the dialog connects
        // without a drive, so no whenDialogOpens() is needed here. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        main->connUser = user;
        main->connPassword = user;
        main->pAutoG = true;
        ASSERT_TRUE(main->tbConnectClick());
        ASSERT_TRUE(main->osOracle->isConnected()) << TakeUnattendedMessages().join(u'\n').toStdString();
    }
    // Opens the dialog on the main session and lets drive press its buttons.
    void runDialog(const std::function<void(TfmConnect *)> &drive)
    {
        // The main form is the dialog's parent and so its owner; nothing is deleted here. The
        // session and the form to update must be set before exec(), because the logon works on
        // them.
        auto *d = new TfmConnect(main.get());
        d->doaOracle = main->osOracle;
        d->connForm = main.get();
        whenDialogOpens(drive);
        d->exec();
    }
    // Declared before main so that the folder is destroyed after the form.
    TestFolder dir;
    std::unique_ptr<TfmMain> main;
};

} // namespace

TEST_F(Logon, AutomaticLogonSetsUpTheMainForm)
{
    // Set before the logon, which hands it to the session as the business-system user; getUser()
    // reads it back from there below.
    main->CurrentUserIpl = QStringLiteral("TVQ");
    autoLogon(QStringLiteral("TAVN"));
    EXPECT_EQ(main->connUser, QStringLiteral("TAVN"));
    // The automatic logon leaves connServer in the case it was given; only the menu text shows it
    // in capitals.
    EXPECT_EQ(main->connServer, standin::demoAlias());
    EXPECT_EQ(main->ORACLEVersion, QStringLiteral("19"));
    EXPECT_EQ(main->ORACLEVersionAll, QStringLiteral("19.0.0.0.0"));
    EXPECT_EQ(main->miServer->text(), QStringLiteral("Server  : ") + standin::demoAlias().toUpper());
    EXPECT_EQ(main->miUser->text(), QStringLiteral("User    : TAVN"));
    EXPECT_TRUE(main->menuAction(QStringLiteral("mmSistemskiParametri"))->isVisible());
    EXPECT_TRUE(main->menuAction(QStringLiteral("mmWorkSheet"))->isEnabled());
    EXPECT_EQ(main->p_hostAudit, QStringLiteral("N"));
    EXPECT_EQ(main->currOwner, QStringLiteral("TAVN"));
    // The business-system user of the session and the session's date format.
    EXPECT_EQ(tavn::getUser(*main->osOracle), QStringLiteral("TVQ"));
    // The format can come back in quotes and in either case, so both are evened out before the
    // comparison.
    EXPECT_EQ(main->osOracle->dateFormat().remove(u'"').toUpper(), QStringLiteral("DD.MM.YYYY"));
    // The object list: owners with their object names of more than 7 characters.
    ASSERT_GT(main->p_objektiStevec, 0);
    // ISEC_USERS has one owner (PR107PAR also lies in the schemas of the installations).
    EXPECT_EQ(main->NajdiLastnika(QStringLiteral("ISEC_USERS")), QStringLiteral("TAVN."));
    EXPECT_EQ(main->NajdiLastnika(QStringLiteral("NO_SUCH_OBJECT")), QString());
    int pos = 0;
    EXPECT_EQ(main->NajdiLastnikPred(QStringLiteral("select * from ISEC_USERS"), false, pos), QString());
    // The prefix depends on connUser, not on the session's real user, so changing the field is
    // enough. The owner TAVN needs no prefix and got an empty string above; FAKTUR gets "TAVN.".
    // "select * from " is 14 characters long, so pos is the zero-based start of the table name,
    // the place where the prefix belongs.
    main->connUser = QStringLiteral("FAKTUR");
    EXPECT_EQ(main->NajdiLastnikPred(QStringLiteral("select * from isec_users"), false, pos), QStringLiteral("TAVN."));
    EXPECT_EQ(pos, 14);
}

TEST_F(Logon, InteractiveLogonAndSavedPassword)
{
    runDialog([](TfmConnect *d) {
        EXPECT_TRUE(d->cbDatabases->findText(standin::demoAlias().toUpper()) >= 0);
        // This box makes the dialog save the password, so it has to be ticked before
        // fillAndConnect() presses the button.
        d->cbConnect->setChecked(true);
        fillAndConnect(d, QStringLiteral("TAVR_UTIL"), QStringLiteral("TAVR_UTIL"));
    });
    ASSERT_TRUE(main->osOracle->isConnected()) << TakeUnattendedMessages().join(u'\n').toStdString();
    EXPECT_EQ(main->connUser, QStringLiteral("TAVR_UTIL"));
    // The password of TAVR_UTIL goes to a field of its own, and connPassword stays empty.
    EXPECT_EQ(main->connPasswordUtil, QStringLiteral("TAVR_UTIL"));
    EXPECT_EQ(main->connPassword, QString());
    // A second reader is opened on the file, so the checks see what was really written and not
    // what the form holds in memory.
    const win::IniFile ini(dir.file(QStringLiteral("MONITOR.INI")));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_USER")), QStringLiteral("TAVR_UTIL"));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_SERVER")), standin::demoAlias().toUpper());
    EXPECT_EQ(TKript::vzemiGeslo(standin::demoAlias().toUpper(), QStringLiteral("TAVR_UTIL")),
              QStringLiteral("TAVR_UTIL"));
    // The next prefill of TAVR_UTIL shows its own password.
    runDialog([](TfmConnect *d) {
        EXPECT_EQ(d->edUser->text(), QStringLiteral("TAVR_UTIL"));
        EXPECT_EQ(d->edPassword->text(), QStringLiteral("TAVR_UTIL"));
        d->reject();
    });
}

TEST_F(Logon, RemembersTheLoginWhenAskedTo)
{
    // The remembered login is cleared at both ends: an older one cannot satisfy the checks, and
    // this one does not reach other tests.
    ClearLoginData();
    main->connUser = QStringLiteral("TAVN");
    main->connPassword = QStringLiteral("TAVN");
    main->bHaveToSaveLoginData = true;
    // Starts as true, so the check below also fails if the drive never ran.
    bool saveBoxEnabled = true;
    whenDialogOpens([&saveBoxEnabled](TfmConnect *d) {
        saveBoxEnabled = d->cbConnect->isEnabled();
        d->btConnect->click();
    });
    main->pAutoG = true;
    ASSERT_TRUE(main->tbConnectClick());
    ASSERT_TRUE(main->osOracle->isConnected());
    EXPECT_FALSE(saveBoxEnabled); // an automatic logon offers no "Save "
    // The request is used up by one successful logon.
    EXPECT_FALSE(main->bHaveToSaveLoginData);
    QString user, password, server;
    ReadLoginData(user, password, server);
    EXPECT_EQ(user, QStringLiteral("TAVN"));
    EXPECT_EQ(password, QStringLiteral("TAVN"));
    EXPECT_EQ(server, standin::demoAlias().toUpper());
    ClearLoginData();
}

TEST_F(Logon, WrongPasswordShowsTheOracleErrorAndStaysInTheDialog)
{
    bool stillOpen = false;
    runDialog([&stillOpen](TfmConnect *d) {
        fillAndConnect(d, QStringLiteral("TAVN"), QStringLiteral("wrong"));
        // Taken inside the drive, because after exec() the dialog is closed in either case. The
        // reject() that follows is needed, or exec() would never return.
        stillOpen = d->isVisible();
        d->reject();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(main->osOracle->isConnected());
    const QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ACCESS DENIED \r\n\r\nORA-01017"))) << shown[0].toStdString();
}

// The logon dialog closed without a session: after the logon's own error, if any, the program
// says that the data dictionary cannot be read and ends.
TEST_F(Logon, ClosingTheDialogWithoutASessionTellsTheMissingRightsAndEndsTheProgram)
{
    // Counts the close requests the main form receives.
    struct CloseCounter : QObject {
        int closes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Only counts; returning false lets the event travel on, so the form reacts to the
            // close request as usual.
            closes += event->type() == QEvent::Close ? 1 : 0;
            return false;
        }
    };
    const struct {
        const char *what;
        // A null password means that the drive does not try to connect at all and just closes the
        // dialog.
        const char *password;
        const char *firstError;
    } cases[] = {
        {"a wrong password first", "wrong", "ACCESS DENIED \r\n\r\nORA-01017"},
        {"closed at once", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case has already asked its form to close, so each case starts with a new
        // one. The alias has to be set again, as SetUp() did it only for the first form.
        main = std::make_unique<TfmMain>();
        main->connServer = standin::demoAlias();
        CloseCounter counter;
        main->installEventFilter(&counter);
        whenDialogOpens([&c](TfmConnect *d) {
            if (c.password)
                fillAndConnect(d, QStringLiteral("TAVN"), QString::fromLatin1(c.password));
            d->reject();
        });
        EXPECT_FALSE(main->tbConnectClick());
        main->removeEventFilter(&counter);
        EXPECT_FALSE(main->osOracle->isConnected());
        EXPECT_EQ(counter.closes, 1);
        QStringList shown = TakeUnattendedMessages();
        ASSERT_FALSE(shown.isEmpty());
        // The missing-rights text comes last. Taking it off leaves the logon's own error: one
        // message after the wrong password, none when the dialog was closed at once.
        EXPECT_EQ(shown.takeLast(), main->nizMissingRights);
        if (c.firstError) {
            ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
            EXPECT_TRUE(shown[0].startsWith(QString::fromLatin1(c.firstError))) << shown[0].toStdString();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        }
    }
}

TEST_F(Logon, SysdbaIsRefusedToAPlainUser)
{
    runDialog([](TfmConnect *d) {
        // Ticked first, because fillAndConnect() ends with the press of the button. The user and
        // password are valid here, so the refusal comes from the SYSDBA request alone.
        d->cbSysdba->setChecked(true);
        fillAndConnect(d, QStringLiteral("TAVN"), QStringLiteral("TAVN"));
        d->reject();
    });
    EXPECT_FALSE(main->osOracle->isConnected());
    const QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ACCESS DENIED \r\n\r\nORA-01031"))) << shown[0].toStdString();
}

TEST_F(Logon, ExitEndsTheProgramOnTheMainSessionAndOnlyClosesAWorksheetsDialog)
{
    TOracleSession own;
    auto *d = new TfmConnect(main.get());
    // The dialog works on a session that is not the main form's, as a worksheet's does, so Exit
    // only rejects it. The second half opens the dialog through tbConnectClick() on the main
    // session, where the same button makes the form terminate.
    d->doaOracle = &own;
    whenDialogOpens([](TfmConnect *dlg) { dlg->btExit->click(); });
    EXPECT_EQ(d->exec(), int(QDialog::Rejected));
    EXPECT_FALSE(main->terminating());

    whenDialogOpens([](TfmConnect *dlg) { dlg->btExit->click(); });
    EXPECT_FALSE(main->tbConnectClick());
    EXPECT_TRUE(main->terminating());
    EXPECT_FALSE(main->osOracle->isConnected());
}

TEST_F(Logon, UnknownAliasIsTriedAsTypedAndFails)
{
    main->connServer = QStringLiteral("NO_SUCH_ALIAS");
    QString typed;
    runDialog([&typed](TfmConnect *d) {
        // Read before the fields are filled: the dialog shows the alias from connServer even
        // though no such database is known. fillAndConnect() gets no alias and so connects with
        // exactly this text.
        typed = d->cbDatabases->currentText();
        fillAndConnect(d, QStringLiteral("TAVN"), QStringLiteral("TAVN"));
        d->reject();
    });
    EXPECT_EQ(typed, QStringLiteral("NO_SUCH_ALIAS"));
    EXPECT_FALSE(main->osOracle->isConnected());
    const QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ACCESS DENIED \r\n\r\n"))) << shown[0].toStdString();
}

// The rights check: who passes and who is refused (and logged off again).
struct RightsCase {
    const char *user;
    bool passes;
};

// Adds the parameter to the fixture, so each user is tried on a new main form that is not logged
// on.
class Rights : public Logon, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(Rights, OfTheUser)
{
    const QString user = QString::fromLatin1(GetParam().user);
    runDialog([&user](TfmConnect *d) {
        fillAndConnect(d, user, user.toUpper());
        // An accepted logon has already closed the dialog. A refused one leaves it open, and it
        // must be closed here or exec() would wait forever.
        if (d->isVisible())
            d->reject();
    });
    const QStringList shown = TakeUnattendedMessages();
    // The passwords are right for all users, so a refused one did reach the database;
    // isConnected() being false shows that the rights check logged him off again.
    EXPECT_EQ(main->osOracle->isConnected(), GetParam().passes) << shown.join(u'\n').toStdString();
    if (GetParam().passes) {
        EXPECT_TRUE(shown.isEmpty());
    } else {
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], QStringLiteral("ACCESS DENIED \r\n\r\nUporabnik ") + user +
                                QStringLiteral(" nima pravice za dostop."));
    }
}

// The first refused user is listed in ISEC_USERS but is no administrator, the second is not listed
// at all; both end with the same message. BusinessServices below shows these two states.
INSTANTIATE_TEST_SUITE_P(Users, Rights,
                         ::testing::Values(RightsCase{"TAVN", true}, RightsCase{"FAKTUR", true},
                                           RightsCase{"ADMIN", true}, RightsCase{"JANEZ", false},
                                           RightsCase{"MIHA", false}));

// The check is static, so it needs neither the fixture nor the server.
TEST(ConnectRights, ExemptNamesIgnoreCase)
{
    EXPECT_TRUE(TfmConnect::isExemptUser(QStringLiteral("sys")));
    EXPECT_TRUE(TfmConnect::isExemptUser(QStringLiteral("VeskarKC")));
    EXPECT_FALSE(TfmConnect::isExemptUser(QStringLiteral("JANEZ")));
}

TEST_F(Logon, FailingRightsQueryShowsItsErrorAndTheLogonStands)
{
    // With the table out of the way the rights query itself fails with ORA-00942. The user is one
    // whom the check refuses when it works, so the standing session comes from the failure and not
    // from his rights.
    oratest::admin(QStringLiteral("ALTER TABLE tavn.isec_users RENAME TO isec_users_away"));
    runDialog([](TfmConnect *d) {
        fillAndConnect(d, QStringLiteral("JANEZ"), QStringLiteral("JANEZ"));
        if (d->isVisible())
            d->reject();
    });
    // Renamed back before the first check, so that a failing check cannot leave the other tests
    // without the table.
    oratest::admin(QStringLiteral("ALTER TABLE tavn.isec_users_away RENAME TO isec_users"));
    EXPECT_TRUE(main->osOracle->isConnected());
    const QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ACCESS DENIED \r\n\r\nORA-00942"))) << shown[0].toStdString();
}

TEST_F(Logon, OwnerRule)
{
    main->currOwner = QStringLiteral("TAVN");
    // ADMIN leaves the owner as it was, while FAKTUR below becomes the owner himself. The second
    // logon runs on a session that is already connected.
    runDialog([](TfmConnect *d) { fillAndConnect(d, QStringLiteral("ADMIN"), QStringLiteral("ADMIN")); });
    EXPECT_EQ(main->currOwner, QStringLiteral("TAVN"));
    runDialog([](TfmConnect *d) { fillAndConnect(d, QStringLiteral("FAKTUR"), QStringLiteral("FAKTUR")); });
    EXPECT_EQ(main->currOwner, QStringLiteral("FAKTUR"));
}

TEST_F(Logon, WorksheetLogonChangesOnlyTheWorksheetsCaption)
{
    QWidget sheet;
    // The fixed part of the caption is read from this property; the logon appends two blanks and
    // the user with the alias, giving "WorkSheet 1  (TAVN@...)".
    sheet.setProperty("sCaption", QStringLiteral("WorkSheet 1"));
    TOracleSession own;
    own.setObjectName(QStringLiteral("osWork"));
    // Differs from the user who logs on below, so a logon that wrote to the main form would show.
    main->connUser = QStringLiteral("FAKTUR");
    auto *d = new TfmConnect(&sheet);
    d->doaOracle = &own;
    d->connForm = &sheet;
    whenDialogOpens([](TfmConnect *dlg) { fillAndConnect(dlg, QStringLiteral("TAVN"), QStringLiteral("TAVN")); });
    d->exec();
    EXPECT_TRUE(own.isConnected());
    EXPECT_FALSE(main->osOracle->isConnected());
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("WorkSheet 1  (TAVN@") + standin::demoAlias().toUpper() + u')');
    EXPECT_EQ(main->connUser, QStringLiteral("FAKTUR"));
}

TEST_F(Logon, ActivationLogsOnOnceAndSetsTheCaption)
{
    main->connUser = QStringLiteral("TAVN");
    main->connPassword = QStringLiteral("TAVN");
    int dialogs = 0;
    whenDialogOpens([this, &dialogs](TfmConnect *d) {
        ++dialogs;
        // A second activation while the first one waits in the dialog does nothing.
        main->FormActivate();
        d->btConnect->click();
    });
    main->FormActivate();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(main->osOracle->isConnected());
    // The flag falls with the first successful activation; the next test uses it to see when the
    // queued activation is done.
    EXPECT_FALSE(main->firstActivation());
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("PL/SQL Editor  TAVN@") + standin::demoAlias().toUpper() +
                                               QStringLiteral("  Oracle:19.0.0.0.0")))
        << main->windowTitle().toStdString();
    // Connected: a later activation does not open the dialog again.
    main->FormActivate();
    EXPECT_EQ(dialogs, 1);
}

TEST_F(Logon, ShowingTheWindowQueuesOneActivation)
{
    main->connUser = QStringLiteral("TAVN");
    main->connPassword = QStringLiteral("TAVN");
    int dialogs = 0;
    whenDialogOpens([&dialogs](TfmConnect *d) {
        ++dialogs;
        d->btConnect->click();
    });
    main->show();
    main->activateWindow();
    EXPECT_EQ(dialogs, 0); // the activation runs from the event loop, not inside show()
    // The round that runs the activation stays inside the dialog's exec() until the logon is over.
    // The limit of 20 rounds keeps the test from hanging if no activation was queued.
    for (int i = 0; i < 20 && main->firstActivation(); ++i)
        QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(main->osOracle->isConnected());
    // A modal window that closes activates the main form again: no second logon.
    QDialog modal(main.get());
    // A timer of zero fires as soon as exec() starts its loop, so the modal window closes at once.
    QTimer::singleShot(0, &modal, &QDialog::accept);
    modal.exec();
    // Gives an activation queued by the closing window the time to run, so that an unwanted second
    // logon would happen before the check.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    main->hide();
}

TEST_F(Logon, DisconnectedFormLogsOnAgainAtItsNextActivation)
{
    autoLogon(QStringLiteral("TAVN"));
    main->menuAction(QStringLiteral("mmDisconnect"))->trigger();
    EXPECT_FALSE(main->osOracle->isConnected());
    EXPECT_FALSE(main->menuAction(QStringLiteral("mmWorkSheet"))->isEnabled());
    // Set again so that the logon started by the activation runs without a drive.
    main->pAutoG = true;
    main->FormActivate();
    EXPECT_TRUE(main->osOracle->isConnected());
    EXPECT_TRUE(main->menuAction(QStringLiteral("mmWorkSheet"))->isEnabled());
}

// The release as the banner of V$VERSION tells it.
struct ReleaseCase {
    const char *release;
    const char *major;
    // In these cases this is the third character of the release: "9.2.0.8.0" gives "2", while a
    // major number of two digits puts the dot there, as in "19.0.0.0.0".
    const char *dod;
};

class Release : public Logon, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(Release, FromTheBanner)
{
    // The release is read during the logon, so the setting must be changed before it.
    oratest::admin(QStringLiteral("UPDATE oracompat.settings SET value='%1' WHERE name='RELEASE'")
                  .arg(QString::fromLatin1(GetParam().release)));
    autoLogon(QStringLiteral("TAVN"));
    // The usual release is put back before the checks, since AutomaticLogonSetsUpTheMainForm
    // expects it. This line is reached even when the logon failed, because an ASSERT in
    // autoLogon() leaves only that helper.
    oratest::admin(QStringLiteral("UPDATE oracompat.settings SET value='19.0.0.0.0' WHERE name='RELEASE'"));
    EXPECT_EQ(main->ORACLEVersion, QString::fromLatin1(GetParam().major));
    EXPECT_EQ(main->ORACLEVersionDod, QString::fromLatin1(GetParam().dod));
    EXPECT_EQ(main->ORACLEVersionAll, QString::fromLatin1(GetParam().release));
}

INSTANTIATE_TEST_SUITE_P(Releases, Release,
                         ::testing::Values(ReleaseCase{"19.0.0.0.0", "19", "."}, ReleaseCase{"9.2.0.8.0", "9", "2"},
                                           ReleaseCase{"12.2.0.1.0", "12", "."}));

TEST_F(Logon, ServicesOnTheSession)
{
    autoLogon(QStringLiteral("TAVN"));
    TakeUnattendedMessages();
    // Organisation parameters and the report header.
    EXPECT_EQ(main->GetParam107(QStringLiteral("aiOrganizationName")), QStringLiteral("VOLDAR d.o.o."));
    // The quote in the name must not break the query; a parameter that is not found gives an empty
    // string.
    EXPECT_EQ(main->GetParam107(QStringLiteral("no such ' parameter")), QString());
    // execDyn() does not commit. The rows are seen by this session, which is enough for the
    // header, and the rollback below removes them.
    ASSERT_TRUE(main->execDyn(QStringLiteral(
        "insert into tavn.pr107par (sifra107, attr_007, val1_107, stat_107) values (901, 'aiOrganization', 'Voldar', '1')")));
    ASSERT_TRUE(main->execDyn(QStringLiteral(
        "insert into tavn.pr107par (sifra107, attr_007, val1_107, stat_107) values (902, 'aiCity', 'Ljubljana', '1')")));
    // Builds the report header in meVhod: the organisation name in capitals and the city after a
    // comma, between two lines of 48 stars.
    main->userVhodniParametri();
    const QString stars(48, u'*');
    EXPECT_EQ(main->meVhod->toPlainText().split(u'\n'),
              QStringList({stars, QStringLiteral("VOLDAR"), QStringLiteral(",Ljubljana"), QString(), stars, QString(),
                           QString(), QString()}));
    main->osOracle->rollback();

    // execDyn reports the error and returns false.
    EXPECT_FALSE(main->execDyn(QStringLiteral("delete from no_such_table")));
    QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ORA-00942")));

    // Date format.
    EXPECT_TRUE(main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY HH24:MI:SS")));
    EXPECT_EQ(main->osOracle->dateFormat().remove(u'"').toUpper(), QStringLiteral("DD.MM.YYYY HH24:MI:SS"));
    EXPECT_EQ(shortDateFormat(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // A session that is not logged on cannot take a format. The call then returns false with a
    // message, and the program's own short date format stays as it was.
    TOracleSession loggedOff;
    EXPECT_FALSE(main->changeDateFormat(&loggedOff, QStringLiteral("DD.MM.YYYY")));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Wrong DATE FORMAT")});
    EXPECT_EQ(shortDateFormat(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // A format with quoted text holding a quote of its own reaches the session whole.
    EXPECT_TRUE(main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY \"o'clock\"")));
    // The date goes to text through the session's format, so the quoted part appears in the value.
    // The apostrophe in it would end an SQL literal early if it were not passed on properly.
    EXPECT_EQ(oratest::firstValue(*main->osOracle, QStringLiteral("select to_date('01.02.2026','DD.MM.YYYY') d from dual")),
              QStringLiteral("01.02.2026 o'clock"));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    ASSERT_TRUE(main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY HH24:MI:SS")));

    // Tables and parameters.
    EXPECT_TRUE(main->tableExists(QStringLiteral("TAVN"), QStringLiteral("PR107PAR")));
    EXPECT_FALSE(main->tableExists(QStringLiteral("TAVN"), QStringLiteral("NO_SUCH_TABLE")));
    // Filled beforehand, so the checks can tell emptied results from untouched ones.
    QString value = QStringLiteral("x"), description = QStringLiteral("y");
    main->BeriParameter(QStringLiteral("OracleVersion"), value, description);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(description.isEmpty());

    // Executed scripts.
    EXPECT_FALSE(main->lastVersionRan(QStringLiteral("V100,")));
    ASSERT_TRUE(main->execDyn(QStringLiteral("insert into tavr_util.tavr_exs (script_name, script_counter, script_stat) "
                                             "values ('V100', 1, 'X')")));
    // V099 has not run, yet the list passes because V100 has. "V10," fails although V100 begins
    // with it, so the names are compared whole.
    EXPECT_TRUE(main->lastVersionRan(QStringLiteral("V099,V100,")));
    EXPECT_FALSE(main->lastVersionRan(QStringLiteral("V10,")));
    main->osOracle->rollback();

    // The sessions without the restricted-session right: a batch run counts other users'
    // sessions only (not its own, not the job runner's); a person is shown all of them.
    TOracleSession other;
    // A second user's session has to be open, otherwise the list for the batch run would have
    // nobody to name.
    oratest::logOn(other, QStringLiteral("FAKTUR"));
    const QString others = main->listUnrestrictedSessions(QStringLiteral("K"));
    EXPECT_TRUE(others.contains(QStringLiteral("FAKTUR "))) << others.toStdString();
    EXPECT_FALSE(others.contains(QStringLiteral("TAVN "))) << others.toStdString();
    EXPECT_FALSE(others.contains(QStringLiteral("job runner"))) << others.toStdString();
    // Without "K" the list goes to a message and the return value is empty. The blank after each
    // name in these checks keeps it from matching the start of a longer name.
    EXPECT_EQ(main->listUnrestrictedSessions(QString()), QString());
    const QStringList listed = TakeUnattendedMessages();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].contains(QStringLiteral("TAVN "))) << listed[0].toStdString();
}

TEST_F(Logon, RestrictedSession)
{
    autoLogon(QStringLiteral("TAVN"));
    TakeUnattendedMessages();
    // Asks the server for the setting, so the checks do not rely on what the form believes.
    auto restricted = [this] {
        return oratest::firstValue(*main->osOracle,
                                   QStringLiteral("select value from oracompat.settings where name='RESTRICTED'"));
    };
    main->setRestrictedSession(QStringLiteral("ENABLE"));
    EXPECT_EQ(restricted(), QStringLiteral("Y"));
    main->setRestrictedSession(QStringLiteral("DISABLE"));
    EXPECT_EQ(restricted(), QStringLiteral("N"));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    // A user without the right gets the error text.
    autoLogon(QStringLiteral("FAKTUR"));
    TakeUnattendedMessages();
    main->setRestrictedSession(QStringLiteral("ENABLE"));
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("ERROR ON RESTRICTED SESSION")});
    EXPECT_EQ(restricted(), QStringLiteral("N"));
}

TEST_F(Logon, LargeRollbackSegmentSwitch)
{
    autoLogon(QStringLiteral("TAVN"));
    TakeUnattendedMessages();
    auto status = [this] {
        return oratest::firstValue(*main->osOracle,
                                   QStringLiteral("select status from oracompat.rollback_segments where name='LARGERB'"));
    };
    // The same click switches both ways: the first brings the segment on line, the next takes it
    // off. The server's status and the form's own flag must agree after each.
    main->mmActivateLargeRBClick();
    EXPECT_EQ(status(), QStringLiteral("ONLINE"));
    EXPECT_TRUE(main->largeRBOnline());
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("LARGERB :ONLINE")});
    main->mmActivateLargeRBClick();
    EXPECT_EQ(status(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(main->largeRBOnline());
    TakeUnattendedMessages();

    // A segment that does not exist: the error text names it.
    main->currLargeRBName = QStringLiteral("NO_SUCH_RB");
    main->mmActivateLargeRBClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("ERROR ON PUTING NO_SUCH_RB ONLINE")});
    EXPECT_FALSE(main->largeRBOnline());
    // The real name has to be back before the next steps, which switch LARGERB again.
    main->currLargeRBName = QStringLiteral("LARGERB");

    // Where the business system forbids it, nothing happens and nothing is said.
    ASSERT_TRUE(main->execDyn(QStringLiteral("insert into tavn.pr107par (sifra107, attr_007, val1_107, stat_107) "
                                             "values (903, 'CanUseLargeRB', 'N', '1')")));
    main->mmActivateLargeRBClick();
    EXPECT_EQ(status(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
    // Takes back the row that forbids the switch; without this the next click would do nothing.
    main->osOracle->rollback();

    // Closing after a batch line switched it on brings it off line again.
    main->mmActivateLargeRBClick();
    ASSERT_EQ(status(), QStringLiteral("ONLINE"));
    // "D" marks the segment as switched on by a batch line. close() then takes it off line and
    // sets the mark to "N"; the session stays connected, so status() can still be asked
    // afterwards.
    main->currLargeRB = QStringLiteral("D");
    main->close();
    EXPECT_EQ(main->currLargeRB, QStringLiteral("N"));
    EXPECT_EQ(status(), QStringLiteral("OFFLINE"));
}

TEST_F(Logon, AuditProbeCountsTheLocalAuditTables)
{
    autoLogon(QStringLiteral("TAVN"));
    EXPECT_EQ(main->probeAuditDatabase(QStringLiteral("TAVN")), QStringLiteral("N"));
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(main->execDyn(QStringLiteral("create table aud_t%1 (id number)").arg(i)));
    EXPECT_EQ(main->probeAuditDatabase(QStringLiteral("TAVN")), QStringLiteral("L"));
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(main->execDyn(QStringLiteral("drop table aud_t%1").arg(i)));
    // Neither the probe nor the creating and dropping of tables may leave a transaction open.
    EXPECT_FALSE(main->osOracle->inTransaction());
}

// An audit run logs on a second time when the audit tables are local, and ends when there are none.
TEST_F(Logon, AuditRun)
{
    int dialogs = 0;
    // A guarded pointer: it turns null when the first dialog is deleted, so a second one is
    // counted even if it lands at the same address.
    QPointer<TfmConnect> last;
    QTimer watch;
    watch.setInterval(5);
    // Only counts the dialogs and presses nothing; pAutoG does the connecting. It can fire while
    // tbConnectClick() runs because the dialog has an event loop of its own.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (fmConnect && fmConnect != last) {
            last = fmConnect;
            ++dialogs;
        }
    });
    watch.start();
    // Shown first, so that the form being hidden afterwards really tells that the run ended.
    main->show();
    main->p_ScriptAudit = true;
    main->connUser = QStringLiteral("TAVN");
    main->connPassword = QStringLiteral("TAVN");
    main->pAutoG = true;
    EXPECT_FALSE(main->tbConnectClick());
    EXPECT_EQ(main->p_hostAudit, QStringLiteral("N"));
    EXPECT_FALSE(main->isVisible()); // no audit tables: the run ends
    EXPECT_EQ(dialogs, 1);

    // Created through the admin connection but given to TAVN, because the probe looks at the
    // tables of that owner.
    for (int i = 1; i <= 6; ++i)
        oratest::admin(QStringLiteral("CREATE TABLE tavn.aud_r%1 (id integer); ALTER TABLE tavn.aud_r%1 OWNER TO \"TAVN\"").arg(i));
    dialogs = 0;
    main->osOracle->logOff();
    main->show();
    main->connPassword = QStringLiteral("TAVN");
    main->pAutoG = true;
    EXPECT_TRUE(main->tbConnectClick());
    // Dropped before the checks, so a failing one does not leave audit tables behind for
    // AuditProbeCountsTheLocalAuditTables, which expects to start with none.
    for (int i = 1; i <= 6; ++i)
        oratest::admin(QStringLiteral("DROP TABLE tavn.aud_r%1").arg(i));
    EXPECT_EQ(main->p_hostAudit, QStringLiteral("L"));
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(main->osOracle->isConnected());
    EXPECT_EQ(main->connUser, QStringLiteral("TAVN"));
    EXPECT_EQ(main->connServer, standin::demoAlias().toUpper());
    EXPECT_TRUE(main->pAutoG);
    main->hide();
}

namespace {

// A window without a parent that answers as a worksheet does. The main form finds it by its object
// name, and the test sets the answer through open.
class FakeWorkSheet : public QWidget, public IWorkSheetTransaction {
public:
    bool open = false;
    // Keeps the database the main form asked about, which also proves that the question was put at
    // all.
    QString askedFor;
    bool jeVTransakciji(const QString &database) override
    {
        askedFor = database;
        return open;
    }
};

} // namespace

TEST_F(Logon, SessionInTransactionAsksTheOpenWorksheets)
{
    autoLogon(QStringLiteral("TAVN"));
    EXPECT_FALSE(main->SessionInTransaction());
    FakeWorkSheet sheet;
    sheet.setObjectName(QStringLiteral("WorkSheet_1"));
    // Still false, but this time the worksheet was asked, as askedFor shows in the next check.
    EXPECT_FALSE(main->SessionInTransaction());
    EXPECT_EQ(sheet.askedFor, main->osOracle->logonDatabase());
    sheet.open = true;
    EXPECT_TRUE(main->SessionInTransaction());
    // Its transaction is still open, but under a name that is not a worksheet's it is no longer
    // asked.
    sheet.setObjectName(QStringLiteral("fmOther"));
    EXPECT_FALSE(main->SessionInTransaction());
}

TEST_F(Logon, BusinessServices)
{
    autoLogon(QStringLiteral("TAVN"));
    const qlonglong a = tavn::getSequence(*main->osOracle, QStringLiteral("PR107PAR"));
    const qlonglong b = tavn::getSequence(*main->osOracle, QStringLiteral("PR107PAR"));
    // Only a positive and a new number are required; the step between two numbers is not part of
    // the rule.
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    tavn::initParam(*main->osOracle, QStringLiteral("ADM"));
    EXPECT_EQ(tavn::getUser(*main->osOracle), QStringLiteral("ADM"));
    // "D" is the answer when no parameter forbids the switch; LargeRollbackSegmentSwitch adds the
    // row that turns it to "N".
    EXPECT_EQ(tavn::canUseLargeRB(*main->osOracle), QStringLiteral("D"));
    bool found = true;
    EXPECT_EQ(tavn::param107(*main->osOracle, QStringLiteral("aiOrganizationBPI"), &found), QStringLiteral("123"));
    EXPECT_TRUE(found);
    // found is still true from the call before, so the service has to clear it itself when the
    // parameter is missing.
    tavn::param107(*main->osOracle, QStringLiteral("none"), &found);
    EXPECT_FALSE(found);
    // The name is given in small letters and is found all the same.
    const tavn::IsecUser janez = tavn::isecUser(*main->osOracle, QStringLiteral("janez"));
    EXPECT_TRUE(janez.found);
    EXPECT_FALSE(janez.admin);
    EXPECT_EQ(janez.userDef1, QStringLiteral("JNZ"));
    EXPECT_TRUE(janez.valid);
    EXPECT_TRUE(tavn::isecUser(*main->osOracle, QStringLiteral("ADMIN")).admin);
    EXPECT_FALSE(tavn::isecUser(*main->osOracle, QStringLiteral("MIHA")).found);
    // The service throws on an action it does not know, and a caller has to catch EOracleError.
    EXPECT_THROW(tavn::activateLargeRB(*main->osOracle, QStringLiteral("LARGERB"), QStringLiteral("SIDEWAYS")),
                 EOracleError);
}
