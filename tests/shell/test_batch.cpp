// The command line of the workbench: splitting lines, the list built from the arguments or a
// command file, the start-up lines and the first CONNECT line with its password codes, the
// result file names, and the process runner.
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "shell/IExec.h"
#include "shell/Main.h"
#include "shell/batch.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QPlainTextEdit>
#include <vector>
#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *line;
    const char *ukaz, *p1, *p2, *p3;
};

class SplitLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, WordAndThreeParameters)
{
    const SplitCase c = GetParam();
    const TCommandLine l = splitCommandLine(QString::fromUtf8(c.line));
    EXPECT_EQ(l.ukaz, QString::fromUtf8(c.ukaz));
    EXPECT_EQ(l.p1, QString::fromUtf8(c.p1));
    EXPECT_EQ(l.p2, QString::fromUtf8(c.p2));
    EXPECT_EQ(l.p3, QString::fromUtf8(c.p3));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLine,
    ::testing::Values(SplitCase{"script upgrade c:\\sql", "SCRIPT", "UPGRADE", "C:\\SQL", ""},
                      SplitCase{"CONNECT TAVN 6 PROD ", "CONNECT", "TAVN", "6", "PROD"},
                      SplitCase{"IMPORT \"  userid=a/b@c file=x.dmp\" next", "IMPORT", "USERID=A/B@C FILE=X.DMP",
                                "NEXT", ""},
                      SplitCase{"GRANT tavn faktur extra more", "GRANT", "TAVN", "FAKTUR", "EXTRA"},
                      SplitCase{"SCRIPT \"no closing quote", "SCRIPT", "", "", ""},
                      SplitCase{"OWNER", "OWNER", "", "", ""},
                      SplitCase{"", "", "", "", ""},
                      SplitCase{"SCRIPT \"C:\\Moja mapa\\dolgo ime skripte, ki je daljše od petdesetih znakov\" X",
                                "SCRIPT", "C:\\MOJA MAPA\\DOLGO IME SKRIPTE, KI JE DALJŠE OD PETDESETIH ZNAKOV",
                                "X", ""}));

// IMPORT's parameters go to the loader as written: the word is upper-cased, its parameters not.
TEST(SplitLineKeepingCase, ParametersKeepTheirCase)
{
    const TCommandLine l =
        splitCommandLine(QStringLiteral("import \"  userid=a/Pw@c file=/tmp/Load.sql\" next"), true);
    EXPECT_EQ(l.ukaz, QStringLiteral("IMPORT"));
    EXPECT_EQ(l.p1, QStringLiteral("userid=a/Pw@c file=/tmp/Load.sql"));
    EXPECT_EQ(l.p2, QStringLiteral("next"));
}

TEST(CommandList, ArgumentsMakeOneLine)
{
    EXPECT_EQ(buildCommandList({"TAVN", "6", "PROD"}), QStringList{"CONNECT TAVN 6 PROD "});
    EXPECT_EQ(buildCommandList({"SCRIPT", "UPGRADE", "C:\\SQL"}), QStringList{"SCRIPT UPGRADE C:\\SQL "});
    EXPECT_EQ(buildCommandList({"TAVN", "90", "PROD", "X"}), QStringList{"CONNECT TAVN 90 PROD X"});
    EXPECT_TRUE(buildCommandList({}).isEmpty());
}

TEST(CommandList, CommandFileLinesAndMissingFile)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("ukazi.txt"), "CONNECT\r\nSCRIPT A B\r\n\r\nOWNER X\r\n");
    EXPECT_EQ(buildCommandList({u'@' + path}), (QStringList{"CONNECT", "SCRIPT A B", "", "OWNER X"}));
    EXPECT_THROW(buildCommandList({u'@' + folder.file(QStringLiteral("missing.txt"))}), std::exception);
}

