#include "Main.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/BatchInstallations.h"
#include "shell/IFileInfo.h"
#include "shell/SessionBusy.h"
#include "shell/TavnServices.h"
#include "shell/WindowRegistry.h"
#include "shell/about.h"
#include "shell/ToolWindow.h"
#include "shell/batch.h"
#include "shell/comments.h"
#include "shell/connect.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>
#include <vector>

TfmMain *fmMain = nullptr;

namespace {

const QString kNoFileInfoDefaultPassword = QStringLiteral("GORMANTEX71"); // the fifth built-in default

// One menu item: object name, English and Slovenian captions, the window it opens.
struct Item {
    const char *name;
    const char *eng;
    const char *slo; // nullptr: the same in both languages
    const char *window;
};

QString tr8(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The first characters of a release text up to its first "." ("19.0.0" gives 19, "12.2" 12).
QString majorRelease(const QString &release)
{
    const qsizetype dot = release.indexOf(u'.');
    const QString major = dot < 0 ? release : release.left(dot);
    return major.isEmpty() ? QStringLiteral("8") : major;
}

QString charAt(const QString &s, int oneBased)
{
    return oneBased <= s.size() ? QString(s[oneBased - 1]) : QString();
}

QPixmap mainPicture(QSize size)
{
    QPixmap pix(size);
    QPainter p(&pix);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    g.setColorAt(1, QColor(0x4a, 0x8a, 0xc6));
    p.fillRect(pix.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pix.rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, QStringLiteral("TAVRELO"));
    f.setPointSize(11);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pix.rect().adjusted(0, 50, 0, 0), Qt::AlignCenter, QStringLiteral("Tavr_sql  -  Oracle workbench"));
    return pix;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    fmMain = this;
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Tavr_sql"));
    resize(900, 360);

    osOracle = new TOracleSession(this);
    osOracle->setObjectName(QStringLiteral("osOracle"));
    osOracle->setThreadSafe(true);
    // The windows share this session with their workers: the user-interface thread never
    // blocks on it while a worker's statement runs.
    TOracleSession::setBusyWait([](TOracleSession &session, const std::function<bool()> &take) {
        waitForBusySession(session, take, fmMain && fmMain->currLanguage == u"SLO");
    });
    quDyn = new TOracleQuery(osOracle, this);
    quDynSistem = new TOracleQuery(osOracle, this);
    quTemporary = new TOracleQuery(osOracle, this);

    meVhod = new QPlainTextEdit(this);
    meVhodParam = new QPlainTextEdit(this);
    meMU = new QPlainTextEdit(this);
    for (QPlainTextEdit *buffer : {meVhod, meVhodParam, meMU})
        buffer->hide();
    tiCloseForm = new QTimer(this);
    tiCloseForm->setInterval(1000);
    connect(tiCloseForm, &QTimer::timeout, this, [this] {
        tiCloseForm->stop();
        close();
    });

    paMain = new QLabel(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    paMain->setMinimumSize(200, 120);
    paMain->setScaledContents(true);
    paMain->setPixmap(mainPicture(QSize(900, 260)));
    setCentralWidget(paMain);

    buildMenus();
    buildToolBar();
    pmOkna = new QMenu(this);
    pmOkna->setObjectName(QStringLiteral("pmOkna"));
    popMain = new QMenu(this);
    popMain->setObjectName(QStringLiteral("popMain"));
    popMain->addAction(QStringLiteral("ORACLE:"))->setEnabled(false);
    popMain->addSeparator();
    miVersion = popMain->addAction(QString());
    miServer = popMain->addAction(QString());
    miUser = popMain->addAction(QString());
    miVersion->setObjectName(QStringLiteral("miVersion"));
    miServer->setObjectName(QStringLiteral("miServer"));
    miUser->setObjectName(QStringLiteral("miUser"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popMain->popup(mapToGlobal(pos)); });

    // 1-2
    visinaCela = height();
    visinaSlika = visinaCela - menuBar()->sizeHint().height() - toolBar_->sizeHint().height();
    // 3: settings
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    try {
        loadMonitorIni(*this, screen, width());
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    // 4, 6: the command line
    readCommandLine(*this, programArguments());
    // 5
    datasetStevec = 0;
    if (currCommentsFile.isEmpty())
        currCommentsFile = win::programFolder() + u'/';
    // 7-10
    setLanguageTexts();
    mainString = windowTitle();
    if (currMinimizedMain == QStringLiteral("D"))
        setCompactWindow(true);
    enableConnectedMenus(false);
}

TfmMain::~TfmMain()
{
    if (fmMain == this)
        fmMain = nullptr;
}

QAction *TfmMain::addItem(QMenu *menu, const QString &name, const QString &caption, const QString &windowClass,
                          bool modal)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    actions_.insert(name, a);
    if (!windowClass.isEmpty()) {
        windowOfAction_.insert(name, windowClass);
        connect(a, &QAction::triggered, this, [this, windowClass, modal] { openWindow(windowClass, modal); });
    }
    return a;
}

void TfmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto menu = [this, bar](const QString &name) {
        QMenu *m = bar->addMenu(QString());
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        actions_.insert(name, m->menuAction());
        return m;
    };

    QMenu *mConnect = menu(QStringLiteral("mmConnectSetup"));
    connect(addItem(mConnect, QStringLiteral("mmConnect"), QString(), {}), &QAction::triggered, this, [this] {
        connPassword.clear();
        tbConnectClick();
    });
    connect(addItem(mConnect, QStringLiteral("mmDisconnect"), QString(), {}), &QAction::triggered, this, [this] {
        osOracle->logOff();
        enableConnectedMenus(false);
    });
    addItem(mConnect, QStringLiteral("mmSetup"), QString(), QStringLiteral("TFmSetup"), true);
    connect(addItem(mConnect, QStringLiteral("mmUserComments"), QString(), {}), &QAction::triggered, this, [this] {
        auto *w = new TfmComments(this);
        w->exec();
    });

    QMenu *mWork = menu(QStringLiteral("mmWorkSheet"));
    connect(addItem(mWork, QStringLiteral("mmNormal"), QString(), {}), &QAction::triggered, this, [this] {
        if (!windowregistry::isRegistered(QStringLiteral("TfmWorkSheet")))
            return;
        ++workSheetStevec;
        QWidget *w = windowregistry::create(QStringLiteral("TfmWorkSheet"), this);
        if (!w)
            return;
        w->setObjectName(QStringLiteral("WorkSheet_%1").arg(workSheetStevec));
        w->setProperty("WorkStevec", workSheetStevec);
        w->show();
    });
    windowOfAction_.insert(QStringLiteral("mmNormal"), QStringLiteral("TfmWorkSheet"));
    addItem(mWork, QStringLiteral("mmMasterDetail"), QString(), QStringLiteral("TfmMasterDetail"));
    addItem(mWork, QStringLiteral("mmScript"), QString(), QStringLiteral("TfmSQLPart"));

    QMenu *mVersion = menu(QStringLiteral("mmVersion"));
    addItem(mVersion, QStringLiteral("mmProject"), QString(), QStringLiteral("TfmProject"))->setVisible(false);
    addItem(mVersion, QStringLiteral("mmVersionCheck"), QString(), QStringLiteral("TfmCheckVersion"));
    addItem(mVersion, QStringLiteral("mmInstalations"), QString(), QStringLiteral("TfmInstUsers"))->setVisible(false);

    auto barItem = [this, bar](const QString &name, const QString &windowClass) {
        QAction *a = bar->addAction(QString());
        a->setObjectName(name);
        actions_.insert(name, a);
        if (!windowClass.isEmpty()) {
            windowOfAction_.insert(name, windowClass);
            connect(a, &QAction::triggered, this, [this, windowClass] { openWindow(windowClass); });
        }
        return a;
    };
    barItem(QStringLiteral("mmEditPL"), QStringLiteral("TfmEditPL"));
    barItem(QStringLiteral("mmExecScript"), QStringLiteral("TfmScript"));

    QMenu *mStru = menu(QStringLiteral("mmStructures"));
    addItem(mStru, QStringLiteral("mmTables"), QString(), QStringLiteral("TfmTableStru"));
    addItem(mStru, QStringLiteral("mmPLSQLBlocks"), QString(), QStringLiteral("TfmplSQLStru"));
    QAction *grant = addItem(mStru, QStringLiteral("mmGrantRevoke"), QString(), {});
    windowOfAction_.insert(QStringLiteral("mmGrantRevoke"), QStringLiteral("TfmGrantAll"));
    connect(grant, &QAction::triggered, this, [this] {
        if (offerOpenWindows(QStringLiteral("fmGrantAll"), 300, [this] { openWindow(QStringLiteral("TfmGrantAll")); }))
            openWindow(QStringLiteral("TfmGrantAll"));
    });

    barItem(QStringLiteral("mmErrors"), QStringLiteral("TfmErrors"));

    QMenu *mUtil = menu(QStringLiteral("mmUtilities"));
    QAction *largeRB = addItem(mUtil, QStringLiteral("mmActivateLargeRB"), QString(), {});
    largeRB->setCheckable(true);
    connect(largeRB, &QAction::triggered, this, [this, largeRB](bool checked) {
        // The switch itself decides the check mark.
        largeRB->setChecked(!checked);
        mmActivateLargeRBClick();
    });
    addItem(mUtil, QStringLiteral("mmTavreloLOGactivities"), QString(), QStringLiteral("TfmShowLog"));
    addItem(mUtil, QStringLiteral("mmShowTAVRELOlog"), QString(), QStringLiteral("TfmTavrLog"));
    addItem(mUtil, QStringLiteral("mmShowOraclesFile"), QString(), QStringLiteral("TfmBeriFile"));
    addItem(mUtil, QStringLiteral("mmPipes"), QString(), QStringLiteral("TfmPipes"));
    addItem(mUtil, QStringLiteral("mmSistemskiParametri"), QString(), QStringLiteral("TfmSistemskiParametri"), true)
        ->setVisible(false);
    connect(addItem(mUtil, QStringLiteral("mmRestrictedOn"), QString(), {}), &QAction::triggered, this, [this] {
        if (sporocilo(QStringLiteral("Si prepričan, da želiš preprečiti prijave na bazo?")))
            setRestrictedSession(QStringLiteral("ENABLE"));
    });
    connect(addItem(mUtil, QStringLiteral("mmRestrictedOff"), QString(), {}), &QAction::triggered, this, [this] {
        if (sporocilo(QStringLiteral("Si prepričan, da želiš omogočiti vsem uporabnikom prijavo na bazo?")))
            setRestrictedSession(QStringLiteral("DISABLE"));
    });
    connect(addItem(mUtil, QStringLiteral("mmShowUnrestricted"), QString(), {}), &QAction::triggered, this, [this] {
        try {
            listUnrestrictedSessions(QString());
        } catch (const std::exception &e) {
            showError(e);
        }
    });
    addItem(mUtil, QStringLiteral("mmLongLogins"), QString(), QStringLiteral("TfmLongLogins"));
    addItem(mUtil, QStringLiteral("mmRefreshTables"), QString(), QStringLiteral("TfmRefresh"));
    addItem(mUtil, QStringLiteral("mmCompare"), QString(), QStringLiteral("TfmCmpStru"));
    addItem(mUtil, QStringLiteral("mmCheckTables"), QString(), QStringLiteral("TfmValiStru"));
    addItem(mUtil, QStringLiteral("mmRepairTable"), QString(), QStringLiteral("TfmRepairTable"));
    addItem(mUtil, QStringLiteral("mmDisabledConstraints"), QString(), QStringLiteral("TfmDisRef"));
    addItem(mUtil, QStringLiteral("mmDisabledTriggers"), QString(), QStringLiteral("TfmDisTrigg"));
    QAction *sqlUtil = addItem(mUtil, QStringLiteral("mmSQLUtil"), QString(), QStringLiteral("TfmSQLUtl"));
    sqlUtil->setVisible(false);
    addItem(mUtil, QStringLiteral("mmTablesReccount"), QString(), QStringLiteral("TfmtableUtil"));
    addItem(mUtil, QStringLiteral("mmOracleView"), QString(), QStringLiteral("TfmSysCheck"));
    addItem(mUtil, QStringLiteral("mmGenReplProc"), QString(), QStringLiteral("TfmGenReplProc"));
    QAction *sep = mUtil->addSeparator();
    sep->setObjectName(QStringLiteral("mmMoreUsersSep"));
    sep->setVisible(false);
    actions_.insert(sep->objectName(), sep);
    addItem(mUtil, QStringLiteral("mmMoreUsers"), QString(), QStringLiteral("TfmMoreUsers"))->setVisible(false);

    QMenu *mJobs = menu(QStringLiteral("mmSystemJobs"));
    connect(addItem(mJobs, QStringLiteral("mmLock"), QString(), {}), &QAction::triggered, this, [this] {
        if (ORACLEVersion.toInt() > 18)
            openOnce(FfmLockOra19, QStringLiteral("TfmLockOra19"));
        else
            openOnce(fmLock, QStringLiteral("TfmLock"));
    });
    connect(addItem(mJobs, QStringLiteral("mmAuditing"), QString(), {}), &QAction::triggered, this, [this] {
        if (ORACLEVersion.toInt() > 18)
            openOnce(FfmAuditOra19, QStringLiteral("TfmAuditOra19"));
        else
            openOnce(fmAudit, QStringLiteral("TfmAudit"));
    });
    addItem(mJobs, QStringLiteral("mmKocka"), QString(), QStringLiteral("TfmKocka"))->setVisible(false);
    QAction *monitor = addItem(mJobs, QStringLiteral("mmMonitor"), QString(), {});
    windowOfAction_.insert(QStringLiteral("mmMonitor"), QStringLiteral("TfmTavrMonitor"));
    connect(monitor, &QAction::triggered, this, [this] { mmMonitorClick(); });
    QAction *length = addItem(mJobs, QStringLiteral("mmTableLength"), QString(), {});
    windowOfAction_.insert(QStringLiteral("mmTableLength"), QStringLiteral("TFmDolTabel"));
    connect(length, &QAction::triggered, this, [this] { mmTableLengthClick(); });
    addItem(mJobs, QStringLiteral("mmAnalyze"), QString(), QStringLiteral("TfmAly"))->setVisible(false);

    connect(barItem(QStringLiteral("mmAbout"), {}), &QAction::triggered, this, [this] { (new TfmAbout(this))->show(); });
    connect(barItem(QStringLiteral("mmExit"), {}), &QAction::triggered, this, &QWidget::close);

    connectedMenus_ = {mWork, mVersion, mStru, mUtil};
}

void TfmMain::buildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("tbMain"));
    toolBar_->setObjectName(QStringLiteral("tbMain"));
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QToolButton(toolBar_);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        toolBar_->addWidget(b);
        buttons_.insert(name, b);
        return b;
    };
    // A button that lists the open windows of its kind and otherwise creates a new one.
    auto listing = [this, &button](const QString &name, const QString &text, const QString &prefix,
                                   const QString &windowClass, std::function<void()> create = {}) {
        QToolButton *b = button(name, text);
        if (!create)
            create = [this, windowClass] { openWindow(windowClass); };
        windowOfAction_.insert(name, windowClass);
        connect(b, &QToolButton::clicked, this, [this, b, prefix, create] {
            if (offerOpenWindows(prefix, b->x(), create))
                create();
        });
        connectedButtons_.append(b);
        return b;
    };

    QToolButton *conn = button(QStringLiteral("tbConnect"), QStringLiteral("Conn"));
    conn->setCheckable(true);
    connect(conn, &QToolButton::clicked, this, [this] {
        if (tbConnectClick())
            najdiglavnegaUserja(*this);
    });
    toolBar_->addSeparator();
    listing(QStringLiteral("tbWorkSheet"), QStringLiteral("SQL"), QStringLiteral("WorkSheet"),
            QStringLiteral("TfmWorkSheet"), [this] { actions_.value(QStringLiteral("mmNormal"))->trigger(); });
    QToolButton *md = listing(QStringLiteral("tbMasterDetail"), QStringLiteral("M/D"), QStringLiteral("fmMasterDetail"),
                              QStringLiteral("TfmMasterDetail"));
    connectedButtons_.removeOne(md); // always enabled
    listing(QStringLiteral("tbWSPart"), QStringLiteral("Script SQL"), QStringLiteral("fmSQLPart"),
            QStringLiteral("TfmSQLPart"));
    listing(QStringLiteral("tbEditPL"), QStringLiteral("Edit"), QStringLiteral("fmEdit"), QStringLiteral("TfmEditPL"));
    QToolButton *project = button(QStringLiteral("tbOpenProject"), QStringLiteral("Project"));
    windowOfAction_.insert(QStringLiteral("tbOpenProject"), QStringLiteral("TfmCheckVersion"));
    connect(project, &QToolButton::clicked, this, [this] { openWindow(QStringLiteral("TfmCheckVersion")); });
    connectedButtons_.append(project);
    listing(QStringLiteral("tbExecScript"), QStringLiteral("Exec"), QStringLiteral("fmScript"),
            QStringLiteral("TfmScript"));
    listing(QStringLiteral("tbErrors"), QStringLiteral("Errors"), QStringLiteral("fmErrors"),
            QStringLiteral("TfmErrors"));
    listing(QStringLiteral("tbStructures"), QStringLiteral("Tables"), QStringLiteral("fmTableStru"),
            QStringLiteral("TfmTableStru"));
    listing(QStringLiteral("tbPLBlocks"), QStringLiteral("PL/SQL"), QStringLiteral("fmplSQLStru"),
            QStringLiteral("TfmplSQLStru"));
    toolBar_->addSeparator();
    connect(button(QStringLiteral("tbMin"), QStringLiteral("Min/Max")), &QToolButton::clicked, this,
            [this] { setCompactWindow(false); });
    connect(button(QStringLiteral("tbOkna"), QStringLiteral("Windows")), &QToolButton::clicked, this,
            [this] { tbOknaClick(); });
    QToolButton *setup = button(QStringLiteral("ToolButton4"), QStringLiteral("Setup"));
    windowOfAction_.insert(QStringLiteral("ToolButton4"), QStringLiteral("TFmSetup"));
    connect(setup, &QToolButton::clicked, this, [this] {
        if (QWidget *w = windowregistry::create(QStringLiteral("TFmSetup"), this)) {
            w->setProperty("autoSave", true);
            if (auto *d = qobject_cast<QDialog *>(w))
                d->exec();
            else
                w->show();
        }
    });
    toolBar_->addSeparator();
    connect(button(QStringLiteral("tbExit"), QStringLiteral("Exit")), &QToolButton::clicked, this, &QWidget::close);
}

