#pragma once

#include <QLineEdit>
#include <QValidator>

// Keeps an edit's text in upper case, whatever puts it there: typed keys, an input method's
// committed text, a paste or setText. The text is upper-cased before the edit takes it, so
// textChanged and textEdited only ever carry upper-case text; the caret stays where it was.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

inline void upperCaseEdit(QLineEdit *edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}
