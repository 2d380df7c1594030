#include "main.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "platform/win/CodePage.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "refresh_tool/CommandLine.h"
#include "refresh_tool/GroupPages.h"
#include "refresh_tool/PreparePages.h"
#include "refresh_tool/RefreshPages.h"
#include "refresh_tool/StructureEditors.h"
#include "refresh_tool/RfsSettings.h"
#include "refresh_tool/RunRecords.h"
#include "refresh_tool/connectOn.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TfmRFS *fmRFS = nullptr;

namespace {

const QString kCaption = QStringLiteral("OSVEŽEVANJE TABEL     Ver:4.50 (27.12.2012)  ");

// The pages of the main window, in the order of the form.
const QStringList kPages = {
    QStringLiteral("TabNull"),           QStringLiteral("tabHelp"),           QStringLiteral("tabNastavi"),
    QStringLiteral("tabOsSplosno"),      QStringLiteral("tabOsveziSKS"),      QStringLiteral("tabOsveziOBR"),
    QStringLiteral("tabOsveziParametri"), QStringLiteral("tabOsveziGrupe"),    QStringLiteral("tabOsvPal"),
    QStringLiteral("tabOsveziAnaMedHC"), QStringLiteral("TabOsvezi023"),      QStringLiteral("tabPrSplosne"),
    QStringLiteral("tabPripravaSKS"),    QStringLiteral("tabPripravaObr"),    QStringLiteral("tabPripravaParametri"),
    QStringLiteral("tabPrGrupe"),        QStringLiteral("tabPrPalete"),       QStringLiteral("tabPrAnaMedHC"),
    QStringLiteral("tabPripr023")};

// A page's button that runs a prepare or a refresh.
struct PageButton {
    const char *page;
    const char *name;
    const char *caption;
    RfsAction action;
};

const PageButton kPageButtons[] = {
    {"tabPripravaSKS", "btPripravaSKS", "PripravaSKS", RfsAction::PrepareSKS},
    {"tabPripravaObr", "btPripraviObr", "Priprava", RfsAction::PrepareOBR},
    {"tabPripravaParametri", "btPripravaPar", "Priprava", RfsAction::PrepareParam},
    {"tabPrAnaMedHC", "btAHCPriprava", "Priprava", RfsAction::PrepareAnalyses},
    {"tabPrGrupe", "btPrGrupe", "Pripravi", RfsAction::PrepareGroups},
    {"tabPripr023", "btPripravi023", "Pripravi", RfsAction::PrepareGroups023},
    {"tabPrPalete", "btPrPal", "Pripravi", RfsAction::PreparePallets},
    {"tabOsveziSKS", "btOsveziSKS", "Osveži", RfsAction::RefreshSKS},
    {"tabOsveziOBR", "btOsveziOBR", "Osveži", RfsAction::RefreshOBR},
    {"tabOsveziParametri", "btOsveziParam", "Osveži", RfsAction::RefreshParam},
    {"tabOsveziAnaMedHC", "btAHCOsvezi", "Osveži", RfsAction::RefreshAnalyses},
    {"tabOsveziGrupe", "btOsveziGrupe", "Osveži", RfsAction::RefreshGroups},
    {"TabOsvezi023", "btOsvezi023", "Osveži", RfsAction::RefreshGroups023},
    {"tabOsvPal", "btOsvPAL", "Osveži", RfsAction::RefreshPallets},
};

// The hidden buttons that keep the run memo in a file of the person's choice: the name first
// offered, whether the button is disabled afterwards and whether it tells the success.
struct SaveButton {
    const char *page;
    const char *name;
    const char *caption;
    const char *fileName;
    bool disable;
    bool tellSaved;
};

const SaveButton kSaveButtons[] = {
    {"tabPripravaSKS", "btShraniSKS", "ShraniSKS", "SKS", true, false},
    {"tabPripravaObr", "btShraniObr", "Shranjevanje", "OBR", true, true},
    {"tabPrAnaMedHC", "btAHCShrani", "Shranjevanje", "OBR", true, true},
    {"tabPripravaParametri", "btShraniPar", "Shranjevanje", "PARAM", true, false},
    {"tabPrGrupe", "btPrGrupeShrani", "Shrani", "xg_grupe", false, true},
    {"tabPripr023", "btShrani023", "Shrani", "xg_grupe", false, true},
};

// The "Prekini" buttons, which ask the running loop to stop.
const char *const kAbortButtons[][2] = {
    {"tabPrSplosne", "btPrekini"},         {"tabOsSplosno", "btOsvPrekini"},     {"tabOsveziSKS", "btSKSPrekini"},
    {"tabOsveziParametri", "btParPrekini"}, {"tabOsveziOBR", "btPrekiniObr"},    {"tabOsveziAnaMedHC", "btAHCPrekini"},
};

// The title a page shows: the menu caption that opens it.
QString pageTitle(const QString &page)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("tabNastavi"), QStringLiteral("Nastavitev")},
        {QStringLiteral("tabOsSplosno"), QStringLiteral("Osveževanje: Splošne tabele")},
        {QStringLiteral("tabOsveziSKS"), QStringLiteral("Osveževanje: Skupni šifranti")},
        {QStringLiteral("tabOsveziOBR"), QStringLiteral("Osveževanje: Obrazci")},
        {QStringLiteral("tabOsveziParametri"), QStringLiteral("Osveževanje: Parametri")},
        {QStringLiteral("tabOsveziGrupe"), QStringLiteral("Osveževanje: Grupe,Aktivnosti")},
        {QStringLiteral("tabOsvPal"), QStringLiteral("Osveževanje: Palete")},
        {QStringLiteral("tabOsveziAnaMedHC"), QStringLiteral("Osveževanje: Analize med.podatkov")},
        {QStringLiteral("TabOsvezi023"), QStringLiteral("Osveževanje: Grupe 023")},
        {QStringLiteral("tabPripravaSKS"), QStringLiteral("Priprava: Skupni šifranti")},
        {QStringLiteral("tabPripravaObr"), QStringLiteral("Priprava: Obrazci")},
        {QStringLiteral("tabPripravaParametri"), QStringLiteral("Priprava: Parametri")},
        {QStringLiteral("tabPrGrupe"), QStringLiteral("Priprava: Grupe,aktivnosti")},
        {QStringLiteral("tabPrPalete"), QStringLiteral("Priprava: Palete")},
        {QStringLiteral("tabPrAnaMedHC"), QStringLiteral("Priprava: Analize med.podatkov")},
        {QStringLiteral("tabPripr023"), QStringLiteral("Priprava: Grupe 023")},
        {QStringLiteral("tabHelp"), QStringLiteral("Pomoč")},
    };
    return titles.value(page);
}

