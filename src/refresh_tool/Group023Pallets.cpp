/*
 * Copies rows from DBF files into Oracle tables in two separate runs, one for groups 023 with
 * their links and one for pallets, services and their links. Each run creates a TGroupRefreshRun
 * that holds the counters, the go-on flag and the error mark, then walks its files one after
 * another, parents before the links that look them up. A row handler resolves codes to database
 * ids, checks whether the row is already there, and then inserts, updates or skips it. The run
 * ends by passing a summary table to finish and returns whether it stayed free of errors.
 */
#include "Group023Pallets.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/GroupFiles.h"
#include "refresh_tool/RunRecords.h"

namespace {

// The %1 takes a bind name, so DATOD011 gives to_date(:DATOD011,'DD.MM.YYYY HH24:MI:SS'). The DBF
// value is then bound as plain text and Oracle does the conversion, which needs the text in that
// day-first form.
const QString kDateBind = QStringLiteral("to_date(:%1,'DD.MM.YYYY HH24:MI:SS')");

// Binds the named fields of the current row as texts.
void bindTexts(TOracleQuery &query, const xbase::DbfTable &dbf, const QStringList &names)
{
    // The DBF field and the SQL placeholder share one name, so a name in the list must exist in
    // both.
    for (const QString &name : names)
        BindValue(query, name, dbf.text(name));
}

// Looks the code up ("select <id> from ... where <code>=:<code>"); an invalid QVariant when
// the database lacks it.
QVariant lookUp(TGroupRefreshRun &run, const QString &sql, const QString &codeField, const QString &code)
{
    auto query = run.statement(sql);
    // codeField must be the placeholder's name as written in sql, without the colon.
    BindValue(*query, codeField, code);
    query->execute();
    // The id is read through the name of the first selected column, so the same helper serves
    // sifra023, sifra055 or sifra170. The query must therefore select the id first; further rows
    // are ignored.
    return query->eof() ? QVariant() : QVariant(query->fieldAsInteger(query->fieldName(0)));
}

// Runs the lookup of the row with its binds; true when the database holds it.
std::unique_ptr<TOracleQuery> findRow(TGroupRefreshRun &run, const QString &sql, const QList<QPair<QString, QVariant>> &binds)
{
    // The executed query itself is returned, standing on its first row if there is one. Callers
    // test eof() for "not in the database" and, when a row exists, go on reading its columns from
    // the same object.
    auto query = run.statement(sql);
    for (const auto &[name, value] : binds)
        BindValue(*query, name, value);
    query->execute();
    return query;
}

// Announces a missing parent of a group 023 link in a message box when a window is there.
void announce(const TRfsContext &ctx, const QString &text)
{
    // A batch run has nobody to close a modal box, so there the text is dropped; the failure has
    // already been counted by parents023.
    if (!ctx.batch)
        rfs::ShowMessageDialog(win::toCp1250(text), mtError, mbOK);
}

// Drives one file through its row handler. The table number is set before the first run.current(),
// so the counters raised here and inside the handler go to that table. Because goOn belongs to the
// run and is tested before each row, a stop during one file also keeps later walks from handling
// any rows.
void walk(TGroupRefreshRun &run, xbase::DbfTable &dbf, int table, const std::function<void()> &row)
{
    run.table = table;
    for (dbf.first(); !dbf.eof() && run.goOn; dbf.next()) {
        // Counted before the handler decides anything, so vseh also includes rows that are skipped
        // or fail.
        ++run.current().vseh;
        run.show();
        row();
        run.ctx.aborted(0);
    }
}

// Decides whether an existing row is updated: only when its date is strictly earlier than the
// file's, so equal dates leave it alone. DateTextSortable is needed because day-first text
// compares wrongly: "02.01.2024" is less than "15.03.2023" although it is later. The row must come
// from a query that selects the DATIPL alias, and must not be at eof.
bool isOlder(const TOracleQuery &row, const xbase::DbfTable &dbf)
{
    return DateTextSortable(row.field(QStringLiteral("DATIPL"))) < DateTextSortable(dbf.text(QStringLiteral("DATUMIPL")));
}

// A row failed to bind (an unconvertible value): counted and in the memo.
bool bound(TGroupRefreshRun &run, const QString &label, const std::function<void()> &bind)
{
    // Catching the exception here confines a bad value to its own row: the caller sees false,
    // returns, and the walk moves on to the next one.
    try {
        bind();
        return true;
    } catch (const EOracleError &e) {
        run.rowFailed(label + QStringLiteral(":") + e.message());
        return false;
    }
}

// Inserts a group whose code is unknown, or updates it when the database copy is older. The code
// is the matching key, while the update addresses the row by its SIFRA023, so CODE_023 is never
// rewritten.
void refreshGroup023(TGroupRefreshRun &run, const xbase::DbfTable &dbf)
{
    const QString code = dbf.text(QStringLiteral("CODE_023"));
    // The date is selected a second time as text under the alias datipl, since grp.* already
    // brings datumipl as a date and isOlder compares texts.
    auto row = findRow(run, QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka023grp grp "
                                           "where code_023=:code_023"),
                       {{QStringLiteral("code_023"), code}});
    if (row->eof()) {
        ++run.current().novih;
        auto insert = run.statement(QStringLiteral("insert into tavn.ka023grp (SIFRA023, DESC_023, CODE_023, STAT_023, TYPE_023, "
                                                   "DATUMCRE, USER_CRE) values (tavn.getSequence('KA023GRP'), :DESC_023, "
                                                   ":CODE_023, :STAT_023, :TYPE_023, sysdate, tavn.pckLogParam.getUser)"));
        bindTexts(*insert, dbf, {QStringLiteral("DESC_023"), QStringLiteral("CODE_023"), QStringLiteral("STAT_023"), QStringLiteral("TYPE_023")});
        run.ExecuteAndCommit(*insert, QStringLiteral("GRUPE"));
    } else if (isOlder(*row, dbf)) {
        ++run.current().popr;
        auto update = run.statement(QStringLiteral("update tavn.ka023grp set \n  DESC_023=:DESC_023, TYPE_023=:TYPE_023, "
                                                   "STAT_023=:STAT_023,\n  DATUMIPL=sysdate, USER_IPL=tavn.pckLogParam.getUser \n"
                                                   " WHERE SIFRA023=:SIFRA023"));
        bindTexts(*update, dbf, {QStringLiteral("DESC_023"), QStringLiteral("TYPE_023"), QStringLiteral("STAT_023")});
        // The id comes from the lookup query, so row has to stay alive until this bind is done.
        BindValue(*update, QStringLiteral("SIFRA023"), row->fieldAsInteger(QStringLiteral("SIFRA023")));
        run.ExecuteAndCommit(*update, QStringLiteral("GRUPE023"));
    }
}

