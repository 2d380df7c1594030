#pragma once

#include "shell/ToolWindow.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TProjectWork;

// What the script creation reads of the project window: the project, the text of its type
// box, the name filter of its last refresh, and its rows and aliases.
struct TProjectMemberSource {
    const TProjectWork *work = nullptr;
    QString project;
    QString type;
    QString namePattern;
};

// Joins the source files of a project's members into one script: each file's lines followed
// by a "/" line. With a type, the members of that type; without one, those of "PACKAGE",
// "FUNCTION", "PROCEDURE" and "TRIGGER" and then every member once more ("ALL"). Members with
// an absolute position of 100 or more are left out. Throws win::FileError for a file that
// cannot be read.
QStringList buildProjectScript(const TProjectMemberSource &source);

// The script creation from a project: the joined files shown for editing and written as one
// script file for the script window. Modal from the project window.
class TfmCreateScript : public TToolWindow {
    Q_OBJECT
public:
    TfmCreateScript(const TProjectMemberSource &source, const QString &language, QWidget *parent = nullptr);

    // Builds the preview; a file error is told and leaves what was built so far.
    void buildScript();
    // "&Generate Script": writes the preview to the folder + name + ".SQL".
    void btGenerateClick();
    // The file the script is written to.
    QString scriptFile() const;

    QLineEdit *edName = nullptr;
    QLineEdit *dlScript = nullptr;
    QToolButton *spFolder = nullptr;
    QPushButton *btGenerate = nullptr;
    QPlainTextEdit *meCreate = nullptr;
    QString nizDef, nizPrep;

private:
    void setLanguageTexts(bool slovenian);
    void chooseFolder();

    TProjectMemberSource source_;
    QLabel *laName_ = nullptr;
};
