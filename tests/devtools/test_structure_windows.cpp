// The smaller structure windows on the stand-in's stock schema: the constructors and
// references windows as the PL/SQL editor opens them, the list and drop of indexes that
// belong to no constraint, and the PL/SQL structure browser.
#include "StructureTestSupport.h"
#include "devtools/DevtoolsWindows.h"
#include "devtools/editpl.h"
#include "devtools/plStru.h"
#include "devtools/sqlUtl.h"
#include "devtools/tabConte.h"
#include "devtools/tableRef.h"
#include "platform/widgets/TextEditor.h"
#include "platform/win/TextFile.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>

namespace {

using structuretest::treeText;

class StructureWindows : public structuretest::StandinWindowTest {};

TEST_F(StructureWindows, ConstructorsTreeOfATable)
{
    registerDevtoolsWindows();
    std::unique_ptr<QWidget> created(windowregistry::create(QStringLiteral("TfmTableContent"), main.get()));
    auto *w = qobject_cast<TfmTableContent *>(created.get());
    ASSERT_NE(w, nullptr);
    w->setProperty("cUpor", QStringLiteral("ZALOGA"));
    w->setProperty("cTabela", QStringLiteral("ZAL_ARTIKEL"));
    w->FormActivate();
    const QStringList lines = structuretest::treeLines(w->TvTable->invisibleRootItem());
    const QStringList expected{
        "primary key ",
        "  ZALOGA.ZAL_ARTIKEL_PK    (ARTIKEL_ID)",
        "indices",
        "  ZALOGA.ZAL_ARTIKEL_PK  UNIQUE  (ARTIKEL_ID)",
        "  ZALOGA.ZAL_ARTIKEL_UK  UNIQUE  (SIFRA)",
        "referential constraint",
        "  ZALOGA.ZAL_ARTIKEL_ENOTA_FK      (ENOTA)   NAR_ENOTA_PKEY  (NO ACTION)",
        "  ZALOGA.ZAL_ARTIKEL_SKUPINA_FK      (SKUPINA_ID)   ZAL_SKUPINA_PK  (NO ACTION)",
        "unique constraints",
        "  ZALOGA.ZAL_ARTIKEL_UK  (SIFRA)",
        "check constraint",
    };
    ASSERT_EQ(lines.size(), expected.size() + 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()).join(u'\n'), expected.join(u'\n'));
    EXPECT_TRUE(lines[expected.size()].startsWith(QStringLiteral("  ZALOGA.ZAL_ARTIKEL_CENA_CK        ")));
    EXPECT_EQ(lines.mid(expected.size() + 1).join(u'|'), QStringLiteral("triggers|  ZALOGA.ZAL_ARTIKEL_BIU"));

    // Activated again for a table with none of them: the six branches stay, empty.
    w->cUpor = QStringLiteral("ZALOGA");
    w->cTabela = QStringLiteral("ZAL_MV_ZALOGA");
    w->FormActivate();
    EXPECT_EQ(treeText(w->TvTable), TTableConstructors::branchCaptions().join(u'\n'));
}

TEST_F(StructureWindows, ReferencesWindowBuildsBothTrees)
{
    registerDevtoolsWindows();
    std::unique_ptr<QWidget> created(windowregistry::create(QStringLiteral("TfmRef"), main.get()));
    auto *w = qobject_cast<TfmRef *>(created.get());
    ASSERT_NE(w, nullptr);
    w->setProperty("currUser", QStringLiteral("ZALOGA"));
    w->setProperty("currTable", QStringLiteral("ZAL_ZALOGA"));
    w->FormActivate();
    EXPECT_EQ(w->edTabela->text(), QStringLiteral("ZAL_ZALOGA"));
    w->btPrikaziClick();
    EXPECT_EQ(treeText(w->tvRef), structuretest::lines({
                                       "  ZAL_ARTIKEL_PK   ZAL_ARTIKEL (ZALOGA)  ARTIKEL_ID",
                                       "    NAR_ENOTA_PKEY   NAR_ENOTA (NAROCILA)  ENOTA",
                                       "    ZAL_SKUPINA_PK   ZAL_SKUPINA (ZALOGA)  SKUPINA_ID",
                                       "  ZAL_DOBAVITELJ_PK   ZAL_DOBAVITELJ (ZALOGA)  DRZAVA,DOB_ID",
                                   }));
    w->btDepClick();
    EXPECT_EQ(treeText(w->tvRef),
              structuretest::lines({"ZAL_ZALOGA_PK (ZALOGA)   SKLADISCE,ARTIKEL_ID,LOT", "  ZAL_GIBANJE"}));
}