// The group 023 of a link row, and the other parent; missing ones announced. Both valid, or
// the row counted as failed.
bool parents023(TGroupRefreshRun &run, const xbase::DbfTable &dbf, QVariant &group, QVariant &other, const QString &lookup,
                const QString &field, const QString &message, bool announced)
{
    const QString groupCode = dbf.text(QStringLiteral("CODE_023"));
    const QString code = dbf.text(field);
    group = lookUp(run, QStringLiteral("select sifra023 from tavn.ka023grp where code_023=:code_023"), QStringLiteral("code_023"), groupCode);
    // The placeholder name is derived from the DBF field: CODE_055 becomes code_055, which must
    // match ":code_055" in the lookup passed by the caller.
    other = lookUp(run, lookup, field.toLower(), code);
    if (group.isValid() && other.isValid())
        return true;
    // The row counts as one failure even when both parents are missing, and whether or not it is
    // announced. The counters are shown before the boxes, so the display is current while a box
    // waits.
    ++run.current().napak;
    run.errorMark = QStringLiteral("D");
    run.show();
    if (announced && !other.isValid())
        announce(run.ctx, message + code);
    if (announced && !group.isValid())
        announce(run.ctx, QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + groupCode);
    return false;
}

// Links a group with an HC, matched by the pair of ids rather than by a code. A missing parent
// fails the row in every case, but a message appears only for rows whose STAT_011 is "1".
void refreshHc023(TGroupRefreshRun &run, const xbase::DbfTable &dbf)
{
    QVariant group, hc;
    if (!parents023(run, dbf, group, hc, QStringLiteral("select sifra055 from tavn.ka055hc0 where code_055=:code_055"),
                    QStringLiteral("CODE_055"), QStringLiteral("NAPAKA : NE OBSTAJA HC "), dbf.text(QStringLiteral("STAT_011")) == u"1"))
        return;
    auto row = findRow(run, QStringLiteral("select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tavn.po011hc0 po "
                                           "where po.sifra023=:sifra023 and po.sifra055=:SIFRA055"),
                       {{QStringLiteral("sifra023"), group}, {QStringLiteral("SIFRA055"), hc}});
    const bool insert = row->eof();
    // The insert test comes first because an empty result has no date to compare.
    if (!insert && !isOlder(*row, dbf))
        return;
    auto write = run.statement(
        insert ? QStringLiteral("insert into tavn.po011hc0\n (IDPO_011, SIFRA023, SIFRA055, ORDIN011, CARD_011, INF__011, STAT_011, "
                                "DATUMCRE,USER_CRE)\n  values\n (tavn.getSequence('PO011HC0'),:SIFRA023,:SIFRA055,:ORDIN011,"
                                ":CARD_011,:INF__011,:STAT_011,sysdate,tavn.pckLogParam.getUser)")
               : QStringLiteral("update tavn.po011hc0 set \n  ORDIN011=:ORDIN011, CARD_011=:CARD_011,INF__011=:INF__011,"
                                "STAT_011=:STAT_011\n WHERE IDPO_011=:IDPO_011"));
    const QString label = QStringLiteral("PO011HC0");
    // The two integer fields are bound before any counter is raised, so a row with an
    // unconvertible number is not also counted as new or updated.
    if (!bound(run, label, [&] {
            BindIntOrNull(*write, QStringLiteral("ORDIN011"), dbf.text(QStringLiteral("ORDIN011")));
            BindIntOrNull(*write, QStringLiteral("CARD_011"), dbf.text(QStringLiteral("CARD_011")));
        }))
        return;
    bindTexts(*write, dbf, {QStringLiteral("INF__011"), QStringLiteral("STAT_011")});
    // The statements have different placeholders: the insert needs both parent ids, the update
    // only the link's own id from the row found above.
    if (insert) {
        BindValue(*write, QStringLiteral("SIFRA023"), group);
        BindValue(*write, QStringLiteral("SIFRA055"), hc);
    } else {
        BindValue(*write, QStringLiteral("IDPO_011"), row->fieldAsInteger(QStringLiteral("IDPO_011")));
    }
    ++(insert ? run.current().novih : run.current().popr);
    run.ExecuteAndCommit(*write, label);
}

