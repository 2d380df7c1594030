// The version check on the stand-in server: markers read from the source of units, the
// comparison with version files, the version list, a written version file read back, and
// the window driven as the batch action drives it.
#include "ToolHostStub.h"
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/FileError.h"
#include "common/MonitorIni.h"
#include "shell/Main.h"
#include "shell/MainToolHost.h"
#include "shell/WindowRegistry.h"
#include "shell/allGrant.h"
#include "shell/checkVer.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>

namespace {

// Runs one statement on a connection of its own, opened as the given user and closed on return, so
// it needs no session from the fixture. The parameters fill $1, $2 and so on, in order, as text. A
// failed ASSERT records the failure and leaves only this function; the caller carries on with its
// next statement.
void runAs(const QString &user, const char *sql, const std::vector<QByteArray> &params = {})
{
    // The name goes into the connection string unquoted, so it must contain no blanks, quotes or
    // backslashes.
    const QString conninfo = QStringLiteral("service=%1 user=%2 password=%2").arg(standin::demoAlias(), user);
    // libpq wants PQfinish even for a connection that failed, and the deleter also covers the
    // early return of the assertions below.
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.toUtf8().constData()), &PQfinish);
    ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
    // Holds only pointers into the byte arrays of params, which must stay unchanged until
    // PQexecParams returns. Text parameters need no lengths, but each must end in a zero byte,
    // which QByteArray provides.
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexecParams(c.get(), sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0), &PQclear);
    // A statement that returns rows ends with PGRES_TUPLES_OK and would fail here, so only
    // commands without a result set may be passed.
    ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
}

// Hands the source over as plain text instead of executing a CREATE statement. The owner is fixed:
// both the connected user and the first argument are FAKTUR.
void recordUnit(const char *name, const char *type, const char *source)
{
    runAs(QStringLiteral("FAKTUR"), "call oracompat.record_plsql_unit('FAKTUR', $1, $2, $3)", {name, type, source});
}

// Units of FAKTUR: a procedure and a package with markers (the body with two marker lines,
// the later one deciding), a function without one, and a trigger with one in its body.
void createUnits()
{
    // The units are made once per process and shared by the tests that follow. The plain "create
    // table" below would fail on a second pass.
    static bool done = false;
    if (done)
        return;
    // Set before the work, so that a failed creation is reported once and not tried again by each
    // later test.
    done = true;
    recordUnit("VC_PROC", "PROCEDURE",
               "PROCEDURE vc_proc IS\n  TAVR_VERSION constant varchar2(6) := 'V01.02';\nBEGIN\n  NULL;\nEND;");
    recordUnit("VC_PKG", "PACKAGE", "PACKAGE vc_pkg IS\n  TAVR_VERSION constant varchar2(6) := 'V02.00';\nEND;");
    recordUnit("VC_PKG", "PACKAGE BODY",
               "PACKAGE BODY vc_pkg IS\n  -- TAVR_VERSION 'V01.99' before the change\n"
               "  TAVR_VERSION constant varchar2(6) := 'V02.01';\nEND;");
    recordUnit("VC_FUNC", "FUNCTION", "FUNCTION vc_func RETURN NUMBER IS\nBEGIN\n  RETURN 1;\nEND;");
    runAs(QStringLiteral("FAKTUR"), "create table faktur.vc_tab (id numeric)");
    // The marker and its version stand in different literals on different lines, so reading the
    // marker's line alone would not find V03.00. Only 16 characters lie between the marker and the
    // opening quote of the version, well within the reach of the search.
    runAs(QStringLiteral("FAKTUR"),
          "call oracompat.record_plsql_unit('FAKTUR', 'VC_TRG', 'TRIGGER', $1, '[]', 'FAKTUR', 'VC_TAB')",
          {"TRIGGER vc_trg BEFORE INSERT ON vc_tab FOR EACH ROW\nDECLARE\n  v varchar2(10) := "
           "'TAVR_VERSION';\nBEGIN\n  v := 'V03.00';\nEND;"});
}

// The object of that name the check read; empty fields when it read none.
TVerObject objectNamed(const TVersionCheck &work, const QString &name)
{
    // Compares the name alone and takes the first hit. VC_PKG exists both as PACKAGE and as
    // PACKAGE BODY, so this helper suits only names that occur under one type in the list read.
    for (const TVerObject &o : work.objects())
        if (o.name == name)
            return o;
    return {};
}

class CheckVersionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createUnits();
        oratest::logOn(session, QStringLiteral("FAKTUR"));
        host.session = &session;
        host.settings.currVerOwner = QStringLiteral("faktur");
        // Scripted answers and collected messages outlive a test. Without clearing both, an answer
        // left over could steer the next dialog and an old message could satisfy a later
        // expectation.
        ClearMessageDialogScript();
        TakeUnattendedMessages();
    }

    static QString fixture(const char *name) { return fixturePath(QStringLiteral("shell/version/") + name); }

    // The window as the batch action opens it: modal, with its public fields set. A run that
    // must close by itself is run modally (a window left open by a fault is closed after
    // 30 s, so that the test fails instead of hanging); one that must stay open is shown
    // and its activation awaited.
    QPointer<TfmCheckVersion> runBatch(const QString &file, bool modal = true)
    {
        // The QPointer turns null when the window is deleted, which is how the callers tell a
        // window that closed by itself from one that stayed open.
        QPointer<TfmCheckVersion> w = new TfmCheckVersion(&host);
        w->pFile = file;
        w->pUser = QStringLiteral("FAKTUR");
        w->pObjects = QStringLiteral("ALL");
        w->pAuto = true;
        if (modal) {
            // The window is the context object of the timer, so its deletion cancels the call and
            // the lambda does not run with a reference to a local that has gone.
            QTimer::singleShot(30000, w.data(), [&] {
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                w->close();
            });
            w->exec();
            // Carries out deletions still pending when the modal loop ends, so that the returned
            // pointer already shows whether the window is gone.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            w->show();
            // The firstTime flag drops once the window has been activated, so the caller finds it
            // past its first activation. A window opened this way belongs to the caller, who must
            // delete it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->firstTime; }, kConditionWaitMs));
        }
        return w;
    }

    // Copies the first four columns as text. A cell without an item and a cell with empty text
    // both give an empty string, so expected rows can be written as plain lists of four.
    static QList<QStringList> gridRows(const QTableWidget *grid)
    {
        QList<QStringList> rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 4; ++c)
                row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            rows << row;
        }
        return rows;
    }

    // Declared before host, which holds a pointer to it: members are destroyed in reverse order,
    // so the session outlives the host.
    TOracleSession session;
    ToolHostStub host;
};

TEST(VersionMarkers, VersionOfAMarkerLineOrATriggerBody)
{
    // The version is cut to six characters wherever it starts: 'V7' is shorter, so the closing
    // quote and the text after it come along as "V7' sh". Without a quoted version the result is
    // the start of the marker itself, "TAVR_V". In the last line neither the 'A' ahead of the
    // marker nor the second version after it is taken.
    const struct {
        const char *text;
        const char *version;
    } lines[] = {
        {"  TAVR_VERSION constant varchar2(6) := 'V01.02';\n", "V01.02"},
        {"-- TAVR_VERSION 'V7' short", "V7' sh"},
        {"TAVR_VERSION V1.0\n", "TAVR_V"},
        {"x := 'A'; TAVR_VERSION := 'V02.10'; 'V09.99'", "V02.10"},
    };
    for (const auto &l : lines)
        EXPECT_EQ(TVersionCheck::markerVersion(QString::fromUtf8(l.text)), QString::fromUtf8(l.version)) << l.text;
    EXPECT_EQ(TVersionCheck::triggerVersion(QStringLiteral("BEGIN /* TAVR_VERSION */ v := 'V03.00'; END;")),
              QStringLiteral("V03.00"));
    // The version must start within 50 characters of the marker.
    EXPECT_EQ(TVersionCheck::triggerVersion(QStringLiteral("TAVR_VERSION") + QString(40, u' ') + QStringLiteral("'V03.00'")),
              QStringLiteral("TAVR_V"));
}

