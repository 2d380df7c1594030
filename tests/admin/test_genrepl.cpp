// The replace-procedure generator on the stand-in: the columns that hold a table's key (its
// foreign keys and the columns of its name in the listed owners), exclusions and additions
// kept in the replace file, and the script.
#include "AdminTestSupport.h"
#include "admin/genReplProc.h"
#include "platform/win/TextFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

TColumnCandidate column(const char *owner, const char *table, const char *name, const char *type, const char *length)
{
    return {{QLatin1String(owner), QLatin1String(table), QLatin1String(name)}, QLatin1String(type),
            QLatin1String(length)};
}

TEST(GenReplWork, OwnersAreWholeNamesOfTheList)
{
    EXPECT_EQ(TGenReplWork::ownerList(QStringLiteral("tavn"), QStringLiteral(" FAKTUR, ,izas1")), ",TAVN,FAKTUR,IZAS1,");
    EXPECT_FALSE(TGenReplWork::ownerList(QStringLiteral("TAVN"), QString()).contains(QStringLiteral(",AVN,")));
}

TEST(GenReplWork, ColumnsFitByTypeAndLengthOutsideTheOwnTable)
{
    const QList<TColumnCandidate> found{column("TAVN", "KEY", "ID", "NUMBER", "6"),
                                        column("TAVN", "A", "KEY_ID", "NUMBER", "6"),
                                        column("TAVN", "B", "ID", "NUMBER", "8"),
                                        column("TAVN", "C", "ID", "VARCHAR2", "6"),
                                        column("FAKTUR", "D", "ID", "NUMBER", "6"),
                                        column("TAVN", "E", "ID", "NUMBER", "6")};
    TReplaceLists lists;
    lists.exclusions = {{"TAVN", "E", "ID"}};
    lists.additions = {{"TAVN", "X", "Y"}, {"TAVN", "A", "KEY_ID"}};
    EXPECT_EQ(TGenReplWork::columnList(found, QStringLiteral("TAVN"), QStringLiteral("KEY"), QStringLiteral("NUMBER"),
                                       QStringLiteral("6"), lists),
              (QList<TColumnRef>{{"TAVN", "A", "KEY_ID"}, {"FAKTUR", "D", "ID"}, {"TAVN", "X", "Y"}}));
    // Character keys accept both character types of their length.
    EXPECT_TRUE(TGenReplWork::fits(column("TAVN", "F", "K", "CHAR", "6"), QStringLiteral("TAVN"), QStringLiteral("KEY"),
                                   QStringLiteral("VARCHAR2"), QStringLiteral("6")));
    EXPECT_FALSE(TGenReplWork::fits(column("TAVN", "F", "K", "CHAR", "5"), QStringLiteral("TAVN"), QStringLiteral("KEY"),
                                    QStringLiteral("VARCHAR2"), QStringLiteral("6")));
}

TEST(GenReplWork, ReplaceFileAndScript)
{
    TReplaceLists lists;
    lists.exclusions = {{"TAVN", "E", "ID"}};
    lists.additions = {{"FAKTUR", "X", "Y_Z"}};
    const QString text = TGenReplWork::replaceFileText(lists);
    EXPECT_EQ(text, "-TAVN E ID\r\n+FAKTUR X Y_Z\r\n");
    const TReplaceLists back = TGenReplWork::readReplaceFile(text);
    EXPECT_EQ(back.exclusions, lists.exclusions);
    EXPECT_EQ(back.additions, lists.additions);
    EXPECT_EQ(TGenReplWork::script(QStringLiteral("VARCHAR2"), QStringLiteral("6"), QStringLiteral("'AB'"),
                                   QStringLiteral("'CD'"), {{"TAVN", "A", "K"}, {"FAKTUR", "B", "K2"}}),
              "DECLARE\r\n  stariNiz VARCHAR2(6):='AB';\r\n  noviNiz  VARCHAR2(6):='CD';\r\nBEGIN\r\n"
              "    update TAVN.A set K=NoviNiz where K=stariNiz;\r\n    update FAKTUR.B set K2=NoviNiz where K2=stariNiz;\r\n"
              "END;\r\n");
}

