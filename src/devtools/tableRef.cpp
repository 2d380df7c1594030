/*
 * A dialog with an owner and a table edit, two buttons that build a tree of foreign keys, and the
 * tree itself. The opener sets currUser and currTable, activation copies them into the edits, and
 * both buttons read the edits through fill, so a typed name works as well as a passed one.
 * registerRefWindow makes the window known by its class name.
 */
#include "devtools/tableRef.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "devtools/tabStruRefs.h"
#include "platform/ora/OracleError.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TfmRef::TfmRef(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("fmRef"));
    setWindowTitle(QStringLiteral("REFERENCES/DEPENDENCES"));
    resize(640, 480);
    auto *l = new QGridLayout(this);
    edUser = new QLineEdit(this);
    upperCaseEdit(edUser);
    edTabela = new QLineEdit(this);
    upperCaseEdit(edTabela);
    btPrikazi = new QPushButton(QStringLiteral("&References"), this);
    // The default button, so Enter in either edit lists the references.
    btPrikazi->setDefault(true);
    btDep = new QPushButton(QStringLiteral("&Dependences"), this);
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    tvRef = new QTreeWidget(this);
    tvRef->setHeaderHidden(true);
    l->addWidget(new QLabel(QStringLiteral("User:"), this), 0, 0);
    l->addWidget(edUser, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Table:"), this), 0, 2);
    l->addWidget(edTabela, 0, 3);
    l->addWidget(btPrikazi, 0, 4);
    l->addWidget(btDep, 0, 5);
    l->addWidget(btExit, 0, 6);
    l->addWidget(tvRef, 1, 0, 1, 7);
    l->setColumnStretch(3, 1);
    connect(btPrikazi, &QPushButton::clicked, this, &TfmRef::btPrikaziClick);
    connect(btDep, &QPushButton::clicked, this, &TfmRef::btDepClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfmRef::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TToolWindow::event(e);
}

// The properties must be set before the window is activated. Each activation copies them again and
// replaces what was typed in the edits.
void TfmRef::FormActivate()
{
    edUser->setText(currUser);
    edTabela->setText(currTable);
}

// A new TReferenceTree per click reads the dictionary again, so changes made since the last click
// show up. The widget is emptied first: if a read throws, the message appears over an empty tree
// and not over the previous table's.
void TfmRef::fill(bool references)
{
    tvRef->clear();
    TReferenceTree tree(main_->osOracle);
    try {
        showTreeNodes(tvRef, references ? tree.references(edUser->text(), edTabela->text())
                                        : tree.dependencies(edUser->text(), edTabela->text()));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmRef::btPrikaziClick() { fill(true); }

void TfmRef::btDepClick() { fill(false); }

void registerRefWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmRef"),
                                   [](TfmMain *main) -> QWidget * { return new TfmRef(main, main); });
}