TEST(VersionMarkers, TypeList)
{
    const QString body = QStringLiteral("PROCEDURE,PACKAGE BODY");
    EXPECT_TRUE(TVersionCheck::typeListed(body, QStringLiteral("PACKAGE BODY")));
    EXPECT_TRUE(TVersionCheck::typeListed(body, QStringLiteral("PROCEDURE")));
    // PACKAGE is part of the text "PACKAGE BODY" but not an entry of its own, so a plain substring
    // search would give the wrong answer here.
    EXPECT_FALSE(TVersionCheck::typeListed(body, QStringLiteral("PACKAGE")));
    EXPECT_EQ(TVersionCheck::effectiveTypes(QStringLiteral("ALL")), TVersionCheck::defaultTypes());
    EXPECT_EQ(TVersionCheck::effectiveTypes(QString()), TVersionCheck::defaultTypes());
    EXPECT_EQ(TVersionCheck::effectiveTypes(QStringLiteral("TRIGGER")), QStringLiteral("TRIGGER"));
}

TEST(VersionFile, FieldsEndedByHashAndLimitedTo100Characters)
{
    TestFolder dir;
    const QString longName = QString(120, u'N');
    const QString path = dir.write(QStringLiteral("x.ver"),
                                   ("PROCEDURE#P1#V01.00#2001-02-03:04:05:06#\n\nFUNCTION#" + longName + "#V02.00#T#\r\n")
                                       .toUtf8());
    const QList<TVerFileLine> lines = TVersionCheck::readVersionFile(path);
    // The file has three line ends but two records: the blank line between them is skipped, and
    // the second record ends in CR LF.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].type, QStringLiteral("PROCEDURE"));
    EXPECT_EQ(lines[0].name, QStringLiteral("P1"));
    EXPECT_EQ(lines[0].version, QStringLiteral("V01.00"));
    EXPECT_EQ(lines[0].timestamp, QStringLiteral("2001-02-03:04:05:06"));
    EXPECT_EQ(lines[1].name, QString(100, u'N'));
    // A missing file is an exception, not an empty list. An empty list would be compared as a file
    // that names no objects.
    EXPECT_THROW(TVersionCheck::readVersionFile(dir.file(QStringLiteral("missing.ver"))), win::FileError);
}

TEST_F(CheckVersionTest, ObjectsWithTheLastMarkerOfTheirSource)
{
    TVersionCheck work(&session);
    work.readDatabase(QStringLiteral("FAKTUR"), QStringLiteral("ALL"));
    // Keyed by type and name together, since the package and its body share the name VC_PKG and
    // would overwrite each other.
    QHash<QString, QString> versions;
    for (const TVerObject &o : work.objects())
        if (o.name.startsWith(u"VC_")) {
            versions.insert(o.type + u' ' + o.name, o.version);
            EXPECT_EQ(o.flag, QStringLiteral("O"));
            EXPECT_FALSE(o.timestamp.isEmpty());
        }
    EXPECT_EQ(versions.value(QStringLiteral("PROCEDURE VC_PROC")), QStringLiteral("V01.02"));
    EXPECT_EQ(versions.value(QStringLiteral("PACKAGE VC_PKG")), QStringLiteral("V02.00"));
    EXPECT_EQ(versions.value(QStringLiteral("PACKAGE BODY VC_PKG")), QStringLiteral("V02.01"));
    // A unit without a marker gets six blanks, the width of a real version, not an empty string.
    // The version file keeps the same blanks.
    EXPECT_EQ(versions.value(QStringLiteral("FUNCTION VC_FUNC")), QStringLiteral("      "));
    EXPECT_EQ(versions.value(QStringLiteral("TRIGGER VC_TRG")), QStringLiteral("V03.00"));
    // Five units were recorded, so this also shows that the table VC_TAB is not listed as an
    // object.
    EXPECT_EQ(versions.size(), 5);

    // A second read on the same object must replace the first list; a procedure or function left
    // from the read above would fail the loop.
    work.readDatabase(QStringLiteral("FAKTUR"), QStringLiteral("PACKAGE BODY,TRIGGER"));
    for (const TVerObject &o : work.objects())
        EXPECT_TRUE(o.type == u"PACKAGE BODY" || o.type == u"TRIGGER") << o.type.toStdString();
}

TEST_F(CheckVersionTest, MarkerOfAProcedureCreatedThroughTheSession)
{
    TOracleSession tavn;
    oratest::logOn(tavn);
    TOracleQuery ddl(&tavn);
    // Here the source passes through the session as DDL, not through recordUnit. The procedure is
    // looked up under TAVN, so it does not disturb the count of FAKTUR's units, and "or replace"
    // lets the test run again on the same database.
    ddl.setSql(QStringLiteral("create or replace procedure vc_made is\n  TAVR_VERSION constant varchar2(6) := "
                              "'V04.00';\nbegin\n  null;\nend;"));
    ddl.execute();
    TVersionCheck work(&tavn);
    work.readDatabase(QStringLiteral("TAVN"), QStringLiteral("PROCEDURE"));
    EXPECT_EQ(objectNamed(work, QStringLiteral("VC_MADE")).version, QStringLiteral("V04.00"));
}