TEST(PasswordCodes, CodeSetAndDefaults)
{
    for (const char *code : {"6", "7", "Z", "90", "67890QZ", "QZ"})
        EXPECT_TRUE(isPasswordCode(QString::fromUtf8(code))) << code;
    for (const char *word : {"", "TAVN", "5", "ZQ", "A9"})
        EXPECT_FALSE(isPasswordCode(QString::fromUtf8(word))) << word;
    EXPECT_EQ(defaultPasswordOfCode("6", "U"), "KORVA58");
    EXPECT_EQ(defaultPasswordOfCode("0", "U"), "GORMANTEX71");
    EXPECT_EQ(defaultPasswordOfCode("Z", "U"), "U");
    EXPECT_EQ(defaultPasswordOfCode("Q", "U"), "");
    EXPECT_EQ(defaultPasswordOfCode("90", "U"), "");
}

// The main form reads its command line while it is created.
class CommandLineOfMainForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini = folder.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\nCURR_SERVER=SETTINGS\r\n");
        monitorini::setWorkbenchPath(ini);
    }
    void TearDown() override
    {
        setProgramArguments({});
        monitorini::setWorkbenchPath(QString());
    }
    std::unique_ptr<TfmMain> start(const QStringList &args)
    {
        setProgramArguments(args);
        return std::make_unique<TfmMain>();
    }
    TestFolder folder;
    QString ini;
};

TEST_F(CommandLineOfMainForm, NoArgumentsNoRun)
{
    auto main = start({});
    EXPECT_FALSE(main->declRunParam);
    EXPECT_FALSE(main->pAutoG);
    EXPECT_EQ(batchExitStatus(), 0);
}

struct CodeCase {
    const char *password;
    const char *stored; // stored password of TAVN on PROD, or nullptr
    const char *expected;
    bool audit;
};

class PasswordWord : public CommandLineOfMainForm, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(PasswordWord, ResolvesToStoredOrBuiltInPassword)
{
    const CodeCase c = GetParam();
    if (c.stored)
        TKript::shraniGeslo(QStringLiteral("PROD"), QStringLiteral("TAVN"), QString(), QString::fromUtf8(c.stored));
    // The arguments build a CONNECT line only for a code; a command file holds any password word.
    QStringList args{"tavn", QString::fromUtf8(c.password), "PROD"};
    if (!isPasswordCode(args[1]))
        args = QStringList{u'@' + folder.write(QStringLiteral("ukazi.txt"), "CONNECT TAVN " + QByteArray(c.password) + " PROD\r\n")};
    auto main = start(args);
    EXPECT_TRUE(main->declRunParam);
    EXPECT_TRUE(main->pAutoG);
    EXPECT_EQ(main->connUser, "TAVN");
    EXPECT_EQ(main->connServer, "PROD");
    EXPECT_EQ(main->connPassword, QString::fromUtf8(c.expected));
    EXPECT_EQ(main->p_ScriptAudit, c.audit);
}

INSTANTIATE_TEST_SUITE_P(Codes, PasswordWord,
                         ::testing::Values(CodeCase{"6", nullptr, "KORVA58", false},
                                           CodeCase{"6", "SHRANJENO", "SHRANJENO", false},
                                           CodeCase{"A9", nullptr, "VENK4826", true},
                                           CodeCase{"90", nullptr, "", false},
                                           CodeCase{"90", "SHRANJENO", "SHRANJENO", false},
                                           CodeCase{"Q", nullptr, "", false}));

TEST_F(CommandLineOfMainForm, CommandFileTakesTheArgumentsIntoItsFirstConnectLine)
{
    const QString file = folder.write(QStringLiteral("ukazi.txt"), "LANGUAGE slo\r\nSAVELOGINDATA\r\nCONNECT\r\n"
                                                                   "CONNECT FAKTUR FAKTUR OTHER\r\nCLEARLOGINDATA\r\n");
    auto main = start({u'@' + file, "tavn", "7", "prod"});
    EXPECT_EQ(main->meVhodParam->toPlainText().split(u'\n').size(), 5);
    EXPECT_EQ(main->currLanguage, "SLO");
    EXPECT_TRUE(main->bSaveLoginData);
    EXPECT_TRUE(main->bClearLoginData);
    EXPECT_EQ(main->connUser, "TAVN");
    EXPECT_EQ(main->connServer, "prod");
    EXPECT_EQ(main->connPassword, "BRIMO47");
    EXPECT_EQ(main->connPasswordUtil, "BRIMO47");
}

