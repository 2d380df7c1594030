// Data-aware controls on the stand-in server, offscreen: the grid reads only what it shows,
// edits rows in place, the navigator's buttons follow the dataset, edits and combos write fields.
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/ora/OracleQuery.h"
#include "support/OraTestSession.h"

#include <QApplication>
#include <QBuffer>
#include <QScrollBar>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.w_rows (id numeric(10) primary key, name varchar(20) not null, kind varchar(3),
                                  pic bytea);
        insert into tavn.w_rows select g, 'row ' || g, case when g % 2 = 0 then 'E' else 'O' end
            from generate_series(1, 10000) g;
        create table tavn.w_kinds (code varchar(3) primary key, title varchar(20));
        insert into tavn.w_kinds values ('E', 'even'), ('O', 'odd'), ('X', 'other');
        create table tavn.w_lines (id numeric(10) primary key, row_id numeric(10) not null, note varchar(20));
        insert into tavn.w_lines select g, (g + 2) / 3, 'line ' || g from generate_series(1, 30) g;
        alter table tavn.w_lines owner to "TAVN";
        alter table tavn.w_rows owner to "TAVN";
        alter table tavn.w_kinds owner to "TAVN";
    )SQL");
}

class DbControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::logOn(session);
        ds.setSession(&session);
        ds.setReadBuffer(25);
        ds.setSql(QStringLiteral("select rowid, r.* from w_rows r order by id"));
        source.setDataSet(&ds);
    }
    void TearDown() override
    {
        ds.close();
        session.rollback();
    }

    QString scalar(const QString &sql) { return oratest::firstValue(session, sql); }

    TOracleSession session;
    TOracleDataSet ds;
    TDataSource source;
};

// A window with a grid over the table and a navigator below it.
struct GridWindow {
    QWidget window;
    TDBGrid *grid;
    TDBNavigator *nav;
    explicit GridWindow(TDataSource *source)
    {
        auto *layout = new QVBoxLayout(&window);
        grid = new TDBGrid(&window);
        nav = new TDBNavigator(&window);
        nav->setFixedHeight(25);
        layout->addWidget(grid);
        layout->addWidget(nav);
        grid->setDataSource(source);
        nav->setDataSource(source);
        window.resize(520, 360);
        window.show();
        QApplication::processEvents();
    }
};

TEST_F(DbControlsTest, TheGridReadsOnlyThePagesItShows)
{
    ds.open();
    GridWindow w(&source);
    QApplication::processEvents();
    EXPECT_LE(ds.recordCount(), 50) << "only the first pages are read";
    EXPECT_FALSE(ds.allRowsFetched());
    EXPECT_GE(ds.recordCount(), w.grid->visibleRowCount());
    // Scrolling to the bottom of what was read reads one more page.
    int before = ds.recordCount();
    for (int page = 0; page < 3; ++page) {
        w.grid->verticalScrollBar()->setValue(w.grid->verticalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_EQ(ds.recordCount() - before, ds.readBuffer()) << page;
        before = ds.recordCount();
    }
    EXPECT_LT(ds.recordCount(), 1000);
    // Ctrl+End goes to the last row of the table.
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(ds.currentRow(), ds.recordCount() - 1);

    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        ds.first();
        w.window.grab().save(dir + QStringLiteral("/dbgrid.png"));
    }
}

TEST_F(DbControlsTest, CellsAreEditedInPlaceAndMovingAwayPosts)
{
    ds.open();
    GridWindow w(&source);
    QSignalSpy errors(w.grid, &TDBGrid::errorOccurred);
    const QModelIndex cell = ds.index(2, ds.fieldIndex(QStringLiteral("NAME")));
    w.grid->setCurrentIndex(cell);
    EXPECT_EQ(ds.currentRow(), 2);
    ASSERT_TRUE(ds.setData(cell, QStringLiteral("changed")));
    EXPECT_EQ(ds.state(), dsEdit);
    w.grid->setCurrentIndex(ds.index(3, 1));
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select name from w_rows where id = 3")), QStringLiteral("changed"));

    // A post that fails keeps the row, in edit state, and reports the Oracle message.
    ASSERT_TRUE(ds.setData(ds.index(3, ds.fieldIndex(QStringLiteral("NAME"))), QString()));
    w.grid->setCurrentIndex(ds.index(5, 1));
    QApplication::processEvents();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith(QStringLiteral("ORA-01400"))) << errors.at(0).at(0).toString().toStdString();
    EXPECT_EQ(ds.state(), dsEdit);
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_EQ(w.grid->currentIndex().row(), 3);
    // Escape cancels the edit.
    QTest::keyClick(w.grid, Qt::Key_Escape);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("row 4"));
}

