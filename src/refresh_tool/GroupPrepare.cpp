/*
 * Exports the listed groups, groups 023 or pallets from Oracle into their DBF sets. A prepare
 * turns its settings into a code list, opens and empties the set, binds the list to the query and
 * copies rows by column name through appendRow. Groups need the most steps: TGroupPrepare goes
 * from a group to its activities, services, links and departments, and for some types on to its
 * HCs and their linked HCs. Seeks in the files being written keep shared records from being
 * written twice. The files are closed before the final message, which a batch prepare leaves out.
 */
#include "GroupPrepare.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleQuery.h"
#include "platform/win/CodePage.h"
#include "platform/xbase/DbfTable.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/DbfPrepare.h"
#include "refresh_tool/GroupFiles.h"
#include "refresh_tool/GroupRefresh.h"

#include <memory>

namespace {

const QString kDatIpl = QStringLiteral("DATIPL");

// A statement of the prepare, its schema names substituted.
std::unique_ptr<TOracleQuery> statement(TRfsContext &ctx, const QString &sql)
{
    // The statement is only prepared here and can be run repeatedly with new binds, as the loops
    // over activities and pallets do.
    auto query = std::make_unique<TOracleQuery>(&ctx.osOracle);
    query->setReadBuffer(kPrepareReadBuffer);
    query->setSql(SubstituteSchemas(ctx, sql, QStringLiteral("SQL")));
    return query;
}

// Runs the query with its integer or text binds.
void run(TOracleQuery &query, const QList<QPair<QString, QVariant>> &binds)
{
    // After execute() the query stands on its first row or at the end, so callers test eof() at
    // once and call next() only when done with a row.
    for (const auto &[name, value] : binds)
        BindValue(query, name, value);
    query.execute();
}

// Appends the row: POPRAVI empty, every other field from the query's column of its name
// (DATUMIPL from the DATIPL text), then the given values.
void appendRow(xbase::DbfTable &dbf, const TOracleQuery &row, const QList<QPair<const char *, QString>> &values = {})
{
    dbf.append();
    const QList<xbase::FieldDef> &fields = dbf.fields();
    for (int f = 0; f < fields.size(); ++f) {
        const QString &name = fields.at(f).name;
        // The queries deliver the stamp a second time as text under the name DATIPL, because a
        // DATUMIPL column may come along with the star. A query without DATIPL falls through to
        // the plain copy by name.
        if (name == u"DATUMIPL" && row.fieldIndex(kDatIpl) >= 0) {
            dbf.setText(f, DateTextForDbf(row.field(kDatIpl)));
            continue;
        }
        // A field without a column of its name stays as append() left it, so a query need not
        // deliver the whole layout.
        const int column = name == u"POPRAVI" ? -1 : row.fieldIndex(name);
        if (column >= 0)
            copyColumn(dbf, f, row, column);
    }
    // Given values are written last and so win over what was copied from the query.
    for (const auto &[name, value] : values)
        dbf.setText(QString::fromLatin1(name), value);
}

void tell(const TRfsContext &ctx, const QString &text)
{
    // In a batch prepare the dialog would hold up the run until somebody closed it.
    if (!ctx.batchPrepare)
        rfs::ShowMessageDialog(win::toCp1250(text), mtInformation, mbOK);
}

// The group prepare's files and statements.
class TGroupPrepare {
public:
    // Passing true creates missing files and empties all ten, so their former rows are gone once
    // the object exists.
    explicit TGroupPrepare(TRfsContext &ctx) : ctx_(ctx), files_(ctx, groupFileSpecs(), true) {}

    // This name hides the free run() inside the class, which is why the members write ::run for
    // their queries.
    void run(const TGroupSettings &settings);

private:
    // Positions in groupFileSpecs(). Both orders must stay the same, as file() picks a table by
    // number alone.
    enum { Groups, Activities, GroupLinks, Departments, GroupHcs, SubLinks, Hcs, Services, Labs, HcServices };

