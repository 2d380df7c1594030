// The server file reader, the old sessions and the pipe list against the stand-in server: a
// file read through UTL_FILE at its size limits, sessions logged on before a moment, and the
// business system's pipes listed and closed.
#include "AdminTestSupport.h"
#include "admin/beriFile.h"
#include "admin/longLogins.h"
#include "admin/pipes.h"
#include "admin/serverToolsWork.h"
#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/TextEditor.h"
#include "shell/Main.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ServerTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        TakeUnattendedMessages();
        ClearMessageDialogScript();
        main = std::make_unique<TfmMain>();
        main->connUser = QStringLiteral("TAVN");
        oratest::logOn(*main->osOracle);
    }
    void TearDown() override
    {
        for (const QString &f : written)
            QFile::remove(f);
        main.reset();
        ClearMessageDialogScript();
    }

    // A file of the server folder made of lines of the given lengths, each ended by CR LF.
    QString serverFile(const QList<int> &lineLengths)
    {
        const QString name = QStringLiteral("tavr_beri_%1_%2.txt").arg(QCoreApplication::applicationPid()).arg(written.size());
        const QString path = servertools::serverFolder(main->osOracle) + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n : lineLengths)
            f.write(QByteArray(n, 'x') + "\r\n");
        written << path;
        return name;
    }

    // A file of the server folder holding the bytes.
    QString serverFileOf(const QByteArray &bytes)
    {
        const QString name = serverFile({});
        QFile f(servertools::serverFolder(main->osOracle) + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return name;
    }

    QString read(const QString &name)
    {
        return servertools::readServerFile(main->osOracle, servertools::serverFolder(main->osOracle), name);
    }

    std::unique_ptr<TfmMain> main;
    QStringList written;
};

QString expectedText(const QList<int> &lineLengths)
{
    QString s;
    for (int n : lineLengths)
        s += QStringLiteral("\r\n") + QString(n, u'x');
    return s;
}

TEST_F(ServerTools, AFileOfExactly32000CharactersIsReadWhole)
{
    QList<int> lines(10, 2998);
    lines << 1998; // 10 * 3000 + 2000 bytes; the text reaches 31998 + 2 line-break characters
    const QString text = read(serverFile(lines));
    EXPECT_EQ(text.size(), 32000);
    EXPECT_EQ(text, expectedText(lines));
}

TEST_F(ServerTools, ALineThatWouldReachTheLimitEndsTheTextWithPrevelikaDatoteka)
{
    QList<int> lines(10, 2998);
    lines << 2000 << 5;
    const QString text = read(serverFile(lines));
    EXPECT_EQ(text, expectedText(QList<int>(10, 2998)) + QStringLiteral("\r\n\r\nPREVELIKA DATOTEKA"));
}

TEST_F(ServerTools, AnEmptyFileGivesNoTextAndAMissingOneTheMessage)
{
    EXPECT_EQ(read(serverFile({})), QString());
    // String values come back without trailing blanks, as the access layer gives every one.
    EXPECT_EQ(read(QStringLiteral("tavr_no_such_file.txt")), QStringLiteral("NE MOREM ODPRETI DATOTEKE"));
}

// A file is shown whatever its bytes: UTF-8, else Windows-1250 as the programs' own text
// files are read, a NUL byte as a blank.
TEST_F(ServerTools, FilesInWindows1250OrWithNulBytesAreShown)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"Windows-1250", "Stara \xE8\x61\x9A\x61\r\n", QStringLiteral("\r\nStara čaša")},
        {"UTF-8", "Stara \xC4\x8D\x61\xC5\xA1\x61\n", QStringLiteral("\r\nStara čaša")},
        {"NUL bytes", QByteArray("a\0b\r\n\0\r\n", 7), QStringLiteral("\r\na b\r\n")},
        {"undefined in Windows-1250", "\x81\xE8\r\n", QStringLiteral("\r\n\u0081č")},
        {"one line of each", "\xC4\x8D\r\n\xE8\rx", QStringLiteral("\r\nč\r\nč\r\nx")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(serverFileOf(c.bytes)), c.text) << c.name;
}

// A file longer than the text may be is cut before the line that would pass the limit, and
// the text says so.
TEST_F(ServerTools, ALongFileIsCutAndSaysSo)
{
    const QString line = QStringLiteral("Stara čaša, polna vina. ") + QString(76, u'x'); // 100 characters
    QByteArray bytes;
    for (int i = 0; i < 400; ++i)
        bytes += line.toUtf8() + "\r\n";
    const QString text = read(serverFileOf(bytes));
    QString kept;
    while (kept.size() + line.size() < servertools::kMaxText)
        kept += QStringLiteral("\r\n") + line;
    EXPECT_EQ(text, kept + QStringLiteral("\r\n\r\nPREVELIKA DATOTEKA"));
}

TEST_F(ServerTools, TheWindowStartsInTheServerFolderAndShowsTheFile)
{
    const QString name = serverFile({3, 4});
    TfmBeriFile w(main.get());
    EXPECT_EQ(w.edPath->text(), servertools::serverFolder(main->osOracle));
    w.edFileName->setText(name);
    w.btReadClick();
    EXPECT_EQ(w.meTekst->lines(), (QStringList{QString(), "xxx", "xxxx"}));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
}