TEST_F(StructureWindows, EditorButtonsOpenBothWindowsForItsChosenTable)
{
    registerDevtoolsWindows();
    TfmEditPL editor(main.get());
    toolwindowtest::showActive(&editor);
    QTest::mouseClick(editor.spDataBase, Qt::LeftButton);
    // The owner already in the box has its tables listed.
    EXPECT_EQ(editor.lcbUsers->currentText(), QStringLiteral("ZALOGA"));
    const int table = editor.lcbTables->findText(QStringLiteral("ZAL_ZALOGA"));
    ASSERT_GE(table, 0);
    editor.lcbTables->setCurrentIndex(table);
    QString refOwner, refTree, constructors;
    QTimer::singleShot(0, &editor, [&] {
        auto *w = qobject_cast<TfmRef *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        refOwner = w->currUser;
        w->FormActivate();
        w->btDepClick();
        refTree = treeText(w->tvRef);
        w->accept();
    });
    QTest::mouseClick(editor.btRef, Qt::LeftButton);
    EXPECT_EQ(refOwner, QStringLiteral("ZALOGA"));
    EXPECT_EQ(refTree, QStringLiteral("ZAL_ZALOGA_PK (ZALOGA)   SKLADISCE,ARTIKEL_ID,LOT\n  ZAL_GIBANJE"));

    QTimer::singleShot(0, &editor, [&] {
        auto *w = qobject_cast<TfmTableContent *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->FormActivate();
        constructors = treeText(w->TvTable);
        w->accept();
    });
    QTest::mouseClick(editor.btConstraints, Qt::LeftButton);
    EXPECT_TRUE(constructors.startsWith(QStringLiteral("primary key \n  ZALOGA.ZAL_ZALOGA_PK    (SKLADISCE,ARTIKEL_ID,LOT)")))
        << constructors.toStdString();
}

TEST_F(StructureWindows, IndexUtilitiesListNoKeyIndexAndDropTheRest)
{
    oratest::admin(QStringLiteral(
        "DROP TABLE IF EXISTS zaloga.stru_idx; CREATE TABLE zaloga.stru_idx (a numeric CONSTRAINT stru_idx_pk "
        "PRIMARY KEY, b numeric CONSTRAINT stru_idx_uk UNIQUE, c numeric, d numeric); "
        "CREATE INDEX stru_idx_c ON zaloga.stru_idx (c); CREATE INDEX stru_idx_d ON zaloga.stru_idx (d); "
        "ALTER TABLE zaloga.stru_idx OWNER TO \"ZALOGA\""));
    TfmSQLUtl w(main.get());
    EXPECT_EQ(w.pcPages->currentWidget(), w.tabNull);
    w.mmDropindexesClick();
    EXPECT_EQ(w.pcPages->currentWidget(), w.tabDropIndexes);
    EXPECT_EQ(w.edOwner->text(), QStringLiteral("ZALOGA"));
    w.edTabFilter->setText(QStringLiteral("STRU_I"));
    w.btRefreshClick();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), QStringLiteral("STRU_IDX_C"));
    EXPECT_EQ(w.DBGrid1->item(1, 1)->text(), QStringLiteral("STRU_IDX_D"));

    ScriptMessageDialogAnswers({mrNo});
    w.btDropClick();
    EXPECT_EQ(oratest::firstValue(*main->osOracle,
                                  QStringLiteral("select count(*) from user_indexes where table_name = 'STRU_IDX'")),
              QStringLiteral("4"));

    // The empty owner lists every owner's indexes and is refused at the first drop.
    w.edOwner->clear();
    w.btRefreshClick();
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    ScriptMessageDialogAnswers({mrYes});
    TakeUnattendedMessages();
    w.btDropClick();
    EXPECT_EQ(TakeUnattendedMessages().last(), QStringLiteral("ERROR ON DELETING INDEX :STRU_IDX_C"));

    w.edOwner->setText(QStringLiteral("ZALOGA"));
    ScriptMessageDialogAnswers({mrYes});
    w.btDropClick();
    EXPECT_EQ(oratest::firstValue(*main->osOracle, QStringLiteral("select listagg(index_name, ',') within group "
                                                                  "(order by index_name) from user_indexes "
                                                                  "where table_name = 'STRU_IDX'")),
              QStringLiteral("STRU_IDX_PK,STRU_IDX_UK"));
    w.btRefreshClick();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
}