    void exportGroup(const TOracleQuery &group, const TGroupSettings &settings);
    void exportHc(const TOracleQuery &hc, const QString &code);
    void exportHcById(qlonglong id);
    void exportSubHcs(qlonglong id);
    xbase::DbfTable &file(int n) { return files_[n]; }

    TRfsContext &ctx_;
    TGroupFiles files_;
};

void TGroupPrepare::run(const TGroupSettings &settings)
{
    // Framing the code with commas makes the match exact: the list ",K1,K12," takes K1 and K12 but
    // not K2. With no codes the list is a lone comma, no group matches, and the files are closed
    // empty.
    auto groups = statement(ctx_, QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl "
                                                 "from tavn.ka061grp grp where code_061 is not null and "
                                                 "instr(:lista, ','||code_061||',')>0"));
    ::run(*groups, {{QStringLiteral("lista"), settings.allCodes}});
    for (; !groups->eof(); groups->next())
        exportGroup(*groups, settings);
    files_.close();
}

void TGroupPrepare::exportGroup(const TOracleQuery &group, const TGroupSettings &settings)
{
    const QString code = group.field(QStringLiteral("CODE_061"));
    const qlonglong id = group.fieldAsInteger(QStringLiteral("SIFRA061"));
    const QList<QPair<QString, QVariant>> byGroup = {{QStringLiteral("grupa"), id}};
    appendRow(file(Groups), group);
    // Used when no block has exactly the group's code. A header "K1,K2" puts both codes in the
    // list but makes one block named "K1,K2", so group K1 finds no block; it then gets its
    // activities without restriction and no services. It is static so that the reference taken
    // below stays valid.
    static const tipGrupaStr everything;
    const tipGrupaStr *found = settings.blockOf(code);
    const tipGrupaStr &block = found ? *found : everything;

    // The outer join keeps an activity without a department, with CODE_031 empty. The descending
    // status order matters when several rows share a code: the first one read is written, and the
    // seek below skips the rest.
    auto activities = statement(ctx_, QStringLiteral("select ak.*,to_char(ak.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,odd.code_031 "
                                                     "from tavn.ka060ak0 ak,tavn.kr031org odd\n  where sifra060 in \n"
                                                     "    ( select sifra060 from tavn.po061grp where sifra061=:grupa group by sifra060)\n"
                                                     "   and odd.sifra031(+)=ak.sifra031   order by ak.stat_060 desc"));
    auto services = statement(ctx_, QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,sto.code_011 "
                                                   "from tavn.ka062nhc hc,tavn.ka011nhc sto\nwhere sifra060=:AKTIVNOST and "
                                                   "sto.sifra011=hc.sifra011 order by stat_062 desc"));
    ::run(*activities, byGroup);
    for (; !activities->eof(); activities->next()) {
        const QString activity = activities->field(QStringLiteral("CODE_060"));
        // An activity already in the file, from this group or an earlier one, is skipped together
        // with its services.
        if (!BlockTakesActivity(block, activity) || file(Activities).seek(activity))
            continue;
        appendRow(file(Activities), *activities);
        if (!block.services)
            continue;
        ::run(*services, {{QStringLiteral("AKTIVNOST"), activities->fieldAsInteger(QStringLiteral("SIFRA060"))}});
        // The index key is CODE_060 followed by CODE_011, so activity "A12" has to be filled to
        // ten characters before the service code is added. Of several rows for the same pair, the
        // first in status order is kept.
        for (; !services->eof(); services->next())
            if (!file(Services).seek(PadRightTo(activity, 10) + services->field(QStringLiteral("CODE_011"))))
                appendRow(file(Services), *services, {{"CODE_060", activity}});
    }

    // The links are read on their own because the loop above passes over activities that another
    // group brought, and this group still needs its link to them.
    auto links = statement(ctx_, QStringLiteral("select code_060,to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,user_ipl "
                                                "from tavn.ka060ak0 where sifra060 in \n(select sifra060 from tavn.po061grp "
                                                "where sifra061=:grupa group by sifra060) "));
    ::run(*links, byGroup);
    // DATUMIPL is given explicitly and so replaces the shortened text: a midnight stamp keeps its
    // "00:00:00" in this file.
    for (; !links->eof(); links->next())
        if (BlockTakesActivity(block, links->field(QStringLiteral("CODE_060"))))
            appendRow(file(GroupLinks), *links, {{"CODE_061", code}, {"DATUMIPL", links->field(kDatIpl)}});

    // The department is joined without (+), so a row whose department is not found is left out.
    auto departments = statement(ctx_, QStringLiteral("select po.ORDR_061, po.PERF_061, po. LABG_061,to_char(po.datumipl,"
                                                      "'DD.MM.YYYY HH24:MI:SS') datipl,po.user_ipl,odd.code_031\n"
                                                      "   from tavn.po061spg po,tavn.kr031org odd\n"
                                                      "       where po.sifra061=:grupa and odd.sifra031=po.sifra031"));
    ::run(*departments, byGroup);
    for (; !departments->eof(); departments->next())
        appendRow(file(Departments), *departments, {{"CODE_061", code}});

    const QString type = group.field(QStringLiteral("TYPE_061"));
    // The HC part below applies to types H, L and T only; for the others the group is complete
    // here.
    if (type != u"H" && type != u"L" && type != u"T")
        return;
    // The HCs come from two sources: those linked to the group directly, and the SIFNA055 ends of
    // links whose SIFRA055 is one of those. The status order again decides which row of a repeated
    // code exportHc() sees first.
    auto allHcs = statement(ctx_, QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from tavn.ka055hc0 hc\n"
                                                 "  where sifra055 in (select sifra055 from\n"
                                                 "      (select sifra055 from tavn.po065hc0 where sifra061=:grupa\n"
                                                 "       union\n"
                                                 "       select sifna055 from tavn.po055shc where sifra055 in\n"
                                                 "          (select sifra055 from tavn.po065hc0 where sifra061=:grupa)\n"
                                                 "      ) vsiHc  group by sifra055) order by stat_055 desc"));
    ::run(*allHcs, byGroup);
    for (; !allHcs->eof(); allHcs->next())
        exportHc(*allHcs, allHcs->field(QStringLiteral("CODE_055")));
    auto groupHcs = statement(ctx_, QStringLiteral("select po.ORDIN065, po.CARD_065,po.SIFRA055,to_char(po.datumipl,"
                                                   "'DD.MM.YYYY HH24:MI:SS') datipl,po.user_ipl,hc.code_055\n"
                                                   "   from tavn.po065hc0 po,tavn.ka055hc0 hc\n"
                                                   "       where po.sifra061=:grupa and hc.sifra055=po.sifra055"));
    ::run(*groupHcs, byGroup);
    // SIFRA055 has no field in this file; the query selects it as the starting point for following
    // the links between HCs.
    for (; !groupHcs->eof(); groupHcs->next()) {
        appendRow(file(GroupHcs), *groupHcs, {{"CODE_061", code}});
        exportSubHcs(groupHcs->fieldAsInteger(QStringLiteral("SIFRA055")));
    }
}