TEST_F(ServerTools, LongLoginsListsASecondSessionAndABadMomentShowsTheServersText)
{
    TOracleSession second;
    oratest::logOn(second, QStringLiteral("FAKTUR"));
    TfmLongLogins w(main.get());
    EXPECT_TRUE(w.grid->isHidden());
    w.edDatum->setText(QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    ASSERT_TRUE(w.btRefreshClick());
    EXPECT_FALSE(w.grid->isHidden());
    QStringList users;
    for (int r = 0; r < w.quLogins->recordCount(); ++r)
        users << w.quLogins->value(r, 0).toString();
    EXPECT_TRUE(users.contains("FAKTUR")) << users.join(u' ').toStdString();
    EXPECT_TRUE(users.contains("TAVN")) << users.join(u' ').toStdString();
    // The logon time shows with its time of day, by which the sessions are told apart.
    QStringList logons;
    for (int r = 0; r < w.quLogins->recordCount(); ++r)
        if (users[r] == u"FAKTUR")
            logons << w.quLogins->text(r, w.quLogins->fieldIndex(QStringLiteral("LOGON_TIME")));
    EXPECT_EQ(admintest::sortedTexts(logons),
              admintest::shownDates(QStringLiteral(
                  "select logon_time from oracompat.v$session where username = 'FAKTUR' and osuser is not null")));

    // Before a moment long past nobody was logged on.
    w.edDatum->setText(QStringLiteral("01.01.2000"));
    ASSERT_TRUE(w.btRefreshClick());
    EXPECT_EQ(w.quLogins->recordCount(), 0);

    TfmLongLogins fresh(main.get());
    for (const char *date : {"31.02.2020", "2020-01-01"}) {
        fresh.edDatum->setText(QString::fromLatin1(date));
        EXPECT_FALSE(fresh.btRefreshClick()) << date;
        const QStringList shown = TakeUnattendedMessages();
        ASSERT_EQ(shown.size(), 1) << date;
        EXPECT_TRUE(shown[0].contains("Incorrect date (DD.MM.YYYY  HH:MI)!\nORA-")) << shown[0].toStdString();
    }
    EXPECT_TRUE(fresh.grid->isHidden());
}

void createPipe(TOracleSession &session, const QString &name)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("declare r number; begin r := dbms_pipe.create_pipe(:p, 8192, true); end;"));
    q.declareVariable(QStringLiteral("p"), otString);
    q.setVariable(QStringLiteral("p"), name);
    q.execute();
}

void removePipeQuietly(TOracleSession &session, const QString &name)
{
    try {
        servertools::removePipe(&session, name);
    } catch (const std::exception &) {
    }
}

TEST_F(ServerTools, PipesListsTheServersPipesWithOwnersHidesSysAndClosesOneAfterYes)
{
    TOracleSession sys, faktur;
    oratest::logOnAsSys(sys);
    oratest::logOn(faktur, QStringLiteral("FAKTUR"));
    for (const char *p : {"LOCK_MU", "ALARM_MU", "SEMAPHOR", "AUDIT", "OTHER_MU"})
        createPipe(*main->osOracle, QString::fromLatin1(p));
    createPipe(sys, QStringLiteral("LOCK_SYS_MU"));
    createPipe(faktur, QStringLiteral("LOCK_FAKTUR_MU"));

    TfmPipes w(main.get());
    const auto listed = [&w] {
        QStringList rows;
        for (int r = 0; r < w.quPipes->recordCount(); ++r)
            rows << w.quPipes->value(r, 4).toString() + u'/' + w.quPipes->value(r, 1).toString();
        return rows;
    };
    EXPECT_EQ(listed(), (QStringList{"ALARM_MU/TAVN", "AUDIT/TAVN", "LOCK_FAKTUR_MU/FAKTUR", "LOCK_MU/TAVN",
                                     "SEMAPHOR/TAVN"}));
    w.edUser->setText(QStringLiteral("fak"));
    w.btRefreshClick();
    EXPECT_EQ(listed(), QStringList{"LOCK_FAKTUR_MU/FAKTUR"});

    // Another user's private pipe: the rights message, and the pipe stays.
    ScriptMessageDialogAnswers({mrYes, mrOk});
    w.btClosePipeClick();
    const QStringList shown = TakeUnattendedMessages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("Rights problem! Connect as SYS user!\nORA-23322")) << shown[1].toStdString();
    EXPECT_EQ(listed(), QStringList{"LOCK_FAKTUR_MU/FAKTUR"});

    // No keeps it; Yes closes one of the user's own.
    w.edUser->clear();
    w.edPipe->setText(QStringLiteral("LOCK_M"));
    w.btRefreshClick();
    ASSERT_EQ(listed(), QStringList{"LOCK_MU/TAVN"});
    ScriptMessageDialogAnswers({mrNo});
    w.btClosePipeClick();
    EXPECT_EQ(listed(), QStringList{"LOCK_MU/TAVN"});
    // The question's default is No: Enter, and a run without an answer, keep the pipe.
    TakeUnattendedMessages();
    w.btClosePipeClick();
    EXPECT_EQ(TakeUnattendedMessages(), QStringList{"Delete pipe ?"});
    EXPECT_EQ(listed(), QStringList{"LOCK_MU/TAVN"});
    ScriptMessageDialogAnswers({mrYes});
    w.btClosePipeClick();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(TakeUnattendedMessages().join(u' ').contains("Delete pipe ?"));

    for (const char *p : {"ALARM_MU", "SEMAPHOR", "AUDIT", "OTHER_MU"})
        removePipeQuietly(*main->osOracle, QString::fromLatin1(p));
    removePipeQuietly(sys, QStringLiteral("LOCK_SYS_MU"));
    removePipeQuietly(faktur, QStringLiteral("LOCK_FAKTUR_MU"));
}

} // namespace
