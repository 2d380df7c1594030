/*
 * Turns settings text into blocks and code lists, converts date texts, and fixes the layout of the
 * DBF sets that it also opens. A caller parses its lines, uses the comma-framed code list to pick
 * database rows, and asks the found block which activities and services go along. TGroupFiles
 * takes one of the three spec lists and holds the open tables in that list's order, so callers
 * reach a table by position alone. The spec order is therefore shared with the code that indexes
 * the set. A set opened for a prepare loses its earlier rows at construction, before new ones are
 * appended.
 */
#include "GroupFiles.h"

#include "platform/win/WinPath.h"
#include "platform/xbase/DbfTable.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

const QString kBlockMark = QStringLiteral("###");

// Parses blocks: the header's code before the first blank and its services mark; items
// (when wanted) up to "POLJA".
TGroupSettings parseBlocks(const QStringList &lines, bool withItems, bool trimLeft)
{
    TGroupSettings settings;
    // The state tells what the next line is taken for. A mark leads to Header from any state, so a
    // block needs no POLJA before the next one opens.
    enum { Outside, Header, Items, Rest } state = Outside;
    for (const QString &raw : lines) {
        QString line = raw;
        // The mark and POLJA are compared as whole lines, so trailing blanks must go first: "###
        // " still opens a block.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        // Without this trim a leading blank counts: " ###" opens a block in the groups' settings
        // but not in the pallets'.
        if (trimLeft)
            line = line.trimmed();
        if (line == kBlockMark) {
            state = Header;
            continue;
        }
        switch (state) {
        case Outside:
        case Rest:
            break;
        case Header: {
            // "K1 STORITVE" gives code K1 with services on, "K1" alone gives K1 with services off.
            // The services mark is found anywhere in the line.
            const qsizetype blank = line.indexOf(u' ');
            settings.blocks.append({blank < 0 ? line : line.left(blank), line.contains(QStringLiteral("STORITVE")), {}});
            state = withItems ? Items : Rest;
            break;
        }
        // blocks.last() exists here, since Items is entered only after Header has appended a
        // block.
        case Items:
            if (line == u"POLJA")
                state = Rest;
            else if (!line.isEmpty())
                settings.blocks.last().items.append(line);
            break;
        }
    }
    // An empty header line yields a block without a code. As the last block it is dropped here; an
    // earlier one stays in the list but adds nothing to the codes below.
    if (!settings.blocks.isEmpty() && settings.blocks.last().code.isEmpty())
        settings.blocks.removeLast();
    QStringList codes;
    for (const tipGrupaStr &block : std::as_const(settings.blocks))
        if (!block.code.isEmpty())
            codes.append(block.code);
    // Codes K1 and K12 give ",K1,K12,", where ",K1," is found and ",K2," is not. Without codes the
    // text is a lone comma, which contains no framed code.
    settings.allCodes = u',' + codes.join(u',') + (codes.isEmpty() ? QString() : QStringLiteral(","));
    return settings;
}

QList<xbase::FieldDef> fields(const char *list)
{
    QList<xbase::FieldDef> result;
    // An item is name:width, and a third part makes it numeric: SIFRA023:10:N becomes type N,
    // width 10, no decimals. Where a list runs over several literals, the blank at a literal's end
    // has to stay, or the last item of one and the first of the next merge into one.
    for (const QString &item : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        const bool numeric = parts.size() > 2;
        result.append({parts.at(0), numeric ? 'N' : 'C', parts.at(1).toInt(), 0});
    }
    return result;
}

} // namespace

const tipGrupaStr *TGroupSettings::blockOf(const QString &code) const
{
    // The search runs in file order, so when two blocks have the same code, the second one's mark
    // and items are not consulted.
    for (const tipGrupaStr &block : blocks)
        if (block.code == code)
            return &block;
    return nullptr;
}

TGroupSettings ParseGroupSettings(const QStringList &lines)
{
    return parseBlocks(lines, true, true);
}

TGroupSettings ParsePalletSettings(const QStringList &lines)
{
    return parseBlocks(lines, false, false);
}

QString ReadGroup023Codes(const QStringList &lines)
{
    QString list = QStringLiteral(",");
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            list += line.trimmed() + u',';
    return list;
}

bool BlockTakesActivity(const tipGrupaStr &block, const QString &activity)
{
    // "*" opens the block to every activity only as the sole entry. Beside other entries it is
    // compared like any code.
    if (block.items.isEmpty() || block.items == QStringList{QStringLiteral("*")})
        return true;
    return block.items.contains(activity);
}

QString DateTextForDbf(const QString &text)
{
    // Up to ten characters there is no time to judge, and the text stays as it is, empty included.
    // Beyond that, "05.03.2024 00:00:00" becomes "05.03.2024", while "05.03.2024 14:30:00" keeps
    // its 19 characters.
    if (text.size() <= 10)
        return text.left(10);
    return text.mid(11, 8) == u"00:00:00" ? text.left(10) : text.left(19);
}

