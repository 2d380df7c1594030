/*
 * Lets the user edit the main form's settings, the file of shortcuts and popup macros, and a
 * system parameter kept in the database, on three pages of a stack. The constructor builds pages
 * and menu, sets the texts and copies the main form's fields into the controls; applySettings
 * copies them back, and btSaveToDiskClick then also writes the ini file. The macro file is read
 * once the window has been shown. On that page lPopMemo_ holds the popup texts by sgMC row number,
 * so a change to the grid's rows needs the same change in the list.
 */
#include "shell/setup.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/ora/OracleError.h"
#include "platform/win/FileError.h"
#include "platform/win/IniFile.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Macros.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/tabUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The wait, in milliseconds, between FormActivate and the automatic save when autoSave is set.
constexpr int kAutoSaveMs = 500;
// The value of currShrani that ticks cbSavePassword and makes btSaveToDiskClick hand the password
// to shraniGeslo. applySettings stores "N" when the box is not ticked.
const QString kShrani = QStringLiteral("ECM1");

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

// A plain text setting: its edit and the main form's field.
struct TFmSetup::TextField {
    QLineEdit *edit;
    // A pointer to member, so one table serves both directions: fillControls reads main_->*field
    // and applySettings writes it.
    QString MainSettings::*field;
};

TFmSetup::TFmSetup(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("FmSetup"));
    // Closing destroys the window, so no pointer to it may be used after the event loop has run
    // the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    mmSetup = new QMenuBar(this);
    layout->setMenuBar(mmSetup);
    pcSetup = new QStackedWidget(this);
    pcSetup->setObjectName(QStringLiteral("pcSetup"));
    TabParam = buildParamPage();
    TabSM = buildMacroPage();
    tabTavrSys = buildSpecialPage();
    pcSetup->addWidget(TabParam);
    pcSetup->addWidget(TabSM);
    pcSetup->addWidget(tabTavrSys);
    layout->addWidget(pcSetup, 1);
    tiAutoSave = new QTimer(this);
    tiAutoSave->setObjectName(QStringLiteral("tiAutoSave"));
    tiAutoSave->setInterval(kAutoSaveMs);
    // One shot is enough, because the slot it calls ends by closing the window.
    tiAutoSave->setSingleShot(true);
    tiAutoSave->setTimerType(Qt::PreciseTimer);
    connect(tiAutoSave, &QTimer::timeout, this, &TFmSetup::btSaveToDiskClick);
    // The menu has to exist before setLanguageTexts, which sets the titles of its entries through
    // the stored pointers and would otherwise follow null ones.
    buildMenu();
    setLanguageTexts();
    resize(820, 700);
    // Keeps the user name from before any edit; applySettings overwrites connUser, and shraniGeslo
    // later needs both names.
    trenUser = main_->connUser;
    // Must be set before FormActivate runs, as btReadClick takes the file to load from this edit.
    edShortFile->setText(main_->currMacroFile);
    fillControls();
    // Gives laStat its first text, which popupsInUse depends on, so it has to follow
    // setLanguageTexts. It also brings the macro page to the front, which is why the parameter
    // page is chosen after it.
    showShortcuts();
    pcSetup->setCurrentWidget(TabParam);
}

QList<TFmSetup::TextField> TFmSetup::textFields() const
{
    // Holds the settings that pass between edit and field unchanged. Those that need a conversion,
    // a check or a second field are handled one by one in fillControls and applySettings. The
    // edits must already exist, since the table copies their pointers.
    return {
        {edUser, &MainSettings::connUser},
        {edPassword, &MainSettings::connPassword},
        {edPasswordUtil, &MainSettings::connPasswordUtil},
        {edServer, &MainSettings::connServer},
        {edTavreloUser, &MainSettings::CurrentUserIpl},
        {edLanguage, &MainSettings::currLanguage},
        {edDesc, &MainSettings::currDescriptor},
        {edMDQDir, &MainSettings::CurrentMDQInitDir},
        {edMDQFile, &MainSettings::CurrentMDQLast},
        {edPartDir, &MainSettings::CurrentPartInitDir},
        {edPartFile, &MainSettings::CurrentPartFile},
        {edPLDir, &MainSettings::TmpCurrentEditInitDir},
        {edVerUser, &MainSettings::currVerOwner},
        {edVerFile, &MainSettings::currVerFile},
        {edVerType, &MainSettings::currVerType},
        {edPrProject, &MainSettings::CurrentActiveProject},
        {edPrType, &MainSettings::CurrentActiveType},
        {edScriptDir, &MainSettings::currentScriptDir},
        {edScriptFile, &MainSettings::currentScript},
        {edMacroFile, &MainSettings::currMacroFile},
        {edRefreshDir, &MainSettings::currentRefreshDir},
        {edCompareDir, &MainSettings::CurrentCheckInitDir},
        {edLargeRB, &MainSettings::currLargeRBName},
        {edShowLog, &MainSettings::currShowLogType},
        {edLoader, &MainSettings::currLoader},
        {edTavreloDir, &MainSettings::currTAVRELODir},
    };
}

