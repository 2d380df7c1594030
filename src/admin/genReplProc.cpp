/*
 * Finds the key of a chosen table, collects the columns that hold it and writes a SQL script that
 * replaces an old key value by a new one in them. Leaving the table field looks up the key and
 * loads the saved corrections; the search then fills aIzbvse from both. Later edits change aIzbvse
 * and lists together and redraw the grid, which is only a view: the script is written from
 * aIzbvse, the replace file from lists. Changing the table name empties key and list, so the list
 * must be filled again before the script is written.
 */
#include "admin/genReplProc.h"

#include "admin/JobUi.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleError.h"
#include "platform/win/TextFile.h"
#include "shell/ToolHost.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using jobui::button;
using jobui::edit;

TfmGenReplProc::TfmGenReplProc(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), work(host->mainSession()), host_(host)
{
    setObjectName(QStringLiteral("fmGenReplProc"));
    setWindowTitle(QStringLiteral("fmGenReplProc"));
    edLastnik = edit("edLastnik", host->mainSettings().currOwner);
    edLastniki = edit("edLastniki");
    edTabela = edit("edTabela");
    edPolje = edit("edPolje");
    edPK = edit("edPK");
    edType = edit("edType");
    edLength = edit("edLength");
    for (QLineEdit *e : {edLastnik, edLastniki, edTabela, edPolje, edPK, edType, edLength})
        upperCaseEdit(e);
    edOldNiz = edit("edOldNiz", QStringLiteral("AAAAA"));
    edNewNiz = edit("edNewNiz", QStringLiteral("BBBBB"));
    edFilter = edit("edFilter", QStringLiteral("%"));
    btRefresh = button("btRefresh", QStringLiteral("Search"));
    btExit = button("btExit");
    btPripraviProc = button("btPripraviProc");
    spDelete = button("spDelete");
    spInsert = button("spInsert");
    spSaveInsert = button("spSaveInsert");
    // Enabled only while an insert is pending, because spSaveInsertClick takes the last grid row
    // and would otherwise add an existing column a second time.
    spSaveInsert->setEnabled(false);
    spSave = button("spSave");
    btDodat = button("btDodat", QStringLiteral("..."));
    spPrenos = button("spPrenos");
    spPrenos->hide();
    sgTab = new QTableWidget(0, 3);
    sgTab->setObjectName(QStringLiteral("sgTab"));
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTab->horizontalHeader()->setStretchLastSection(true);
    cbDodatno = new QListWidget;
    cbDodatno->setObjectName(QStringLiteral("cbDodatno"));
    cbDodatno->hide();
    // The layout and setLanguage fetch the labels by these names. A name left out here would give
    // setLanguage a null pointer, which it dereferences.
    for (const char *name : {"laLastnik", "laLastniki", "laTabela", "laPolje", "laType", "laLength", "laOld", "laNew",
                             "laPodobne"}) {
        auto *l = new QLabel;
        l->setObjectName(QLatin1String(name));
        labels_.insert(QLatin1String(name), l);
    }

    auto *top = new QGridLayout;
    top->addWidget(labels_.value(QStringLiteral("laLastnik")), 0, 0);
    top->addWidget(edLastnik, 0, 1);
    top->addWidget(labels_.value(QStringLiteral("laLastniki")), 0, 2);
    top->addWidget(edLastniki, 0, 3, 1, 3);
    top->addWidget(labels_.value(QStringLiteral("laTabela")), 1, 0);
    top->addWidget(edTabela, 1, 1);
    top->addWidget(labels_.value(QStringLiteral("laPolje")), 1, 2);
    top->addWidget(edPolje, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("PK:")), 1, 4);
    top->addWidget(edPK, 1, 5);
    top->addWidget(labels_.value(QStringLiteral("laType")), 2, 0);
    top->addWidget(edType, 2, 1);
    top->addWidget(labels_.value(QStringLiteral("laLength")), 2, 2);
    top->addWidget(edLength, 2, 3);
    top->addWidget(btRefresh, 2, 5);
    top->addWidget(labels_.value(QStringLiteral("laOld")), 3, 0);
    top->addWidget(edOldNiz, 3, 1);
    top->addWidget(labels_.value(QStringLiteral("laNew")), 3, 2);
    top->addWidget(edNewNiz, 3, 3);
    top->addWidget(btPripraviProc, 3, 5);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {spDelete, spInsert, spSaveInsert, spSave})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto *similar = new QHBoxLayout;
    similar->addWidget(labels_.value(QStringLiteral("laPodobne")));
    similar->addWidget(edFilter);
    similar->addWidget(btDodat);
    similar->addStretch();
    similar->addWidget(spPrenos);
    similar->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(listButtons);
    layout->addWidget(sgTab, 2);
    layout->addLayout(similar);
    layout->addWidget(cbDodatno, 1);
    resize(760, 560);

    setLanguage(host->mainSettings().currLanguage == u"SLO");
    // textChanged comes with each change and editingFinished on Return or loss of focus, so typing
    // only resets the fields and the database is asked once the name is complete.
    connect(edTabela, &QLineEdit::textChanged, this, &TfmGenReplProc::edTabelaChange);
    connect(edTabela, &QLineEdit::editingFinished, this, &TfmGenReplProc::edTabelaExit);
    connect(btRefresh, &QPushButton::clicked, this, &TfmGenReplProc::btRefreshClick);
    connect(btDodat, &QPushButton::clicked, this, &TfmGenReplProc::btDodatClick);
    connect(spPrenos, &QPushButton::clicked, this, &TfmGenReplProc::spPrenosClick);
    connect(spDelete, &QPushButton::clicked, this, &TfmGenReplProc::spDeleteClick);
    connect(spInsert, &QPushButton::clicked, this, &TfmGenReplProc::spInsertClick);
    connect(spSaveInsert, &QPushButton::clicked, this, &TfmGenReplProc::spSaveInsertClick);
    connect(spSave, &QPushButton::clicked, this, &TfmGenReplProc::spSaveClick);
    connect(btPripraviProc, &QPushButton::clicked, this, &TfmGenReplProc::btPripraviProcClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfmGenReplProc::setLanguage(bool slo)
{
    const auto t = [slo](const char *english, const char *slovene) {
        return QString::fromUtf8(slo ? slovene : english);
    };
    sgTab->setHorizontalHeaderLabels({t("OWNER", "Lastnik"), t("TABLE", "Tabela"), t("COLUMN", "Kolona")});
    const QList<std::tuple<const char *, const char *, const char *>> texts{
        {"laLastnik", "Owner:", "Lastnik:"},     {"laLastniki", "Owners:", "Vsi lastniki:"},
        {"laTabela", "Table:", "Tabela:"},       {"laPolje", "Field:", "Polje:"},
        {"laType", "Type:", "Tip:"},             {"laLength", "Length:", "Dolžina:"},
        {"laOld", "Old :", "Staro:"},            {"laNew", "New:", "Novo:"},
        {"laPodobne", "Similar columns:", "Podobne kolone:"}};
    for (const auto &[name, english, slovene] : texts)
        labels_.value(QLatin1String(name))->setText(t(english, slovene));
    btPripraviProc->setText(t("&Prepare procedure", "&Pripravi proceduro"));
    spDelete->setText(t("Delete", "Briši"));
    spInsert->setText(t("Insert", "Vnesi"));
    spSaveInsert->setText(t("Save Insert", "Shrani vnešeno"));
    spSave->setText(t("Save", "Shrani vse"));
    spPrenos->setText(t("Transfer", "Prenos"));
    btExit->setText(t("Exit", "Konec"));
    nizCreated_ = t("PROCEDURE %1.sql  IS CREATED !", "PROCEDURA %1.sql  JE KREIRANA !");
}

QString TfmGenReplProc::owners() const
{
    return TGenReplWork::ownerList(edLastnik->text(), edLastniki->text());
}

// A filled edPolje is kept, so the user can name a key column by hand. After an Oracle error the
// field stays empty and the next call asks again.
void TfmGenReplProc::lookUpKey()
{
    if (!edPolje->text().isEmpty())
        return;
    TTableKey key;
    try {
        key = work.key(edLastnik->text(), edTabela->text());
    } catch (const EOracleError &e) {
        host_->showError(e);
        return;
    }
    if (key.found) {
        edPolje->setText(key.column);
        edPK->setText(key.constraint);
        edType->setText(key.type);
        edLength->setText(key.length);
    } else {
        // These placeholders make edPolje non-empty, so a table without a key is not looked up
        // again until the field is cleared, as edTabelaChange does. NUMBER and 6 are starting
        // values the user can overwrite.
        edPK->setText(QStringLiteral("******"));
        edPolje->setText(QStringLiteral("*****"));
        edType->setText(QStringLiteral("NUMBER"));
        edLength->setText(QStringLiteral("6"));
    }
}

// Emptying edPolje makes lookUpKey query again, and emptying aIzbvse keeps the former table's
// columns out of a script named after the new one. Type and length may stay, since lookUpKey sets
// both whether or not it finds a key.
void TfmGenReplProc::edTabelaChange()
{
    edPolje->clear();
    edPK->clear();
    aIzbvse.clear();
    showList();
}

void TfmGenReplProc::edTabelaExit()
{
    lookUpKey();
    // Corrections belong to one table, so those in memory are dropped first, saved or not. The
    // ones read below affect the grid at the next search.
    lists = {};
    const QString file = QDir::current().filePath(TGenReplWork::replaceFileName(edLastnik->text(), edTabela->text()));
    if (QFile::exists(file)) {
        try {
            lists = TGenReplWork::readReplaceFile(win::readAnsiFile(file).text);
        } catch (const std::exception &) {
            // A replace file that cannot be read is ignored.
        }
    }
}

void TfmGenReplProc::btRefreshClick()
{
    lookUpKey();
    try {
        TToolWork busy(*this, {btRefresh});
        // The assignment comes last, so a failed query keeps the previous list and showList draws
        // it unchanged.
        aIzbvse = TGenReplWork::columnList(work.keyColumns(edLastnik->text(), edPK->text(), edPolje->text(), owners()),
                                           edLastnik->text(), edTabela->text(), edType->text(), edLength->text(), lists);
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    showList();
}

// Row r shows aIzbvse[r]. spDeleteClick uses the row number as the list index, so the grid must
// not be sorted on its own.
void TfmGenReplProc::showList()
{
    sgTab->setRowCount(int(aIzbvse.size()));
    for (int r = 0; r < aIzbvse.size(); ++r) {
        const TColumnRef &c = aIzbvse[r];
        const QStringList cells{c.owner, c.table, c.column};
        for (int col = 0; col < 3; ++col)
            sgTab->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
}

void TfmGenReplProc::btDodatClick()
{
    cbDodatno->clear();
    try {
        for (const TColumnCandidate &c : work.similarColumns(owners(), edPolje->text())) {
            // Skips columns the user has already dealt with. One removed by spDeleteClick is not
            // offered again, because it stands in the exclusions.
            if (!TGenReplWork::fits(c, edLastnik->text(), edTabela->text(), edType->text(), edLength->text())
                || aIzbvse.contains(c.ref) || lists.exclusions.contains(c.ref) || lists.additions.contains(c.ref))
                continue;
            // spPrenosClick splits this text at the spaces, so order and separator must agree in
            // both places: "SCOTT EMP DEPTNO" becomes owner SCOTT, table EMP, column DEPTNO.
            auto *item = new QListWidgetItem(c.ref.owner + u' ' + c.ref.table + u' ' + c.ref.column, cbDodatno);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const EOracleError &e) {
        host_->showError(e);
    }
    const bool offers = cbDodatno->count() > 0;
    cbDodatno->setVisible(offers);
    spPrenos->setVisible(offers);
}

void TfmGenReplProc::spPrenosClick()
{
    for (int i = 0; i < cbDodatno->count(); ++i) {
        if (cbDodatno->item(i)->checkState() != Qt::Checked)
            continue;
        const QStringList parts = cbDodatno->item(i)->text().split(u' ');
        const TColumnRef ref{parts.value(0), parts.value(1), parts.value(2)};
        lists.additions.append(ref);
        aIzbvse.append(ref);
    }
    showList();
    edFilter->setText(QStringLiteral("%"));
    cbDodatno->clear();
    cbDodatno->hide();
    spPrenos->hide();
}

void TfmGenReplProc::spDeleteClick()
{
    const int row = sgTab->currentRow();
    if (row < 0 || row >= aIzbvse.size())
        return;
    const TColumnRef ref = aIzbvse.takeAt(row);
    // Removal from aIzbvse alone would last only until the next search; the exclusion makes it
    // last. Taking the column out of the additions keeps it from standing in both lists.
    lists.exclusions.append(ref);
    lists.additions.removeAll(ref);
    showList();
}

// The blank row exists only in the grid: with four columns listed it is row 4, while aIzbvse ends
// at index 3. Search and delete are disabled because their showList would cut it off again.
void TfmGenReplProc::spInsertClick()
{
    sgTab->setRowCount(sgTab->rowCount() + 1);
    sgTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (QPushButton *b : {spDelete, spInsert, spSave, btPripraviProc, btRefresh})
        b->setEnabled(false);
    spSaveInsert->setEnabled(true);
}

void TfmGenReplProc::spSaveInsertClick()
{
    const int row = sgTab->rowCount() - 1;
    // A cell never typed in has no item and reads as an empty string. Other text is trimmed and
    // put in upper case, as Oracle stores unquoted names, so " emp " becomes EMP.
    const auto cell = [this, row](int col) {
        const QTableWidgetItem *i = sgTab->item(row, col);
        return i ? i->text().trimmed().toUpper() : QString();
    };
    const TColumnRef ref{cell(0), cell(1), cell(2)};
    lists.additions.append(ref);
    aIzbvse.append(ref);
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (QPushButton *b : {spDelete, spInsert, spSave, btPripraviProc, btRefresh})
        b->setEnabled(true);
    spSaveInsert->setEnabled(false);
    showList();
}

// Saves the corrections, not the columns shown, since a search finds those again. The path must be
// built as in edTabelaExit, or the file would not be found when the table is next entered.
void TfmGenReplProc::spSaveClick()
{
    try {
        win::writeAnsiFile(QDir::current().filePath(TGenReplWork::replaceFileName(edLastnik->text(), edTabela->text())),
                           TGenReplWork::replaceFileText(lists));
    } catch (const std::exception &e) {
        host_->showError(e);
    }
}

// Writes the script but does not run it: owner SCOTT and table EMP give SCOTT_EMP.sql in the
// current folder. After a failure the return keeps the success message from following the error.
void TfmGenReplProc::btPripraviProcClick()
{
    const QString name = edLastnik->text() + u'_' + edTabela->text();
    try {
        win::writeTextFile(QDir::current().filePath(name + QStringLiteral(".sql")),
                           TGenReplWork::script(edType->text(), edLength->text(), edOldNiz->text(), edNewNiz->text(),
                                                aIzbvse),
                           win::TextEncoding::Utf8);
    } catch (const std::exception &e) {
        host_->showError(e);
        return;
    }
    jobui::inform(nizCreated_.arg(name));
}
