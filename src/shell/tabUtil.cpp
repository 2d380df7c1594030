/*
 * Shows the row counts and object timestamps of an owner's tables in a two-tab window, and keeps a
 * record of the last version per server and user. Refresh runs the query of the tab in front,
 * using the owner and table fields as filters; a separate button totals the tables of two fixed
 * owners into the first tab. Queries share the window's session, and their errors end up in a
 * message or, for a single table's count, in the list itself. The version record lives in one
 * settings string that is searched, rewritten and saved to the INI file without needing the
 * window.
 */
#include "shell/tabUtil.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "platform/ora/OracleNames.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/IniFile.h"
#include "shell/MainSettings.h"
#include "common/UpperCaseEdit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

TfmtableUtil *fmtableUtil = nullptr;

namespace {

// Server DB1 and user scott give "#DB1/SCOTT/". The leading "#" and the closing "/" keep a name
// from matching the tail or the beginning of a longer one.
QString recordKey(const MainSettings &settings)
{
    return (QLatin1Char('#') + settings.connServer + QLatin1Char('/') + settings.connUser + QLatin1Char('/')).toUpper();
}

// Binds the owner and, when one is given, the start of the table names to list.
void bindOwnerTable(TOracleQuery &q, const QString &owner, const QString &table)
{
    q.declareVariable(QStringLiteral("owner"), otString);
    q.setVariable(QStringLiteral("owner"), owner);
    // The same emptiness test decides whether the callers put :tabela into their SQL, so the bind
    // is declared exactly when the statement uses it. Change both together.
    if (!table.isEmpty()) {
        q.declareVariable(QStringLiteral("tabela"), otString);
        q.setVariable(QStringLiteral("tabela"), table);
    }
}

// One line of a list: the name in a column as wide as the list's longest name, then the value.
QString listLine(const QString &name, qsizetype nameWidth, const QString &value)
{
    // With a longest name of 8, "EMP" is padded to 11 characters, which leaves at least three
    // blanks before the value.
    return name.leftJustified(nameWidth + 3) + value;
}

qsizetype longest(const QStringList &names)
{
    qsizetype width = 0;
    for (const QString &n : names)
        width = std::max(width, n.size());
    return width;
}

// A list in columns: a fixed-pitch font, read only.
void makeList(QPlainTextEdit *list, const char *name)
{
    list->setObjectName(QLatin1String(name));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

} // namespace

// Keeps one entry per server and user, written as key, version and "#". With key "#A/U/" and
// version 3, the record "#A/U/1##B/V/2#" becomes "#B/V/2##A/U/3#": the old entry is cut out and
// the new one goes to the end. An entry already present returns early, without touching the INI
// file.
void TfmtableUtil::ShraniLastVer(MainSettings &settings, const QString &ver)
{
    const QString &record = settings.currLastVer;
    const QString all = record.toUpper();
    const QString key = recordKey(settings);
    const QString entry = key + ver + QLatin1Char('#');
    if (all.contains(entry))
        return;
    // Searched in the record itself rather than in its upper-case copy, because upper-casing can
    // change a string's length and the position is used to cut the original.
    const int at = record.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0) {
        settings.currLastVer = record + entry;
    } else {
        // The old entry goes; every other entry stays as it was written.
        const int end = record.indexOf(QLatin1Char('#'), at + key.size());
        // An old entry without its closing "#" is taken to run to the end of the record, so
        // nothing is left after it.
        const QString after = end < 0 ? QString() : record.mid(end + 1);
        settings.currLastVer = record.left(at) + after + entry;
    }
    win::IniFile ini(monitorini::workbenchPath());
    ini.writeString(QStringLiteral("PL/SQL"), QStringLiteral("VER_LAST"), settings.currLastVer);
}

// Returns the version in upper case, since it is cut from the upper-cased record, or an empty
// string when this server and user have no entry. From "#A/U/1##B/V/2#" the key "#B/V/" yields
// "2".
QString TfmtableUtil::GetLastVer(const MainSettings &settings)
{
    const QString all = settings.currLastVer.toUpper();
    const QString key = recordKey(settings);
    const int at = all.indexOf(key);
    if (at < 0)
        return {};
    const int from = at + key.size();
    const int end = all.indexOf(QLatin1Char('#'), from);
    return end < 0 ? all.mid(from) : all.mid(from, end - from);
}

