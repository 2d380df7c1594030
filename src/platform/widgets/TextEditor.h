#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QToolBar>

namespace widgets {

// The plain-text editor of the SQL worksheets, the PL/SQL editor and the text viewers.
// Lines and columns count from 0; a position counts one character for each line break.
class TextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextEditor(QWidget *parent = nullptr);

    QStringList lines() const;
    void setLines(const QStringList &lines);

    int caretLine() const;
    int caretColumn() const;
    int caretPosition() const;
    // Puts the caret at the column of the line, both clamped to the text.
    void setCaret(int line, int column);
    void setCaretPosition(int position);
    // The character right after the caret, or a null character at the end of the text.
    QChar charAtCaret() const;

    QString selectedText() const;
    int selectionStart() const;
    int selectionLength() const;
    void setSelection(int start, int length);

    // Replaces the selection, if any, by the text and leaves the caret after it.
    void insertAtCaret(const QString &text);

    // Finds text forwards from the caret, ignoring case; selects it and returns true.
    bool findNext(const QString &text);
};

// The editor's tool bar: copy, select all, find and font size, and a save action that stays
// hidden until a window that can save shows it and connects to it.
class TextEditorToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit TextEditorToolbar(TextEditor *editor, QWidget *parent = nullptr);

    QAction *saveAction() const { return save_; }
    QAction *copyAction() const { return copy_; }
    QAction *selectAllAction() const { return selectAll_; }
    QAction *findAction() const { return find_; }
    QAction *largerAction() const { return larger_; }
    QAction *smallerAction() const { return smaller_; }

private:
    void askAndFind();
    void changeFontSize(int delta);

    TextEditor *editor_;
    QString lastFind_;
    QAction *save_;
    QAction *copy_;
    QAction *selectAll_;
    QAction *find_;
    QAction *larger_;
    QAction *smaller_;
};

} // namespace widgets
