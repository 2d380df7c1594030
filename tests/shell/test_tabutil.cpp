// The table utilities' statements on the stand-in server.
#include "common/IDialogs.h"
#include "platform/ora/OracleSession.h"
#include "shell/MainSettings.h"
#include "shell/tabUtil.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(TableUtilities, CountsTablesByTheirNamesAsTheDictionarySpellsThem)
{
    if (!standin::available())
        GTEST_SKIP() << "no stand-in server";
    oratest::admin(R"SQL(
        drop table if exists tavn."TU_NAMES_Mixed";
        drop table if exists tavn.tu_names_plain;
        create table tavn."TU_NAMES_Mixed" (id numeric);
        create table tavn.tu_names_plain (id numeric);
        insert into tavn."TU_NAMES_Mixed" values (1), (2);
        insert into tavn.tu_names_plain values (1);
        alter table tavn."TU_NAMES_Mixed" owner to "TAVN";
        alter table tavn.tu_names_plain owner to "TAVN";
    )SQL");
    TOracleSession session;
    oratest::logOn(session);
    MainSettings settings;
    TfmtableUtil u(session, settings);
    u.edOwner->setText(QStringLiteral("tavn"));
    u.edTable->setText(QStringLiteral("TU_NAMES_"));
    u.edMin->setText(QStringLiteral("0"));
    u.refreshReccounts();
    const QStringList lines = u.meReccounts->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    EXPECT_EQ(lines[0].split(blanks), (QStringList{QStringLiteral("TU_NAMES_Mixed"), QStringLiteral("2")}));
    EXPECT_EQ(lines[1].split(blanks), (QStringList{QStringLiteral("TU_NAMES_PLAIN"), QStringLiteral("1")}));
    EXPECT_TRUE(TakeUnattendedMessages().isEmpty());
}