QLineEdit *namedEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QCheckBox *namedCheck(const QString &name, const QString &caption, QWidget *parent)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    return check;
}

QPushButton *namedButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QPlainTextEdit *namedMemo(const QString &name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    return memo;
}

} // namespace

TfmRFS::TfmRFS(const QStringList &arguments, QWidget *parent) : QMainWindow(parent)
{
    fmRFS = this;
    setObjectName(QStringLiteral("fmRFS"));
    setWindowTitle(kCaption);
    resize(800, 600);
    pcRFS = new QTabWidget(this);
    pcRFS->setObjectName(QStringLiteral("pcRFS"));
    pcRFS->tabBar()->hide();
    setCentralWidget(pcRFS);
    buildPages();
    buildMenus();
    tiAutoStart = new QTimer(this);
    tiAutoStart->setObjectName(QStringLiteral("tiAutoStart"));
    tiAutoStart->setSingleShot(true);
    tiAutoStart->setInterval(500);
    connect(tiAutoStart, &QTimer::timeout, this, &TfmRFS::tiAutoStartTimer);
    FormCreate(arguments);
}

QWidget *TfmRFS::addPage(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    pcRFS->addTab(w, name);
    pages_.insert(name, w);
    return w;
}

QWidget *TfmRFS::page(const QString &name) const
{
    return pages_.value(name);
}

void TfmRFS::showPage(const QString &name)
{
    if (QWidget *w = page(name))
        pcRFS->setCurrentWidget(w);
}

