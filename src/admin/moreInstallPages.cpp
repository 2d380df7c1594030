// The layout of the multi-installation manager: its data sets and its seven pages.
#include "admin/moreInstall.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer with its own type, so a widget or data set
// can be created, named and stored in one expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Builds a grid on a data source that must already have its data set, because the connection below
// is made on that set at once. The grid is read-only unless the caller passes editing as true, as
// dbgInstal and dbgUpor do.
TDBGrid *grid(QWidget *parent, TDataSource *source, const char *name, bool editing = false)
{
    auto *g = named(new TDBGrid(parent), name);
    g->setDataSource(source);
    g->setReadOnly(!editing);
    // The ROWID an editable query selects is for writing back, not for reading.
    TOracleDataSet *ds = source->dataSet();
    // The lookup waits for afterOpen because the columns are known only once the query has run;
    // quInst, for one, has no SQL text yet when its grids are built. It repeats on each opening,
    // since new SQL can put ROWID elsewhere. Passing g as the context ends the connection with the
    // grid, so the captured pointer is not used after that.
    QObject::connect(ds, &TOracleDataSet::afterOpen, g, [g, ds] {
        const int rowid = ds->fieldIndex(QStringLiteral("ROWID"));
        // A negative index means the result has no ROWID, as in quErrorUpor, and then no column is
        // hidden.
        if (rowid >= 0)
            g->setColumnHidden(rowid, true);
    });
    return g;
}

// Builds an empty table that takes its column count from the titles and lets one whole row be
// selected at a time. hiddenColumn counts from 0: DBGrid2 passes 4 to hide FULL_NAME, the fifth
// title, yet the cells of that column can still be read by code. The default of -1 hides nothing.
QTableWidget *table(QWidget *parent, const char *name, const QStringList &titles, int hiddenColumn = -1)
{
    auto *t = named(new QTableWidget(0, int(titles.size()), parent), name);
    t->setHorizontalHeaderLabels(titles);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setStretchLastSection(true);
    if (hiddenColumn >= 0)
        t->setColumnHidden(hiddenColumn, true);
    return t;
}

// Makes a text box for SQL and logs. Wrapping is off, so one line of text stays one line on screen
// and columns keep their alignment.
QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = named(new QPlainTextEdit(parent), name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Monospace"));
    // The hint lets Qt pick another fixed-pitch font where no family called Monospace is
    // installed.
    f.setStyleHint(QFont::TypeWriter);
    m->setFont(f);
    return m;
}

// Makes a narrow filter field. The default text is "%", which in an SQL LIKE matches any string,
// so a name filter starts without narrowing anything. Fields that start otherwise pass their own
// text: eddatumOD starts empty and edLogFile with a folder.
QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QStringLiteral("%"))
{
    auto *e = named(new QLineEdit(text, parent), name);
    e->setMinimumWidth(90);
    e->setMaximumWidth(160);
    return e;
}

// Ties an edit to one column of the source's current record. Edits that share a source therefore
// show the same row as the grid on that source.
TDBEdit *dbEdit(QWidget *parent, TDataSource *source, const char *name, const char *field)
{
    auto *e = named(new TDBEdit(parent), name);
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    return e;
}

// Creates a named data set owned by parent and gives it its SQL without opening it. An empty text
// is allowed here for queries whose statement is set later, but such a set needs its SQL before it
// is opened.
TOracleDataSet *dataSet(QObject *parent, TOracleSession *session, const char *name, const QString &sql)
{
    auto *ds = named(new TOracleDataSet(session, parent), name);
    ds->setSql(sql);
    return ds;
}

} // namespace

// Makes the closing button that each of the seven pages carries. They all lead to btKonecClick, so
// a change to closing is made there once; only the caption, with or without a shortcut letter, is
// up to the page.
QPushButton *TfmMoreUsers::konecButton(QWidget *page, const QString &caption)
{
    auto *b = new QPushButton(caption, page);
    connect(b, &QPushButton::clicked, this, &TfmMoreUsers::btKonecClick);
    return b;
}

