// The business system's log viewers on the stand-in: the month's log read from the server and
// split into entries, the login log shown per login and summed per user and workstation, the
// check of the logged-in sessions, and the batch word SHOWLOG.
#include "AdminTestSupport.h"
#include "admin/showLog.h"
#include "admin/tavrLog.h"
#include "shell/BatchProgram.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QProcessEnvironment>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

TEST(TavrLogWork, EntriesNewestFirstWithTheirDescriptions)
{
    const struct {
        const char *text;
        QList<TTavrLogEntry> entries;
    } cases[] = {
        {"intro\r\n##01 10:00:00/ANA/PRIJAVA\r\nprva\r\ndruga\r\n##02 11:00/BOR/ODJAVA/X\r\n",
         {{" 02.05.2010  11:00", "  BOR", "  ODJAVA", ""},
          {" 01.05.2010  10:00:00", "  ANA", "  PRIJAVA", "prva\r\ndruga\r\n"}}},
        // the last line is not ended by a line break: it is not used
        {"##01 10:00:00/ANA/PRIJAVA\r\nopis\r\n##02 11:00:00/BOR/ODJAVA",
         {{" 01.05.2010  10:00:00", "  ANA", "  PRIJAVA", "opis\r\n"}}},
        {"##03 brez polj\nopis\n", {{" 03.05.2010  brez polj", "  ", "  ", "opis\r\n"}}},
        {"##04 12:00:00/SAMO\n", {{" 04.05.2010  12:00:00", "  SAMO", "  ", ""}}},
        {"samo opis\r\n", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTavrLogWork::parse(QString::fromUtf8(c.text), QStringLiteral("05"), QStringLiteral("2010")),
                  c.entries)
            << c.text;
}

TEST(TavrLogWork, KindsOfTheSetting)
{
    EXPECT_EQ(TTavrLogWork::kinds(QStringLiteral(" LONG, SHORT,,  ")), (QStringList{"LONG", "SHORT"}));
    EXPECT_TRUE(TTavrLogWork::kinds(QString()).isEmpty());
}

TLoginLogRow login(const char *status, const char *user, const char *station, const char *time, const char *gets)
{
    TLoginLogRow r;
    r.status = QLatin1String(status);
    r.user = QLatin1String(user);
    r.station = QLatin1String(station);
    r.osUser = QStringLiteral("os") + r.user;
    r.dateFrom = QStringLiteral("from-") + QLatin1String(time);
    r.dateTo = QStringLiteral("to-") + QLatin1String(time);
    r.time = QLatin1String(time);
    r.module = QStringLiteral("TAV");
    r.version = QStringLiteral("1.2");
    r.counter = QLatin1String(time);
    r.statistics = {QLatin1String(gets), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    return r;
}

TEST(ShowLogWork, LinesPerRowAndSummedConsecutively)
{
    const QList<TLoginLogRow> rows{login("O", "ANA", "PC1", "10", "100"), login("X", "ANA", "PC2", "5", "50"),
                                   login("P", "ANA", "PC2", "7", "70"), login("O", "BOR", "PC1", "1", "x"),
                                   login("O", "BOR", "PC1", "2", "20")};
    const TShowLogLines perRow = TShowLogWork::buildLines(rows, u'X');
    ASSERT_EQ(perRow.lines.size(), 5);
    EXPECT_EQ(perRow.lines[0].mid(0, 11),
              (QStringList{"1", "ANA", "osANA", "PC1", "from-10", "to-10", "O", "TAV  1.2", "10", "", "100"}));
    EXPECT_EQ(perRow.lines[2].mid(10, 5), (QStringList{"", "", "", "", ""})); // still logged in
    EXPECT_TRUE(perRow.additionErrors.isEmpty());

    const TShowLogLines perUser = TShowLogWork::buildLines(rows, u'U');
    ASSERT_EQ(perUser.lines.size(), 2);
    EXPECT_EQ(perUser.lines[0].mid(0, 11),
              (QStringList{"2", "ANA", "osANA", "", "from-10", "to-5", "", "", "15", "", "150"}));
    EXPECT_EQ(perUser.lines[0][16], "10");
    EXPECT_EQ(perUser.additionErrors, QList<int>{2}); // "x" is no number

    const TShowLogLines perStation = TShowLogWork::buildLines(rows, u'P');
    ASSERT_EQ(perStation.lines.size(), 3); // consecutive only: PC1, PC2, PC1
    EXPECT_EQ(perStation.lines[1].mid(0, 4), (QStringList{"1", "", "", "PC2"}));
}

class LogViewers : public admintest::ServerWindowTest {};

TEST_F(LogViewers, MonthOfTheDemoLogIsListedNewestFirst)
{
    TfmTavrLog *window = new TfmTavrLog(&host);
    EXPECT_EQ(window->windowTitle(), "Show TAVRELO Log File     pot: /TMP");
    window->edYear->setText(QStringLiteral("2010"));
    window->edMonth->setText(QStringLiteral("05"));
    window->cbKind->setCurrentText(QStringLiteral("LONG"));
    ASSERT_TRUE(window->btRefreshClick());
    QStringList dates;
    for (int r = 0; r < window->sgPrikaz->rowCount(); ++r)
        dates << window->sgPrikaz->item(r, 0)->text();
    EXPECT_EQ(dates, (QStringList{" 06.05.2010  12:00:00", " 05.05.2010  11:11:11 brez polj", " 04.05.2010  10:00:00",
                                  " 03.05.2010  09:40:11", " 03.05.2010  08:15:02"}));
    EXPECT_EQ(window->sgPrikaz->item(0, 1)->text(), "  MARJA");
    EXPECT_EQ(window->sgPrikaz->item(3, 2)->text(), "  IZPIS RAČUNA");
    window->sgPrikaz->setCurrentCell(3, 0);
    EXPECT_EQ(window->meOpis->toPlainText(), "Račun 2010-0042\nZnesek 124,50 EUR\n");

    TestFolder folder;
    const QString saved = folder.path() + QStringLiteral("/log.txt");
    window->btSaveClick(saved);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Date\tUser\tAction\r\n 06.05.2010  12:00:00\t  MARJA\t  ODJAVA\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t  IZPIS RAČUNA\r\n\tRačun 2010-0042\r\n\tZnesek 124,50 EUR\r\n")));

    // A month without a log: the message, the grid as it was.
    window->edMonth->setText(QStringLiteral("06"));
    TakeUnattendedMessages();
    EXPECT_FALSE(window->btRefreshClick());
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{window->nizDecrease});
    EXPECT_EQ(window->sgPrikaz->rowCount(), 5);
    window->close();
}

TEST_F(LogViewers, LoginLogSumsAndTheCheckMarksVanishedSessions)
{
    const QString own = oratest::firstValue(session, QStringLiteral("select sid || '|' || username || '|' || "
                                                                    "to_char(logon_time,'DD.MM.YYYY HH24:MI:SS') from "
                                                                    "v$session where sid = to_number(userenv('SID'))"));
    const QStringList me = own.split(u'|');
    ASSERT_EQ(me.size(), 3) << own.toStdString();
    oratest::admin(QStringLiteral(
        "truncate tavn.tavr_login_log; insert into tavn.tavr_login_log (log_counter, log_terminate, log_ipluser, "
        "log_station, log_osuser, log_datefrom, log_dateto, log_time, log_loginfrom, log_conn, log_module, "
        "log_version, log_block_gets, log_block_changes, log_consistent_gets, log_consistent_changes, "
        "log_physical_reads) values "
        "(1, 'O', 'ANA', 'PC1', 'ana', localtimestamp(0), localtimestamp(0), 10, '01.01.2026 08:00:00', 1, 'TAV', '1', 1, 2, 3, 4, 5), "
        "(2, 'O', 'ANA', 'PC2', 'ana', localtimestamp(0), localtimestamp(0), 20, '01.01.2026 09:00:00', 2, 'TAV', '1', 10, 20, 30, 40, 50), "
        "(3, 'X', 'BOR', 'PC1', 'bor', localtimestamp(0), localtimestamp(0), 5, '01.01.2026 10:00:00', 3, 'TAV', '1', 1, 1, 1, 1, 1), "
        "(4, 'P', 'CIL', 'PC3', '%2', localtimestamp(0), null, 0, '%3', %1, 'TAV', '1', 0, 0, 0, 0, 0), "
        "(5, 'P', 'DAN', 'PC4', 'dan', localtimestamp(0), null, 0, '01.01.2026 11:00:00', 999999, 'TAV', '1', 0, 0, 0, 0, 0)")
                       .arg(me[0], me[1], me[2]));
    TfmShowLog window(&host);
    const auto column = [&](int c) {
        QStringList cells;
        for (int r = 0; r < window.sgTerminate->rowCount(); ++r)
            cells << (window.sgTerminate->item(r, c) ? window.sgTerminate->item(r, c)->text() : QString());
        return cells;
    };
    window.btPrikaziClick();
    EXPECT_EQ(column(1), (QStringList{"ANA", "ANA", "BOR", "CIL", "DAN"}));

    window.cbSumUser->setChecked(true);
    window.btPrikaziClick();
    EXPECT_EQ(column(1), (QStringList{"ANA", "BOR"}));
    EXPECT_EQ(column(0), (QStringList{"2", "1"}));
    EXPECT_EQ(column(8), (QStringList{"30", "5"}));
    EXPECT_EQ(column(10), (QStringList{"11", "1"}));

    window.cbSumPostaja->setChecked(true);
    EXPECT_FALSE(window.cbSumUser->isChecked());
    window.cbOrd->setCurrentText(QStringLiteral("POSTAJA"));
    window.btPrikaziClick();
    EXPECT_EQ(column(3), (QStringList{"PC1", "PC2"}));
    EXPECT_EQ(column(0), (QStringList{"2", "1"}));

    // Lines summed per workstation have no user: the check does nothing on them.
    window.btPreveriClick();
    EXPECT_EQ(window.cbStatus->currentData().toString(), "A");

    window.cbSumPostaja->setChecked(false);
    window.cbOrd->setCurrentText(QStringLiteral("UPORABNIK"));
    window.btPrikaziClick();
    window.btPreveriClick();
    EXPECT_EQ(column(1), (QStringList{"CIL", "DAN"}));
    EXPECT_EQ(column(6), (QStringList{"P", "K"}));
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select string_agg(log_terminate, '' order by log_counter) "
                                                          "from tavn.tavr_login_log")),
              "OOXPK");
    session.rollback();
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
}

