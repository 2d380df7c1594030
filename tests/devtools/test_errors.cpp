// The invalid-object list against the stand-in server: its compile statements, a compile-all
// pass in the list's order, a unit that stays invalid, long names, dropping, and the batch
// word ERRORS run by the program on a command file.
#include "BatchProgram.h"
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/errors.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One row of the compile statement table: the object type as the dictionary spells it and the
// exact text expected for it. Owner and name are the same for the whole table, so only the type
// decides the outcome.
struct StatementCase {
    const char *type;
    const char *expected;
};

// Texts are compared whole, because the statement builders are plain static functions that need
// neither a session nor a window.
TEST(InvalidObjectsWork, CompileStatementCarriesThePackageSuffix)
{
    // Both package rows give ALTER PACKAGE; only the last word tells the specification (COMPILE
    // PACKAGE) from the body (COMPILE BODY). The other types end in a blank after COMPILE, and
    // since the comparison is exact that blank is part of the expected text.
    const StatementCase cases[] = {
        {"PACKAGE", "ALTER PACKAGE \"TAVN\".\"ERT_PCK\" COMPILE PACKAGE"},
        {"PACKAGE BODY", "ALTER PACKAGE \"TAVN\".\"ERT_PCK\" COMPILE BODY"},
        {"FUNCTION", "ALTER FUNCTION \"TAVN\".\"ERT_PCK\" COMPILE "},
        {"VIEW", "ALTER VIEW \"TAVN\".\"ERT_PCK\" COMPILE "},
        {"TRIGGER", "ALTER TRIGGER \"TAVN\".\"ERT_PCK\" COMPILE "},
    };
    for (const StatementCase &c : cases)
        EXPECT_EQ(TInvalidObjects::compileStatement(QStringLiteral("TAVN"), QStringLiteral("ERT_PCK"),
                                                    QString::fromLatin1(c.type)),
                  QString::fromLatin1(c.expected))
            << c.type;
    EXPECT_EQ(TInvalidObjects::dropStatement(QStringLiteral("TAVN"), QStringLiteral("ERT_P"), QStringLiteral("PROCEDURE")),
              QStringLiteral("DROP PROCEDURE \"TAVN\".\"ERT_P\""));
    // A double quote inside the owner would end the quoted identifier early, so the builder throws
    // instead of returning a statement. TAVN" X is such an owner.
    EXPECT_THROW(TInvalidObjects::compileStatement(QStringLiteral("TAVN\" X"), QStringLiteral("P"), QStringLiteral("VIEW")),
                 EOracleError);
    // The same rule asked directly: a name with a quote and an empty name are refused, a plain one
    // is accepted.
    EXPECT_FALSE(TInvalidObjects::validOwner(QStringLiteral("A\"B")));
    EXPECT_FALSE(TInvalidObjects::validOwner(QString()));
    EXPECT_TRUE(TInvalidObjects::validOwner(QStringLiteral("TAVN")));
}

// One row for the batch owner rule: the word given to ERRORS, whether users differ per
// installation, and the owner that must come out.
struct OwnerCase {
    const char *word;
    bool perInstallation;
    const char *owner;
};

// The rule reads only fields of the main form, so a form that never logged on is enough here.
TEST(InvalidObjectsWork, BatchOwnerIsTheWordTheLogonUserOrTheInstallationsUser)
{
    TfmMain main;
    // Three different user names, so the owner returned shows which field it was taken from.
    main.connUser = QStringLiteral("TAVN");
    main.currUserAsTavn = QStringLiteral("IZAS2");
    main.currUserAsFaktur = QStringLiteral("FZAS2");
    // With the flag off, an empty word and AUDIT both end at TAVN, while FAKTUR is kept. With it
    // on, TAVN and AUDIT become IZAS2, FAKTUR becomes FZAS2, and TAVR_UTIL passes through
    // unchanged.
    const OwnerCase cases[] = {
        {"FAKTUR", false, "FAKTUR"}, {"", false, "TAVN"},     {"AUDIT", false, "TAVN"},  {"TAVN", true, "IZAS2"},
        {"FAKTUR", true, "FZAS2"},   {"AUDIT", true, "IZAS2"}, {"TAVR_UTIL", true, "TAVR_UTIL"},
    };
    for (const OwnerCase &c : cases) {
        // One main form serves all the rows, so the flag has to be set again before each call.
        main.currMoreInstall = c.perInstallation;
        EXPECT_EQ(errorsBatchOwner(main, QString::fromLatin1(c.word)), QString::fromLatin1(c.owner))
            << c.word << " " << c.perInstallation;
    }
}