// Works like refreshHc023 for the links between groups and services, except that missing parents
// are announced for every row and no numeric field needs a guarded bind.
void refreshService023(TGroupRefreshRun &run, const xbase::DbfTable &dbf)
{
    QVariant group, service;
    if (!parents023(run, dbf, group, service, QStringLiteral("select sifra011 from tavn.ka011nhc where code_011=:code_011"),
                    QStringLiteral("CODE_011"), QStringLiteral("NAPAKA : NE OBSTAJA STORITEV "), true))
        return;
    auto row = findRow(run, QStringLiteral("select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from tavn.po023grp po "
                                           "where po.sifra023=:sifra023 and po.sifra011=:SIFRA011"),
                       {{QStringLiteral("sifra023"), group}, {QStringLiteral("SIFRA011"), service}});
    const bool insert = row->eof();
    if (!insert && !isOlder(*row, dbf))
        return;
    auto write = run.statement(insert ? QStringLiteral("insert into tavn.po023grp\n (IDPO_023, SIFRA023, SIFRA011, STAT_023, "
                                                       "DATUMCRE,USER_CRE)\n  values\n (tavn.getSequence('PO023GRP'),:SIFRA023,"
                                                       ":SIFRA011,:STAT_023,sysdate,:USER_CRE)")
                                      : QStringLiteral("update tavn.po023grp set \n  STAT_023=:STAT_023\n WHERE IDPO_023=:IDPO_023"));
    bindTexts(*write, dbf, {QStringLiteral("STAT_023")});
    if (insert) {
        // USER_CRE is a placeholder only in the insert, and here it is taken from the DBF row, not
        // from pckLogParam.getUser as in the other group tables.
        bindTexts(*write, dbf, {QStringLiteral("USER_CRE")});
        BindValue(*write, QStringLiteral("SIFRA023"), group);
        BindValue(*write, QStringLiteral("SIFRA011"), service);
    } else {
        BindValue(*write, QStringLiteral("IDPO_023"), row->fieldAsInteger(QStringLiteral("IDPO_023")));
    }
    ++(insert ? run.current().novih : run.current().popr);
    run.ExecuteAndCommit(*write, QStringLiteral("PO023GRP"));
}