void TfmRFS::buildPages()
{
    QHash<QString, QVBoxLayout *> layouts;
    QHash<QString, QHBoxLayout *> buttonRows;
    for (const QString &name : kPages) {
        QWidget *w = addPage(name);
        auto *layout = new QVBoxLayout(w);
        layouts.insert(name, layout);
        const QString title = pageTitle(name);
        if (!title.isEmpty()) {
            auto *label = new QLabel(title, w);
            QFont bold = label->font();
            bold.setBold(true);
            bold.setPointSizeF(bold.pointSizeF() * 1.2);
            label->setFont(bold);
            layout->addWidget(label);
        }
    }
    auto pageLayout = [&](const char *name) { return layouts.value(QString::fromLatin1(name)); };
    // The buttons of a page stand in one row below its fields.
    auto buttonRow = [&](const char *name) {
        const QString page = QString::fromLatin1(name);
        if (!buttonRows.contains(page))
            buttonRows.insert(page, new QHBoxLayout);
        return buttonRows.value(page);
    };
    auto pathRow = [&](const char *name, QLineEdit *edit) {
        auto *row = new QFormLayout;
        row->addRow(QStringLiteral("Pot za datoteke:"), edit);
        pageLayout(name)->addLayout(row);
    };

    // Help: three empty memos.
    auto *pcHelp = new QTabWidget(page(QStringLiteral("tabHelp")));
    pcHelp->setObjectName(QStringLiteral("pcHelp"));
    for (const char *caption : {"Klicni parametri", "Priprava podatkov", "Osveževanje"})
        pcHelp->addTab(new QPlainTextEdit, QString::fromUtf8(caption));
    pageLayout("tabHelp")->addWidget(pcHelp);

    // Settings.
    QWidget *settings = page(QStringLiteral("tabNastavi"));
    edNPot = namedEdit(QStringLiteral("edNPot"), settings);
    edNPotLog = namedEdit(QStringLiteral("edNPotLog"), settings);
    cbNSamoPreverjanje = namedCheck(QStringLiteral("cbNSamoPreverjanje"), QStringLiteral("Samo preverjanje:"), settings);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Pot za datoteke:"), edNPot);
    form->addRow(QStringLiteral("Pot za Log datoteko"), edNPotLog);
    form->addRow(QString(), cbNSamoPreverjanje);
    auto *repl = new QGroupBox(settings);
    repl->setObjectName(QStringLiteral("gbReplikacija"));
    cbReplikacija = namedCheck(QStringLiteral("cbReplikacija"), QStringLiteral("Replikacija"), repl);
    edNReplPot = namedEdit(QStringLiteral("edNReplPot"), repl);
    edNReplPotLog = namedEdit(QStringLiteral("edNReplPotLog"), repl);
    auto *replForm = new QFormLayout(repl);
    replForm->addRow(QString(), cbReplikacija);
    replForm->addRow(QStringLiteral("Pot za datoteke:"), edNReplPot);
    replForm->addRow(QStringLiteral("Pot za Log datoteko:"), edNReplPotLog);
    form->addRow(repl);
    edOwner = namedEdit(QStringLiteral("edOwner"), settings);
    form->addRow(QStringLiteral("Lastnik tabel:"), edOwner);
    btNShrani = namedButton(QStringLiteral("btNShrani"), QStringLiteral("Shrani"), settings);
    connect(btNShrani, &QPushButton::clicked, this, &TfmRFS::btNShraniClick);
    pageLayout("tabNastavi")->addLayout(form);
    buttonRow("tabNastavi")->addWidget(btNShrani);

    // The fields the refresh and prepare pages show.
    edPotSKS = namedEdit(QStringLiteral("edPotSKS"), page(QStringLiteral("tabOsveziSKS")));
    cbSKSsamoPreverjanje = namedCheck(QStringLiteral("cbSKSsamoPreverjanje"), QStringLiteral("Samo preverjanje"),
                                      page(QStringLiteral("tabOsveziSKS")));
    pathRow("tabOsveziSKS", edPotSKS);
    pageLayout("tabOsveziSKS")->addWidget(cbSKSsamoPreverjanje);
    edPotOBR = namedEdit(QStringLiteral("edPotOBR"), page(QStringLiteral("tabOsveziOBR")));
    cbOBRsamoPreverjanje = namedCheck(QStringLiteral("cbOBRsamoPreverjanje"), QStringLiteral("Samo preverjanje"),
                                      page(QStringLiteral("tabOsveziOBR")));
    pathRow("tabOsveziOBR", edPotOBR);
    pageLayout("tabOsveziOBR")->addWidget(cbOBRsamoPreverjanje);
    edOsvFile = namedEdit(QStringLiteral("edOsvFile"), page(QStringLiteral("tabOsSplosno")));
    cbSamoPregled = namedCheck(QStringLiteral("cbSamoPregled"), QStringLiteral("Samo pregled"), page(QStringLiteral("tabOsSplosno")));
    auto *fileRow = new QFormLayout;
    fileRow->addRow(QStringLiteral("Struktura:"), edOsvFile);
    pageLayout("tabOsSplosno")->addLayout(fileRow);
    pageLayout("tabOsSplosno")->addWidget(cbSamoPregled);
    laSplosne = new QLabel(page(QStringLiteral("tabPrSplosne")));
    laSplosne->setObjectName(QStringLiteral("laSplosne"));
    edSplosnoFilter = namedEdit(QStringLiteral("edSplosnoFilter"), page(QStringLiteral("tabPrSplosne")));
    pageLayout("tabPrSplosne")->addWidget(laSplosne);
    auto *filterRow = new QFormLayout;
    filterRow->addRow(QStringLiteral("Filter:"), edSplosnoFilter);
    pageLayout("tabPrSplosne")->addLayout(filterRow);
    meGrupInit = namedMemo(QStringLiteral("meGrupInit"), page(QStringLiteral("tabPrGrupe")));
    pageLayout("tabPrGrupe")->addWidget(meGrupInit);
    mePalInit = namedMemo(QStringLiteral("mePalInit"), page(QStringLiteral("tabPrPalete")));
    pageLayout("tabPrPalete")->addWidget(mePalInit);

    BuildPreparePages(
        *this, [&](const char *name) { return pageLayout(name); }, [&](const char *name) { return buttonRow(name); });
    BuildGroupPages(*this, [&](const char *name) { return pageLayout(name); });
    BuildRefreshPages(
        *this, [&](const char *name) { return pageLayout(name); }, [&](const char *name) { return buttonRow(name); });
    for (const PageButton &b : kPageButtons) {
        QPushButton *button = namedButton(QString::fromLatin1(b.name), QString::fromUtf8(b.caption), page(QString::fromLatin1(b.page)));
        const RfsAction action = b.action;
        connect(button, &QPushButton::clicked, this, [this, action] { pressItem(action); });
        buttonRow(b.page)->addWidget(button);
    }
    for (const SaveButton &b : kSaveButtons) {
        QPushButton *button = namedButton(QString::fromLatin1(b.name), QString::fromUtf8(b.caption), page(QString::fromLatin1(b.page)));
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, button, b] {
            SaveRunMemoClick(*this, button, QString::fromLatin1(b.fileName), b.disable, b.tellSaved);
        });
        buttonRow(b.page)->addWidget(button);
    }
    // The initialisation of groups and pallets kept in the data folder.
    const QList<std::tuple<const char *, const char *, QPlainTextEdit *, const char *>> inits = {
        {"tabPrGrupe", "btShrGrupeInit", meGrupInit, "xg_grupe.str"},
        {"tabPripr023", "btShrInit023", meGrupInit, "xg_grupe.str"},
        {"tabPrPalete", "btPrPalShr", mePalInit, "xp_palet.str"}};
    for (const auto &[pageName, name, memo, file] : inits) {
        QPushButton *button = namedButton(QString::fromLatin1(name), QStringLiteral("Shrani inicializacijo"),
                                          page(QString::fromLatin1(pageName)));
        connect(button, &QPushButton::clicked, this, [this, memo = memo, file = QString::fromLatin1(file)] {
            try {
                win::writeTextFile(win::localPath(ctx.dataFolder + file), memo->toPlainText(), win::TextEncoding::Cp1250);
            } catch (const win::FileError &e) {
                rfs::ShowMessageDialog(win::toCp1250(e.message()), mtError, mbOK);
            }
        });
        buttonRow(pageName)->addWidget(button);
    }
    for (const auto &b : kAbortButtons) {
        QPushButton *button = namedButton(QString::fromLatin1(b[1]), QStringLiteral("Prekini"), page(QString::fromLatin1(b[0])));
        connect(button, &QPushButton::clicked, this, [this] { ctx.abort = true; });
        buttonRow(b[0])->addWidget(button);
    }
    for (auto row = buttonRows.cbegin(); row != buttonRows.cend(); ++row) {
        row.value()->addStretch();
        layouts.value(row.key())->addLayout(row.value());
    }
    for (const QString &name : kPages)
        if (name != u"tabHelp" && name != u"tabPrGrupe" && name != u"tabPrPalete")
            layouts.value(name)->addStretch();
}