TEST_F(CheckVersionTest, MatchingFileSetsVersionOKAndClosesTheWindow)
{
    const QPointer<TfmCheckVersion> w = runBatch(fixture("match.VER"));
    EXPECT_TRUE(host.versionOK);
    EXPECT_TRUE(w.isNull());
    // An unreadable file closes the window as well, so the closing proves a match only together
    // with versionOK and an empty error list.
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(CheckVersionTest, WrongVersionAndMissingObjectsAreReported)
{
    const QPointer<TfmCheckVersion> w = runBatch(fixture("wrong.VER"), false);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    // With tiEnd stopped, nothing is waiting to close the window, and the differences stay on
    // screen.
    EXPECT_FALSE(w->tiEnd->isActive());
    EXPECT_FALSE(host.versionOK);
    EXPECT_FALSE(w->vseOK);
    EXPECT_FALSE(w->sgResult->isHidden());
    // The third column is what the file asks for, the fourth what the database holds. VC_PROC
    // differs in version, VC_MISSING is named only by the file, and VC_PKG is found only in the
    // database, so the missing side reads "not EXIST".
    const QList<QStringList> expected = {
        {"PROCEDURE", "VC_PROC", "V01.01", "V01.02"},
        {"FUNCTION", "VC_MISSING", "V01.00", "not EXIST"},
        {"PACKAGE", "VC_PKG", "not EXIST", "V02.00"},
    };
    EXPECT_EQ(gridRows(w->sgResult), expected);
    // This window was left open on purpose and works with the fixture's host, so it must go before
    // the fixture does.
    delete w.data();
}

TEST_F(CheckVersionTest, SlovenianTextForAnObjectTheFileDoesNotName)
{
    host.settings.currLanguage = QStringLiteral("SLO");
    TVersionCheck work(&session);
    work.readDatabase(QStringLiteral("FAKTUR"), QStringLiteral("PACKAGE"));
    // With no file lines at all, each object of the listed type counts as missing from the file;
    // for PACKAGE that is VC_PKG alone.
    const QList<TVerRow> rows = work.compare({}, QStringLiteral("PACKAGE"), false, QStringLiteral("ne OBSTAJA"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].expected, QStringLiteral("ne OBSTAJA"));

    // The language is set before the window is built, because the texts are checked without ever
    // showing it.
    TfmCheckVersion w(&host);
    // The window lives on the stack, so it must not delete itself when closed.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.nizNeObstaja, QStringLiteral("ne OBSTAJA"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("PREVERJANJE VERZIJ PL/SQL OBJEKTOV"));
    EXPECT_EQ(w.sgResult->horizontalHeaderItem(3)->text(), QStringLiteral("Verzija"));
}

TEST_F(CheckVersionTest, TimestampsCompareOnlyWhenAsked)
{
    TVersionCheck work(&session);
    work.readDatabase(QStringLiteral("FAKTUR"), QStringLiteral("PROCEDURE"));
    const QString dbStamp = objectNamed(work, QStringLiteral("VC_PROC")).timestamp;
    ASSERT_FALSE(dbStamp.isEmpty());
    const QString later = QStringLiteral("2999-01-01:00:00:00");
    // The version equals the one in the database in both lists, so only the timestamp can produce
    // a row. The years 2999 and 1999 lie on either side of any real creation time.
    const QList<TVerFileLine> newer = {{"PROCEDURE", "VC_PROC", "V01.02", later}};
    const QList<TVerFileLine> older = {{"PROCEDURE", "VC_PROC", "V01.02", "1999-01-01:00:00:00"}};
    // The lists name one procedure only; others in the schema would be reported as missing from
    // the file, so the rows are narrowed to VC_PROC.
    const auto rowsFor = [&](const QList<TVerFileLine> &lines, bool stamps) {
        QList<TVerRow> rows;
        for (const TVerRow &r : work.compare(lines, QStringLiteral("PROCEDURE"), stamps, QStringLiteral("not EXIST")))
            if (r.name == u"VC_PROC")
                rows << r;
        return rows;
    };
    EXPECT_TRUE(rowsFor(newer, false).isEmpty());
    // A database object newer than the file is accepted. Only a file stamp later than the
    // database's is a difference, and its row then carries the two timestamps in place of
    // versions.
    EXPECT_TRUE(rowsFor(older, true).isEmpty());
    const QList<TVerRow> rows = rowsFor(newer, true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].expected, later);
    EXPECT_EQ(rows[0].actual, dbStamp);
}

