/*
 * Loads group data from DBF files into the Oracle tables, one row at a time, and reports what came
 * of it. RefreshGroups walks the table descriptions in their listed order; for each file row the
 * parents' codes are turned into the target's identifiers, the existing row is looked up, and an
 * insert or update is built from the description, run and committed. A run object shared by these
 * steps holds the counters, the error lines and the flag that lets the user stop. After the
 * tables, links that the files no longer contain are deleted, and finish writes the summary and
 * the log. Parent tables have to be walked before the links that refer to them.
 */
#include "GroupRefresh.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/DbfBrowser.h"
#include "refresh_tool/GroupFiles.h"
#include "refresh_tool/RunRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

TGroupRefreshRun::TGroupRefreshRun(TRfsContext &context, int tables, TRefreshShown shown)
    : ctx(context), counts(tables), shown_(std::move(shown))
{
}

// The callback may be empty, so a run without a progress display costs nothing here. It receives
// the table index together with that table's counters.
void TGroupRefreshRun::show()
{
    if (shown_)
        shown_(table, current());
}

// Each SQL text passes through the schema substitution here, so the tavn. prefixes in this code
// are the form before substitution. The caller owns the returned query, which uses the context's
// Oracle session.
std::unique_ptr<TOracleQuery> TGroupRefreshRun::statement(const QString &sql) const
{
    auto query = std::make_unique<TOracleQuery>(&ctx.osOracle);
    query->setSql(SubstituteSchemas(ctx, sql, QStringLiteral("SQL")));
    return query;
}

// Commits after each successful statement, so rows written earlier stay when a later one fails. A
// failure is counted, kept for the log and returned as false, not thrown. Outside batch mode the
// user is asked whether to continue; answering No clears goOn, which the row loop checks before
// its next row.
bool TGroupRefreshRun::ExecuteAndCommit(TOracleQuery &query, const QString &label)
{
    show();
    try {
        query.execute();
        ctx.osOracle.commit();
        return true;
    } catch (const EOracleError &e) {
        ++current().napak;
        show();
        const QString line = label + QStringLiteral(":") + e.message();
        if (!ctx.batch && rfs::ShowMessageDialog(win::toCp1250(line), mtWarning, mbYes | mbNo) == mrNo)
            goOn = false;
        memo.append(line);
        ctx.noteFailure(line);
        return false;
    }
}

// For a row that failed before its statement was run, such as one with an unreadable number.
// Unlike ExecuteAndCommit it asks nothing, so the walk continues with the next row.
void TGroupRefreshRun::rowFailed(const QString &line)
{
    ++current().napak;
    memo.append(line);
    ctx.noteFailure(line);
    show();
}

// One row counts as one error however many parents it lacks, while each parent gets its own line
// in the memo. The mark set here is later handed to the run's log entry. Only the first line goes
// to noteFailure; value(0) yields an empty string if the list is empty.
void TGroupRefreshRun::missingParents(const QStringList &lines)
{
    ++current().napak;
    errorMark = QStringLiteral("D");
    memo.append(lines);
    ctx.noteFailure(lines.value(0));
    show();
}

// An Oracle error is shown and goes no further, so a trigger that can't be switched doesn't end
// the refresh.
void TGroupRefreshRun::RunTriggerStatement(const QString &text)
{
    try {
        auto quSQL = statement(text);
        quSQL->execute();
    } catch (const EOracleError &e) {
        rfs::ShowMessageDialog(win::toCp1250(e.message()), mtError, mbOK);
    }
}

// Runs the walk between DISABLE and ENABLE of the table's trigger. ALTER TRIGGER acts on the
// database, not just on this session, and as DDL it commits the open transaction, so nothing
// uncommitted should be pending when this is called.
void TGroupRefreshRun::withTriggerOff(const QString &trigger, const std::function<void()> &walk)
{
    const QString alter = QStringLiteral("ALTER TRIGGER TAVN.") + trigger;
    RunTriggerStatement(alter + QStringLiteral(" DISABLE"));
    try {
        // The walk can throw, for example from a lookup in refreshRow, which catches only binding
        // errors. The trigger has to be enabled again on that path too before the exception
        // travels on.
        walk();
    } catch (...) {
        RunTriggerStatement(alter + QStringLiteral(" ENABLE"));
        throw;
    }
    RunTriggerStatement(alter + QStringLiteral(" ENABLE"));
}

