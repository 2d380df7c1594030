// The themed data grid over a table of the stand-in server, offscreen: the wheel rules, the
// title mouse states, the indicator marks and the grid made where a plain one was asked for.
#include "shell/CThemedDBGrid.h"
#include "support/OraTestSession.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.g_rows (id numeric(10) primary key, name varchar(20) not null, amount numeric(8,2));
        insert into tavn.g_rows select g, 'row ' || g, g * 1.5 from generate_series(1, 500) g;
        alter table tavn.g_rows owner to "TAVN";
    )SQL");
}

class ThemedGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::logOn(session);
        ds.setSession(&session);
        ds.setSql(QStringLiteral("select rowid, g.* from g_rows g order by id"));
        source.setDataSet(&ds);
        grid.setDataSource(&source);
        grid.resize(400, 10 * grid.verticalHeader()->defaultSectionSize() + grid.horizontalHeader()->height() + 6);
        grid.show();
        ds.open();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ds.close();
        session.rollback();
    }

    void wheel(int notches, Qt::KeyboardModifiers mods)
    {
        const QPointF at(50, 50);
        QWheelEvent e(at, grid.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &e);
    }

    QPoint titleCentre(int logical)
    {
        QHeaderView *h = grid.horizontalHeader();
        return QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
    }

    TOracleSession session;
    TOracleDataSet ds;
    TDataSource source;
    TThemedDBGrid grid;
};

TEST_F(ThemedGridTest, TheWheelMovesTheCurrentRecord)
{
    const int page = grid.visibleRowCount() - 1;
    ASSERT_GE(page, 5);
    struct Case {
        int notches; // negative: down
        Qt::KeyboardModifiers mods;
        int moved;
    } cases[] = {
        {-1, Qt::NoModifier, 2},
        {-1, Qt::ShiftModifier, 1},
        {-1, Qt::ControlModifier, page},
        {-1, Qt::ControlModifier | Qt::ShiftModifier, page},
        {-3, Qt::NoModifier, 6},
        {1, Qt::NoModifier, -2},
        {1, Qt::ShiftModifier, -1},
        {1, Qt::ControlModifier, -page},
        {1, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {1, Qt::ControlModifier | Qt::AltModifier, -2},
    };
    for (const Case &c : cases) {
        ds.moveBy(100 - ds.currentRow());
        ASSERT_EQ(ds.currentRow(), 100);
        wheel(c.notches, c.mods);
        EXPECT_EQ(ds.currentRow() - 100, c.moved) << c.notches << " " << int(c.mods);
        EXPECT_EQ(grid.currentIndex().row(), ds.currentRow());
    }
    // At the ends the record stays at the first or last row.
    ds.first();
    wheel(1, Qt::NoModifier);
    EXPECT_EQ(ds.currentRow(), 0);
}

TEST_F(ThemedGridTest, AWheelTurnCancelsAPendingEditOrInsert)
{
    ds.moveBy(3);
    ds.edit();
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("never written"));
    wheel(-1, Qt::NoModifier);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.currentRow(), 5);
    EXPECT_EQ(ds.text(3, ds.fieldIndex(QStringLiteral("NAME"))), QStringLiteral("row 4"));
    EXPECT_FALSE(session.inTransaction());

    ds.insert();
    const int rows = ds.recordCount();
    wheel(1, Qt::ShiftModifier);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.recordCount(), rows - 1);
    EXPECT_EQ(ds.currentRow(), 4);
}

