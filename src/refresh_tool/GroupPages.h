#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class TfmRFS;

// The fields of the groups, groups 023 and pallets pages (their settings labels, the typed
// list of groups 023 and the refresh counters) and the routines of their buttons and of the
// GRUPE, GRUPE023 and PALETE command lines, registered while the window lives.
void BuildGroupPages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf);