TfmtableUtil::TfmtableUtil(TOracleSession &session, MainSettings &settings, QWidget *parent)
    : TToolWindow(parent, Qt::Window), session_(session), settings_(settings)
{
    // Closing hides the window; the menu command makes a new one.
    setObjectName(QStringLiteral("fmtableUtil"));
    resize(640, 480);
    edOwner = new QLineEdit(settings_.currOwner.toUpper(), this);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    upperCaseEdit(edOwner);
    edTable = new QLineEdit(this);
    edTable->setObjectName(QStringLiteral("edTable"));
    upperCaseEdit(edTable);
    laOwner = new QLabel(this);
    laTable = new QLabel(this);
    btRefresh = new QPushButton(this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btExit = new QPushButton(this);
    btExit->setObjectName(QStringLiteral("btExit"));

    auto *top = new QHBoxLayout;
    top->addWidget(laOwner);
    top->addWidget(edOwner);
    top->addWidget(laTable);
    top->addWidget(edTable);
    top->addWidget(btRefresh);
    top->addStretch();
    top->addWidget(btExit);

    pcPages = new QTabWidget(this);
    auto *recPage = new QWidget;
    meReccounts = new QPlainTextEdit(recPage);
    makeList(meReccounts, "meReccounts");
    laMin = new QLabel(recPage);
    edMin = new QLineEdit(QStringLiteral("0"), recPage);
    edMin->setObjectName(QStringLiteral("edMin"));
    edMin->setMaximumWidth(100);
    btVseh = new QPushButton(QStringLiteral("Vseh vrstic"), recPage);
    btVseh->setObjectName(QStringLiteral("btVseh"));
    auto *recBar = new QHBoxLayout;
    recBar->addWidget(laMin);
    recBar->addWidget(edMin);
    recBar->addWidget(btVseh);
    recBar->addStretch();
    auto *recLayout = new QVBoxLayout(recPage);
    recLayout->addLayout(recBar);
    recLayout->addWidget(meReccounts);
    // The order of the two addTab calls matters: setLanguage and btRefreshClick address the pages
    // by index, 0 for counts and 1 for timestamps. The titles stay empty until setLanguage fills
    // them.
    pcPages->addTab(recPage, QString());

    auto *updPage = new QWidget;
    meLastUpdates = new QPlainTextEdit(updPage);
    makeList(meLastUpdates, "meLastUpdates");
    auto *updLayout = new QVBoxLayout(updPage);
    updLayout->addWidget(meLastUpdates);
    pcPages->addTab(updPage, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcPages);

    connect(btRefresh, &QPushButton::clicked, this, &TfmtableUtil::btRefreshClick);
    connect(btVseh, &QPushButton::clicked, this, &TfmtableUtil::btVsehClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    // Comes last because it writes to the labels, buttons and tabs created above.
    setLanguage();
}

void TfmtableUtil::setLanguage()
{
    // Any language other than "SLO" gets the English texts.
    const bool slo = settings_.currLanguage == QLatin1String("SLO");
    setWindowTitle(slo ? QStringLiteral("Tabele- pomožni programi") : QStringLiteral("Tables-Utilities"));
    pcPages->setTabText(0, slo ? QStringLiteral("Št.Zapisov") : QStringLiteral("Reccounts"));
    pcPages->setTabText(1, slo ? QStringLiteral("Zadnja ažuriranja") : QStringLiteral("Last Updates"));
    laOwner->setText(slo ? QStringLiteral("Lastnik:") : QStringLiteral("Owner:"));
    laTable->setText(slo ? QStringLiteral("Tabela:") : QStringLiteral("Table:"));
    laMin->setText(slo ? QStringLiteral("Zapisov >:") : QStringLiteral("Records >= :"));
    btExit->setText(slo ? QStringLiteral("Konec") : QStringLiteral("Exit"));
    btRefresh->setText(slo ? QStringLiteral("Osveži") : QStringLiteral("Refresh"));
    // Kept as a member because refreshReccounts shows it later, when the minimum is not a number.
    errNumber = slo ? QStringLiteral("Številka je napačna") : QStringLiteral("Number is incorrect");
}

void TfmtableUtil::btRefreshClick()
{
    if (pcPages->currentIndex() == 0)
        refreshReccounts();
    else
        refreshLastUpdates();
}

// Works in two passes: first the matching table names are read, then each table is counted with a
// query of its own. The names must be complete before the first line is written, because the
// longest one sets the column width.
void TfmtableUtil::refreshReccounts()
{
    // The processEvents call in the loop below can deliver further events before a run has ended,
    // so a call made while the window reports work in progress is dropped.
    if (working())
        return;
    bool ok = false;
    // An empty field or "12.5" fails the conversion and is reported instead of counting as 0. The
    // list has been cleared by then, so no older result stays beside the message.
    const qlonglong minimum = edMin->text().trimmed().toLongLong(&ok);
    meReccounts->clear();
    if (!ok) {
        ShowMessageDialog(errNumber, mtError, mbOK);
        edMin->setFocus();
        return;
    }
    const QString owner = edOwner->text().trimmed().toUpper();
    const QString table = edTable->text().trimmed().toUpper();
    QStringList tables;
    try {
        TOracleQuery q(&session_);
        // The text typed is a prefix: "TAB" also lists TABELA. An empty field leaves the condition
        // out and takes every table of the owner that the view shows.
        q.setSql(QStringLiteral("select table_name from all_tables where owner=:owner")
                 + (table.isEmpty() ? QString() : QStringLiteral(" and table_name like :tabela || '%'"))
                 + QStringLiteral(" order by table_name"));
        bindOwnerTable(q, owner, table);
        q.execute();
        for (; !q.eof(); q.next())
            tables.append(q.field(0));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    TToolWork busy(*this, {btRefresh, btVseh});
    // Measured over all names found, including tables the minimum later leaves out.
    const qsizetype width = longest(tables);
    for (const QString &t : tables) {
        TOracleQuery count(&session_);
        // Caught per table, so one that cannot be counted shows its error text in place of a
        // number and the loop goes on. Such lines appear whatever the minimum is.
        try {
            count.setSql(QStringLiteral("select count(*) stevec from ") + qualifiedName(owner, t));
            count.execute();
            const qlonglong n = count.fieldAsInteger(QStringLiteral("STEVEC"));
            // The minimum is inclusive: with 100, a table of 99 rows is skipped and one of 100 is
            // listed. Counts are right-aligned in ten places.
            if (n >= minimum)
                meReccounts->appendPlainText(listLine(t, width, QStringLiteral("%1").arg(n, 10)));
        } catch (const EOracleError &e) {
            meReccounts->appendPlainText(listLine(t, width, e.message()));
        }
        // Lets the window repaint, so the lines appear while the remaining tables are still being
        // counted.
        QApplication::processEvents();
    }
}

// Reads names and times in full before writing, as the column width depends on the longest name.
// The view holds the timestamp as text with the year first, so descending text order puts the
// newest on top.
void TfmtableUtil::refreshLastUpdates()
{
    const QString owner = edOwner->text().trimmed().toUpper();
    const QString table = edTable->text().trimmed().toUpper();
    meLastUpdates->clear();
    try {
        TOracleQuery q(&session_);
        q.setSql(QStringLiteral("select object_name,timestamp cas from all_OBJECTS where object_type='TABLE' and owner=:owner")
                 + (table.isEmpty() ? QString() : QStringLiteral(" and object_name like :tabela || '%'"))
                 + QStringLiteral("  order by timestamp desc"));
        bindOwnerTable(q, owner, table);
        // Declared inside the try block, so it is destroyed before the handler opens its message.
        TToolWork busy(*this, {btRefresh, btVseh});
        q.execute();
        QStringList names, times;
        for (; !q.eof(); q.next()) {
            names.append(q.field(0));
            times.append(q.field(1));
        }
        const qsizetype width = longest(names);
        for (qsizetype i = 0; i < names.size(); ++i)
            meLastUpdates->appendPlainText(listLine(names[i], width, times[i]));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// Counts on the server in one PL/SQL block, for the two owners named there; the owner, table and
// minimum fields play no part. The inner block catches a failing count so that the loop continues.
// Two tables with 10 and 0 rows plus one that fails give 3 tables and a total of 11 + 1 - 1 = 11.
void TfmtableUtil::btVsehClick()
{
    TOracleQuery quVseh(&session_);
    // Each table adds its row count plus one; a table that cannot be counted subtracts one.
    quVseh.setSql(QStringLiteral(
        "declare\n"
        "  stTabel number := 0;\n"
        "  stVseh number := 0;\n"
        "  vred number;\n"
        "  rez number;\n"
        "begin\n"
        "  for t in (select owner,table_name from dba_tables where owner in ('TAVN','FAKTUR')) loop\n"
        "    stTabel := stTabel + 1;\n"
        "    begin\n"
        "      execute immediate 'select count(*) from ' || t.owner || '.' || t.table_name into vred;\n"
        "      rez := nvl(vred, 0) + 1;\n"
        "    exception when others then\n"
        "      rez := -1;\n"
        "    end;\n"
        "    stVseh := stVseh + rez;\n"
        "  end loop;\n"
        "  DBMS_OUTPUT.PUT_LINE('Tabel   : ' || stTabel);\n"
        "  DBMS_OUTPUT.PUT_LINE('Zapisov : ' || stVseh);\n"
        "  :retTabel := stTabel;\n"
        "  :retVseh := stVseh;\n"
        "end;"));
    // Both are output binds: the block assigns them at its end, and they are read back after
    // execute.
    quVseh.declareVariable(QStringLiteral("retTabel"), otFloat);
    quVseh.declareVariable(QStringLiteral("retVseh"), otFloat);
    try {
        TToolWork busy(*this, {btRefresh, btVseh});
        quVseh.execute();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    // Added below whatever the list already holds, since nothing is cleared here. After an error
    // the method has returned, and the list is unchanged.
    meReccounts->appendPlainText(QStringLiteral("Tabel   : ") + quVseh.getVariable(QStringLiteral("retTabel")).toString());
    meReccounts->appendPlainText(QStringLiteral("Zapisov : ") + quVseh.getVariable(QStringLiteral("retVseh")).toString());
}