// Adds the "Ni ..." lines of the missing parents; true when there are none.
bool parentsFound(TGroupRefreshRun &run, const QList<QPair<QString, bool>> &missing)
{
    // All missing parents are gathered before reporting, so a pallet link lacking both its service
    // and its pallet gives two lines in a single missingParents call.
    QStringList lines;
    for (const auto &[line, isMissing] : missing)
        if (isMissing)
            lines.append(line);
    if (lines.isEmpty())
        return true;
    run.missingParents(lines);
    return false;
}

// Adds pallets that the database lacks and leaves known ones untouched, whatever their dates. The
// department must exist, since its id is stored with the pallet.
void refreshPallet(TGroupRefreshRun &run, const xbase::DbfTable &dbf)
{
    const QString department = dbf.text(QStringLiteral("CODE_031"));
    const QVariant id = lookUp(run, QStringLiteral("select sifra031 from tavn.kr031org where code_031=:code_031"),
                               QStringLiteral("code_031"), department);
    if (!parentsFound(run, {{QStringLiteral("Ni oddelka ") + department, !id.isValid()}}))
        return;
    // A known code ends the row without raising novih or an error. A code repeated in the file
    // also stops here once its first row has been inserted.
    if (!findRow(run, QStringLiteral("select * from tavn.ka116pal where code_116=:code_116"),
                 {{QStringLiteral("code_116"), dbf.text(QStringLiteral("CODE_116"))}})
             ->eof())
        return;
    ++run.current().novih;
    auto insert = run.statement(QStringLiteral("insert into tavn.ka116pal\n (SIFRA116, DATUMIPL, USER_IPL, CODE_116, DESC_116, "
                                               "SERV_116, STAT_116, SIFRA031)\n  values\n (tavn.getSequence('KA116PAL'),sysdate,"
                                               "'TVQ',:CODE_116,:DESC_116,:SERV_116,:STAT_116,:SIFRA031)"));
    bindTexts(*insert, dbf, {QStringLiteral("CODE_116"), QStringLiteral("DESC_116"), QStringLiteral("SERV_116"), QStringLiteral("STAT_116")});
    BindValue(*insert, QStringLiteral("SIFRA031"), id);
    run.ExecuteAndCommit(*insert, QStringLiteral("PALETE"));
}

