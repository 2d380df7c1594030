// Both programs open their main window with the program's caption, and the
// executables stay up until the window is closed.
#include "refresh_tool/main.h"
#include "shell/Main.h"
#include "support/Waits.h"

#include <QApplication>
#include <QProcess>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

TEST(AppWindows, MainWindowsCarryTheProgramNames)
{
    TfmMain sql;
    TfmRFS rfs;
    EXPECT_EQ(sql.windowTitle(), QStringLiteral("Tavr_sql"));
    EXPECT_EQ(rfs.windowTitle(), QStringLiteral("OSVEŽEVANJE TABEL     Ver:4.50 (27.12.2012)  "));
}

TEST(AppWindows, ClosingTheMainWindowEndsTheProgramWithStatusZero)
{
    QPointer<TfmMain> window = new TfmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QTimer::singleShot(0, window, [window] { window->close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(window.isNull());
}

class ProgramRun : public ::testing::TestWithParam<const char *> {};

TEST_P(ProgramRun, StaysUpUntilClosed)
{
    const QString program = qEnvironmentVariable("TAVR_BINARY_DIR") + QStringLiteral("/app/%1/%1").arg(GetParam());
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(kConditionWaitMs)) << program.toStdString();
    EXPECT_FALSE(process.waitForFinished(1500)) << "exited with " << process.exitCode();
    process.kill();
    process.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramRun, ::testing::Values("tavr_sql", "tavr_rfs"));
