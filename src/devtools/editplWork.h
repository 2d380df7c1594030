#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TOracleSession;

// One compile error, placed in the editor's terms.
struct TNapake {
    QString objekt; // the object the error belongs to
    int vrsta = 0;  // the editor line (from 1) of the reported line, past a trigger's offset
    int kolona = 0; // the position Oracle reports
    QString napaka; // the error text
};

// A block of the editor text, sent on its own: the lines between two separator lines.
struct TPlBlock {
    QString text;          // its non-blank lines, each followed by CR LF
    int firstLine = 0;     // editor line (from 0) of its first line
    QList<int> sentLines;  // the editor line (from 1) of each line sent
    int triggerOffset = 0; // non-blank lines before a trigger's BEGIN, else 0
    bool empty() const { return text.isEmpty(); }
    // The editor line (from 1) of a line of the sent text (from 1): lines past the end count
    // on from its last line.
    int editorLine(int sentLine) const;
};

// The end of a compile: the errors listed (at most kMaxErrors) and the messages of the
// blocks the server rejected outright.
struct TCompileResult {
    QList<TNapake> errors;
    QStringList rejected;
    bool failed() const { return !errors.isEmpty() || !rejected.isEmpty(); }
};

// What the window sees of a compile while it runs: each block's text before it is sent
// (the debug mode), and the message of a block the server rejected, as it happens.
struct TCompileHooks {
    std::function<void(const QString &text)> beforeExecute;
    std::function<void(const QString &message)> rejected;
};

// The compile of the PL/SQL editor: the editor text cut into blocks at "/" lines, each sent
// to the server, and the compile errors of the objects each created read back with lines
// that point into the editor. Also the pure rules of the editor: the owner whose errors are
// read, the caret of an error, the closing word of a block word.
class TEditPLWork {
public:
    static constexpr int kMaxErrors = 100;

    // Cuts the editor's lines into blocks: a line whose first character is "/" and whose
    // first two are not "/*" ends the block before it and is not sent itself.
    static QList<TPlBlock> splitBlocks(const QStringList &lines);
    // Non-blank lines before the first line holding "BEGIN" at or after the first line
    // holding "TRIGGER" (both upper-cased); 0 without a TRIGGER line.
    static int triggerOffset(const QStringList &blockLines);
    // The owner named in the editor's first two lines: the first of them holding "." cut
    // before it, its last blank-separated word; connUser when neither holds ".".
    static QString lastnikOf(const QStringList &lines, const QString &connUser);
    // The character position (one per line break) of an error: column kolona (from 1) of
    // editor line vrsta (from 1), both kept within the text.
    static int caretPosition(const QStringList &lines, int vrsta, int kolona);

    // Compiles the blocks on the session, one after the other, and reads the errors of the
    // objects each created; a block the server rejects does not stop the others.
    static TCompileResult compile(TOracleSession *session, const QStringList &lines, const QString &connUser,
                                  const TCompileHooks &hooks = {});

    // The closing word of a selected block word, searched from the line after fromLine:
    // the line (from 0) and column of the closing word found, and its length; false when
    // the selection is not a block word or the text ends first.
    struct Match {
        int line = -1;
        int column = -1;
        int length = 0;
    };
    static bool findClosingWord(const QStringList &lines, int fromLine, const QString &selection, Match &match);

private:
    // listed: the objects (name and DDL time) whose errors this compile has listed already;
    // a block that changed no object since it began finds one of them again and lists nothing.
    static void readErrors(TOracleSession *session, const QString &owner, const QVariant &since,
                           const TPlBlock &block, QStringList &listed, QList<TNapake> &errors);
};