QAction *TfmMain::menuAction(const QString &objectName) const
{
    return actions_.value(objectName);
}

QToolButton *TfmMain::toolButton(const QString &objectName) const
{
    return buttons_.value(objectName);
}

// ---------------------------------------------------------------------------------------
// Language

void TfmMain::setLanguageTexts()
{
    const bool slo = currLanguage == QStringLiteral("SLO");
    auto pick = [slo](const char *eng, const char *sl) { return slo ? QString::fromUtf8(sl) : QString::fromUtf8(eng); };
    nizError = pick("ERROR", "NAPAKA");
    nizStart = pick("Start", "Začni");
    nizStop = QStringLiteral("STOP");
    nizCommit = pick("COMMIT", "POTRDI");
    nizRollback = pick("ROLLBACK", "NAZAJ");
    nizExit = pick("E&xit", "&Izhod");
    nizSave = pick("&Save", "&Shrani");
    nizRefresh = pick("&Refresh", "&Osveži");
    nizDone = pick("", "Narejeno.");
    nizMain = pick("PL/SQL Editor", "PL/SQL urejevalnik");
    nizErrorRB = pick("ERROR ON PUTING", "NAPAKA PRI POSTAVLJANJU");
    napakaRestricted = pick("ERROR ON RESTRICTED SESSION", "NAPAKA PRI DOVOLJENJU ZA PRIJAVO!");
    nizRestricted = pick("There are non restricted sessions!  Terminate script execution?",
                         "Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?");
    nizEnd = pick("DO YOU REALY WANT TO END PROGRAM?", "ALI RES HOČETE ZAKLJUČITI PROGRAM?");
    nizWrongVer = pick("WRONG VERSION", "NAPAČNA VERZIJA");
    nizWrongVerLast = pick("LAST VERSION:", "ZADNJA VERZIJA:");
    nizWrongVerAll = pick("ALLOVED VERSIONS:", "DOVOLJENE VERZIJE:");
    nizMissingRights = pick("CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !",
                            "Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !");

    static const Item items[] = {
        {"mmConnectSetup", "&Connect/Setup", "&Prijava/Odjava", nullptr},
        {"mmConnect", "&Connect", "Prijava", nullptr},
        {"mmDisconnect", "&Disconnect", "Odjava", nullptr},
        {"mmSetup", "Setup", "Nastavitve", nullptr},
        {"mmUserComments", "User Comments", "Komentarji", nullptr},
        {"mmWorkSheet", "&WorkSheet", "P&oizvedbe", nullptr},
        {"mmNormal", "&Normal", "Klasične", nullptr},
        {"mmMasterDetail", "Master-Detail", "Oče/otrok", nullptr},
        {"mmScript", "&Script", "Skripta", nullptr},
        {"mmVersion", "&Version", "&Verzije", nullptr},
        {"mmProject", "Project", "Projekt", nullptr},
        {"mmVersionCheck", "Version Check", "Verzije", nullptr},
        {"mmInstalations", "Instalations", "Instalacije", nullptr},
        {"mmEditPL", "Edit P&L ", "&Urejevalnik", nullptr},
        {"mmExecScript", "execute &Script", "&Skripte", nullptr},
        {"mmStructures", "Stru&ctures", "S&trukture", nullptr},
        {"mmTables", "&Tables", "Tabele", nullptr},
        {"mmPLSQLBlocks", "PL/SQL blocks", "PL/SQL bloki", nullptr},
        {"mmGrantRevoke", "Grant/Revoke rigjts", "Pravice", nullptr},
        {"mmErrors", "&Errors", "&Napake", nullptr},
        {"mmUtilities", "&Utilities", "Ra&zno", nullptr},
        {"mmActivateLargeRB", "Large RB Online", "Velik RB Online", nullptr},
        {"mmTavreloLOGactivities", "Tavrelo LOG activities", "Prijava/Odjava", nullptr},
        {"mmShowTAVRELOlog", "Show TAVRELO log", "Prikaži TAVRELO log", nullptr},
        {"mmShowOraclesFile", "Show Oracle's file", "Prikaži Oracle datoteko", nullptr},
        {"mmPipes", "Pipes", "Pipe", nullptr},
        {"mmSistemskiParametri", "System Params", "Sistemski parametri", nullptr},
        {"mmRestrictedOn", "Restricted Session ON", "Omejitev prijav na Oracle", nullptr},
        {"mmRestrictedOff", "Restricted Session OFF", "Sprostitev prijav na Oracle", nullptr},
        {"mmShowUnrestricted", "Show Unrestricted sessions", "Prikaz nedovoljenih prijav", nullptr},
        {"mmLongLogins", "Show logins under...", "Predolge prijave", nullptr},
        {"mmRefreshTables", "Refresh &Tables", "Osveževanje tabel", nullptr},
        {"mmCompare", "C&ompare", "Primerjava struktur", nullptr},
        {"mmCheckTables", "C&heck tables", "Preveri tabele", nullptr},
        {"mmRepairTable", "&Repair table", "Popravi Tabelo", nullptr},
        {"mmDisabledConstraints", "Search for disabled constraints", "Iskanje ukinjenih konstraintov", nullptr},
        {"mmDisabledTriggers", "Search for disabled triggers", "Iskanje ukinjenih triggerjev", nullptr},
        {"mmSQLUtil", "&SQLUtil", "Razni programi", nullptr},
        {"mmTablesReccount", "Tables-reccount", "Tabele-pomožni progami", nullptr},
        {"mmOracleView", "Oracle-view ", "Oracle-pregled", nullptr},
        {"mmGenReplProc", "Generate Replace procedure", "generiraj Replace proceduro", nullptr},
        {"mmMoreUsers", "Instalations for more users", "Več uporabnikov-hosting", nullptr},
        {"mmSystemJobs", "System Jobs", "Sistemska opravila", nullptr},
        {"mmLock", "Lock", "Zaklepanje", nullptr},
        {"mmAuditing", "Auditing", "Auditing", nullptr},
        {"mmKocka", "Cube", "Kocka", nullptr},
        {"mmMonitor", "Monitor", nullptr, nullptr},
        {"mmTableLength", "Table's length", "Dolžine tabel", nullptr},
        {"mmAnalyze", "Analyze table", nullptr, nullptr},
        {"mmAbout", "About", "Pomoč", nullptr},
        {"mmExit", "E&xit", "&Konec", nullptr},
    };
    for (const Item &item : items) {
        if (QAction *a = actions_.value(QString::fromLatin1(item.name)))
            a->setText(slo && item.slo ? tr8(item.slo) : tr8(item.eng));
    }
    if (slo)
        actions_.value(QStringLiteral("mmRefreshTables"))->setVisible(false);

    static const Item hints[] = {
        {"tbConnect", "Connect to Database", "Prijava", nullptr},
        {"tbWorkSheet", "Work Sheet", "Poizvedbe", nullptr},
        {"tbMasterDetail", "Master/Detail Form", "Poizvedbe-Oče/otrok", nullptr},
        {"tbWSPart", "WorkSheet-SCRIPT", "Poizvedbe-skripta", nullptr},
        {"tbEditPL", "Edit PL/SQL Script", "Urejevalnik PL/SQL skript", nullptr},
        {"tbOpenProject", "Version", "Verzije", nullptr},
        {"tbExecScript", "Execute Script", "Izvajanje Skript", nullptr},
        {"tbErrors", "Errors", "Pregled napak", nullptr},
        {"tbStructures", "Table Structures", "Strukture tabel,podatki,odvisnosti,indeksi", nullptr},
        {"tbPLBlocks", "PL/SQL structures", "Strukture PL/SQL blokov", nullptr},
        {"tbMin", "Minimize/Maximize Main Form", "Zmanjševanje glavne forme", nullptr},
        {"tbOkna", "Select Window", "Prikaz odprtih oken", nullptr},
        {"tbExit", "Exit", "Izhod iz programa", nullptr},
    };
    for (const Item &hint : hints) {
        if (QToolButton *b = buttons_.value(QString::fromLatin1(hint.name)))
            b->setToolTip(slo ? tr8(hint.slo) : tr8(hint.eng));
    }

    const TIFileInfo info(QCoreApplication::applicationFilePath());
    p_verzijaPLSQL = QStringLiteral("     Ver.%1 (%2) ").arg(info.aiFileVersion(), info.aiFileDateString());
}