TEST_F(DbControlsTest, DownPastTheLastRowAppendsAndUpLeavesAnUntouchedRow)
{
    ds.setSql(QStringLiteral("select rowid, r.id, r.name from w_rows r where id <= 3 or id > 20000 order by id"));
    ds.open();
    GridWindow w(&source);
    QSignalSpy errors(w.grid, &TDBGrid::errorOccurred);
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(ds.currentRow(), 2);

    QTest::keyClick(w.grid, Qt::Key_Down);
    EXPECT_EQ(ds.state(), dsInsert);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_EQ(w.grid->currentIndex().row(), 3);
    // Down on the untouched new row stays there.
    QTest::keyClick(w.grid, Qt::Key_Down);
    EXPECT_EQ(ds.state(), dsInsert);
    EXPECT_EQ(ds.recordCount(), 4);
    // Up drops it.
    QTest::keyClick(w.grid, Qt::Key_Up);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(w.grid->currentIndex().row(), 2);

    // A new row typed into is posted by Down, which gives the next new row.
    QTest::keyClick(w.grid, Qt::Key_Down);
    ASSERT_EQ(ds.state(), dsInsert);
    ASSERT_TRUE(ds.setData(ds.index(3, ds.fieldIndex(QStringLiteral("ID"))), 20001));
    ASSERT_TRUE(ds.setData(ds.index(3, ds.fieldIndex(QStringLiteral("NAME"))), QStringLiteral("typed")));
    QTest::keyClick(w.grid, Qt::Key_Down);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select name from w_rows where id = 20001")), QStringLiteral("typed"));
    EXPECT_EQ(ds.state(), dsInsert);
    EXPECT_EQ(ds.recordCount(), 5);
    QTest::keyClick(w.grid, Qt::Key_Escape);
    EXPECT_EQ(ds.recordCount(), 4);

    // A new row among the others that nobody typed into goes when the user moves on.
    ds.setCurrentRow(1);
    QTest::keyClick(w.grid, Qt::Key_Insert);
    ASSERT_EQ(ds.state(), dsInsert);
    ASSERT_EQ(ds.recordCount(), 5);
    QTest::keyClick(w.grid, Qt::Key_Up);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.currentRow(), 0);
    ds.insert();
    ds.next();
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldText(QStringLiteral("ID")), QStringLiteral("2"));
    // Going to another row drops it too, and lands on the row chosen.
    ds.insert();
    ASSERT_TRUE(ds.setCurrentRow(3));
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldText(QStringLiteral("ID")), QStringLiteral("3"));

    // A grid that does not edit appends nothing.
    w.grid->setReadOnly(true);
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.grid, Qt::Key_Down);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from w_rows")), QStringLiteral("10001"));
}

