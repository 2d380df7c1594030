#pragma once

#include "refresh_tool/RfsContext.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

class TOracleQuery;
namespace xbase {
class DbfTable;
}

// What every refresh shares: its result file (".rez"), its counters and summary lines, and the
// conversions of DBF texts into bind values.
namespace refresh {

// The text without blanks on either side as an integer, 0 for an empty text; any other text
// that is no integer throws std::runtime_error with the conversion message.
qlonglong TextToIntOrZero(const QString &text);
double TextToFloatOrZero(const QString &text);
// The text followed by blanks up to width, at most 22 of them; a longer text stays as it is.
QString PadRight(const QString &text, int width);
// Sets the statement's variable name to the DBF field of the same name as an integer, NULL when
// the field's text is empty.
void BindIntFieldOrNull(TOracleQuery &statement, const xbase::DbfTable &dataset, const QString &name);

// The counters of one table of a run: rows handled, new, changed and failed.
struct TRefreshTable {
    QString name; // as the summary names it, e.g. "TAVN.KA000HED"
    int rows = 0;
    int inserted = 0;
    int changed = 0;
    int errors = 0;
};

// A counter as its edit shows it: nothing while it is zero.
QString CounterText(int value);

// The summary lines of a run for the run log: the first with today's date and "  REFRESH:",
// the further ones with 21 blanks in their place; "  UPD:" only when withChanged.
QStringList SummaryLines(const TRfsContext &ctx, const QList<TRefreshTable> &tables, bool withChanged);

// The result folder below the data folder, created when it does not exist; ends with a separator.
QString ResultFolder(const TRfsContext &ctx);
// The same below another folder (a page's path for its files).
QString ResultFolder(const QString &folder);

// A result file: Windows-1250, lines ended by CR LF, created anew by every run.
class TResultFile {
public:
    // Creates the file and writes its first line; a failure throws win::FileError.
    void create(const QString &path, const QString &firstLine);
    void line(const QString &text);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }

private:
    QFile file_;
};

// Shows the result file in the result viewer, modally; a run without a display (offscreen)
// waits for no one and shows nothing. A file that cannot be read throws win::FileError.
void ShowResultFile(const QString &path);

// The message of a failed statement or conversion as the user reads it.
QString ErrorText(const std::exception &e);

// The ORA- text for an update that found no row to change.
QString NoRowUpdatedText();

} // namespace refresh
