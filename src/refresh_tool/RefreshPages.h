#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class TfmRFS;

// The fields of the refresh pages (counters, check-only and message boxes, the general table's
// structure file) and the refresh routines that read them, registered for the pages' "Osveži"
// buttons and REFRESH lines while the window lives.
void BuildRefreshPages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf,
                       const std::function<QBoxLayout *(const char *page)> &buttonsOf);

// The general refresh page's open: the structure file becomes the page's (its folder the data
// folder), the page shows its table, keys and AUTO numbering.
void LoadGeneralStructure(TfmRFS &w, const QString &path);