// Builds the whole form in a fixed order. The data sets come first because the pages wrap them in
// data sources, the pages come before the tabs that hold them, and the event filters come last
// because they need grids the pages have created.
void TfmMoreUsers::buildLayout()
{
    TOracleSession *s = main_->osOracle;
    // The table needs an alias because Oracle does not accept a bare * next to another selected
    // column. The ROWID identifies the row to write back, so it has to stay in the select list for
    // the set to be editable.
    quInstal = dataSet(this, s, "quInstal",
                       QStringLiteral("select rowid,xxx.* from tavr_util.tavr_instalations xxx\norder by userIndex"));
    quInst = dataSet(this, s, "quInst", QString());
    // Holds the users of one installation, chosen by userIndex. The variable is only declared
    // here, as an integer; it needs a value before opening, and the set must be opened again to
    // follow another installation.
    quInstUpor = dataSet(this, s, "quInstUpor",
                         QStringLiteral("select rowid,xxx.* from tavr_util.tavr_inst_users xxx\n"
                                        "where xxx.userIndex=:userIndex"));
    quInstUpor->declareVariable(QStringLiteral("userIndex"), otInteger);
    // Counts invalid objects per schema for the users named in the installations table, plus TAVN
    // and TAVR_UTIL. The unions drop duplicates, so a user named in several installations is
    // looked up once. A schema with 3 invalid triggers and 1 invalid view gives one row with
    // stevilo 4; a schema with none gives no row at all.
    quErrorUpor = dataSet(
        this, s, "quErrorUpor",
        QStringLiteral("select owner,count(*) stevilo\n"
                       "from all_objects\n"
                       "where  owner in\n"
                       "   ( select user_tavn from tavr_util.tavr_instalations\n"
                       "     union select user_faktur from tavr_util.tavr_instalations\n"
                       "     union select 'TAVN' from dual union select 'TAVR_UTIL' from dual )\n"
                       "   and status='INVALID'\n"
                       "   and object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
                       "group by owner"));
    // The object name differs from the member name here, and likewise for quNapake below. A lookup
    // by object name has to use "quSCR_Pregled1" and "quNapake1".
    quScrInstall = dataSet(this, s, "quSCR_Pregled1", QString());
    quNapake = dataSet(this, s, "quNapake1", QString());
    quSkripte = dataSet(this, s, "quSkripte", QString());

    pcMU = named(new QTabWidget(this), "pcMU");
    // Each builder also fills the widget members of its page, so those pointers may be used only
    // after its call. The pages start as children of the form and pass to the tab widget in
    // addTab.
    tsIzvedene = buildIzvedene();
    tsNapake = buildNapake();
    tsNastavitev = buildNastavitev();
    tsLog = buildLog();
    tsInvalid = buildInvalid();
    tsUporabniki = buildUporabniki();
    tsBrisi = buildBrisi();
    pcMU->addTab(tsIzvedene, QStringLiteral("Izvedene skripte"));
    pcMU->addTab(tsNapake, QStringLiteral("Napake"));
    pcMU->addTab(tsNastavitev, QStringLiteral("Nastavitev instalacij"));
    pcMU->addTab(tsLog, QStringLiteral("Popravi napake iz LOG datoteke"));
    pcMU->addTab(tsInvalid, QStringLiteral("Invalidni objekti"));
    pcMU->addTab(tsUporabniki, QStringLiteral("Uporabniki"));
    pcMU->addTab(tsBrisi, QStringLiteral("Brisi skripte"));
    // Connected after the tabs are added because adding the first tab already changes the current
    // index. Connected earlier, pcMUChange would run while the form is still being built.
    connect(pcMU, &QTabWidget::currentChanged, this, [this] { pcMUChange(); });

    // The signals are connected once the pages exist, so a handler that touches a page's widgets
    // finds them created.
    connect(quInstal, &TOracleDataSet::afterInsert, this, &TfmMoreUsers::quInstalAfterInsert);
    connect(quInstal, &TOracleDataSet::afterEdit, this, &TfmMoreUsers::quInstalAfterEdit);
    connect(quInstal, &TOracleDataSet::afterPost, this, &TfmMoreUsers::quInstalAfterPost);
    connect(quInstal, &TOracleDataSet::afterDelete, this, &TfmMoreUsers::quInstalAfterDelete);
    connect(quInstUpor, &TOracleDataSet::afterInsert, this, &TfmMoreUsers::quInstUporAfterInsert);
    connect(quInstUpor, &TOracleDataSet::beforePost, this, &TfmMoreUsers::quInstUporBeforePost);
    // The lambda reads userOpenBefore_ when the record is posted, not when the connection is made,
    // so the flag must be right at that moment. A delete passes a fixed false instead.
    connect(quInstUpor, &TOracleDataSet::afterPost, this, [this] { keepSmallWrite(userOpenBefore_); });
    connect(quInstUpor, &TOracleDataSet::afterDelete, this, [this] { keepSmallWrite(false); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pcMU);
    // These three grids come from three different pages, and their members are set only by the
    // builders above, so this loop cannot move ahead of them.
    for (QWidget *g : std::initializer_list<QWidget *>{dbgInst, dbgPrevedi, dbgInstall})
        g->installEventFilter(this);
    resize(1000, 640);
}

// Lays out the script overview: installations on the left, their scripts in the middle and the
// text of the current script on the right, with filters and buttons below. Each data source
// belongs to the page and goes away with it.
QWidget *TfmMoreUsers::buildIzvedene()
{
    auto *page = new QWidget(this);
    auto *dsInstall = new TDataSource(quScrInstall, page);
    auto *dsNapake = new TDataSource(quNapake, page);
    auto *dsSkripte = new TDataSource(quSkripte, page);
    dbgInstall = grid(page, dsInstall, "dbgInstall");
    dbgNapake = grid(page, dsNapake, "dbgNapake");
    dbgSkripte = grid(page, dsSkripte, "dbgSkripte");
    // A hidden widget takes no room in a splitter, so at first the two memos share the whole
    // right-hand side.
    dbgSkripte->hide();
    meScriptCont = named(new TDBMemo(page), "meScriptCont");
    meScriptErr = named(new TDBMemo(page), "meScriptErr");
    // Both memos use the source of dbgNapake, so they follow the row chosen in that grid without a
    // handler of their own. They are read-only because they only show what was stored.
    for (TDBMemo *m : {meScriptCont, meScriptErr}) {
        m->setDataSource(dsNapake);
        m->setReadOnly(true);
    }

    edUporabnik = edit(page, "edUporabnik");
    cbZap = named(new QComboBox(page), "cbZap");
    // The entries come straight from TScriptOverview, so the combo index is the position in its
    // list of orders. Adding or sorting entries here would break that match.
    cbZap->addItems(TScriptOverview::orders());
    edSkripte = edit(page, "edSkripte");
    eddatumOD = edit(page, "eddatumOD", QString());
    cbIzvedeno = named(new QCheckBox(QStringLiteral("izvedeno"), page), "cbIzvedeno");
    cbZNapakami = named(new QCheckBox(QStringLiteral("z napakami"), page), "cbZNapakami");
    cbNeizvedeno = named(new QCheckBox(QStringLiteral("neizvedeno"), page), "cbNeizvedeno");
    // The page starts with failed and not yet executed scripts ticked and the executed ones off.
    cbZNapakami->setChecked(true);
    cbNeizvedeno->setChecked(true);
    rbManjkajoce = named(new QRadioButton(QStringLiteral("manjkajoče skripte"), page), "rbManjkajoce");
    // A lone radio button that is auto-exclusive cannot be switched off by clicking it again. With
    // this off it toggles like a check box.
    rbManjkajoce->setAutoExclusive(false);
    btOsvezi = named(new QPushButton(QStringLiteral("&Osveži"), page), "btOsvezi");
    // Called once by hand so that the page starts in the state that belongs to an unchecked
    // button. It stays below the creation of the widgets, which the handler may need.
    rbManjkajoceClick();

    auto *right = new QSplitter(Qt::Vertical, page);
    right->addWidget(dbgSkripte);
    right->addWidget(meScriptCont);
    right->addWidget(meScriptErr);
    auto *top = new QSplitter(Qt::Horizontal, page);
    top->addWidget(dbgInstall);
    top->addWidget(dbgNapake);
    top->addWidget(right);
    // The numbers act as proportions of the width available. Of 980 in all, the middle grid gets
    // 380, or about 39 percent, and each side about 31.
    top->setSizes({300, 380, 300});

    // The filters on one line, the kinds of scripts and the buttons on the next.
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Uporabnik"), page));
    filters->addWidget(edUporabnik);
    filters->addWidget(new QLabel(QStringLiteral("Zaporedje:"), page));
    filters->addWidget(cbZap);
    filters->addWidget(new QLabel(QStringLiteral("Skripte"), page));
    filters->addWidget(edSkripte);
    filters->addWidget(new QLabel(QStringLiteral("Izvedeno OD:"), page));
    filters->addWidget(eddatumOD);
    filters->addStretch();
    auto *bottom = new QHBoxLayout;
    // The element type is spelled out because check boxes and a radio button are different
    // classes, and a plain brace list could not settle on one type.
    for (QWidget *w : std::initializer_list<QWidget *>{cbIzvedeno, cbZNapakami, cbNeizvedeno, rbManjkajoce})
        bottom->addWidget(w);
    bottom->addStretch();
    bottom->addWidget(btOsvezi);
    bottom->addWidget(konecButton(page, QStringLiteral("Konec")));
    auto *layout = new QVBoxLayout(page);
    // Only the splitter has a stretch factor, so extra height goes to the grids and memos while
    // the filter and button rows keep theirs.
    layout->addWidget(top, 1);
    layout->addLayout(filters);
    layout->addLayout(bottom);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmMoreUsers::btOsveziClick);
    connect(rbManjkajoce, &QRadioButton::clicked, this, &TfmMoreUsers::rbManjkajoceClick);
    connect(dbgInstall, &QTableView::clicked, this, &TfmMoreUsers::dbgInstallCellClick);
    // The lambda drops the model index that the signal carries, since dbgNapakeDblClick is called
    // without arguments.
    connect(dbgNapake, &QTableView::doubleClicked, this, [this] { dbgNapakeDblClick(); });
    return page;
}

