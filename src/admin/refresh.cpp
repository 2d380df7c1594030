/*
 * Refreshes a destination table from a source table through a generated PL/SQL block, driven by
 * the window's fields, a script file or the command line. params() collects the fields, build()
 * turns them into block text and runText() runs it on osOracleThread, the window's own session,
 * whose transaction is separate from the main session's. runFile() puts each block of a file into
 * the same fields with applyBlock() and then takes the same path. commitStat decides whether a run
 * ends its transaction itself or leaves that to the Commit and Rollback buttons; runScript makes
 * errors gather over several blocks.
 */
#include "admin/refresh.h"

#include "common/IDialogs.h"
#include "common/Unattended.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/win/FileError.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"
#include "shell/MainSettings.h"
#include "shell/ToolHost.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Editable, so an owner or table that is not in the list can still be typed; NoInsert keeps typed
// text out of the list. buildLayout also depends on this, because lineEdit() of a box that is not
// editable is null.
QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(180);
    return c;
}

QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Monospace"));
    // The hint makes Qt look for another typewriter font where "Monospace" is not installed, so
    // that the text stays aligned.
    f.setStyleHint(QFont::TypeWriter);
    m->setFont(f);
    return m;
}

// The form in which names go to the dictionary and into the refresh parameters: " emp " becomes
// "EMP", and a box holding only blanks counts as empty.
QString upperText(const QComboBox *c)
{
    return c->currentText().trimmed().toUpper();
}

// Replaces the list but keeps the text. Clearing empties the edit field and filling an empty box
// selects its first item, so the text is saved before and put back after. These changes on the way
// reach the connected slots unless the box's signals are blocked.
void setItems(QComboBox *c, const QStringList &items)
{
    const QString text = c->currentText();
    c->clear();
    c->addItems(items);
    c->setCurrentText(text);
}

} // namespace

