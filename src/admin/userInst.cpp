/*
 * Builds a window over a single query on tavr_util.tavr_inst: a grid lists the rows, and the edit
 * fields and memo pages show the current one, all through the data source dsInstUsers. The
 * constructor lays out the widgets, sets their texts and runs the query; Refresh runs it again
 * with another pattern. Posting a change leads to a commit only when the main session had no
 * transaction open as the edit or insert began. That session is shared with the main window, so a
 * commit here also covers anything else pending on it.
 */
#include "admin/userInst.h"

#include "common/IDialogs.h"
#include "common/UpperCaseEdit.h"
#include "platform/ora/OracleDataSet.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleSession.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/DataSource.h"
#include "shell/Main.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The memo serves directly as a tab page, which is why buildLayout can use one pointer both as
// memo and as page.
TDBMemo *memo(QWidget *parent, TDataSource *source, const char *name, const char *field)
{
    auto *m = new TDBMemo(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setDataSource(source);
    m->setDataField(QString::fromLatin1(field));
    return m;
}

// The object name comes from the column, so INST_DESC gives dbeINST_DESC. With upper set, the
// field also gets the upper-case behaviour of the filter box.
TDBEdit *dbEdit(QWidget *parent, TDataSource *source, const char *field, bool upper = false)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(QStringLiteral("dbe") + QString::fromLatin1(field));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    if (upper)
        upperCaseEdit(e);
    return e;
}

} // namespace

// The order matters: setLanguageTexts writes to labels and tabs that buildLayout creates, and open
// needs the dataset made there. The first pattern, "%", matches every row whose inst_desc is not
// null.
TfmInstUsers::TfmInstUsers(TfmMain *main, QWidget *parent) : TToolWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("fmInstUsers"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Users Instalation Parameters"));
    buildLayout();
    setLanguageTexts();
    open(QStringLiteral("%"));
    pcInst->setCurrentWidget(tsFiles);
}

QString TfmInstUsers::osTemplate()
{
    return QStringLiteral("OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n");
}

