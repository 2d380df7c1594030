#pragma once

#include "refresh_tool/GroupRefresh.h"

// The refreshes of groups 023 and of pallets from their DBF files, in the frame of the groups
// refresh (counters, questions, the summary file and the log entry), without triggers and
// without a run row. Both are true when no row failed or lacked a parent.

// Groups 023, their health-care codes and services: missing rows inserted, rows with an older
// stamp updated; a missing parent is counted and, with a window, announced in a message box.
bool RefreshGroups023(TRfsContext &ctx, const TRefreshShown &shown = {});
// Pallets, services and pallet links the database lacks are inserted; existing rows stay. The
// services go before the links, so a link to a service of the same files is inserted.
bool RefreshPallets(TRfsContext &ctx, const TRefreshShown &shown = {});

// The pallets' summary table: the rows' labels with every count printed.
QString PalletSummaryTable(const QList<TRefreshCounts> &counts);
