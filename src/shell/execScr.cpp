#include "shell/execScr.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DataSource.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/CThemedDBGrid.h"
#include "shell/MainSettings.h"
#include "shell/ScriptHost.h"
#include "shell/ScriptLoader.h"
#include "common/UpperCaseEdit.h"
#include "shell/tabUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

TfmScript *fmScript = nullptr;

namespace {

const QString kNoKey = QStringLiteral("!\"#$%&");
// How often a run draws its progress, in milliseconds.
const qint64 kProgressInterval = 250;

QToolButton *toolButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    return b;
}

// A named page of the window's stack; the builder fills it.
QWidget *addPage(QStackedWidget *stack, const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    stack->addWidget(page);
    return page;
}

// The page's rows, from edge to edge.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

} // namespace

TfmScript::TfmScript(IScriptHost &host, QWidget *parent)
    : TToolWindow(parent, Qt::Window), host_(host), runner_(host.session(), host.settings())
{
    setObjectName(QStringLiteral("fmScript"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    resize(900, 640);
    zadnjaSkripta = kNoKey;

    quSkripte = new TOracleDataSet(&host_.session(), this);
    dsSkripte = new TDataSource(quSkripte, this);
    quFind = new TOracleDataSet(&host_.session(), this);
    quFind->setReadOnly(true);
    dsFind = new TDataSource(quFind, this);
    tiClose = new QTimer(this);
    tiClose->setSingleShot(true);
    tiClose->setInterval(1000);
    connect(tiClose, &QTimer::timeout, this, &QWidget::close);

    auto *bar = new QWidget(this);
    buildToolbar(bar);
    paGlava = new QWidget(this);
    buildHeader(paGlava);
    pcMain = new QStackedWidget(this);
    tabEmpty = new QWidget;
    pcMain->addWidget(tabEmpty);
    buildOpenFilePage();
    buildExecPage();
    buildDeletePage();
    buildSearchPage();
    buildStatPage();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(paGlava);
    layout->addWidget(pcMain, 1);

    MainSettings &s = host_.settings();
    edDir->setText(s.currentScriptDir.isEmpty() ? QStringLiteral("C:\\SQL\\TRIG") : s.currentScriptDir);
    readLargeRB();
    p_owner = host_.aliJeVecInstacijNaTrenutniInstanci(s.connServer);
    p_scriptDateOwner = ScriptLoader::hasOwnerDateColumns(host_.session());
    runner_.setOwnerColumns(p_scriptDateOwner);

    quSkripte->setSql(QStringLiteral("SELECT exs.*,exs.rowid FROM TAVR_UTIL.TAVR_EXS exs WHERE   ")
                      + (p_owner ? QStringLiteral("(:lastnik='*' or SCRIPT_OWNER=:lastnik) and   ") : QString())
                      + QStringLiteral("SCRIPT_NAME=:SKRIPTA AND   (:stat ='A' or SCRIPT_STAT=:stat) AND   (:napaka='A' or  "
                                       "instr( upper(script_err),:napaka)<>0 )   AND   (:filter='A' or "
                                       "tavr_util.getMemoFiltExs(rowid,:filter) ='T')ORDER BY SCRIPT_COUNTER"));
    for (const char *v : {"SKRIPTA", "stat", "napaka", "filter"})
        quSkripte->declareVariable(QLatin1String(v), otString);
    if (p_owner)
        quSkripte->declareVariable(QStringLiteral("lastnik"), otString);
    quFind->setSql(QStringLiteral(
        "SELECT exs.*,exs.rowid FROM TAVR_UTIL.TAVR_EXS exs WHERE (:skripte='A' or script_name like :skripte) and "
        "(:stat ='A' or SCRIPT_STAT=:stat) AND (:napaka='A' or  instr(script_err,:napaka)<>0 )   AND (:filter='A' or "
        "tavr_util.getMemoFiltExs(rowid,:filter) ='T') ORDER BY SCRIPT_NAME,SCRIPT_COUNTER"));
    for (const char *v : {"skripte", "stat", "napaka", "filter"})
        quFind->declareVariable(QLatin1String(v), otString);

    setLanguage();
    if (s.currLanguage != QLatin1String("SLO"))
        setWindowTitle(windowTitle() + QStringLiteral("  (") + s.connUser + QLatin1Char('@') + s.connServer
                       + QLatin1Char(')'));
    fillScriptList();
    showPage(tabEmpty);
    fmScript = this;
}

TfmScript::~TfmScript()
{
    // The grids let go of their datasets before the datasets go.
    dbgSkripte->setDataSource(nullptr);
    dbgFind->setDataSource(nullptr);
    if (fmScript == this)
        fmScript = nullptr;
}

// ---- Building the window --------------------------------------------------------------

void TfmScript::buildToolbar(QWidget *bar)
{
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    struct B {
        const char *name;
        QStyle::StandardPixmap icon;
        void (TfmScript::*slot)();
    } buttons[] = {
        {"spOpenFile", QStyle::SP_DialogOpenButton, &TfmScript::spOpenFileClick},
        {"spExec", QStyle::SP_MediaPlay, &TfmScript::spExecClick},
        {"spDelete", QStyle::SP_TrashIcon, &TfmScript::spDeleteClick},
        {"spSearch", QStyle::SP_FileDialogContentsView, &TfmScript::spSearchClick},
        {"spStat", QStyle::SP_FileDialogDetailedView, &TfmScript::spStatClick},
    };
    for (const B &b : buttons) {
        QToolButton *t = toolButton(bar, QLatin1String(b.name), b.icon);
        connect(t, &QToolButton::clicked, this, b.slot);
        l->addWidget(t);
    }
    QToolButton *rb = toolButton(bar, QStringLiteral("spLargeRB"), QStyle::SP_DriveHDIcon);
    rb->setCheckable(true);
    connect(rb, &QToolButton::clicked, this, [this] {
        host_.mmActivateLargeRBClick();
        readLargeRB();
    });
    l->addWidget(rb);
    QToolButton *errs = toolButton(bar, QStringLiteral("spErrors"), QStyle::SP_MessageBoxWarning);
    connect(errs, &QToolButton::clicked, this, [this] { host_.showInvalidObjects(); });
    l->addWidget(errs);
    l->addSpacing(20);
    laVerzija = new QLabel(bar);
    laVerzija->setObjectName(QStringLiteral("laVerzija"));
    l->addWidget(laVerzija);
    l->addStretch();
    QToolButton *ex = toolButton(bar, QStringLiteral("spExit"), QStyle::SP_DialogCloseButton);
    connect(ex, &QToolButton::clicked, this, &QWidget::close);
    l->addWidget(ex);
}

void TfmScript::buildHeader(QWidget *header)
{
    auto *l = new QHBoxLayout(header);
    l->setContentsMargins(0, 0, 0, 0);
    auto *laAct = new QLabel(header);
    laAct->setObjectName(QStringLiteral("laActScript"));
    cbAllScripts = new QComboBox(header);
    cbAllScripts->setObjectName(QStringLiteral("cbAllScripts"));
    cbAllScripts->setEditable(true);
    cbAllScripts->setMaxVisibleItems(25);
    cbAllScripts->setInsertPolicy(QComboBox::NoInsert);
    cbAllScripts->setMinimumWidth(220);
    upperCaseEdit(cbAllScripts->lineEdit());
    cbAllScripts->installEventFilter(this);
    cbAllScripts->lineEdit()->installEventFilter(this);
    connect(cbAllScripts->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &t) { p_zadVnosFilterSkripta = t; });
    connect(cbAllScripts, &QComboBox::activated, this, [this] { cbAllScriptsClick(); });
    connect(cbAllScripts->lineEdit(), &QLineEdit::returnPressed, this, [this] { cbAllScriptsClick(); });
    cbAllScripts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cbAllScripts, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu;
        QAction *del = menu.addAction(QStringLiteral("Delete"));
        if (menu.exec(cbAllScripts->mapToGlobal(at)) == del)
            message(cbAllScripts->currentText(), mtInformation, mbOK);
    });
    cbStat = new QComboBox(header);
    cbStat->setObjectName(QStringLiteral("cbStat"));
    edFilter = new QLineEdit(header);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edNapaka = new QLineEdit(header);
    edNapaka->setObjectName(QStringLiteral("edNapaka"));
    upperCaseEdit(edNapaka);
    auto *laFlt = new QLabel(header);
    laFlt->setObjectName(QStringLiteral("laFlt"));
    auto *spFltScript = new QPushButton(header);
    spFltScript->setObjectName(QStringLiteral("spFltScript"));
    connect(spFltScript, &QPushButton::clicked, this, &TfmScript::spFltScriptClick);
    l->addWidget(laAct);
    l->addWidget(cbAllScripts, 2);
    l->addWidget(cbStat);
    l->addWidget(laFlt);
    l->addWidget(edFilter, 1);
    l->addWidget(edNapaka, 1);
    l->addWidget(spFltScript);
    runControls_ << cbAllScripts;
}

