#pragma once

#include "devtools/errorsWork.h"
#include "shell/ToolWindow.h"

#include <QList>
#include <QPointer>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QWidget;
class TfmMain;

// The list of an owner's stored units and views: the invalid ones, all of them with their last
// change, or their compile errors; compiles the current object or all listed ones in a row, and
// drops one. Opened modeless, a new instance each time; freed when closed.
class TfmErrors : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmErrors(TfmMain *main, QWidget *parent = nullptr);

    // Lists the invalid objects of the owner in edOwner.
    void tbInvalidClick();
    // Lists all objects of the owner.
    void tbSPClick();
    // Lists the owner's compile errors.
    void tbErrorsClick();
    // Compiles the object of the current row.
    void tbCompileClick();
    // Compiles every listed object from the first, unless Cancel is ticked, then lists the
    // invalid objects again.
    void tbCompileAllClick();
    void rbTypeClick();
    void btRefreshClick();
    // Drops the object of the current row, without asking.
    void btDropObjectClick();

    // The rows listed now (the object list), in the grid's order.
    const QList<TErrObject> &objects() const { return rows_; }
    // A compile-all pass runs.
    bool compilingAll() const { return compilingAll_; }

    QString currAction;
    // The last compile left its object invalid.
    bool lNapaka = false;
    QString nizInvalid, nizState, nizErrors, nizErrDrop, nizDroped;

    QLineEdit *edOwner = nullptr;
    QCheckBox *cbPrekini = nullptr;
    QWidget *paDesno = nullptr;
    QGroupBox *gbOrder = nullptr;
    QRadioButton *rbType = nullptr;
    QRadioButton *rbObject = nullptr;
    QRadioButton *rbLast = nullptr;
    QCheckBox *cbInvalid = nullptr;
    QPushButton *btDropObject = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *laSearch = nullptr;
    QPushButton *btRefresh = nullptr;
    QToolButton *tbInvalid = nullptr;
    QToolButton *tbSP = nullptr;
    QToolButton *tbErrors = nullptr;
    QToolButton *tbCompile = nullptr;
    QToolButton *tbCompileAll = nullptr;
    QToolButton *tbExit = nullptr;
    QStackedWidget *PCMain = nullptr;
    QWidget *tabInvalid = nullptr;
    QWidget *tabErrors = nullptr;
    QTableWidget *DBGrid1 = nullptr;
    QTableWidget *DBGrid2 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setLanguageTexts();
    // Lists the objects: kind "INVALID" or "ALL", with the name pattern.
    void showList(const QString &kind, const QString &stat, const QString &pattern);
    void fillObjectGrid();
    void fillErrorGrid(const QList<TErrLine> &errors);
    TInvalidObjects::Order chosenOrder() const;
    // The row of the object grid that is current, or -1.
    int currentObject() const;
    void compileRow(int row);
    void showListError(const std::exception &e);

    TfmMain *main_;
    TInvalidObjects work_;
    QList<TErrObject> rows_;
    bool compilingAll_ = false;
    bool closeAfterPass_ = false;
    QLabel *laOwner_ = nullptr;
};

extern QPointer<TfmErrors> fmErrors;

// The owner whose objects the batch word ERRORS compiles: the word, or the logon user when it
// is empty or AUDIT; in a run per installation TAVN and FAKTUR stand for the installation's
// users.
QString errorsBatchOwner(const TfmMain &main, const QString &word);

// Registers the window and the batch word ERRORS.
void registerErrorsWindow();
