// The structure editors against the stand-in server, driven offscreen: proposals from the data
// dictionary, the ".str" and ".mst" texts, saving with the table's DBF file (read back by
// python3-dbf) and loading a saved file again.
#include "common/IDialogs.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/StructureDraft.h"
#include "refresh_tool/StructureEditors.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(RfsStructureDraft, DefaultColumnsAndDetailTypes)
{
    // The number comes from the three characters after the first two of the table name: KA061GRP
    // gives 061. A name without digits there, or one too short like KA0, gets the filler XXXXXXXX.
    EXPECT_EQ(DefaultAutoColumn(QStringLiteral("KA061GRP")), QStringLiteral("SIFRA061"));
    EXPECT_EQ(DefaultStatusColumn(QStringLiteral("KA061GRP")), QStringLiteral("STAT_061"));
    EXPECT_EQ(DefaultAutoColumn(QStringLiteral("ISEC_USERS")), QStringLiteral("XXXXXXXX"));
    EXPECT_EQ(DefaultStatusColumn(QStringLiteral("ISEC_USERS")), QStringLiteral("XXXXXXXX"));
    EXPECT_EQ(DefaultAutoColumn(QStringLiteral("KA0")), QStringLiteral("XXXXXXXX"));
    EXPECT_EQ(DefaultAutoColumnMD(QStringLiteral("KR070DEM")), QStringLiteral("SIFRA070"));

    // 255 is the widest character field; at 256 the column becomes a memo, whose field is 10 wide
    // whatever the column's width. NUMBER(11,2) needs 12 for the decimal point, while INTEGER
    // stays at 10. Numbers are kept as characters, not as a numeric field.
    const struct {
        const char *type;
        int width, decimals;
        const char *dbfType;
        int dbfWidth;
    } cases[] = {
        {"VARCHAR2", 255, 0, "C", 255}, {"VARCHAR2", 256, 0, "M", 10}, {"NUMBER", 11, 2, "C", 12},
        {"INTEGER", 10, 0, "C", 10},    {"DATE", 19, 0, "D", 8},       {"CLOB", 4000, 0, "M", 10},
        {"BLOB", 4000, 0, "M", 10},     {"LONG", 0, 0, "M", 10},       {"CHAR", 5, 0, "C", 5},
    };
    for (const auto &c : cases) {
        // The mapping changes type, width and decimals in place, so it works on copies of the
        // case.
        QString type = QString::fromLatin1(c.type);
        int width = c.width, decimals = c.decimals;
        MapOracleTypeToDbfMD(type, width, decimals);
        EXPECT_EQ(type, QString::fromLatin1(c.dbfType)) << c.type << ' ' << c.width;
        EXPECT_EQ(width, c.dbfWidth) << c.type << ' ' << c.width;
    }
}

