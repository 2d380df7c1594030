/*
 * Edits parameter definitions and one partner's values through a single data set, quSisPar, which
 * both pages show. Changing the page reopens it with that page's partner and name filter, so the
 * two lists are never loaded together. Scrolling to a row sets the type list and shows the value
 * fields its definition names. A post from the entry page is checked first; after a post from
 * either page, afterPost commits unless the session already had a transaction open when the
 * editing began.
 */
#include "admin/sisPar.h"

#include "admin/JobUi.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "shell/ToolHost.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

namespace {

// The partner whose rows are the definitions. The definition list selects it and new rows get it,
// so an inserted row belongs to the list it was added in.
const char *const kSetup = "SETUP";

// Works for a control with a default constructor, setDataSource and setDataField. The control has
// no parent until a layout of the page takes it in.
template <class Control>
Control *dbControl(TDataSource *source, const char *field, const char *name)
{
    auto *c = new Control;
    c->setObjectName(QLatin1String(name));
    c->setDataSource(source);
    c->setDataField(QLatin1String(field));
    return c;
}

} // namespace

TfmSistemskiParametri::TfmSistemskiParametri(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmSistemskiParametri"));
    setWindowTitle(QStringLiteral("fmSistemskiParametri"));
    quSisPar = new TOracleDataSet(host->mainSession(), this);
    // Oracle accepts further columns beside the star only when the star is qualified, hence the
    // alias xxx. The partner must match exactly, the name by pattern.
    quSisPar->setSql(QStringLiteral("select rowid,xxx.* from tavr_util.sistemski_parametri xxx\nwhere  "
                                    "param_partner=:partner and param_ime like :vred"));
    quSisPar->declareVariable(QStringLiteral("partner"), otString);
    quSisPar->declareVariable(QStringLiteral("vred"), otString);
    dsSisPar = new TDataSource(quSisPar, this);
    pcStrani = new QTabWidget;
    pcStrani->setObjectName(QStringLiteral("pcStrani"));
    pcStrani->addTab(buildDefinitionPage(), QStringLiteral("Definicija"));
    pcStrani->addTab(buildEntryPage(), QStringLiteral("Vnos"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcStrani);
    resize(760, 560);

    // Connected after both addTab calls, because adding the first page to an empty QTabWidget
    // emits currentChanged and would open the list before the window is complete.
    connect(pcStrani, &QTabWidget::currentChanged, this,
            [this](int page) { page == 0 ? btOsveziClick() : btVnosOsveziClick(); });
    // Runs for both pages, so the type list and the value fields follow the current row even on
    // the page not shown.
    connect(quSisPar, &TOracleDataSet::afterScroll, this, [this] {
        showType();
        DBGrid2CellClick();
    });
    // Both pages show these three columns as TDBText and offer no edit field for them, so a new
    // row gets its values here.
    connect(quSisPar, &TOracleDataSet::afterInsert, this, [this] {
        quSisPar->setFieldValue(QStringLiteral("PARAM_PARTNER"), QLatin1String(kSetup));
        quSisPar->setFieldValue(QStringLiteral("DATUMIPL"), QStringLiteral("1.1.2011"));
        quSisPar->setFieldValue(QStringLiteral("USER_IPL"), QStringLiteral("TVQ"));
    });
    // Asked when editing starts, because the posted change itself opens a transaction: asked in
    // afterPost, the answer could no longer tell earlier work from this edit.
    connect(quSisPar, &TOracleDataSet::stateChanged, this, [this](TDataSetState state) {
        if (state == dsEdit || state == dsInsert)
            openBeforeEdit_ = host_->mainSession()->inTransaction();
    });
    connect(quSisPar, &TOracleDataSet::afterPost, this, &TfmSistemskiParametri::afterPost);
    // The first load comes last, when the handlers that react to the row are connected.
    btOsveziClick();
}

// The grids and fields go before the dataset they show.
TfmSistemskiParametri::~TfmSistemskiParametri()
{
    // Without this, QObject would delete the children in the order they were added, the data set
    // before the controls that use it.
    delete pcStrani;
}

QWidget *TfmSistemskiParametri::buildDefinitionPage()
{
    auto *page = new QWidget;
    DBGrid1 = new TDBGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(dsSisPar);
    // Changes go through the fields below the grid and the navigator.
    DBGrid1->setReadOnly(true);
    cbTip = new QComboBox;
    cbTip->setObjectName(QStringLiteral("cbTip"));
    // Order and first letter both matter: showType picks the entry by index 0, 1 or 2, and
    // typeChosen stores the first letter.
    cbTip->addItems({QStringLiteral("C - znakovno"), QStringLiteral("N - numerično"), QStringLiteral("D - datumsko")});
    // activated fires only for a choice by the user. With currentIndexChanged, showType would put
    // the data set into edit mode on mere scrolling.
    connect(cbTip, &QComboBox::activated, this, &TfmSistemskiParametri::typeChosen);
    edFilter = edit("edFilter", QStringLiteral("%"));
    btOsvezi = button("btOsvezi", QStringLiteral("&Osvezi"));
    auto *btKonec = button("btKonec", QStringLiteral("Konec"));
    dbnSisPar = new TDBNavigator;
    dbnSisPar->setObjectName(QStringLiteral("dbnSisPar"));
    dbnSisPar->setDataSource(dsSisPar);
    dbnSisPar->setVisibleButtons({nbNext, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
    connect(dbnSisPar, &TDBNavigator::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Parameter: "), dbControl<TDBEdit>(dsSisPar, "PARAM_IME", "dbeParIme"));
    form->addRow(QStringLiteral("Tip: "), cbTip);
    form->addRow(QStringLiteral("Možnosti izbire:"), dbControl<TDBEdit>(dsSisPar, "PARAM_NABOR", "dbeParNabor"));
    form->addRow(QStringLiteral("Definicija vnosa : "),
                 dbControl<TDBEdit>(dsSisPar, "PARAM_VNOS_VREDNOSTI", "dbeParVnos"));
    form->addRow(QString(), new QLabel(QStringLiteral("(1 - ena vrednost, 2 - dve vrednosti, 3 - tri vrednosti, M - memo )")));
    form->addRow(QStringLiteral("Partner:"), dbControl<TDBText>(dsSisPar, "PARAM_PARTNER", "dbtPartner"));
    form->addRow(QStringLiteral("Spremenjeno:"), dbControl<TDBText>(dsSisPar, "DATUMIPL", "dbtDatumIpl"));
    form->addRow(QStringLiteral("Uporabnik:"), dbControl<TDBText>(dsSisPar, "USER_IPL", "dbtUserIpl"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Param:")));
    bar->addWidget(edFilter);
    bar->addWidget(btOsvezi);
    bar->addWidget(dbnSisPar, 1);
    bar->addWidget(btKonec);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(form);
    layout->addLayout(bar);
    connect(btOsvezi, &QPushButton::clicked, this, &TfmSistemskiParametri::btOsveziClick);
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

QWidget *TfmSistemskiParametri::buildEntryPage()
{
    auto *page = new QWidget;
    DBGrid2 = new TDBGrid;
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(dsSisPar);
    DBGrid2->setReadOnly(true);
    dbeParVred1 = dbControl<TDBEdit>(dsSisPar, "PARAM_VRED1", "dbeParVred1");
    dbeParVred2 = dbControl<TDBEdit>(dsSisPar, "PARAM_VRED2", "dbeParVred2");
    dbeParVred3 = dbControl<TDBEdit>(dsSisPar, "PARAM_VRED3", "dbeParVred3");
    DBEParMemo = dbControl<TDBMemo>(dsSisPar, "PARAM_MEMO", "DBEParMemo");
    DBEParMemo->setMaximumHeight(80);
    dbtTip = dbControl<TDBText>(dsSisPar, "PARAM_TIP", "dbtTip");
    dbtNabor = dbControl<TDBText>(dsSisPar, "PARAM_NABOR", "dbtNabor");
    edVnosFilter = edit("edVnosFilter", QStringLiteral("%"));
    edPartner = edit("edPartner");
    btVnosOsvezi = button("btVnosOsvezi", QStringLiteral("&Osvezi"));
    btNovPartner = button("btNovPartner", QStringLiteral("&Osveži parametre za partnerja"));
    auto *btKonec = button("btVnosKonec", QStringLiteral("Konec"));
    DBNVnos = new TDBNavigator;
    DBNVnos->setObjectName(QStringLiteral("DBNVnos"));
    DBNVnos->setDataSource(dsSisPar);
    // No insert or delete here: on this page rows can only have their values changed.
    DBNVnos->setVisibleButtons({nbPost, nbCancel});
    connect(DBNVnos, &TDBNavigator::errorOccurred, this, [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    // A refused value cancels the whole row, so the other changes made to it are lost as well. The
    // definition page's navigator has no such check.
    connect(DBNVnos, &TDBNavigator::beforeAction, this, [this](TNavigateBtn b) {
        if (b == nbPost && !checkBeforePost())
            quSisPar->cancel();
    });
    // Leaving a field or pressing Enter only reports a bad value; the result is ignored and the
    // text stays. The check before the post is the one with consequences.
    for (TDBEdit *field : {dbeParVred1, dbeParVred2, dbeParVred3})
        connect(field, &QLineEdit::editingFinished, this, [this, field] { checkField(field); });
    connect(DBGrid2, &QAbstractItemView::clicked, this, [this] { DBGrid2CellClick(); });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Parameter: "), dbControl<TDBText>(dsSisPar, "PARAM_IME", "dbtIme"));
    form->addRow(QStringLiteral("Tip: "), dbtTip);
    form->addRow(QStringLiteral("Možnosti izbire:"), dbtNabor);
    auto *values = new QHBoxLayout;
    for (TDBEdit *field : {dbeParVred1, dbeParVred2, dbeParVred3})
        values->addWidget(field);
    form->addRow(QStringLiteral("Vrednost:"), values);
    form->addRow(QStringLiteral("Memo:"), DBEParMemo);
    form->addRow(QStringLiteral("Spremenjeno:"), dbControl<TDBText>(dsSisPar, "DATUMIPL", "dbtVnosDatumIpl"));
    form->addRow(QStringLiteral("Uporabnik:"), dbControl<TDBText>(dsSisPar, "USER_IPL", "dbtVnosUserIpl"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Param:")));
    bar->addWidget(edVnosFilter);
    bar->addWidget(new QLabel(QStringLiteral("Partner:")));
    bar->addWidget(edPartner);
    bar->addWidget(btVnosOsvezi);
    bar->addWidget(DBNVnos);
    bar->addWidget(btNovPartner);
    bar->addWidget(btKonec);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DBGrid2, 1);
    layout->addLayout(form);
    layout->addLayout(bar);
    connect(btVnosOsvezi, &QPushButton::clicked, this, &TfmSistemskiParametri::btVnosOsveziClick);
    connect(btNovPartner, &QPushButton::clicked, this, &TfmSistemskiParametri::btNovPartnerClick);
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

// A percent sign is added to the filter: "ABC" becomes "ABC%", an empty filter "%", and the
// initial "%" becomes "%%", which matches the same names. Oracle treats an empty string as null,
// so an empty partner equals no row and the list is empty. If opening fails, the error is shown
// and the list stays closed.
void TfmSistemskiParametri::openList(const QString &partner, const QString &filter)
{
    try {
        quSisPar->close();
        quSisPar->setVariable(QStringLiteral("partner"), partner);
        quSisPar->setVariable(QStringLiteral("vred"), filter + u'%');
        quSisPar->open();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

void TfmSistemskiParametri::btOsveziClick()
{
    openList(QLatin1String(kSetup), edFilter->text());
}

void TfmSistemskiParametri::btVnosOsveziClick()
{
    openList(edPartner->text(), edVnosFilter->text());
}

// A type other than N or D, an empty one included, shows as C without changing the row. With no
// current row the list keeps its last choice.
void TfmSistemskiParametri::showType()
{
    if (quSisPar->currentRow() < 0)
        return;
    const QString type = quSisPar->fieldText(QStringLiteral("PARAM_TIP"));
    cbTip->setCurrentIndex(type == u"N" ? 1 : type == u"D" ? 2 : 0);
}

void TfmSistemskiParametri::typeChosen(int index)
{
    if (quSisPar->currentRow() < 0)
        return;
    // Starts editing unless it is already under way, so the choice stays pending until it is
    // posted or cancelled. "N - numerično" is stored as "N".
    if (!quSisPar->isEditing())
        quSisPar->edit();
    quSisPar->setFieldValue(QStringLiteral("PARAM_TIP"), cbTip->itemText(index).left(1));
}

// The definition is read as a set of characters, not as a number: "12M" shows the first two values
// and the memo, "3" only the third. With no current row everything is hidden. checkBeforePost
// relies on this state to skip fields that are not in use.
void TfmSistemskiParametri::DBGrid2CellClick()
{
    const QString entry = quSisPar->currentRow() < 0 ? QString()
                                                     : quSisPar->fieldText(QStringLiteral("PARAM_VNOS_VREDNOSTI"));
    dbeParVred1->setVisible(entry.contains(u'1'));
    dbeParVred2->setVisible(entry.contains(u'2'));
    dbeParVred3->setVisible(entry.contains(u'3'));
    DBEParMemo->setVisible(entry.contains(u'M'));
}

// Judges the text against the type and the choices of the current row, and shows the reason when
// it is refused.
bool TfmSistemskiParametri::checkField(TDBEdit *field)
{
    QString message;
    if (TSisParWork::checkValue(field->text(), dbtTip->text(), quSisPar->fieldText(QStringLiteral("PARAM_NABOR")),
                                &message))
        return true;
    jobui::inform(message);
    return false;
}

bool TfmSistemskiParametri::checkBeforePost()
{
    // Stops at the first refused field, so one message appears. isHidden tells what
    // DBGrid2CellClick decided for the field itself, whereas isVisible would also be false when a
    // parent is not shown. The memo is not checked.
    for (TDBEdit *field : {dbeParVred1, dbeParVred2, dbeParVred3})
        if (!field->isHidden() && !checkField(field))
            return false;
    return true;
}

void TfmSistemskiParametri::afterPost()
{
    // A commit covers the whole session, so it would also make the earlier open work permanent.
    // The change then waits for whoever ends that transaction.
    if (openBeforeEdit_) {
        jobui::inform(QStringLiteral("Sprememba bo shranjena šele ob potrditvi odprte transakcije."));
        return;
    }
    // A failed commit is only reported; the row has already been posted.
    try {
        host_->mainSession()->commit();
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

void TfmSistemskiParametri::btNovPartnerClick()
{
    try {
        TToolWork busy(*this, {btNovPartner});
        work.syncPartner(edPartner->text());
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    // Outside the try, so the list is read again for the partner even after a failed update.
    btVnosOsveziClick();
}
