// Every window of the administration as the main form opens it, against the stand-in: each fits
// a screen of 1280 x 800 pixels with its frame at the size it opens with.
#include "admin/AdminWindows.h"
#include "shell/Main.h"
#include "shell/ToolWindowTestSupport.h"
#include "shell/WindowRegistry.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The smallest screen the windows are made for, less a window frame's title bar and borders.
const QSize kScreen(1280, 800);
const QSize kFrame(16, 40);

TEST(AdminWindows, EveryWindowOpensWithinAScreenOf1280By800)
{
    if (!standin::available())
        GTEST_SKIP() << "no stand-in server";
    auto main = std::make_unique<TfmMain>();
    main->connUser = QStringLiteral("TAVN");
    main->connServer = standin::demoAlias();
    main->currUserAsTavn = QStringLiteral("TAVN");
    main->currUserAsFaktur = QStringLiteral("FAKTUR");
    main->currCubeCompany = QStringLiteral("ACME");
    oratest::logOn(*main->osOracle);
    registerAdminWindows();
    const QStringList names = windowregistry::registeredWindows();
    ASSERT_GE(names.size(), 20);
    for (const QString &name : names) {
        std::unique_ptr<QWidget> window(windowregistry::create(name, main.get()));
        ASSERT_NE(window, nullptr) << name.toStdString();
        window->show();
        QApplication::processEvents();
        toolwindowtest::snapshot(window.get(), name.toUtf8().constData());
        EXPECT_LE(window->width(), kScreen.width() - kFrame.width()) << name.toStdString();
        EXPECT_LE(window->height(), kScreen.height() - kFrame.height()) << name.toStdString();
        window->hide();
    }
}

} // namespace