TEST_F(ThemedGridTest, TitlesTrackTheMouseAndShowThePress)
{
    QWidget *titles = grid.horizontalHeader()->viewport();
    const int nameCol = ds.fieldIndex(QStringLiteral("NAME"));
    // Columns of titles count from the indicator column.
    QTest::mouseMove(titles, titleCentre(nameCol));
    EXPECT_EQ(grid.paintInfo().MouseInCol, nameCol + 1);
    EXPECT_EQ(grid.cell(), QPoint(nameCol + 1, 0));
    QTest::mousePress(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(nameCol));
    EXPECT_TRUE(grid.paintInfo().ColPressed);
    EXPECT_EQ(grid.paintInfo().ColPressedIdx, nameCol + 1);
    EXPECT_EQ(grid.paintInfo().MouseInCol, -1);
    QTest::mouseRelease(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(nameCol));
    EXPECT_FALSE(grid.paintInfo().ColPressed);
    EXPECT_EQ(grid.paintInfo().ColPressedIdx, -1);
    EXPECT_EQ(grid.cell(), QPoint(-1, -1));
    QEvent leave(QEvent::Leave);
    QTest::mouseMove(titles, titleCentre(0));
    QApplication::sendEvent(titles, &leave);
    EXPECT_EQ(grid.paintInfo().MouseInCol, -1);

    // The hot and pressed titles are drawn differently from a normal one.
    auto titleImage = [&](int logical) {
        QImage img = grid.horizontalHeader()->grab().toImage();
        QHeaderView *h = grid.horizontalHeader();
        return img.copy(h->sectionViewportPosition(logical) + 3, 1, 8, h->height() - 2);
    };
    const QImage normal = titleImage(nameCol);
    QTest::mouseMove(titles, titleCentre(nameCol));
    QTest::mousePress(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(nameCol));
    const QImage pressed = titleImage(nameCol);
    QTest::mouseRelease(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(nameCol));
    EXPECT_NE(normal, pressed);

    // Without title clicks nothing is pressed.
    grid.setAllowTitleClick(false);
    QTest::mousePress(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(nameCol));
    EXPECT_FALSE(grid.paintInfo().ColPressed);
    QTest::mouseRelease(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(nameCol));
}

TEST_F(ThemedGridTest, TheIndicatorShowsTheStateOfTheCurrentRow)
{
    auto indicator = [&](int row) {
        QImage img = grid.verticalHeader()->grab().toImage();
        return img.copy(0, grid.verticalHeader()->sectionViewportPosition(row), img.width(),
                        grid.verticalHeader()->sectionSize(row));
    };
    ds.moveBy(1);
    const QImage arrow = indicator(1), plain = indicator(2);
    EXPECT_NE(arrow, plain);
    ds.edit();
    const QImage editing = indicator(1);
    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        QTest::mouseMove(grid.horizontalHeader()->viewport(), titleCentre(ds.fieldIndex(QStringLiteral("NAME"))));
        grid.grab().save(dir + QStringLiteral("/themedgrid.png"));
    }
    ds.cancel();
    ds.insert();
    const QImage inserting = indicator(1);
    ds.cancel();
    EXPECT_NE(editing, arrow);
    EXPECT_NE(inserting, arrow);
    EXPECT_NE(inserting, editing);
    EXPECT_EQ(indicator(1), arrow);

    // Multi-select marks the selected rows other than the current one.
    grid.setOptions(grid.options() | TDBGrid::dgMultiSelect);
    grid.selectionModel()->select(ds.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.selectedRows(), QList<int>{3});
    EXPECT_NE(indicator(3), plain);
    EXPECT_EQ(indicator(4), plain);

    // Without visual styles the plain grid draws the indicator.
    grid.setStylesEnabled(false);
    EXPECT_NE(indicator(1), arrow);
    EXPECT_NE(indicator(1), indicator(2));
}

TEST_F(ThemedGridTest, WidthsAndMovedColumnsAreKept)
{
    QHeaderView *h = grid.horizontalHeader();
    const int nameCol = ds.fieldIndex(QStringLiteral("NAME"));
    h->resizeSection(nameCol, 123);
    h->moveSection(h->visualIndex(nameCol), 0);
    EXPECT_FALSE(grid.paintInfo().ColMoving);
    EXPECT_EQ(grid.fieldWidth(QStringLiteral("NAME")), 123);
    ds.close();
    ds.open();
    EXPECT_EQ(grid.columnWidth(nameCol), 123);
}

TEST(ThemedGridRedirect, AGridAskedForAsPlainStartsWithoutTitleClicksAndImages)
{
    std::unique_ptr<TDBGrid> plain(createDBGrid());
    auto *themed = dynamic_cast<TThemedDBGrid *>(plain.get());
    ASSERT_NE(themed, nullptr);
    EXPECT_FALSE(themed->allowTitleClick());
    EXPECT_FALSE(themed->hasIndicatorImages());
    EXPECT_EQ(themed->paintInfo().MouseInCol, 0);
    EXPECT_EQ(themed->paintInfo().ColPressedIdx, 0);
    EXPECT_FALSE(themed->paintInfo().ColPressed);

    TThemedDBGrid own;
    EXPECT_TRUE(own.allowTitleClick());
    EXPECT_TRUE(own.hasIndicatorImages());
    EXPECT_EQ(own.paintInfo().MouseInCol, -1);
    EXPECT_EQ(own.paintInfo().ColPressedIdx, -1);
    EXPECT_EQ(own.cell(), QPoint(-1, -1));
}

} // namespace
