// Grants and revokes on all objects of an owner on the stand-in server, checked in the
// privilege views: through DBMS_SQL for the logged-on owner, through the owner's
// DODELIPRAVICE for another, the failure report, and the window's unattended run.
#include "ToolHostStub.h"
#include "ToolWindowTestSupport.h"
#include "platform/ora/OracleQuery.h"
#include "shell/allGrant.h"
#include "support/OraTestSession.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Objects of TAVN named GA_...: two tables, a function, a package of two members, a
// sequence (EXECUTE on it fails), and the semaphore server, which is never touched.
void createObjects()
{
    oratest::adminOnce(R"SQL(
        create table tavn.ga_one (id numeric);
        create table tavn.ga_two (id numeric);
        create function tavn.ga_fun(x numeric) returns numeric language sql as 'select x';
        create procedure tavn."ga_pkg$first"() language plpgsql as 'begin null; end';
        create function tavn."ga_pkg$second"(x text) returns text language sql as 'select x';
        create sequence tavn.ga_seq;
        create procedure tavn."pcksemaphorserver$start"() language plpgsql as 'begin null; end';
        alter table tavn.ga_one owner to "TAVN";
        alter table tavn.ga_two owner to "TAVN";
        alter function tavn.ga_fun(numeric) owner to "TAVN";
        alter procedure tavn."ga_pkg$first"() owner to "TAVN";
        alter function tavn."ga_pkg$second"(text) owner to "TAVN";
        alter sequence tavn.ga_seq owner to "TAVN";
        alter procedure tavn."pcksemaphorserver$start"() owner to "TAVN";
        create table faktur.gb_tab (id numeric);
        alter table faktur.gb_tab owner to "FAKTUR";
    )SQL");
}

class GrantAllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createObjects();
        logOn(QStringLiteral("TAVN"));
    }
    void TearDown() override { session.logOff(); }

    void logOn(const QString &user)
    {
        if (session.isConnected())
            session.logOff();
        oratest::logOn(session, user);
        host.session = &session;
        host.settings.currOwner = user.toLower();
    }

    // The rights on owner's objects named like the pattern: "NAME PRIVILEGE GRANTEE", sorted.
    QStringList privileges(const QString &owner, const QString &pattern)
    {
        TOracleQuery q(&session);
        q.setSql(QStringLiteral("select table_name, privilege, grantee from dba_tab_privs where owner = :o "
                                "and table_name like :p order by table_name, privilege, grantee"));
        q.declareVariable(QStringLiteral("o"), otString);
        q.declareVariable(QStringLiteral("p"), otString);
        q.setVariable(QStringLiteral("o"), owner);
        q.setVariable(QStringLiteral("p"), pattern);
        q.execute();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0) + u' ' + q.field(1) + u' ' + q.field(2);
        return out;
    }

    TGrantChoice choice(const QString &types, bool grant = true)
    {
        TGrantChoice c;
        c.owner = QStringLiteral("TAVN");
        c.filter = QStringLiteral("ga%");
        c.types = types;
        c.grant = grant;
        return c;
    }

    TOracleSession session;
    ToolHostStub host;
};

