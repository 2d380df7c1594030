#pragma once
// Small pieces the job windows share: named read-only edits and buttons, an information
// message, a Yes/No question and one whose default is No.
#include "common/IDialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace jobui {

inline QLineEdit *readOnlyEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

inline QLineEdit *edit(const char *name, const QString &text = QString())
{
    auto *e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    return e;
}

inline QPushButton *button(const char *name, const QString &text = QString())
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

inline void inform(const QString &text)
{
    ShowMessageDialog(text, mtInformation, TMsgDlgButtons(mbOK));
}

// True for Yes.
inline bool ask(const QString &text)
{
    return ShowMessageDialog(text, mtConfirmation, mbYes | mbNo) == mrYes;
}

// True for Yes to a question before something is deleted or stopped, whose default is No.
inline bool askDestructive(const QString &text)
{
    return ShowDestructiveQuestion(text) == mrYes;
}

} // namespace jobui
