#pragma once

#include "devtools/tabStruRefs.h"
#include "shell/ToolWindow.h"

#include <QString>

class QPushButton;
class QTreeWidget;
class TOracleSession;
class TfmMain;

// A table's triggers, constraints and indexes as the six branches of the constructors tree,
// read from the dictionary with the owner and table as binds.
class TTableConstructors {
public:
    explicit TTableConstructors(TOracleSession *session) : session_(session) {}

    // The branch captions in their order.
    static QStringList branchCaptions();
    // The six branches: primary key, indices, referential, unique and check constraints,
    // triggers.
    QList<TTreeNode> branches(const QString &owner, const QString &table) const;

private:
    TOracleSession *session_;
};

// "Show Table Constructors": the constructors tree of the table chosen in the PL/SQL
// editor, rebuilt each time the window is activated. Modal; the editor frees it.
class TfmTableContent : public TToolWindow {
    Q_OBJECT
    Q_PROPERTY(QString cUpor MEMBER cUpor)
    Q_PROPERTY(QString cTabela MEMBER cTabela)
public:
    explicit TfmTableContent(TfmMain *main, QWidget *parent = nullptr);

    QString cUpor;
    QString cTabela;

    // The moment the window is activated: fills the tree.
    void FormActivate();

    QTreeWidget *TvTable = nullptr;
    QPushButton *btShowExit = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    TfmMain *main_;
};

void registerTableContentWindow();
