#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class QPushButton;
class TfmRFS;
class TRfsContext;

// The fields of the prepare pages (filters, counters, the general table's structure file) and
// the prepare routines that read them, registered for the pages' buttons and PREPARE lines
// while the window lives.
void BuildPreparePages(TfmRFS &w, const std::function<QBoxLayout *(const char *page)> &fieldsOf,
                       const std::function<QBoxLayout *(const char *page)> &buttonsOf);

// The general prepare page's open: the structure file becomes the current one (parsed, its
// folder the data folder), the page shows its table, key and AUTO column.
void OpenStructureFile(TfmRFS &w, const QString &path);

// Saves the run memo (meDyn) as a Windows-1250 text into the file, whose folder becomes the data
// folder. False (and told) when the file cannot be written.
bool SaveRunMemo(TRfsContext &ctx, const QString &path);

// A hidden "Shrani" button of a prepare page: the person chooses the file (first offered in the
// data folder under the given name) and the run memo is saved there; the button is disabled
// afterwards when disable is set, and "USPEŠNO SHRANJENO" shown when tellSaved is.
void SaveRunMemoClick(TfmRFS &w, QPushButton *button, const QString &fileName, bool disable, bool tellSaved);
