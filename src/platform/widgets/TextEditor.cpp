#include "TextEditor.h"

#include <QFontDatabase>
#include <algorithm>
#include <QInputDialog>
#include <QTextBlock>

namespace widgets {

TextEditor::TextEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
}

QStringList TextEditor::lines() const
{
    QStringList result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result.append(block.text());
    if (result.size() == 1 && result.first().isEmpty())
        result.clear();
    return result;
}

void TextEditor::setLines(const QStringList &lines)
{
    setPlainText(lines.join(u'\n'));
}

int TextEditor::caretLine() const
{
    return textCursor().blockNumber();
}

int TextEditor::caretColumn() const
{
    return textCursor().positionInBlock();
}

int TextEditor::caretPosition() const
{
    return textCursor().position();
}

void TextEditor::setCaret(int line, int column)
{
    const int lastLine = document()->blockCount() - 1;
    const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 0, lastLine));
    const int col = std::clamp(column, 0, block.length() - 1);
    setCaretPosition(block.position() + col);
}

void TextEditor::setCaretPosition(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
}

QChar TextEditor::charAtCaret() const
{
    const int position = caretPosition();
    if (position >= document()->characterCount() - 1)
        return {};
    const QChar c = document()->characterAt(position);
    return c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
}

QString TextEditor::selectedText() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

int TextEditor::selectionStart() const
{
    return textCursor().selectionStart();
}

int TextEditor::selectionLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TextEditor::setSelection(int start, int length)
{
    const int last = document()->characterCount() - 1;
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(start + length, 0, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextEditor::insertAtCaret(const QString &text)
{
    insertPlainText(text);
}

bool TextEditor::findNext(const QString &text)
{
    return !text.isEmpty() && find(text);
}

TextEditorToolbar::TextEditorToolbar(TextEditor *editor, QWidget *parent)
    : QToolBar(parent), editor_(editor)
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    save_ = addAction(tr("Save"));
    save_->setVisible(false);
    copy_ = addAction(tr("Copy"), editor_, &QPlainTextEdit::copy);
    selectAll_ = addAction(tr("Select all"), editor_, &QPlainTextEdit::selectAll);
    find_ = addAction(tr("Find"), this, &TextEditorToolbar::askAndFind);
    larger_ = addAction(QStringLiteral("A+"), this, [this] { changeFontSize(1); });
    smaller_ = addAction(QStringLiteral("A-"), this, [this] { changeFontSize(-1); });
}

void TextEditorToolbar::askAndFind()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Find"), tr("Text:"), QLineEdit::Normal, lastFind_, &ok);
    if (!ok || text.isEmpty())
        return;
    lastFind_ = text;
    if (!editor_->findNext(text)) {
        editor_->moveCursor(QTextCursor::Start);
        editor_->findNext(text);
    }
}

void TextEditorToolbar::changeFontSize(int delta)
{
    QFont font = editor_->font();
    font.setPointSize(std::max(6, font.pointSize() + delta));
    editor_->setFont(font);
}

} // namespace widgets
