#pragma once

#include "shell/ToolWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TOracleSession;
class TfmMain;
namespace widgets {
class TextEditor;
}

// A stored unit of the list: its type and name.
struct TPlSqlObject {
    QString type;
    QString name;
};

// The stored units of an owner by kind, their source, and the text that opens one in the
// PL/SQL editor ready to compile.
class TPlSqlStructure {
public:
    explicit TPlSqlStructure(TOracleSession *session) : session_(session) {}

    // The kinds of the tree, in order.
    static QStringList types();
    // The value of :filter: "ALL" for an empty text or "%", else the text upper-cased + "%".
    static QString filterValue(const QString &text);
    // The source with its first line made a CREATE OR REPLACE statement of owner.name.
    static QStringList editCompileLines(const QStringList &lines, const QString &owner);

    // The owner's units whose name is like the pattern; with a text filter only those with a
    // source line like it, and no triggers.
    QList<TPlSqlObject> objects(const QString &owner, const QString &namePattern, const QString &filter) const;
    QStringList users() const;
    // The source lines of a unit in order.
    QString source(const QString &owner, const QString &name, const QString &type) const;
    // "CREATE OR REPLACE TRIGGER " + description + CR LF + body, for a trigger on a table of
    // the owner; empty otherwise.
    QString triggerText(const QString &owner, const QString &name) const;

private:
    TOracleSession *session_;
};

// "PL/SQL Block structures": an owner's procedures, functions, packages, package bodies and
// triggers by kind, filtered by name and source text; shows the chosen source, saves it and
// opens it in a new PL/SQL editor ready to compile. Opened modeless; freed when closed.
class TfmplSQLStru : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmplSQLStru(TfmMain *main, QWidget *parent = nullptr);

    void btRefreshClick();
    void tvSQLClick(QTreeWidgetItem *item);
    void spButtonClick();
    // Saves the shown source to the file.
    void saveSource(const QString &path);
    // Opens the source in a new PL/SQL editor window and returns it.
    QWidget *SpeedButton1Click();
    // The type node of a kind.
    QTreeWidgetItem *typeNode(const QString &type) const;

    QComboBox *cbUpor = nullptr;
    QLineEdit *edObjekt = nullptr;
    QLineEdit *edFilter = nullptr;
    QPushButton *btRefresh = nullptr;
    QPushButton *btExit = nullptr;
    QToolButton *spButton = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QTreeWidget *tvSQL = nullptr;
    widgets::TextEditor *meSource = nullptr;

private:
    void setLanguageTexts();

    TfmMain *main_;
    TPlSqlStructure work_;
};

void registerPlSqlStruWindow();