void TfmRFS::buildMenus()
{
    auto item = [this](QMenu *menu, const char *name, const QString &caption, std::function<void()> handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, std::move(handler));
        menuItems.insert(a->objectName(), a);
        return a;
    };
    auto topMenu = [this](const char *name, const QString &caption, std::function<void()> handler) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        connect(menu, &QMenu::aboutToShow, this, std::move(handler));
        menuItems.insert(menu->menuAction()->objectName(), menu->menuAction());
        return menu;
    };
    auto pageItem = [this, item](QMenu *menu, const char *name, const QString &caption, const char *pageName,
                                 bool logging) {
        return item(menu, name, caption, [this, pageName, logging] {
            if (logging)
                runrecords::InitBusinessLogging(ctx);
            showPage(QString::fromLatin1(pageName));
        });
    };
    auto showNull = [this] { showPage(QStringLiteral("TabNull")); };

    QMenu *logon = topMenu("Connect1", QStringLiteral("Prijava/Nastavitev"), showNull);
    item(logon, "Prijava1", QStringLiteral("Prijava"), [this] { LogOn(); });
    item(logon, "Nastavitev1", QStringLiteral("Nastavitev"), [this] { showPage(QStringLiteral("tabNastavi")); });
    mmActivateLargeRB = item(logon, "mmActivateLargeRB", QStringLiteral("LargeRB ON"), [this] { mmActivateLargeRBClick(); });
    mmActivateLargeRB->setCheckable(true);

    QMenu *refresh = topMenu("mmOsvezevanje", QStringLiteral("Osveževanje"), showNull);
    mmOsvezevanje = refresh->menuAction();
    pageItem(refresh, "mmOsvSplosne", QStringLiteral("Splošne tabele"), "tabOsSplosno", true);
    pageItem(refresh, "mmOsveziSKS", QStringLiteral("Skupni šifranti"), "tabOsveziSKS", true);
    pageItem(refresh, "mmOsveziObr", QStringLiteral("Obrazci"), "tabOsveziOBR", true);
    pageItem(refresh, "mmOsveziParametri", QStringLiteral("Parametri"), "tabOsveziParametri", false);
    pageItem(refresh, "mmOsveziGrupe", QStringLiteral("Grupe,Aktivnosti"), "tabOsveziGrupe", false);
    pageItem(refresh, "mmOsveziPalete", QStringLiteral("Palete"), "tabOsvPal", false);
    pageItem(refresh, "mmAnalizemedpodatkovOsv", QStringLiteral("Analize med.podatkov"), "tabOsveziAnaMedHC", false);
    pageItem(refresh, "mmGrupe023", QStringLiteral("Grupe 023"), "TabOsvezi023", false);

    QMenu *prepare = topMenu("mmPriprava", QStringLiteral("Priprava"), showNull);
    mmPriprava = prepare->menuAction();
    item(prepare, "mmPriprSplosno", QStringLiteral("Splošne tabele"), [this] {
        laSplosne->setText(QStringLiteral("Priprava splošnih tabel"));
        showPage(QStringLiteral("tabPrSplosne"));
    });
    item(prepare, "MasterDetailtabele", QStringLiteral("Master/Detail tabele"), [this] {
        laSplosne->setText(QStringLiteral("Priprava Master/Detail tabel"));
        showPage(QStringLiteral("tabPrSplosne"));
    })->setVisible(false);
    item(prepare, "mmKrStrukture", QStringLiteral("Kreiranje strukture za splošne tabele"), [this] {
        TfmNastavi fmNastavi(ctx, this);
        fmNastavi.detailOpened = [this](bool detail) { findChild<QCheckBox *>(QStringLiteral("cbDetail"))->setChecked(detail); };
        fmNastavi.exec();
    });
    item(prepare, "mmKreiranjeMasterDetailstrukture", QStringLiteral("Kreiranje Master/Detail strukture"), [this] {
        TfmNastMast fmNastMast(ctx, this);
        fmNastMast.exec();
    });
    pageItem(prepare, "mmPripraviSKS", QStringLiteral("Skupni šifranti"), "tabPripravaSKS", false);
    pageItem(prepare, "mmPripraviObrazci", QStringLiteral("Obrazci"), "tabPripravaObr", false);
    pageItem(prepare, "mmPripraviParametri", QStringLiteral("Parametri"), "tabPripravaParametri", false);
    item(prepare, "mmGrupeaktivnosti", QStringLiteral("Grupe,aktivnosti"), [this] {
        const QString path = win::localPath(ctx.dataFolder + QStringLiteral("xg_grupe.str"));
        if (QFileInfo(path).isFile())
            meGrupInit->setPlainText(win::readCp1250File(path));
        showPage(QStringLiteral("tabPrGrupe"));
    });
    item(prepare, "mmPrPalete", QStringLiteral("Palete"), [this] {
        const QString path = win::localPath(ctx.dataFolder + QStringLiteral("xp_palet.str"));
        mePalInit->setPlainText(QFileInfo(path).isFile() ? win::readCp1250File(path) : QString());
        showPage(QStringLiteral("tabPrPalete"));
    });
    pageItem(prepare, "AnalizemedpodatkovPrip", QStringLiteral("Analize med.podatkov"), "tabPrAnaMedHC", false);
    pageItem(prepare, "mmpriprGrupe0231", QStringLiteral("Grupe 023"), "tabPripr023", false);

    // Items of the bar itself.
    auto barItem = [this](const char *name, const QString &caption, std::function<void()> handler) {
        QAction *a = menuBar()->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, std::move(handler));
        menuItems.insert(a->objectName(), a);
    };
    barItem("Pomo1", QStringLiteral("Pomoč"), [this] { showPage(QStringLiteral("tabHelp")); });
    barItem("mmKonec", QStringLiteral("Konec"), [this] { close(); });
    EnableWorkMenus(false);
}