void TfmScript::buildOpenFilePage()
{
    tabOpenFile = addPage(pcMain, QStringLiteral("tabOpenFile"));
    auto *laSkripta = new QLabel(tabOpenFile);
    laSkripta->setObjectName(QStringLiteral("laSkripta"));
    edSkripta = new QLineEdit(tabOpenFile);
    edSkripta->setObjectName(QStringLiteral("edSkripta"));
    upperCaseEdit(edSkripta);
    connect(edSkripta, &QLineEdit::editingFinished, this,
            [this] { host_.settings().currentScript = edSkripta->text(); });
    edDir = new QLineEdit(tabOpenFile);
    edDir->setObjectName(QStringLiteral("edDir"));
    upperCaseEdit(edDir);
    connect(edDir, &QLineEdit::textChanged, this, [this](const QString &t) { host_.settings().currentScriptDir = t; });
    auto *btOpen = new QPushButton(QStringLiteral("."), tabOpenFile);
    btOpen->setObjectName(QStringLiteral("btOpen"));
    btOpen->setMaximumWidth(30);
    connect(btOpen, &QPushButton::clicked, this, [this] {
        btOpenClick();
        btSave->setEnabled(false);
    });
    btScriptPut = new QPushButton(tabOpenFile);
    btScriptPut->setObjectName(QStringLiteral("btScriptPut"));
    btScriptPut->setEnabled(false);
    connect(btScriptPut, &QPushButton::clicked, this, [this] {
        btScriptPutClick();
        if (p_auto)
            done(mrOk);
    });
    btSave = new QPushButton(tabOpenFile);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setEnabled(false);
    connect(btSave, &QPushButton::clicked, this, &TfmScript::btSaveClick);
    laLargeRBStat = new QLabel(tabOpenFile);
    laLargeRBStat->setObjectName(QStringLiteral("laLargeRBStat"));
    meVse = new QPlainTextEdit(tabOpenFile);
    meVse->setObjectName(QStringLiteral("meVse"));
    meVse->setLineWrapMode(QPlainTextEdit::NoWrap);
    meVse->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(meVse, &QPlainTextEdit::textChanged, this, [this] {
        btSave->setEnabled(true);
        if (meVse->document()->blockCount() > 0 && !meVse->toPlainText().isEmpty())
            btScriptPut->setEnabled(true);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(laSkripta);
    row->addWidget(edSkripta, 1);
    row->addWidget(edDir, 2);
    row->addWidget(btOpen);
    row->addWidget(btScriptPut);
    row->addWidget(btSave);
    row->addWidget(laLargeRBStat);
    auto *l = pageLayout(tabOpenFile);
    l->addLayout(row);
    l->addWidget(meVse, 1);
}

void TfmScript::buildExecPage()
{
    tabExec = addPage(pcMain, QStringLiteral("tabExec"));
    auto mk = [this](const char *name) {
        auto *b = new QPushButton(tabExec);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton *spExecOne = mk("spExecOne");
    QPushButton *spExecAllScript = mk("spExecAllScript");
    btStop = mk("btStop");
    btStop->setEnabled(false);
    btCommit = mk("btCommit");
    btCommit->setEnabled(false);
    btRollback = mk("btRollback");
    btRollback->setEnabled(false);
    QPushButton *spNotExecuted = mk("spNotExecuted");
    QPushButton *spDeleted = mk("spDeleted");
    QPushButton *spDelAll = mk("spDelAll");
    QPushButton *btRefresh = mk("btRefresh");
    btRefresh->setVisible(false);
    cbBreakOnError = new QCheckBox(tabExec);
    cbBreakOnError->setObjectName(QStringLiteral("cbBreakOnError"));
    cbBreakOnError->setChecked(true);
    cbThread = new QCheckBox(tabExec);
    cbThread->setObjectName(QStringLiteral("cbThread"));
    cbMess = new QCheckBox(tabExec);
    cbMess->setObjectName(QStringLiteral("cbMess"));
    cbMess->setChecked(true);
    cbShowType = new QComboBox(tabExec);
    cbShowType->setObjectName(QStringLiteral("cbShowType"));
    auto *laType = new QLabel(tabExec);
    laType->setObjectName(QStringLiteral("laType"));

    connect(spExecOne, &QPushButton::clicked, this, &TfmScript::spExecOneClick);
    connect(spExecAllScript, &QPushButton::clicked, this, &TfmScript::spExecAllScriptClick);
    connect(btStop, &QPushButton::clicked, this, &TfmScript::btStopClick);
    connect(btCommit, &QPushButton::clicked, this, &TfmScript::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmScript::btRollbackClick);
    connect(spNotExecuted, &QPushButton::clicked, this, &TfmScript::spNotExecutedClick);
    connect(spDeleted, &QPushButton::clicked, this, &TfmScript::spDeletedClick);
    connect(spDelAll, &QPushButton::clicked, this, &TfmScript::spDelAllClick);
    connect(btRefresh, &QPushButton::clicked, this, [this] {
        btRefreshClick();
        if (p_auto)
            done(mrRetry);
    });
    connect(cbShowType, &QComboBox::activated, this, [this] { btRefreshClick(); });

    auto *buttons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(spExecOne), static_cast<QWidget *>(spExecAllScript),
                       static_cast<QWidget *>(cbBreakOnError), static_cast<QWidget *>(cbThread),
                       static_cast<QWidget *>(cbMess), static_cast<QWidget *>(btStop), static_cast<QWidget *>(btCommit),
                       static_cast<QWidget *>(btRollback)})
        buttons->addWidget(w);
    buttons->addStretch();
    auto *buttons2 = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(spNotExecuted), static_cast<QWidget *>(spDeleted),
                       static_cast<QWidget *>(spDelAll), static_cast<QWidget *>(btRefresh)})
        buttons2->addWidget(w);
    buttons2->addStretch();
    buttons2->addWidget(laType);
    buttons2->addWidget(cbShowType);

    dbgSkripte = TThemedDBGrid::createRedirected(tabExec);
    dbgSkripte->setObjectName(QStringLiteral("dbgSkripte"));
    dbgSkripte->setDataSource(dsSkripte);
    dbgSkripte->setReadOnly(true);
    dbgSkripte->setMinimumWidth(170);
    dbgSkripte->setMaximumWidth(230);
    connect(quSkripte, &TOracleDataSet::afterOpen, this, [this] {
        dbgSkripte->showColumns({{QStringLiteral("SCRIPT_COUNTER"), QStringLiteral("COUNTER")},
                                  {QStringLiteral("SCRIPT_STAT"), QStringLiteral("Stat")}});
    });
    connect(quSkripte, &TOracleDataSet::afterScroll, this, [this] {
        if (!running_)
            napolniSkriptoIzTabele();
    });
    connect(dbgSkripte, &QAbstractItemView::doubleClicked, this, [this] { spDeletedClick(); });

    meLong = new QPlainTextEdit(tabExec);
    meLong->setObjectName(QStringLiteral("meLong"));
    meLong->setLineWrapMode(QPlainTextEdit::NoWrap);
    meLong->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    meLong->installEventFilter(this);
    meErr = new QPlainTextEdit(tabExec);
    meErr->setObjectName(QStringLiteral("meErr"));
    meErr->setReadOnly(true);
    meErr->setMaximumHeight(80);
    meErr->setPlaceholderText(QStringLiteral("SCRIPT_ERR"));

    paProgress = new QWidget(tabExec);
    paProgress->setObjectName(QStringLiteral("paProgress"));
    auto *pl = new QGridLayout(paProgress);
    laCurrent = new QLabel(paProgress);
    laToExecute = new QLabel(paProgress);
    laScriptNumber = new QLabel(paProgress);
    laErrors = new QLabel(paProgress);
    laCurrent->setObjectName(QStringLiteral("laCurrent"));
    laToExecute->setObjectName(QStringLiteral("laToExecute"));
    laScriptNumber->setObjectName(QStringLiteral("laScriptNumber"));
    laErrors->setObjectName(QStringLiteral("laErrors"));
    pl->addWidget(laCurrent, 0, 0);
    pl->addWidget(laToExecute, 1, 0);
    pl->addWidget(laScriptNumber, 2, 0);
    pl->addWidget(laErrors, 3, 0);
    pl->setRowStretch(4, 1);
    paProgress->setVisible(false);
    paProgress->setMinimumWidth(170);
    meCurrent = new QPlainTextEdit(tabExec);
    meCurrent->setReadOnly(true);
    meCurrent->setVisible(false);
    meCurrent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *right = new QVBoxLayout;
    right->addWidget(meLong, 1);
    right->addWidget(meCurrent, 1);
    right->addWidget(meErr);
    auto *mid = new QHBoxLayout;
    mid->addWidget(dbgSkripte);
    mid->addWidget(paProgress);
    mid->addLayout(right, 1);

    auto *l = pageLayout(tabExec);
    l->addLayout(buttons);
    l->addLayout(buttons2);
    l->addLayout(mid, 1);
    runControls_ << spExecOne << spExecAllScript << btRefresh << cbShowType << spNotExecuted << spDeleted << spDelAll
                 << dbgSkripte;
}