bool TGroupRefreshRun::hadErrors() const
{
    return summaryFailed_ || std::any_of(counts.begin(), counts.end(), [](const TRefreshCounts &c) { return c.napak > 0; });
}

// Ends the run in a fixed order: commit, text file, log entry, then the dialogs. The file goes to
// the current directory and holds the error lines followed by the summary table. A failed write is
// remembered, so it both adds a line to the log entry and makes hadErrors return true even when
// each row succeeded.
void TGroupRefreshRun::finish(const QString &fileName, const QString &summary, const QString &logText,
                              const QString &closing)
{
    const bool hadLines = !memo.isEmpty();
    ctx.osOracle.commit();
    const QString path = QDir::current().filePath(fileName);
    try {
        win::writeTextFile(path, memo.join(QStringLiteral("\r\n")) + (hadLines ? QStringLiteral("\r\n") : QString()) + summary,
                           win::TextEncoding::Cp1250);
    } catch (const win::FileError &) {
        rfs::ShowMessageDialog(win::toCp1250(QStringLiteral("Napaka pri pisanju v LOG datoteko")), mtError, mbOK);
        summaryFailed_ = true;
    }
    // Replaces whatever meDyn held with this run's stamped summary; it has to be filled before
    // AppendRunLog is called with the context.
    ctx.meDyn = {QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + logText + summary};
    if (summaryFailed_)
        ctx.meDyn.append(QStringLiteral("Napaka pri pisanju v LOG datoteko: ") + fileName);
    runrecords::AppendRunLog(ctx);
    // Batch runs stop here, before the result viewer and the closing message, which would wait for
    // a user.
    if (ctx.batch)
        return;
    // Error lines open the viewer on the written file. Without them the closing message appears,
    // unless batchPrepare is set.
    if (hadLines) {
        TfmResult viewer(path);
        viewer.exec();
    } else if (!ctx.batchPrepare) {
        rfs::ShowMessageDialog(win::toCp1250(closing), mtInformation, mbOK);
    }
}

namespace {

// Empty or blank text becomes NULL instead of 0. For floats a decimal comma is accepted: "2,5" is
// bound as 2.5, while the same text for an integer column fails to convert. The variable is
// declared on first use and keeps that type when the query is reused.
void bindNumber(TOracleQuery &query, const QString &name, const QString &text, bool integer)
{
    if (!query.hasVariable(name))
        query.declareVariable(name, integer ? otInteger : otFloat);
    const QString value = text.trimmed();
    if (value.isEmpty()) {
        query.setVariable(name, QVariant());
        return;
    }
    bool ok = false;
    const QVariant number = integer ? QVariant(value.toLongLong(&ok)) : QVariant(QString(value).replace(u',', u'.').toDouble(&ok));
    // Raises the error Oracle itself gives for a bad number, so refreshRow can catch it as an
    // EOracleError and report the row.
    if (!ok)
        throw EOracleError(1722, EOracleError::format(1722, QStringLiteral("invalid number")));
    query.setVariable(name, number);
}

} // namespace

// The type of the first value bound decides the declaration: a QString gives a string variable,
// anything else, including an empty QVariant, an integer one. Later calls for the same name only
// replace the value.
void BindValue(TOracleQuery &query, const QString &name, const QVariant &value)
{
    if (!query.hasVariable(name))
        query.declareVariable(name, value.typeId() == QMetaType::QString ? otString : otInteger);
    query.setVariable(name, value);
}

void BindIntOrNull(TOracleQuery &query, const QString &name, const QString &text)
{
    bindNumber(query, name, text, true);
}

void BindFloatOrNull(TOracleQuery &query, const QString &name, const QString &text)
{
    bindNumber(query, name, text, false);
}

