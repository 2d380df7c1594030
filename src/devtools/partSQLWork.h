#pragma once

#include <QString>
#include <QStringList>

// A piece of the runner's text: where it starts and how many characters it holds.
struct TPartRange {
    int start = 0;
    int length = 0;
};

// The rules of the statement runner's text: statements separated by lines that begin with
// "/", the statement around the caret, the steps to the next and previous statements, and
// the blocks written into the result memo. Positions count one character per line break.
class TSQLPartWork {
public:
    // A selection longer than this runs as it stands; a shorter one runs the statement
    // around the caret.
    static constexpr int kSelectionRule = 17;

    // A "/" at the start of a line (a line beginning "/*" counts too).
    static bool isSeparatorAt(const QString &text, int position);
    // The text between the separator line before the caret and the separator after it (or
    // the beginning and end of the text).
    static TPartRange statementAt(const QString &text, int caret);
    // Where the step to the next statement puts the caret: the start of the line after the
    // separator that ends the current statement; -1 when there is none.
    static int nextStatementCaret(const QString &text, int caret);
    // Where the step to the previous statement puts the caret: just before the separator that
    // begins the current statement; -1 when there is none.
    static int previousStatementCaret(const QString &text, int caret);
    // The statement as it is sent: leading blanks and line breaks removed, nothing else.
    static QString statementToSend(const QString &text);
    // A query shows its rows in the grid: its first six characters are SELECT in any case.
    static bool isQuery(const QString &statement);
    // The block of a failed statement: the message and the statement's lines.
    static QStringList errorBlock(const QString &message, const QString &statement);
    // The echo of a statement in an automatic run: a line of "#", the statement, a line of "_".
    static QStringList echoBlock(const QString &statement);
};