// Fixture that logs a main form on as TAVN and leaves the window closed. Each test first creates
// its own objects and then calls open(). The objects live on in the database after a test, which
// is why the cleanup stands at the start.
class ErrorsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest still runs TearDown after a skip here, so TearDown has to cope with a null
        // main and a null window.
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        // Messages left from before are taken out, so a later check of the message list sees only
        // what this test caused.
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->currOwner = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
        // Needs the session opened just above, and has to come before the count below, which would
        // otherwise include old test units.
        dropTestObjects();
        // The tests compare the whole list and the whole count, so one foreign invalid object
        // would upset them. A failed assertion here keeps the test body from running.
        ASSERT_EQ(invalidCount(), QStringLiteral("0")) << "the demo schema holds no invalid objects";
    }
    void TearDown() override
    {
        // The window was built on the main form, so it goes first. The pointer is already null
        // when the window has deleted itself, and deleting null does nothing.
        delete window.data();
        main.reset();
        ClearMessageDialogScript();
    }

    // The objects earlier tests of this database left behind.
    void dropTestObjects()
    {
        TOracleQuery q(main->osOracle);
        // Names are in upper case because unquoted identifiers are stored that way. GETSEQUENCE is
        // named separately since it lacks the ERT prefix. Package bodies are left out because
        // dropping a package takes its body along.
        q.setSql(QStringLiteral("select object_name, object_type from user_objects where (object_name like 'ERT%' "
                                "or object_name = 'GETSEQUENCE') and object_type <> 'PACKAGE BODY'"));
        q.execute();
        const TInvalidObjects work(main->osOracle);
        for (; !q.eof(); q.next())
            work.drop(QStringLiteral("TAVN"), q.field(0), q.field(1));
    }

    // Runs one statement of the test's preparation. An assertion that fails in this helper leaves
    // only the helper, not the calling test.
    void run(const QString &sql)
    {
        TOracleQuery q(main->osOracle);
        q.setSql(sql);
        try {
            q.execute();
        } catch (const EOracleError &e) {
            // ORA-24344 means that the unit was created but has compilation errors. The tests
            // create such units on purpose, so this code alone is accepted and another error fails
            // the test.
            ASSERT_EQ(e.errorCode(), 24344) << sql.toStdString();
        }
    }
    QString status(const QString &name, const QString &type)
    {
        return oratest::firstValue(*main->osOracle,
                                   QStringLiteral("select status from user_objects where object_name = '%1' "
                                                  "and object_type = '%2'")
                                       .arg(name, type),
                                   QStringLiteral("<none>"));
    }
    // Counts the invalid objects of the logged-on user whatever their names, and returns the
    // number as text, hence the comparisons with "0" or "3".
    QString invalidCount()
    {
        return oratest::firstValue(*main->osOracle,
                                   QStringLiteral("select count(*) from user_objects where status = 'INVALID'"));
    }
    // Called only after the test's objects exist and have their intended status. The window is
    // kept in the fixture, so TearDown deletes it even when a test ends early.
    TfmErrors *open()
    {
        window = new TfmErrors(main.get());
        toolwindowtest::showActive(window);
        return window;
    }
    // The entries as NAME/TYPE in the window's own order, so a single comparison checks names,
    // types and sequence together.
    QStringList listed() const
    {
        QStringList out;
        for (const TErrObject &o : window->objects())
            out << o.fullName + u'/' + o.type;
        return out;
    }

    std::unique_ptr<TfmMain> main;
    // A QPointer turns null when the window is destroyed, so a test can see that closing really
    // deleted it.
    QPointer<TfmErrors> window;
};