void TfmRFS::FormCreate(const QStringList &arguments)
{
    ctx.firstActivation = true;
    ctx.baseCaption = windowTitle();
    ctx.commandList.clear();
    ctx.replicationRun = false;
    ctx.runRecords = false;
    ctx.batchPrepare = false;
    ctx.replication = false;
    ctx.tagList.clear();
    ctx.current.userTavn = QStringLiteral("TAVN");
    ctx.current.userFaktur = QStringLiteral("FAKTUR");
    LoadSettings();
    showPage(QStringLiteral("TabNull"));
    ctx.hasArguments = !arguments.isEmpty();
    for (int i = 0; i < 6; ++i)
        ctx.params[i] = arguments.value(i);
    if (arguments.size() > 4) {
        ctx.dataFolder = rfssettings::withSeparator(arguments[4]);
        ctx.logFolder = ctx.dataFolder;
    }
    if (arguments.size() > 5)
        ctx.logFolder = rfssettings::withSeparator(arguments[5]);
    showFolders();
    ctx.batch = false;
}

void TfmRFS::LoadSettings()
{
    try {
        rfssettings::LoadSettings(ctx);
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
    }
    for (QLineEdit *edit : {edPotSKS, edPotOBR, edNPot})
        edit->setText(ctx.dataFolder);
    for (QCheckBox *check : {cbSamoPregled, cbNSamoPreverjanje, cbSKSsamoPreverjanje, cbOBRsamoPreverjanje})
        check->setChecked(ctx.checkOnly);
    cbReplikacija->setChecked(ctx.replication);
}

