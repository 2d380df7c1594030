#pragma once
// What the script tests share: a logged-on session of TAVN, the settings of the main form,
// statements run as the administrator, and script fixtures copied into a test folder.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/TextFile.h"
#include "shell/MainSettings.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace scripttest {

using oratest::admin;
using oratest::logOn;

// The fixture folder's script files copied into the folder, "@DIR@" in them replaced by it.
inline void copyScripts(const TestFolder &folder)
{
    const QDir src(fixturePath(QStringLiteral("shell/scripts")));
    for (const QString &name : src.entryList(QDir::Files)) {
        QByteArray bytes = readBytes(src.filePath(name));
        bytes.replace("@DIR@", folder.path().toUtf8());
        folder.write(name, bytes);
    }
}

inline QStringList scriptLines(const QString &path)
{
    return win::splitLines(win::readTextFile(path).text);
}

// One row of TAVR_EXS: state, error text and statement.
struct Row {
    QString stat, err, cont;
};

inline QList<Row> storedRows(TOracleSession &session, const QString &script)
{
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select script_stat, script_err, script_cont from tavr_util.tavr_exs "
                            "where script_name = :n order by script_counter"));
    q.declareVariable(QStringLiteral("n"), otString);
    q.setVariable(QStringLiteral("n"), script);
    q.execute();
    QList<Row> rows;
    for (; !q.eof(); q.next())
        rows.append({q.field(0), q.field(1), q.field(2)});
    return rows;
}

} // namespace scripttest