void TGroupPrepare::exportHc(const TOracleQuery &hc, const QString &code)
{
    // A code is exported once for the whole set, whichever group or link reaches it first. Its lab
    // row and lab services depend on this check too, as they are appended below without a seek of
    // their own.
    if (file(Hcs).seek(PadRightTo(code, 10)))
        return;
    appendRow(file(Hcs), hc, {{"CODE_055", code}});
    // The id is looked up again by code, so the lab data belongs to the first row of that code in
    // status order, which need not be the row passed in.
    auto id = statement(ctx_, QStringLiteral("select sifra055 from tavn.ka055hc0 where code_055=:code_055 order by stat_055 desc"));
    ::run(*id, {{QStringLiteral("code_055"), code}});
    if (id->eof())
        return;
    const QList<QPair<QString, QVariant>> byId = {{QStringLiteral("sifra055"), id->fieldAsInteger(QStringLiteral("SIFRA055"))}};
    auto lab = statement(ctx_, QStringLiteral("select lab.*,to_char(lab.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl "
                                              "from tavn.ka055lab lab where sifra055=:sifra055"));
    ::run(*lab, byId);
    // An HC without a lab row ends here, so its services are not read either. Where there are
    // several lab rows, only the first is written.
    if (lab->eof())
        return;
    appendRow(file(Labs), *lab, {{"CODE_055", code}});
    auto services = statement(ctx_, QStringLiteral("select ka062nhh.*,to_char(ka062nhh.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,"
                                                   "tavn.ka011nhc.code_011 from tavn.ka062nhh ,tavn.ka011nhc \n"
                                                   "  where sifra055=:sifra055 and ka011nhc.sifra011=ka062nhh.sifra011 "
                                                   "order by stat_062 desc"));
    ::run(*services, byId);
    for (; !services->eof(); services->next())
        appendRow(file(HcServices), *services, {{"CODE_055", code}});
}