TfmRefresh::TfmRefresh(IToolHost *host, QWidget *parent)
    : TToolWindow(parent), host_(host), dictionary_(host->mainSession())
{
    setObjectName(QStringLiteral("fmRefresh"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters: setLanguageTexts and FormCreate both use the widgets that buildLayout
    // creates.
    buildLayout();
    setLanguageTexts();
    FormCreate();
}

TfmRefresh::~TfmRefresh()
{
    // The run works on osOracleThread, so it is deleted before that session is logged off. The
    // session itself is a child of the window and is deleted by Qt afterwards.
    delete run_;
    run_ = nullptr;
    if (osOracleThread && osOracleThread->isConnected())
        osOracleThread->logOff();
}

void TfmRefresh::buildLayout()
{
    auto *top = new QVBoxLayout(this);
    auto *source = new QGroupBox(this);
    source->setObjectName(QStringLiteral("gbSource"));
    auto *sourceRow = new QHBoxLayout(source);
    cbUserSource = combo(source, "cbUserSource");
    cbTableSource = combo(source, "cbTableSource");
    sourceRow->addWidget(cbUserSource);
    sourceRow->addWidget(cbTableSource);
    auto *dest = new QGroupBox(this);
    dest->setObjectName(QStringLiteral("gbDest"));
    auto *destRow = new QHBoxLayout(dest);
    cbDBLDest = combo(dest, "cbDBLDest");
    cbUserDest = combo(dest, "cbUserDest");
    cbTableDest = combo(dest, "cbTableDest");
    auto *laLink = new QLabel(dest);
    laLink->setObjectName(QStringLiteral("laDBLDest"));
    destRow->addWidget(laLink);
    destRow->addWidget(cbDBLDest);
    destRow->addWidget(cbUserDest);
    destRow->addWidget(cbTableDest);
    top->addWidget(source);
    top->addWidget(dest);

    auto *lists = new QHBoxLayout;
    auto *keyBox = new QVBoxLayout;
    auto *laUnique = new QLabel(this);
    laUnique->setObjectName(QStringLiteral("laUnique"));
    lbUnique = new QListWidget(this);
    lbUnique->setObjectName(QStringLiteral("lbUnique"));
    // A hidden list with the data types of the columns: its row n belongs to row n of sgSelCol.
    // tmColumnsTimer and applyBlock fill both together, and params() reads them side by side
    // without a check, so their lengths must stay equal.
    lbDestColType = new QListWidget(this);
    lbDestColType->setObjectName(QStringLiteral("lbDestColType"));
    lbDestColType->hide();
    keyBox->addWidget(laUnique);
    keyBox->addWidget(lbUnique);
    auto *colBox = new QVBoxLayout;
    auto *laSelCol = new QLabel(this);
    laSelCol->setObjectName(QStringLiteral("laSelCol"));
    sgSelCol = new QTableWidget(0, 2, this);
    sgSelCol->setObjectName(QStringLiteral("sgSelCol"));
    sgSelCol->horizontalHeader()->hide();
    sgSelCol->verticalHeader()->hide();
    sgSelCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSelCol->setColumnWidth(0, 30);
    sgSelCol->horizontalHeader()->setStretchLastSection(true);
    colBox->addWidget(laSelCol);
    colBox->addWidget(sgSelCol);
    auto *checks = new QVBoxLayout;
    cbUpdate = new QCheckBox(this);
    cbUpdate->setObjectName(QStringLiteral("cbUpdate"));
    cbUpdate->setChecked(true);
    cbDelete = new QCheckBox(this);
    cbDelete->setObjectName(QStringLiteral("cbDelete"));
    checks->addWidget(cbUpdate);
    checks->addWidget(cbDelete);
    checks->addStretch();
    lists->addLayout(keyBox);
    lists->addLayout(colBox, 1);
    lists->addLayout(checks);
    top->addLayout(lists, 1);

    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    tsRefresh = new QWidget(pcPages);
    tsRefresh->setObjectName(QStringLiteral("tsRefresh"));
    auto *refreshPage = new QVBoxLayout(tsRefresh);
    auto *counters = new QHBoxLayout;
    // The loop goes over the addresses of the members, so that each new label is stored in the
    // member itself and not in a copy of the pointer.
    for (QLabel **l : {&laStatus, &laCounter, &laUpdated, &laInserted, &laDeleted}) {
        *l = new QLabel(tsRefresh);
        (*l)->setMinimumWidth(110);
        counters->addWidget(*l);
    }
    laStatus->setObjectName(QStringLiteral("laStatus"));
    laCounter->setObjectName(QStringLiteral("laCounter"));
    laUpdated->setObjectName(QStringLiteral("laUpdated"));
    laInserted->setObjectName(QStringLiteral("laInserted"));
    laDeleted->setObjectName(QStringLiteral("laDeleted"));
    refreshPage->addLayout(counters);
    auto *buttons = new QHBoxLayout;
    // Auto-default is switched off because in a dialog Enter in an edit field would otherwise
    // press one of these buttons, and the first of them starts a refresh.
    for (QPushButton **b : {&btRefresh, &btCommit, &btRollback, &btRunSkript, &btSkript, &Button1}) {
        *b = new QPushButton(tsRefresh);
        (*b)->setAutoDefault(false);
        buttons->addWidget(*b);
    }
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btCommit->setObjectName(QStringLiteral("btCommit"));
    btRollback->setObjectName(QStringLiteral("btRollback"));
    btRunSkript->setObjectName(QStringLiteral("btRunSkript"));
    btSkript->setObjectName(QStringLiteral("btSkript"));
    Button1->setObjectName(QStringLiteral("Button1"));
    refreshPage->addLayout(buttons);
    refreshPage->addStretch();

    auto *options = new QWidget(pcPages);
    options->setObjectName(QStringLiteral("tsOptions"));
    auto *optionsPage = new QVBoxLayout(options);
    cbPipe = new QCheckBox(options);
    cbPipe->setObjectName(QStringLiteral("cbPipe"));
    cbSequence = new QCheckBox(options);
    cbSequence->setObjectName(QStringLiteral("cbSequence"));
    paSequence = new QWidget(options);
    paSequence->setObjectName(QStringLiteral("paSequence"));
    auto *seq = new QFormLayout(paSequence);
    edSeqField = new QLineEdit(paSequence);
    edSeqField->setObjectName(QStringLiteral("edSeqField"));
    cbSeqName = combo(paSequence, "cbSeqName");
    seq->addRow(QStringLiteral("Field:"), edSeqField);
    seq->addRow(QStringLiteral("Sequence:"), cbSeqName);
    paSequence->hide();
    cbProc = new QCheckBox(options);
    cbProc->setObjectName(QStringLiteral("cbProc"));
    edProcedure = new QLineEdit(options);
    edProcedure->setObjectName(QStringLiteral("edProcedure"));
    edProcedure->hide();
    cbErrorON = new QCheckBox(options);
    cbErrorON->setObjectName(QStringLiteral("cbErrorON"));
    cbErrorON->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(cbPipe), static_cast<QWidget *>(cbSequence), paSequence,
                       static_cast<QWidget *>(cbProc), static_cast<QWidget *>(edProcedure), static_cast<QWidget *>(cbErrorON)})
        optionsPage->addWidget(w);
    optionsPage->addStretch();

    tsErrors = new QWidget(pcPages);
    tsErrors->setObjectName(QStringLiteral("tsErrors"));
    (new QVBoxLayout(tsErrors))->addWidget(meErr = memo(tsErrors, "meErr"));
    tsBlock = new QWidget(pcPages);
    tsBlock->setObjectName(QStringLiteral("tsBlock"));
    (new QVBoxLayout(tsBlock))->addWidget(meBlock = memo(tsBlock, "meBlock"));
    tsScriptErr = new QWidget(pcPages);
    tsScriptErr->setObjectName(QStringLiteral("tsScriptErr"));
    (new QVBoxLayout(tsScriptErr))->addWidget(meScriptErr = memo(tsScriptErr, "meScriptErr"));
    auto *help = new QWidget(pcPages);
    help->setObjectName(QStringLiteral("tsHelp"));
    (new QVBoxLayout(help))->addWidget(meHelp = memo(help, "meHelp"));
    meHelp->setPlainText(refreshFileHelp());
    pcPages->addTab(tsRefresh, QStringLiteral("Refresh"));
    pcPages->addTab(options, QStringLiteral("Options"));
    pcPages->addTab(tsErrors, QStringLiteral("Errors"));
    pcPages->addTab(tsBlock, QStringLiteral("SQLBlock"));
    pcPages->addTab(tsScriptErr, QStringLiteral("Script Errors"));
    pcPages->addTab(help, QStringLiteral("RFS structure"));
    top->addWidget(pcPages, 2);

    tmColumns = new QTimer(this);
    tmColumns->setObjectName(QStringLiteral("tmColumns"));
    tmColumns->setSingleShot(true);
    tmColumns->setInterval(1000);

    connect(tmColumns, &QTimer::timeout, this, &TfmRefresh::tmColumnsTimer);
    connect(cbUserSource, &QComboBox::currentTextChanged, this, &TfmRefresh::cbUserSourceChange);
    connect(cbUserDest, &QComboBox::currentTextChanged, this, &TfmRefresh::cbUserDestChange);
    connect(cbDBLDest, &QComboBox::currentTextChanged, this, &TfmRefresh::cbDBLDestChange);
    // Each change of the table name restarts the one-second timer. Typing "EMP" at normal speed
    // therefore queries the dictionary once, a second after the last letter, and not three times.
    connect(cbTableSource, &QComboBox::currentTextChanged, tmColumns, qOverload<>(&QTimer::start));
    // clicked, not toggled: setChecked() in applyBlock does not emit it, so a sequence named in a
    // script is not replaced by a dictionary lookup. The procedure field below follows toggled and
    // so reacts to both.
    connect(cbSequence, &QCheckBox::clicked, this, &TfmRefresh::cbSequenceClick);
    connect(cbTableDest->lineEdit(), &QLineEdit::editingFinished, this, &TfmRefresh::cbTableDestExit);
    connect(cbProc, &QCheckBox::toggled, edProcedure, &QWidget::setVisible);
    connect(sgSelCol, &QTableWidget::cellClicked, this, &TfmRefresh::sgSelColClick);
    connect(lbUnique, &QListWidget::itemDoubleClicked, this, &TfmRefresh::lbUniqueDblClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmRefresh::btRefreshClick);
    connect(btSkript, &QPushButton::clicked, this, &TfmRefresh::btSkriptClick);
    connect(btRunSkript, &QPushButton::clicked, this, &TfmRefresh::btRunSkriptClick);
    connect(btCommit, &QPushButton::clicked, this, &TfmRefresh::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmRefresh::btRollbackClick);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    setUpColumnDragging();
    resize(900, 640);
}