// Labels and counters are matched by position, so counts needs at least as many entries as labels,
// in the same order. The error column skips ZeroIfEmpty and stays blank when there are no errors,
// which makes rows with errors stand out.
QString GroupSummaryTable(const QStringList &labels, const QList<TRefreshCounts> &counts)
{
    const QString indent(16, u' ');
    const QString crlf = QStringLiteral("\r\n");
    QString text = crlf + indent + QStringLiteral("tabela\t             vseh\tnovih\tpopr\tnapak") + crlf + indent +
                   QString(94, u'-') + crlf;
    const auto number = [](int n) { return n == 0 ? QString() : QString::number(n); };
    for (int i = 0; i < labels.size(); ++i) {
        const TRefreshCounts &c = counts.at(i);
        text += indent + labels.at(i) + u'\t' + ZeroIfEmpty(number(c.vseh)) + u'\t' + ZeroIfEmpty(number(c.novih)) + u'\t' +
                ZeroIfEmpty(number(c.popr)) + u'\t' + number(c.napak) + crlf;
    }
    return text;
}

namespace {

// A parent of a row: its code field in the file, the identifier it becomes, the lookup and the
// line that names it when the target lacks it.
struct TParent {
    const char *field;
    // Serves both as the column name and as the name of the bind variable in the insert, the
    // update and the row lookup.
    const char *id;
    // Must select the identifier as its first column and contain one bind variable, since
    // refreshRow reads column 0 and bindOf takes the first variable found.
    const char *lookup;
    const char *missing;
    bool emptyIsNull = false; // an empty code writes NULL
};

// Decides when an existing row is overwritten. Older: the database date is before the file's.
// Differ: the dates are unequal, so a newer database row is overwritten too. DifferOrUser: also
// when only USER_IPL differs. InsertOnly: an existing row is left as it is. A row that isn't found
// is inserted under each of these rules.
enum class TChange { Older, Differ, DifferOrUser, InsertOnly };

// One table of the groups refresh.
struct TGroupTable {
    // Index of the DBF file in the opened group files. It is independent of the position in the
    // list below: file 6 is walked before files 4 and 5.
    int file;
    // Upper-case name, also used as the argument of getSequence and to find the table's place in
    // kSummaryOrder, so the spelling must match there.
    const char *table;
    const char *label;
    const char *summary;
    const char *trigger; // none for the links to activities
    QList<TParent> parents;
    const char *lookup;   // of the row by its key
    const char *keyField; // the code the lookup takes; without one, the parents' identifiers
    const char *idColumn; // the row's own identifier, from the sequence; without one, the first parent's
    QStringList texts;
    QStringList insertOnly; // the key's code, written by inserts only
    QStringList integers;
    QStringList floats;
    // Columns set to a literal NULL by both insert and update; they have no bind variable and
    // their file values are not read.
    QStringList nulls;
    // Lets an update rewrite the parent columns as well. It is set for activities, whose
    // department is not part of their key and may change; for the link tables the parents are the
    // key.
    bool parentsUpdated = false;
    TChange change = TChange::Older;
};

// Splits on spaces, so a list spread over several string literals needs a space at each seam, or
// two column names would merge into one.
QStringList list(const char *names)
{
    return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
}

const char *const kDepartment = "select sifra031 from tavn.kr031org where code_031=:code_031";
const char *const kActivity = "select sifra060 from tavn.ka060ak0 where code_060=:code_060";
const char *const kGroup = "select sifra061 from tavn.ka061grp where code_061=:code_061";
const char *const kHc = "select sifra055 from tavn.ka055hc0 where code_055=:code_055";
const char *const kService = "select sifra011 from tavn.ka011nhc where code_011=:code_011";

// The order of the entries matters. Groups and activities come before PO061GRP, and KA055HC0
// before PO065HC0, PO055SHC, KA055LAB and KA062NHH, because parents are looked up in the database
// and must already be there. Departments and services are parents too but are not loaded here, so
// a row naming an unknown one is reported and skipped. Where a lookup sorts by status descending,
// the first row returned is the one compared and updated.
const QList<TGroupTable> &groupTables()
{
    static const QList<TGroupTable> tables = {
        {0, "KA061GRP", "GRUPE", "GRUPE      ", "BTKA061GRP", {},
         "select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka061grp grp where code_061=:code_061 order by stat_061 desc",
         "CODE_061", "SIFRA061", list("DESC_061 LEVEL231 EMPTY061 TYPE_061 STAT_061 USER_IPL"), list("CODE_061"),
         list("SIFRA038"), {}, {}},
        {1, "KA060AK0", "AKTIVNOSTI", "AKTIVNOSTI ", "BTKA060AK0",
         {{"CODE_031", "SIFRA031", "select sifra031 from tavn.kr031org where code_031=:code_031 and stat_031='1'", "Ni oddelka ", true}},
         "select ak.*,to_char(ak.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka060ak0 ak where code_060=:code_060 order by stat_060 desc",
         "CODE_060", "SIFRA060",
         list("TIP__060 SIFR1061 OPIS_060 TIPIZ060 DOD__060 IZVID060 SOCT_060 CASE_060 SSIF_NE4 PREV_060 EXSTC060 STAT_060 "
              "TTER_060 INFO_060 SIFR2060 USER_IPL"),
         list("CODE_060"), list("TRAJ_060 TR_TP060 TR_PA060 TRTPR060 TRTEX060 TRTAD060 TEZ__060"), {}, {}, true},
        {2, "PO061GRP", "PO061GRP", "PO061GRP ", nullptr,
         {{"CODE_060", "SIFRA060", kActivity, "Ni aktivnosti "}, {"CODE_061", "SIFRA061", kGroup, "Ni grupe "}},
         "select * from tavn.po061grp where sifra061=:sifra061 and sifra060=:sifra060", nullptr, "IDPO_061",
         list("USER_IPL"), {}, {}, {}, {}, false, TChange::InsertOnly},
        {3, "PO061SPG", "PO061SPG", "PO061SPG ", "BTPO061SPG",
         {{"CODE_031", "SIFRA031", kDepartment, "Ni oddelka "}, {"CODE_061", "SIFRA061", kGroup, "Ni grupe "}},
         "select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.po061spg po where sifra061=:sifra061 and sifra031=:sifra031",
         nullptr, "IDPO_061", list("ORDR_061 PERF_061 LABG_061 USER_IPL"), {}, {}, {}, {}},
        {6, "KA055HC0", "KA055HC0", "HC-ji      \t", "BTKA055HC0", {},
         "select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka055hc0 hc where code_055=:code_055 order by stat_055 desc",
         "CODE_055", "SIFRA055",
         list("KONC_055 STRU_055 SIFRA000 TYPE_055 VALID055 DESC_055 STAT_055 INFO_055 CRIT_055 COTX_055 COTXD055 USER_IPL"),
         list("CODE_055"), list("COTXL055"), {}, {}},
        {4, "PO065HC0", "PO065HC0", "PO065HC0 ", "BTPO065HC0",
         {{"CODE_055", "SIFRA055", kHc, "Ni HC-ja "}, {"CODE_061", "SIFRA061", kGroup, "Ni grupe "}},
         "select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.po065hc0 po where sifra061=:sifra061 and sifra055=:sifra055",
         nullptr, "IDPO_065", list("ORDIN065 CARD_065 USER_IPL"), {}, {}, {}, {}},
        {5, "PO055SHC", "PO055SHC", "PO055SHC ", "BT055SHC",
         {{"CODE_055", "SIFRA055", kHc, "Ni HC-ja "}, {"CODEN055", "SIFNA055", kHc, "Ni HC-ja "}},
         "select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.po055shc po where sifra055=:sifra055 and sifna055=:sifna055",
         nullptr, "IDPO_055", list("ORDIN055 CARD_055 USER_IPL"), {}, {}, {}, {}},
        {7, "KA062NHC", "KA062NHC", "KA062NHC ", "BTKA062NHC",
         {{"CODE_060", "SIFRA060", kActivity, "Ni aktivnosti "}, {"CODE_011", "SIFRA011", kService, "Ni storitve "}},
         "select ka.*,to_char(ka.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka062nhc ka where ka.sifra060=:sifra060 and ka.sifra011=:sifra011",
         nullptr, "SIFRA062", list("STAT_062 OBV__110 DAY__231 TYPE_231 TYPES231 USER_IPL"), {}, list("KOL1_062"), {}, {}},
        {8, "KA055LAB", "KA055LAB", "KA055LAB ", "BTKA055LAB", {{"CODE_055", "SIFRA055", kHc, "Ni HCja "}},
         "select ka.*,to_char(ka.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tavn.ka055lab ka where ka.sifra055=:sifra055",
         nullptr, nullptr, list("IZVID055 SSIF_GP1 REF__055 VRED_055 PREV_055 STIZP055 RESUL055 RSIFRA USER_IPL"), {},
         list("STDEC055"),
         list("REFMI055 REFMA055 VRMIN055 VRMAX055 TOL__055 OPOZ_055 SIFRA INSTR INSTRU LAB ULAB TIP_IZPIS SK_IZPIS PIKE RED "
              "VKLOP RMIMO055 RMAMO055 RMIZE055 RMAZE055"),
         list("SIFRA069"), false, TChange::Differ},
        {9, "KA062NHH", "KA062NHH", "KA062NHH ", "BTKA062NHH",
         {{"CODE_055", "SIFRA055", kHc, "Ni HCja "}, {"CODE_011", "SIFRA011", kService, "Ni storitve "}},
         "select ka.*,to_char(ka.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka062nhh ka where ka.sifra055=:sifra055 and ka.sifra011=:sifra011",
         nullptr, "SIFRA062", list("STAT_062 USER_IPL"), {}, {}, list("KOL1_062"), {}, false, TChange::DifferOrUser},
    };
    return tables;
}

// The summary's order of the tables (it shows the health-care codes before the departments).
const QStringList kSummaryOrder = {QStringLiteral("KA061GRP"), QStringLiteral("KA060AK0"), QStringLiteral("PO061GRP"),
                                   QStringLiteral("KA055HC0"), QStringLiteral("PO061SPG"), QStringLiteral("PO065HC0"),
                                   QStringLiteral("PO055SHC"), QStringLiteral("KA062NHC"), QStringLiteral("KA055LAB"),
                                   QStringLiteral("KA062NHH")};

// Columns and values grow in step, so each pair must be appended together. For PO061GRP the
// columns are IDPO_061, SIFRA060, SIFRA061, USER_IPL, DATUMIPL, and the values are
// getSequence('PO061GRP'), :SIFRA060, :SIFRA061, :USER_IPL and the to_date expression.
QString insertSql(const TGroupTable &t)
{
    QStringList columns, values;
    if (t.idColumn) {
        columns.append(QString::fromLatin1(t.idColumn));
        values.append(QStringLiteral("tavn.getSequence('%1')").arg(QString::fromLatin1(t.table)));
    }
    for (const TParent &p : t.parents)
        columns.append(QString::fromLatin1(p.id)), values.append(u':' + QString::fromLatin1(p.id));
    for (const QStringList &names : {t.texts, t.insertOnly, t.integers, t.floats})
        for (const QString &name : names)
            columns.append(name), values.append(u':' + name);
    for (const QString &name : t.nulls)
        columns.append(name), values.append(QStringLiteral("NULL"));
    columns.append(QStringLiteral("DATUMIPL"));
    values.append(QStringLiteral("to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS')"));
    return QStringLiteral("insert into tavn.%1 (%2) values (%3)")
        .arg(QString::fromLatin1(t.table).toLower(), columns.join(u','), values.join(u','));
}

// Leaves out the insert-only columns, and the parents too unless parentsUpdated is set. For
// KA062NHH it sets STAT_062, USER_IPL, KOL1_062 and DATUMIPL where SIFRA062=:KLJUC.
QString updateSql(const TGroupTable &t)
{
    QStringList sets;
    if (t.parentsUpdated)
        for (const TParent &p : t.parents)
            sets.append(QStringLiteral("%1=:%1").arg(QString::fromLatin1(p.id)));
    for (const QStringList &names : {t.texts, t.integers, t.floats})
        for (const QString &name : names)
            sets.append(QStringLiteral("%1=:%1").arg(name));
    for (const QString &name : t.nulls)
        sets.append(name + QStringLiteral("=NULL"));
    sets.append(QStringLiteral("DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS')"));
    // KA055LAB has no identifier of its own, so its rows are addressed by the parent's SIFRA055.
    const QString key = QString::fromLatin1(t.idColumn ? t.idColumn : t.parents.first().id);
    return QStringLiteral("update tavn.%1 set %2 where %3=:KLJUC").arg(QString::fromLatin1(t.table).toLower(), sets.join(u','), key);
}

// Binds the row's values from the file into the insert or update.
void bindValues(TOracleQuery &query, const TGroupTable &t, const xbase::DbfTable &dbf, bool insert)
{
    for (const QString &name : t.texts)
        BindValue(query, name, dbf.text(name));
    // The update text has no variables for these columns, so they may be bound for an insert only.
    // The conditions here must stay in line with insertSql and updateSql.
    if (insert)
        for (const QString &name : t.insertOnly)
            BindValue(query, name, dbf.text(name));
    for (const QString &name : t.integers)
        BindIntOrNull(query, name, dbf.text(name));
    for (const QString &name : t.floats)
        BindFloatOrNull(query, name, dbf.text(name));
    // Bound as text and converted by to_date in the statement, so the file has to hold the date as
    // DD.MM.YYYY HH24:MI:SS.
    BindValue(query, QStringLiteral("DATUMIPL"), dbf.text(QStringLiteral("DATUMIPL")));
}

// Dates are compared as text, which needs the sortable form: as written, "31.01.2024" would sort
// after "01.02.2024" although it is earlier.
bool changed(const TGroupTable &t, const TOracleQuery &row, const xbase::DbfTable &dbf)
{
    // Has to come before the dates are read, because the PO061GRP lookup selects no DATIPL column.
    if (t.change == TChange::InsertOnly)
        return false;
    const QString database = DateTextSortable(row.field(QStringLiteral("DATIPL")));
    const QString file = DateTextSortable(dbf.text(QStringLiteral("DATUMIPL")));
    switch (t.change) {
    // Equal dates count as unchanged, so running the same files again does not rewrite these rows.
    case TChange::Older:
        return database < file;
    case TChange::Differ:
        return database != file;
    case TChange::DifferOrUser:
        return database != file || row.field(QStringLiteral("USER_IPL")) != dbf.text(QStringLiteral("USER_IPL"));
    case TChange::InsertOnly:
        break;
    }
    return false;
}

// The one bind variable of a lookup by code.
QString bindOf(const TOracleQuery &lookup)
{
    // Takes the first colon followed by a word: from "code_031=:code_031 and stat_031='1'" it
    // returns code_031. The expression is compiled once and shared by later calls.
    static const QRegularExpression bind(QStringLiteral(":(\\w+)"));
    return bind.match(lookup.sql()).captured(1);
}

// Brings one row of the file into the table.
void refreshRow(TGroupRefreshRun &run, const TGroupTable &t, const xbase::DbfTable &dbf)
{
    QList<QPair<QString, QVariant>> ids;
    QStringList missing;
    for (const TParent &p : t.parents) {
        const QString code = dbf.text(QString::fromLatin1(p.field));
        // Where allowed, an empty code means there is no parent: the identifier stays NULL and no
        // lookup is made. For other parents an empty code is looked up like any other.
        if (code.isEmpty() && p.emptyIsNull) {
            ids.append({QString::fromLatin1(p.id), QVariant()});
            continue;
        }
        auto lookup = run.statement(QString::fromLatin1(p.lookup));
        BindValue(*lookup, bindOf(*lookup), code);
        lookup->execute();
        if (lookup->eof())
            missing.append(QString::fromLatin1(p.missing) + code);
        else
            ids.append({QString::fromLatin1(p.id), lookup->fieldAsInteger(lookup->fieldName(0))});
    }
    // The loop above doesn't stop at the first unknown parent, so the report names them all. The
    // row itself is then skipped and nothing is written for it.
    if (!missing.isEmpty()) {
        run.missingParents(missing);
        return;
    }
    auto row = run.statement(QString::fromLatin1(t.lookup));
    // Tables with a code of their own are found by it; links are found by the identifiers just
    // resolved. Names are compared without regard to case because the identifiers are upper case
    // and the lookups use lower-case variables.
    if (t.keyField)
        BindValue(*row, QString::fromLatin1(t.keyField), dbf.text(QString::fromLatin1(t.keyField)));
    else
        for (const auto &[name, id] : ids)
            if (row->sql().contains(u':' + name, Qt::CaseInsensitive))
                BindValue(*row, name, id);
    row->execute();
    // No row under the key means insert; otherwise the change rule decides between an update and
    // leaving the row alone.
    const bool insert = row->eof();
    if (!insert && !changed(t, *row, dbf))
        return;
    auto write = run.statement(insert ? insertSql(t) : updateSql(t));
    // A number that can't be converted costs only this row: it is reported and counted as an
    // error, and the walk goes on.
    try {
        bindValues(*write, t, dbf, insert);
    } catch (const EOracleError &e) {
        run.rowFailed(QString::fromLatin1(t.label) + QStringLiteral(":") + e.message());
        return;
    }
    // Parent variables exist in the statement only in these two cases. A NULL parent is passed as
    // a QString so that BindValue declares a string variable for it.
    if (insert || t.parentsUpdated)
        for (const auto &[name, id] : ids)
            BindValue(*write, name, id.isNull() ? QVariant(QString()) : id);
    if (!insert)
        BindValue(*write, QStringLiteral("KLJUC"), row->fieldAsInteger(QString::fromLatin1(t.idColumn ? t.idColumn : t.parents.first().id)));
    // Counted before execution, so a row whose statement fails appears under new or corrected and
    // under errors as well. The result of ExecuteAndCommit isn't needed, as goOn carries the
    // user's decision.
    ++(insert ? run.current().novih : run.current().popr);
    run.ExecuteAndCommit(*write, QString::fromLatin1(t.label));
}

void walkTable(TGroupRefreshRun &run, const TGroupTable &t, xbase::DbfTable &dbf)
{
    for (dbf.first(); !dbf.eof() && run.goOn; dbf.next()) {
        // Group rows without a code have no key to look up; they are passed over before the total
        // is raised and so don't appear in the summary.
        if (t.file == 0 && dbf.text(QStringLiteral("CODE_061")).isEmpty())
            continue;
        ++run.current().vseh;
        run.show();
        refreshRow(run, t, dbf);
        run.ctx.aborted(0);
    }
}

// The (group, code) pairs of a link file.
QSet<QPair<QString, QString>> pairsOf(xbase::DbfTable &dbf, const QString &codeField)
{
    // A set, because only membership matters and repeated rows in the file should count once.
    // Reading it moves the file's current row to the end.
    QSet<QPair<QString, QString>> pairs;
    for (dbf.first(); !dbf.eof(); dbf.next())
        pairs.insert({dbf.text(QStringLiteral("CODE_061")), dbf.text(codeField)});
    return pairs;
}

} // namespace

