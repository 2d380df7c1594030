#include "devtools/DevtoolsWindows.h"

#include "devtools/cmpstru.h"
#include "devtools/errors.h"
#include "devtools/editpl.h"
#include "devtools/getPict.h"
#include "devtools/mastDeta.h"
#include "devtools/partSQL.h"
#include "devtools/plStru.h"
#include "devtools/sqlUtl.h"
#include "devtools/tabConte.h"
#include "devtools/tabStru.h"
#include "devtools/tableRef.h"
#include "devtools/workshet.h"

void registerDevtoolsWindows()
{
    registerWorkSheetWindow();
    registerGetPictWindow();
    registerSQLPartWindow();
    registerMasterDetailWindow();
    registerErrorsWindow();
    registerCmpStruWindow();
    registerEditPLWindow();
    registerTableStruWindow();
    registerTableContentWindow();
    registerRefWindow();
    registerSQLUtlWindow();
    registerPlSqlStruWindow();
}