QString DateTextSortable(const QString &text)
{
    // "05.03.2024 14:30:00" becomes "2024.03.05 14:30:00"; the appended piece starts at position
    // 10 and so brings its own blank. A midnight time is dropped, which makes a stamp with it
    // equal to the bare date.
    QString sortable = text.mid(6, 4) + u'.' + text.mid(3, 2) + u'.' + text.left(2);
    if (text.size() > 10 && text.mid(11, 8) != u"00:00:00")
        sortable += text.mid(10, 9);
    return sortable;
}

QString PadRightTo(const QString &text, int width)
{
    // Longer text is not cut, so a key part beyond the width would shift what follows it.
    return text.leftJustified(width, u' ');
}

QString ZeroIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

const QList<TGroupFileSpec> &groupFileSpecs()
{
    // TGroupPrepare indexes the set by this order, so a spec moved here must move in its enum too.
    // The compound indexes join fields ten characters wide, so a search key has to fill its first
    // part with blanks to 10.
    static const QList<TGroupFileSpec> specs = {
        {QStringLiteral("xgk61grp.dbf"),
         fields("POPRAVI:1 CODE_061:10 DESC_061:60 LEVEL231:10 EMPTY061:1 TYPE_061:1 STAT_061:1 SIFRA038:10 "
                "DATUMIPL:19 USER_IPL:10"),
         {}, {}},
        {QStringLiteral("xgk60ak0.dbf"),
         fields("POPRAVI:1 CODE_060:10 CODE_031:10 SIFR1061:10 TIP__060:1 OPIS_060:60 TIPIZ060:1 DOD__060:1 IZVID060:1 "
                "TRAJ_060:5 SOCT_060:10 CASE_060:10 SSIF_NE4:10 PREV_060:1 EXSTC060:10 STAT_060:1 TR_TP060:5 "
                "TR_PA060:5 TRTPR060:5 TRTEX060:5 TRTAD060:5 TEZ__060:5 TTER_060:10 INFO_060:100 SIFR2060:10 "
                "DATUMIPL:19 USER_IPL:10"),
         QStringLiteral("xgk60ak0"), QStringLiteral("code_060")},
        {QStringLiteral("xgo61grp.dbf"), fields("POPRAVI:1 CODE_061:10 CODE_060:10 DATUMIPL:19 USER_IPL:10"), {}, {}},
        {QStringLiteral("xgo61spg.dbf"),
         fields("POPRAVI:1 CODE_061:10 CODE_031:10 ORDR_061:5 PERF_061:1 LABG_061:10 DATUMIPL:19 USER_IPL:10"), {}, {}},
        {QStringLiteral("xgo65hc0.dbf"),
         fields("POPRAVI:1 CODE_061:10 ORDIN065:5 CODE_055:10 CARD_065:5 DATUMIPL:19 USER_IPL:10"), {}, {}},
        {QStringLiteral("xgo55shc.dbf"),
         fields("POPRAVI:1 CODE_055:10 CODEN055:10 ORDIN055:5 CARD_055:5 DATUMIPL:19 USER_IPL:10"),
         QStringLiteral("xgo55shc"), QStringLiteral("coden055+code_055")},
        {QStringLiteral("xgk55hc0.dbf"),
         fields("POPRAVI:1 KONC_055:1 STRU_055:10 SIFRA000:10 TYPE_055:1 VALID055:1 DESC_055:60 STAT_055:1 CODE_055:10 "
                "INFO_055:100 CRIT_055:60 COTX_055:60 COTXD055:60 COTXL055:5 DATUMIPL:19 USER_IPL:10"),
         QStringLiteral("xgk55hc0"), QStringLiteral("code_055")},
        {QStringLiteral("xgk62nhc.dbf"),
         fields("POPRAVI:1 CODE_060:10 CODE_011:10 KOL1_062:5 STAT_062:1 OBV__110:1 DAY__231:10 TYPE_231:1 "
                "TYPES231:10 DATUMIPL:19 USER_IPL:10"),
         QStringLiteral("xgk62nhc"), QStringLiteral("code_060+code_011")},
        {QStringLiteral("xgk55lab.dbf"),
         fields("POPRAVI:1 IZVID055:1 SSIF_GP1:10 REF__055:60 REFMI055:20 REFMA055:20 VRMIN055:20 VRMAX055:20 "
                "VRED_055:30 TOL__055:20 OPOZ_055:20 PREV_055:1 STIZP055:10 STDEC055:3 CODE_055:10 RESUL055:30 "
                "SIFRA031:10 SIFRA:20 INSTRU:20 INSTR:20 LAB:20 ULAB:20 TIP_IZPIS:20 SK_IZPIS:20 RSIFRA:10 PIKE:20 "
                "RED:20 VKLOP:20 RMIMO055:20 RMAMO055:20 RMIZE055:20 RMAZE055:20 SIFRA069:10 DATUMIPL:19 USER_IPL:10"),
         QStringLiteral("xgk55lab"), QStringLiteral("code_055")},
        {QStringLiteral("xgk62nhh.dbf"),
         fields("POPRAVI:1 CODE_055:10 SIFRA062:10 KOL1_062:10 STAT_062:1 DATUMIPL:19 USER_IPL:10 CODE_011:10"),
         QStringLiteral("xgk62nhh"), QStringLiteral("code_055")},
    };
    return specs;
}

