#pragma once
// What the tests of the structure browsers share: a main form logged on to the stand-in as
// the stock schema ZALOGA (its tables, keys, trigger and views come with the stand-in), and
// the texts of a tree.
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "platform/ora/OracleQuery.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace structuretest {

// The texts of a tree's nodes, each indented by two blanks per level.
inline QStringList treeLines(const QTreeWidgetItem *item, int level = 0)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) {
        out << QString(level * 2, u' ') + item->child(i)->text(0);
        out << treeLines(item->child(i), level + 1);
    }
    return out;
}

// The lines of a whole tree, joined by line feeds.
inline QString treeText(const QTreeWidget *tree) { return treeLines(tree->invisibleRootItem()).join(u'\n'); }

// Lines joined by line feeds, as the expected side of a comparison.
inline QString lines(const QStringList &list) { return list.join(u'\n'); }

class StandinWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        ASSERT_TRUE(dir.isValid());
        monitorini::setWorkbenchPath(dir.filePath(QStringLiteral("MONITOR.INI")));
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("ZALOGA");
        main->currOwner = QStringLiteral("zaloga");
        main->connServer = standin::demoAlias();
        main->currCommentsFile = dir.path() + u'/';
        oratest::logOn(*main->osOracle, QStringLiteral("ZALOGA"));
    }
    void TearDown() override
    {
        main.reset();
        monitorini::setWorkbenchPath(QString());
        ClearMessageDialogScript();
    }

    // The first value of a query on the main session.
    QString value(const QString &sql) { return oratest::firstValue(*main->osOracle, sql, QStringLiteral("<none>")); }
    void run(const QString &sql)
    {
        TOracleQuery q(main->osOracle);
        q.setSql(sql);
        q.execute();
    }

    QTemporaryDir dir;
    std::unique_ptr<TfmMain> main;
};

} // namespace structuretest