TEST_F(CommandLineOfMainForm, AuditPrefixAloneLeavesThePasswordToTheRememberedLogin)
{
    const QString file = folder.write(QStringLiteral("ukazi.txt"), "SAVELOGINDATA\r\nCONNECT TAVN A PROD\r\n");
    auto main = start({u'@' + file});
    EXPECT_TRUE(main->p_ScriptAudit);
    EXPECT_TRUE(main->bHaveToSaveLoginData);
    EXPECT_EQ(main->connServer, "PROD");
    EXPECT_EQ(main->connPassword, "");
}

TEST_F(CommandLineOfMainForm, SaveLoginDataAfterTheConnectLineDoesNotCount)
{
    const QString file = folder.write(QStringLiteral("ukazi.txt"), "CONNECT TAVN\r\nSAVELOGINDATA\r\n");
    auto main = start({u'@' + file});
    EXPECT_TRUE(main->bSaveLoginData);
    EXPECT_FALSE(main->bHaveToSaveLoginData);
    // An empty password word leaves the server of the settings.
    EXPECT_EQ(main->connServer, "SETTINGS");
}

TEST_F(CommandLineOfMainForm, MissingCommandFileFailsTheRun)
{
    auto main = start({QStringLiteral("@") + folder.file(QStringLiteral("nothing.txt")), "TAVN", "6", "PROD"});
    EXPECT_TRUE(main->declRunParam);
    EXPECT_TRUE(main->meVhodParam->toPlainText().isEmpty());
    EXPECT_EQ(batchExitStatus(), 1);
}

TEST_F(CommandLineOfMainForm, MultiInstallationRequestNeedsTheRunAndTheFile)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    folder.write(QStringLiteral("MU_ukazi.txt"), "CONNECT TAVN TAVN PROD\r\n");
    {
        auto plain = start({QStringLiteral("@MU_ukazi.txt")});
        EXPECT_FALSE(plain->currMoreInstall); // no file vecInstalacij
        EXPECT_EQ(plain->connUser, "TAVN");
    }
    folder.write(QStringLiteral("vecInstalacij"), "PROD=TRUE\r\n");
    {
        auto plain = start({QStringLiteral("@MU_ukazi.txt")});
        EXPECT_FALSE(plain->currMoreInstall); // no per-installation run
    }
    setPerInstallationRun([](TfmMain &) { return true; });
    auto main = start({QStringLiteral("@mu_ukazi.txt")});
    setPerInstallationRun({});
    QDir::setCurrent(previous);
    EXPECT_TRUE(main->currMoreInstall);
    EXPECT_EQ(main->meVhod->toPlainText(), "PROD=TRUE");
    EXPECT_EQ(main->connUser, "TAVN");
}

TEST_F(CommandLineOfMainForm, OutputFileNames)
{
    auto main = start({});
    QString folderOut;
    EXPECT_EQ(outputFileName(*main, "C:\\IZPIS\\razlike.txt", folderOut, "DF"), "C:\\IZPIS\\DF!.txt");
    EXPECT_EQ(folderOut, "C:\\IZPIS\\");
    EXPECT_EQ(outputFileName(*main, "sistem.txt", folderOut, "SI"), "a:\\SI");
    EXPECT_EQ(folderOut, "a:\\");
    // A path of this machine keeps its folder.
    EXPECT_EQ(outputFileName(*main, "/TMP/UPG/STMTS.SQL", folderOut, "QU"), "/TMP/UPG/QU");
    EXPECT_EQ(folderOut, "/TMP/UPG/");
}