QWidget *TFmSetup::buildParamPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabParam"));
    edUser = lineEdit(page, "edUser");
    edPassword = lineEdit(page, "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edPasswordUtil = lineEdit(page, "edPasswordUtil");
    edPasswordUtil->setEchoMode(QLineEdit::Password);
    edServer = lineEdit(page, "edServer");
    cbSavePassword = new QCheckBox(page);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    edDateFormat = lineEdit(page, "edDateFormat");
    edTavreloUser = lineEdit(page, "edTavreloUser");
    edLanguage = lineEdit(page, "edLanguage");
    edLastnik = lineEdit(page, "edLastnik");
    cbEditPLFont = new QComboBox(page);
    cbEditPLFont->setObjectName(QStringLiteral("cbEditPLFont"));
    cbEditPLFont->addItems({QStringLiteral("Ms Sans Serif"), QStringLiteral("Courier New")});
    edPLFont = lineEdit(page, "edPLFont");
    cbForceOCI = new QComboBox(page);
    cbForceOCI->setObjectName(QStringLiteral("cbForceOCI"));
    cbForceOCI->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    edDesc = lineEdit(page, "edDesc");
    edMDQDir = lineEdit(page, "edMDQDir");
    edMDQFile = lineEdit(page, "edMDQFile");
    edPartDir = lineEdit(page, "edPartDir");
    edPartFile = lineEdit(page, "edPartFile");
    edPLDir = lineEdit(page, "edPLDir");
    edVerUser = lineEdit(page, "edVerUser");
    edVerFile = lineEdit(page, "edVerFile");
    edVerType = lineEdit(page, "edVerType");
    edLastVer = lineEdit(page, "edLastVer");
    edPrProject = lineEdit(page, "edPrProject");
    edPrType = lineEdit(page, "edPrType");
    edScriptDir = lineEdit(page, "edScriptDir");
    edScriptFile = lineEdit(page, "edScriptFile");
    edMacroFile = lineEdit(page, "edMacroFile");
    edRefreshDir = lineEdit(page, "edRefreshDir");
    edCompareDir = lineEdit(page, "edCompareDir");
    cbSmall = new QCheckBox(page);
    cbSmall->setObjectName(QStringLiteral("cbSmall"));
    edTop = lineEdit(page, "edTop");
    edLeft = lineEdit(page, "edLeft");
    edComment = lineEdit(page, "edComment");
    edLargeRB = lineEdit(page, "edLargeRB");
    edShowLog = lineEdit(page, "edShowLog");
    edLoader = lineEdit(page, "edLoader");
    edTavreloDir = lineEdit(page, "edTavreloDir");
    cbUnicode = new QCheckBox(QStringLiteral("Unicode"), page);
    cbUnicode->setObjectName(QStringLiteral("cbUnicode"));
    cbCharSet = new QComboBox(page);
    cbCharSet->setObjectName(QStringLiteral("cbCharSet"));
    // Editable, so that a stored character set outside the two offered can be shown and kept.
    cbCharSet->setEditable(true);
    cbCharSet->addItems({QStringLiteral("OEM"), QStringLiteral("RUSSIAN")});
    edCubeCompany = lineEdit(page, "edCubeCompany");
    btChangeParam = new QPushButton(page);
    btChangeParam->setObjectName(QStringLiteral("btChangeParam"));
    btSaveToDisk = new QPushButton(page);
    btSaveToDisk->setObjectName(QStringLiteral("btSaveToDisk"));
    btExit = new QPushButton(page);
    btExit->setObjectName(QStringLiteral("btExit"));

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    // Rows of edits with their labels; a titled group frames the edits of one tool.
    const auto fill = [this](QFormLayout *form, const QList<QWidget *> &controls) {
        // Each control gets its label through labelFor, which also registers it for
        // setLanguageTexts; a row added without it would stay without a translated caption.
        for (QWidget *w : controls)
            form->addRow(labelFor(w), w);
        return form;
    };
    const auto rows = [fill](QVBoxLayout *column, const QList<QWidget *> &controls) {
        column->addLayout(fill(new QFormLayout, controls));
    };
    const auto group = [fill, page](QVBoxLayout *column, const char *name, const QList<QWidget *> &controls) {
        auto *box = new QGroupBox(page);
        // setLanguageTexts finds the box again by this name to set its title, so the name must
        // match the one in its table of groups.
        box->setObjectName(QString::fromLatin1(name));
        fill(new QFormLayout(box), controls);
        column->addWidget(box);
    };
    rows(left, {edUser, edPassword, edPasswordUtil, edServer, cbSavePassword, edDateFormat, edTavreloUser, edLanguage,
                edLastnik, cbForceOCI, edDesc});
    group(left, "gbPLSQL", {edPLDir, cbEditPLFont, edPLFont});
    group(left, "gbQueries", {edMDQDir, edMDQFile});
    group(left, "gbPartSQL", {edPartDir, edPartFile});
    left->addStretch();
    group(right, "gbVersion", {edVerUser, edVerFile, edVerType, edLastVer});
    group(right, "gbProject", {edPrProject, edPrType});
    group(right, "gbScripts", {edScriptDir, edScriptFile});
    rows(right, {edMacroFile, edRefreshDir, edCompareDir, cbSmall, edTop, edLeft, edComment, edLargeRB, edShowLog,
                 edLoader, edTavreloDir, cbUnicode, cbCharSet, edCubeCompany});
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btChangeParam);
    buttons->addWidget(btSaveToDisk);
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(btChangeParam, &QPushButton::clicked, this, &TFmSetup::applySettings);
    connect(btSaveToDisk, &QPushButton::clicked, this, &TFmSetup::btSaveToDiskClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    // Written to the main form at once, without waiting for applySettings, which does not handle
    // this box. The signal is clicked and not toggled, so the setChecked in fillControls does not
    // write anything back.
    connect(cbSmall, &QCheckBox::clicked, this, [this](bool on) {
        main_->currMinimizedMain = on ? QStringLiteral("D") : QStringLiteral("N");
    });
    // editingFinished comes when the edit loses the focus or Return is pressed, so a half-typed
    // "#" is not rejected while the user is still typing.
    connect(edDesc, &QLineEdit::editingFinished, this, &TFmSetup::edDescExit);
    return page;
}