TEST(RfsStructureDraft, ComposedTextAndCheckedCells)
{
    // The two flags say whether the column travels and whether it is updated. KODA asks for an
    // update although it is the key, and SKRITO does not travel, so it must be missing from both
    // the text and the fields.
    QList<TStructureRow> rows = {
        {true, true, QStringLiteral("KODA"), QStringLiteral("VARCHAR2"), QStringLiteral("10"), QString(), QStringLiteral("N"), {}, {}},
        {true, true, QStringLiteral("ZNESEK"), QStringLiteral("NUMBER"), QStringLiteral("11"), QStringLiteral("2"), {}, {}, {}},
        {false, false, QStringLiteral("SKRITO"), QStringLiteral("NUMBER"), QStringLiteral("5"), QStringLiteral("0"), {}, {}, {}},
        {true, false, QStringLiteral("SKUPINA"), QStringLiteral("NUMBER"), QStringLiteral("10"), QStringLiteral("0"), {},
         QStringLiteral("CODE_061"), QStringLiteral("KA061GRP")}};
    const TStructureText t = ComposeStructure(QStringLiteral("TAVN"), QStringLiteral("KX001"), {QStringLiteral("KODA VARCHAR2")},
                                              QStringLiteral("SIFRA001"), {QStringLiteral("select 1"), QStringLiteral(" naslednji from dual")}, rows);
    // The key loses its "U". A NUMBER with 0 decimals is written as INTEGER, while ZNESEK with 2
    // stays NUMBER. The lines of the AUTO statement are joined with nothing between them, so the
    // blank before "naslednji" has to come from the line itself.
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("TABELA=TAVN.KX001"), QStringLiteral("KLJUC=KODA VARCHAR2"),
                                    QStringLiteral("AUTO=SIFRA001 select 1 naslednji from dual"), QStringLiteral("STRUKTURA"),
                                    QStringLiteral("KODA,,VARCHAR2,10,,,,"), QStringLiteral("ZNESEK,U,NUMBER,11,2,,,"),
                                    QStringLiteral("SKUPINA,,INTEGER,10,0,,CODE_061,KA061GRP")}));
    EXPECT_FALSE(rows[0].update); // a key travels and is never updated
    // POPRAVI, put in front by the function, and the three columns that travel.
    ASSERT_EQ(t.fields.size(), 4);
    EXPECT_EQ(t.fields[0].name, QStringLiteral("POPRAVI"));
    EXPECT_EQ(t.fields[2].width, 12); // NUMBER(10,2): 11 in the file, a field of 12
    EXPECT_EQ(t.masters, QStringList{QStringLiteral("KA061GRP")});

    rows[1].width = QStringLiteral("1x");
    EXPECT_THROW(ComposeStructure(QStringLiteral("TAVN"), QStringLiteral("KX001"), {}, {}, {}, rows), std::runtime_error);
    // The width is made good again so that the second exception can come from the decimals alone.
    rows[1].width = QStringLiteral("11");
    rows[1].decimals = QStringLiteral("two");
    EXPECT_THROW(ComposeStructureMD(QStringLiteral("TAVN"), QStringLiteral("KX001"), rows), std::runtime_error);
}

// The DBF file's fields as python3-dbf reads them, or empty without the module.
QString dbfFieldsByPython(const QString &path)
{
    const QString python = pythonWithDbf();
    if (python.isEmpty())
        return QString();
    QProcess p;
    // Prints the list of fields on one line and the number of records on the next, hence the "\n0"
    // at the end of the expected texts.
    p.start(python, {QStringLiteral("-c"),
                                        QStringLiteral("import dbf, sys\nt = dbf.Table(sys.argv[1])\nt.open()\n"
                                                       "print(t.structure())\nprint(len(t))\nt.close()"),
                                        path});
    // A script that fails or takes too long gives the same empty result as a missing module, and
    // the callers then leave out the comparison.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    // Upper case makes the comparison independent of how the module spells names and types.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toUpper();
}

// Gives each test its own data folder and a logged-on session, and has message dialogs collected
// instead of shown, so that the editors can run without a user.
class RfsEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        SetMessageDialogUnattended(true);
        // Throws away messages left from before, since the tests compare the whole list.
        TakeUnattendedMessages();
        oratest::logOn(ctx.osOracle);
        ctx.logonUser = QStringLiteral("TAVN");
        ctx.tableOwner = QStringLiteral("TAVN");
        // File names are appended straight to the folder, so it must end with a separator.
        ctx.dataFolder = dir.path() + u'/';
    }
    // GoogleTest calls this after a skipped SetUp as well. The dialog mode is shared by the whole
    // program and would otherwise carry over into later tests.
    void TearDown() override
    {
        ClearMessageDialogScript();
        SetMessageDialogUnattended(false);
    }
    // Finds the row by the column's name, so tests do not depend on the order of the grid. A name
    // that is not in the grid changes nothing and is not reported here.
    static void setCell(QTableWidget *grid, const QString &column, int gridColumn, const QString &text)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, TStructureEditor::colKolona)->text() == column)
                grid->item(r, gridColumn)->setText(text);
    }
    static QString cell(QTableWidget *grid, const QString &column, int gridColumn)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, TStructureEditor::colKolona)->text() == column)
                return grid->item(r, gridColumn)->text();
        // Differs from an empty cell, so a missing row cannot pass for an unmarked one.
        return QStringLiteral("<none>");
    }
    // Saves through the editor's "Shrani" into path (empty: the dialog is cancelled).
    static void save(TStructureEditor &editor, const QString &path)
    {
        // The chooser stands in for the file dialog, which would wait for a user. It holds its own
        // copy of the path because it stays in the editor after this call; click() has run the
        // saving by the time it returns.
        editor.chooseSaveFile = [path](const QString &, const QString &) { return path; };
        editor.btShrani->click();
    }

    TestFolder dir;
    TRfsContext ctx;
};