// Returns true when no table counted an error and the summary file was written. If the user stops
// the run, the remaining tables are still visited but their row loops end at once, and the log and
// summary are still produced.
bool RefreshGroups(TRfsContext &ctx, const TRefreshShown &shown)
{
    runrecords::MarkRunStart(ctx);
    TGroupRefreshRun run(ctx, kSummaryOrder.size(), shown);
    {
        // The inner block ends the life of these files before RemoveMissingGroupLinks opens its
        // own set.
        TGroupFiles files(ctx, groupFileSpecs(), false);
        for (const TGroupTable &t : groupTables()) {
            // Counters are kept in the summary's order, not the walking order. KA055HC0 is walked
            // fifth but counted at index 3, so a table added to the list needs an entry in
            // kSummaryOrder too.
            run.table = int(kSummaryOrder.indexOf(QString::fromLatin1(t.table)));
            const auto walk = [&] { walkTable(run, t, files[t.file]); };
            if (t.trigger)
                run.withTriggerOff(QString::fromLatin1(t.trigger), walk);
            else
                walk();
        }
    }
    const QString settings = win::localPath(ctx.dataFolder + QStringLiteral("xg_grupe.str"));
    // A missing settings file is passed on as an empty list and is not an error.
    RemoveMissingGroupLinks(run, QFileInfo::exists(settings) ? win::splitLines(win::readCp1250File(settings)) : QStringList());
    runrecords::LogRefreshRun(ctx, QStringLiteral("GRUPE"), run.errorMark);
    // Labels are collected in kSummaryOrder so that label i belongs to counter i.
    QStringList labels;
    for (const QString &table : kSummaryOrder)
        for (const TGroupTable &t : groupTables())
            if (table == QString::fromLatin1(t.table))
                labels.append(QString::fromLatin1(t.summary));
    run.finish(QStringLiteral("napGrupe.txt"), GroupSummaryTable(labels, run.counts), QStringLiteral(" REFRESH GRUPE : "),
               QStringLiteral("KONEC osveževanja GRUP !"));
    return !run.hadErrors();
}