QWidget *TFmSetup::buildMacroPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSM"));
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    laStat = new QLabel(page);
    laStat->setObjectName(QStringLiteral("laStat"));
    edShortFile = lineEdit(page, "edShortFile");
    btRead = new QPushButton(QStringLiteral("Read"), page);
    btRead->setObjectName(QStringLiteral("btRead"));
    auto tool = [page](const char *name, const char *text) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        return b;
    };
    spNew = tool("spNew", "New");
    spDelete = tool("spDelete", "Delete");
    spSave = tool("spSave", "Save");
    for (QWidget *w : QList<QWidget *>{laStat, edShortFile, btRead, spNew, spDelete, spSave})
        top->addWidget(w);
    top->setStretchFactor(edShortFile, 1);
    layout->addLayout(top);

    pcSM = new QStackedWidget(page);
    tab1Short = new QWidget(pcSM);
    tab1Short->setObjectName(QStringLiteral("tab1Short"));
    sgMacro = new QTableWidget(0, 2, tab1Short);
    sgMacro->setObjectName(QStringLiteral("sgMacro"));
    sgMacro->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(tab1Short))->addWidget(sgMacro);
    Tab1Macro = new QWidget(pcSM);
    Tab1Macro->setObjectName(QStringLiteral("Tab1Macro"));
    // Only the caption of a popup lives in the grid. Its text is in lPopMemo_ under the same row
    // number and is shown in meMacro while the row is current.
    sgMC = new QTableWidget(0, 1, Tab1Macro);
    sgMC->setObjectName(QStringLiteral("sgMC"));
    sgMC->horizontalHeader()->setStretchLastSection(true);
    meMacro = new QPlainTextEdit(Tab1Macro);
    meMacro->setObjectName(QStringLiteral("meMacro"));
    auto *popLayout = new QHBoxLayout(Tab1Macro);
    popLayout->addWidget(sgMC, 1);
    popLayout->addWidget(meMacro, 2);
    pcSM->addWidget(tab1Short);
    pcSM->addWidget(Tab1Macro);
    layout->addWidget(pcSM, 1);

    connect(btRead, &QPushButton::clicked, this, &TFmSetup::btReadClick);
    connect(spNew, &QToolButton::clicked, this, &TFmSetup::spNewClick);
    connect(spDelete, &QToolButton::clicked, this, &TFmSetup::spDeleteClick);
    connect(spSave, &QToolButton::clicked, this, &TFmSetup::spSaveClick);
    connect(sgMC, &QTableWidget::currentCellChanged, this, &TFmSetup::sgMCCurrentChanged);
    connect(meMacro, &QPlainTextEdit::textChanged, this, &TFmSetup::meMacroChange);
    sgMC->verticalHeader()->setSectionsMovable(true);
    connect(sgMC->verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // The grid's rows stay in their places; the row's caption and text move instead.
        const QSignalBlocker blocker(sgMC->verticalHeader());
        // Undoes the drag in the header, so that visual and logical row numbers stay equal, as the
        // index into lPopMemo_ requires. Dragging row 0 to place 2 is first reversed with
        // moveSection(2, 0), then carried out on the data by sgMCRowMoved(0, 2).
        sgMC->verticalHeader()->moveSection(to, from);
        sgMCRowMoved(from, to);
    });
    return page;
}