// Adds the link between a service and a pallet unless that pair already exists. Both ids are
// looked up by code, so the pallets and services of the same run must have been written earlier.
void refreshPalletLink(TGroupRefreshRun &run, const xbase::DbfTable &dbf)
{
    const QString service = dbf.text(QStringLiteral("CODE_011"));
    const QString pallet = dbf.text(QStringLiteral("CODE_116"));
    const QVariant serviceId = lookUp(run, QStringLiteral("select sifra011 from tavn.ka011nhc where code_011=:code_011"),
                                      QStringLiteral("code_011"), service);
    const QVariant palletId = lookUp(run, QStringLiteral("select sifra116 from tavn.ka116pal where code_116=:code_116"),
                                     QStringLiteral("code_116"), pallet);
    if (!parentsFound(run, {{QStringLiteral("Ni storitve ") + service, !serviceId.isValid()},
                            {QStringLiteral("Ni palete ") + pallet, !palletId.isValid()}}))
        return;
    if (!findRow(run, QStringLiteral("select * from tavn.po116nhc where sifra116=:sifra116 and sifra011=:sifra011"),
                 {{QStringLiteral("sifra116"), palletId}, {QStringLiteral("sifra011"), serviceId}})
             ->eof())
        return;
    ++run.current().novih;
    auto insert = run.statement(QStringLiteral("insert into tavn.po116nhc\n (SIFRA116, SIFRA011, IDPO_116)\n  values\n "
                                               "(:SIFRA116,:SIFRA011,tavn.getSequence('PO116NHC'))"));
    BindValue(*insert, QStringLiteral("SIFRA116"), palletId);
    BindValue(*insert, QStringLiteral("SIFRA011"), serviceId);
    run.ExecuteAndCommit(*insert, QStringLiteral("PO116NHC"));
}

// Adds services that the database lacks; existing ones are not updated. The tax code must resolve
// to an id, while the article is optional.
void refreshService(TGroupRefreshRun &run, const xbase::DbfTable &dbf)
{
    const QString tax = dbf.text(QStringLiteral("CODE_170"));
    const QString article = dbf.text(QStringLiteral("CODE_010"));
    const QVariant taxId = lookUp(run, QStringLiteral("select sifra170 from tavn.pr170dk0 where code_170=:code_170"),
                                  QStringLiteral("code_170"), tax);
    // An empty article writes SIFRA010 as NULL.
    const QVariant articleId = article.isEmpty() ? QVariant()
                                                 : lookUp(run, QStringLiteral("select sifra010 from tavn.ka010res where code_010=:code_010"),
                                                          QStringLiteral("code_010"), article);
    // An empty article is not a missing parent, but a filled one without a match is: article "A1"
    // not found gives "Ni artikla A1" and the row is skipped.
    if (!parentsFound(run, {{QStringLiteral("Ni artikla ") + article, !article.isEmpty() && !articleId.isValid()},
                            {QStringLiteral("Ni davka ") + tax, !taxId.isValid()}}))
        return;
    if (!findRow(run, QStringLiteral("select * from tavn.ka011nhc where code_011=:code_011"),
                 {{QStringLiteral("code_011"), dbf.text(QStringLiteral("CODE_011"))}})
             ->eof())
        return;
    // This one list yields the column names, the placeholders and the binds, so the three cannot
    // drift apart. A name added here must be both a column of ka011nhc and a field of the DBF
    // file.
    const QStringList texts = QString::fromLatin1("TYPE_011 OPIS_011 SSIF_K05 SSIF_P23 SIFRA081 SSIF_P11 SSIF_Z07 CODE_011 SSIF_Z17 "
                                                  "COEF_011 SIFRA013 KONTO011 SSIF_Z68 SSIF_Z67 DODOP011 DEJOB011 STAT_011 "
                                                  "DECL_011 SSIF_P20 INFO_011")
                                  .split(u' ');
    QStringList values;
    for (const QString &name : texts)
        values.append(u':' + name);
    // The four-argument arg() replaces %1 to %4 in one pass. TYPE_011 thus appears as a column
    // through %1 and as :TYPE_011 through %2, in the same position of both lists.
    auto insert = run.statement(QStringLiteral("insert into tavn.ka011nhc (SIFRA011, %1, KOL__011, SIFRA170, SIFRA010, DATOD011, "
                                               "DATDO011, DATUMIPL, USER_IPL) values (tavn.getSequence('KA011NHC'), %2, :KOL__011, "
                                               ":SIFRA170, :SIFRA010, %3, %4, sysdate, 'TVQ')")
                                    .arg(texts.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                                         kDateBind.arg(QStringLiteral("DATOD011")), kDateBind.arg(QStringLiteral("DATDO011"))));
    if (!bound(run, QStringLiteral("STORITVE"), [&] { BindIntOrNull(*insert, QStringLiteral("KOL__011"), dbf.text(QStringLiteral("KOL__011"))); }))
        return;
    bindTexts(*insert, dbf, texts + QStringList{QStringLiteral("DATOD011"), QStringLiteral("DATDO011")});
    BindValue(*insert, QStringLiteral("SIFRA170"), taxId);
    BindValue(*insert, QStringLiteral("SIFRA010"), articleId);
    ++run.current().novih;
    run.ExecuteAndCommit(*insert, QStringLiteral("STORITVE"));
}

} // namespace