// For each group named in the settings, deletes the database links whose code is absent from the
// link file. If the file holds codes 1 and 2 for a group and the table holds 1 and 3, link 3 is
// deleted. It does nothing once the user has stopped the run, since the tables may then be only
// partly refreshed. The deletions are not counted in the summary, and Oracle errors pass to the
// caller.
void RemoveMissingGroupLinks(TGroupRefreshRun &run, const QStringList &settings)
{
    if (!run.goOn)
        return;
    // Each select has to return the rowid and the column named in codeField, as the loop below
    // reads both by name.
    struct TLinkKind {
        int file;
        const char *codeField;
        const char *select;
        const char *table;
    };
    static const TLinkKind kinds[] = {
        {2, "CODE_060",
         "select grp.rowid,grp.idpo_061,akt.code_060 from tavn.po061grp grp,tavn.ka060ak0 akt  where sifra061=:sifra061 "
         "and akt.sifra060=grp.sifra060 for update",
         "po061grp"},
        {3, "CODE_031",
         "select spg.rowid,spg.*,org.code_031 from tavn.po061spg spg,tavn.kr031org org  where sifra061=:sifra061 and "
         "org.sifra031=spg.sifra031 for update",
         "po061spg"},
        {4, "CODE_055",
         "select spg.rowid,spg.idpo_065,org.code_055 from tavn.po065hc0 spg,tavn.ka055hc0 org  where sifra061=:sifra061 "
         "and org.sifra055=spg.sifra055 for update",
         "po065hc0"},
    };
    TGroupFiles files(run.ctx, groupFileSpecs(), false);
    auto group = run.statement(QStringLiteral("select * from tavn.ka061grp where code_061=:KODA"));
    for (const tipGrupaStr &block : ParseGroupSettings(settings).blocks) {
        BindValue(*group, QStringLiteral("KODA"), block.code);
        group->execute();
        // A group unknown to the target has no identifier to search links by, so it is passed
        // over.
        if (group->eof())
            continue;
        const qlonglong id = group->fieldAsInteger(QStringLiteral("SIFRA061"));
        for (const TLinkKind &kind : kinds) {
            const QString codeField = QString::fromLatin1(kind.codeField);
            const QSet<QPair<QString, QString>> pairs = pairsOf(files[kind.file], codeField);
            // A group with no rows at all in the link file keeps its links; without this check
            // every link of that kind would be deleted for it.
            if (std::none_of(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == block.code; }))
                continue;
            auto links = run.statement(QString::fromLatin1(kind.select));
            BindValue(*links, QStringLiteral("sifra061"), id);
            auto remove = run.statement(QStringLiteral("delete from tavn.%1 where rowid=:ROWID_").arg(QString::fromLatin1(kind.table)));
            for (links->execute(); !links->eof(); links->next()) {
                if (pairs.contains({block.code, links->field(codeField)}))
                    continue;
                BindValue(*remove, QStringLiteral("ROWID_"), links->field(QStringLiteral("ROWID")));
                remove->execute();
            }
            // The selects lock their rows with FOR UPDATE, so the commit waits until the loop has
            // fetched them all. Committing inside the loop would release the locks, and Oracle
            // would refuse the next fetch.
            run.ctx.osOracle.commit();
        }
    }
}
