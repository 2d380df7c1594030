/*
 * Lets the user check a table and then rescue it by copying its rows or through DBMS_REPAIR,
 * leaving the database work to the work member. btOsveziClick comes first: it stores the checked
 * table in p_trenTabela, from which the later handlers take owner and table, and fills the key
 * fields and the row count. In the copy method btFindErrorClick proposes a row number,
 * btCreateNewClick uses it to create the new table, and btAddRecClick then adds records through
 * the key index. In the other method btFIndErrorRepairClick counts the corrupt blocks and
 * btFixClick treats them. Oracle errors in these handlers are shown through the host.
 */
#include "admin/repairTable.h"

#include "admin/JobUi.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "shell/ToolHost.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

namespace {

QLabel *label(const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TfmRepairTable::TfmRepairTable(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmRepairTable"));
    edUser = edit("edUser");
    upperCaseEdit(edUser);
    edTabela = edit("edTabela");
    upperCaseEdit(edTabela);
    edNewTable = edit("edNewTable");
    upperCaseEdit(edNewTable);
    edUseIndex = edit("edUseIndex");
    upperCaseEdit(edUseIndex);
    edIndexFields = edit("edIndexFields");
    upperCaseEdit(edIndexFields);
    edRownum = edit("edRownum");
    btOsvezi = button("btOsvezi");
    btOsvezi->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btOsvezi->setDefault(true);
    btKonec = button("btKonec");
    btCreateNew = button("btCreateNew");
    btAddRec = button("btAddRec");
    btFindError = button("btFindError");
    btFix = button("btFix", QStringLiteral("&FIX_CORRUPT_BLOCKS"));
    btFIndErrorRepair = button("btFIndErrorRepair");
    laTrenutna = label("laTrenutna");
    laPK = label("laPK");
    laPKKljuc = label("laPKKljuc");
    laZapisi = label("laZapisi");
    laNapaka = label("laNapaka");
    laStatus = label("laStatus");
    laPoprZap = label("laPoprZap");
    laPoprIndex = label("laPoprIndex");
    // These captions stay empty until setLanguage fills them; laRownum_ has its text here because
    // it reads the same in both languages.
    laUser_ = new QLabel;
    laTabela_ = new QLabel;
    laNewTable_ = new QLabel;
    laUseIndex_ = new QLabel;
    laRownum_ = new QLabel(QStringLiteral("Rownum< :"));
    laPoprCaption_ = new QLabel;

    // The widgets have no parent yet. They become children of this window, or of their tab page,
    // once the layout holding them is installed there, and are then freed with it.
    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{laUser_, edUser, laTabela_, edTabela, btOsvezi})
        top->addWidget(w);
    top->addStretch();
    top->addWidget(btKonec);
    auto *info = new QGridLayout;
    info->addWidget(laTrenutna, 0, 0);
    info->addWidget(laZapisi, 0, 1);
    info->addWidget(laPK, 1, 0);
    info->addWidget(laPKKljuc, 1, 1);
    info->addWidget(laStatus, 2, 0);
    info->addWidget(laNapaka, 2, 1);
    info->setColumnStretch(0, 1);
    info->setColumnStretch(1, 1);

    tsCopy = new QWidget;
    tsCopy->setObjectName(QStringLiteral("tsCopy"));
    auto *copy = new QGridLayout(tsCopy);
    copy->addWidget(laRownum_, 0, 0);
    copy->addWidget(edRownum, 0, 1);
    copy->addWidget(btFindError, 0, 2);
    copy->addWidget(laNewTable_, 1, 0);
    copy->addWidget(edNewTable, 1, 1);
    copy->addWidget(btCreateNew, 1, 2);
    copy->addWidget(laUseIndex_, 2, 0);
    copy->addWidget(edUseIndex, 2, 1);
    copy->addWidget(edIndexFields, 3, 1);
    copy->addWidget(btAddRec, 3, 2);
    copy->setRowStretch(4, 1);
    tsRepair = new QWidget;
    tsRepair->setObjectName(QStringLiteral("tsRepair"));
    auto *repair = new QGridLayout(tsRepair);
    repair->addWidget(btFIndErrorRepair, 0, 0);
    repair->addWidget(btFix, 1, 0);
    repair->addWidget(laPoprCaption_, 2, 0);
    repair->addWidget(laPoprZap, 2, 1);
    repair->addWidget(laPoprIndex, 3, 0, 1, 2);
    repair->setColumnStretch(1, 1);
    repair->setRowStretch(4, 1);
    pcMetode = new QTabWidget;
    pcMetode->setObjectName(QStringLiteral("pcMetode"));
    // The order matters: setLanguage titles the pages by index, 0 for tsCopy and 1 for tsRepair.
    pcMetode->addTab(tsCopy, QString());
    pcMetode->addTab(tsRepair, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(info);
    layout->addWidget(pcMetode, 1);
    resize(560, 330);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmRepairTable::btOsveziClick);
    connect(btKonec, &QPushButton::clicked, this, &TfmRepairTable::btKonecClick);
    connect(btFindError, &QPushButton::clicked, this, &TfmRepairTable::btFindErrorClick);
    connect(btCreateNew, &QPushButton::clicked, this, &TfmRepairTable::btCreateNewClick);
    connect(btAddRec, &QPushButton::clicked, this, &TfmRepairTable::btAddRecClick);
    connect(btFIndErrorRepair, &QPushButton::clicked, this, &TfmRepairTable::btFIndErrorRepairClick);
    connect(btFix, &QPushButton::clicked, this, &TfmRepairTable::btFixClick);
    // Has to come last, as it writes to the fields, labels, buttons and tabs created above.
    FormCreate();
}

void TfmRepairTable::FormCreate()
{
    // SLO selects Slovene; any other language setting gives English.
    setLanguage(host_->mainSettings().currLanguage == u"SLO");
    edUser->setText(host_->mainSettings().currOwner);
    for (QLabel *l : {laTrenutna, laPK, laPKKljuc, laZapisi, laNapaka, laStatus, laPoprZap, laPoprIndex})
        l->clear();
    btCreateNew->setEnabled(false);
    // The methods stay hidden until btOsveziClick has found a table to work on.
    pcMetode->hide();
    // The administration tables are created, and the search for corrupt blocks enabled, only when
    // the main session is logged on as SYS. The comparison ignores the case of the logon name.
    const bool sys = host_->mainSession()->logonUsername().toUpper() == u"SYS";
    if (sys)
        work.createAdminTables();
    btFIndErrorRepair->setEnabled(sys);
    pcMetode->setCurrentWidget(tsRepair);
}

void TfmRepairTable::setLanguage(bool slovenian)
{
    slovenian_ = slovenian;
    // Picks one of two UTF-8 literals; the decoding matters for Slovene letters such as the Š in
    // "Štetje".
    const auto text = [slovenian](const char *english, const char *slovene) {
        return slovenian ? QString::fromUtf8(slovene) : QString::fromUtf8(english);
    };
    setWindowTitle(text("Repair table", "Popravi tabelo"));
    // The niz texts are kept in members because the handlers show them later, as status or
    // message; the remaining texts go straight to the controls.
    nizNotExists = text("Table does not exists", "Tabela ne obstaja");
    nizCount = text("Counting", "Štetje zapisov");
    nizDel = text("Deleting records", "Brisanje zapisov");
    nizNiNi = text("No parameters", "Pomanjkljivi podatki");
    nizCopy = text("Copying records", "Kopiranje ostalih zapisov");
    nizCopyEnd = text("End of copying records", "Kopiranje zapisov končano");
    nizCrEnd = text("End of creating table", "Tabela je kreirana");
    nizPoprIndex = text("Some of indexes are broken !", "Nekateri indexi na tabeli so pokvarjeni !");
    laUser_->setText(text("Owner:", "Lastnik:"));
    laTabela_->setText(text("Table:", "Tabela:"));
    btKonec->setText(text("End", "Konec"));
    btFindError->setText(text("&Find Error", "Išči napake"));
    btFIndErrorRepair->setText(text("&Find Error", "Išči napake"));
    pcMetode->setTabText(0, text("COPY method", "Ročna metoda"));
    pcMetode->setTabText(1, text("DBMS_REPAIR method", "DBMS_REPAIR metoda"));
    laNewTable_->setText(text("New table: ", "Nova tabela:"));
    btCreateNew->setText(text("Create New Table", "Kreiranje nove tabele"));
    laUseIndex_->setText(text("Use Index:", "Uporabi index:"));
    btAddRec->setText(text("Add  Records", "Dodaj zapise"));
    laPoprCaption_->setText(text("Repaired records : ", "Popravljenih zapisov:"));
}

void TfmRepairTable::setStatus(const QString &text)
{
    laStatus->setText(text);
    // The database call that usually follows holds up the event loop, so the new text is painted
    // now. User input is held back, otherwise a click could start another handler in the middle of
    // this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QList<QWidget *> TfmRepairTable::actions() const
{
    // btKonec is left out, as are the fields of the copy page.
    return {btOsvezi, btCreateNew, btAddRec, btFindError, btFix, btFIndErrorRepair, edUser, edTabela};
}

QString TfmRepairTable::owner() const
{
    // The text before the first dot: "SCOTT.EMP" gives "SCOTT". An empty p_trenTabela gives an
    // empty owner.
    return p_trenTabela.section(u'.', 0, 0);
}

QString TfmRepairTable::table() const
{
    // Everything after the first dot, so "SCOTT.EMP" gives "EMP" and a further dot would stay part
    // of the table name.
    return p_trenTabela.section(u'.', 1);
}

void TfmRepairTable::btKonecClick()
{
    close();
}

void TfmRepairTable::btOsveziClick()
{
    // The key and the proposed index of the table checked before are dropped first, so that they
    // cannot be applied to the new one if the check ends early.
    btCreateNew->setEnabled(false);
    P_nizPK.clear();
    p_nizPKKljuc.clear();
    edUseIndex->clear();
    edIndexFields->clear();
    laNapaka->clear();
    p_trenTabela = edUser->text() + u'.' + edTabela->text();
    TRepairCheck found;
    try {
        // Lives only inside the try block: on an error it is destroyed before the catch body runs,
        // so the busy state has ended by the time the message appears.
        TToolWork busy(*this, actions());
        setStatus(nizCount);
        found = work.check(edUser->text(), edTabela->text());
    } catch (const EOracleError &e) {
        setStatus(QString());
        host_->showError(e);
        return;
    }
    if (!found.exists) {
        // An empty name makes btFindErrorClick, btFIndErrorRepairClick and btFixClick return at
        // once.
        p_trenTabela.clear();
        setStatus(QString());
        jobui::inform(nizNotExists);
        return;
    }
    pcMetode->show();
    P_nizPK = found.keyIndex;
    p_nizPKKljuc = found.keyColumns;
    edUseIndex->setText(P_nizPK);
    // The stored list has a blank before each column, so " ID DATUM" is shown as "ID DATUM".
    // p_nizPKKljuc itself keeps the leading blank and goes to createNewTable in that form.
    edIndexFields->setText(p_nizPKKljuc.trimmed());
    p_tabelaOK = found.tableOK;
    if (found.counted) {
        p_zapisov = found.rows;
        laZapisi->setText(QString::number(p_zapisov));
    }
    setStatus(found.status);
    laTrenutna->setText(p_trenTabela);
    laPK->setText(P_nizPK);
    laPKKljuc->setText(p_nizPKKljuc);
}

void TfmRepairTable::btFindErrorClick()
{
    if (p_trenTabela.isEmpty())
        return;
    try {
        TToolWork busy(*this, actions());
        // The row count from the check is handed to the search, which is why btOsveziClick has to
        // run before this.
        p_napaka = work.findError(owner(), table(), p_zapisov);
    } catch (const EOracleError &e) {
        host_->showError(e);
        return;
    }
    // Zero means that no damaged row was found. There is then no row number to propose, and
    // creating the new table stays disabled.
    if (p_napaka == 0) {
        laNapaka->setText(slovenian_ ? QString::fromUtf8("Ni najdene poškodovane vrstice")
                                     : QStringLiteral("No damaged row found"));
        btCreateNew->setEnabled(false);
        return;
    }
    laNapaka->setText(QString::fromUtf8("Napaka se začne pri zapisu : ") + QString::number(p_napaka));
    // Only a proposal: btCreateNewClick reads the field again, so the user may change the number
    // first. A damaged row found at 500 puts 500 here.
    edRownum->setText(QString::number(p_napaka));
    btCreateNew->setEnabled(true);
}

void TfmRepairTable::btCreateNewClick()
{
    bool number = false;
    // Blanks around the number are accepted, while an empty field, "12a" or a value too large for
    // int leaves number false and is refused like a missing table name.
    const int rownum = edRownum->text().trimmed().toInt(&number);
    if (edNewTable->text().isEmpty() || !number) {
        jobui::inform(nizNiNi);
        return;
    }
    TRepairCopy copy;
    try {
        TToolWork busy(*this, actions());
        setStatus(nizDel);
        copy = work.createNewTable(owner(), table(), edNewTable->text(), rownum, p_nizPKKljuc);
    } catch (const EOracleError &e) {
        setStatus(QString());
        host_->showError(e);
        return;
    }
    setStatus(QString());
    // The call can succeed without the deletion having taken place; copy.deleted decides which of
    // the two messages the user gets.
    jobui::inform(copy.deleted ? nizCrEnd
                               : (slovenian_ ? QString::fromUtf8("Kopirani zapisi niso brisani")
                                             : QStringLiteral("The copied records were not deleted")));
}

void TfmRepairTable::btAddRecClick()
{
    // The check fills in the index and its columns, but the user can edit them, and what the
    // fields hold now is what addRecords receives. Column names made up of blanks count as
    // missing.
    if (edUseIndex->text().isEmpty() || edIndexFields->text().trimmed().isEmpty() || edNewTable->text().isEmpty()) {
        jobui::inform(nizNiNi);
        return;
    }
    try {
        TToolWork busy(*this, actions());
        setStatus(nizCopy);
        work.addRecords(owner(), table(), edNewTable->text(), edUseIndex->text(), edIndexFields->text());
    } catch (const EOracleError &e) {
        setStatus(QString());
        host_->showError(e);
        return;
    }
    setStatus(QString());
    jobui::inform(nizCopyEnd);
}

void TfmRepairTable::btFIndErrorRepairClick()
{
    if (p_trenTabela.isEmpty())
        return;
    try {
        TToolWork busy(*this, actions());
        // Shares laNapaka with the copy method: here it shows a number of blocks, after
        // btFindErrorClick the position of a row.
        laNapaka->setText(QString::number(work.corruptBlocks(owner(), table())));
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}

void TfmRepairTable::btFixClick()
{
    if (p_trenTabela.isEmpty())
        return;
    // Nothing has been changed up to this point, so declining leaves both the table and the window
    // as they were.
    if (!jobui::askDestructive(slovenian_ ? QString::fromUtf8("Popravim pokvarjene bloke tabele %1?").arg(p_trenTabela)
                               : QStringLiteral("Fix the corrupt blocks of %1?").arg(p_trenTabela)))
        return;
    // The index warning is only ever set below, so one left from an earlier run has to be cleared
    // first.
    laPoprIndex->clear();
    try {
        TToolWork busy(*this, actions());
        const int fixed = work.fixCorruptBlocks(owner(), table());
        // Shown before the follow-up steps, so the number stays visible even if one of them raises
        // an error.
        laPoprZap->setText(QString::number(fixed));
        // The index check and the skipping only follow when blocks were fixed; with 0 the label
        // shows 0 and the table's settings are left alone. Orphan keys are index entries that
        // point to rows in corrupt blocks, hence the warning about broken indexes.
        if (fixed > 0) {
            if (work.orphanKeys(owner(), table()) > 0)
                laPoprIndex->setText(nizPoprIndex);
            work.skipCorruptBlocks(owner(), table());
        }
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
}