// ---------------------------------------------------------------------------------------
// Menus that follow the session

void TfmMain::enableConnectedMenus(bool connected)
{
    for (QMenu *m : connectedMenus_)
        m->menuAction()->setEnabled(connected);
    for (const char *name : {"mmEditPL", "mmExecScript", "mmErrors"})
        actions_.value(QString::fromLatin1(name))->setEnabled(connected);
    for (QToolButton *b : connectedButtons_)
        b->setEnabled(connected);
    updateWindowItems();
}

// Items and buttons whose window has no factory yet stay visible but disabled.
void TfmMain::updateWindowItems()
{
    const bool connected = osOracle->isConnected();
    static const QStringList sessionItems = {QStringLiteral("mmEditPL"), QStringLiteral("mmExecScript"),
                                             QStringLiteral("mmErrors")};
    for (auto it = windowOfAction_.cbegin(); it != windowOfAction_.cend(); ++it) {
        const bool registered = windowregistry::isRegistered(it.value());
        if (QAction *a = actions_.value(it.key()))
            a->setEnabled(registered && (!sessionItems.contains(it.key()) || connected));
        if (QToolButton *b = buttons_.value(it.key()))
            b->setEnabled(registered && (!connectedButtons_.contains(b) || connected));
    }
    const QString suffix = ORACLEVersion.toInt() > 18 ? QStringLiteral("Ora19") : QString();
    actions_.value(QStringLiteral("mmLock"))->setEnabled(windowregistry::isRegistered(QStringLiteral("TfmLock") + suffix));
    actions_.value(QStringLiteral("mmAuditing"))
        ->setEnabled(windowregistry::isRegistered(QStringLiteral("TfmAudit") + suffix));
}

