#pragma once

#include "refresh_tool/RfsContext.h"

#include <QString>
#include <functional>

// The prepare and refresh routines that the pages' buttons and the command lines PREPARE and
// REFRESH start. Each routine registers itself under its action; an action with no routine is
// "not available" and fails.
enum class RfsAction {
    PrepareSKS,
    PrepareOBR,
    PrepareParam,
    PrepareAnalyses,
    PrepareGroups,
    PrepareGroups023,
    PreparePallets,
    PrepareGeneral,
    RefreshSKS,
    RefreshOBR,
    RefreshParam,
    RefreshAnalyses,
    RefreshGroups,
    RefreshGroups023,
    RefreshPallets,
    RefreshGeneral,
};

// What one routine works on: for a general table its name, the structure file (the data folder
// + name + ".str") and the prepare filter; empty for the fixed sets.
struct TRfsItem {
    QString name;
    QString structureFile;
    QString filter;
};

// Runs the routine on the item; true when it succeeded (a refresh that recorded errors did not).
using RfsActionRoutine = std::function<bool(TRfsContext &ctx, const TRfsItem &item)>;

void registerRfsAction(RfsAction action, RfsActionRoutine routine);
void unregisterRfsAction(RfsAction action);
bool rfsActionAvailable(RfsAction action);
// Runs the action's routine; without one, failure is "not available".
bool runRfsAction(TRfsContext &ctx, RfsAction action, const TRfsItem &item, QString &failure);
// The action's name as the lines that report it show it ("REFRESH SKS", "PREPARE KR031").
QString rfsActionName(RfsAction action, const TRfsItem &item = {});