class PlSqlStructure : public structuretest::StandinWindowTest {
protected:
    void SetUp() override
    {
        StandinWindowTest::SetUp();
        if (IsSkipped())
            return;
        run(QStringLiteral("create or replace package pck_stru is\n  function cena_z_ddv(p number) return number;\nend;"));
        run(QStringLiteral("create or replace package body pck_stru is\n  function cena_z_ddv(p number) return number is\n"
                           "  begin\n    return p * 1.22;\n  end;\nend;"));
        run(QStringLiteral("create or replace procedure stru_proc is\nbegin\n  null;\nend;"));
    }
    // The names under a type node, joined by ",".
    QString children(TfmplSQLStru &w, const QString &type)
    {
        QStringList out;
        QTreeWidgetItem *node = w.typeNode(type);
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out.join(u',');
    }
};

TEST_F(PlSqlStructure, TextFilterTriggerTextAndEditCompile)
{
    TfmplSQLStru w(main.get());
    EXPECT_EQ(w.cbUpor->currentText(), QStringLiteral("ZALOGA"));
    EXPECT_TRUE(children(w, QStringLiteral("PACKAGE")).contains(QStringLiteral("PCK_STRU")));
    EXPECT_EQ(children(w, QStringLiteral("TRIGGER")), QStringLiteral("ZAL_ARTIKEL_BIU"));
    EXPECT_EQ(children(w, QStringLiteral("PROCEDURE")), QStringLiteral("STRU_PROC"));

    w.edFilter->setText(QStringLiteral("%1.22"));
    w.btRefreshClick();
    EXPECT_EQ(children(w, QStringLiteral("PACKAGE BODY")), QStringLiteral("PCK_STRU"));
    EXPECT_EQ(children(w, QStringLiteral("PACKAGE")), QStringLiteral(""));
    EXPECT_EQ(children(w, QStringLiteral("PROCEDURE")), QStringLiteral(""));
    EXPECT_EQ(children(w, QStringLiteral("TRIGGER")), QStringLiteral("")) << "a text filter lists no triggers";

    w.tvSQLClick(w.typeNode(QStringLiteral("PACKAGE BODY"))->child(0));
    EXPECT_TRUE(w.meSource->toPlainText().startsWith(QStringLiteral("package body pck_stru is")))
        << w.meSource->toPlainText().toStdString();
    const QString saved = dir.filePath(QStringLiteral("pck.sql"));
    w.saveSource(saved);
    EXPECT_EQ(win::readTextFile(saved).text, w.meSource->toPlainText());

    std::unique_ptr<QWidget> editor(w.SpeedButton1Click());
    auto *pl = qobject_cast<TfmEditPL *>(editor.get());
    ASSERT_NE(pl, nullptr);
    const QStringList lines = pl->mePLSQL->lines();
    EXPECT_EQ(lines.first(), QStringLiteral("CREATE OR REPLACE  PACKAGE BODY ZALOGA.PCK_STRU IS"));
    EXPECT_EQ(lines.mid(1).join(u'\n'), w.meSource->lines().mid(1).join(u'\n'));

    w.edFilter->setText(QStringLiteral("%"));
    w.btRefreshClick();
    w.tvSQLClick(w.typeNode(QStringLiteral("TRIGGER"))->child(0));
    const QString trigger = w.meSource->toPlainText();
    EXPECT_TRUE(trigger.startsWith(QStringLiteral("CREATE OR REPLACE TRIGGER "))) << trigger.toStdString();
    EXPECT_TRUE(trigger.contains(QStringLiteral(":new.naziv := upper(:new.naziv);"))) << trigger.toStdString();
    w.tvSQLClick(w.typeNode(QStringLiteral("TRIGGER")));
    EXPECT_EQ(w.meSource->toPlainText(), QString());
}

} // namespace