// The results of findChild are used unchecked, so the names here must be exactly those given in
// buildLayout.
void TfmRefresh::setLanguageTexts()
{
    setWindowTitle(QStringLiteral("Refresh Tables"));
    findChild<QGroupBox *>(QStringLiteral("gbSource"))->setTitle(QStringLiteral("Source"));
    findChild<QGroupBox *>(QStringLiteral("gbDest"))->setTitle(QStringLiteral("Destination"));
    findChild<QLabel *>(QStringLiteral("laDBLDest"))->setText(QStringLiteral("DB link:"));
    findChild<QLabel *>(QStringLiteral("laUnique"))->setText(QStringLiteral("Unique Key:"));
    findChild<QLabel *>(QStringLiteral("laSelCol"))->setText(QStringLiteral("Columns to test:"));
    cbUpdate->setText(QStringLiteral("Update records"));
    cbDelete->setText(QStringLiteral("Delete records"));
    cbPipe->setText(QStringLiteral("Pipe ON "));
    cbPipe->setToolTip(QStringLiteral("Use Pipe for Mesaging"));
    cbSequence->setText(QStringLiteral("Sequence"));
    cbProc->setText(QStringLiteral("Procedure"));
    cbErrorON->setText(QStringLiteral("Save Errors ON"));
    cbErrorON->setToolTip(QStringLiteral("Save Errors in TAVR_UTIL.TAVR_ERR table"));
    btRefresh->setText(QStringLiteral("&Start refreshing"));
    btCommit->setText(QStringLiteral("&Commit"));
    btRollback->setText(QStringLiteral("&Rollback"));
    Button1->setText(QStringLiteral("&Exit"));
    btRunSkript->setText(QStringLiteral("&Run skript"));
    btRunSkript->setToolTip(QStringLiteral("Load Parameters from Script and Start Refreshing"));
    btSkript->setText(QStringLiteral("Create PL/SQL"));
    btSkript->setToolTip(QStringLiteral("Create PL/SQL Script fo Refreshing"));
}