QWidget *TFmSetup::buildSpecialPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabTavrSys"));
    auto *layout = new QFormLayout(page);
    edSysVersion = lineEdit(page, "edSysVersion");
    sysSysSave = new QPushButton(page);
    sysSysSave->setObjectName(QStringLiteral("sysSysSave"));
    laSpecial_ = new QLabel(page);
    layout->addRow(laSpecial_);
    layout->addRow(labelFor(edSysVersion), edSysVersion);
    layout->addRow(sysSysSave);
    connect(sysSysSave, &QPushButton::clicked, this, &TFmSetup::sysSysSaveClick);
    return page;
}

void TFmSetup::buildMenu()
{
    // The entries are made with empty texts; setLanguageTexts fills them in the chosen language.
    mmFile_ = mmSetup->addMenu(QString());
    mmSave_ = mmFile_->addAction(QString(), this, &TFmSetup::btSaveToDiskClick);
    mmParams_ = mmSetup->addAction(QString(), this, [this] { pcSetup->setCurrentWidget(TabParam); });
    mmShortcutsMacros_ = mmSetup->addMenu(QString());
    mmShortcuts_ = mmShortcutsMacros_->addAction(QString(), this, &TFmSetup::showShortcuts);
    mmMacros_ = mmShortcutsMacros_->addAction(QString(), this, &TFmSetup::showPopups);
    mmSpecial_ = mmSetup->addAction(QString(), this, &TFmSetup::mmSpecialClick);
    mmExit_ = mmSetup->addAction(QString(), this, &QWidget::close);
}

QLabel *TFmSetup::labelFor(QWidget *control)
{
    auto *label = new QLabel(control->parentWidget());
    // The control is the key under which setLanguageTexts looks up its label. A second call for
    // one control would replace the entry and leave the earlier label without text.
    labels_.insert(control, label);
    return label;
}

