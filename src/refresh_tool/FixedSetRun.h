#pragma once

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/DbfRefresh.h"
#include "refresh_tool/RefreshResult.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>

// The frame every refresh of a fixed set shares, and the helpers its sets use to compare and
// bind the fields of their DBF rows.
namespace refresh::fixedset {

using Dbf = std::unique_ptr<xbase::DbfTable>;
using Vars = std::initializer_list<std::pair<const char *, TOracleType>>;

// Ends a run early after its cause has been told (a DBF file that would not open).
struct TRunEnded {};

// What tells one fixed set from another in the frame of a run.
struct TSetSpec {
    QString kind;
    QString resultFile;
    QString firstLine;
    QStringList tables;
    bool withChanged;
    QString errorMessage;
    QString endText; // followed by "preverjanja " or "osveževanja " and the set
    QString setName;
    QString noChange;
};

// One run of a set: counters, result file, questions, identifiers and the end with its summary,
// run row and end message.
class TSetRun {
public:
    TSetRun(TRfsContext &context, const TSetSpec &spec, const TFixedSetOptions &options);

    TRfsContext &ctx;
    const bool checkOnly;
    bool goOn = true;
    bool changes = false;
    QList<TRefreshTable> t;
    TResultFile rez;

    bool walking() const { return goOn && !ctx.abort; }
    void show();
    // Opens the set's DBF file, with an index on the detail's key field when given; a file that
    // will not open ends the run, its refusal in the result file.
    Dbf open(const QString &table, const QString &index = QString());
    // A statement of the set: its lines joined, the schemas substituted, its variables declared.
    std::unique_ptr<TOracleQuery> statement(const QStringList &lines, Vars vars);
    // The next identifier of the table from TAVN.getSequence.
    qlonglong draw(const QString &table);
    // The DBF rows not marked deleted, walked while walking() says so.
    void walk(xbase::DbfTable &dbf, const std::function<void()> &row);
    // The detail rows whose key field holds key, sought exactly through the detail's index.
    static void details(xbase::DbfTable &dbf, const QString &field, const QString &key, const std::function<void()> &row);
    // The user is asked whether to go on after a failed write, in a batch run too (without a
    // display the dialog answers yes by itself).
    void ask(const QString &question, TMsgDlgType type = mtWarning);
    // Executes a write; an update must change a row. On failure the work of the statement is
    // undone, the table's error counted, its line written and the question asked (with the
    // Oracle message after question). Commits when asked to.
    bool write(TOracleQuery &q, int table, const QString &errorLine, const QString &question, bool commit = true,
               bool update = false, TMsgDlgType questionType = mtWarning);
    // Runs the body and ends the run: true when it ended with the mark "N".
    bool run(const std::function<void()> &body);

private:
    // The folder of the run's files, ending with a separator.
    QString folder() const;
    // Creates the result file with the set's first line, so that a run refused before its first
    // row leaves its own result file, not an earlier run's.
    void startResult();
    // Each DBF file of the set exists, or the run ends with "Datoteka ... ne obstaja".
    void checkFiles();
    // Tells why the run cannot start, writes it into the result file and ends the run.
    [[noreturn]] void refuse(const QString &reason);
    bool finish(bool endedEarly);
    void endMessage();

    const TSetSpec &spec_;
    const TFixedSetOptions &options_;
    QHash<QString, std::shared_ptr<TOracleQuery>> sequences_;
};

extern const QString kCrLf;

// The DBF text as a date and time: "DD.MM.YYYY" with an optional " HH:MM:SS"; null when empty.
QVariant dateOf(const QString &text);
// The names of the DBF fields whose texts differ from the row's columns of the same name.
QStringList differing(const TOracleQuery &row, const xbase::DbfTable &dbf, const QStringList &names);
void bindStrings(TOracleQuery &q, const xbase::DbfTable &dbf, const QStringList &names);
void bindInts(TOracleQuery &q, const xbase::DbfTable &dbf, const QStringList &names);
// The print forms' relative positions carry decimals: bound as numbers, NULL when empty.
void bindFloats(TOracleQuery &q, const xbase::DbfTable &dbf, const QStringList &names);
// The row may be written over an existing one: POPRAVI is "*".
bool writable(const xbase::DbfTable &dbf);
// The names of a comma-separated list.
QStringList names(const char *list);

} // namespace refresh::fixedset
