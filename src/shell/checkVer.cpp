/*
 * Shows a tool window that checks the PL/SQL object versions of one owner against a version file,
 * lists those versions, or writes a new version file. The reading and comparing are done by work,
 * on the host's main session; the code here feeds it from the edits and shows its rows, messages
 * or errors. The constructor builds the widgets, and the first show queues FormActivate, which
 * fills in the start values and, with pAuto set, runs the comparison and may close the window by
 * timer. Each button handler first loads the database side with readDatabase, and only then
 * compares, lists or writes.
 */
#include "shell/checkVer.h"

#include "common/IDialogs.h"
#include "platform/win/FileError.h"
#include "shell/ToolHost.h"
#include "common/UpperCaseEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

TfmCheckVersion *fmCheckVersion = nullptr;

// Takes the start values from the host's main settings. They are kept in pUser, pFile and pObjects
// as well as in the edits, because FormActivate writes them to the edits again: a value changed
// between construction and activation still takes effect.
TfmCheckVersion::TfmCheckVersion(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmCheckVersion"));
    // Closing destroys the window, so whoever opened it must not use its pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    MainSettings &s = host_->mainSettings();
    pUser = s.currVerOwner.toUpper();
    pFile = s.currVerFile.isEmpty() ? QStringLiteral("C:\\TAVR_OSN.VER") : s.currVerFile;
    pObjects = s.currVerType;
    pAuto = false;

    pcVerzije = new QTabWidget(this);
    auto *page = new QWidget;
    auto *grid = new QGridLayout;
    laOwner_ = new QLabel;
    laFile_ = new QLabel;
    laType_ = new QLabel;
    edOwner = new QLineEdit(pUser);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    upperCaseEdit(edOwner);
    edFile = new QLineEdit(pFile);
    edFile->setObjectName(QStringLiteral("edFile"));
    // The edit gets the effective type list, while pObjects keeps the setting as it was stored,
    // which may be empty or "ALL". FormActivate tells the two cases apart.
    edType = new QLineEdit(TVersionCheck::effectiveTypes(s.currVerType));
    edType->setObjectName(QStringLiteral("edType"));
    laOwner_->setBuddy(edOwner);
    laFile_->setBuddy(edFile);
    laType_->setBuddy(edType);
    grid->addWidget(laOwner_, 0, 0);
    grid->addWidget(edOwner, 0, 1);
    grid->addWidget(laFile_, 1, 0);
    grid->addWidget(edFile, 1, 1, 1, 2);
    grid->addWidget(laType_, 2, 0);
    grid->addWidget(edType, 2, 1, 1, 2);
    cbTimestamp = new QCheckBox;
    cbTimestamp->setObjectName(QStringLiteral("cbTimestamp"));
    grid->addWidget(cbTimestamp, 0, 2);
    grid->setColumnStretch(1, 1);

    btStart = new QPushButton;
    btStart->setObjectName(QStringLiteral("btStart"));
    brShowVersion = new QPushButton;
    brShowVersion->setObjectName(QStringLiteral("brShowVersion"));
    btCrVerFile = new QPushButton;
    btCrVerFile->setObjectName(QStringLiteral("btCrVerFile"));
    btExit = new QPushButton;
    btExit->setObjectName(QStringLiteral("btExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btStart);
    buttons->addWidget(brShowVersion);
    buttons->addWidget(btCrVerFile);
    buttons->addStretch();
    buttons->addWidget(btExit);

    laStatus = new QLabel;
    laStatus->setObjectName(QStringLiteral("laStatus"));
    QFont bold = laStatus->font();
    bold.setBold(true);
    laStatus->setFont(bold);

    sgResult = new QTableWidget(0, 4);
    sgResult->setObjectName(QStringLiteral("sgResult"));
    sgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgResult->verticalHeader()->hide();
    sgResult->verticalHeader()->setDefaultSectionSize(sgResult->fontMetrics().height() + 6);
    sgResult->horizontalHeader()->setStretchLastSection(true);
    sgResult->setColumnWidth(0, 110);
    sgResult->setColumnWidth(1, 220);
    sgResult->setColumnWidth(2, 150);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(grid);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(laStatus);
    pageLayout->addWidget(sgResult, 1);
    pcVerzije->addTab(page, QString());

    // Existence of objects: not built yet; only its Exit works.
    auto *page2 = new QWidget;
    auto *page2Layout = new QVBoxLayout(page2);
    laNotYet_ = new QLabel(QStringLiteral("NOT YET IMPLEMENTED "));
    btStart2_ = new QPushButton;
    btExit2_ = new QPushButton;
    auto *buttons2 = new QHBoxLayout;
    buttons2->addWidget(btStart2_);
    buttons2->addStretch();
    buttons2->addWidget(btExit2_);
    page2Layout->addWidget(laNotYet_);
    page2Layout->addStretch();
    page2Layout->addLayout(buttons2);
    pcVerzije->addTab(page2, QString());
    // Hides the second page but keeps it in the tab widget, so index 1 stays valid for
    // setLanguageTexts.
    pcVerzije->setTabVisible(1, false);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(pcVerzije);

    // Closes the window 100 ms after an automatic run has ended, from the event loop, so
    // btStartClick and FormActivate have returned by then.
    tiEnd = new QTimer(this);
    tiEnd->setInterval(100);
    tiEnd->setSingleShot(true);
    connect(tiEnd, &QTimer::timeout, this, &QDialog::close);

    connect(btStart, &QPushButton::clicked, this, &TfmCheckVersion::btStartClick);
    connect(btCrVerFile, &QPushButton::clicked, this, &TfmCheckVersion::btCrVerFileClick);
    connect(brShowVersion, &QPushButton::clicked, this, &TfmCheckVersion::brShowVersionClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
    connect(btExit2_, &QPushButton::clicked, this, &QDialog::close);
    // The main form's defaults follow what the user leaves in the edits.
    connect(edOwner, &QLineEdit::editingFinished, this, [this] { host_->mainSettings().currVerOwner = edOwner->text(); });
    connect(edFile, &QLineEdit::editingFinished, this, [this] { host_->mainSettings().currVerFile = edFile->text(); });
    connect(edType, &QLineEdit::editingFinished, this, [this] { host_->mainSettings().currVerType = edType->text(); });

    // Must come after all widgets are created, since it sets the text of nearly every one of them.
    setLanguageTexts();
    resetGrid();
    sgResult->hide();
    resize(640, 460);
}

// The global pointer is cleared only when it names this window, so destroying one window does not
// drop the pointer to another.
TfmCheckVersion::~TfmCheckVersion()
{
    if (fmCheckVersion == this)
        fmCheckVersion = nullptr;
}

// Any language other than "ANG" gives the Slovenian texts. The niz* and MessCre strings are kept
// for later use by the button handlers; nizNeObstaja goes into the comparison itself.
void TfmCheckVersion::setLanguageTexts()
{
    const bool ang = host_->mainSettings().currLanguage == u"ANG";
    setWindowTitle(ang ? QStringLiteral("Check VERSION of PL/SQL BLOCKS and EXISTENCE of OBJECTS")
                       : QStringLiteral("PREVERJANJE VERZIJ PL/SQL OBJEKTOV"));
    nizPreparing = ang ? QStringLiteral("PREPARING") : QStringLiteral("PRIPRAVLJAM");
    nizNeObstaja = ang ? QStringLiteral("not EXIST") : QStringLiteral("ne OBSTAJA");
    nizCreating = ang ? QStringLiteral("CREATING") : QStringLiteral("KREIRAM");
    nizPrep = ang ? QStringLiteral("File is Prepared") : QStringLiteral("Datoteka je pripravljena");
    nizEnaka = ang ? QStringLiteral("Object Versions are Equal") : QStringLiteral("Verzije objektov so enake!");
    MessCre = ang ? QStringLiteral("Creating New Version File. Are You Sure?")
                  : QStringLiteral("Kreiranje nove verzije. Ali si prepričan?");
    laOwner_->setText(ang ? QStringLiteral("Owner:") : QStringLiteral("Lastnik:"));
    laFile_->setText(ang ? QStringLiteral("File:") : QStringLiteral("Datoteka:"));
    laType_->setText(ang ? QStringLiteral("Type:") : QStringLiteral("Tip:"));
    btStart->setText(ang ? QStringLiteral("&Compare") : QStringLiteral("&Primerjaj"));
    brShowVersion->setText(ang ? QStringLiteral("&Show Version") : QStringLiteral("&Verzije"));
    btCrVerFile->setText(ang ? QStringLiteral("Create &Ver.File") : QStringLiteral("&Kreiraj dat."));
    cbTimestamp->setText(ang ? QStringLiteral("Compare Timestamp") : QStringLiteral("Časovna primerjava"));
    btExit->setText(ang ? QStringLiteral("Exit") : QStringLiteral("&Izhod"));
    // The second page copies its captions from the first, so these two lines must follow the ones
    // that set btExit and btStart.
    btExit2_->setText(btExit->text());
    btStart2_->setText(btStart->text());
    pcVerzije->setTabText(0, ang ? QStringLiteral("Version Check") : QStringLiteral("Testiranje verzije"));
    pcVerzije->setTabText(1, ang ? QStringLiteral("Existence of Objects") : QStringLiteral("Obstoj objektov"));
    sgResult->setHorizontalHeaderLabels(
        ang ? QStringList{QStringLiteral("Object Type"), QStringLiteral("Object Name"), QStringLiteral("Expected Version"),
                          QString()}
            : QStringList{QStringLiteral("Tip objekta"), QStringLiteral("Ime Objekta"),
                          QStringLiteral("Pričakovana verzija"), QStringLiteral("Verzija")});
}

// A window can be shown more than once. activationQueued_ stops a second queueing before
// FormActivate has run, and firstTime stops it afterwards. The zero timer lets the show finish
// before an automatic comparison blocks the thread.
void TfmCheckVersion::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    if (firstTime && !activationQueued_) {
        activationQueued_ = true;
        QTimer::singleShot(0, this, &TfmCheckVersion::FormActivate);
    }
}

void TfmCheckVersion::FormActivate()
{
    if (!firstTime)
        return;
    firstTime = false;
    laStatus->clear();
    edOwner->setText(pUser);
    edFile->setText(pFile);
    // A specific type list replaces the edit's text. With an empty setting or "ALL" the edit keeps
    // the effective list from the constructor, and only pObjects changes, to the default types.
    if (!pObjects.isEmpty() && pObjects != u"ALL")
        edType->setText(pObjects);
    else
        pObjects = TVersionCheck::defaultTypes();
    if (pAuto) {
        // btStartClick sets vseOK but never clears it, so it is cleared here. If it is still false
        // afterwards, differences were found and the window stays open with them, or an error
        // occurred and btStartClick started the timer itself.
        vseOK = false;
        btStartClick();
        if (vseOK)
            tiEnd->start();
    }
}

void TfmCheckVersion::resetGrid()
{
    sgResult->setRowCount(0);
}

// Fills the grid with one line per row, in the order given, and makes it visible again after the
// handlers have hidden it. The table owns the items, and setting a new one deletes the old.
void TfmCheckVersion::showRows(const QList<TVerRow> &rows)
{
    sgResult->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TVerRow &r = rows[i];
        const QString cells[4] = {r.type, r.name, r.expected, r.actual};
        for (int c = 0; c < 4; ++c)
            sgResult->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    sgResult->show();
}

// Marks the window as busy with the three action buttons. The caller holds the optional, so it can
// end the busy state before it opens a dialog, and an early exit ends it too. Events are processed
// once so that the status text is painted before the blocking work; user input is held back, not
// lost, and is delivered later.
void TfmCheckVersion::startWork(std::optional<TToolWork> &busy)
{
    busy.emplace(*this, QList<QWidget *>{btStart, brShowVersion, btCrVerFile});
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Compares the database with the version file. An empty result means that everything agrees: an
// automatic run then reports it to the host, a manual one shows a message. Any rows are listed in
// the grid in both cases.
void TfmCheckVersion::btStartClick()
{
    if (working())
        return;
    sgResult->hide();
    resetGrid();
    laStatus->setText(nizPreparing);
    std::optional<TToolWork> busy;
    startWork(busy);
    QList<TVerRow> rows;
    try {
        // The edits are read here, not the settings, so the run uses what the window shows.
        // compare works on what readDatabase has loaded, so the order matters; an exception from
        // any of the three steps leaves the grid hidden and empty.
        work.readDatabase(edOwner->text(), edType->text());
        const QList<TVerFileLine> lines = TVersionCheck::readVersionFile(edFile->text());
        rows = work.compare(lines, edType->text(), cbTimestamp->isChecked(), nizNeObstaja);
    } catch (const std::exception &e) {
        // The busy state ends before the error is shown, so it does not last while the dialog
        // waits for an answer.
        busy.reset();
        laStatus->clear();
        host_->showError(e);
        // A batch run ends without VersionOK rather than wait for a person.
        if (pAuto)
            tiEnd->start();
        return;
    }
    busy.reset();
    laStatus->clear();
    if (!rows.isEmpty()) {
        showRows(rows);
    } else if (pAuto) {
        host_->setVersionOK();
        vseOK = true;
    } else {
        ShowMessageDialog(nizEnaka, mtInformation, mbOK);
    }
}

// Writes the versions now in the database to the file named in the edit. The question comes before
// anything is read or written, and any answer but Yes leaves the file alone.
void TfmCheckVersion::btCrVerFileClick()
{
    if (working())
        return;
    if (ShowMessageDialog(MessCre, mtInformation, mbYes | mbNo) != mrYes)
        return;
    laStatus->setText(nizCreating);
    std::optional<TToolWork> busy;
    startWork(busy);
    try {
        work.readDatabase(edOwner->text(), edType->text());
        work.writeVersionFile(edFile->text());
    } catch (const std::exception &e) {
        busy.reset();
        laStatus->clear();
        host_->showError(e);
        return;
    }
    busy.reset();
    laStatus->clear();
    ShowMessageDialog(nizPrep, mtInformation, mbOK);
}

// Lists the versions found in the database, without reading the version file. An owner with no
// matching objects gives an empty grid and no message.
void TfmCheckVersion::brShowVersionClick()
{
    if (working())
        return;
    sgResult->hide();
    resetGrid();
    std::optional<TToolWork> busy;
    startWork(busy);
    try {
        work.readDatabase(edOwner->text(), edType->text());
    } catch (const std::exception &e) {
        busy.reset();
        host_->showError(e);
        return;
    }
    busy.reset();
    showRows(work.versionList(edType->text()));
}
