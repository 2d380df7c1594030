// The structure validation on the stand-in: clean tables, a table with damaged rows, the
// filter, the cancel of "analyze all", INVALID_ROWS created when missing, and the batch word
// CHECK_TABLES.
#include "AdminTestSupport.h"
#include "admin/valiStru.h"
#include "platform/ora/OracleDataSet.h"
#include "shell/BatchProgram.h"
#include "shell/CThemedDBGrid.h"
#include "shell/ToolWindowTestSupport.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>

namespace {

class ValiStru : public admintest::ServerWindowTest {
protected:
    void TearDown() override
    {
        oratest::admin(QStringLiteral("delete from oracompat.damaged_rows"));
        admintest::ServerWindowTest::TearDown();
    }
    static void damage(const char *table, const char *condition)
    {
        oratest::admin(QStringLiteral("select oracompat.damage_rows('TAVN', '%1', '%2')")
                           .arg(QLatin1String(table), QLatin1String(condition)));
    }
    static QStringList listed(TfmValiStru &w)
    {
        QStringList names;
        for (int r = 0; r < w.quTables->recordCount(); ++r)
            names << w.quTables->text(r, 0);
        return names;
    }
};

TEST_F(ValiStru, CleanTablesCloseAnUnattendedRun)
{
    QPointer<TfmValiStru> window = new TfmValiStru(&host);
    window->edUser->setText(QStringLiteral("TAVN"));
    window->edTabFilter->setText(QStringLiteral("PR107"));
    window->btRefreshClick();
    EXPECT_EQ(listed(*window), QStringList{QStringLiteral("PR107PAR")});
    window->show();
    window->pAuto = true;
    window->btAnalAllClick();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->findings().isEmpty());
    EXPECT_FALSE(window->isVisible());
    delete window.data();
}

TEST_F(ValiStru, TheGridShowsEveryTableNameWhole)
{
    // More tables than the grid measures at first, the longest name Oracle allows among the last.
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("tavn.vs_%1").arg(i, 2, 10, QLatin1Char('0'));
    names << QStringLiteral("tavn.vs_zelo_dolgo_ime_tabele_wwwww");
    for (const QString &name : std::as_const(names))
        oratest::admin(QStringLiteral("create table %1 (id integer)").arg(name));
    const auto dropAll = qScopeGuard([&] { oratest::admin(QStringLiteral("drop table ") + names.join(u',')); });
    TfmValiStru window(&host);
    window.show();
    window.edUser->setText(QStringLiteral("TAVN"));
    window.edTabFilter->setText(QStringLiteral("VS_"));
    window.btRefreshClick();
    window.quTables->last();
    ASSERT_EQ(window.quTables->recordCount(), 61);
    QApplication::processEvents();
    const int column = window.quTables->fieldIndex(QStringLiteral("TABLE_NAME"));
    const QFontMetrics metrics(window.dbgTables->font());
    for (int r = 0; r < window.quTables->recordCount(); ++r) {
        const QString name = window.quTables->text(r, column);
        EXPECT_LT(metrics.horizontalAdvance(name), window.dbgTables->columnWidth(column)) << name.toStdString();
    }
    EXPECT_LE(window.dbgTables->columnWidth(column), window.dbgTables->viewport()->width());
    toolwindowtest::snapshot(&window, "fmValiStru");
}

TEST_F(ValiStru, DamagedTableIsAFindingAndTheCancelStopsBeforeTheNextTable)
{
    damage("ISEC_USERS", "user__id = 2");
    oratest::admin(QStringLiteral("insert into tavn.job_start_log (log_id, job_name) values (1, 'X')"));
    damage("JOB_START_LOG", "true");
    auto *window = new TfmValiStru(&host);
    window->edUser->setText(QStringLiteral("TAVN"));
    window->edTabFilter->setText(QStringLiteral("ISEC"));
    window->btRefreshClick();
    window->btAnalAllClick();
    EXPECT_EQ(window->findings(),
              QStringList{QStringLiteral("ISEC_USERS: ORA-01498: block check failure - see trace file")});
    EXPECT_TRUE(window->meNapake->toPlainText().contains(QStringLiteral("ISEC_USERS: ORA-01498")));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();

    // Two damaged tables; the cancel pressed while the first is analysed.
    window->edTabFilter->clear();
    window->btRefreshClick();
    QTimer::singleShot(0, window->btCancel, &QPushButton::click);
    window->btAnalAllClick();
    EXPECT_TRUE(window->pKonec);
    EXPECT_LE(window->findings().size(), 1);
    window->pKonec = false;
    window->btAnalAllClick();
    EXPECT_EQ(window->findings().size(), 2);

    // Without an owner there is no list.
    window->edUser->clear();
    TakeUnattendedMessages();
    window->btRefreshClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("Owner is empty!")});
    window->close();
}

TEST_F(ValiStru, InvalidRowsIsCreatedWhenMissingAndEmptiedOnOpening)
{
    oratest::admin(QStringLiteral("drop table if exists tavn.invalid_rows"));
    delete new TfmValiStru(&host);
    EXPECT_EQ(oratest::admin(QStringLiteral("select to_regclass('tavn.invalid_rows') is not null")), "t");
    oratest::admin(QStringLiteral("insert into tavn.invalid_rows (owner_name, table_name) values ('TAVN', 'STARO')"));
    auto *window = new TfmValiStru(&host);
    EXPECT_EQ(oratest::admin(QStringLiteral("select count(*) from tavn.invalid_rows")), "0");
    // Rows Oracle records are findings, shown in the grid.
    oratest::admin(QStringLiteral("insert into tavn.invalid_rows (owner_name, table_name) values ('TAVN', 'PR107PAR')"));
    window->edUser->setText(QStringLiteral("TAVN"));
    window->edTabFilter->setText(QStringLiteral("PR107"));
    window->btRefreshClick();
    window->btAnalAllClick();
    EXPECT_EQ(window->findings(), QStringList{QStringLiteral("INVALID_ROWS: 1")});
    EXPECT_TRUE(window->paGumbi->isHidden());
    window->close();
}

TEST(CheckTablesBatch, CommandFileFailsNamingTheDamagedTable)
{
    batchprogram::Program program;
    ASSERT_TRUE(program.copied());
    program.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\n");
    TestFolder work;
    const struct {
        const char *line;
        bool damaged;
        int status;
    } cases[] = {{"CHECK_TABLES TAVN ISEC NULL", false, 0}, {"CHECK_TABLES TAVN ISEC CASCADE", true, 1}};
    for (const auto &c : cases) {
        if (c.damaged)
            oratest::admin(QStringLiteral("select oracompat.damage_rows('TAVN', 'ISEC_USERS', 'true')"));
        const QString command = work.write(QStringLiteral("cmd.txt"), (QStringLiteral("CONNECT TAVN TAVN ") +
                                                                     standin::demoAlias() + QStringLiteral("\r\n") +
                                                                     QLatin1String(c.line) + QStringLiteral("\r\n"))
                                                                        .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const batchprogram::RunResult r = program.run(work.path(), {u'@' + command}, env, 120000);
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.out.toStdString() << r.err.toStdString();
        if (c.damaged) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("ISEC_USERS: ORA-01498"))) << r.err.toStdString();
        }
    }
    oratest::admin(QStringLiteral("delete from oracompat.damaged_rows"));
}

} // namespace
