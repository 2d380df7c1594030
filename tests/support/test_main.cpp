// The main() of every test binary: a Qt application (offscreen under ctest), a fresh
// home folder, and, for binaries that need it, their own database on the stand-in server.
#include "StandinDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

// The driver appends every server message it could not answer as Oracle does to the file
// TAVR_UNMAPPED_SERVER_MESSAGES names (ctest sets it, and the programs a test starts inherit
// it). A test during which the file grew fails with those messages.
class UnmappedMessageCheck : public ::testing::EmptyTestEventListener {
public:
    explicit UnmappedMessageCheck(QString path) : path_(std::move(path)) { QFile(path_).remove(); }

    void OnTestStart(const ::testing::TestInfo &) override { seen_ = QFile(path_).size(); }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        QFile file(path_);
        if (file.size() <= seen_ || !file.open(QIODevice::ReadOnly))
            return;
        file.seek(seen_);
        ADD_FAILURE() << "server messages that the driver did not turn into Oracle's:\n"
                      << file.readAll().toStdString();
    }

private:
    QString path_;
    qint64 seen_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    freshHome();
    const QString unmapped = qEnvironmentVariable("TAVR_UNMAPPED_SERVER_MESSAGES");
    if (!unmapped.isEmpty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new UnmappedMessageCheck(unmapped));
    QApplication app(argc, argv);
    if (standin::available())
        ::testing::AddGlobalTestEnvironment(new StandinEnvironment);
    return RUN_ALL_TESTS();
}
