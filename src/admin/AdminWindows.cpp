#include "admin/AdminWindows.h"

#include "admin/beriFile.h"
#include "admin/fmAudit.h"
#include "admin/fmLock.h"
#include "admin/longLogins.h"
#include "admin/pipes.h"
#include "admin/refresh.h"
#include "admin/sysCheck.h"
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
    registerBatchAction(QStringLiteral("REFRESH"), {refreshBatchAction, {}});
    windowregistry::registerWindow(QStringLiteral("TfmSysCheck"),
                                   [](TfmMain *main) { return new TfmSysCheck(main, main); });
    registerBatchAction(QStringLiteral("SISTEM"), {sistemBatchAction, {}});
    windowregistry::registerWindow(QStringLiteral("TfmBeriFile"),
                                   [](TfmMain *main) { return new TfmBeriFile(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmLongLogins"),
                                   [](TfmMain *main) { return new TfmLongLogins(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmPipes"), [](TfmMain *main) { return new TfmPipes(main, main); });
}
