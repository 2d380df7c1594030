#include "platform/widgets/TextEditor.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

using widgets::TextEditor;
using widgets::TextEditorToolbar;

namespace {

const QStringList kBlock = {"begin", "  null;", "", "end;"};

} // namespace

TEST(TextEditor, LinesGoInAndComeOutUnchanged)
{
    TextEditor editor;
    EXPECT_TRUE(editor.lines().isEmpty());
    editor.setLines(kBlock);
    EXPECT_EQ(editor.lines(), kBlock);
    editor.setPlainText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(editor.lines().size(), 2);
}

TEST(TextEditor, CaretByLineAndColumnCountsOneCharacterPerLineBreak)
{
    TextEditor editor;
    editor.setLines(kBlock);
    struct Case {
        int line, column;
        int expectLine, expectColumn, expectPosition;
        QChar atCaret;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, u'b'},
        {1, 2, 1, 2, 8, u'n'},
        {1, 99, 1, 7, 13, u'\n'},  // clamped to the end of the line
        {2, 0, 2, 0, 14, u'\n'},   // an empty line
        {3, 4, 3, 4, 19, QChar()}, // end of the text
        {-5, -1, 0, 0, 0, u'b'},
        {50, 0, 3, 0, 15, u'e'},
    };
    for (const Case &c : cases) {
        editor.setCaret(c.line, c.column);
        EXPECT_EQ(editor.caretLine(), c.expectLine) << c.line << "," << c.column;
        EXPECT_EQ(editor.caretColumn(), c.expectColumn) << c.line << "," << c.column;
        EXPECT_EQ(editor.caretPosition(), c.expectPosition) << c.line << "," << c.column;
        EXPECT_EQ(editor.charAtCaret(), c.atCaret) << c.line << "," << c.column;
    }
}

TEST(TextEditor, SelectionAndInsertionAtTheCaret)
{
    TextEditor editor;
    editor.setLines(kBlock);
    editor.setSelection(8, 5);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("null;"));
    EXPECT_EQ(editor.selectionStart(), 8);
    EXPECT_EQ(editor.selectionLength(), 5);
    editor.insertAtCaret(QStringLiteral("x := 1;\ny := 2;"));
    EXPECT_EQ(editor.lines(), (QStringList{"begin", "  x := 1;", "y := 2;", "", "end;"}));
    EXPECT_EQ(editor.caretLine(), 2);
    EXPECT_EQ(editor.caretColumn(), 7);

    editor.setSelection(0, 1000);
    EXPECT_EQ(editor.selectedText(), editor.lines().join(u'\n'));
    editor.selectAll();
    EXPECT_EQ(editor.selectionLength(), editor.toPlainText().size());
}

TEST(TextEditor, FindIgnoresCaseAndMovesForward)
{
    TextEditor editor;
    editor.setLines({"select x", "from DUAL", "union select y from dual"});
    editor.setCaret(0, 0);
    EXPECT_TRUE(editor.findNext(QStringLiteral("dual")));
    EXPECT_EQ(editor.caretLine(), 1);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("DUAL"));
    EXPECT_TRUE(editor.findNext(QStringLiteral("dual")));
    EXPECT_EQ(editor.caretLine(), 2);
    EXPECT_FALSE(editor.findNext(QStringLiteral("dual")));
    EXPECT_FALSE(editor.findNext(QString()));
}

TEST(TextEditor, ToolbarCopiesSelectsAndSizesTheFont)
{
    TextEditor editor;
    TextEditorToolbar bar(&editor);
    editor.setLines({"abc"});
    EXPECT_FALSE(bar.saveAction()->isVisible());
    bar.selectAllAction()->trigger();
    EXPECT_EQ(editor.selectedText(), QStringLiteral("abc"));
    bar.copyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    const int size = editor.font().pointSize();
    bar.largerAction()->trigger();
    EXPECT_EQ(editor.font().pointSize(), size + 1);
    bar.smallerAction()->trigger();
    bar.smallerAction()->trigger();
    EXPECT_EQ(editor.font().pointSize(), size - 1);
}
