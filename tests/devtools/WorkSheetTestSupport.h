#pragma once
// A main form logged on as TAVN and worksheets opened on it, run as a person runs them: the
// statement typed into the editor, F9 pressed, and the run waited for.
#include "ToolWindowTestSupport.h"
#include "common/IDialogs.h"
#include "devtools/workshet.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/TextEditor.h"
#include "shell/CThemedDBGrid.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace worksheettest {

class WorkSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        main->connServer = standin::demoAlias();
        oratest::logOn(*main->osOracle, QStringLiteral("TAVN"));
    }
    void TearDown() override
    {
        for (const QPointer<TfmWorkSheet> &w : sheets)
            delete w.data();
        sheets.clear();
        main.reset();
        ClearMessageDialogScript();
    }
    // A new worksheet, named as the main form names it, shown and active.
    TfmWorkSheet *open()
    {
        ++main->workSheetStevec;
        auto *ws = new TfmWorkSheet(main.get());
        ws->setObjectName(QStringLiteral("WorkSheet_%1").arg(main->workSheetStevec));
        ws->setProperty("WorkStevec", main->workSheetStevec);
        sheets << ws;
        toolwindowtest::showActive(ws);
        return ws;
    }
    // Types the text and runs it with F9; waits for the run's report.
    static void run(TfmWorkSheet *ws, const QString &text)
    {
        ws->meWork->setPlainText(text);
        if (!ws->isActiveWindow())
            toolwindowtest::showActive(ws);
        ws->meWork->setFocus();
        QTest::keyClick(ws->meWork, Qt::Key_F9);
        ASSERT_TRUE(ws->waitForRun()) << text.toStdString();
    }

    std::unique_ptr<TfmMain> main;
    QList<QPointer<TfmWorkSheet>> sheets;
};

} // namespace worksheettest