TEST_F(DbControlsTest, TheNavigatorButtonsFollowTheDataSet)
{
    GridWindow w(&source);
    auto enabled = [&] {
        QString s;
        for (int b = nbFirst; b <= nbRefresh; ++b)
            s += w.nav->button(TNavigateBtn(b))->isEnabled() ? u'1' : u'0';
        return s;
    };
    //                     first prior next last insert delete edit post cancel refresh
    EXPECT_EQ(enabled(), QStringLiteral("0000000000")) << "closed";
    ds.open();
    EXPECT_EQ(enabled(), QStringLiteral("0011111001")) << "at the first row";
    w.nav->btnClick(nbNext);
    EXPECT_EQ(ds.currentRow(), 1);
    EXPECT_EQ(enabled(), QStringLiteral("1111111001"));
    w.nav->btnClick(nbLast);
    EXPECT_EQ(ds.recordCount(), 10000);
    EXPECT_EQ(enabled(), QStringLiteral("1100111001")) << "at the last row";
    w.nav->btnClick(nbEdit);
    EXPECT_EQ(ds.state(), dsEdit);
    EXPECT_EQ(enabled(), QStringLiteral("1100110110")) << "editing";
    w.nav->btnClick(nbCancel);
    w.nav->btnClick(nbInsert);
    EXPECT_EQ(ds.state(), dsInsert);
    ds.setFieldValue(QStringLiteral("ID"), 10001);
    ds.setFieldValue(QStringLiteral("NAME"), QStringLiteral("new"));
    QSignalSpy clicks(w.nav, &TDBNavigator::clicked);
    w.nav->btnClick(nbPost);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(ds.state(), dsBrowse);
    EXPECT_EQ(scalar(QStringLiteral("select name from w_rows where id = 10001")), QStringLiteral("new"));
    bool asked = false;
    w.nav->setDeleteQuestion([&] {
        asked = true;
        return true;
    });
    w.nav->btnClick(nbDelete);
    EXPECT_TRUE(asked);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from w_rows where id = 10001")), QStringLiteral("0"));

    // Query by example through the navigator.
    w.nav->setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbEnterQBE, nbExecuteQBE});
    EXPECT_TRUE(w.nav->button(nbEnterQBE)->isVisible());
    EXPECT_FALSE(w.nav->button(nbInsert)->isVisible());
    EXPECT_FALSE(w.nav->button(nbExecuteQBE)->isEnabled());
    w.nav->btnClick(nbEnterQBE);
    EXPECT_TRUE(w.nav->button(nbExecuteQBE)->isEnabled());
    EXPECT_FALSE(w.nav->button(nbNext)->isEnabled());
    ds.setData(ds.index(0, ds.fieldIndex(QStringLiteral("ID"))), QStringLiteral("<4"));
    w.nav->btnClick(nbExecuteQBE);
    ds.last();
    EXPECT_EQ(ds.recordCount(), 3);

    // A read-only result offers no changes.
    ds.setSql(QStringLiteral("select id, name from w_rows where id < 3"));
    ds.open();
    EXPECT_EQ(enabled(), QStringLiteral("0011000001"));
}