void TfmScript::buildDeletePage()
{
    TabDeleteMore = addPage(pcMain, QStringLiteral("TabDeleteMore"));
    lbDelete = new QListWidget(TabDeleteMore);
    lbDelete->setObjectName(QStringLiteral("lbDelete"));
    lbDelete->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *bt = new QPushButton(TabDeleteMore);
    bt->setObjectName(QStringLiteral("btDeleteChosen"));
    connect(bt, &QPushButton::clicked, this, &TfmScript::btDeleteChosenClick);
    auto *l = pageLayout(TabDeleteMore);
    l->addWidget(bt, 0, Qt::AlignLeft);
    l->addWidget(lbDelete, 1);
}

void TfmScript::buildSearchPage()
{
    TabSearch = addPage(pcMain, QStringLiteral("TabSearch"));
    edFindScript = new QLineEdit(TabSearch);
    edFindScript->setObjectName(QStringLiteral("edFindScript"));
    upperCaseEdit(edFindScript);
    edFindText = new QLineEdit(TabSearch);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindErr = new QLineEdit(TabSearch);
    edFindErr->setObjectName(QStringLiteral("edFindErr"));
    cbFIndStat = new QComboBox(TabSearch);
    cbFIndStat->setObjectName(QStringLiteral("cbFIndStat"));
    auto *btFind = new QPushButton(TabSearch);
    btFind->setObjectName(QStringLiteral("btFind"));
    connect(btFind, &QPushButton::clicked, this, &TfmScript::btFindClick);
    dbgFind = TThemedDBGrid::createRedirected(TabSearch);
    dbgFind->setObjectName(QStringLiteral("dbgFind"));
    dbgFind->setDataSource(dsFind);
    dbgFind->setReadOnly(true);
    connect(quFind, &TOracleDataSet::afterOpen, this, [this] {
        dbgFind->showColumns({{QStringLiteral("SCRIPT_NAME"), slo() ? QStringLiteral("Skripta") : QStringLiteral("Script")},
                              {QStringLiteral("SCRIPT_COUNTER"), QStringLiteral("COUNTER")},
                              {QStringLiteral("SCRIPT_STAT"), QStringLiteral("Stat")}});
        dbgFind->setMinimumWidth(dbgFind->columnsWidth());
    });
    connect(quFind, &TOracleDataSet::afterScroll, this, &TfmScript::showFindRow);
    connect(dbgFind, &QAbstractItemView::doubleClicked, this, [this] { dbgFindDblClick(); });
    meFindCont = new QPlainTextEdit(TabSearch);
    meFindCont->setReadOnly(true);
    meFindCont->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    meFindErr = new QPlainTextEdit(TabSearch);
    meFindErr->setReadOnly(true);
    meFindErr->setMaximumHeight(80);
    auto *filters = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(edFindScript), static_cast<QWidget *>(edFindText),
                       static_cast<QWidget *>(edFindErr), static_cast<QWidget *>(cbFIndStat), static_cast<QWidget *>(btFind)})
        filters->addWidget(w);
    auto *right = new QVBoxLayout;
    right->addWidget(meFindCont, 1);
    right->addWidget(meFindErr);
    auto *mid = new QHBoxLayout;
    mid->addWidget(dbgFind, 1);
    mid->addLayout(right, 2);
    auto *l = pageLayout(TabSearch);
    l->addLayout(filters);
    l->addLayout(mid, 1);
}

void TfmScript::buildStatPage()
{
    tabStat = addPage(pcMain, QStringLiteral("tabStat"));
    sgStat = new QTableWidget(0, 7, tabStat);
    sgStat->setObjectName(QStringLiteral("sgStat"));
    sgStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgStat->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgStat->setSelectionMode(QAbstractItemView::SingleSelection);
    sgStat->verticalHeader()->setVisible(false);
    connect(sgStat, &QTableWidget::cellDoubleClicked, this, [this] { btShowScriptClick(); });
    cbStatN = new QCheckBox(tabStat);
    cbStatN->setObjectName(QStringLiteral("cbStatN"));
    cbStatE = new QCheckBox(tabStat);
    cbStatE->setObjectName(QStringLiteral("cbStatE"));
    cbStatD = new QCheckBox(tabStat);
    cbStatD->setObjectName(QStringLiteral("cbStatD"));
    auto *laStatFilter = new QLabel(tabStat);
    laStatFilter->setObjectName(QStringLiteral("laStatFilter"));
    edStatFilter = new QLineEdit(tabStat);
    edStatFilter->setObjectName(QStringLiteral("edStatFilter"));
    upperCaseEdit(edStatFilter);
    auto *btStatRefresh = new QPushButton(tabStat);
    btStatRefresh->setObjectName(QStringLiteral("btStatRefresh"));
    connect(btStatRefresh, &QPushButton::clicked, this, [this] {
        btStatRefreshClick();
        if (p_auto)
            done(mrRetry);
    });
    auto *btShowScript = new QPushButton(tabStat);
    btShowScript->setObjectName(QStringLiteral("btShowScript"));
    connect(btShowScript, &QPushButton::clicked, this, &TfmScript::btShowScriptClick);
    auto *row = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(cbStatN), static_cast<QWidget *>(cbStatE), static_cast<QWidget *>(cbStatD),
                       static_cast<QWidget *>(laStatFilter), static_cast<QWidget *>(edStatFilter),
                       static_cast<QWidget *>(btStatRefresh), static_cast<QWidget *>(btShowScript)})
        row->addWidget(w);
    row->addStretch();
    auto *l = pageLayout(tabStat);
    l->addLayout(row);
    l->addWidget(sgStat, 1);
}

bool TfmScript::slo() const
{
    return host_.settings().currLanguage == QLatin1String("SLO");
}