// Lays out the error page as a chain: a click on a schema in DBGrid1 goes to DBGrid1CellClick, and
// a click on an object in DBGrid2 goes to DBGrid2CellClick. DBGrid3 below has columns for the
// line, position and text of the errors.
QWidget *TfmMoreUsers::buildNapake()
{
    auto *page = new QWidget(this);
    // The only grid here that is bound to a query. The other two are plain tables without a data
    // source, so their rows have to be filled and cleared by code.
    DBGrid1 = grid(page, new TDataSource(quErrorUpor, page), "DBGrid1");
    DBGrid2 = table(page, "DBGrid2",
                    {QStringLiteral("OBJECT_NAME"), QStringLiteral("OBJECT_TYPE"), QStringLiteral("LAST_MODIFICATION"),
                     QStringLiteral("POZ"), QStringLiteral("FULL_NAME")},
                    4);
    DBGrid3 = table(page, "DBGrid3", {QStringLiteral("LINE"), QStringLiteral("POSITION"), QStringLiteral("TEXT")});
    btErrorUporOsvezi = named(new QPushButton(QStringLiteral("&Osveži"), page), "btErrorUporOsvezi");
    btPrevediUpor = named(new QPushButton(QStringLiteral("&Prevedi invalide za izbrano instalacijo"), page),
                          "btPrevediUpor");
    auto *top = new QSplitter(Qt::Horizontal, page);
    top->addWidget(DBGrid1);
    top->addWidget(DBGrid2);
    top->setSizes({250, 700});
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(top);
    split->addWidget(DBGrid3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btErrorUporOsvezi);
    buttons->addWidget(btPrevediUpor);
    buttons->addStretch();
    buttons->addWidget(konecButton(page, QStringLiteral("Konec")));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    connect(btErrorUporOsvezi, &QPushButton::clicked, this, &TfmMoreUsers::btErrorUporOsveziClick);
    connect(btPrevediUpor, &QPushButton::clicked, this, &TfmMoreUsers::btPrevediUporClick);
    connect(DBGrid1, &QTableView::clicked, this, &TfmMoreUsers::DBGrid1CellClick);
    connect(DBGrid2, &QTableWidget::cellClicked, this, &TfmMoreUsers::DBGrid2CellClick);
    return page;
}

