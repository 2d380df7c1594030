#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The user's comments: a plain text notebook kept in "sqlComm.txt" of the comments folder
// (setting currCommentsFile). Modal; freed when closed. A file that exists but cannot be
// read is never overwritten: saving stays off.
class TfmComments : public QDialog {
    Q_OBJECT
public:
    explicit TfmComments(QWidget *parent = nullptr);

    QPlainTextEdit *meComments = nullptr;
    QPushButton *spSaveComments = nullptr;
    QPushButton *spExit = nullptr;

    QString fileName() const { return fileName_; }
    // Writes the notebook; false (with a message) when it cannot.
    bool spSaveCommentsClick();

private:
    QString fileName_;
};
