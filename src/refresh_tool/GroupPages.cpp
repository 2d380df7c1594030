/*
 * Adds labels, the code memo and the counter edits to the pages, and registers six actions that
 * prepare or refresh groups, groups 023 and pallets. The routines capture nothing: when run, they
 * reach the window through the shared owner pointer, then pass the memo's lines or a counter
 * callback to the function that does the work. The row tables serve twice, first to build the
 * edits and later to find them again by object name. The registrations end with the window that
 * owner points to.
 */
#include "GroupPages.h"

#include "platform/win/TextFile.h"
#include "refresh_tool/Group023Pallets.h"
#include "refresh_tool/GroupPrepare.h"
#include "refresh_tool/GroupRefresh.h"
#include "refresh_tool/main.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The window whose pages the registered routines read.
TfmRFS *owner = nullptr;

// The counter edits of a refresh page: one row per table, its label and four edits.
struct TCounterRow {
    const char *label;
    // Object names in the order vseh, novih, popr, napak. The edits are looked up by name from the
    // window down, so a name must be unique in the whole window and not just on its page.
    const char *edits[4];
};

// A row's position is the table number that the refresh hands to its callback. It is not the file
// order: the HC row stands at 3 here, while xgk55hc0 is at 6 in groupFileSpecs().
const TCounterRow kGroupRows[] = {
    {"GRUPE", {"edGrupeVseh", "edGrupeNovih", "edGrupePopr", "edGrupeNap"}},
    {"AKTIVNOSTI", {"edAktVseh", "edAktNovih", "edAktPopr", "edAktNap"}},
    {"PO061GRP", {"ed061Vseh", "ed061Novih", "ed061Popr", "ed061Nap"}},
    {"HC-ji", {"ed055KVseh", "ed055KNovih", "ed055KPopr", "ed055KNap"}},
    {"PO061SPG", {"ed061SVseh", "ed061SNovih", "ed061SPopr", "ed061SNap"}},
    {"PO065HC0", {"ed065Vseh", "ed065Novih", "ed065Popr", "ed065Nap"}},
    {"PO055SHC", {"ed055SVseh", "ed055SNovih", "ed055SPopr", "ed055SNap"}},
    {"KA062NHC", {"ed062Vseh", "ed062Novih", "ed062Popr", "ed062Nap"}},
    {"KA055LAB", {"edLabVseh", "edLabNovih", "edLabPopr", "edLabNap"}},
    {"KA062NHH", {"edNhhVseh", "edNhhNovih", "edNhhPopr", "edNhhNap"}},
};
const TCounterRow k023Rows[] = {
    {"KA023GRO", {"ed023Vseh", "ed023Novih", "ed023Popr", "ed023Nap"}},
    {"PO023GRP", {"edPo023Vseh", "edPo023Novih", "edPo023Popr", "edPo023Nap"}},
    {"PO011HC0", {"edPo011Vseh", "edPo011Novih", "edPo011Popr", "edPo011Nap"}},
};
const TCounterRow kPalletRows[] = {
    {"PALETE", {"edPalVseh", "edPalN", "edPalPopr", "edPalNap"}},
    {"PO116NHC", {"ed116Vseh", "ed116N", "ed116Popr", "ed116Nap"}},
    {"STORITVE", {"ed011Vseh", "ed011N", "ed011Popr", "ed011Nap"}},
};

template <size_t N> void addCounters(QBoxLayout *page, const TCounterRow (&rows)[N])
{
    // Row 0 holds the headings and column 0 the labels, so table r is shown in grid row r + 1 and
    // count c in column c + 1.
    auto *grid = new QGridLayout;
    const char *headings[] = {"vseh", "novih", "popr", "napak"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(headings[c])), 0, c + 1);
    for (size_t r = 0; r < N; ++r) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[r].label)), int(r) + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto *edit = new QLineEdit;
            edit->setObjectName(QString::fromLatin1(rows[r].edits[c]));
            edit->setReadOnly(true);
            edit->setMaximumWidth(90);
            grid->addWidget(edit, int(r) + 1, c + 1);
        }
    }
    // The empty column after the edits takes the spare width and keeps them together on the left.
    grid->setColumnStretch(5, 1);
    page->addLayout(grid);
}

