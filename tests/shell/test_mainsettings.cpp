/*
 * Checks how the settings in MONITOR.INI are read into a MainSettings, corrected and written back.
 * Tests run in a folder of their own, put a file there as bytes, pass it through readMonitorIni or
 * writeMonitorIni and compare the fields, the problem list or the bytes on disk. The fixture also
 * sets a process-wide workbench path, which loadMonitorIni depends on, and clears it afterwards.
 * Two helper classes watch a save from outside: one counts how often the file is put in place, the
 * other makes a write fail part way. The last test runs the ini-default script and reads its
 * result back through the same reader.
 */
#include "shell/MainSettings.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/win/FileError.h"
#include "platform/win/IniFile.h"
#include "platform/win/WinPath.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// With the form width below, these give the limits of the compact position: 768 - 110 = 658 for
// the top and 1024 - 700 - 35 = 289 for the left.
const QSize kScreen(1024, 768);
const int kFormWidth = 700;

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages left by an earlier test would otherwise turn up in the list that a test
        // compares as a whole.
        TakeUnattendedMessages();
        // loadMonitorIni is given no file, so this path is what leads it to the MONITOR.INI of the
        // test folder.
        monitorini::setWorkbenchPath(dir.file(QStringLiteral("MONITOR.INI")));
    }
    void TearDown() override
    {
        // The path and the dialog language outlive the fixture object, so both are put back before
        // the next test starts.
        monitorini::setWorkbenchPath(QString());
        SetMessageDialogLanguage(QString());
    }
    // The names of the files in the test folder.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // Copies the bytes as they are, so the Windows-1250 text is not converted on the way and the
    // shared original is never written to. Returns the path of the copy.
    QString copyFixture() { return dir.write(QStringLiteral("MONITOR.INI"), readBytes(fixturePath("shell/MONITOR.INI"))); }
    TestFolder dir;
};

} // namespace

