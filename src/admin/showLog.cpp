/*
 * Turns the filter fields into one TLoginLogQuery, has TShowLogWork fetch and shape the lines, and
 * copies them into a read-only grid. The grid then serves as the store for the later steps: the
 * session checks read the connection, OS user and login origin back from its cells, and a forced
 * log-out takes its counter from the user data of column 0. A check therefore needs a filled grid,
 * and btPreveriClick calls btPrikaziClick itself before it walks the rows. Database calls made
 * after construction run inside host_->runShowingErrors, whose result decides whether the outcome
 * is used.
 */
#include "admin/showLog.h"

#include "admin/JobUi.h"
#include "platform/ora/OracleError.h"
#include "shell/ToolHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

namespace {

// Must equal the number of headers in setLanguage (10 + 5 + 2 = 17), and buildLines must give at
// least as many texts per line, because the fill loop indexes them without a check.
constexpr int kColumns = 17;
// Zero-based positions in the header order of setLanguage. Moving a column there or in buildLines
// means changing these too.
constexpr int kUserColumn = 1, kOsUserColumn = 2, kStatusColumn = 6, kLoginFromColumn = 9, kConnColumn = 15,
              kCounterColumn = 16;

QCheckBox *checkBox(const char *name, const QString &text)
{
    auto *c = new QCheckBox(text);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

TfmShowLog::TfmShowLog(IToolHost *host, QWidget *parent) : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmShowLog"));
    setWindowTitle(QStringLiteral("Prijava/Odjava"));
    cbStatus = new QComboBox;
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    // The letter is kept as item data and is what the query gets; the text behind it is only for
    // display.
    const QList<std::pair<const char *, QString>> statuses{
        {"X", QStringLiteral("sistemsko odjavljeni")}, {"K", QStringLiteral("nasilno odjavljeni")},
        {"O", QStringLiteral("normalno odjavljeni")},  {"P", QStringLiteral("prijavljeni")},
        {"A", QStringLiteral("vsi")},                  {"?", QStringLiteral("neaktivni uporabniki")}};
    for (const auto &[letter, text] : statuses)
        cbStatus->addItem(QLatin1String(letter) + QStringLiteral(" - ") + text, QLatin1String(letter));
    cbStatus->setCurrentIndex(cbStatus->findData(QStringLiteral("A")));
    cbOrd = new QComboBox;
    cbOrd->setObjectName(QStringLiteral("cbOrd"));
    // These texts go into query.order exactly as shown, so they are values, not captions that
    // could be translated.
    cbOrd->addItems({QStringLiteral("UPORABNIK"), QStringLiteral("POSTAJA"), QStringLiteral("DATUMOD"),
                     QStringLiteral("DATUMDO"), QStringLiteral("MODUL")});
    edDatum = edit("edDatum", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    edDolgo = edit("edDolgo");
    // QLineEdit has no signal for a mouse click, so eventFilter watches the field.
    edDolgo->installEventFilter(this);
    edUser = edit("edUser");
    edPostaja = edit("edPostaja");
    edModul = edit("edModul");
    cbSumUser = checkBox("cbSumUser", QStringLiteral("Sum"));
    cbSumPostaja = checkBox("cbSumPostaja", QStringLiteral("Sum"));
    cbNotEq = checkBox("cbNotEq", QStringLiteral("#"));
    btPrikazi = button("btPrikazi", QStringLiteral("&Prikaži"));
    btPreveri = button("btPreveri", QStringLiteral("&Preveri prijavljene"));
    btZapri = button("btZapri", QStringLiteral("Zapri"));
    sgTerminate = new QTableWidget(1, kColumns);
    sgTerminate->setObjectName(QStringLiteral("sgTerminate"));
    sgTerminate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTerminate->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Status:")), 0, 0);
    filters->addWidget(cbStatus, 0, 1);
    filters->addWidget(cbNotEq, 0, 2);
    filters->addWidget(new QLabel(QStringLiteral("Datum:")), 0, 3);
    filters->addWidget(edDatum, 0, 4);
    filters->addWidget(new QLabel(QStringLiteral("Neaktivni od:")), 0, 5);
    filters->addWidget(edDolgo, 0, 6);
    filters->addWidget(new QLabel(QStringLiteral("Uporabnik:")), 1, 0);
    filters->addWidget(edUser, 1, 1);
    filters->addWidget(cbSumUser, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("Postaja:")), 1, 3);
    filters->addWidget(edPostaja, 1, 4);
    filters->addWidget(cbSumPostaja, 1, 5);
    filters->addWidget(new QLabel(QStringLiteral("Modul:")), 2, 0);
    filters->addWidget(edModul, 2, 1);
    filters->addWidget(new QLabel(QStringLiteral("Vrstni red:")), 2, 3);
    filters->addWidget(cbOrd, 2, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPrikazi);
    buttons->addWidget(btPreveri);
    buttons->addStretch();
    buttons->addWidget(btZapri);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(sgTerminate, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    setLanguage(host->mainSettings().currLanguage == u"SLO");
    // Ticking one sum unticks the other. The untick emits toggled(false), which does nothing, so
    // the two handlers cannot chase each other, and both boxes may be off.
    connect(cbSumUser, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbSumPostaja->setChecked(false);
    });
    connect(cbSumPostaja, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbSumUser->setChecked(false);
    });
    connect(btPrikazi, &QPushButton::clicked, this, &TfmShowLog::btPrikaziClick);
    connect(btPreveri, &QPushButton::clicked, this, &TfmShowLog::btPreveriClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
    connect(sgTerminate, &QTableWidget::cellClicked, this, [this](int row) { sgTerminateClick(row); });
}

// Needs the grid and btPreveri to exist already. English replaces just the headers, that button's
// text and the message; the other captions stay as built.
void TfmShowLog::setLanguage(bool slovenian)
{
    const QStringList english{QStringLiteral("Cnt"),       QStringLiteral("User"),       QStringLiteral("OSuser"),
                              QStringLiteral("Station"),   QStringLiteral("DateFrom"),   QStringLiteral("DateTO"),
                              QStringLiteral("Stat"),      QStringLiteral("Module(Ver)"), QStringLiteral("Time"),
                              QStringLiteral("LoginFrom")};
    const QStringList slovene{QStringLiteral("Štev"),      QStringLiteral("Upor"),       QStringLiteral("OSupor"),
                              QStringLiteral("Postaja"),   QStringLiteral("DatumOD"),    QStringLiteral("DatumDO"),
                              QStringLiteral("Stat"),      QStringLiteral("Modul(Ver)"), QStringLiteral("Trajanje"),
                              QStringLiteral("LoginFrom")};
    QStringList headers = slovenian ? slovene : english;
    headers << QStringLiteral("Block_gets") << QStringLiteral("Block_chg") << QStringLiteral("Cons_gets")
            << QStringLiteral("Cons_chg") << QStringLiteral("Phy_reads")
            << (slovenian ? QStringLiteral("Povezava") : QStringLiteral("Log_conn")) << QString();
    sgTerminate->setHorizontalHeaderLabels(headers);
    if (!slovenian)
        btPreveri->setText(QStringLiteral("Check connections"));
    nNoConnection = slovenian ? QStringLiteral("POVEZAVA NI AKTIVNA") : QStringLiteral("CONNECTION CHANGED");
}


// A row without items gives empty texts, which is how callers recognise the blank row of an empty
// result.
QString TfmShowLog::cell(int row, int column) const
{
    const QTableWidgetItem *i = sgTerminate->item(row, column);
    return i ? i->text() : QString();
}

void TfmShowLog::btPrikaziClick()
{
    QChar mode = cbSumUser->isChecked() ? u'U' : cbSumPostaja->isChecked() ? u'P' : u'X';
    TLoginLogQuery query;
    query.status = cbStatus->currentData().toString();
    query.dateFrom = edDatum->text();
    // A filled inactivity date overrides the status, the sum mode and the date for this query,
    // while the controls on screen keep their settings.
    if (!edDolgo->text().isEmpty()) {
        query.status = QStringLiteral("?");
        mode = u'U';
        query.dateFrom = edDolgo->text();
    }
    // An empty field becomes the word ALL, other text a prefix pattern: "AB" gives "AB%". The text
    // is neither trimmed nor changed in case.
    const auto pattern = [](const QLineEdit *e) {
        return e->text().isEmpty() ? QStringLiteral("ALL") : e->text() + u'%';
    };
    query.user = pattern(edUser);
    query.station = pattern(edPostaja);
    query.module = pattern(edModul);
    query.order = cbOrd->currentText();
    query.notEq = cbNotEq->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
    TShowLogLines lines;
    // A failed fetch returns before the grid is cleared, so the previous lines stay visible.
    if (!host_->runShowingErrors([&] {
            TToolWork busy(*this, {btPrikazi, btPreveri});
            lines = TShowLogWork::buildLines(work.fetch(query), mode);
        }))
        return;
    sgTerminate->clearContents();
    // At least one row is kept: 0 lines give one row without items, whose empty user makes
    // btPreveriClick stop.
    sgTerminate->setRowCount(qMax(1, int(lines.lines.size())));
    for (int r = 0; r < lines.lines.size(); ++r) {
        for (int c = 0; c < kColumns; ++c)
            sgTerminate->setItem(r, c, new QTableWidgetItem(lines.lines[r][c]));
        // Column 0 also carries the login's counter as a number, 0 if the text is not one;
        // btPreveriClick passes it to logOut.
        sgTerminate->item(r, 0)->setData(Qt::UserRole, lines.lines[r][kCounterColumn].toInt());
    }
    for (int line : lines.additionErrors)
        jobui::inform(QString::number(line));
}

bool TfmShowLog::lineSessionGone(int row) const
{
    return !work.sessionExists(cell(row, kConnColumn), cell(row, kOsUserColumn), cell(row, kLoginFromColumn));
}

void TfmShowLog::sgTerminateClick(int row)
{
    if (cell(row, kStatusColumn) != u"P")
        return;
    // Stays false when the check itself fails, so an error is not also reported as a lost
    // connection.
    bool gone = false;
    if (host_->runShowingErrors([&] { gone = lineSessionGone(row); }) && gone)
        jobui::inform(nNoConnection);
}

void TfmShowLog::btPreveriClick()
{
    if (cell(0, kUserColumn).isEmpty())
        return;
    // Set before the fetch because btPrikaziClick reads the status and the sum mode from these
    // controls.
    cbStatus->setCurrentIndex(cbStatus->findData(QStringLiteral("P")));
    cbSumUser->setChecked(false);
    cbSumPostaja->setChecked(false);
    btPrikaziClick();
    // The whole loop lies inside one guarded call: an exception at one row leaves the rows after
    // it unchecked, and those already marked stay marked.
    host_->runShowingErrors([this] {
        TToolWork busy(*this, {btPrikazi, btPreveri});
        for (int r = 0; r < sgTerminate->rowCount(); ++r) {
            if (cell(r, kUserColumn).isEmpty() || !lineSessionGone(r))
                continue;
            // The items exist here, since a non-empty user means the fill loop made the whole row.
            // The grid is changed by hand, as the log is not fetched again.
            sgTerminate->item(r, kStatusColumn)->setText(QStringLiteral("K"));
            work.logOut(sgTerminate->item(r, 0)->data(Qt::UserRole).toInt(), QStringLiteral("K"));
        }
    });
}

// Counts 365 days, not a calendar year, so across a 29 February the date falls one day later than
// today's. A date already there is kept. Once filled, the field turns the next fetch into an
// inactivity query until it is emptied.
void TfmShowLog::edDolgoClick()
{
    if (edDolgo->text().isEmpty())
        edDolgo->setText(QDate::currentDate().addDays(-365).toString(QStringLiteral("dd.MM.yyyy")));
}

bool TfmShowLog::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on, so the click also sets focus and cursor as usual.
    if (watched == edDolgo && event->type() == QEvent::MouseButtonPress)
        edDolgoClick();
    return TToolWindow::eventFilter(watched, event);
}
