#include "devtools/DevtoolsWindows.h"

#include "devtools/cmpstru.h"
#include "devtools/errors.h"
#include "devtools/editpl.h"
#include "devtools/getPict.h"
#include "devtools/partSQL.h"
#include "devtools/workshet.h"

void registerDevtoolsWindows()
{
    registerWorkSheetWindow();
    registerGetPictWindow();
    registerSQLPartWindow();
    registerErrorsWindow();
    registerCmpStruWindow();
    registerEditPLWindow();
}