// A replace file read, saved as the window saves it and read again holds the same lists.
TEST(GenReplWork, ReplaceFilesReadBackAsSaved)
{
    struct Case {
        QByteArray bytes;
        qsizetype entries;
    };
    const Case cases[] = {
        {"-TAVN E ID\r\n+FAKTUR X Y_Z\r\n", 2},
        {"+TAVN \xC8\x8A \xE8\x9A\x9E\r\n-\xE8 \x9A\r\n", 2}, // Windows-1250 letters
        {"\xEF\xBB\xBF+TAVN \xC5\xA0 \xD0\x96\r\n", 1},        // UTF-8 behind its mark
        {"-A B C\rD\n+E  F\n x\r\n-\r\n", 4},                   // bare line ends, missing words
        {"\xEF\xBB\xBF\xEF\xBB\xBF-A B C\r\n", 1},              // a second mark is the sign
        {"\xEF\xBB\xBF\xF0\xBB\xBF\x82VF", 1},                  // a sign outside the BMP
    };
    for (const Case &c : cases) {
        TestFolder dir;
        const TReplaceLists lists =
            TGenReplWork::readReplaceFile(win::readAnsiFile(dir.write(QStringLiteral("TAVN_T.rpl"), c.bytes)).text);
        const QString saved = dir.file(QStringLiteral("saved.rpl"));
        win::writeAnsiFile(saved, TGenReplWork::replaceFileText(lists));
        const TReplaceLists again = TGenReplWork::readReplaceFile(win::readAnsiFile(saved).text);
        EXPECT_EQ(lists.exclusions.size() + lists.additions.size(), c.entries) << c.bytes.toHex().toStdString();
        EXPECT_EQ(again.exclusions, lists.exclusions) << c.bytes.toHex().toStdString();
        EXPECT_EQ(again.additions, lists.additions) << c.bytes.toHex().toStdString();
    }
    const TReplaceLists wide = TGenReplWork::readReplaceFile(QStringLiteral("\U0003BFC2VF X Y"));
    EXPECT_EQ(wide.additions, (QList<TColumnRef>{{"VF", "X", "Y"}}));
}

class GenRepl : public admintest::ServerWindowTest {
protected:
    void SetUp() override
    {
        admintest::ServerWindowTest::SetUp();
        oratest::admin(QStringLiteral(
            "create table tavn.rp_key (rp_id numeric(6) constraint pk_rp_key primary key); "
            "create table tavn.rp_ref (id numeric(10) primary key, key_id numeric(6) references tavn.rp_key); "
            "create table tavn.rp_same (x numeric(10), rp_id numeric(6)); "
            "create table tavn.rp_other (rp_id varchar(6)); "
            "create table faktur.rp_fak (rp_id numeric(6)); "
            "create table tavn.rp_nokey (a numeric(6)); "
            "create table tavn.rp_extra (rp_id2 numeric(6)); "
            "grant select on all tables in schema tavn, faktur to public"));
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        host.settings.currOwner = QStringLiteral("TAVN");
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        oratest::admin(QStringLiteral("drop table tavn.rp_ref, tavn.rp_key, tavn.rp_same, tavn.rp_other, faktur.rp_fak, "
                                      "tavn.rp_nokey, tavn.rp_extra"));
        admintest::ServerWindowTest::TearDown();
    }
    static QStringList rows(const TfmGenReplProc &w)
    {
        QStringList list;
        for (const TColumnRef &c : w.aIzbvse)
            list << c.owner + u'.' + c.table + u'.' + c.column;
        return list;
    }
    TestFolder folder;
    QString previous;
};