void TfmRFS::SaveSettings()
{
    try {
        rfssettings::SaveSettings(ctx);
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
    }
}

bool TfmRFS::CheckSettingsFolders()
{
    return rfssettings::CheckFolder(edNPot->text()) && rfssettings::CheckFolder(edNPotLog->text());
}

void TfmRFS::EnableWorkMenus(bool enabled)
{
    mmOsvezevanje->setEnabled(enabled);
    mmPriprava->setEnabled(enabled);
}

void TfmRFS::ShowMessageUnlessQuiet(const QString &text)
{
    if (!ctx.batch)
        rfs::ShowMessageDialog(win::toCp1250(text), mtInformation, mbOK);
}

void TfmRFS::showFolders()
{
    edNPotLog->setText(ctx.logFolder);
    edNPot->setText(ctx.dataFolder);
    edNReplPotLog->setText(ctx.replLogFolder);
    edNReplPot->setText(ctx.replDataFolder);
    edOwner->setText(ctx.tableOwner);
}

void TfmRFS::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!startUpDone_)
        QTimer::singleShot(0, this, &TfmRFS::FormActivate);
}

void TfmRFS::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && startUpDone_)
        showFolders();
}

void TfmRFS::FormActivate()
{
    showFolders();
    if (startUpDone_)
        return;
    startUpDone_ = true;
    startUp();
}

bool TfmRFS::takeCommandFile()
{
    TCommandRunner runner(ctx, *this);
    if (!runner.loadCommandList())
        return false;
    const TRfsCommand first = ctx.commandList.isEmpty() ? TRfsCommand{} : parseCommand(ctx.commandList.first());
    if (first.word == u"CONNECT") {
        ctx.autoLogon = true;
        if (!first.arg1.isEmpty())
            ctx.logonUser = first.arg1.toUpper();
        const QString database = TCommandRunner::databaseOfLine(ctx, first.arg3.toUpper());
        if (!database.isEmpty())
            ctx.logonDatabase = database;
        ctx.passwordKnown = ResolvePassword(ctx.logonDatabase, ctx.logonUser, first.arg2, ctx.logonPassword);
    }
    return true;
}

