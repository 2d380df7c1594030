// The main() of every test binary: a Qt application (offscreen under ctest), a fresh
// home folder, and, for binaries that need it, their own database on the stand-in server.
#include "StandinDb.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

class StandinEnvironment : public ::testing::Environment {
public:
    void SetUp() override { standin::prepare(); }
    void TearDown() override { standin::release(); }
};

// Under ctest every binary gets an empty home folder of its own, so that files the code
// writes under the home folder (drive folders, settings) never touch the user's.
void freshHome()
{
    const QString home = qEnvironmentVariable("TAVR_TEST_HOME");
    if (home.isEmpty())
        return;
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    freshHome();
    QApplication app(argc, argv);
    if (standin::available())
        ::testing::AddGlobalTestEnvironment(new StandinEnvironment);
    return RUN_ALL_TESTS();
}