TEST_F(GenRepl, KeyColumnsExclusionsAndTheScript)
{
    TfmGenReplProc window(&host);
    window.edTabela->setText(QStringLiteral("RP_KEY"));
    window.edTabelaExit();
    EXPECT_EQ(window.edPolje->text(), "RP_ID");
    EXPECT_EQ(window.edPK->text(), "PK_RP_KEY");
    EXPECT_EQ(window.edType->text(), "NUMBER");
    EXPECT_EQ(window.edLength->text(), "6");

    window.btRefreshClick();
    EXPECT_EQ(rows(window), (QStringList{"TAVN.RP_REF.KEY_ID", "TAVN.RP_SAME.RP_ID"}));
    window.edLastniki->setText(QStringLiteral("FAKTUR"));
    window.btRefreshClick();
    EXPECT_EQ(rows(window), (QStringList{"FAKTUR.RP_FAK.RP_ID", "TAVN.RP_REF.KEY_ID", "TAVN.RP_SAME.RP_ID"}));

    window.sgTab->setCurrentCell(2, 0);
    window.spDeleteClick();
    window.spSaveClick();
    QFile file(folder.path() + QStringLiteral("/TAVN_RP_KEY.rpl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "-TAVN RP_SAME RP_ID\r\n");
    file.close();

    // A new window reads the exclusion back with the table.
    TfmGenReplProc again(&host);
    again.edLastniki->setText(QStringLiteral("FAKTUR"));
    again.edTabela->setText(QStringLiteral("RP_KEY"));
    again.edTabelaExit();
    again.btRefreshClick();
    EXPECT_EQ(rows(again), (QStringList{"FAKTUR.RP_FAK.RP_ID", "TAVN.RP_REF.KEY_ID"}));

    // Similar columns: offered, checked and transferred as additions.
    again.edPolje->setText(QStringLiteral("KEY%"));
    again.btDodatClick();
    EXPECT_EQ(again.cbDodatno->count(), 0); // KEY_ID is in the list already
    again.edPolje->setText(QStringLiteral("RP_ID%"));
    again.btDodatClick();
    ASSERT_EQ(again.cbDodatno->count(), 1); // neither the excluded column nor the character one
    EXPECT_EQ(again.cbDodatno->item(0)->text(), "TAVN RP_EXTRA RP_ID2");
    EXPECT_FALSE(again.spPrenos->isHidden());
    again.cbDodatno->item(0)->setCheckState(Qt::Checked);
    again.spPrenosClick();
    EXPECT_EQ(rows(again), (QStringList{"FAKTUR.RP_FAK.RP_ID", "TAVN.RP_REF.KEY_ID", "TAVN.RP_EXTRA.RP_ID2"}));
    EXPECT_TRUE(again.cbDodatno->isHidden());
    EXPECT_EQ(again.lists.additions, (QList<TColumnRef>{{"TAVN", "RP_EXTRA", "RP_ID2"}}));
    again.aIzbvse.removeLast();

    again.edOldNiz->setText(QStringLiteral("17"));
    again.edNewNiz->setText(QStringLiteral("18"));
    TakeUnattendedMessages();
    again.btPripraviProcClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("PROCEDURE TAVN_RP_KEY.sql  IS CREATED !")});
    QFile script(folder.path() + QStringLiteral("/TAVN_RP_KEY.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), "DECLARE\r\n  stariNiz NUMBER(6):=17;\r\n  noviNiz  NUMBER(6):=18;\r\nBEGIN\r\n"
                                "    update FAKTUR.RP_FAK set RP_ID=NoviNiz where RP_ID=stariNiz;\r\n"
                                "    update TAVN.RP_REF set KEY_ID=NoviNiz where KEY_ID=stariNiz;\r\nEND;\r\n");
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
}

TEST_F(GenRepl, TableWithoutKeyGetsPlaceholders)
{
    TfmGenReplProc window(&host);
    window.edTabela->setText(QStringLiteral("RP_NOKEY"));
    window.edTabelaExit();
    EXPECT_EQ(window.edPolje->text(), "*****");
    EXPECT_EQ(window.edPK->text(), "******");
    EXPECT_EQ(window.edType->text(), "NUMBER");
    EXPECT_EQ(window.edLength->text(), "6");
    window.btRefreshClick();
    EXPECT_TRUE(window.aIzbvse.isEmpty());
}

} // namespace
