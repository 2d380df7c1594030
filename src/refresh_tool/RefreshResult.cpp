/*
 * Gives the refreshes their common helpers: strict conversion of field texts to numbers, the
 * summary lines, the result folder and file, and the texts of errors. The conversions and file
 * functions report failure by throwing, and ErrorText turns such an exception into text to show. A
 * result file is made by taking the path from ResultFolder, calling create and then line for each
 * further row.
 */
#include "RefreshResult.h"

#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/FileError.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfBrowser.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <stdexcept>

namespace refresh {

namespace {

// Never returns, so the callers need no value after it. The text is stored as UTF-8, which is how
// ErrorText reads it back.
[[noreturn]] void notA(const QString &text, const char *what)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid %2 value").arg(text, QString::fromLatin1(what)).toStdString());
}

} // namespace

// Blank text counts as 0, but other text must be a whole number: " 12 " gives 12, while "12a" and
// "1.5" throw.
qlonglong TextToIntOrZero(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok)
        notA(trimmed, "integer");
    return value;
}

// Expects a decimal point whatever the system's locale: "1.5" is accepted and "1,5" throws.
double TextToFloatOrZero(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        notA(trimmed, "floating point");
    return value;
}

// Never shortens a text and adds at most 22 blanks: "ab" at width 10 gets 8, at width 30 only 22.
QString PadRight(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return text + QString(std::min<qsizetype>(width - text.size(), 22), u' ');
}

void BindIntFieldOrNull(TOracleQuery &statement, const xbase::DbfTable &dataset, const QString &name)
{
    // Tested here because TextToIntOrZero would turn an empty field into 0, and the database must
    // get NULL. The bind variable has the same name as the field.
    const QString text = dataset.text(name);
    statement.setVariable(name, text.isEmpty() ? QVariant() : QVariant(TextToIntOrZero(text)));
}

// Zero becomes an empty text, so in the summary a zero count leaves nothing after its label.
QString CounterText(int value)
{
    return value == 0 ? QString() : QString::number(value);
}

QStringList SummaryLines(const TRfsContext &ctx, const QList<TRefreshTable> &tables, bool withChanged)
{
    QStringList lines;
    for (const TRefreshTable &t : tables) {
        // Only the first line carries the date. The others get 21 blanks, the length of the date
        // (10) plus "  REFRESH: " (11), so the columns line up.
        const QString head = lines.isEmpty()
                                 ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  REFRESH: ")
                                 : QString(21, u' ');
        QString line = head + ctx.logonUser + QStringLiteral("  ") + t.name + QStringLiteral("  INS:") + CounterText(t.inserted);
        if (withChanged)
            line += QStringLiteral("  UPD:") + CounterText(t.changed);
        lines.append(line + QStringLiteral("  ERR:") + CounterText(t.errors));
    }
    return lines;
}

QString ResultFolder(const TRfsContext &ctx)
{
    return ResultFolder(ctx.dataFolder);
}

// The folder must end with its separator, as the name is appended directly. An existing folder is
// no error, and the result ends with "/" so that a file name can follow.
QString ResultFolder(const QString &folder)
{
    const QString results = win::localPath(folder + QStringLiteral("rezultati/"));
    if (!QDir().mkpath(results))
        throw win::FileError(QStringLiteral("Cannot create the folder ") + results);
    return results.endsWith(u'/') ? results : results + u'/';
}

void TResultFile::create(const QString &path, const QString &firstLine)
{
    // Closed first so that one object can write several files in turn; a file name must not be
    // changed while the file is open.
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw win::FileError(QStringLiteral("Cannot create file ") + path + QStringLiteral(". ") + file_.errorString());
    line(firstLine);
}

void TResultFile::line(const QString &text)
{
    // The file is opened without text mode, so the CR LF is written exactly as given here.
    if (file_.write(win::toCp1250(text) + "\r\n") < 0)
        throw win::FileError(QStringLiteral("Cannot write file ") + file_.fileName());
}

// Returns at once without a display, where nobody could close the viewer; otherwise it waits until
// the viewer is closed.
void ShowResultFile(const QString &path)
{
    if (QGuiApplication::platformName() == u"offscreen")
        return;
    TfmResult viewer(path);
    viewer.exec();
}

QString ErrorText(const std::exception &e)
{
    // An Oracle error carries its message as a QString, so it is taken from there and not through
    // what().
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        return ora->message();
    return QString::fromUtf8(e.what());
}

QString NoRowUpdatedText()
{
    // An update that matches no row raises no Oracle error, so the text of ORA-01403 is made here
    // for the report.
    return EOracleError::format(1403, QStringLiteral("no data found"));
}

} // namespace refresh