void TFmSetup::setLanguageTexts()
{
    // The comparison is exact: "SLO" selects the Slovenian texts, and another value, "slo"
    // included, gives the English ones.
    const bool slo = main_->currLanguage == u"SLO";
    auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Setup", "Nastavitve"));
    nizTrenDir = t("Current dir:", "Tren.direktorij:");
    nizTrenDat = t("Current file:", "Tren.datoteka:");
    nizShortcuts = t("Shortcuts", "Okrajšave");
    nizMacro = t("Macro", "Makroji");
    nizMcrOK = t("ShortCuts/Macros successfuly saved", "Okrajšave/Makroji uspešno shranjeni");
    nizMcrErr = t("Error on Writing to file ", "Napaka pri shranjevanje v datoteko:  ");
    nizErrNiTabele = t("Parameter table TAVR_UTIL.TAVRELOSYS doesn't exists",
                       "Tabela parametrov TAVR_UTIL.TAVRELOSYS ne obstaja!");
    nizTabNOK = t("After # there must be a valid number", "Po znaku # mora biti število");
    nizParamPending = t("The parameter is kept only when the open transaction is committed.",
                        "Parameter bo shranjen šele, ko bo odprta transakcija potrjena.");

    // The check boxes have empty captions here because they carry their text themselves; it is set
    // further down. A new control made with labelFor needs a row in this table, or its label stays
    // blank.
    const struct {
        QWidget *control;
        const char *en;
        const char *sl;
    } labels[] = {
        {edUser, "User:", "Uporabnik:"},
        {edPassword, "Password:", "Geslo:"},
        {edPasswordUtil, "Password TAVR_UTIL:", "Geslo TAVR_UTIL:"},
        {edServer, "Server:", "Strežnik:"},
        {cbSavePassword, "", ""},
        {edDateFormat, "Date format:", "Format dat:"},
        {edTavreloUser, "Tavrelo user:", "Tavrelo upor:"},
        {edLanguage, "Language:", "Jezik:"},
        {edLastnik, "Owner:", "Lastnik:"},
        {cbEditPLFont, "Font:", "Font:"},
        {edPLFont, "Font:", "Font:"},
        {cbForceOCI, "OCI", "OCI"},
        {edDesc, "Descriptor:", "Ločilo:"},
        {edMDQDir, "Queries dir:", "Poizvedbe dir.:"},
        {edMDQFile, "Queries file:", "Poizvedbe dat.:"},
        {edPartDir, "Partial SQL dir:", "Delni SQL dir.:"},
        {edPartFile, "Partial SQL file:", "Delni SQL dat.:"},
        {edPLDir, "PL/SQL dir:", "Dir.PL/SQL blokov:"},
        {edVerUser, "Version user:", "Upor:"},
        {edVerFile, "Version file:", "Datoteka:"},
        {edVerType, "Version type:", "Tip:"},
        {edLastVer, "Last ver.:", "Zad.ver.:"},
        {edPrProject, "Current project:", "Trenutni projekt:"},
        {edPrType, "Current type:", "Trenutni tip:"},
        {edScriptDir, "Script dir:", "Dir.skript:"},
        {edScriptFile, "Script file:", "Skripta:"},
        {edMacroFile, "Macro file:", "Makro dat.:"},
        {edRefreshDir, "Refresh dir:", "Osveževalni dir.:"},
        {edCompareDir, "Compare dir:", "Primerjalni dir.:"},
        {cbSmall, "", ""},
        {edTop, "Top:", "Vrh:"},
        {edLeft, "Left:", "Levo:"},
        {edComment, "Comments dir:", "Dir.za komentarje:"},
        {edLargeRB, "Name of LARGERB:", "Ime za LARGERB:"},
        {edShowLog, "LOG parameters:", "LOG parametri:"},
        {edLoader, "Loader:", "Upor.:"},
        {edTavreloDir, "TAVRELO dir:", "TAVRELO dir.:"},
        {cbUnicode, "", ""},
        {cbCharSet, "Charset:", "Nabor znakov:"},
        {edCubeCompany, "Cube company:", "Podjetje kocke:"},
        {edSysVersion, "Oracle version", "Verzija Oracla"},
    };
    // value gives a null pointer for a control that has no label, and such a row is passed over.
    for (const auto &l : labels)
        if (QLabel *label = labels_.value(l.control))
            label->setText(t(l.en, l.sl));
    const struct {
        const char *name;
        const char *en;
        const char *sl;
    } groups[] = {
        {"gbPLSQL", "PL/SQL blocks", "Ažuriranje PL/SQL blokov"}, {"gbQueries", "Queries", "Poizvedbe"},
        {"gbPartSQL", "Partial SQL", "Delni SQL"},                {"gbVersion", "Version test", "Test verzije"},
        {"gbProject", "Project", "Projekt"},                      {"gbScripts", "Scripts", "Skripte"},
    };
    // The group boxes are not kept in members, so they are looked up by the object names given in
    // buildParamPage; a name that is not found is passed over.
    for (const auto &g : groups)
        if (auto *box = findChild<QGroupBox *>(QString::fromLatin1(g.name)))
            box->setTitle(t(g.en, g.sl));
    cbSavePassword->setText(t("Save ", "Shrani"));
    cbSmall->setText(t("Minimized Main Screen", "Minimiziran ekran"));
    edDesc->setToolTip(t("Tab is chosen with the text #9 ", "Tabulator izberete z nizom #9 "));
    btChangeParam->setText(t("Change", "S&premeni"));
    btSaveToDisk->setText(slo ? main_->nizSave : QStringLiteral("&Save "));
    btExit->setText(slo ? main_->nizExit : QStringLiteral("Exit"));
    spNew->setToolTip(t("New macro", "Nov makro"));
    spDelete->setToolTip(t("Delete macro", "Briši makro"));
    sysSysSave->setText(slo ? main_->nizSave : QStringLiteral("&Save "));
    laSpecial_->setText(t("All settings are in the table   TAVR_UTIL.TavreloSys",
                          "Vse nastavitve so v tabeli   TAVR_UTIL.TavreloSys"));
    mmFile_->setTitle(t("File", "&Datoteka"));
    mmSave_->setText(t("Save", "&Shrani"));
    mmParams_->setText(t("Params", "&Parametri"));
    mmShortcutsMacros_->setTitle(t("Shortcuts/Macros", "&Okrajšave/makroji"));
    mmShortcuts_->setText(t("ShortCuts", "Okrajšave"));
    mmMacros_->setText(t("Macros-PopUp", "Makroji"));
    mmSpecial_->setText(t("Special", "&Specialne nastavitve"));
    mmExit_->setText(slo ? main_->nizExit : QStringLiteral("Exit"));
}

