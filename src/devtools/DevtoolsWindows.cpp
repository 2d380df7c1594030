#include "devtools/DevtoolsWindows.h"

#include "devtools/editpl.h"
#include "devtools/workshet.h"

void registerDevtoolsWindows()
{
    registerWorkSheetWindow();
    registerEditPLWindow();
}