// Refreshes the groups first, because both link files look their group up in ka023grp. Returns
// true when the run had no errors.
bool RefreshGroups023(TRfsContext &ctx, const TRefreshShown &shown)
{
    // These number the counters, not the files: files[1] holds the HC links but counts under 2,
    // and files[2] the service links under 1. The order must match the labels given to
    // GroupSummaryTable below, where PO023GRP comes before PO011HC0.
    enum { Groups, Services, Hcs };
    runrecords::MarkRunStart(ctx);
    TGroupRefreshRun run(ctx, 3, shown);
    {
        TGroupFiles files(ctx, group023FileSpecs(), false);
        walk(run, files[0], Groups, [&] { refreshGroup023(run, files[0]); });
        walk(run, files[1], Hcs, [&] { refreshHc023(run, files[1]); });
        walk(run, files[2], Services, [&] { refreshService023(run, files[2]); });
    }
    run.finish(QStringLiteral("napGrupe023.txt"),
               GroupSummaryTable({QStringLiteral("KA023GRP      "), QStringLiteral("PO023GRP "), QStringLiteral("PO011HC0 ")}, run.counts),
               QStringLiteral(" REFRESH GRUPE023 : "), QStringLiteral("KONEC osveževanja GRUP !"));
    return !run.hadErrors();
}

// Builds the pallet run's summary, one line per table. It needs at least three entries in counts,
// ordered as pallets, links, services to fit the labels.
QString PalletSummaryTable(const QList<TRefreshCounts> &counts)
{
    const QString indent(16, u' ');
    const QString crlf = QStringLiteral("\r\n");
    QString text = crlf + indent + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak") + crlf + indent + QString(68, u'-') + crlf;
    // Each label is padded to eight characters, like "tabela  " in the heading, so the two tabs
    // after it reach the same column on every line.
    const QStringList labels = {QStringLiteral("palete  "), QStringLiteral("povez.  "), QStringLiteral("storitve")};
    const auto number = [](int n) { return ZeroIfEmpty(n == 0 ? QString() : QString::number(n)); };
    for (int i = 0; i < labels.size(); ++i) {
        const TRefreshCounts &c = counts.at(i);
        text += indent + labels.at(i) + QStringLiteral("\t\t") + number(c.vseh) + u'\t' + number(c.novih) + u'\t' +
                number(c.popr) + u'\t' + number(c.napak) + crlf;
    }
    return text;
}

// Walks the services before the links although the links come second in the enum, because
// refreshPalletLink needs the ids of both pallets and services. Here the enum numbers both the
// files and the counters.
bool RefreshPallets(TRfsContext &ctx, const TRefreshShown &shown)
{
    enum { Pallets, Links, Services };
    TGroupRefreshRun run(ctx, 3, shown);
    {
        TGroupFiles files(ctx, palletFileSpecs(), false);
        walk(run, files[Pallets], Pallets, [&] { refreshPallet(run, files[Pallets]); });
        walk(run, files[Services], Services, [&] { refreshService(run, files[Services]); });
        walk(run, files[Links], Links, [&] { refreshPalletLink(run, files[Links]); });
    }
    run.finish(QStringLiteral("napGrupe.txt"), PalletSummaryTable(run.counts), QStringLiteral(" REFRESH PALETE : "),
               QStringLiteral("KONEC osveževanja PALET !"));
    return !run.hadErrors();
}