// ---------------------------------------------------------------------------------------
// Windows

QWidget *TfmMain::openWindow(const QString &className, bool modal)
{
    QWidget *w = nullptr;
    try {
        w = windowregistry::create(className, this);
    } catch (const std::exception &e) {
        showError(e);
        return nullptr;
    }
    if (!w)
        return nullptr;
    auto *dialog = qobject_cast<QDialog *>(w);
    if (modal && dialog) {
        dialog->exec();
        return nullptr;
    }
    w->show();
    return w;
}

void TfmMain::openOnce(QPointer<QWidget> &keep, const QString &className)
{
    if (keep.isNull()) {
        try {
            keep = windowregistry::create(className, this);
        } catch (const std::exception &e) {
            showError(e);
            return;
        }
    }
    if (keep) {
        keep->show();
        keep->raise();
    }
}

void TfmMain::mmMonitorClick()
{
    try {
        quDynSistem->setSql(QStringLiteral("select count(*) stev from all_tables where owner='TAVR_UTIL' and  "
                                           "table_name like 'TMON_%' "));
        quDynSistem->execute();
        if (quDynSistem->fieldAsInteger(QStringLiteral("STEV")) > 1)
            openWindow(QStringLiteral("TfmTavrMonitor"));
        else
            ShowMessageDialog(QStringLiteral("Potrebna je nastavitev"), mtInformation, mbOK);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TfmMain::mmTableLengthClick()
{
    try {
        quDynSistem->setSql(QStringLiteral("select count(*) stev from all_tables where owner='TAVR_UTIL' and  "
                                           "table_name like 'TAVR_DT_%' "));
        quDynSistem->execute();
        if (quDynSistem->fieldAsInteger(QStringLiteral("STEV")) == 3)
            openWindow(QStringLiteral("TFmDolTabel"));
        else
            ShowMessageDialog(QStringLiteral("INIT NEEDED"), mtInformation, mbOK);
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Adds an entry to the window list that brings the window to the front.
void TfmMain::addWindowListEntry(QWidget *w)
{
    QAction *a = pmOkna->addAction(w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle());
    a->setObjectName(w->objectName());
    QPointer<QWidget> target(w);
    connect(a, &QAction::triggered, this, [target] {
        if (!target)
            return;
        if (target->isMinimized())
            target->showNormal();
        target->raise();
        target->activateWindow();
    });
    aTrenOkna.append(w);
}

bool TfmMain::offerOpenWindows(const QString &prefix, int left, const std::function<void()> &create)
{
    QCoreApplication::processEvents();
    pmOkna->clear();
    aTrenOkna.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->objectName().startsWith(prefix))
            continue;
        if (aTrenOkna.size() >= 100)
            break;
        addWindowListEntry(w);
    }
    if (aTrenOkna.isEmpty())
        return true;
    QAction *fresh = pmOkna->addAction(QStringLiteral("New"));
    fresh->setObjectName(QStringLiteral("New"));
    connect(fresh, &QAction::triggered, this, [create] { create(); });
    pmOkna->popup(QPoint(x() + left, y() + 50));
    return false;
}

void TfmMain::tbOknaClick()
{
    QCoreApplication::processEvents();
    pmOkna->clear();
    aTrenOkna.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || w->objectName() == QStringLiteral("fmMain") || w->objectName().isEmpty() ||
            qobject_cast<QMenu *>(w))
            continue;
        if (aTrenOkna.size() >= 100)
            break;
        addWindowListEntry(w);
    }
    if (!aTrenOkna.isEmpty())
        pmOkna->popup(QPoint(x() + 400, y() + 50));
}