void TfmRefresh::showCounters()
{
    // Without a run all counters are zero. FormCreate relies on this, as it calls showCounters
    // before it creates run_.
    const TRefreshProgress p = run_ ? run_->progress() : TRefreshProgress{};
    laCounter->setText(QStringLiteral("Counter: %1").arg(p.counter));
    laUpdated->setText(QStringLiteral("Updated: %1").arg(p.updated));
    laInserted->setText(QStringLiteral("Inserted: %1").arg(p.inserted));
    laDeleted->setText(QStringLiteral("Deleted: %1").arg(p.deleted));
}

// Creates the window's own session and the run object, then fills the owner and link lists. When
// the main session is missing or not connected, the window still opens, with empty lists and its
// own session not logged on.
void TfmRefresh::FormCreate()
{
    laStatus->setText(QStringLiteral("STATUS"));
    showCounters();
    pcPages->setCurrentWidget(tsRefresh);
    pcPages->setTabVisible(pcPages->indexOf(tsScriptErr), false);
    TOracleSession *main = host_->mainSession();
    osOracleThread = new TOracleSession(this);
    osOracleThread->setObjectName(QStringLiteral("osOracleThread"));
    osOracleThread->setThreadSafe(true);
    run_ = new TRefreshRun(osOracleThread, main, nullptr);
    connect(run_, &TRefreshRun::progressed, this, &TfmRefresh::showCounters);
    // Needs osOracleThread, which it uses without a null check, so it cannot move above the
    // creation of the session.
    updateCommitButtons();
    if (!main || !main->isConnected())
        return;
    try {
        osOracleThread->setLogonLike(*main);
        osOracleThread->logOn();
        // The pipe is named after the session that runs the block: an id of "57" gives
        // "REFRESH57". The name goes into the block's parameters and to runAndWait, so both sides
        // use the same pipe.
        pipeName_ = QStringLiteral("REFRESH") + refreshSessionId(osOracleThread);
        const QStringList users = dictionary_.users(QString());
        cbUserSource->addItems(users);
        cbUserDest->addItems(users);
        // The blank first entry means no link; upperText gives an empty string for it, the same
        // value the lookups on the destination side pass.
        cbDBLDest->addItem(QString());
        cbDBLDest->addItems(dictionary_.links());
        cbDBLDest->setCurrentIndex(0);
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
    // Filling the boxes made their first owner current, so the texts are emptied again and the
    // user starts without a chosen owner.
    cbUserSource->setCurrentText(QString());
    cbUserDest->setCurrentText(QString());
}

// Runs the file named in runSkripta once. The name is taken out and cleared before the run, so a
// further activation, even one during the run, finds nothing to do.
void TfmRefresh::FormActivate()
{
    if (runSkripta.isEmpty())
        return;
    const QString path = runSkripta;
    runSkripta.clear();
    meErr->clear();
    meScriptErr->clear();
    runScript = true;
    runFile(path);
}

// Returns whether the window may close. It asks only while the session has an open transaction:
// Yes commits, No rolls back, and Cancel keeps both the window and the transaction.
bool TfmRefresh::queryClose()
{
    if (!osOracleThread || !osOracleThread->isConnected() || !osOracleThread->inTransaction())
        return true;
    const int answer = ShowMessageDialog(QStringLiteral("Commit the refreshed rows?"), mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes)
        osOracleThread->commit();
    else
        osOracleThread->rollback();
    return true;
}

// The link belongs to the source side: source owners are read through it, destination owners with
// an empty link. Refilling the source box can also set off cbUserSourceChange, which reads the
// tables anew.
void TfmRefresh::cbDBLDestChange()
{
    try {
        // Read before either box is changed, so a link that fails leaves both lists as they were.
        const QStringList users = dictionary_.users(upperText(cbDBLDest));
        setItems(cbUserSource, users);
        setItems(cbUserDest, dictionary_.users(QString()));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmRefresh::cbUserSourceChange()
{
    // This also covers the moment in which setItems has cleared the box and not yet put its text
    // back.
    if (upperText(cbUserSource).isEmpty())
        return;
    try {
        setItems(cbTableSource, dictionary_.tables(upperText(cbUserSource), upperText(cbDBLDest)));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

void TfmRefresh::cbUserDestChange()
{
    if (upperText(cbUserDest).isEmpty())
        return;
    try {
        setItems(cbTableDest, dictionary_.tables(upperText(cbUserDest), QString()));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// Loads the columns and the primary key of the source table, once its name has stood unchanged for
// the timer's interval.
void TfmRefresh::tmColumnsTimer()
{
    tmColumns->stop();
    // The old columns go first, so that a failed lookup leaves no columns of another table for
    // params() to read.
    sgSelCol->setRowCount(0);
    lbDestColType->clear();
    cbSeqName->clear();
    QList<TRefreshColumn> columns;
    QList<TRefreshKey> keys;
    try {
        columns = dictionary_.columns(upperText(cbUserSource), upperText(cbTableSource), upperText(cbDBLDest));
        if (!columns.isEmpty())
            keys = dictionary_.primaryKey(upperText(cbUserSource), upperText(cbTableSource), upperText(cbDBLDest));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    sgSelCol->setRowCount(int(columns.size()));
    for (int r = 0; r < columns.size(); ++r) {
        sgSelCol->setItem(r, 0, new QTableWidgetItem(QStringLiteral(" ")));
        sgSelCol->setItem(r, 1, new QTableWidgetItem(columns[r].name));
        lbDestColType->addItem(columns[r].type);
    }
    // No columns means the table was not found, for example because its name is only half typed;
    // the key list is then left as it is.
    if (columns.isEmpty())
        return;
    lbUnique->clear();
    for (const TRefreshKey &k : keys)
        lbUnique->addItem(k.column + u' ' + k.type);
}

void TfmRefresh::cbTableDestExit()
{
    cbTableSource->setCurrentText(cbTableSource->currentText().toUpper());
}

// Switches the mark of a column on or off; clicks outside the first column are ignored. The mark
// is the exact text " + " with both blanks, which params() compares and applyBlock writes, so all
// three places have to agree.
void TfmRefresh::sgSelColClick(int row, int column)
{
    if (column != 0 || !sgSelCol->item(row, 0))
        return;
    QTableWidgetItem *mark = sgSelCol->item(row, 0);
    mark->setText(mark->text() == QLatin1String(" + ") ? QStringLiteral(" ") : QStringLiteral(" + "));
}

void TfmRefresh::lbUniqueDblClick()
{
    // Deleting an item also takes it out of its list widget, and with no current item this deletes
    // null, which does nothing. The next build then works without that key column.
    delete lbUnique->currentItem();
}

void TfmRefresh::cbSequenceClick()
{
    paSequence->setVisible(cbSequence->isChecked());
    if (!cbSequence->isChecked())
        return;
    try {
        // Looks for a sequence of the destination owner with the table's name in it: for EMP the
        // pattern is "%EMP%".
        const QStringList own = dictionary_.sequences(upperText(cbUserDest), u'%' + upperText(cbTableDest) + u'%');
        if (!own.isEmpty())
            cbSeqName->setCurrentText(own.first());
        // count() covers the list entries and not the edit text. The full list is thus read once
        // and kept until tmColumnsTimer clears the box.
        if (cbSeqName->count() == 0)
            cbSeqName->addItems(dictionary_.sequences(upperText(cbUserDest), QStringLiteral("ALL")));
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// Reads the window into the parameters of one refresh. The caller passes pipe instead of having it
// read from cbPipe, because runs need it on whatever the check box says.
TRefreshParams TfmRefresh::params(bool pipe) const
{
    TRefreshParams p;
    p.sourceOwner = upperText(cbUserSource);
    p.sourceTable = upperText(cbTableSource);
    p.link = upperText(cbDBLDest);
    p.destOwner = upperText(cbUserDest);
    p.destTable = upperText(cbTableDest);
    for (int i = 0; i < lbUnique->count(); ++i) {
        const QString item = lbUnique->item(i)->text();
        // Split at the first blank, so a type may hold blanks itself: "ID NUMBER" gives the column
        // ID and the type NUMBER. An item without a blank, such as "ID", is all column and its
        // type stays empty.
        const int blank = item.indexOf(u' ');
        p.keys << TRefreshKey{item.left(blank < 0 ? item.size() : blank), blank < 0 ? QString() : item.mid(blank + 1)};
    }
    // All listed columns are passed on, marked or not; the mark travels as the third value.
    for (int r = 0; r < sgSelCol->rowCount(); ++r)
        p.columns << TRefreshColumn{sgSelCol->item(r, 1)->text(), lbDestColType->item(r)->text(),
                                    sgSelCol->item(r, 0)->text() == QLatin1String(" + ")};
    p.update = cbUpdate->isChecked();
    p.deleteRows = cbDelete->isChecked();
    p.sequence = cbSequence->isChecked();
    p.seqField = edSeqField->text().trimmed().toUpper();
    p.seqName = upperText(cbSeqName);
    p.procedure = cbProc->isChecked();
    p.procName = edProcedure->text().trimmed().toUpper();
    p.pipe = pipe;
    p.saveErrors = cbErrorON->isChecked();
    p.pipeName = pipeName_;
    return p;
}

// Sets the buttons and, when no transaction is open and no run is under way, resets the status and
// the counters. Counters of rows that can still be committed or rolled back are left alone.
void TfmRefresh::updateCommitButtons()
{
    if (!setCommitButtons() && !(run_ && run_->running())) {
        laStatus->setText(QStringLiteral("STATUS"));
        laCounter->setText(QStringLiteral("Counter: 0"));
        laUpdated->setText(QStringLiteral("Updated: 0"));
        laInserted->setText(QStringLiteral("Inserted: 0"));
        laDeleted->setText(QStringLiteral("Deleted: 0"));
    }
}

// Switches the two buttons and returns whether a transaction is open. It leaves the counters
// alone, which is why it is the one called after a commit or rollback: the figures of the finished
// run stay on display.
bool TfmRefresh::setCommitButtons()
{
    const bool open = osOracleThread->isConnected() && osOracleThread->inTransaction();
    btCommit->setEnabled(open);
    btRollback->setEnabled(open);
    return open;
}

// Returns the PL/SQL text for the current fields and shows each refusal as a warning. Callers take
// an empty text as nothing to show or run.
QString TfmRefresh::build(bool pipe)
{
    pcPages->setCurrentWidget(tsRefresh);
    updateCommitButtons();
    const TRefreshBuild b = buildRefreshBlock(params(pipe));
    for (const QString &refusal : b.refusals)
        ShowMessageDialog(refusal, mtWarning, mbOK);
    return b.text;
}

// Shows the block without running it. This is the one place where the check box cbPipe decides
// about the pipe.
void TfmRefresh::btSkriptClick()
{
    commitStat = false;
    runScript = false;
    meScriptErr->clear();
    pcPages->setTabVisible(pcPages->indexOf(tsScriptErr), false);
    const QString text = build(cbPipe->isChecked());
    if (text.isEmpty())
        return;
    meBlock->setPlainText(text);
    pcPages->setCurrentWidget(tsBlock);
}

void TfmRefresh::btRefreshClick()
{
    // A script may have left commitStat set. A run started by the button must not commit by
    // itself, since the user decides with Commit or Rollback.
    commitStat = false;
    runScript = false;
    meScriptErr->clear();
    pcPages->setTabVisible(pcPages->indexOf(tsScriptErr), false);
    const QString text = build(true);
    if (!text.isEmpty())
        runText(text);
}

// Runs one block and returns true when it succeeded. It also returns false when another run is
// still under way, and then changes nothing.
bool TfmRefresh::runText(const QString &text)
{
    if (run_->running())
        return false;
    TToolWork work(*this, {btRefresh, btCommit, btRollback, btRunSkript, btSkript, Button1});
    meBlock->setPlainText(text);
    laStatus->setText(QStringLiteral("RUNNING"));
    SQLNapaka = false;
    // In a script the errors of earlier blocks are kept; whoever starts the script has cleared the
    // memo once.
    if (!runScript)
        meErr->clear();
    run_->runAndWait(text, pipeName_);
    showCounters();
    // Collected errors are listed even when the run as a whole succeeded, so the Errors page can
    // come to the front with the status "ENDED".
    for (const QString &e : run_->progress().errors)
        meErr->appendPlainText(e);
    SQLNapaka = run_->failed();
    SQLErr = run_->errorText();
    // Has to come before the final status is set below: when the run left nothing open, this
    // writes "STATUS" and zero counters.
    updateCommitButtons();
    if (SQLNapaka) {
        laStatus->setText(QStringLiteral("ERROR"));
        meErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE ") + upperText(cbTableDest));
        meErr->appendPlainText(QString(37, u'-'));
        for (const QString &line : SQLErr.split(u'\n'))
            meErr->appendPlainText(line);
        // This ends the whole transaction of the session, including rows that earlier script
        // blocks left open. If block 1 runs without commitStat and block 2 fails with it, the open
        // rows of block 1 are rolled back too.
        if (commitStat)
            osOracleThread->rollback();
        if (runScript)
            addScriptError(QStringLiteral("ERROR ON REFRESHING TABLE : ") + upperText(cbTableDest));
    } else {
        laStatus->setText(QStringLiteral("ENDED"));
        if (commitStat)
            osOracleThread->commit();
    }
    // The commit or rollback above may have closed the transaction, so the buttons are set again.
    // updateCommitButtons would wipe the counters here.
    setCommitButtons();
    // In a script the memo still holds the errors of earlier blocks, so an error in block 1 keeps
    // the Errors page in front after block 2 has succeeded.
    pcPages->setCurrentWidget(meErr->toPlainText().isEmpty() ? tsRefresh : tsErrors);
    return !SQLNapaka;
}

// The page is hidden until the first entry, so its tab shows that a script had failures.
void TfmRefresh::addScriptError(const QString &text)
{
    meScriptErr->appendPlainText(text);
    pcPages->setTabVisible(pcPages->indexOf(tsScriptErr), true);
}

// Puts one script block into the window's fields, from which params() reads it back. Script runs
// and button runs thus build their text in the same way.
void TfmRefresh::applyBlock(const TRefreshFileBlock &block)
{
    const TRefreshParams &p = block.params;
    // With live signals, setting the owners would load table lists, and setting the source table
    // would start the timer, whose handler would replace the file's columns and keys a second
    // later. The blockers last until the method returns.
    const QSignalBlocker blockers[] = {QSignalBlocker(cbUserSource), QSignalBlocker(cbTableSource), QSignalBlocker(cbDBLDest),
                                       QSignalBlocker(cbUserDest), QSignalBlocker(cbTableDest)};
    cbUserSource->setCurrentText(p.sourceOwner);
    cbTableSource->setCurrentText(p.sourceTable);
    cbDBLDest->setCurrentText(p.link);
    cbUserDest->setCurrentText(p.destOwner);
    cbTableDest->setCurrentText(p.destTable);
    lbUnique->clear();
    for (const TRefreshKey &k : p.keys)
        lbUnique->addItem(k.type.isEmpty() ? k.column : k.column + u' ' + k.type);
    sgSelCol->setRowCount(int(p.columns.size()));
    lbDestColType->clear();
    for (int r = 0; r < p.columns.size(); ++r) {
        sgSelCol->setItem(r, 0, new QTableWidgetItem(p.columns[r].marked ? QStringLiteral(" + ") : QStringLiteral(" ")));
        sgSelCol->setItem(r, 1, new QTableWidgetItem(p.columns[r].name));
        lbDestColType->addItem(p.columns[r].type);
    }
    cbUpdate->setChecked(p.update);
    cbDelete->setChecked(p.deleteRows);
    if (p.sequence) {
        cbSequence->setChecked(true);
        // Shown here because checking the box from code does not call cbSequenceClick.
        paSequence->show();
        edSeqField->setText(p.seqField);
        cbSeqName->setCurrentText(p.seqName);
    }
    commitStat = block.commitStat;
}

// Runs the blocks of a file in order; a failed block is counted and the next one still runs.
// fileRead, scriptFailures and scriptBlocks are the result that refreshBatchAction reads: three
// blocks, of which one is refused and one fails on the server, leave 2 failures of 3 blocks.
void TfmRefresh::runFile(const QString &path)
{
    fileRead = false;
    scriptFailures = 0;
    scriptBlocks = 0;
    QStringList lines;
    try {
        lines = win::splitLines(win::readAnsiFile(win::localPath(path)).text);
    } catch (const win::FileError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
        return;
    }
    fileRead = true;
    for (TRefreshFileBlock block : readRefreshFile(lines)) {
        ++scriptBlocks;
        try {
            prepareFileBlock(block, dictionary_);
        } catch (const EOracleError &e) {
            // The error is shown but does not skip the block, which goes on to applyBlock and
            // build in the state it has.
            ShowMessageDialog(e.message(), mtError, mbOK);
        }
        applyBlock(block);
        const QString text = build(true);
        if (text.isEmpty()) {
            ++scriptFailures;
            // A refused block never reaches runText, which otherwise writes this entry, so it is
            // written here with the block's line in the file.
            addScriptError(QStringLiteral("ERROR ON REFRESHING TABLE : ") + upperText(cbTableDest) +
                           QStringLiteral(" (line %1: parameters refused)").arg(block.line));
            continue;
        }
        if (!runText(text))
            ++scriptFailures;
    }
    // Comes after the last block, because runText chooses a page after each run and would cover
    // this one.
    if (!meScriptErr->toPlainText().isEmpty())
        pcPages->setCurrentWidget(tsScriptErr);
}

void TfmRefresh::btRunSkriptClick()
{
    meErr->clear();
    meScriptErr->clear();
    runScript = true;
    MainSettings &settings = host_->mainSettings();
    const QString path = QFileDialog::getOpenFileName(this, QString(), settings.currentRefreshDir,
                                                      QStringLiteral("REFRESH SCRIPTS (*.RFS *.rfs)"));
    if (path.isEmpty())
        return;
    // Kept with a closing slash, so "/data/rfs/day.rfs" gives "/data/rfs/". It is set before the
    // run and therefore remembered even when the file fails.
    settings.currentRefreshDir = QFileInfo(path).absolutePath() + u'/';
    runFile(path);
}

void TfmRefresh::btCommitClick()
{
    osOracleThread->commit();
    setCommitButtons();
}

void TfmRefresh::btRollbackClick()
{
    osOracleThread->rollback();
    setCommitButtons();
}

// Runs the refresh file given as the first parameter of the command line and turns the window's
// counts into the outcome. Unattended, the window is closed afterwards; otherwise it stays open
// with any open transaction for the user.
BatchOutcome refreshBatchAction(TfmMain &main, const TCommandLine &line)
{
    auto *w = qobject_cast<TfmRefresh *>(windowregistry::create(QStringLiteral("TfmRefresh"), &main));
    if (!w)
        return BatchOutcome::failed(QStringLiteral("the refresh window is not available"));
    w->runSkripta = line.p1;
    w->show();
    // Called directly so that the file has been run before the results are read. If showing the
    // window has already run it, runSkripta is empty and this does nothing.
    w->FormActivate();
    // Copied before close(), because the window deletes itself on closing and must not be read
    // after that.
    const bool read = w->fileRead;
    const int failures = w->scriptFailures, blocks = w->scriptBlocks;
    if (batchUnattended()) {
        // Rows from blocks without commitStat are not committed when nobody is there to decide.
        // Rolling back first also leaves queryClose no open transaction to ask about.
        if (w->osOracleThread->isConnected() && w->osOracleThread->inTransaction()) {
            w->osOracleThread->rollback();
            printRunLine(stderr, QStringLiteral("Tavr_sql"),
                         QStringLiteral("REFRESH %1: work left open was rolled back").arg(line.p1));
        }
        w->close();
    }
    // Checked first: an unreadable file leaves both counts at 0, which would otherwise pass as
    // success.
    if (!read)
        return BatchOutcome::failed(QStringLiteral("the refresh file cannot be read"));
    if (failures > 0)
        return BatchOutcome::failed(QStringLiteral("%1 of %2 blocks failed").arg(failures).arg(blocks));
    return BatchOutcome::done(QStringLiteral("%1 blocks refreshed").arg(blocks));
}