TEST_F(CheckVersionTest, WrittenVersionFileReadsBackAndMatches)
{
    TestFolder dir;
    const QString file = dir.file(QStringLiteral("UPG/NEW.VER"));
    TfmCheckVersion w(&host);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.edOwner->setText(QStringLiteral("FAKTUR"));
    w.edFile->setText(file);
    // Answers must be queued before the click, since the handler asks while it runs. The refusal
    // here has to leave the disk untouched.
    ScriptMessageDialogAnswers({mrNo});
    w.btCrVerFileClick();
    EXPECT_FALSE(QFile::exists(file));

    // Two dialogs follow each other: the question is answered with yes, and the notice that the
    // file is ready with OK.
    ScriptMessageDialogAnswers({mrYes, mrOk});
    w.btCrVerFileClick();
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("File is Prepared")));
    const QList<TVerFileLine> lines = TVersionCheck::readVersionFile(file);
    // The window keeps the objects it wrote, so the file can be checked against them entry by
    // entry, in the same order.
    ASSERT_EQ(lines.size(), w.work.objects().size());
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].type, w.work.objects()[i].type);
        EXPECT_EQ(lines[i].name, w.work.objects()[i].name);
        EXPECT_EQ(lines[i].version, w.work.objects()[i].version);
        EXPECT_EQ(lines[i].timestamp, w.work.objects()[i].timestamp);
    }
    EXPECT_TRUE(readBytes(file).contains("FUNCTION#VC_FUNC#      #"));

    // With timestamps included, each stamp in the file equals its object's own. Equal is not
    // later, so the comparison yields no rows.
    w.cbTimestamp->setChecked(true);
    w.btStartClick();
    EXPECT_EQ(w.sgResult->rowCount(), 0);
    EXPECT_TRUE(TakeUnattendedMessages().contains(QStringLiteral("Object Versions are Equal")));
}

TEST_F(CheckVersionTest, UnreadableFileInABatchRunEndsWithoutVersionOK)
{
    TestFolder dir;
    const QPointer<TfmCheckVersion> w = runBatch(dir.file(QStringLiteral("NONE.VER")));
    EXPECT_TRUE(w.isNull());
    // The window closes after a failure too, so whoever started the batch must look at versionOK
    // and not at the closing. The error reaches the host, once, with the file's name in it.
    EXPECT_FALSE(host.versionOK);
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains(QStringLiteral("NONE.VER"))) << host.errors[0].toStdString();
    // The error is shown with the cursor of the work already restored.
    EXPECT_EQ(host.errorsUnderOverrideCursor, 0);
    EXPECT_FALSE(toolwindowtest::overrideShape().has_value());
}

TEST_F(CheckVersionTest, ShowVersionListsObjectsWithTheTypeOnceAndLeavingEditsUpdatesDefaults)
{
    TfmCheckVersion w(&host);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.edOwner->setText(QStringLiteral("FAKTUR"));
    w.edType->setText(QStringLiteral("PACKAGE,PACKAGE BODY"));
    // Setting the text from code does not emit editingFinished, so leaving the field is imitated
    // here.
    emit w.edType->editingFinished();
    EXPECT_EQ(host.settings.currVerType, QStringLiteral("PACKAGE,PACKAGE BODY"));
    w.brShowVersionClick();
    const QList<QStringList> rows = gridRows(w.sgResult);
    // Show Version compares with no file, so the third column stays empty. The type stands only in
    // the first row of its group, which makes VC_PKG the first object of both types.
    const QStringList pkg = {"PACKAGE", "VC_PKG", "", "V02.00"};
    const QStringList body = {"PACKAGE BODY", "VC_PKG", "", "V02.01"};
    EXPECT_TRUE(rows.contains(pkg));
    EXPECT_TRUE(rows.contains(body));
    int typeShown = 0;
    for (const QStringList &r : rows)
        typeShown += r[0].isEmpty() ? 0 : 1;
    EXPECT_EQ(typeShown, 2);
}