void TFmSetup::fillControls()
{
    for (const TextField &f : textFields())
        f.edit->setText(main_->*f.field);
    cbSavePassword->setChecked(main_->currShrani == kShrani);
    edDateFormat->setText(main_->currentDateFormat);
    edLastnik->setText(main_->currOwnerFile);
    cbEditPLFont->setCurrentText(main_->currEditPLFont);
    edPLFont->setText(main_->currEditPLFont);
    // This list is not editable, so a stored value other than "Yes" or "No" changes nothing and
    // leaves the first entry, "Yes", selected. applySettings then stores that entry.
    cbForceOCI->setCurrentText(main_->currForceOCI);
    edLastVer->setText(TfmtableUtil::GetLastVer(*main_));
    cbSmall->setChecked(main_->currMinimizedMain == u"D");
    // In the compact state the edits show the stored position, otherwise the place where the main
    // window is now. applySettings writes them to currMinTop and currMinLeft in both cases.
    const bool compact = main_->compact();
    edTop->setText(QString::number(compact ? main_->currMinTop : main_->y()));
    edLeft->setText(QString::number(compact ? main_->currMinLeft : main_->x()));
    edComment->setText(main_->currCommentsFile);
    cbUnicode->setChecked(main_->currUnicode);
    cbCharSet->setCurrentText(main_->currCharset);
    edCubeCompany->setText(main_->currCubeCompany);
}

bool TFmSetup::applySettings()
{
    for (const TextField &f : textFields())
        main_->*f.field = f.edit->text();
    main_->currOwner = edLastnik->text();
    main_->currOwnerFile = edLastnik->text();
    main_->currEditPLFont = cbEditPLFont->currentText();
    main_->currEditPLFont = edPLFont->text();
    main_->currForceOCI = cbForceOCI->currentText();
    bool ok = false;
    // Text that is not a whole number leaves the old position in place: "120" is taken, while
    // "12x" and an empty edit are ignored.
    if (const int top = edTop->text().toInt(&ok); ok)
        main_->currMinTop = top;
    if (const int left = edLeft->text().toInt(&ok); ok)
        main_->currMinLeft = left;
    main_->currUnicode = cbUnicode->isChecked();
    main_->currCharset = cbCharSet->currentText();
    // A failure to write the last version is reported here and goes no further, so the settings
    // below are still applied.
    try {
        TfmtableUtil::ShraniLastVer(*main_, edLastVer->text());
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    main_->currCommentsFile = win::folderWithSeparator(edComment->text());
    main_->currShrani = cbSavePassword->isChecked() ? kShrani : QStringLiteral("N");
    // The new format is stored only when changeDateFormat accepts it for the session; otherwise
    // the old one stays and the window is left open.
    if (main_->changeDateFormat(main_->osOracle, edDateFormat->text())) {
        main_->currentDateFormat = edDateFormat->text();
        // Queued, so that the close waits for the event loop while the rest of this method and
        // btSaveToDiskClick still read the edits.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    main_->currCubeCompany = edCubeCompany->text();
    return true;
}

void TFmSetup::btSaveToDiskClick()
{
    // Has to come first: writeMonitorIni and shraniGeslo take their values from the main form,
    // which until now holds the old ones.
    applySettings();
    try {
        win::IniFile ini(monitorini::workbenchPath());
        // Top, left and language are passed as the edits' raw text, so a position that
        // applySettings ignored as not numeric still reaches this call as typed.
        writeMonitorIni(*main_, ini, edTop->text(), edLeft->text(), edLanguage->text());
        // currShrani was set from the check box by applySettings just before. The call gets both
        // the new user name and trenUser, the one the window opened with.
        if (main_->currShrani == kShrani)
            TKript::shraniGeslo(main_->connServer, main_->connUser, trenUser, main_->connPassword);
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromStdString(e.what()), mtError, mbOK);
    }
    // Reached after an error as well: the message is shown and the window still closes, with the
    // settings already applied to the main form.
    close();
}

void TFmSetup::edDescExit()
{
    const QString text = edDesc->text();
    if (!text.startsWith(u'#'))
        return;
    bool number = false;
    // At most ten characters after the "#" are examined. "#9" gives 9 and is accepted; "#" alone
    // and "#x" are not numbers. Text without "#" has already been let through as it stands.
    text.mid(1, 10).toInt(&number);
    if (!number) {
        ShowMessageDialog(nizTabNOK, mtWarning, mbOK);
        // Goes back to the value last applied to the main form, not to what the edit held before
        // this change.
        edDesc->setText(main_->currDescriptor);
    }
}

void TFmSetup::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    // Only the first showing queues the activation. Reading the macro file again on a later one
    // would replace the rows being edited.
    if (activationQueued_)
        return;
    activationQueued_ = true;
    // Queued, so that the show event is finished before FormActivate reads the file, which may
    // open a message box.
    QMetaObject::invokeMethod(this, &TFmSetup::FormActivate, Qt::QueuedConnection);
}

