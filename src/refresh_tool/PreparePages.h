#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class TfmRFS;

// The fields of the prepare pages (filters, counters, the general table's structure file) and
// the prepare routines that read them, registered for the pages' buttons and PREPARE lines
// while the window lives.
void BuildPreparePages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf,
                       const std::function<QBoxLayout *(const char *page)> &buttonsOf);

// The general prepare page's open: the structure file becomes the current one (parsed, its
// folder the data folder), the page shows its table, key and AUTO column.
void OpenStructureFile(TfmRFS &w, const QString &path);