void TfmScript::setLanguage()
{
    const bool sl = slo();
    auto t = [sl](const char *en, const char *si) { return QString::fromUtf8(sl ? si : en); };
    auto set = [this](const char *name, const QString &text, const QString &hint = QString()) {
        if (auto *b = findChild<QAbstractButton *>(QLatin1String(name))) {
            b->setText(text);
            b->setToolTip(hint.isEmpty() ? text : hint);
        } else if (auto *la = findChild<QLabel *>(QLatin1String(name))) {
            la->setText(text);
        }
    };
    setWindowTitle(t("EXECUTE SCRIPT", "IZVAJANJE SKRIPT"));
    set("spOpenFile", t("Open", "Odpri"), t("Open script from file", "Odpri datoteko"));
    set("spExec", t("Execute", "Izvedi"), t("Execute script", "Izvedi"));
    set("spDelete", t("Delete", "Brisanje"), t("Delete scripts", "Brisanje skript"));
    set("spSearch", t("Search", "Iskanje"));
    set("spStat", t("Statistics", "Statistika"));
    set("spLargeRB", t("Large RB", "Velik RB"), t("Large RB ONLINE", "Velik RB ONLINE"));
    set("spErrors", t("Errors", "Napake"));
    set("spExit", t("Exit", "Izhod"));
    set("btDeleteChosen", t("DELETE CHOSEN SCRIPTS", "BRISANJE IZBRANIH SKRIPT"));
    set("laActScript", t("ACTIVE SCRIPT:", "Aktivna skripta:"));
    set("laFlt", t("Filt./Error:", "Flt/Napaka"));
    set("spFltScript", t("Refresh", "Osveži"));
    set("laSkripta", t("Script:", "Skripta:"));
    set("btScriptPut", t("&Put into Table", "Shrani v tabelo"));
    set("btSave", t("&Save Script", "Shrani skripto"));
    set("cbBreakOnError", t("Break on error", "Stop na nap."));
    set("cbThread", t("Thread", "ozadje"));
    set("cbMess", t("Mess", "Spor"));
    set("laType", t("Type:", " Tip:"));
    set("spExecOne", t("Execute Current", "Izvedi trenutno"), t("Execute Current Script", "Izvedi trenutno skripto"));
    set("spExecAllScript", t("Execute All", "Izvedi vse"), t("Execute All", "Izvedi vse skripte"));
    set("spNotExecuted", t("NOT EXECUTED", "Neizvedeno"),
        t("Set status \"NOT EXECUTED\" on choosen scripts", "Postavi status neizvedeno na vseh izbranih skriptah"));
    set("spDeleted", t("Deleted", "Brisan"),
        t("Set status to deleted (on current script)", "Postavi status brisan na trenutni skripti"));
    set("spDelAll", t("Delete script", "Briši skripto"),
        t("Delete choosen scripts(permanet)", "Postavi status brisan na vse izbranih skriptah"));
    set("btStop", t("STOP", "STOP"));
    set("btCommit", t("COMMIT", "POTRDI"));
    set("btRollback", t("ROLLBACK", "NAZAJ"));
    set("btRefresh", QStringLiteral(" "));
    set("btFind", t("&Refresh", "&Osveži"));
    set("btStatRefresh", t("&Refresh", "&Osveži"));
    set("btShowScript", t("&Show Script", "Prikaži skripto"));
    set("cbStatN", t("Scripts with Not Executed", "Skripte z neizvršenimi ukazi"));
    set("cbStatE", t("Script with Errors", "Skripte z ukazi z napakami"));
    set("cbStatD", t("Script with Deleted", "Skripte z brisanimi ukazi"));
    set("laStatFilter", t("Script filter :", "Filter za ime skripte:"));
    cbAllScripts->setToolTip(t("Delete - delete script", "Delete - brisanje izbrane skripte"));
    edFilter->setToolTip(t("Filter on skripts", "Filter na skripte"));
    edFilter->setPlaceholderText(edFilter->toolTip());
    edNapaka->setToolTip(t("filter on errors", "Filter na napake"));
    edNapaka->setPlaceholderText(edNapaka->toolTip());
    edFindScript->setPlaceholderText(t("Script", "Skripta"));
    edFindText->setPlaceholderText(t("Text", "Besedilo"));
    edFindErr->setPlaceholderText(t("Error", "Napaka"));
    sgStat->setHorizontalHeaderLabels({t("Script", "Skripta"), t("User", "Uporabnik"), t("Date", "Datum"), t("OK", "OK"),
                                       t("Not Executed", "Neizvedene"), t("Errors", "Napake"), t("Deleted", "Brisane")});
    nizAll = t("ALL", "VSI");
    const QStringList states = {t("N - NOT EXECUTED", "N - NEIZVRŠENI"), t("X - EXECUTED", "X - IZVRŠENI"),
                                t("D - DELETED", "D - BRISANI"), t("E - ERRORS", "E - NAPAKE"), QStringLiteral("A - ") + nizAll};
    for (QComboBox *c : {cbShowType, cbFIndStat, cbStat}) {
        c->clear();
        c->addItems(states);
    }
    cbShowType->setCurrentIndex(0);
    cbFIndStat->setCurrentIndex(4);
    cbStat->setCurrentIndex(4);
    laVerzija->setText(t("Last version:", "Zadnja verzija:") + QLatin1Char(' ')
                       + TfmtableUtil::GetLastVer(host_.settings()));
    nizErrorAdd = t("ERROR ON ADDING SCRIPT   Number:", "NAPAKA PRI DODAJANJU SKRIPTE   Številka:");
    nizActScript = t("ENTER ACTIVE SCRIPT", "VNESI AKTIVNO SKRIPTO");
    nizSkrPrazna = t("SCRIPT IS NOT EMPTY :", "SKRIPTA NI PRAZNA :");
    nizRec = t("RECORDS", "ZAPISOV");
    nizdelPerm = t("DELETE (PERMANENT)?", "BRISANJE (DOKONČNO)?");
    nizUspesno = t("SCRIPTS EXECUTED OK", "USPEŠNO IZVEDENE SKRIPTE");
    nizNeuspesno = t("SCRIPTS EXECUTED NOK", "NEUSPEŠNO IZVEDENE SKRIPTE");
    nizEnaUspesno = t("SCRIPT EXECUTED OK", "USPEŠNO IZVEDENA SKRIPTA");
    nizEnaNeUspesno = t("SCRIPT EXECUTED NOK", "NEUSPEŠNO IZVEDENA SKRIPTA");
    nizChange = t("CHANGE STATUS TO NOT EXECUTED?", "SPREMENI STATUS NA NEIZVRŠENO?");
    nizNi = QStringLiteral("NI IZBRANEGA");
    nizDelete = t("DELETE CHOOSEN SCRIPTS", "BRISANJE IZBRANIH SKRIPT");
    nizNoFile = t("No file defined!", "Definiraj datoteko!");
    nizDoesntExist = t(" DOESN'T  EXISTS !", " NE OBSTAJA !");
    nizError = t("ERROR", "NAPAKA");
    nizDone = t("", "Narejeno.");
    nizNoneChosen = t("THERE ARE NO CHOOSEN SCRIPTS !", "NI IZBRANIH SKRIPT !");
    nizStopped = t("EXECUTION STOPPED, SCRIPTS LEFT: %1", "IZVAJANJE USTAVLJENO, OSTALO SKRIPT: %1");
    nizSaveChanges = QStringLiteral("Save Changes");
    setRunningLook(false);
}

// ---- Small helpers --------------------------------------------------------------------

// A confirmation asks Yes / No, or offers Yes alone when buttons is 1; every other kind has OK.
int TfmScript::message(const QString &text, int kind, int buttons)
{
    const TMsgDlgButtons set = kind == mtConfirmation ? (buttons == 1 ? TMsgDlgButtons(mbYes) : (mbYes | mbNo))
                                                      : TMsgDlgButtons(mbOK);
    return ShowMessageDialog(text, TMsgDlgType(kind), set);
}

void TfmScript::showPage(QWidget *page)
{
    pcMain->setCurrentWidget(page);
    paGlava->setVisible(page == tabOpenFile || page == tabExec);
}

void TfmScript::setRunningLook(bool running)
{
    dbgSkripte->setVisible(!running);
    meLong->setVisible(!running);
    paProgress->setVisible(running);
    meCurrent->setVisible(running);
    btStop->setEnabled(running);
    const bool sl = slo();
    if (!running) {
        laCurrent->setText(sl ? QStringLiteral("Trenutna") : QStringLiteral("Current :"));
        laToExecute->setText(QStringLiteral("To execute:"));
        laScriptNumber->setText(sl ? QStringLiteral("Številka skripte:") : QStringLiteral("Script number:"));
        laErrors->setText(sl ? QStringLiteral("Napaka") : QStringLiteral("Errors:"));
    }
}

void TfmScript::enDisButtons(bool on)
{
    for (QWidget *w : runControls_)
        w->setEnabled(on);
}

void TfmScript::readLargeRB()
{
    QString status;
    try {
        TOracleQuery q(&host_.session());
        q.setSql(QStringLiteral("select * from v$rollstat  where usn in (select usn  from v$rollname where name=:largeRB)"));
        q.declareVariable(QStringLiteral("largeRB"), otString);
        q.setVariable(QStringLiteral("largeRB"), host_.settings().currLargeRBName);
        q.execute();
        if (!q.eof() && q.fieldIndex(QStringLiteral("STATUS")) >= 0)
            status = q.field(QStringLiteral("STATUS"));
    } catch (const EOracleError &) {
    }
    laLargeRBStat->setText(status == QLatin1String("ONLINE") ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    if (auto *rb = findChild<QToolButton *>(QStringLiteral("spLargeRB")))
        rb->setChecked(host_.largeRBOnline());
}

QString TfmScript::stateOf(const QComboBox *combo) const
{
    const QString t = combo->currentText();
    return t.isEmpty() ? QStringLiteral("A") : t.left(1);
}

void TfmScript::setStateFilter(QComboBox *combo, QChar state)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(state)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

QString TfmScript::errorFilter() const
{
    const QString t = edNapaka->text().trimmed().toUpper();
    return t.isEmpty() ? QStringLiteral("A") : t;
}

QString TfmScript::textFilter() const
{
    return edFilter->text().trimmed().isEmpty() ? QStringLiteral("A") : edFilter->text();
}

ScriptRow TfmScript::currentRow() const
{
    ScriptRow r;
    if (!quSkripte->isActive() || quSkripte->currentRow() < 0)
        return r;
    r.name = quSkripte->fieldText(QStringLiteral("SCRIPT_NAME"));
    r.counter = quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong();
    if (quSkripte->fieldIndex(QStringLiteral("SCRIPT_OWNER")) >= 0)
        r.owner = quSkripte->fieldText(QStringLiteral("SCRIPT_OWNER"));
    r.stat = quSkripte->fieldText(QStringLiteral("SCRIPT_STAT"));
    r.err = quSkripte->fieldText(QStringLiteral("SCRIPT_ERR"));
    return r;
}

int TfmScript::countScript(const QString &script)
{
    const MainSettings &s = host_.settings();
    TOracleQuery quCount(&host_.session());
    quCount.setSql(QStringLiteral("select count(*)  stevilo from tavr_util.tavr_exs where script_name=:skripta")
                   + (s.currMoreInstall ? QStringLiteral(" and  script_owner=:upor") : QString()));
    quCount.declareVariable(QStringLiteral("skripta"), otString);
    quCount.setVariable(QStringLiteral("skripta"), script);
    if (s.currMoreInstall) {
        quCount.declareVariable(QStringLiteral("upor"), otString);
        quCount.setVariable(QStringLiteral("upor"), s.connUser.toUpper());
    }
    quCount.execute();
    return int(quCount.fieldAsInteger(QStringLiteral("STEVILO")));
}

// ---- Activation and the batch flow -----------------------------------------------------

void TfmScript::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    shown_ = true;
}