TEST(ProcessRunner, ExitCodeOfTheProcess)
{
    EXPECT_EQ(runProcessAndWait(QStringLiteral("sh -c \"exit 0\"")), 0);
    EXPECT_EQ(runProcessAndWait(QStringLiteral("sh -c \"exit 7\"")), 7);
}

TEST(ProcessRunner, InputReachesTheProcessAndEnds)
{
    EXPECT_EQ(runProcessAndWait(
                  QStringLiteral("sh -c \"read -r x && case $x in 'Pass word') ! read -r y;; *) exit 3;; esac\""),
                  "Pass word\n"),
              0);
    // Without input the process reads the end at once and does not wait for a person.
    EXPECT_EQ(runProcessAndWait(QStringLiteral("sh -c \"read -r x; exit $?\"")), 1);
}

TEST(ProcessRunner, ProgramThatCannotStart)
{
    try {
        runProcessAndWait(QStringLiteral("/no/such/loader FILE=X"));
        FAIL() << "no exception";
    } catch (const EExecError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ne morem štartati procesa. \r\n\r\n/no/such/loader FILE=X"));
    }
}

TEST(ProcessRunner, ProcessKilledBySignal)
{
    EXPECT_THROW(runProcessAndWait(QStringLiteral("sh -c \"kill -9 $$\"")), EExecError);
}

struct PlatformCase {
    const char *name;
    const char *display, *wayland, *platform; // the environment, nullptr when unset
    std::vector<const char *> arguments;      // after the program
    const char *chosen;                       // QT_QPA_PLATFORM afterwards, nullptr when unset
};

class PlatformWithoutDisplay : public ::testing::TestWithParam<PlatformCase> {
protected:
    void SetUp() override
    {
        for (const char *name : kNames)
            saved.append(qgetenv(name));
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
            setOrUnset(kNames[i], saved[i].isNull() ? nullptr : saved[i].constData());
    }
    static void setOrUnset(const char *name, const char *value)
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    static constexpr const char *kNames[3] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QList<QByteArray> saved;
};

// The platform is chosen only for a command line where nothing shows and nothing was chosen.
TEST_P(PlatformWithoutDisplay, OffscreenOnlyForACommandLineWithoutDisplayOrChoice)
{
    const PlatformCase c = GetParam();
    setOrUnset("DISPLAY", c.display);
    setOrUnset("WAYLAND_DISPLAY", c.wayland);
    setOrUnset("QT_QPA_PLATFORM", c.platform);
    std::vector<char *> argv{const_cast<char *>("tavr_sql")};
    for (const char *a : c.arguments)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    chooseOffscreenWithoutDisplay(int(argv.size()) - 1, argv.data());
    if (c.chosen)
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.chosen));
    else
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PlatformWithoutDisplay,
    ::testing::Values(PlatformCase{"CommandFileNoDisplay", nullptr, nullptr, nullptr, {"@u.txt"}, "offscreen"},
                      PlatformCase{"EmptyDisplay", "", "", nullptr, {"TAVN", "6", "PROD"}, "offscreen"},
                      PlatformCase{"NoArguments", nullptr, nullptr, nullptr, {}, nullptr},
                      PlatformCase{"X11Display", ":0", nullptr, nullptr, {"@u.txt"}, nullptr},
                      PlatformCase{"WaylandDisplay", nullptr, "wayland-0", nullptr, {"@u.txt"}, nullptr},
                      PlatformCase{"PlatformInEnvironment", nullptr, nullptr, "minimal", {"@u.txt"}, "minimal"},
                      PlatformCase{"PlatformArgument", nullptr, nullptr, nullptr, {"-platform", "vnc", "@u.txt"},
                                   nullptr},
                      PlatformCase{"PlatformArgumentTwoDashes", nullptr, nullptr, nullptr,
                                   {"@u.txt", "--platform", "vnc"}, nullptr}),
    [](const ::testing::TestParamInfo<PlatformCase> &c) { return std::string(c.param.name); });

} // namespace