// Clears the page's counters and returns what shows them while the refresh runs (an edit stays
// empty while its counter is zero).
template <size_t N> TRefreshShown counters(TfmRFS &w, const TCounterRow (&rows)[N])
{
    // This runs while the refresh's argument is being built, so the last run's numbers are gone
    // before the new run starts.
    for (const TCounterRow &row : rows)
        for (const char *name : row.edits)
            w.findChild<QLineEdit *>(QString::fromLatin1(name))->clear();
    // The callback outlives this function and keeps references to the window and the row table, so
    // the rows must be static data. Counts of 12, 3, 0 and 0 show as "12", "3" and two empty
    // edits.
    return [&w, &rows](int table, const TRefreshCounts &c) {
        const int values[] = {c.vseh, c.novih, c.popr, c.napak};
        for (int i = 0; i < 4; ++i)
            w.findChild<QLineEdit *>(QString::fromLatin1(rows[table].edits[i]))
                ->setText(values[i] == 0 ? QString() : QString::number(values[i]));
        w.ctx.aborted(0);
    };
}

QStringList memoLines(const TfmRFS &w, const char *memo)
{
    return win::splitLines(w.findChild<QPlainTextEdit *>(QString::fromLatin1(memo))->toPlainText());
}

// A PREPARE line opens the page through its menu item, which loads the settings file.
void openedByCommand(const TRfsContext &ctx, const char *menuItem)
{
    // trigger() runs directly connected slots before it returns, which lets the caller read the
    // memo right after this call. Outside a batch prepare nothing is triggered, and the memo is
    // taken as it stands on the page. The name has to be a key of menuItems, as the action is used
    // at once.
    if (ctx.batchPrepare)
        owner->menuItems.value(QString::fromLatin1(menuItem))->trigger();
}

void settingsLabel(const std::function<QBoxLayout *(const char *)> &fieldsOf, const char *page, const char *text)
{
    fieldsOf(page)->insertWidget(1, new QLabel(QString::fromLatin1(text)));
}

} // namespace

void BuildGroupPages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf)
{
    settingsLabel(fieldsOf, "tabPrGrupe", "NASTAVITVE so v datoteki : XG_GRUPE.STR");
    settingsLabel(fieldsOf, "tabPrPalete", "NASTAVITVE so v datoteki : XP_.PALET.STR");
    settingsLabel(fieldsOf, "tabPripr023", "NASTAVITVE so v datoteki : XG_023.STR");
    auto *meGrupInit023 = new QPlainTextEdit;
    meGrupInit023->setObjectName(QStringLiteral("meGrupInit023"));
    fieldsOf("tabPripr023")->addWidget(meGrupInit023);
    addCounters(fieldsOf("tabOsveziGrupe"), kGroupRows);
    addCounters(fieldsOf("TabOsvezi023"), k023Rows);
    addCounters(fieldsOf("tabOsvPal"), kPalletRows);

    // The routines read owner and the memos when they run, not when they are registered, so it
    // does not matter that owner is set only further down.
    registerRfsAction(RfsAction::PrepareGroups, [](TRfsContext &ctx, const TRfsItem &) {
        openedByCommand(ctx, "mmGrupeaktivnosti");
        return PrepareGroups(ctx, memoLines(*owner, "meGrupInit"));
    });
    registerRfsAction(RfsAction::PrepareGroups023, [](TRfsContext &ctx, const TRfsItem &) {
        return PrepareGroups023(ctx, memoLines(*owner, "meGrupInit023"));
    });
    registerRfsAction(RfsAction::PreparePallets, [](TRfsContext &ctx, const TRfsItem &) {
        openedByCommand(ctx, "mmPrPalete");
        return PreparePallets(ctx, memoLines(*owner, "mePalInit"));
    });
    registerRfsAction(RfsAction::RefreshGroups,
                      [](TRfsContext &ctx, const TRfsItem &) { return RefreshGroups(ctx, counters(*owner, kGroupRows)); });
    registerRfsAction(RfsAction::RefreshGroups023,
                      [](TRfsContext &ctx, const TRfsItem &) { return RefreshGroups023(ctx, counters(*owner, k023Rows)); });
    registerRfsAction(RfsAction::RefreshPallets,
                      [](TRfsContext &ctx, const TRfsItem &) { return RefreshPallets(ctx, counters(*owner, kPalletRows)); });
    owner = &w;
    // The captured pointer is only compared, as the window is already being destroyed. If another
    // window was built in the meantime, owner points to that one, and the end of the first must
    // not unregister the routines the second relies on.
    QObject::connect(&w, &QObject::destroyed, [window = &w] {
        if (owner != window)
            return;
        owner = nullptr;
        for (RfsAction action : {RfsAction::PrepareGroups, RfsAction::PrepareGroups023, RfsAction::PreparePallets,
                                 RfsAction::RefreshGroups, RfsAction::RefreshGroups023, RfsAction::RefreshPallets})
            unregisterRfsAction(action);
    });
}