TEST_F(DbControlsTest, EditsMemosAndCombosWriteTheirFields)
{
    ds.setSql(QStringLiteral("select rowid, r.* from w_rows r where id between 1 and 3 order by id"));
    ds.open();
    TOracleDataSet kinds(&session);
    kinds.setSql(QStringLiteral("select code, title from w_kinds order by code"));
    kinds.open();
    TDataSource kindSource(&kinds);

    TDBEdit edit;
    edit.setDataSource(&source);
    edit.setDataField(QStringLiteral("NAME"));
    TDBMemo memo;
    memo.setDataSource(&source);
    memo.setDataField(QStringLiteral("NAME"));
    TDBText label;
    label.setDataSource(&source);
    label.setDataField(QStringLiteral("ID"));
    TDBComboBox combo;
    combo.addItems({QStringLiteral("E"), QStringLiteral("O")});
    combo.setDataSource(&source);
    combo.setDataField(QStringLiteral("KIND"));
    TDBLookupComboBox lookup;
    lookup.setListSource(&kindSource);
    lookup.setKeyField(QStringLiteral("CODE"));
    lookup.setListField(QStringLiteral("TITLE"));
    lookup.setDataSource(&source);
    lookup.setDataField(QStringLiteral("KIND"));

    EXPECT_EQ(edit.text(), QStringLiteral("row 1"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("row 1"));
    EXPECT_EQ(label.text(), QStringLiteral("1"));
    EXPECT_EQ(lookup.count(), 3);
    EXPECT_EQ(lookup.currentText(), QStringLiteral("odd"));
    ds.next();
    EXPECT_EQ(edit.text(), QStringLiteral("row 2"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("E"));
    EXPECT_EQ(lookup.currentText(), QStringLiteral("even"));

    // Typing starts the edit; the other controls show the new value.
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("typed"));
    EXPECT_EQ(ds.state(), dsEdit);
    EXPECT_EQ(ds.fieldText(QStringLiteral("NAME")), QStringLiteral("typed"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("typed"));
    lookup.setCurrentIndex(lookup.findText(QStringLiteral("other")));
    EXPECT_EQ(ds.fieldText(QStringLiteral("KIND")), QStringLiteral("X"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("X"));
    ds.post();
    EXPECT_EQ(scalar(QStringLiteral("select name || kind from w_rows where id = 2")), QStringLiteral("typedX"));

    // Without auto-edit a control cannot start the edit.
    source.setAutoEdit(false);
    EXPECT_TRUE(edit.isReadOnly());
    ds.edit();
    EXPECT_FALSE(edit.isReadOnly());
    ds.cancel();
}

TEST_F(DbControlsTest, TheImageShowsAndLoadsAPicture)
{
    ds.setSql(QStringLiteral("select rowid, r.id, r.pic from w_rows r where id = 1"));
    ds.open();
    TDBImage image;
    image.setDataSource(&source);
    image.setDataField(QStringLiteral("PIC"));
    EXPECT_FALSE(image.hasPicture());
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    ASSERT_TRUE(image.loadPicture(png));
    EXPECT_TRUE(image.hasPicture());
    ds.post();
    ds.refreshRecord();
    EXPECT_EQ(ds.fieldValue(QStringLiteral("PIC")).toByteArray(), png);
    EXPECT_EQ(image.pixmap().size(), QSize(4, 3));
}

TEST_F(DbControlsTest, ADetailGridFollowsTheMasterGrid)
{
    TOracleDataSet lines(&session);
    lines.setSql(QStringLiteral("select rowid, l.* from w_lines l where row_id = :ID order by id"));
    lines.setMaster(&ds);
    lines.setMasterFields(QStringLiteral("ID"));
    lines.setDetailFields(QStringLiteral("ROW_ID"));
    TDataSource lineSource(&lines);
    GridWindow w(&source);
    TDBGrid detail(&w.window);
    detail.setDataSource(&lineSource);
    TDBNavigator detailNav(&w.window);
    detailNav.setDataSource(&lineSource);
    TDBEdit note(&w.window);
    note.setDataSource(&lineSource);
    note.setDataField(QStringLiteral("NOTE"));
    w.window.layout()->addWidget(&detail);
    w.window.layout()->addWidget(&detailNav);
    w.window.layout()->addWidget(&note);
    w.window.resize(520, 560);
    ds.open();
    QApplication::processEvents();
    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < detail.model()->rowCount(); ++r)
            out << detail.model()->index(r, lines.fieldIndex(QStringLiteral("NOTE"))).data().toString();
        return out.join(u',');
    };
    EXPECT_EQ(shown(), QStringLiteral("line 1,line 2,line 3"));
    // Clicking a master row shows its lines.
    const QModelIndex third = ds.index(2, 1);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.grid->visualRect(third).center());
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(shown(), QStringLiteral("line 7,line 8,line 9"));
    lines.next();
    EXPECT_EQ(note.text(), QStringLiteral("line 8"));
    // A master row without lines shows none; a line inserted there belongs to it.
    ds.moveBy(20);
    EXPECT_EQ(shown(), QString());
    detailNav.btnClick(nbInsert);
    lines.setFieldValue(QStringLiteral("ID"), 100);
    QTest::keyClicks(&note, QStringLiteral("new line"));
    detailNav.btnClick(nbPost);
    EXPECT_EQ(scalar(QStringLiteral("select row_id || ':' || note from w_lines where id = 100")), QStringLiteral("23:new line"));

    const QString dir = qEnvironmentVariable("TAVR_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        ds.moveBy(-20);
        lines.edit();
        QApplication::processEvents();
        w.window.grab().save(dir + QStringLiteral("/masterdetail.png"));
        lines.cancel();
    }
}

} // namespace
