#pragma once

#include "refresh_tool/RfsContext.h"

#include <QStringList>

// The prepares of groups, groups 023 and pallets: the rows named by their settings, read from
// the database (through the installation's schema names) into their DBF files of the data
// folder, which are emptied first and created from their fields when missing. An Oracle error
// ends the prepare (thrown); the rows appended so far stay in the files.

// Groups with their activities, links, departments, health-care codes (with laboratory data,
// services and subordinate codes) and, for blocks marked so, the activities' services.
bool PrepareGroups(TRfsContext &ctx, const QStringList &settings);
// Groups 023 of the typed code list with their health-care codes and services.
bool PrepareGroups023(TRfsContext &ctx, const QStringList &codes);
// Pallets and, for blocks marked so, their links and services.
bool PreparePallets(TRfsContext &ctx, const QStringList &settings);
