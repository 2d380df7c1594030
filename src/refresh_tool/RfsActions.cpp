/*
 * Keeps one process-wide table from action to routine and starts routines through it. Entries can
 * come and go at run time, so a caller may ask for an action before starting it. An action without
 * an entry ends in a failure text built from its display name, not in an exception.
 */
#include "RfsActions.h"

#include <QHash>

namespace {

QHash<RfsAction, RfsActionRoutine> &routines()
{
    // Built on first use, so a registration made by a static initialiser in another source file
    // finds the table ready whatever the initialisation order.
    static QHash<RfsAction, RfsActionRoutine> table;
    return table;
}

} // namespace

void registerRfsAction(RfsAction action, RfsActionRoutine routine)
{
    // A second registration for the same action replaces the first.
    routines().insert(action, std::move(routine));
}

void unregisterRfsAction(RfsAction action)
{
    routines().remove(action);
}

bool rfsActionAvailable(RfsAction action)
{
    return routines().contains(action);
}

bool runRfsAction(TRfsContext &ctx, RfsAction action, const TRfsItem &item, QString &failure)
{
    const auto found = routines().constFind(action);
    if (found == routines().constEnd()) {
        failure = rfsActionName(action, item) + QStringLiteral(" not available");
        return false;
    }
    // A routine that returns false leaves failure untouched, and what it throws passes through to
    // the caller. The iterator points into the table, so a routine must not register or unregister
    // actions while it runs.
    return (*found)(ctx, item);
}

QString rfsActionName(RfsAction action, const TRfsItem &item)
{
    if (action == RfsAction::PrepareGeneral)
        return QStringLiteral("PREPARE ") + item.name;
    if (action == RfsAction::RefreshGeneral)
        return QStringLiteral("REFRESH ") + item.name;
    switch (action) {
    case RfsAction::PrepareSKS: return QStringLiteral("PREPARE SKS");
    case RfsAction::PrepareOBR: return QStringLiteral("PREPARE OBR");
    case RfsAction::PrepareParam: return QStringLiteral("PREPARE PARAM");
    case RfsAction::PrepareAnalyses: return QStringLiteral("PREPARE ANALIZEHC");
    case RfsAction::PrepareGroups: return QStringLiteral("PREPARE GRUPE");
    case RfsAction::PrepareGroups023: return QStringLiteral("PREPARE GRUPE023");
    case RfsAction::PreparePallets: return QStringLiteral("PREPARE PALETE");
    case RfsAction::RefreshSKS: return QStringLiteral("REFRESH SKS");
    case RfsAction::RefreshOBR: return QStringLiteral("REFRESH OBR");
    case RfsAction::RefreshParam: return QStringLiteral("REFRESH PARAM");
    case RfsAction::RefreshAnalyses: return QStringLiteral("REFRESH ANALIZEHC");
    case RfsAction::RefreshGroups: return QStringLiteral("REFRESH GRUPE");
    case RfsAction::RefreshGroups023: return QStringLiteral("REFRESH GRUPE023");
    case RfsAction::RefreshPallets: return QStringLiteral("REFRESH PALETE");
    // These two have returned above. Naming them instead of using a default lets a compiler warn
    // when a new action is left out.
    case RfsAction::PrepareGeneral:
    case RfsAction::RefreshGeneral: break;
    }
    return QString();
}
