#include "devtools/cmpstru.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "common/UpperCaseEdit.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/Main.h"
#include "shell/WindowRegistry.h"
#include "shell/batch.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>

QPointer<TfmCmpStru> fmCmpStru;

namespace {

QPlainTextEdit *textView(QWidget *parent)
{
    auto *e = new QPlainTextEdit(parent);
    e->setReadOnly(true);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    return e;
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString joinCrLf(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

TfmCmpStru::TfmCmpStru(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("fmCmpStru"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    setLanguageTexts();
    edUser->setText(main->connUser);
    btSaveDiff->setEnabled(false);
    hidePages();
}

void TfmCmpStru::buildControls()
{
    resize(900, 600);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    spCreate = new QToolButton(this);
    spOpen = new QToolButton(this);
    spDest = new QToolButton(this);
    spCompare = new QToolButton(this);
    for (QToolButton *b : {spCreate, spOpen, spDest, spCompare}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
    }
    laKind = new QLabel(this);
    QFont bold = laKind->font();
    bold.setBold(true);
    laKind->setFont(bold);
    bar->addSpacing(20);
    bar->addWidget(laKind);
    bar->addStretch();
    top->addLayout(bar);
    pcCmp = new QStackedWidget(this);
    top->addWidget(pcCmp, 1);
    // Holds the space of the hidden pages, so the buttons stay at the top.
    top->addStretch(0);
    buildMenu(top);

    TabCreateSource = new QWidget(pcCmp);
    auto *create = new QGridLayout(TabCreateSource);
    edUser = new QLineEdit(TabCreateSource);
    upperCaseEdit(edUser);
    edName = new QLineEdit(TabCreateSource);
    upperCaseEdit(edName);
    cbType = new QComboBox(TabCreateSource);
    cbType->addItems({QStringLiteral("ALL"), QStringLiteral("TABLE"), QStringLiteral("TRIGGER "),
                      QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
                      QStringLiteral("PACKAGE BODY"), QStringLiteral("SEQUENCE"), QStringLiteral("INDEX")});
    cbType->setCurrentText(QStringLiteral("TABLE"));
    btCreateScript = new QPushButton(TabCreateSource);
    spSave = new QPushButton(TabCreateSource);
    spSave->setEnabled(false);
    laStatus = new QLabel(TabCreateSource);
    laStatus->setStyleSheet(QStringLiteral("color: red"));
    meTemp = textView(TabCreateSource);
    create->addWidget(label(TabCreateSource, "laUser"), 0, 0);
    create->addWidget(edUser, 0, 1);
    create->addWidget(label(TabCreateSource, "laName"), 0, 2);
    create->addWidget(edName, 0, 3);
    create->addWidget(label(TabCreateSource, "laType"), 0, 4);
    create->addWidget(cbType, 0, 5);
    create->addWidget(btCreateScript, 0, 6);
    create->addWidget(spSave, 0, 7);
    create->addWidget(laStatus, 1, 0, 1, 8);
    create->addWidget(meTemp, 2, 0, 1, 8);
    create->setRowStretch(2, 1);

    const auto filePage = [this](QWidget *&page, QPlainTextEdit *&memo, QLineEdit *&file, QPushButton *&load) {
        page = new QWidget(pcCmp);
        auto *l = new QGridLayout(page);
        file = new QLineEdit(page);
        file->setReadOnly(true);
        load = new QPushButton(QStringLiteral("..."), page);
        memo = textView(page);
        l->addWidget(label(page, page == tabSource ? "laFIle" : "laFile1"), 0, 0);
        l->addWidget(file, 0, 1);
        l->addWidget(load, 0, 2);
        l->addWidget(memo, 1, 0, 1, 3);
    };
    filePage(tabSource, meSource, edFileSource, btSourceSearch);
    filePage(tabDest, meDest, edFileDest, btDestSearch);

    TabCompare = new QWidget(pcCmp);
    auto *cmp = new QGridLayout(TabCompare);
    edfSource = new QLineEdit(TabCompare);
    edfSource->setReadOnly(true);
    edfDest = new QLineEdit(TabCompare);
    edfDest->setReadOnly(true);
    auto *btSource = new QPushButton(QStringLiteral("..."), TabCompare);
    auto *btDest = new QPushButton(QStringLiteral("..."), TabCompare);
    btCompare = new QPushButton(TabCompare);
    btSaveDiff = new QPushButton(TabCompare);
    sgError = new QTableWidget(TabCompare);
    sgError->setColumnCount(3);
    sgError->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgError->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgError->verticalHeader()->setVisible(false);
    sgError->horizontalHeader()->setStretchLastSection(true);
    sgError->setColumnWidth(0, 110);
    sgError->setColumnWidth(1, 160);
    meError = textView(TabCompare);
    cmp->addWidget(label(TabCompare, "laSource"), 0, 0);
    cmp->addWidget(edfSource, 0, 1);
    cmp->addWidget(btSource, 0, 2);
    cmp->addWidget(btCompare, 0, 3);
    cmp->addWidget(label(TabCompare, "laOriginal"), 1, 0);
    cmp->addWidget(edfDest, 1, 1);
    cmp->addWidget(btDest, 1, 2);
    cmp->addWidget(btSaveDiff, 1, 3);
    // Printing is not offered: the button is there, never enabled.
    sbPrint = new QToolButton(TabCompare);
    sbPrint->setObjectName(QStringLiteral("sbPrint"));
    sbPrint->setEnabled(false);
    cmp->addWidget(sbPrint, 1, 4);
    cmp->addWidget(sgError, 2, 0, 1, 5);
    cmp->addWidget(meError, 3, 0, 1, 5);
    cmp->setRowStretch(2, 3);
    cmp->setRowStretch(3, 1);
    for (QWidget *page : {TabCreateSource, tabSource, tabDest, TabCompare})
        pcCmp->addWidget(page);

    tiStart = new QTimer(this);
    tiStart->setSingleShot(true);
    tiStart->setInterval(1000);
    connect(tiStart, &QTimer::timeout, this, [this] { tiStartTimer(); });
    connect(spCreate, &QToolButton::clicked, this, [this] { spCreateClick(); });
    connect(spOpen, &QToolButton::clicked, this, [this] { spOpenClick(); });
    connect(spDest, &QToolButton::clicked, this, [this] { spDestClick(); });
    connect(spCompare, &QToolButton::clicked, this, [this] { spCompareClick(); });
    connect(btCreateScript, &QPushButton::clicked, this, [this] { btCreateScriptClick(); });
    connect(spSave, &QPushButton::clicked, this, [this] { spSaveClick(); });
    connect(btSourceSearch, &QPushButton::clicked, this, [this] { btSourceSearchClick(); });
    connect(btSource, &QPushButton::clicked, this, [this] { btSourceSearchClick(); });
    connect(btDestSearch, &QPushButton::clicked, this, [this] { btDestSearchClick(); });
    connect(btDest, &QPushButton::clicked, this, [this] { btDestSearchClick(); });
    connect(btCompare, &QPushButton::clicked, this, [this] { btCompareClick(); });
    connect(btSaveDiff, &QPushButton::clicked, this, [this] { btSaveDiffClick(); });
    connect(sgError, &QTableWidget::currentCellChanged, this, [this](int row) {
        meError->setPlainText(row >= 0 && row < comparison.differences.size() ? comparison.differences[row].napaka
                                                                               : QString());
    });
}

void TfmCmpStru::buildMenu(QVBoxLayout *layout)
{
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    mmFIle = bar->addMenu(QString());
    mmFIle->menuAction()->setObjectName(QStringLiteral("mmFIle"));
    const auto item = [this](const char *name, auto slot) {
        QAction *a = mmFIle->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mmOpenSource = item("mmOpenSource", [this] { spOpenClick(); });
    mmOpenDestinationFile = item("mmOpenDestinationFile", [this] { spDestClick(); });
    mmCreate = item("mmCreate", [this] { spCreateClick(); });
    mmCompare = item("mmCompare", [this] { spCompareClick(); });
    mmFIle->addSeparator();
    mmExit = item("mmExit", [this] { close(); });
}

void TfmCmpStru::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    const auto t = [slo](const char *en, const char *sl) {
        return slo ? QString::fromUtf8(sl) : QString::fromUtf8(en);
    };
    nizCrSrc = t("CREATE SOURCE", "KREIRAJ PRIMERJALNO SHEMO");
    nizSrc = t("SOURCE", "PRIMERJALNA SHEMA");
    nizDest = t("DESTINATION", "TRENUTNA SHEMA");
    nizCmp = t("COMPARE STRUCTURE", "PRIMERJAVA SHEM");
    nizEmpSrc = t("SOURCE IS EMPTY", "PRAZNA PRIMERJALNA SHEMA");
    nizEmpDest = t("DESTINATION IS EMPTY", "PRAZNA TRENUTNA SHEMA");
    nizCr = t("CREATING", "KREIRANJE");
    nizPrep = t("PREPARING SCRIPT", "PRIPRAVA SHEME");
    texts.neObstaja = t("DOES NOT EXISTS", "NE OBSTAJA");
    texts.niEnako = t("NOT EQUAL", "NI ENAKO");
    nizNiNapak = t("SHEMAS ARE EQUAL", "NI RAZLIK");
    nizToMuch = t("MORE THAN 500 ERRORS", "VEČ KOT 500 NAPAK");
    sgError->setHorizontalHeaderLabels(
        {t("TYPE", "TIP"), t("NAME", "IME"), t("SOURCE   -->  ORIGINAL", "NEPRAVILNO   -->  PRAVILNO")});
    spOpen->setText(t("Open original script", "Prikaži primerjalno shemo"));
    spDest->setText(t("Open current script", "Prikaži trenutno shemo"));
    spCreate->setText(t("Create script", "Kreiraj shemo"));
    spCompare->setText(t("Compare", "Primerjaj shemi"));
    for (QToolButton *b : {spCreate, spOpen, spDest, spCompare})
        b->setToolTip(b->text());
    mmFIle->setTitle(t("&File", "Datoteka"));
    mmOpenSource->setText(t("Show Original", "Prikaži primerjalno shemo"));
    mmOpenDestinationFile->setText(t("Show Current", "Prikaži trenutno shemo"));
    mmCreate->setText(t("Create ", "Kreiraj shemo"));
    mmCompare->setText(t("&Compare", "Primerjaj"));
    mmExit->setText(t("&Exit", "&Izhod"));
    sbPrint->setText(t("Print", "Tiskaj"));
    const auto labelText = [this](const char *name, const QString &text) {
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
            l->setText(text);
    };
    labelText("laSource", t("Source:", "Prava:"));
    labelText("laOriginal", t("Original:", "Trenutna:"));
    labelText("laFIle", t("File:", "Datoteka:"));
    labelText("laFile1", t("File:", "Datoteka:"));
    labelText("laUser", t("User:", "Upor:"));
    labelText("laName", t("Name:", "Ime:"));
    labelText("laType", t("Type:", "Tip:"));
    btCreateScript->setText(t("Create script", "Kreiraj shemo"));
    spSave->setText(t("&Save", "&Shrani"));
    btCompare->setText(t("Compare", "&Primerjaj"));
    btSaveDiff->setText(t("&Save differences", "Shrani razlike"));
    setWindowTitle(t("Compare structure", "Primerjanje struktur") + QStringLiteral("  (") + main_->connUser + u'@' +
                   main_->connServer + u')');
}

void TfmCmpStru::showEvent(QShowEvent *event)
{
    TToolWindow::showEvent(event);
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

void TfmCmpStru::FormActivate()
{
    if (pAuto && !tiStart->isActive())
        tiStart->start();
}

void TfmCmpStru::tell(const QString &text)
{
    if (pAuto)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    else
        ShowMessageDialog(text, mtCustom, TMsgDlgButtons(mbOK));
}

void TfmCmpStru::showPage(QWidget *page, const QString &kind)
{
    pcCmp->setVisible(true);
    pcCmp->setCurrentWidget(page);
    laKind->setText(kind);
}

void TfmCmpStru::hidePages()
{
    pcCmp->setVisible(false);
    laKind->clear();
}

void TfmCmpStru::spCreateClick() { showPage(TabCreateSource, nizCrSrc); }
void TfmCmpStru::spOpenClick() { showPage(tabSource, nizSrc); }
void TfmCmpStru::spDestClick() { showPage(tabDest, nizDest); }
void TfmCmpStru::spCompareClick() { showPage(TabCompare, nizCmp); }

void TfmCmpStru::btCreateScriptClick()
{
    TToolWork busy(*this, {btCreateScript, spSave});
    meTemp->clear();
    meTemp->setVisible(false);
    laStatus->setText(nizCr);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString type = cbType->currentText().trimmed();
    TStructureSource source(main_->osOracle);
    source.prepare(edUser->text(), edName->text(), type == u"ALL" ? QString() : type);
    laStatus->setText(nizPrep);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QStringList lines;
    for (QString line = source.nextLine(); line != u"NULL"; line = source.nextLine())
        lines << line;
    meTemp->setPlainText(lines.join(u'\n'));
    spSave->setEnabled(true);
    laStatus->clear();
    meTemp->setVisible(true);
}

QString TfmCmpStru::chooseFile(bool save, const QString &filter, const QString &extension)
{
    const QString dir = win::localPath(main_->CurrentCheckInitDir);
    QFileDialog dialog(this, QString(), dir, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(extension);
    if (!save)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = dialog.selectedFiles().first();
    main_->CurrentCheckInitDir = QFileInfo(file).absolutePath() + u'/';
    return file;
}

void TfmCmpStru::spSaveClick()
{
    const QString file = pAuto ? win::localPath(edfDest->text())
                               : chooseFile(true, QStringLiteral("SFG (*.sfg)"), QStringLiteral("sfg"));
    if (file.isEmpty())
        return;
    win::writeAnsiFile(file, joinCrLf(meTemp->toPlainText().split(u'\n')));
    hidePages();
    spSave->setEnabled(false);
}

void TfmCmpStru::loadFile(bool source)
{
    QLineEdit *path = source ? edfSource : edfDest;
    const QString file = pAuto ? win::localPath(path->text())
                               : chooseFile(false, QStringLiteral("SFG (*.sfg)"), QStringLiteral("sfg"));
    if (file.isEmpty())
        return;
    const QString text = win::readAnsiFile(file).text;
    (source ? sourcePath_ : destPath_) = file;
    (source ? meSource : meDest)->setPlainText(text);
    if (!pAuto)
        path->setText(QFileInfo(file).fileName());
    (source ? edFileSource : edFileDest)->setText(QFileInfo(file).fileName());
}

void TfmCmpStru::btSourceSearchClick() { loadFile(true); }
void TfmCmpStru::btDestSearchClick() { loadFile(false); }

void TfmCmpStru::btCompareClick()
{
    comparison = {};
    sgError->setRowCount(1);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The editors keep line feeds; the files' line breaks are CR LF.
    const auto crLf = [](const QString &text) { return joinCrLf(text.split(u'\n')); };
    comparison = compare_.compare(crLf(meSource->toPlainText()), crLf(meDest->toPlainText()), texts);
    switch (comparison.end) {
    case TStruComparison::EmptyDest:
        tell(nizEmpDest);
        return;
    case TStruComparison::EmptySource:
        tell(nizEmpSrc);
        return;
    case TStruComparison::TooMany:
        tell(nizToMuch);
        break;
    case TStruComparison::Compared:
        break;
    }
    sgError->setRowCount(int(comparison.differences.size()));
    for (int r = 0; r < comparison.differences.size(); ++r) {
        const TStruDifference &d = comparison.differences[r];
        sgError->setItem(r, 0, new QTableWidgetItem(d.tip));
        sgError->setItem(r, 1, new QTableWidgetItem(d.ime));
        sgError->setItem(r, 2, new QTableWidgetItem(TStructureCompare::firstLine(d.napaka)));
    }
    if (!comparison.differences.isEmpty()) {
        btSaveDiff->setEnabled(true);
        pNapake = true;
        sgError->setCurrentCell(0, 0);
    } else {
        sgError->setRowCount(0);
        if (!pAuto)
            tell(nizNiNapak);
    }
}

void TfmCmpStru::btSaveDiffClick()
{
    const QString file = pAuto ? win::localPath(pShraniDir)
                               : chooseFile(true, QStringLiteral("DFR (*.dfr)"), QStringLiteral("dfr"));
    if (file.isEmpty())
        return;
    const QStringList header = main_->meVhod ? main_->meVhod->toPlainText().split(u'\n') : QStringList();
    win::writeAnsiFile(file, joinCrLf(TStructureCompare::differenceLines(header, comparison.differences)));
    hidePages();
    spSave->setEnabled(false);
    btSaveDiff->setEnabled(false);
}

void TfmCmpStru::tiStartTimer()
{
    tiStart->stop();
    bool ran = false;
    try {
        edUser->setText(QStringLiteral("TAVN"));
        edName->setText(QStringLiteral("%"));
        cbType->setCurrentText(QStringLiteral("TABLE"));
        spCreateClick();
        btCreateScriptClick();
        spSaveClick();
        spCompareClick();
        btSourceSearchClick();
        btDestSearchClick();
        btCompareClick();
        ran = comparison.end == TStruComparison::Compared || comparison.end == TStruComparison::TooMany;
        if (ran && pNapake)
            btSaveDiffClick();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        ran = false;
    }
    emit autoRunEnded(ran);
    close();
}

namespace {

// The error of the first file of a comparison that cannot serve, empty when all can: the
// reference structure must be readable, the folders of the files written must take them.
QString comparisonFilesError(const QString &reference, const QStringList &written)
{
    try {
        win::readTextFile(win::localPath(reference));
        for (const QString &file : written) {
            const QString path = win::localPath(file);
            win::ensureParentFolder(path);
            if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
                return QStringLiteral("Cannot write file %1: the folder is not writable").arg(path);
        }
    } catch (const win::FileError &e) {
        return e.message();
    }
    return QString();
}

// The batch word COMPARE (reference file, current file, difference file): writes the current
// structure of TAVN's tables to the current file, compares it with the reference and writes
// the differences. Fails when the comparison could not run; differences found do not fail it.
BatchOutcome compareAction(TfmMain &main, const TCommandLine &l)
{
    main.userVhodniParametri();
    QString folder;
    const QString diff =
        outputFileName(main, l.p3.isEmpty() ? QStringLiteral("a:\\razlike.txt") : l.p3, folder, QStringLiteral("DF"));
    // The files first: building the current structure of a large schema takes long.
    const QString filesError = comparisonFilesError(l.p1, {l.p2, diff});
    if (!filesError.isEmpty())
        return BatchOutcome::failed(filesError);
    auto *w = qobject_cast<TfmCmpStru *>(windowregistry::create(QStringLiteral("TfmCmpStru"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the structure comparison window is not available"));
    fmCmpStru = w;
    w->pAuto = true;
    w->edfSource->setText(l.p1);
    w->edfDest->setText(l.p2);
    w->pShraniDir = diff;
    bool ended = false, ran = false;
    int differences = 0;
    QObject::connect(w, &TfmCmpStru::autoRunEnded, w, [&, w](bool result) {
        ended = true;
        ran = result;
        differences = int(w->comparison.differences.size());
    });
    if (!runBatchWindow(main, w, [w] { w->FormActivate(); }, [] { return true; }))
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    if (!ended || !ran)
        return BatchOutcome::failed(QStringLiteral("the structures could not be compared"));
    if (differences == 0)
        return BatchOutcome::done(QStringLiteral("the structures are equal"));
    return BatchOutcome::done(QStringLiteral("%1 differences written to ").arg(differences) + diff);
}

} // namespace

void registerCmpStruWindow()
{
    windowregistry::registerWindow(QStringLiteral("TfmCmpStru"), [](TfmMain *main) -> QWidget * {
        auto *w = new TfmCmpStru(main, main);
        fmCmpStru = w;
        return w;
    });
    registerBatchAction(QStringLiteral("COMPARE"), {compareAction, {}});
}
