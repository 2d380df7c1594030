#include "admin/AdminWindows.h"

#include "admin/fmAudit.h"
#include "admin/fmLock.h"
#include "admin/moreInstall.h"
#include "admin/userInst.h"
#include "admin/refresh.h"
#include "shell/Main.h"
#include "shell/MainToolHost.h"
#include "shell/WindowRegistry.h"

void registerAdminWindows()
{
    windowregistry::registerWindow(QStringLiteral("TfmLock"),
                                   [](TfmMain *main) { return new TfmLock(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmLockOra19"),
                                   [](TfmMain *main) { return new TfmLockOra19(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmAudit"),
                                   [](TfmMain *main) { return new TfmAudit(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmAuditOra19"),
                                   [](TfmMain *main) { return new TfmAuditOra19(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmRefresh"),
                                   [](TfmMain *main) { return new TfmRefresh(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmMoreUsers"), [](TfmMain *main) { return new TfmMoreUsers(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmInstUsers"), [](TfmMain *main) { return new TfmInstUsers(main); });
    registerBatchAction(QStringLiteral("REFRESH"), {refreshBatchAction, {}});
}