const QList<TGroupFileSpec> &group023FileSpecs()
{
    // PrepareGroups023 runs its queries in this order: groups, HC rows, service rows. The specs
    // name no index, so none is built for these tables.
    static const QList<TGroupFileSpec> specs = {
        {QStringLiteral("xgk23grp.dbf"),
         fields("SIFRA023:10:N CODE_023:10 DESC_023:60 TYPE_023:1 STAT_023:1 USER_CRE:10 USER_IPL:10 DATUMIPL:19 "
                "DATUMCRE:19"),
         {}, {}},
        {QStringLiteral("xgp11hc0.dbf"),
         fields("SIFRA023:10:N CODE_023:10 SIFRA055:10:N CODE_055:10 ORDIN011:5:N CARD_011:5:N INF__011:60 STAT_011:1 "
                "USER_IPL:10 USER_CRE:10 DATUMIPL:19 DATUMCRE:19"),
         {}, {}},
        {QStringLiteral("xgp23grp.dbf"),
         fields("SIFRA023:10:N CODE_023:10 SIFRA011:10:N CODE_011:10 STAT_023:1 USER_CRE:10 USER_IPL:10 DATUMIPL:19 "
                "DATUMCRE:19"),
         {}, {}},
    };
    return specs;
}

const QList<TGroupFileSpec> &palletFileSpecs()
{
    // The order matches the enum in PreparePallets. Only the services have an index, as the
    // prepare looks there for a service that an earlier pallet already brought.
    static const QList<TGroupFileSpec> specs = {
        {QStringLiteral("xp116pal.dbf"), fields("POPRAVI:1 CODE_116:10 DESC_116:60 SERV_116:1 STAT_116:1 CODE_031:10"), {}, {}},
        {QStringLiteral("xp116nhc.dbf"), fields("POPRAVI:1 CODE_116:10 CODE_011:10"), {}, {}},
        {QStringLiteral("xp011nhc.dbf"),
         fields("POPRAVI:1 TYPE_011:1 CODE_011:10 OPIS_011:60 SSIF_K05:10 KOL__011:5 SSIF_P23:10 SIFRA081:10 "
                "SSIF_P11:10 SSIF_Z07:10 CODE_170:10 SSIF_Z17:10 COEF_011:10 SIFRA013:10 KONTO011:10 DATOD011:19 "
                "DATDO011:19 SSIF_Z68:10 SSIF_Z67:10 DODOP011:10 DEJOB011:10 CODE_010:10 STAT_011:1 DECL_011:10 "
                "SSIF_P20:10 INFO_011:100"),
         QStringLiteral("xp011nhc"), QStringLiteral("code_011")},
    };
    return specs;
}

TGroupFiles::TGroupFiles(const TRfsContext &ctx, const QList<TGroupFileSpec> &specs, bool empty)
{
    // The file name is joined straight to the folder, which therefore has to end with its
    // separator.
    const auto pathOf = [&](const QString &name) { return win::localPath(ctx.dataFolder + name); };
    for (const TGroupFileSpec &spec : specs) {
        if (QFileInfo::exists(pathOf(spec.file)))
            continue;
        if (!empty)
            throw std::runtime_error(QStringLiteral("NE MOREM ODPRETI tabele: %1").arg(spec.file).toStdString());
        xbase::DbfTable::create(pathOf(spec.file), spec.fields);
    }
    for (const TGroupFileSpec &spec : specs) {
        auto file = std::make_unique<xbase::DbfTable>(pathOf(spec.file), xbase::OpenMode::Exclusive);
        // Emptying comes before the index is built, so the seeks of a prepare meet only rows of
        // the current run.
        if (empty)
            file->zap();
        if (!spec.indexExpression.isEmpty())
            file->buildIndex(pathOf(spec.indexFile), spec.indexExpression);
        file->first();
        files_.push_back(std::move(file));
    }
}

// Defined here because the header only forward-declares DbfTable, and unique_ptr needs the
// complete type to delete it.
TGroupFiles::~TGroupFiles() = default;

void TGroupFiles::close()
{
    for (auto &file : files_)
        file->close();
}