void TfmInstUsers::buildLayout()
{
    quInstUsers = new TOracleDataSet(main_->osOracle, this);
    quInstUsers->setObjectName(QStringLiteral("quInstUsers"));
    // Oracle accepts the star next to another selected column only when it is qualified, hence the
    // table alias. The rowid identifies each row in the table.
    quInstUsers->setSql(QStringLiteral("select xxx.*,xxx.rowid from tavr_util.tavr_inst xxx\n"
                                       "where inst_desc like :uporabnik"));
    quInstUsers->declareVariable(QStringLiteral("uporabnik"), otString);
    quInstUsers->setReadBuffer(1000);
    dsInstUsers = new TDataSource(quInstUsers, this);
    dsInstUsers->setAutoEdit(false);

    dbgInstUsers = new TDBGrid(this);
    dbgInstUsers->setObjectName(QStringLiteral("dbgInstUsers"));
    dbgInstUsers->setDataSource(dsInstUsers);
    dbgInstUsers->setReadOnly(true);
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(dsInstUsers);
    connect(DBNavigator1, &TDBNavigator::errorOccurred, this,
            [](const QString &m) { ShowMessageDialog(m, mtError, mbOK); });
    edUporabnik = new QLineEdit(QStringLiteral("%"), this);
    edUporabnik->setObjectName(QStringLiteral("edUporabnik"));
    upperCaseEdit(edUporabnik);
    btRetry = new QPushButton(QStringLiteral("&Refresh"), this);
    btRetry->setObjectName(QStringLiteral("btRetry"));

    laDesc = new QLabel(this);
    laInstance = new QLabel(this);
    laVersion = new QLabel(this);
    laLast = new QLabel(this);
    laCurrent = new QLabel(this);
    auto *fields = new QGridLayout;
    fields->addWidget(laDesc, 0, 0);
    fields->addWidget(dbEdit(this, dsInstUsers, "INST_DESC", true), 0, 1);
    fields->addWidget(laInstance, 0, 2);
    fields->addWidget(dbEdit(this, dsInstUsers, "INST_INSTANCE", true), 0, 3);
    fields->addWidget(laVersion, 1, 0);
    fields->addWidget(dbEdit(this, dsInstUsers, "INST_VERSION"), 1, 1);
    fields->addWidget(laLast, 1, 2);
    fields->addWidget(dbEdit(this, dsInstUsers, "INST_LAST"), 1, 3);
    fields->addWidget(laCurrent, 2, 0);
    fields->addWidget(dbEdit(this, dsInstUsers, "INST_CURRENT"), 2, 1);

    pcInst = new QTabWidget(this);
    pcInst->setObjectName(QStringLiteral("pcInst"));
    meFiles = memo(this, dsInstUsers, "meFiles", "INST_FILES");
    meInit = memo(this, dsInstUsers, "meInit", "INST_INIT");
    meOS = memo(this, dsInstUsers, "meOS", "INST_OS");
    meSave = memo(this, dsInstUsers, "meSave", "INST_SAVE");
    meHints = memo(this, dsInstUsers, "meHints", "INST_HINTS");
    // Each page pointer refers to the same object as its memo, so comparing the current page with
    // tsOS in pcInstChange works without a wrapper widget.
    tsFiles = meFiles;
    tsInit = meInit;
    tsOS = meOS;
    tsSave = meSave;
    tsHints = meHints;
    // The tabs start without captions; setLanguageTexts finds them by page and fills them in. The
    // signal is connected only after this loop, because adding the first page already changes the
    // current tab.
    for (QWidget *page : {tsFiles, tsInit, tsOS, tsSave, tsHints})
        pcInst->addTab(page, QString());
    connect(pcInst, &QTabWidget::currentChanged, this, [this] { pcInstChange(); });

    auto *top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch();
    top->addWidget(edUporabnik);
    top->addWidget(btRetry);
    auto *details = new QWidget(this);
    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addLayout(fields);
    detailsLayout->addWidget(pcInst, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(dbgInstUsers);
    split->addWidget(details);
    split->setSizes({180, 400});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    resize(780, 600);

    connect(btRetry, &QPushButton::clicked, this, &TfmInstUsers::btRetryClick);
    // Edit and insert both take the transaction snapshot that afterPost needs, so a new way of
    // starting a change must also go through beforeChange.
    connect(quInstUsers, &TOracleDataSet::afterEdit, this, &TfmInstUsers::beforeChange);
    connect(quInstUsers, &TOracleDataSet::afterInsert, this, &TfmInstUsers::beforeChange);
    connect(quInstUsers, &TOracleDataSet::afterPost, this, &TfmInstUsers::afterPost);
}

// Any language other than SLO gets the English texts. It must run after buildLayout, since it uses
// the labels and the pages.
void TfmInstUsers::setLanguageTexts()
{
    const bool slo = main_->currLanguage == u"SLO";
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    laDesc->setText(t("Instalation:", "Instalacija:"));
    laInstance->setText(t("Oracle Instance:", "Instanca:"));
    laVersion->setText(t("Version:", "Verzija:"));
    laLast->setText(t("Last Instalation:", "Zadnja instalacija:"));
    laCurrent->setText(t("Last Version:", "Zadnja verzija:"));
    // A single ampersand in a tab caption marks a shortcut key, so the doubled one is shown as a
    // plain "&".
    pcInst->setTabText(pcInst->indexOf(tsFiles), t("Parameters&&Files", "Parametri"));
    pcInst->setTabText(pcInst->indexOf(tsInit), t("Oracle Init File", "Init.ora datoteka"));
    pcInst->setTabText(pcInst->indexOf(tsOS), t("Operating System", "Operacijski sistem"));
    pcInst->setTabText(pcInst->indexOf(tsSave), t("Archiving", "Arhiviranje"));
    pcInst->setTabText(pcInst->indexOf(tsHints), t("Instalation Hints", "Instalacijski dodatki"));
}

// The dataset is closed before the variable changes, so that opening it runs the query with the
// new pattern. An Oracle error is shown here and does not reach the caller.
void TfmInstUsers::open(const QString &pattern)
{
    quInstUsers->close();
    quInstUsers->setVariable(QStringLiteral("uporabnik"), pattern);
    try {
        quInstUsers->open();
    } catch (const EOracleError &e) {
        ShowMessageDialog(e.message(), mtError, mbOK);
    }
}

// The first page comes to the front even when the refresh is then refused because of an open
// transaction.
void TfmInstUsers::btRetryClick()
{
    pcInst->setCurrentWidget(tsFiles);
    if (main_->osOracle->inTransaction()) {
        ShowMessageDialog(QStringLiteral("Finish Transaction!"), mtWarning, mbOK);
        return;
    }
    // The text becomes a prefix search: " abc " turns into "ABC%", and an empty box into "%".
    // Wildcards typed by the user stay in force, so "%ABC" searches for "%ABC%".
    const QString filter = edUporabnik->text().trimmed().toUpper();
    open(filter.isEmpty() ? QStringLiteral("%") : filter + u'%');
}

void TfmInstUsers::pcInstChange()
{
    // The template may only be written while the record is being edited or inserted; merely
    // browsing to the page leaves the data alone.
    if (pcInst->currentWidget() != tsOS || !quInstUsers->isEditing())
        return;
    // The template goes into the field rather than the memo, so it belongs to the pending change
    // and is saved or dropped with it.
    if (quInstUsers->fieldText(QStringLiteral("INST_OS")).isEmpty())
        quInstUsers->setFieldValue(QStringLiteral("INST_OS"), osTemplate());
}

// Runs when an edit or insert has begun, and remembers whether a transaction was open at that
// moment. By the time of the post this can no longer be told, since the post itself may have
// opened one.
void TfmInstUsers::beforeChange()
{
    openBefore_ = main_->osOracle->inTransaction();
}

// Three cases: with no transaction open there is nothing to do; one opened since the change began
// is committed; one that was open before is left to whoever started it, and the user is told that
// the change depends on it.
void TfmInstUsers::afterPost()
{
    TOracleSession *s = main_->osOracle;
    if (!s->inTransaction())
        return;
    // For example, openBefore_ false and a transaction open now means it holds the change just
    // posted, so it can end here.
    if (!openBefore_) {
        s->commit();
        return;
    }
    ShowMessageDialog(main_->currLanguage == u"SLO"
                          ? QStringLiteral("Sprememba bo shranjena šele ob potrditvi odprte transakcije.")
                          : QStringLiteral("The change is kept only when the open transaction is committed."),
                      mtWarning, mbOK);
}
