#include "devtools/DevtoolsWindows.h"

#include "devtools/workshet.h"

void registerDevtoolsWindows()
{
    registerWorkSheetWindow();
}
