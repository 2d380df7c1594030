#pragma once

#include <QString>
#include <QStringList>

class TOracleSession;

// The macro file as the settings dialog edits it: the shortcut rows (key and value) and the
// pop-up rows (caption and text), in file order. Texts of several lines are joined with CR LF.
struct TMacroRows {
    QStringList keys;
    QStringList values;
    QStringList captions;
    QStringList texts;
};

// Reads the lines of a macro file: a "#" line adds a shortcut row with the key (its second
// character), a "/" line a pop-up row with the caption (characters 2 to 51); other lines are
// appended, after CR LF from the second line on, to the last row's value or text.
TMacroRows macroRowsOf(const QStringList &lines);
// The lines of the macro file: each shortcut as "#" + key and its value, then each pop-up as
// "/" + caption and its text.
QStringList macroFileOf(const TMacroRows &rows);

// How a tool parameter was saved.
enum class TParameterSave {
    Committed,          // written and committed
    KeptInTransaction,  // written into the session's open transaction
    NoTable,            // the parameter table cannot be read
};

// Writes a parameter of TAVR_UTIL.TAVRELOSYS (name, value, description): updates its row or
// inserts one. Commits at once unless the session held other open work before.
TParameterSave saveSystemParameter(TOracleSession &session, const QString &name, const QString &value,
                                   const QString &description);
