#pragma once

#include <QLineEdit>

// Keeps an edit's text in upper case as it is typed, the caret staying where it was.
inline void upperCaseEdit(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const int pos = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(pos);
    });
}