TEST_F(Settings, NoFileGivesEveryDefault)
{
    MainSettings s;
    // A file that does not exist is no problem to report: the list stays empty and the defaults
    // stand.
    EXPECT_TRUE(readMonitorIni(s, win::IniFile(dir.file(QStringLiteral("none.ini"))), kScreen, kFormWidth).isEmpty());
    // The program folder with a closing separator is the default of both the comments file and the
    // TAVRELO folder.
    const QString folder = win::programFolder() + u'/';
    EXPECT_EQ(s.currentDateFormat, QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(s.CurrStructureSelected, QStringLiteral("D"));
    EXPECT_EQ(s.currVerType, QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER"));
    EXPECT_EQ(s.currForceOCI, QStringLiteral("No"));
    EXPECT_EQ(s.currLargeRBName, QStringLiteral("LARGERB"));
    EXPECT_EQ(s.currDescriptor, QStringLiteral(","));
    EXPECT_EQ(s.currMacroFile, QStringLiteral("TAVR_SQL.MCR"));
    EXPECT_EQ(s.currEditPLFont, QStringLiteral("Ms Sans Serif"));
    EXPECT_EQ(s.currMinimizedMain, QStringLiteral("N"));
    EXPECT_EQ(s.currCommentsFile, folder);
    EXPECT_EQ(s.currShowLogType, QStringLiteral("LONG"));
    EXPECT_EQ(s.currLoader, QStringLiteral("IMP80"));
    EXPECT_EQ(s.currLanguage, QStringLiteral("ANG"));
    EXPECT_FALSE(s.currUnicode);
    EXPECT_EQ(s.currCharset, QStringLiteral("EASTEUROPE_CHARSET"));
    EXPECT_EQ(s.currShrani, QStringLiteral("N"));
    EXPECT_EQ(s.currTAVRELODir, folder);
    EXPECT_EQ(s.currEditWidth, 0);
    EXPECT_EQ(s.currEditHeight, 0);
    EXPECT_TRUE(s.connUser.isEmpty() && s.currVerOwner.isEmpty() && s.CurrentEditInitDir.isEmpty());
    EXPECT_TRUE(s.connPassword.isEmpty() && s.connPasswordUtil.isEmpty());
    // The compact form goes to the lower right corner.
    EXPECT_EQ(s.currMinTop, 768 - 110);
    // 1024 - 700 - 35 = 289, the largest left position that CompactPositionIsClamped lets through.
    EXPECT_EQ(s.currMinLeft, 1024 - kFormWidth - 35);
}

TEST_F(Settings, HandWrittenWindows1250FileReadsAsWritten)
{
    const QString path = copyFixture();
    // The passwords come from this store and not from the file, whose CURR_PASSWORD line holds
    // only xxxxx. They have to be stored before the file is read, and they come back in upper
    // case.
    TKript::shraniGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVN"), QString(), QStringLiteral("tavnpw"));
    TKript::shraniGeslo(QStringLiteral("TAVRELO"), QStringLiteral("TAVR_UTIL"), QString(), QStringLiteral("utilpw"));
    MainSettings s;
    EXPECT_TRUE(readMonitorIni(s, win::IniFile(path), kScreen, kFormWidth).isEmpty());
    EXPECT_EQ(s.connUser, QStringLiteral("TAVN"));  // first key wins, upper-cased
    EXPECT_EQ(s.currVerOwner, QStringLiteral("TAVN"));
    EXPECT_EQ(s.connServer, QStringLiteral("TAVRELO"));
    EXPECT_EQ(s.CurrentEditInitDir, QStringLiteral("C:\\SQL\\Šifranti\\"));
    // Reading fills both fields with the same folder; the temporary one is the one that a save
    // writes.
    EXPECT_EQ(s.TmpCurrentEditInitDir, s.CurrentEditInitDir);
    EXPECT_EQ(s.currentDateFormat, QStringLiteral("DD.MM.YYYY HH24:MI:SS"));
    EXPECT_TRUE(s.currUnicode);  // only "N" switches it off
    EXPECT_EQ(s.currLargeRBName, QStringLiteral("RBS_VELIK"));
    EXPECT_EQ(s.currMinTop, 768 - 110);
    EXPECT_EQ(s.currMinLeft, 40);
    EXPECT_EQ(s.currEditWidth, 640);
    EXPECT_EQ(s.currLanguage, QStringLiteral("SLO"));
    EXPECT_EQ(s.currOwner, QStringLiteral("Žiga"));
    // One owner in the file fills this field as well, with its letter case and its non-ASCII first
    // letter kept.
    EXPECT_EQ(s.currOwnerFile, QStringLiteral("Žiga"));
    EXPECT_EQ(s.currShrani, QStringLiteral("ECM1"));
    EXPECT_EQ(s.connPassword, QStringLiteral("TAVNPW"));
    EXPECT_EQ(s.connPasswordUtil, QStringLiteral("UTILPW"));
}

TEST_F(Settings, WrongWholeNumbersKeepTheirDefaultsAndAreNamed)
{
    // Four kinds of value: no number at all, a number with a tail, an empty value and a negative
    // number. The tail makes the whole value wrong, so 12px does not become 12. The empty value
    // counts as not given and is not reported.
    const QString path = dir.write(QStringLiteral("MONITOR.INI"),
                                   "[PL/SQL]\r\nCURR_MIN_TOP=abc\r\nCURR_EDIT_HEIGHT=12px\r\nCURR_EDIT_WIDTH=\r\n"
                                   "CURR_MIN_LEFT=-20\r\n");
    MainSettings s;
    const QStringList english = readMonitorIni(s, win::IniFile(path), kScreen, kFormWidth);
    EXPECT_EQ(english, (QStringList{
                           "MONITOR.INI: the value \"abc\" of CURR_MIN_TOP is not a whole number; 0 is used instead.",
                           "MONITOR.INI: the value \"12px\" of CURR_EDIT_HEIGHT is not a whole number; 0 is used instead."}));
    // The 0 that replaces abc then goes through the position rule, which takes a top of 0 as not
    // set and gives 768 - 110 = 658.
    EXPECT_EQ(s.currMinTop, 768 - 110);
    EXPECT_EQ(s.currMinLeft, -20);
    EXPECT_EQ(s.currEditHeight, 0);
    EXPECT_EQ(s.currEditWidth, 0);

    // The language is written before the file is loaded again, so the same two problems must now
    // be told in Slovene. That works only if loadMonitorIni sets the dialog language before it
    // words its messages.
    win::IniFile(path).writeString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LANGUAGE"), QStringLiteral("SLO"));
    loadMonitorIni(s, kScreen, kFormWidth);
    EXPECT_EQ(MessageDialogLanguage(), QStringLiteral("SLO"));
    EXPECT_EQ(TakeUnattendedMessages(),
              (QStringList{"MONITOR.INI: vrednost \"abc\" ključa CURR_MIN_TOP ni celo število; uporabljena je vrednost 0.",
                           "MONITOR.INI: vrednost \"12px\" ključa CURR_EDIT_HEIGHT ni celo število; uporabljena je "
                           "vrednost 0."}));
}

TEST_F(Settings, CompactPositionIsClamped)
{
    struct Case {
        int top, left, expectedTop, expectedLeft;
    };
    // The limits are 658 and 289. A 0 stands for not set and gives the limit, the limit itself
    // stays, one more (659, 290) is pulled back to it, and 1 or a negative value is kept.
    const Case cases[] = {
        {0, 0, 658, 289}, {658, 289, 658, 289}, {659, 290, 658, 289}, {100, 1, 100, 1}, {-5, -7, -5, -7},
    };
    for (const Case &c : cases) {
        // Each round writes the same file anew, so only the two keys of this case are in it.
        const QString path = dir.write(QStringLiteral("MONITOR.INI"),
                                       QStringLiteral("[PL/SQL]\r\nCURR_MIN_TOP=%1\r\nCURR_MIN_LEFT=%2\r\n")
                                           .arg(c.top)
                                           .arg(c.left)
                                           .toLatin1());
        // A new object per case keeps the position of the case before from passing for a result.
        MainSettings s;
        readMonitorIni(s, win::IniFile(path), kScreen, kFormWidth);
        EXPECT_EQ(s.currMinTop, c.expectedTop) << c.top;
        EXPECT_EQ(s.currMinLeft, c.expectedLeft) << c.left;
    }
}

TEST_F(Settings, WritingKeepsForeignLinesAndReadsBack)
{
    const QString path = copyFixture();
    win::IniFile ini(path);
    MainSettings s;
    readMonitorIni(s, ini, kScreen, kFormWidth);
    // Only the temporary folder is changed here; after the save it has to come back as
    // CurrentEditInitDir.
    s.TmpCurrentEditInitDir = QStringLiteral("C:\\NOVO\\");
    s.currentScript = QStringLiteral("Skripta_č.sql");
    s.currUnicode = false;
    s.currEditHeight = 480;
    // The two texts are the top and left positions as typed. " 7x" is written without its leading
    // blank but is otherwise not checked, so the fault shows only when the file is read again.
    writeMonitorIni(s, ini, QStringLiteral("12"), QStringLiteral(" 7x"), QStringLiteral("ANG"));

    // The raw bytes are compared, since decoded text would not show a change of encoding. The
    // literals below are split after some hex escapes because a following letter a would be read
    // as one more hex digit.
    const QByteArray bytes = readBytes(path);
    // Still Windows-1250, the lines the program does not own untouched.
    for (const QByteArray &line : {QByteArray("; Nastavitve delovne postaje \x96 ro\xE8no urejene\r\n"),
                                   QByteArray("vrstica brez ena\xE8""aja\r\n"), QByteArray("[SELECTED]\r\nTABELA=KR031ORG0\r\n"),
                                   QByteArray("[RFS]\r\nPOT=C:\\PRENOS\\\xC8""a\xE8""ak\\\r\n"),
                                   QByteArray("CURR_USER=second wins not\r\n")}) {
        EXPECT_TRUE(bytes.contains(line)) << line.toStdString();
    }
    // A save puts the same mask in both password keys, so no password reaches the file.
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_PASSWORD")), QStringLiteral("xxxxx"));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_PASSWORDUTIL")), QStringLiteral("xxxxx"));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_UNICODE")), QStringLiteral("N"));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_MIN_LEFT")), QStringLiteral("7x"));
    // This key lives in the section MONITOR and not in PL/SQL, and has to keep its value there.
    EXPECT_EQ(ini.readString(QStringLiteral("MONITOR"), QStringLiteral("CURR_SHRANI")), QStringLiteral("ECM1"));

    // Reading into a second object shows what the file really holds; the first one still has the
    // values set above.
    MainSettings again;
    const QStringList problems = readMonitorIni(again, ini, kScreen, kFormWidth);
    EXPECT_EQ(problems.size(), 1);  // CURR_MIN_LEFT as typed in the dialog
    EXPECT_EQ(again.CurrentEditInitDir, QStringLiteral("C:\\NOVO\\"));
    EXPECT_EQ(again.currentScript, QStringLiteral("Skripta_č.sql"));
    EXPECT_EQ(again.currEditHeight, 480);
    EXPECT_EQ(again.currMinTop, 12);
    EXPECT_EQ(again.currLanguage, QStringLiteral("ANG"));
    EXPECT_FALSE(again.currUnicode);
    // These fields were not changed between the read and the write, so each must survive the round
    // trip exactly. Pointers to members let one loop compare them all.
    for (auto field : {&MainSettings::connUser, &MainSettings::connServer, &MainSettings::currOwner,
                       &MainSettings::currentDateFormat, &MainSettings::currLargeRBName, &MainSettings::currVerOwner,
                       &MainSettings::currCommentsFile, &MainSettings::currTAVRELODir, &MainSettings::currMacroFile}) {
        EXPECT_EQ(again.*field, s.*field);
    }
}