void TGroupPrepare::exportHcById(qlonglong id)
{
    // The stamp has to be selected as DATIPL here as well, since the row goes through exportHc()
    // to appendRow() like those of the main HC query.
    auto hc = statement(ctx_, QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from "
                                             "tavn.ka055hc0 hc where hc.sifra055=:sifra055 order by stat_055 desc"));
    ::run(*hc, {{QStringLiteral("sifra055"), id}});
    if (!hc->eof())
        exportHc(*hc, hc->field(QStringLiteral("CODE_055")));
}

void TGroupPrepare::exportSubHcs(qlonglong id)
{
    // The HC itself goes first, then the links that have it as SIFNA055, each followed to its
    // SIFRA055 end. Every level of the recursion holds its own query, so an outer loop goes on
    // undisturbed after an inner one returns.
    exportHcById(id);
    auto links = statement(ctx_, QStringLiteral("select to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,po.user_ipl, "
                                                 "po.sifra055,po.ordin055,card_055,hc1.code_055 code_055,hc2.code_055  coden055\n"
                                                 "from tavn.po055shc po, tavn.ka055hc0 hc1,tavn.ka055hc0 hc2\n"
                                                 "where po.sifna055=:sifna055\n"
                                                 "and hc1.sifra055=po.sifra055 and hc2.sifra055=po.sifna055"));
    ::run(*links, {{QStringLiteral("sifna055"), id}});
    for (; !links->eof(); links->next()) {
        // The key follows the index coden055+code_055: the code of the HC being followed, filled
        // to ten, then the code of the linked HC.
        const QString key = PadRightTo(links->field(QStringLiteral("CODEN055")), 10) + links->field(QStringLiteral("CODE_055"));
        if (file(SubLinks).seek(key))
            continue;
        // The link must be written before the recursion, because finding it again is what ends a
        // cycle. With A linked to B and B to A, the calls write A-B, then B-A, then find A-B in
        // the file and stop.
        appendRow(file(SubLinks), *links);
        const qlonglong sub = links->fieldAsInteger(QStringLiteral("SIFRA055"));
        exportHcById(sub);
        exportSubHcs(sub);
    }
}

} // namespace

bool PrepareGroups(TRfsContext &ctx, const QStringList &settings)
{
    // The temporary object is destroyed at the end of this statement, so the files are released
    // before the message appears.
    TGroupPrepare(ctx).run(ParseGroupSettings(settings));
    tell(ctx, QStringLiteral("PRIPRAVA GRUP NAREJENA!"));
    return true;
}

