#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

// The editor macros of the macro file (setting CURR_MACRO_FILE): key macros, typed by a
// macro key, and pop-up macros, chosen by caption from an editor's pop-up menu. The main
// form owns one set of tables; the editors attach to it.
//
// File: a line beginning "#" starts a key macro whose key is the line's second character;
// a line beginning "/" starts a pop-up macro whose caption is characters 2 to 51; every
// other line is a text line of the macro started last (joined with CR LF); lines before
// the first macro belong to none.
struct MacroTables {
    QStringList currMacros;     // the macro file's lines, as loaded
    QString mcKeys;             // one key per key macro, in file order
    QStringList mcMacro;        // text of key macro k (k from 0)
    QStringList mcMacroHeader;  // caption of pop-up macro n (n from 0)
    QStringList stMacro;        // text of pop-up macro n
    QString p_newLine = QStringLiteral("\r");

    int mcUkaz() const { return static_cast<int>(mcMacro.size()); }
    int nrMacros() const { return static_cast<int>(stMacro.size()); }

    // Parses currMacros into the tables when they are still empty.
    void parse();
    // The text of the key macro of a key; found tells whether there is one.
    QString keyMacro(QChar key, bool *found = nullptr) const;
};

// Reads the macro file (a relative name from the current folder, Windows paths allowed)
// into lines; a missing file gives none. Throws win::FileError when it cannot be read.
QStringList readMacroFile(const QString &currMacroFile);

// Parses the tables when still empty, then adds to pmMacros one item per pop-up macro n
// (object name "Macro" + n counted from 1, the caption as text, owned by editForma) whose
// click calls funcMacros with the item.
void preberiMacroTipke(MacroTables &tables, QWidget *editForma, QMenu *pmMacros,
                       const std::function<void(QAction *)> &funcMacros);

// The clipboard's text; empty when it is longer than 10 characters or cannot be read.
QString getClipboard();

// Fills a template: each ":?" becomes the clipboard text ("?" when that is empty or
// longer than 10 characters), with its first letter upper-cased unless a blank stands
// before the ":?". One pass from left to right. The result is framed by p_newLine when
// newline is true and ends with a character of code 0.
QString prepareInsertTemplate(const MacroTables &tables, bool newline, const QString &niz);
QString prepareInsertTemplate(const MacroTables &tables, bool newline, const QString &niz, const QString &clip);

// Every CR LF pair becomes a single CR.
QString brezNL(const QString &niz);

// A filled template as an editor inserts it: without its closing character of code 0, and
// with Windows line breaks made the editor's.
QString insertableTemplate(QString text);

// The timing of the macro keys in an editor: a short press of a macro key types its own
// character when the key is released; holding it longer than about a quarter of a second
// (the keyboard repeating it) types the key's macro text instead, once. The editor inserts
// each text returned through prepareInsertTemplate (no line breaks added).
class TMacroKeys {
public:
    explicit TMacroKeys(const MacroTables &tables) : tables_(tables) {}

    // What a key press does: the text to insert first (empty for none) and whether the key
    // itself is swallowed (a macro key) or proceeds as usual. nowMs: the time of the press.
    struct Press {
        QString insert;
        bool swallow = false;
    };
    Press keyPress(QChar key, qint64 nowMs);
    // A key release (not one of the keyboard's repeats): the pending key's own character when
    // it produced no macro; nothing while exactly Alt or exactly Ctrl is held.
    QString keyRelease(bool onlyAltOrCtrl);
    // The same for an editor's key events: modifier keys and keys typed with Ctrl or Alt are
    // ordinary keys; the keyboard's repeat releases of a held key are ignored.
    Press keyPressEvent(const QKeyEvent *key);
    QString keyReleaseEvent(const QKeyEvent *key);
    bool pending() const { return currNow_ != kNone; }

private:
    static constexpr qint64 kNone = -1;
    static constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    static constexpr double kHoldMs = 3e-6 * 24 * 60 * 60 * 1000; // about 0.26 s
    void endPending();

    const MacroTables &tables_;
    qint64 currNow_ = kNone; // when the pending key was pressed
    QChar lastKey_;          // the pending key
    bool lastMacro_ = false; // the pending key already produced its macro
};
