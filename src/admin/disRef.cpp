/*
 * Lists disabled foreign keys and, for the chosen one, shows the rows that violate it, copies the
 * query that finds them, or enables the key. Two datasets on the main session carry the window:
 * quConsNap holds the list, quNapake the violation query of the selected key. A refresh or a click
 * on a row runs dbgDisabledCellClick, which only prepares labels and query text; the query itself
 * runs on demand in btNapakeClick. Enabling ends in a refresh, which starts that path again.
 */
#include "admin/disRef.h"

#include "admin/JobUi.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "shell/ToolHost.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

TfmDisRef::TfmDisRef(IToolHost *host, QWidget *parent) : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmDisRef"));
    // The datasets get the window as parent at once, whereas the grids are created without one and
    // join it through the layout further down. The destructor depends on this difference.
    quConsNap = new TOracleDataSet(host->mainSession(), this);
    // Oracle treats an empty string as NULL, so with an empty owner nvl(:upor,owner) becomes the
    // row's own owner and the condition holds for every row. With SCOTT typed, only constraints
    // owned by SCOTT remain. Type 'R' limits the list to foreign keys.
    quConsNap->setSql(QStringLiteral("select owner,table_name,constraint_name,r_owner,r_constraint_name from "
                                     "all_constraints where owner=nvl(:upor,owner) and status='DISABLED' and "
                                     "constraint_type='R' order by table_name"));
    quConsNap->declareVariable(QStringLiteral("upor"), otString);
    quConsNap->setReadOnly(true);
    quNapake = new TOracleDataSet(host->mainSession(), this);
    quNapake->setReadOnly(true);
    dbgDisabled = new TDBGrid;
    dbgDisabled->setObjectName(QStringLiteral("dbgDisabled"));
    dbgDisabled->setDataSource(new TDataSource(quConsNap, this));
    dbgDisabled->setReadOnly(true);
    dbgNapake = new TDBGrid;
    dbgNapake->setObjectName(QStringLiteral("dbgNapake"));
    dbgNapake->setDataSource(new TDataSource(quNapake, this));
    dbgNapake->setReadOnly(true);
    // Stays hidden until btNapakeClick has opened a violation query successfully.
    dbgNapake->hide();
    laTabela = new QLabel;
    laTabela->setObjectName(QStringLiteral("laTabela"));
    laKolone = new QLabel;
    laKolone->setObjectName(QStringLiteral("laKolone"));
    laStat = new QLabel;
    laStat->setObjectName(QStringLiteral("laStat"));
    edUser = edit("edUser");
    upperCaseEdit(edUser);
    btRefrNap = button("btRefrNap", QStringLiteral("&Refresh"));
    btNapake = button("btNapake");
    btEnable = button("btEnable");
    btExit = button("btExit");
    spCapture = new QToolButton;
    spCapture->setObjectName(QStringLiteral("spCapture"));
    spCapture->setText(QStringLiteral("SQL"));
    laTableCaption_ = new QLabel;
    laColumnCaption_ = new QLabel;
    laUserCaption_ = new QLabel;

    auto *top = new QGridLayout;
    top->addWidget(laUserCaption_, 0, 0);
    top->addWidget(edUser, 0, 1);
    top->addWidget(btRefrNap, 0, 2);
    top->addWidget(laTableCaption_, 1, 0);
    top->addWidget(laTabela, 1, 1, 1, 2);
    top->addWidget(laColumnCaption_, 2, 0);
    top->addWidget(laKolone, 2, 1, 1, 2);
    top->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{btNapake, btEnable, spCapture, laStat})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgDisabled, 1);
    layout->addWidget(dbgNapake, 1);
    layout->addLayout(buttons);
    resize(760, 520);

    // The field is filled with the connected user, not with currOwner, which only decides whether
    // it is filled. When currOwner is empty the field stays empty, and the first list covers all
    // owners.
    if (!host->mainSettings().currOwner.isEmpty())
        edUser->setText(host->mainSettings().connUser.toUpper());
    setLanguage(host->mainSettings().currLanguage == u"SLO");
    connect(btRefrNap, &QPushButton::clicked, this, &TfmDisRef::btRefrNapClick);
    connect(dbgDisabled, &QAbstractItemView::clicked, this, [this] { dbgDisabledCellClick(); });
    // Qt sends clicked for the first press of a double click, so dbgDisabledCellClick has already
    // prepared the row's query when this handler runs it.
    connect(dbgDisabled, &QAbstractItemView::doubleClicked, this, [this] { btNapakeClick(); });
    connect(btNapake, &QPushButton::clicked, this, &TfmDisRef::btNapakeClick);
    connect(spCapture, &QToolButton::clicked, this, &TfmDisRef::spCaptureClick);
    connect(btEnable, &QPushButton::clicked, this, &TfmDisRef::btEnableClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    // Comes last because it needs the owner field, the variable and the labels in place; the
    // window opens with its list already read.
    btRefrNapClick();
}

