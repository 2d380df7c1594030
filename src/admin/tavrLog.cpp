/*
 * Shows the entries of a log chosen by year, month, kind, filter and duration, and saves them as
 * text. btRefreshClick reads the log through work, parses it into aOpisi and fills the table; row
 * r of the table belongs to aOpisi[r], which is how the selected row finds its description. For a
 * batch run, showLogBatchAction sets autoStart before the window is activated; FormActivate then
 * refreshes once and reports the result by the autoRefreshEnded signal.
 */
#include "admin/tavrLog.h"

#include "admin/JobUi.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/MainToolHost.h"
#include "shell/ToolHost.h"
#include "shell/WindowRegistry.h"
#include "shell/batch.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

TfmTavrLog::TfmTavrLog(IToolHost *host, QWidget *parent) : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmTavrLog"));
    // Closing the window destroys it, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const QDate today = QDate::currentDate();
    edYear = edit("edYear", QString::number(today.year()));
    edYear->setMaxLength(4);
    // Padded to two digits: March gives "03".
    edMonth = edit("edMonth", QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    edMonth->setMaxLength(2);
    edFilter = edit("edFilter");
    upperCaseEdit(edFilter);
    edTraja = edit("edTraja", QStringLiteral("0"));
    cbKind = new QComboBox;
    cbKind->setObjectName(QStringLiteral("cbKind"));
    // Editable, so a kind outside the list can be typed. The batch action relies on this too:
    // setCurrentText on a fixed list would ignore a kind that is not in it.
    cbKind->setEditable(true);
    cbKind->addItems(TTavrLogWork::kinds(host->mainSettings().currShowLogType));
    cbKind->setCurrentText(QStringLiteral("LONG"));
    sgPrikaz = new QTableWidget(1, 3);
    sgPrikaz->setObjectName(QStringLiteral("sgPrikaz"));
    sgPrikaz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPrikaz->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPrikaz->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPrikaz->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    sgPrikaz->setWordWrap(false);
    sgPrikaz->setColumnWidth(0, 210);
    sgPrikaz->setColumnWidth(1, 120);
    meOpis = new QPlainTextEdit;
    meOpis->setObjectName(QStringLiteral("meOpis"));
    meOpis->setReadOnly(true);
    meOpis->setMaximumHeight(140);
    btRefresh = button("btRefresh");
    btRefresh->setDefault(true);
    btSave = button("btSave");
    btExit = button("btExit");
    laYear_ = new QLabel;
    laMonth_ = new QLabel;
    laKind_ = new QLabel;
    laFilter_ = new QLabel(QStringLiteral("Filter:"));
    laTraja_ = new QLabel(QStringLiteral("Trajanje:"));

    auto *filters = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{laYear_, edYear, laMonth_, edMonth, laKind_, cbKind, laFilter_,
                                                       edFilter, laTraja_, edTraja})
        filters->addWidget(w);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btRefresh, btSave, btExit})
        buttons->addWidget(b);
    // Adding the rows to the layout of this window makes their widgets its children, so they are
    // destroyed with it.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(sgPrikaz, 1);
    layout->addWidget(meOpis);
    layout->addLayout(buttons);
    resize(720, 560);

    // Needs the labels, buttons and table made above. It also sets the window title, so it has to
    // run before the log folder is appended to that title below.
    setLanguage(host->mainSettings().currLanguage == u"SLO");
    connect(btRefresh, &QPushButton::clicked, this, [this] { btRefreshClick(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(sgPrikaz, &QTableWidget::currentCellChanged, this, [this](int row) { showDescription(row); });
    // Leaving the field or pressing Enter puts "0" in place of anything that is not a whole
    // number, an empty text included.
    connect(edTraja, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        edTraja->text().toInt(&ok);
        if (!ok)
            edTraja->setText(QStringLiteral("0"));
    });
    // An Oracle error here is shown but not passed on, so the window still opens, with a title
    // that lacks the folder.
    try {
        setWindowTitle(windowTitle() + QStringLiteral("     pot: ") + work.logDirectory().toUpper());
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

// Sets the whole title anew, so calling it again would drop the folder that the constructor
// appended.
void TfmTavrLog::setLanguage(bool slovenian)
{
    setWindowTitle(slovenian ? QStringLiteral("Prikaži TAVRLOG datoteko") : QStringLiteral("Show TAVRELO Log File"));
    sgPrikaz->setHorizontalHeaderLabels(slovenian ? QStringList{QStringLiteral("Datum"), QStringLiteral("Uporabnik"),
                                                                QStringLiteral("Akcija")}
                                                  : QStringList{QStringLiteral("Date"), QStringLiteral("User"),
                                                                QStringLiteral("Action")});
    laKind_->setText(slovenian ? QStringLiteral("Tip:") : QStringLiteral("Kind:"));
    laYear_->setText(slovenian ? QStringLiteral("Leto:") : QStringLiteral("Year:"));
    laMonth_->setText(slovenian ? QStringLiteral("Mesec:") : QStringLiteral("Month:"));
    btExit->setText(host_->exitText());
    btRefresh->setText(slovenian ? QStringLiteral("Osveži") : QStringLiteral("Refresh"));
    btSave->setText(slovenian ? QStringLiteral("Shrani") : QStringLiteral("&Save"));
    nizDecrease = slovenian ? QStringLiteral("Preveri obstoj datoteke ! (PR107PAR-LogDirPath  ali v INITxxx.ORA : "
                                             "UTL_FILE_DIR=xxxxx ")
                            : QStringLiteral("Check existence of file ! (PR107PAR-LogDirPath  or in INITxxx.ORA : "
                                             "UTL_FILE_DIR=xxxxx ");
}

// True only when a log was read and parsed. In the failing cases the table and aOpisi keep the
// entries of the previous refresh.
bool TfmTavrLog::btRefreshClick()
{
    if (working())
        return false;
    TTavrLogText log;
    try {
        // Lives as long as the try block, so it has ended before an error or the message about a
        // missing log is shown.
        TToolWork busy(*this, {btRefresh, btSave});
        bool numeric = false;
        const int duration = edTraja->text().toInt(&numeric);
        // The field is checked again here, as a refresh started by code need not pass through
        // editingFinished. Thrown as an Oracle error, it takes the same way to the user as a
        // failed read.
        if (!numeric)
            throw EOracleError(1722, QStringLiteral("ORA-01722: invalid number"));
        log = work.readLog(edYear->text(), edMonth->text(), cbKind->currentText(), edFilter->text(), duration);
    } catch (const EOracleError &e) {
        host_->showError(e);
        return false;
    }
    if (log.missing) {
        jobui::inform(nizDecrease);
        return false;
    }
    aOpisi = TTavrLogWork::parse(log.text, edMonth->text(), edYear->text());
    showEntries();
    return true;
}

void TfmTavrLog::showEntries()
{
    sgPrikaz->clearContents();
    // One blank row remains for an empty log. clearContents above has emptied it, otherwise it
    // would still show an old entry.
    sgPrikaz->setRowCount(qMax(1, int(aOpisi.size())));
    for (int r = 0; r < aOpisi.size(); ++r) {
        const TTavrLogEntry &e = aOpisi[r];
        const QStringList cells{e.date, e.user, e.action};
        for (int c = 0; c < cells.size(); ++c)
            sgPrikaz->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (aOpisi.isEmpty()) {
        meOpis->clear();
        return;
    }
    sgPrikaz->setCurrentCell(0, 0);
    // Called directly, because currentCellChanged is not sent when cell 0, 0 was already the
    // current one, and the box would keep the old description.
    showDescription(0);
}

void TfmTavrLog::showDescription(int row)
{
    // The row can be -1 when no cell is current, or 0 on the blank row of an empty log; both clear
    // the box.
    meOpis->setPlainText(row >= 0 && row < aOpisi.size() ? aOpisi[row].description : QString());
}

// Saves what the table shows, with tabs between the columns. Without a file name it asks for one,
// and a cancelled dialog writes nothing.
void TfmTavrLog::btSaveClick(const QString &fileName)
{
    QStringList buffer;
    const auto cell = [this](int r, int c) {
        const QTableWidgetItem *i = sgPrikaz->item(r, c);
        // The blank row of an empty log has no items, so its cells are read as empty text.
        return i ? i->text() : QString();
    };
    QStringList header;
    for (int c = 0; c < 3; ++c)
        header << sgPrikaz->horizontalHeaderItem(c)->text();
    buffer << header.join(u'\t');
    for (int r = 0; r < sgPrikaz->rowCount(); ++r) {
        buffer << QStringList{cell(r, 0), cell(r, 1), cell(r, 2)}.join(u'\t');
        if (r < aOpisi.size())
            for (const QString &line : aOpisi[r].description.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                buffer << u'\t' + line;
    }
    if (!aOpisi.isEmpty())
        showDescription(int(aOpisi.size()) - 1);
    const QString target = fileName.isEmpty() ? QFileDialog::getSaveFileName(this, QString(), QString(),
                                                                              QStringLiteral("*.txt"))
                                              : fileName;
    if (target.isEmpty())
        return;
    try {
        win::writeTextFile(win::localPath(target), buffer.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                           win::TextEncoding::Utf8);
    } catch (const std::exception &e) {
        host_->showError(e);
    }
}

void TfmTavrLog::FormActivate()
{
    if (!autoStart)
        return;
    // Cleared before the refresh, because a message shown by it can activate this window again
    // when it closes, which would start a second refresh.
    autoStart = false;
    const bool ok = btRefreshClick();
    sgPrikaz->setFocus();
    emit autoRefreshEnded(ok);
}

bool TfmTavrLog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TToolWindow::event(event);
}

BatchOutcome showLogBatchAction(TfmMain &main, const TCommandLine &line)
{
    auto *w = qobject_cast<TfmTavrLog *>(windowregistry::create(QStringLiteral("TfmTavrLog"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the log viewer is not available"));
    w->cbKind->setCurrentText(line.p1);
    w->autoStart = true;
    bool read = false, ended = false;
    // The result goes into local variables, since the window may already be destroyed when
    // runBatchWindow returns.
    QObject::connect(w, &TfmTavrLog::autoRefreshEnded, w, [&](bool ok) {
        ended = true;
        read = ok;
    });
    // FormActivate can be reached from here and from the activation event. Whichever comes first
    // clears autoStart, and the other returns at once, so the log is read once.
    if (!runBatchWindow(main, w, [w] { w->FormActivate(); }, [] { return false; }))
        return BatchOutcome::failed(QStringLiteral("the program ends"));
    // Covers both a refresh that failed and one that never ran, in which case the signal did not
    // come.
    if (!ended || !read)
        return BatchOutcome::failed(QStringLiteral("the log %1 cannot be read").arg(line.p1));
    return BatchOutcome::done(QStringLiteral("the log %1 was shown").arg(line.p1));
}