TEST_F(ErrorsWindow, InvalidUnitsAreListedInTheirOrderAndCompiledAll)
{
    // The table must exist while the units are created, so that they start out valid and become
    // invalid only through the drop below.
    run(QStringLiteral("create table ert_t (id number(5))"));
    run(QStringLiteral("create or replace function getsequence return number is\n  n number;\nbegin\n"
                       "  select count(*) into n from ert_t;\n  return n;\nend;"));
    run(QStringLiteral("create or replace package ert_pck is\n  function total return number;\nend;"));
    run(QStringLiteral("create or replace package body ert_pck is\n  function total return number is\n    n number;\n"
                       "  begin\n    select count(*) into n from ert_t;\n    return n;\n  end;\nend;"));
    run(QStringLiteral("create or replace procedure ert_a_proc is\n  n number;\nbegin\n"
                       "  select count(*) into n from ert_t;\nend;"));
    // Dropping the table invalidates the units that read it. Creating it again makes them
    // compilable but leaves their status INVALID until someone compiles them. The package
    // specification does not touch the table, so only its body is expected in the list.
    run(QStringLiteral("drop table ert_t"));
    run(QStringLiteral("create table ert_t (id number(5))"));

    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("INVALID OBJECTS"));
    EXPECT_TRUE(window->tbCompile->isEnabled());
    // The order is not alphabetical: by name ERT_A_PROC would come first, yet it is expected last,
    // after the function and the package body.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("GETSEQUENCE/FUNCTION"), QStringLiteral("ERT_PCK/PACKAGE BODY"), QStringLiteral("ERT_A_PROC/PROCEDURE")}));
    window->tbCompileAllClick();
    EXPECT_TRUE(window->objects().isEmpty()) << listed().join(u' ').toStdString();
    EXPECT_EQ(status(QStringLiteral("ERT_PCK"), QStringLiteral("PACKAGE BODY")), QStringLiteral("VALID"));
    EXPECT_EQ(invalidCount(), QStringLiteral("0"));
    // The Cancel box is for a pass that meets a unit it cannot make valid. Here each unit
    // compiled, so the box is hidden and no message was raised.
    EXPECT_FALSE(window->cbPrekini->isVisible());
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());

    // The full list shows them all with their last change; the errors list is empty.
    window->tbSPClick();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("OBJECTS STATE"));
    EXPECT_FALSE(window->tbCompile->isEnabled());
    EXPECT_TRUE(window->gbOrder->isVisible());
    // The function, the package, its body and the procedure make four. It is a lower bound because
    // the schema may hold other units.
    EXPECT_GE(window->objects().size(), 4);
    // The expected form is day.month.year, two blanks, hours:minutes, for example 05.11.2020
    // 09:30.
    EXPECT_TRUE(window->objects().first().lastModification.contains(QRegularExpression(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d$"))))
        << window->objects().first().lastModification.toStdString();
    // The table ERT_T matches this text too, but the count of three below shows that tables are
    // not listed.
    window->edSearch->setText(QStringLiteral("ERT_"));
    window->btRefreshClick();
    EXPECT_EQ(window->objects().size(), 3); // ERT_PCK twice and ERT_A_PROC
    window->tbErrorsClick();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ERRORS"));
    EXPECT_EQ(window->DBGrid2->rowCount(), 0);
}

// The unit that cannot compile has to come before the one that can: Cancel appears after the
// first, and the untouched second one proves that the pass stopped.
TEST_F(ErrorsWindow, AUnitThatStaysInvalidShowsCancelWhichStopsThePass)
{
    // The table named here is never created, so this procedure stays invalid however often it is
    // compiled.
    run(QStringLiteral("create or replace procedure ert_a_bad is\n  n number;\nbegin\n"
                       "  select count(*) into n from ert_nothere;\nend;"));
    run(QStringLiteral("create table ert_t (id number(5))"));
    run(QStringLiteral("create or replace procedure ert_b_ok is\n  n number;\nbegin\n"
                       "  select count(*) into n from ert_t;\nend;"));
    run(QStringLiteral("drop table ert_t"));
    run(QStringLiteral("create table ert_t (id number(5))"));
    open();
    // The rest of the test relies on this order, so a different one ends it here.
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("ERT_A_BAD/PROCEDURE"), QStringLiteral("ERT_B_OK/PROCEDURE")}));

    // Cancel, once shown, is ticked by the user before the next object.
    bool shown = false;
    // Watches the Cancel box and plays the user who ticks it. It has no signals or slots of its
    // own, so a local class without Q_OBJECT will do.
    struct TickOnShow : QObject {
        bool *shown;
        QCheckBox *box;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Only the first Show counts. The flag stays set afterwards, so a box shown again is
            // not ticked a second time.
            if (e->type() == QEvent::Show && !*shown) {
                *shown = true;
                // The tick is put off to the next turn of the event loop, when the Show event has
                // been dealt with. It therefore takes effect only because the pass handles events
                // between objects. With the box as context, the call is dropped if the box is
                // gone.
                QTimer::singleShot(0, box, [b = box] { b->setChecked(true); });
            }
            // False lets the event go on to the box, which is then shown as usual.
            return false;
        }
    } filter;
    filter.shown = &shown;
    filter.box = window->cbPrekini;
    window->cbPrekini->installEventFilter(&filter);
    window->tbCompileAllClick();
    EXPECT_TRUE(shown);
    // After a cancelled pass the failure flag stays set, while the box is hidden and unticked
    // again, so the next pass does not start out cancelled.
    EXPECT_TRUE(window->lNapaka);
    EXPECT_FALSE(window->cbPrekini->isVisible());
    EXPECT_FALSE(window->cbPrekini->isChecked());
    // ERT_B_OK would have compiled, its table being there again. That it is still invalid shows
    // that the pass never reached it.
    EXPECT_EQ(status(QStringLiteral("ERT_B_OK"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    EXPECT_EQ(listed().size(), 2);
    window->cbPrekini->removeEventFilter(&filter);

    // Without Cancel the pass goes on to the next object; errors are listed for the bad one.
    window->tbCompileAllClick();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("ERT_A_BAD/PROCEDURE")});
    EXPECT_EQ(status(QStringLiteral("ERT_B_OK"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    window->tbErrorsClick();
    ASSERT_GE(window->DBGrid2->rowCount(), 1);
    EXPECT_EQ(window->DBGrid2->item(0, 0)->text(), QStringLiteral("ERT_A_BAD"));
    // A missing table makes PL/SQL report both the ORA error and the ignored statement, so either
    // text is accepted.
    EXPECT_TRUE(window->DBMemo1->toPlainText().contains(QStringLiteral("ORA-00942"))
                || window->DBMemo1->toPlainText().contains(QStringLiteral("SQL Statement ignored")));
}

// Two names that differ only after the fortieth character look the same in the grid, so acting on
// the shown name would hit the wrong object or none.
TEST_F(ErrorsWindow, ALongNameIsCompiledAndDroppedByItsFullName)
{
    const QString stem = QStringLiteral("ERT_A_VERY_LONG_PROCEDURE_NAME_OF_FORTY_CH");
    // The stem has to be longer than the 40 characters shown. With the four-character endings the
    // full names have 46, and both are cut to the same text.
    ASSERT_EQ(stem.size(), 42);
    run(QStringLiteral("create table ert_t (id number(5))"));
    for (const char *end : {"_ONE", "_TWO"})
        run(QStringLiteral("create or replace procedure %1%2 is\n  n number;\nbegin\n"
                           "  select count(*) into n from ert_t;\nend;")
                .arg(stem, QString::fromLatin1(end)));
    run(QStringLiteral("drop table ert_t"));
    run(QStringLiteral("create table ert_t (id number(5))"));
    open();
    ASSERT_EQ(window->objects().size(), 2);
    EXPECT_EQ(window->objects()[0].name, stem.left(40));
    EXPECT_EQ(window->DBGrid1->item(0, 0)->text(), stem.left(40));
    // Both rows read alike, so the row number alone chooses the procedure. The two status checks
    // below prove that the second row was _TWO and that _ONE was left alone.
    window->DBGrid1->setCurrentCell(1, 0);
    window->tbCompileClick();
    EXPECT_FALSE(window->lNapaka);
    EXPECT_EQ(status(stem + QStringLiteral("_TWO"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_EQ(status(stem + QStringLiteral("_ONE"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));

    window->tbSPClick();
    window->edSearch->setText(QStringLiteral("_LONG_"));
    window->btRefreshClick();
    ASSERT_EQ(window->objects().size(), 2);
    // The full list need not have the order of the invalid list, so the row is found by the ending
    // of the full name.
    const int two = window->objects()[0].fullName.endsWith(QStringLiteral("_TWO")) ? 0 : 1;
    window->DBGrid1->setCurrentCell(two, 0);
    window->btDropObjectClick();
    EXPECT_EQ(status(stem + QStringLiteral("_TWO"), QStringLiteral("PROCEDURE")), QStringLiteral("<none>"));
    EXPECT_EQ(status(stem + QStringLiteral("_ONE"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    const QStringList told = TakeUnattendedMessages();
    ASSERT_EQ(told.size(), 1);
    // The message carries the name cut to 40 characters, although the drop itself used the full
    // one, and has two blanks before its last word.
    EXPECT_EQ(told[0], QStringLiteral("TAVN.") + stem.left(40) + QStringLiteral(" PROCEDURE  DROPED"));
}

TEST_F(ErrorsWindow, ClosingDuringCompileAllStopsThePassAndThenCloses)
{
    run(QStringLiteral("create table ert_t (id number(5))"));
    for (const char *name : {"ERT_P1", "ERT_P2", "ERT_P3"})
        run(QStringLiteral("create or replace procedure %1 is\n  n number;\nbegin\n"
                           "  select count(*) into n from ert_t;\nend;")
                .arg(QString::fromLatin1(name)));
    run(QStringLiteral("drop table ert_t"));
    run(QStringLiteral("create table ert_t (id number(5))"));
    open();
    ASSERT_EQ(window->objects().size(), 3);
    // Queued before the click, this runs the first time the pass handles events. The close is then
    // refused: the window is still visible, and Compile all is disabled while the pass runs.
    QTimer::singleShot(0, window, [w = window] {
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->tbCompileAll->isEnabled());
    });
    window->tbCompileAllClick();
    // A deferred delete normally waits for the return to an event loop, which the test body does
    // not have, so it is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // All three are still invalid, so the close took effect before the first object was compiled.
    EXPECT_EQ(invalidCount(), QStringLiteral("3"));
}

// The program on a command file with ERRORS, without a display.
class ErrorsBatch : public ErrorsWindow {
protected:
    // Writes a command file that connects, sets the owner and asks for ERRORS, then starts the
    // program with @file as its argument and returns exit status and output. The program opens a
    // session of its own, so the caller has to commit first.
    batchprogram::RunResult runErrors()
    {
        batchprogram::Program program;
        EXPECT_TRUE(program.copied());
        QString text = QStringLiteral("CONNECT TAVN TAVN %1\r\nOWNER TAVN\r\nERRORS TAVN\r\n").arg(standin::demoAlias());
        const QString file = work.write(QStringLiteral("errors.txt"), text.toUtf8());
        return program.run(work.path(), {u'@' + file});
    }
    TestFolder work;
};

TEST_F(ErrorsBatch, EndsZeroAfterACleanPassAndNonZeroWhenOneStaysInvalid)
{
    run(QStringLiteral("create table ert_t (id number(5))"));
    run(QStringLiteral("create or replace procedure ert_ok is\n  n number;\nbegin\n"
                       "  select count(*) into n from ert_t;\nend;"));
    run(QStringLiteral("drop table ert_t"));
    run(QStringLiteral("create table ert_t (id number(5))"));
    // Without the commit, the program's separate session could miss what this one prepared.
    main->osOracle->commit();
    ASSERT_EQ(invalidCount(), QStringLiteral("1"));
    batchprogram::RunResult r = runErrors();
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ERRORS TAVN: done: no invalid objects of TAVN"))) << r.out.toStdString();
    // The count is read through the test's own session, so it confirms that the program's
    // compilation reached the database.
    EXPECT_EQ(invalidCount(), QStringLiteral("0"));

    // The first run left nothing invalid, so this procedure is the one object counted in the
    // failure text. The result goes to the error output with status 1, the clean result to
    // standard output with status 0.
    run(QStringLiteral("create or replace procedure ert_bad is\n  n number;\nbegin\n"
                       "  select count(*) into n from ert_nothere;\nend;"));
    main->osOracle->commit();
    r = runErrors();
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ERRORS TAVN: failed: 1 invalid objects of TAVN left"))) << r.err.toStdString();
}

} // namespace