void TfmScript::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &TfmScript::FormActivate);
}

void TfmScript::FormActivate()
{
    if (activating_ || running_)
        return;
    activating_ = true;
    p_napaka = false;
    readLargeRB();
    if (p_auto) {
        if (batchDone_) {
            tiClose->start();
        } else {
            batchDone_ = true;
            runBatch();
        }
    }
    napolniSkriptoIzTabele();
    activating_ = false;
}

ScriptLock TfmScript::scriptLock(const QString &script)
{
    return ScriptLock(host_.session(), script, p_owner ? host_.settings().connUser.toUpper() : QString(), slo());
}

bool TfmScript::lockScript(ScriptLock &lock)
{
    lockRefusal_.clear();
    try {
        TToolWork work(*this);
        if (lock.acquire())
            return true;
        lockRefusal_ = lock.refusal();
    } catch (const EOracleError &e) {
        lockRefusal_ = e.message();
    }
    message(lockRefusal_, mtError, 0);
    return false;
}

void TfmScript::runBatch()
{
    ScriptLock lock = scriptLock(host_.settings().currentScript.toUpper());
    if (!lockScript(lock)) {
        // Another session loads or runs the script: nothing is loaded or run here.
        p_napaka = true;
        host_.setExecuteScriptNapaka(true);
        return;
    }
    int storedRows = 0;
    try {
        storedRows = countScript(host_.settings().currentScript);
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    if (storedRows == 0) {
        if (!btOpenClick()) {
            // No file: nothing is stored or recorded, the window closes and the batch fails.
            host_.setExecuteScriptNapaka(true);
            tiClose->start();
            return;
        }
        if (!btScriptPutClick()) {
            // Not loaded: nothing runs and the batch learns it failed.
            p_napaka = true;
            host_.setExecuteScriptNapaka(true);
            return;
        }
    }
    // A script loaded before (by a run that was killed or lost its server) goes on with the
    // rows still in "N", in order, as "Execute All" does.
    if (p_auto) {
        spExecClick();
        spExecAllScriptClick();
    }
    if (!p_napaka)
        tiClose->start();
}

bool TfmScript::queryClose()
{
    meLongExit();
    if (!meVse->document()->isModified() || meVse->toPlainText().trimmed().isEmpty())
        return true;
    switch (ShowMessageDialog(nizSaveChanges, mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
        btSaveClick();
        return !meVse->document()->isModified();
    case mrNo:
        return true;
    default:
        return false;
    }
}

bool TfmScript::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == cbAllScripts || watched == cbAllScripts->lineEdit()) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteSelectedScript();
        return true;
    }
    if (watched == meLong && event->type() == QEvent::FocusOut)
        meLongExit();
    return QDialog::eventFilter(watched, event);
}

// ---- Open-file page -------------------------------------------------------------------

void TfmScript::spOpenFileClick()
{
    showPage(tabOpenFile);
}

bool TfmScript::loadFile(const QString &path)
{
    try {
        const win::TextFileContent f = win::readTextFile(path);
        // Nobody sees the editor of an unattended batch run: the script is put into the
        // table straight from its file, and is not kept in memory meanwhile.
        unshownFile_ = p_auto && batchUnattended() ? path : QString();
        meVse->setPlainText(unshownFile_.isEmpty() ? f.text : QString());
        meVse->document()->setModified(false);
        currFile = path;
        return true;
    } catch (const win::FileError &) {
        return false;
    }
}

bool TfmScript::btOpenClick()
{
    btScriptPut->setEnabled(false);
    const QString name = edSkripta->text().trimmed();
    const QString dir = edDir->text().trimmed();
    currFile = dir + QLatin1Char('\\') + name;
    bool loaded = false;
    if (!name.isEmpty() && !dir.isEmpty())
        loaded = loadFile(win::localPath(dir + QLatin1Char('\\') + name + QStringLiteral(".sql")));
    if (!loaded) {
        meVse->clear();
        unshownFile_.clear();
        // In a batch run, or without a display, nobody chooses: the file is missing.
        QString chosen;
        if (!p_auto && QGuiApplication::platformName() != QLatin1String("offscreen"))
            chosen = QFileDialog::getOpenFileName(this, QString(), win::localPath(dir), QStringLiteral("*.sql;;*"));
        if (!chosen.isEmpty() && loadFile(chosen)) {
            loaded = true;
            const int slash = chosen.lastIndexOf(QLatin1Char('/'));
            const QString folder = chosen.left(slash);
            QString file = chosen.mid(slash + 1);
            file.chop(4);
            edDir->setText(folder);
            edSkripta->setText(file.toUpper());
            host_.settings().currentScriptDir = folder;
            host_.settings().currentScript = file.toUpper();
        }
    }
    if (loaded)
        btScriptPut->setEnabled(true);
    btSave->setEnabled(false);
    return loaded;
}

void TfmScript::btSaveClick()
{
    if (currFile.isEmpty() || !QFileInfo::exists(currFile)) {
        message(nizNoFile, mtInformation, 0);
        return;
    }
    try {
        const win::TextFileContent old = win::readTextFile(currFile);
        QString text = meVse->toPlainText();
        if (old.text.contains(QLatin1String("\r\n")))
            text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        win::rewriteTextFile(currFile, text, old.encoding);
        meVse->document()->setModified(false);
        message(nizDone, mtInformation, 0);
        btSave->setEnabled(false);
    } catch (const win::FileError &e) {
        message(e.message(), mtError, 0);
    }
}

bool TfmScript::shraniVTabelo()
{
    ScriptLoader loader(host_.session(), host_.settings());
    loader.setOwnerDate(p_scriptDateOwner);
    loader.setHostAudit(host_.hostAudit());
    loader.setVenPodpicje([this](const QString &niz) { return host_.venPodpicje(niz); });
    QString name = edSkripta->text().trimmed().toUpper();
    if (name.isEmpty())
        name = host_.settings().currentScript.toUpper();
    QString text;
    try {
        text = unshownFile_.isEmpty() ? meVse->toPlainText() : win::readTextFile(unshownFile_).text;
    } catch (const win::FileError &e) {
        message(e.message(), mtError, 0);
        return false;
    }
    bool loaded = false;
    {
        // A long script takes a while to store: the wait cursor, and no closing meanwhile.
        TToolWork work(*this);
        loaded = loader.load(text, name);
    }
    if (!loaded) {
        message(nizErrorAdd + QString::number(loader.number()) + QLatin1Char('\n') + loader.failedStatement()
                    + QLatin1Char('\n') + loader.errorText(),
                mtError, 0);
        return false;
    }
    return true;
}

bool TfmScript::btScriptPutClick()
{
    MainSettings &s = host_.settings();
    if (s.currentScript.trimmed().isEmpty())
        s.currentScript = edSkripta->text().trimmed().toUpper();
    if (s.currentScript.trimmed().isEmpty()) {
        message(nizActScript, mtWarning, 0);
        return false;
    }
    const QString name = s.currentScript.toUpper();
    ScriptLock lock = scriptLock(name);
    if (!lockScript(lock))
        return false;
    int rows = 0;
    try {
        rows = countScript(name);
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
        return false;
    }
    if (rows > 0) {
        if (!p_auto)
            message(nizSkrPrazna + QString::number(rows) + QLatin1Char(' ') + nizRec, mtInformation, 0);
        return false;
    }
    if (edSkripta->text().trimmed().isEmpty())
        edSkripta->setText(name);
    const bool ok = shraniVTabelo();
    fillScriptList();
    cbAllScripts->setEditText(name);
    zadnjaSkripta.clear();
    s.currentScript = name;
    showPage(tabExec);
    btRefreshClick();
    if (!ok)
        return false;
    try {
        TfmtableUtil::ShraniLastVer(s, name);
        laVerzija->setText((slo() ? QStringLiteral("Zadnja verzija:") : QStringLiteral("Last version:")) + QLatin1Char(' ')
                           + TfmtableUtil::GetLastVer(s));
    } catch (const win::FileError &e) {
        message(e.message(), mtError, 0);
    }
    return ok;
}