// The grids go before the datasets they show.
TfmDisRef::~TfmDisRef()
{
    // Qt would delete the children in the order they joined the window, which puts the datasets
    // first. Deleting the grids here, before the base destructors run, keeps them from outliving
    // their data.
    delete dbgDisabled;
    delete dbgNapake;
}

// Sets the captions and also the two status texts that btNapakeClick and btEnableClick show later,
// so it has to run before either of them can be used.
void TfmDisRef::setLanguage(bool slovenian)
{
    setWindowTitle(slovenian ? QStringLiteral("Nevklopljeni konstrainti") : QStringLiteral("Disabled referencies"));
    laTableCaption_->setText(slovenian ? QStringLiteral("Tabela:") : QStringLiteral("TABLE:"));
    laColumnCaption_->setText(slovenian ? QStringLiteral("Kolona:") : QStringLiteral("Column:"));
    laUserCaption_->setText(slovenian ? QStringLiteral("Lastnik:") : QStringLiteral("User:"));
    btNapake->setText(slovenian ? QStringLiteral("&Napake") : QStringLiteral("&Errors"));
    btExit->setText(slovenian ? QStringLiteral("&Izhod") : QStringLiteral("Exit"));
    btEnable->setText(slovenian ? QStringLiteral("&Vklop") : QStringLiteral("Enable"));
    spCapture->setToolTip(slovenian ? QStringLiteral("Kopiraj poizvedbo v clipboard") : QStringLiteral("Copy query"));
    nizWorking = slovenian ? QStringLiteral("Iščem") : QStringLiteral("Searching");
    nizEnabling = slovenian ? QStringLiteral("Vklop konstrainta") : QStringLiteral("Enabling");
}

// Returns an empty key when the list is closed or has no current row. Callers test key.owner for
// this, as a constraint in the list has an owner.
TDisabledForeignKey TfmDisRef::currentKey() const
{
    if (!quConsNap->isActive() || quConsNap->currentRow() < 0)
        return {};
    const auto f = [this](const char *name) { return quConsNap->fieldText(QLatin1String(name)); };
    return {f("OWNER"), f("TABLE_NAME"), f("CONSTRAINT_NAME"), f("R_OWNER"), f("R_CONSTRAINT_NAME")};
}

// The variable is set while the dataset is closed, and the following open runs the query with the
// new owner. An error is shown, but the method still goes on to the details.
void TfmDisRef::btRefrNapClick()
{
    try {
        quConsNap->close();
        quConsNap->setVariable(QStringLiteral("upor"), edUser->text());
        quConsNap->open();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    // Also runs after a failed query, so that the labels and the error grid don't keep showing a
    // key from the earlier list.
    dbgDisabledCellClick();
}

// Clears the display first and fills it again only for a valid key, so a failure on the way can't
// leave the old table name beside a new selection.
void TfmDisRef::dbgDisabledCellClick()
{
    dbgNapake->hide();
    quNapake->close();
    laKolone->setText(QStringLiteral(" "));
    laTabela->clear();
    const TDisabledForeignKey key = currentKey();
    if (key.owner.isEmpty())
        return;
    try {
        const TForeignKeyColumns columns = work.columnsOf(key);
        // The label already holds one blank and each column adds itself and another: columns A and
        // B give " A B ".
        for (const QString &c : columns.columns)
            laKolone->setText(laKolone->text() + c + u' ');
        laTabela->setText(key.owner + u'.' + key.table);
        // Only stores the text; the search for violating rows can be slow and waits for
        // btNapakeClick.
        quNapake->setSql(TDisabledWork::violationQuery(key, columns));
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

// Runs the prepared query and reveals its grid. When opening fails, the grid isn't shown by this
// call and the status text is cleared all the same.
void TfmDisRef::btNapakeClick()
{
    if (quNapake->sql().isEmpty())
        return;
    laStat->setText(nizWorking);
    // The query blocks the event loop, so the status text has to be painted now. User input is
    // held back, or a click could start another handler in the middle of this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        TToolWork busy(*this, {btNapake, btEnable});
        quNapake->close();
        quNapake->open();
        dbgNapake->show();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    laStat->clear();
}

void TfmDisRef::spCaptureClick()
{
    QApplication::clipboard()->setText(quNapake->sql());
}

// Takes a copy of the key before anything else, since the closing refresh reopens the list it came
// from.
void TfmDisRef::btEnableClick()
{
    const TDisabledForeignKey key = currentKey();
    if (key.owner.isEmpty())
        return;
    laStat->setText(nizEnabling);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        work.enableConstraint(key);
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    laStat->clear();
    // Reads the list again after success and after failure. An enabled key no longer has status
    // DISABLED and so drops out of it.
    btRefrNapClick();
}