// ---------------------------------------------------------------------------------------
// Compact state

bool TfmMain::compact() const
{
    return paMain->isHidden();
}

void TfmMain::setCompactWindow(bool force)
{
    if (force || !paMain->isHidden()) {
        paMain->hide();
        setMinimumHeight(0);
        resize(width(), visinaCela - visinaSlika + 1);
        move(currMinLeft, currMinTop);
    } else {
        paMain->show();
        resize(width(), visinaCela);
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen && y() + height() > screen->size().height())
            move(x(), screen->size().height() - height() - 30);
    }
}

// ---------------------------------------------------------------------------------------
// Activation

void TfmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        queueActivation();
}

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (prvicNaFormi)
        queueActivation();
}

void TfmMain::queueActivation()
{
    if (activating_ || activationQueued_ || terminating_)
        return;
    activationQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            activationQueued_ = false;
            if (isVisible())
                FormActivate();
        },
        Qt::QueuedConnection);
}

QString TfmMain::captionText() const
{
    return nizMain + QStringLiteral("  ") + connUser + u'@' + connServer + QStringLiteral("  Oracle:") +
           ORACLEVersionAll + captionMarker_ + p_verzijaPLSQL;
}

void TfmMain::FormActivate()
{
    if (activating_ || terminating_)
        return;
    activating_ = true;
    QPointer<TfmMain> self(this);
    if (!osOracle->isConnected()) {
        if (!tbConnectClick() || !self)
            return;
    }
    // The multi-installation probe.
    if (aliJeVecInstacijNaTrenutniInstanci(connServer)) {
        bool opened = false;
        try {
            TOracleQuery q(osOracle);
            q.setSql(QStringLiteral("select * from TAVR_UTIL.TAVR_INSTALATIONS"));
            q.execute();
            opened = true;
        } catch (const std::exception &) {
            opened = false;
        }
        captionMarker_ = opened ? QStringLiteral("  (MULTIUSER)") : QString();
        actions_.value(QStringLiteral("mmMoreUsers"))->setVisible(opened);
        actions_.value(QStringLiteral("mmMoreUsersSep"))->setVisible(opened);
    }
    setWindowTitle(captionText());
    najdiglavnegaUserja(*this);
    // The batch run of a command line.
    if (prvicNaFormi && declRunParam) {
        currUserIndex = -1;
        IzvediCeloSkripto(*this);
        if (!self)
            return;
    }
    prvicNaFormi = false;
    // The macro file.
    macros = MacroTables{};
    try {
        if (QFileInfo::exists(win::localPath(currMacroFile)))
            macros.currMacros = readMacroFile(currMacroFile);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    declRunParam = false;
    actions_.value(QStringLiteral("mmKocka"))->setVisible(!currCubeCompany.isEmpty());
    activating_ = false;
}

// ---------------------------------------------------------------------------------------
// Logon

void TfmMain::terminateApplication()
{
    // Every window closes; the program ends with its last window.
    terminating_ = true;
}

bool TfmMain::tbConnectClick()
{
    QPointer<TfmMain> self(this);
    const QString rememberedPassword = connPassword;
    QToolButton *tbConnect = buttons_.value(QStringLiteral("tbConnect"));
    auto runDialog = [this, tbConnect, &self](bool automatic) {
        tbConnect->setChecked(true);
        auto *dlg = new TfmConnect(this);
        connectDialog_ = dlg;
        dlg->doaOracle = osOracle;
        dlg->connForm = this;
        // A batch run without a display has nobody to watch the dialog: it logs on at once,
        // and a failed automatic logon closes the dialog.
        const bool unattended = automatic && declRunParam && batchUnattended();
        dlg->tiAuto->setInterval(unattended ? 0 : 1000);
        if (automatic)
            dlg->tiAuto->start();
        if (unattended)
            connect(
                dlg->tiAuto, &QTimer::timeout, dlg,
                [dlg] {
                    if (dlg->isVisible())
                        dlg->reject();
                },
                Qt::QueuedConnection);
        dlg->cbConnect->setEnabled(!automatic);
        dlg->setAiSaveLoginData(bHaveToSaveLoginData);
        dlg->exec();
        if (!self)
            return false;
        bHaveToSaveLoginData = false;
        pAutoG = false;
        if (terminating_) {
            QApplication::closeAllWindows();
            return false;
        }
        return true;
    };
    if (!runDialog(pAutoG))
        return false;

    // Without a session the data dictionary cannot be read: the program says so and ends,
    // unless the logon was one pass's of a batch run, whose dispatcher goes on with the next
    // server.
    if (!osOracle->isConnected()) {
        if (!batchPassesRunning()) {
            ShowMessageDialog(nizMissingRights, mtError, mbOK);
            close();
        }
        return false;
    }
    // The data dictionary probe: its first row tells enough.
    try {
        TOracleQuery q(osOracle);
        q.setSql(QStringLiteral("select * from all_tables"));
        q.setReadBuffer(1);
        q.execute();
        q.close();
    } catch (const std::exception &) {
        ShowMessageDialog(nizMissingRights, mtError, mbOK);
        close();
        return false;
    }
    if (osOracle->isConnected())
        p_hostAudit = probeAuditDatabase(connUser);
    if (p_ScriptAudit) {
        if (p_hostAudit == QStringLiteral("N")) {
            close();
            return false;
        }
        if (p_hostAudit == QStringLiteral("Z")) {
            connPassword = !rememberedPassword.isEmpty() && connUser == p_hostAuditUpor ? rememberedPassword
                                                                                        : kNoFileInfoDefaultPassword;
            connUser = p_hostAuditUpor;
            connServer = p_hostAuditHost;
        }
        pAutoG = true;
        if (!runDialog(true))
            return false;
        pAutoG = true;
    }
    setToolTip(QString());
    const bool connected = osOracle->isConnected();
    enableConnectedMenus(connected);
    if (connected) {
        tbConnect->setChecked(false);
        ORACLEVersion = getOracleVersion(osOracle, ORACLEVersionDod);
        NastaviUserIPL();
        miVersion->setText(QStringLiteral("Version : ") + ORACLEVersionAll + u'(' + ORACLEVersionDod + u')');
        miServer->setText(QStringLiteral("Server  : ") + connServer.toUpper());
        miUser->setText(QStringLiteral("User    : ") + connUser.toUpper());
        try {
            actions_.value(QStringLiteral("mmSistemskiParametri"))
                ->setVisible(tableExists(QStringLiteral("TAVR_UTIL"), QStringLiteral("SISTEMSKI_PARAMETRI")));
        } catch (const std::exception &e) {
            showError(e);
        }
        updateWindowItems();
    }
    // An unattended batch run edits no SQL: the editors' list of owners' objects is not needed.
    if (!declRunParam || !batchUnattended())
        loadObjectList();
    return true;
}

void TfmMain::loadObjectList()
{
    p_objektiStevec = 0;
    if (!osOracle->isConnected())
        return;
    try {
        TOracleQuery q(osOracle);
        q.addSqlLine(QStringLiteral("select owner, object_name from ALL_OBJECTS"));
        q.addSqlLine(QStringLiteral("where owner not in ('SYSTEM','SYS')  and "));
        q.addSqlLine(QStringLiteral("   length(object_name)>7  and "));
        q.addSqlLine(QStringLiteral("  object_type in ('TABLE','PROCEDURE','SEQUENCE','PACKAGE','FUNCTION')"));
        q.addSqlLine(QStringLiteral("order by owner"));
        q.execute();
        while (!q.eof()) {
            const QString owner = q.field(0);
            if (p_objektiStevec == 0 || p_objektiLastnik[p_objektiStevec] != owner) {
                if (p_objektiStevec >= kMaxOwners)
                    break;
                ++p_objektiStevec;
                p_objektiLastnik[p_objektiStevec] = owner;
                p_objektiNiz[p_objektiStevec].clear();
            }
            p_objektiNiz[p_objektiStevec] += q.field(1) + u';';
            q.next();
        }
    } catch (const std::exception &e) {
        showError(e);
    }
}

QString TfmMain::probeAuditDatabase(const QString &user)
{
    Q_UNUSED(user)
    p_hostAuditUpor.clear();
    p_hostAuditHost.clear();
    const bool before = osOracle->inTransaction();
    auto count = [this](const QString &link, const QString &owner) -> qlonglong {
        try {
            TOracleQuery q(osOracle);
            q.setSql(QStringLiteral("select count(*) vseh from all_tables") + link +
                     QStringLiteral(" where owner=:lastnik and  table_name like 'AUD_%'"));
            q.declareVariable(QStringLiteral("lastnik"), otString);
            q.setVariable(QStringLiteral("lastnik"), owner);
            q.execute();
            return q.fieldAsInteger(QStringLiteral("VSEH"));
        } catch (const std::exception &) {
            return 0;
        }
    };
    QString result;
    try {
        TOracleQuery q(osOracle);
        q.setSql(QStringLiteral("select username,host from user_db_links where user='TAVN' and db_link='TAVRAUDT'"));
        q.execute();
        if (!q.eof()) {
            p_hostAuditUpor = q.field(QStringLiteral("USERNAME"));
            p_hostAuditHost = q.field(QStringLiteral("HOST"));
            // A link name is no bind: only a plain name is put into the statement.
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#.]*$"));
            if (plain.match(p_hostAuditHost).hasMatch() && count(u'@' + p_hostAuditHost, p_hostAuditUpor) > 5)
                result = QStringLiteral("Z");
        }
    } catch (const std::exception &) {
    }
    if (result.isEmpty())
        result = count(QString(), QStringLiteral("TAVN")) > 5 ? QStringLiteral("L") : QStringLiteral("N");
    try {
        if (!before && osOracle->isConnected() && osOracle->inTransaction())
            osOracle->rollback();
    } catch (const std::exception &) {
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Closing

void TfmMain::closeEvent(QCloseEvent *event)
{
    // The tool windows close with the main form: not while one of them is working.
    for (const TToolWindow *w : findChildren<TToolWindow *>())
        if (w->working()) {
            event->ignore();
            return;
        }
    // A window with open work asks about it; its answer may keep the program open.
    for (TToolWindow *w : findChildren<TToolWindow *>())
        if (w->isVisible() && w->openWork() && !w->close()) {
            event->ignore();
            return;
        }
    if (bClearLoginData) {
        try {
            ClearLoginData();
        } catch (const KriptError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
        }
    }
    if (connectDialog_)
        connectDialog_->reject();
    FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
}

void TfmMain::FormClose()
{
    if (currLargeRB != QStringLiteral("D"))
        return;
    currLargeRB = QStringLiteral("N");
    actions_.value(QStringLiteral("mmActivateLargeRB"))->setChecked(true);
    // Work still open ends with the program, rolled back; the switch must outlive it (on
    // Oracle the switch is data definition and commits by itself).
    try {
        if (osOracle->isConnected() && osOracle->inTransaction()) {
            osOracle->rollback();
            ShowMessageDialog(QStringLiteral("The open work of the session is rolled back."), mtWarning, mbOK);
        }
        mmActivateLargeRBClick();
        if (osOracle->isConnected() && osOracle->inTransaction())
            osOracle->commit();
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TfmMain::showError(const std::exception &e) const
{
    if (const auto *ora = dynamic_cast<const EOracleError *>(&e))
        ShowMessageDialog(ora->message(), mtError, mbOK);
    else
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
}

// ---------------------------------------------------------------------------------------
// Services: text and files

void TfmMain::FileDirName(const QString &niz, QString &fileName, QString &FileDir)
{
    const qsizetype slash = qMax(niz.lastIndexOf(u'\\'), niz.lastIndexOf(u'/'));
    if (slash < 0) {
        fileName = niz;
        FileDir.clear();
        return;
    }
    FileDir = niz.left(slash + 1);
    fileName = niz.mid(slash + 1);
}

QString TfmMain::pretvoriDescriptor() const
{
    if (!currDescriptor.startsWith(u'#'))
        return currDescriptor;
    bool ok = false;
    const int code = currDescriptor.mid(1, 10).trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(currDescriptor.mid(1, 10)).toStdString());
    return QString(QChar(code));
}

QString TfmMain::f_venPodpicje(const QString &niz)
{
    qsizetype i = niz.size() - 1;
    while (i >= 0 && (niz[i] == u' ' || niz[i] == u'\r' || niz[i] == u'\n'))
        --i;
    if (i < 0 || niz[i] != u';')
        return niz;
    if (niz.size() - i > 20) // not one of the last 20 characters
        return niz;
    const qsizetype from = qMax<qsizetype>(0, i - 11);
    if (niz.mid(from, i - from).toUpper().contains(QStringLiteral("END")))
        return niz;
    return niz.left(i) + niz.mid(i + 1, 200);
}

bool TfmMain::sporocilo(const QString &niz)
{
    return ShowMessageDialog(niz, mtConfirmation, mbYes | mbNo) == mrYes;
}

// ---------------------------------------------------------------------------------------
// Services: organisation data

QString TfmMain::GetParam107(const QString &ime)
{
    try {
        return tavn::param107(*osOracle, ime);
    } catch (const std::exception &) {
        return QString();
    }
}

void TfmMain::userVhodniParametri()
{
    const QString stars(48, u'*');
    QStringList lines;
    lines << stars << GetParam107(QStringLiteral("aiOrganization")).toUpper()
          << GetParam107(QStringLiteral("aiAddress")) + u',' + GetParam107(QStringLiteral("aiCity"))
          << GetParam107(QStringLiteral("aiPhone")) << stars << QString() << QString() << QString();
    meVhod->setPlainText(lines.join(u'\n'));
}

// ---------------------------------------------------------------------------------------
// Services: database

bool TfmMain::execDyn(const QString &niz)
{
    try {
        quDyn->setSql(niz);
        quDyn->execute();
        return true;
    } catch (const std::exception &e) {
        showError(e);
        return false;
    }
}

bool TfmMain::changeDateFormat(TOracleSession *ds, const QString &dateFormat)
{
    const bool before = osOracle->isConnected() && osOracle->inTransaction();
    bool ok = true;
    try {
        TOracleQuery q(ds);
        q.setSql(QStringLiteral("alter session set nls_date_format=") + quotedLiteral(dateFormat));
        q.execute();
        setShortDateFormat(oracleToQtDateFormat(dateFormat));
    } catch (const std::exception &) {
        ShowMessageDialog(QStringLiteral("Wrong DATE FORMAT"), mtError, mbOK);
        ok = false;
    }
    try {
        if (!before && osOracle->isConnected() && osOracle->inTransaction())
            osOracle->rollback();
    } catch (const std::exception &) {
    }
    return ok;
}

bool TfmMain::SessionInTransaction()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (!w->objectName().startsWith(QStringLiteral("WorkSheet")))
            continue;
        if (auto *ws = dynamic_cast<IWorkSheetTransaction *>(w)) {
            if (ws->jeVTransakciji(osOracle->logonDatabase()))
                return true;
        }
    }
    return false;
}

bool TfmMain::tableExists(const QString &owner, const QString &table)
{
    TOracleQuery q(osOracle);
    q.addSqlLine(QStringLiteral("select count(*) stevilo from all_tables"));
    q.addSqlLine(QStringLiteral("where owner=:lastnik and table_name=:tabela"));
    q.declareVariable(QStringLiteral("lastnik"), otString);
    q.declareVariable(QStringLiteral("tabela"), otString);
    q.setVariable(QStringLiteral("lastnik"), owner);
    q.setVariable(QStringLiteral("tabela"), table);
    q.execute();
    return q.fieldAsInteger(QStringLiteral("STEVILO")) > 0;
}

void TfmMain::BeriParameter(const QString &sprem, QString &vrednost, QString &opis)
{
    vrednost.clear();
    opis.clear();
    try {
        if (!tableExists(QStringLiteral("TAVR_UTIL"), QStringLiteral("TAVRELOSYS")))
            return;
        TOracleQuery q(osOracle);
        q.addSqlLine(QStringLiteral(" select sysVred,sysOpis from tavr_util.tavreloSys "));
        q.addSqlLine(QStringLiteral("   where sysSprem=:sprem"));
        q.declareVariable(QStringLiteral("sprem"), otString);
        q.setVariable(QStringLiteral("sprem"), sprem);
        q.execute();
        if (!q.eof()) {
            vrednost = q.field(QStringLiteral("SYSVRED"));
            opis = q.field(QStringLiteral("SYSOPIS"));
        }
    } catch (const std::exception &) {
    }
}

QString TfmMain::getOracleVersion(TOracleSession *oracleSession, QString &versionDod)
{
    QString value, description;
    BeriParameter(QStringLiteral("OracleVersion"), value, description);
    if (!value.isEmpty()) {
        ORACLEVersionAll = value;
        versionDod = charAt(value, 3);
        return majorRelease(value);
    }
    ORACLEVersionAll = QStringLiteral("8.xxx");
    versionDod = QStringLiteral("0");
    try {
        TOracleQuery q(oracleSession);
        q.setSql(QStringLiteral("select * from V$VERSION where upper(banner) like 'ORACLE%'"));
        q.execute();
        if (!q.eof()) {
            const QString banner = q.field(QStringLiteral("BANNER"));
            const qsizetype at = banner.toUpper().indexOf(QStringLiteral("RELEASE "));
            if (at >= 0) {
                QString rest = banner.mid(at + 8, 100);
                while (rest.startsWith(u' '))
                    rest.remove(0, 1);
                const qsizetype blank = rest.indexOf(u' ');
                const QString release = blank < 0 ? rest : rest.left(blank);
                ORACLEVersionAll = release;
                versionDod = charAt(release, 3);
                return majorRelease(release);
            }
        }
    } catch (const std::exception &) {
    }
    try {
        TOracleQuery q(oracleSession);
        q.setSql(QStringLiteral("select value from v$parameter where name='compatible'"));
        q.execute();
        if (!q.eof()) {
            const QString value2 = q.field(QStringLiteral("VALUE"));
            ORACLEVersionAll = value2;
            versionDod = charAt(value2, 3);
            return majorRelease(value2);
        }
    } catch (const std::exception &) {
    }
    return QStringLiteral("8");
}

void TfmMain::NastaviUserIPL()
{
    if (!osOracle->isConnected())
        return;
    changeDateFormat(osOracle, currentDateFormat);
    if (CurrentUserIpl.isEmpty())
        return;
    bool allowed = true;
    try {
        TOracleQuery q(osOracle);
        q.addSqlLine(QStringLiteral("select status from ALL_objects where object_name='PCKLOGPARAM'"));
        q.addSqlLine(QStringLiteral("       and owner=:lastnik"));
        q.declareVariable(QStringLiteral("lastnik"), otString);
        q.setVariable(QStringLiteral("lastnik"), currMoreInstall ? connUser : QStringLiteral("TAVN"));
        q.execute();
        for (; !q.eof(); q.next()) {
            if (q.field(QStringLiteral("STATUS")) != QStringLiteral("VALID"))
                allowed = false;
        }
    } catch (const std::exception &) {
        allowed = false;
    }
    if (!allowed)
        return;
    try {
        quTemporary->setSql(QStringLiteral("begin\n  ") + (currMoreInstall ? QString() : QStringLiteral("tavn.")) +
                            QStringLiteral("pckLogParam.InitParam(:usr);\nend;"));
        quTemporary->deleteVariables();
        quTemporary->declareVariable(QStringLiteral("usr"), otString);
        quTemporary->setVariable(QStringLiteral("usr"), CurrentUserIpl);
        quTemporary->execute();
    } catch (const std::exception &) {
    }
    quTemporary->deleteVariables();
}

bool TfmMain::lastVersionRan(const QString &dovoljeno)
{
    TOracleQuery q(osOracle);
    q.addSqlLine(QStringLiteral("select count(*) nasel from"));
    q.addSqlLine(QStringLiteral(
        " (select script_name  from tavr_util.tavr_exs where script_stat='X' group by script_name) aa"));
    q.addSqlLine(QStringLiteral("where instr(:dovoljeno,script_name||',')>0"));
    q.declareVariable(QStringLiteral("dovoljeno"), otString);
    q.setVariable(QStringLiteral("dovoljeno"), dovoljeno);
    q.execute();
    return q.fieldAsInteger(QStringLiteral("NASEL")) > 0;
}

bool TfmMain::aliJeVecInstacijNaTrenutniInstanci(const QString &instanca)
{
    const QString path = QDir::current().filePath(QStringLiteral("vecInstalacij"));
    if (!QFileInfo::exists(path))
        return false;
    QStringList lines;
    try {
        lines = win::splitLines(win::readTextFile(path).text);
    } catch (const win::FileError &) {
        return false;
    }
    meMU->setPlainText(lines.join(u'\n'));
    const QString wanted = instanca.toUpper();
    for (const QString &line : lines) {
        const QString upper = line.toUpper();
        // The whole name: the line's first word is the instance.
        const QString first = upper.section(QRegularExpression(QStringLiteral("[\\s,;=]")), 0, 0);
        if (wanted.isEmpty() || first == wanted)
            return upper.contains(QStringLiteral("TRUE"));
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Services: session administration

bool TfmMain::largeRBOnline() const
{
    return actions_.value(QStringLiteral("mmActivateLargeRB"))->isChecked();
}

void TfmMain::mmActivateLargeRBClick()
{
    QAction *item = actions_.value(QStringLiteral("mmActivateLargeRB"));
    const QString mode = item->isChecked() ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    QString answer;
    try {
        answer = tavn::canUseLargeRB(*osOracle);
    } catch (const std::exception &) {
        answer = QStringLiteral("D");
    }
    if (answer.toUpper() != QStringLiteral("D"))
        return;
    try {
        tavn::activateLargeRB(*osOracle, currLargeRBName, mode);
        item->setChecked(!item->isChecked());
        if (!declRunParam)
            ShowMessageDialog(currLargeRBName + QStringLiteral(" :") + mode, mtInformation, mbOK);
    } catch (const std::exception &) {
        ShowMessageDialog(nizErrorRB + u' ' + currLargeRBName + u' ' + mode, mtError, mbOK);
    }
}

void TfmMain::setRestrictedSession(const QString &mode)
{
    const QString m = mode.toUpper() == QStringLiteral("ENABLE") ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE");
    try {
        quTemporary->setSql(QStringLiteral("ALTER SYSTEM ") + m + QStringLiteral(" RESTRICTED SESSION"));
        quTemporary->execute();
    } catch (const std::exception &) {
        ShowMessageDialog(napakaRestricted, mtError, mbOK);
    }
}

QString TfmMain::listUnrestrictedSessions(const QString &mode)
{
    TOracleQuery q(osOracle);
    q.addSqlLine(QStringLiteral("select userName,osUser,terminal,program from v$session "));
    q.addSqlLine(QStringLiteral("where username not in ("));
    q.addSqlLine(QStringLiteral("     select grantee from dba_role_privs"));
    q.addSqlLine(QStringLiteral("    where granted_role=:grupa and"));
    q.addSqlLine(
        QStringLiteral("        exists (select grantee from dba_sys_privs where grantee=dba_role_privs.grantee and"));
    q.addSqlLine(QStringLiteral("                          privilege like '%RESTRICTED%')"));
    q.addSqlLine(QStringLiteral("  )"));
    // A batch run waits only for other users' sessions: not its own, not the server's
    // background processes, which the restricted session does not concern.
    if (mode == QStringLiteral("K"))
        q.addSqlLine(QStringLiteral("  and type = 'USER' and audsid <> to_number(userenv('SESSIONID'))"));
    q.declareVariable(QStringLiteral("grupa"), otString);
    q.setVariable(QStringLiteral("grupa"), QStringLiteral("ZDR"));
    q.execute();
    QString list;
    for (; !q.eof(); q.next()) {
        list += q.field(QStringLiteral("USERNAME")) + u' ' + q.field(QStringLiteral("PROGRAM")) + u' ' +
                q.field(QStringLiteral("TERMINAL")) + u' ' + q.field(QStringLiteral("OSUSER")) +
                QStringLiteral("\r\n");
    }
    if (mode == QStringLiteral("K"))
        return list;
    ShowMessageDialog(list, mtInformation, mbOK);
    return QString();
}

// ---------------------------------------------------------------------------------------
// Services: editable query

namespace {

bool isSep(QChar c)
{
    return c == u' ' || c == u',' || c == u'\r' || c == u'\n';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Which characters of an SQL text are statement text, as opposed to the inside of a string
// literal, a quoted name or a comment (their delimiters included).
std::vector<bool> statementText(const QString &text)
{
    const qsizetype n = text.size();
    std::vector<bool> code(static_cast<size_t>(n), true);
    qsizetype i = 0;
    auto markUntil = [&](qsizetype end) {
        for (; i < end && i < n; ++i)
            code[static_cast<size_t>(i)] = false;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            for (;;) {
                end = text.indexOf(c, end);
                if (end < 0) {
                    end = n;
                    break;
                }
                if (c == u'\'' && end + 1 < n && text[end + 1] == u'\'') {
                    end += 2; // a doubled quote inside the literal
                    continue;
                }
                ++end;
                break;
            }
            markUntil(end);
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            markUntil(end < 0 ? n : end);
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            markUntil(end < 0 ? n : end + 2);
        } else {
            ++i;
        }
    }
    return code;
}

// Position of the first occurrence of word (letter case ignored) at or after from that stands
// as a whole word in statement text; -1 when there is none.
qsizetype findWord(const QString &text, QStringView word, qsizetype from = 0)
{
    const std::vector<bool> code = statementText(text);
    for (qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if (code[static_cast<size_t>(at)] && (at == 0 || !isNameChar(text[at - 1])) &&
            (end >= text.size() || !isNameChar(text[end])))
            return at;
    }
    return -1;
}

bool wordAt(const QString &text, qsizetype pos, QStringView word)
{
    if (QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    return findWord(text, word, pos) == pos;
}

// Whether the words follow each other in statement text, separated by blank space only.
bool containsPhrase(const QString &text, const QStringList &words)
{
    for (qsizetype at = findWord(text, words.first()); at >= 0; at = findWord(text, words.first(), at + 1)) {
        qsizetype p = at + words.first().size();
        bool all = true;
        for (qsizetype k = 1; k < words.size() && all; ++k) {
            while (p < text.size() && (isBlank(text[p]) || text[p] == u'\t'))
                ++p;
            all = wordAt(text, p, words[k]);
            p += words[k].size();
        }
        if (all)
            return true;
    }
    return false;
}

// Replaces every occurrence of name that stands as a whole name in statement text.
QString replaceWholeName(const QString &text, const QString &name, const QString &by)
{
    if (name.isEmpty())
        return text;
    QString out;
    qsizetype i = 0;
    for (qsizetype at = findWord(text, name); at >= 0; at = findWord(text, name, i)) {
        out += text.mid(i, at - i) + by;
        i = at + name.size();
    }
    out += text.mid(i);
    return out;
}

} // namespace

QString TfmMain::postaviLiveQuery(QObject *Sender, const QString &tekst)
{
    Q_UNUSED(Sender)
    QString text = tekst;
    const QString upper = text.toUpper();
    if (!upper.startsWith(QStringLiteral("SELECT")))
        return text;
    if (containsPhrase(text, {QStringLiteral("GROUP"), QStringLiteral("BY")})) {
        ShowMessageDialog(QStringLiteral("SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE"), mtInformation,
                          mbOK);
        return text;
    }
    const qsizetype n = text.size();
    const qsizetype from = findWord(text, u"FROM");
    if (from < 0)
        return text;
    // 0-based index of the character after "FROM ".
    qsizetype p = from + 5;
    while (p < n && isBlank(text[p]))
        ++p;
    while (p < n && !isSep(text[p]))
        ++p;
    while (p < n && isBlank(text[p]))
        ++p;
    const bool hasRowid = findWord(text, u"ROWID") >= 0;
    if (p < n - 1 && text[p] != u',') {
        qsizetype e = p;
        while (e < n && !isSep(text[e]))
            ++e;
        const QString word = text.mid(p, e - p);
        if (!QStringLiteral(",WHERE,ORDER,").contains(u',' + word.toUpper() + u',')) {
            if (hasRowid)
                return text;
            qsizetype s = 6;
            while (s < n && isBlank(text[s]))
                ++s;
            return text.left(s) + word + QStringLiteral(".rowid,") + text.mid(s);
        }
    }
    if (hasRowid || text.contains(QStringLiteral("xxx.")))
        return text;

    // No alias: prefix every select item with "xxx." and add the row id.
    qsizetype pos = 6;
    qsizetype lastItemEnd = -1;
    for (;;) {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        const qsizetype itemStart = pos;
        while (pos < text.size() && !isSep(text[pos]) && !wordAt(text, pos, u"FROM"))
            ++pos;
        if (pos >= text.size())
            break;
        if (itemStart == pos) // at FROM directly
            break;
        text.insert(itemStart, QStringLiteral("xxx."));
        pos += 4;
        lastItemEnd = pos;
        while (pos < text.size() && isSep(text[pos]))
            ++pos;
        if (wordAt(text, pos, u"FROM"))
            break;
    }
    if (lastItemEnd < 0)
        return text;
    text.insert(lastItemEnd, QStringLiteral(",rowid"));
    const qsizetype from2 = findWord(text, u"FROM", lastItemEnd);
    if (from2 < 0)
        return text;
    qsizetype t = from2 + 4;
    while (t < text.size() && isBlank(text[t]))
        ++t;
    const qsizetype nameStart = t;
    while (t < text.size() && text[t] != u'\r' && text[t] != u'\n' && text[t] != u' ' && text[t] != u',')
        ++t;
    const QString table = text.mid(nameStart, t - nameStart);
    if (table.isEmpty())
        return text;
    const QString rest = text.mid(t);
    return text.left(t) + QStringLiteral(" xxx") + replaceWholeName(rest, table, QStringLiteral("xxx"));
}

QString TfmMain::NajdiLastnika(const QString &niz) const
{
    const QString key = u';' + niz + u';';
    for (int i = 1; i <= p_objektiStevec; ++i) {
        if ((u';' + p_objektiNiz[i]).contains(key))
            return p_objektiLastnik[i] + u'.';
    }
    return QString();
}

QString TfmMain::NajdiLastnikPred(const QString &niz, bool delimiter, int &pozicija) const
{
    if (niz.isEmpty())
        return QString();
    qsizetype i = niz.size() - 1 - (delimiter ? 1 : 0);
    QString word;
    while (i > 0 && niz[i] != u'.' && niz[i] != u' ') {
        word.prepend(niz[i].toUpper());
        --i;
    }
    if (i < 0 || niz[i] != u' ' || word.size() < 8)
        return QString();
    const QString key = u';' + word + u';';
    for (int k = 1; k <= p_objektiStevec; ++k) {
        if ((u';' + p_objektiNiz[k]).contains(key)) {
            if (p_objektiLastnik[k] == connUser)
                return QString();
            pozicija = static_cast<int>(i) + 1;
            return p_objektiLastnik[k] + u'.';
        }
    }
    return QString();
}