void TfmRFS::startUp()
{
    const QString p1 = ctx.param(1);
    // A command file, or any command line without a display, is a batch run; its questions
    // answer themselves only where nobody can (no display).
    if (p1.startsWith(u'@') || (ctx.hasArguments && batchUnattended()))
        ctx.batch = true;
    if (!CheckSettingsFolders())
        showPage(QStringLiteral("tabNastavi"));
    if (p1.startsWith(QStringLiteral("@MU_"), Qt::CaseInsensitive)) {
        ctx.multiInstallation = true;
        ctx.autoLogon = true;
    }
    if (p1.startsWith(u'@') && !takeCommandFile()) {
        close();
        return;
    }
    LogOn();
    if (!ctx.osOracle.isConnected()) {
        if (ctx.hasArguments)
            TCommandRunner::reportFailure(QStringLiteral("no logon as ") + ctx.logonUser + u'@' + ctx.logonDatabase +
                                          QStringLiteral(": the command line was not run"));
        close();
        return;
    }
    ctx.multiInstallation = rfssettings::IsMultiInstallation(ctx.logonDatabase, ctx.meMU);
    if (ctx.multiInstallation)
        setWindowTitle(ctx.baseCaption + QStringLiteral("  ") + ctx.logonUser + u'@' + ctx.logonDatabase +
                       QStringLiteral("  (MULTIUSER) "));
    if (ctx.hasArguments && (ctx.osOracle.isConnected() || !ctx.autoLogon))
        tiAutoStart->start();
    runrecords::InitBusinessLogging(ctx);
    if (!p1.isEmpty()) {
        ctx.installations.clear();
        ctx.firstActivation = false;
        if (ctx.multiInstallation)
            rfssettings::LoadInstallations(ctx);
        return;
    }
    try {
        rfssettings::LoadInstallation(ctx);
    } catch (const std::exception &e) {
        rfs::ShowMessageDialog(win::toCp1250(QString::fromUtf8(e.what())), mtError, mbOK);
    }
    ctx.autoLogon = true;
    ctx.commandList.clear();
    ctx.passwordKnown = false;
    ctx.batch = false;
    ctx.firstActivation = false;
}

void TfmRFS::LogOn()
{
    fmConnectOn = new TfmConnectOn(ctx, this);
    if (!ctx.multiInstallation) {
        ctx.autoLogon = ctx.passwordKnown;
        ctx.passwordKnown = false;
    }
    fmConnectOn->exec();
    EnableWorkMenus(ctx.osOracle.isConnected());
    setWindowTitle(ctx.baseCaption + QStringLiteral("       ") + ctx.logonDatabase.toUpper());
}

bool TfmRFS::logOnFromLine()
{
    if (!fmConnectOn)
        fmConnectOn = new TfmConnectOn(ctx, this);
    fmConnectOn->fillFields();
    fmConnectOn->btConnectClick();
    const bool connected = ctx.osOracle.isConnected();
    EnableWorkMenus(connected);
    QString caption = ctx.baseCaption + QStringLiteral("       ") + ctx.logonUser.toUpper() + u'@' + ctx.logonDatabase.toUpper();
    QStringList lines;
    if (rfssettings::IsMultiInstallation(ctx.logonDatabase, lines))
        caption += QStringLiteral("  (MULTIUSER) ");
    setWindowTitle(caption);
    return connected;
}