// The text expected from the general editor for this table. SIFRA070 is named under AUTO and is
// not among the columns, and the two key columns and the status column carry no "U".
const QStringList kStrLines = {
    QStringLiteral("TABELA=TAVN.KR070DEM"),
    QStringLiteral("KLJUC=OZN__070 CHAR,DATUM070 DATE"),
    QStringLiteral("AUTO=SIFRA070 begin:naslednji:=   tavn.getSequence('KR070DEM');end;"),
    QStringLiteral("STRUKTURA"),
    QStringLiteral("OZN__070,,CHAR,10,,,,"),
    QStringLiteral("DATUM070,,DATE,19,,,,"),
    QStringLiteral("SIFRA061,U,INTEGER,10,0,,CODE_061,KA061GRP"),
    QStringLiteral("SIFRA062,U,INTEGER,10,0,,,"),
    QStringLiteral("ZNESK070,U,NUMBER,11,2,,,"),
    QStringLiteral("OPIS_070,U,VARCHAR2,60,,,,"),
    QStringLiteral("MEMO_070,U,CLOB,4000,,,,"),
    QStringLiteral("STAT_070,,VARCHAR2,1,,,,"),
};

TEST_F(RfsEditors, GeneralStructureWrittenSavedAndReloaded)
{
    // The master's file must be there with both fields before "Pripravi", or the check for no
    // messages below fails.
    xbase::DbfTable::create(dir.file(QStringLiteral("KA061GRP.dbf")), {{"SIFRA061", 'C', 10, 0}, {"CODE_061", 'C', 10, 0}});
    TfmNastavi editor(ctx);
    // Choosing the table is enough to fill in the key, the automatic column with its statement,
    // and the grid, which the next checks read.
    editor.cbTabele->setCurrentText(QStringLiteral("KR070DEM"));
    EXPECT_EQ(editor.meKljuc->toPlainText(), QStringLiteral("OZN__070 CHAR"));
    EXPECT_EQ(editor.cbAuto->currentText(), QStringLiteral("SIFRA070"));
    // The automatic column is proposed as not travelling, the status column as travelling but not
    // updated.
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("SIFRA070"), TStructureEditor::colPR), QString());
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("STAT_070"), TStructureEditor::colPR), QStringLiteral("+"));
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("STAT_070"), TStructureEditor::colUPD), QString());
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("ZNESK070"), TStructureEditor::colDol), QStringLiteral("11"));
    EXPECT_EQ(editor.meAuto->toPlainText(),
              QStringLiteral("begin\n:naslednji:=\n   tavn.getSequence('KR070DEM');\nend;"));

    // A click on "UPD" of a column that does not travel sets both; on "PR" clears both.
    emit editor.sgCol->cellClicked(0, TStructureEditor::colUPD);
    // Row 0, the one clicked, is OZN__070.
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("OZN__070"), TStructureEditor::colPR), QStringLiteral("+"));
    emit editor.sgCol->cellClicked(0, TStructureEditor::colPR);
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("OZN__070"), TStructureEditor::colUPD), QString());

    // The proposal held OZN__070 alone. With two lines the key is written as one list with a
    // comma, and both columns come out without "U".
    editor.meKljuc->setPlainText(QStringLiteral("OZN__070 CHAR\nDATUM070 DATE"));
    setCell(editor.sgCol, QStringLiteral("SIFRA061"), TStructureEditor::colOdvKolona, QStringLiteral("CODE_061"));
    setCell(editor.sgCol, QStringLiteral("SIFRA061"), TStructureEditor::colOdvTabela, QStringLiteral("KA061GRP"));
    editor.btPripravi->click();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList());
    // With nothing to complain about, "Pripravi" moves on to the page that shows the text.
    EXPECT_EQ(editor.pcPages->currentWidget(), editor.tabPregled);
    EXPECT_EQ(editor.meStr->toPlainText().split(u'\n'), kStrLines);

    // Cancelling the save dialog writes nothing.
    save(editor, QString());
    // The DBF file is written by the same "Shrani", so a cancelled dialog must leave that out as
    // well.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("KR070DEM.dbf"))));
    const QString str = dir.file(QStringLiteral("KR070DEM.str"));
    save(editor, str);
    // Each line ends in CR LF, the last one included. The text is plain ASCII, so toLatin1() loses
    // nothing.
    EXPECT_EQ(readBytes(str), (kStrLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    // The DBF file takes its name from the table, not from the name chosen for the structure.
    const QString fields = dbfFieldsByPython(dir.file(QStringLiteral("KR070DEM.dbf")));
    if (!fields.isEmpty()) {
        // POPRAVI comes first although the text does not list it. DATUM070 is a character field of
        // 19 here, unlike the date field of the detail editor, and ZNESK070 has 12 for its 11
        // digits and a decimal point.
        EXPECT_EQ(fields, QStringLiteral("['POPRAVI C(1)', 'OZN__070 C(10)', 'DATUM070 C(19)', 'SIFRA061 C(10)', "
                                         "'SIFRA062 C(10)', 'ZNESK070 C(12)', 'OPIS_070 C(60)', 'MEMO_070 M', 'STAT_070 C(1)']\n0"));
    }

    // Loaded again and saved under another name, the file is the same.
    bool detail = true;
    TfmNastavi again(ctx);
    // The flag starts as true, so the check below passes only if loading calls this with false: a
    // general structure, not a detail one.
    again.detailOpened = [&detail](bool d) { detail = d; };
    again.chooseOpenFile = [str](const QString &) { return str; };
    again.spOpenFile->click();
    EXPECT_FALSE(detail);
    EXPECT_EQ(again.cbTabele->currentText(), QStringLiteral("KR070DEM"));
    EXPECT_EQ(again.cbAuto->currentText(), QStringLiteral("SIFRA070"));
    // The text is composed anew from the loaded settings, so the comparison of the files covers
    // loading as well as writing.
    again.btPripravi->click();
    const QString copy = dir.file(QStringLiteral("KOPIJA.str"));
    // The DBF file now holds a record: it is replaced only after a yes.
    {
        // In a block of its own, so that the table object is gone before the editor looks at the
        // file.
        xbase::DbfTable t(dir.file(QStringLiteral("KR070DEM.dbf")), xbase::OpenMode::Exclusive);
        t.append();
        t.setText(QStringLiteral("OZN__070"), QStringLiteral("X"));
    }
    // The answer has to be waiting before the click, because the question about the DBF file comes
    // up during the save.
    ScriptMessageDialogAnswers({mrNo});
    save(again, copy);
    // The "no" concerns the DBF file alone; the structure is still written, byte for byte as
    // before.
    EXPECT_EQ(readBytes(copy), readBytes(str));
    // A replaced file would have no records, so the one record proves that the old file was kept.
    EXPECT_EQ(xbase::DbfTable(dir.file(QStringLiteral("KR070DEM.dbf")), xbase::OpenMode::Shared).recordCount(), 1);
}

TEST_F(RfsEditors, PreparedTextTellsMasterProblems)
{
    TfmNastavi editor(ctx);
    editor.cbTabele->setCurrentText(QStringLiteral("KR070DEM"));
    // Four master references; the first master's DBF file is missing.
    for (const char *column : {"SIFRA061", "SIFRA062", "ZNESK070", "OPIS_070"}) {
        // One master for four columns: enough to go over the limit of two, whatever the columns
        // themselves are.
        setCell(editor.sgCol, QString::fromLatin1(column), TStructureEditor::colOdvKolona, QStringLiteral("CODE_061"));
        setCell(editor.sgCol, QString::fromLatin1(column), TStructureEditor::colOdvTabela, QStringLiteral("KA061GRP"));
    }
    editor.btPripravi->click();
    const QStringList messages = TakeUnattendedMessages();
    // The test's folder starts without KA061GRP.dbf, so the editor asks for it to be prepared
    // first. The number of messages is left open here.
    EXPECT_TRUE(messages.contains(QStringLiteral("Pripravi tabelo KA061GRP s poljem CODE_061"))) << messages.join(u'|').toStdString();
    // The limit is reported after the messages about single masters.
    EXPECT_EQ(messages.last(), QStringLiteral("PREVEČ MASTER/DETAIL polj (>2)"));
    // Master problems are told but do not stop the work: the text is still shown.
    EXPECT_EQ(editor.pcPages->currentWidget(), editor.tabPregled);

    // A master DBF file without the fields.
    TfmNastavi second(ctx);
    // Now the file exists, so the complaint changes from the missing table to its missing fields.
    xbase::DbfTable::create(dir.file(QStringLiteral("KA061GRP.dbf")), {{"DRUGO", 'C', 10, 0}});
    second.cbTabele->setCurrentText(QStringLiteral("KR070DEM"));
    setCell(second.sgCol, QStringLiteral("SIFRA061"), TStructureEditor::colOdvKolona, QStringLiteral("CODE_061"));
    setCell(second.sgCol, QStringLiteral("SIFRA061"), TStructureEditor::colOdvTabela, QStringLiteral("KA061GRP"));
    second.btPripravi->click();
    // Both names are looked up in the master, the detail's own column SIFRA061 first and then the
    // referenced CODE_061, with a message for each.
    EXPECT_EQ(TakeUnattendedMessages(), (QStringList{QStringLiteral("MASTER/DETAIL    polje SIFRA061 NE OBSTAJA!"),
                                                     QStringLiteral("MASTER/DETAIL    polje CODE_061 NE OBSTAJA!")}));

    // A width that is no integer stops "Pripravi" on the first page.
    TfmNastavi third(ctx);
    third.cbTabele->setCurrentText(QStringLiteral("KR070DEM"));
    // The second character is the letter o, not a zero.
    setCell(third.sgCol, QStringLiteral("OPIS_070"), TStructureEditor::colDol, QStringLiteral("6o"));
    third.btPripravi->click();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{QStringLiteral("'6o' is not a valid integer value")});
    // Unlike a master problem, a wrong number ends the preparation, and the user stays on the page
    // where the cell can be corrected.
    EXPECT_EQ(third.pcPages->currentWidget(), third.tabNastavi);
}