// Lays out the editing of installations. The grid, the navigator and the edits all share dsInstal,
// so they act on the same current record and a change in an edit belongs to the row marked in the
// grid.
QWidget *TfmMoreUsers::buildNastavitev()
{
    auto *page = new QWidget(this);
    auto *dsInstal = new TDataSource(quInstal, page);
    dbgInstal = grid(page, dsInstal, "dbgInstal", true);
    // Installations are deleted only by "&Brisanje Instance", never from the grid.
    dbgInstal->setOptions(dbgInstal->options() | TDBGrid::dgConfirmDelete);
    // Answers no without showing the user a question, which refuses a delete that starts from the
    // grid.
    dbgInstal->setDeleteQuestion([] { return false; });
    DBNavigator1 = named(new TDBNavigator(page), "DBNavigator1");
    DBNavigator1->setDataSource(dsInstal);
    // nbDelete is left out on purpose of the same rule: with the button shown, an installation
    // could be removed past brBrisanje and whatever brBrisanjeClick does besides.
    DBNavigator1->setVisibleButtons({nbPrior, nbNext, nbInsert, nbPost, nbCancel, nbRefresh});
    // The navigator reports a failed action through this signal, and the dialog is what brings its
    // message to the user.
    connect(DBNavigator1, &TDBNavigator::errorOccurred, this,
            [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    // The user names edited here and in dbeFaktur are the columns from which quErrorUpor takes its
    // schemas, so a changed name alters which schemas that page counts.
    dbeTavn = dbEdit(page, dsInstal, "dbeTavn", "USER_TAVN");
    DBEGesloTavn = dbEdit(page, dsInstal, "DBEGesloTavn", "PASS_TAVN");
    dbeFaktur = dbEdit(page, dsInstal, "dbeFaktur", "USER_FAKTUR");
    DBEGesloFaktur = dbEdit(page, dsInstal, "DBEGesloFaktur", "PASS_FAKTUR");
    brBrisanje = named(new QPushButton(QStringLiteral("&Brisanje Instance"), page), "brBrisanje");

    // Each row holds two pairs of label and edit: columns 0 and 1 for the first, 2 and 3 for the
    // second. A new field has to keep that pattern to stay aligned.
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Uporabnikov index: "), page), 0, 0);
    // The edits created inline have no member, so code that needs them later must find them by
    // object name.
    fields->addWidget(dbEdit(page, dsInstal, "dbeIndex", "USERINDEX"), 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Instanca"), page), 0, 2);
    fields->addWidget(dbEdit(page, dsInstal, "dbeInstanca", "INSTANCE"), 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Uporabnik:"), page), 1, 0);
    fields->addWidget(dbEdit(page, dsInstal, "dbeUporabnik", "USERNAME"), 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Ime:"), page), 1, 2);
    fields->addWidget(dbEdit(page, dsInstal, "dbeIme", "FULLNAME"), 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Nadomestni TAVN uporabnik: "), page), 2, 0);
    fields->addWidget(dbeTavn, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Geslo:"), page), 2, 2);
    fields->addWidget(DBEGesloTavn, 2, 3);
    fields->addWidget(new QLabel(QStringLiteral("Nadomestni FAKTUR uporabnik: "), page), 3, 0);
    fields->addWidget(dbeFaktur, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Geslo:"), page), 3, 2);
    fields->addWidget(DBEGesloFaktur, 3, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    buttons->addWidget(brBrisanje);
    buttons->addWidget(konecButton(page, QStringLiteral("&Konec")));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(dbgInstal, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(brBrisanje, &QPushButton::clicked, this, &TfmMoreUsers::brBrisanjeClick);
    return page;
}

// Lays out the repair from import logs: installations above, the log text and the trigger text
// side by side below, and the actions in the bottom row.
QWidget *TfmMoreUsers::buildLog()
{
    auto *page = new QWidget(this);
    // quInst is shared with dbgPrevedi and dbgInst on two other pages. Each grid has its own data
    // source, but opening, closing or moving the set shows in all three.
    dbgLog = grid(page, new TDataSource(quInst, page), "dbgLog");
    meLogFile = memo(page, "meLogFile");
    meTrigg = memo(page, "meTrigg");
    laUpor = named(new QLabel(page), "laUpor");
    // The field holds a folder, not a file; the doubled backslashes are C++ escapes, so the user
    // sees single ones.
    edLogFile = edit(page, "edLogFile", QStringLiteral("c:\\importlog\\"));
    Button1 = named(new QPushButton(QStringLiteral("Preberi"), page), "Button1");
    btIzvedi = named(new QPushButton(QStringLiteral("&Popravi napake iz LOGa"), page), "btIzvedi");
    btIzvedi->setToolTip(QStringLiteral("LOG datoteki morata imeti IME INSTANCE (npr. IZAS1.LOG, FZAS1.LOG)"));
    btPrevediSpecialneBloke = named(new QPushButton(QStringLiteral("Prevedi posebnosti"), page),
                                    "btPrevediSpecialneBloke");
    btPrevediSpecialneBloke->setToolTip(QStringLiteral("prevedi AUDIT procedure(na poddirektoriju MU_proc)"));
    btTavrEXS = named(new QPushButton(QStringLiteral("&Prepiši TAVR_EXS(instalacije)"), page), "btTavrEXS");
    btTavrEXS->setToolTip(
        QStringLiteral("Instalacijska tabela, ki se mora nahajati na TAVN uporabniku v EXPORT datoteki"));

    auto *memos = new QSplitter(Qt::Horizontal, page);
    memos->addWidget(meLogFile);
    memos->addWidget(meTrigg);
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(dbgLog);
    split->addWidget(memos);
    split->setSizes({200, 360});
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(laUpor);
    buttons->addWidget(new QLabel(QStringLiteral("Log dir: "), page));
    buttons->addWidget(edLogFile);
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, btIzvedi, btPrevediSpecialneBloke, btTavrEXS})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(konecButton(page, QStringLiteral("Konec")));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    connect(dbgLog, &QTableView::clicked, this, &TfmMoreUsers::dbgLogCellClick);
    connect(Button1, &QPushButton::clicked, this, &TfmMoreUsers::Button1Click);
    connect(btIzvedi, &QPushButton::clicked, this, &TfmMoreUsers::btIzvediClick);
    connect(btPrevediSpecialneBloke, &QPushButton::clicked, this, &TfmMoreUsers::btPrevediSpecialneBlokeClick);
    connect(btTavrEXS, &QPushButton::clicked, this, &TfmMoreUsers::btTavrEXSClick);
    return page;
}

// Lays out the invalid objects: installations on the left, the objects of the chosen owner on the
// right and the source text below. The two tool buttons choose which of the installation's schemas
// is meant.
QWidget *TfmMoreUsers::buildInvalid()
{
    auto *page = new QWidget(this);
    dbgPrevedi = grid(page, new TDataSource(quInst, page), "dbgPrevedi");
    // The hidden FULL_NAME is column 3 here but 4 in DBGrid2, which has POZ before it. Code that
    // reads the hidden cell must use the index of its own table.
    DBGUserNapake = table(page, "DBGUserNapake",
                          {QStringLiteral("OBJECT_NAME"), QStringLiteral("OBJECT_TYPE"),
                           QStringLiteral("LAST_MODIFICATION"), QStringLiteral("FULL_NAME")},
                          3);
    meProcedura = memo(page, "meProcedura");
    meProcedura->setReadOnly(true);
    laLastnik = named(new QLabel(page), "laLastnik");
    spInvalidTavn = named(new QToolButton(page), "spInvalidTavn");
    spInvalidFaktur = named(new QToolButton(page), "spInvalidFaktur");
    spInvalidTavn->setText(QStringLiteral("TAVN"));
    spInvalidFaktur->setText(QStringLiteral("FAKTUR"));
    // Auto-exclusive buttons exclude each other only among siblings. Both end up as children of
    // the objects panel below, so exactly one schema stays chosen; moving one to another parent
    // would break the pair.
    for (QToolButton *b : {spInvalidTavn, spInvalidFaktur}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
    }
    // Starts with TAVN. Setting the state from code does not emit clicked, so no handler runs
    // while the page is being built.
    spInvalidTavn->setChecked(true);
    cbSamoInvalidni = named(new QCheckBox(QStringLiteral("samoInvalidni"), page), "cbSamoInvalidni");
    cbSamoInvalidni->setToolTip(QStringLiteral("prikaži vse uporabnike z invalidnimi objekti"));
    btInvalidRefresh = named(new QPushButton(QStringLiteral("&Osveži"), page), "btInvalidRefresh");
    btPrevediInvalide = named(new QPushButton(QStringLiteral("Prevedi vse invalidne objekte"), page),
                              "btPrevediInvalide");

    auto *owner = new QHBoxLayout;
    owner->addWidget(new QLabel(QStringLiteral("Lastnik:  "), page));
    owner->addWidget(laLastnik);
    owner->addStretch();
    owner->addWidget(spInvalidTavn);
    owner->addWidget(spInvalidFaktur);
    // A splitter takes widgets, not layouts, so the owner line and the table are wrapped in a
    // panel. Its margins are zero to keep the table level with the grid beside it.
    auto *objects = new QWidget(page);
    auto *objectsLayout = new QVBoxLayout(objects);
    objectsLayout->setContentsMargins(0, 0, 0, 0);
    objectsLayout->addLayout(owner);
    objectsLayout->addWidget(DBGUserNapake);
    auto *top = new QSplitter(Qt::Horizontal, page);
    top->addWidget(dbgPrevedi);
    top->addWidget(objects);
    top->setSizes({450, 500});
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(top);
    split->addWidget(meProcedura);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbSamoInvalidni);
    buttons->addWidget(btInvalidRefresh);
    buttons->addWidget(btPrevediInvalide);
    buttons->addStretch();
    buttons->addWidget(konecButton(page, QStringLiteral("Konec")));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // Uses the same handler as dbgInst on the users page, so dbgInstCellClick has to work for a
    // click from either grid.
    connect(dbgPrevedi, &QTableView::clicked, this, &TfmMoreUsers::dbgInstCellClick);
    connect(DBGUserNapake, &QTableWidget::cellClicked, this, &TfmMoreUsers::DBGUserNapakeCellClick);
    // Covers moves by keyboard, while cellClicked covers a click on the cell that is already
    // current. A click on a new cell fires both, so the handler must bear running twice. When the
    // table is emptied the signal can carry row -1, which the handler has to accept.
    connect(DBGUserNapake, &QTableWidget::currentCellChanged, this, &TfmMoreUsers::DBGUserNapakeCellClick);
    connect(spInvalidTavn, &QToolButton::clicked, this, &TfmMoreUsers::spInvalidTavnClick);
    connect(spInvalidFaktur, &QToolButton::clicked, this, &TfmMoreUsers::spInvalidFakturClick);
    connect(btInvalidRefresh, &QPushButton::clicked, this, &TfmMoreUsers::btInvalidRefreshClick);
    connect(btPrevediInvalide, &QPushButton::clicked, this, &TfmMoreUsers::btPrevediInvalideClick);
    return page;
}

// Lays out the users of an installation: the filtered installations on the left and the users of
// one of them on the right, where they can be added, changed and deleted.
QWidget *TfmMoreUsers::buildUporabniki()
{
    auto *page = new QWidget(this);
    dbgInst = grid(page, new TDataSource(quInst, page), "dbgInst");
    auto *dsUpor = new TDataSource(quInstUpor, page);
    // Turns automatic editing off for this source alone; the sources on the other pages keep their
    // default.
    dsUpor->setAutoEdit(false);
    dbgUpor = grid(page, dsUpor, "dbgUpor", true);
    DBNavigator2 = named(new TDBNavigator(page), "DBNavigator2");
    DBNavigator2->setDataSource(dsUpor);
    DBNavigator2->setVisibleButtons({nbInsert, nbDelete, nbPost});
    // The navigator and the grid are two ways to delete a user, so both get the same question. Its
    // answer decides whether the delete goes ahead, and a new way to delete would need it too.
    DBNavigator2->setDeleteQuestion([this] { return quInstUporBeforeDelete(); });
    dbgUpor->setDeleteQuestion([this] { return quInstUporBeforeDelete(); });
    connect(DBNavigator2, &TDBNavigator::errorOccurred, this,
            [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    edInst = edit(page, "edInst");
    btRfsUpor = named(new QPushButton(QStringLiteral("&Osveži"), page), "btRfsUpor");
    btPrepisi = named(new QPushButton(QStringLiteral("&Prepiši iz ISEC_USERS"), page), "btPrepisi");
    BtPravice = named(new QPushButton(QStringLiteral("Nastavi pravice"), page), "BtPravice");
    BtPravice->setToolTip(QStringLiteral("naredi grupe s pravicami in uporabnikom dodeli pravice do grup"));
    btBrisi = named(new QPushButton(QStringLiteral("Brisi"), page), "btBrisi");

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Instalacija: "), page));
    filter->addWidget(edInst);
    filter->addWidget(btRfsUpor);
    filter->addStretch();
    // The filter row and the grid are wrapped in one panel so that they move together when the
    // splitter is dragged.
    auto *left = new QWidget(page);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(filter);
    leftLayout->addWidget(dbgInst);
    auto *right = new QWidget(page);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(DBNavigator2);
    rightLayout->addWidget(dbgUpor);
    auto *split = new QSplitter(Qt::Horizontal, page);
    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({600, 350});
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPrepisi);
    buttons->addWidget(BtPravice);
    buttons->addWidget(btBrisi);
    buttons->addStretch();
    buttons->addWidget(konecButton(page, QStringLiteral("&Konec")));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    connect(dbgInst, &QTableView::clicked, this, &TfmMoreUsers::dbgInstCellClick);
    connect(btRfsUpor, &QPushButton::clicked, this, &TfmMoreUsers::btRfsUporClick);
    connect(btPrepisi, &QPushButton::clicked, this, &TfmMoreUsers::btPrepisiClick);
    connect(BtPravice, &QPushButton::clicked, this, &TfmMoreUsers::BtPraviceClick);
    return page;
}

// Lays out the deletion of script records: a list on the left and, in a column on the right, the
// three conditions with the buttons that show and delete the scripts.
QWidget *TfmMoreUsers::buildBrisi()
{
    auto *page = new QWidget(this);
    sbBrisaneSkripte = named(new QListWidget(page), "sbBrisaneSkripte");
    sbBrisaneSkripte->setToolTip(QStringLiteral("Dvojni klik prepiše skripto v polje \"Skripta enaka\""));
    edBrisiSkripteManjse = edit(page, "edBrisiSkripteManjse");
    edBrisiSkripteLike = edit(page, "edBrisiSkripteLike");
    edBrisiSkripteOd = edit(page, "edBrisiSkripteOd");
    btPrikazSkriptZaBrisanje = named(new QPushButton(QStringLiteral("&Prikaži skripte"), page),
                                     "btPrikazSkriptZaBrisanje");
    // In a dialog, Return presses the default button, so typing a condition and pressing Return
    // shows the scripts and does not delete them.
    btPrikazSkriptZaBrisanje->setDefault(true);
    btBrisanjeSkript = named(new QPushButton(QStringLiteral("Brisanje skript"), page), "btBrisanjeSkript");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Skripte manjše od:"), edBrisiSkripteManjse);
    form->addRow(QStringLiteral("Skripta enaka:"), edBrisiSkripteLike);
    form->addRow(QStringLiteral("Izvedeno OD:"), edBrisiSkripteOd);
    auto *buttons = new QVBoxLayout;
    buttons->addLayout(form);
    buttons->addWidget(btPrikazSkriptZaBrisanje);
    buttons->addWidget(btBrisanjeSkript);
    buttons->addStretch();
    buttons->addWidget(konecButton(page, QStringLiteral("Konec")));
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(sbBrisaneSkripte, 1);
    layout->addLayout(buttons);
    connect(btPrikazSkriptZaBrisanje, &QPushButton::clicked, this, &TfmMoreUsers::btPrikazSkriptZaBrisanjeClick);
    connect(btBrisanjeSkript, &QPushButton::clicked, this, &TfmMoreUsers::btBrisanjeSkriptClick);
    // Qt emits editingFinished on Return as well as on leaving the field, so the handler can run
    // while the focus stays where it is.
    connect(edBrisiSkripteManjse, &QLineEdit::editingFinished, this, &TfmMoreUsers::edBrisiSkripteManjseExit);
    connect(sbBrisaneSkripte, &QListWidget::itemDoubleClicked, this, &TfmMoreUsers::sbBrisaneSkripteDblClick);
    return page;
}