// ---- Execution page -------------------------------------------------------------------

void TfmScript::spExecClick()
{
    showPage(tabExec);
    btRefreshClick();
}

void TfmScript::cbAllScriptsClick()
{
    const QString name = cbAllScripts->currentText().trimmed().toUpper();
    host_.settings().currentScript = name;
    if (pcMain->currentWidget() != tabOpenFile) {
        if (stateOf(cbShowType) == QLatin1String("N"))
            setStateFilter(cbShowType, QLatin1Char('A'));
        showPage(tabExec);
        btRefreshClick();
    }
    napolniSkriptoIzTabele();
}

void TfmScript::btRefreshClick()
{
    const MainSettings &s = host_.settings();
    lastFilter_.script = s.currentScript.toUpper();
    lastFilter_.owner = p_owner ? s.connUser.toUpper() : QStringLiteral("*");
    lastFilter_.stat = stateOf(cbShowType);
    lastFilter_.napaka = errorFilter();
    lastFilter_.filter = textFilter();
    quSkripte->close();
    quSkripte->setVariable(QStringLiteral("SKRIPTA"), lastFilter_.script);
    quSkripte->setVariable(QStringLiteral("stat"), lastFilter_.stat);
    quSkripte->setVariable(QStringLiteral("napaka"), lastFilter_.napaka);
    quSkripte->setVariable(QStringLiteral("filter"), lastFilter_.filter);
    if (p_owner)
        quSkripte->setVariable(QStringLiteral("lastnik"), lastFilter_.owner);
    try {
        quSkripte->open();
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    zadnjaSkripta = kNoKey;
    napolniSkriptoIzTabele();
}

void TfmScript::napolniSkriptoIzTabele()
{
    const ScriptRow row = currentRow();
    if (row.name.isEmpty()) {
        zadnjaSkripta = kNoKey;
        meLong->clear();
        meErr->clear();
        tekocaScr.clear();
        return;
    }
    const QString key = row.name + QString::number(row.counter);
    if (key != zadnjaSkripta) {
        zadnjaSkripta = key;
        QString text;
        try {
            text = runner_.readStatement(row);
        } catch (const EOracleError &e) {
            text.clear();
            meErr->setPlainText(e.message());
        }
        meLong->setPlainText(text);
        tekocaScr = meLong->toPlainText();
    }
    meErr->setPlainText(row.err);
}

void TfmScript::meLongExit()
{
    if (running_ || meLong->toPlainText() == tekocaScr)
        return;
    const ScriptRow row = currentRow();
    if (row.name.isEmpty())
        return;
    try {
        quSkripte->edit();
        quSkripte->setFieldValue(QStringLiteral("SCRIPT_CONT"), meLong->toPlainText());
        quSkripte->post();
        host_.session().commit();
        quSkripte->refreshRecord();
        tekocaScr = meLong->toPlainText();
    } catch (const EOracleError &e) {
        quSkripte->cancel();
        message(e.message(), mtError, 0);
    }
}

bool TfmScript::ExecScript()
{
    const ScriptRow row = currentRow();
    if (row.name.isEmpty())
        return true;
    napolniSkriptoIzTabele();
    const QString statement = meLong->toPlainText();
    runner_.setThreadMode(cbThread->isChecked());
    if (runner_.threadMode())
        enDisButtons(false);
    const ScriptOutcome outcome = runner_.executeStatement(statement);
    if (runner_.threadMode())
        enDisButtons(true);
    // Written through the rows query, which re-reads the row: it stays in the grid whatever the filter.
    try {
        quSkripte->edit();
        quSkripte->setFieldValue(QStringLiteral("SCRIPT_STAT"), outcome.stat);
        quSkripte->setFieldValue(QStringLiteral("SCRIPT_ERR"), outcome.err.left(ScriptRunner::kErrLength));
        quSkripte->post();
        host_.session().commit();
        quSkripte->refreshRecord();
    } catch (const EOracleError &e) {
        quSkripte->cancel();
        message(e.message(), mtError, 0);
    }
    meErr->setPlainText(outcome.err);
    return outcome.ok;
}

void TfmScript::spExecOneClick()
{
    if (running_)
        return;
    ScriptLock lock = scriptLock(currentRow().name);
    if (!lockScript(lock))
        return;
    running_ = true;
    bool ok = false;
    {
        TToolWork work(*this, {}, runCursor());
        ok = ExecScript();
    }
    running_ = false;
    message(ok ? nizEnaUspesno : nizEnaNeUspesno, ok ? mtInformation : mtError, 0);
    btCommitClick();
    napolniSkriptoIzTabele();
}

void TfmScript::spExecAllScriptClick()
{
    if (running_)
        return;
    const QString script =
        lastFilter_.script.isEmpty() ? host_.settings().currentScript.toUpper() : lastFilter_.script;
    ScriptLock lock = scriptLock(script);
    if (!lockScript(lock)) {
        p_napaka = true;
        host_.setExecuteScriptNapaka(true);
        return;
    }
    running_ = true;
    stopAsked_ = false;
    meLongExit();
    std::optional<TToolWork> work(std::in_place, *this, QList<QWidget *>{}, runCursor());
    setRunningLook(true);
    const bool sl = slo();
    laErrors->setText((sl ? QStringLiteral("Napaka") : QStringLiteral("Errors:")) + QStringLiteral(" 0"));
    meCurrent->clear();

    ScriptFilter filter = lastFilter_;
    filter.script = script;
    filter.stat = QStringLiteral("N");
    filter.owner = p_owner ? host_.settings().connUser.toUpper() : QStringLiteral("*");
    ScriptFilter countFilter = filter;
    countFilter.napaka = errorFilter();
    countFilter.filter = textFilter();
    countFilter.script = cbAllScripts->currentText().trimmed().toUpper();
    const int toExecute = rowsLeft(countFilter);
    laToExecute->setText(QStringLiteral("To execute: %1").arg(toExecute));
    setStateFilter(cbShowType, QLatin1Char('N'));
    QApplication::processEvents();

    runner_.setThreadMode(cbThread->isChecked());
    if (runner_.threadMode())
        enDisButtons(false);
    ScriptRunReport report;
    qlonglong lastCounter = 0;
    // The progress panel is drawn a few times a second, not for every row; a failure shows at once.
    // The window's events (STOP among them) are looked at as often, after a row: a STOP seen
    // there ends the run before the next row.
    QElapsedTimer drawn;
    QElapsedTimer looked;
    int shownFailed = 0;
    try {
        report = runner_.runAll(
            filter, cbBreakOnError->isChecked(),
            [&](int seq, const ScriptRow &row) {
                if (drawn.isValid() && drawn.elapsed() < kProgressInterval)
                    return;
                drawn.start();
                meCurrent->setPlainText(row.content);
                laCurrent->setText((sl ? QStringLiteral("Trenutna") : QStringLiteral("Current :")) + QLatin1Char(' ')
                                   + QString::number(seq));
                laScriptNumber->setText((sl ? QStringLiteral("Številka skripte:") : QStringLiteral("Script number:"))
                                        + QLatin1Char(' ') + QString::number(row.counter));
                for (QWidget *w : std::initializer_list<QWidget *>{meCurrent, laCurrent, laScriptNumber})
                    w->repaint();
            },
            [&](const ScriptRow &row, const ScriptOutcome &, int failed) {
                lastCounter = row.counter;
                if (failed != shownFailed) {
                    shownFailed = failed;
                    laErrors->setText((sl ? QStringLiteral("Napaka") : QStringLiteral("Errors:")) + QLatin1Char(' ')
                                      + QString::number(failed));
                    laErrors->repaint();
                }
                if (looked.isValid() && looked.elapsed() < kProgressInterval)
                    return;
                looked.start();
                QApplication::processEvents();
            });
    } catch (const EOracleError &e) {
        if (runner_.threadMode())
            enDisButtons(true);
        running_ = false;
        // The run did not reach its end (the server went away, a row could not be written).
        p_napaka = true;
        host_.setExecuteScriptNapaka(true);
        work.reset();
        message(e.message(), mtError, 0);
        return;
    }
    if (runner_.threadMode())
        enDisButtons(true);

    // The grid shows the rows' new states before any message about them; an unattended batch
    // run that went through closes at once, and nobody looks at them.
    setRunningLook(false);
    if (!p_auto || !batchUnattended() || report.failed > 0 || report.stoppedOnError)
        showRunRows(lastCounter);
    work.reset();
    if (report.stoppedOnError) {
        if (cbMess->isChecked())
            message(nizError + QStringLiteral(":\n\n") + report.failedStatement, mtConfirmation, 1);
        p_napaka = true;
        host_.setExecuteScriptNapaka(true);
        running_ = false;
        return;
    }
    btCommitClick();
    host_.setExecuteScriptNapaka(false);
    running_ = false;
    if (const int left = stopAsked_ ? rowsLeft(countFilter) : 0; left > 0) {
        message(nizStopped.arg(left), report.failed == 0 ? mtWarning : mtError, 0);
    } else if (report.failed == 0) {
        if (!p_auto)
            message(nizUspesno, mtInformation, 0);
    } else {
        p_auto = false;
        message(nizNeuspesno, mtError, 0);
    }
    edSkripta->clear();
}

void TfmScript::showRunRows(qlonglong counter)
{
    // Every row of the script with its new state, the last row run current.
    setStateFilter(cbShowType, QLatin1Char('A'));
    btRefreshClick();
    if (counter <= 0 || !quSkripte->isActive())
        return;
    quSkripte->first();
    while (!quSkripte->eof() && quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong() < counter)
        quSkripte->next();
    napolniSkriptoIzTabele();
}

Qt::CursorShape TfmScript::runCursor() const
{
    // A worker leaves the window working for the user: only the busy arrow.
    return cbThread->isChecked() ? Qt::BusyCursor : Qt::WaitCursor;
}

int TfmScript::rowsLeft(const ScriptFilter &filter)
{
    try {
        return runner_.countRows(filter);
    } catch (const EOracleError &) {
        return 0;
    }
}

void TfmScript::btStopClick()
{
    stopAsked_ = true;
    runner_.konec = true;
}

void TfmScript::btCommitClick()
{
    try {
        host_.session().commit();
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
}

void TfmScript::btRollbackClick()
{
    quSkripte->cancelUpdates();
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
}

void TfmScript::spNotExecutedClick()
{
    if (message(nizChange, mtConfirmation, 0) != mrYes)
        return;
    try {
        TOracleQuery q(&host_.session());
        q.setSql(QStringLiteral("update  TAVR_UTIL.TAVR_EXS set script_stat='N',script_err=''  where  SCRIPT_NAME= :skripta"));
        q.declareVariable(QStringLiteral("skripta"), otString);
        q.setVariable(QStringLiteral("skripta"), cbAllScripts->currentText().trimmed().toUpper());
        q.execute();
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    btCommit->setEnabled(true);
    btRollback->setEnabled(true);
    btRefreshClick();
}

void TfmScript::spDeletedClick()
{
    const ScriptRow row = currentRow();
    if (row.name.isEmpty())
        return;
    try {
        quSkripte->edit();
        quSkripte->setFieldValue(QStringLiteral("SCRIPT_STAT"),
                                 row.stat == QLatin1String("D") ? QStringLiteral("N") : QStringLiteral("D"));
        quSkripte->post();
        host_.session().commit();
        quSkripte->refreshRecord();
    } catch (const EOracleError &e) {
        quSkripte->cancel();
        message(e.message(), mtError, 0);
        return;
    }
    btCommit->setEnabled(true);
    btRollback->setEnabled(true);
}

void TfmScript::deleteCurrentScript()
{
    const MainSettings &s = host_.settings();
    const QString script = s.currentScript.toUpper();
    TOracleQuery q(&host_.session());
    if (stateOf(cbShowType) == QLatin1String("A")) {
        q.setSql(QStringLiteral("DELETE TAVR_UTIL.TAVR_EXS WHERE SCRIPT_NAME=:skripta")
                 + (p_owner ? QStringLiteral(" and SCRIPT_OWNER=:upor") : QString()));
        q.declareVariable(QStringLiteral("skripta"), otString);
        q.setVariable(QStringLiteral("skripta"), script);
        if (p_owner) {
            q.declareVariable(QStringLiteral("upor"), otString);
            q.setVariable(QStringLiteral("upor"), s.connUser.toUpper());
        }
        q.execute();
        btRefreshClick();
        host_.session().commit();
        fillScriptList();
        cbAllScripts->setFocus();
        return;
    }
    // Only the rows shown.
    const QList<ScriptRow> shown = runner_.rows(lastFilter_);
    for (const ScriptRow &r : shown) {
        TOracleQuery del(&host_.session());
        del.setSql(QStringLiteral("DELETE TAVR_UTIL.TAVR_EXS WHERE SCRIPT_NAME=:skripta and SCRIPT_COUNTER=:stevec")
                   + (r.owner.isEmpty() ? QString() : QStringLiteral(" and SCRIPT_OWNER=:upor")));
        del.declareVariable(QStringLiteral("skripta"), otString);
        del.declareVariable(QStringLiteral("stevec"), otInteger);
        del.setVariable(QStringLiteral("skripta"), r.name);
        del.setVariable(QStringLiteral("stevec"), r.counter);
        if (!r.owner.isEmpty()) {
            del.declareVariable(QStringLiteral("upor"), otString);
            del.setVariable(QStringLiteral("upor"), r.owner);
        }
        del.execute();
    }
    host_.session().commit();
    btRefreshClick();
}

void TfmScript::spDelAllClick()
{
    if (!brezVprasanja && message(nizdelPerm, mtConfirmation, 0) != mrYes)
        return;
    edFilter->clear();
    try {
        deleteCurrentScript();
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
}

void TfmScript::deleteSelectedScript()
{
    const int index = cbAllScripts->currentIndex();
    const QString name = index >= 0 ? cbAllScripts->itemText(index) : QString();
    if (name.isEmpty()) {
        message(nizNi, mtInformation, 0);
        return;
    }
    brezVprasanja = true;
    setStateFilter(cbShowType, QLatin1Char('A'));
    host_.settings().currentScript = name.toUpper();
    spDelAllClick();
    brezVprasanja = false;
    cbAllScripts->setEditText(p_zadVnosFilterSkripta);
}

void TfmScript::fillScriptList()
{
    currFile.clear();
    const QString typed = cbAllScripts->currentText();
    QStringList names;
    try {
        TOracleQuery q(&host_.session());
        if (p_owner) {
            q.setSql(QStringLiteral(" select script_name,count(*) from tavr_util.tavr_exs   where script_owner=:upor "
                                    "group by script_name order by script_name desc"));
            q.declareVariable(QStringLiteral("upor"), otString);
            q.setVariable(QStringLiteral("upor"), host_.settings().connUser.toUpper());
        } else {
            q.setSql(QStringLiteral(" select  /*+ INDEX(tavr_exs, TAVR_EX1)*/ script_name,count(*) from tavr_util.tavr_exs "
                                    "group by script_name order by script_name desc"));
        }
        q.execute();
        for (; !q.eof(); q.next())
            names.append(q.field(0));
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    cbAllScripts->clear();
    cbAllScripts->addItems(names);
    cbAllScripts->setCurrentIndex(-1);
    cbAllScripts->setEditText(typed);
}

void TfmScript::spFltScriptClick()
{
    currFile.clear();
    const QString prefix = cbAllScripts->currentText().trimmed().toUpper();
    QStringList names;
    try {
        TOracleQuery q(&host_.session());
        q.setSql(QStringLiteral(
            "SELECT  script_name FROM TAVR_UTIL.TAVR_EXS exs WHERE (:lastnik='*' or SCRIPT_OWNER=:lastnik) and SCRIPT_NAME  "
            "like :SKRIPTA and (:stat='A' or SCRIPT_STAT=:stat) and ( :napaka ='A' or  instr( upper(script_err),:napaka)<>0)  "
            "and ( :filter ='A' or  tavr_util.getMemoFiltExs(rowid,:filter) ='T' ) GROUP  BY SCRIPT_NAME ORDER BY SCRIPT_NAME DESC"));
        for (const char *v : {"lastnik", "SKRIPTA", "stat", "napaka", "filter"})
            q.declareVariable(QLatin1String(v), otString);
        q.setVariable(QStringLiteral("lastnik"), p_owner ? host_.settings().connUser.toUpper() : QStringLiteral("*"));
        q.setVariable(QStringLiteral("SKRIPTA"), prefix + QLatin1Char('%'));
        q.setVariable(QStringLiteral("stat"), stateOf(cbStat));
        q.setVariable(QStringLiteral("napaka"), errorFilter());
        q.setVariable(QStringLiteral("filter"), textFilter());
        q.execute();
        for (; !q.eof(); q.next())
            names.append(q.field(0));
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
        return;
    }
    cbAllScripts->clear();
    cbAllScripts->addItems(names);
    if (!names.isEmpty())
        cbAllScripts->setCurrentIndex(0);
    if (!cbStat->currentText().isEmpty())
        setStateFilter(cbShowType, stateOf(cbStat).at(0));
    cbAllScriptsClick();
}

// ---- Delete page ----------------------------------------------------------------------

void TfmScript::spDeleteClick()
{
    currFile.clear();
    showPage(TabDeleteMore);
    lbDelete->clear();
    try {
        TOracleQuery q(&host_.session());
        q.setSql(QStringLiteral("select script_name from tavr_util.tavr_exs group by script_name order by script_name desc"));
        q.execute();
        for (; !q.eof(); q.next())
            lbDelete->addItem(q.field(0));
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
}

void TfmScript::btDeleteChosenClick()
{
    const QList<QListWidgetItem *> chosen = lbDelete->selectedItems();
    if (chosen.isEmpty()) {
        message(nizNoneChosen, mtInformation, 0);
        return;
    }
    if (message(nizDelete + QStringLiteral(" : ") + QString::number(chosen.size()) + QStringLiteral(" ?"), mtConfirmation, 0)
        != mrYes)
        return;
    try {
        for (const QListWidgetItem *item : chosen) {
            TOracleQuery q(&host_.session());
            q.setSql(QStringLiteral("DELETE TAVR_UTIL.TAVR_EXS WHERE SCRIPT_NAME=:skripta"));
            q.declareVariable(QStringLiteral("skripta"), otString);
            q.setVariable(QStringLiteral("skripta"), item->text());
            q.execute();
            host_.session().commit();
        }
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    spDeleteClick();
    fillScriptList();
}

// ---- Search page ----------------------------------------------------------------------

void TfmScript::spSearchClick()
{
    showPage(TabSearch);
    if (!quFind->isActive())
        btFindClick();
}

void TfmScript::btFindClick()
{
    const QString script = edFindScript->text().trimmed().toUpper();
    quFind->close();
    quFind->setVariable(QStringLiteral("skripte"), script.isEmpty() ? QStringLiteral("A") : script + QLatin1Char('%'));
    quFind->setVariable(QStringLiteral("stat"), stateOf(cbFIndStat));
    quFind->setVariable(QStringLiteral("napaka"),
                        edFindErr->text().trimmed().isEmpty() ? QStringLiteral("A") : edFindErr->text().trimmed());
    quFind->setVariable(QStringLiteral("filter"),
                        edFindText->text().trimmed().isEmpty() ? QStringLiteral("A") : edFindText->text());
    try {
        quFind->open();
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
    }
    showFindRow();
}

void TfmScript::showFindRow()
{
    if (!quFind->isActive() || quFind->currentRow() < 0) {
        meFindCont->clear();
        meFindErr->clear();
        return;
    }
    meFindCont->setPlainText(quFind->fieldText(QStringLiteral("SCRIPT_CONT")));
    meFindErr->setPlainText(quFind->fieldText(QStringLiteral("SCRIPT_ERR")));
}

void TfmScript::dbgFindDblClick()
{
    if (!quFind->isActive() || quFind->currentRow() < 0)
        return;
    const QString name = quFind->fieldText(QStringLiteral("SCRIPT_NAME"));
    const qlonglong counter = quFind->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong();
    showPage(tabExec);
    cbAllScripts->setEditText(name);
    host_.settings().currentScript = name;
    setStateFilter(cbShowType, QLatin1Char('A'));
    // The rows of the found script are read first, then the found row becomes current.
    btRefreshClick();
    quSkripte->first();
    while (!quSkripte->eof() && quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong() < counter)
        quSkripte->next();
    while (!quSkripte->bof() && quSkripte->fieldValue(QStringLiteral("SCRIPT_COUNTER")).toLongLong() > counter)
        quSkripte->prior();
    napolniSkriptoIzTabele();
}

// ---- Statistics page ------------------------------------------------------------------

void TfmScript::spStatClick()
{
    showPage(tabStat);
    if (sgStat->rowCount() == 0)
        btStatRefreshClick();
}

void TfmScript::btStatRefreshClick()
{
    const QString f = edStatFilter->text().trimmed().toUpper();
    struct Stat {
        QString name, owner;
        QDateTime date;
        QString dateText;
        QMap<QChar, qlonglong> counts;
    };
    QList<Stat> stats;
    try {
        TOracleQuery q(&host_.session());
        q.setSql(QStringLiteral(" select ") + (p_owner ? QStringLiteral("script_owner,") : QString())
                 + QStringLiteral("script_name,script_stat,max(script_date) script_date,count(*) stevec from "
                                  "tavr_util.tavr_exs where (:skripta='A' or script_name like :skripta) ")
                 + (p_owner ? QStringLiteral(" and script_owner=:upor ") : QString())
                 + QStringLiteral(" group by ") + (p_owner ? QStringLiteral("script_owner,") : QString())
                 + QStringLiteral("script_name,script_stat order by script_name desc,script_stat desc"));
        q.declareVariable(QStringLiteral("skripta"), otString);
        q.setVariable(QStringLiteral("skripta"), f.isEmpty() ? QStringLiteral("A") : f + QLatin1Char('%'));
        if (p_owner) {
            q.declareVariable(QStringLiteral("upor"), otString);
            q.setVariable(QStringLiteral("upor"), host_.settings().connUser.toUpper());
        }
        q.execute();
        for (; !q.eof(); q.next()) {
            const QString name = q.field(QStringLiteral("SCRIPT_NAME"));
            if (stats.isEmpty() || stats.last().name != name) {
                Stat s;
                s.name = name;
                if (p_owner)
                    s.owner = q.field(QStringLiteral("SCRIPT_OWNER"));
                stats.append(s);
            }
            Stat &s = stats.last();
            if (!q.fieldIsNull(QStringLiteral("SCRIPT_DATE"))) {
                const QDateTime d = q.fieldAsDate(QStringLiteral("SCRIPT_DATE"));
                if (!s.date.isValid() || d > s.date) {
                    s.date = d;
                    s.dateText = q.field(QStringLiteral("SCRIPT_DATE"));
                }
            }
            const QString st = q.field(QStringLiteral("SCRIPT_STAT"));
            if (!st.isEmpty())
                s.counts[st.at(0)] += q.fieldAsInteger(QStringLiteral("STEVEC"));
        }
    } catch (const EOracleError &e) {
        message(e.message(), mtError, 0);
        return;
    }
    // Newest first; rows without a date count as of 1 January 2000.
    const QDateTime noDate(QDate(2000, 1, 1), QTime(0, 0));
    std::stable_sort(stats.begin(), stats.end(), [&](const Stat &a, const Stat &b) {
        const QDateTime da = a.date.isValid() ? a.date : noDate;
        const QDateTime db = b.date.isValid() ? b.date : noDate;
        if (da != db)
            return da > db;
        return a.name > b.name;
    });
    const bool anyChecked = cbStatN->isChecked() || cbStatE->isChecked() || cbStatD->isChecked();
    sgStat->setRowCount(0);
    const QString columns = QStringLiteral("__XNED");
    for (const Stat &s : stats) {
        if (anyChecked && !((cbStatN->isChecked() && s.counts.value(QLatin1Char('N')) > 0)
                            || (cbStatE->isChecked() && s.counts.value(QLatin1Char('E')) > 0)
                            || (cbStatD->isChecked() && s.counts.value(QLatin1Char('D')) > 0)))
            continue;
        const int r = sgStat->rowCount();
        sgStat->insertRow(r);
        sgStat->setItem(r, 0, new QTableWidgetItem(s.name));
        sgStat->setItem(r, 1, new QTableWidgetItem(s.owner));
        sgStat->setItem(r, 2, new QTableWidgetItem(s.dateText));
        for (auto it = s.counts.cbegin(); it != s.counts.cend(); ++it) {
            const int col = columns.indexOf(it.key());
            if (col >= 2) {
                auto *item = new QTableWidgetItem(QString::number(it.value()));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                sgStat->setItem(r, col + 1, item);
            }
        }
    }
    sgStat->setColumnHidden(1, !p_owner);
    sgStat->resizeColumnsToContents();
    if (sgStat->rowCount() > 0)
        sgStat->selectRow(0);
}

void TfmScript::btShowScriptClick()
{
    const int r = sgStat->currentRow();
    if (r < 0 || !sgStat->item(r, 0))
        return;
    cbAllScripts->setEditText(sgStat->item(r, 0)->text());
    if (cbStatE->isChecked())
        setStateFilter(cbStat, QLatin1Char('E'));
    else if (cbStatN->isChecked())
        setStateFilter(cbStat, QLatin1Char('N'));
    else if (cbStatD->isChecked())
        setStateFilter(cbStat, QLatin1Char('D'));
    showPage(tabExec);
    spFltScriptClick();
}