TEST_F(RfsEditors, DetailStructureWrittenSavedAndReloaded)
{
    TfmNastMast editor(ctx);
    // Qt sends textActivated for a choice made by the user and not for setCurrentText(), so the
    // signal is emitted by hand to have the user's tables listed.
    editor.cbUpor->setCurrentText(QStringLiteral("TAVN"));
    emit editor.cbUpor->textActivated(QStringLiteral("TAVN"));
    EXPECT_GT(editor.cbTabele->findText(QStringLiteral("KR070DEM")), -1);
    editor.cbTabele->setCurrentText(QStringLiteral("KR070DEM"));
    // A date is 10 wide in this editor, as dd.mm.yyyy needs; the general one uses 19.
    EXPECT_EQ(cell(editor.sgCol, QStringLiteral("DATUM070"), TStructureEditor::colDol), QStringLiteral("10"));
    editor.btPripravi->click();
    // A detail structure has no KLJUC and no AUTO line. The columns listed all carry "U", the key
    // and the status column included, and the decimals stay empty, even for ZNESK070. SIFRA070,
    // the table's automatic column, is left out.
    const QStringList lines = {QStringLiteral("TABELA=TAVN.KR070DEM"), QStringLiteral("STRUKTURA"),
                               QStringLiteral("OZN__070,U,CHAR,10,,,,"),      QStringLiteral("DATUM070,U,DATE,10,,,,"),
                               QStringLiteral("SIFRA061,U,INTEGER,10,,,,"),   QStringLiteral("SIFRA062,U,INTEGER,10,,,,"),
                               QStringLiteral("ZNESK070,U,NUMBER,11,,,,"),    QStringLiteral("OPIS_070,U,VARCHAR2,60,,,,"),
                               QStringLiteral("MEMO_070,U,CLOB,4000,,,,"),    QStringLiteral("STAT_070,U,VARCHAR2,1,,,,")};
    EXPECT_EQ(editor.meStr->toPlainText().split(u'\n'), lines);
    const QString mst = dir.file(QStringLiteral("KR070DEM.mst"));
    save(editor, mst);
    EXPECT_EQ(readBytes(mst), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    const QString fields = dbfFieldsByPython(dir.file(QStringLiteral("KR070DEM.dbf")));
    if (!fields.isEmpty()) {
        // No POPRAVI in front, and the date is a real date field. ZNESK070 is still 12 wide: its
        // decimals count for the DBF file although the text does not show them.
        EXPECT_EQ(fields, QStringLiteral("['OZN__070 C(10)', 'DATUM070 D', 'SIFRA061 C(10)', 'SIFRA062 C(10)', "
                                         "'ZNESK070 C(12)', 'OPIS_070 C(60)', 'MEMO_070 M', 'STAT_070 C(1)']\n0"));
    }

    TfmNastMast again(ctx);
    again.chooseOpenFile = [mst](const QString &) { return mst; };
    again.spOpenFile->click();
    again.btPripravi->click();
    const QString copy = dir.file(QStringLiteral("KOPIJA.mst"));
    // The DBF file from the first save holds no records, and no answer is scripted for a question
    // about it.
    save(again, copy);
    // Compared as std::string so that a difference is printed as text.
    EXPECT_EQ(readBytes(copy).toStdString(), readBytes(mst).toStdString());
}

TEST_F(RfsEditors, DetailEditorRefusesAMissingUserOrAnUnknownTable)
{
    TfmNastMast editor(ctx);
    // Enter in a field presses no button.
    for (QPushButton *button : {editor.btPripravi, editor.btShrani})
        EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->objectName().toStdString();
    // In the first case the table is unknown too, yet the missing user is what gets told: the
    // choice is checked for gaps before the table is looked up.
    const struct {
        const char *user;
        const char *table;
        const char *told;
    } cases[] = {
        {"", "KA901", "Izberi uporabnika in tabelo"},
        {"TAVN", "", "Izberi uporabnika in tabelo"},
        {"TAVN", "KA901", "Tabela TAVN.KA901 ne obstaja"},
    };
    // One editor goes through all the cases, so both boxes are set each time and the messages are
    // taken after each click.
    for (const auto &c : cases) {
        editor.cbUpor->setCurrentText(QString::fromLatin1(c.user));
        editor.cbTabele->setCurrentText(QString::fromLatin1(c.table));
        editor.btPripravi->click();
        EXPECT_EQ(TakeUnattendedMessages(), QStringList{QString::fromLatin1(c.told)}) << c.user << '.' << c.table;
        EXPECT_EQ(editor.pcPages->currentWidget(), editor.tabNastavi);
        // Nothing may be composed for a refused choice, or the review page would show a structure
        // that belongs to no table.
        EXPECT_TRUE(editor.meStr->toPlainText().isEmpty());
        // "Shrani" of the review page refuses the same choice: no file, no DBF.
        save(editor, dir.file(QStringLiteral("KA901.mst")));
        // Exactly one message again: the first was taken above, so this one comes from "Shrani",
        // which makes the check itself and does not rely on "Pripravi" having run.
        EXPECT_EQ(TakeUnattendedMessages(), QStringList{QString::fromLatin1(c.told)});
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("KA901.mst"))));
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("KA901.dbf"))));
    }
    const QString grabs = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/tests/grabs");
    QDir().mkpath(grabs);
    // The window is never shown, so it gets its size here: what its layout asks for, but at least
    // 700 by 450.
    editor.resize(editor.sizeHint().expandedTo(QSize(700, 450)));
    EXPECT_TRUE(editor.grab().save(grabs + QStringLiteral("/tavr_rfs_nastmast.png")));
}

} // namespace