bool PrepareGroups023(TRfsContext &ctx, const QStringList &codes)
{
    // The three statements share this bind. Typed lines " K1 ", "" and "K12" give ",K1,K12,".
    const QList<QPair<QString, QVariant>> byList = {{QStringLiteral("lista"), ReadGroup023Codes(codes)}};
    TGroupFiles files(ctx, group023FileSpecs(), true);
    auto groups = statement(ctx, QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from "
                                                "tavn.ka023grp grp where code_023 is not null and "
                                                "instr(:lista, ','||code_023||',')>0"));
    // Both joins are plain ones, so a row is exported only when its HC and its group are found.
    // CODE_055 and CODE_023 are selected from the joined tables, next to the numeric ids that hc.*
    // brings.
    auto hcs = statement(ctx, QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl, kat.code_055,"
                                             "grp.code_023  from tavn.po011hc0 hc, tavn.ka055hc0 kat , tavn.ka023grp grp "
                                             "where hc.sifra023 in (select sifra023 from tavn.ka023grp where "
                                             "instr(:lista, ','||code_023||',')>0 ) "
                                             "       and kat.sifra055=hc.sifra055  and grp.sifra023=hc.sifra023"));
    auto services = statement(ctx, QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl, hc.code_011, "
                                                  "kat.code_023  from tavn.po023grp grp, tavn.ka011nhc hc, tavn.ka023grp kat  "
                                                  "where grp.sifra023 in (select sifra023 from tavn.ka023grp where "
                                                  "instr(:lista, ','||code_023||',')>0 ) "
                                                  "       and hc.sifra011=grp.sifra011  and kat.sifra023=grp.sifra023 "));
    int n = 0;
    // The query order must match group023FileSpecs(), as n is the only tie between a query and its
    // file. Rows are appended without a seek, since this set has no index.
    for (TOracleQuery *query : {groups.get(), hcs.get(), services.get()}) {
        run(*query, byList);
        for (; !query->eof(); query->next())
            appendRow(files[n], *query);
        ++n;
    }
    files.close();
    tell(ctx, QStringLiteral("KONČANA PRIPRAVA GRUP 023!"));
    return true;
}

bool PreparePallets(TRfsContext &ctx, const QStringList &settings)
{
    // Positions in palletFileSpecs(), to be kept in the same order.
    enum { Pallets, Links, Services };
    const TGroupSettings parsed = ParsePalletSettings(settings);
    TGroupFiles files(ctx, palletFileSpecs(), true);
    auto pallets = statement(ctx, QStringLiteral("select pal.*,odd.code_031 from tavn.ka116pal pal,tavn.kr031org odd\n"
                                                 "  where instr(:lista, ','||code_116||',')>0\n"
                                                 "   and odd.sifra031(+)=pal.sifra031 "));
    // The outer join keeps a link whose service is not found, with CODE_011 empty.
    auto links = statement(ctx, QStringLiteral("select pov.*,sto.code_011 from tavn.po116nhc pov,tavn.ka011nhc sto\n"
                                               "  where sifra116=:PALETA and \n       sto.sifra011(+)=pov.sifra011 "));
    // The service's article and the CODE_170 row are optional: without them the service is still
    // exported, with CODE_010 or CODE_170 empty.
    auto services = statement(ctx, QStringLiteral("select sto.*,art.code_010,dav.code_170 from tavn.ka011nhc sto,tavn.ka010res art,"
                                                  "tavn.pr170dk0 dav\n where sifra011 in (select sifra011 from tavn.po116nhc "
                                                  "where sifra116=:PALETA group by sifra011) \n"
                                                  "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 "));
    run(*pallets, {{QStringLiteral("lista"), parsed.allCodes}});
    for (; !pallets->eof(); pallets->next()) {
        const QString code = pallets->field(QStringLiteral("CODE_116"));
        appendRow(files[Pallets], *pallets);
        // A pallet whose block lacks the services mark, or whose code has no block of its own,
        // gets its own row and nothing more.
        const tipGrupaStr *block = parsed.blockOf(code);
        if (!block || !block->services)
            continue;
        const QList<QPair<QString, QVariant>> byPallet = {{QStringLiteral("PALETA"), pallets->fieldAsInteger(QStringLiteral("SIFRA116"))}};
        run(*links, byPallet);
        for (; !links->eof(); links->next())
            appendRow(files[Links], *links, {{"CODE_116", code}});
        // Pallets may share a service, so it is looked up first and written once for the set. The
        // links above need no such check, as they are read for one pallet at a time.
        run(*services, byPallet);
        for (; !services->eof(); services->next())
            if (!files[Services].seek(services->field(QStringLiteral("CODE_011"))))
                appendRow(files[Services], *services);
    }
    files.close();
    tell(ctx, QStringLiteral("PRIPRAVA PALET NAREJENA!"));
    return true;
}
