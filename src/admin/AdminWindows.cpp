/*
 * Hands the shell's window registry a factory for each administration window and registers four
 * batch actions beside them. A factory is filed under a text key and builds its window from the
 * TfmMain it is called with, so registering the keys constructs no window. Three constructor forms
 * occur: a host obtained through mainToolHost(main), the main window passed twice, and the main
 * window passed once. A new window needs its header above and an entry here whose lambda matches
 * the constructor of that class.
 */
#include "admin/AdminWindows.h"

#include "admin/TAVR_ANALYZE.h"
#include "admin/beriFile.h"
#include "admin/disRef.h"
#include "admin/disTrigg.h"
#include "admin/fmAudit.h"
#include "admin/fmDT.h"
#include "admin/fmKocka.h"
#include "admin/fmLock.h"
#include "admin/fmTavrMon.h"
#include "admin/genReplProc.h"
#include "admin/longLogins.h"
#include "admin/moreInstall.h"
#include "admin/pipes.h"
#include "admin/refresh.h"
#include "admin/repairTable.h"
#include "admin/showLog.h"
#include "admin/sisPar.h"
#include "admin/sysCheck.h"
#include "admin/tavrLog.h"
#include "admin/userInst.h"
#include "admin/valiStru.h"
#include "shell/Main.h"
#include "shell/MainToolHost.h"
#include "shell/WindowRegistry.h"

// The lambdas capture nothing and take all they need from their argument, so they stay usable
// after this function has returned. Every window key is spelled exactly like the class it creates.
// The keys are plain text, so the compiler does not notice when a class is renamed and its key is
// not.
void registerAdminWindows()
{
    windowregistry::registerWindow(QStringLiteral("TfmLock"),
                                   [](TfmMain *main) { return new TfmLock(mainToolHost(main)); });
    // The Ora19 variants are classes of their own under keys of their own, so the choice between
    // the two job paths is made by the key that is asked for, not inside the factory.
    windowregistry::registerWindow(QStringLiteral("TfmLockOra19"),
                                   [](TfmMain *main) { return new TfmLockOra19(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmAudit"),
                                   [](TfmMain *main) { return new TfmAudit(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmAuditOra19"),
                                   [](TfmMain *main) { return new TfmAuditOra19(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmRefresh"),
                                   [](TfmMain *main) { return new TfmRefresh(mainToolHost(main)); });
    // TfmMoreUsers takes the main window for two constructor parameters and TfmInstUsers takes it
    // once; neither goes through mainToolHost.
    windowregistry::registerWindow(QStringLiteral("TfmMoreUsers"), [](TfmMain *main) { return new TfmMoreUsers(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmInstUsers"), [](TfmMain *main) { return new TfmInstUsers(main); });
    // A batch action has a key separate from that of the window: REFRESH here, TfmRefresh for the
    // window. Changing one leaves the other as it is.
    registerBatchAction(QStringLiteral("REFRESH"), {refreshBatchAction, {}});
    windowregistry::registerWindow(QStringLiteral("TfmSysCheck"),
                                   [](TfmMain *main) { return new TfmSysCheck(main, main); });
    registerBatchAction(QStringLiteral("SISTEM"), {sistemBatchAction, {}});
    windowregistry::registerWindow(QStringLiteral("TfmBeriFile"),
                                   [](TfmMain *main) { return new TfmBeriFile(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmLongLogins"),
                                   [](TfmMain *main) { return new TfmLongLogins(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmPipes"), [](TfmMain *main) { return new TfmPipes(main, main); });
    windowregistry::registerWindow(QStringLiteral("TfmKocka"),
                                   [](TfmMain *main) { return new TfmKocka(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmAly"), [](TfmMain *main) { return new TfmAly(mainToolHost(main)); });
    // The key has a capital F in second place, as the class name has, while the other window keys
    // begin with "Tfm".
    windowregistry::registerWindow(QStringLiteral("TFmDolTabel"),
                                   [](TfmMain *main) { return new TFmDolTabel(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmTavrMonitor"),
                                   [](TfmMain *main) { return new TfmTavrMonitor(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmTavrLog"),
                                   [](TfmMain *main) { return new TfmTavrLog(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmShowLog"),
                                   [](TfmMain *main) { return new TfmShowLog(mainToolHost(main)); });
    registerBatchAction(QStringLiteral("SHOWLOG"), {showLogBatchAction, {}});
    windowregistry::registerWindow(QStringLiteral("TfmSistemskiParametri"),
                                   [](TfmMain *main) { return new TfmSistemskiParametri(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmGenReplProc"),
                                   [](TfmMain *main) { return new TfmGenReplProc(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmValiStru"),
                                   [](TfmMain *main) { return new TfmValiStru(mainToolHost(main)); });
    registerBatchAction(QStringLiteral("CHECK_TABLES"), {checkTablesBatchAction, {}});
    windowregistry::registerWindow(QStringLiteral("TfmRepairTable"),
                                   [](TfmMain *main) { return new TfmRepairTable(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmDisRef"),
                                   [](TfmMain *main) { return new TfmDisRef(mainToolHost(main)); });
    windowregistry::registerWindow(QStringLiteral("TfmDisTrigg"),
                                   [](TfmMain *main) { return new TfmDisTrigg(mainToolHost(main)); });
}