// "Compare" and "Show Version" show the wait cursor while they read the database, and leave the
// focus on their own button, so the Enter that follows does not close the window through Exit.
// The owner is typed in capitals.
TEST_F(CheckVersionTest, ActionsShowTheWaitCursorAndKeepTheFocusOnTheirButton)
{
    QPointer<TfmCheckVersion> w = new TfmCheckVersion(&host);
    // A file with differences is needed: a matching one would leave the grid empty after Compare
    // and fail the row count below.
    w->pFile = fixture("wrong.VER");
    toolwindowtest::showActive(w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->firstTime; }, kConditionWaitMs));
    w->edOwner->clear();
    // Real key events are sent so that the field's own handling of typed input turns the letters
    // into capitals.
    QTest::keyClicks(w->edOwner, QStringLiteral("faktur"));
    EXPECT_EQ(w->edOwner->text(), QStringLiteral("FAKTUR"));
    for (QPushButton *button : {w->btStart, w->brShowVersion}) {
        const toolwindowtest::ClickOutcome out = toolwindowtest::clickThenEnter(w, button);
        EXPECT_EQ(out.cursorDuring, Qt::WaitCursor) << button->objectName().toStdString();
        EXPECT_FALSE(out.cursorAfter.has_value());
        EXPECT_EQ(out.focusAfter, button) << (out.focusAfter ? out.focusAfter->objectName().toStdString() : "none");
        EXPECT_TRUE(out.openAfterEnter);
        // If Enter had closed the window it could be deleted by now, so the pointer is checked
        // before the grid is read and before the second button is tried.
        ASSERT_FALSE(w.isNull());
        EXPECT_GT(w->sgResult->rowCount(), 0);
    }
    w->grab().save(QDir::home().filePath(QStringLiteral("fmCheckVersion.png")));
    delete w.data();
}

TEST(MainFormWindows, MenuOpensBothWindowsWithTheMainFormsDefaults)
{
    TestFolder dir;
    // Points the settings at a file in the temporary folder for the length of the test; the path
    // is reset at the end, as it would otherwise carry over into later tests.
    monitorini::setWorkbenchPath(dir.file(QStringLiteral("MONITOR.INI")));
    registerVersionAndGrantWindows();
    {
        // The inner scope destroys the main form, and with it the windows it owns, before their
        // classes are unregistered and the settings path is reset.
        TfmMain m;
        m.currVerOwner = QStringLiteral("tavn");
        m.currVerFile = QStringLiteral("C:\\UPG\\V1.VER");
        m.currOwner = QStringLiteral("faktur");
        // Triggering a disabled action does nothing, so the menus are enabled by hand, as no logon
        // takes place here.
        m.enableConnectedMenus(true);
        m.menuAction(QStringLiteral("mmVersionCheck"))->trigger();
        const auto *check = m.findChild<TfmCheckVersion *>();
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isVisible());
        EXPECT_FALSE(check->isModal());
        // The default owner was given in small letters; the window receives it in capitals.
        EXPECT_EQ(check->pUser, QStringLiteral("TAVN"));
        EXPECT_EQ(check->edFile->text(), QStringLiteral("C:\\UPG\\V1.VER"));
        EXPECT_FALSE(check->pAuto);

        m.menuAction(QStringLiteral("mmGrantRevoke"))->trigger();
        const auto *grant = m.findChild<TfmGrantAll *>();
        ASSERT_NE(grant, nullptr);
        EXPECT_EQ(grant->edOwner->text(), QStringLiteral("FAKTUR"));
        EXPECT_FALSE(grant->pAuto);

        EXPECT_FALSE(m.VersionOK);
        // The result of a check travels through the host to the main form's own flag, which was
        // still false just before.
        mainToolHost(&m)->setVersionOK();
        EXPECT_TRUE(m.VersionOK);
        EXPECT_EQ(mainToolHost(&m)->mainSession(), m.osOracle);
    }
    windowregistry::unregisterWindow(QStringLiteral("TfmCheckVersion"));
    windowregistry::unregisterWindow(QStringLiteral("TfmGrantAll"));
    monitorini::setWorkbenchPath(QString());
}

} // namespace
