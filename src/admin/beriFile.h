#pragma once

#include "shell/ToolWindow.h"

class QLineEdit;
class QPushButton;
class TfmMain;
namespace widgets {
class TextEditor;
class TextEditorToolbar;
} // namespace widgets

// "Read  Oracle's file": shows a text file of a folder of the database server, read on the
// server through UTL_FILE; the folder starts as the business system's server folder. The text
// can be saved, copied, selected and searched.
class TfmBeriFile : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmBeriFile(TfmMain *main, QWidget *parent = nullptr);

    // "&Read": replaces the text by the file's.
    void btReadClick();

    QLineEdit *edPath = nullptr;
    QLineEdit *edFileName = nullptr;
    QPushButton *btRead = nullptr;
    QPushButton *btExit = nullptr;
    widgets::TextEditor *meTekst = nullptr;
    widgets::TextEditorToolbar *tbTekst = nullptr;

private:
    void saveText();

    TfmMain *main_;
};