TEST_F(GrantAllTest, GrantsAndRevokesOnTablesFunctionsAndPackagesWithOneFailure)
{
    TGrantAll work(&session);
    const QString types = QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,SEQUENCE");
    const TGrantResult granted = work.run(choice(types));
    EXPECT_FALSE(granted.ok);
    EXPECT_EQ(granted.failed, QStringList{QStringLiteral("GA_SEQ")});
    const QStringList expected = {
        "GA_FUN EXECUTE ZDR",  "GA_ONE DELETE ZDR", "GA_ONE INSERT ZDR",     "GA_ONE REFERENCES ZDR",
        "GA_ONE SELECT ZDR",   "GA_ONE UPDATE ZDR", "GA_PKG EXECUTE ZDR",    "GA_TWO DELETE ZDR",
        "GA_TWO INSERT ZDR",   "GA_TWO REFERENCES ZDR", "GA_TWO SELECT ZDR", "GA_TWO UPDATE ZDR",
    };
    EXPECT_EQ(privileges(QStringLiteral("TAVN"), QStringLiteral("GA%")), expected);
    // A grant is committed as Oracle's DDL is.
    EXPECT_FALSE(session.inTransaction());

    // The revoke of the package's body finds the right gone with the package's own revoke.
    const TGrantResult revoked = work.run(choice(QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY"), false));
    EXPECT_EQ(revoked.failed, QStringList{QStringLiteral("GA_PKG")});
    EXPECT_TRUE(privileges(QStringLiteral("TAVN"), QStringLiteral("GA%")).isEmpty());
}

TEST_F(GrantAllTest, TypeListAndRightsChooseTheObjects)
{
    TGrantAll work(&session);
    const struct {
        const char *types;
        const char *rights;
        QStringList privileges;
    } cases[] = {
        {"TABLE", "SELECT, INSERT", {"GA_ONE INSERT ZDR", "GA_ONE SELECT ZDR", "GA_TWO INSERT ZDR", "GA_TWO SELECT ZDR"}},
        {"PACKAGE", "ALL", {"GA_PKG EXECUTE ZDR"}},
        {"FUNCTION", "ALL", {"GA_FUN EXECUTE ZDR"}},
    };
    for (const auto &c : cases) {
        TGrantChoice grant = choice(QString::fromUtf8(c.types));
        grant.rights = QString::fromUtf8(c.rights);
        const TGrantResult r = work.run(grant);
        EXPECT_TRUE(r.ok) << c.types << ": " << r.text.toStdString();
        EXPECT_EQ(privileges(QStringLiteral("TAVN"), QStringLiteral("GA%")), c.privileges) << c.types;
        grant.grant = false;
        EXPECT_TRUE(work.run(grant).ok) << c.types;
    }
    // The semaphore server keeps no right, whatever the filter.
    TGrantChoice all = choice(QStringLiteral("PACKAGE"));
    all.filter = QStringLiteral("%");
    work.run(all);
    EXPECT_TRUE(privileges(QStringLiteral("TAVN"), QStringLiteral("PCKSEMAPHORSERVER")).isEmpty());
    all.grant = false;
    work.run(all);
}

TEST_F(GrantAllTest, UnknownGranteeFailsOnEveryObject)
{
    TGrantAll work(&session);
    TGrantChoice grant = choice(QStringLiteral("TABLE,FUNCTION"));
    grant.grantee = QStringLiteral("NOBODY_HERE");
    const TGrantResult r = work.run(grant);
    EXPECT_FALSE(r.ok);
    QStringList failed = r.failed;
    failed.sort();
    EXPECT_EQ(failed, (QStringList{"GA_FUN", "GA_ONE", "GA_TWO"}));
    EXPECT_TRUE(privileges(QStringLiteral("TAVN"), QStringLiteral("GA%")).isEmpty());
}

TEST_F(GrantAllTest, AnotherOwnersObjectsThroughItsProcedure)
{
    logOn(QStringLiteral("TAVR_UTIL"));
    TGrantAll work(&session);
    EXPECT_TRUE(work.throughOwner(QStringLiteral("tavn")));
    TGrantChoice grant = choice(QStringLiteral("PACKAGE,FUNCTION"));
    grant.grantee = QStringLiteral("FAKTUR");
    const TGrantResult r = work.run(grant);
    EXPECT_TRUE(r.ok) << r.text.toStdString();
    EXPECT_EQ(privileges(QStringLiteral("TAVN"), QStringLiteral("GA%")),
              (QStringList{"GA_FUN EXECUTE FAKTUR", "GA_PKG EXECUTE FAKTUR"}));
    // The block's text keeps its place holder for the next run.
    EXPECT_TRUE(work.quPraviceRazlicenUser->sql().contains(QStringLiteral("XXXXX.dodeliPravice")));
    grant.grant = false;
    EXPECT_TRUE(work.run(grant).ok);
    EXPECT_TRUE(privileges(QStringLiteral("TAVN"), QStringLiteral("GA%")).isEmpty());

    // An owner without the procedure.
    logOn(QStringLiteral("TAVN"));
    TGrantAll other(&session);
    TGrantChoice missing = choice(QStringLiteral("TABLE"));
    missing.owner = QStringLiteral("TAVR_UTIL");
    const TGrantResult m = other.run(missing);
    EXPECT_FALSE(m.ok);
    EXPECT_TRUE(m.failed.isEmpty());
    EXPECT_EQ(m.text, QStringLiteral("PROCEDURE TAVR_UTIL.DODELIPRAVICE NE OBSTAJA !"));
}

TEST_F(GrantAllTest, WindowRunsUnattendedReportsFailuresAndCloses)
{
    QPointer<TfmGrantAll> w = new TfmGrantAll(&host);
    QSignalSpy finished(w.data(), &TfmGrantAll::grantsFinished);
    w->edFilter->setText(QStringLiteral("GA_S%"));
    w->edTip->setText(QStringLiteral("SEQUENCE"));
    w->edUporabnik->setText(QStringLiteral("ZDR"));
    w->pAuto = true;
    w->show();
    (void)QTest::qWaitFor([&] { return w.isNull(); }, 10000);
    EXPECT_TRUE(w.isNull());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
}

TEST_F(GrantAllTest, WindowShowsTheFailuresAndChecksNames)
{
    TfmGrantAll w(&host);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.edOwner->text(), QStringLiteral("TAVN"));
    EXPECT_FALSE(w.edOwner->isEnabled());
    w.edFilter->setText(QStringLiteral("GA%"));
    w.edTip->setText(QStringLiteral("TABLE,SEQUENCE"));
    w.btGranteeClick();
    EXPECT_EQ(w.laAction->text(), QStringLiteral("ERRORS"));
    EXPECT_FALSE(w.grantOK);
    EXPECT_EQ(w.meError->toPlainText(), QStringLiteral("GA_SEQ"));
    EXPECT_FALSE(w.meError->isHidden());

    w.edTip->setText(QStringLiteral("TABLE"));
    w.rbRevoke->setChecked(true);
    w.btGranteeClick();
    EXPECT_EQ(w.laAction->text(), QStringLiteral("OK"));
    EXPECT_TRUE(w.grantOK);
    EXPECT_TRUE(w.meError->isHidden());

    // Names that would change the block or the statements are refused before anything runs.
    w.edOwner->setText(QStringLiteral("TAVN.X; drop"));
    w.btGranteeClick();
    EXPECT_FALSE(w.grantOK);
    EXPECT_TRUE(w.meError->toPlainText().contains(QStringLiteral("not a valid name")));
    w.edOwner->setText(QStringLiteral("TAVN"));
    w.edUporabnik->setText(QStringLiteral("ZDR with grant option"));
    w.btGranteeClick();
    EXPECT_FALSE(w.grantOK);
    EXPECT_TRUE(w.meError->toPlainText().contains(QStringLiteral("Grantee")));
}

// "Start" shows the wait cursor while the block runs and leaves the focus on itself, so the
// Enter that follows does not close the window through Exit.
TEST_F(GrantAllTest, StartShowsTheWaitCursorAndKeepsTheFocus)
{
    TfmGrantAll w(&host);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.edFilter->setText(QStringLiteral("GA%"));
    w.edTip->setText(QStringLiteral("TABLE,SEQUENCE"));
    toolwindowtest::showActive(&w);
    const toolwindowtest::ClickOutcome out = toolwindowtest::clickThenEnter(&w, w.btGrantee);
    EXPECT_EQ(out.cursorDuring, Qt::WaitCursor);
    EXPECT_FALSE(out.cursorAfter.has_value());
    EXPECT_EQ(out.focusAfter, w.btGrantee) << (out.focusAfter ? out.focusAfter->objectName().toStdString() : "none");
    EXPECT_TRUE(out.openAfterEnter);
    EXPECT_EQ(w.laAction->text(), QStringLiteral("ERRORS"));
    EXPECT_EQ(w.meError->toPlainText(), QStringLiteral("GA_SEQ"));
    w.grab().save(QDir::home().filePath(QStringLiteral("fmGrantAll.png")));
}

TEST_F(GrantAllTest, LongFailureListKeepsEveryNameAndShowsTheFirst)
{
    oratest::admin("do $$ begin for i in 1 .. 520 loop execute format('create sequence tavn.gl_%s', i); "
          "execute format('alter sequence tavn.gl_%s owner to \"TAVN\"', i); end loop; end $$");
    TfmGrantAll w(&host);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.edFilter->setText(QStringLiteral("GL%"));
    w.edTip->setText(QStringLiteral("SEQUENCE"));
    w.btGranteeClick();
    EXPECT_EQ(w.failedNames.size(), 520);
    const QStringList shown = w.meError->toPlainText().split(u'\n');
    ASSERT_EQ(shown.size(), TfmGrantAll::kShownNames + 1);
    EXPECT_EQ(shown.last(), QStringLiteral("... and 20 more (520 failures in all)"));
}

TEST_F(GrantAllTest, PackageAndProcedureCreatedThroughTheSession)
{
    TOracleQuery ddl(&session);
    for (const char *sql : {"create or replace package gd_pkg is\n  procedure run(p number);\nend;",
                            "create or replace package body gd_pkg is\n  procedure run(p number) is\n  begin\n"
                            "    null;\n  end;\nend;",
                            "create or replace procedure gd_proc is\nbegin\n  null;\nend;",
                            "create table gd_tab (id number)"}) {
        ddl.setSql(QString::fromUtf8(sql));
        ddl.execute();
    }
    TGrantAll work(&session);
    TGrantChoice grant = choice(QStringLiteral("TABLE,PROCEDURE,PACKAGE,PACKAGE BODY"));
    grant.filter = QStringLiteral("GD%");
    grant.rights = QStringLiteral("SELECT");
    const TGrantResult r = work.run(grant);
    EXPECT_TRUE(r.ok) << r.text.toStdString();
    EXPECT_EQ(privileges(QStringLiteral("TAVN"), QStringLiteral("GD%")),
              (QStringList{"GD_PKG EXECUTE ZDR", "GD_PROC EXECUTE ZDR", "GD_TAB SELECT ZDR"}));
    grant.grant = false;
    grant.types = QStringLiteral("TABLE,PROCEDURE,PACKAGE");
    EXPECT_TRUE(work.run(grant).ok);
    EXPECT_TRUE(privileges(QStringLiteral("TAVN"), QStringLiteral("GD%")).isEmpty());
}

} // namespace