TEST_F(LogViewers, CheckWithAnEmptyGridDoesNothing)
{
    oratest::admin(QStringLiteral("truncate tavn.tavr_login_log"));
    TfmShowLog window(&host);
    window.btPreveriClick();
    EXPECT_EQ(window.cbStatus->currentData().toString(), "A");
    window.btPrikaziClick();
    EXPECT_EQ(window.sgTerminate->rowCount(), 1);
    EXPECT_EQ(window.sgTerminate->item(0, 1), nullptr);
}

TEST(ShowLogBatch, CommandFileEndsByWhetherTheLogCanBeRead)
{
    batchprogram::Program program;
    ASSERT_TRUE(program.copied());
    program.write(QStringLiteral("MONITOR.INI"), "[PL/SQL]\r\n");
    TestFolder work;
    // This month's log of a kind of this test, in the folder the server reads the logs from.
    const QDate today = QDate::currentDate();
    const QString kind = QStringLiteral("BATCHTEST%1").arg(QCoreApplication::applicationPid());
    const QString log = QStringLiteral("/tmp/%1_%2%3.LOG").arg(kind).arg(today.year()).arg(today.month(), 2, 10,
                                                                                          QLatin1Char('0'));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("##01 08:00:00/ANA/PRIJAVA\r\nopis\r\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ReadOther);
    const struct {
        QString line;
        int status;
    } cases[] = {{QStringLiteral("SHOWLOG ") + kind.toLower(), 0}, {QStringLiteral("SHOWLOG NOSUCHKIND"), 1}};
    for (const auto &c : cases) {
        const QString command = work.write(QStringLiteral("cmd.txt"), (QStringLiteral("CONNECT TAVN TAVN ") +
                                                                     standin::demoAlias() + QStringLiteral("\r\n") +
                                                                     c.line + QStringLiteral("\r\n"))
                                                                        .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const batchprogram::RunResult r = program.run(work.path(), {u'@' + command}, env, 120000);
        EXPECT_EQ(r.status, c.status) << c.line.toStdString() << "\n" << r.out.toStdString() << r.err.toStdString();
    }
    QFile::remove(log);
}

} // namespace