void TFmSetup::FormActivate()
{
    btReadClick();
    // The flag is read here and not in the constructor, so a value set between creating and
    // showing the window still counts.
    if (autoSave)
        tiAutoSave->start();
}

// ---- Macros --------------------------------------------------------------------------------

void TFmSetup::btReadClick()
{
    sgMacro->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("ShortCut Value")});
    sgMC->setHorizontalHeaderLabels({QStringLiteral("PopUp Text")});
    QStringList lines;
    const QString name = edShortFile->text();
    // The path is converted for the test, while the name itself is kept as the user wrote it. When
    // there is no such file the lines stay empty and no message appears.
    if (QFileInfo(win::localPath(name)).isFile()) {
        try {
            lines = readMacroFile(name);
            // Set only after a successful read, so a file that fails to load does not become the
            // current macro file.
            main_->currMacroFile = name;
        } catch (const win::FileError &e) {
            ShowMessageDialog(e.message(), mtError, mbOK);
        }
    }
    // Runs in each case, so a missing or unreadable file replaces what the grids held with the
    // rows made from no lines.
    setMacroRows(macroRowsOf(lines));
}

void TFmSetup::setMacroRows(const TMacroRows &rows)
{
    // At least one row is kept, so there is a line to type the first shortcut into. value returns
    // an empty text past the end of a list, which makes that row blank when there are no keys.
    sgMacro->setRowCount(qMax<int>(1, static_cast<int>(rows.keys.size())));
    for (int r = 0; r < sgMacro->rowCount(); ++r) {
        sgMacro->setItem(r, 0, new QTableWidgetItem(rows.keys.value(r)));
        sgMacro->setItem(r, 1, new QTableWidgetItem(rows.values.value(r)));
    }
    // The texts are replaced before the row count changes, because shrinking the grid can move the
    // current cell, and sgMCCurrentChanged then reads from this list.
    lPopMemo_ = rows.texts;
    sgMC->setRowCount(static_cast<int>(rows.captions.size()));
    for (int r = 0; r < sgMC->rowCount(); ++r)
        sgMC->setItem(r, 0, new QTableWidgetItem(rows.captions[r]));
}

TMacroRows TFmSetup::macroRows() const
{
    auto cell = [](const QTableWidget *grid, int row, int column) {
        // A cell that never got an item gives a null pointer, which counts as empty text.
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    };
    TMacroRows rows;
    for (int r = 0; r < sgMacro->rowCount(); ++r) {
        rows.keys.append(cell(sgMacro, r, 0));
        rows.values.append(cell(sgMacro, r, 1));
    }
    for (int r = 0; r < sgMC->rowCount(); ++r) {
        rows.captions.append(cell(sgMC, r, 0));
        // The row number ties caption and text together; value gives an empty text if the list is
        // shorter than the grid.
        rows.texts.append(lPopMemo_.value(r));
    }
    return rows;
}

bool TFmSetup::popupsInUse() const
{
    // The label's text is what records which grid the New and Delete buttons work on.
    // showShortcuts and showPopups set it, so changing the label elsewhere would send those
    // buttons to the wrong grid.
    return laStat->text() != nizShortcuts;
}

void TFmSetup::showShortcuts()
{
    pcSetup->setCurrentWidget(TabSM);
    pcSM->setCurrentWidget(tab1Short);
    // More than a caption: this text makes popupsInUse return false, so it must change together
    // with the page.
    laStat->setText(nizShortcuts);
}

void TFmSetup::showPopups()
{
    pcSetup->setCurrentWidget(TabSM);
    pcSM->setCurrentWidget(Tab1Macro);
    laStat->setText(nizMacro);
}

void TFmSetup::spNewClick()
{
    QTableWidget *grid = popupsInUse() ? sgMC : sgMacro;
    // The count before the insertion is the index of the new last row.
    const int row = grid->rowCount();
    grid->insertRow(row);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setItem(row, c, new QTableWidgetItem);
    if (grid == sgMC) {
        lPopMemo_.append(QString());
        meMacro->clear();
    }
    // For sgMC this triggers sgMCCurrentChanged, which ignores a row that has no entry in
    // lPopMemo_; the entry therefore has to be appended beforehand.
    grid->setCurrentCell(row, 0);
}

void TFmSetup::spDeleteClick()
{
    QTableWidget *grid = popupsInUse() ? sgMC : sgMacro;
    // With no current row the last one is taken. An empty grid gives -1, and the test below then
    // ends the method.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : grid->rowCount() - 1;
    if (row < 0)
        return;
    // The only shortcut row is blanked instead of removed, which keeps the minimum of one row that
    // setMacroRows also sets. The popup grid may become empty.
    if (grid == sgMacro && grid->rowCount() == 1) {
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setItem(row, c, new QTableWidgetItem);
        return;
    }
    if (grid == sgMC)
        lPopMemo_.removeAt(row);
    grid->removeRow(row);
}