void TfmRFS::setRunning(bool running)
{
    running_ = running;
    menuBar()->setEnabled(!running);
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfmRFS::tiAutoStartTimer()
{
    tiAutoStart->stop();
    const QString user = ctx.logonUser;
    const QString database = ctx.logonDatabase;
    const QString password = ctx.logonPassword;
    setRunning(true);
    TCommandRunner runner(ctx, *this);
    auto pass = [&runner] {
        try {
            runner.RunCommandList();
        } catch (const std::exception &e) {
            TCommandRunner::reportFailure(QString::fromUtf8(e.what()));
        }
    };
    if (ctx.multiInstallation) {
        for (const TRfsInstallation &installation : std::as_const(ctx.installations)) {
            ctx.current = installation;
            ctx.logonDatabase = installation.instance;
            pass();
        }
    } else {
        pass();
    }
    ctx.logonUser = user;
    ctx.logonDatabase = database;
    ctx.logonPassword = password;
    setRunning(false);
    close();
}

void TfmRFS::btNShraniClick()
{
    if (!CheckSettingsFolders())
        return;
    ctx.dataFolder = rfssettings::withSeparator(edNPot->text());
    ctx.logFolder = rfssettings::withSeparator(edNPotLog->text());
    ctx.replDataFolder = rfssettings::withSeparator(edNReplPot->text());
    ctx.replLogFolder = rfssettings::withSeparator(edNReplPotLog->text());
    ctx.checkOnly = cbNSamoPreverjanje->isChecked();
    ctx.replication = cbReplikacija->isChecked();
    ctx.tableOwner = edOwner->text();
    SaveSettings();
    LoadSettings();
    showPage(QStringLiteral("TabNull"));
}

void TfmRFS::mmActivateLargeRBClick()
{
    // The menu has already toggled the mark; the state follows the mark as it was.
    const bool wasChecked = !mmActivateLargeRB->isChecked();
    mmActivateLargeRB->setChecked(wasChecked);
    if (runrecords::SetLargeRollbackSegment(ctx, wasChecked))
        mmActivateLargeRB->setChecked(!wasChecked);
}

void TfmRFS::setLargeRbMark(bool checked)
{
    mmActivateLargeRB->setChecked(checked);
}

QString TfmRFS::pageOf(RfsAction action) const
{
    if (action == RfsAction::PrepareGeneral)
        return QStringLiteral("tabPrSplosne");
    if (action == RfsAction::RefreshGeneral)
        return QStringLiteral("tabOsSplosno");
    for (const PageButton &b : kPageButtons)
        if (b.action == action)
            return QString::fromLatin1(b.page);
    return QString();
}

bool TfmRFS::runItem(RfsAction action, const TRfsItem &item, QString &failure)
{
    // A command line opens the page and sets what the Part's dispatcher sets before it presses
    // the page's button: a refresh line always writes, into the folder of the run.
    showPage(pageOf(action));
    if (action == RfsAction::RefreshSKS) {
        cbSKSsamoPreverjanje->setChecked(false);
        edPotSKS->setText(ctx.dataFolder);
    }
    if (action == RfsAction::RefreshOBR)
        cbOBRsamoPreverjanje->setChecked(false);
    if (action == RfsAction::RefreshOBR || action == RfsAction::RefreshParam)
        edPotOBR->setText(ctx.dataFolder);
    if (action == RfsAction::RefreshGeneral) {
        cbSamoPregled->setChecked(false);
        edOsvFile->setText(item.structureFile);
    }
    if (action == RfsAction::PrepareGeneral) {
        edSplosnoFilter->setText(item.filter);
        laSplosne->setText(QStringLiteral("Priprava splošnih tabel"));
    }
    return runAction(action, item, failure);
}

bool TfmRFS::runAction(RfsAction action, const TRfsItem &item, QString &failure)
{
    if (action >= RfsAction::RefreshSKS)
        runrecords::InitBusinessLogging(ctx);
    bool ok = false;
    auto run = [&] { ok = runRfsAction(ctx, action, item, failure); };
    if (action == RfsAction::RefreshParam && rfsActionAvailable(action))
        runrecords::WithParamTriggersOff(ctx, run);
    else
        run();
    return ok;
}

void TfmRFS::pressItem(RfsAction action)
{
    if (running_)
        return;
    QString failure;
    setRunning(true);
    try {
        // A press runs with what the page shows: its boxes, path fields and structure file.
        runAction(action, TRfsItem{}, failure);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    setRunning(false);
    if (!failure.isEmpty())
        ShowMessageUnlessQuiet(failure);
}

void TfmRFS::closeEvent(QCloseEvent *event)
{
    if (running_) {
        event->ignore();
        return;
    }
    // Work left open ends with the program, rolled back; an unattended run says so.
    if (ctx.osOracle.isConnected()) {
        try {
            if (ctx.osOracle.inTransaction()) {
                ctx.osOracle.rollback();
                if (ctx.batch)
                    TCommandRunner::reportNotice(QStringLiteral("the open work of the session is rolled back"));
            }
            ctx.osOracle.logOff();
        } catch (const std::exception &) {
        }
    }
    QMainWindow::closeEvent(event);
}