TEST_F(Settings, FailedWriteIsReported)
{
    // A folder stands where the file should be: neither readable nor replaceable.
    const QString path = dir.file(QStringLiteral("MONITOR.INI"));
    // Makes a folder under the very name of the file, which blocks reading and writing alike,
    // whatever the rights of the user.
    ASSERT_TRUE(QDir().mkpath(path));
    win::IniFile ini(path);
    MainSettings s;
    EXPECT_THROW(writeMonitorIni(s, ini, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("ANG")),
                 win::FileError);
    // A file that is there but cannot be read must raise an error. Falling back to the defaults is
    // right only for a missing file.
    EXPECT_THROW(readMonitorIni(s, ini, kScreen, kFormWidth), win::FileError);
}

namespace {

// Counts the times a file of a folder is put in place (created, or renamed over the old one).
class PlacementCounter {
public:
    // Counting starts with the construction, so files placed earlier are left out. Without
    // IN_NONBLOCK, count() would hang as soon as no event is left.
    PlacementCounter(const QString &folder, QString name) : fd_(inotify_init1(IN_NONBLOCK)), name_(std::move(name))
    {
        // IN_CREATE reports a new file and IN_MOVED_TO one renamed into place. Rewriting an
        // existing file raises neither and would count as 0.
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~PlacementCounter() { close(fd_); }
    // Takes the waiting events out of the queue, so a second call counts only what happened since
    // the first.
    int count() const
    {
        int placed = 0;
        // The bytes are read as inotify_event records, which need the alignment of that type.
        alignas(inotify_event) char buffer[64 * 1024];
        // One read may bring several events; once the queue is empty it returns -1 and the loop
        // ends.
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                // An event with len 0 carries no name to read. Other names, such as that of a
                // temporary file, are passed over.
                if (event->len > 0 && QFile::decodeName(event->name) == name_)
                    ++placed;
                // Records differ in length: len covers the name with its padding, so it leads to
                // the start of the next record.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return placed;
    }

private:
    int fd_;
    QString name_;
};

// Lets files of this process grow to at most limit bytes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process when a file would pass the limit. With the signal
        // ignored, the write returns an error that the program can report.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so that no write can meet the low limit while the signal is
        // deadly again.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

TEST_F(Settings, SavingReplacesTheFileOnceAndLeavesNoTemporaryFile)
{
    const QString path = copyFixture();
    const QByteArray before = readBytes(path);
    win::IniFile ini(path);
    MainSettings s;
    readMonitorIni(s, ini, kScreen, kFormWidth);
    // The fixture has no CURR_LOADER line, so this save has to add a key as well as replace
    // values.
    s.currLoader = QStringLiteral("/opt/loader");
    // Created after the copy and the read, since the copying itself would count as a placement.
    const PlacementCounter placements(dir.path(), QStringLiteral("MONITOR.INI"));
    writeMonitorIni(s, ini, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("SLO"));
    // Many keys are written but the file is replaced once, so another reader never meets a file
    // with only some of them.
    EXPECT_EQ(placements.count(), 1);
    EXPECT_EQ(files(), QStringList{QStringLiteral("MONITOR.INI")});
    // Every key is in, the comment and the foreign sections kept, in CR LF lines.
    const QByteArray after = readBytes(path);
    // The first line, up to and including its line feed, must be the same bytes as before.
    EXPECT_TRUE(after.startsWith(before.left(before.indexOf('\n') + 1)));
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(after.count("\n"), after.count("\r\n"));
    EXPECT_TRUE(after.contains("[SELECTED]\r\nTABELA=KR031ORG0\r\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LOADER")), QStringLiteral("/opt/loader"));
    EXPECT_EQ(ini.readString(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LANGUAGE")), QStringLiteral("SLO"));
    EXPECT_EQ(ini.keys(QStringLiteral("PL/SQL")).size(), 40); // each key of the section once
}

TEST_F(Settings, AWriteThatFailsLosesNothing)
{
    const QString path = copyFixture();
    const QByteArray before = readBytes(path);
    win::IniFile ini(path);
    MainSettings s;
    readMonitorIni(s, ini, kScreen, kFormWidth);
    {
        // Files may not grow past 64 bytes: the write fails part way through.
        const FileSizeLimit limit(64);
        // The limit ends with this block, so the checks below and the later tests run without it.
        EXPECT_THROW(writeMonitorIni(s, ini, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ANG")),
                     win::FileError);
    }
    // The old content is complete, not cut off at 64 bytes, and the next check finds no
    // half-written file beside it.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(files(), QStringList{QStringLiteral("MONITOR.INI")});
}

namespace {

// scripts/ini-default, as scripts/run calls it for the loader of IMPORT.
int putDefault(const QString &folder, const QString &value)
{
    // Returns the exit code of the script, or -1 when it crashed, which no caller takes for
    // success.
    QProcess p;
    // TAVR_SOURCE_DIR must name the source folder. The arguments go as a list, so a blank in the
    // folder name splits nothing.
    p.start(qEnvironmentVariable("TAVR_SOURCE_DIR") + QStringLiteral("/scripts/ini-default"),
            {folder, QStringLiteral("CURR_LOADER"), value});
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST_F(Settings, RunScriptNamesTheLoaderWhenTheFileHasNone)
{
    // No file: one is made that the program reads.
    ASSERT_EQ(putDefault(dir.path(), QStringLiteral("/opt/tavrelo/tavr_loader")), 0);
    MainSettings made;
    readMonitorIni(made, win::IniFile(dir.file(QStringLiteral("MONITOR.INI"))), kScreen, kFormWidth);
    EXPECT_EQ(made.currLoader, QStringLiteral("/opt/tavrelo/tavr_loader"));

    // A hand-written Windows-1250 file without the key: the key joins its section, every
    // other byte stays.
    const QString path = copyFixture();
    // The copy has replaced the file that the script made above, so this part starts from the
    // fixture alone.
    const QByteArray before = readBytes(path);
    ASSERT_EQ(putDefault(dir.path(), QStringLiteral("/opt/tavrelo/tavr_loader")), 0);
    QByteArray expected = before;
    // 21 is the length of the line searched for: 13 for CURR_PASSWORD, 1 for the equals sign, 5
    // for the mask and 2 for CR LF. The new line therefore goes directly after it.
    expected.insert(before.indexOf("CURR_PASSWORD=xxxxx\r\n") + 21, "CURR_LOADER=/opt/tavrelo/tavr_loader\r\n");
    EXPECT_EQ(readBytes(path), expected);
    MainSettings s;
    readMonitorIni(s, win::IniFile(path), kScreen, kFormWidth);
    EXPECT_EQ(s.currLoader, QStringLiteral("/opt/tavrelo/tavr_loader"));
    // A value from elsewhere in the section still reads as before, so the inserted line has not
    // upset its neighbours.
    EXPECT_EQ(s.currLanguage, QStringLiteral("SLO"));

    // A loader named already stays.
    ASSERT_EQ(putDefault(dir.path(), QStringLiteral("/elsewhere")), 0);
    // The whole file is compared, so the second call has neither changed the value nor added a
    // second line.
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(files(), QStringList{QStringLiteral("MONITOR.INI")});
}
