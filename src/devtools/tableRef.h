#pragma once

#include "shell/ToolWindow.h"

#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class TfmMain;

// "REFERENCES/DEPENDENCES": the tree of tables a table references, or of the tables that
// reference its primary key, for the owner and table the PL/SQL editor passes. Modal; the
// editor frees it.
class TfmRef : public TToolWindow {
    Q_OBJECT
    Q_PROPERTY(QString currUser MEMBER currUser)
    Q_PROPERTY(QString currTable MEMBER currTable)
public:
    explicit TfmRef(TfmMain *main, QWidget *parent = nullptr);

    QString currUser;
    QString currTable;

    // The moment the window is activated: the owner and table go into the edits.
    void FormActivate();
    void btPrikaziClick();
    void btDepClick();

    QLineEdit *edUser = nullptr;
    QLineEdit *edTabela = nullptr;
    QPushButton *btPrikazi = nullptr;
    QPushButton *btDep = nullptr;
    QPushButton *btExit = nullptr;
    QTreeWidget *tvRef = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    void fill(bool references);

    TfmMain *main_;
};

void registerRefWindow();