void TFmSetup::sgMCRowMoved(int from, int to)
{
    // A move onto itself or outside the grid changes nothing. Past this point both indexes are
    // valid and differ, so the grid has at least two rows.
    if (from == to || from < 0 || to < 0 || from >= sgMC->rowCount() || to >= sgMC->rowCount())
        return;
    // takeItem hands the item over to this method; left in the grid, it would be deleted by
    // removeRow.
    QTableWidgetItem *caption = sgMC->takeItem(from, 0);
    const QString text = lPopMemo_.takeAt(from);
    sgMC->removeRow(from);
    // The target index applies to the grid after the removal. With A, B, C and a move from 0 to 2,
    // removing A leaves B, C, and inserting at 2 gives B, C, A. The list of texts goes through the
    // same two steps.
    sgMC->insertRow(to);
    sgMC->setItem(to, 0, caption);
    lPopMemo_.insert(to, text);
    // Comes last because it makes sgMCCurrentChanged show the text at this index, which must
    // already be back in lPopMemo_.
    sgMC->setCurrentCell(to, 0);
}

void TFmSetup::sgMCCurrentChanged()
{
    const int row = sgMC->currentRow();
    // The row is -1 when no cell is current, and it can lie past the list while grid and list are
    // being changed one after the other. The editor then keeps its text.
    if (row < 0 || row >= lPopMemo_.size())
        return;
    // setPlainText raises textChanged, and the flag makes meMacroChange ignore it, so merely
    // showing a popup does not write to lPopMemo_.
    showingPopup_ = true;
    // The list keeps "\r\n" line ends, while the editor works with "\n". The replacement is made
    // on a copy, as replace would otherwise alter the stored text.
    meMacro->setPlainText(QString(lPopMemo_[row]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    showingPopup_ = false;
}

void TFmSetup::meMacroChange()
{
    const int row = sgMC->currentRow();
    if (showingPopup_ || row < 0 || row >= lPopMemo_.size())
        return;
    // Each change goes straight into the list, so macroRows finds the current text without a
    // separate step. The editor returns "\n" line ends: "a\nb" is stored as "a\r\nb".
    lPopMemo_[row] = meMacro->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TFmSetup::spSaveClick()
{
    const QString name = edShortFile->text();
    try {
        // The lines are joined with "\r\n" and the last one gets its own, so the file ends with a
        // line break.
        win::writeTextFile(win::localPath(name), macroFileOf(macroRows()).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                           win::TextEncoding::Utf8);
    } catch (const win::FileError &) {
        ShowMessageDialog(nizMcrErr + name + QStringLiteral(" !"), mtError, mbOK);
        // Leaves currMacroFile at the former file, because the new one was not written.
        return;
    }
    main_->currMacroFile = name;
    ShowMessageDialog(nizMcrOK, mtInformation, mbOK);
}

// ---- Special parameters --------------------------------------------------------------------

void TFmSetup::mmSpecialClick()
{
    pcSetup->setCurrentWidget(tabTavrSys);
    QString value, description;
    // Read again each time the page is opened, so an edit that was not saved is replaced by the
    // stored value. The description is needed for the call but not shown.
    main_->BeriParameter(QStringLiteral("OracleVersion"), value, description);
    edSysVersion->setText(value);
}

void TFmSetup::sysSysSaveClick()
{
    saveSystemParameter(QStringLiteral("OracleVersion"), edSysVersion->text(), QString());
    // Also closes after a database error or a missing table, since saveSystemParameter shows its
    // message and then returns normally.
    close();
}

void TFmSetup::saveSystemParameter(const QString &name, const QString &value, const QString &description)
{
    try {
        // The leading "::" selects the free function; without it the name would find this method,
        // which takes other parameters.
        switch (::saveSystemParameter(*main_->osOracle, name, value, description)) {
        case TParameterSave::Committed:
            break;
        // The value was written, but a transaction is still open on the session. The message tells
        // the user that the parameter lasts only if that transaction is committed.
        case TParameterSave::KeptInTransaction:
            ShowMessageDialog(nizParamPending, mtInformation, mbOK);
            break;
        case TParameterSave::NoTable:
            ShowMessageDialog(nizErrNiTabele, mtError, mbOK);
            break;
        }
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void registerSetupWindow()
{
    // The main form is passed twice, as the source of the settings and as the Qt parent, so a
    // setup window still open is destroyed together with it.
    windowregistry::registerWindow(QStringLiteral("TFmSetup"),
                                   [](TfmMain *main) -> QWidget * { return new TFmSetup(main, main); });
}
